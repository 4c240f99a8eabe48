// The app state record: the global values that carry data from screen to screen. Alive from
// launch to the end of the app; a restart does not clear it (every member is set again before
// any screen needs it). Every number is a real, as in the save file.
#pragma once

#include <string>

namespace vantor {

struct AppState {
    std::string title;       // workout title in the title line ("Chest Workout")
    double nextworkout = 0;  // date-time of the next training day
    double firsttime = 1;    // 1 while the fitness test is still to be asked, as read
    double progress = 111;   // progress code
    double level = 1;        // level of the current code
    double set1 = 2;         // repetitions of today's sets
    double set2 = 2;
    double set3 = 2;
    double set = 1;            // which set of the training day is under way (1 to 3)
    double display = 0;        // repetition count the set screen shows
    double dailytotal = 0;     // set1 + set2 + set3
    double total = 0;          // lifetime push-up total, as last read
    double daysfollowed = 0;   // training days logged, as last read
    double beginningset = 0;   // the fitness test's answer
    double inter = 0;          // 1 once the interstitial has been shown
    double AskedForLogin = 0;  // 1 once a share controller asked for a login
};

}  // namespace vantor
