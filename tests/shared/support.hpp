// What the tests of the shared backend layer have in common: a log that keeps its lines, a
// file's mode, and the faults they inject into the files' system calls.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.hpp"
#include "files/files.hpp"

namespace vantor::shared {

struct CaptureLog final : Log {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

int modeOf(const std::filesystem::path& path);

// Fault hooks: a full disk that lets half of a write through first, and a folder whose sync
// fails with EIO.
extern bool gDiskFull;
extern bool gFolderSyncFails;
files::Ops faultyOps();

}  // namespace vantor::shared
