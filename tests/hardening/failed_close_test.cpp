// Saves that fail while the app runs: the data folder swapped for a file, made read-only, or a
// write limit that stands in for a full disk. Every failed close is logged, the app goes on from
// screen to screen as if it had stored, and the file from before stays as it was; once the
// cause is gone the next close stores again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "hardening_support.hpp"
#include "sim_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// A training day done and logged twice, as the app stores it.
const char* const kBefore =
    "[save1]\nFirsttime=0\nProgress=112\nTotal=40\nDay=2\nNextworkout=46086.3125\n"
    "[Date]\n0=\"3/3/2026\"\n1=\"4/3/2026\"\n[Dailytotal]\n0=20\n1=20\n";

struct Sabotage {
    const char* name;
    bool needsNonRoot;  // permissions do not stop root
    std::function<void(const fs::path& dir)> apply;
    std::function<void(const fs::path& dir)> undo;
    // Where the file from before lies while the sabotage holds.
    std::function<fs::path(const fs::path& dir)> oldFile;
};

void PrintTo(const Sabotage& s, std::ostream* os) {
    *os << s.name;
}

fs::path moved(const fs::path& dir) {
    return dir.string() + ".moved";
}
rlimit gSavedLimit{};

const Sabotage kSabotages[] = {
    {"folder_replaced_by_a_file", false,
     [](const fs::path& d) {
         fs::rename(d, moved(d));
         test::writeFile(d, "not a folder");
     },
     [](const fs::path& d) {
         fs::remove(d);
         fs::rename(moved(d), d);
     },
     [](const fs::path& d) { return moved(d) / "savedata.ini"; }},
    // The file-size limit fails the temporary file's write with EFBIG, as a full disk fails it
    // with ENOSPC.
    {"write_limit_like_a_full_disk", false,
     [](const fs::path&) {
         ::signal(SIGXFSZ, SIG_IGN);
         ::getrlimit(RLIMIT_FSIZE, &gSavedLimit);
         rlimit low = gSavedLimit;
         low.rlim_cur = 16;
         ::setrlimit(RLIMIT_FSIZE, &low);
     },
     [](const fs::path&) {
         ::setrlimit(RLIMIT_FSIZE, &gSavedLimit);
         ::signal(SIGXFSZ, SIG_DFL);
     },
     [](const fs::path& d) { return d / "savedata.ini"; }},
    {"folder_read_only", true,
     [](const fs::path& d) { fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec); },
     [](const fs::path& d) { fs::permissions(d, fs::perms::owner_all); },
     [](const fs::path& d) { return d / "savedata.ini"; }},
};

class FailedClose : public testing::TestWithParam<Sabotage> {};

int count(const Lines& lines, const std::string& event) {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
        return l.find(event) != std::string::npos;
    }));
}

TEST_P(FailedClose, IsLoggedAndTheAppGoesOnWithTheOldFileWhole) {
    const Sabotage& s = GetParam();
    if (s.needsNonRoot && ::geteuid() == 0) GTEST_SKIP() << "permissions do not stop root";
    test::SimFixture f("failed-close");
    test::writeFile(f.sim.saveFile(), kBefore);
    f.run("frames 20\npress 320 637\nframes 1");  // into the overview, which reads the file
    ASSERT_EQ(f.sim.app().engine().count("obj_training_control"), 1);

    s.apply(f.dataDir);
    // A whole training day and its feedback: three sets, the day's log, the new code.
    const Lines day = f.run(
        "press 320 750\nframes 16\npress 320 850\nframes 16\npress 320 850\nframes 16\n"
        "press 320 850\nframes 16\npress 320 850\nframes 16\npress 320 850\nframes 16\n"
        "press 320 750\nframes 16\npress 320 850\nframes 16");
    const std::string oldText = test::readFile(s.oldFile(f.dataDir));
    s.undo(f.dataDir);

    EXPECT_EQ(oldText, kBefore);
    EXPECT_EQ(test::readFile(f.sim.saveFile()), kBefore);
    // Three set totals, the day's log and the new code: five closes, each failed and logged.
    EXPECT_EQ(count(day, "log \"savedata.ini: not saved"), 5) << testing::PrintToString(day);
    const std::pair<const char*, int> screens[] = {{"create obj_training_control_3", 2},
                                                   {"create obj_training_control_4", 1},
                                                   {"create obj_training_control_5", 1},
                                                   {"create obj_record_control", 1}};
    for (const auto& [screen, times] : screens) EXPECT_EQ(count(day, screen), times) << screen;

    // With the cause gone, the settings store the next change over the old file.
    const Lines after = f.run(
        "frames 16\npress 320 850\nframes 16\npress 320 857\nframes 1\n"
        "press 224 600\nframes 1");
    EXPECT_EQ(count(after, "log \""), 0) << testing::PrintToString(after);
    const test::SaveText file = test::parseSaveText(test::readFile(f.sim.saveFile()));
    ASSERT_TRUE(file.ok()) << file.error;
    EXPECT_EQ(file.find(save::kSave1, save::kProgress)->real, 312);
    EXPECT_EQ(file.find(save::kSave1, save::kTotal)->real, 40);
    EXPECT_EQ(file.find(save::kSave1, save::kDay)->real, 2);
}

// Columns: name, skipped as root, how the saves are made to fail, how that is undone, where
// the file from before lies meanwhile.
INSTANTIATE_TEST_SUITE_P(Causes, FailedClose, testing::ValuesIn(kSabotages),
                         [](const testing::TestParamInfo<Sabotage>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace vantor
