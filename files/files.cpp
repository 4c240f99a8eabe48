/*
 * Reads, replaces, appends to, removes and sets aside files through POSIX calls, and locks a
 * folder or a single file against other processes. A replacement goes to a temporary beside its
 * target, is flushed, renamed over it, and then the folder is synced; temporaries left by a crash
 * are swept when FolderLock::take next holds the folder. The writers and the reader send many
 * calls through System, where a caller's Ops can stand in for them, while locks and cleanup call
 * the system directly. Failures are returned as a Status or an outcome. One process-wide counter
 * rises as each replace, append, remove or move begins.
 */
#include "files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

namespace vantor::files {

// [SECTION] System calls

namespace {

std::int64_t realTimeNs() {
#ifdef __EMSCRIPTEN__
    // Its time_t has 32 bits, so clock_gettime's seconds wrap in 2038; the browser's own clock
    // does not.
    return static_cast<std::int64_t>(emscripten_date_now()) * 1'000'000;
#endif
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    // The seconds are widened to 64 bits before the multiplication: 1'700'000'000 s becomes 1.7e18
    // ns, which fits (the limit is about 9.2e18), while a 32-bit product would overflow.
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// createTemporary builds names from this mark and the letter count, and isStaleTemporaryName
// recognises them by the same two, so "save.ini" gives "save.ini.tmp-" and six letters.
constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::size_t kTemporaryLetters = 6;
// What earlier versions of the save store named their temporaries: "<file>.ini.tmpXXXXXX".
constexpr std::string_view kLegacyMark = ".ini.tmp";
constexpr std::string_view kAsideMark = ".unreadable-";

// Keeps errno across a cleanup call.
template <class F>
void preservingErrno(F&& f) {
    // The close and unlink calls made in `f` may overwrite errno, which the caller may still have
    // to report.
    const int saved = errno;
    f();
    errno = saved;
}

}  // namespace

System::System(const Ops& o) : ops(o) {}

// Here and in the methods below, an entry set in Ops takes the call and an unset one falls through
// to the system. A replacement must report failure as the system does, by its return value and
// errno, since the callers read errno.
ssize_t System::write(int fd, const void* data, std::size_t size) const {
    return ops.write ? ops.write(fd, data, size) : ::write(fd, data, size);
}
int System::fsync(int fd) const {
    return ops.fsync ? ops.fsync(fd) : ::fsync(fd);
}
int System::close(int fd) const {
    return ops.close ? ops.close(fd) : ::close(fd);
}
int System::rename(const char* from, const char* to) const {
    return ops.rename ? ops.rename(from, to) : std::rename(from, to);
}
int System::stat(const char* path, struct stat* info) const {
    return ops.stat ? ops.stat(path, info) : ::stat(path, info);
}
std::int64_t System::nowNs() const {
    return ops.nowNs ? ops.nowNs() : realTimeNs();
}
int System::open(const char* path, int flags, mode_t mode) const {
    return ops.open ? ops.open(path, flags, mode) : ::open(path, flags, mode);
}
ssize_t System::read(int fd, void* data, std::size_t size) const {
    return ops.read ? ops.read(fd, data, size) : ::read(fd, data, size);
}
int System::fstat(int fd, struct stat* info) const {
    return ops.fstat ? ops.fstat(fd, info) : ::fstat(fd, info);
}

// An error of 0 stands for a failure with no errno behind it, such as "not a regular file", and
// gives the step alone; otherwise the system's text follows, as in "rename failed: Permission
// denied".
std::string Status::message() const {
    if (ok) return "ok";
    std::string out = step;
    if (error != 0) {
        out += ": ";
        out += std::generic_category().message(error);
    }
    return out;
}

// Tells errors that may pass by themselves from those that stay; failedWith turns the answer into
// Transient or Unusable. ENOTDIR counts as passing here, while readWhole, when its open meets it,
// reports the file as Missing.
bool isTransient(int error) {
    switch (error) {
        case EIO:
        case EMFILE:
        case ENFILE:
        case ENOMEM:
        case EINTR:
        case EAGAIN:
#if EWOULDBLOCK != EAGAIN
        // Where both names have one value, as on Linux, a second case label for it would not
        // compile.
        case EWOULDBLOCK:
#endif
        case ENOBUFS:
        case ENOLCK:
        case ESTALE:
        case ETIMEDOUT:
        case EBUSY:
        case ENOTDIR:
            return true;
        default:
            return false;
    }
}

// [SECTION] Folders

Status makeFolders(const std::filesystem::path& folder) {
    // Grows the path one part at a time and makes each prefix: "/a/b" tries "/a" and then "/a/b",
    // the root being skipped.
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (prefix == prefix.root_path()) continue;
        // EEXIST is the normal answer for the parts already there, and also when another process
        // makes the same folder at this moment. New folders are private to the user from the
        // start.
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return Status::failure("cannot create the folder " + prefix.string(), errno);
        }
    }
    return {};
}

// Making an entry in a folder takes both write and search permission. A folder that does not exist
// yet also counts as writable, as the writers make it on demand; whether its parent allows that is
// not looked at.
bool canWriteIn(const std::filesystem::path& folder) {
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return true;
    return errno == ENOENT;
}

namespace {

// A temporary of a crashed replacement: "<file>.tmp-XXXXXX", or an earlier version's
// "<file>.ini.tmpXXXXXX".
bool isStaleTemporaryName(std::string_view name) {
    // The length must match exactly: in "save.ini.tmp-abc123" the mark is at 8, and 8 + 5 + 6 is
    // the whole 19. The mark may not be at 0, so a name that is nothing but mark and letters is
    // kept.
    const auto mark = name.rfind(kTemporaryMark);
    const auto legacy = name.rfind(kLegacyMark);
    const bool ours = mark != std::string_view::npos && mark > 0 &&
                      name.size() == mark + kTemporaryMark.size() + kTemporaryLetters;
    // The same test for the older form: in "save.iniABC" there is no mark, while
    // "save.ini.tmpABCDEF" has it at 4, and 4 + 8 + 6 is its length of 18.
    const bool earlier = legacy != std::string_view::npos && legacy > 0 &&
                         name.size() == legacy + kLegacyMark.size() + 6;
    return ours || earlier;
}

// Only regular files are removed; what a link points to is never touched.
void removeStaleTemporaries(const std::filesystem::path& folder) {
    // A name cannot tell a crashed replacement from one still being written, so this relies on its
    // caller holding the folder's lock. A folder that cannot be listed is left as it is.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (!isStaleTemporaryName(name)) continue;
        const std::string path = (folder / std::string(name)).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// Makes an existing data folder private (0700). Only a folder this process owns is changed; a
// regular file or a link at the path is left alone, and a folder that cannot be changed (a
// read-only one) is used as it is.
void makePrivate(const std::filesystem::path& folder) {
    // Opened once and then checked and changed through the descriptor, so the folder that was
    // looked at is the one whose mode changes, even if the path is pointed elsewhere in between.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    // The mask takes in the set-id and sticky bits too, so 02700 counts as different from 0700 and
    // is reset just as 0755 is.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
        (st.st_mode & 07777) != 0700) {
        (void)::fchmod(fd, 0700);
    }
    ::close(fd);
}

}  // namespace

// [SECTION] Writers

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path) {
    // A bare name such as "save.ini" has no parent part, and an empty path cannot be opened, so
    // the current folder is named.
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Writes all of `text`, looping over short and interrupted writes.
Status writeAll(const System& sys, int fd, std::string_view text) {
    // Empty text makes no call and succeeds. A failure can leave a part written; the callers deal
    // with that, replaceFile by deleting its temporary and appendLine by cutting the file back.
    while (!text.empty()) {
        const ssize_t n = sys.write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::failure("write failed", errno);
        // A write of 0 bytes sets no errno and would keep the loop turning for ever, so it is
        // reported as a full disk.
        if (n == 0) return Status::failure("write failed", ENOSPC);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

// Six letters that no other temporary of this process has had, and that another process is
// unlikely to draw at the same moment (its clock and counter differ).
std::string temporaryLetters(const System& sys) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::atomic<std::uint64_t> counter{0};
    // Clock, counter and process id are folded into one number: the counter separates calls within
    // one clock tick, the shifted id separates processes.
    std::uint64_t x = static_cast<std::uint64_t>(sys.nowNs()) ^
                      (counter.fetch_add(1) * 0x9e3779b97f4a7c15ull) ^
                      (static_cast<std::uint64_t>(::getpid()) << 40);
    // splitmix64's finaliser spreads every input bit over the letters.
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    x ^= x >> 31;
    std::string out;
    for (std::size_t i = 0; i < kTemporaryLetters; ++i) {
        // Takes base-62 digits off x, lowest first. The array's size counts the closing null byte,
        // hence 63 - 1 = 62 letters; six of them give about 57 billion names.
        out += kLetters[x % (sizeof kLetters - 1)];
        x /= sizeof kLetters - 1;
    }
    return out;
}

// Creates a new private temporary next to `path`; -1 with errno set when none can be made.
int createTemporary(const System& sys, const std::filesystem::path& path, std::string& name) {
    // O_EXCL makes the open fail on a name already taken, a link included, so a returned
    // descriptor is for a file made by this call. The name is in the folder of `path` because a
    // rename cannot cross file systems.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path.string();
        name += kTemporaryMark;
        name += temporaryLetters(sys);
        const int fd = sys.open(
            name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        // Only a clash of names is worth new letters; any other error goes back at once, and
        // replaceFile looks for ENOENT in it.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

Status syncFolder(const std::filesystem::path& folder, const Ops& ops) {
    // A rename or unlink changes the folder, not the file, so it is the folder's own descriptor
    // that must be flushed for the change to outlast a power cut.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::failure("syncing the folder failed", errno);
    const bool synced = System(ops).fsync(fd) == 0;
    // Taken before the close below, which may set errno itself.
    const int error = errno;
    ::close(fd);
    return synced ? Status{} : Status::failure("syncing the folder failed", error);
}

namespace {
std::atomic<std::uint64_t> gChanges{0};
}  // namespace

// Two equal readings mean that none of this process's replace, append, remove or move calls began
// in between. A higher one does not prove a change, since failed calls count as well.
std::uint64_t changesMade() {
    return gChanges.load();
}

// A crash at any step leaves either the old file or the whole new one under `path`, since the
// rename swaps them in one step after the text is complete. A link at `path` would itself be
// replaced; replacementTarget finds the file behind it.
Replaced replaceFile(const std::filesystem::path& path, std::string_view text, const Ops& ops) {
    ++gChanges;
    const System sys(ops);
    Replaced result;
    std::string temporary;
    int fd = createTemporary(sys, path, temporary);
    // The first save into a folder not made yet: the folders are made and the temporary is tried
    // once more.
    if (fd < 0 && errno == ENOENT && makeFolders(folderOf(path))) {
        fd = createTemporary(sys, path, temporary);
    }
    if (fd < 0) {
        result.status = Status::failure("cannot create a temporary file", errno);
        return result;
    }
    // The common way out before the rename: closes the temporary if it is still open and deletes
    // it, so the file at `path` stays untouched.
    const auto fail = [&](Status status) {
        preservingErrno([&] {
            if (fd >= 0) ::close(fd);
            ::unlink(temporary.c_str());
        });
        result.status = std::move(status);
        return result;
    };

    if (Status written = writeAll(sys, fd, text); !written) return fail(std::move(written));
    struct stat info {};
    // The inode stays the same through the rename, so its numbers, taken here, identify the file
    // later found at `path` without another look at the path.
    if (::fstat(fd, &info) != 0) return fail(Status::failure("stat failed", errno));
    // Must come before the rename: otherwise the new name could reach the disk ahead of the data,
    // and a crash would leave an empty or partial file in place of the old one.
    if (sys.fsync(fd) != 0) return fail(Status::failure("fsync failed", errno));
    const int closed = sys.close(fd);
    // Without this, `fail` would close the number a second time, and by then another thread may
    // have been given it for a file of its own.
    fd = -1;  // released even when close reports an error
    if (closed != 0) return fail(Status::failure("close failed", errno));
    if (sys.rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(Status::failure("rename failed", errno));
    }
    // Set before the folder is synced: a failed status together with inPlace means that the new
    // text is there, but may not outlast a power cut.
    result.inPlace = true;
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    result.status = syncFolder(folderOf(path), ops);
    return result;
}

// Appends `line` as it is given, so the caller brings its closing newline. Only a newline missing
// from the text already there is added: a file ending in "a" and the line "b\n" lead to a write of
// "\nb\n".
Status appendLine(const std::filesystem::path& path, std::string_view line, const Ops& ops) {
    ++gChanges;
    const System sys(ops);
    // Read as well as write: the last byte says whether a newline must go first.
    constexpr int kFlags = O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = sys.open(path.c_str(), kFlags, 0600);
    if (fd < 0 && errno == ENOENT && makeFolders(folderOf(path))) {
        fd = sys.open(path.c_str(), kFlags, 0600);
    }
    if (fd < 0) return Status::failure("cannot open", errno);
    struct stat info {};
    // The checks are made on the open descriptor, so they hold for the very file that is then
    // written.
    if (sys.fstat(fd, &info) != 0) {
        const Status failed = Status::failure("cannot open", errno);
        ::close(fd);
        return failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::failure("not a regular file", 0);
    }
    // Kept as the length to return to if a later step fails.
    const off_t oldSize = info.st_size;
    std::string text;
    if (oldSize > 0) {
        char last = '\n';
        // pread takes its own offset, and O_APPEND sends the writes to the end whatever was read.
        if (::pread(fd, &last, 1, oldSize - 1) != 1) {
            const Status failed = Status::failure("cannot read its end", errno);
            ::close(fd);
            return failed;
        }
        if (last != '\n') text.push_back('\n');
    }
    text.append(line);
    Status status = writeAll(sys, fd, text);
    // The mode given to open applies only to a file it creates; one that was there with wider
    // permissions is narrowed here.
    if (status && ::fchmod(fd, 0600) != 0)
        status = Status::failure("cannot make it private", errno);
    if (status && sys.fsync(fd) != 0) status = Status::failure("fsync failed", errno);
    // Cuts off a line written in part, or one that could not be flushed, so that a failed append
    // leaves the earlier contents. Text that another writer had added after `oldSize` would go
    // too, so appends to one file must not overlap.
    if (!status) preservingErrno([&] { (void)::ftruncate(fd, oldSize); });
    // An earlier failure keeps its own message; a close error is reported only when all before it
    // went well.
    if (sys.close(fd) != 0 && status) status = Status::failure("close failed", errno);
    return status;
}

Removed removeFile(const std::filesystem::path& path, const Ops& ops) {
    ++gChanges;
    Removed result;
    if (::unlink(path.c_str()) != 0) {
        // A file already gone is no failure: the status stays good and `removed` stays false,
        // which is how a caller tells the two apart.
        if (errno != ENOENT) result.status = Status::failure("not removed", errno);
        return result;
    }
    result.removed = true;
    result.status = syncFolder(folderOf(path), ops);
    return result;
}

// [SECTION] Readers

FileRead readWhole(const std::filesystem::path& path, std::size_t limit, const Ops& ops) {
    const System sys(ops);
    FileRead result;
    // At most three readings. Each one opens the path afresh, so a file renamed into place during
    // one reading is the file read by the next.
    for (int attempt = 0;; ++attempt) {
        // O_NONBLOCK keeps the open of a pipe without a writer from hanging until the type check
        // below can refuse it; O_NOCTTY keeps a terminal at the path from becoming the process's
        // own.
        const int fd = sys.open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            result.error = errno;
            // With ENOTDIR a part of the path is not a folder, so no file can be there either.
            result.outcome =
                errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
            return result;
        }
        struct stat before {};
        if (sys.fstat(fd, &before) != 0) {
            result.error = errno;
            result.outcome = ReadOutcome::Failed;
            ::close(fd);
            return result;
        }
        result.info = before;
        if (!S_ISREG(before.st_mode)) {
            result.outcome = ReadOutcome::NotRegular;
            ::close(fd);
            return result;
        }
        // Checked before the buffer is made, so a huge file costs no memory. A file of exactly
        // `limit` bytes is still read.
        if (before.st_size < 0 || static_cast<std::uintmax_t>(before.st_size) > limit) {
            result.outcome = ReadOutcome::TooLarge;
            ::close(fd);
            return result;
        }
        // One byte more than the size, to notice a file that grows meanwhile.
        std::string& text = result.text;
        // For a file of 100 bytes the buffer has 101: a steady file fills 100 and then reads 0,
        // while 101 bytes read show that it grew.
        text.resize(static_cast<std::size_t>(before.st_size) + 1);
        std::size_t got = 0;
        int error = 0;
        while (got < text.size()) {
            const ssize_t n = sys.read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        struct stat after {};
        // The text counts as whole only if nothing about the file moved while it was read. The
        // change time is compared as well because a program can set the modification time back,
        // but not that one.
        const bool steady = sys.fstat(fd, &after) == 0 && after.st_ino == before.st_ino &&
                            after.st_dev == before.st_dev && after.st_size == before.st_size &&
                            after.st_mtim.tv_sec == before.st_mtim.tv_sec &&
                            after.st_mtim.tv_nsec == before.st_mtim.tv_nsec &&
                            after.st_ctim.tv_sec == before.st_ctim.tv_sec &&
                            after.st_ctim.tv_nsec == before.st_ctim.tv_nsec &&
                            static_cast<off_t>(got) == before.st_size;
        ::close(fd);
        if (error != 0) {
            result.error = error;
            result.outcome = ReadOutcome::Failed;
            return result;
        }
        if (steady) {
            result.outcome = ReadOutcome::Read;
            return result;
        }
        // The third unsteady reading is handed over as it is, with the later file information;
        // find passes it on with `unsteady` set.
        if (attempt == 2) {
            result.outcome = ReadOutcome::Unsteady;
            result.info = after;
            return result;
        }
    }
}

namespace {

// Fills in the error, its text and the state, keeping what `found` already holds, such as the
// target.
Found failedWith(Found found, int error) {
    found.error = error;
    if (isTransient(error)) {
        found.state = Found::State::Transient;
    } else {
        found.state = Found::State::Unusable;
    }
    found.why = std::generic_category().message(error);
    return found;
}

Found unusable(Found found, std::string why) {
    found.state = Found::State::Unusable;
    found.why = std::move(why);
    return found;
}

}  // namespace

// Finds the file that a replacement of `path` should write to. For a link that is the resolved
// file, so writing there keeps the link; otherwise it is `path` itself.
Found replacementTarget(const std::filesystem::path& path) {
    Found found;
    found.target = path;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return found;  // Missing
        return failedWith(std::move(found), errno);
    }
    if (S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) {
            // Not reported as Missing, since a caller that then wrote to `path` would put a file
            // where the link stands.
            if (errno == ENOENT) return unusable(std::move(found), "a link to nothing");
            return failedWith(std::move(found), errno);
        }
        found.target = resolved;
        if (::stat(resolved, &st) != 0) return failedWith(std::move(found), errno);
    }
    // For a link, `st` now describes the file it leads to, so both cases share this test.
    if (!S_ISREG(st.st_mode)) return unusable(std::move(found), "not a regular file");
    found.state = Found::State::Read;  // a regular file stands there (nothing read yet)
    return found;
}

// Looks at the path first and reads afterwards, so links are resolved and odd files refused before
// the open. The file may change between the two steps, which is why the outcomes of the reading
// are sorted again below.
Found find(const std::filesystem::path& path, std::size_t limit, const Ops& ops) {
    Found found = replacementTarget(path);
    if (found.state != Found::State::Read) return found;
    FileRead read = readWhole(found.target, limit, ops);
    found.info = read.info;
    switch (read.outcome) {
        case ReadOutcome::Read:
        case ReadOutcome::Unsteady:
            // The state stays Read for an unsteady text too; only this flag sets it apart.
            found.unsteady = read.outcome == ReadOutcome::Unsteady;
            found.text = std::move(read.text);
            return found;
        case ReadOutcome::Missing:  // gone since it was looked at
            found.state = Found::State::Missing;
            // The resolved file is gone, so the target goes back to the path that was asked for.
            found.target = path;
            return found;
        case ReadOutcome::NotRegular:
            return unusable(std::move(found), "not a regular file");
        case ReadOutcome::TooLarge:
            return unusable(std::move(found), "larger than " + std::to_string(limit) + " bytes");
        case ReadOutcome::Failed:
            break;
    }
    return failedWith(std::move(found), read.error);
}

// The C library gives the local offset from UTC; the calendar comes from <chrono> on 64-bit
// seconds. Where time_t is narrower (32 bits in the wasm build) and cannot hold the moment, the
// offset is asked for the same moment 28 years (a whole cycle of weekdays and leap years until
// 2100) nearer, where the zone's rules, as far as any are known, are the same.
std::string localStamp(std::int64_t unixSeconds) {
    // 28 × 365 + 7 leap days = 10227 days, which is exactly 1461 weeks.
    constexpr std::int64_t kCycle = std::int64_t{10227} * 86400;  // 28 years
    constexpr std::int64_t kMargin = 2 * 86400;
    std::int64_t probe = unixSeconds;
    // For example 2'200'000'000 is too large for 32 bits and becomes 1'316'387'200, one cycle of
    // 883'612'800 s earlier. Only the offset is taken from that moment; the date below still comes
    // from `unixSeconds`.
    if constexpr (sizeof(time_t) < 8) {
        while (probe > INT32_MAX - kMargin) probe -= kCycle;
        while (probe < INT32_MIN + kMargin) probe += kCycle;
    }
    const time_t asked = static_cast<time_t>(probe);
    std::tm local{};
    // If the C library cannot convert the moment, the stamp is in UTC.
    const std::int64_t offset = localtime_r(&asked, &local) ? local.tm_gmtoff : 0;
    using namespace std::chrono;
    // The offset is added first and the sum is read as if it were UTC: 1'700'000'000 with an
    // offset of 3600 gives "20231114T231320".
    const sys_seconds moment{seconds{unixSeconds + offset}};
    // floor, not a cast, which would round towards zero: one second before 1970 must fall on 31
    // December 1969 and leave a positive time of day.
    const sys_days day = floor<days>(moment);
    const year_month_day date{day};
    const hh_mm_ss time{moment - day};
    std::array<char, 48> stamp{};
    std::snprintf(stamp.data(), stamp.size(), "%04d%02u%02uT%02d%02d%02d", int(date.year()),
                  unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                  int(time.minutes().count()), int(time.seconds().count()));
    return stamp.data();
}

// Tries `base`, then "base-2" up to "base-999", and gives an empty path when none is free.
std::filesystem::path freeName(const std::string& base) {
    for (int n = 1; n < 1000; ++n) {
        std::string candidate = n == 1 ? base : base + "-" + std::to_string(n);
        struct stat st {};
        // lstat makes a link to nothing count as taken. Any error but ENOENT leaves it open
        // whether the name is free, so that name is passed over.
        if (::lstat(candidate.c_str(), &st) != 0 && errno == ENOENT) return candidate;
    }
    return {};
}

SetAside moveToFreeName(const std::filesystem::path& path, const std::string& base,
                        const Ops& ops) {
    ++gChanges;
    const System sys(ops);
    SetAside result;
    result.to = freeName(base);
    if (result.to.empty()) {
        result.status = Status::failure("cannot move it aside", EEXIST);
        return result;
    }
    if (sys.rename(path.c_str(), result.to.c_str()) != 0) {
        result.status = Status::failure("cannot move it aside", errno);
        return result;
    }
    // As in replaceFile, a failed status with `moved` set means that the file has its new name and
    // only the folder's sync failed.
    result.moved = true;
    result.status = syncFolder(folderOf(path), ops);
    return result;
}

// "save.ini" becomes "save.ini.unreadable-20231114T231320" in the same folder; a second one within
// the same second gets "-2" at its end.
SetAside setAside(const std::filesystem::path& path, const Ops& ops) {
    const System sys(ops);
    return moveToFreeName(
        path, path.string() + std::string(kAsideMark) + localStamp(sys.nowNs() / 1'000'000'000),
        ops);
}

// [SECTION] The data folder's lock

FolderLock FolderLock::take(const std::filesystem::path& folder) {
    FolderLock lock;
    lock.folder_ = folder;
    if (Status made = makeFolders(folder); !made) {
        // A read-only parent: the folder may still be there to be read.
        if (::access(folder.c_str(), F_OK) != 0) {
            lock.error_ = std::move(made);
            return lock;
        }
    }
    const std::filesystem::path file = folder / std::string(kFileName);
    // A copy that releases the lock removes its file; a lock taken on a file that was removed
    // meanwhile is on no path, so it is taken again on the file that is there now.
    for (int attempt = 0; attempt < 10; ++attempt) {
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        // Tells whether the descriptor is the lock file or the folder itself. Only a lock file is
        // checked for its type, compared with its path, and removed by release.
        bool onFile = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
            // Cannot be created or written here: a lock file left earlier, or the folder itself.
            fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
            onFile = fd >= 0;
            // flock needs no write access and works on a folder as well, so a read-only data
            // folder can still be locked.
            if (fd < 0) fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (fd < 0) {
            lock.error_ = Status::failure("cannot lock the data folder " + folder.string(), errno);
            return lock;
        }
        struct stat mine {};
        if (::fstat(fd, &mine) != 0 || (onFile && !S_ISREG(mine.st_mode))) {
            lock.error_ = Status::failure("cannot lock the data folder " + folder.string(),
                                          onFile ? EINVAL : errno);
            ::close(fd);
            return lock;
        }
        // Does not wait. The lock belongs to this opening of the file, so a second take on the
        // same lock file within this process is Busy too.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK || error == EAGAIN) {
                lock.outcome_ = Outcome::Busy;
                return lock;
            }
            lock.error_ = Status::failure("cannot lock the data folder " + folder.string(), error);
            return lock;
        }
        struct stat there {};
        // Say A holds inode 10 and B has it open. A removes the file and lets go, B locks inode
        // 10, and C makes and locks inode 11. Both would think they hold the folder; B sees 11 at
        // the path, not 10, and tries again.
        if (onFile && (::lstat(file.c_str(), &there) != 0 || there.st_ino != mine.st_ino ||
                       there.st_dev != mine.st_dev)) {
            ::close(fd);
            continue;
        }
        lock.fd_ = fd;
        lock.onFile_ = onFile;
        lock.outcome_ = Outcome::Held;
        // Done only now that the folder is held, since the sweep would otherwise delete the
        // temporary that another running copy is writing.
        makePrivate(folder);
        removeStaleTemporaries(folder);
        return lock;
    }
    // Ten times in a row the file was replaced between the open and the lock.
    lock.error_ = Status::failure("cannot lock the data folder " + folder.string(), EAGAIN);
    return lock;
}

std::string FolderLock::busyLine() const {
    return "Vantor Chest Workout is already running with the data folder " + folder_.string();
}

void FolderLock::release() {
    // Makes a second call, and the destructor after an explicit release or a move, do nothing.
    if (fd_ < 0) return;
    // Removed while still held, so that no other copy can be holding this very file.
    if (onFile_) ::unlink((folder_ / std::string(kFileName)).c_str());
    ::close(fd_);
    fd_ = -1;
    outcome_ = Outcome::Unavailable;
}

FolderLock::~FolderLock() {
    release();
}

FolderLock::FolderLock(FolderLock&& other) noexcept
    : outcome_(other.outcome_),
      error_(std::move(other.error_)),
      folder_(std::move(other.folder_)),
      fd_(other.fd_),
      onFile_(other.onFile_) {
    // Without this the moved-from object's destructor would remove the lock file and close the
    // descriptor that now belongs to this one.
    other.fd_ = -1;
    other.outcome_ = Outcome::Unavailable;
}

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
    // On a self-assignment, release would let go of the very lock that is to be kept.
    if (this != &other) {
        // The lock held until now is let go first; its descriptor would otherwise be overwritten
        // and stay locked for the life of the process.
        release();
        outcome_ = other.outcome_;
        error_ = std::move(other.error_);
        folder_ = std::move(other.folder_);
        fd_ = other.fd_;
        onFile_ = other.onFile_;
        other.fd_ = -1;
        other.outcome_ = Outcome::Unavailable;
    }
    return *this;
}

// [SECTION] Locks shared between processes

FileLock FileLock::take(const std::filesystem::path& file, std::chrono::milliseconds patience) {
    // Unlike the folder's lock, this file stays in place after release, so a descriptor opened
    // here need not be compared with the path again.
    FileLock lock;
    (void)makeFolders(folderOf(file));
    const int fd =
        ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        lock.error_ = Status::failure("cannot open the lock " + file.string(), errno);
        return lock;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        lock.error_ = Status::failure("cannot open the lock " + file.string(), EINVAL);
        ::close(fd);
        return lock;
    }
#ifdef F_OFD_SETLK
    // A steady clock, so setting the computer's time neither lengthens nor shortens the wait.
    const auto until = std::chrono::steady_clock::now() + patience;
    while (true) {
        // Start and length are left at 0, which covers the file to its end however it grows; the
        // process id must be 0 for this kind of lock.
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        // The lock belongs to this open file, not to the process, so two threads exclude each
        // other as well, and closing some other descriptor of the file does not drop it.
        if (::fcntl(fd, F_OFD_SETLK, &whole) == 0) break;
        const int error = errno;
        if (error != EAGAIN && error != EACCES && error != EINTR) {
            lock.error_ = Status::failure("cannot take the lock " + file.string(), error);
            ::close(fd);
            return lock;
        }
        // Looked at after a try, so a patience of zero still gets one attempt.
        if (std::chrono::steady_clock::now() >= until) {
            lock.outcome_ = Outcome::Busy;
            ::close(fd);
            return lock;
        }
        // Held for a read-modify-write of a small file: a few milliseconds.
        const timespec pause{0, 2'000'000};
        ::nanosleep(&pause, nullptr);
    }
#else
    (void)patience;
#endif
    lock.fd_ = fd;
    lock.outcome_ = Outcome::Held;
    return lock;
}

bool FileLock::heldElsewhere(const std::filesystem::path& file) {
#ifdef F_OFD_GETLK
    // Opened without O_CREAT, so asking leaves no file behind; a file that is missing or cannot be
    // opened counts as not held.
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // The kernel answers whether this lock could be placed: it writes F_UNLCK if so, else the
    // details of the lock in the way. The descriptor is new, so a FileLock held by this same
    // process counts as held too. The answer is true only for the moment of asking.
    const bool held = ::fcntl(fd, F_OFD_GETLK, &whole) == 0 && whole.l_type != F_UNLCK;
    ::close(fd);
    return held;
#else
    (void)file;
    return false;
#endif
}

void FileLock::release() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the last descriptor of its open file
    fd_ = -1;
    outcome_ = Outcome::Unavailable;
}

FileLock::~FileLock() {
    release();
}

FileLock::FileLock(FileLock&& other) noexcept
    : outcome_(other.outcome_), error_(std::move(other.error_)), fd_(other.fd_) {
    // Leaves the other object with nothing to close, so the lock has one owner.
    other.fd_ = -1;
    other.outcome_ = Outcome::Unavailable;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        outcome_ = other.outcome_;
        error_ = std::move(other.error_);
        fd_ = other.fd_;
        other.fd_ = -1;
        other.outcome_ = Outcome::Unavailable;
    }
    return *this;
}

// A folder chosen by the caller wins, then XDG_DATA_HOME, then HOME; a variable set to nothing
// counts as unset. With only HOME=/home/me it gives "/home/me/.local/share/Vantor/ChestWorkout".
// The folder is not made here, and an empty path comes with `error` filled.
std::filesystem::path dataFolder(const std::filesystem::path& chosen, std::string& error) {
    if (!chosen.empty()) return chosen;
    std::filesystem::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && *data != '\0') {
        base = data;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        base = std::filesystem::path(home) / ".local" / "share";
    } else {
        error = "neither XDG_DATA_HOME nor HOME is set";
        return {};
    }
    return base / "Vantor" / "ChestWorkout";
}

}  // namespace vantor::files
