// The services of the app in the browser, each the browser's own counterpart where there is one:
// the Notification API for reminders, Web Share for posts, the Screen Wake Lock, Web Audio for
// the click, a new tab for web addresses. Dialogs, the consent card and the house adverts are
// HTML overlays of the page (platform/web/web_library.js). Saved files live in the data folder,
// which the page keeps in IndexedDB.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/events.hpp"
#include "app/platform.hpp"

namespace vantor::web {

using EmitFn = std::function<void(InputEvent)>;

class ConsoleLog final : public Log {
  public:
    void line(std::string_view text) override;
};

class BrowserClock final : public Clock {
  public:
    double now() override;
};

// Seeded once from the browser's cryptographic source; choices by base::uniformIndex.
class BrowserRandom final : public Random {
  public:
    BrowserRandom();
    std::size_t choose(std::size_t count) override;

  private:
    std::mt19937_64 engine_;
};

class WakeLock final : public PowerSaving {
  public:
    void off() override;
};

class WebAudioClick final : public Sound {
  public:
    void click() override;
};

// http and https addresses only, each in a new tab.
class NewTabOpener final : public UrlOpener {
  public:
    explicit NewTabOpener(Log& log) : log_(log) {}
    void open(UrlKind which, std::string_view address) override;

  private:
    Log& log_;
};

// The integer dialog and the message box as HTML dialogs. Answers come back through answer().
class HtmlDialogs final : public Dialogs {
  public:
    explicit HtmlDialogs(EmitFn emit) : emit_(std::move(emit)) {}
    int askInteger(std::string_view prompt, int proposed) override;
    void messageBox(std::string_view text) override;
    // The page's answer to dialog `id`; the value is clamped to the dialog's range.
    void answer(int id, bool confirmed, int value);

  private:
    EmitFn emit_;
    int nextId_ = 1;
};

struct Reminder {
    double fireTime = 0;  // a date-time value (local wall-clock time)
    std::string title;
    std::string message;
    std::string data;
    bool operator==(const Reminder&) const = default;
};

// Reminders waiting in reminders.tsv of the data folder, one a line:
//   R <fire time> "title" "message" "data"
// (strings quoted as in the save file). Every change is written at once, crash-safely; lines
// that are not a well-formed reminder are dropped when the file is read.
class ReminderFile {
  public:
    ReminderFile(std::filesystem::path file, Log& log);
    void add(Reminder reminder);
    // Removes and returns the reminders due at `now`, oldest first.
    std::vector<Reminder> takeDue(double now);
    const std::vector<Reminder>& pending() const { return pending_; }

    static std::string format(const std::vector<Reminder>& reminders);
    static std::vector<Reminder> parse(std::string_view text, int& dropped);
    static constexpr std::size_t kMaxReminders = 256;

  private:
    void save();
    std::filesystem::path file_;
    Log& log_;
    std::vector<Reminder> pending_;
};

// Reminders through the Notification API (asked for the first time one is scheduled, never at
// load), shown when due while the page is open and at the next start for those that fell due
// while it was closed; the app's own notices as a line over the app.
class BrowserNotifier final : public Notifier, public Notices {
  public:
    BrowserNotifier(ReminderFile& file, Clock& clock, Log& log);
    void schedule(double fireTime, std::string_view title, std::string_view message,
                  std::string_view data) override;
    void notice(std::string_view title, std::string_view message) override;
    // Shows and removes every due reminder; one that cannot be shown is logged instead.
    void fireDue();

  private:
    ReminderFile& file_;
    Clock& clock_;
    Log& log_;
    bool asked_ = false;
};

// House adverts as on the desktop: the banner below the app's bands, opening the store page, and
// one interstitial that "loads" for kLoadMs and then shows full-screen until closed.
class HouseAds final : public Ads {
  public:
    using MsFn = std::function<double()>;
    explicit HouseAds(Log& log, MsFn ms);
    void init(std::string_view bannerUnit, std::string_view interstitialUnit) override;
    void addBanner() override;
    void loadInterstitial() override;
    InterstitialStatus interstitialStatus() override;
    void showInterstitial() override;
    static constexpr double kLoadMs = 3000;

  private:
    enum class State { None, Loading, Shown };
    Log& log_;
    MsFn ms_;
    bool banner_ = false;
    State state_ = State::None;
    double loadStart_ = 0;
};

// `text` as a JSON string, quotes included; bytes that are not UTF-8 become U+FFFD.
std::string jsonString(std::string_view text);
// {"path":..,"method":..,"params":{..}} and a newline: one line of the outbox.
std::string outboxLine(std::string_view path, std::string_view method, const Params& params);

// Posts go to the browser's share sheet (Web Share) where it has one: no login is needed, the
// share's promise resolving is a post sent, a rejection a failed one. Without Web Share, as on
// the desktop: a consent card for the login, and each post appended to outbox.jsonl.
class BrowserSocial final : public Social {
  public:
    BrowserSocial(std::filesystem::path outbox, Log& log, EmitFn emit);
    void init() override {}
    LoginStatus loginStatus() override;
    void login(const std::vector<std::string>& permissions) override;
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;
    // The page's answers.
    void consentAnswered(bool allowed);
    void shareFinished(bool sent);

  private:
    std::filesystem::path outbox_;
    Log& log_;
    EmitFn emit_;
    bool webShare_;
    LoginStatus::State status_ = LoginStatus::State::Idle;
};

}  // namespace vantor::web
