/*
 * Gives tests system calls that fail on demand: faultyOps hands out a write and an fsync that look
 * at the global flags on each call, so a test can switch a fault on and off while a book is using
 * them.
 */
#include "support.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace vantor::shared {

int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

bool gDiskFull = false;
bool gFolderSyncFails = false;

namespace {

ssize_t fullDiskWrite(int fd, const void* data, std::size_t size) {
    if (!gDiskFull) return ::write(fd, data, size);
    static bool half = false;
    // Calls alternate while the disk is full: of 100 bytes the first call writes 50, the next
    // fails with ENOSPC. The toggle keeps its state between tests.
    half = !half;
    if (half) return ::write(fd, data, std::max<std::size_t>(1, size / 2));
    errno = ENOSPC;
    return -1;
}

int folderSync(int fd) {
    struct stat st {};
    if (gFolderSyncFails && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}

}  // namespace

files::Ops faultyOps() {
    files::Ops ops;
    ops.write = &fullDiskWrite;
    ops.fsync = &folderSync;
    return ops;
}

}  // namespace vantor::shared
