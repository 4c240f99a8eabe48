/*
 * Forwards the app's service calls to the page through the vantor_js_ functions, turning string
 * views and enums into C strings and ints. What the person answers is not a return value here: it
 * comes in later by a separate call, such as shareFinished() for a share. The one state kept in
 * this code is whether the browser has Web Share, read once at construction, which picks the route
 * of each later post.
 */
#include "platform/web/web_services.hpp"

#include <cstdint>
#include <string>

#include "platform/web/web_bridge.hpp"

namespace vantor::web {

namespace {

// A view need not end in a zero byte, so it is copied before c_str(). The temporary lives until
// the end of the calling statement, just long enough for the page to read it.
std::string text(std::string_view view) {
    return std::string(view);
}

}  // namespace

// [SECTION] Small services

void ConsoleLog::line(std::string_view line) {
    vantor_js_log(text(line).c_str());
}

double BrowserClock::now() {
    return vantor_js_local_now();
}

// Turning power saving off means asking the page to keep the screen awake.
void WakeLock::off() {
    vantor_js_keep_awake();
}

void BrowserCues::rest(const RestCue& cue) {
    const bool over = cue.kind == RestCue::Kind::Over;
    vantor_js_rest_cue(over ? 1 : 0, cue.secondsLeft,
                       over ? shared::restOverText(cue.nextSet).c_str() : "");
}

void BrowserCues::dayStarted() {
    vantor_js_ask_notification_permission();
}

void WebAudioClick::click() {
    vantor_js_click();
}

void NewTabOpener::launch(UrlKind, std::string_view address) {
    vantor_js_open_url(text(address).c_str());
}

void HtmlDialogs::openInteger(int id, std::string_view prompt, int proposed) {
    vantor_js_ask_integer(id, text(prompt).c_str(), proposed, kDialogMin, kDialogMax);
}

void HtmlDialogs::messageBox(std::string_view message) {
    vantor_js_message_box(text(message).c_str());
}

// [SECTION] Reminders and notices

void BrowserNotifier::firstScheduled() {
    vantor_js_ask_notification_permission();
}

// A result of 1 also covers a reminder shown earlier under the same id, so only a refusal is
// logged.
void BrowserNotifier::show(shared::Reminder r) {
    if (vantor_js_notify(r.title.c_str(), r.message.c_str(), r.id.c_str(), r.data.c_str()) == 0) {
        log_.line(notShownLine(r) + " (no permission to notify)");
    }
}

void BrowserNotifier::notice(std::string_view title, std::string_view message) {
    vantor_js_notice(text(title).c_str(), text(message).c_str());
}

// [SECTION] Adverts

PageAds::PageAds(UrlOpener& urls, Log& log) : HouseAds(urls, log) {}

void PageAds::bannerAdded() {
    vantor_js_show_banner();
}

void PageAds::presentInterstitial() {
    vantor_js_show_interstitial();
}

// Any number other than 1 or 2 counts as still loading.
PageAds::Picture PageAds::picture() {
    switch (vantor_js_interstitial_picture()) {
        case 1:
            return Picture::Ready;
        case 2:
            return Picture::Missing;
        default:
            return Picture::Loading;
    }
}

// [SECTION] Social

BrowserSocial::BrowserSocial(std::filesystem::path outbox, Log& log, shared::EmitFn emit)
    : ConsentSocial(std::move(outbox), log, std::move(emit),
                    [](const std::vector<std::string>&) {
                        vantor_js_consent(text(shared::kConsentQuestion).c_str(),
                                          text(shared::kConsentExplains).c_str());
                    }),
      webShare_(vantor_js_can_share() != 0) {
    if (webShare_) authorise();  // the share sheet needs no login
}

// With Web Share, path and method are ignored and only "message" and "link" are passed on; a
// missing one goes out as an empty string.
void BrowserSocial::graphRequest(std::string_view path, std::string_view method,
                                 const Params& params) {
    if (!webShare_) {
        ConsentSocial::graphRequest(path, method, params);
        return;
    }
    std::string message;
    std::string link;
    for (const auto& [key, value] : params) {
        if (key == "message") message = value;
        if (key == "link") link = value;
    }
    vantor_js_share(message.c_str(), link.c_str());
}

void BrowserSocial::openSharePage(const std::string& address, const std::string& message) {
    vantor_js_share_page(address.c_str(), message.c_str());
}

}  // namespace vantor::web
