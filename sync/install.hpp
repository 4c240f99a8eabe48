// Installing a sync's result in the local save file: the one rule both builds follow (the
// desktop's worker thread hands its outcome to the frame thread, the browser's bridge installs
// it between frames), on the thread that owns the store, outside any access.
#pragma once

#include <string>

#include "save/ini_store.hpp"
#include "sync/protocol.hpp"

namespace vantor::sync {

// Installs the outcome's local text through the store. When the save file changed since
// `startText` was read (a training day saved while the sync ran), the sync's text is merged
// with it again, so nothing saved in between is lost. True when there was nothing to install
// or it is stored; false when the file could not be read now or the store's save failed (it
// keeps the text and retries).
bool install(IniStore& store, const std::string& startText, const Outcome& outcome,
             const History& history);

// The line an outcome takes when its history reached the folder but could not be installed
// here.
inline constexpr std::string_view kNotInstalledLine =
    "The folder holds the merged history, but the save file here could not be replaced yet; "
    "the next sync tries again.";

}  // namespace vantor::sync
