// Corrupted and hostile save files, and dialog answers at their limits, through the whole app.
// For each file the app visits every screen that reads the save file: the main menu, the four
// record pages, the settings, the training overview, a whole training day with its feedback,
// and record page 1 again. Nothing may crash or hang, and what is drawn follows the rules: a
// missing or unreadable value is its default, and a progress code outside the 72 shows level 1,
// the counts 2x 2x 2x and no progress display on the overview and no rows in the settings.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "app/screen.hpp"
#include "files/files.hpp"
#include "hardening_support.hpp"
#include "program/datetime.hpp"
#include "program/workout.hpp"
#include "save/ini_store.hpp"
#include "sim_support.hpp"
#include "unprivileged.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct HostileCase {
    const char* name;
    std::function<std::string()> text;  // the file's bytes, made at test time
    bool asks;                          // the overview asks the fitness test
    double code;                        // the progress code the screens work with
    double total;                       // "Total" as read
    double day;                         // "Day" as read
    const char* next;                   // record page 1's next training day before training
};
void PrintTo(const HostileCase& c, std::ostream* os) {
    *os << c.name;
}

std::function<std::string()> bytes(std::string text) {
    return [text] { return text; };
}
std::function<std::string()> answered(const std::string& save1) {
    return bytes("[save1]\nFirsttime=0\n" + save1);
}

// 50 MB of comment lines between the first keys and the last ones.
std::string fiftyMegabytes() {
    std::string text = "[save1]\nFirsttime=0\n";
    const std::string line = "; " + std::string(97, 'p') + "\n";
    text.reserve((std::size_t{50} << 20) + 200);
    while (text.size() < (std::size_t{50} << 20)) text += line;
    return text + "Progress=231\nTotal=500\nDay=1\n[Date]\n0=\"4/3/2026\"\n[Dailytotal]\n0=14\n";
}

// The launch date, and the clamped ends of the date range.
constexpr const char* kToday = "5/3/2026";
constexpr const char* kFirstDate = "1/1/1";
constexpr const char* kLastDate = "31/12/9999";

// Columns: name, file bytes, fitness test asked, progress code in use (default 111), "Total"
// read (default 0), "Day" read (default 0), next training day shown before training.
const HostileCase kCases[] = {
    {"binary_junk", bytes("\x89PNG\r\n\x1a\n\0\0\xff\xfe\x01[\x80]=\n\xc3\x28"s), true, 111, 0, 0,
     kToday},
    {"nul_bytes", answered("Progress=213\n\0\0\0\nTotal=\0\nDay\0=3\n"s), false, 213, 0, 0, kToday},
    {"fifty_megabytes", fiftyMegabytes, false, 231, 500, 1, kToday},
    {"header_without_brackets", bytes("save1\nFirsttime=0\nProgress=213\n"), true, 111, 0, 0,
     kToday},
    {"header_missing_bracket", bytes("[save1\nFirsttime=0\nProgress=213\n"), true, 111, 0, 0,
     kToday},
    {"duplicate_keys", answered("Progress=111\nProgress=322\nTotal=5\nTotal=9\n"), false, 322, 9, 0,
     kToday},
    {"duplicate_sections",
     bytes("[save1]\nFirsttime=0\n[Date]\n0=\"1/3/2026\"\n[save1]\nProgress=213\nDay=1\n"
           "[Dailytotal]\n0=20\n[Date]\n0=\"2/3/2026\"\n"),
     false, 213, 0, 1, kToday},
    {"progress_1e308", answered("Progress=1e308\n"), false, 1e308, 0, 0, kToday},
    {"progress_nan", answered("Progress=NaN\n"), false, 111, 0, 0, kToday},
    {"progress_inf", answered("Progress=inf\n"), false, 111, 0, 0, kToday},
    {"progress_minus_zero", answered("Progress=-0\n"), false, -0.0, 0, 0, kToday},
    {"progress_letters", answered("Progress=abc\n"), false, 111, 0, 0, kToday},
    // Other INI writers quote every value: a quoted real reads as its value.
    {"progress_quoted", answered("Progress=\"213\"\n"), false, 213, 0, 0, kToday},
    {"progress_114", answered("Progress=114\n"), false, 114, 0, 0, kToday},
    {"progress_0", answered("Progress=0\n"), false, 0, 0, 0, kToday},
    {"progress_fraction", answered("Progress=211.5\n"), false, 211.5, 0, 0, kToday},
    {"firsttime_7", bytes("[save1]\nFirsttime=7\nProgress=312\n"), false, 312, 0, 0, kToday},
    {"day_minus_5", answered("Progress=111\nDay=-5\n"), false, 111, 0, -5, kToday},
    {"day_1e18", answered("Progress=111\nDay=1e18\nTotal=1e308\n"), false, 111, 1e308, 1e18,
     kToday},
    {"day_nan", answered("Progress=111\nDay=nan\n"), false, 111, 0, 0, kToday},
    {"next_minus_1e300", answered("Nextworkout=-1e300\n"), false, 111, 0, 0, kFirstDate},
    {"next_1e300", answered("Nextworkout=1e300\n"), false, 111, 0, 0, kLastDate},
    {"next_nan", answered("Nextworkout=NaN\n"), false, 111, 0, 0, kToday},
    {"date_is_a_number",
     answered("Progress=111\nDay=2\n[Date]\n0=5\n1=46086\n[Dailytotal]\n0=20\n1=\"7\"\n"), false,
     111, 0, 2, kToday},
    {"cr_only_line_ends",
     bytes("[save1]\rFirsttime=0\rProgress=322\rDay=1\r[Date]\r0=\"4/3/2026\"\r[Dailytotal]\r"
           "0=30\r"),
     false, 322, 0, 1, kToday},
    {"utf8_bom", bytes("\xEF\xBB\xBF[save1]\nFirsttime=0\nProgress=221\nTotal=12\n"), false, 221,
     12, 0, kToday},
    {"huge_date_text",
     answered("Day=1\n[Date]\n0=\"" + std::string(100000, '9') + "\"\n[Dailytotal]\n0=1e308\n"),
     false, 111, 0, 1, kToday},
};

std::string textLine(int font, double x, double y, const std::string& s) {
    return "text " + std::to_string(font) + " " + numberText(x) + " " + numberText(y) +
           " center black " + headless::quote(s);
}

class HostileSave : public testing::TestWithParam<HostileCase> {
  protected:
    bool shows(const std::string& line) const {
        return f_->sim.show().find(line) != std::string::npos;
    }
    // Presses and waits past the next screen's arming delay.
    void tap(double x, double y) {
        f_->sim.press(x, y);
        f_->sim.frames(16);
    }
    bool live(const char* name) { return f_->sim.app().engine().count(name) == 1; }

    std::optional<test::SimFixture> f_;
};

TEST_P(HostileSave, EveryScreenReadsItSafelyAndShowsTheRules) {
    const HostileCase& c = GetParam();
    const fs::path dir = test::freshDir("hostile");
    test::writeFile(dir / "savedata.ini", c.text());
    f_.emplace("hostile", test::defaultClock(), dir);
    const bool valid = program::isValidCode(c.code);
    const program::Workout w = program::workoutFor(c.code).value_or(program::Workout{2, 2, 2, 1});

    f_->sim.frames(20);
    EXPECT_TRUE(shows("\"Vantor Chest Workout\""));

    // The record pages, before any training day.
    tap(320, 780);
    ASSERT_TRUE(live("obj_record_control"));
    EXPECT_TRUE(shows(textLine(3, 510, 330, numberText(c.total)))) << f_->sim.show();
    EXPECT_TRUE(shows(textLine(3, 510, 360, numberText(c.day)))) << f_->sim.show();
    EXPECT_TRUE(shows(textLine(3, 510, 390, c.next))) << f_->sim.show();
    tap(320, 650);
    ASSERT_TRUE(live("obj_record_control2"));
    tap(500, 670);
    ASSERT_TRUE(live("obj_record_control3"));
    tap(500, 670);
    ASSERT_TRUE(live("obj_record_control4"));
    tap(320, 850);
    ASSERT_TRUE(live("obj_start_control"));

    // The settings draw their two rows only for a valid code.
    tap(320, 857);
    ASSERT_TRUE(live("obj_setting_control"));
    EXPECT_EQ(shows("image easy "), valid);
    EXPECT_EQ(shows("image level_1 "), valid);
    tap(320, 850);
    ASSERT_TRUE(live("obj_start_control"));

    // The overview, after the fitness test is cancelled where it is asked.
    tap(320, 637);
    ASSERT_TRUE(live("obj_training_control"));
    EXPECT_EQ(f_->sim.platform().dialogs().dialogOpen(), c.asks);
    if (c.asks) f_->sim.cancel();
    const std::string level = "Progress of Level " + std::to_string(w.level);
    EXPECT_TRUE(shows(textLine(2, 320, 300, level))) << f_->sim.show();
    EXPECT_EQ(shows("image progress_bar_"), valid);
    EXPECT_TRUE(shows(textLine(2, 62, 520, std::to_string(w.set1) + "x")));
    EXPECT_TRUE(shows(textLine(2, 275, 520, std::to_string(w.set2) + "x")));
    EXPECT_TRUE(shows(textLine(2, 488, 520, std::to_string(w.set3) + "x")));

    // A whole training day: three sets with their rests cut short, then Just Right.
    tap(320, 750);
    ASSERT_TRUE(live("obj_training_control_2"));
    EXPECT_TRUE(shows(textLine(0, 320, 330, std::to_string(w.set1))));
    for (int rest = 0; rest < 2; ++rest) {
        tap(320, 850);
        ASSERT_TRUE(live("obj_training_control_3"));
        tap(320, 850);
        ASSERT_TRUE(live("obj_training_control_2"));
    }
    tap(320, 850);
    ASSERT_TRUE(live("obj_training_control_4"));
    tap(320, 750);
    ASSERT_TRUE(live("obj_training_control_5"));  // Just Right: done for today
    tap(320, 850);
    ASSERT_TRUE(live("obj_record_control"));

    const double daily = w.set1 + w.set2 + w.set3;
    EXPECT_TRUE(shows(textLine(3, 510, 330, numberText(c.total + daily)))) << f_->sim.show();
    EXPECT_TRUE(shows(textLine(3, 510, 360, numberText(c.day + 1)))) << f_->sim.show();
    if (c.day >= 0 && c.day < 1e15) {  // the day just logged is the newest row
        EXPECT_TRUE(shows(textLine(3, 230, 480, "5/3/2026"))) << f_->sim.show();
        EXPECT_TRUE(shows(textLine(3, 510, 480, numberText(daily)))) << f_->sim.show();
    }

    // Just Right keeps the code, valid or not.
    IniStore reader(dir);
    reader.open(save::kFileName);
    const double stored = reader.readReal(save::kSave1, save::kProgress, kNaN);
    reader.close();
    EXPECT_TRUE(stored == c.code) << stored;
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Files, HostileSave, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             return std::string(info.param.name);
                         });

// Things in the save file's place that are no save file of ours, and a file that cannot be read
// for a while: through the record page, a whole training day and the record page again. Nothing
// the app cannot read is written over: what is no file of ours is moved aside whole (never
// deleted) and the day goes to a fresh file; a link leads the day to its target and stays; a
// file that fails to read for a passing reason shows the defaults, keeps its bytes, and is read
// again once it can be.
const char* const kStored =
    "[save1]\nFirsttime=0\nProgress=112\nTotal=40\nDay=2\nNextworkout=46086.3125\n"
    "[Date]\n0=\"3/3/2026\"\n1=\"4/3/2026\"\n[Dailytotal]\n0=20\n1=20\n";

int gReadError = 0;
ssize_t failingRead(int fd, void* data, std::size_t size) {
    if (gReadError != 0) {
        errno = gReadError;
        return -1;
    }
    return ::read(fd, data, size);
}

struct KindCase {
    const char* name;
    std::function<void(const fs::path& dir)> make;  // puts it at dir/savedata.ini
    bool unprivileged;                              // permissions do not stop root
    bool readFails;                                 // reads fail with EIO until the day is done
    double shownTotal, shownDay;                    // record page 1 before the day
    double code;                                    // the code the day is trained at
    bool setAside;   // the thing is moved aside whole and the day starts a fresh file
    bool dayStored;  // the day is in the file (the link's target, or the fresh file)
};
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

fs::path saveIn(const fs::path& dir) {
    return dir / "savedata.ini";
}

// Columns: name, what stands there, run as nobody, reads fail, record page's total and day,
// code of the day, moved aside, day stored.
const KindCase kKinds[] = {
    {"fifo", [](const fs::path& d) { ::mkfifo(saveIn(d).c_str(), 0600); }, false, false, 0, 0, 111,
     true, true},
    {"folder",
     [](const fs::path& d) {
         fs::create_directory(saveIn(d));
         test::writeFile(saveIn(d) / "notes.txt", "mine");
     },
     false, false, 0, 0, 111, true, true},
    {"link_to_a_file_elsewhere",
     [](const fs::path& d) {
         fs::create_directories(d.string() + ".synced");
         test::writeFile(d.string() + ".synced/mine.ini", kStored);
         fs::create_symlink(d.string() + ".synced/mine.ini", saveIn(d));
     },
     false, false, 40, 2, 112, false, true},
    {"link_to_nothing", [](const fs::path& d) { fs::create_symlink("gone.ini", saveIn(d)); }, false,
     false, 0, 0, 111, true, true},
    {"unreadable",
     [](const fs::path& d) {
         test::writeFile(saveIn(d), kStored);
         fs::permissions(saveIn(d), fs::perms::none);
     },
     true, false, 0, 0, 111, true, true},
    {"over_64_mib",
     [](const fs::path& d) {
         test::writeFile(saveIn(d), kStored);
         fs::resize_file(saveIn(d), std::uintmax_t{65} << 20);
     },
     false, false, 0, 0, 111, true, true},
    {"read_fails_for_a_while", [](const fs::path& d) { test::writeFile(saveIn(d), kStored); },
     false, true, 0, 0, 111, false, false},
};

class HostileKind : public testing::TestWithParam<KindCase> {};

TEST_P(HostileKind, NothingUnreadIsWrittenOverAndTheDayGoesWhereItCan) {
    const KindCase& c = GetParam();
    const fs::path dir = test::freshDir("kind");
    c.make(dir);
    const std::string original = fs::is_regular_file(saveIn(dir)) && !c.unprivileged
                                     ? test::readFile(saveIn(dir))
                                     : std::string(kStored);
    const program::Workout w = *program::workoutFor(c.code);
    const double daily = w.set1 + w.set2 + w.set3;
    const auto shows = [](test::SimFixture& f, double total, double day) {
        const std::string page = f.sim.show();
        EXPECT_NE(page.find(textLine(3, 510, 330, numberText(total))), std::string::npos) << page;
        EXPECT_NE(page.find(textLine(3, 510, 360, numberText(day))), std::string::npos) << page;
    };
    const auto body = [&] {
        test::SimFixture f("kind", test::defaultClock(), dir);
        if (c.readFails) {
            files::Ops ops;
            ops.read = &failingRead;
            f.sim.app().store().setFileOps(ops);
            gReadError = EIO;
        }
        f.run("frames 20\npress 320 780\nframes 16");
        shows(f, c.shownTotal, c.shownDay);
        f.run("press 320 850\nframes 16\npress 320 637\nframes 16");
        if (f.sim.platform().dialogs().dialogOpen()) f.sim.cancel();
        f.run(
            "frames 16\npress 320 750\nframes 16\npress 320 850\nframes 16\npress 320 850\n"
            "frames 16\npress 320 850\nframes 16\npress 320 850\nframes 16\npress 320 850\n"
            "frames 16\npress 320 750\nframes 16\npress 320 850\nframes 16");
        ASSERT_EQ(f.sim.app().engine().count("obj_record_control"), 1);
        if (c.readFails) {
            shows(f, 0, 0);  // still the defaults: the day was not stored over the file
            gReadError = 0;
            f.run("press 320 850\nframes 16\npress 320 780\nframes 16");
            shows(f, 40, 2);  // read again once it can be
        } else {
            shows(f, c.shownTotal + daily, c.shownDay + 1);
        }
    };
    if (c.unprivileged) {
        test::asUnprivileged({dir}, body);
    } else {
        body();
    }

    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("savedata.ini.unreadable-", 0) == 0) {
            aside.push_back(e.path());
        }
    }
    ASSERT_EQ(aside.size(), c.setAside ? 1u : 0u);
    if (c.setAside && fs::is_regular_file(fs::symlink_status(aside[0]))) {
        fs::permissions(aside[0], fs::perms::owner_read);
        EXPECT_TRUE(test::readFile(aside[0]).substr(0, original.size()) == original);
    }
    if (c.name == std::string("link_to_a_file_elsewhere")) {
        EXPECT_TRUE(fs::is_symlink(saveIn(dir)));
    }
    const std::string text = test::readFile(saveIn(dir));
    if (!c.dayStored) {
        EXPECT_EQ(text, original);
    } else {
        test::SaveInvariants invariants;
        EXPECT_EQ(invariants.check(text, false), "") << text;
        const test::SaveText file = test::parseSaveText(text);
        EXPECT_EQ(file.find(save::kSave1, save::kTotal)->real, c.shownTotal + daily);
        EXPECT_EQ(file.find(save::kSave1, save::kDay)->real, c.shownDay + 1);
    }
    fs::remove_all(dir);
    fs::remove_all(dir.string() + ".synced");
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileKind, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<KindCase>& info) {
                             return std::string(info.param.name);
                         });

// A file with more junk keys than the reader keeps, ahead of the app's own section, is moved
// aside and the next close makes a fresh file: what the app stores then reads back after a
// relaunch (a reader that kept the first entries would drop "save1" again at every launch).
TEST(HostileSaveCap, WhatTheAppStoresReadsBackAfterARelaunch) {
    const fs::path dir = test::freshDir("cap");
    std::string text = "[Junk]\n";
    for (std::size_t i = 0; i < IniDocument::kMaxParsedEntries; ++i)
        text += "k" + std::to_string(i) + "=1\n";
    test::writeFile(dir / "savedata.ini", text + "[save1]\nFirsttime=0\nProgress=231\n");
    {
        test::SimFixture f("cap", test::defaultClock(), dir);
        f.sim.script("frames 20\npress 320 857\nframes 2\npress 224 600\nframes 2");  // Level 3
    }
    IniStore reader(dir);
    reader.open(save::kFileName);
    EXPECT_EQ(reader.readReal(save::kSave1, save::kProgress, 0), 311);
    reader.close();
    fs::remove_all(dir);
}

// The fitness-test answer at the dialog's limits: whatever the user types, the number the app
// gets lies in 0 .. 9999 and places the user by it.
struct LimitCase {
    const char* name;
    const char* line;     // the script line that answers
    double beginningset;  // the number the placement got
    double code;          // the starting code it stored
};
void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class DialogLimits : public testing::TestWithParam<LimitCase> {};

TEST_P(DialogLimits, AnswerIsClampedAndPlacesTheUser) {
    const LimitCase& c = GetParam();
    test::SimFixture f("limits");
    f.sim.script("frames 20\npress 320 637\nframes 1");
    ASSERT_TRUE(f.sim.platform().dialogs().dialogOpen());
    f.sim.script(c.line);
    f.sim.frames(1);
    EXPECT_NE(f.sim.stateText().find("beginningset " + numberText(c.beginningset) + "\n"),
              std::string::npos)
        << f.sim.stateText();
    const test::SaveText file = test::parseSaveText(f.saveText());
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.find(save::kSave1, save::kFirsttime)->real, 0);
    EXPECT_EQ(file.find(save::kSave1, save::kProgress)->real, c.code);
    EXPECT_FALSE(f.sim.platform().dialogs().dialogOpen());
}

// Columns: name, answering script line, the number placed by, the code stored.
INSTANTIATE_TEST_SUITE_P(
    Answers, DialogLimits,
    testing::Values(LimitCase{"zero", "answer 0", 0, 111},
                    LimitCase{"largest", "answer 9999", 9999, 113},
                    LimitCase{"above_largest", "answer 10000", 9999, 113},
                    LimitCase{"huge", "answer 99999999999999", 9999, 113},
                    LimitCase{"negative", "answer -5", 0, 111},
                    LimitCase{"huge_negative", "answer -99999999999999", 0, 111}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

// The backend clamps what reaches it directly too, not only what the script clamps.
TEST(DialogBackend, ClampsANegativeAnswer) {
    test::SimFixture f("limits");
    f.sim.script("frames 20\npress 320 637\nframes 1");
    ASSERT_TRUE(f.sim.platform().dialogs().dialogOpen());
    f.sim.answer(-40);
    f.sim.frames(1);
    EXPECT_NE(f.sim.stateText().find("beginningset 0\n"), std::string::npos);
    const test::SaveText file = test::parseSaveText(f.saveText());
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.find(save::kSave1, save::kProgress)->real, 111);
}

}  // namespace
}  // namespace vantor
