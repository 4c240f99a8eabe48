// Where the window app finds its assets (images/ and labels.tsv). An installed program finds them
// at a fixed place relative to its own folder (bin/ -> share/vantor-chest-workout/), so an
// install works under any prefix and can be moved; a program run from its build tree finds the
// source tree's assets/ instead. A program anywhere else never reads the source tree, so an
// install that lacks its assets shows it (placeholders and log lines) instead of borrowing them.
#pragma once

#include <filesystem>

namespace vantor::sdl {

// The asset folder of an installed program, relative to the program's folder.
std::filesystem::path installedAssetsRelative();

// True when `dir` holds what the renderer reads: an images/ folder and labels.tsv.
bool holdsAssets(const std::filesystem::path& dir);

// The asset folder for a program in `programDir`: the installed one beside it when that holds
// assets; else `sourceAssets` when `programDir` is inside `buildTree` or unknown (empty); else the
// installed one all the same.
std::filesystem::path assetDirFor(const std::filesystem::path& programDir,
                                  const std::filesystem::path& buildTree,
                                  const std::filesystem::path& sourceAssets);

// The running program's asset folder: assetDirFor(the program's own folder as the system reports
// it, with symbolic links resolved; the build tree and source assets this library was built with).
std::filesystem::path assetDir();

}  // namespace vantor::sdl
