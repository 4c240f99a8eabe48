#include "platform/sdl/sdl_assets.hpp"

#include <SDL.h>

#include <system_error>

// All three come from the build: the install layout's bin/ -> share/vantor-chest-workout/, the
// build tree and the source tree's assets/.
#ifndef VANTOR_INSTALLED_ASSETS
#define VANTOR_INSTALLED_ASSETS "../share/vantor-chest-workout"
#endif
#ifndef VANTOR_BUILD_TREE
#define VANTOR_BUILD_TREE ""
#endif
#ifndef VANTOR_SOURCE_ASSETS
#define VANTOR_SOURCE_ASSETS "assets"
#endif

namespace vantor::sdl {

namespace {

// True when `path` is `folder` or inside it, both taken with links resolved as far as they exist.
bool inside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    const std::filesystem::path f = std::filesystem::weakly_canonical(folder, ec);
    if (ec) return false;
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty()) continue;  // the empty last element of a folder ending in '/'
        if (pi == p.end() || *pi != *fi) return false;
    }
    return true;
}

}  // namespace

std::filesystem::path installedAssetsRelative() {
    return VANTOR_INSTALLED_ASSETS;
}

bool holdsAssets(const std::filesystem::path& dir) {
    std::error_code ec;
    return std::filesystem::is_directory(dir / "images", ec) &&
           std::filesystem::is_regular_file(dir / "labels.tsv", ec);
}

std::filesystem::path assetDirFor(const std::filesystem::path& programDir,
                                  const std::filesystem::path& buildTree,
                                  const std::filesystem::path& sourceAssets) {
    if (programDir.empty()) return sourceAssets;
    const std::filesystem::path installed =
        (programDir / installedAssetsRelative()).lexically_normal();
    if (holdsAssets(installed)) return installed;
    return inside(programDir, buildTree) ? sourceAssets : installed;
}

std::filesystem::path assetDir() {
    // SDL reads the program's path from the system (/proc/self/exe on Linux); it needs no
    // SDL_Init.
    std::filesystem::path programDir;
    if (char* base = SDL_GetBasePath(); base != nullptr) {
        programDir = base;
        SDL_free(base);
    }
    return assetDirFor(programDir, VANTOR_BUILD_TREE, VANTOR_SOURCE_ASSETS);
}

}  // namespace vantor::sdl
