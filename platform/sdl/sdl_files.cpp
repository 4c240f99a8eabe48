/*
 * Both writers share one path: writeSyncClose sets the mode, writes the bytes and syncs them
 * before success is reported. replaceFile runs it on a temporary file and then renames, appendLine
 * runs it on the target itself, and removeStaleTemporaries depends on the names that replaceFile
 * makes.
 */
#include "platform/sdl/sdl_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace vantor::sdl {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

bool writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A write may take fewer bytes than asked, so the rest goes into the next round.
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

std::string why(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// Makes the open file private, writes all of `text`, syncs it and closes `fd` in every case;
// false with `error` set at the first step that failed.
bool writeSyncClose(int fd, std::string_view text, std::string& error) {
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, text);
    // The reason is taken before close() runs, which could overwrite errno.
    if (!ok) error = why("cannot write");
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = why("cannot sync");
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = why("cannot close");
    }
    return ok;
}

}  // namespace

bool replaceFile(const std::filesystem::path& path, std::string_view text, std::string& error) {
    // mkostemp needs the six X's at the end and fills them in place, hence the writable,
    // null-terminated copy below.
    std::string pattern = path.string() + std::string(kTemporaryMark) + "XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);  // mode 0600
    if (fd < 0) {
        error = why("cannot create a temporary file");
        return false;
    }
    // The sync comes before the rename; otherwise a crash could leave the new name on incomplete
    // data.
    bool ok = writeSyncClose(fd, text, error);
    if (ok && ::rename(name.data(), path.c_str()) != 0) {
        ok = false;
        error = why("cannot rename");
    }
    if (!ok) {
        ::unlink(name.data());
        return false;
    }
    // A bare file name has no parent path, so the current folder stands in.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string prefix = path.filename().string() + std::string(kTemporaryMark);
    std::error_code ec;
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // For "log.txt" the prefix "log.txt.tmp-" has 12 characters, so only names of 18 match.
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
            std::filesystem::remove(entry.path(), ec);
        }
    }
}

bool appendLine(const std::filesystem::path& path, std::string_view line, std::string& error) {
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = why("cannot open");
        return false;
    }
    const bool ok = writeSyncClose(fd, line, error);
    return ok;
}

bool readFile(const std::filesystem::path& path, std::size_t limit, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // On false the caller must ignore `out`: it is untouched here and may be partly filled after a
    // later failure.
    if (fd < 0) return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              static_cast<std::size_t>(info.st_size) <= limit;
    out.clear();
    char buffer[8192];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
        // Checked again while reading, since the file can grow after fstat.
        if (out.size() > limit) ok = false;
    }
    ::close(fd);
    return ok;
}

}  // namespace vantor::sdl
