/*
 * Keeps one pending due time, the earliest asked for; began() uses it up, and finished() must
 * follow to retry, pause or release what was asked meanwhile.
 */
#include "sync/schedule.hpp"

#include <algorithm>

namespace vantor::sync {

void Schedule::dueAt(double at) {
    if (running_) {
        // Comes after the running one: the day it saved may not be in that sync.
        againAt_ = again_ ? std::min(againAt_, at) : at;
        again_ = true;
        return;
    }
    dueAt_ = due_ ? std::min(dueAt_, at) : at;
    due_ = true;
}

void Schedule::syncNow(double now) {
    paused_ = false;
    dueAt(now);
}

void Schedule::networkBack(double now) {
    if (failed_) dueAt(now);
}

void Schedule::began() {
    running_ = true;
    due_ = false;
}

void Schedule::finished(double now, Result result) {
    running_ = false;
    failed_ = isPassing(result);
    if (waitsForPerson(result)) {
        paused_ = true;
        due_ = false;
        again_ = false;
        return;
    }
    if (failed_) {
        dueAt(now + retryWait_);
        // Successive waits are 30, 60, 120, 240, 480, then 600 seconds.
        retryWait_ = std::min(retryWait_ * 2, kLastRetrySeconds);
    } else {
        retryWait_ = kFirstRetrySeconds;
    }
    if (again_) {
        again_ = false;
        // Since running_ is already false, this sets dueAt_ itself, and the earlier of this time
        // and the retry wins.
        dueAt(againAt_);
    }
}

}  // namespace vantor::sync
