/*
 * Lends GLib's poll descriptors to an outside poll: prepare() appends them and returns the longest
 * sleep in milliseconds, and dispatch() hands the results back and runs what is ready. The
 * priority and descriptor array persist between the two, so dispatch() must follow its prepare()
 * with the same entries in the same order.
 */
#include "platform/sdl/sdl_atspi_wait.hpp"

#ifdef VANTOR_ATSPI

#include <glib.h>

#include <algorithm>

namespace vantor::sdl {

struct GlibWait::Impl {
    GMainContext* context = g_main_context_default();
    bool owned = false;
    gint priority = 0;
    std::vector<GPollFD> fds;
    std::size_t used = 0;
};

GlibWait::GlibWait() : impl_(std::make_unique<Impl>()) {}

GlibWait::~GlibWait() {
    if (impl_->owned) g_main_context_release(impl_->context);
}

int GlibWait::prepare(std::vector<pollfd>& fds) {
    Impl& g = *impl_;
    // Acquired once and held until the destructor, so one release balances it.
    if (!g.owned) g.owned = g_main_context_acquire(g.context) != FALSE;
    if (!g.owned) return -1;  // another thread iterates it
    const bool ready = g_main_context_prepare(g.context, &g.priority) != FALSE;
    gint timeout = -1;
    if (g.fds.empty()) g.fds.resize(8);
    for (;;) {
        const gint n = g_main_context_query(g.context, g.priority, &timeout, g.fds.data(),
                                            static_cast<gint>(g.fds.size()));
        // The query returns the count it needs, even beyond the room given: 11 against 8 grows the
        // array to 11 and asks again.
        if (static_cast<std::size_t>(n) <= g.fds.size()) {
            g.used = static_cast<std::size_t>(n);
            break;
        }
        g.fds.resize(static_cast<std::size_t>(n));
    }
    for (std::size_t i = 0; i < g.used; ++i)
        fds.push_back(pollfd{g.fds[i].fd, static_cast<short>(g.fds[i].events), 0});
    return ready ? 0 : timeout;
}

void GlibWait::dispatch(std::span<const pollfd> fds) {
    Impl& g = *impl_;
    if (!g.owned) return;
    const std::size_t n = std::min(g.used, fds.size());
    for (std::size_t i = 0; i < n; ++i) g.fds[i].revents = static_cast<gushort>(fds[i].revents);
    // Checked even when no descriptor fired, since a GLib timeout may have expired.
    if (g_main_context_check(g.context, g.priority, g.fds.data(), static_cast<gint>(n)) != FALSE)
        g_main_context_dispatch(g.context);
}

}  // namespace vantor::sdl

#else  // no AT-SPI in this build: nothing to wait on

namespace vantor::sdl {

struct GlibWait::Impl {};
GlibWait::GlibWait() : impl_(std::make_unique<Impl>()) {}
GlibWait::~GlibWait() = default;
int GlibWait::prepare(std::vector<pollfd>&) {
    // Sets no limit on the sleep.
    return -1;
}
void GlibWait::dispatch(std::span<const pollfd>) {}

}  // namespace vantor::sdl

#endif
