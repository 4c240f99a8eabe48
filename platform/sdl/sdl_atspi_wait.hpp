// The GLib main context that the accessibility bridge answers the bus on (GLib's default one),
// as a source of the window's wait: its descriptors are watched in the window's one sleep and
// its sources dispatched when they are ready, so a screen reader's question wakes the window at
// once and nothing of GLib wakes it otherwise. The context is the window thread's from the
// first wait on.
#pragma once

#include <memory>

#include "platform/sdl/sdl_wait.hpp"

namespace vantor::sdl {

class GlibWait final : public WaitSource {
  public:
    GlibWait();
    ~GlibWait() override;
    GlibWait(const GlibWait&) = delete;
    GlibWait& operator=(const GlibWait&) = delete;

    int prepare(std::vector<pollfd>& fds) override;
    void dispatch(std::span<const pollfd> fds) override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace vantor::sdl
