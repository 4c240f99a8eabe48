// The Linux kernel's wake sources, behind one small door: watches of files and folders
// (inotify), a deadline on the real-time clock that also wakes when the clock is set or the
// machine resumes (timerfd with TFD_TIMER_CANCEL_ON_SET), and one wait over a set of
// descriptors (poll). A program that sleeps on these wakes only when something happened: no
// polling, no wake between.
#pragma once

#include <poll.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vantor::wake {

// Watches of files and folders on one inotify descriptor, which the wait looks at.
class Watches {
  public:
    struct Event {
        int watch = -1;          // the number add() gave
        std::uint32_t mask = 0;  // inotify's IN_* bits
        std::string name;        // the entry of a watched folder the event is about, or empty
    };

    Watches();
    ~Watches();
    Watches(const Watches&) = delete;
    Watches& operator=(const Watches&) = delete;

    // False when the kernel gave no inotify descriptor (errno as it said).
    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Watches `path` for the IN_* events of `mask`: the watch's number, or -1 (errno set).
    int add(const std::filesystem::path& path, std::uint32_t mask);
    // The events that have come, without waiting; none when none has.
    std::vector<Event> take();

  private:
    int fd_ = -1;
};

// A moment on the real-time clock (CLOCK_REALTIME, in seconds since 1970 UTC) to wake at. It
// also wakes, as ClockChanged, whenever the clock is set or stepped and when the machine
// resumes from sleep; it must then be set again. Unset, it still wakes for those.
class Deadline {
  public:
    enum class Fired {
        Nothing,       // not yet (a wake for something else)
        Due,           // the moment has come
        ClockChanged,  // the clock was set, or the machine resumed: set it again
    };

    Deadline();
    ~Deadline();
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Wakes at `when` (a moment already past wakes at once), or, with nothing, only for the
    // clock's changes. False when the kernel refused (errno set).
    bool set(std::optional<std::time_t> when);
    // What woke it, after a wait said its descriptor is ready; Nothing otherwise.
    Fired take();

  private:
    int fd_ = -1;
};

// One wait over a set of descriptors.
class WaitSet {
  public:
    // Adds `fd` to the set, woken by `events` (poll's POLLIN and the like); a negative `fd` is
    // left out.
    void add(int fd, short events = POLLIN);
    void remove(int fd);
    // Sleeps until one of them is ready or `timeoutMs` has passed (-1: no limit); the ready
    // descriptors, none after the timeout or a signal.
    std::vector<int> wait(int timeoutMs = -1);

  private:
    std::vector<pollfd> fds_;
};

}  // namespace vantor::wake
