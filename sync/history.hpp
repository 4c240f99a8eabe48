// The save file's history as the sync sees it: which server files are save files of this app
// (the check a backup passes, save/save_check.hpp), the one merge both builds use
// (save/merge.hpp), and when two files hold the same history.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/protocol.hpp"

namespace vantor::sync {

// Whether two save files hold the same entries, whatever their order and line ends.
bool sameEntries(std::string_view a, std::string_view b);

// save::checkSaveFile (its refusal, when there is one), save::merge over the parsed texts,
// sameEntries.
History saveFileHistory();

}  // namespace vantor::sync
