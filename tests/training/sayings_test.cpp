// The reminder's sayings: sixteen short sentences of the agreed shape.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "training/sayings.hpp"

namespace vantor {
namespace {

// The code points of a UTF-8 text; empty when the text is not well-formed UTF-8.
std::u32string decode(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        const int extra = b < 0x80           ? 0
                          : (b >> 5) == 0x6  ? 1
                          : (b >> 4) == 0xE  ? 2
                          : (b >> 3) == 0x1E ? 3
                                             : -1;
        if (extra < 0 || s.size() - i <= static_cast<std::size_t>(extra)) return {};
        char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((c & 0xC0) != 0x80) return {};
            cp = (cp << 6) | (c & 0x3F);
        }
        out += cp;
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

TEST(Sayings, SixteenShortSentencesOfTheAgreedShape) {
    const auto all = sayings();
    ASSERT_EQ(all.size(), 16u);
    int fullStops = 0, exclamations = 0, withApostrophe = 0;
    std::set<std::string_view> distinct;
    for (std::string_view s : all) {
        const std::u32string cps = decode(s);
        ASSERT_FALSE(cps.empty()) << s;
        EXPECT_GE(cps.size(), 17u) << s;
        EXPECT_LE(cps.size(), 52u) << s;
        fullStops += cps.back() == U'.';
        exclamations += cps.back() == U'!';
        withApostrophe += cps.find(U'\u2019') != std::u32string::npos;
        // One sentence: no sentence ends before the last character, no straight apostrophe.
        EXPECT_EQ(cps.substr(0, cps.size() - 1).find_first_of(U".!?"), std::u32string::npos) << s;
        EXPECT_EQ(cps.find(U'\''), std::u32string::npos) << s;
        distinct.insert(s);
    }
    EXPECT_EQ(fullStops, 15);
    EXPECT_EQ(exclamations, 1);
    EXPECT_EQ(withApostrophe, 3);
    EXPECT_EQ(distinct.size(), all.size());
}

}  // namespace
}  // namespace vantor
