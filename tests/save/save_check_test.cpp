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

TEST(SaveFileCheck, TellsSaveFilesFromOtherFiles) {
    // Shared by the three rows whose day count is refused: -3, 1.5 and 262145.
    const std::string noDay = "its count of training days is not a whole number the app can hold";
    // Several rows pin a limit or an order. 262145 days is refused as a count, while 262144 passes
    // that rule and fails only on the empty log. Day=2 with no code, total or log is refused for
    // the code, so that rule comes before the others. Refusals number days from 1: with entry 0
    // present and entry 1 missing, the log "lacks day 2". The NUL row gives its length, 27
    // characters plus the NUL, because the constructor would otherwise stop before that byte.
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
    };
    for (const CheckCase& c : cases) {
        // All rows run in one test, so the trace names the row in a failure message. The checks
        // are EXPECTs, which lets the later rows run after one fails.
        SCOPED_TRACE(c.name);
        const CheckedSave checked = checkSaveFile(c.text);
        EXPECT_EQ(checked.refusal, c.refusal);
        // passed() must agree with the refusal text, so neither a refusal without a reason nor a
        // reason on a passing file gets through.
        EXPECT_EQ(checked.passed(), c.refusal.empty());
        // This goes by the actual result, not the expected one: a save file wrongly refused is
        // already reported above, and its numbers would only add noise.
        if (!checked.passed()) continue;
        // Exact comparison of doubles works here, as the expected values are small whole numbers,
        // which a double holds exactly.
        EXPECT_EQ(checked.days, c.days);
        EXPECT_EQ(checked.total, c.total);
    }
}

}  // namespace
