// The files module against real folders: the data folder's lock, what stands at a file's path
// and setting it aside, appending lines, and the flags every file is opened with.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "files/files.hpp"
#include "test_support.hpp"
#include "unprivileged.hpp"

namespace vantor {
namespace {

namespace fs = std::filesystem;
using files::FolderLock;
using files::Found;

// Each test works in its own root_ folder. TearDown uses the std::error_code overloads throughout,
// so a test that has moved, replaced or already deleted the folder does not fail while cleaning
// up.
class FilesTest : public testing::Test {
  protected:
    void SetUp() override { root_ = test::freshDir("files"); }
    void TearDown() override {
        std::error_code ignored;
        // This has to come before remove_all: a folder without owner write and search permission
        // cannot be emptied, and some tests take such permissions away.
        fs::permissions(root_, fs::perms::owner_all, ignored);
        fs::remove_all(root_, ignored);
        // The folder_on_the_way_is_a_file case renames the root to this sibling, which removing
        // root_ itself does not reach.
        fs::remove_all(root_.string() + ".away", ignored);
    }
    fs::path root_;
};

// lstat reports on a link itself and not on what it points to. The mask drops the file type, so a
// regular file of st_mode 0100640 gives 0640, and the -1 for a failed lstat can equal no expected
// mode.
int modeOf(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
}

// Everything stat() says of each entry of a folder, and of the folder itself.
std::map<std::string, std::string> snapshot(const fs::path& folder) {
    // Two snapshots compare equal only if the same names are there with the same inode, mode, size
    // and sub-second times. The change time also moves on a chmod that leaves the mode as it was,
    // so even a harmless-looking touch can show. The map sorts by name, which makes the iteration
    // order of the folder irrelevant.
    std::map<std::string, std::string> out;
    const auto describe = [](const fs::path& p) {
        struct stat st {};
        ::lstat(p.c_str(), &st);
        return std::to_string(st.st_ino) + " " + std::to_string(st.st_mode) + " " +
               std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_nsec) + " " +
               std::to_string(st.st_ctim.tv_nsec);
    };
    // Creating or deleting an entry changes the folder's own times, so this record catches a file
    // that came and went between two snapshots. The key cannot clash with an entry, because
    // directory_iterator skips "." and "..".
    out["."] = describe(folder);
    for (const auto& e : fs::directory_iterator(folder)) out[e.path().filename()] = describe(e);
    return out;
}

// [SECTION] The data folder's lock

TEST_F(FilesTest, ASecondCopyFindsTheFolderBusyAndTouchesNothing) {
    const fs::path folder = root_ / "data";
    fs::create_directories(folder);
    test::writeFile(folder / "savedata.ini", "[save1]\nTotal=5\n");
    test::writeFile(folder / "savedata.ini.tmp-abc123", "left by a crash");
    {
        const FolderLock first = FolderLock::take(folder);
        ASSERT_EQ(first.outcome(), FolderLock::Outcome::Held);
        EXPECT_FALSE(fs::exists(folder / "savedata.ini.tmp-abc123"));  // the holder cleans
        // The first copy is in the middle of a replacement.
        test::writeFile(folder / "savedata.ini.tmp-XYZ789", "being written");
        // Taken after the temporary is written and before the second take, so a clean-up, a chmod
        // or a rewritten lock file by the refused copy would make the later comparison fail.
        const auto before = snapshot(folder);

        // Both takers live in one process, so the lock must also exclude a second open by the same
        // process. Classic POSIX record locks belong to the process and would be granted again
        // here.
        const FolderLock second = FolderLock::take(folder);
        EXPECT_EQ(second.outcome(), FolderLock::Outcome::Busy);
        EXPECT_EQ(
            second.busyLine(),
            "Vantor Chest Workout is already running with the data folder " + folder.string());
        EXPECT_EQ(snapshot(folder), before);
    }
    // Released: its lock file goes with it, and the next copy may take the folder.
    EXPECT_FALSE(fs::exists(folder / std::string(FolderLock::kFileName)));
    // The temporary that the busy copy had to leave alone is removed now, which shows that
    // cleaning depends on holding the lock and not merely on trying for it.
    const FolderLock third = FolderLock::take(folder);
    EXPECT_EQ(third.outcome(), FolderLock::Outcome::Held);
    EXPECT_FALSE(fs::exists(folder / "savedata.ini.tmp-XYZ789"));
}

// The locks of files that several programs change: a second holder waits as long as it was told
// to, anyone can see the lock held without taking it, and the file stays for the next holder.
TEST_F(FilesTest, AFileLockExcludesAnotherHolderAndCanBeSeenWithoutTakingIt) {
    using files::FileLock;
    // Neither the folder "made" nor the file exists yet. Asking whether the lock is held must
    // answer no for such a path, and taking it must create both, the folder as 0700 and the file
    // as 0600.
    const fs::path file = root_ / "made" / "some.lock";
    EXPECT_FALSE(FileLock::heldElsewhere(file));
    // The optional lets another thread release the lock at a chosen moment by destroying it with
    // reset(). A wait of zero means one attempt.
    std::optional<FileLock> first = FileLock::take(file, std::chrono::milliseconds(0));
    ASSERT_TRUE(first->held());
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_EQ(modeOf(root_ / "made"), 0700);
    EXPECT_TRUE(FileLock::heldElsewhere(file));
    EXPECT_EQ(FileLock::take(file, std::chrono::milliseconds(20)).outcome(),
              FileLock::Outcome::Busy);
    // The release comes about 50 ms after the thread starts, while the main thread is allowed to
    // wait 20 s below. The wide margin keeps a slow machine from turning the wait into Busy.
    std::thread letGo([&first] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        first.reset();
    });
    const FileLock second = FileLock::take(file, std::chrono::seconds(20));
    // The thread refers to the local variable first, so it must have finished before the test goes
    // on to its end; destroying a std::thread that is still joinable would also terminate the
    // program.
    letGo.join();
    EXPECT_TRUE(second.held());
    EXPECT_TRUE(fs::exists(file));

    // A folder at the lock's path is Unavailable and not Busy: no holder exists whose release
    // could be waited for.
    fs::create_directory(root_ / "folder");
    EXPECT_EQ(FileLock::take(root_ / "folder", std::chrono::milliseconds(0)).outcome(),
              FileLock::Outcome::Unavailable);
}

TEST_F(FilesTest, TakingTheFolderMakesItPrivateButNeverChmodsAFile) {
    // Both levels are new, and both must come out as 0700, not just the last. The lock is a
    // temporary that is released at the end of its statement, so the modes are read after the
    // release.
    const fs::path made = root_ / "a" / "b";
    EXPECT_TRUE(FolderLock::take(made).held());
    EXPECT_EQ(modeOf(root_ / "a"), 0700);
    EXPECT_EQ(modeOf(made), 0700);

    const fs::path open = root_ / "open";
    fs::create_directories(open);
    // These bits make 0744, which taking the folder must tighten to 0700.
    fs::permissions(open, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    EXPECT_TRUE(FolderLock::take(open).held());
    EXPECT_EQ(modeOf(open), 0700);

    const fs::path file = root_ / "a-file";
    test::writeFile(file, "not a folder");
    // The mode is 0640. Had the permissions been tightened before finding out that the path is no
    // folder, the file would end as 0700 and the check below would fail.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const FolderLock none = FolderLock::take(file);
    EXPECT_EQ(none.outcome(), FolderLock::Outcome::Unavailable);
    EXPECT_EQ(modeOf(file), 0640);
}

TEST_F(FilesTest, AFolderThatCannotBeWrittenIsLockedItself) {
    const fs::path folder = root_ / "read-only";
    fs::create_directories(folder);
    // The mode is 0555, so no lock file can be created inside. Root is not bound by these bits,
    // which is why the checks run through asUnprivileged.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read |
                                fs::perms::others_exec);
    test::asUnprivileged({}, [&] {
        EXPECT_FALSE(files::canWriteIn(folder));
        const FolderLock first = FolderLock::take(folder);
        ASSERT_EQ(first.outcome(), FolderLock::Outcome::Held) << first.error().message();
        EXPECT_EQ(FolderLock::take(folder).outcome(), FolderLock::Outcome::Busy);
    });
    // Exclusion worked without an entry in the folder, so nothing is left behind in it either.
    EXPECT_TRUE(fs::is_empty(folder));
}

// [SECTION] What stands at a path

struct KindCase {
    const char* name;
    // Makes the thing at dir/"savedata.ini"; may put other things elsewhere under dir.
    std::function<void(const fs::path& dir)> make;
    Found::State state;
    std::string why;     // part of the reason given (Unusable, Transient)
    const char* target;  // the file to read and replace, relative to dir ("" for the path)
};
// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// failure messages instead of the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.name;
}

class FindKinds : public FilesTest, public testing::WithParamInterface<KindCase> {};

// Opening a FIFO for reading normally waits for a writer. None ever comes here, so a blocking open
// would hang the FIFO cases rather than fail them.
TEST_P(FindKinds, NamesWhatStandsThereWithoutBlocking) {
    const KindCase& c = GetParam();
    // The target of a link is compared with a path built from dir. Resolving dir first keeps a
    // link in the temporary folder's own path from giving the two different spellings.
    const fs::path dir = fs::canonical(root_);
    c.make(dir);
    const fs::path path = dir / "savedata.ini";
    // The limit of 64 bytes leaves room for the 16-byte save text, while the too_large case writes
    // 65 bytes, one past it.
    const Found found = files::find(path, 64);
    EXPECT_EQ(found.state, c.state);
    // The reason is matched as a substring, so a row needs to give only the part that matters.
    EXPECT_NE(found.why.find(c.why), std::string::npos) << found.why;
    EXPECT_EQ(found.target, *c.target ? dir / c.target : path);
    if (c.state == Found::State::Read) {
        EXPECT_EQ(found.text, "[save1]\nTotal=5\n");
    }
}

const fs::path kFile = "savedata.ini";
// The target is stored as written and a relative one is resolved from the link's own folder:
// "synced/mine.ini" leads to dir/synced/mine.ini, and kFile makes a link that points to itself.
void symlinkTo(const fs::path& dir, const fs::path& target) {
    fs::create_symlink(target, dir / kFile);
}

// Columns: name, what is made, state found, reason, file to read and replace.
INSTANTIATE_TEST_SUITE_P(
    Kinds, FindKinds,
    testing::Values(
        KindCase{"nothing", [](const fs::path&) {}, Found::State::Missing, "", ""},
        KindCase{"regular_file",
                 [](const fs::path& d) { test::writeFile(d / kFile, "[save1]\nTotal=5\n"); },
                 Found::State::Read, "", ""},
        KindCase{"fifo", [](const fs::path& d) { ::mkfifo((d / kFile).c_str(), 0600); },
                 Found::State::Unusable, "not a regular file", ""},
        KindCase{"folder", [](const fs::path& d) { fs::create_directory(d / kFile); },
                 Found::State::Unusable, "not a regular file", ""},
        KindCase{"too_large",
                 [](const fs::path& d) { test::writeFile(d / kFile, std::string(65, 'x')); },
                 Found::State::Unusable, "larger than 64 bytes", ""},
        KindCase{"link_to_a_file_elsewhere",
                 [](const fs::path& d) {
                     fs::create_directory(d / "synced");
                     test::writeFile(d / "synced" / "mine.ini", "[save1]\nTotal=5\n");
                     // The target reported is the file behind the link. A rename onto the link's
                     // own path would replace the link and leave the linked file with its old
                     // contents.
                     symlinkTo(d, "synced/mine.ini");
                 },
                 Found::State::Read, "", "synced/mine.ini"},
        KindCase{"link_to_nothing", [](const fs::path& d) { symlinkTo(d, "gone.ini"); },
                 Found::State::Unusable, "a link to nothing", ""},
        KindCase{"link_to_a_fifo",
                 [](const fs::path& d) {
                     ::mkfifo((d / "pipe").c_str(), 0600);
                     symlinkTo(d, "pipe");
                 },
                 Found::State::Unusable, "not a regular file", "pipe"},
        // ELOOP, in the C library's words ("Too many levels of symbolic links" in glibc's).
        KindCase{"link_loop", [](const fs::path& d) { symlinkTo(d, kFile); },
                 Found::State::Unusable, std::generic_category().message(ELOOP), ""},
        KindCase{"folder_on_the_way_is_a_file",
                 [](const fs::path& d) {
                     // With a regular file where the folder was, looking up dir/savedata.ini fails
                     // with ENOTDIR. That must be told apart from Missing, since the save file
                     // still exists in the moved folder.
                     fs::rename(d, d.string() + ".away");
                     test::writeFile(d, "in the folder's place");
                 },
                 Found::State::Transient, "Not a directory", ""}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

// Injected failures of open and read.
int gOpenError = 0;
int gReadError = 0;
// Fails the way the system call does, with errno set and -1 returned. While the error is zero it
// makes the real call, so the same pair of fakes serves the rows that fail in open and those that
// fail in read.
int failingOpen(const char* path, int flags, mode_t mode) {
    if (gOpenError != 0) {
        errno = gOpenError;
        return -1;
    }
    return ::open(path, flags, mode);
}
// In the read rows the open before it is real, so the failure strikes with a valid descriptor
// already in hand.
ssize_t failingRead(int fd, void* data, std::size_t size) {
    if (gReadError != 0) {
        errno = gReadError;
        return -1;
    }
    return ::read(fd, data, size);
}

// Each row sets one of the two errors and leaves the other at 0, so their sum in the test is the
// errno that was injected: 0 + EIO for read_EIO.
struct ErrorCase {
    const char* name;
    int openError;
    int readError;
    Found::State state;
};
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class FindErrors : public FilesTest, public testing::WithParamInterface<ErrorCase> {};

// The fakes fail on every call while armed, so a find() that retried EINTR or EAGAIN without end
// would hang here. The error must come back to the caller along with its state.
TEST_P(FindErrors, PassingErrorsAreTransientOthersUnusable) {
    const ErrorCase& c = GetParam();
    test::writeFile(root_ / kFile, "[save1]\nTotal=5\n");
    gOpenError = c.openError;
    gReadError = c.readError;
    files::Ops ops;
    ops.open = &failingOpen;
    ops.read = &failingRead;
    const Found found = files::find(root_ / kFile, 1 << 20, ops);
    gOpenError = gReadError = 0;
    EXPECT_EQ(found.state, c.state);
    EXPECT_EQ(found.error, c.openError + c.readError);
}

// Columns: name, errno of open, errno of read, state found.
INSTANTIATE_TEST_SUITE_P(
    Errors, FindErrors,
    testing::Values(ErrorCase{"open_EACCES", EACCES, 0, Found::State::Unusable},
                    ErrorCase{"open_EPERM", EPERM, 0, Found::State::Unusable},
                    ErrorCase{"open_EMFILE", EMFILE, 0, Found::State::Transient},
                    ErrorCase{"open_ENFILE", ENFILE, 0, Found::State::Transient},
                    ErrorCase{"open_ENOMEM", ENOMEM, 0, Found::State::Transient},
                    ErrorCase{"open_EINTR", EINTR, 0, Found::State::Transient},
                    ErrorCase{"read_EIO", 0, EIO, Found::State::Transient},
                    ErrorCase{"read_EAGAIN", 0, EAGAIN, Found::State::Transient}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, AFileWithoutReadPermissionIsUnusable) {
    test::writeFile(root_ / kFile, "[save1]\nTotal=5\n");
    fs::permissions(root_ / kFile, fs::perms::none);
    // The refusal now comes from the kernel and not from a fake. Root could read the file in spite
    // of its empty mode, hence the drop in privileges.
    test::asUnprivileged({root_}, [&] {
        const Found found = files::find(root_ / kFile, 1 << 20);
        EXPECT_EQ(found.state, Found::State::Unusable);
        EXPECT_EQ(found.error, EACCES);
    });
}

// [SECTION] Setting aside

std::int64_t gNowNs = 0;
// A clock that stands still makes the dated name predictable and lets several calls fall within
// the same second.
std::int64_t fixedNow() {
    return gNowNs;
}
int gRenameError = 0;
int failingRename(const char* from, const char* to) {
    if (gRenameError != 0) {
        errno = gRenameError;
        return -1;
    }
    return std::rename(from, to);
}

// The stamp is in local time, so the moment is built with mktime from local fields (month 2 is
// March, and -1 lets the C library decide on summer time). The test thus holds in any time zone.
// The extra 250 ms must not show: the name ends in 20260305T073000.
TEST_F(FilesTest, SetAsideKeepsEveryKindUnderAFreshDatedName) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 30;
    local.tm_isdst = -1;
    gNowNs = static_cast<std::int64_t>(std::mktime(&local)) * 1'000'000'000 + 250'000'000;
    files::Ops ops;
    ops.nowNs = &fixedNow;
    const fs::path path = root_ / kFile;
    const std::string stamp = path.string() + ".unreadable-20260305T073000";

    test::writeFile(path, "a file that could not be read");
    struct stat before {};
    ::stat(path.c_str(), &before);
    files::SetAside first = files::setAside(path, ops);
    ASSERT_TRUE(first.moved) << first.status.message();
    EXPECT_EQ(first.to, stamp);
    EXPECT_EQ(test::readFile(stamp), "a file that could not be read");
    EXPECT_FALSE(fs::exists(path));

    ::mkfifo(path.c_str(), 0600);  // within the same second: the name is taken
    // Each successful move frees the path, so another kind of entry can be made there. With the
    // clock fixed, the three names are the plain stamp, then -2, then -3, and no earlier one is
    // overwritten.
    EXPECT_EQ(files::setAside(path, ops).to, stamp + "-2");
    fs::create_directory(path);
    EXPECT_EQ(files::setAside(path, ops).to, stamp + "-3");
    EXPECT_TRUE(fs::is_fifo(stamp + "-2"));
    EXPECT_TRUE(fs::is_directory(stamp + "-3"));
    struct stat after {};
    ::stat(stamp.c_str(), &after);
    EXPECT_EQ(after.st_ino, before.st_ino);  // moved, not copied

    // A dangling link is still an entry to be moved, although fs::exists would deny it. When the
    // rename is refused, the link must remain where it was.
    fs::create_symlink("nowhere", path);
    gRenameError = EACCES;
    ops.rename = &failingRename;
    const files::SetAside refused = files::setAside(path, ops);
    gRenameError = 0;
    EXPECT_FALSE(refused.moved);
    EXPECT_EQ(refused.status.message(), "cannot move it aside: Permission denied");
    EXPECT_TRUE(fs::is_symlink(path));
}

TEST(LocalStamp, HoldsMomentsPast2038InEveryBuild) {
    // The same moment of the 28-year cycle before, whose local time every build's C library
    // knows: only the year differs. The wasm build's 32-bit time_t wrapped to 1904 here.
    constexpr std::int64_t kCycle = std::int64_t{10227} * 86400;
    // 28 years hold 28 * 365 + 7 = 10227 days, a whole number of weeks, so date, weekday and time
    // all recur. Each moment lies past 2^31 - 1 seconds and its counterpart before it: 3000000000
    // - 883612800 = 2116387200.
    for (const std::int64_t moment : {std::int64_t{2208988800}, std::int64_t{2215341045},
                                      std::int64_t{2224000000}, std::int64_t{3000000000}}) {
        const std::string later = files::localStamp(moment);
        const std::string earlier = files::localStamp(moment - kCycle);
        SCOPED_TRACE(later + " " + earlier);
        // Eight digits of date, a T and six digits of time make 15 characters; the first four are
        // the year, and the rest must agree exactly.
        ASSERT_EQ(later.size(), 15u);
        EXPECT_EQ(std::stoi(later.substr(0, 4)), std::stoi(earlier.substr(0, 4)) + 28);
        EXPECT_EQ(later.substr(4), earlier.substr(4));
        // This compares text, which works because the year comes first. The bound is 2039 because
        // the earliest moment, 2040-01-01 00:00 UTC, is still in 2039 west of Greenwich.
        EXPECT_GE(later, "2039");
    }
}

// [SECTION] Appending

// Writes at most half of what it is given, then fails with ENOSPC while armed.
bool gDiskFull = false;
// The static flag outlives the call, so armed calls alternate: of 8 bytes the first writes 4, and
// the next fails. The minimum of one byte keeps a one-byte write from becoming an empty one, which
// would neither progress nor fail.
ssize_t fullDiskWrite(int fd, const void* data, std::size_t size) {
    if (!gDiskFull) return ::write(fd, data, size);
    static bool wroteHalf = false;
    wroteHalf = !wroteHalf;
    if (wroteHalf) return ::write(fd, data, std::max<std::size_t>(1, size / 2));
    errno = ENOSPC;
    return -1;
}

// The failed append has already put some bytes in the file, so they must be taken back to the
// exact former length. The next append finds that the last byte is no newline and adds one first;
// the torn line stays, but does not spoil the new one.
TEST_F(FilesTest, AFailedAppendLeavesNoHalfLineAndTheNextStartsOnItsOwnLine) {
    const fs::path file = root_ / "outbox.jsonl";
    test::writeFile(file, "{\"a\":1}\n{\"torn\":");  // an earlier version's half line
    files::Ops ops;
    ops.write = &fullDiskWrite;
    gDiskFull = true;
    const files::Status failed = files::appendLine(file, "{\"b\":2}\n", ops);
    gDiskFull = false;
    EXPECT_EQ(failed.message(), "write failed: No space left on device");
    EXPECT_EQ(test::readFile(file), "{\"a\":1}\n{\"torn\":");
    ASSERT_TRUE(files::appendLine(file, "{\"c\":3}\n", ops));
    EXPECT_EQ(test::readFile(file), "{\"a\":1}\n{\"torn\":\n{\"c\":3}\n");
}

// Both writers are tried with the folder gone, since either may be the first to write after it was
// deleted. The new folder and file must be as private as at first.
TEST_F(FilesTest, WritersMakeAMissingFolderAgain) {
    const fs::path folder = root_ / "data";
    ASSERT_TRUE(files::replaceFile(folder / "savedata.ini", "x=1\n").status);
    fs::remove_all(folder);  // deleted while the app runs
    ASSERT_TRUE(files::appendLine(folder / "outbox.jsonl", "{}\n"));
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(folder / "outbox.jsonl"), 0600);
    fs::remove_all(folder);
    ASSERT_TRUE(files::replaceFile(folder / "savedata.ini", "x=2\n").status);
    EXPECT_EQ(test::readFile(folder / "savedata.ini"), "x=2\n");
}

// [SECTION] How files are opened

std::vector<std::pair<std::string, int>> gOpens;
// Noted before the real call, so a failed open would count too, and the entries stand in the order
// of the opens.
int recordingOpen(const char* path, int flags, mode_t mode) {
    gOpens.emplace_back(path, flags);
    return ::open(path, flags, mode);
}

TEST_F(FilesTest, EveryFileIsOpenedWithoutBlockingAndClosedOnExec) {
    files::Ops ops;
    ops.open = &recordingOpen;
    gOpens.clear();
    const fs::path file = root_ / kFile;
    ASSERT_TRUE(files::replaceFile(file, "x=1\n", ops).status);
    ASSERT_TRUE(files::appendLine(root_ / "outbox.jsonl", "{}\n", ops));
    ASSERT_EQ(files::find(file, 100, ops).state, Found::State::Read);
    // One open each for the temporary of replaceFile, the file of appendLine and the file read by
    // find, in that order; the checks on gOpens[0] below rely on it.
    ASSERT_EQ(gOpens.size(), 3u);
    for (const auto& [path, flags] : gOpens) {
        // Comparing with the whole mask demands both flags; a plain test for nonzero would pass
        // with just one.
        EXPECT_EQ(flags & (O_NONBLOCK | O_CLOEXEC), O_NONBLOCK | O_CLOEXEC) << path;
    }
    // The temporary is new, private and never a link: "<file>.tmp-" and six letters.
    const auto& [temporary, flags] = gOpens[0];
    EXPECT_EQ(temporary.rfind(file.string() + ".tmp-", 0), 0u);
    // ".tmp-" is 5 characters and the random part 6, which makes 11.
    EXPECT_EQ(temporary.size(), file.string().size() + 11);
    EXPECT_EQ(flags & (O_CREAT | O_EXCL | O_NOFOLLOW), O_CREAT | O_EXCL | O_NOFOLLOW);
}

}  // namespace
// The one place the desktop app and its command line learn where the data folder is.
TEST(DataFolder, IsTheChosenFolderElseTheXdgOneFoundWithoutMakingIt) {
    // The environment belongs to the whole process, so it is put back at the end. The optional
    // keeps a variable that was unset apart from one that was set but empty, and the string is a
    // copy because later setenv calls may invalidate what getenv returned.
    struct Saved {
        const char* name;
        std::optional<std::string> value;
    };
    std::vector<Saved> saved;
    for (const char* name : {"HOME", "XDG_DATA_HOME"}) {
        const char* value = std::getenv(name);
        saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
    }
    // For home and xdg, nullptr means unset and "" set but empty; the rows expect both to count as
    // absent. A chosen folder wins over either variable and is returned as given, so "rel/dir"
    // stays relative.
    struct Case {
        const char* home;
        const char* xdg;
        const char* chosen;
        const char* want;  // "" for none
    };
    const Case cases[] = {
        {"/home/someone", "/data", "", "/data/Vantor/ChestWorkout"},
        {"/home/someone", "", "", "/home/someone/.local/share/Vantor/ChestWorkout"},
        {"/home/someone", nullptr, "", "/home/someone/.local/share/Vantor/ChestWorkout"},
        {nullptr, nullptr, "", ""},
        {"", "", "", ""},
        {nullptr, nullptr, "rel/dir", "rel/dir"},
        {"/home/someone", "/data", "/elsewhere", "/elsewhere"},
    };
    for (const Case& c : cases) {
        for (auto [name, value] : {std::pair{"HOME", c.home}, std::pair{"XDG_DATA_HOME", c.xdg}}) {
            if (value) {
                ::setenv(name, value, 1);
            } else {
                ::unsetenv(name);
            }
        }
        // Fresh for each case, so a message from the row without a folder cannot carry over into
        // the next.
        std::string error;
        const std::filesystem::path got = files::dataFolder(c.chosen, error);
        EXPECT_EQ(got, std::filesystem::path(c.want)) << c.chosen;
        EXPECT_EQ(error, *c.want ? "" : "neither XDG_DATA_HOME nor HOME is set");
    }
    for (const Saved& s : saved) {
        if (s.value) {
            ::setenv(s.name, s.value->c_str(), 1);
        } else {
            ::unsetenv(s.name);
        }
    }
    // The first row resolved to a path under this folder; looking it up must not have created it.
    EXPECT_FALSE(std::filesystem::exists("/data/Vantor"));
}

}  // namespace vantor
