#include "sync/generation.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "save/merge.hpp"
#include "save/save_file.hpp"
#include "sync/layout.hpp"
#include "sync/settings.hpp"

namespace vantor::sync {

namespace {

bool names(const save::Generation& generation, const std::string& id) {
    if (generation.id.empty()) return false;
    const std::string& wanted = id.empty() ? std::string("0") : id;
    return std::find(generation.replaced.begin(), generation.replaced.end(), wanted) !=
           generation.replaced.end();
}

// A name for this device, drawn once from the system's random source.
std::string newDeviceName() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuv";
    std::random_device device;
    std::string name;
    for (int i = 0; i < 8; ++i) name.push_back(kDigits[device() & 31]);
    return name;
}

// The local text the short way, for a save file in the store's layout (sync/layout.hpp): its
// "Sync" section alone is made anew; nothing when the text is not in the layout.
std::optional<std::string> shortLocalText(const std::string& saveText,
                                          const save::HistoryState& state) {
    const auto s = layout::sectionsOf(saveText);
    if (!s || !s->hasSave1) return std::nullopt;
    const IniDocument head = IniDocument::parse("[save1]\n" + std::string(s->save1));
    const double* day = head.findReal(save::kSave1, save::kDay);
    const double count = day ? *day : 0;
    if (count < 0 || std::floor(count) != count || count > 1e7) return std::nullopt;
    const auto days = static_cast<std::size_t>(count);
    IniDocument sync =
        s->hasSync ? IniDocument::parse("[Sync]\n" + std::string(s->sync)) : IniDocument{};
    // As save::tagOwnDays does: the days past what the line covers are this device's.
    std::vector<layout::Run> runs;
    std::size_t covered = 0;
    bool valid = false;
    if (const std::string* line = sync.findString(save::kSync, save::kDays); !line) {
        // The days an earlier version synced here are of no known device.
        covered = std::min(days, static_cast<std::size_t>(state.earlierDays));
        if (covered > 0) runs.push_back({"-", covered});
    } else {
        if (auto read = layout::runsOf(*line)) {
            valid = true;
            for (const layout::Run& run : *read) {
                if (run.device != "-" && !save::isDeviceName(run.device)) valid = false;
                covered += run.count;
            }
            if (covered > days) valid = false;
            if (valid) runs = std::move(*read);
        }
        if (!valid) {
            runs.clear();
            covered = 0;
        }
    }
    if (covered < days && save::isDeviceName(state.device)) {
        if (!runs.empty() && runs.back().device == state.device)
            runs.back().count += days - covered;
        else
            runs.push_back({state.device, days - covered});
        sync.setString(save::kSync, save::kDays, layout::lineOf(runs));
    }
    save::setGeneration(sync, state.generation);
    const std::string section = sync.empty() ? std::string() : sync.serialize();
    // The text with its Sync section made anew (or put after save1), in one allocation.
    const std::size_t cut = s->hasSync ? s->syncBegin : s->save1End;
    const std::size_t resume = s->hasSync ? s->syncEnd : s->save1End;
    std::string text;
    text.reserve(saveText.size() - (resume - cut) + section.size());
    text.append(saveText, 0, cut);
    text += section;
    text.append(saveText, resume);
    return text;
}

}  // namespace

Follows follows(const save::Generation& local, const save::Generation& server) {
    if (local.id == server.id) return Follows::Both;
    if (names(server, local.id) || local.id.empty()) return Follows::Server;
    if (names(local, server.id) || server.id.empty()) return Follows::Local;
    if (local.began != server.began)
        return server.began > local.began ? Follows::Server : Follows::Local;
    return server.id > local.id ? Follows::Server : Follows::Local;
}

LocalSide localSide(const std::filesystem::path& folder, const std::string& saveText) {
    save::HistoryState state = save::readHistoryState(folder);
    if (state.device.empty()) {
        // This device's first sync with days told apart. Where an earlier version synced here
        // already, the days it has are no more this device's than another's: they stay of no
        // known device, matched by date and push-ups as that version matched them.
        state.device = newDeviceName();
        const std::optional<Settings> settings = readSettings(folder);
        if (settings && !settings->lastTime.empty()) {
            const IniDocument doc = IniDocument::parse(saveText);
            if (!doc.findString(save::kSync, save::kDays))
                state.earlierDays = static_cast<double>(save::readLog(doc).size());
        }
        save::writeHistoryState(folder, state);
    }
    LocalSide side;
    side.generation = state.generation;
    if (auto text = shortLocalText(saveText, state)) {
        side.text = std::move(*text);
        return side;
    }
    IniDocument doc = IniDocument::parse(saveText);
    const bool empty = doc.empty();
    if (state.earlierDays > 0 && !doc.findString(save::kSync, save::kDays)) {
        const double days =
            std::min(state.earlierDays, static_cast<double>(save::readLog(doc).size()));
        if (days > 0) doc.setString(save::kSync, save::kDays, "-*" + save::logKey(days));
    }
    save::tagOwnDays(doc, state.device);
    save::setGeneration(doc, state.generation);
    side.text = empty && state.generation.id.empty() ? std::string() : doc.serialize();
    return side;
}

}  // namespace vantor::sync
