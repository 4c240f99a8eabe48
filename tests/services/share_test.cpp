// The share controllers through the simulator: the status poll, the post and its parameters, the
// announcement of the request's outcome, and several controllers sharing AskedForLogin.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/engine.hpp"
#include "app/state.hpp"
#include "build_settings.hpp"
#include "services/services.hpp"
#include "sim_support.hpp"
#include "test_support.hpp"

namespace vantor {
namespace {

using Lines = std::vector<std::string>;

const std::string kPosted = "messagebox \"Your Record Have Been Posted To Facebook!\"";
const std::string kNotPosted =
    "messagebox \"Your record could not be posted to Facebook. Please try again later.\"";
const std::string kLogin = "login \"publish_stream\"";

std::string statusLog(const std::string& status) {
    return "log \"facebook status: " + status + "\"";
}

bool startsWith(const std::string& s, const std::string& prefix) {
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The lines (stamps kept) that start with `prefix` once the stamp is cut off.
Lines linesOf(const Lines& lines, const std::string& prefix) {
    Lines out;
    for (const auto& l : lines) {
        const auto space = l.find(' ');
        if (space != std::string::npos && startsWith(l.substr(space + 1), prefix)) out.push_back(l);
    }
    return out;
}

// A simulator past the main menu's arming delay, with helpers to start share controllers and to
// run frames while collecting what happened.
struct ShareSim : test::SimFixture {
    ShareSim() : SimFixture("share") {
        sim.frames(20);
        sim.takeOutput();
    }
    // Starts a share controller the way a share button does: in the current frame, outside any
    // other handler.
    void share(const char* kind) { sim.app().engine().create(kind); }
    void status(const std::string& s) {
        sim.platform().social().setLoginStatus(loginStatusFrom(s));
    }
    Lines frames(int n) {
        sim.frames(n);
        return sim.takeOutput();
    }
    std::string at(long frame, const std::string& event) const {
        return test::stamped(frame, event);
    }
    int running() {
        return sim.app().engine().count(kShareName) + sim.app().engine().count(kRecordShareName);
    }
    double asked() { return sim.app().state().AskedForLogin; }
};

// ---------------------------------------------------------------------------------------------
// The first poll, row by row.

// Columns: the status the social client reports, the events the first poll causes after its log
// line (each a prefix of the event), whether the controller still polls afterwards, and
// AskedForLogin after the poll.
struct PollCase {
    std::string status;
    Lines effects;
    bool polling;
    double asked;
    friend void PrintTo(const PollCase& c, std::ostream* os) { *os << '"' << c.status << '"'; }
};

class FirstPoll : public ::testing::TestWithParam<PollCase> {};

TEST_P(FirstPoll, ActsOnTheStatus) {
    const PollCase c = GetParam();
    ShareSim f;
    f.status(c.status);
    f.share(kRecordShareName);
    EXPECT_EQ(f.asked(), 0);
    const long created = f.sim.frame();
    EXPECT_TRUE(linesOf(f.frames(0), "log ").empty());  // nothing is polled at the creation

    const Lines poll = test::SimFixture::withoutStamps(f.frames(1));
    ASSERT_FALSE(poll.empty());
    EXPECT_EQ(poll[0], statusLog(c.status));
    Lines effects(poll.begin() + 1, poll.end());
    if (!c.polling) {
        ASSERT_FALSE(effects.empty());
        EXPECT_EQ(effects.back(), "destroy obj_Facebook_Init_record");
        effects.pop_back();
    }
    ASSERT_EQ(effects.size(), c.effects.size()) << c.status;
    for (std::size_t i = 0; i < effects.size(); ++i)
        EXPECT_TRUE(startsWith(effects[i], c.effects[i])) << effects[i];
    EXPECT_EQ(f.running(), c.polling ? 1 : 0);
    EXPECT_EQ(f.asked(), c.asked);

    // A controller that goes on polls again exactly 30 frames after its first poll.
    const Lines between = f.frames(29);
    EXPECT_TRUE(linesOf(between, "log ").empty());
    const Lines next = f.frames(1);
    EXPECT_EQ(linesOf(next, "log ").size(), c.polling ? 1u : 0u);
    if (c.polling) {
        EXPECT_EQ(linesOf(next, "log ")[0], f.at(created + 31, statusLog(c.status)));
    }
}

const std::string kGraph = "graph POST \"me/feed\"";

INSTANTIATE_TEST_SUITE_P(
    Statuses, FirstPoll,
    ::testing::Values(PollCase{"AUTHORISED", {kGraph}, false, 0},
                      PollCase{"IDLE", {kLogin}, true, 1}, PollCase{"FAILED", {kLogin}, true, 1},
                      PollCase{"DENIED", {kLogin}, true, 1},  // no login asked for yet
                      PollCase{"authorised", {}, true, 0}, PollCase{"AUTHORISED ", {}, true, 0},
                      PollCase{"PENDING", {}, true, 0}, PollCase{"", {}, true, 0}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::textCaseName(p.status);
    });

// ---------------------------------------------------------------------------------------------
// The post.

TEST(SharePost, AuthorisedPostsAtTheFirstPollAndAnnouncesInTheNextFrame) {
    ShareSim f;
    test::writeFile(f.sim.saveFile(), "[save1]\nTotal=310\nDay=9\n");
    f.status("AUTHORISED");
    const long pressed = f.sim.frame();
    f.share(kRecordShareName);
    const Lines out = f.frames(3);
    const Lines expected = {
        f.at(pressed, "create obj_Facebook_Init_record"),
        f.at(pressed + 1, statusLog("AUTHORISED")),
        f.at(pressed + 1,
             kGraph + " message=\"I have done a total of 310 push ups in 9 training days.\"" +
                 " picture=\"" + std::string(build::kPostPicture) + "\"" + " link=\"" +
                 std::string(build::kPostLink) + "\"" + " name=\"Vantor Chest Workout\"" +
                 " caption=\"" + std::string(build::kPostCaption) + "\"" + " description=\"" +
                 std::string(build::kPostDescription) + "\""),
        f.at(pressed + 1, "destroy obj_Facebook_Init_record"),
        f.at(pressed + 2, kPosted),
    };
    EXPECT_EQ(out, expected);
    EXPECT_EQ(f.saveText(), "[save1]\nTotal=310\nDay=9\n");  // posting writes nothing
}

// Columns: which controller posts, the app state record's level, the save file (empty: none),
// the message the post carries.
struct MessageCase {
    const char* kind;
    double level;
    std::string save;
    std::string message;
    friend void PrintTo(const MessageCase& c, std::ostream* os) {
        *os << c.kind << " level " << c.level;
    }
};

class ShareMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ShareMessage, ReportsTheFiguresOfTheFileAndTheLevel) {
    const MessageCase c = GetParam();
    ShareSim f;
    if (!c.save.empty()) test::writeFile(f.sim.saveFile(), c.save);
    f.sim.app().state().level = c.level;
    f.status("AUTHORISED");
    f.share(c.kind);
    const Lines graph = test::SimFixture::withoutStamps(linesOf(f.frames(1), "graph"));
    ASSERT_EQ(graph.size(), 1u);
    EXPECT_TRUE(startsWith(graph[0], kGraph + " message=\"" + c.message + "\" picture="))
        << graph[0];
}

INSTANTIATE_TEST_SUITE_P(
    Messages, ShareMessage,
    ::testing::Values(
        MessageCase{kShareName, 2, "[save1]\nTotal=310\nDay=9\n",
                    "I have finished level 2. I have done a total of 310 push ups in 9 training "
                    "days."},
        MessageCase{kShareName, 8, "[save1]\nTotal=10456\nDay=72\n",
                    "I have finished level 8. I have done a total of 10456 push ups in 72 "
                    "training days."},
        MessageCase{kRecordShareName, 5, "[save1]\nTotal=1234567\nDay=0\n",
                    "I have done a total of 1234567 push ups in 0 training days."},
        // The noun follows its number.
        MessageCase{kShareName, 3, "[save1]\nTotal=1\nDay=1\n",
                    "I have finished level 3. I have done a total of 1 push up in 1 training "
                    "day."},
        // No file, or keys of the wrong type: the defaults.
        MessageCase{kRecordShareName, 1, "",
                    "I have done a total of 0 push ups in 0 training days."},
        MessageCase{kShareName, 1, "[save1]\nTotal=\"many\"\nDay=x\n",
                    "I have finished level 1. I have done a total of 0 push ups in 0 training "
                    "days."}),
    [](const auto& info) {
        const auto& p = info.param;
        return vantor::test::caseName(p.kind, "level", p.level);
    });

TEST(SharePost, AFailedRequestIsNeverAnnouncedAsPosted) {
    ShareSim f;
    f.sim.script("social AUTHORISED\nsocial-result fail\n");
    f.share(kShareName);
    const Lines out = f.frames(60);
    EXPECT_EQ(linesOf(out, "graph").size(), 1u);
    EXPECT_EQ(linesOf(out, "messagebox"), Lines{f.at(f.sim.frame() - 58, kNotPosted)});
}

TEST(SharePost, TwoControllersWhileAuthorisedPostTwice) {
    ShareSim f;
    f.status("AUTHORISED");
    f.share(kRecordShareName);
    f.share(kRecordShareName);
    EXPECT_EQ(f.running(), 2);
    const Lines out = f.frames(5);
    EXPECT_EQ(linesOf(out, "graph").size(), 2u);
    EXPECT_EQ(test::SimFixture::withoutStamps(linesOf(out, "messagebox")),
              (Lines{kPosted, kPosted}));
    EXPECT_EQ(f.running(), 0);
    EXPECT_EQ(f.sim.platform().dialogs().messageBoxesOpen(), 2);
}

// ---------------------------------------------------------------------------------------------
// Logins and the silent end.

TEST(ShareLogin, DeniedAtTheFirstPollAsksOnceThenEndsSilently) {
    ShareSim f;
    f.status("DENIED");
    const long pressed = f.sim.frame();
    f.share(kRecordShareName);
    const Lines out = f.frames(120);
    EXPECT_EQ(linesOf(out, "login"), Lines{f.at(pressed + 1, kLogin)});
    EXPECT_EQ(linesOf(out, "destroy"),
              Lines{f.at(pressed + 31, "destroy obj_Facebook_Init_record")});
    EXPECT_TRUE(linesOf(out, "graph").empty());
    EXPECT_TRUE(linesOf(out, "messagebox").empty());
    EXPECT_EQ(linesOf(out, "log ").size(), 2u);
}

TEST(ShareLogin, IdleAsksAtEveryPollUntilAuthorised) {
    ShareSim f;
    f.status("IDLE");
    f.share(kShareName);
    Lines out = f.frames(61);  // polls 1, 31 and 61
    EXPECT_EQ(linesOf(out, "login").size(), 3u);
    f.status("FAILED");
    out = f.frames(30);
    EXPECT_EQ(linesOf(out, "login").size(), 1u);
    f.status("AUTHORISED");
    out = f.frames(31);
    EXPECT_TRUE(linesOf(out, "login").empty());
    EXPECT_EQ(linesOf(out, "graph").size(), 1u);
    EXPECT_EQ(test::SimFixture::withoutStamps(linesOf(out, "messagebox")), Lines{kPosted});
    EXPECT_EQ(f.running(), 0);
}

TEST(ShareLogin, DeniedAfterALoginWasAskedEndsSilently) {
    ShareSim f;
    f.status("IDLE");
    f.share(kShareName);
    f.frames(1);
    f.status("DENIED");
    const Lines out = f.frames(100);
    EXPECT_TRUE(linesOf(out, "login").empty());
    EXPECT_EQ(linesOf(out, "destroy").size(), 1u);
    EXPECT_TRUE(linesOf(out, "graph").empty());
    EXPECT_TRUE(linesOf(out, "messagebox").empty());
}

// A second controller resets AskedForLogin, so the first one, which has asked for a login and
// would end at its next "DENIED", asks again instead; the second, seeing the flag set by then in
// the same frame, ends.
TEST(ShareLogin, ANewControllerResetsTheSharedLoginFlag) {
    ShareSim f;
    f.status("IDLE");
    f.share(kRecordShareName);  // polls at +1, +31, ...
    const long first = f.sim.frame();
    f.frames(30);
    EXPECT_EQ(f.asked(), 1);
    f.share(kRecordShareName);  // its first poll falls in the same frame as the first's second
    EXPECT_EQ(f.asked(), 0);
    f.status("DENIED");
    f.sim.takeOutput();
    const Lines out = test::SimFixture::withoutStamps(f.frames(1));
    EXPECT_EQ(f.sim.frame(), first + 31);
    EXPECT_EQ(out, (Lines{statusLog("DENIED"), kLogin, statusLog("DENIED"),
                          "destroy obj_Facebook_Init_record"}));
    EXPECT_EQ(f.running(), 1);
    EXPECT_EQ(f.asked(), 1);
}

// ---------------------------------------------------------------------------------------------
// Lifetime.

TEST(ShareLifetime, DestroyedWhileWaitingPostsNothing) {
    ShareSim f;
    f.status("IDLE");
    f.share(kShareName);
    f.frames(10);
    f.sim.app().engine().destroyAll(kShareName);  // what Continue on a completion screen does
    EXPECT_EQ(f.running(), 0);
    f.status("AUTHORISED");
    const Lines out = f.frames(100);
    EXPECT_TRUE(linesOf(out, "log ").empty());
    EXPECT_TRUE(linesOf(out, "graph").empty());
    EXPECT_TRUE(linesOf(out, "messagebox").empty());
}

TEST(ShareLifetime, SurvivesARoomSwitchAndPostsFromTheNextRoom) {
    ShareSim f;
    f.status("IDLE");
    f.share(kRecordShareName);
    f.frames(5);
    const Lines switched = test::SimFixture::withoutStamps(f.pressEvents(320, 780));
    EXPECT_NE(std::find(switched.begin(), switched.end(), "room rm_record"), switched.end());
    EXPECT_EQ(std::count(switched.begin(), switched.end(), "destroy obj_Facebook_Init_record"), 0);
    EXPECT_EQ(f.running(), 1);
    f.status("AUTHORISED");
    EXPECT_EQ(linesOf(f.frames(31), "graph").size(), 1u);
}

// The post goes out in the frame the user leaves the room; its outcome arrives in the next one,
// after the controller and the screen that started it have gone, and is still told.
TEST(ShareLifetime, TheOutcomeIsToldAfterTheControllerAndItsRoomAreGone) {
    ShareSim f;
    f.status("AUTHORISED");
    f.share(kRecordShareName);
    const Lines left = test::SimFixture::withoutStamps(f.pressEvents(320, 780));
    EXPECT_NE(std::find(left.begin(), left.end(), "destroy obj_start_control"), left.end());
    EXPECT_NE(std::find(left.begin(), left.end(), "destroy obj_Facebook_Init_record"), left.end());
    EXPECT_EQ(std::find(left.begin(), left.end(), kPosted), left.end());
    EXPECT_EQ(test::SimFixture::withoutStamps(linesOf(f.frames(1), "messagebox")), Lines{kPosted});
}

// Columns: how a request ended, whether its message was copied, what the box says. Only a post
// a network client made is announced as posted.
struct OutcomeCase {
    RequestOutcome outcome;
    bool copied;
    const char* said;
};

std::string outcomeName(const OutcomeCase& c) {
    const std::vector<std::string> names{
        "sent", "failed", "shared", "not_shared", "share_page_opened", "share_page_failed"};
    return names[static_cast<std::size_t>(c.outcome)] + (c.copied ? "_copied" : "");
}

class ShareOutcomeTexts : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(ShareOutcomeTexts, SayWhatHappened) {
    EXPECT_EQ(shareOutcomeText(SocialOutcome{GetParam().outcome, GetParam().copied}),
              GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, ShareOutcomeTexts,
    ::testing::Values(
        OutcomeCase{RequestOutcome::Sent, false, "Your Record Have Been Posted To Facebook!"},
        OutcomeCase{RequestOutcome::Failed, false,
                    "Your record could not be posted to Facebook. Please try again later."},
        OutcomeCase{RequestOutcome::Shared, false, "Your record was shared."},
        OutcomeCase{RequestOutcome::NotShared, false, "Your record was not shared."},
        OutcomeCase{RequestOutcome::SharePageOpened, true,
                    "Facebook's share page is open in your browser with the app's link. Your "
                    "record is copied: paste it into your post there. Nothing is posted until "
                    "you post it."},
        OutcomeCase{RequestOutcome::SharePageOpened, false,
                    "Facebook's share page is open in your browser with the app's link. Your "
                    "record could not be copied: write it into your post. Nothing is posted "
                    "until you post it."},
        OutcomeCase{RequestOutcome::SharePageFailed, false,
                    "Facebook's share page could not be opened, so nothing was shared."}),
    [](const auto& info) { return outcomeName(info.param); });

}  // namespace
}  // namespace vantor
