#include "shell/calendar.hpp"

#include <string_view>

#include "program/datetime.hpp"
#include "shell/csv_export.hpp"
#include "shell/version.hpp"

namespace vantor {

namespace {

// How long the event lasts: three sets and two rests.
constexpr int kEventMinutes = 15;
// The reminder file is never larger (platform/shared/reminders.cpp).
constexpr std::size_t kMaxReminderFileBytes = 1u << 20;
// Days from 1899-12-30 (the date-time value's day 0) to 1970-01-01.
constexpr double kUnixEpochDay = 25569;

// "YYYYMMDDTHHMMSS" of a civil date and time.
std::string compact(const program::CivilDateTime& c) {
    const std::string iso = program::isoText(program::toDateTime(c));  // YYYY-MM-DDTHH:MM:SS
    std::string out;
    for (char ch : iso)
        if (ch != '-' && ch != ':') out += ch;
    return out;
}

// "YYYYMMDDTHHMMSSZ": a system time as RFC 5545 writes a time in UTC.
std::string utcText(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    program::CivilDateTime c = program::toCivil(kUnixEpochDay + static_cast<double>(days));
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return compact(c) + "Z";
}

// A TEXT value: backslash, semicolon, comma and line breaks escaped; other control characters
// (which TEXT may not hold) left out.
std::string textValue(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
            case ';':
            case ',':
                out += '\\';
                out += c;
                break;
            case '\r':
                if (i + 1 < text.size() && text[i + 1] == '\n') break;  // CR LF is one break
                out += "\\n";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
        }
    }
    return out;
}

// Appends one content line, folded so that no line is longer than 75 octets: each continuation
// starts with a blank, and no UTF-8 character is cut.
void appendLine(std::string& out, std::string_view line) {
    constexpr std::size_t kMax = 75;
    std::size_t room = kMax;
    while (line.size() > room) {
        std::size_t cut = room;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        out.append(line.substr(0, cut));
        out += "\r\n ";
        line.remove_prefix(cut);
        room = kMax - 1;
    }
    out.append(line);
    out += "\r\n";
}

// The event's UID: the reminder's id, which every reader of the reminder file knows it by, so
// the same reminder always gives the same one (its time, for a reminder that has no id).
std::string uidOf(const shared::Reminder& r) {
    const std::string key = r.id.empty() ? compact(program::toCivil(r.fireTime)) : r.id;
    return "reminder-" + key + "@vantor-chest-workout";
}

std::string calendarText(const shared::Reminder& r, std::int64_t start, std::int64_t stamp) {
    std::string out;
    const auto line = [&out](std::string_view text) { appendLine(out, text); };
    line("BEGIN:VCALENDAR");
    line("VERSION:2.0");
    line("PRODID:-//Vantor//" + std::string(appVersionText()) + "//EN");
    line("CALSCALE:GREGORIAN");
    line("METHOD:PUBLISH");
    line("BEGIN:VEVENT");
    line("UID:" + uidOf(r));
    line("DTSTAMP:" + utcText(stamp));
    line("DTSTART:" + utcText(start));
    line("DURATION:PT" + std::to_string(kEventMinutes) + "M");
    line("SUMMARY:" + textValue(r.title));
    line("DESCRIPTION:" + textValue(r.message));
    line("X-VANTOR-DATA:" + textValue(r.data));
    line("BEGIN:VALARM");
    line("ACTION:DISPLAY");
    line("TRIGGER;RELATED=START:PT0S");
    line("DESCRIPTION:" + textValue(r.title + "\n" + r.message));
    line("END:VALARM");
    line("END:VEVENT");
    line("END:VCALENDAR");
    return out;
}

}  // namespace

std::optional<CalendarEvent> nextReminderEvent(const std::vector<shared::Reminder>& pending,
                                               double now, std::int64_t stamp,
                                               const SystemSecondsOf& systemSecondsOf) {
    const shared::Reminder* next = nullptr;
    for (const shared::Reminder& r : pending) {
        if (!(r.fireTime > now)) continue;
        if (next == nullptr || r.fireTime < next->fireTime) next = &r;
    }
    if (next == nullptr) return std::nullopt;
    const std::optional<std::int64_t> start = systemSecondsOf(next->fireTime);
    if (!start) return std::nullopt;
    return CalendarEvent{*next, calendarText(*next, *start, stamp)};
}

bool readPendingReminders(const std::filesystem::path& folder,
                          std::vector<shared::Reminder>& pending, std::string& why) {
    pending.clear();
    const files::FileRead read = files::readWhole(
        folder / std::string(shared::ReminderBook::kFileName), kMaxReminderFileBytes);
    if (read.outcome == files::ReadOutcome::Missing) return true;
    if (read.outcome != files::ReadOutcome::Read) {
        why = readFailure(read);
        return false;
    }
    int dropped = 0;
    pending = shared::ReminderBook::parse(read.text, dropped);
    return true;
}

int exportCalendar(const std::filesystem::path& folder, const std::filesystem::path& file,
                   double now, std::int64_t stamp, const SystemSecondsOf& systemSecondsOf,
                   std::ostream& out, std::ostream& err, const files::Ops& ops) {
    if (file != "-" && isInDataFolder(folder, file)) {
        err << "vantor: will not write the calendar into the data folder " << folder.string()
            << ": " << file.string() << '\n';
        return 1;
    }
    std::vector<shared::Reminder> pending;
    std::string why;
    if (!readPendingReminders(folder, pending, why)) {
        err << "vantor: cannot read "
            << (folder / std::string(shared::ReminderBook::kFileName)).string() << ": " << why
            << '\n';
        return 1;
    }
    const std::optional<CalendarEvent> event =
        nextReminderEvent(pending, now, stamp, systemSecondsOf);
    if (!event) {
        err << "vantor: no reminder is pending: the next one is set when a training day is done\n";
        return 1;
    }
    if (file == "-") {
        out << event->text << std::flush;
        if (!out) {
            err << "vantor: cannot write the calendar to standard output\n";
            return 1;
        }
        return 0;
    }
    return writeOutsideCopy(file, event->text, err, ops);
}

}  // namespace vantor
