#pragma once
// The app's name and version as it says them (--version, a calendar event's PRODID), in a file of
// its own: the browser's build takes this without the command line's parser.

namespace vantor {

// "Vantor Chest Workout 1.0": the app's name and the project's version.
const char* appVersionText();

}  // namespace vantor
