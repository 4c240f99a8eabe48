#include "platform/sdl/sdl_notify.hpp"

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "program/datetime.hpp"

#if VANTOR_HAVE_LIBNOTIFY
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <libnotify/notify.h>
#pragma GCC diagnostic pop
#endif

namespace vantor::sdl {

// [SECTION] The notification service

bool showDesktopNotification(const Reminder& reminder, const std::string& icon,
                             std::string& error) {
#if VANTOR_HAVE_LIBNOTIFY
    // Without a session bus address GLib would try to launch a bus of its own; there is then
    // no notification service to talk to anyway.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    const bool haveBus = (bus != nullptr && *bus != '\0') ||
                         (runtime != nullptr && *runtime != '\0' &&
                          std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec));
    if (!haveBus) return false;
    static const bool ready = notify_init("Vantor Chest Workout");
    if (!ready) return false;
    // The texts come from a file: D-Bus takes only valid UTF-8, and the body may hold markup.
    gchar* title =
        g_utf8_make_valid(reminder.title.c_str(), static_cast<gssize>(reminder.title.size()));
    gchar* message =
        g_utf8_make_valid(reminder.message.c_str(), static_cast<gssize>(reminder.message.size()));
    gchar* body = g_markup_escape_text(message, -1);
    NotifyNotification* n =
        notify_notification_new(title, body, icon.empty() ? nullptr : icon.c_str());
    g_free(title);
    g_free(message);
    g_free(body);
    GError* failure = nullptr;
    const bool shown = notify_notification_show(n, &failure) != FALSE;
    if (failure != nullptr) {
        error = std::string("notification service: ") + failure->message;
        g_error_free(failure);
    }
    g_object_unref(G_OBJECT(n));
    return shown;
#else
    (void)reminder;
    (void)icon;
    (void)error;
    return false;
#endif
}

// [SECTION] The queue and its thread

struct NotificationQueue::Shared {
    explicit Shared(ShowFn f) : show(std::move(f)) {}
    ShowFn show;
    std::mutex mutex;
    std::condition_variable wake;     // the thread: something was queued, or stop
    std::condition_variable settled;  // waiters: the queue ran empty, or the thread ended
    std::deque<Reminder> queue;
    std::vector<Failure> failures;
    bool busy = false;     // the thread is showing one
    bool running = false;  // the thread exists and has not yet decided to end
    bool stop = false;
};

NotificationQueue::NotificationQueue(ShowFn show)
    : shared_(std::make_shared<Shared>(std::move(show))) {}

NotificationQueue::~NotificationQueue() {
    std::unique_lock lock(shared_->mutex);
    shared_->stop = true;
    shared_->wake.notify_all();
    const bool ended =
        shared_->settled.wait_for(lock, kQuitWait, [this] { return !shared_->running; });
    lock.unlock();
    if (!thread_.joinable()) return;
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();  // it holds `shared_` and ends with the process
    }
}

void NotificationQueue::run(std::shared_ptr<Shared> s) {
    std::unique_lock lock(s->mutex);
    while (true) {
        if (s->queue.empty()) {
            s->settled.notify_all();
            if (!s->stop) {
                s->wake.wait_for(lock, kLinger, [&s] { return !s->queue.empty() || s->stop; });
            }
            if (s->queue.empty()) {
                s->running = false;
                s->settled.notify_all();
                return;
            }
        }
        Reminder next = std::move(s->queue.front());
        s->queue.pop_front();
        s->busy = true;
        lock.unlock();
        std::string error;
        const bool shown = s->show(next, error);
        lock.lock();
        s->busy = false;
        if (!shown) s->failures.push_back({std::move(next), std::move(error)});
    }
}

void NotificationQueue::post(Reminder reminder) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->queue.size() >= kMaxQueued) {
        shared_->failures.push_back(
            {std::move(reminder), "too many notifications wait for the notification service"});
        return;
    }
    shared_->queue.push_back(std::move(reminder));
    if (shared_->running) {
        shared_->wake.notify_one();
        return;
    }
    // The last thread has decided to end (or there never was one): start a new one.
    shared_->running = true;
    lock.unlock();
    if (thread_.joinable()) thread_.join();
    thread_ = std::thread(run, shared_);
}

std::vector<NotificationQueue::Failure> NotificationQueue::takeFailures() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->failures, {});
}

bool NotificationQueue::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    return shared_->settled.wait_for(lock, timeout,
                                     [this] { return shared_->queue.empty() && !shared_->busy; });
}

bool NotificationQueue::threadRunning() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->running;
}

// [SECTION] Reminders and notices

namespace {

NotificationQueue::ShowFn showWith(DesktopNotifier::ShowFn show, std::string icon) {
    if (show) {
        return [show = std::move(show)](const Reminder& r, std::string&) { return show(r); };
    }
    return [icon = std::move(icon)](const Reminder& r, std::string& error) {
        return showDesktopNotification(r, icon, error);
    };
}

}  // namespace

DesktopNotifier::DesktopNotifier(ReminderBook& book, Clock& clock, Log& log, ShowFn show,
                                 std::string icon)
    : book_(book), clock_(clock), log_(log), queue_(showWith(std::move(show), std::move(icon))) {}

DesktopNotifier::~DesktopNotifier() {
    waitIdle(NotificationQueue::kQuitWait);
}

void DesktopNotifier::schedule(double fireTime, std::string_view title, std::string_view message,
                               std::string_view data) {
    book_.add(Reminder{fireTime, std::string(title), std::string(message), std::string(data)});
}

void DesktopNotifier::notice(std::string_view title, std::string_view message) {
    queue_.post(Reminder{clock_.now(), std::string(title), std::string(message), "notice"});
}

void DesktopNotifier::fireDue() {
    logFailures();
    for (Reminder& r : book_.takeDue(clock_.now())) queue_.post(std::move(r));
}

bool DesktopNotifier::waitIdle(std::chrono::milliseconds timeout) {
    const bool idle = queue_.waitIdle(timeout);
    logFailures();
    return idle;
}

void DesktopNotifier::logFailures() {
    for (const NotificationQueue::Failure& f : queue_.takeFailures()) {
        if (!f.error.empty()) log_.line(f.error);
        const Reminder& r = f.reminder;
        if (r.data == "notice") {
            log_.line(r.title + " - " + r.message);
        } else {
            log_.line("reminder due " + program::isoText(r.fireTime) + ": " + r.title + " - " +
                      r.message);
        }
    }
}

}  // namespace vantor::sdl
