/*
 * Turns service calls into text events and feeds scripted replies back, so a headless run can be
 * followed line by line. Calls go through EventLog::emit, which stamps them with the current frame
 * and hands the line to the sink. Replies travel the other way: ScriptedDialogs puts answers
 * straight into the shared InputEvents, while ScriptedSocial holds outcomes until takeDue is
 * called for a later frame. The log's frame number also drives SteppedClock and the due frames, so
 * it has to be set before that frame's calls are made.
 */
#include "platform/headless/recorders.hpp"

#include <algorithm>

#include "base/quote.hpp"
#include "program/datetime.hpp"

namespace vantor::headless {

namespace {

// One frame as a fraction of a day at 30 frames a second: 1800 frames are 60 seconds, or 1/1440 of
// a day.
constexpr double kFrameDays = 1.0 / (30.0 * 86400.0);

std::string_view urlKindName(UrlKind which) {
    switch (which) {
        case UrlKind::Store:
            return "store";
        case UrlKind::Developer:
            return "developer";
        case UrlKind::FacebookPage:
            return "facebook-page";
    }
    return "store";
}

}  // namespace

std::string quote(std::string_view text) {
    return base::quoted(text);
}

void EventLog::emit(std::initializer_list<std::string_view> parts) {
    // An empty std::function would throw when called, so a log without a sink drops its events.
    if (!sink_) return;
    std::string line = "@";
    line += std::to_string(frame_);
    line += ' ';
    for (std::string_view part : parts) line += part;
    sink_(line);
}

void RecordedSound::click() {
    log_.emit({"click"});
}

void RecordedCues::rest(const RestCue& cue) {
    if (cue.kind == RestCue::Kind::Over) {
        log_.emit({"cue rest-over"});
    } else {
        log_.emit({"cue rest-ending ", std::to_string(cue.secondsLeft)});
    }
}

double SteppedClock::now() {
    // Computed from the frame number rather than added up call by call, so rounding does not build
    // up and repeated calls within a frame agree.
    return start_ + static_cast<double>(frames_.frame()) * kFrameDays;
}

int ScriptedDialogs::askInteger(std::string_view prompt, int proposed) {
    // Ids count up from 1 and are not reused. The caller gets the same id that the later
    // DialogAnswer carries, which ties the answer to its question.
    const int id = nextId_++;
    openDialogs_.push_back(id);
    log_.emit({"dialog ", std::to_string(proposed), " ", quote(prompt)});
    return id;
}

void ScriptedDialogs::messageBox(std::string_view text) {
    messageBoxes_.emplace_back(text);
    log_.emit({"messagebox ", quote(text)});
}

bool ScriptedDialogs::answer(int value) {
    if (openDialogs_.empty()) return false;
    // The id is read from the front before the pop below removes it. An out-of-range value is
    // pulled to the nearest limit, not refused.
    inputs_.emplace_back(
        DialogAnswer{openDialogs_.front(), true, std::clamp(value, kDialogMin, kDialogMax)});
    openDialogs_.pop_front();
    return true;
}

bool ScriptedDialogs::cancel() {
    if (openDialogs_.empty()) return false;
    inputs_.emplace_back(DialogAnswer{openDialogs_.front(), false, 0});
    openDialogs_.pop_front();
    return true;
}

bool ScriptedDialogs::dismiss() {
    if (messageBoxes_.empty()) return false;
    // Unlike answer() and cancel(), closing a message box queues no input event.
    messageBoxes_.pop_front();
    return true;
}

void RecordedUrls::open(UrlKind which, std::string_view address) {
    log_.emit({"url ", urlKindName(which), " ", quote(address)});
}

void RecordedNotifier::schedule(double fireTime, std::string_view title, std::string_view message,
                                std::string_view data) {
    log_.emit({"notify ", program::isoText(fireTime), " ", quote(title), " ", quote(message), " ",
               quote(data)});
}

void KeptNotices::notice(std::string_view title, std::string_view message) {
    kept_.emplace_back(title, message);
}

void RecordedPowerSaving::off() {
    log_.emit({"powersave off"});
}

void RecordedLog::line(std::string_view text) {
    log_.emit({"log ", quote(text)});
}

void ScriptedAds::init(std::string_view bannerUnit, std::string_view interstitialUnit) {
    log_.emit({"ads init ", quote(bannerUnit), " ", quote(interstitialUnit)});
}
void ScriptedAds::addBanner() {
    log_.emit({"ads banner"});
}
void ScriptedAds::loadInterstitial() {
    log_.emit({"ads load"});
}
void ScriptedAds::showInterstitial() {
    log_.emit({"ads show"});
}

void ScriptedSocial::login(const std::vector<std::string>& permissions) {
    std::string list;
    for (const auto& p : permissions) {
        if (!list.empty()) list += ',';
        list += p;
    }
    log_.emit({"login ", quote(list)});
}

void ScriptedSocial::graphRequest(std::string_view path, std::string_view method,
                                  const Params& params) {
    std::string event = "graph ";
    event += method;
    event += ' ';
    event += quote(path);
    for (const auto& [key, value] : params) {
        event += ' ';
        event += key;
        event += '=';
        event += quote(value);
    }
    log_.emit({event});
    // The outcome is fixed here from the result set at this moment; a later setResult affects
    // later requests alone.
    pending_.emplace_back(log_.frame(), SocialOutcome{result_});
}

void ScriptedSocial::takeDue(long frame, InputEvents& out) {
    // Moves outcomes that must still wait to the front and due ones to the back, keeping the order
    // within both groups. With requests from frames 4 and 5, takeDue(5) hands out the first and
    // keeps the second.
    auto due = std::stable_partition(pending_.begin(), pending_.end(),
                                     [&](const auto& p) { return p.first >= frame; });
    for (auto it = due; it != pending_.end(); ++it) out.emplace_back(it->second);
    pending_.erase(due, pending_.end());
}

long ScriptedSocial::nextDue() const {
    long due = Engine::kNever;
    // The +1 matches the test in takeDue: a request made in frame 7 is first handed out by
    // takeDue(8).
    for (const auto& p : pending_) due = std::min(due, p.first + 1);
    return due;
}

void RecordedTrace::created(std::string_view name) {
    log_.emit({"create ", name});
}
void RecordedTrace::destroyed(std::string_view name) {
    log_.emit({"destroy ", name});
}
void RecordedTrace::roomEntered(Room room) {
    log_.emit({"room ", roomName(room)});
}
void RecordedTrace::restarted() {
    log_.emit({"restart"});
}

}  // namespace vantor::headless
