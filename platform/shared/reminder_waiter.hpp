// What the desktop app and its reminder waiter agree on. The waiter is a program of its own
// (waiter/), without a window, that shows the reminders of one data folder at their time while
// the app is closed: started at login for the user's own folder, and by the app whenever it
// schedules a reminder and none runs. One runs per data folder; while one runs, it alone shows.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "app/platform.hpp"

namespace vantor::shared {

// The lock a program holds while it is the one that shows the reminders of a data folder: the
// reminder waiter for as long as it runs, the app while it shows one itself (files::FileLock).
inline constexpr std::string_view kWaiterLockName = "waiter.lock";

// Set to anything in the environment, the app starts no waiter (checks and tests).
inline constexpr const char* kNoWaiterVariable = "VANTOR_NO_WAITER";

// The data folders other than the user's own (--data-dir) that the app has scheduled reminders
// in: the waiter of the user's own folder, started at login, starts one for each of them. Kept
// in the user's own folder, one JSON string a line.
inline constexpr std::string_view kOtherFoldersName = "waiter-folders.jsonl";

// The folders listed in `own` (the user's own data folder), in the order they were added.
std::vector<std::filesystem::path> otherFolders(const std::filesystem::path& own);
// Adds `folder` (an absolute path) to the list in `own` unless it is there; a change is one
// read-modify-write under the folder's short lock. False (with a log line) when it could not be
// written.
bool addOtherFolder(const std::filesystem::path& own, const std::filesystem::path& folder,
                    Log& log);
// Takes `gone` out of the list in `own`.
void removeOtherFolders(const std::filesystem::path& own,
                        const std::vector<std::filesystem::path>& gone, Log& log);

}  // namespace vantor::shared
