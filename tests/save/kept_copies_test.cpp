// The copies of the save file kept aside: their names (new and earlier ones), the list with
// kind, time, days and size, copies kept within one second side by side, deleting by name only,
// and the store's delete that keeps a copy first (the reset's).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "save/ini_store.hpp"
#include "save/kept_copies.hpp"
#include "save/save_file.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using save::KeptCopy;
using save::KeptKind;

// The expected stamp is worked out from this second by stampNow() and not spelled out, so the
// tests that use it hold for whatever text files::localStamp gives.
constexpr std::int64_t kMomentS = 1'772'695'800;  // one fixed second for every copy below
std::int64_t fixedClock() {
    // Nanoseconds, a quarter second past kMomentS. The names the tests expect are stamped from the
    // whole second alone, so the fraction must not show in a copy's name.
    return kMomentS * 1'000'000'000 + 250'000'000;
}
// Only the clock is replaced; the other operations keep their defaults, so files are really
// written while each copy gets the same stamp.
files::Ops clockOps() {
    files::Ops ops;
    ops.nowNs = &fixedClock;
    return ops;
}
std::string stampNow() {
    return files::localStamp(kMomentS);
}

// A save file of this app with `days` training days.
std::string saveWith(int days) {
    // The numbers agree with one another: each day adds 10, so saveWith(4) has Day=4, Total=40 and
    // four entries in both logs. Zero days leaves both logs empty and still makes a save file,
    // which the listing test relies on.
    std::string text = "[save1]\nProgress=121\nTotal=" + std::to_string(days * 10) +
                       "\nDay=" + std::to_string(days) + "\n[Date]\n";
    // Keys count from 0 and dates from 1/3/2026, so key 3 holds "4/3/2026". The day number is not
    // carried into the next month, so keep `days` at 31 or below.
    for (int d = 0; d < days; ++d)
        text += std::to_string(d) + "=\"" + std::to_string(d + 1) + "/3/2026\"\n";
    text += "[Dailytotal]\n";
    for (int d = 0; d < days; ++d) text += std::to_string(d) + "=10\n";
    return text;
}

// Goes through the listing itself, so the names come in its order and files it leaves out are not
// seen here. Tests check those on disk instead.
std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const KeptCopy& c : save::listKeptCopies(folder)) names.push_back(c.name);
    return names;
}

// Columns: a name in the data folder, whether it is a kept copy, its kind, its stamp, its serial.
struct NameCase {
    const char* name;
    bool kept;
    // Rows that are not kept copies leave this and the fields below at their defaults; the test
    // returns before it looks at them.
    KeptKind kind = KeptKind::BeforeRestore;
    const char* stamp = "";
    // 1 stands for a name without a number at its end; the first written number is 2.
    int serial = 1;
};

class KeptNames : public testing::TestWithParam<NameCase> {};

TEST_P(KeptNames, AreReadFromTheNameAlone) {
    const NameCase c = GetParam();
    const auto copy = save::parseKeptName(c.name);
    ASSERT_EQ(copy.has_value(), c.kept) << c.name;
    // A refused name has nothing more to compare, and the optional must not be dereferenced.
    if (!copy) return;
    EXPECT_EQ(copy->kind, c.kind);
    EXPECT_EQ(copy->stamp, c.stamp);
    EXPECT_EQ(copy->serial, c.serial);
    EXPECT_EQ(copy->name, c.name);
}

// The rows fix the edges of the pattern. A serial of 2 or 999 is taken, while -1, -02 and -1000
// are refused, so a copy cannot go by two spellings. A stamp one digit short, a stamp without its
// T, an unknown kind, a temporary file's ending, another base name and a leading path are refused
// as well.
INSTANTIATE_TEST_SUITE_P(
    Names, KeptNames,
    testing::Values(NameCase{"savedata.ini.before-reset-20260305T073000", true,
                             KeptKind::BeforeReset, "20260305T073000"},
                    NameCase{"savedata.ini.before-merge-20260305T073000-2", true,
                             KeptKind::BeforeMerge, "20260305T073000", 2},
                    NameCase{"savedata.ini.before-sync-20261231T235959-999", true,
                             KeptKind::BeforeSync, "20261231T235959", 999},
                    // The name every restore and merge kept before the kinds were told apart.
                    NameCase{"savedata.ini.before-restore-20250101T000000", true,
                             KeptKind::BeforeRestore, "20250101T000000"},
                    NameCase{"savedata.ini", false},
                    NameCase{"savedata.ini.unreadable-20260305T073000", false},
                    NameCase{"savedata.ini.before-reset-20260305T073000-1", false},
                    NameCase{"savedata.ini.before-reset-20260305T073000-02", false},
                    NameCase{"savedata.ini.before-reset-20260305T073000-1000", false},
                    NameCase{"savedata.ini.before-reset-20260305T07300", false},
                    NameCase{"savedata.ini.before-reset-20260305X073000", false},
                    NameCase{"savedata.ini.before-lunch-20260305T073000", false},
                    NameCase{"savedata.ini.before-reset-20260305T073000.tmp-abcdef", false},
                    NameCase{"other.ini.before-reset-20260305T073000", false},
                    NameCase{"../savedata.ini.before-reset-20260305T073000", false}),
    [](const auto& info) { return test::textCaseName(info.param.name); });

class KeptCopiesTest : public testing::Test {
  protected:
    fs::path folder_ = test::freshDir("kept");
    fs::path at(const std::string& name) const { return folder_ / name; }
};

TEST_F(KeptCopiesTest, ListsEveryCopyNewestFirstWithItsDaysAndSize) {
    const std::string four = saveWith(4);
    test::writeFile(at("savedata.ini"), saveWith(9));
    test::writeFile(at("savedata.ini.before-restore-20250101T000000"), saveWith(1));
    test::writeFile(at("savedata.ini.before-reset-20260305T073000"), four);
    // Same stamp as the line above but with serial 2, so it counts as the newer and must come
    // first in the list.
    test::writeFile(at("savedata.ini.before-reset-20260305T073000-2"), saveWith(0));
    // Has a copy's name but not a save's contents: it must still be listed, with saveFile false
    // and its 15 bytes.
    test::writeFile(at("savedata.ini.before-sync-20260101T120000"), "not a save file");
    test::writeFile(at("savedata.ini.unreadable-20260305T073000"), saveWith(2));
    test::writeFile(at("notes.txt"), "x");
    // This folder and the dangling link below carry the newest stamps of all, so either would head
    // the list if its name alone were enough to be listed.
    fs::create_directory(at("savedata.ini.before-merge-20270101T000000"));
    fs::create_symlink("nowhere", at("savedata.ini.before-merge-20270101T000001"));
    fs::create_symlink(at("savedata.ini.before-reset-20260305T073000"),
                       at("savedata.ini.before-merge-20260201T000000"));

    const std::vector<KeptCopy> copies = save::listKeptCopies(folder_);
    // Ordered by stamp and then serial, both descending, whatever the kind. Sorting by the whole
    // name would put the sync copy ahead of the resets.
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{
                                    "savedata.ini.before-reset-20260305T073000-2",
                                    "savedata.ini.before-reset-20260305T073000",
                                    "savedata.ini.before-merge-20260201T000000",
                                    "savedata.ini.before-sync-20260101T120000",
                                    "savedata.ini.before-restore-20250101T000000",
                                }));
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(copies.size(), 5u);
    EXPECT_TRUE(copies[0].saveFile);
    EXPECT_EQ(copies[0].days, 0);
    EXPECT_EQ(copies[1].days, 4);
    EXPECT_EQ(copies[1].total, 40);
    EXPECT_EQ(copies[1].bytes, four.size());
    EXPECT_EQ(copies[2].days, 4);  // a link to a copy reads as the copy it leads to
    EXPECT_FALSE(copies[3].saveFile);
    EXPECT_EQ(copies[3].bytes, 15u);
}

// Columns: the copy, the line the person reads.
struct LineCase {
    KeptCopy copy;
    const char* line;
};

class KeptCopyLines : public testing::TestWithParam<LineCase> {};

TEST_P(KeptCopyLines, SayKindTimeDaysAndSize) {
    EXPECT_EQ(save::keptCopyLine(GetParam().copy), GetParam().line);
}

// Sets just the fields the line is made from; the name, serial and total stay at their defaults.
KeptCopy copyOf(KeptKind kind, const char* stamp, bool saveFile, double days,
                std::uintmax_t bytes) {
    KeptCopy c;
    c.kind = kind;
    c.stamp = stamp;
    c.saveFile = saveFile;
    c.days = days;
    c.bytes = bytes;
    return c;
}

// The sizes sit at the edges of the units: 1 takes the singular, 1023 is still given in bytes,
// 4198 / 1024 = 4.0996 rounds to 4.1 KiB, and 3 << 20 is exactly 3.0 MiB. A single day is singular
// too, and a copy that is no save file says so in place of its days.
INSTANTIATE_TEST_SUITE_P(
    Lines, KeptCopyLines,
    testing::Values(
        LineCase{copyOf(KeptKind::BeforeReset, "20260305T073000", true, 12, 4198),
                 "Kept before a reset on 5/3/2026 at 07:30: 12 training days, 4.1 KiB"},
        LineCase{copyOf(KeptKind::BeforeRestore, "20261231T235959", true, 1, 1),
                 "Kept before a restore on 31/12/2026 at 23:59: 1 training day, 1 byte"},
        LineCase{copyOf(KeptKind::BeforeMerge, "20260101T000000", true, 0, 1023),
                 "Kept before a merge on 1/1/2026 at 00:00: 0 training days, 1023 bytes"},
        LineCase{copyOf(KeptKind::BeforeSync, "20260101T090500", false, 0, 3 << 20),
                 "Kept before a sync on 1/1/2026 at 09:05: not a save file of this app, 3.0 MiB"}),
    [](const auto& info) {
        return test::caseName(save::keptKindName(info.param.copy.kind), info.param.copy.stamp);
    });

// Copies kept within the same second stand side by side; none is written over another, and
// each holds what it was given.
TEST_F(KeptCopiesTest, CopiesWithinOneSecondNeverOverwriteOneAnother) {
    const std::string base = "savedata.ini.before-sync-" + stampNow();
    for (int days = 1; days <= 3; ++days) {
        // The clock stands still, so all three ask for the same name; the second and third must
        // move on to -2 and -3.
        const save::Kept kept =
            save::keepCopy(folder_, KeptKind::BeforeSync, saveWith(days), clockOps());
        ASSERT_TRUE(kept) << kept.status.message();
    }
    EXPECT_EQ(namesIn(folder_), (std::vector<std::string>{base + "-3", base + "-2", base}));
    EXPECT_EQ(test::readFile(at(base)), saveWith(1));
    EXPECT_EQ(test::readFile(at(base + "-3")), saveWith(3));
}

TEST_F(KeptCopiesTest, DeletesOnlyKeptCopiesByName) {
    test::writeFile(at("savedata.ini"), saveWith(2));
    test::writeFile(at("savedata.ini.unreadable-20260305T073000"), "x");
    test::writeFile(at("savedata.ini.before-reset-20260305T073000"), saveWith(1));
    test::writeFile(at("savedata.ini.before-merge-20260305T073000"), saveWith(1));
    test::writeFile(at("savedata.ini.before-sync-20260305T073000"), saveWith(1));
    // Four ways to be refused: the live save, a file set aside for another reason, a path with
    // folders in it, and a well-formed name that no file has.
    for (const char* refused :
         {"savedata.ini", "savedata.ini.unreadable-20260305T073000", "../kept/savedata.ini",
          "savedata.ini.before-reset-20990101T000000"})
        EXPECT_FALSE(save::deleteKeptCopy(folder_, refused)) << refused;
    ASSERT_TRUE(save::deleteKeptCopy(folder_, "savedata.ini.before-merge-20260305T073000"));
    EXPECT_EQ(namesIn(folder_).size(), 2u);
    ASSERT_TRUE(save::deleteAllKeptCopies(folder_));
    EXPECT_TRUE(namesIn(folder_).empty());
    EXPECT_EQ(test::readFile(at("savedata.ini")), saveWith(2));
    EXPECT_TRUE(fs::exists(at("savedata.ini.unreadable-20260305T073000")));
    // The live save exists, as checked above, yet reading it by this route answers Missing:
    // reading takes kept names only, as deleting does.
    EXPECT_EQ(save::readKeptCopy(folder_, "savedata.ini").outcome, files::ReadOutcome::Missing);
}

// [SECTION] The store's delete that keeps a copy (the reset's)

class DeleteKeepingCopy : public KeptCopiesTest {
  protected:
    // What the store reports is collected in errors_, so a test can ask for silence or for one
    // particular message.
    IniStore store_{folder_, [this](std::string_view line) { errors_.emplace_back(line); }};
    std::vector<std::string> errors_;

    // Opens the store again after the delete, so that reads which follow show what is left. The
    // caller closes it.
    void reset() {
        store_.deleteKeepingCopy(save::kFileName, KeptKind::BeforeReset);
        store_.open(save::kFileName);
    }
};

TEST_F(DeleteKeepingCopy, MovesTheFileAsideAndEveryKeyReadsItsDefault) {
    store_.setFileOps(clockOps());
    const std::string base = "savedata.ini.before-reset-" + stampNow();
    for (int days : {3, 5}) {  // two resets within one second
        test::writeFile(at("savedata.ini"), saveWith(days));
        store_.open(save::kFileName);
        // Proves that the file was really read before the reset; the default 0 differs from both
        // day counts.
        ASSERT_EQ(store_.readReal(save::kSave1, save::kDay, 0), days);
        store_.close();
        reset();
        EXPECT_FALSE(fs::exists(at("savedata.ini")));
        // No save written here holds -1, so getting it back means the key was not found.
        EXPECT_EQ(store_.readReal(save::kSave1, save::kDay, -1), -1);
        EXPECT_EQ(store_.readReal(save::kSave1, save::kProgress, -1), -1);
        store_.close();
    }
    EXPECT_EQ(test::readFile(at(base)), saveWith(3));
    EXPECT_EQ(test::readFile(at(base + "-2")), saveWith(5));
    EXPECT_TRUE(errors_.empty()) << testing::PrintToString(errors_);
}

// A save that failed keeps the newest history in memory: that is what the copy holds.
int gFailWrites = 0;
// Fails the next gFailWrites writes as a full disk would, then passes the rest to the real call.
// The count is a global because a plain function has nowhere else to keep it.
ssize_t failingWrite(int fd, const void* data, std::size_t size) {
    if (gFailWrites > 0) {
        --gFailWrites;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

TEST_F(DeleteKeepingCopy, KeepsTheHistoryAFailedSaveHolds) {
    test::writeFile(at("savedata.ini"), saveWith(3));
    files::Ops ops;
    ops.write = &failingWrite;
    store_.setFileOps(ops);
    // One failure, used up by the save that close() attempts, so the copy made in reset() can be
    // written.
    gFailWrites = 1;
    store_.open(save::kFileName);
    // The file on disk says Total=30. A copy with 999 can only have come from the history in
    // memory.
    store_.writeReal(save::kSave1, save::kTotal, 999);
    EXPECT_FALSE(store_.close());
    ASSERT_TRUE(store_.pending());
    reset();
    store_.close();
    const std::vector<KeptCopy> copies = save::listKeptCopies(folder_);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].total, 999);
    EXPECT_FALSE(fs::exists(at("savedata.ini")));
    EXPECT_FALSE(store_.pending());
}

// A link's file stays where it is; the link goes and the copy holds what it led to. When the
// copy cannot be written, nothing is deleted.
TEST_F(DeleteKeepingCopy, CopiesALinksFileAndDeletesNothingWhenTheCopyFails) {
    const fs::path elsewhere = test::freshDir("kept-elsewhere") / "synced.ini";
    test::writeFile(elsewhere, saveWith(4));
    fs::create_symlink(elsewhere, at("savedata.ini"));
    files::Ops ops;
    ops.write = &failingWrite;
    store_.setFileOps(ops);
    // This time the write that fails is the copy's own, so the link must survive and exactly one
    // error be reported.
    gFailWrites = 1;
    reset();
    store_.close();
    EXPECT_TRUE(fs::is_symlink(at("savedata.ini")));
    EXPECT_TRUE(namesIn(folder_).empty());
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("not deleted: no copy of it could be kept aside"), std::string::npos)
        << errors_[0];

    // The failure is spent, so the same reset now goes through.
    reset();
    store_.close();
    // symlink_status looks at the link itself and does not follow it, so a link left behind would
    // be seen wherever it leads.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("savedata.ini"))));
    EXPECT_EQ(test::readFile(elsewhere), saveWith(4));
    const std::vector<KeptCopy> copies = save::listKeptCopies(folder_);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].kind, KeptKind::BeforeReset);
    EXPECT_EQ(copies[0].days, 4);
}

}  // namespace
}  // namespace vantor
