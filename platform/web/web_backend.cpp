#include "platform/web/web_backend.hpp"

#include <algorithm>
#include <cmath>

#include "app/frame_clock.hpp"
#include "files/files.hpp"
#include "platform/web/web_bridge.hpp"
#include "save/json.hpp"

namespace vantor::web {

namespace {

constexpr double kScreenWidth = 640;
constexpr double kScreenHeight = 1136;

}  // namespace

WebBackend::WebBackend(std::filesystem::path dataDir)
    : dataDir_(std::move(dataDir)),
      urls_(log_),
      dialogs_([this](InputEvent e) { queued_.push_back(std::move(e)); }) {
    // One copy of the app runs per browser profile because the page holds the profile's Web Lock
    // before it starts it; emscripten's flock() only pretends to lock, so the folder's lock is
    // never Busy here. Taking it still makes the folder private and clears the temporaries of an
    // interrupted replacement.
    folderLock_ = files::FolderLock::take(dataDir_);
    if (!folderLock_.held()) {
        log_.line(folderLock_.outcome() == files::FolderLock::Outcome::Busy
                      ? folderLock_.busyLine()
                      : folderLock_.error().message());
    }
    reminders_ = std::make_unique<shared::ReminderBook>(
        dataDir_ / std::string(shared::ReminderBook::kFileName), log_);
    notifier_ = std::make_unique<BrowserNotifier>(*reminders_, clock_, log_);
    ads_ = std::make_unique<PageAds>(urls_, log_);
    social_ =
        std::make_unique<BrowserSocial>(dataDir_ / std::string(shared::Outbox::kFileName), log_,
                                        [this](InputEvent e) { queued_.push_back(std::move(e)); });
    platform_.emplace(Platform{renderer_, sound_, cues_, clock_, dialogs_, urls_, *notifier_,
                               *notifier_, random_, power_, log_, *ads_, *social_, dataDir_});
    notifier_->fireDue();  // the reminders that fell due while the app was closed
    changesSynced_ = changesSeen_ = files::changesMade();
}

void PageRenderer::upcoming(std::string_view name, int frame) {
    if (named_.emplace(std::string(name), frame).second)
        vantor_js_upcoming_image(std::string(name).c_str(), frame);
}

void WebBackend::describe(const Description& screen) {
    using json::Json;
    Json items = Json::array();
    for (const DescribedItem& b : screen.items) {
        if (!b.isButton()) {
            items.push_back({{"text", b.name}});
            continue;
        }
        Json button = {{"name", b.name},   {"x0", b.rect.x0}, {"y0", b.rect.y0},
                       {"x1", b.rect.x1},  {"y1", b.rect.y1}, {"cx", b.centre.x},
                       {"cy", b.centre.y}, {"armed", b.armed}};
        if (b.selected) button["selected"] = *b.selected;
        items.push_back(std::move(button));
    }
    // What is to be said once, of the change from the screen last described.
    const std::string said = announcement(told_ ? &*told_ : nullptr, screen);
    told_ = screen;
    Json out = {{"screen", screen.screen},
                {"title", screen.title},
                {"windowTitle", windowTitle(screen.title)},
                {"items", std::move(items)}};
    // Members in byte order of their names, as the page has always been told; texts are the
    // app's own UTF-8, and anything else is replaced rather than thrown on.
    std::string text = json::dump(json::sortedKeys(out));
    if (text == described_ && said.empty()) return;
    described_ = std::move(text);
    if (said.empty()) {
        vantor_js_describe(described_.c_str());
        return;
    }
    out["announce"] = said;
    vantor_js_describe(json::dump(json::sortedKeys(out)).c_str());
}

void WebBackend::press(double x, double y) {
    // Presses in the letterbox land on the nearest edge of the screen.
    queued_.emplace_back(
        Press{std::clamp(x, 0.0, kScreenWidth), std::clamp(y, 0.0, kScreenHeight)});
    vantor_js_wake();
}

long WebBackend::frameAt(double nowMs) {
    if (!startMs_) startMs_ = nowMs;  // the first frame at once
    long made = static_cast<long>(framesMade(nowMs - *startMs_, kFramesPerSecond));
    if (made - counted_ > kMaxCatchUp) {
        // Long hidden: the frames beyond the catch-up are not counted; the beat goes on from here.
        made = counted_ + static_cast<long>(kMaxCatchUp);
        *startMs_ = nowMs - frameStartMs(made, kFramesPerSecond);
    }
    counted_ = std::max(counted_, made);
    return counted_;
}

double WebBackend::msUntilFrame(long frame, double nowMs) const {
    return *startMs_ + frameStartMs(frame, kFramesPerSecond) - nowMs;
}

double WebBackend::msNow() const {
    return vantor_js_ms();
}

bool WebBackend::outsideChanged() {
    const std::uint64_t now = files::changesMade();
    const bool changed = now != changesSeen_;
    changesSeen_ = now;
    return changed;
}

void WebBackend::invalidate() {
    dirty_ = true;
    vantor_js_wake();
}

void WebBackend::finishBatch(bool drew, double /*nowMs*/) {
    if (drew) {
        drawn_.swap(recorder_);
        recorder_.clear();
    }
    paint();
    // No one else writes the data folder while this page holds the app's lock: a change is
    // the app's own, counted by files/, and written back to IndexedDB at once.
    if (files::changesMade() != changesSynced_) {
        changesSynced_ = files::changesMade();
        vantor_js_sync_data();
    }
    changesSeen_ = files::changesMade();
    const double now = clock_.now();
    for (const shared::Reminder& r : reminders_->pending()) {
        if (r.fireTime <= now) {
            notifier_->fireDue();
            break;
        }
    }
}

double WebBackend::ownDueMs(double /*nowMs*/) {
    constexpr double kMsPerDay = 86'400'000;
    // Looked at again within a minute: the local clock may be set or jump (a time zone).
    constexpr double kLongestSleepMs = 60'000;
    double wait = -1;
    const auto sooner = [&wait](double ms) { wait = wait < 0 ? ms : std::min(wait, ms); };
    if (!reminders_->pending().empty()) {
        const double now = clock_.now();
        double first = reminders_->pending().front().fireTime;
        for (const shared::Reminder& r : reminders_->pending()) first = std::min(first, r.fireTime);
        sooner(std::clamp((first - now) * kMsPerDay, 0.0, kLongestSleepMs));
    }
    return wait;
}

void WebBackend::paint() {
    if (!dirty_ && drawn_ == shown_) return;
    vantor_js_paint_begin();
    for (const DrawCommand& c : drawn_.commands()) {
        if (c.kind == DrawCommand::Kind::Text) {
            vantor_js_paint_text(static_cast<int>(c.font), c.x, c.y, c.align == Align::Left ? 1 : 0,
                                 c.color == Color::White ? 1 : 0, c.text.c_str());
        } else {
            vantor_js_paint_image(c.text.c_str(), c.frame, c.x, c.y);
        }
    }
    vantor_js_paint_end();
    ++framesPainted_;
    shown_ = drawn_;
    dirty_ = false;
}

void WebBackend::hidden(const std::function<void()>& lastSave) {
    lastSave();
    changesSynced_ = files::changesMade();
    vantor_js_sync_data();
}

}  // namespace vantor::web
