/*
 * Turns each wake into a plan: exit, or sleep until a deadline or another event. A step first
 * applies what happened to the notifications showing, then rereads the reminders, offers the due
 * ones to the service and works out the next deadline from what remains. Missing service, refusals
 * and ids showing carry over between steps in memory, while a reminder leaves the book once shown
 * or unwanted.
 */
#include "waiter/waiter.hpp"

#include <algorithm>

namespace vantor::waiter {

Waiter::Waiter(shared::ReminderBook& book, shared::ReminderSwitch& chosen, WaiterClock& clock,
               NotificationService& service, Log& log, OpenApp openApp)
    : book_(book),
      chosen_(chosen),
      clock_(clock),
      service_(service),
      log_(log),
      openApp_(std::move(openApp)) {}

// Only a repeat of the last line passed here is dropped; lines sent straight to log_ don't count.
void Waiter::logOnce(const std::string& line) {
    if (line != lastLogged_) log_.line(line);
    lastLogged_ = line;
}

Plan Waiter::step(const Wake& wake) {
    if (wake.folderGone) {
        log_.line("the data folder is gone: no reminder is left to wait for");
        return {true, std::nullopt};
    }
    if (wake.zoneChanged) clock_.zoneChanged();
    for (const std::uint32_t id : wake.clicked) {
        // An id not in showing_ is ignored, so a click reported twice opens the app once.
        if (std::find(showing_.begin(), showing_.end(), id) == showing_.end()) continue;
        std::erase(showing_, id);
        if (openApp_) openApp_();
    }
    // Closed ids go after the clicks, so a notification clicked and closed in one wake still opens
    // the app.
    for (const std::uint32_t id : wake.closed) std::erase(showing_, id);
    // A service that went away, or gave way to another, took its notifications with it.
    if (wake.serviceAppeared || wake.serviceGone) showing_.clear();
    if (wake.serviceAppeared) {
        serviceMissing_ = false;
        refused_.clear();
    }

    book_.refresh();
    if (!chosen_.on()) {
        logOnce("reminders are switched off: the waiter ends");
        return {true, std::nullopt};
    }
    const double now = clock_.now();
    showDue(now);

    // What is left: reminders to come, ones that wait for the service, notifications showing.
    const bool waiting = !book_.pending().empty();
    if (!waiting && showing_.empty()) return {true, std::nullopt};
    std::optional<double> next = book_.nextAfter(now);
    // A refused reminder is already due, so its retry has to be weighed separately: refused at
    // 10:00 with the next reminder at 15:00, the wake is at 11:00.
    for (const Refusal& r : refused_)
        if (!next || r.retryAt < *next) next = r.retryAt;
    Plan plan;
    if (next) {
        plan.wakeAt = clock_.momentOf(*next);
        // Never a deadline already past: a clock that reads a second behind the zone's
        // arithmetic would wake it at once, again and again.
        const std::time_t soonest = clock_.unixNow() + 1;
        if (plan.wakeAt && *plan.wakeAt < soonest) plan.wakeAt = soonest;
    }
    return plan;
}

void Waiter::showDue(double now) {
    std::vector<std::string> settled;
    for (const shared::Reminder& r : book_.due(now)) {
        if (!chosen_.wants(r)) {
            log_.line(shared::ReminderNotifier::notShownLine(r) +
                      " (not shown: reminders were off)");
            settled.push_back(r.id);
            continue;
        }
        // Checked after the switch, so unwanted reminders are settled even with no service.
        if (serviceMissing_) continue;
        const auto refusal = std::find_if(refused_.begin(), refused_.end(),
                                          [&r](const Refusal& f) { return f.id == r.id; });
        if (refusal != refused_.end()) {
            if (now < refusal->retryAt) continue;
            // Dropped before the new attempt, so another refusal leaves one entry with a later
            // retryAt.
            refused_.erase(refusal);
        }
        const NotificationService::Shown shown = service_.show(r);
        switch (shown.outcome) {
            case NotificationService::Shown::Outcome::Shown:
                // Out of the file only now that the service has it.
                book_.settle({r.id}, now);
                showing_.push_back(shown.id);
                // Lets the same failure be logged again after a success.
                lastLogged_.clear();
                break;
            case NotificationService::Shown::Outcome::NoService:
                serviceMissing_ = true;
                logOnce("no notification service yet: the reminders wait for one");
                break;
            case NotificationService::Shown::Outcome::Refused:
                refused_.push_back({r.id, now + kRetryDays});
                logOnce("the notification service refused a reminder (" + shown.why +
                        "): tried again in an hour");
                break;
        }
    }
    book_.settle(settled, now);
}

}  // namespace vantor::waiter
