// Desktop notifications, shown off the frame thread. Showing one through the freedesktop
// notification service is a synchronous D-Bus call that a hung or slow service can hold for as
// long as it likes, so the frame loop only queues notifications; a thread of their own hands
// them to the service one at a time and reports back those that could not be shown, which the
// frame thread then logs. The thread exists only while there is something to show (and a short
// while after), so an idle window runs on one thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/platform.hpp"
#include "platform/shared/reminders.hpp"

namespace vantor::sdl {

using shared::Reminder;

// Whether the session names a bus (its address in the environment, or the bus at its usual
// place in XDG_RUNTIME_DIR): without one nothing that speaks D-Bus is worth starting.
bool sessionBusNamed();

// Shows a notification through libnotify and waits for the service's answer; false (with
// `error` saying why, or empty when there is simply no service) when it was not shown. Blocks:
// called only from a NotificationQueue's thread.
bool showDesktopNotification(const Reminder& reminder, const std::string& icon, std::string& error);

// Notifications waiting to be shown, and the thread that shows them.
class NotificationQueue {
  public:
    // Shows one notification, on the queue's thread; may block. False when it was not shown,
    // with `error` saying why (or empty).
    using ShowFn = std::function<bool(const Reminder&, std::string& error)>;
    struct Failure {
        Reminder reminder;
        std::string error;
    };

    explicit NotificationQueue(ShowFn show);
    // Gives the thread up to kQuitWait to show what is still queued; a thread stuck in the
    // service past that is left to end with the process.
    ~NotificationQueue();
    NotificationQueue(const NotificationQueue&) = delete;
    NotificationQueue& operator=(const NotificationQueue&) = delete;

    // Queues a notification and returns at once. Beyond kMaxQueued waiting, it fails at once.
    // Once stopped, nothing new is shown.
    void post(Reminder reminder);
    // Lets the thread show what is queued and end: true once it has, false when `timeout`
    // passed first (a later call does not wait again).
    bool stop(std::chrono::milliseconds timeout);
    // The notifications that could not be shown since the last call, oldest first.
    std::vector<Failure> takeFailures();
    // Waits until everything posted has been handed to the service: true, or false once
    // `timeout` has passed first.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Whether the thread is running now.
    bool threadRunning() const;

    static constexpr std::size_t kMaxQueued = 64;
    // How long the thread stays after the queue has run empty.
    static constexpr std::chrono::milliseconds kLinger{2000};
    static constexpr std::chrono::milliseconds kQuitWait{2000};

  private:
    struct Shared;
    static void run(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;  // also held by the thread, which may outlive the queue
    std::thread thread_;
};

// Reminders (shared::ReminderNotifier) and the app's own notices, both as desktop notifications
// shown through a NotificationQueue: neither scheduling, nor a notice, nor showing due reminders
// ever waits for the notification service.
class DesktopNotifier final : public shared::ReminderNotifier {
  public:
    // Shows one notification (on the queue's thread); false when it could not be shown.
    using ShowFn = std::function<bool(const Reminder&)>;

    // `show` defaults to the desktop notification service with `icon` (a file path or empty).
    DesktopNotifier(shared::ReminderBook& book, Clock& clock, Log& log, ShowFn show = {},
                    std::string icon = {});
    // Waits up to NotificationQueue::kQuitWait for what is queued, and logs what could not be
    // shown.
    ~DesktopNotifier() override;

    // Queues a notice for showing now; one that cannot be shown is logged later.
    void notice(std::string_view title, std::string_view message) override;
    // Queues every due reminder for showing (and removes it from the book), and logs what
    // could not be shown since the last call.
    void fireDue() override;
    // Waits until everything queued has been handed to the service (false after `timeout`),
    // then logs what could not be shown.
    bool waitIdle(std::chrono::milliseconds timeout);
    NotificationQueue& queue() { return queue_; }

  private:
    void show(Reminder reminder) override { queue_.post(std::move(reminder)); }
    void logFailures();

    NotificationQueue queue_;
};

}  // namespace vantor::sdl
