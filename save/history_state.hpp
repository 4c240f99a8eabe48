// What the data folder keeps of the history itself, beside the save file and apart from it, so
// that a reset (which deletes the save file) does not take it along: the history's generation
// and this device's name in the sync. Both builds keep it in "sync-state.ini".
//
// A generation is one history the person chose to start: Reset Everything, a restore with
// Replace and restoring a kept copy each begin a new one, which replaces the one before it
// (sync/generation.hpp says which of two generations the devices follow). The first history,
// before any of those, is the generation with no id.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/files.hpp"
#include "save/ini_document.hpp"

namespace vantor::save {

inline constexpr std::string_view kHistoryStateFileName = "sync-state.ini";

struct Generation {
    std::string id;                     // empty: the first history
    double began = 0;                   // the app's date-time when it began
    std::vector<std::string> replaced;  // the ids it replaced, the nearest first
    bool operator==(const Generation&) const = default;
};

struct HistoryState {
    Generation generation;
    std::string device;  // this device's name in the "Days" line; empty until its first sync
    // How many of the first days of a log with no "Days" line are of no known device: those an
    // earlier version synced here, which other devices hold too.
    double earlierDays = 0;
};

// The state of `folder`; the first history and no device name where there is none (or it is no
// file of ours).
HistoryState readHistoryState(const std::filesystem::path& folder);
files::Status writeHistoryState(const std::filesystem::path& folder, const HistoryState& state);

// Begins a new generation in `folder` that replaces the current one, at the app's date-time
// `moment`; `replacedText` is the save file it replaces (or ""). The id is made from these and
// the generation replaced, so that a scripted run makes the same one every time, and two
// devices starting over at once make two.
Generation beginGeneration(const std::filesystem::path& folder, double moment,
                           std::string_view replacedText);

// The generation a save file holds (section "Sync"); the first history where it holds none.
Generation generationOf(const IniDocument& save);
// Writes `generation` into a save file's section "Sync" (nothing for the first history).
void setGeneration(IniDocument& save, const Generation& generation);

}  // namespace vantor::save
