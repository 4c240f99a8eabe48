/*
 * Binds each command-line option to a field of the caller's AppCommand, lets the parser fill those
 * fields, then checks the two rules that span several options. Nothing is carried out here: the
 * caller reads the filled fields and acts on them. A returned number means the run ends with that
 * status, while an empty optional means the command line was accepted.
 */
#include "shell/app_command_line.hpp"

#include "shell/command_line.hpp"

namespace vantor {

std::optional<int> readAppCommandLine(int argc, char* argv[], AppCommand& command,
                                      std::ostream& out, std::ostream& err) {
    cli::CommandLine line("vantor", "Vantor Chest Workout: an eight-level chest push-up coach.",
                          cli::OnError::LineAndUsage);
    line.path("--data-dir", "DIR", command.dataDir,
              "Keep every file of the app in DIR instead of the user's data folder");
    line.path("--export-csv", "FILE", command.exportCsv,
              "Write the training-day log as CSV to FILE (- for standard output) and exit");
    line.path("--export-calendar", "FILE", command.exportCalendar,
              "Write the next reminder as a calendar event (.ics) to FILE (- for standard output) "
              "and exit");
    line.path("--backup", "FILE", command.backup,
              "Write a backup of the save file to FILE and exit");
    line.path("--restore", "FILE", command.restore,
              "Replace the save file with the backup in FILE (the current one is kept aside) and "
              "exit; refused while the app runs");
    line.path("--merge", "FILE", command.merge,
              "Merge the backup in FILE with the save file (the current one is kept aside) and "
              "exit; refused while the app runs");
    line.text("--sync-to", "URL", command.syncTo,
              "Sync with the WebDAV folder at URL (with --sync-user; the app password is read "
              "from standard input) and exit");
    line.text("--sync-user", "NAME", command.syncUser, "The user name for --sync-to");
    line.flag("--sync", command.sync, "Sync with the WebDAV folder now and exit");
    line.flag("--sync-stop", command.syncStop, "Stop syncing, forget the app password and exit");
    line.onOff("--rest-cues", command.restCues,
               "Sounds (and notifications) at the end of each rest: on or off, remembered");
    line.onOff("--reminders", command.reminders,
               "The reminder of each training day, two days later: on or off, remembered");
    line.flag("--wait-reminders", command.waitReminders,
              "Open no window: wait for the pending reminders, show each at its time and exit "
              "when none is left (what the desktop starts at login)");
    line.version(appVersionText());
    // Any status from the parser is passed on unchanged, before the checks below, which need the
    // fields it has filled.
    if (const auto status = line.parse(argc, argv, out, err)) return status;
    // Each comparison or flag adds 0 or 1, so `--backup a --sync` gives 2. The user name is left
    // out because it belongs to --sync-to, and the two on/off preferences because they may
    // accompany a task.
    const int tasks = !command.exportCsv.empty() + !command.exportCalendar.empty() +
                      !command.backup.empty() + !command.restore.empty() + !command.merge.empty() +
                      !command.syncTo.empty() + command.sync + command.syncStop +
                      command.waitReminders;
    // The two sides differ when exactly one of the pair is empty; both given or both absent
    // passes.
    if (command.syncTo.empty() != command.syncUser.empty()) {
        err << "vantor: --sync-to and --sync-user go together\n" << line.usage();
        return 2;
    }
    // Zero is accepted as well as one: a command line without a task is valid.
    if (tasks > 1) {
        err << "vantor: --export-csv, --export-calendar, --backup, --restore, --merge, "
               "--sync-to, --sync, --sync-stop and --wait-reminders are given one at a time\n"
            << line.usage();
        return 2;
    }
    return std::nullopt;
}

}  // namespace vantor
