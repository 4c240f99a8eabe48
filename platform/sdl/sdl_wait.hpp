// What the window's sleep waits on besides the display: sources of events outside SDL (the
// accessibility bridge's GLib context, the kernel's wake sources), each watched by its file
// descriptors. One poll(2) watches them and the display's connection together, so the window
// sleeps until something comes from any of them, or until the earliest moment one of them names.
#pragma once

#include <poll.h>

#include <span>
#include <vector>

namespace vantor::sdl {

class WaitSource {
  public:
    virtual ~WaitSource() = default;
    // Before the sleep: appends the descriptors to watch to `fds` and gives the longest sleep it
    // allows, in milliseconds (0: something is ready now; -1: no limit of its own).
    virtual int prepare(std::vector<pollfd>& fds) = 0;
    // After the sleep, always after prepare(): its own descriptors as prepare() appended them,
    // with what came on each (revents). Handles what came.
    virtual void dispatch(std::span<const pollfd> fds) = 0;
};

}  // namespace vantor::sdl
