// The INI text form, parsed and produced in memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "allocation_count.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace {

using vantor::IniDocument;
using vantor::save::logKey;

std::string readFixture(const std::string& name) {
    std::ifstream in(std::string(VANTOR_TEST_DATA) + "/save/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(IniDocumentText, WritesSectionsAndKeysInFirstWrittenOrder) {
    IniDocument doc;
    doc.setReal("save1", "Firsttime", 0);
    doc.setReal("save1", "Progress", 112);
    doc.setReal("save1", "Total", 0.1 + 0.2);
    doc.setString("Date", "0", "5/3/2026");
    doc.setReal("Dailytotal", "0", 46);
    doc.setReal("save1", "Day", 1);
    doc.setReal("save1", "Progress", 113);  // keeps its place
    doc.setString("Date", "1", "say \"hi\"\\\r\n");
    doc.setReal("save1", "Nextworkout", 46086.3125);
    doc.setReal("save1", "Big", 1e22);
    EXPECT_EQ(doc.serialize(),
              "[save1]\nFirsttime=0\nProgress=113\nTotal=0.30000000000000004\nDay=1\n"
              "Nextworkout=46086.3125\nBig=1e+22\n"
              "[Date]\n0=\"5/3/2026\"\n1=\"say \\\"hi\\\"\\\\\\r\\n\"\n"
              "[Dailytotal]\n0=46\n");
}

TEST(IniDocumentText, NamesAreCaseSensitive) {
    IniDocument doc = IniDocument::parse("[save1]\nTotal=1\ntotal=2\n[SAVE1]\nTotal=3\n");
    ASSERT_NE(doc.findReal("save1", "Total"), nullptr);
    EXPECT_EQ(*doc.findReal("save1", "Total"), 1);
    EXPECT_EQ(*doc.findReal("save1", "total"), 2);
    EXPECT_EQ(*doc.findReal("SAVE1", "Total"), 3);
}

TEST(IniDocumentText, RefusesNamesThatWouldNotReadBack) {
    IniDocument doc;
    for (const char* key : {"", "a=b", "a\nb", "a\rb", " a", "a\t", "[a", ";a", "#a"}) {
        EXPECT_FALSE(doc.setReal("save1", key, 1)) << key;
    }
    for (const char* section : {"a]b", "a\nb", " a", "a "}) {
        EXPECT_FALSE(doc.setString(section, "k", "v")) << section;
    }
    EXPECT_TRUE(doc.empty());
    // Everything else reads back, the nameless section too.
    ASSERT_TRUE(doc.setReal("", "a;b#c[d]", 1));
    ASSERT_TRUE(doc.setReal("x[y", "k", 2));
    const IniDocument back = IniDocument::parse(doc.serialize());
    ASSERT_NE(back.findReal("", "a;b#c[d]"), nullptr);
    ASSERT_NE(back.findReal("x[y", "k"), nullptr);
    EXPECT_EQ(*back.findReal("x[y", "k"), 2);
}

TEST(IniDocumentText, TooManyEntriesParseAsAnEmptyFile) {
    std::string text = "[Date]\n";
    for (std::size_t i = 0; i + 1 < IniDocument::kMaxParsedEntries; ++i) {
        text += vantor::save::logKey(static_cast<double>(i)) + "=1\n";
    }
    // The section and its keys fill the limit exactly: everything is kept.
    const IniDocument full = IniDocument::parse(text);
    ASSERT_NE(full.findReal("Date", "0"), nullptr);
    ASSERT_NE(full.findReal("Date", vantor::save::logKey(IniDocument::kMaxParsedEntries - 2.0)),
              nullptr);
    // One more new name and nothing is: no part of an oversized file is trusted.
    const IniDocument over = IniDocument::parse(text + "[save1]\nProgress=231\n");
    EXPECT_TRUE(over.empty());
    EXPECT_EQ(over.findReal("save1", "Progress"), nullptr);
    EXPECT_EQ(over.findReal("Date", "0"), nullptr);
    // A known key taking a later value is no new entry.
    EXPECT_FALSE(IniDocument::parse(text + "0=2\n").empty());
}

// A file as the app writes it comes back byte for byte after a load and a save.
// Names chosen to crowd one run of the index: keys whose std::hash (the same in every process)
// agrees in the low 11 bits, the slots of an index of 600 keys. Under an unkeyed hash each key
// would probe past all before it, 180000 slots; keyed, the probes stay a few per key. Counted,
// not timed, so the machine's speed does not matter.
TEST(IniDocumentText, NamesChosenToCollideParseInLinearWork) {
    constexpr std::size_t kKeys = 600;
    std::vector<std::string> keys;
    for (std::uint64_t n = 0; keys.size() < kKeys; ++n) {
        std::string key = "k" + std::to_string(n);
        const std::uint64_t h = std::hash<std::string_view>{}(key);
        if (((h ^ (h >> 32)) & 0x7FF) == 0) keys.push_back(std::move(key));
    }
    std::string text = "[Date]\n";
    for (const std::string& key : keys) text += key + "=1\n";

    const std::uint64_t before = vantor::IniDocument::indexProbes();
    const vantor::IniDocument doc = vantor::IniDocument::parse(text);
    const std::uint64_t probes = vantor::IniDocument::indexProbes() - before;
    EXPECT_LT(probes, 8 * kKeys);
    for (const std::string& key : keys) ASSERT_NE(doc.findReal("Date", key), nullptr) << key;
    EXPECT_EQ(doc.findReal("Date", "k-none"), nullptr);
}

TEST(IniDocumentFixture, AppFileSurvivesLoadAndSaveUnchanged) {
    const std::string text = readFixture("app_35_days.ini");
    ASSERT_FALSE(text.empty());
    const IniDocument doc = IniDocument::parse(text);
    EXPECT_EQ(doc.serialize(), text);
    ASSERT_NE(doc.findReal("save1", "Day"), nullptr);
    EXPECT_EQ(*doc.findReal("save1", "Day"), 35);
    ASSERT_NE(doc.findString("Date", "34"), nullptr);
    EXPECT_EQ(*doc.findString("Date", "34"), "6/4/2026");
    EXPECT_EQ(doc.findReal("Dailytotal", "35"), nullptr);
}

// Edited by hand on another system: BOM, CR LF, comments, blanks, a broken header.
TEST(IniDocumentFixture, HandEditedFileReadsWhatItClearlySays) {
    const IniDocument doc = IniDocument::parse(readFixture("hand_edited.ini"));
    ASSERT_NE(doc.findReal("save1", "Progress"), nullptr);
    EXPECT_EQ(*doc.findReal("save1", "Progress"), 213);
    ASSERT_NE(doc.findReal("save1", "Total"), nullptr);
    EXPECT_EQ(*doc.findReal("save1", "Total"), 120);   // the later of two
    EXPECT_EQ(doc.findReal("save1", "Day"), nullptr);  // "3 days"
    ASSERT_NE(doc.findString("Date", "0"), nullptr);
    EXPECT_EQ(*doc.findString("Date", "0"), "1/3/2026");
    // The key below the header that lacks its "]" stays a key of the section before it.
    ASSERT_NE(doc.findReal("Date", "Firsttime"), nullptr);
    EXPECT_EQ(doc.findReal("Dailytotal", "0"), nullptr);
}

// A section is read at the first look into it: reading "save1" of a long log indexes none of
// the log's keys (counted by the index's probes, not timed), and the log reads as it says when
// it is looked into, whatever was read first.
TEST(IniDocumentText, ALongLogIsReadWhenFirstLookedInto) {
    std::string text = "[save1]\nDay=20000\n[Date]\n";
    for (int i = 0; i < 20000; ++i) text += logKey(i) + "=\"1/1/2026\"\n";
    text += "[Dailytotal]\n";
    for (int i = 0; i < 20000; ++i) text += logKey(i) + "=" + std::to_string(i % 90) + "\n";
    const std::uint64_t before = IniDocument::indexProbes();
    const IniDocument doc = IniDocument::parse(std::string(text));
    ASSERT_NE(doc.findReal("save1", "Day"), nullptr);
    EXPECT_LT(IniDocument::indexProbes() - before, 100u);
    ASSERT_NE(doc.findReal("Dailytotal", "19999"), nullptr);
    EXPECT_EQ(*doc.findReal("Dailytotal", "19999"), 19999 % 90);
    EXPECT_EQ(doc.keyCount("Date"), 20000u);
    EXPECT_EQ(doc.serialize(), text);
}

// Layouts where the lines of a section are apart or odd read as one parse of the whole text
// gives them; each row's text and the text it serialises to.
struct Layout {
    const char* name;
    const char* text;
    const char* serialised;
};
class LaidOut : public testing::TestWithParam<Layout> {};

TEST_P(LaidOut, ReadsAsItsWholeText) {
    const Layout& c = GetParam();
    // Looked into section by section first, then whole: the same either way.
    const IniDocument doc = IniDocument::parse(c.text);
    (void)doc.findReal("b", "x");
    EXPECT_EQ(doc.serialize(), c.serialised);
    EXPECT_EQ(IniDocument::parse(c.text).serialize(), c.serialised);
}

// Columns: name, text, what it serialises to.
INSTANTIATE_TEST_SUITE_P(
    Layouts, LaidOut,
    testing::Values(
        Layout{"repeated_header_continues_its_section", "[a]\nx=1\n[b]\nx=2\n[a]\ny=3\nx=4\n",
               "[a]\nx=4\ny=3\n[b]\nx=2\n"},
        Layout{"keys_before_the_first_header", "; note=1\nk=1\n[a]\nx=1\n[]\nm=2\n",
               "[]\nk=1\nm=2\n[a]\nx=1\n"},
        Layout{"a_comment_with_an_equals_sign_makes_no_section", "; a=b\n[a]\nx=1\n", "[a]\nx=1\n"},
        Layout{"junk_headers_stay_in_their_section", "[a]\n[b\nx=1\n [c] junk\ny=2\n",
               "[a]\nx=1\ny=2\n"},
        Layout{"brackets_within_lines", "[a]\nk=\"[b]\"\nz[b]=1\n", "[a]\nk=\"[b]\"\nz[b]=1\n"},
        Layout{"cr_and_crlf_line_ends_and_indented_headers", "[a]\rx=1\r\n  [b]  \r\nx=2",
               "[a]\nx=1\n[b]\nx=2\n"},
        Layout{"byte_order_mark", "\xEF\xBB\xBF[a]\nx=1\n", "[a]\nx=1\n"}),
    [](const testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

// [SECTION] The document as a value

// A copy holds the same entries and then changes apart from the original, the kept section
// texts included; moved and assigned documents keep finding every key.
TEST(IniDocumentValue, CopiesAndMovesAreIndependentOfTheOriginal) {
    IniDocument original = IniDocument::parse(readFixture("app_35_days.ini"));
    const std::string text = original.serialize();  // the sections now keep their texts
    IniDocument copy = original;
    ASSERT_TRUE(copy.setReal("save1", "Day", 36));
    ASSERT_TRUE(copy.setString("Date", "35", "7/4/2026"));
    ASSERT_TRUE(copy.setReal("Dailytotal", "35", 48));

    EXPECT_EQ(original.serialize(), text);
    EXPECT_EQ(*original.findReal("save1", "Day"), 35);
    EXPECT_EQ(original.findString("Date", "35"), nullptr);
    EXPECT_EQ(copy.serialize(), IniDocument::parse(copy.serialize()).serialize());
    EXPECT_NE(copy.serialize().find("Day=36\n"), std::string::npos);
    EXPECT_EQ(copy.serialize().substr(copy.serialize().size() - 6), "35=48\n");

    IniDocument moved = std::move(copy);
    copy = original;
    original.clear();
    EXPECT_EQ(copy.serialize(), text);
    for (int k = 0; k < 35; ++k) {
        ASSERT_NE(copy.findString("Date", logKey(k)), nullptr) << k;
        ASSERT_NE(moved.findReal("Dailytotal", logKey(k)), nullptr) << k;
    }
    EXPECT_EQ(*moved.findString("Date", "35"), "7/4/2026");
    EXPECT_EQ(*moved.findReal("save1", "Day"), 36);
    EXPECT_TRUE(original.empty());
}

// Lookups hash the names they are given: found or not, they allocate nothing, even for names
// too long to be kept inside a string object.
TEST(IniDocumentValue, LookupsAllocateNothing) {
    const std::string section(40, 's');
    const std::string key(40, 'k');
    const std::string otherKey = key + "2";
    const std::string missingKey = key + "3";
    const std::string missingSection(41, 's');
    IniDocument doc;
    ASSERT_TRUE(doc.setReal(section, key, 5));
    ASSERT_TRUE(doc.setString(section, otherKey, std::string(40, 'v')));
    for (int k = 0; k < 100; ++k) ASSERT_TRUE(doc.setReal("Dailytotal", logKey(k), k));

    const long before = vantor::test::allocations();
    const double* real = doc.findReal(section, key);
    const std::string* string = doc.findString(section, otherKey);
    const double* logged = doc.findReal("Dailytotal", "99");
    const bool misses = doc.findReal(section, missingKey) == nullptr &&
                        doc.findString(missingSection, key) == nullptr &&
                        doc.findReal("Dailytotal", "100") == nullptr;
    EXPECT_EQ(vantor::test::allocations(), before);
    ASSERT_TRUE(real && string && logged);
    EXPECT_EQ(*real, 5);
    EXPECT_EQ(*string, std::string(40, 'v'));
    EXPECT_EQ(*logged, 99);
    EXPECT_TRUE(misses);
}

// [SECTION] Saving only what changed

// Each section keeps the text it last serialised to. Whatever is set between saves (new keys
// at the end, changes to keys already written, new sections, a clear), every save is the text
// that serialising the same entries afresh gives.
TEST(IniDocumentText, EverySaveIsWhatAFreshSerialisationGives) {
    struct Set {
        std::string section, key;
        bool isReal = false;
        double real = 0;
        std::string string;
    };
    const std::string start = "[save1]\nDay=1\nTotal=46\n[Date]\n0=\"5/3/2026\"\n";
    const auto replay = [&](const std::vector<Set>& sets) {
        IniDocument doc = IniDocument::parse(start);
        for (const Set& s : sets) {
            if (s.section.empty()) {
                doc.clear();
            } else if (s.isReal) {
                doc.setReal(s.section, s.key, s.real);
            } else {
                doc.setString(s.section, s.key, s.string);
            }
        }
        return doc.serialize();
    };

    IniDocument kept = IniDocument::parse(start);
    std::vector<Set> sets;
    std::uint32_t draw = 12345;  // a fixed sequence: the same walk on every platform
    const auto next = [&draw](std::uint32_t n) {
        draw = draw * 1664525u + 1013904223u;
        return (draw >> 8) % n;
    };
    const char* sections[] = {"save1", "Date", "Dailytotal", "Extra"};
    for (int step = 0; step < 600; ++step) {
        Set s;
        if (next(150) == 0) {
            kept.clear();  // a set with no section stands for the clear
        } else {
            s.section = sections[next(4)];
            s.key = logKey(next(step / 10 + 2));  // mostly keys already there, some new
            s.isReal = next(2) == 0;
            s.real = step * 0.5;
            s.string = std::to_string(step) + "/3/2026";
            if (s.isReal) {
                kept.setReal(s.section, s.key, s.real);
            } else {
                kept.setString(s.section, s.key, s.string);
            }
        }
        sets.push_back(s);
        if (next(3) == 0) {
            ASSERT_EQ(kept.serialize(), replay(sets)) << "after step " << step;
        }
    }
    EXPECT_EQ(kept.serialize(), replay(sets));
}

// [SECTION] Values as other writers store them

// What a lookup finds, as a value.
std::optional<double> realOf(const IniDocument& doc, std::string_view section,
                             std::string_view key) {
    const double* v = doc.findReal(section, key);
    return v != nullptr ? std::optional(*v) : std::nullopt;
}
std::optional<std::string> stringOf(const IniDocument& doc, std::string_view section,
                                    std::string_view key) {
    const std::string* v = doc.findString(section, key);
    return v != nullptr ? std::optional(*v) : std::nullopt;
}

struct StoredForm {
    const char* name;
    std::string stored;                 // the text after "="
    std::optional<double> real;         // nullopt: no real, the reader's default
    std::optional<std::string> string;  // nullopt: no string, the reader's default
};
void PrintTo(const StoredForm& c, std::ostream* os) {
    *os << c.name;
}

class StoredForms : public testing::TestWithParam<StoredForm> {};

TEST_P(StoredForms, ReadAsTheValueTheyWrite) {
    const StoredForm& c = GetParam();
    const IniDocument doc = IniDocument::parse("[s]\nk=" + c.stored + "\n");
    EXPECT_EQ(realOf(doc, "s", "k"), c.real);
    EXPECT_EQ(stringOf(doc, "s", "k"), c.string);
}

// Columns: name, stored text, real read, string read.
INSTANTIATE_TEST_SUITE_P(
    Forms, StoredForms,
    testing::Values(
        // Reals: bare or quoted, with or without a fraction, in any exponent form.
        StoredForm{"bare_whole", "211", 211, {}},
        StoredForm{"bare_fraction_zero", "211.0", 211, {}},
        StoredForm{"bare_exponent", "2.11e2", 211, {}},
        StoredForm{"bare_date_time", "46090.3125", 46090.3125, {}},
        StoredForm{"quoted_six_decimals", "\"211.000000\"", 211, "211.000000"},
        StoredForm{"quoted_whole", "\"211\"", 211, "211"},
        StoredForm{"quoted_exponent", "\"2.11e2\"", 211, "2.11e2"},
        StoredForm{"quoted_date_time", "\"46090.312500\"", 46090.3125, "46090.312500"},
        // Strings: quoted or bare.
        StoredForm{"quoted_date", "\"4/3/2026\"", {}, "4/3/2026"},
        StoredForm{"bare_date", "4/3/2026", {}, "4/3/2026"},
        StoredForm{"bare_blanks_dropped", " \t4/3/2026 \t", {}, "4/3/2026"},
        StoredForm{"bare_inner_blanks_and_quotes", "say \"hi\" twice", {}, "say \"hi\" twice"},
        StoredForm{"quoted_escapes", "\"a\\\"b\\\\\"", {}, "a\"b\\"},
        StoredForm{"quoted_empty", "\"\"", {}, ""},
        // Neither, for one type or both: the reader's default.
        StoredForm{"bare_letters", "abc", {}, "abc"},
        StoredForm{"quoted_letters", "\"abc\"", {}, "abc"},
        StoredForm{"quoted_blanks_around_number", "\" 211 \"", {}, " 211 "},
        StoredForm{"comma_decimal", "1,5", {}, "1,5"}, StoredForm{"bare_empty", "", {}, {}},
        StoredForm{"bare_nan", "nan", {}, {}}, StoredForm{"quoted_infinity", "\"inf\"", {}, "inf"},
        StoredForm{"unterminated_quote", "\"211", {}, {}},
        StoredForm{"stray_quote", "\"a\"b\"", {}, {}},
        StoredForm{"unknown_escape", "\"a\\tb\"", {}, {}}),
    [](const testing::TestParamInfo<StoredForm>& info) { return std::string(info.param.name); });

// What the document writes, in its own form, reads back as it was set: a quoted string that
// holds a number reads as that number too, as every quoted value does.
TEST(StoredForms, WhatIsSetReadsAsTheFileWouldGiveIt) {
    IniDocument doc;
    ASSERT_TRUE(doc.setString("s", "date", "4/3/2026"));
    ASSERT_TRUE(doc.setString("s", "number", "12"));
    ASSERT_TRUE(doc.setReal("s", "real", 0.1));
    const IniDocument back = IniDocument::parse(doc.serialize());
    for (const IniDocument* d : {static_cast<const IniDocument*>(&doc), &back}) {
        EXPECT_EQ(realOf(*d, "s", "date"), std::nullopt);
        EXPECT_EQ(stringOf(*d, "s", "date"), "4/3/2026");
        EXPECT_EQ(realOf(*d, "s", "number"), 12);
        EXPECT_EQ(stringOf(*d, "s", "number"), "12");
        EXPECT_EQ(realOf(*d, "s", "real"), 0.1);
        EXPECT_EQ(stringOf(*d, "s", "real"), std::nullopt);
    }
}

// A save writes what was set in the document's own form and every other value with the bytes
// it was read with, whatever form another writer gave it.
TEST(StoredForms, ValuesNeverSetKeepTheirBytes) {
    IniDocument doc = IniDocument::parse(
        "[save1]\nFirsttime=\"0.000000\"\nProgress = \"211.000000\"\nTotal=2.11e2\n"
        "Nextworkout=46090.312500\n[Date]\n0=4/3/2026\n1=\"5/3/2026\"\n[Dailytotal]\n0=40.0\n");
    ASSERT_TRUE(doc.setReal("save1", "Progress", 212));
    ASSERT_TRUE(doc.setReal("save1", "Day", 2));
    ASSERT_TRUE(doc.setReal("Dailytotal", "1", 42));
    EXPECT_EQ(doc.serialize(),
              "[save1]\nFirsttime=\"0.000000\"\nProgress=212\nTotal=2.11e2\n"
              "Nextworkout=46090.312500\nDay=2\n[Date]\n0=4/3/2026\n1=\"5/3/2026\"\n"
              "[Dailytotal]\n0=40.0\n1=42\n");
}

}  // namespace
