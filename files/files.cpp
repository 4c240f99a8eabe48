#include "files/files.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace vantor::files {

// [SECTION] System calls

namespace {

std::int64_t realTimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr std::string_view kTemporaryTemplate = ".tmp-XXXXXX";
// What earlier versions of the save store named their temporaries: "<file>.ini.tmpXXXXXX".
constexpr std::string_view kLegacyMark = ".ini.tmp";

// Keeps errno across a cleanup call.
template <class F>
void preservingErrno(F&& f) {
    const int saved = errno;
    f();
    errno = saved;
}

}  // namespace

System::System(const Ops& o) : ops(o) {}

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

std::string Status::message() const {
    if (ok) return "ok";
    std::string out = step;
    if (error != 0) {
        out += ": ";
        out += std::generic_category().message(error);
    }
    return out;
}

// [SECTION] Folders

Status makeFolders(const std::filesystem::path& folder) {
    std::filesystem::path prefix;
    for (const auto& part : folder) {
        prefix /= part;
        if (prefix == prefix.root_path()) continue;
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
            return Status::failure("cannot create the folder " + prefix.string(), errno);
        }
    }
    return {};
}

void removeStaleTemporaries(const std::filesystem::path& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        const auto mark = name.rfind(kTemporaryMark);
        const auto legacy = name.rfind(kLegacyMark);
        const bool ours = mark != std::string_view::npos && mark > 0 &&
                          name.size() == mark + kTemporaryTemplate.size();
        const bool earlier = legacy != std::string_view::npos && legacy > 0 &&
                             name.size() == legacy + kLegacyMark.size() + 6;
        if (!ours && !earlier) continue;
        const std::string path = (folder / std::string(name)).string();
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
    ::closedir(dir);
}

// [SECTION] Writers

namespace {

std::filesystem::path folderOf(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Writes all of `text`, looping over short and interrupted writes.
Status writeAll(const System& sys, int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = sys.write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Status::failure("write failed", errno);
        if (n == 0) return Status::failure("write failed", ENOSPC);
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

}  // namespace

Status syncFolder(const std::filesystem::path& folder, const Ops& ops) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return Status::failure("syncing the folder failed", errno);
    const bool synced = System(ops).fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    return synced ? Status{} : Status::failure("syncing the folder failed", error);
}

Replaced replaceFile(const std::filesystem::path& path, std::string_view text, const Ops& ops) {
    const System sys(ops);
    Replaced result;
    std::string temporary = path.string();
    temporary += kTemporaryTemplate;
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);  // 0600
    if (fd < 0 && errno == ENOENT && makeFolders(folderOf(path))) {
        temporary = path.string();
        temporary += kTemporaryTemplate;
        fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    }
    if (fd < 0) {
        result.status = Status::failure("cannot create a temporary file", errno);
        return result;
    }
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
    if (::fstat(fd, &info) != 0) return fail(Status::failure("stat failed", errno));
    if (sys.fsync(fd) != 0) return fail(Status::failure("fsync failed", errno));
    const int closed = sys.close(fd);
    fd = -1;  // released even when close reports an error
    if (closed != 0) return fail(Status::failure("close failed", errno));
    if (sys.rename(temporary.c_str(), path.c_str()) != 0) {
        return fail(Status::failure("rename failed", errno));
    }
    result.inPlace = true;
    result.device = static_cast<std::uint64_t>(info.st_dev);
    result.inode = static_cast<std::uint64_t>(info.st_ino);
    result.status = syncFolder(folderOf(path), ops);
    return result;
}

Status appendLine(const std::filesystem::path& path, std::string_view line, const Ops& ops) {
    const System sys(ops);
    int fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0 && errno == ENOENT && makeFolders(folderOf(path))) {
        fd = ::open(path.c_str(),
                    O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    }
    if (fd < 0) return Status::failure("cannot open", errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const Status failed = Status::failure("cannot open", errno);
        ::close(fd);
        return failed;
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::failure("not a regular file", EINVAL);
    }
    const off_t oldSize = info.st_size;
    std::string text;
    if (oldSize > 0) {
        char last = '\n';
        if (::pread(fd, &last, 1, oldSize - 1) == 1 && last != '\n') text.push_back('\n');
    }
    text.append(line);
    Status status = writeAll(sys, fd, text);
    if (status && ::fchmod(fd, 0600) != 0)
        status = Status::failure("cannot make it private", errno);
    if (status && sys.fsync(fd) != 0) status = Status::failure("fsync failed", errno);
    if (!status) preservingErrno([&] { (void)::ftruncate(fd, oldSize); });
    if (sys.close(fd) != 0 && status) status = Status::failure("close failed", errno);
    return status;
}

// [SECTION] Reader

FileRead readWhole(const std::filesystem::path& path, std::size_t limit) {
    FileRead result;
    for (int attempt = 0;; ++attempt) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            result.error = errno;
            result.outcome =
                errno == ENOENT || errno == ENOTDIR ? ReadOutcome::Missing : ReadOutcome::Failed;
            return result;
        }
        struct stat before {};
        if (::fstat(fd, &before) != 0) {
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
        if (before.st_size < 0 || static_cast<std::uintmax_t>(before.st_size) > limit) {
            result.outcome = ReadOutcome::TooLarge;
            ::close(fd);
            return result;
        }
        // One byte more than the size, to notice a file that grows meanwhile.
        std::string& text = result.text;
        text.resize(static_cast<std::size_t>(before.st_size) + 1);
        std::size_t got = 0;
        int error = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) error = errno;
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        text.resize(got);
        struct stat after {};
        const bool steady = ::fstat(fd, &after) == 0 && after.st_ino == before.st_ino &&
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
        if (attempt == 2) {
            result.outcome = ReadOutcome::Unsteady;
            result.info = after;
            return result;
        }
    }
}

}  // namespace vantor::files
