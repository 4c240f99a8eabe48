// Small helpers shared by the test programs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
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
        // The name's end is drawn from the random device, not made by mkdtemp: the browser
        // build's C library makes it from the clock's nanoseconds and two addresses, which under
        // node stay the same within a millisecond and are alike in every process, so two tests
        // started together were given the same name and the second failed with EEXIST after
        // all its tries.
        std::random_device random;
        for (int attempt = 0; path_.empty(); ++attempt) {
            char end[20];
            std::snprintf(end, sizeof end, "%08x%08x", random(), random());
            const std::filesystem::path p =
                std::filesystem::temp_directory_path() / ("vantor-" + tag + "-" + end);
            if (::mkdir(p.c_str(), 0700) == 0) {
                path_ = p;
            } else if (errno != EEXIST || attempt == 100) {
                throw std::system_error(errno, std::generic_category(), "mkdir " + p.string());
            }
        }
        // Open to every user for the way in (it was made 0700), so that tests which run a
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

// The name of a parameterised test's case (the last part of
// "Calendar/KnownDateTimeTest.ConvertsBothWaysAndPrints/Leap_2028_02_29"), from the values that
// tell it apart, so that a failing case says which it is and `ctest -R` runs it alone. Each part
// is printed (a number's minus sign as "minus", a real as the fewest digits that read back), every
// run of characters other than letters and digits becomes one '_', and the parts are joined
// with '_'. An empty result is "empty".
inline void appendCaseNamePart(std::string& out, const std::string& part) {
    if (!out.empty()) out += '_';
    for (char c : part) {
        const bool word =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word) {
            out += c;
        } else if (!out.empty() && out.back() != '_') {
            out += '_';
        }
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
}

template <typename T>
std::string caseNameText(const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        return value ? "yes" : "no";
    } else if constexpr (std::is_floating_point_v<T>) {
        // The fewest digits that read back (the C++ library of the wasm build has no to_chars
        // for reals).
        for (int digits = 1;; ++digits) {
            std::ostringstream text;
            text.precision(digits);
            text << static_cast<double>(value);
            if (digits >= 17 || std::strtod(text.str().c_str(), nullptr) == value) {
                const std::string out = text.str();
                return out[0] == '-' ? "minus_" + out.substr(1) : out;
            }
        }
    } else if constexpr (std::is_integral_v<T>) {
        return value < 0 ? "minus_" + std::to_string(-static_cast<long long>(value))
                         : std::to_string(value);
    } else {
        std::ostringstream text;
        text << value;
        return text.str();
    }
}

template <typename... Parts>
std::string caseName(const Parts&... parts) {
    std::string out;
    (appendCaseNamePart(out, caseNameText(parts)), ...);
    return out.empty() ? "empty" : out;
}

// The name of a case told apart by a text that may hold anything (blanks, quotes, control
// characters): letters and digits as they are, each other character spelled ("sp", "slash",
// "quote", "lf", ..., else "x" and its code in hex), the pieces joined with '_', so that no two
// texts share a name. The empty text is "empty".
inline std::string textCaseName(const std::string& text) {
    static const std::pair<char, const char*> kSpelled[] = {
        {' ', "sp"},    {'/', "slash"},   {'-', "dash"},  {':', "colon"}, {'.', "dot"},
        {'"', "quote"}, {'\\', "bslash"}, {'\n', "lf"},   {'\r', "cr"},   {'\t', "tab"},
        {'+', "plus"},  {'=', "eq"},      {';', "semi"},  {'#', "hash"},  {'[', "lbr"},
        {']', "rbr"},   {'\0', "nul"},    {',', "comma"}, {'_', "us"},
    };
    std::string out;
    bool inWord = false;
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 && c < 0x80) {
            if (!inWord && !out.empty()) out += '_';
            out += static_cast<char>(c);
            inWord = true;
            continue;
        }
        if (!out.empty()) out += '_';
        inWord = false;
        const char* word = nullptr;
        for (const auto& [ch, spelled] : kSpelled) {
            if (static_cast<unsigned char>(ch) == c) word = spelled;
        }
        if (word != nullptr) {
            out += word;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            out += 'x';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out.empty() ? "empty" : out;
}

}  // namespace vantor::test
