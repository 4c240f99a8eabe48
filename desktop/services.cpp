// The implementation of the desktop's late services, built into libvantor-desktop.so with the
// libraries they link (desktop/services.hpp).
#include "desktop/services.hpp"

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <istream>
#include <ostream>

#include "platform/linux/wake.hpp"
#include "platform/net/desktop_sync.hpp"
#include "platform/net/network.hpp"
#include "platform/sdl/sdl_atspi.hpp"
#include "platform/sdl/sdl_atspi_wait.hpp"
#include "save/save_file.hpp"
#include "sync/history.hpp"

namespace vantor::desktop {

namespace {

// Pairs the accessibility bridge with the wait source the window's loop uses for it. waitSource()
// returns a reference into this object, so it must not be used once the Bridge is gone.
class Bridge final : public ScreenReaders {
  public:
    bool start(PressFn press) override { return bridge_.start(std::move(press)); }
    void show(const sdl::AccessView& view, const sdl::ScreenPlace& place) override {
        // The place is set first, so that show() already works with the current one.
        bridge_.place(place);
        bridge_.show(view);
    }
    bool key(const SDL_KeyboardEvent& key) override { return bridge_.key(key); }
    sdl::WaitSource& waitSource() override { return glib_; }

  private:
    sdl::AccessBridge bridge_;
    sdl::GlibWait glib_;
};

// An eventfd, closed with its owner.
struct EventFd {
    // Non-blocking, so that the loop in dispatch() that empties it ends instead of hanging. On
    // failure this is -1, which the destructor and Syncs both check for.
    int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    EventFd() = default;
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    ~EventFd() {
        if (fd >= 0) ::close(fd);
    }
};

// Fits the background sync into the window's poll loop: prepare() adds descriptors and gives the
// longest wait, the window polls, and dispatch() reads what came and moves the sync on.
class Syncs final : public WindowSync {
  public:
    Syncs(IniStore& store, DesktopServices::OutcomeSink onOutcome)
        : sync_(store, sync::saveFileHistory(), options(workerDone_.fd), std::move(onOutcome)) {
        // The save file's writes (the app's own saves of a day, the sync's installs), also
        // where a link of that name leads.
        constexpr std::uint32_t kWritten = IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE;
        names_ = {std::string(save::kFileName)};
        // All or nothing: if the eventfd, the route watch or the folder's watch fails, events_
        // stays false and the sync is driven by the clock alone.
        events_ = workerDone_.fd >= 0 && routes_.ok() && watches_.ok() &&
                  watches_.add(store.folder(), kWritten) >= 0;
        std::error_code ec;
        const std::filesystem::path file = store.folder() / save::kFileName;
        // Writing through a link raises its events in the target's folder, under the target's
        // name, so that folder is watched and that name accepted as well.
        if (events_ && std::filesystem::is_symlink(file, ec)) {
            const std::filesystem::path target = std::filesystem::weakly_canonical(file, ec);
            if (!ec && watches_.add(target.parent_path(), kWritten) >= 0)
                names_.push_back(target.filename().string());
        }
        sync_.tick(now());
    }
    int prepare(std::vector<pollfd>& fds) override {
        // Without the kernel's word of changes, the schedule is looked at once a second.
        if (!events_) return 1000;
        // dispatch() finds these by position: 0 the worker's end, 1 the files, 2 the routes. A
        // change of order here must be made there too.
        fds.push_back(pollfd{workerDone_.fd, POLLIN, 0});
        fds.push_back(pollfd{watches_.fd(), POLLIN, 0});
        fds.push_back(pollfd{routes_.fd(), POLLIN, 0});
        const std::optional<double> due = sync_.nextDue();
        // With nothing due, -1 lets poll wait until a descriptor wakes it.
        if (!due) return -1;
        // Rounded up so that the wait does not end just before the due time: 1.2345 s gives 1235
        // ms. An overdue time gives 0, and the cap of 60,000,000 ms (16 h 40 min) keeps the value
        // within an int.
        return static_cast<int>(std::ceil(std::clamp((*due - now()) * 1000, 0.0, 6e7)));
    }
    void syncNow() override { sync_.syncNow(now()); }
    void dispatch(std::span<const pollfd> fds) override {
        if (!events_) return sync_.tick(now());
        // As prepare() appended them; only what came is read.
        const auto came = [&fds](std::size_t i) { return i < fds.size() && fds[i].revents != 0; };
        // Each read sets the eventfd's counter back to zero, so the next one fails and ends the
        // loop. The count itself is not needed.
        std::uint64_t ended = 0;
        while (came(0) && ::read(workerDone_.fd, &ended, sizeof ended) > 0) {
        }
        // take() is called only when the route descriptor has something to read.
        bool changed = came(2) && routes_.take();
        // Other files in the folder are ignored by name. A queue overflow means events were lost,
        // so it counts as a change.
        if (came(1)) {
            for (const wake::Watches::Event& e : watches_.take())
                changed = changed || (e.mask & IN_Q_OVERFLOW) != 0 ||
                          std::find(names_.begin(), names_.end(), e.name) != names_.end();
        }
        // A changed save file or route calls for look(); a worker's end or a due time needs only
        // wake().
        if (changed) {
            sync_.look(now());
        } else {
            sync_.wake(now());
        }
    }

  private:
    static net::SyncOptions options(int wake) {
        net::SyncOptions o;
        // Called from the sync's worker, so it holds just the descriptor's number and makes a
        // single write, which ends the window's poll.
        o.workerDone = [wake] {
            const std::uint64_t one = 1;
            if (wake >= 0) (void)!::write(wake, &one, sizeof one);
        };
        return o;
    }
    // Seconds since this object was made, on a clock that setting the system time does not move.
    double now() const {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
    }

    // Declared first because the constructor already calls now().
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
    EventFd workerDone_;  // written by the sync's worker as it ends
    wake::Watches watches_;
    net::RouteChanges routes_;
    std::vector<std::string> names_;
    bool events_ = false;
    net::BackgroundSync sync_;  // last: it ends (its worker joined) before what wakes for it
};

class Services final : public DesktopServices {
  public:
    int setUpSync(const std::filesystem::path& dataFolder, std::string_view url,
                  std::string_view user, std::istream& in, std::ostream& out,
                  std::ostream& err) override {
        return net::setUpSyncCommand(dataFolder, url, user, in, out, err);
    }
    int sync(const std::filesystem::path& dataFolder, std::ostream& out,
             std::ostream& err) override {
        return net::syncCommand(dataFolder, out, err);
    }
    int stopSync(const std::filesystem::path& dataFolder, std::ostream& out,
                 std::ostream& err) override {
        return net::stopSyncCommand(dataFolder, out, err);
    }
    std::string keepSyncSettings(const std::filesystem::path& dataFolder, std::string_view url,
                                 std::string_view user, std::string_view password,
                                 std::string& said) override {
        // An empty `why` means the settings were kept; `said` is filled in either way, and the
        // dialog shows it only on success.
        const net::Kept kept = net::keepSyncSettings(dataFolder, url, user, password);
        said = kept.said;
        return kept.why;
    }
    std::string forgetSyncSettings(const std::filesystem::path& dataFolder) override {
        return net::forgetSyncSettings(dataFolder);
    }
    std::unique_ptr<ScreenReaders> screenReaders() override { return std::make_unique<Bridge>(); }
    std::unique_ptr<WindowSync> windowSync(IniStore& store, OutcomeSink onOutcome) override {
        return std::make_unique<Syncs>(store, std::move(onOutcome));
    }
};

}  // namespace

}  // namespace vantor::desktop

// What the program looks up in the library (desktop::kServicesEntry).
extern "C" __attribute__((visibility("default"))) vantor::desktop::DesktopServices*
vantor_desktop_services() {
    // Built at the first call and shared by every later one; the library owns it, so callers must
    // not delete it.
    static vantor::desktop::Services services;
    return &services;
}
