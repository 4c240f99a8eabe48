// The next reminder as a calendar event: which reminder, the event's text as RFC 5545 has it
// (times in UTC, escapes, folding, the alarm), and the command that writes it.
#include "shell/calendar.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "program/datetime.hpp"
#include "shell/app_command_line.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using shared::Reminder;

// Makes the day-count number the reminders carry from a wall-clock time. Seconds are always 0, and
// the result holds no zone: the zone function passed beside it decides which UTC moment it means.
double at(int y, int mo, int d, int h, int mi) {
    return program::toDateTime({y, mo, d, h, mi, 0});
}

// A zone `hours` east of UTC all year.
SystemSecondsOf fixedZone(int hours) {
    // 25569 is the day count of 1970-01-01, so the difference times 86400 gives seconds since the
    // epoch as if the time were UTC; taking off the hours east then gives real UTC. For 46088.3125
    // (2026-03-07 07:30) and one hour east: 20519.3125 days are 1772868600 s, less 3600 is
    // 1772865000, which is 06:30 UTC. The rounding absorbs the error a fraction of a day has as a
    // double.
    return [hours](double dateTime) -> std::optional<std::int64_t> {
        return std::llround((dateTime - 25569) * 86400) - hours * 3600;
    };
}

const double kStart = at(2026, 3, 7, 7, 30);
// 2026-03-05T06:30:00Z, the moment the event is made.
constexpr std::int64_t kStamp = 1772692200;

// Title and data are the same for every reminder made here, so tests differ only in time, message
// and id. Pass an empty id explicitly to get a reminder without one; leaving it out gives the
// default id.
Reminder reminder(double fireTime, std::string message = "Every push-up counts.",
                  std::string id = "r00000000000000a1") {
    return Reminder{fireTime, "Time to Workout!", std::move(message), "daily_reward",
                    std::move(id)};
}

// The event's lines, unfolded.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find("\r\n", begin);
        // On a last line without CR LF, end is npos and the count becomes huge; substr cuts it
        // down to what is left of the text.
        std::string line = text.substr(begin, end - begin);
        // A line starting with a space continues the one before it. Exactly one space is dropped,
        // so a space belonging to the text itself survives. With no line before it, such a line is
        // kept as it stands.
        if (line.starts_with(' ') && !out.empty()) {
            out.back() += line.substr(1);
        } else {
            out.push_back(line);
        }
        // The npos case needs its own branch, since npos + 2 would wrap round to 1 and the loop
        // would start over near the beginning.
        begin = end == std::string::npos ? text.size() : end + 2;
    }
    return out;
}

TEST(CalendarEvent, IsTheReminderInUtcWithItsAlarm) {
    // The message holds a semicolon and a comma, which must come out escaped, and a curly
    // apostrophe, which must not. The current time, 07:30 an hour east of UTC, is the same moment
    // as kStamp.
    const auto event = nextReminderEvent({reminder(kStart, "Don\u2019t stop; push, then rest.")},
                                         at(2026, 3, 5, 7, 30), kStamp, fixedZone(1));
    ASSERT_TRUE(event);
    const std::vector<std::string> want = {
        "BEGIN:VCALENDAR",
        "VERSION:2.0",
        "PRODID:-//Vantor//" + std::string(appVersionText()) + "//EN",
        "CALSCALE:GREGORIAN",
        "METHOD:PUBLISH",
        "BEGIN:VEVENT",
        "UID:reminder-r00000000000000a1@vantor-chest-workout",
        "DTSTAMP:20260305T063000Z",
        "DTSTART:20260307T063000Z",  // 07:30 an hour east of UTC
        "DURATION:PT15M",
        "SUMMARY:Time to Workout!",
        "DESCRIPTION:Don\u2019t stop\\; push\\, then rest.",
        "X-VANTOR-DATA:daily_reward",
        "BEGIN:VALARM",
        "ACTION:DISPLAY",
        "TRIGGER;RELATED=START:PT0S",
        "DESCRIPTION:Time to Workout!\\nDon\u2019t stop\\; push\\, then rest.",
        "END:VALARM",
        "END:VEVENT",
        "END:VCALENDAR",
    };
    std::string text;
    // Every line ends in CR LF, the last one too. Comparing the whole text also fixes the order of
    // the lines and rules out extra ones. The alarm's description, at 62 octets, stays below the
    // folding limit of 75, so the list can hold it as a single line.
    for (const std::string& line : want) text += line + "\r\n";
    EXPECT_EQ(event->text, text);
}

// One row of the table: fireTimes stand in the order the reminders are handed over, and name
// becomes the test's name.
struct NextCase {
    const char* name;
    std::vector<double> fireTimes;
    int chosen;  // index into fireTimes, -1 for none
};

class NextReminder : public ::testing::TestWithParam<NextCase> {};

// The reminder called back to is the earliest still to come, wherever it stands in the file.
TEST_P(NextReminder, IsTheEarliestStillToCome) {
    const NextCase& c = GetParam();
    std::vector<Reminder> pending;
    for (double t : c.fireTimes) pending.push_back(reminder(t));
    // The second time of the "all_due" row is exactly this moment, so a reminder due right now no
    // longer counts as still to come.
    const double now = at(2026, 3, 5, 12, 0);
    const auto event = nextReminderEvent(pending, now, kStamp, fixedZone(0));
    if (c.chosen < 0) {
        EXPECT_FALSE(event);
    } else {
        ASSERT_TRUE(event);
        // The negative case is dealt with above, so the cast to an index is sound. Exact equality
        // of doubles works because the event hands back the reminder's own number, not one
        // computed anew.
        EXPECT_EQ(event->reminder.fireTime, c.fireTimes[static_cast<std::size_t>(c.chosen)]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pending, NextReminder,
    ::testing::Values(NextCase{"none", {}, -1},
                      NextCase{"all_due", {at(2026, 3, 4, 9, 0), at(2026, 3, 5, 12, 0)}, -1},
                      NextCase{"one_to_come", {at(2026, 3, 7, 12, 0)}, 0},
                      NextCase{"due_then_to_come", {at(2026, 3, 1, 9, 0), at(2026, 3, 7, 9, 0)}, 1},
                      NextCase{"later_first_in_the_file",
                               {at(2026, 3, 9, 9, 0), at(2026, 3, 7, 18, 0), at(2026, 3, 8, 9, 0)},
                               1}),
    [](const auto& info) { return std::string(info.param.name); });

// Adding the same reminder again gives the same UID (the calendar replaces its event); another
// reminder gives another, also one without an id.
TEST(CalendarEvent, KeepsOneUidPerReminder) {
    // Gives the UID line of the event for a single reminder. The event is used without a check, so
    // the reminder passed must lie after 2026-03-05 07:30. An empty result means the event has no
    // UID line.
    const auto uid = [](const Reminder& r) {
        const auto event = nextReminderEvent({r}, at(2026, 3, 5, 7, 30), kStamp, fixedZone(0));
        for (const std::string& line : lines(event->text))
            if (line.starts_with("UID:")) return line;
        return std::string();
    };
    const Reminder first = reminder(kStart, "Every push-up counts.", "r00000000000000a1");
    EXPECT_EQ(uid(first), uid(first));
    EXPECT_NE(uid(first), uid(reminder(at(2026, 3, 9, 7, 30), "Rest well.", "r00000000000000a2")));
    // Without an id the fire time takes its place in the UID, so 2026-03-07 07:30 gives
    // 20260307T073000.
    EXPECT_EQ(uid(reminder(kStart, "Every push-up counts.", "")),
              "UID:reminder-20260307T073000@vantor-chest-workout");
}

// A long text is folded at 75 octets, never inside a character, and reads back whole.
TEST(CalendarEvent, FoldsLongLinesBetweenCharacters) {
    std::string saying;
    for (int i = 0; i < 30; ++i) saying += "\u2019a\u00e9";  // 1 + 3 + 2 octets, then again
    const auto event =
        nextReminderEvent({reminder(kStart, saying)}, at(2026, 3, 5, 7, 30), kStamp, fixedZone(0));
    ASSERT_TRUE(event);
    const std::string& text = event->text;
    // Walks the raw text, not the result of lines(), because unfolding would hide the very cuts
    // being checked. The length measured leaves out CR LF but counts the leading space of a
    // continued line.
    for (std::size_t begin = 0; begin < text.size();) {
        const std::size_t end = text.find("\r\n", begin);
        ASSERT_NE(end, std::string::npos) << "every line ends in CR LF";
        EXPECT_LE(end - begin, 75u);
        begin = end + 2;
        if (begin + 1 < text.size() && text[begin] == ' ') {
            // In UTF-8 every octet after a character's first has the form 10xxxxxx, so masking
            // with 0xC0 gives 0x80 exactly when the fold fell inside a character.
            EXPECT_NE(static_cast<unsigned char>(text[begin + 1]) & 0xC0, 0x80)
                << "a character was cut at " << end;
        }
    }
    const std::vector<std::string> read = lines(event->text);
    EXPECT_NE(std::find(read.begin(), read.end(), "DESCRIPTION:" + saying), read.end());
}

// The reminder itself is still to come, so the failed conversion is the sole reason for getting no
// event.
TEST(CalendarEvent, NoneWhenTheTimeCannotBeConverted) {
    const SystemSecondsOf never = [](double) { return std::optional<std::int64_t>(); };
    EXPECT_FALSE(nextReminderEvent({reminder(kStart)}, at(2026, 3, 5, 7, 30), kStamp, never));
}

class CalendarExportTest : public ::testing::Test {
  protected:
    // Both streams are emptied first, so after each call they hold the output of that export
    // alone. A test that needs earlier output must copy it before exporting again.
    int exportTo(const fs::path& file, const files::Ops& ops = {}) {
        out_.str("");
        err_.str("");
        return exportCalendar(data(), file, at(2026, 3, 5, 7, 30), kStamp, fixedZone(1), out_, err_,
                              ops);
    }
    // The path only; the folder does not exist until pending() creates it, so a test can also
    // export with no data folder at all.
    fs::path data() const { return dir_.path() / "data"; }
    void pending(const std::string& jsonl) {
        fs::create_directories(data());
        test::writeFile(data() / "reminders.jsonl", jsonl);
    }
    test::TempDir dir_{"calendar"};
    std::ostringstream out_;
    std::ostringstream err_;
};

// The fire time 46088.3125 is 2026-03-07 07:30, as 0.3125 of a day is 7.5 hours. In the fixture's
// zone, one hour east, that is 06:30 UTC.
const char* const kPending =
    "{\"id\":\"r00000000000000b1\",\"fireTime\":46088.3125,\"title\":\"Time to Workout!\","
    "\"message\":\"Rest well.\","
    "\"data\":\"daily_reward\"}\n";

TEST_F(CalendarExportTest, WritesTheFileOrStandardOutputAndLeavesTheFolderAlone) {
    pending(kPending);
    EXPECT_EQ(exportTo("-"), 0) << err_.str();
    // Copied now because the next exportTo empties the stream; the file written there must match
    // it octet for octet.
    const std::string ics = out_.str();
    EXPECT_NE(ics.find("DTSTART:20260307T063000Z\r\n"), std::string::npos) << ics;
    EXPECT_EQ(exportTo(dir_.path() / "next.ics"), 0) << err_.str();
    EXPECT_EQ(test::readFile(dir_.path() / "next.ics"), ics);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(data())) names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"reminders.jsonl"});
    EXPECT_EQ(test::readFile(data() / "reminders.jsonl"), kPending);
}

// Each refusal is one line with status 1, and the file named is left as it was.
TEST_F(CalendarExportTest, RefusesWithOneLineAndLeavesTheFileAlone) {
    const fs::path file = dir_.path() / "next.ics";
    test::writeFile(file, "an older event\n");
    struct Refusal {
        const char* name;
        // Run just before its own export. The folder is not reset between rows, so each row builds
        // on what the earlier ones left, and their order matters.
        std::function<void()> arrange;
        fs::path target;
        const char* says;
    };
    const std::vector<Refusal> refusals = {
        {"no reminder file", [] {}, file, "vantor: no reminder is pending"},
        {"only due ones",
         [&] {
             // 46086 is midnight at the start of 2026-03-05, seven and a half hours before the
             // export's current time, so this reminder is already due.
             pending(
                 "{\"fireTime\":46086,\"title\":\"T\",\"message\":\"M\",\"data\":\"daily_reward\"}"
                 "\n");
         },
         file, "vantor: no reminder is pending"},
        {"into the data folder", [&] { pending(kPending); }, data() / "next.ics",
         "vantor: will not write the calendar into the data folder"},
        {"an unreadable reminder file",
         [&] {
             // The file left by the row before has to go first, since a folder cannot be created
             // under a name that is taken. A folder in the file's place makes the reading fail,
             // which must not pass for having no reminders.
             fs::remove(data() / "reminders.jsonl");
             fs::create_directories(data() / "reminders.jsonl");
         },
         file, "vantor: cannot read "},
    };
    for (const Refusal& r : refusals) {
        r.arrange();
        EXPECT_EQ(exportTo(r.target), 1) << r.name;
        const std::string err = err_.str();
        // Finding the text at position 0 makes this a test of how the message begins; what follows
        // it is left open.
        EXPECT_EQ(err.rfind(r.says, 0), 0u) << r.name << ": " << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << r.name << ": " << err;
        EXPECT_EQ(test::readFile(file), "an older event\n") << r.name;
        EXPECT_FALSE(fs::exists(data() / "next.ics")) << r.name;
    }
}

}  // namespace
}  // namespace vantor
