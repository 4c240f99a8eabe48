// Small helpers shared by the test programs.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace vantor::test {

// The whole seconds of the system clock the app reads (CLOCK_REALTIME). time() may read a
// coarser clock, which can still be in the last second for a few milliseconds after a new one
// began, so a bound taken with it can fall short of a reading taken just before.
inline std::time_t systemSecondsNow() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec;
}

// A new empty folder in the system's temporary folder ($TMPDIR), owned by this object: it is
// removed, with everything in it, when the object ends, but only by the process that made it,
// so a forked child that ends never takes its parent's folders with it.
class TempDir {
  public:
    explicit TempDir(const std::string& tag) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("vantor-" + tag + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = pattern;
        // Open to every user for the way in (mkdtemp makes it 0700), so that tests which run a
        // part as an unprivileged user reach what they make inside.
        std::filesystem::permissions(
            path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                       std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                       std::filesystem::perms::others_exec);
    }
    ~TempDir() { release(); }
    TempDir(TempDir&& other) noexcept
        : path_(std::exchange(other.path_, {})), owner_(other.owner_) {}
    TempDir& operator=(TempDir&& other) noexcept {
        if (this != &other) {
            release();
            path_ = std::exchange(other.path_, {});
            owner_ = other.owner_;
        }
        return *this;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    void release() {
        if (path_.empty() || ::getpid() != owner_) return;
        // The tests change folder modes: make every folder in it removable first.
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(
                 path_, std::filesystem::directory_options::skip_permission_denied, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            if (it->is_directory(ec) && !it->is_symlink(ec)) {
                std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                             std::filesystem::perm_options::add, ec);
            }
        }
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
        path_.clear();
    }

    std::filesystem::path path_;
    pid_t owner_ = ::getpid();
};

// A new empty folder that lives until the test program ends; then the process that made it
// removes it (see TempDir). For a folder that should go with its fixture, hold a TempDir.
inline std::filesystem::path freshDir(const std::string& tag) {
    static std::vector<TempDir> kept;
    kept.emplace_back(tag);
    return kept.back().path();
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

inline void writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A fresh data folder whose save file holds `text` (no save file when `text` is empty), for a
// simulator to launch on; a SimFixture given it owns it.
inline TempDir folderWith(const std::string& tag, const std::string& text) {
    TempDir dir(tag);
    if (!text.empty()) writeFile(dir.path() / "savedata.ini", text);
    return dir;
}

}  // namespace vantor::test
