// Whether a text is a save file of this app: the one check behind a restore or merge from a
// backup (the desktop's command line, the browser's data dialog) and behind the sync, which
// judges the server's file with it before merging. The app's own save file passes it at every
// point of its life (an empty text aside, which is no file): before the first training day it
// holds no "Day", and before the first set no "Total".
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "save/ini_document.hpp"
#include "save/ini_store.hpp"

namespace vantor::save {

// A text checked as a save file. `refusal` is empty for one; else it says plainly what is wrong
// with it, as a clause ("its training-day log lacks day 4") that follows a sentence's start
// such as "This file is not a backup of Vantor Chest Workout: ".
struct CheckedSave {
    std::string refusal;
    IniDocument document;  // the text parsed
    double days = 0;       // training days in its log
    double total = 0;      // its push-ups in all
    bool passed() const { return refusal.empty(); }
};

// A save file of this app has no NUL byte and every number in "save1" reads as one (no NaN,
// infinity or other text), within what a person can do (save/save_file.hpp): a total from 0 to
// kMaxTotal, each day's push-ups from 0 to kMaxDailyPushUps, a next training date within the
// years kFirstNextworkoutYear to kLastNextworkoutYear. It has and a "save1" section with a
// "Progress" that is a code of the program (program::isValidCode). Its "Day", when there, is a
// whole number of days from 0 up to what a document can hold, each day 0 … Day−1 has its "Date"
// text and its "Dailytotal", and the log holds no other key; its "Total" is there when Day is above
// 0. A history just reset, which holds its generation alone (save::kSync), is a save file of no
// days.
CheckedSave checkSaveFile(std::string_view text);

// The check of a save file's "save1" alone, for a reader that checked its log's lines itself
// (the sync's, sync/layout.hpp): "" when it passes, else the refusal. A history just reset
// (no "save1") is left to checkSaveFile.
std::string checkOutsideLog(const IniDocument& doc);

// The device's own save file with a "Total" that is no number (an infinity or NaN that an
// earlier version's merge wrote), which every reader would take as 0 and the next set would
// write over: its total is made the sum of its logged days. Gives the line to log when it
// repaired the file, nothing when there was nothing to repair. A number, however large, is the
// person's own and stays.
std::optional<std::string> repairTotal(IniStore& store);

}  // namespace vantor::save
