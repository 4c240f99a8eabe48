// The preferences file: read leniently, what is no file of ours set aside, writes that keep what
// this version does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "save/preferences.hpp"
#include "test_support.hpp"

namespace {

namespace fs = std::filesystem;
namespace prefs = vantor::prefs;
using vantor::test::readFile;
using vantor::test::TempDir;
using vantor::test::writeFile;

// The names in `folder` that start with the preferences file's set-aside prefix.
std::vector<std::string> setAside(const fs::path& folder) {
    std::vector<std::string> out;
    // The prefix is the file name plus ".unreadable-"; whatever follows it is not checked, so the
    // tests don't depend on how the rest of the name is formed.
    const std::string prefix = std::string(prefs::kFileName) + ".unreadable-";
    // The iteration order is unspecified and folders are listed as well as files, so callers check
    // the size before they use an element.
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(prefix)) out.push_back(name);
    }
    return out;
}

// Columns: the case's name, what the file holds, the two switches read from it, whether it is
// set aside as no file of ours (then every default applies).
struct ReadCase {
    std::string name;
    // Raw bytes, not necessarily valid UTF-8 or JSON.
    std::string text;
    bool restCues;
    bool reminders;
    bool setAside;
};

class PreferencesRead : public testing::TestWithParam<ReadCase> {};

TEST_P(PreferencesRead, IsLenientAndSetsAsideWhatIsNoObject) {
    const ReadCase c = GetParam();
    TempDir dir("prefs");
    const fs::path file = dir.path() / prefs::kFileName;
    writeFile(file, c.text);
    // Each line is copied into a string, because a string_view need not outlive the callback.
    std::vector<std::string> logged;
    const prefs::Preferences read =
        prefs::read(dir.path(), [&](std::string_view line) { logged.emplace_back(line); });
    EXPECT_EQ(read.restCues, c.restCues);
    EXPECT_EQ(read.reminders, c.reminders);
    const auto aside = setAside(dir.path());
    if (c.setAside) {
        // An assertion that ends the test here, since aside[0] below would be out of range on an
        // empty list.
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(readFile(dir.path() / aside[0]), c.text) << "kept as it was";
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(logged.size(), 1u);
    } else {
        // A readable file must also stay byte for byte as it was: reading never rewrites it, even
        // when a value had the wrong type and its default was used.
        EXPECT_TRUE(aside.empty());
        EXPECT_EQ(readFile(file), c.text);
    }
}

// A wrong type costs only that switch, while a text that is not one whole object loses everything:
// "more_after_the_object" says restCues is false, yet reads as true because of the trailing x. The
// names become test names, so they must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, PreferencesRead,
    testing::Values(
        ReadCase{"off", R"({"restCues": false})", false, true, false},
        ReadCase{"on_with_more", R"({"restCues": true, "later": [1, 2]})", true, true, false},
        ReadCase{"reminders_off", R"({"reminders": false, "restCues": true})", true, false, false},
        ReadCase{"reminders_alone_off", R"({"reminders": false})", true, false, false},
        ReadCase{"reminders_text_value", R"({"reminders": "off"})", true, true, false},
        ReadCase{"text_value", R"({"restCues": "off"})", true, true, false},
        ReadCase{"number_value", R"({"restCues": 0, "reminders": 0})", true, true, false},
        ReadCase{"empty_object", "{}", true, true, false},
        ReadCase{"repeated_member_last_counts", R"({"restCues": true, "restCues": false})", false,
                 true, false},
        ReadCase{"torn", R"({"restCues": fal)", true, true, true},
        ReadCase{"more_after_the_object", R"({"restCues": false} x)", true, true, true},
        ReadCase{"empty_file", "", true, true, true},
        ReadCase{"array", "[false]", true, true, true},
        ReadCase{"bare_false", "false", true, true, true},
        ReadCase{"not_utf8", "\xff\xfe{", true, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(Preferences, MissingFileGivesTheDefaultsAndCreatesNothing) {
    TempDir dir("prefs");
    EXPECT_EQ(prefs::read(dir.path(), [](std::string_view) {}), prefs::Preferences{});
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(Preferences, AFolderInItsPlaceIsSetAside) {
    TempDir dir("prefs");
    fs::create_directory(dir.path() / prefs::kFileName);
    // The folder cannot be read as a file, so the default applies; it is then found under the
    // set-aside prefix like a broken file.
    EXPECT_TRUE(prefs::read(dir.path(), [](std::string_view) {}).restCues);
    EXPECT_EQ(setAside(dir.path()).size(), 1u);
}

TEST(Preferences, WriteReadsBackAndKeepsWhatItDoesNotKnow) {
    TempDir dir("prefs");
    const fs::path file = dir.path() / prefs::kFileName;
    const auto quiet = [](std::string_view) {};
    ASSERT_TRUE(prefs::write(dir.path(), {.restCues = false}, quiet));
    EXPECT_FALSE(prefs::read(dir.path(), quiet).restCues);
    // Exactly mode 0600: the owner reads and writes, group and others get nothing.
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);

    writeFile(file, R"({"restCues": false, "later": {"x": 1}})");
    ASSERT_TRUE(prefs::write(dir.path(), {.restCues = true}, quiet));
    EXPECT_TRUE(prefs::read(dir.path(), quiet).restCues);
    // The member comes back without the spaces it had in the file, so the search is for the
    // compact form.
    EXPECT_NE(readFile(file).find(R"("later":{"x":1})"), std::string::npos) << readFile(file);

    // Members are written in byte order of their names at every depth, whatever order the file
    // had them in.
    writeFile(file, R"({"zeta": [{"b": 1, "a": "\u00e9"}], "restCues": false, "Alpha": 1.5})");
    ASSERT_TRUE(prefs::write(dir.path(), {.restCues = true}, quiet));
    EXPECT_EQ(readFile(file),
              "{\"Alpha\":1.5,\"reminders\":true,\"restCues\":true,\"zeta\":[{\"a\":"
              "\"\xc3\xa9\",\"b\":1}]}\n");

    // The two switches are kept apart.
    ASSERT_TRUE(prefs::write(dir.path(), {.restCues = true, .reminders = false}, quiet));
    // The extra parentheses keep the macro from splitting its argument at the comma inside the
    // braces.
    EXPECT_EQ(prefs::read(dir.path(), quiet),
              (prefs::Preferences{.restCues = true, .reminders = false}));
}

TEST(Preferences, WriteOverABrokenFileSetsItAsideFirst) {
    TempDir dir("prefs");
    writeFile(dir.path() / prefs::kFileName, "restCues=off");
    ASSERT_TRUE(prefs::write(dir.path(), {.restCues = false}, [](std::string_view) {}));
    // Reading the newly written file must not set anything aside again, so exactly one is expected
    // below.
    EXPECT_FALSE(prefs::read(dir.path(), [](std::string_view) {}).restCues);
    const auto aside = setAside(dir.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(dir.path() / aside[0]), "restCues=off");
}

}  // namespace
