/*
 * Keeps the sync's state as small text files in the data folder. The settings are one ini section,
 * and a file that can't be read or lacks the folder or user counts as syncing not set up. The
 * password file holds an explanation line and then the password; writing and reading apply the
 * same check, so neither passes on a password the other would refuse.
 */
#include "sync/settings.hpp"

#include "save/ini_document.hpp"

namespace vantor::sync {

namespace {

constexpr std::string_view kSection = "sync";
constexpr std::size_t kMaxSettingsBytes = 64 * 1024;

std::filesystem::path settingsPath(const std::filesystem::path& dataFolder) {
    return dataFolder / kSettingsFileName;
}

// A missing key reads as an empty string, so callers can't tell it from an empty value.
std::string stringOf(const IniDocument& doc, std::string_view key) {
    const std::string* value = doc.findString(kSection, key);
    return value != nullptr ? *value : std::string();
}

}  // namespace

std::optional<Settings> readSettings(const std::filesystem::path& dataFolder) {
    const files::Found found = files::find(settingsPath(dataFolder), kMaxSettingsBytes);
    if (found.state != files::Found::State::Read) return std::nullopt;
    const IniDocument doc = IniDocument::parse(found.text);
    Settings settings;
    settings.folder = stringOf(doc, "Folder");
    settings.user = stringOf(doc, "User");
    if (settings.folder.empty() || settings.user.empty()) return std::nullopt;
    settings.lastTime = stringOf(doc, "LastTime");
    settings.lastOutcome = stringOf(doc, "LastOutcome");
    // Only the exact text "yes" sets a flag; a missing key or "Yes" reads as false.
    settings.lastFailed = stringOf(doc, "LastFailed") == "yes";
    settings.paused = stringOf(doc, "Paused") == "yes";
    return settings;
}

files::Status writeSettings(const std::filesystem::path& dataFolder, const Settings& settings) {
    // Starts empty rather than from the existing file, so keys not set here are not carried over.
    IniDocument doc;
    doc.setString(kSection, "Folder", settings.folder);
    doc.setString(kSection, "User", settings.user);
    doc.setString(kSection, "LastTime", settings.lastTime);
    doc.setString(kSection, "LastOutcome", settings.lastOutcome);
    doc.setString(kSection, "LastFailed", settings.lastFailed ? "yes" : "no");
    doc.setString(kSection, "Paused", settings.paused ? "yes" : "no");
    return files::replaceFile(settingsPath(dataFolder), doc.serialize()).status;
}

files::Removed removeSettings(const std::filesystem::path& dataFolder) {
    return files::removeFile(settingsPath(dataFolder));
}

bool isStorablePassword(std::string_view password) {
    if (password.empty() || password.size() > 1024) return false;
    for (const char c : password) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would be refused without
        // the cast. Refusing the newline keeps the password on one line.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    return true;
}

PasswordFile::PasswordFile(std::filesystem::path dataFolder) : folder_(std::move(dataFolder)) {}

std::optional<std::string> PasswordFile::read() const {
    const files::Found found = files::find(path(), 4096);
    if (found.state != files::Found::State::Read) return std::nullopt;
    std::string_view text = found.text;
    // The first line is skipped without being compared, so its wording may change; a text with no
    // newline gives nothing.
    const std::size_t firstEnd = text.find('\n');
    if (firstEnd == std::string_view::npos) return std::nullopt;
    std::string_view password = text.substr(firstEnd + 1);
    // The closing newline is optional and later lines are ignored. A carriage return stays in:
    // "abc\r\n" leaves "abc\r", which the check refuses.
    if (const std::size_t end = password.find('\n'); end != std::string_view::npos)
        password = password.substr(0, end);
    if (!isStorablePassword(password)) return std::nullopt;
    return std::string(password);
}

files::Status PasswordFile::write(std::string_view password) const {
    // Checked before the file is touched, so a refused password leaves the stored one in place.
    if (!isStorablePassword(password)) return files::Status::failure("not a storable password", 0);
    std::string text(kFirstLine);
    text += '\n';
    text += password;
    text += '\n';
    return files::replaceFile(path(), text).status;
}

files::Removed PasswordFile::forget() const {
    return files::removeFile(path());
}

}  // namespace vantor::sync
