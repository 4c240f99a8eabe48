// Whether a text is a save file of this app: the one check behind a restore or merge from a
// backup (the desktop's command line, the browser's data dialog) and behind the sync, which
// judges the server's file with it before merging. The app's own save file passes it at every
// point of its life (an empty text aside, which is no file): before the first training day it
// holds no "Day", and before the first set no "Total".
#pragma once

#include <string>
#include <string_view>

#include "save/ini_document.hpp"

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

// A save file of this app has no NUL byte and a "save1" section with a "Progress" that is a
// code of the program (program::isValidCode). Its "Day", when there, is a whole number of days
// from 0 up to what a document can hold, and each day 0 … Day−1 has its "Date" text and its
// "Dailytotal"; its "Total", when there, is at least 0, and is there when Day is above 0.
CheckedSave checkSaveFile(std::string_view text);

}  // namespace vantor::save
