// The next reminder as a calendar event, so that the person's own calendar calls them back on the
// minute, with no server and whatever the browser lets a closed app do. Both builds make it
// here: `vantor --export-calendar FILE` on the desktop, Add to calendar in the browser's data
// dialog.
//
// The event is an RFC 5545 calendar (text/calendar, CR LF line ends, lines folded at 75 octets
// without splitting a UTF-8 character) with one VEVENT: it starts at the reminder's fire time,
// written in UTC as the local clock converts it, lasts a training day's quarter of an hour, is
// titled with the reminder's title and describes it with its saying; its VALARM (DISPLAY) goes
// off at the start and shows the title and the saying. Its UID is the reminder's own, so adding
// the same reminder again replaces the event instead of doubling it. The reminder's data rides
// along as X-VANTOR-DATA.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "platform/shared/reminders.hpp"

namespace vantor {

// The system time (seconds since 1970-01-01 00:00 UTC) at which the local clock shows a
// date-time value; nothing when it cannot be told. The desktop's is systemSecondsOf
// (app/local_clock.hpp); the browser asks the page's Date.
using SystemSecondsOf = std::function<std::optional<std::int64_t>(double dateTime)>;

struct CalendarEvent {
    shared::Reminder reminder;  // the reminder it calls back to
    std::string text;           // the .ics
};

// The file name the browser offers the event under.
inline constexpr const char* kCalendarFileName = "vantor-chest-workout-reminder.ics";

// The event of the next pending reminder: the one with the earliest fire time after `now` (a
// date-time value; reminders already due are the app's to show, not a calendar's). `stamp` is
// the system time now (the event's DTSTAMP). Nothing when no reminder is pending after `now`
// or its time cannot be converted.
std::optional<CalendarEvent> nextReminderEvent(const std::vector<shared::Reminder>& pending,
                                               double now, std::int64_t stamp,
                                               const SystemSecondsOf& systemSecondsOf);

// The pending reminders of the data folder `folder` as its reminder file holds them, read
// without writing anything. False, with `why` in words, when the file is there but cannot be
// read; no file is no reminder.
bool readPendingReminders(const std::filesystem::path& folder,
                          std::vector<shared::Reminder>& pending, std::string& why);

// What `vantor --export-calendar FILE` does: writes the event of the next pending reminder of
// `folder` to `file`, or to `out` when `file` is "-", as --export-csv writes its file (replaced
// in one step, made 0600, a symbolic link followed). Returns the exit status: 0; or 1, with one
// line on `err` and `file` untouched, when no reminder is pending, when the reminder file cannot
// be read, when `file` would be in the data folder, when its folder is missing, or when it
// cannot be written.
int exportCalendar(const std::filesystem::path& folder, const std::filesystem::path& file,
                   double now, std::int64_t stamp, const SystemSecondsOf& systemSecondsOf,
                   std::ostream& out, std::ostream& err, const files::Ops& ops = {});

}  // namespace vantor
