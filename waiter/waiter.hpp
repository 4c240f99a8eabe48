// The reminder waiter's decisions, apart from the kernel and the bus: what it does at each wake.
// A wake is any of the things it sleeps on (the data folder's files changed, the deadline came,
// the clock was set, the machine resumed, the time zone changed, the notification service
// appeared, one of its notifications was closed or clicked); at every one it reads the
// reminders and the switch again, shows what is due, and says when it must wake next or that
// it is done. The program around it (main.cpp) turns the kernel's and the bus's events into
// wakes, and its answer into a deadline; tests hand it wakes of their own.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.hpp"
#include "platform/shared/reminders.hpp"

namespace vantor::waiter {

// The waiter's clock: the local wall-clock time as a date-time value, the moment (seconds since
// 1970 UTC) a date-time value names in the time zone now in force, and the zone read again.
class WaiterClock {
  public:
    virtual ~WaiterClock() = default;
    virtual double now() = 0;
    virtual std::time_t unixNow() = 0;
    // The first whole second at which the local clock reads `dateTime` or later; nothing for a
    // time the zone cannot place.
    virtual std::optional<std::time_t> momentOf(double dateTime) = 0;
    // The time zone may have changed (/etc/localtime was replaced): read it again.
    virtual void zoneChanged() = 0;
};

// The desktop's notification service.
class NotificationService {
  public:
    struct Shown {
        enum class Outcome {
            Shown,      // taken: `id` is the service's number for it
            NoService,  // nobody serves notifications on this bus now
            Refused,    // the service answered with an error, or not in time
        };
        Outcome outcome = Outcome::NoService;
        std::uint32_t id = 0;
        std::string why;
    };
    virtual ~NotificationService() = default;
    // Shows a reminder (its title, message, and its data in the hint x-vantor-data, with a
    // default action that opens the app); may block for as long as the service takes to answer.
    virtual Shown show(const shared::Reminder& reminder) = 0;
};

// What happened since the last wake; several at once are fine.
struct Wake {
    bool filesChanged = false;             // reminders.jsonl or preferences.json in the data folder
    bool deadline = false;                 // the moment asked for came
    bool clockChanged = false;             // the clock was set or stepped
    bool resumed = false;                  // the machine woke from sleep
    bool zoneChanged = false;              // /etc/localtime changed
    bool serviceAppeared = false;          // org.freedesktop.Notifications has a new owner
    bool serviceGone = false;              // ... or none: its notifications went with it
    bool folderGone = false;               // the data folder was deleted or moved away
    std::vector<std::uint32_t> closed{};   // notifications the service closed
    std::vector<std::uint32_t> clicked{};  // notifications clicked (their default action)
};

// What to do until the next wake.
struct Plan {
    bool done = false;                  // exit: nothing pending, nothing showing (or no folder)
    std::optional<std::time_t> wakeAt;  // the next deadline; nothing: only the other wakes
};

class Waiter {
  public:
    // Opens the app (a click on a notification).
    using OpenApp = std::function<void()>;

    Waiter(shared::ReminderBook& book, shared::ReminderSwitch& chosen, WaiterClock& clock,
           NotificationService& service, Log& log, OpenApp openApp);

    // The decisions of one wake (the first call is the start).
    Plan step(const Wake& wake);

    // A reminder the service refused is tried again this long after, in days.
    static constexpr double kRetryDays = 1.0 / 24;

    // Notifications of this waiter that the service still shows.
    const std::vector<std::uint32_t>& showing() const { return showing_; }

  private:
    void showDue(double now);
    void logOnce(const std::string& line);

    shared::ReminderBook& book_;
    shared::ReminderSwitch& chosen_;
    WaiterClock& clock_;
    NotificationService& service_;
    Log& log_;
    OpenApp openApp_;
    std::vector<std::uint32_t> showing_;
    bool serviceMissing_ = false;  // until it appears, nothing is tried
    struct Refusal {
        std::string id;
        double retryAt = 0;
    };
    std::vector<Refusal> refused_;
    std::string lastLogged_;
};

}  // namespace vantor::waiter
