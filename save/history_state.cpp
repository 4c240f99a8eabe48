/*
 * Reads and writes the small INI file that holds a history's generation and the device's name, and
 * moves the generation into and out of save files. Both go through readGeneration and
 * writeGeneration, which take the section to work in. Reading checks what it finds, so a missing
 * or malformed value gives the default instead of an error. beginGeneration builds on this: it
 * reads the state, hashes it with the moment and the replaced text into a new id, puts the old id
 * first in the replaced list and writes the state back.
 */
#include "save/history_state.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "save/save_file.hpp"

namespace vantor::save {

namespace {

constexpr std::size_t kMaxStateBytes = 64 * 1024;
// How many of the generations it replaced a generation names: enough for every reset a person
// makes between two syncs of a device.
constexpr std::size_t kMaxReplaced = 32;
constexpr std::string_view kGenerationSection = "generation";
constexpr std::string_view kDeviceSection = "device";

// An id is lower-case letters and digits.
bool isId(std::string_view id) {
    if (id.empty() || id.size() > 32) return false;
    for (const char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
    return true;
}

// A doubled blank gives an empty piece, which isId refuses like any other malformed id. Only
// accepted ids count towards the limit.
std::vector<std::string> idsOf(std::string_view line) {
    std::vector<std::string> ids;
    std::size_t at = 0;
    while (at < line.size() && ids.size() < kMaxReplaced) {
        std::size_t end = line.find(' ', at);
        if (end == std::string_view::npos) end = line.size();
        const std::string_view id = line.substr(at, end - at);
        if (isId(id)) ids.emplace_back(id);
        at = end + 1;
    }
    return ids;
}

std::string lineOf(const std::vector<std::string>& ids) {
    std::string line;
    for (const std::string& id : ids) {
        if (!line.empty()) line.push_back(' ');
        line += id;
    }
    return line;
}

Generation readGeneration(const IniDocument& doc, std::string_view section) {
    Generation generation;
    const std::string* id = doc.findString(section, kGeneration);
    // Without a well-formed id the date and the list are not read, so leftovers of an earlier
    // generation stay unseen.
    if (!id || !isId(*id)) return generation;
    generation.id = *id;
    if (const double* began = doc.findReal(section, kBegan)) generation.began = *began;
    if (const std::string* replaced = doc.findString(section, kReplaced))
        generation.replaced = idsOf(*replaced);
    return generation;
}

void writeGeneration(IniDocument& doc, std::string_view section, const Generation& generation) {
    // Blanking the id is enough here, since readGeneration stops at an empty id before it reaches
    // the other two keys.
    if (generation.id.empty()) {
        // The first history: a generation the text held (a restored backup's) no longer holds.
        if (doc.contains(section, kGeneration)) doc.setString(section, kGeneration, "");
        return;
    }
    doc.setString(section, kGeneration, generation.id);
    doc.setReal(section, kBegan, generation.began);
    doc.setString(section, kReplaced, lineOf(generation.replaced));
}

// FNV-1a, 64 bits: enough to tell apart the generations of one person's history.
std::uint64_t mixed(std::uint64_t hash, std::string_view bytes) {
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

}  // namespace

HistoryState readHistoryState(const std::filesystem::path& folder) {
    HistoryState state;
    const files::Found found =
        files::find(folder / std::string(kHistoryStateFileName), kMaxStateBytes);
    if (found.state != files::Found::State::Read) return state;
    const IniDocument doc = IniDocument::parse(found.text);
    state.generation = readGeneration(doc, kGenerationSection);
    if (const std::string* device = doc.findString(kDeviceSection, "Name"); device && isId(*device))
        state.device = *device;
    // The count is kept whole: 2.7 reads as 2, while zero or less leaves the default.
    if (const double* days = doc.findReal(kDeviceSection, "EarlierDays"); days && *days > 0)
        state.earlierDays = std::floor(*days);
    return state;
}

files::Status writeHistoryState(const std::filesystem::path& folder, const HistoryState& state) {
    // Starting from an empty document leaves out fields at their defaults, and they read back as
    // those defaults.
    IniDocument doc;
    writeGeneration(doc, kGenerationSection, state.generation);
    if (!state.device.empty()) doc.setString(kDeviceSection, "Name", state.device);
    if (state.earlierDays > 0) doc.setReal(kDeviceSection, "EarlierDays", state.earlierDays);
    return files::replaceFile(folder / std::string(kHistoryStateFileName), doc.serialize()).status;
}

Generation beginGeneration(const std::filesystem::path& folder, double moment,
                           std::string_view replacedText) {
    HistoryState state = readHistoryState(folder);
    Generation next;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    hash = mixed(hash, state.generation.id);
    std::uint64_t bits = 0;  // libc++ 13 has no std::bit_cast
    std::memcpy(&bits, &moment, sizeof bits);
    hash = mixed(hash, std::string_view(reinterpret_cast<const char*>(&bits), sizeof bits));
    hash = mixed(hash, state.device);
    hash = mixed(hash, replacedText);
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    // Each digit takes 5 bits, so 31 gives "v". Twelve digits use 60 of the 64 bits and the
    // thirteenth the last 4. All digits are ones isId accepts.
    for (int i = 0; i < 13; ++i) {
        next.id.push_back(kDigits[hash & 31]);
        hash >>= 5;
    }
    next.began = moment;
    // The first history has an empty id, which could not survive in a list split at blanks, so "0"
    // stands for it there.
    next.replaced.push_back(state.generation.id.empty() ? std::string("0") : state.generation.id);
    for (const std::string& id : state.generation.replaced) {
        // The nearest ids come first, so a full list loses the oldest: the current id and at most
        // 31 earlier ones remain.
        if (next.replaced.size() == kMaxReplaced) break;
        next.replaced.push_back(id);
    }
    state.generation = next;
    writeHistoryState(folder, state);
    return next;
}

Generation generationOf(const IniDocument& save) {
    return readGeneration(save, kSync);
}

void setGeneration(IniDocument& save, const Generation& generation) {
    writeGeneration(save, kSync, generation);
}

}  // namespace vantor::save
