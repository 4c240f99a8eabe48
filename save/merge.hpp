// Bringing two save files together: a phone's and a desktop's history, or a backup and the file
// it was taken from. Both builds merge through this one function, so a history merged on either
// comes out the same.
#pragma once

#include <string>
#include <vector>

#include "save/ini_document.hpp"

namespace vantor::save {

// One training day of the log, as stored: the date text ("d/m/yyyy", or "None" when the day has
// no date) and its push-ups.
struct LoggedDay {
    std::string date;
    double pushUps = 0;
    bool operator==(const LoggedDay&) const = default;
};

// The log of a save file, oldest first: keys 0 … Day−1, a missing entry read with its default
// ("None", 0) as every reader does. Never more entries than a document can hold.
std::vector<LoggedDay> readLog(const IniDocument& save);
// Tells the days apart: each day of the log has the device that logged it in the "Days" line
// (save::kDays), so that two trainings alike in date and push-ups on two devices stay two. A
// day past what the line covers (all days of a file written before days were told apart, and
// those logged here since the last sync) has no device known. This gives every such day
// `device`: the days logged on this device since it last synced.
void tagOwnDays(IniDocument& save, std::string_view device);
// Whether a device's name can stand in a "Days" line: letters, digits, "_" and ".", at most 64.
bool isDeviceName(std::string_view name);

// The merged save file of `a` and `b`:
// - its log holds every training day of both, oldest first (days with no readable date first, in
//   their order); a day alike in both (same date text, same push-ups, same device) is kept as
//   many times as the file holding it more often has it, and a day whose device is not known
//   is the same as one alike in date and push-ups from any device. When one file's days
//   include all of the other's, the log is that file's as it stands. Keys 0 … n−1, "Day" = n,
//   and the devices in "Days" where either file had them;
// - "Total" = the push-ups of the merged log plus the larger of the two files' push-ups outside
//   their logs ("Total" less the sum of its days, never below 0: sets of days never finished);
// - "Progress", "Firsttime" and every other setting come from the file whose last training day
//   is the later (ties: more days, then the later "Nextworkout", then the larger "Total", then
//   the one that holds a "Progress" — a file without one, such as an empty history, holds no
//   settings —, then the smaller text, so the choice does not depend on the order of the
//   arguments);
//   "Nextworkout" is the later of the two.
// merge(a, a) holds what a holds; merge(a, b) and merge(b, a) hold the same days and totals.
IniDocument merge(const IniDocument& a, const IniDocument& b);

}  // namespace vantor::save
