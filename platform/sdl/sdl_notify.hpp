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
#include "platform/shared/reminder_waiter.hpp"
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
    // The notifications the service accepted since the last call, oldest first.
    std::vector<Reminder> takeShown();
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

// Who shows the reminders of a data folder while the app runs: a reminder waiter (a program of
// its own, which also shows them while the app is closed), when one runs or can be started.
class ReminderWaiters {
  public:
    virtual ~ReminderWaiters() = default;
    // Whether a waiter runs for the folder now.
    virtual bool running() = 0;
    // Starts one (detached: it outlives the app) unless one runs; true when one runs then.
    virtual bool start() = 0;
};

// Reminders (shared::ReminderNotifier) and the app's own notices, both as desktop notifications
// shown through a NotificationQueue: neither scheduling, nor a notice, nor showing due reminders
// ever waits for the notification service.
//
// One program at a time shows the reminders of a data folder: the one that holds the folder's
// waiter lock (shared::kWaiterLockName). While a reminder waiter runs, it alone shows them, and
// the app starts one (`waiters`) at its first look and whenever it schedules a reminder. Where
// none can run, the app shows them itself, holding that lock while a notification of its own is
// on its way. A reminder leaves the file only once the service has accepted it; one the service
// refused stays pending (logged once) for the next start.
class DesktopNotifier final : public shared::ReminderNotifier {
  public:
    // Shows one notification (on the queue's thread); false when it could not be shown.
    using ShowFn = std::function<bool(const Reminder&)>;

    // `show` defaults to the desktop notification service with `icon` (a file path or empty);
    // no `waiters`: the app alone shows.
    DesktopNotifier(shared::ReminderBook& book, Clock& clock, Log& log, ShowFn show = {},
                    std::string icon = {}, ReminderWaiters* waiters = nullptr);
    // Waits up to NotificationQueue::kQuitWait for what is queued, and logs what could not be
    // shown.
    ~DesktopNotifier() override;

    // Queues a notice for showing now; one that cannot be shown is logged later.
    void notice(std::string_view title, std::string_view message) override;
    // Leaves the due reminders to the waiter that runs, or queues them for showing; takes out
    // of the book the ones the service accepted, and logs what could not be shown, since the
    // last call.
    void fireDue() override;
    // Waits until everything queued has been handed to the service (false after `timeout`),
    // then does what fireDue() does with the answers.
    bool waitIdle(std::chrono::milliseconds timeout);
    NotificationQueue& queue() { return queue_; }
    // Notifications were handed to the queue and not yet answered (the next fireDue() takes
    // the answers).
    bool awaitingAnswers() const { return !inFlight_.empty(); }

  private:
    void show(Reminder reminder) override;
    void added() override;
    // Takes the service's answers: the accepted reminders out of the book, the refused ones
    // logged.
    void collect();
    void startWaiter();

    NotificationQueue queue_;
    ReminderWaiters* waiters_;
    files::FileLock showing_;            // the folder's waiter lock, while the app shows
    std::vector<std::string> inFlight_;  // ids queued and not yet answered
    std::vector<std::string> refused_;   // ids the service refused in this run
    bool looked_ = false;                // the first look (which may start a waiter) is done
};

}  // namespace vantor::sdl
