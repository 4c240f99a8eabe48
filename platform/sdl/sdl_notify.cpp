#include "platform/sdl/sdl_notify.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>

#if VANTOR_HAVE_LIBNOTIFY
#include <dlfcn.h>

#include <cstring>
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#include <libnotify/notify.h>
#pragma GCC diagnostic pop

#include "platform/sdl/sdl_late_library.hpp"
#endif

namespace vantor::sdl {

// [SECTION] The notification service

bool sessionBusNamed() {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    return (bus != nullptr && *bus != '\0') ||
           (runtime != nullptr && *runtime != '\0' &&
            std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec));
}

#if VANTOR_HAVE_LIBNOTIFY
namespace {

// libnotify and the GLib calls it needs, loaded at the first notification rather than linked:
// it brings GLib, GIO and GObject, a dozen libraries that a launch would otherwise load and
// relocate before its first frame. Loaded on the notification thread; null members when the
// library is not installed.
struct LibNotify {
    decltype(&notify_init) init = nullptr;
    decltype(&notify_notification_new) create = nullptr;
    decltype(&notify_notification_show) show = nullptr;
    decltype(&g_utf8_make_valid) makeValid = nullptr;
    decltype(&g_markup_escape_text) escapeMarkup = nullptr;
    decltype(&g_free) free = nullptr;
    decltype(&g_object_unref) unref = nullptr;
    decltype(&g_error_free) freeError = nullptr;
    bool ready = false;  // loaded, every call found, and notify_init done
};

const LibNotify& libnotify() {
    static const LibNotify lib = [] {
        LibNotify l;
        void* h = dlopen("libnotify.so.4", RTLD_NOW | RTLD_LOCAL);
        if (h == nullptr) return l;
        // The GLib calls come with libnotify's own dependencies.
        const bool all = findCall(h, "notify_init", l.init) &&
                         findCall(h, "notify_notification_new", l.create) &&
                         findCall(h, "notify_notification_show", l.show) &&
                         findCall(h, "g_utf8_make_valid", l.makeValid) &&
                         findCall(h, "g_markup_escape_text", l.escapeMarkup) &&
                         findCall(h, "g_free", l.free) && findCall(h, "g_object_unref", l.unref) &&
                         findCall(h, "g_error_free", l.freeError);
        l.ready = all && l.init("Vantor Chest Workout") != FALSE;
        return l;  // the library stays loaded for the process
    }();
    return lib;
}

}  // namespace
#endif

bool showDesktopNotification(const Reminder& reminder, const std::string& icon,
                             std::string& error) {
#if VANTOR_HAVE_LIBNOTIFY
    // Without a session bus address GLib would try to launch a bus of its own; there is then
    // no notification service to talk to anyway.
    if (!sessionBusNamed()) return false;
    const LibNotify& lib = libnotify();
    if (!lib.ready) return false;
    // The texts come from a file: D-Bus takes only valid UTF-8, and the body may hold markup.
    gchar* title =
        lib.makeValid(reminder.title.c_str(), static_cast<gssize>(reminder.title.size()));
    gchar* message =
        lib.makeValid(reminder.message.c_str(), static_cast<gssize>(reminder.message.size()));
    gchar* body = lib.escapeMarkup(message, -1);
    NotifyNotification* n = lib.create(title, body, icon.empty() ? nullptr : icon.c_str());
    lib.free(title);
    lib.free(message);
    lib.free(body);
    GError* failure = nullptr;
    const bool shown = lib.show(n, &failure) != FALSE;
    if (failure != nullptr) {
        error = std::string("notification service: ") + failure->message;
        lib.freeError(failure);
    }
    lib.unref(n);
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
    std::vector<Reminder> shown;
    bool busy = false;     // the thread is showing one
    bool running = false;  // the thread exists and has not yet decided to end
    bool stop = false;
};

NotificationQueue::NotificationQueue(ShowFn show)
    : shared_(std::make_shared<Shared>(std::move(show))) {}

NotificationQueue::~NotificationQueue() {
    const bool ended = stop(kQuitWait);
    if (!thread_.joinable()) return;
    if (ended) {
        thread_.join();
    } else {
        thread_.detach();  // it holds `shared_` and ends with the process
    }
}

bool NotificationQueue::stop(std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    if (!shared_->stop) {
        shared_->stop = true;
        shared_->wake.notify_all();
    } else {
        timeout = std::chrono::milliseconds(0);  // waited once already
    }
    const bool ended =
        shared_->settled.wait_for(lock, timeout, [this] { return !shared_->running; });
    // What the service never got to is reported as not shown.
    for (Reminder& r : shared_->queue) {
        shared_->failures.push_back(
            {std::move(r), "the notification service did not answer before the app closed"});
    }
    shared_->queue.clear();
    return ended;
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
        if (!shown) {
            s->failures.push_back({std::move(next), std::move(error)});
        } else if (!next.id.empty()) {
            s->shown.push_back(std::move(next));
        }
    }
}

void NotificationQueue::post(Reminder reminder) {
    std::unique_lock lock(shared_->mutex);
    if (shared_->stop) {
        shared_->failures.push_back({std::move(reminder), ""});
        return;
    }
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

std::vector<Reminder> NotificationQueue::takeShown() {
    std::lock_guard lock(shared_->mutex);
    return std::exchange(shared_->shown, {});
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

DesktopNotifier::DesktopNotifier(shared::ReminderBook& book, Clock& clock, Log& log, ShowFn show,
                                 std::string icon, ReminderWaiters* waiters)
    : ReminderNotifier(book, clock, log),
      queue_(showWith(std::move(show), std::move(icon))),
      waiters_(waiters) {}

DesktopNotifier::~DesktopNotifier() {
    queue_.stop(NotificationQueue::kQuitWait);
    collect();
}

void DesktopNotifier::notice(std::string_view title, std::string_view message) {
    queue_.post(Reminder{clock_.now(), std::string(title), std::string(message), "notice", {}});
}

void DesktopNotifier::startWaiter() {
    book_.refresh();
    if (waiters_ == nullptr || book_.pending().empty() || !switch_.on()) return;
    if (!showing_.held()) waiters_->start();
}

void DesktopNotifier::added() {
    startWaiter();
}

void DesktopNotifier::fireDue() {
    collect();
    if (!std::exchange(looked_, true)) startWaiter();
    // A waiter that runs shows them (and drops what the switch does not want).
    if (!showing_.held() && waiters_ != nullptr && waiters_->running()) return;
    std::vector<Reminder> due = dueToShow();
    const auto known = [](const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    std::erase_if(
        due, [&](const Reminder& r) { return known(inFlight_, r.id) || known(refused_, r.id); });
    if (due.empty()) return;
    if (!showing_.held()) {
        showing_ =
            files::FileLock::take(book_.file().parent_path() / std::string(shared::kWaiterLockName),
                                  std::chrono::milliseconds(0));
        // A waiter has just started: it shows them.
        if (showing_.outcome() == files::FileLock::Outcome::Busy) return;
    }
    for (Reminder& r : due) show(std::move(r));
}

void DesktopNotifier::show(Reminder reminder) {
    inFlight_.push_back(reminder.id);
    queue_.post(std::move(reminder));
}

bool DesktopNotifier::waitIdle(std::chrono::milliseconds timeout) {
    const bool idle = queue_.waitIdle(timeout);
    collect();
    return idle;
}

void DesktopNotifier::collect() {
    std::vector<std::string> accepted;
    for (const Reminder& r : queue_.takeShown()) {
        accepted.push_back(r.id);
        std::erase(inFlight_, r.id);
    }
    book_.settle(accepted, clock_.now());
    for (const NotificationQueue::Failure& f : queue_.takeFailures()) {
        if (!f.error.empty()) log_.line(f.error);
        const Reminder& r = f.reminder;
        if (r.data == "notice" && r.id.empty()) {
            log_.line(r.title + " - " + r.message);
            continue;
        }
        // Kept for the next start (or the next waiter); not tried again in this run.
        log_.line(notShownLine(r) + " (kept for later)");
        std::erase(inFlight_, r.id);
        refused_.push_back(r.id);
    }
    // Nothing of the app's own on its way: a waiter may take over.
    if (inFlight_.empty()) showing_ = files::FileLock();
}

}  // namespace vantor::sdl
