#include "platform/web/web_backend.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "files/files.hpp"
#include "platform/web/web_bridge.hpp"

namespace vantor::web {

namespace {

constexpr double kScreenWidth = 640;
constexpr double kScreenHeight = 1136;

}  // namespace

std::int64_t framesDue(double startMs, double nowMs, std::int64_t done, std::int64_t cap) {
    if (!(nowMs > startMs)) return 0;
    // A frame falls due exactly on its beat, not a rounding error after it.
    const double beats = (nowMs - startMs) * WebBackend::kFramesPerSecond / 1000.0 + 1e-6;
    const auto due = static_cast<std::int64_t>(std::floor(beats)) - done;
    return std::clamp<std::int64_t>(due, 0, cap);
}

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
    platform_.emplace(Platform{recorder_, sound_, cues_, clock_, dialogs_, urls_, *notifier_,
                               *notifier_, random_, power_, log_, *ads_, *social_, dataDir_});
    notifier_->fireDue();  // the reminders that fell due while the app was closed
    markData();
}

void WebBackend::describe(const Description& screen) {
    nlohmann::json buttons = nlohmann::json::array();
    for (const DescribedButton& b : screen.buttons) {
        nlohmann::json button = {{"name", b.name},   {"x0", b.rect.x0}, {"y0", b.rect.y0},
                                 {"x1", b.rect.x1},  {"y1", b.rect.y1}, {"cx", b.centre.x},
                                 {"cy", b.centre.y}, {"armed", b.armed}};
        if (b.selected) button["selected"] = *b.selected;
        buttons.push_back(std::move(button));
    }
    const nlohmann::json out = {{"screen", screen.screen},
                                {"title", screen.title},
                                {"windowTitle", windowTitle(screen.title)},
                                {"texts", screen.texts},
                                {"buttons", std::move(buttons)}};
    // Texts are the app's own UTF-8; anything else is replaced rather than thrown on.
    std::string json = out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (json == described_) return;
    described_ = std::move(json);
    vantor_js_describe(described_.c_str());
}

void WebBackend::press(double x, double y) {
    // Presses in the letterbox land on the nearest edge of the screen.
    queued_.emplace_back(
        Press{std::clamp(x, 0.0, kScreenWidth), std::clamp(y, 0.0, kScreenHeight)});
}

void WebBackend::runDue(double nowMs, const FrameFn& frame) {
    if (!startMs_) startMs_ = nowMs - 1000.0 / kFramesPerSecond;  // the first frame runs at once
    std::int64_t due = framesDue(*startMs_, nowMs, framesRun_, kMaxCatchUp);
    if (due == kMaxCatchUp) {
        // Long hidden: skip the frames beyond the catch-up and keep the beat from here.
        *startMs_ = nowMs - static_cast<double>(framesRun_ + due) * 1000.0 / kFramesPerSecond;
    }
    const bool ran = due > 0;
    for (; due > 0; --due) {
        recorder_.clear();
        InputEvents inputs;
        inputs.swap(queued_);
        if (frame(inputs)) drawn_.swap(recorder_);
        ++framesRun_;
        if (framesRun_ >= nextReminderCheck_) {
            nextReminderCheck_ = framesRun_ + kFramesPerSecond;
            notifier_->fireDue();
        }
    }
    if (ran) {
        paint();
        watchData();
    }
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

void WebBackend::watchData() {
    if (markData()) vantor_js_sync_data();
}

void WebBackend::hidden(const std::function<void()>& lastSave) {
    lastSave();
    markData();
    vantor_js_sync_data();
}

bool WebBackend::markData() {
    // Every save replaces its file (a new inode) or appends to it (a new size), so the mark
    // changes with every write even where stat() has whole-second times.
    bool changed = false;
    for (std::size_t i = 0; i < shared::kDataFiles.size(); ++i) {
        struct stat st {};
        FileMark mark;
        if (::stat((dataDir_ / std::string(shared::kDataFiles[i])).c_str(), &st) == 0) {
            mark = {true, static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtime)};
        }
        if (!(mark == marks_[i])) {
            marks_[i] = mark;
            changed = true;
        }
    }
    return changed;
}

}  // namespace vantor::web
