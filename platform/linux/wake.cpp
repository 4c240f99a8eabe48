/*
 * Wraps inotify, timerfd and poll so that a loop can sleep in WaitSet and then drain whichever
 * descriptor came back ready. Watches and Deadline own nonblocking descriptors, and their take()
 * methods return without waiting. WaitSet stores descriptor numbers without owning them, so remove
 * a descriptor from the set before closing it.
 */
#include "platform/linux/wake.hpp"

#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vantor::wake {

// [SECTION] Watches

Watches::Watches() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

Watches::~Watches() {
    if (fd_ >= 0) ::close(fd_);
}

int Watches::add(const std::filesystem::path& path, std::uint32_t mask) {
    if (fd_ < 0) return -1;
    return ::inotify_add_watch(fd_, path.c_str(), mask);
}

std::vector<Watches::Event> Watches::take() {
    std::vector<Event> out;
    if (fd_ < 0) return out;
    // Room for several events with the longest names.
    alignas(inotify_event) char buffer[4 * (sizeof(inotify_event) + NAME_MAX + 1)];
    while (true) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // EAGAIN: nothing more
        // Records vary in length, so each step adds the header and that record's name field. With
        // a 16-byte header and "a.txt" padded to 16 bytes, `at` moves by 32, while strnlen() cuts
        // the padding and keeps 5 characters.
        for (ssize_t at = 0; at < n;) {
            inotify_event event{};
            std::memcpy(&event, buffer + at, sizeof event);
            Event e;
            e.watch = event.wd;
            e.mask = event.mask;
            if (event.len > 0)
                e.name = std::string(buffer + at + sizeof event,
                                     ::strnlen(buffer + at + sizeof event, event.len));
            out.push_back(std::move(e));
            at += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
        }
    }
    return out;
}

// [SECTION] Deadline

Deadline::Deadline() : fd_(::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC)) {}

Deadline::~Deadline() {
    if (fd_ >= 0) ::close(fd_);
}

bool Deadline::set(std::optional<std::time_t> when) {
    if (fd_ < 0) return false;
    // The interval stays zero, so the timer fires once for each set(). A `when` of 0 or less is
    // raised to 1 because an all-zero value would disarm the timer.
    itimerspec at{};
    // Unset: a moment far enough away never to come, so that only the clock's changes wake it
    // (a disarmed timer would not hear them).
    at.it_value.tv_sec = when ? std::max<std::time_t>(*when, 1) : std::time_t{INT32_MAX} * 2;
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) == 0)
        return true;
    if (!when) {
        at.it_value.tv_sec = INT32_MAX;  // where time_t is 32 bits wide
        return ::timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) ==
               0;
    }
    return false;
}

Deadline::Fired Deadline::take() {
    if (fd_ < 0) return Fired::Nothing;
    std::uint64_t expirations = 0;
    while (true) {
        // A successful read also resets the expiration count, so the descriptor stops being ready
        // and the next wait can sleep.
        const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
        if (n == static_cast<ssize_t>(sizeof expirations)) return Fired::Due;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == ECANCELED) return Fired::ClockChanged;
        return Fired::Nothing;
    }
}

// [SECTION] The wait

void WaitSet::add(int fd, short events) {
    if (fd < 0) return;
    // Keeps one entry per descriptor: adding it again replaces its events, and wait() reports it
    // once.
    remove(fd);
    fds_.push_back(pollfd{fd, events, 0});
}

void WaitSet::remove(int fd) {
    std::erase_if(fds_, [fd](const pollfd& p) { return p.fd == fd; });
}

std::vector<int> WaitSet::wait(int timeoutMs) {
    std::vector<int> ready;
    for (pollfd& p : fds_) p.revents = 0;
    const int n = ::poll(fds_.data(), fds_.size(), timeoutMs);
    if (n <= 0) return ready;
    // poll() also sets error, hang-up and invalid-descriptor bits that were not asked for, so a
    // returned descriptor need not be readable.
    for (const pollfd& p : fds_)
        if (p.revents != 0) ready.push_back(p.fd);
    return ready;
}

}  // namespace vantor::wake
