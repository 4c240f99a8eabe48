/*
 * Keeps a small list of data folders in a file of JSON strings inside the user's own folder.
 * Readers parse the file without a lock, while a change goes through changeList(), which locks,
 * reads, applies the caller's change to the parsed list and replaces the file only if the list
 * differs. Adding and removing differ only in the function they hand to it.
 */
#include "platform/shared/reminder_waiter.hpp"

#include <algorithm>
#include <chrono>
#include <string>

#include "files/files.hpp"
#include "platform/shared/reminders.hpp"
#include "save/json.hpp"

namespace vantor::shared {

namespace {

constexpr std::size_t kMaxListBytes = 256 * 1024;
constexpr std::size_t kMaxFolders = 64;

// Reads line by line and passes over what is not a JSON string, not an absolute path or already
// listed, so one bad line costs only itself. A last line without a newline is read too.
std::vector<std::filesystem::path> parseList(std::string_view text) {
    std::vector<std::filesystem::path> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = text.substr(0, nl);
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        const json::Json j = json::parse(line);
        if (!j.is_string()) continue;
        std::filesystem::path folder(j.get<std::string>());
        if (folder.is_absolute() && std::find(out.begin(), out.end(), folder) == out.end())
            out.push_back(std::move(folder));
    }
    return out;
}

std::string formatList(const std::vector<std::filesystem::path>& folders) {
    std::string out;
    for (const std::filesystem::path& f : folders) out += json::dump(json::Json(f.string())) + "\n";
    return out;
}

// Changes the list under the folder's short lock.
template <class Change>
bool changeList(const std::filesystem::path& own, Log& log, Change&& change) {
    const files::FileLock lock = files::FileLock::take(
        own / std::string(ReminderBook::kLockFileName), std::chrono::milliseconds(500));
    // Only Busy stops the change. Any other outcome goes on, and a folder that cannot be written
    // shows up as a failed replace.
    if (lock.outcome() == files::FileLock::Outcome::Busy) {
        log.line("the list of data folders to wait for is busy: not changed");
        return false;
    }
    const std::filesystem::path file = own / std::string(kOtherFoldersName);
    const files::Found found = files::find(file, kMaxListBytes);
    // The file may be there but unreadable for now. Going on with an empty list would replace the
    // folders it holds.
    if (found.state == files::Found::State::Transient) return false;
    std::vector<std::filesystem::path> folders = found.state == files::Found::State::Read
                                                     ? parseList(found.text)
                                                     : std::vector<std::filesystem::path>{};
    // Kept to compare with afterwards, so adding a listed folder or removing an absent one writes
    // nothing and still succeeds.
    const std::vector<std::filesystem::path> before = folders;
    change(folders);
    // The oldest entries are at the front and go first: with 65 folders the first is dropped and
    // the 64 newest stay.
    if (folders.size() > kMaxFolders)
        folders.erase(folders.begin(), folders.end() - static_cast<std::ptrdiff_t>(kMaxFolders));
    if (folders == before) return true;
    // A list that was read is replaced at the target the search found; otherwise the new one goes
    // to the plain path.
    const files::Replaced saved = files::replaceFile(
        found.state == files::Found::State::Read ? found.target : file, formatList(folders));
    if (!saved.inPlace) {
        log.line("could not keep the list of data folders to wait for: " + saved.status.message());
    }
    return saved.inPlace;
}

}  // namespace

std::vector<std::filesystem::path> otherFolders(const std::filesystem::path& own) {
    const files::Found found = files::find(own / std::string(kOtherFoldersName), kMaxListBytes);
    // A missing, unusable or momentarily unreadable list all give no folders.
    return found.state == files::Found::State::Read ? parseList(found.text)
                                                    : std::vector<std::filesystem::path>{};
}

bool addOtherFolder(const std::filesystem::path& own, const std::filesystem::path& folder,
                    Log& log) {
    return changeList(own, log, [&folder](std::vector<std::filesystem::path>& folders) {
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    });
}

void removeOtherFolders(const std::filesystem::path& own,
                        const std::vector<std::filesystem::path>& gone, Log& log) {
    if (gone.empty()) return;
    // One change for the whole batch, so the file is locked and rewritten at most once.
    changeList(own, log, [&gone](std::vector<std::filesystem::path>& folders) {
        std::erase_if(folders, [&gone](const std::filesystem::path& f) {
            return std::find(gone.begin(), gone.end(), f) != gone.end();
        });
    });
}

}  // namespace vantor::shared
