// The outbox and the consent login of both real backends: each post one line of JSON Lines,
// whatever its text holds, never left as half a line, then handed to the network's share page,
// the outcome saying whether the page opened.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/shared/outbox.hpp"
#include "support.hpp"
#include "test_support.hpp"

namespace vantor::shared {
namespace {

// Posts through ConsentSocial into a real folder, then reads the outbox file back and compares it
// with the outcomes and log lines the fixture collected. Escaping is tested apart from the file,
// on the string outboxLine returns. The failure tests turn on what the next post finds: a disk
// that was full, a fifo in the outbox's place, or a folder that has gone.
std::vector<nlohmann::json> outboxLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::istringstream in(test::readFile(file));
    for (std::string line; std::getline(in, line);) {
        // The last argument turns exceptions off, so bad input gives a discarded value to test
        // for.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // One broken line empties the whole result, so a caller's check on the count fails instead
        // of passing over the damage.
        if (j.is_discarded()) return {};
        out.push_back(std::move(j));
    }
    return out;
}

struct JsonCase {
    const char* name;
    // A std::string because the control_bytes row holds a zero byte, which would end a C string
    // early.
    std::string text;
    std::string read;  // what a JSON reader gets back
};

// GoogleTest finds this by its name and prints the case name in place of the raw bytes, some of
// which are control characters or invalid UTF-8.
void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonEscaping : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonEscaping, EscapesToValidJson) {
    const std::string line = outboxLine("me/feed", "POST", {{"message", GetParam().text}});
    ASSERT_EQ(line.back(), '\n');
    ASSERT_EQ(line.find('\n'), line.size() - 1);  // one line, whatever the text holds
    const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(j.is_discarded()) << line;
    EXPECT_EQ(j["params"]["message"].get<std::string>(), GetParam().read);
}

// U+FFFD in UTF-8, which stands in for bytes that are not valid UTF-8.
const std::string kFFFD = "\xef\xbf\xbd";

// The number of replacements matters in the last rows. The cut sequence e2 80 is a valid start of
// a character and gives one, while c0 af gives two and ed a0 80 gives three, one for each byte, as
// none of them can begin or continue a valid character there.
INSTANTIATE_TEST_SUITE_P(
    Shared, JsonEscaping,
    ::testing::Values(
        // name, text, what reads back
        JsonCase{"plain", "I have done 310 push ups.", "I have done 310 push ups."},
        JsonCase{"quote_and_backslash", "say \"hi\" \\o/", "say \"hi\" \\o/"},
        JsonCase{"line_breaks_and_tab", "a\r\nb\tc", "a\r\nb\tc"},
        JsonCase{"control_bytes", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'),
                 std::string("\x01\x1f\x7f", 3) + std::string(1, '\0')},
        JsonCase{"utf8_kept", "caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x92\xaa",
                 "caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x92\xaa"},
        JsonCase{"stray_byte",
                 "a\xff"
                 "b",
                 "a" + kFFFD + "b"},
        JsonCase{"cut_sequence", "a\xe2\x80", "a" + kFFFD},
        JsonCase{"overlong_slash", "\xc0\xaf", kFFFD + kFFFD},
        JsonCase{"surrogate", "\xed\xa0\x80", kFFFD + kFFFD + kFFFD}),
    [](const auto& info) { return std::string(info.param.name); });

// The consent login with the share page stood in for: each page it would open, and whether the
// page opens and the message is copied, as the test sets.
class StandInSocial final : public ConsentSocial {
  public:
    using ConsentSocial::ConsentSocial;
    std::vector<std::pair<std::string, std::string>> pages;  // address, message
    bool opens = true;
    bool copies = true;

  private:
    void openSharePage(const std::string& address, const std::string& message) override {
        pages.emplace_back(address, message);
        sharePageDone(opens, copies);
    }
};

class SocialTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("shared-social"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    StandInSocial social(const std::filesystem::path& outbox, const files::Ops& ops = {}) {
        return StandInSocial(
            outbox, log_, [this](InputEvent e) { outcomes_.push_back(std::get<SocialOutcome>(e)); },
            [this](const std::vector<std::string>& permissions) { asked_.push_back(permissions); },
            ops);
    }
    std::vector<RequestOutcome> outcomes() const {
        std::vector<RequestOutcome> out;
        for (const SocialOutcome& o : outcomes_) out.push_back(o.outcome);
        return out;
    }

    std::filesystem::path dir_;
    CaptureLog log_;
    std::vector<SocialOutcome> outcomes_;
    std::vector<std::vector<std::string>> asked_;
};

constexpr RequestOutcome kOpened = RequestOutcome::SharePageOpened;

// Each post is recorded, then handed to the network's share page with its link, its message
// copied; the outcome says the page was opened, never that a post was made.
TEST_F(SocialTest, EachRequestIsRecordedAndOpensTheSharePage) {
    StandInSocial client = social(dir_ / "outbox.jsonl");
    client.graphRequest("me/feed", "POST",
                        {{"message", "I have done a total of 310 push ups in 9 training days."},
                         {"name", "Vantor \"Chest\" Workout"},
                         {"link", "https://example.com/app?id=7&x=a b"},
                         {"caption", "back\\slash\nnew line"}});
    client.copies = false;
    client.graphRequest("me/feed", "POST", {});
    EXPECT_EQ(test::readFile(dir_ / "outbox.jsonl"),
              "{\"path\":\"me/feed\",\"method\":\"POST\",\"params\":{\"message\":\"I have done a "
              "total of 310 push ups in 9 training days.\",\"name\":\"Vantor \\\"Chest\\\" "
              "Workout\",\"link\":\"https://example.com/app?id=7&x=a "
              "b\",\"caption\":\"back\\\\slash\\nnew "
              "line\"}}\n"
              "{\"path\":\"me/feed\",\"method\":\"POST\",\"params\":{}}\n");
    EXPECT_EQ(modeOf(dir_ / "outbox.jsonl"), 0600);
    const std::string page = sharePageAddress("");
    ASSERT_EQ(client.pages.size(), 2u);
    EXPECT_EQ(client.pages[0].first, page + "https%3A%2F%2Fexample.com%2Fapp%3Fid%3D7%26x%3Da%20b");
    EXPECT_EQ(client.pages[0].second, "I have done a total of 310 push ups in 9 training days.");
    EXPECT_EQ(outcomes(), (std::vector<RequestOutcome>{kOpened, kOpened}));
    EXPECT_TRUE(outcomes_[0].copied);
    EXPECT_FALSE(outcomes_[1].copied);
}

TEST_F(SocialTest, APageThatCannotOpenSharesNothing) {
    StandInSocial client = social(dir_ / "outbox.jsonl");
    client.opens = false;
    client.graphRequest("me/feed", "POST", {{"message", "x"}, {"link", "https://l"}});
    EXPECT_EQ(outcomes(), std::vector<RequestOutcome>{RequestOutcome::SharePageFailed});
}

// The outbox is the record; one that cannot be written is logged, and the share goes on.
TEST_F(SocialTest, AnOutboxThatCannotBeWrittenIsLoggedAndTheShareGoesOn) {
    // A missing folder would be created again; a file in the folder's place cannot be.
    test::writeFile(dir_ / "not-a-folder", "x");
    StandInSocial client = social(dir_ / "not-a-folder" / "outbox.jsonl");
    client.graphRequest("me/feed", "POST", {{"message", "x"}});
    EXPECT_EQ(outcomes(), std::vector<RequestOutcome>{kOpened});
    EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(SocialTest, AFailedRecordLeavesNoHalfLineForTheNextOne) {
    StandInSocial client = social(dir_ / "outbox.jsonl", faultyOps());
    client.graphRequest("me/feed", "POST", {{"message", "first"}});
    gDiskFull = true;
    client.graphRequest("me/feed", "POST", {{"message", std::string(300, 'x')}});
    gDiskFull = false;
    client.graphRequest("me/feed", "POST", {{"message", "third"}});
    const auto lines = outboxLines(dir_ / "outbox.jsonl");
    ASSERT_EQ(lines.size(), 2u) << test::readFile(dir_ / "outbox.jsonl");
    EXPECT_EQ(lines[0]["params"]["message"], "first");
    EXPECT_EQ(lines[1]["params"]["message"], "third");
    EXPECT_EQ(log_.lines.size(), 1u);
}

TEST_F(SocialTest, WhatIsNoOutboxIsMovedAsideAndTheFolderMadeAgain) {
    const auto outbox = dir_ / "data" / "outbox.jsonl";
    std::filesystem::create_directories(outbox.parent_path());
    ASSERT_EQ(::mkfifo(outbox.c_str(), 0600), 0);  // would stall a blocking open
    StandInSocial client = social(outbox);
    client.graphRequest("me/feed", "POST", {{"message", "after the fifo"}});
    std::filesystem::remove_all(outbox.parent_path());  // the data folder deleted meanwhile
    client.graphRequest("me/feed", "POST", {{"message", "after the folder"}});
    const auto lines = outboxLines(outbox);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["params"]["message"], "after the folder");
    EXPECT_EQ(modeOf(outbox.parent_path()), 0700);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("outbox.jsonl.unreadable-"), std::string::npos) << log_.lines[0];
}

}  // namespace
}  // namespace vantor::shared
