// Which texts are save files of this app: the rules as one table of texts, each with the
// refusal said for it (empty for a save file) and, for a save file, its days and push-ups.
#include <gtest/gtest.h>

#include <string>

#include "save/save_check.hpp"
#include "test_support.hpp"

namespace {

using vantor::save::CheckedSave;
using vantor::save::checkSaveFile;

// The numbers default to 0, so rows with a refusal leave them out; they are not compared there.
// The text is a std::string because one row holds a NUL byte, which a plain C string would end at.
struct CheckCase {
    const char* name;
    std::string text;
    std::string refusal;  // expected; empty: a save file
    double days = 0, total = 0;
};

// Log entries count from 0 while Day is a count, so Day=2 needs entries 0 and 1 in both [Date] and
// [Dailytotal]. The push-ups add up to the total: 20 + 22 = 42.
const std::string kTwoDays =
    "[save1]\nFirsttime=0\nProgress=211\nTotal=42\nDay=2\n[Date]\n0=\"1/3/2026\"\n"
    "1=\"3/3/2026\"\n[Dailytotal]\n0=20\n1=22\n";

// A save file of one day with `pushUps` that day and `total` in all.
std::string kOneDay(const std::string& pushUps, const std::string& total = "25") {
    return "[save1]\nProgress=111\nTotal=" + total + "\nDay=1\n[Date]\n0=\"1/3/2026\"\n" +
           "[Dailytotal]\n0=" + pushUps + "\n";
}

// A save file of `days` days, 20 push-ups each, and `extra` keys of another section after it.
std::string manyDays(int days, int extra = 0) {
    std::string dates, totals;
    for (int i = 0; i < days; ++i) {
        dates += std::to_string(i) + "=\"1/3/2026\"\n";
        totals += std::to_string(i) + "=20\n";
    }
    std::string text = "[save1]\nProgress=111\nTotal=" + std::to_string(20 * days) +
                       "\nDay=" + std::to_string(days) + "\n[Date]\n" + dates + "[Dailytotal]\n" +
                       totals + "[Notes]\n";
    for (int i = 0; i < extra; ++i) text += "note" + std::to_string(i) + "=x\n";
    return text;
}

TEST(SaveFileCheck, TellsSaveFilesFromOtherFiles) {
    const std::string noDay = "its count of training days is not a whole number the app can hold";
    const std::string tooLarge =
        "it is too large: it holds more than 262144 sections and keys, the most a save file may "
        "hold (two keys a training day)";
    const CheckCase cases[] = {
        // What the app writes, at each point of a history.
        {"a log of two days", kTwoDays, "", 2, 42},
        {"a log edited by hand", vantor::test::readFile(VANTOR_TEST_DATA "/csv/savedata.ini"), "",
         4, 99},
        {"a phone's backup", vantor::test::readFile(VANTOR_TEST_DATA "/backup/phone.ini"), "", 4,
         124},
        {"no day logged yet", "[save1]\nFirsttime=0\nProgress=211\nTotal=0\nDay=0\n", "", 0, 0},
        {"placed, before the first set", "[save1]\nFirsttime=0\nProgress=112\n", "", 0, 0},
        {"a set done, no day logged yet", "[save1]\nFirsttime=0\nProgress=112\nTotal=9\n", "", 0,
         9},
        {"a level chosen in the settings only", "[save1]\nProgress=231\n", "", 0, 0},
        {"line ends of another system", "[save1]\r\nProgress=111\r\nTotal=5\r\n", "", 0, 5},
        // No save file at all.
        {"empty", "", "it is empty"},
        {"a web page", "<!DOCTYPE html><html><body>Log in</body></html>",
         "it holds no saved training of this app"},
        {"another section", "[other]\nProgress=111\nDay=0\n",
         "it holds no saved training of this app"},
        {"a NUL byte", std::string("[save1]\nProgress=211\nDay=0\n\0", 28), "it holds binary data"},
        // A save file the app could not read as it stands.
        {"no progress code", "[save1]\nFirsttime=0\nTotal=5\nDay=0\n", "it has no progress code"},
        {"no progress code beside a day count", "[save1]\nDay=2\n", "it has no progress code"},
        {"an unknown code", "[save1]\nProgress=999\n",
         "its progress code 999 is none the app knows"},
        {"a fraction of a code", "[save1]\nProgress=111.5\n",
         "its progress code 111.5 is none the app knows"},
        {"days below zero", "[save1]\nProgress=211\nDay=-3\n", noDay},
        {"a fraction of a day", "[save1]\nProgress=211\nDay=1.5\n", noDay},
        {"more days than a file can hold", "[save1]\nProgress=211\nTotal=0\nDay=262145\n", noDay},
        {"as many days as a file can hold, none logged",
         "[save1]\nProgress=211\nTotal=0\nDay=262144\n", "its training-day log lacks day 1"},
        {"a total below zero", "[save1]\nProgress=211\nTotal=-1\n",
         "its push-up total is below zero"},
        {"days but no total",
         "[save1]\nProgress=211\nDay=1\n[Date]\n0=\"1/3/2026\"\n"
         "[Dailytotal]\n0=20\n",
         "it has training days but no push-up total"},
        {"a day short",
         "[save1]\nProgress=111\nTotal=50\nDay=2\n[Date]\n0=\"1/3/2026\"\n"
         "[Dailytotal]\n0=25\n",
         "its training-day log lacks day 2"},
        {"a day without its push-ups",
         "[save1]\nProgress=111\nTotal=25\nDay=1\n[Date]\n"
         "0=\"1/3/2026\"\n",
         "its training-day log lacks day 1"},
        {"a day without its date", "[save1]\nProgress=111\nTotal=25\nDay=1\n[Dailytotal]\n0=25\n",
         "its training-day log lacks day 1"},
        // Past the entries a file may hold: said so, not taken for a file of something else.
        {"more days logged than a file can hold", manyDays(131100), tooLarge},
        {"a save file with more extra keys than a file can hold", manyDays(2, 262200), tooLarge},
        {"a save file with extra keys within the limit", manyDays(2, 1000), "", 2, 40},
        // Numbers no person can have: each would spread to every device through the merge.
        {"a day of 1e308 push-ups", kOneDay("1e308"),
         "day 1 of its training-day log has 1e+308 push-ups, which no one does in a day"},
        {"a day of -5 push-ups", kOneDay("-5"),
         "day 1 of its training-day log has -5 push-ups, which no one does in a day"},
        {"a day of push-ups that is no number", kOneDay("inf"),
         "the push-ups of day 1 of its training-day log are not a number (key 0 of [Dailytotal])"},
        {"a day whose date is no text",
         "[save1]\nProgress=111\nTotal=25\nDay=1\n[Date]\n0=25\n[Dailytotal]\n0=25\n",
         "the date of day 1 of its training-day log does not read as text (key 0 of [Date])"},
        {"the most push-ups in a day", kOneDay("10000", "10000"), "", 1, 10000},
        {"a total of infinity", "[save1]\nProgress=211\nTotal=inf\n",
         "its push-up total is not a number"},
        {"a total beyond a billion", "[save1]\nProgress=211\nTotal=1000000001\n",
         "its push-up total 1000000001 is more than anyone can do"},
        {"a day count of nan", "[save1]\nProgress=211\nDay=nan\n",
         "its count of training days is not a number"},
        {"a progress code of text", "[save1]\nProgress=abc\n", "its progress code is not a number"},
        {"a next training date in the year 2300", "[save1]\nProgress=211\nNextworkout=1e300\n",
         "its next training date is not between the years 1900 and 2200"},
        {"a next training date before 1900", "[save1]\nProgress=211\nNextworkout=-10\n",
         "its next training date is not between the years 1900 and 2200"},
        {"a day beyond the count",
         "[save1]\nProgress=111\nTotal=25\nDay=1\n[Date]\n0=\"1/3/2026\"\n1=\"2/3/2026\"\n"
         "[Dailytotal]\n0=25\n1=20\n",
         "its count of training days does not match its training-day log"},
        // After a reset, the folder's file holds the new history's generation and nothing else.
        {"a history just reset", "[Sync]\nGeneration=\"k3j9\"\n", "", 0, 0},
    };
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CheckedSave checked = checkSaveFile(c.text);
        EXPECT_EQ(checked.refusal, c.refusal);
        EXPECT_EQ(checked.passed(), c.refusal.empty());
        if (!checked.passed()) continue;
        EXPECT_EQ(checked.days, c.days);
        EXPECT_EQ(checked.total, c.total);
    }
}

// The device's own file, where an earlier merge wrote a total no reader takes, gets back the
// sum of its days, once; a number is left as it is.
TEST(SaveFileRepair, GivesATotalThatIsNoNumberTheSumOfItsDays) {
    const struct {
        const char* total;
        bool repaired;
        double after;
    } cases[] = {{"inf", true, 42},   {"nan", true, 42}, {"-inf", true, 42},
                 {"2e9", false, 2e9}, {"50", false, 50}, {"0", false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        vantor::test::TempDir dir("repair");
        vantor::test::writeFile(dir.path() / "savedata.ini",
                                "[save1]\nProgress=211\nTotal=" + std::string(c.total) +
                                    "\nDay=2\n[Date]\n0=\"1/3/2026\"\n1=\"3/3/2026\"\n"
                                    "[Dailytotal]\n0=20\n1=22\n");
        vantor::IniStore store(dir.path());
        const auto line = vantor::save::repairTotal(store);
        EXPECT_EQ(line.has_value(), c.repaired);
        store.open("savedata.ini");
        EXPECT_EQ(store.readReal("save1", "Total", -1), c.after);
        store.close();
        EXPECT_FALSE(vantor::save::repairTotal(store)) << "repaired once";
    }
}

}  // namespace
