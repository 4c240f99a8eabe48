// The browser backend under node, with the page stood in for by tests/web/bridge_stub.js: the
// frame beat (30 a second by the clock, the first frame at once, catching up after the tab was
// hidden, never a burst beyond the cap), painting only changed frames, presses clamped to the
// screen, IndexedDB written back after a change and when the page is hidden, the data folder
// taken, the app's notices about saving, the reminders file, the two ways of posting, and the
// dialog's range.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/engine.hpp"
#include "app/frame_clock.hpp"
#include "files/files.hpp"
#include "platform/web/web_backend.hpp"
#include "save/ini_store.hpp"
#include "save/save_file.hpp"
#include "shell/app.hpp"
#include "shell/frame_beat.hpp"
#include "test_support.hpp"

extern "C" {
int vantor_test_calls(const char* name);
void vantor_test_last(const char* name, char* out, int size);
void vantor_test_set(const char* name, double value);
void vantor_test_reset();
}

namespace vantor::web {
namespace {

int calls(const char* name) {
    return vantor_test_calls(name);
}

std::string last(const char* name) {
    std::vector<char> buffer(4096);
    vantor_test_last(name, buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
}

class WebBackendTest : public testing::Test {
  protected:
    void SetUp() override {
        vantor_test_reset();
        dir_ = test::freshDir("web-backend");
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path dir_;
};

constexpr double kFrameMs = 1000.0 / 30;

TEST(FramesMade, FollowTheClockFromTheFirstAtOnce) {
    EXPECT_EQ(framesMade(-1, 30), 0);  // a clock that went back
    EXPECT_EQ(framesMade(0, 30), 1);
    EXPECT_EQ(framesMade(kFrameMs * 0.99, 30), 1);
    EXPECT_EQ(framesMade(kFrameMs, 30), 2);  // exactly on its beat
    EXPECT_EQ(framesMade(1000, 30), 31);
    EXPECT_DOUBLE_EQ(frameStartMs(31, 30), 1000);
}

TEST_F(WebBackendTest, CountsThirtyFramesASecondAndAtMostTenMinutesAfterAHiddenSpell) {
    WebBackend backend(dir_);
    EXPECT_EQ(backend.frameAt(5000), 1);
    EXPECT_EQ(backend.frameAt(5000), 1);
    EXPECT_EQ(backend.frameAt(5000 + 1000), 31);
    // Hidden for a minute: the minute's frames are counted, so a rest countdown kept going.
    EXPECT_EQ(backend.frameAt(5000 + 61'000), 31 + 1800);
    // Hidden for hours: ten minutes of frames at most, then the ordinary beat again.
    const long capped = 31 + 1800 + WebBackend::kMaxCatchUp;
    EXPECT_EQ(backend.frameAt(5000 + 61'000 + 3'600'000), capped);
    EXPECT_EQ(backend.frameAt(5000 + 61'000 + 3'600'000 + kFrameMs * 1.01), capped + 1);
    EXPECT_NEAR(backend.msUntilFrame(capped + 2, 5000 + 61'000 + 3'600'000), 2 * kFrameMs, 1e-6);
}

TEST_F(WebBackendTest, PaintsOnlyBatchesWhoseDrawsChanged) {
    WebBackend backend(dir_);
    Renderer& r = backend.platform().renderer;
    const auto draw = [&](const std::string& shown) {
        r.text(Font::Count, 320, 500, Align::Center, Color::Black, shown);
        r.image("done", 0, 320, 850);
        backend.finishBatch(true, 0);
    };
    draw("12");
    draw("12");
    backend.finishBatch(false, 0);  // the app drew nothing: the canvas shows what it showed
    EXPECT_EQ(calls("paint"), 1);
    EXPECT_EQ(last("text"), "0 320 500 0 0 12");
    EXPECT_EQ(last("image"), "done 0 320 850");
    draw("11");
    EXPECT_EQ(calls("paint"), 2);
    EXPECT_EQ(last("text"), "0 320 500 0 0 11");
    const int wakes = calls("wake");
    backend.invalidate();  // the canvas was resized: painted again at a task asked for at once
    EXPECT_EQ(calls("wake"), wakes + 1);
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("paint"), 3);
    EXPECT_EQ(last("text"), "0 320 500 0 0 11");
}

TEST_F(WebBackendTest, PressesLandOnTheScreenAndAskForATaskAtOnce) {
    WebBackend backend(dir_);
    backend.press(-30, 2000);  // in the letterbox, below and left
    backend.press(320, 640);
    EXPECT_EQ(calls("wake"), 2);
    ASSERT_EQ(backend.queued().size(), 2u);
    const Press a = std::get<Press>(backend.queued()[0]);
    const Press b = std::get<Press>(backend.queued()[1]);
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 1136);
    EXPECT_EQ(b.x, 320);
    EXPECT_EQ(b.y, 640);
}

// Every change the app makes to a file is written back after its batch, found without a look at
// the files (no one else writes the folder while the page holds the app's lock).
TEST_F(WebBackendTest, WritesTheDataFolderBackAfterEveryChange) {
    test::writeFile(dir_ / "savedata.ini", "[save1]\nTotal=5\n");
    WebBackend backend(dir_);  // what was loaded needs no writing back
    const std::filesystem::path save = dir_ / "savedata.ini";
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("sync"), 0);
    files::replaceFile(save, "[save1]\nTotal=6\n");
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("sync"), 1);
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("sync"), 1);
    files::appendLine(dir_ / "outbox.jsonl", "{}\n");
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("sync"), 2);
    files::removeFile(save);  // a reset
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("sync"), 3);
}

// The page's loop, in virtual time: each task at the time the last one asked for.
struct VirtualBeat {
    WebBackend& backend;
    App& app;
    double now = 0;
    int tasks = 0;
    // Runs the tasks due up to `until`; false once a task asked for none.
    bool runUntil(double until) {
        while (now <= until) {
            vantor_test_set("ms", now);
            ++tasks;
            const double wait = tickByTheClock(backend, app, now, WebBackend::kSliceMs);
            if (wait < 0) return false;
            now += std::max(wait, 1.0);
        }
        return true;
    }
};

// On the main menu nothing is due until the person presses, once the menu has armed and the
// interstitial has come (its picture is there at once here): the page is left with no timer at
// all. A press runs at once.
TEST_F(WebBackendTest, AsleepOnTheMainMenu) {
    WebBackend backend(dir_ / "data");
    App app(backend.platform());
    app.launch();
    VirtualBeat beat{backend, app};
    EXPECT_FALSE(beat.runUntil(60'000));
    EXPECT_LE(beat.tasks, 6);
    EXPECT_EQ(calls("interstitial"), 1);
    const long ran = app.engine().framesRun();
    EXPECT_LE(ran, 4);

    backend.press(320, 780);  // Record
    beat.now = 90'000;
    beat.runUntil(90'000);
    EXPECT_EQ(app.engine().room(), Room::Record);
    EXPECT_EQ(app.engine().frame(), backend.frameAt(90'000));
}

// Ten minutes hidden during a rest. Where the frames due take longer than a slice (the clock
// moves on as they run), they are caught up one slice per task; no slice paints, and the picture
// of the last frame is drawn in a task of its own, which runs no frame. The frames run and the
// screen reached are those of a catch-up in one task. The set's picture was named to the page
// while the rest was on.
TEST_F(WebBackendTest, ACatchUpInSlicesDrawsItsLastFrameInATaskOfItsOwn) {
    struct Outcome {
        long frame = 0;
        long framesRun = 0;
        std::string screen;
        int tasks = 0;
        bool paintedAlone = false;  // the task that painted ran no frame
    };
    const auto catchUp = [&](double msPerLook) {
        vantor_test_reset();
        vantor_test_set("interstitial_picture", 2);  // missing: no interstitial
        std::filesystem::remove_all(dir_ / "data");
        WebBackend backend(dir_ / "data");
        App app(backend.platform());
        app.launch();
        VirtualBeat beat{backend, app};
        const auto pressAfter = [&](double waitMs, double x, double y) {
            const double at = beat.now + waitMs;
            beat.runUntil(at);
            beat.now = at;  // asleep until then, with nothing due
            backend.press(x, y);
            beat.runUntil(beat.now);
        };
        pressAfter(4000, 320, 640);  // Training: the fitness test asks for a number
        backend.dialogDone(std::stoi(last("ask")), true, 40);
        pressAfter(2000, 320, 750);  // Start Today: set 1
        pressAfter(2000, 320, 850);  // Done: the rest
        EXPECT_EQ(app.describe().title, "Rest");
        // The rest names the picture of the set that follows, for the page to get it ahead.
        EXPECT_EQ(last("upcoming"), "benchpushup_large 0");

        vantor_test_set("ms_step", msPerLook);
        beat.now += 10 * 60 * 1000;
        Outcome out;
        bool painted = false;
        for (double wait = 0; wait == 0; ++out.tasks) {
            vantor_test_set("ms", beat.now);
            const int paints = calls("paint");
            const long ran = app.engine().framesRun();
            wait = tickByTheClock(backend, app, beat.now, WebBackend::kSliceMs);
            if (calls("paint") == paints) continue;
            EXPECT_FALSE(painted) << "painted twice";
            out.paintedAlone = app.engine().framesRun() == ran;
            painted = true;
        }
        EXPECT_TRUE(painted);
        EXPECT_EQ(calls("upcoming"), 1);  // named once, however often the rest drew
        out.frame = app.engine().frame();
        out.framesRun = app.engine().framesRun();
        out.screen = app.describe().title;
        return out;
    };
    const Outcome whole = catchUp(0);
    const Outcome sliced = catchUp(WebBackend::kSliceMs + 1);
    EXPECT_GT(sliced.tasks, whole.tasks + 1);
    EXPECT_EQ(sliced.frame, whole.frame);
    EXPECT_EQ(sliced.framesRun, whole.framesRun);
    EXPECT_TRUE(sliced.paintedAlone);
    EXPECT_EQ(sliced.screen, "Set");
    EXPECT_EQ(whole.screen, "Set");
}

// Taking the data folder makes it private and clears the temporary of a replacement a closed
// tab left half done, whatever IndexedDB kept.
TEST_F(WebBackendTest, TakesTheDataFolderAsTheWindowDoes) {
    test::writeFile(dir_ / "savedata.ini.tmp-abc123", "half a save");
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec);
    WebBackend backend(dir_);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "savedata.ini.tmp-abc123"));
    EXPECT_EQ(std::filesystem::status(dir_).permissions(), std::filesystem::perms::owner_all);
    EXPECT_EQ(calls("log"), 0);
}

// The app's notices about saving show over the page: when saving starts to fail and when it works
// again. A save still waiting when the page is hidden gets its last try before the write-back.
TEST_F(WebBackendTest, TheAppsSavingNoticesShowAndAHiddenPageSavesFirst) {
    const std::filesystem::path data = dir_ / "data";
    WebBackend backend(data);
    App app(backend.platform());
    app.launch();
    tickByTheClock(backend, app, 0, WebBackend::kSliceMs);
    EXPECT_EQ(calls("notice"), 0);

    IniStore& store = app.store();
    files::Ops fullDisk;
    fullDisk.write = [](int, const void*, std::size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
    };
    store.setFileOps(fullDisk);
    store.open(save::kFileName);
    store.writeReal(save::kSave1, save::kTotal, 9);
    EXPECT_FALSE(store.close());
    EXPECT_TRUE(store.pending());
    EXPECT_EQ(calls("notice"), 1);
    EXPECT_NE(last("notice").find("could not be saved"), std::string::npos) << last("notice");

    store.setFileOps({});  // there is room again
    int syncsBefore = -1;
    backend.hidden([&] {
        syncsBefore = calls("sync");
        app.quit();
    });
    EXPECT_EQ(calls("sync"), syncsBefore + 1);
    EXPECT_EQ(test::readFile(data / std::string(save::kFileName)), "[save1]\nTotal=9\n");
    EXPECT_EQ(calls("notice"), 2);
    EXPECT_NE(last("notice").find("saved again"), std::string::npos) << last("notice");
}

// A data folder that cannot be written still opens the app, which says so once.
TEST_F(WebBackendTest, SaysAtTheStartThatNothingCanBeSaved) {
    test::writeFile(dir_ / "data", "a file in the folder's place");
    WebBackend backend(dir_ / "data");
    App app(backend.platform());
    EXPECT_EQ(calls("notice"), 1);
    EXPECT_NE(last("notice").find("Nothing can be saved"), std::string::npos) << last("notice");
}

TEST_F(WebBackendTest, KeepsRemindersInTheWindowsFileAndShowsThemWhenDue) {
    ConsoleLog log;
    BrowserClock clock;
    const std::filesystem::path file = dir_ / std::string(shared::ReminderBook::kFileName);
    const shared::Reminder odd{
        46087.25, "Time to \"Workout\"!", "a\\b\r\nc\td", "daily_reward", {}};
    {
        shared::ReminderBook book(file, log);
        BrowserNotifier notifier(book, clock, log);
        notifier.schedule(46090.5, "Later", "second", "daily_reward");
        notifier.schedule(odd.fireTime, odd.title, odd.message, odd.data);
        EXPECT_EQ(calls("permission"), 1);  // asked the first time only
    }
    int dropped = -1;
    const std::vector<shared::Reminder> kept =
        shared::ReminderBook::parse(test::readFile(file), dropped);
    ASSERT_EQ(kept.size(), 2u);
    shared::Reminder keptOdd = kept[1];
    keptOdd.id.clear();
    EXPECT_EQ(keptOdd, odd);

    // The next start: one fell due while the page was closed.
    vantor_test_set("local_now", 46088.0);
    WebBackend backend(dir_);
    EXPECT_EQ(calls("notify"), 1);
    // With its id, by which the page asks whether the service worker showed it already.
    EXPECT_EQ(last("notify"), "Time to \"Workout\"!|a\\b\r\nc\td|" + kept[1].id + "|daily_reward");
    EXPECT_EQ(shared::ReminderBook::parse(test::readFile(file), dropped).size(), 1u);
    // The other comes due while it runs; shown within a second, once.
    vantor_test_set("local_now", 46091.0);
    vantor_test_set("notify", 0);       // permission refused: logged instead
    EXPECT_GE(backend.ownDueMs(0), 0);  // a task is due for it
    backend.finishBatch(false, 0);
    backend.finishBatch(false, 0);
    EXPECT_EQ(calls("notify"), 2);
    EXPECT_NE(last("log").find("Later"), std::string::npos);
    EXPECT_TRUE(shared::ReminderBook::parse(test::readFile(file), dropped).empty());
}

TEST_F(WebBackendTest, OpensTheSharePageAfterConsentWithoutWebShare) {
    ConsoleLog log;
    InputEvents out;
    BrowserSocial social(dir_ / "outbox.jsonl", log, [&](InputEvent e) { out.push_back(e); });
    EXPECT_EQ(social.loginStatus().state, LoginStatus::State::Idle);
    social.login({"publish_stream"});
    social.login({"publish_stream"});  // one card at a time
    EXPECT_EQ(calls("consent"), 1);
    EXPECT_EQ(last("consent"),
              std::string(shared::kConsentQuestion) + "|" + std::string(shared::kConsentExplains));
    EXPECT_EQ(social.loginStatus().state, LoginStatus::State::Processing);
    social.consentAnswered(true);
    EXPECT_EQ(social.loginStatus().state, LoginStatus::State::Authorised);
    social.graphRequest("me/feed", "POST", {{"message", "I did \"23\""}, {"link", "https://x/y"}});
    EXPECT_EQ(test::readFile(dir_ / "outbox.jsonl"),
              "{\"path\":\"me/feed\",\"method\":\"POST\",\"params\":{\"message\":\"I did "
              "\\\"23\\\"\",\"link\":\"https://x/y\"}}\n");
    // Then the network's share page, with the post's link and message; the page answers.
    EXPECT_EQ(last("share_page"), shared::sharePageAddress("https://x/y") + "|I did \"23\"");
    EXPECT_TRUE(out.empty());
    social.sharePageFinished(true, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<SocialOutcome>(out[0]).outcome, RequestOutcome::SharePageOpened);
    EXPECT_FALSE(std::get<SocialOutcome>(out[0]).copied);
    EXPECT_EQ(calls("share"), 0);
}

TEST_F(WebBackendTest, PostsThroughTheShareSheetWhereThereIsOne) {
    vantor_test_set("can_share", 1);
    ConsoleLog log;
    InputEvents out;
    BrowserSocial social(dir_ / "outbox.jsonl", log, [&](InputEvent e) { out.push_back(e); });
    EXPECT_EQ(social.loginStatus().state, LoginStatus::State::Authorised);  // no login needed
    social.graphRequest("me/feed", "POST",
                        {{"message", "Level 2!"}, {"picture", "p"}, {"link", "https://l"}});
    EXPECT_EQ(last("share"), "Level 2!|https://l");
    EXPECT_TRUE(out.empty());  // the outcome comes when the sheet closes
    social.shareFinished(false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(std::get<SocialOutcome>(out[0]).outcome, RequestOutcome::NotShared);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "outbox.jsonl"));
}

// The house interstitial is ready once the page has its picture, and never when the picture
// failed to load.
TEST_F(WebBackendTest, TheInterstitialIsReadyWhenThePageHasItsPicture) {
    WebBackend backend(dir_);
    Ads& ads = backend.platform().ads;
    vantor_test_set("interstitial_picture", 0);
    ads.loadInterstitial();
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Loading);
    vantor_test_set("interstitial_picture", 1);
    EXPECT_EQ(ads.interstitialStatus(), InterstitialStatus::Ready);
    ads.showInterstitial();
    EXPECT_EQ(calls("interstitial"), 1);

    WebBackend failing(dir_ / "second");
    vantor_test_set("interstitial_picture", 2);
    failing.platform().ads.loadInterstitial();
    EXPECT_EQ(failing.platform().ads.interstitialStatus(), InterstitialStatus::None);
    failing.platform().ads.showInterstitial();
    EXPECT_EQ(calls("interstitial"), 1);
}

TEST_F(WebBackendTest, DialogAnswersStayInRange) {
    InputEvents out;
    HtmlDialogs dialogs([&](InputEvent e) { out.push_back(e); });
    const int first = dialogs.askInteger("How many?", 123456);
    EXPECT_EQ(last("ask"), std::to_string(first) + " 9999 0 9999 How many?");
    const int second = dialogs.askInteger("Again?", -3);
    EXPECT_NE(first, second);
    dialogs.answer(first, true, 20000);
    dialogs.answer(second, true, -8);
    dialogs.answer(second, false, 12);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(std::get<DialogAnswer>(out[0]).value, 9999);
    EXPECT_EQ(std::get<DialogAnswer>(out[1]).value, 0);
    EXPECT_FALSE(std::get<DialogAnswer>(out[2]).confirmed);
    EXPECT_EQ(std::get<DialogAnswer>(out[2]).value, 0);
}

}  // namespace
}  // namespace vantor::web
