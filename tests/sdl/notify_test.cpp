// The notification queue: whatever the notification service does, the app's side of it never
// waits on it for longer than a bound.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/sdl/sdl_notify.hpp"
#include "test_support.hpp"

namespace vantor::sdl {
namespace {

struct CaptureLog final : Log {
    std::vector<std::string> lines;
    void line(std::string_view text) override { lines.emplace_back(text); }
};

struct FixedClock final : Clock {
    double now() override { return 46000; }
};

class NotifierTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = test::freshDir("sdl-notify"); }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::filesystem::path file() const {
        return dir_ / std::string(shared::ReminderBook::kFileName);
    }

    std::filesystem::path dir_;
    CaptureLog log_;
};

// Closing the app while the notification service hangs takes a bounded time: what it never got
// to is logged as not shown, and the thread stuck in the service is left to end by itself.
TEST_F(NotifierTest, ClosingWhileTheServiceHangsIsBounded) {
    struct Service {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        bool finished = false;
    };
    auto service = std::make_shared<Service>();
    shared::ReminderBook book(file(), log_);
    FixedClock clock;
    {
        DesktopNotifier notifier(book, clock, log_, [service](const Reminder&) {
            std::unique_lock lock(service->mutex);
            service->entered = true;
            service->changed.notify_all();
            service->changed.wait(lock, [&] { return service->released; });
            service->finished = true;
            service->changed.notify_all();
            return true;
        });
        notifier.notice("First", "shown at last");
        notifier.notice("Second", "never reached");
        std::unique_lock lock(service->mutex);
        ASSERT_TRUE(service->changed.wait_for(lock, std::chrono::seconds(10),
                                              [&] { return service->entered; }));
    }
    {
        std::lock_guard lock(service->mutex);
        EXPECT_FALSE(service->finished) << "closing waited for the service";
        service->released = true;
    }
    service->changed.notify_all();
    ASSERT_EQ(log_.lines.size(), 2u);
    EXPECT_NE(log_.lines[0].find("did not answer"), std::string::npos);
    EXPECT_EQ(log_.lines[1], "Second - never reached");
    std::unique_lock lock(service->mutex);
    EXPECT_TRUE(service->changed.wait_for(lock, std::chrono::seconds(10),
                                          [&] { return service->finished; }));
}

// While the service holds one notification, kMaxQueued more wait and the next is refused at
// once with its reason; all that waited are shown once the service answers.
TEST(NotificationQueueBound, RefusesBeyondItsLimitAndShowsTheRest) {
    struct Service {
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false;
        bool released = false;
        std::vector<std::string> shown;
    };
    auto service = std::make_shared<Service>();
    const auto titled = [](std::string title) {
        Reminder r;
        r.title = std::move(title);
        return r;
    };
    NotificationQueue queue([service](const Reminder& r, std::string&) {
        std::unique_lock lock(service->mutex);
        service->entered = true;
        service->changed.notify_all();
        service->changed.wait(lock, [&] { return service->released; });
        service->shown.push_back(r.title);
        return true;
    });
    queue.post(titled("held"));
    {
        std::unique_lock lock(service->mutex);
        ASSERT_TRUE(service->changed.wait_for(lock, std::chrono::seconds(10),
                                              [&] { return service->entered; }));
    }
    for (std::size_t i = 0; i < NotificationQueue::kMaxQueued; ++i)
        queue.post(titled("waits " + std::to_string(i)));
    EXPECT_TRUE(queue.takeFailures().empty());
    queue.post(titled("one too many"));
    const auto failures = queue.takeFailures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].reminder.title, "one too many");
    EXPECT_NE(failures[0].error.find("too many"), std::string::npos);
    {
        std::lock_guard lock(service->mutex);
        service->released = true;
    }
    service->changed.notify_all();
    ASSERT_TRUE(queue.waitIdle(std::chrono::seconds(10)));
    std::lock_guard lock(service->mutex);
    ASSERT_EQ(service->shown.size(), NotificationQueue::kMaxQueued + 1);
    EXPECT_EQ(service->shown.back(), "waits " + std::to_string(NotificationQueue::kMaxQueued - 1));
}

}  // namespace
}  // namespace vantor::sdl
