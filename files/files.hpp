// The app's private files, one rule for each step: replacing a whole file so that a crash cannot
// tear it, appending a line, reading a whole file, finding what stands at a file's path and
// setting aside what is no file of ours, the data folder's lock and the temporaries a crash
// leaves behind. The save store, the reminders, the outbox and the asset loader all go through
// here. Files are private to the user (0600), folders too (0700).
//
// Replacement writes the new text to "<file>.tmp-XXXXXX" in the same folder, loops over short
// writes, syncs it, checks its close, renames it over the file and syncs the folder. Until the
// rename the old file is whole; after it the new one is. A failed fsync is final: the attempt
// ends there, since trying again could report success over pages the kernel already dropped.
//
// Every file is opened with O_NONBLOCK and O_CLOEXEC and checked with fstat to be a regular file
// before it is read or appended to, so that a FIFO or a device in a file's place cannot stall
// the app.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::files {

// The system calls the functions below make, replaceable so that tests can make any of them
// fail or stand in for a file system with coarse times. A null member is the POSIX call.
struct Ops {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
    int (*fsync)(int fd) = nullptr;  // for the temporary file and for the folder
    int (*close)(int fd) = nullptr;
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*stat)(const char* path, struct stat* info) = nullptr;
    std::int64_t (*nowNs)() = nullptr;  // the real-time clock, in nanoseconds
    // Every file opened: read, appended to, or a new temporary (O_CREAT | O_EXCL).
    int (*open)(const char* path, int flags, mode_t mode) = nullptr;
    ssize_t (*read)(int fd, void* data, std::size_t size) = nullptr;
    int (*fstat)(int fd, struct stat* info) = nullptr;
};

// The POSIX calls behind a possibly partial Ops.
struct System {
    explicit System(const Ops& ops = {});
    ssize_t write(int fd, const void* data, std::size_t size) const;
    int fsync(int fd) const;
    int close(int fd) const;
    int rename(const char* from, const char* to) const;
    int stat(const char* path, struct stat* info) const;
    std::int64_t nowNs() const;
    int open(const char* path, int flags, mode_t mode = 0) const;
    ssize_t read(int fd, void* data, std::size_t size) const;
    int fstat(int fd, struct stat* info) const;
    Ops ops;
};

// How an operation ended: success, or the step that failed and the errno it failed with.
struct Status {
    bool ok = true;
    std::string step;  // e.g. "write failed", "cannot create a temporary file"
    int error = 0;

    static Status failure(std::string step, int error) { return {false, std::move(step), error}; }
    explicit operator bool() const { return ok; }
    // "write failed: No space left on device"
    std::string message() const;
};

// Errors that say nothing about the file itself and may be gone at the next try: EIO, EMFILE,
// ENFILE, ENOMEM, EINTR, EAGAIN, and ENOBUFS, ENOLCK, ESTALE, ETIMEDOUT, EBUSY, ENOTDIR (a folder
// on the way is, for now, something else). A file that fails so is neither used nor replaced.
bool isTransient(int error);

// The outcome of a replacement. `inPlace` is true once the rename happened: the file holds the
// new text even when a later step (the folder's sync) failed. `device` and `inode` name the file
// written.
struct Replaced {
    Status status;
    bool inPlace = false;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// Replaces `path` with `text` crash-safely (above). The folder is created (0700) when it is
// missing, so a data folder removed while the app runs is made again by the next save. `path`
// must name a regular file or nothing: a symbolic link would be replaced, not followed (find()
// gives the file a link leads to).
Replaced replaceFile(const std::filesystem::path& path, std::string_view text, const Ops& ops = {});

// Appends `line` (which carries its own newline) to `path`, creating the file 0600; synced
// before it returns. When the file does not end in a newline, one goes first. A failed append
// is cut back to the old length, so the file never keeps half a line. The folder is created
// (0700) when it is missing. Step "not a regular file" when something else stands there.
Status appendLine(const std::filesystem::path& path, std::string_view line, const Ops& ops = {});

enum class ReadOutcome {
    Read,        // `text` holds the whole file
    Missing,     // no such file (or a folder on the way is missing)
    NotRegular,  // a folder, FIFO, device or socket stands in the file's place
    TooLarge,    // larger than the limit
    Failed,      // open or read failed otherwise; `error` says why
    Unsteady,    // the file kept changing while it was read; `text` is one of its readings
};

struct FileRead {
    ReadOutcome outcome = ReadOutcome::Missing;
    int error = 0;
    std::string text;
    struct stat info {};  // of the file read (Read, TooLarge, Unsteady)
};

// Reads a whole regular file of at most `limit` bytes. It is opened without blocking (a FIFO in
// its place cannot stall the read) and checked to be a regular file before anything is read; a
// file that changes while it is read is read again, up to three times.
FileRead readWhole(const std::filesystem::path& path, std::size_t limit, const Ops& ops = {});

// What a private file's path holds, for a reader that must never destroy what it cannot read.
struct Found {
    enum class State {
        Read,       // `text` is the file's content, `info` its stat
        Missing,    // there is no file: start afresh
        Transient,  // it could not be read now (isTransient): use nothing, replace nothing
        Unusable,   // something stands there that is no file of ours: set it aside (`why`)
    };
    State state = State::Missing;
    // The file to read and replace: the path itself, or the regular file a symbolic link at the
    // path leads to (so that a replacement keeps the link and reaches its target).
    std::filesystem::path target;
    std::string text;
    struct stat info {};
    bool unsteady = false;  // Read, but the file kept changing: `text` is one reading of it
    int error = 0;
    std::string why;  // "not a regular file", "a link to nothing", "Permission denied", ...
};

// Finds and reads the file at `path` (at most `limit` bytes; larger is Unusable). A symbolic
// link is followed to its end; a link to nothing or to something other than a regular file is
// Unusable, as are a FIFO, folder or device, and a file that cannot be opened for lack of
// permission.
Found find(const std::filesystem::path& path, std::size_t limit, const Ops& ops = {});

// Where replacing `path` must write: `path` itself, or the regular file a symbolic link there
// leads to. Missing when nothing is there; Unusable and Transient as for find().
Found replacementTarget(const std::filesystem::path& path);

// Moves what stands at `path` (a file, folder, FIFO or link) aside to
// "<path>.unreadable-YYYYMMDDTHHMMSS" (local time; "-2", "-3", ... added when that name is
// taken) in the same folder, where it stays; it is never deleted. `moved` is true once the
// rename happened, even when the folder's sync after it failed (`status` says so).
struct SetAside {
    Status status;
    bool moved = false;
    std::filesystem::path to;
};
SetAside setAside(const std::filesystem::path& path, const Ops& ops = {});

// The first of `base`, "<base>-2", "<base>-3", ... "<base>-999" at which nothing stands (not even
// a link to nothing); empty when all are taken. The caller holds the folder, so that the name is
// still free when it is used.
std::filesystem::path freeName(const std::string& base);

// Moves what stands at `path` to freeName(`base`), in the same folder, never over anything;
// `moved` as for setAside().
SetAside moveToFreeName(const std::filesystem::path& path, const std::string& base,
                        const Ops& ops = {});

// "YYYYMMDDTHHMMSS", the local time of a moment in seconds since 1970 (UTC), right for every
// moment a 64-bit count holds in every build, also where time_t has 32 bits.
std::string localStamp(std::int64_t unixSeconds);

// Removes what stands at `path` (a link itself, not what it leads to) and syncs the folder.
// `removed` is true once it is gone, even when the folder's sync failed (`status` says so); a
// missing file is no error and removes nothing.
struct Removed {
    Status status;
    bool removed = false;
};
Removed removeFile(const std::filesystem::path& path, const Ops& ops = {});

// Creates every missing folder on the way to `folder` 0700; existing ones are left as they are.
Status makeFolders(const std::filesystem::path& folder);

// Syncs the folder itself, so that a rename or removal in it is on disk.
Status syncFolder(const std::filesystem::path& folder, const Ops& ops = {});

// Whether this process may create files in `folder`: false on a read-only file system, without
// write permission, or when something other than a folder stands there. A folder that does not
// exist yet counts as writable (the first save creates it).
bool canWriteIn(const std::filesystem::path& folder);

// How many changes this process has set out to make to files (replaceFile, appendLine,
// removeFile, setAside), so that a backend which copies the data folder elsewhere (the browser's
// IndexedDB) knows when to, without looking at the files.
std::uint64_t changesMade();

// The data folder of the desktop app and of its command line: `chosen` (the --data-dir given)
// when it is not empty, else $XDG_DATA_HOME/Vantor/ChestWorkout (an empty XDG_DATA_HOME counts
// as unset: SDL would put that folder at the root of the file system), else
// $HOME/.local/share/Vantor/ChestWorkout. Nothing is created. Empty, with `error` set ("neither
// XDG_DATA_HOME nor HOME is set"), when there is none.
std::filesystem::path dataFolder(const std::filesystem::path& chosen, std::string& error);

// One running app per data folder: an advisory lock (flock) on the file "lock" in the folder,
// held while this object lives. In a folder where that file cannot be created (a read-only
// one) the folder itself is locked instead. Taking it creates the folder (0700) when missing
// and, once the lock is held, makes the folder private and removes the temporaries of crashed
// replacements, which only the holder may do: a temporary in a folder someone else holds may
// be in the middle of its rename. A copy that finds the lock taken changes nothing.
class FolderLock {
  public:
    enum class Outcome {
        Held,         // this process holds the folder
        Busy,         // another running copy holds it
        Unavailable,  // the folder cannot be had (`error` says why); nothing is held
    };
    static constexpr std::string_view kFileName = "lock";

    FolderLock() = default;
    static FolderLock take(const std::filesystem::path& folder);
    ~FolderLock();
    FolderLock(FolderLock&& other) noexcept;
    FolderLock& operator=(FolderLock&& other) noexcept;
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::Held; }
    const Status& error() const { return error_; }
    const std::filesystem::path& folder() const { return folder_; }
    // The one line a second launch prints: "... is already running with the data folder DIR".
    std::string busyLine() const;

  private:
    void release();

    Outcome outcome_ = Outcome::Unavailable;
    Status error_;
    std::filesystem::path folder_;
    int fd_ = -1;
    bool onFile_ = false;  // the lock is on the lock file (removed at release), not the folder
};

// A lock on a file that more than one process of the app takes: the short one around each
// read-modify-write of a file that the app and the reminder waiter both change, and the one a
// reminder waiter holds for as long as it runs. It is an open file description lock (fcntl
// F_OFD_SETLK on the whole file), so two holders in one process exclude each other as two
// processes do, and another process can ask whether it is held without taking it. The file is
// created 0600 (its folder 0700) and never removed: every holder must lock the same file. In the
// browser's build the lock only pretends, as the page holds the profile's Web Lock.
class FileLock {
  public:
    enum class Outcome {
        Held,         // this object holds it
        Busy,         // another holder kept it for longer than the patience given
        Unavailable,  // the file cannot be had (a read-only folder): `error` says why
    };

    FileLock() = default;
    // Takes the lock on `file`, waiting up to `patience` while another holds it (0: no wait).
    static FileLock take(const std::filesystem::path& file, std::chrono::milliseconds patience);
    // Whether someone else (another process, or another FileLock here) holds the lock on `file`
    // now. Takes nothing; false when there is no such file.
    static bool heldElsewhere(const std::filesystem::path& file);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    Outcome outcome() const { return outcome_; }
    bool held() const { return outcome_ == Outcome::Held; }
    const Status& error() const { return error_; }

  private:
    void release();

    Outcome outcome_ = Outcome::Unavailable;
    Status error_;
    int fd_ = -1;
};

}  // namespace vantor::files
