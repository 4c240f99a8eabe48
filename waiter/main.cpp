// vantor-waiter: the reminder waiter of one data folder, without a window. It shows each
// reminder at its time through the desktop's notification service and ends when none is left
// (and none of its notifications still shows). It sleeps on the kernel's wake sources and its
// buses only: the data folder's files, a deadline that also wakes when the clock is set or the
// machine resumes, /etc/localtime, the session bus and, where there is one, logind.
//
//   vantor-waiter [--data-dir DIR] [--detach]
//
// Without --data-dir it serves the user's own data folder and first starts a waiter for each
// other folder the app has scheduled reminders in (shared::otherFolders). With --detach (how the
// app starts it) it takes the folder's waiter lock, then goes on in a session of its own while
// the process that was started ends at once: status 0 when it runs, 3 when another waiter holds
// the folder, 1 when it cannot run there. `vantor --wait-reminders` execs it (the autostart
// entry's command): that program links SDL, this one none of SDL, libcurl, libsecret or ATK.
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>

#include "app/local_clock.hpp"
#include "files/files.hpp"
#include "platform/linux/spawn.hpp"
#include "platform/linux/wake.hpp"
#include "platform/shared/reminder_waiter.hpp"
#include "platform/shared/reminders.hpp"
#include "program/datetime.hpp"
#include "waiter/desktop_bus.hpp"
#include "waiter/waiter.hpp"

#ifndef VANTOR_APP_ID
#define VANTOR_APP_ID ""
#endif
// Where the app and the icon lie, relative to this program's folder, once installed.
#ifndef VANTOR_INSTALLED_APP
#define VANTOR_INSTALLED_APP "../../bin/vantor"
#endif
#ifndef VANTOR_INSTALLED_ICON
#define VANTOR_INSTALLED_ICON "../../share/vantor-chest-workout/images/icon.svg"
#endif
#ifndef VANTOR_SOURCE_ICON
#define VANTOR_SOURCE_ICON ""
#endif

namespace {

using namespace vantor;

constexpr int kRuns = 0;
constexpr int kCannot = 1;
constexpr int kUsage = 2;
constexpr int kAnotherRuns = 3;

class StderrLog final : public Log {
  public:
    void line(std::string_view text) override { std::cerr << "vantor-waiter: " << text << '\n'; }
};

class SystemClock final : public waiter::WaiterClock {
  public:
    double now() override { return localNow(); }
    std::time_t unixNow() override { return std::time(nullptr); }
    std::optional<std::time_t> momentOf(double dateTime) override {
        std::optional<std::int64_t> seconds = systemSecondsOf(dateTime);
        if (!seconds) return std::nullopt;
        // The fraction of a second that the conversion dropped.
        if (program::toDateTime(program::toCivil(dateTime)) < dateTime) ++*seconds;
        return static_cast<std::time_t>(*seconds);
    }
    void zoneChanged() override { ::tzset(); }
};

// Beside this program in the build tree, else where the package puts it.
std::filesystem::path besideOrInstalled(const std::filesystem::path& own, const char* name,
                                        const char* installed) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(own / name, ec)) return own / name;
    return (own / installed).lexically_normal();
}

std::filesystem::path iconPath(const std::filesystem::path& own) {
    std::error_code ec;
    const std::filesystem::path installed = (own / VANTOR_INSTALLED_ICON).lexically_normal();
    if (std::filesystem::is_regular_file(installed, ec)) return installed;
    const std::filesystem::path source = VANTOR_SOURCE_ICON;
    if (!source.empty() && std::filesystem::is_regular_file(source, ec)) return source;
    return {};
}

bool hasPending(const std::filesystem::path& folder) {
    const files::Found found =
        files::find(folder / std::string(shared::ReminderBook::kFileName), 1u << 20);
    if (found.state != files::Found::State::Read) return false;
    int dropped = 0;
    return !shared::ReminderBook::parse(found.text, dropped).empty();
}

// The waiter of the user's own folder starts one for every other folder that still has
// reminders, and forgets the folders that have none or are gone.
void startOtherWaiters(const std::filesystem::path& own, const std::filesystem::path& self,
                       Log& log) {
    std::vector<std::filesystem::path> gone;
    for (const std::filesystem::path& folder : shared::otherFolders(own)) {
        if (!hasPending(folder)) {
            gone.push_back(folder);
            continue;
        }
        const proc::Ran ran = proc::runAndWait(self, {"--data-dir", folder.string(), "--detach"});
        if (!ran.started) log.line("cannot start a waiter for " + folder.string());
    }
    shared::removeOtherFolders(own, gone, log);
}

struct Options {
    std::filesystem::path dataDir;
    bool detach = false;
};

std::optional<Options> readOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--detach") {
            o.detach = true;
        } else if (a == "--data-dir" && i + 1 < argc && *argv[i + 1] != '\0') {
            o.dataDir = argv[++i];
        } else {
            std::cerr << "vantor-waiter: unknown option " << a
                      << "\nUsage: vantor-waiter [--data-dir DIR] [--detach]\n";
            return std::nullopt;
        }
    }
    return o;
}

// The folder's events that matter to the waiter.
constexpr std::uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
constexpr std::uint32_t kZoneEvents =
    IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_DONT_FOLLOW;
constexpr const char* kZoneFile = "/etc/localtime";

int wait(const std::filesystem::path& folder, bool ownFolder, files::FileLock& lock, Log& log) {
    const std::filesystem::path self = proc::ownFolder();
    wake::Watches watches;
    const int folderWatch = watches.add(folder, kFolderEvents);
    if (folderWatch < 0) {
        log.line("cannot watch the data folder " + folder.string() + ": " + std::strerror(errno));
        return kCannot;
    }
    int zoneWatch = watches.add(kZoneFile, kZoneEvents);
    wake::Deadline deadline;
    if (!deadline.ok()) {
        log.line(std::string("no timer: ") + std::strerror(errno));
        return kCannot;
    }

    waiter::NotificationLook look;
    look.icon = iconPath(self).string();
    look.desktopEntry = VANTOR_APP_ID;
    waiter::SessionBus session(look);
    std::string why;
    if (!session.connect(why)) {
        log.line("no session bus (" + why + "): the reminders wait for the next login");
        return kCannot;
    }
    waiter::SystemBus system;
    system.connect();

    shared::ReminderBook book(folder / std::string(shared::ReminderBook::kFileName), log);
    shared::ReminderSwitch chosen(folder, log);
    SystemClock clock;
    const std::filesystem::path app = besideOrInstalled(self, "vantor", VANTOR_INSTALLED_APP);
    waiter::Waiter decisions(book, chosen, clock, session, log, [&] {
        // The app on the same folder; no shell, each argument as it is.
        std::vector<std::string> args;
        if (!ownFolder) args = {"--data-dir", folder.string()};
        if (!proc::startDetached(app, args))
            log.line("cannot open the app " + app.string() + ": " + std::strerror(errno));
    });

    wake::WaitSet set;
    set.add(watches.fd());
    set.add(deadline.fd());
    set.add(session.fd());
    set.add(system.fd());
    waiter::Wake wake;
    while (true) {
        const waiter::Plan plan = decisions.step(wake);
        if (plan.done) {
            // A reminder the app added just now, while it saw this waiter still running, is
            // not lost: it is seen here, after the lock is let go, and then either this waiter
            // goes on or the one the app started has the folder.
            lock = files::FileLock();
            if (!hasPending(folder) || !chosen.on()) return kRuns;
            lock = files::FileLock::take(folder / std::string(shared::kWaiterLockName),
                                         std::chrono::milliseconds(0));
            if (!lock.held()) return kRuns;
            wake = {};
            wake.filesChanged = true;
            continue;
        }
        deadline.set(plan.wakeAt);
        wake = {};
        // What the buses said while the waiter was busy comes first; else it sleeps.
        if (!session.take(wake)) return kRuns;  // the session ended
        if (!wake.serviceAppeared && !wake.serviceGone && wake.closed.empty() &&
            wake.clicked.empty()) {
            for (const int fd : set.wait()) {
                if (fd == watches.fd()) {
                    for (const wake::Watches::Event& e : watches.take()) {
                        if (e.watch == folderWatch) {
                            if ((e.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0)
                                wake.folderGone = true;
                            if (e.name == shared::ReminderBook::kFileName ||
                                e.name == prefs::kFileName) {
                                wake.filesChanged = true;
                            }
                        } else if (e.watch == zoneWatch) {
                            wake.zoneChanged = true;
                        }
                    }
                    // /etc/localtime is replaced as a whole: watch the new one.
                    if (wake.zoneChanged) zoneWatch = watches.add(kZoneFile, kZoneEvents);
                } else if (fd == deadline.fd()) {
                    const wake::Deadline::Fired fired = deadline.take();
                    wake.deadline = fired == wake::Deadline::Fired::Due;
                    wake.clockChanged = fired == wake::Deadline::Fired::ClockChanged;
                } else if (fd == session.fd()) {
                    if (!session.take(wake)) return kRuns;
                } else if (fd == system.fd()) {
                    if (!system.take(wake)) set.remove(fd);
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Nothing of the program that started this one stays open here (the app's lock above all).
    ::close_range(3, ~0U, 0);
    ::signal(SIGPIPE, SIG_IGN);
    const std::optional<Options> options = readOptions(argc, argv);
    if (!options) return kUsage;
    StderrLog log;
    std::string error;
    const std::filesystem::path own = files::dataFolder({}, error);
    const std::filesystem::path folder = files::dataFolder(options->dataDir, error);
    if (folder.empty()) {
        log.line("no data folder: " + error);
        return kCannot;
    }
    std::error_code ec;
    const bool ownFolder =
        options->dataDir.empty() || (!own.empty() && std::filesystem::equivalent(folder, own, ec));
    if (!std::filesystem::is_directory(folder, ec)) return kRuns;  // nothing ever scheduled

    files::FileLock lock = files::FileLock::take(folder / std::string(shared::kWaiterLockName),
                                                 std::chrono::milliseconds(0));
    if (lock.outcome() == files::FileLock::Outcome::Busy)
        return options->detach ? kAnotherRuns : kRuns;  // that one serves the folder
    if (!lock.held()) {
        log.line(lock.error().message());
        return kCannot;
    }
    if (options->detach) {
        // The lock is the open file's, which the child shares: it holds it once this one ends.
        const pid_t child = ::fork();
        if (child < 0) return kCannot;
        if (child > 0) ::_exit(kRuns);
        ::setsid();
    }
    if (ownFolder) startOtherWaiters(folder, proc::ownFolder() / "vantor-waiter", log);
    if (!hasPending(folder)) return kRuns;
    ::signal(SIGCHLD, SIG_IGN);  // the app a click opens is reaped by the system
    return wait(folder, ownFolder, lock, log);
}
