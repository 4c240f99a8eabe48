#include "shell/app_command_line.hpp"

#include "shell/command_line.hpp"

#ifndef VANTOR_VERSION
#error "VANTOR_VERSION is the project's version, set by the build"
#endif

namespace vantor {

const char* appVersionText() {
    return "Vantor Chest Workout " VANTOR_VERSION;
}

std::optional<int> readAppCommandLine(int argc, char* argv[], AppCommand& command,
                                      std::ostream& out, std::ostream& err) {
    cli::CommandLine line("vantor", "Vantor Chest Workout: an eight-level chest push-up coach.",
                          cli::OnError::LineAndUsage);
    line.path("--data-dir", "DIR", command.dataDir,
              "Keep every file of the app in DIR instead of the user's data folder");
    line.path("--export-csv", "FILE", command.exportCsv,
              "Write the training-day log as CSV to FILE (- for standard output) and exit");
    line.text("--sync-to", "URL", command.syncTo,
              "Sync with the WebDAV folder at URL (with --sync-user; the app password is read "
              "from standard input) and exit");
    line.text("--sync-user", "NAME", command.syncUser, "The user name for --sync-to");
    line.flag("--sync", command.sync, "Sync with the WebDAV folder now and exit");
    line.flag("--sync-stop", command.syncStop, "Stop syncing, forget the app password and exit");
    line.version(appVersionText());
    if (auto status = line.parse(argc, argv, out, err)) return status;
    // One thing at a time; the set-up needs both its values.
    const int actions =
        !command.exportCsv.empty() + !command.syncTo.empty() + command.sync + command.syncStop;
    std::string wrong;
    if (command.syncTo.empty() != command.syncUser.empty())
        wrong = "--sync-to and --sync-user go together";
    else if (actions > 1)
        wrong = "--export-csv, --sync-to, --sync and --sync-stop go one at a time";
    if (!wrong.empty()) {
        err << "vantor: " << wrong << '\n' << line.usage();
        return 2;
    }
    return std::nullopt;
}

}  // namespace vantor
