// The save file's history as the sync sees it: which server files are save files of this app,
// the one merge both builds use (save/merge.hpp), and when two files hold the same history.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "sync/protocol.hpp"

namespace vantor::sync {

// Nothing for a text that reads as a save file of this app (a "save1" section whose Progress and
// Day are numbers, Day a whole number of days at least 0, and no NUL byte), else the sentence
// saying what is wrong with it.
std::optional<std::string> checkSaveFile(std::string_view text);

// Whether two save files hold the same entries, whatever their order and line ends.
bool sameEntries(std::string_view a, std::string_view b);

// checkSaveFile, save::merge over the parsed texts, sameEntries.
History saveFileHistory();

}  // namespace vantor::sync
