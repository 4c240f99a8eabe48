// The person's own choices about how the app behaves, kept in a small file of their own beside
// the save file (never in it): "preferences.json", one JSON object.
//
//   {"reminders": true, "remindersOnSince": 46100.5, "restCues": true}
//
// It is read leniently: a missing file, or a member missing or of the wrong type, gives the
// default; a file that is no JSON object at all (or no file of ours, files::find) gives every
// default and is set aside under "<name>.unreadable-YYYYMMDDTHHMMSS", never deleted. A write
// keeps the members it does not know, so a later version's choices survive this one.
#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include "files/files.hpp"

namespace vantor::prefs {

inline constexpr std::string_view kFileName = "preferences.json";
// Far above what the file ever holds; a larger one is no file of ours.
inline constexpr std::size_t kMaxFileBytes = 64 * 1024;

struct Preferences {
    // "Rest sounds and vibration": the ticks and chime at the end of a rest, the vibration and
    // the notification that follow them.
    bool restCues = true;
    // "Reminders": the reminder of each training day shown when it falls due. Off, reminders
    // are still scheduled, and those that fall due while it is off are dropped unshown.
    bool reminders = true;
    // When "Reminders" was last turned on, as a date-time value (0: it never was off): the
    // reminders that fell due before it were due while it was off.
    double remindersOnSince = 0;
    bool operator==(const Preferences&) const = default;
};

// One line for the debug log about trouble with the file.
using LogFn = std::function<void(std::string_view)>;

// Reads the preferences of the data folder `dataDir` (above); trouble is logged, never fatal.
Preferences read(const std::filesystem::path& dataDir, const LogFn& log,
                 const files::Ops& ops = {});

// Stores `preferences` crash-safely (files::replaceFile), keeping the members of the file it does
// not know. A file that could not be read just now (files::isTransient) is not replaced.
files::Status write(const std::filesystem::path& dataDir, const Preferences& preferences,
                    const LogFn& log, const files::Ops& ops = {});

}  // namespace vantor::prefs
