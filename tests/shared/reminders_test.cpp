// The reminder file of both real backends: reminders kept across starts and each due one taken
// once, what is not a reminder dropped, an earlier version's file moved over once, and what is no
// file of ours moved aside.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <system_error>

#include "platform/shared/reminders.hpp"
#include "support.hpp"
#include "test_support.hpp"

namespace vantor::shared {
namespace {

// The UTF-8 bytes of U+FFFD, the replacement character, which the migration puts in place of bytes
// that are not valid UTF-8.
const std::string kFFFD = "\xef\xbf\xbd";

Reminder at(double fireTime, std::string message) {
    return {fireTime, "Time to Workout!", std::move(message), "daily_reward", {}};
}
Reminder withId(Reminder r, std::string id) {
    r.id = std::move(id);
    return r;
}
Reminder withoutId(Reminder r) {
    r.id.clear();
    return r;
}
std::vector<std::string> messagesOf(const std::vector<Reminder>& reminders) {
    std::vector<std::string> out;
    for (const Reminder& r : reminders) out.push_back(r.message);
    return out;
}

class ReminderTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("shared-reminders"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const { return dir_ / std::string(ReminderBook::kFileName); }
    std::filesystem::path legacy() const {
        return dir_ / std::string(ReminderBook::kLegacyFileName);
    }

    std::filesystem::path dir_;
    // Shared by every book a test opens, so a count of its lines covers all the books opened up to
    // that point.
    CaptureLog log_;
};

TEST_F(ReminderTest, PendingRemindersSurviveAndDueOnesGoOnce) {
    std::string oddId;
    const Reminder odd{46100.25, "Tab\there", "Line\r\nbreak \\ and \x01 \"quoted\"", "", {}};
    {
        ReminderBook book(file(), log_);
        book.add(at(46090.5, "Early"));
        oddId = book.add(odd);
        book.add(at(46095.5, "Middle"));
        const auto due = book.takeDue(46095.5);
        ASSERT_EQ(due.size(), 2u);
        EXPECT_EQ(due[0].message, "Early");
        EXPECT_EQ(due[1].message, "Middle");
    }
    EXPECT_EQ(modeOf(file()), 0600);
    ReminderBook reopened(file(), log_);
    ASSERT_EQ(reopened.pending().size(), 1u);
    EXPECT_EQ(reopened.pending()[0], withId(odd, oddId));
    EXPECT_TRUE(reopened.takeDue(46100.2).empty());
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ReminderTest, JunkLinesAreDroppedAndTheRestKept) {
    // Between the two good lines stand, in order: plain text, an object without data, a time given
    // as a string, a time out of range, a title that is a number, an array, a line cut short and
    // an empty line. The last line is good although its keys are in another order, its time is a
    // whole number and it has an unknown key.
    test::writeFile(
        file(),
        "{\"fireTime\":46100.5,\"title\":\"Time to Workout!\",\"message\":\"Kept\","
        "\"data\":\"daily_reward\"}\n"
        "garbage\n"
        "{\"fireTime\":46100.5,\"title\":\"t\",\"message\":\"m\"}\n"
        "{\"fireTime\":\"46100.5\",\"title\":\"t\",\"message\":\"m\",\"data\":\"\"}\n"
        "{\"fireTime\":1e300,\"title\":\"t\",\"message\":\"m\",\"data\":\"\"}\n"
        "{\"fireTime\":46100.5,\"title\":7,\"message\":\"m\",\"data\":\"\"}\n"
        "[46100.5,\"t\",\"m\",\"d\"]\n"
        "{\"fireTime\":46100.5,\"title\":\"cut\n"
        "\n"
        "{\"data\":\"\",\"message\":\"Also kept\",\"title\":\"Second\",\"fireTime\":46101,"
        "\"extra\":true}\n");
    ReminderBook book(file(), log_);
    ASSERT_EQ(book.pending().size(), 2u);
    EXPECT_EQ(book.pending()[0].message, "Kept");
    EXPECT_EQ(book.pending()[1].message, "Also kept");
    // One line for the whole load, not one for each dropped line.
    EXPECT_EQ(log_.lines.size(), 1u);
    // The file now holds only what was kept.
    int dropped = -1;
    // Since dropped starts at -1, the check for 0 below passes only if parse sets it.
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped), book.pending());
    EXPECT_EQ(dropped, 0);
}

// An earlier version's reminders.tsv is read once: its well-formed reminders join the new
// file, bytes that are not UTF-8 replaced, and the old file goes once the new one holds them.
TEST_F(ReminderTest, TheOldTabSeparatedFileIsMigratedOnce) {
    // A good line is R, time, title, message and data, parted by tabs. The bad ones fail on a time
    // that is not finite or out of range, a field too few or too many, text after the number, an
    // unknown or cut escape, or a tag other than R. The last two lines are good: data may be
    // empty, and the final line needs no newline.
    test::writeFile(legacy(),
                    "# a comment\n"
                    "R\t46100.5\tTime to Workout!\tKept\tdaily_reward\n"
                    "garbage without tabs\n"
                    "R\tnan\tt\tm\td\n"
                    "R\t1e300\tt\tm\td\n"
                    "R\t46100.5\tt\tm\n"
                    "R\t46100.5\tt\tm\td\textra\n"
                    "R\t46100.5x\tt\tm\td\n"
                    "R\t46100.5\tbad \\q escape\tm\td\n"
                    "R\t46100.5\tcut \\x4\tm\td\n"
                    "X\t46100.5\tt\tm\td\n"
                    "R\t46101\tSecond\tAlso kept\t\n"
                    "R\t46102\t\xff\xfe\tbytes\td");
    {
        ReminderBook book(file(), log_);
        ASSERT_EQ(book.pending().size(), 3u);
        EXPECT_EQ(book.pending()[0].message, "Kept");
        EXPECT_EQ(book.pending()[1].message, "Also kept");
        // Each of the two bad bytes, 0xff and 0xfe, becomes a replacement character of its own.
        EXPECT_EQ(book.pending()[2].title, kFFFD + kFFFD);
        EXPECT_EQ(log_.lines.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(legacy()));
    int dropped = -1;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 3u);
    EXPECT_EQ(dropped, 0);
    ReminderBook again(file(), log_);
    // Still three and not six: opening the book again does not import the old reminders a second
    // time.
    EXPECT_EQ(again.pending().size(), 3u);
}

// The browser kept its reminders in reminders.tsv too, as R, the time and three strings quoted
// as in the save file; they are moved over in the same way.
TEST_F(ReminderTest, TheBrowsersOldFileIsMigratedToo) {
    test::writeFile(
        legacy(),
        "# Vantor reminders: R, fire time (days since 1899-12-30, local time), title, "
        "message, data\n"
        "R 46087.25 \"Time to \\\"Workout\\\"!\" \"a\\\\b\\r\\nc\td\" \"daily_reward\"\n"
        "R 1e999 \"x\" \"y\" \"z\"\n"
        "R 46090.5 \"cut\" \"short\"\n"
        "R 46090.5 \"bad \\q escape\" \"m\" \"d\"\n"
        "R 46090.5 \"Later\" \"second\" \"daily_reward\" extra\n"
        "R 46090.5 \"Later\" \"second\" \"daily_reward\"\n");
    ReminderBook book(file(), log_);
    ASSERT_EQ(book.pending().size(), 2u);
    EXPECT_EQ(withoutId(book.pending()[0]),
              (Reminder{46087.25, "Time to \"Workout\"!", "a\\b\r\nc\td", "daily_reward", {}}));
    EXPECT_EQ(withoutId(book.pending()[1]),
              (Reminder{46090.5, "Later", "second", "daily_reward", {}}));
    EXPECT_EQ(log_.lines.size(), 1u);  // the malformed lines, dropped
    EXPECT_FALSE(std::filesystem::exists(legacy()));
    int dropped = -1;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped), book.pending());
}

// The old file stays while the new one cannot be written.
TEST_F(ReminderTest, TheOldFileStaysUntilTheNewOneIsWritten) {
    test::writeFile(legacy(), "R\t46100.5\tTime to Workout!\tKept\tdaily_reward\n");
    // Set before the book is built, because the migration runs in its constructor.
    gDiskFull = true;
    {
        ReminderBook book(file(), log_, faultyOps());
        // The reminder is usable in memory even though saving it failed.
        EXPECT_EQ(book.pending().size(), 1u);
    }
    // The flag is global, so left on it would reach later tests that use faultyOps.
    gDiskFull = false;
    EXPECT_TRUE(std::filesystem::exists(legacy()));
    // The faulty write lets some bytes through before it fails, yet no partial file may appear
    // under the real name.
    EXPECT_FALSE(std::filesystem::exists(file()));
    ReminderBook book(file(), log_);
    EXPECT_EQ(book.pending().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(legacy()));
}

TEST_F(ReminderTest, AFifoInTheFilesPlaceIsMovedAsideAndRemindersGoOn) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    ReminderBook book(file(), log_);  // no hang at start
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("moved aside from " + file().string() + " to " + file().string() +
                                 ".unreadable-"),
              std::string::npos)
        << log_.lines[0];
    book.add(at(46090.5, "After"));
    int dropped = 0;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 1u);
}

TEST_F(ReminderTest, AFailedFolderSyncIsLoggedAndTheReminderStays) {
    ReminderBook book(file(), log_, faultyOps());
    gFolderSyncFails = true;
    book.add(at(46090.5, "Synced?"));
    gFolderSyncFails = false;
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0], "saved the reminders, but syncing the folder failed: " +
                                 std::generic_category().message(EIO));
    int dropped = 0;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 1u);
}

TEST_F(ReminderTest, DeletingTheDataFolderLosesNoLaterReminder) {
    const auto data = dir_ / "data";
    ReminderBook book(data / std::string(ReminderBook::kFileName), log_);
    book.add(at(46090.5, "First"));
    std::filesystem::remove_all(data);
    book.add(at(46091.5, "Second"));
    int dropped = 0;
    const auto kept =
        ReminderBook::parse(test::readFile(data / std::string(ReminderBook::kFileName)), dropped);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].message, "Second");
    EXPECT_EQ(modeOf(data), 0700);
    EXPECT_TRUE(log_.lines.empty());
}

// [SECTION] Ids, the record of what was shown, and more than one program on the file

// Every reader derives the same id from a line written without one: FNV-1a (64 bits) of the
// line's bytes without blanks, tabs and carriage returns at its ends.
TEST(ReminderIds, DerivedFromTheLineAndFreshOnesDiffer) {
    EXPECT_EQ(ReminderBook::derivedId(""), "ccbf29ce484222325");
    EXPECT_EQ(ReminderBook::derivedId("a"), "caf63dc4c8601ec8c");
    EXPECT_EQ(ReminderBook::derivedId(" \ta\r"), "caf63dc4c8601ec8c");
    const std::string line =
        R"({"fireTime":46100.5,"title":"Time to Workout!","message":"m","data":"daily_reward"})";
    int dropped = -1;
    const auto read = ReminderBook::parse(line + "\r\n" + line + "\n", dropped);
    ASSERT_EQ(read.size(), 1u) << "the same line twice is one reminder";
    EXPECT_EQ(read[0].id, ReminderBook::derivedId(line));
    EXPECT_EQ(dropped, 0);

    const std::string a = ReminderBook::freshId();
    EXPECT_EQ(a.size(), 17u);
    EXPECT_EQ(a[0], 'r');
    EXPECT_NE(a, ReminderBook::freshId());
}

// What leaves the file is recorded by id: no reader shows it again, not even when an earlier
// version's file that was not removed brings it back.
TEST_F(ReminderTest, ASettledReminderNeverComesBack) {
    const std::string old = "R\t46100.5\tTime to Workout!\tOld\tdaily_reward\n";
    test::writeFile(legacy(), old);
    ReminderBook book(file(), log_);
    ASSERT_EQ(messagesOf(book.pending()), std::vector<std::string>{"Old"});
    ASSERT_EQ(book.takeDue(46101).size(), 1u);
    EXPECT_TRUE(book.wasSettled(ReminderBook::derivedId(old.substr(0, old.size() - 1))));
    EXPECT_NE(test::readFile(file()).find("\"shown\":\"c"), std::string::npos);

    test::writeFile(legacy(), old);  // the old file again, say from a backup
    ReminderBook again(file(), log_);
    EXPECT_TRUE(again.pending().empty());
    EXPECT_FALSE(std::filesystem::exists(legacy()));
}

// The app and the waiter each hold a book on the same file: each change is made to what the
// file holds now, so neither loses the other's, and what one took out stays out.
TEST_F(ReminderTest, TwoProgramsOnOneFileLoseNothingAndShowNothingTwice) {
    ReminderBook app(file(), log_);
    ReminderBook waiter(file(), log_);
    const std::string first = app.add(at(46090.5, "First"));
    EXPECT_TRUE(waiter.refresh());
    EXPECT_FALSE(waiter.refresh()) << "nothing changed since";
    ASSERT_EQ(waiter.due(46091).size(), 1u);
    const std::string second = waiter.add(at(46092.5, "Second"));  // as if the app had
    EXPECT_TRUE(waiter.settle({first}, 46091));
    // The app has not looked since: its next change keeps the waiter's.
    app.add(at(46094.5, "Third"));
    EXPECT_EQ(messagesOf(app.pending()), (std::vector<std::string>{"Second", "Third"}));
    EXPECT_TRUE(app.wasSettled(first));
    waiter.refresh();
    EXPECT_EQ(waiter.pending(), app.pending());
    EXPECT_EQ(waiter.nextAfter(46092), 46092.5);
    EXPECT_EQ(waiter.nextAfter(46095), std::nullopt);
    EXPECT_NE(first, second);
}

// A change that finds the file's lock held for long waits in memory and goes in with the next.
TEST_F(ReminderTest, AChangeWaitsWhileAnotherHoldsTheLock) {
    ReminderBook book(file(), log_);
    {
        const files::FileLock other = files::FileLock::take(
            dir_ / std::string(ReminderBook::kLockFileName), std::chrono::milliseconds(0));
        ASSERT_TRUE(other.held());
        book.add(at(46090.5, "Waits"));
        EXPECT_EQ(messagesOf(book.pending()), std::vector<std::string>{"Waits"});
        EXPECT_FALSE(std::filesystem::exists(file()));
        ASSERT_EQ(log_.lines.size(), 1u);
    }
    EXPECT_TRUE(book.refresh());
    int dropped = 0;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped), book.pending());
}

TEST_F(ReminderTest, TheRecordKeepsTheNewestAndTheFileTheLatestReminders) {
    ReminderBook book(file(), log_);
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < ReminderBook::kMaxSettled + 3; ++i)
        ids.push_back(book.add(at(46000.0 + static_cast<double>(i), std::to_string(i))));
    ASSERT_EQ(book.pending().size(), ReminderBook::kMaxReminders);
    EXPECT_EQ(book.pending().front().message, "3");
    book.takeDue(47000);
    int dropped = 0;
    const ReminderFile held = ReminderBook::read(test::readFile(file()), dropped);
    EXPECT_TRUE(held.reminders.empty());
    ASSERT_EQ(held.settled.size(), ReminderBook::kMaxSettled);
    EXPECT_EQ(held.settled.back().id, ids.back());
}

}  // namespace
}  // namespace vantor::shared
