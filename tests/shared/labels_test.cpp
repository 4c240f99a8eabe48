// labels.tsv as every build reads it: which lines are labels and which are refused, and the
// table a whole file gives.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "platform/shared/labels.hpp"

namespace vantor::shared {
namespace {

// Checks the label parser at two levels: one tab-separated line through parseLabelLine, then a
// whole text through parseLabels and on to labelsJson. A case carries its line with either the
// label it must give or an empty optional, and a single parameterized test turns that into accept
// or refuse. The table test covers what only shows between lines: skipping, counting, replacing,
// and line endings.
struct LineCase {
    const char* name;
    const char* line;
    std::optional<Label> label;  // empty: refused
    // Compared only for accepted lines, so refused rows leave it at 0 whatever their frame field
    // says.
    int frame = 0;
};

Label white(const char* text, int size) {
    return Label{text, size, LabelColour{255, 255, 255}};
}

class LabelLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LabelLineTest, IsALabelOnlyWithinTheRules) {
    const LineCase& c = GetParam();
    const auto parsed = parseLabelLine(c.line);
    // Leaves before the comparisons below, which dereference the empty label.
    if (!c.label) {
        EXPECT_FALSE(parsed) << "accepted: " << c.line;
        return;
    }
    ASSERT_TRUE(parsed) << "refused: " << c.line;
    // Accepted rows all use the name training, so only the frame varies in the expected key.
    EXPECT_EQ(parsed->first, (LabelKey{"training", c.frame}));
    EXPECT_EQ(parsed->second, *c.label);
}

// Most refused rows break one rule in an otherwise good line, so a failure points at that rule.
// ColourWithoutHash has seven characters, just like #ffffff, so a length check alone would let it
// through.
INSTANTIATE_TEST_SUITE_P(
    Lines, LabelLineTest,
    ::testing::Values(
        LineCase{"Plain", "training\t0\tTraining\t32\t#ffffff", white("Training", 32)},
        LineCase{"UpperCaseColour", "training\t0\tGo\t32\t#A0b1C2",
                 Label{"Go", 32, LabelColour{0xa0, 0xb1, 0xc2}}},
        LineCase{"SizeAtTheLowerBound", "training\t0\tGo\t4\t#ffffff", white("Go", 4)},
        LineCase{"SizeAtTheUpperBound", "training\t0\tGo\t200\t#ffffff", white("Go", 200)},
        LineCase{"LaterFrame", "training\t3\tGo\t30\t#ffffff", white("Go", 30), 3},
        LineCase{"TextWithBlanksAndUtf8", "training\t0\tNächste Stufe\t30\t#ffffff",
                 white("Nächste Stufe", 30)},
        LineCase{"SizeBelowTheBound", "training\t0\tGo\t3\t#ffffff", std::nullopt},
        LineCase{"SizeAboveTheBound", "training\t0\tGo\t300\t#ffffff", std::nullopt},
        LineCase{"SizeWithASign", "training\t0\tGo\t+30\t#ffffff", std::nullopt},
        LineCase{"SizeNotWhole", "training\t0\tGo\t30.5\t#ffffff", std::nullopt},
        LineCase{"SizeBeyondInt", "training\t0\tGo\t99999999999\t#ffffff", std::nullopt},
        LineCase{"ColourByName", "training\t0\tGo\t30\tred", std::nullopt},
        LineCase{"ColourShort", "training\t0\tGo\t30\t#fff", std::nullopt},
        LineCase{"ColourWithAlpha", "training\t0\tGo\t30\t#ffffffff", std::nullopt},
        LineCase{"ColourNotHex", "training\t0\tGo\t30\t#ffffgg", std::nullopt},
        LineCase{"ColourWithoutHash", "training\t0\tGo\t30\tffffff0", std::nullopt},
        LineCase{"NegativeFrame", "training\t-1\tGo\t30\t#ffffff", std::nullopt},
        LineCase{"FrameNotANumber", "training\tx\tGo\t30\t#ffffff", std::nullopt},
        LineCase{"NameWithASlash", "../training\t0\tGo\t30\t#ffffff", std::nullopt},
        LineCase{"NameEmpty", "\t0\tGo\t30\t#ffffff", std::nullopt},
        LineCase{"NameTooLong",
                 "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
                 "\t0\tGo\t30\t#ffffff",
                 std::nullopt},
        LineCase{"TextEmpty", "training\t0\t\t30\t#ffffff", std::nullopt},
        LineCase{"FourFields", "training\t0\tGo\t30", std::nullopt},
        LineCase{"SixFields", "training\t0\tGo\t30\t#ffffff\textra", std::nullopt},
        LineCase{"BlanksForTabs", "training 0 Go 30 #ffffff", std::nullopt}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(LabelTableTest, KeepsLabelsSkipsCommentsAndCountsRefusedLines) {
    const LabelTable table = parseLabels(
        "# name\tframe\tlabel\tsize\tcolour\r\n"
        "training\t0\tTraining\t32\t#ffffff\r\n"
        "\n"
        "record\t1\tRecord\t300\t#ffffff\n"  // refused: too big
        "record\t0\tOld\t30\t#000000\n"
        "record\t0\tRecord\t30\t#102030\n"      // replaces the line before
        "settings\t0\tSettings\t24\t#ffffff");  // no final newline
    // The comment, the empty line and the replaced Old label do not count as refused; only the
    // size of 300 does.
    EXPECT_EQ(table.refused, 1);
    // Four accepted lines leave three labels, because two of them share the key record, frame 0.
    ASSERT_EQ(table.labels.size(), 3u);
    // Splitting at \n alone would leave the \r on the colour, the last field of this line.
    EXPECT_EQ(table.labels.at({"training", 0}), white("Training", 32)) << "\\r was kept";
    EXPECT_EQ(table.labels.at({"record", 0}), (Label{"Record", 30, LabelColour{0x10, 0x20, 0x30}}));
    EXPECT_EQ(table.labels.at({"settings", 0}), white("Settings", 24));

    // Both sides are parsed before comparing, so key order and spacing in the output do not
    // matter. Keys join name and frame with a colon, and 0x10, 0x20, 0x30 comes back as #102030.
    const nlohmann::json json = nlohmann::json::parse(labelsJson(table));
    EXPECT_EQ(json, nlohmann::json::parse(R"({
        "record:0": {"text": "Record", "size": 30, "color": "#102030"},
        "settings:0": {"text": "Settings", "size": 24, "color": "#ffffff"},
        "training:0": {"text": "Training", "size": 32, "color": "#ffffff"}})"));
}

}  // namespace
}  // namespace vantor::shared
