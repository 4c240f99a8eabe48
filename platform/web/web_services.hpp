// The services of the app in the browser, each the browser's own counterpart where there is one:
// the Notification API for reminders, Web Share for posts, the Screen Wake Lock, Web Audio for
// the click, a new tab for web addresses. Dialogs, the consent card and the house adverts are
// HTML overlays of the page (platform/web/web_library.js). What the window does alike (the
// reminder file, the outbox and the consent login, the adverts' states, the address check, the
// dialog's identifiers) is platform/shared's; saved files live in the data folder, which the page
// keeps in IndexedDB.
#pragma once

#include <filesystem>
#include <string_view>

#include "app/platform.hpp"
#include "platform/shared/house_ads.hpp"
#include "platform/shared/outbox.hpp"
#include "platform/shared/reminders.hpp"
#include "platform/shared/services.hpp"

namespace vantor::web {

class ConsoleLog final : public Log {
  public:
    void line(std::string_view text) override;
};

class BrowserClock final : public Clock {
  public:
    double now() override;
};

class WakeLock final : public PowerSaving {
  public:
    void off() override;
};

class WebAudioClick final : public Sound {
  public:
    void click() override;
};

// The rest cues, handed to the page (web/page/cues.js): the tick and chime through Web Audio,
// a vibration at the end, and the notification through the service worker when the page is
// hidden then.
class BrowserCues final : public Cues {
  public:
    void rest(const RestCue& cue) override;
    // Asks for leave to notify, while the browser has no answer from the person yet.
    void dayStarted() override;
};

// Plain web addresses, each in a new tab that cannot reach back to the app.
class NewTabOpener final : public shared::CheckedUrlOpener {
  public:
    using CheckedUrlOpener::CheckedUrlOpener;

  private:
    void launch(UrlKind which, std::string_view address) override;
};

// The integer dialog and the message box as HTML dialogs; the page's answers come back through
// answer().
class HtmlDialogs final : public shared::NumberedDialogs {
  public:
    using NumberedDialogs::NumberedDialogs;
    void messageBox(std::string_view text) override;

  private:
    void openInteger(int id, std::string_view prompt, int proposed) override;
};

// Reminders through the Notification API (asked for the first time one is scheduled, never at
// load), shown when due while the page is open and at the next start for those that fell due
// while it was closed, unless the service worker showed them already (the page asks the ledger
// they share by the reminder's id); one that cannot be shown (no permission) is logged. The
// app's own notices are a line over the app.
class BrowserNotifier final : public shared::ReminderNotifier {
  public:
    using ReminderNotifier::ReminderNotifier;
    void notice(std::string_view title, std::string_view message) override;

  private:
    void show(shared::Reminder reminder) override;
    void firstScheduled() override;
};

// The house adverts as HTML: the banner a button below the app's bands, the interstitial a
// dialog with a close button, ready once the page has loaded its picture.
class PageAds final : public shared::HouseAds {
  public:
    PageAds(UrlOpener& urls, Log& log);

  private:
    void bannerAdded() override;
    void presentInterstitial() override;
    // The page loads the interstitial's picture after the first frame by itself.
    void loadPicture() override {}
    Picture picture() override;
};

// Posts go to the browser's share sheet (Web Share) where it has one: no login is needed, the
// share's promise resolving is the record shared, a rejection not shared. Without Web Share, as
// in the window: the consent card for the login, each post appended to outbox.jsonl, and the
// network's share page opened in a new tab with the post's message on the clipboard.
class BrowserSocial final : public shared::ConsentSocial {
  public:
    BrowserSocial(std::filesystem::path outbox, Log& log, shared::EmitFn emit);
    void graphRequest(std::string_view path, std::string_view method,
                      const Params& params) override;
    // The share sheet closed: the record was shared or not.
    void shareFinished(bool sent) {
        finished(SocialOutcome{sent ? RequestOutcome::Shared : RequestOutcome::NotShared});
    }
    // The page has opened the share page (or not) and copied the message (or not).
    void sharePageFinished(bool opened, bool copied) { sharePageDone(opened, copied); }

  private:
    void openSharePage(const std::string& address, const std::string& message) override;
    bool webShare_;
};

}  // namespace vantor::web
