// The recording backend's services: one small class for each interface of app/platform.hpp.
// Those that only record write one event line per call into the shared EventLog ("click",
// "url store \"...\""); those that answer back (the integer dialog and message box, the social
// client, the ads service) are steered from outside, by the simulator's script or a test.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/engine.hpp"
#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor::headless {

// Quotes a string the way events print it: "..." with \" \\ \r \n escaped.
std::string quote(std::string_view text);

// Where the recorders write: each event becomes one line "@F EVENT", F the frame it happened in
// (0 = launch).
class EventLog {
  public:
    using Sink = std::function<void(const std::string&)>;
    explicit EventLog(Sink sink) : sink_(std::move(sink)) {}

    void setFrame(long frame) { frame_ = frame; }
    long frame() const { return frame_; }
    // Writes the event made of `parts`, joined as they are.
    void emit(std::initializer_list<std::string_view> parts);

  private:
    Sink sink_;
    long frame_ = 0;
};

// "click"
class RecordedSound final : public Sound {
  public:
    explicit RecordedSound(EventLog& log) : log_(log) {}
    void click() override;

  private:
    EventLog& log_;
};

// "cue rest-ending N" (N the count now shown) and "cue rest-over".
class RecordedCues final : public Cues {
  public:
    explicit RecordedCues(EventLog& log) : log_(log) {}
    void rest(const RestCue& cue) override;

  private:
    EventLog& log_;
};

// The date-time at launch, advanced 1/30 s per frame.
class SteppedClock final : public Clock {
  public:
    SteppedClock(const EventLog& frames, double start) : frames_(frames), start_(start) {}
    double now() override;
    double start() const { return start_; }

  private:
    const EventLog& frames_;
    double start_;
};

// "dialog DEFAULT \"PROMPT\"" and "messagebox \"TEXT\"". An open dialog waits for answer() or
// cancel(), which queue its DialogAnswer for the next frame; message boxes wait for dismiss(),
// oldest first. While either is open it takes the presses (see covers()).
class ScriptedDialogs final : public Dialogs {
  public:
    ScriptedDialogs(EventLog& log, InputEvents& inputs) : log_(log), inputs_(inputs) {}
    int askInteger(std::string_view prompt, int proposed) override;
    void messageBox(std::string_view text) override;

    // The user confirms the oldest open dialog with `value` (clamped to the dialog's range) or
    // cancels it; false when none is open.
    bool answer(int value);
    bool cancel();
    // The user closes the oldest open message box; false when none is open.
    bool dismiss();
    bool dialogOpen() const { return !openDialogs_.empty(); }
    int messageBoxesOpen() const { return static_cast<int>(messageBoxes_.size()); }
    // True while a dialog or a message box is open and so takes every press.
    bool covers() const { return dialogOpen() || !messageBoxes_.empty(); }

  private:
    EventLog& log_;
    InputEvents& inputs_;
    std::deque<int> openDialogs_;
    std::deque<std::string> messageBoxes_;
    int nextId_ = 1;
};

// "url WHICH \"ADDRESS\"", WHICH one of store, developer, facebook-page.
class RecordedUrls final : public UrlOpener {
  public:
    explicit RecordedUrls(EventLog& log) : log_(log) {}
    void open(UrlKind which, std::string_view address) override;

  private:
    EventLog& log_;
};

// "notify YYYY-MM-DDTHH:MM:SS \"TITLE\" \"MESSAGE\" \"DATA\""
class RecordedNotifier final : public Notifier {
  public:
    explicit RecordedNotifier(EventLog& log) : log_(log) {}
    void schedule(double fireTime, std::string_view title, std::string_view message,
                  std::string_view data) override;

  private:
    EventLog& log_;
};

// Keeps every notice (title, message) for tests; prints nothing.
class KeptNotices final : public Notices {
  public:
    void notice(std::string_view title, std::string_view message) override;
    const std::vector<std::pair<std::string, std::string>>& kept() const { return kept_; }

  private:
    std::vector<std::pair<std::string, std::string>> kept_;
};

// "powersave off"
class RecordedPowerSaving final : public PowerSaving {
  public:
    explicit RecordedPowerSaving(EventLog& log) : log_(log) {}
    void off() override;

  private:
    EventLog& log_;
};

// "log \"TEXT\""
class RecordedLog final : public Log {
  public:
    explicit RecordedLog(EventLog& log) : log_(log) {}
    void line(std::string_view text) override;

  private:
    EventLog& log_;
};

// "ads init \"BANNER\" \"INTERSTITIAL\"", "ads banner", "ads load", "ads show". The
// interstitial's status is whatever it was last set to (initially Loading).
class ScriptedAds final : public Ads {
  public:
    explicit ScriptedAds(EventLog& log) : log_(log) {}
    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override;
    void loadInterstitial() override;
    InterstitialStatus interstitialStatus() override { return interstitial_; }
    void showInterstitial() override;

    void setInterstitialStatus(InterstitialStatus status) { interstitial_ = status; }

  private:
    EventLog& log_;
    InterstitialStatus interstitial_ = InterstitialStatus::Loading;
};

// "login \"PERMISSION,...\"" and "graph METHOD \"PATH\" key=\"value\" ...". The login status is
// whatever it was last set to (initially IDLE); a login request does not change it. Each
// request ends as the result last set (initially Sent), reported in the frame after it.
class ScriptedSocial final : public Social {
  public:
    explicit ScriptedSocial(EventLog& log) : log_(log) {}
    void init() override {}
    LoginStatus loginStatus() override { return status_; }
    void login(const std::vector<std::string>& permissions) override;
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;

    void setLoginStatus(LoginStatus status) { status_ = std::move(status); }
    void setResult(RequestOutcome outcome) { result_ = outcome; }
    // Appends the outcomes of requests made before frame `frame`, in the order of the requests.
    void takeDue(long frame, InputEvents& out);
    // The first frame in which an outcome is reported; Engine::kNever when none waits.
    long nextDue() const;

  private:
    EventLog& log_;
    LoginStatus status_ = LoginStatus::of(LoginStatus::State::Idle);
    RequestOutcome result_ = RequestOutcome::Sent;
    std::vector<std::pair<long, SocialOutcome>> pending_;  // (frame of the request, outcome)
};

// "create NAME", "destroy NAME", "room NAME", "restart": what the engine does.
class RecordedTrace final : public EngineTrace {
  public:
    explicit RecordedTrace(EventLog& log) : log_(log) {}
    void created(std::string_view name) override;
    void destroyed(std::string_view name) override;
    void roomEntered(Room room) override;
    void restarted() override;

  private:
    EventLog& log_;
};

}  // namespace vantor::headless
