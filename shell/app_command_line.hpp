// The window app's command line:
//
//   vantor [--data-dir DIR] [--export-csv FILE | --export-calendar FILE | --backup FILE |
//          --restore FILE | --merge FILE] [--rest-cues on|off] [--reminders on|off] [--help]
//          [--version]
//   vantor [--data-dir DIR] --sync-to URL --sync-user NAME   (the app password on standard input)
//   vantor [--data-dir DIR] --sync | --sync-stop
//
// --data-dir keeps every file of the app in DIR (created 0700 if missing) instead of the user's
// XDG data folder: a portable install, or a second profile. --export-csv writes the training-day
// log as CSV to FILE ("-" for standard output) without opening a window (shell/csv_export.hpp);
// --export-calendar writes the next reminder as a calendar event the same way (shell/calendar.hpp).
// --backup, --restore and --merge keep the save file in FILE, or bring FILE back into the data
// folder in its place or merged with it (shell/backup.hpp), without opening a window.
// --sync-to sets up syncing with a WebDAV folder and syncs once, --sync syncs now and --sync-stop
// stops syncing and forgets the app password; none opens a window. The password is never an
// argument, where every user of the machine could read it. At most one of these eight is given.
// --rest-cues switches the sounds and notifications at the end of a rest on or off, and the
// preferences file keeps the choice for later launches; --reminders does the same for the
// reminders of the training days. --wait-reminders opens no window: it runs the reminder waiter
// of the data folder, which shows each reminder at its time and ends when none is left.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "shell/standard_streams.hpp"
#include "shell/version.hpp"

namespace vantor {

// What the app was asked to do; an empty path was not given.
struct AppCommand {
    std::filesystem::path dataDir;    // empty: the XDG data folder
    std::filesystem::path exportCsv;  // empty: run the app in its window
    std::filesystem::path exportCalendar;
    std::filesystem::path backup;
    std::filesystem::path restore;
    std::filesystem::path merge;
    std::string syncTo;  // the folder's address, with syncUser
    std::string syncUser;
    bool sync = false;
    bool syncStop = false;
    std::optional<bool> restCues;   // empty: as the preferences file says
    std::optional<bool> reminders;  // empty: as the preferences file says
    bool waitReminders = false;
};

// Reads the command line into `command`. Nothing: go on. A number: end with it (0 after --help
// and --version, printed on `out`; 2 after an error, which names the option and is followed by
// the usage on `err`).
std::optional<int> readAppCommandLine(int argc, char* argv[], AppCommand& command,
                                      std::ostream& out = std::cout, std::ostream& err = std::cerr);

}  // namespace vantor
