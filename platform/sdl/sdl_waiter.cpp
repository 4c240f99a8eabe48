/*
 * Makes sure a waiter process serves the data folder, launching one when its lock is free. start()
 * asks running() first, notes a folder other than the user's own, then runs the program
 * waiterProgram() picks and judges the launch by its exit status. The first failed launch sets
 * failed_, so later calls return false without another attempt or log line.
 */
#include "platform/sdl/sdl_waiter.hpp"

#include <cstdlib>
#include <cstring>
#include <system_error>

#include "files/files.hpp"
#include "platform/linux/spawn.hpp"
#include "platform/shared/reminder_waiter.hpp"

#ifndef VANTOR_INSTALLED_WAITER
#define VANTOR_INSTALLED_WAITER "../libexec/vantor-chest-workout/vantor-waiter"
#endif

namespace vantor::sdl {

namespace {
// The waiter's exit statuses with --detach.
constexpr int kRuns = 0;
// Counts as success in start(): another waiter may appear between the running() check and the
// launch.
constexpr int kAnotherRuns = 3;
}  // namespace

std::filesystem::path waiterProgram(const std::filesystem::path& appFolder) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(appFolder / "vantor-waiter", ec))
        return appFolder / "vantor-waiter";
    // Folds the ".." by text alone: from /usr/bin the default gives
    // /usr/libexec/vantor-chest-workout/vantor-waiter, returned even if nothing is there.
    return (appFolder / VANTOR_INSTALLED_WAITER).lexically_normal();
}

StartedWaiters::StartedWaiters(std::filesystem::path dataDir, Log& log)
    : dataDir_(std::move(dataDir)), log_(log) {}

bool StartedWaiters::running() {
    return files::FileLock::heldElsewhere(dataDir_ / std::string(shared::kWaiterLockName));
}

bool StartedWaiters::start() {
    if (std::getenv(shared::kNoWaiterVariable) != nullptr || failed_) return false;
    if (running()) return true;
    const std::filesystem::path program = waiterProgram(proc::ownFolder());
    std::error_code ec;
    // Made absolute because a relative path would mean another place to a process with a different
    // working directory.
    const std::filesystem::path folder = std::filesystem::absolute(dataDir_, ec);
    // A folder of its own (--data-dir): the waiter started at login should look there too.
    std::string error;
    const std::filesystem::path own = files::dataFolder({}, error);
    if (!own.empty() && !std::filesystem::equivalent(folder, own, ec)) {
        (void)files::makeFolders(own);
        shared::addOtherFolder(own, folder, log_);
    }
    const proc::Ran ran = proc::runAndWait(program, {"--data-dir", folder.string(), "--detach"});
    if (ran.started && (ran.status == kRuns || ran.status == kAnotherRuns)) return true;
    failed_ = true;
    log_.line(ran.started
                  ? "the reminder waiter " + program.string() + " could not start (status " +
                        std::to_string(ran.status) + "): reminders show while the app runs"
                  : "no reminder waiter at " + program.string() + " (" + std::strerror(ran.error) +
                        "): reminders show while the app runs");
    return false;
}

}  // namespace vantor::sdl
