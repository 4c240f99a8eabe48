// Where the window app looks for its assets: beside an installed program (bin/ ->
// share/vantor-chest-workout/, the layout `cmake --install` makes), the source tree's assets/
// for a program in the build tree, and never the source tree for a program anywhere else.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sdl/sdl_assets.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

namespace fs = std::filesystem;

// An asset folder as an install makes it; `complete` false leaves out labels.tsv.
void makeAssets(const fs::path& dir, bool complete) {
    fs::create_directories(dir / "images");
    if (complete) test::writeFile(dir / "labels.tsv", "training\t0\tTraining\n");
}

enum class Found { Installed, Source };

struct AssetCase {
    const char* name;
    const char* program;    // the program's folder under the fixture root, ending in '/' as
                            // SDL reports it
    const char* installed;  // the folder whose share/vantor-chest-workout/ is expected
    Found found;
};

class AssetDirTest : public ::testing::TestWithParam<AssetCase> {
  protected:
    static void SetUpTestSuite() {
        root_ = new fs::path(test::freshDir("assets"));
        const fs::path& r = *root_;
        makeAssets(r / "usr/share/vantor-chest-workout", true);
        fs::create_directories(r / "usr/bin");
        fs::create_directories(r / "build/tests");
        makeAssets(r / "build/stage/share/vantor-chest-workout", true);
        fs::create_directories(r / "build/stage/bin");
        makeAssets(r / "build/half/share/vantor-chest-workout", false);
        fs::create_directories(r / "build/half/bin");
        fs::create_directories(r / "build-two/bin");
        fs::create_directories(r / "opt/bin");
        fs::create_directory_symlink(r / "build", r / "link-to-build");
    }
    static void TearDownTestSuite() {
        fs::remove_all(*root_);
        delete root_;
    }
    static fs::path* root_;
};

fs::path* AssetDirTest::root_ = nullptr;

TEST_P(AssetDirTest, PicksTheFolder) {
    const AssetCase& c = GetParam();
    const fs::path& r = *root_;
    const fs::path source = r / "src/assets";
    const fs::path got = assetDirFor(r / c.program, r / "build", source);
    const fs::path want =
        c.found == Found::Source ? source : r / c.installed / "share/vantor-chest-workout";
    EXPECT_EQ(got, want);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AssetDirTest,
    ::testing::Values(
        // name, program folder, installed prefix expected, found
        AssetCase{"installed", "usr/bin/", "usr", Found::Installed},
        AssetCase{"in_the_build_tree", "build/", "", Found::Source},
        AssetCase{"deeper_in_the_build_tree", "build/tests/", "", Found::Source},
        AssetCase{"build_tree_reached_by_a_link", "link-to-build/tests/", "", Found::Source},
        AssetCase{"installed_inside_the_build_tree", "build/stage/bin/", "build/stage",
                  Found::Installed},
        AssetCase{"install_without_labels_in_the_build_tree", "build/half/bin/", "", Found::Source},
        // Outside the build tree a missing install stays missing: the source tree is not read.
        AssetCase{"missing_install", "opt/bin/", "opt", Found::Installed},
        AssetCase{"sibling_named_like_the_build_tree", "build-two/bin/", "build-two",
                  Found::Installed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssetDir, UnknownProgramFolderGivesTheSourceAssets) {
    EXPECT_EQ(assetDirFor("", "/no/build", "/src/assets"), fs::path("/src/assets"));
}

TEST(AssetDir, ThisTestInTheBuildTreeFindsTheSourceAssets) {
    const fs::path dir = assetDir();
    EXPECT_TRUE(holdsAssets(dir)) << dir;
    EXPECT_EQ(fs::canonical(dir),
              fs::canonical(fs::path(VANTOR_TEST_DATA) / ".." / ".." / "assets"));
}

}  // namespace
}  // namespace vantor::sdl
