// Private files of the data folder: whole-file replacement that a crash cannot tear, and
// appending one line. Both leave the file readable by the user only (0600).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vantor::sdl {

// Replaces `path` with `text`: written to a temporary file in the same folder, synced, renamed
// over `path`, and the folder synced. On failure `path` keeps its old content, the temporary
// file is removed and `error` says why.
bool replaceFile(const std::filesystem::path& path, std::string_view text, std::string& error);

// Removes temporary files a crash left behind by replaceFile(path, ...).
void removeStaleTemporaries(const std::filesystem::path& path);

// Appends `line` (which carries its own newline) to `path` in one write, creating the file 0600.
bool appendLine(const std::filesystem::path& path, std::string_view line, std::string& error);

// Reads a whole file of at most `limit` bytes; false when it is missing, unreadable or larger.
bool readFile(const std::filesystem::path& path, std::size_t limit, std::string& out);

}  // namespace vantor::sdl
