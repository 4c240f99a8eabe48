// The INI store against a real folder: accesses, crash-safe close, the parsed copy, hostile files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cfloat>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/files.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace save = vantor::save;
using namespace std::string_literals;
using vantor::IniStore;

// Comparing bit patterns keeps -0.0 apart from 0.0, which == would call equal. The real round
// trips and the hostile "minus_zero" case depend on that difference.
std::uint64_t bits(double v) {
    std::uint64_t out = 0;  // memcpy: libc++ 13 of the browser build has no std::bit_cast
    std::memcpy(&out, &v, sizeof out);
    return out;
}

// A fresh folder per test ("data" below a private root, created by the store), removed
// afterwards; every line the store reports is collected.
class StoreTest : public testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp() replaces the six X's in the buffer it is given, so the name has to be a
        // writable string. root_ is assigned after the check, so a failed mkdtemp() leaves it
        // empty and TearDown() has no folder to remove.
        std::string name = testing::TempDir() + "vantor_save_XXXXXX";
        ASSERT_NE(::mkdtemp(name.data()), nullptr);
        root_ = name;
        folder_ = root_ / "data";
    }
    void TearDown() override {
        // The overload taking an error_code reports a failed removal through it, so cleaning up
        // does not end a test with an exception.
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The callback captures the fixture, so a store must not outlive the test that made it. Stores
    // made in one test append to the same errors_, and a count of lines therefore covers them
    // together. folder_ is taken at this call, so a test that wants another folder changes it
    // first.
    IniStore makeStore() {
        return IniStore(folder_, [this](std::string_view line) { errors_.emplace_back(line); });
    }
    fs::path file() const { return folder_ / save::kFileName; }
    void writeFile(const std::string& bytes) {
        // Creating a folder that already exists does nothing, so this works both before the first
        // store has run and after it. The temporary stream is flushed and closed at the end of the
        // next statement, so the bytes are in the file before a store looks at it. An existing
        // file is truncated and refilled in place, not replaced by a new one.
        fs::create_directories(folder_);
        std::ofstream(file(), std::ios::binary | std::ios::trunc) << bytes;
    }
    std::string readFile() const {
        // A file that does not exist gives an empty string here, the same as an empty file. Tests
        // that care about absence ask fs::exists() instead.
        std::ifstream in(file(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The directory iterator gives names in no fixed order, so they are sorted before being
    // compared or indexed. "savedata.ini" is a prefix of "savedata.ini.unreadable-...", so it
    // sorts first and the files moved aside follow from names[1]. The folder must exist, or the
    // iterator throws.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // One access that writes a single real.
    bool store(IniStore& s, std::string_view key, double value) {
        // The result is that of close(), because writeReal() only changes the open access and it
        // is the close that brings the write to disk. The section is always save1.
        s.open(save::kFileName);
        s.writeReal(save::kSave1, key, value);
        return s.close();
    }
    double readOnce(IniStore& s, std::string_view section, std::string_view key, double fallback) {
        // The fallback comes back for a missing key and for a value of the wrong type alike, so a
        // caller has to pass one that differs from the value it expects.
        s.open(save::kFileName);
        const double value = s.readReal(section, key, fallback);
        s.close();
        return value;
    }

    // file() is worked out from folder_ on each call, so a test that redirects folder_ also moves
    // the path that readFile() and writeFile() use.
    fs::path root_;
    fs::path folder_;
    std::vector<std::string> errors_;
};

// [SECTION] Round trips

class RealRoundTrip : public StoreTest, public testing::WithParamInterface<double> {};

// The first read goes through the store that wrote the value, the second through one that has to
// parse the text. The second needs enough digits in the file: 0.1 + 0.2 is 0.30000000000000004,
// and a text cut to 0.3 would come back with other bits. The fallback 7 is not among the values,
// so a lost key cannot pass.
TEST_P(RealRoundTrip, ReadsBackTheSameBits) {
    IniStore writer = makeStore();
    ASSERT_TRUE(store(writer, save::kNextworkout, GetParam()));
    EXPECT_EQ(bits(readOnce(writer, save::kSave1, save::kNextworkout, 7)), bits(GetParam()));
    IniStore fresh = makeStore();  // parses the file
    EXPECT_EQ(bits(readOnce(fresh, save::kSave1, save::kNextworkout, 7)), bits(GetParam()));
    EXPECT_TRUE(errors_.empty());
}

// Column: the real written.
INSTANTIATE_TEST_SUITE_P(Values, RealRoundTrip,
                         testing::Values(0.1 + 0.2, 1e-300, 46086.3125, 46086.0, -0.0, 0.0, 111.0,
                                         9007199254740992.0, 123456789012345678901.0, 1e22, 1e308,
                                         DBL_MAX, -DBL_MAX, DBL_MIN, DBL_TRUE_MIN, -1.5e-7),
                         [](const auto& info) {
                             const auto& p = info.param;
                             // GoogleTest accepts test names of letters, digits and underscores
                             // that are unique in the suite, so a value such as -1.5e-7 cannot be
                             // its own name, and -0.0 and 0.0 need different ones.
                             return vantor::test::caseName("real", p);
                         });

class StringRoundTrip : public StoreTest, public testing::WithParamInterface<std::string> {};

// The number is written after the string so that it stands on a later line of the file. If a
// quote, a backslash or a line break in the text were stored raw, it could end the value early or
// spill over, and the 46 would be lost or misread.
TEST_P(StringRoundTrip, ReadsBackTheSameText) {
    IniStore writer = makeStore();
    writer.open(save::kFileName);
    writer.writeString(save::kDate, "0", GetParam());
    writer.writeReal(save::kDailytotal, "0", 46);
    ASSERT_TRUE(writer.close());
    IniStore fresh = makeStore();
    fresh.open(save::kFileName);
    EXPECT_EQ(fresh.readString(save::kDate, "0", save::kDateDefault), GetParam());
    EXPECT_EQ(fresh.readReal(save::kDailytotal, "0", 0), 46);  // the next line is intact
    fresh.close();
}

// Column: the string written.
INSTANTIATE_TEST_SUITE_P(Texts, StringRoundTrip,
                         testing::Values(""s, "5/3/2026"s, "None"s, "say \"hi\""s, "\""s,
                                         "back\\slash\\"s, "\\\""s, "\\n"s, "line\r\nbreak\n"s,
                                         "\r"s, "  padded \t"s, "=;#[x]"s, "nul\0byte"s,
                                         "\xEF\xBB\xBF"s, "\xC3\x9Cmlaut"s),
                         [](const auto& info) {
                             const auto& p = info.param;
                             return vantor::test::textCaseName(p);
                         });

// Sections and keys keep the order of their first write, across accesses too. Progress is
// rewritten from 112 to 113 in the second access and stays on its line ahead of Day, which was
// added later. Whole numbers are written without a decimal point, and strings in quotes.
TEST_F(StoreTest, FileHoldsOnlyWhatWasWrittenInItsOrder) {
    IniStore s = makeStore();
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kFirsttime, 0);
    s.writeReal(save::kSave1, save::kProgress, 112);
    ASSERT_TRUE(s.close());
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kDay, 1);
    s.writeString(save::kDate, save::logKey(0), "5/3/2026");
    s.writeReal(save::kDailytotal, save::logKey(0), 46);
    s.writeReal(save::kSave1, save::kProgress, 113);
    ASSERT_TRUE(s.close());
    EXPECT_EQ(readFile(),
              "[save1]\nFirsttime=0\nProgress=113\nDay=1\n[Date]\n0=\"5/3/2026\"\n"
              "[Dailytotal]\n0=46\n");
}

// [SECTION] Defaults and types

TEST_F(StoreTest, MissingFileSectionOrKeyGivesTheDefault) {
    // In this first half there is no file at all, so every read gives what the caller passed: 1,
    // 111 and "None". The defaults are arguments of the read.
    IniStore s = makeStore();
    s.open(save::kFileName);
    EXPECT_EQ(s.readReal(save::kSave1, save::kFirsttime, save::kFirsttimeDefault), 1);
    EXPECT_EQ(s.readReal(save::kSave1, save::kProgress, save::kProgressDefault), 111);
    EXPECT_EQ(s.readString(save::kDate, save::logKey(-1), save::kDateDefault), "None");
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(fs::exists(file()));  // an access that only reads leaves nothing behind

    // From here the file exists and holds Total alone. Day is then a missing key in a section that
    // is present, while Dailytotal and Date are missing sections. The 30 shows that the access did
    // read the file.
    ASSERT_TRUE(store(s, save::kTotal, 30));
    s.open(save::kFileName);
    EXPECT_EQ(s.readReal(save::kSave1, save::kDay, save::kDayDefault), 0);
    EXPECT_EQ(s.readReal(save::kDailytotal, "0", save::kDailytotalDefault), 0);
    EXPECT_EQ(s.readString(save::kDate, "0", save::kDateDefault), "None");
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, 0), 30);
    s.close();
    EXPECT_TRUE(errors_.empty());
}

// The types are not symmetrical. A quoted "12" is readable both as a string and as the real 12,
// while a bare 12 read as a string gives the default, so a string has to be quoted in the file to
// count as one.
TEST_F(StoreTest, ValueOfTheOtherTypeReadsAsTheDefault) {
    IniStore s = makeStore();
    s.open(save::kFileName);
    s.writeString(save::kDate, "0", "12");
    s.writeReal(save::kDailytotal, "0", 12);
    // Writing NaN is not an error: close() still succeeds below. Reading it gives the fallback,
    // first from the open access and then from the file in a fresh store, so callers do not meet a
    // non-finite real.
    s.writeReal(save::kSave1, save::kTotal, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(s.readReal(save::kDate, "0", -1), 12);  // a quoted number reads as a real too
    EXPECT_EQ(s.readString(save::kDailytotal, "0", "None"), "None");
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, -1), -1);  // non-finite, even unsaved
    ASSERT_TRUE(s.close());
    IniStore fresh = makeStore();
    fresh.open(save::kFileName);
    EXPECT_EQ(fresh.readReal(save::kDate, "0", -1), 12);
    EXPECT_EQ(fresh.readString(save::kDailytotal, "0", "None"), "None");
    EXPECT_EQ(fresh.readReal(save::kSave1, save::kTotal, -1), -1);
    fresh.close();
}

TEST_F(StoreTest, RefusesBadNamesAndStrayCalls) {
    IniStore s = makeStore();
    // A name that leads out of the folder makes the whole access inert: the read returns its
    // fallback 5, the write is dropped, and close() returns true because there is nothing to save.
    // root_ / kFileName, checked below, is where this path would have led.
    s.open("../savedata.ini");
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, 5), 5);
    s.writeReal(save::kSave1, save::kTotal, 9);
    EXPECT_TRUE(s.close());
    s.writeReal(save::kSave1, save::kTotal, 9);  // no access open
    s.open(save::kFileName);
    // A key containing '=' would give the line "Total=9=9", which does not say where the key ends.
    // The write is refused, and the access is left with nothing to save, so no file appears.
    s.writeReal(save::kSave1, "Total=9", 9);
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(fs::exists(root_ / save::kFileName));
    EXPECT_FALSE(fs::exists(file()));
    EXPECT_EQ(errors_.size(), 4u);
}

// readOnce() calls open() while the earlier access is still open. That second open() discards the
// 9 and starts from the last closed state, so 5 is read, and the close that follows does not bring
// the 9 to disk.
TEST_F(StoreTest, OpenWithoutCloseDropsTheUnclosedWrites) {
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 5));
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 9);
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);
    EXPECT_EQ(readFile(), "[save1]\nTotal=5\n");
}

// [SECTION] Delete

TEST_F(StoreTest, DeleteReturnsEveryKeyToItsDefault) {
    IniStore s = makeStore();
    s.deleteFile(save::kFileName);  // missing: no error
    EXPECT_TRUE(errors_.empty());

    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 250);
    s.writeReal(save::kSave1, save::kDay, 4);
    s.writeString(save::kDate, "3", "5/3/2026");
    ASSERT_TRUE(s.close());
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 250);  // the copy is warm

    // Deleting must clear the parsed copy as well as the file. If the copy survived, Total would
    // still read 250, and the next close would write Total, Day and Date back beside Progress; the
    // exact file text below rules that out.
    s.deleteFile(save::kFileName);
    EXPECT_FALSE(fs::exists(file()));
    s.open(save::kFileName);
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, save::kTotalDefault), 0);
    EXPECT_EQ(s.readReal(save::kSave1, save::kDay, save::kDayDefault), 0);
    EXPECT_EQ(s.readString(save::kDate, "3", save::kDateDefault), "None");
    s.writeReal(save::kSave1, save::kProgress, 112);
    ASSERT_TRUE(s.close());
    EXPECT_EQ(readFile(), "[save1]\nProgress=112\n");
    EXPECT_TRUE(errors_.empty());
}

// The delete covers the saved Total and the Day written in this access but not yet closed. The
// close() after it has nothing left to write, so it succeeds without creating the file again.
TEST_F(StoreTest, DeleteInsideAnAccessEmptiesIt) {
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 250));
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kDay, 3);
    s.deleteFile(save::kFileName);
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, 0), 0);
    EXPECT_EQ(s.readReal(save::kSave1, save::kDay, 0), 0);
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(fs::exists(file()));
}

// [SECTION] Crash-safe close

// Fault injection: which call fails, and how writes behave before that.
enum class Op { None, Write, Fsync, Close, Rename };
// A default plan injects nothing, so arm({}) ends a fault while the replaced calls stay installed.
// The members are filled by position: {Op::Write, 3, ENOSPC, 5} lets three writes of at most 5
// bytes through and fails the fourth.
struct FaultPlan {
    Op op = Op::None;
    int failAt = 0;  // the index of the call of `op` that fails, from 0; -1 for every call
    int error = 0;
    std::size_t maxChunk = 0;  // writes take at most this many bytes; 0 for all
    bool interrupt = false;    // every other write call fails with EINTR first
};
// The replaced calls are free functions with no fixture to reach, so the plan and the counters
// live at namespace scope. They outlast a single test, which is why a test calls arm() before it
// installs faulty().
FaultPlan gPlan;
int gWrites = 0;
int gFsyncs = 0;
int gCloses = 0;
int gRenames = 0;

// The counter moves on at every call, whether or not it fails, so failAt is a position among the
// calls of that kind since arm(). With {Op::Fsync, 1, EIO} the first fsync has index 0 and passes,
// and the second has index 1 and fails. errno is touched only when the call is to fail.
bool failsNow(Op op, int& counter) {
    const int call = counter++;
    // failAt -1: every call fails.
    if (gPlan.op != op || (gPlan.failAt >= 0 && call != gPlan.failAt)) return false;
    errno = gPlan.error;
    return true;
}

ssize_t faultyWrite(int fd, const void* data, std::size_t size) {
    if (gPlan.interrupt && gWrites++ % 2 == 0) {
        errno = EINTR;
        return -1;
    }
    if (failsNow(Op::Write, gWrites)) return -1;
    // Cutting the size makes the real write() return a short count, as the system may do at any
    // time. The caller has to go on from that count and not take the buffer as written.
    if (gPlan.maxChunk != 0) size = std::min(size, gPlan.maxChunk);
    return ::write(fd, data, size);
}
int faultyFsync(int fd) {
    return failsNow(Op::Fsync, gFsyncs) ? -1 : ::fsync(fd);
}
int faultyClose(int fd) {
    const bool fail = failsNow(Op::Close, gCloses);
    // failsNow() has just set errno for an injected failure, and the real close() may overwrite
    // it, so the value is saved and put back. The real close runs in either case, or each injected
    // failure would leak a descriptor.
    const int error = errno;
    const int result = ::close(fd);  // Linux releases the descriptor even when close fails
    errno = error;
    return fail ? -1 : result;
}
int faultyRename(const char* from, const char* to) {
    // On an injected failure the real rename is skipped, so the temporary and the old file both
    // keep their names, as after a true failed rename.
    return failsNow(Op::Rename, gRenames) ? -1 : ::rename(from, to);
}

class FaultTest : public StoreTest {
  protected:
    // Setting the counters to zero makes failAt count from this point. Saves made earlier through
    // the real calls have not touched the counters at all.
    void arm(const FaultPlan& plan) {
        gPlan = plan;
        gWrites = gFsyncs = gCloses = gRenames = 0;
    }
    // The four functions are given by position, in the order write, fsync, close, rename. The
    // members after them keep their defaults, so opening, reading and stat still work normally.
    static IniStore::FileOps faulty() {
        return {&faultyWrite, &faultyFsync, &faultyClose, &faultyRename};
    }
};

struct FaultCase {
    const char* name;
    FaultPlan plan;
    const char* message;
};

class FailedClose : public FaultTest, public testing::WithParamInterface<FaultCase> {};

// Each case makes one step of a save fail and checks three things: the old file is unchanged byte
// for byte, no temporary is left in the folder, and the store still holds the new values and can
// save them later.
TEST_P(FailedClose, LeavesTheOldFileWholeAndTheStoreUsable) {
    IniStore s = makeStore();
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 5);
    s.writeString(save::kDate, "0", "5/3/2026");
    ASSERT_TRUE(s.close());
    const std::string old = readFile();

    // The plan is armed after the first save has succeeded, so that there is an old file to
    // protect and the failing index counts only the calls of the second save.
    arm(GetParam().plan);
    s.setFileOps(faulty());
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 99);
    // A hundred characters make the text long enough for the full_disk case: in pieces of 5 bytes,
    // 15 bytes have been written when the fourth write fails, which leaves a partly filled
    // temporary to clean up.
    s.writeString(save::kDate, "1", std::string(100, 'x'));
    EXPECT_FALSE(s.close());
    ASSERT_EQ(errors_.size(), 1u);
    std::string message = GetParam().message;
    // A message that ends in a space is a beginning only. The C library's text for the error is
    // added here, so for EIO the test looks for "write failed: " followed by that library's
    // wording.
    if (message.back() == ' ') message += std::generic_category().message(GetParam().plan.error);
    EXPECT_NE(errors_[0].find(message), std::string::npos) << errors_[0];
    EXPECT_EQ(readFile(), old);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"savedata.ini"});  // no temporary left
    EXPECT_LE(gFsyncs, 1);  // a failed fsync is never tried again

    // The writes that failed stay the current document and land with the next close.
    s.setFileOps(IniStore::posixFileOps());
    EXPECT_TRUE(s.pending());
    s.open(save::kFileName);
    // Opening again must not go back to the older file on disk, which still says 5, or the failed
    // save would be lost. Changing the file operations does not drop the waiting values either.
    EXPECT_EQ(s.readReal(save::kSave1, save::kTotal, 0), 99);
    EXPECT_EQ(s.readString(save::kDate, "1", "None"), std::string(100, 'x'));
    // Only Total is written in this access. The hundred characters under Date come from the failed
    // one, and the fresh store below finds both on disk, so the close writes the whole document
    // and not just the latest change.
    s.writeReal(save::kSave1, save::kTotal, 6);
    EXPECT_TRUE(s.close());
    EXPECT_FALSE(s.pending());
    IniStore fresh = makeStore();
    EXPECT_EQ(readOnce(fresh, save::kSave1, save::kTotal, 0), 6);
    fresh.open(save::kFileName);
    EXPECT_EQ(fresh.readString(save::kDate, "1", "None"), std::string(100, 'x'));
    fresh.close();
}

// Columns: name, fault plan {failing call, its index, errno, write chunk, EINTR}, reported text.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailedClose,
    testing::Values(
        // The C library's text for the error follows the step (texts differ between libraries).
        FaultCase{"write", {Op::Write, 0, EIO}, "write failed: "},
        FaultCase{"full_disk", {Op::Write, 3, ENOSPC, 5}, "write failed: "},
        FaultCase{"fsync", {Op::Fsync, 0, EIO}, "fsync failed"},
        FaultCase{"close", {Op::Close, 0, EIO}, "close failed"},
        FaultCase{"rename", {Op::Rename, 0, EXDEV}, "rename failed"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(FaultTest, ShortAndInterruptedWritesStillStoreEverything) {
    IniStore s = makeStore();
    // No call is planned to fail for good, but each write takes at most 3 bytes. The finished text
    // is 39 bytes long, so it needs at least 13 writes that move data, and a resume at the wrong
    // offset would repeat or lose characters in the exact comparison below.
    arm({Op::None, 0, 0, 3, true});
    s.setFileOps(faulty());
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 1234);
    s.writeString(save::kDate, "0", "5/3/2026");
    ASSERT_TRUE(s.close());
    EXPECT_GT(gWrites, 20);
    EXPECT_EQ(readFile(), "[save1]\nTotal=1234\n[Date]\n0=\"5/3/2026\"\n");
    EXPECT_TRUE(errors_.empty());
}

// The folder is synced after the rename, so at this failure the new file already stands under its
// name. close() returns false because the rename may not survive a power cut, yet both the file
// and the store hold the new 6. A false result therefore does not always mean that the old
// contents are still there.
TEST_F(FaultTest, FailedFolderSyncIsReportedAfterTheNewFileIsInPlace) {
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 5));
    arm({Op::Fsync, 1, EIO});  // the second fsync is the folder's
    s.setFileOps(faulty());
    EXPECT_FALSE(store(s, save::kTotal, 6));
    ASSERT_EQ(errors_.size(), 1u);
    EXPECT_NE(errors_[0].find("syncing the folder failed"), std::string::npos);
    EXPECT_EQ(readFile(), "[save1]\nTotal=6\n");
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"savedata.ini"});
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 6);
}

// [SECTION] Folder and file

TEST_F(StoreTest, FolderIsCreatedPrivateAndTheFileToo) {
    // Two levels are missing, so that the parent made on the way is checked as well as the data
    // folder. folder_ is set before makeStore(), which passes it to the store.
    folder_ = root_ / "a" / "b";
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 1));
    EXPECT_EQ(fs::status(root_ / "a").permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(folder_).permissions(), fs::perms::owner_all);
    EXPECT_EQ(fs::status(file()).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(errors_.empty());
}

TEST_F(StoreTest, StartUpRemovesOnlyStaleTemporaries) {
    fs::create_directories(folder_);
    for (const char* name :
         {"savedata.ini", "savedata.ini.tmpAb12Cd", "other.ini.tmpZZZZZZ", "savedata.ini.tmp",
          "notes.txt.tmpabcdef", "outbox.json", "reminders.jsonl.tmp-aB3xY9",
          "savedata.ini.unreadable-20260305T073000"}) {
        std::ofstream(folder_ / name) << "x=1\n";
    }
    // The app's start-up: the folder's lock, whose holder alone removes them.
    { const vantor::files::FolderLock lock = vantor::files::FolderLock::take(folder_); }
    // The lock was taken and released in the block above, so its cleaning is finished before the
    // store exists. The store itself takes no part in it.
    IniStore s = makeStore();
    // Three files are gone: savedata.ini.tmpAb12Cd, other.ini.tmpZZZZZZ and
    // reminders.jsonl.tmp-aB3xY9. The others must stay: a bare .tmp without the random ending, a
    // .tmp file belonging to notes.txt, the outbox, the save file itself and a file moved aside
    // earlier.
    EXPECT_EQ(folderEntries(), (std::vector<std::string>{
                                   "notes.txt.tmpabcdef", "outbox.json", "savedata.ini",
                                   "savedata.ini.tmp", "savedata.ini.unreadable-20260305T073000"}));
}

// [SECTION] The parsed copy

TEST_F(StoreTest, SeesWritesOfAnotherStore) {
    IniStore a = makeStore();
    IniStore b = makeStore();
    // Each store keeps its own parsed copy and must notice when the other has replaced the file.
    // The size is little help, since going from Total=3 to Total=4 leaves it the same.
    for (int i = 1; i <= 40; ++i) {  // fast enough to reuse inodes within one timestamp tick
        ASSERT_TRUE(store(a, save::kTotal, i));
        ASSERT_EQ(readOnce(b, save::kSave1, save::kTotal, 0), i);
        ASSERT_TRUE(store(b, save::kDay, i));
        ASSERT_EQ(readOnce(a, save::kSave1, save::kDay, 0), i);
    }
}

TEST_F(StoreTest, SeesAnInPlaceEditOfTheSameSize) {
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 5));
    std::this_thread::sleep_for(std::chrono::milliseconds(80));  // let the copy settle
    // The file is read twice after the wait, so that the store has a copy it is content to reuse.
    // The edit that follows then tests whether such a copy is still given up.
    ASSERT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);
    ASSERT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);

    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // "[save1]\nTotal=" is 14 bytes long, so the 7 lands exactly on the 5. The file keeps its
    // inode and its size, and of what stat() reports only the times can show the change.
    ASSERT_EQ(::pwrite(fd, "7", 1, std::string("[save1]\nTotal=").size()), 1);
    ::close(fd);
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 7);
}

TEST_F(StoreTest, SeesTheFileReplacedOrRemoved) {
    IniStore s = makeStore();
    ASSERT_TRUE(store(s, save::kTotal, 5));
    ASSERT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);
    // Three changes are made behind the store's back: new contents of another size, no file, and a
    // file again. The removed file must read as the default 0 and not as the remembered 12345.
    writeFile("[save1]\nTotal=12345\n");
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 12345);
    fs::remove(file());
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 0);
    writeFile("[save1]\nTotal=8\n");
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 8);
}

// [SECTION] Hostile files

struct HostileCase {
    // Each case reads one key both as a real and as a string, so it also fixes which of the two
    // types a piece of text counts as. The text is a std::string because some cases contain NUL
    // bytes.
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<double> real;         // nullopt: reads as the default
    std::optional<std::string> string;  // nullopt: reads as the default
};

class HostileFile : public StoreTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFile, ReadsSafelyAndStaysStableAcrossSaves) {
    const HostileCase& c = GetParam();
    // No case in the table holds -123, so getting it back means that the key did not read as a
    // real.
    constexpr double kFallback = -123;
    writeFile(c.text);
    IniStore s = makeStore();
    // The check runs before the saves and again after them, so a value must survive being parsed
    // and written out anew. Comparing bits lets the "minus_zero" case tell -0 from 0.
    const auto check = [&] {
        s.open(save::kFileName);
        const double real = s.readReal(c.section, c.key, kFallback);
        const std::string string = s.readString(c.section, c.key, "None");
        s.close();
        EXPECT_EQ(bits(real), bits(c.real.value_or(kFallback))) << real;
        EXPECT_EQ(string, c.string.value_or("None"));
    };
    check();
    // Load and save twice: the first save may drop junk, after that the file stays the same.
    std::size_t sizes[2] = {};
    // Marker is 0 in the first round and 1 in the second, one digit each time, so the two files
    // must have equal sizes. A difference would mean that something kept from the damaged text
    // grows or shrinks with every save.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(store(s, "Marker", round));
        sizes[round] = readFile().size();
    }
    EXPECT_EQ(sizes[0], sizes[1]);
    check();
    IniStore fresh = makeStore();
    EXPECT_EQ(readOnce(fresh, save::kSave1, "Marker", -1), 1);
    EXPECT_TRUE(errors_.empty());
}

// This is 1,048,576 characters without a line break. The table uses it as a value, as a header
// that is not closed, and as a last line with no line end.
const std::string kMegabyte(std::size_t{1} << 20, 'x');

// Columns: name, file bytes, section and key read, real read (nullopt: the default), string
// read (nullopt: the default).
INSTANTIATE_TEST_SUITE_P(
    Table, HostileFile,
    testing::Values(
        HostileCase{"empty", "", "save1", "Total", {}, {}},
        HostileCase{"binary",
                    "\x89PNG\r\n\x1a\n\0\0\xff\n[save1]\nTotal=5\n\xfe\xff=\x01\n"s,
                    "save1",
                    "Total",
                    5,
                    {}},
        HostileCase{
            "nul_bytes", "[save1]\nTotal=7\n\0\0\0\nDay=\0\nTo\0tal=9\n"s, "save1", "Total", 7, {}},
        HostileCase{
            "nul_in_value", "[save1]\nTotal=7\n\0\0\0\nDay=1\0\n"s, "save1", "Day", {}, "1\0"s},
        HostileCase{"missing_bracket_keeps_next_key",
                    "[save1]\nTotal=5\n[Date\nDay=4\n",
                    "save1",
                    "Day",
                    4,
                    {}},
        HostileCase{"missing_bracket_names_nothing",
                    "[save1]\nTotal=5\n[Date\n0=\"x\"\n",
                    "Date",
                    "0",
                    {},
                    {}},
        HostileCase{"text_after_bracket", "[save1] x\nTotal=5\n", "save1", "Total", {}, {}},
        HostileCase{"key_before_any_header", "Total=5\n[save1]\n", "save1", "Total", {}, {}},
        HostileCase{"duplicate_keys", "[save1]\nTotal=1\nTotal=2\n", "save1", "Total", 2, {}},
        HostileCase{"duplicate_sections",
                    "[save1]\nTotal=1\n[Date]\n0=\"x\"\n[save1]\nDay=3\n",
                    "save1",
                    "Day",
                    3,
                    {}},
        HostileCase{"duplicate_of_other_type", "[Date]\n0=\"x\"\n0=4\n", "Date", "0", 4, {}},
        HostileCase{"largest", "[save1]\nTotal=1e308\n", "save1", "Total", 1e308, {}},
        HostileCase{"overflow", "[save1]\nTotal=1e309\n", "save1", "Total", {}, "1e309"},
        HostileCase{"underflow", "[save1]\nTotal=1e-400\n", "save1", "Total", {}, "1e-400"},
        HostileCase{"nan", "[save1]\nTotal=nan\n", "save1", "Total", {}, {}},
        HostileCase{"NaN", "[save1]\nTotal=NaN\n", "save1", "Total", {}, {}},
        HostileCase{"inf", "[save1]\nTotal=inf\n", "save1", "Total", {}, {}},
        HostileCase{"minus_infinity", "[save1]\nTotal=-infinity\n", "save1", "Total", {}, {}},
        HostileCase{"minus_zero", "[save1]\nTotal=-0\n", "save1", "Total", -0.0, {}},
        HostileCase{"letters", "[save1]\nTotal=abc\n", "save1", "Total", {}, "abc"},
        HostileCase{"comma_decimal", "[save1]\nTotal=1,5\n", "save1", "Total", {}, "1,5"},
        HostileCase{"plus_sign", "[save1]\nTotal=+5\n", "save1", "Total", {}, "+5"},
        HostileCase{"hexadecimal", "[save1]\nTotal=0x10\n", "save1", "Total", {}, "0x10"},
        HostileCase{
            "trailing_comment", "[save1]\nTotal=5 ; five\n", "save1", "Total", {}, "5 ; five"},
        HostileCase{"empty_value", "[save1]\nTotal=\n", "save1", "Total", {}, {}},
        HostileCase{"empty_key", "[save1]\n=5\nTotal=3\n", "save1", "Total", 3, {}},
        HostileCase{"comments", "[save1]\n; Total=5\n#Total=6\nTotal=7\n", "save1", "Total", 7, {}},
        HostileCase{"blanks", "  [ save1 ]  \n  Total =  12 \t\n", "save1", "Total", 12, {}},
        HostileCase{"cr_only", "[save1]\rTotal=9\rDay=2\r", "save1", "Day", 2, {}},
        HostileCase{"crlf",
                    "[save1]\r\nTotal=9\r\n\r\n[Date]\r\n0=\"1/2/2026\"\r\n",
                    "Date",
                    "0",
                    {},
                    "1/2/2026"},
        HostileCase{"bom", "\xEF\xBB\xBF[save1]\nTotal=4\n", "save1", "Total", 4, {}},
        HostileCase{"quoted_read_as_real", "[save1]\nTotal=\"5\"\n", "save1", "Total", 5, "5"},
        HostileCase{"bare_read_as_string", "[Date]\n0=5\n", "Date", "0", 5, {}},
        HostileCase{"unterminated_quote", "[Date]\n0=\"5/3/2026\n", "Date", "0", {}, {}},
        HostileCase{"unknown_escape", "[Date]\n0=\"a\\tb\"\n", "Date", "0", {}, {}},
        HostileCase{"inner_quote", "[Date]\n0=\"a\"b\"\n", "Date", "0", {}, {}},
        HostileCase{"escaped_last_quote", "[Date]\n0=\"ab\\\"\n", "Date", "0", {}, {}},
        HostileCase{"megabyte_value",
                    "[save1]\nJunk=" + kMegabyte + "\nTotal=6\n",
                    "save1",
                    "Total",
                    6,
                    {}},
        HostileCase{
            "megabyte_header", "[save1]\n[" + kMegabyte + "\nTotal=6\n", "save1", "Total", 6, {}},
        HostileCase{
            "megabyte_without_end", "[save1]\nTotal=6\n" + kMegabyte, "save1", "Total", 6, {}}),
    [](const testing::TestParamInfo<HostileCase>& info) { return std::string(info.param.name); });

TEST_F(StoreTest, FiftyMegabyteFilesReadInOnePass) {
    std::string junk = "[save1]\n";
    // Each line is 100 bytes, so about 524,000 of them fill 50 MiB. That is more than the limit of
    // 262,144 sections and keys, but they repeat a single key and the file is still accepted.
    const std::string line = "Junk=" + std::string(94, 'j') + "\n";
    while (junk.size() < (std::size_t{50} << 20)) junk += line;
    std::string oneLine = "[save1]\nTotal=77\n" + std::string(std::size_t{50} << 20, '\0');
    for (const std::string* text : {&junk, &oneLine}) {
        // In the first file Total is added after the junk, so the reader has to get to the end to
        // find it. In the second it stands before one line of 50 MiB of NUL bytes, which must not
        // disturb it.
        writeFile(*text + (text == &junk ? "Total=77\n" : ""));
        IniStore s = makeStore();
        EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 77);
    }
}

TEST_F(StoreTest, OversizedFileReadsAsEmptyAndIsReplaced) {
    writeFile("[save1]\nTotal=5\n");
    // Growing the file pads it with zero bytes and leaves Total=5 at its start. The read below
    // still gives 0, so a file over the size limit is refused as a whole and not read in part.
    fs::resize_file(file(), std::uintmax_t{65} << 20);
    IniStore s = makeStore();
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 0);
    ASSERT_TRUE(store(s, save::kDay, 1));
    EXPECT_EQ(readFile(), "[save1]\nDay=1\n");
    // The oversized file is kept beside it, whole.
    const std::vector<std::string> names = folderEntries();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(fs::file_size(folder_ / names[1]), std::uintmax_t{65} << 20);
}

// Something that is no file of ours in the file's place is moved aside before anything is
// written; the next save makes a fresh file.
TEST_F(StoreTest, SomethingElseInTheFilesPlace) {
    fs::create_directories(folder_);
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    IniStore s = makeStore();
    // Opening a FIFO for reading normally blocks until something opens it for writing, and here
    // nothing does. The fallback has to come back without waiting.
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 3), 3);  // no hang on a FIFO
    ASSERT_TRUE(store(s, save::kTotal, 4));
    EXPECT_EQ(readFile(), "[save1]\nTotal=4\n");

    fs::remove(file());
    fs::create_directory(file());
    // A file inside the folder lets the test see that the folder was moved with its contents and
    // not emptied or made anew.
    std::ofstream(file() / "kept.txt") << "kept\n";
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 3), 3);
    EXPECT_TRUE(store(s, save::kTotal, 5));
    EXPECT_EQ(readFile(), "[save1]\nTotal=5\n");
    const std::vector<std::string> names = folderEntries();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_TRUE(fs::is_fifo(folder_ / names[1])) << names[1];
    EXPECT_TRUE(fs::exists(folder_ / names[2] / "kept.txt")) << names[2];
    // One line for each, naming both paths.
    ASSERT_EQ(errors_.size(), 2u);
    EXPECT_EQ(errors_[1],
              "savedata.ini: could not be used (not a regular file): moved aside from " +
                  file().string() + " to " + (folder_ / names[2]).string());
}

// [SECTION] Saves that wait

TEST_F(FaultTest, AFailedSaveIsReadBackRetriedAndToldOnceEachWay) {
    IniStore s = makeStore();
    std::vector<IniStore::Saving> told;
    // The callback collects the changes of state. The test expects one entry when saving starts to
    // fail and one when it works again, however many attempts lie between.
    s.onSaving([&](IniStore::Saving saving) { told.push_back(saving); });
    ASSERT_TRUE(store(s, save::kTotal, 5));

    arm({Op::Write, -1, ENOSPC});  // the disk is full
    s.setFileOps(faulty());
    EXPECT_FALSE(store(s, save::kTotal, 6));
    // Total is still waiting from the failed close before, so this close tries to save both
    // values. Its failure must not drop either, as the two reads below show while the file still
    // says 5.
    EXPECT_FALSE(store(s, save::kDay, 1));  // every close that writes tries again
    EXPECT_FALSE(s.retry());
    EXPECT_FALSE(s.retry());
    EXPECT_EQ(errors_.size(), 2u);  // retries that fail alike add nothing
    EXPECT_EQ(told, std::vector<IniStore::Saving>{IniStore::Saving::Failing});
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 6);
    EXPECT_EQ(readOnce(s, save::kSave1, save::kDay, 0), 1);
    EXPECT_EQ(readFile(), "[save1]\nTotal=5\n");

    arm({});  // space freed
    // retry() needs no open access: it writes the waiting document as it stands. One call brings
    // both earlier saves to disk, Total=6 and Day=1.
    EXPECT_TRUE(s.retry());
    EXPECT_FALSE(s.pending());
    EXPECT_EQ(readFile(), "[save1]\nTotal=6\nDay=1\n");
    EXPECT_EQ(told, (std::vector<IniStore::Saving>{IniStore::Saving::Failing,
                                                   IniStore::Saving::Working}));
    EXPECT_EQ(errors_.size(), 2u);
}

// Three states must be kept apart here: no file on disk, a closed but unsaved Total=6, and an open
// access with Total=9. Opening again drops the 9 and falls back to the 6, not to the file.
TEST_F(FaultTest, AnAccessLeftOpenDropsOnlyItsOwnWritesFromThePendingOnes) {
    IniStore s = makeStore();
    arm({Op::Write, -1, EIO});
    s.setFileOps(faulty());
    EXPECT_FALSE(store(s, save::kTotal, 6));
    s.open(save::kFileName);
    s.writeReal(save::kSave1, save::kTotal, 9);  // never closed
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 6);
}

// [SECTION] Files that cannot be read

// Counts the files the store opens; fails the reads with `gReadError` while it is set.
int gOpened = 0;
int gReadError = 0;
// The count shows whether a read was answered from the parsed copy, since that needs no open.
// Tests set gOpened to zero just before the access they watch. Passing mode every time is
// harmless, as open() uses it only when the flags ask for a file to be created.
int countingOpen(const char* path, int flags, mode_t mode) {
    ++gOpened;
    return ::open(path, flags, mode);
}
ssize_t failingRead(int fd, void* data, std::size_t size) {
    if (gReadError != 0) {
        errno = gReadError;
        return -1;
    }
    return ::read(fd, data, size);
}
int gOpenError = 0;
int failingOpen(const char* path, int flags, mode_t mode) {
    // Opens that may create a file pass through untouched, so the fault strikes opens of something
    // that is already there, as a missing read permission would.
    if (gOpenError != 0 && (flags & O_CREAT) == 0) {
        errno = gOpenError;
        return -1;
    }
    return ::open(path, flags, mode);
}

// A failed read is not an empty file. If the two were treated alike, the defaults shown in the
// meantime would be saved over good data: here 0 + 7 would replace 500, and Day would vanish.
TEST_F(StoreTest, APassingReadErrorShowsDefaultsAndWritesNothingOverTheFile) {
    IniStore writer = makeStore();
    writer.open(save::kFileName);
    writer.writeReal(save::kSave1, save::kTotal, 500);
    writer.writeReal(save::kSave1, save::kDay, 12);
    ASSERT_TRUE(writer.close());
    const std::string before = readFile();

    // A new store is used because the writer already holds a parsed copy and might answer without
    // reading.
    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.read = &failingRead;
    s.setFileOps(ops);
    gReadError = EIO;
    s.open(save::kFileName);
    const double total = s.readReal(save::kSave1, save::kTotal, 0);
    EXPECT_EQ(total, 0);
    s.writeReal(save::kSave1, save::kTotal, total + 7);  // a set done over the default
    EXPECT_FALSE(s.close());
    EXPECT_EQ(readOnce(s, save::kSave1, save::kDay, 0), 0);  // read again: still failing
    EXPECT_EQ(readFile(), before);
    // EIO in the C library's words ("Input/output error" in glibc's).
    const std::string eio = std::generic_category().message(EIO);
    // Three accesses met the error, but two lines are expected: one for the read and one for the
    // refused save. The second failed read adds no line.
    EXPECT_EQ(errors_,
              (std::vector<std::string>{"savedata.ini: could not be read (" + eio +
                                            "); defaults stand in until it can be",
                                        "savedata.ini: not saved: the file could not be read (" +
                                            eio + "), so nothing is written over it"}));

    gReadError = 0;
    // Once reading works, the true 500 is back. The refused 7 was neither kept nor saved later, so
    // pending() is false as well.
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 500);
    EXPECT_EQ(readOnce(s, save::kSave1, save::kDay, 0), 12);
    EXPECT_FALSE(s.pending());
}

struct UnusableCase {
    const char* name;
    // Puts something that is no save file of ours at `file` (folder `folder`).
    std::function<void(const fs::path& folder, const fs::path& file)> make;
    int openError;  // injected into every open that reads, 0 for none
    const char* why;
};
// GoogleTest finds this function through the type of its argument. Without it, a failing case
// would be printed as raw bytes.
void PrintTo(const UnusableCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableFile : public StoreTest, public testing::WithParamInterface<UnusableCase> {};

TEST_P(UnusableFile, IsMovedAsideWholeAndTheNextSaveMakesAFreshFile) {
    const UnusableCase& c = GetParam();
    fs::create_directories(folder_);
    c.make(folder_, file());
    // The contents are taken before the store runs, while the file still has its own name.
    // is_regular_file() follows links, so a link to nothing or to a folder gives an empty text and
    // skips the comparison below.
    const std::string text = fs::is_regular_file(file()) ? readFile() : "";
    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.open = &failingOpen;
    s.setFileOps(ops);
    gOpenError = c.openError;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, -1), -1);
    // The fault ends after the first access, so the save further down works with real opens.
    gOpenError = 0;
    ASSERT_EQ(errors_.size(), 1u);
    const std::vector<std::string> names = folderEntries();
    // One entry means that the file was renamed and not copied, and that reading alone does not
    // put a new file in its place.
    ASSERT_EQ(names.size(), 1u);
    const fs::path aside = folder_ / names[0];
    EXPECT_EQ(names[0].rfind("savedata.ini.unreadable-", 0), 0u) << names[0];
    EXPECT_EQ(errors_[0], "savedata.ini: could not be used (" + std::string(c.why) +
                              "): moved aside from " + file().string() + " to " + aside.string());
    if (!text.empty()) {
        EXPECT_EQ(vantor::test::readFile(aside), text);
    }

    ASSERT_TRUE(store(s, save::kDay, 1));
    EXPECT_EQ(readFile(), "[save1]\nDay=1\n");
    // symlink_status() looks at the link itself. Plain fs::exists(aside) would follow the link to
    // nothing and report it as absent although it was kept.
    EXPECT_TRUE(fs::exists(fs::symlink_status(aside)));
}

std::string entryLimitText() {
    std::string text = "[Junk]\n";
    // The keys are all different and already reach the limit of 262,144; the two headers and Total
    // go past it. Total stands beyond the limit on purpose: the file is to be refused as a whole,
    // not cut off after the allowed number and later saved without its end.
    for (std::size_t i = 0; i < vantor::IniDocument::kMaxParsedEntries; ++i) {
        text += "k" + std::to_string(i) + "=1\n";
    }
    return text + "[save1]\nTotal=5\n";
}

// Columns: name, what stands in the file's place, errno of opens that read, reason logged.
INSTANTIATE_TEST_SUITE_P(Kinds, UnusableFile,
                         testing::Values(UnusableCase{"link_to_nothing",
                                                      [](const fs::path&, const fs::path& f) {
                                                          // A relative target is looked up from the folder of
                                                          // the link, so this points to gone.ini in the data
                                                          // folder, which does not exist.
                                                          fs::create_symlink("gone.ini", f);
                                                      },
                                                      0, "a link to nothing"},
                                         UnusableCase{"link_to_a_folder",
                                                      [](const fs::path& d, const fs::path& f) {
                                                          fs::create_symlink(d.parent_path(), f);
                                                      },
                                                      0, "not a regular file"},
                                         UnusableCase{"no_read_permission",
                                                      [](const fs::path&, const fs::path& f) {
                                                          // The file itself is readable; the EACCES comes from
                                                          // failingOpen. The case therefore works for root
                                                          // too, whom permission bits do not stop from
                                                          // reading.
                                                          std::ofstream(f) << "[save1]\nTotal=5\n";
                                                      },
                                                      EACCES, "Permission denied"},
                                         UnusableCase{"over_the_entry_limit",
                                                      [](const fs::path&, const fs::path& f) {
                                                          std::ofstream(f, std::ios::binary)
                                                              << entryLimitText();
                                                      },
                                                      0, "more than 262144 sections and keys"}),
                         [](const testing::TestParamInfo<UnusableCase>& info) {
                             return std::string(info.param.name);
                         });

// With rename failing, the FIFO cannot be moved out of the way, so the store must leave it there
// and keep the new value waiting. Reads go on giving their fallback, and close() reports the
// failure.
TEST_F(FaultTest, WhatCannotBeMovedAsideIsNeverReplaced) {
    fs::create_directories(folder_);
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    IniStore s = makeStore();
    std::vector<IniStore::Saving> told;
    s.onSaving([&](IniStore::Saving saving) { told.push_back(saving); });
    arm({Op::Rename, -1, EACCES});
    s.setFileOps(faulty());
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 3), 3);
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 3), 3);
    EXPECT_FALSE(store(s, save::kTotal, 4));
    EXPECT_TRUE(fs::is_fifo(file()));
    EXPECT_TRUE(s.pending());
    EXPECT_EQ(told, std::vector<IniStore::Saving>{IniStore::Saving::Failing});
    EXPECT_EQ(errors_.size(), 2u) << testing::PrintToString(errors_);

    arm({});
    // This retry does both steps: it moves the FIFO aside and then writes the waiting Total=4.
    EXPECT_TRUE(s.retry());
    EXPECT_EQ(readFile(), "[save1]\nTotal=4\n");
    EXPECT_EQ(folderEntries().size(), 2u);  // the FIFO, moved aside, and the new file
}

// A person keeps the save file in a synced folder and links it into the data folder: every
// save reaches the file the link leads to, crash-safely in that file's folder, and the link
// stays.
TEST_F(StoreTest, ALinkedFileIsReplacedAtItsTargetAndTheLinkStays) {
    const fs::path synced = root_ / "synced";
    fs::create_directories(synced);
    fs::create_directories(folder_);
    std::ofstream(synced / "mine.ini") << "[save1]\nTotal=5\n";
    fs::create_symlink(synced / "mine.ini", file());
    IniStore s = makeStore();
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);
    // Renaming a temporary onto the link's own path would replace the link with a plain file and
    // leave mine.ini at its old contents. The store has to rename onto the target instead. The
    // second save shows that the first left the link working.
    ASSERT_TRUE(store(s, save::kTotal, 6));
    ASSERT_TRUE(store(s, save::kTotal, 7));
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(vantor::test::readFile(synced / "mine.ini"), "[save1]\nTotal=7\n");
    // mine.ini is the single entry, so the temporary made in the target's folder is gone as well.
    EXPECT_EQ(std::distance(fs::directory_iterator(synced), fs::directory_iterator()), 1);
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"savedata.ini"});
    IniStore fresh = makeStore();
    EXPECT_EQ(readOnce(fresh, save::kSave1, save::kTotal, 0), 7);
    EXPECT_TRUE(errors_.empty());
}

// [SECTION] The parsed copy on a coarse file system

// A file system that keeps whole seconds only, as the browser build's stat() reports them, and
// whose clock stands still: every file's times read gStampSeconds, so two writes fall in one
// second however slow the machine is.
std::int64_t gStampSeconds = 0;
// Only the times are replaced. Size and inode stay real, so a test can choose an edit that leaves
// every reported detail the same.
void stamped(struct stat* st) {
    st->st_mtim = {static_cast<time_t>(gStampSeconds), 0};
    st->st_ctim = {static_cast<time_t>(gStampSeconds), 0};
    st->st_atim = {static_cast<time_t>(gStampSeconds), 0};
}
int coarseStat(const char* path, struct stat* st) {
    const int result = ::stat(path, st);
    // A failed call is passed on with its errno, so a missing file still counts as missing.
    if (result == 0) stamped(st);
    return result;
}
int coarseFstat(int fd, struct stat* st) {
    const int result = ::fstat(fd, st);
    if (result == 0) stamped(st);
    return result;
}
std::int64_t gClockNs = 0;
// The store's clock is moved by hand, in nanoseconds on the same scale as gStampSeconds * 10^9. A
// test can thus place itself 0.3 or 2 seconds after a file's time without waiting.
std::int64_t testClock() {
    return gClockNs;
}

TEST_F(StoreTest, SeesASameSizeChangeWithinOneSecondOfACoarseFileSystem) {
    // Both writes below fall in one second of the file system's clock.
    gStampSeconds = 1'772'695'800;
    const std::int64_t stamp = gStampSeconds * 1'000'000'000;
    writeFile("[save1]\nTotal=11\n");  // another program writes the file

    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.stat = &coarseStat;
    ops.fstat = &coarseFstat;
    ops.nowNs = &testClock;
    ops.open = &countingOpen;
    s.setFileOps(ops);
    // At 0.3 s after the stamp, a later write could still receive the same whole-second time. A
    // copy read now must not be trusted on the strength of stat() alone.
    gClockNs = stamp + 300'000'000;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 11);

    // And changes it again in place, same size, within the same second.
    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Writing "22" over "11" at offset 14 keeps the size, the inode and, through coarseStat, the
    // times. Only reading the bytes again can reveal it.
    ASSERT_EQ(::pwrite(fd, "22", 2, std::string("[save1]\nTotal=").size()), 2);
    ::close(fd);
    gClockNs = stamp + 500'000'000;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 22);

    // Once the second has passed and the bytes were seen to match, stat() alone is trusted.
    gClockNs = stamp + 2'000'000'000;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 22);
    // The read before this one may still open the file to compare its bytes. Counting starts
    // afterwards, and the next read has to manage without any open.
    gOpened = 0;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 22);
    EXPECT_EQ(gOpened, 0);
}

// The store's own write is no exception: an edit of the same size later in that second leaves
// whole-second stamps alike too.
TEST_F(StoreTest, SeesASameSizeEditAfterItsOwnWriteOnACoarseFileSystem) {
    gStampSeconds = 1'772'695'800;
    const std::int64_t stamp = gStampSeconds * 1'000'000'000;
    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.stat = &coarseStat;
    ops.fstat = &coarseFstat;
    ops.nowNs = &testClock;
    s.setFileOps(ops);
    ASSERT_TRUE(store(s, save::kTotal, 5));
    gClockNs = stamp + 300'000'000;
    // The copy now comes from the store's own save and not from parsing, and its stamp is still in
    // the current second. The edit below would go unseen if a copy made by saving were trusted
    // sooner than one made by reading.
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);

    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "7", 1, std::string("[save1]\nTotal=").size()), 1);
    ::close(fd);
    gClockNs = stamp + 500'000'000;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 7);
}

// File times are whatever a person or a sync tool set: one in the year 2400 is read, and a
// change to a time 2^64 ns (about 584 years) later is a change, however the times are kept.
struct timespec gMtime {};
// The change time is fixed and an edit in place keeps inode and size, so the modification time is
// the one sign of change left to the store.
int shiftedStat(const char* path, struct stat* st) {
    const int result = ::stat(path, st);
    if (result == 0) {
        st->st_mtim = gMtime;
        st->st_ctim = {1'000'000'000, 0};  // long settled
    }
    return result;
}
int shiftedFstat(int fd, struct stat* st) {
    const int result = ::fstat(fd, st);
    if (result == 0) {
        st->st_mtim = gMtime;
        st->st_ctim = {1'000'000'000, 0};
    }
    return result;
}

TEST_F(StoreTest, FileTimesFarInTheFutureAreTimesLikeAnyOther) {
    writeFile("[save1]\nTotal=11\n");
    const time_t y2400 = static_cast<time_t>(13'569'465'600LL);  // 2400-01-01
    // utimensat() takes the access time first and the modification time second; both are set to
    // the same moment.
    const struct timespec year2400[2] = {{y2400, 0}, {y2400, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), year2400, 0), 0);
    IniStore real = makeStore();
    EXPECT_EQ(readOnce(real, save::kSave1, save::kTotal, 0), 11);
    EXPECT_EQ(readOnce(real, save::kSave1, save::kTotal, 0), 11);
    ASSERT_TRUE(store(real, save::kTotal, 12));

    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.stat = &shiftedStat;
    ops.fstat = &shiftedFstat;
    s.setFileOps(ops);
    gMtime = {1'800'000'000, 500'000'000};
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 12);
    const int fd = ::open(file().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, "34", 2, std::string("[save1]\nTotal=").size()), 2);
    ::close(fd);
    // 1'800'000'000.5 s + 2^64 ns: as a count of nanoseconds it would wrap to the old time.
    gMtime = {static_cast<time_t>(1'800'000'000LL + 18'446'744'074LL), 209'551'616};
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 34);
    EXPECT_TRUE(errors_.empty()) << testing::PrintToString(errors_);
}

TEST_F(StoreTest, ReopeningAfterItsOwnWriteReadsNothing) {
    IniStore s = makeStore();
    IniStore::FileOps ops;
    ops.open = &countingOpen;
    s.setFileOps(ops);
    ASSERT_TRUE(store(s, save::kTotal, 5));
    // Saving opens files itself, so the count is cleared after it. The read that follows has to be
    // served from the document just saved.
    gOpened = 0;
    EXPECT_EQ(readOnce(s, save::kSave1, save::kTotal, 0), 5);
    EXPECT_EQ(gOpened, 0);
}

// [SECTION] Locale

// Reals must not follow the locale, C's or C++'s.
class LocaleTest : public StoreTest {
  protected:
    // The global locale belongs to the whole process, so it is put back here, where it happens
    // even after a failed assertion. The base class has to be called by hand, or the test's folder
    // would stay behind.
    void TearDown() override {
        std::locale::global(std::locale::classic());
        StoreTest::TearDown();
    }
    // The caller sets the locale first. Writing must then produce a point and reading must accept
    // one. A comma in the file is no number under any locale: "46086,3125" has to give the
    // fallback 0, not 46086 and not 46086.3125.
    void roundTrip() {
        IniStore s = makeStore();
        ASSERT_TRUE(store(s, save::kNextworkout, 46086.3125));
        EXPECT_EQ(readFile(), "[save1]\nNextworkout=46086.3125\n");
        IniStore fresh = makeStore();
        EXPECT_EQ(readOnce(fresh, save::kSave1, save::kNextworkout, 0), 46086.3125);
        writeFile("[save1]\nNextworkout=46086,3125\n");
        EXPECT_EQ(readOnce(fresh, save::kSave1, save::kNextworkout, 0), 0);
    }
};

TEST_F(LocaleTest, CommaDecimalSystemLocale) {
    std::locale german;
    try {
        // The constructor throws when the system does not have the named locale. The test is then
        // skipped, as there is nothing to test with.
        german = std::locale("de_DE.UTF-8");
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
    }
    std::locale::global(german);  // a named locale sets C's locale as well
    roundTrip();
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
};

TEST_F(LocaleTest, CommaDecimalStreamLocale) {
    // A locale built with a facet of one's own has no name, so making it global changes C++
    // streams and leaves C's functions as they were, unlike the test above. The locale owns the
    // facet and deletes it with its last copy.
    std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    roundTrip();
}

}  // namespace
