// The desktop's services that the window's first frame does not need: the sync's network
// (libcurl) and keyring (libsecret), and the screen readers' bridge over AT-SPI (ATK and its
// bridge). They are built into a library of the app's own, libvantor-desktop.so, which links
// them and is loaded when first wanted: by the window after its first present, by the command
// line when it syncs. So the three dozen libraries they bring are neither loaded nor relocated
// before the first frame, and the package still declares them (dpkg-shlibdeps reads the
// library). The program exports its own functions (ENABLE_EXPORTS), which the library then uses
// in place of its copies: both work on one save store, with one state.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/describe.hpp"
#include "platform/sdl/sdl_atspi_tree.hpp"
#include "platform/sdl/sdl_wait.hpp"
#include "save/ini_store.hpp"
#include "sync/protocol.hpp"

namespace vantor::desktop {

// The window's screen for Linux screen readers (platform/sdl/sdl_atspi.hpp), with the GLib
// context it answers on as a source of the window's wait.
class ScreenReaders {
  public:
    using PressFn = std::function<void(double x, double y)>;
    virtual ~ScreenReaders() = default;
    // Puts the tree on the bus; false when the session has no AT-SPI. `press` hears each
    // button's action.
    virtual bool start(PressFn press) = 0;
    // What the window shows now (platform/sdl/sdl_atspi_tree.hpp), and where it lies.
    virtual void show(const sdl::AccessView& view, const sdl::ScreenPlace& place) = 0;
    // A key the window got, before the app: true when the screen reader took it.
    virtual bool key(const SDL_KeyboardEvent& key) = 0;
    // GLib's main context, for the window's sleep (valid once start() said true).
    virtual sdl::WaitSource& waitSource() = 0;
};

// The window's syncs that start by themselves (platform/net/desktop_sync.hpp, BackgroundSync),
// as a source of the window's wait: it wakes the window when a sync is due by the clock, when
// the save file changed (a day saved), when a route changed (the network back) and when a
// sync's worker ended, and looks at its schedule then, on the window's thread between the
// app's accesses; nothing else of it wakes the window.
class WindowSync : public sdl::WaitSource {
  public:
    // A sync as soon as the window next waits (the data dialog's Sync now); a paused sync
    // starts again.
    virtual void syncNow() = 0;
};

class DesktopServices {
  public:
    using OutcomeSink = std::function<void(const sync::Outcome&)>;
    virtual ~DesktopServices() = default;

    // The command line's `--sync-to`, `--sync` and `--sync-stop` (platform/net/desktop_sync.hpp).
    virtual int setUpSync(const std::filesystem::path& dataFolder, std::string_view url,
                          std::string_view user, std::istream& in, std::ostream& out,
                          std::ostream& err) = 0;
    virtual int sync(const std::filesystem::path& dataFolder, std::ostream& out,
                     std::ostream& err) = 0;
    virtual int stopSync(const std::filesystem::path& dataFolder, std::ostream& out,
                         std::ostream& err) = 0;

    // The window's data dialog: keeps the sync's settings and app password for the folder the
    // window runs on (no lock is taken: the window holds it). Empty once kept, else why not; on
    // success `said` says where the password went.
    virtual std::string keepSyncSettings(const std::filesystem::path& dataFolder,
                                         std::string_view url, std::string_view user,
                                         std::string_view password, std::string& said) = 0;
    // Forgets them; empty, or why not.
    virtual std::string forgetSyncSettings(const std::filesystem::path& dataFolder) = 0;

    virtual std::unique_ptr<ScreenReaders> screenReaders() = 0;
    // The window's syncs over `store`, the first one begun at once; `onOutcome` hears each
    // one's end on the window's thread.
    virtual std::unique_ptr<WindowSync> windowSync(IniStore& store, OutcomeSink onOutcome) = 0;
};

// The library's one entry point, by this name.
inline constexpr const char* kServicesEntry = "vantor_desktop_services";
using ServicesEntry = DesktopServices* (*)();

// Loads the library beside the program (installed: its private library folder; in the build
// tree: beside the program), or `library` when given (tests), once, for the rest of the
// process. Null, with `error` saying why, when it cannot be loaded.
DesktopServices* loadDesktopServices(std::string& error, const std::filesystem::path& library = {});

// The file the library is loaded from, for a program in `programDir`.
std::filesystem::path servicesLibraryFor(const std::filesystem::path& programDir);

}  // namespace vantor::desktop
