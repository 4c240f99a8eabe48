// The app's private files, one rule for each step: replacing a whole file so that a crash cannot
// tear it, appending a line, reading a whole file, the private folder they live in and the
// temporaries a crash leaves behind. The save store, the reminders, the outbox and the asset
// loader all go through here. Files are private to the user (0600), folders too (0700).
//
// Replacement writes the new text to "<file>.tmp-XXXXXX" in the same folder, loops over short
// writes, syncs it, checks its close, renames it over the file and syncs the folder. Until the
// rename the old file is whole; after it the new one is. A failed fsync is final: the attempt
// ends there, since trying again could report success over pages the kernel already dropped.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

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
// missing, so a data folder removed while the app runs is made again by the next save.
Replaced replaceFile(const std::filesystem::path& path, std::string_view text, const Ops& ops = {});

// Appends `line` (which carries its own newline) to `path`, creating the file 0600; synced
// before it returns. When the file does not end in a newline, one goes first. A failed append
// is cut back to the old length, so the file never keeps half a line.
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
FileRead readWhole(const std::filesystem::path& path, std::size_t limit);

// Creates every missing folder on the way to `folder` 0700; existing ones are left as they are.
Status makeFolders(const std::filesystem::path& folder);

// Syncs the folder itself, so that a rename or removal in it is on disk.
Status syncFolder(const std::filesystem::path& folder, const Ops& ops = {});

// Removes, in `folder`, the temporaries that crashed replacements left: regular files named
// "<file>.tmp-XXXXXX", and "<file>.ini.tmpXXXXXX" as earlier versions of the save store named
// them. A temporary that never reached its rename holds nothing the file lacks.
void removeStaleTemporaries(const std::filesystem::path& folder);

}  // namespace vantor::files
