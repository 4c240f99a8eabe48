// The desktop layers behind the social client, the notifications and the ads service, each on
// a temporary data folder and, where time matters, a clock of the test's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "build_settings.hpp"
#include "files/files.hpp"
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

// Fault hooks shared by the outbox and reminder tests: a full disk that lets half of a write
// through first, and a folder whose sync fails.
bool gDiskFull = false;
ssize_t fullDiskWrite(int fd, const void* data, std::size_t size) {
    if (!gDiskFull) return ::write(fd, data, size);
    static bool half = false;
    half = !half;
    if (half) return ::write(fd, data, std::max<std::size_t>(1, size / 2));
    errno = ENOSPC;
    return -1;
}
bool gFolderSyncFails = false;
int folderSync(int fd) {
    struct stat st {};
    if (gFolderSyncFails && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EIO;
        return -1;
    }
    return ::fsync(fd);
}
files::Ops faultyOps() {
    files::Ops ops;
    ops.write = &fullDiskWrite;
    ops.fsync = &folderSync;
    return ops;
}

// The parameter `value` of each line of the outbox, parsed as JSON Lines; an empty list when a
// line is not JSON.
std::vector<nlohmann::json> outboxLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::istringstream in(test::readFile(file));
    for (std::string line; std::getline(in, line);) {
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        if (j.is_discarded()) return {};
        out.push_back(std::move(j));
    }
    return out;
}

struct JsonCase {
    const char* name;
    std::string text;
    std::string read;  // what a JSON reader gets back
};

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

const std::string kFFFD = "\xef\xbf\xbd";

INSTANTIATE_TEST_SUITE_P(
    Sdl, JsonEscaping,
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

class SocialTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-social"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    DesktopSocial social(const std::filesystem::path& outbox, const files::Ops& ops = {}) {
        return DesktopSocial(
            overlays_, outbox, log_,
            [this](InputEvent e) { outcomes_.push_back(std::get<SocialOutcome>(e)); }, ops);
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

TEST_F(SocialTest, AFailedPostLeavesNoHalfLineForTheNextOne) {
    DesktopSocial client = social(dir_ / "outbox.jsonl", faultyOps());
    client.graphRequest("me/feed", "POST", {{"message", "first"}});
    gDiskFull = true;
    client.graphRequest("me/feed", "POST", {{"message", std::string(300, 'x')}});
    gDiskFull = false;
    client.graphRequest("me/feed", "POST", {{"message", "third"}});
    const auto lines = outboxLines(dir_ / "outbox.jsonl");
    ASSERT_EQ(lines.size(), 2u) << test::readFile(dir_ / "outbox.jsonl");
    EXPECT_EQ(lines[0]["params"]["message"], "first");
    EXPECT_EQ(lines[1]["params"]["message"], "third");
    ASSERT_EQ(outcomes_.size(), 3u);
    EXPECT_EQ(outcomes_[1].outcome, RequestOutcome::Failed);
    EXPECT_EQ(outcomes_[2].outcome, RequestOutcome::Sent);
}

TEST_F(SocialTest, WhatIsNoOutboxIsMovedAsideAndTheFolderMadeAgain) {
    const auto outbox = dir_ / "data" / "outbox.jsonl";
    std::filesystem::create_directories(outbox.parent_path());
    ASSERT_EQ(::mkfifo(outbox.c_str(), 0600), 0);  // would stall a blocking open
    DesktopSocial client = social(outbox);
    client.graphRequest("me/feed", "POST", {{"message", "after the fifo"}});
    std::filesystem::remove_all(outbox.parent_path());  // the data folder deleted meanwhile
    client.graphRequest("me/feed", "POST", {{"message", "after the folder"}});
    const auto lines = outboxLines(outbox);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["params"]["message"], "after the folder");
    EXPECT_EQ(modeOf(outbox.parent_path()), 0700);
    ASSERT_EQ(outcomes_.size(), 2u);
    EXPECT_EQ(outcomes_[0].outcome, RequestOutcome::Sent);
    EXPECT_EQ(outcomes_[1].outcome, RequestOutcome::Sent);
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("outbox.jsonl.unreadable-"), std::string::npos) << log_.lines[0];
}

// [SECTION] Reminders

class ReminderTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-reminders"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const { return dir_ / std::string(ReminderBook::kFileName); }
    std::filesystem::path legacy() const {
        return dir_ / std::string(ReminderBook::kLegacyFileName);
    }

    std::filesystem::path dir_;
    CaptureLog log_;
};

TEST_F(ReminderTest, PendingRemindersSurviveAndDueOnesGoOnce) {
    const Reminder odd{46100.25, "Tab\there", "Line\r\nbreak \\ and \x01 \"quoted\"", ""};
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
    test::writeFile(
        file(),
        "{\"fireTime\":46100.5,\"title\":\"Time to Workout!\",\"message\":\"Kept\","
        "\"data\":\"daily_reward\"}\n"
        "garbage\n"
        "{\"fireTime\":46100.5,\"title\":\"t\",\"message\":\"m\"}\n"
        "{\"fireTime\":\"46100.5\",\"title\":\"t\",\"message\":\"m\",\"data\":\"\"}\n"
        "{\"fireTime\":1e300,\"title\":\"t\",\"message\":\"m\",\"data\":\"\"}\n"
        "{\"fireTime\":46100.5,\"title\":7,\"message\":\"m\",\"data\":\"\"}\n"
        "[46100.5,\"t\",\"m\",\"d\"]\n"
        "{\"fireTime\":46100.5,\"title\":\"cut\n"
        "\n"
        "{\"data\":\"\",\"message\":\"Also kept\",\"title\":\"Second\",\"fireTime\":46101,"
        "\"extra\":true}\n");
    ReminderBook book(file(), log_);
    ASSERT_EQ(book.pending().size(), 2u);
    EXPECT_EQ(book.pending()[0].message, "Kept");
    EXPECT_EQ(book.pending()[1].message, "Also kept");
    EXPECT_EQ(log_.lines.size(), 1u);
    // The file now holds only what was kept.
    int dropped = -1;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped), book.pending());
    EXPECT_EQ(dropped, 0);
}

// An earlier version's reminders.tsv is read once: its well-formed reminders join the new
// file, bytes that are not UTF-8 replaced, and the old file goes once the new one holds them.
TEST_F(ReminderTest, TheOldTabSeparatedFileIsMigratedOnce) {
    test::writeFile(legacy(),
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
    {
        ReminderBook book(file(), log_);
        ASSERT_EQ(book.pending().size(), 3u);
        EXPECT_EQ(book.pending()[0].message, "Kept");
        EXPECT_EQ(book.pending()[1].message, "Also kept");
        EXPECT_EQ(book.pending()[2].title, kFFFD + kFFFD);
        EXPECT_EQ(log_.lines.size(), 1u);
    }
    EXPECT_FALSE(std::filesystem::exists(legacy()));
    int dropped = -1;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 3u);
    EXPECT_EQ(dropped, 0);
    ReminderBook again(file(), log_);
    EXPECT_EQ(again.pending().size(), 3u);
}

// The old file stays while the new one cannot be written.
TEST_F(ReminderTest, TheOldFileStaysUntilTheNewOneIsWritten) {
    test::writeFile(legacy(), "R\t46100.5\tTime to Workout!\tKept\tdaily_reward\n");
    gDiskFull = true;
    {
        ReminderBook book(file(), log_, faultyOps());
        EXPECT_EQ(book.pending().size(), 1u);
    }
    gDiskFull = false;
    EXPECT_TRUE(std::filesystem::exists(legacy()));
    EXPECT_FALSE(std::filesystem::exists(file()));
    ReminderBook book(file(), log_);
    EXPECT_EQ(book.pending().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(legacy()));
}

TEST_F(ReminderTest, AFifoInTheFilesPlaceIsMovedAsideAndRemindersGoOn) {
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    ReminderBook book(file(), log_);  // no hang at start
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_NE(log_.lines[0].find("moved aside from " + file().string() + " to " + file().string() +
                                 ".unreadable-"),
              std::string::npos)
        << log_.lines[0];
    book.add({46090.5, "Time to Workout!", "After", "daily_reward"});
    int dropped = 0;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 1u);
}

TEST_F(ReminderTest, AFailedFolderSyncIsLoggedAndTheReminderStays) {
    ReminderBook book(file(), log_, faultyOps());
    gFolderSyncFails = true;
    book.add({46090.5, "Time to Workout!", "Synced?", "daily_reward"});
    gFolderSyncFails = false;
    ASSERT_EQ(log_.lines.size(), 1u);
    EXPECT_EQ(log_.lines[0],
              "saved the reminders, but syncing the folder failed: Input/output error");
    int dropped = 0;
    EXPECT_EQ(ReminderBook::parse(test::readFile(file()), dropped).size(), 1u);
}

TEST_F(ReminderTest, DeletingTheDataFolderLosesNoLaterReminder) {
    const auto data = dir_ / "data";
    ReminderBook book(data / std::string(ReminderBook::kFileName), log_);
    book.add({46090.5, "Time to Workout!", "First", "daily_reward"});
    std::filesystem::remove_all(data);
    book.add({46091.5, "Time to Workout!", "Second", "daily_reward"});
    int dropped = 0;
    const auto kept =
        ReminderBook::parse(test::readFile(data / std::string(ReminderBook::kFileName)), dropped);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].message, "Second");
    EXPECT_EQ(modeOf(data), 0700);
    EXPECT_TRUE(log_.lines.empty());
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
