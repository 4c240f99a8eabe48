// Saves that fail while the app runs: the data folder swapped for a file, a full disk (a write
// limit, and ENOSPC itself), a folder made read-only. Every failed close is logged, the app goes
// on from screen to screen, and the file from before stays as it was while the cause holds.
// What the app wrote meanwhile waits in memory, is read back by every screen, and lands once
// the cause is gone; the user hears once that saving fails and once that it works again.
// A data folder that is read-only from the start still opens the app.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "app/screen.hpp"
#include "hardening_support.hpp"
#include "program/workout.hpp"
#include "save/ini_store.hpp"
#include "sim_support.hpp"
#include "unprivileged.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A training day done and logged twice, as the app stores it.
const char* const kBefore =
    "[save1]\nFirsttime=0\nProgress=112\nTotal=40\nDay=2\nNextworkout=46086.3125\n"
    "[Date]\n0=\"3/3/2026\"\n1=\"4/3/2026\"\n[Dailytotal]\n0=20\n1=20\n";

// Into the overview, which reads the file; then a whole training day and its feedback: three
// sets, the day's log, the new code (five closes that write); then record page 1.
const char* const kToOverview = "frames 20\npress 320 637\nframes 1";
const char* const kDay =
    "press 320 750\nframes 16\npress 320 850\nframes 16\npress 320 850\nframes 16\n"
    "press 320 850\nframes 16\npress 320 850\nframes 16\npress 320 850\nframes 16\n"
    "press 320 750\nframes 16\npress 320 850\nframes 16";
// From record page 1 to the settings, and Level 3.
const char* const kSettingsLevel3 =
    "frames 16\npress 320 850\nframes 16\npress 320 857\nframes 1\npress 224 600\nframes 1";

struct Sabotage {
    const char* name;
    bool unprivileged;  // permissions do not stop root: runs as "nobody"
    std::function<void(test::SimFixture& f)> apply;
    std::function<void(test::SimFixture& f)> undo;
    // Where the file from before lies while the sabotage holds.
    std::function<fs::path(const fs::path& dir)> oldFile;
    // Whether the day's writes wait and land: false where the file could not even be read, so
    // the day was written over defaults that stood in for it and is not stored over the file.
    bool dayLands;
};

void PrintTo(const Sabotage& s, std::ostream* os) {
    *os << s.name;
}

fs::path moved(const fs::path& dir) {
    return dir.string() + ".moved";
}
rlimit gSavedLimit{};

ssize_t fullDisk(int, const void*, std::size_t) {
    errno = ENOSPC;
    return -1;
}

const Sabotage kSabotages[] = {
    {"folder_replaced_by_a_file", false,
     [](test::SimFixture& f) {
         fs::rename(f.dataDir, moved(f.dataDir));
         test::writeFile(f.dataDir, "not a folder");
     },
     [](test::SimFixture& f) {
         fs::remove(f.dataDir);
         fs::rename(moved(f.dataDir), f.dataDir);
     },
     [](const fs::path& d) { return moved(d) / "savedata.ini"; }, false},
    // The file-size limit fails the temporary file's write with EFBIG, as a full disk fails it
    // with ENOSPC.
    {"write_limit_like_a_full_disk", false,
     [](test::SimFixture&) {
         ::signal(SIGXFSZ, SIG_IGN);
         ::getrlimit(RLIMIT_FSIZE, &gSavedLimit);
         rlimit low = gSavedLimit;
         low.rlim_cur = 16;
         ::setrlimit(RLIMIT_FSIZE, &low);
     },
     [](test::SimFixture&) {
         ::setrlimit(RLIMIT_FSIZE, &gSavedLimit);
         ::signal(SIGXFSZ, SIG_DFL);
     },
     [](const fs::path& d) { return d / "savedata.ini"; }, true},
    {"full_disk_then_freed", false,
     [](test::SimFixture& f) {
         files::Ops ops;
         ops.write = &fullDisk;
         f.sim.app().store().setFileOps(ops);
     },
     [](test::SimFixture& f) { f.sim.app().store().setFileOps({}); },
     [](const fs::path& d) { return d / "savedata.ini"; }, true},
    {"folder_read_only", true,
     [](test::SimFixture& f) {
         fs::permissions(f.dataDir, fs::perms::owner_read | fs::perms::owner_exec);
     },
     [](test::SimFixture& f) { fs::permissions(f.dataDir, fs::perms::owner_all); },
     [](const fs::path& d) { return d / "savedata.ini"; }, true},
};

class FailedClose : public testing::TestWithParam<Sabotage> {};

int count(const Lines& lines, const std::string& event) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(event) != std::string::npos;
    }));
}

TEST_P(FailedClose, IsLoggedTheDayWaitsAndLandsOnceTheCauseIsGone) {
    const Sabotage& s = GetParam();
    const fs::path dir = test::freshDir("failed-close");
    test::writeFile(dir / "savedata.ini", kBefore);
    const program::Workout w = *program::workoutFor(112);
    const double daily = w.set1 + w.set2 + w.set3;
    const auto body = [&] {
        test::SimFixture f("failed-close", test::defaultClock(), dir);
        f.run(kToOverview);
        ASSERT_EQ(f.sim.app().engine().count("obj_training_control"), 1);

        s.apply(f);
        const Lines day = f.run(kDay);
        // Record page 1 shows the day, stored or not.
        const std::string total = numberText(s.dayLands ? 40 + daily : 0);
        EXPECT_NE(f.sim.show().find("\"" + total + "\""), std::string::npos) << f.sim.show();
        const std::string oldText = test::readFile(s.oldFile(f.dataDir));
        s.undo(f);

        EXPECT_EQ(oldText, kBefore);
        EXPECT_EQ(test::readFile(f.sim.saveFile()), kBefore);
        EXPECT_EQ(count(day, "log \"savedata.ini: not saved"), 5) << testing::PrintToString(day);
        const std::pair<const char*, int> screens[] = {{"create obj_training_control_3", 2},
                                                       {"create obj_training_control_4", 1},
                                                       {"create obj_training_control_5", 1},
                                                       {"create obj_record_control", 1}};
        for (const auto& [screen, times] : screens) EXPECT_EQ(count(day, screen), times) << screen;

        // With the cause gone, the settings store the next change, and what waited with it.
        const Lines after = f.run(kSettingsLevel3);
        EXPECT_EQ(count(after, "log \""), 1) << testing::PrintToString(after);
        EXPECT_EQ(count(after, "log \"saving works again\""), 1);
        const auto& notices = f.sim.platform().notices();
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_NE(notices[0].second.find("could not be saved"), std::string::npos);
        EXPECT_EQ(notices[1].second, "Your progress is saved again.");

        const test::SaveText file = test::parseSaveText(test::readFile(f.sim.saveFile()));
        ASSERT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.find(save::kSave1, save::kProgress)->real, 312);
        EXPECT_EQ(file.find(save::kSave1, save::kTotal)->real, s.dayLands ? 40 + daily : 40);
        EXPECT_EQ(file.find(save::kSave1, save::kDay)->real, s.dayLands ? 3 : 2);
        if (s.dayLands) {
            EXPECT_EQ(file.find(save::kDate, "2")->text, "5/3/2026");
            EXPECT_EQ(file.find(save::kDailytotal, "2")->real, daily);
        }
        test::SaveInvariants invariants;
        EXPECT_EQ(invariants.check(test::readFile(f.sim.saveFile()), false), "");
    };
    if (s.unprivileged) {
        test::asUnprivileged({dir}, body);
    } else {
        body();
    }
    fs::remove_all(dir);
}

// Columns: name, run as nobody, how the saves are made to fail, how that is undone, where the
// file from before lies meanwhile, whether the day lands.
INSTANTIATE_TEST_SUITE_P(Causes, FailedClose, testing::ValuesIn(kSabotages),
                         [](const testing::TestParamInfo<Sabotage>& info) {
                             return std::string(info.param.name);
                         });

// A data folder that cannot be written from the start (a read-only mount, another user's
// folder): the app opens, every screen works from the file as read, each save fails and waits,
// and one notice says that nothing can be saved.
TEST(ReadOnlyDataFolder, OpensTheAppOnTheFileAsReadAndSaysOnceThatNothingCanBeSaved) {
    const fs::path dir = test::freshDir("read-only");
    test::writeFile(dir / "savedata.ini", kBefore);
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    const program::Workout w = *program::workoutFor(112);
    const double daily = w.set1 + w.set2 + w.set3;
    test::asUnprivileged({}, [&] {
        test::SimFixture f("read-only", test::defaultClock(), dir);
        const auto& notices = f.sim.platform().notices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].second, "Nothing can be saved: the data folder " + dir.string() +
                                         " cannot be written. Your progress is kept while the "
                                         "app runs.");
        // Record page 1 shows the file as read.
        f.run("frames 20\npress 320 780\nframes 16");
        EXPECT_NE(f.sim.show().find("\"40\""), std::string::npos) << f.sim.show();
        f.run("press 320 850\nframes 16");
        f.run(kToOverview);
        const Lines day = f.run(kDay);
        EXPECT_EQ(count(day, "log \"savedata.ini: not saved"), 5) << testing::PrintToString(day);
        EXPECT_NE(f.sim.show().find("\"" + numberText(40 + daily) + "\""), std::string::npos);
        f.run("frames 400");  // retries come and go quietly
        EXPECT_EQ(notices.size(), 1u);
        EXPECT_TRUE(f.sim.app().store().pending());
    });
    EXPECT_EQ(test::readFile(dir / "savedata.ini"), kBefore);
    fs::permissions(dir, fs::perms::owner_all);
    fs::remove_all(dir);
}

// A waiting save lands without a later close: within one retry period once the disk has room,
// or when the app quits.
TEST(WaitingSave, LandsByItselfWithinARetryPeriodAndAtQuit) {
    for (const bool quit : {false, true}) {
        const fs::path dir = test::freshDir("waiting");
        test::writeFile(dir / "savedata.ini", kBefore);
        {
            test::SimFixture f("waiting", test::defaultClock(), dir);
            f.run(kToOverview);
            files::Ops ops;
            ops.write = &fullDisk;
            f.sim.app().store().setFileOps(ops);
            f.run(kDay);
            ASSERT_TRUE(f.sim.app().store().pending());
            f.sim.app().store().setFileOps({});
            if (!quit) {
                f.sim.frames(App::kSaveRetryFrames);
                EXPECT_FALSE(f.sim.app().store().pending());
            }
        }  // the simulator's run ends as the window's loop does: App::quit()
        const test::SaveText file = test::parseSaveText(test::readFile(dir / "savedata.ini"));
        ASSERT_TRUE(file.ok()) << file.error;
        EXPECT_EQ(file.find(save::kSave1, save::kDay)->real, 3) << (quit ? "at quit" : "by timer");
        fs::remove_all(dir);
    }
}

// Deleting the data folder while the app runs loses no later save: the next close makes the
// folder (private) and the file again.
TEST(DataFolderDeleted, LaterSavesLandInAFolderMadeAgain) {
    test::SimFixture f("deleted");
    f.run("frames 20\npress 320 637\nframes 2\nanswer 12\nframes 2");
    ASSERT_TRUE(fs::exists(f.sim.saveFile()));
    fs::remove_all(f.dataDir);
    f.run("press 320 850\nframes 16\npress 320 857\nframes 1\npress 224 600\nframes 1");
    EXPECT_EQ(test::readFile(f.sim.saveFile()), "[save1]\nProgress=311\n");
    EXPECT_EQ(fs::status(f.dataDir).permissions(), fs::perms::owner_all);
    fs::remove_all(f.dataDir);
}

// One running copy per data folder: a second one finds the folder taken and touches nothing,
// not even the temporary of a save the first is making at that moment.
TEST(SingleInstance, ASecondCopyOnTheFolderStopsAndTouchesNothing) {
    test::SimFixture first("single");
    first.run("frames 20\npress 320 637\nframes 2\nanswer 12\nframes 2");
    test::writeFile(first.dataDir / "savedata.ini.tmp-Ab12Cd", "the first copy's save");
    const auto listing = [&] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& e : fs::directory_iterator(first.dataDir)) {
            out.emplace_back(e.path().filename(), test::readFile(e.path()));
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto before = listing();
    try {
        Simulator second({first.dataDir, test::defaultClock(), 7});
        ADD_FAILURE() << "a second copy ran on the same data folder";
    } catch (const FolderInUse& busy) {
        EXPECT_EQ(std::string(busy.what()),
                  "Vantor Chest Workout is already running with the data folder " +
                      first.dataDir.string());
    }
    EXPECT_EQ(listing(), before);
    fs::remove_all(first.dataDir);
}

}  // namespace
}  // namespace vantor
