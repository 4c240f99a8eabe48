// The implementation of the desktop's late services, built into libvantor-desktop.so with the
// libraries they link (desktop/services.hpp).
#include "desktop/services.hpp"

#include <istream>
#include <ostream>

#include "platform/net/desktop_sync.hpp"
#include "platform/sdl/sdl_atspi.hpp"
#include "platform/sdl/sdl_atspi_wait.hpp"
#include "sync/history.hpp"

namespace vantor::desktop {

namespace {

class Bridge final : public ScreenReaders {
  public:
    bool start(PressFn press) override { return bridge_.start(std::move(press)); }
    void show(const sdl::AccessView& view, const sdl::ScreenPlace& place) override {
        bridge_.place(place);
        bridge_.show(view);
    }
    bool key(const SDL_KeyboardEvent& key) override { return bridge_.key(key); }
    sdl::WaitSource& waitSource() override { return glib_; }

  private:
    sdl::AccessBridge bridge_;
    sdl::GlibWait glib_;
};

class Syncs final : public WindowSync {
  public:
    Syncs(IniStore& store, DesktopServices::OutcomeSink onOutcome)
        : sync_(store, sync::saveFileHistory(), net::SyncOptions{}, std::move(onOutcome)) {}
    void tick(double now) override { sync_.tick(now); }
    void syncNow(double now) override { sync_.syncNow(now); }

  private:
    net::BackgroundSync sync_;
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
    static vantor::desktop::Services services;
    return &services;
}
