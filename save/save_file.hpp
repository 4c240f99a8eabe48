// The save file's layout: its name, sections, keys and the defaults every reader uses. Every
// reader and writer spells names through these constants.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::save {

inline constexpr std::string_view kFileName = "savedata.ini";

inline constexpr std::string_view kSave1 = "save1";
inline constexpr std::string_view kDate = "Date";              // log key -> "d/m/yyyy"
inline constexpr std::string_view kDailytotal = "Dailytotal";  // log key -> push-ups that day

inline constexpr std::string_view kFirsttime = "Firsttime";
inline constexpr std::string_view kProgress = "Progress";
inline constexpr std::string_view kTotal = "Total";
inline constexpr std::string_view kDay = "Day";
inline constexpr std::string_view kNextworkout = "Nextworkout";  // default: now, at the read

// What the sync keeps in the save file, in a section of its own that no screen reads: the
// history's generation (sync/generation.hpp) and what tells its training days apart.
inline constexpr std::string_view kSync = "Sync";
inline constexpr std::string_view kGeneration = "Generation";  // the generation's id
inline constexpr std::string_view kBegan = "Began";            // the moment it began
inline constexpr std::string_view kReplaced = "Replaced";      // the ids it replaced
// Which device logged each day of the log, in log order, as runs "DEVICE*COUNT" separated by
// blanks ("-" for a day logged before days were told apart): one line for the whole log.
inline constexpr std::string_view kDays = "Days";

// What a person can have done: the bounds every file that comes in (the server's, a backup) is
// held to, the same on every device.
inline constexpr double kMaxDailyPushUps = 10000;
inline constexpr double kMaxTotal = 1e9;
inline constexpr int kFirstNextworkoutYear = 1900;  // "Nextworkout" lies in these years
inline constexpr int kLastNextworkoutYear = 2200;

inline constexpr double kFirsttimeDefault = 1;
inline constexpr double kProgressDefault = 111;
inline constexpr double kTotalDefault = 0;
inline constexpr double kDayDefault = 0;
inline constexpr double kDailytotalDefault = 0;
inline constexpr std::string_view kDateDefault = "None";

// The log key of training day `ordinal` (0 for the first): a whole decimal with no point or
// fraction, "-1" below zero. Writer and readers form keys only through this.
std::string logKey(double ordinal);
// The ordinal below `count` whose log key `key` is (logKey's inverse), or nothing: "7" is 7;
// "07", "+7", "7.0" and "-1" are no log key.
std::optional<std::size_t> logOrdinal(std::string_view key, std::size_t count);

}  // namespace vantor::save
