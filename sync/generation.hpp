// Which history two devices follow when their generations differ (save/history_state.hpp): the
// rule of the sync, the same in both builds. A reset or a restore with Replace on one device
// begins a generation that replaces the one before; every device that still holds the one it
// replaced takes the new one whole when it syncs (its own file kept aside), rather than
// merging the old history back in.
#pragma once

#include <filesystem>
#include <string>

#include "save/history_state.hpp"

namespace vantor::sync {

enum class Follows {
    Both,    // one generation: the two histories merge
    Local,   // this device's replaced the folder's: it goes there whole
    Server,  // the folder's replaced this device's: it comes here whole
};

// A generation that names the other among those it replaced wins; of two that replaced the same
// one (or neither names the other), the later moment wins, and the id breaks a tie. The first
// history (no id) is replaced by every other.
Follows follows(const save::Generation& local, const save::Generation& server);

// The local side of a sync: the save file's text with this device's generation in it and the
// days logged here since the last sync marked as this device's, and that generation. The
// device gets its name (kept in the state file) at its first sync.
struct LocalSide {
    std::string text;
    save::Generation generation;
};
LocalSide localSide(const std::filesystem::path& folder, const std::string& saveText);

}  // namespace vantor::sync
