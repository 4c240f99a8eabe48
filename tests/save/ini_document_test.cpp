// The INI text form, parsed and produced in memory.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "save/ini_store.hpp"
#include "save/save_file.hpp"

namespace {

using vantor::IniDocument;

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

}  // namespace
