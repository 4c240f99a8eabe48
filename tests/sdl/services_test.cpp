// The desktop layers behind the social client, the notifications and the ads service, each on
// a temporary data folder and, where time matters, a clock of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <limits>

#include "build_settings.hpp"
#include "platform/sdl/sdl_ads.hpp"
#include "platform/sdl/sdl_notify.hpp"
#include "platform/sdl/sdl_reminders.hpp"
#include "platform/sdl/sdl_services.hpp"
#include "platform/sdl/sdl_social.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

struct CaptureLog final : Log {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

struct CaptureUrls final : UrlOpener {
    std::vector<std::pair<UrlKind, std::string>> opened;
    void open(UrlKind which, std::string_view address) override {
        opened.emplace_back(which, std::string(address));
    }
};

struct FixedClock final : Clock {
    double time = 0;
    double now() override { return time; }
};

int modeOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 0777);
}

// [SECTION] Social outbox

struct JsonCase {
    const char* name;
    std::string text;
    std::string json;
};

void PrintTo(const JsonCase& c, std::ostream* os) {
    *os << c.name;
}

class JsonEscaping : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonEscaping, EscapesToValidJson) {
    EXPECT_EQ(jsonString(GetParam().text), GetParam().json);
}

INSTANTIATE_TEST_SUITE_P(
    Sdl, JsonEscaping,
    ::testing::Values(
        // name, text, JSON string
        JsonCase{"plain", "I have done 310 push ups.", "\"I have done 310 push ups.\""},
        JsonCase{"quote_and_backslash", "say \"hi\" \\o/", "\"say \\\"hi\\\" \\\\o/\""},
        JsonCase{"line_breaks_and_tab", "a\r\nb\tc", "\"a\\r\\nb\\tc\""},
        JsonCase{"control_bytes", std::string("\x01\x1f\x7f", 3) + std::string(1, '\0'),
                 "\"\\u0001\\u001f\\u007f\\u0000\""},
        JsonCase{"utf8_kept", "caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x92\xaa",
                 "\"caf\xc3\xa9 \xe2\x80\xa2 \xf0\x9f\x92\xaa\""},
        JsonCase{"stray_byte",
                 "a\xff"
                 "b",
                 "\"a\\ufffdb\""},
        JsonCase{"cut_sequence", "a\xe2\x80", "\"a\\ufffd\\ufffd\""},
        JsonCase{"overlong_slash", "\xc0\xaf", "\"\\ufffd\\ufffd\""},
        JsonCase{"surrogate", "\xed\xa0\x80", "\"\\ufffd\\ufffd\\ufffd\""}),
    [](const auto& info) { return std::string(info.param.name); });

class SocialTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-social"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    DesktopSocial social(const std::filesystem::path& outbox) {
        return DesktopSocial(overlays_, outbox, log_, [this](InputEvent e) {
            outcomes_.push_back(std::get<SocialOutcome>(e));
        });
    }

    std::filesystem::path dir_;
    OverlayQueue overlays_;
    CaptureLog log_;
    std::vector<SocialOutcome> outcomes_;
};

TEST_F(SocialTest, EachRequestIsOnePrivateJsonLineInOrder) {
    DesktopSocial client = social(dir_ / "outbox.jsonl");
    client.graphRequest("me/feed", "POST",
                        {{"message", "I have done a total of 310 push ups in 9 training days."},
                         {"name", "Vantor \"Chest\" Workout"},
                         {"caption", "back\\slash\nnew line"}});
    client.graphRequest("me/feed", "POST", {});
    EXPECT_EQ(test::readFile(dir_ / "outbox.jsonl"),
              "{\"path\":\"me/feed\",\"method\":\"POST\",\"params\":{\"message\":\"I have done a "
              "total of 310 push ups in 9 training days.\",\"name\":\"Vantor \\\"Chest\\\" "
              "Workout\",\"caption\":\"back\\\\slash\\nnew line\"}}\n"
              "{\"path\":\"me/feed\",\"method\":\"POST\",\"params\":{}}\n");
    EXPECT_EQ(modeOf(dir_ / "outbox.jsonl"), 0600);
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[0].outcome, RequestOutcome::Sent);
    EXPECT_EQ(outcomes_[1].outcome, RequestOutcome::Sent);
}

TEST_F(SocialTest, AFailedWriteReportsAFailedOutcome) {
    // A missing folder would be created again; a file in the folder's place cannot be.
    test::writeFile(dir_ / "not-a-folder", "x");
    DesktopSocial client = social(dir_ / "not-a-folder" / "outbox.jsonl");
    client.graphRequest("me/feed", "POST", {{"message", "x"}});
    ASSERT_EQ(outcomes_.size(), 1u);
    EXPECT_EQ(outcomes_[0].outcome, RequestOutcome::Failed);
    EXPECT_EQ(log_.lines.size(), 1u);
}

// [SECTION] Reminders

class ReminderTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-reminders"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const { return dir_ / "reminders.tsv"; }

    std::filesystem::path dir_;
    CaptureLog log_;
};

TEST_F(ReminderTest, PendingRemindersSurviveAndDueOnesGoOnce) {
    const Reminder odd{46100.25, "Tab\there", "Line\r\nbreak \\ and \x01", ""};
    {
        ReminderBook book(file(), log_);
        book.add({46090.5, "Time to Workout!", "Early", "daily_reward"});
        book.add(odd);
        book.add({46095.5, "Time to Workout!", "Middle", "daily_reward"});
        const auto due = book.takeDue(46095.5);
        ASSERT_EQ(due.size(), 2u);
        EXPECT_EQ(due[0].message, "Early");
        EXPECT_EQ(due[1].message, "Middle");
    }
    EXPECT_EQ(modeOf(file()), 0600);
    ReminderBook reopened(file(), log_);
    ASSERT_EQ(reopened.pending().size(), 1u);
    EXPECT_EQ(reopened.pending()[0], odd);
    EXPECT_TRUE(reopened.takeDue(46100.2).empty());
    EXPECT_TRUE(log_.lines.empty());
}

TEST_F(ReminderTest, JunkLinesAreDroppedAndTheRestKept) {
    test::writeFile(file(),
                    "# a comment\n"
                    "R\t46100.5\tTime to Workout!\tKept\tdaily_reward\n"
                    "garbage without tabs\n"
                    "R\tnan\tt\tm\td\n"
                    "R\t1e300\tt\tm\td\n"
                    "R\t46100.5\tt\tm\n"
                    "R\t46100.5\tt\tm\td\textra\n"
                    "R\t46100.5x\tt\tm\td\n"
                    "R\t46100.5\tbad \\q escape\tm\td\n"
                    "R\t46100.5\tcut \\x4\tm\td\n"
                    "X\t46100.5\tt\tm\td\n"
                    "R\t46101\tSecond\tAlso kept\t\n"
                    "R\t46102\t\xff\xfe\tbytes\td");
    test::writeFile(dir_ / "reminders.tsv.tmp-abc123", "left by a crash");
    ReminderBook book(file(), log_);
    ASSERT_EQ(book.pending().size(), 3u);
    EXPECT_EQ(book.pending()[0].message, "Kept");
    EXPECT_EQ(book.pending()[1].message, "Also kept");
    EXPECT_EQ(book.pending()[2].title, "\xff\xfe");
    EXPECT_EQ(log_.lines.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "reminders.tsv.tmp-abc123"));
    // The file now holds only what was kept.
    int dropped = -1;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped), book.pending());
    EXPECT_EQ(dropped, 0);
}

TEST_F(ReminderTest, NotifierShowsEachDueReminderOnce) {
    ReminderBook book(file(), log_);
    FixedClock clock;
    clock.time = 46000;
    std::vector<Reminder> shown;
    bool serviceUp = true;
    DesktopNotifier notifier(book, clock, log_, [&](const Reminder& r) {
        shown.push_back(r);
        return serviceUp;
    });
    notifier.schedule(46002, "Time to Workout!", "Two days on", "daily_reward");
    notifier.schedule(46001, "Time to Workout!", "One day on", "daily_reward");
    notifier.schedule(std::numeric_limits<double>::quiet_NaN(), "never", "never", "");
    notifier.fireDue();
    EXPECT_TRUE(shown.empty());
    clock.time = 46001.5;
    serviceUp = false;  // no notification service: the reminder goes to the log instead
    notifier.fireDue();
    notifier.fireDue();
    ASSERT_TRUE(notifier.waitIdle(std::chrono::seconds(10)));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "One day on");
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_NE(log_.lines[1].find("One day on"), std::string::npos);
    EXPECT_EQ(book.pending().size(), 1u);
}

// [SECTION] Ads

TEST(HouseAdsTest, InterstitialTurnsReadyOnlyAfterTheLoadDelay) {
    OverlayQueue overlays;
    CaptureUrls urls;
    CaptureLog log;
    std::uint64_t ticks = 5000;
    HouseAds ads(overlays, urls, log, [&] { return ticks; });
    ads.init("banner-unit", "interstitial-unit");
    EXPECT_NE(ads.interstitialStatus(), InterstitialStatus::Ready);
    ads.showInterstitial();  // not loaded: nothing to show
    EXPECT_FALSE(overlays.isOpen());
    ads.loadInterstitial();
    for (const std::uint64_t t : {std::uint64_t{0}, std::uint64_t{1}, HouseAds::kLoadMs - 1}) {
        ticks = 5000 + t;
        EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Loading) << t;
    }
    ticks = 5000 + HouseAds::kLoadMs;
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Ready);
    ads.showInterstitial();
    EXPECT_EQ(overlays.size(), 1u);
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Shown);
    ads.showInterstitial();
    EXPECT_EQ(overlays.size(), 1u);
    EXPECT_EQ(ads.bannerUnit(), "banner-unit");
    EXPECT_EQ(ads.interstitialUnit(), "interstitial-unit");
}

TEST(HouseAdsTest, BannerTakesOnlyPressesOnItself) {
    OverlayQueue overlays;
    CaptureUrls urls;
    CaptureLog log;
    HouseAds ads(overlays, urls, log, [] { return std::uint64_t{0}; });
    EXPECT_FALSE(ads.press(320, 980));  // no banner yet
    ads.addBanner();
    EXPECT_FALSE(ads.press(320, 929));
    EXPECT_FALSE(ads.press(19, 980));
    EXPECT_FALSE(ads.press(621, 980));
    EXPECT_TRUE(urls.opened.empty());
    EXPECT_TRUE(ads.press(320, 930));
    EXPECT_TRUE(ads.press(620, 1030));
    ASSERT_EQ(urls.opened.size(), 2u);
    EXPECT_EQ(urls.opened[0].first, UrlKind::Store);
    EXPECT_EQ(urls.opened[0].second, build::kStoreUrl);
}

// [SECTION] Small services

TEST(SystemUrlOpenerTest, RefusesWhatIsNotAPlainWebAddress) {
    CaptureLog log;
    SystemUrlOpener urls(log);
    urls.open(UrlKind::Store, "file:///etc/passwd");
    urls.open(UrlKind::Store, "javascript:alert(1)");
    urls.open(UrlKind::Store, "https://example.com/a b");
    urls.open(UrlKind::Store, "https://example.com/\n--help");
    EXPECT_EQ(log.lines.size(), 4u);
}

TEST(ClickSoundTest, TickIsShortSoftAndEndsInSilence) {
    const std::vector<float> tick = ClickSound::synthesise(48000);
    EXPECT_NEAR(static_cast<double>(tick.size()) / 48000, 0.020, 0.002);
    float peak = 0;
    for (float v : tick) peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LT(peak, 0.5f);
    EXPECT_LT(std::fabs(tick.front()), 0.01f);
    EXPECT_LT(std::fabs(tick.back()), 0.01f);
}

TEST(UniformRandomTest, ChoosesEveryIndexOfTheRange) {
    UniformRandom random;
    std::vector<int> seen(3);
    for (int i = 0; i < 300; ++i) {
        const std::size_t k = random.choose(3);
        ASSERT_LT(k, 3u);
        ++seen[k];
    }
    for (int n : seen) EXPECT_GT(n, 0);
}

}  // namespace
}  // namespace vantor::sdl
