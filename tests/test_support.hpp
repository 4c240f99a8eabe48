// Small helpers shared by the test programs.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vantor::test {

// A new empty folder under the system's temp folder, unique to this process and call. Made by
// mkdtemp: process ids do not tell programs apart everywhere (under node every wasm program has
// the same one).
inline std::filesystem::path freshDir(const std::string& tag) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("vantor-" + tag + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) return {};
    std::filesystem::permissions(
        pattern, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
    return pattern;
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
// simulator to launch on.
inline std::filesystem::path folderWith(const std::string& tag, const std::string& text) {
    auto dir = freshDir(tag);
    if (!text.empty()) writeFile(dir / "savedata.ini", text);
    return dir;
}

}  // namespace vantor::test
