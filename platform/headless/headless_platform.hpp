// The recording backend behind tests and vantor-sim. Every platform call becomes one event
// line ("@F click", "@F url store \"...\"") stamped with the frame it happened in; the draws of
// the last frame are kept as a list. Dialogs, message boxes, the social client's status and the
// interstitial's status are steered from outside (the simulator's script).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/draw_list.hpp"
#include "app/engine.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor::headless {

// One draw call, as `show` prints it.
using DrawCommand = vantor::DrawCommand;

// Quotes a string the way events print it: "..." with \" \\ \r \n escaped.
std::string quote(std::string_view text);

class HeadlessPlatform final : public Sound,
                               public Clock,
                               public Dialogs,
                               public UrlOpener,
                               public Notifier,
                               public Notices,
                               public Random,
                               public PowerSaving,
                               public Log,
                               public Ads,
                               public Social,
                               public EngineTrace {
  public:
    using Sink = std::function<void(const std::string&)>;

    // `startTime` is the date-time at launch; each frame advances the clock by 1/30 s.
    HeadlessPlatform(std::filesystem::path dataDir, double startTime, std::uint64_t seed,
                     Sink events);

    Platform& platform() { return platform_; }

    // The frame now running (0 = launch); stamps events and drives the clock.
    void setFrame(long frame) { frame_ = frame; }
    // Brackets one frame's draws; the list of the last finished frame is lastDraws().
    void beginFrame() { draws_.clear(); }
    void endFrame() { lastDraws_.swap(draws_); }

    // Inputs queued for the next frame, in order.
    InputEvents takeInputs();
    // A press: false when an open dialog or message box took it.
    bool press(double x, double y);
    // The user answers the open integer dialog; false when none is open.
    bool answer(int value);
    bool cancel();
    // The user closes the oldest open message box; false when none is open.
    bool dismiss();
    void setSocialStatus(LoginStatus status) { socialStatus_ = std::move(status); }
    void setSocialResult(RequestOutcome outcome) { socialOutcome_ = outcome; }
    void setInterstitialStatus(InterstitialStatus status) { interstitialStatus_ = status; }

    const std::vector<DrawCommand>& lastDraws() const { return lastDraws_.commands(); }
    bool dialogOpen() const { return !openDialogs_.empty(); }
    int messageBoxesOpen() const { return static_cast<int>(messageBoxes_.size()); }
    double startTime() const { return startTime_; }

    // Sound
    void click() override;
    // Clock
    double now() override;
    // Dialogs
    int askInteger(std::string_view prompt, int proposed) override;
    void messageBox(std::string_view text) override;
    // UrlOpener
    void open(UrlKind which, std::string_view address) override;
    // Notifier
    void schedule(double fireTime, std::string_view title, std::string_view message,
                  std::string_view data) override;
    // Notices: kept, not printed
    void notice(std::string_view title, std::string_view message) override;
    const std::vector<std::pair<std::string, std::string>>& notices() const { return notices_; }
    // Random
    std::size_t choose(std::size_t count) override;
    // PowerSaving
    void off() override;
    // Log
    void line(std::string_view text) override;
    // Ads
    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override;
    void loadInterstitial() override;
    InterstitialStatus interstitialStatus() override;
    void showInterstitial() override;
    // Social
    void init() override;
    LoginStatus loginStatus() override;
    void login(const std::vector<std::string>& permissions) override;
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;
    // EngineTrace
    void created(std::string_view name) override;
    void destroyed(std::string_view name) override;
    void roomEntered(Room room) override;
    void restarted() override;

  private:
    void emit(const std::string& event);

    Platform platform_;
    Sink sink_;
    long frame_ = 0;
    double startTime_;
    std::mt19937_64 random_;
    DrawList draws_;
    DrawList lastDraws_;
    InputEvents pending_;
    // Social outcomes wait one frame: a request in frame f reports in frame f + 1.
    std::vector<std::pair<long, SocialOutcome>> outcomes_;
    std::vector<std::pair<std::string, std::string>> notices_;
    std::deque<int> openDialogs_;
    std::deque<std::string> messageBoxes_;
    int nextDialogId_ = 1;
    LoginStatus socialStatus_ = LoginStatus::of(LoginStatus::State::Idle);
    RequestOutcome socialOutcome_ = RequestOutcome::Sent;
    InterstitialStatus interstitialStatus_ = InterstitialStatus::Loading;
};

}  // namespace vantor::headless
