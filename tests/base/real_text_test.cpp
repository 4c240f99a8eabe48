// Reals as text. The known cases hold in every build. Where the standard library has
// floating-point std::to_chars / std::from_chars (natively; the browser build's libc++ lacks
// them), the conversions are also held against them over a large table of values and texts, in
// the "C" locale and under a locale whose decimal point is a comma.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/real_text.hpp"
#include "tests/real_bits.hpp"

#include <charconv>
#include <version>

namespace vantor {
namespace {

std::string whole(double v) {
    std::string out;
    base::appendWhole(out, v);
    return out;
}

// [SECTION] Known cases

struct ShortCase {
    double value;
    const char* shortest;  // appendShortest
    const char* plain;     // appendWhole (std::chars_format::fixed)
};

const ShortCase kShortCases[] = {
    // value                     shortest                    plain
    {0.0, "0", "0"},
    {-0.0, "-0", "-0"},
    {0.3, "0.3", "0.3"},
    {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
    {45.0, "45", "45"},
    {123456.0, "123456", "123456"},
    {1e5, "1e+05", "100000"},
    {1e6, "1e+06", "1000000"},
    {1234567.0, "1234567", "1234567"},
    {0.0001, "1e-04", "0.0001"},
    {0.00125, "0.00125", "0.00125"},
    {-2.5e-7, "-2.5e-07", "-0.00000025"},
    {46087.3125, "46087.3125", "46087.3125"},
    {1e23, "1e+23", "99999999999999991611392"},
    {123456789012345680000.0, "123456789012345683968", "123456789012345683968"},
    {36028797018963968.0, "36028797018963968", "36028797018963968"},
    {562949953421312.25, "562949953421312.2", "562949953421312.2"},  // a tie: the even digit
    {5e-324, "5e-324", nullptr},
    {1.7976931348623157e308, "1.7976931348623157e+308", nullptr},
    {1e100, "1e+100", nullptr},
    {std::numeric_limits<double>::infinity(), "inf", "inf"},
    {-std::numeric_limits<double>::infinity(), "-inf", "-inf"},
    {std::numeric_limits<double>::quiet_NaN(), "nan", "nan"},
};

TEST(RealText, WritesTheShortestFormAndPlainWholes) {
    for (const ShortCase& c : kShortCases) {
        EXPECT_EQ(base::shortestText(c.value), c.shortest) << c.shortest;
        if (c.plain != nullptr) {
            EXPECT_EQ(whole(c.value), c.plain) << c.shortest;
        }
    }
}

struct ParseCase {
    const char* text;
    bool ok;
    double value;  // when ok
};

const ParseCase kParseCases[] = {
    // text                              ok     value
    {"12", true, 12},
    {"00012", true, 12},
    {"-0", true, -0.0},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"1E5", true, 1e5},
    {"46087.3125", true, 46087.3125},
    {"0.30000000000000004", true, 0.1 + 0.2},
    {"1e-310", true, 1e-310},
    {"2.4703282292062328e-324", true, 5e-324},  // just above half the smallest subnormal
    {"1.7976931348623158e308", true, 1.7976931348623157e308},
    {"0e999999999999999999", true, 0},
    {"9007199254740993", true, 9007199254740992.0},  // a tie between two doubles: the even one
    {"9007199254740993.0000000000000000000000000001", true, 9007199254740994.0},
    {"inF", true, std::numeric_limits<double>::infinity()},
    {"-infinity", true, -std::numeric_limits<double>::infinity()},
    {"1e-400", false, 0},                   // rounds to zero
    {"2.4703282292062327e-324", false, 0},  // just below half the smallest subnormal
    {"1e400", false, 0},
    {"1.7976931348623159e308", false, 0},
    {"1e-99999999999999999999", false, 0},
    {"", false, 0},
    {"-", false, 0},
    {".", false, 0},
    {"+1", false, 0},
    {" 1", false, 0},
    {"1 ", false, 0},
    {"1,5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"0x10", false, 0},
    {"infinit", false, 0},
    {"nan(", false, 0},
};

TEST(RealText, ReadsOnlyWholeNumbersInRange) {
    for (const ParseCase& c : kParseCases) {
        double out = -7;
        EXPECT_EQ(base::parseReal(c.text, out), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(test::bitsOfReal(out), test::bitsOfReal(c.value)) << c.text;
        } else {
            EXPECT_EQ(out, -7) << "untouched: " << c.text;
        }
    }
    double out = 0;
    ASSERT_TRUE(base::parseReal("NaN(abc)", out));
    EXPECT_TRUE(std::isnan(out));
}

TEST(RealText, EveryShortestFormReadsBackExactly) {
    std::mt19937_64 engine(11);
    for (int i = 0; i < 20000; ++i) {
        const double v = test::realFromBits(engine());
        if (!std::isfinite(v)) continue;
        double back = 0;
        const std::string text = base::shortestText(v);
        ASSERT_TRUE(base::parseReal(text, back)) << text;
        ASSERT_EQ(test::bitsOfReal(back), test::bitsOfReal(v)) << text;
    }
}

#ifdef __cpp_lib_to_chars

// [SECTION] The conversions against the standard library's

std::string libraryShortest(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string libraryFixed(double v) {
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return std::string(buffer, r.ptr);
}

// true and the bits read, or false: what std::from_chars makes of the whole text.
std::pair<bool, std::uint64_t> libraryParse(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc{} || end != text.data() + text.size()) return {false, 0};
    return {true, test::bitsOfReal(v)};
}

std::pair<bool, std::uint64_t> ownParse(const std::string& text) {
    double v = 0;
    if (!base::parseReal(text, v)) return {false, 0};
    return {true, test::bitsOfReal(v)};
}

// The values of the table: every power of two and of ten a double holds and their nearest
// neighbours, whole numbers around 2^53, and random bit patterns.
std::vector<double> tableValues() {
    std::vector<double> values;
    auto withNeighbours = [&values](double v) {
        double down = v;
        double up = v;
        values.push_back(v);
        for (int i = 0; i < 2; ++i) {
            down = std::nextafter(down, 0.0);
            up = std::nextafter(up, std::numeric_limits<double>::infinity());
            values.push_back(down);
            values.push_back(up);
        }
    };
    for (int e = -1074; e <= 1023; ++e) withNeighbours(std::ldexp(1.0, e));
    for (int e = -323; e <= 308; ++e) {
        double p = 0;
        const std::string text = "1e" + std::to_string(e);
        std::from_chars(text.data(), text.data() + text.size(), p);
        withNeighbours(p);
    }
    for (int i = -40; i < 80; ++i) values.push_back(9007199254740992.0 + i);
    for (int i = 0; i <= 2000; ++i) values.push_back(i * 0.5);
    values.push_back(std::numeric_limits<double>::max());
    values.push_back(std::numeric_limits<double>::min());
    values.push_back(std::numeric_limits<double>::denorm_min());
    std::mt19937_64 engine(20260305);
    for (int i = 0; i < 100000; ++i) values.push_back(test::realFromBits(engine()));
    // Dates of the app: days since 1899-12-30 with minutes of the day.
    for (int i = 0; i < 3000; ++i) values.push_back(46000 + i / 7.0 + (i % 1440) / 1440.0);
    for (double& v : values) {
        if (std::isnan(v)) v = std::numeric_limits<double>::quiet_NaN();
    }
    values.push_back(-std::numeric_limits<double>::quiet_NaN());
    return values;
}

// Texts for the reader: forms of the edge cases, exact midpoints between neighbouring doubles
// with their nearest neighbours one unit in the last digit away, long and short random digit
// strings.
std::vector<std::string> tableTexts() {
    std::vector<std::string> texts = {
        "0",
        "-0",
        "0.0",
        "000",
        "1",
        "-1",
        ".5",
        "5.",
        "-.5",
        ".",
        "-",
        "",
        "+1",
        "1e",
        "1e+",
        "1e-",
        "1e+5",
        "1E-5",
        "1e0005",
        "0x1p3",
        "inf",
        "-INF",
        "Infinity",
        "infinit",
        "nan",
        "-nan",
        "NaN()",
        "nan(",
        "nan(a_1)",
        "nan(a b)",
        "1.5e308",
        "1.8e308",
        "4e-324",
        "2e-324",
        "3e-324",
        "1e-324",
        "2.5e-324",
        "1e-500",
        "1e500",
        "1,5",
        " 1",
        "1 ",
        "1..2",
        "1e5.5",
        "e5",
        "0e99999999999999999999",
        "1e-99999999999999999999",
        "00000000000000000000000000001",
        "0.000000000000000000000000000000000000000000000000000000000001e60",
    };
    std::mt19937_64 engine(7);
    char buffer[2000];
    for (int i = 0; i < 4000; ++i) {
        const double v = std::fabs(test::realFromBits(engine()));
        if (!std::isfinite(v) || v == 0) continue;
        const double next = std::nextafter(v, std::numeric_limits<double>::infinity());
        if (!std::isfinite(next)) continue;
        // A long double holds the midpoint exactly (64-bit significand) for normal values.
        const long double mid = (static_cast<long double>(v) + next) / 2;
        std::snprintf(buffer, sizeof buffer, "%.800Le", mid);
        std::string text(buffer);
        // In a comma locale the point is a comma: put the point back.
        for (char& c : text) {
            if (c == ',') c = '.';
        }
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        const std::string exponent = text.substr(e);
        while (mantissa.back() == '0') mantissa.pop_back();
        texts.push_back(mantissa + exponent);
        // One unit in the last digit above (no carry when the digit is not a 9) and below.
        if (mantissa.back() != '9') {
            std::string up = mantissa;
            ++up.back();
            texts.push_back(up + exponent);
        }
        texts.push_back(mantissa + "0000000000000000000000000000001" + exponent);
        if (mantissa.back() != '0' && mantissa.back() != '.') {
            std::string down = mantissa;
            --down.back();
            texts.push_back(down + "99999999" + exponent);
        }
    }
    for (int i = 0; i < 20000; ++i) {
        const int length = 1 + static_cast<int>(engine() % 40);
        std::string digits;
        for (int k = 0; k < length; ++k) digits += static_cast<char>('0' + engine() % 10);
        const int point = static_cast<int>(engine() % (length + 1));
        digits.insert(digits.begin() + point, '.');
        const int exponent = static_cast<int>(engine() % 700) - 350;
        texts.push_back(digits + "e" + std::to_string(exponent));
    }
    return texts;
}

// Compares every `stride`th value and text of the table.
void expectSameAsLibrary(std::size_t stride = 1) {
    int failures = 0;
    const std::vector<double> values = tableValues();
    const std::vector<std::string> texts = tableTexts();
    for (std::size_t i = 0; i < values.size(); i += stride) {
        const double v = values[i];
        std::string own;
        base::appendShortest(own, v);
        const std::string lib = libraryShortest(v);
        if (own != lib && ++failures <= 10) {
            ADD_FAILURE() << "shortest of bits " << std::hex << test::bitsOfReal(v) << ": ours "
                          << own << ", library " << lib;
        }
        if (std::isfinite(v) && std::fabs(v) < 1e300) {
            const double w = std::trunc(v);
            std::string ownWhole;
            base::appendWhole(ownWhole, w);
            const std::string libWhole = libraryFixed(w);
            if (ownWhole != libWhole && ++failures <= 10) {
                ADD_FAILURE() << "whole of " << libWhole << ": ours " << ownWhole;
            }
            // Fixed forms of fractions go the same way.
            std::string ownFixed;
            base::appendWhole(ownFixed, v);
            if (ownFixed != libraryFixed(v) && ++failures <= 10) {
                ADD_FAILURE() << "fixed of " << lib << ": ours " << ownFixed;
            }
        }
        const auto read = ownParse(lib);
        if (std::isfinite(v) && (!read.first || read.second != test::bitsOfReal(v)) &&
            ++failures <= 10) {
            ADD_FAILURE() << "reading " << lib << " back";
        }
    }
    for (std::size_t i = 0; i < texts.size(); i += stride) {
        const std::string& text = texts[i];
        const auto own = ownParse(text);
        const auto lib = libraryParse(text);
        if (own != lib && ++failures <= 10) {
            ADD_FAILURE() << "reading \"" << text << "\": ours " << own.first << " " << std::hex
                          << own.second << ", library " << lib.first << " " << lib.second;
        }
    }
    EXPECT_EQ(failures, 0);
}

TEST(RealTextLibrary, MatchesTheStandardConversionsInTheCLocale) {
    expectSameAsLibrary();
}

// A locale whose decimal point is a comma changes what printf and strtod do; neither side of the
// comparison may notice.
TEST(RealTextLibrary, MatchesTheStandardConversionsUnderACommaLocale) {
    const char* names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE.utf8", "nl_NL.UTF-8"};
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* chosen = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name) != nullptr) {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr) GTEST_SKIP() << "no comma-decimal locale installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    ASSERT_STREQ(probe, "0,5") << "the locale " << chosen << " has a comma for its point";
    expectSameAsLibrary(4);  // a quarter of the table: any value would show a locale's effect
    std::setlocale(LC_ALL, before.c_str());
}

#endif  // __cpp_lib_to_chars

}  // namespace
}  // namespace vantor
