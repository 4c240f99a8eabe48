// The limit on what one text draw shows: lines cut after 256 characters (UTF-8 code points,
// never inside one) and texts after 64 lines, both ending in "…"; and that the whole app draws
// through it, so a hostile save file reaches every backend already cut.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/text_limit.hpp"
#include "sim_support.hpp"

namespace vantor {
namespace {

std::string times(std::size_t n, std::string_view piece) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += piece;
    return out;
}

std::string linesOf(std::size_t n, std::string_view line) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out += (i == 0 ? "" : "\r\n") + std::string(line);
    return out;
}

const std::string kE(kEllipsis);

// Columns: the text drawn, what is shown of it.
struct LimitCase {
    const char* name;
    std::string text;
    std::string shown;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

class TextLimit : public ::testing::TestWithParam<LimitCase> {};

TEST_P(TextLimit, CutsOnlyWhatIsPastTheLimits) {
    const LimitCase& c = GetParam();
    EXPECT_EQ(limitText(c.text), c.shown);
    EXPECT_EQ(withinTextLimit(c.text), c.text == c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    App, TextLimit,
    ::testing::Values(
        LimitCase{"empty", "", ""}, LimitCase{"short", "Next Training Day", "Next Training Day"},
        LimitCase{"full_line", times(256, "x"), times(256, "x")},
        LimitCase{"one_past", times(257, "x"), times(256, "x") + kE},
        LimitCase{"megabyte", times(1 << 20, "4"), times(256, "4") + kE},
        // Two-, three- and four-byte characters count as one each and are kept whole.
        LimitCase{"two_byte", times(300, "\xc3\xa9"), times(256, "\xc3\xa9") + kE},
        LimitCase{"mixed_widths", "ab" + times(300, "\xe2\x82\xac\xf0\x9f\x92\xaa"),
                  "ab" + times(127, "\xe2\x82\xac\xf0\x9f\x92\xaa") + kE},
        LimitCase{"full_line_of_four_byte", times(256, "\xf0\x9f\x92\xaa"),
                  times(256, "\xf0\x9f\x92\xaa")},
        // Bytes that start no well-formed sequence are one character each, so a line of them
        // is cut as soon as any other.
        LimitCase{"stray_continuations", times(1000, "\x80"), times(256, "\x80") + kE},
        LimitCase{"cut_sequences", times(300, "\xe2\x82"), times(256, "\xe2\x82") + kE},
        LimitCase{"invalid_leads", times(300, "\xff"), times(256, "\xff") + kE},
        // Each line is cut on its own and the breaks stay as they were.
        LimitCase{"long_first_line", times(300, "x") + "\r\nnext",
                  times(256, "x") + kE + "\r\nnext"},
        LimitCase{"line_break_not_counted", times(256, "x") + "\r\n" + times(256, "y"),
                  times(256, "x") + "\r\n" + times(256, "y")},
        LimitCase{"bare_newlines", times(300, "x") + "\n" + times(300, "y"),
                  times(256, "x") + kE + "\n" + times(256, "y") + kE},
        LimitCase{"stray_return_counts", times(256, "x") + "\r" + "x", times(256, "x") + kE},
        LimitCase{"all_lines", linesOf(64, "x"), linesOf(64, "x")},
        LimitCase{"one_line_too_many", linesOf(65, "x"), linesOf(64, "x") + kE},
        LimitCase{"short_text_of_bare_breaks", times(64, "\n"), times(63, "\n") + kE},
        LimitCase{"megabyte_of_breaks", times(1 << 19, "\r\n"), times(63, "\r\n") + kE},
        LimitCase{"last_kept_line_long", linesOf(63, "x") + "\r\n" + times(300, "y") + "\r\nz",
                  linesOf(63, "x") + "\r\n" + times(256, "y") + kE}),
    [](const auto& info) { return std::string(info.param.name); });

// A date text of a megabyte in the log reaches the draw list of the record page cut, and the
// rest of the page is as usual.
TEST(TextLimitInTheApp, HostileDateIsDrawnCut) {
    const std::string date = times(1 << 20, "7");
    test::SimFixture f("text-limit", test::defaultClock(),
                       test::folderWith("text-limit", "[save1]\nFirsttime=0\nDay=1\n[Date]\n0=\"" +
                                                          date + "\"\n[Dailytotal]\n0=12\n"));
    f.run("frames 20\npress 320 780\nframes 2");
    const auto& draws = f.sim.platform().lastDraws();
    const auto longest = std::max_element(
        draws.begin(), draws.end(), [](auto& a, auto& b) { return a.text.size() < b.text.size(); });
    ASSERT_NE(longest, draws.end());
    EXPECT_EQ(longest->text, times(256, "7") + kE);
    EXPECT_NE(f.sim.show().find("\"12\""), std::string::npos);
    std::filesystem::remove_all(f.dataDir);
}

}  // namespace
}  // namespace vantor
