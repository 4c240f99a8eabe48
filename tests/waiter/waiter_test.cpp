// The reminder waiter's decisions, through the seam its program drives it by: wakes of every
// kind handed in, a clock whose time and zone the test sets, a notification service that answers
// as the test says, and the data folder's real files.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <string>
#include <vector>

#include "program/datetime.hpp"
#include "save/preferences.hpp"
#include "test_support.hpp"
#include "waiter/waiter.hpp"

namespace vantor::waiter {
namespace {

using Outcome = NotificationService::Shown::Outcome;

struct CaptureLog final : Log {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

// A clock in a zone `offsetHours` east of UTC; a zone change comes into force only when the
// waiter reads the zone again, as with the C library.
struct TestClock final : WaiterClock {
    double time = 0;
    int offsetHours = 1;
    int zoneOnDisk = 1;
    double now() override { return time; }
    std::time_t unixNow() override { return secondsOf(time, offsetHours); }
    std::optional<std::time_t> momentOf(double dateTime) override {
        return static_cast<std::time_t>(std::ceil((dateTime - 25569) * 86400)) - offsetHours * 3600;
    }
    void zoneChanged() override { offsetHours = zoneOnDisk; }
    static std::time_t secondsOf(double dateTime, int offset) {
        return static_cast<std::time_t>(std::floor((dateTime - 25569) * 86400)) - offset * 3600;
    }
};

struct TestService final : NotificationService {
    std::deque<Outcome> answers;  // then Shown for ever
    std::vector<shared::Reminder> shown;
    int calls = 0;
    std::uint32_t next = 100;
    Shown show(const shared::Reminder& r) override {
        ++calls;
        const Outcome outcome = answers.empty() ? Outcome::Shown : answers.front();
        if (!answers.empty()) answers.pop_front();
        if (outcome != Outcome::Shown) return {outcome, 0, "stand-in"};
        shown.push_back(r);
        return {Outcome::Shown, ++next, ""};
    }
};

// 2026-03-07 07:30 local, two days after a training day.
const double kFire = program::toDateTime({2026, 3, 7, 7, 30, 0});
constexpr double kMinute = 1.0 / 1440;

class WaiterTest : public ::testing::Test {
  protected:
    WaiterTest()
        : dir_("waiter"),
          book_(dir_.path() / std::string(shared::ReminderBook::kFileName), log_),
          chosen_(dir_.path(), log_),
          waiter_(book_, chosen_, clock_, service_, log_, [this] { ++opened_; }) {}

    std::string schedule(double fireTime, std::string message = "Every push-up counts.") {
        return book_.add({fireTime, "Time to Workout!", std::move(message), "daily_reward", {}});
    }
    Plan step(Wake wake = {}) { return waiter_.step(wake); }
    std::vector<std::string> shownMessages() const {
        std::vector<std::string> out;
        for (const auto& r : service_.shown) out.push_back(r.message);
        return out;
    }

    test::TempDir dir_;
    CaptureLog log_;
    TestClock clock_;
    TestService service_;
    shared::ReminderBook book_;
    shared::ReminderSwitch chosen_;
    int opened_ = 0;
    Waiter waiter_;
};

TEST_F(WaiterTest, SleepsUntilTheReminderShowsItOnceAndEndsWhenItsNotificationCloses) {
    clock_.time = kFire - 2;  // the training day
    schedule(kFire);
    const Plan first = step();
    EXPECT_FALSE(first.done);
    EXPECT_EQ(first.wakeAt, TestClock::secondsOf(kFire, 1));
    EXPECT_TRUE(service_.shown.empty());

    clock_.time = kFire + 0.5 / 86400;
    Wake due;
    due.deadline = true;
    const Plan shown = step(due);
    ASSERT_EQ(service_.shown.size(), 1u);
    EXPECT_EQ(service_.shown[0].title, "Time to Workout!");
    EXPECT_EQ(service_.shown[0].data, "daily_reward");
    EXPECT_TRUE(book_.pending().empty()) << "out of the file once the service has it";
    EXPECT_FALSE(shown.done) << "stays while its notification shows";
    EXPECT_EQ(shown.wakeAt, std::nullopt);
    EXPECT_EQ(waiter_.showing().size(), 1u);

    EXPECT_FALSE(step(Wake{.filesChanged = true}).done);  // its own write of the file
    EXPECT_EQ(service_.calls, 1);
    Wake closed;
    closed.closed = {waiter_.showing()[0]};
    EXPECT_TRUE(step(closed).done);
    EXPECT_EQ(opened_, 0);
}

// Whatever wakes the waiter after the fire time has passed (the clock set forward, a resume, a
// new time zone, the reminders file changed, the deadline), the reminder is shown once.
struct WakeCase {
    std::string name;
    Wake wake;
};

class EveryWake : public WaiterTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(EveryWake, ShowsWhatFellDueOnce) {
    clock_.time = kFire - 2;
    schedule(kFire);
    schedule(kFire + 2, "Later");
    ASSERT_FALSE(step().done);
    clock_.time = kFire + 3 * kMinute;
    const Plan plan = step(GetParam().wake);
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"Every push-up counts."});
    EXPECT_EQ(plan.wakeAt, TestClock::secondsOf(kFire + 2, clock_.offsetHours));
    step(GetParam().wake);
    EXPECT_EQ(service_.calls, 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, EveryWake,
                         ::testing::Values(WakeCase{"deadline", Wake{.deadline = true}},
                                           WakeCase{"clock_set", Wake{.clockChanged = true}},
                                           WakeCase{"resumed", Wake{.resumed = true}},
                                           WakeCase{"zone_changed", Wake{.zoneChanged = true}},
                                           WakeCase{"file_changed", Wake{.filesChanged = true}}),
                         [](const auto& info) { return info.param.name; });

// The clock set back before the fire time, or a new zone: nothing is shown, and the deadline is
// the moment the local clock reaches the fire time now.
TEST_F(WaiterTest, AClockSetBackOrANewZoneMovesTheDeadline) {
    clock_.time = kFire - 1;
    schedule(kFire);
    EXPECT_EQ(step().wakeAt, TestClock::secondsOf(kFire, 1));
    clock_.time = kFire - 1.5;
    EXPECT_EQ(step(Wake{.clockChanged = true}).wakeAt, TestClock::secondsOf(kFire, 1));
    clock_.zoneOnDisk = -5;
    EXPECT_EQ(step(Wake{.zoneChanged = true}).wakeAt, TestClock::secondsOf(kFire, -5));
    EXPECT_TRUE(service_.shown.empty());

    // A deadline that the zone's arithmetic puts in the past never makes it spin: at the
    // soonest, the next second.
    clock_.time = kFire - 0.1 / 86400;
    const Plan plan = step(Wake{.deadline = true});
    EXPECT_EQ(plan.wakeAt, clock_.unixNow() + 1);
    EXPECT_TRUE(service_.shown.empty());
}

// At login the notification service may not be there yet: the reminder stays pending, said
// once, and nothing is tried again until the service's name has an owner.
TEST_F(WaiterTest, WaitsForTheServiceWithoutLosingTheReminder) {
    clock_.time = kFire + 1;
    schedule(kFire);
    schedule(kFire + 0.5, "Second");
    service_.answers = {Outcome::NoService};
    const Plan plan = step();
    EXPECT_FALSE(plan.done);
    EXPECT_EQ(plan.wakeAt, std::nullopt) << "no polling for the service";
    EXPECT_EQ(service_.calls, 1);
    EXPECT_EQ(book_.pending().size(), 2u);
    step(Wake{.filesChanged = true});
    step(Wake{.resumed = true});
    EXPECT_EQ(service_.calls, 1);
    EXPECT_EQ(log_.lines.size(), 1u) << "logged once";

    step(Wake{.serviceAppeared = true});
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Every push-up counts.", "Second"}));
    EXPECT_TRUE(book_.pending().empty());
}

// A service that answers with an error keeps the reminder; it is tried again an hour later.
TEST_F(WaiterTest, ARefusedReminderIsTriedAgainInAnHour) {
    clock_.time = kFire;
    schedule(kFire);
    service_.answers = {Outcome::Refused};
    const Plan plan = step();
    EXPECT_EQ(plan.wakeAt, clock_.momentOf(kFire + Waiter::kRetryDays));
    step(Wake{.filesChanged = true});
    EXPECT_EQ(service_.calls, 1);
    clock_.time = kFire + Waiter::kRetryDays;
    step(Wake{.deadline = true});
    EXPECT_EQ(service_.shown.size(), 1u);
}

// A click on its own notification opens the app, once; a click on someone else's does nothing.
TEST_F(WaiterTest, AClickOnItsNotificationOpensTheApp) {
    clock_.time = kFire;
    schedule(kFire);
    step();
    ASSERT_EQ(waiter_.showing().size(), 1u);
    const std::uint32_t mine = waiter_.showing()[0];
    EXPECT_FALSE(step(Wake{.clicked = {mine + 7}}).done);
    EXPECT_EQ(opened_, 0);
    Wake clicked;
    clicked.clicked = {mine};
    clicked.closed = {mine};
    EXPECT_TRUE(step(clicked).done);
    EXPECT_EQ(opened_, 1);
}

// A notification service that goes away takes the waiter's notifications with it: nothing is
// left to wait for.
TEST_F(WaiterTest, EndsWhenTheServiceGoesWithItsNotification) {
    clock_.time = kFire;
    schedule(kFire);
    EXPECT_FALSE(step().done);
    EXPECT_TRUE(step(Wake{.serviceGone = true}).done);
}

// Off, the waiter ends at once and shows nothing; turned on again, what fell due while it was
// off is dropped, and what falls due later is shown.
TEST_F(WaiterTest, TheSwitchOffEndsItAndWhatFellDueThenStaysUnshown) {
    clock_.time = kFire - 1;
    schedule(kFire);
    schedule(kFire + 1, "After");
    const auto quiet = [](std::string_view) {};
    ASSERT_TRUE(prefs::write(dir_.path(), {.reminders = false}, quiet));
    EXPECT_TRUE(step().done);
    clock_.time = kFire + 0.5;
    ASSERT_TRUE(
        prefs::write(dir_.path(), {.reminders = true, .remindersOnSince = clock_.time}, quiet));
    const Plan plan = step(Wake{.filesChanged = true});
    EXPECT_TRUE(service_.shown.empty());
    EXPECT_EQ(book_.pending().size(), 1u);
    EXPECT_EQ(plan.wakeAt, TestClock::secondsOf(kFire + 1, 1));
    clock_.time = kFire + 1;
    step(Wake{.deadline = true});
    EXPECT_EQ(shownMessages(), std::vector<std::string>{"After"});
}

TEST_F(WaiterTest, EndsWithNothingPendingAndWhenItsFolderIsGone) {
    clock_.time = kFire;
    EXPECT_TRUE(step().done);
    schedule(kFire + 1);
    EXPECT_TRUE(step(Wake{.folderGone = true}).done);
    EXPECT_TRUE(service_.shown.empty());
}

}  // namespace
}  // namespace vantor::waiter
