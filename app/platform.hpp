// The app's doors to the outside world. Each service is its own small interface; a backend
// (platform/sdl for the window, platform/headless for tests and vantor-sim) implements them
// and is chosen once, at start-up. Nothing in here knows which backend runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantor {

// The four fonts, known by number.
enum class Font { Count = 0, Title = 1, Heading = 2, Text = 3 };
enum class Align { Center, Left };
enum class Color { Black, White };

// Draws one frame's texts and images in screen units (640 wide, y down).
class Renderer {
  public:
    virtual ~Renderer() = default;
    // Draws text at (x, y): x is the centre (Center) or the left edge (Left) of every line, y the
    // vertical middle of the first line. "\r\n" starts a new line below.
    virtual void text(Font font, double x, double y, Align align, Color color,
                      std::string_view text) = 0;
    // Draws frame `frame` of the named image asset centred on (x, y).
    virtual void image(std::string_view name, int frame, double x, double y) = 0;
    // Names an image the screen may draw next with no press to bring it (the set that follows a
    // rest that runs out): a backend that loads pictures only when first drawn may get it ready
    // now. Draws nothing.
    virtual void upcoming(std::string_view /*name*/, int /*frame*/) {}
};

// Plays snd_click once, without waiting for it to end.
class Sound {
  public:
    virtual ~Sound() = default;
    virtual void click() = 0;
};

// A call back to the training day at the end of a rest: a soft tick at the ticks that bring the
// count to 3, 2 and 1 (Ending), a chime at the tick that ends the rest (Over). A rest ended early
// with Continue ends without one. The rest screen raises them; the backend turns them into sound,
// vibration or a notification, as the person asked (the preference "Rest sounds and vibration").
struct RestCue {
    enum class Kind { Ending, Over };
    Kind kind = Kind::Ending;
    int secondsLeft = 0;  // Ending: the count now shown (3, 2, 1); Over: 0
    int nextSet = 0;      // the set that follows the rest (2 or 3)
};

class Cues {
  public:
    virtual ~Cues() = default;
    virtual void rest(const RestCue& cue) = 0;
    // A training day starts (Start Today was pressed): where notifying needs the person's leave
    // (the browser), this is the press at which to ask for it.
    virtual void dayStarted() {}
};

// The local wall-clock time as a date-time value: days since 1899-12-30 00:00 with the time of
// day as the fraction (see program/datetime.hpp).
class Clock {
  public:
    virtual ~Clock() = default;
    virtual double now() = 0;
};

// The asynchronous integer dialog and the non-blocking message box. An answer comes back later
// as a DialogAnswer event carrying the identifier askInteger returned. The number the user can
// confirm lies in [kDialogMin, kDialogMax]; every backend clamps to it.
inline constexpr int kDialogMin = 0;
inline constexpr int kDialogMax = 9999;
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    virtual int askInteger(std::string_view prompt, int proposed) = 0;
    virtual void messageBox(std::string_view text) = 0;
};

// Which of the app's web addresses is being opened (they are settings of the build).
enum class UrlKind { Store, Developer, FacebookPage };

// Hands an address to the system browser or store; reports nothing back.
class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    virtual void open(UrlKind which, std::string_view address) = 0;
};

// Schedules a local notification at a date-time value (same unit as Clock::now()).
class Notifier {
  public:
    virtual ~Notifier() = default;
    virtual void schedule(double fireTime, std::string_view title, std::string_view message,
                          std::string_view data) = 0;
};

// Tells the user something about the app itself at once, outside its screens: that saving
// fails, say, and later that it works again. A desktop notification in the window; the recording
// backend only keeps them for tests. Never blocks. Reminders of training days are the Notifier's.
class Notices {
  public:
    virtual ~Notices() = default;
    virtual void notice(std::string_view title, std::string_view message) = 0;
};

// Uniform random choice: an index in [0, count), each equally likely. count > 0.
class Random {
  public:
    virtual ~Random() = default;
    virtual std::size_t choose(std::size_t count) = 0;
};

// The random choice of every backend: base::uniformIndex over a 64-bit Mersenne Twister, so that
// one seed makes the same choices in the window, the simulator and the browser.
class SeededRandom : public Random {
  public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}
    std::size_t choose(std::size_t count) override;

  protected:
    std::mt19937_64& engine() { return engine_; }

  private:
    std::mt19937_64 engine_;
};

// Keeps the screen awake while the app runs.
class PowerSaving {
  public:
    virtual ~PowerSaving() = default;
    virtual void off() = 0;
};

// One debug log line at a time. Never given secrets.
class Log {
  public:
    virtual ~Log() = default;
    virtual void line(std::string_view text) = 0;
};

// Where the interstitial stands. Only Ready lets the app show it; Other is whatever else an ads
// service may report.
enum class InterstitialStatus { None, Loading, Ready, Shown, Other };

// The advertising service: a banner and one interstitial.
class Ads {
  public:
    virtual ~Ads() = default;
    virtual void init(std::string_view bannerUnit, std::string_view interstitialUnit) = 0;
    virtual void addBanner() = 0;
    virtual void loadInterstitial() = 0;
    // Cheap local query; Ready once a loaded interstitial can be shown. Never blocks.
    virtual InterstitialStatus interstitialStatus() = 0;
    virtual void showInterstitial() = 0;
};

// The social client's login status: the states the share controllers act on, and Other for
// anything else a client may report, which they wait out. `text` is the client's own word for
// it, which the debug log shows.
struct LoginStatus {
    enum class State { Idle, Processing, Authorised, Denied, Failed, Other };
    State state = State::Idle;
    std::string text = "IDLE";

    // A known state with its usual text: "IDLE", "PROCESSING", "AUTHORISED", "DENIED", "FAILED".
    static LoginStatus of(State state);
    bool operator==(const LoginStatus&) const = default;
};

// A social-network request's parameters, in the order the app built them.
using Params = std::vector<std::pair<std::string, std::string>>;

// The social-network client. A request's outcome comes back later as a SocialOutcome event.
class Social {
  public:
    virtual ~Social() = default;
    virtual void init() = 0;
    virtual LoginStatus loginStatus() = 0;
    virtual void login(const std::vector<std::string>& permissions) = 0;
    virtual void graphRequest(std::string_view path, std::string_view method,
                              const Params& params) = 0;
};

// Every service a screen may use, bundled. The backend owns the objects; this only refers.
struct Platform {
    Renderer& renderer;
    Sound& sound;
    Cues& cues;
    Clock& clock;
    Dialogs& dialogs;
    UrlOpener& urls;
    Notifier& notifier;
    Notices& notices;
    Random& random;
    PowerSaving& power;
    Log& log;
    Ads& ads;
    Social& social;
    std::filesystem::path dataDir;  // the app's private folder; holds savedata.ini
};

}  // namespace vantor
