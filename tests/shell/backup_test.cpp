// Installing a restore's result over the save file: the copy it keeps first is never written
// over by another made in the same second, a copy that cannot be written leaves everything as it
// was, and a kept copy restored replaces the history while it stays where it is.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "files/files.hpp"
#include "save/kept_copies.hpp"
#include "shell/backup.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using save::KeptKind;

constexpr std::int64_t kMomentS = 1'772'695'800;
std::int64_t fixedClock() {
    return kMomentS * 1'000'000'000 + 400'000'000;
}

// The first `gFailWrites` writes fail as on a full disk; the rest reach the file.
int gFailWrites = 0;
ssize_t failingWrite(int fd, const void* data, std::size_t size) {
    if (gFailWrites > 0) {
        --gFailWrites;
        errno = ENOSPC;
        return -1;
    }
    return ::write(fd, data, size);
}

files::Ops ops() {
    files::Ops o;
    o.nowNs = &fixedClock;
    o.write = &failingWrite;
    return o;
}

std::string saveWith(int total) {
    return "[save1]\nProgress=121\nTotal=" + std::to_string(total) +
           "\nDay=1\n[Date]\n0=\"5/3/2026\"\n[Dailytotal]\n0=" + std::to_string(total) + "\n";
}

std::vector<std::string> entries(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class InstallSave : public testing::Test {
  protected:
    void SetUp() override {
        gFailWrites = 0;
        test::writeFile(save(), saveWith(10));
    }
    fs::path save() const { return folder_ / "savedata.ini"; }
    files::Status install(const std::string& text, KeptKind kind, fs::path& keptAs) {
        return installSave(folder_, text, kind, keptAs, ops());
    }
    fs::path folder_ = test::freshDir("install");
    std::string base_ = "savedata.ini.before-restore-" + files::localStamp(kMomentS);
};

TEST_F(InstallSave, RestoresWithinOneSecondEachKeepTheirOwnCopy) {
    fs::path first, second;
    ASSERT_TRUE(install(saveWith(20), KeptKind::BeforeRestore, first));
    ASSERT_TRUE(install(saveWith(30), KeptKind::BeforeRestore, second));
    EXPECT_EQ(first, folder_ / base_);
    EXPECT_EQ(second, folder_ / (base_ + "-2"));
    EXPECT_EQ(test::readFile(first), saveWith(10));
    EXPECT_EQ(test::readFile(second), saveWith(20));
    EXPECT_EQ(test::readFile(save()), saveWith(30));
}

TEST_F(InstallSave, ARestoreWhoseCopyCannotBeWrittenChangesNothing) {
    gFailWrites = 1;  // the copy's write; the save file's would succeed
    fs::path keptAs;
    const files::Status installed = install(saveWith(20), KeptKind::BeforeMerge, keptAs);
    EXPECT_FALSE(installed);
    EXPECT_EQ(installed.error, ENOSPC);
    EXPECT_TRUE(keptAs.empty());
    EXPECT_EQ(test::readFile(save()), saveWith(10));
    EXPECT_EQ(entries(folder_), std::vector<std::string>{"savedata.ini"});
}

TEST_F(InstallSave, AKeptCopyRestoredReplacesTheHistoryAndStays) {
    const std::string copy = "savedata.ini.before-reset-20260301T080000";
    test::writeFile(folder_ / copy, saveWith(70));
    test::writeFile(folder_ / "savedata.ini.before-sync-20260301T080000", "not a save");

    const KeptCopyOffer offer = offerKeptCopy(folder_, copy);
    ASSERT_TRUE(offer.passed()) << offer.refusal;
    EXPECT_EQ(offer.outcome.total, 70);
    const KeptCopyRestored restored = restoreKeptCopy(folder_, copy, ops());
    ASSERT_TRUE(restored.ok()) << restored.refusal;
    EXPECT_EQ(test::readFile(save()), saveWith(70));
    EXPECT_EQ(test::readFile(folder_ / copy), saveWith(70));
    EXPECT_EQ(restored.keptAs, folder_ / base_);
    EXPECT_EQ(test::readFile(restored.keptAs), saveWith(10));

    // Refused, nothing changed: a copy that is no save file, a name that is no copy's, and a
    // save file that cannot be written.
    for (const char* name : {"savedata.ini.before-sync-20260301T080000", "savedata.ini",
                             "savedata.ini.before-reset-20990101T000000"}) {
        EXPECT_FALSE(restoreKeptCopy(folder_, name, ops()).ok()) << name;
    }
    gFailWrites = 1;
    const KeptCopyRestored failed = restoreKeptCopy(folder_, copy, ops());
    EXPECT_NE(failed.refusal.find("No space left"), std::string::npos) << failed.refusal;
    EXPECT_EQ(test::readFile(save()), saveWith(70));
    EXPECT_EQ(save::listKeptCopies(folder_).size(), 3u);
}

}  // namespace
}  // namespace vantor
