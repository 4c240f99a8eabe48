#include "platform/headless/headless_platform.hpp"

#include <algorithm>

#include "app/screen.hpp"
#include "base/quote.hpp"
#include "base/random_index.hpp"
#include "program/datetime.hpp"

namespace vantor::headless {

std::string quote(std::string_view text) {
    return base::quoted(text);
}

namespace {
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

HeadlessPlatform::HeadlessPlatform(std::filesystem::path dataDir, double startTime,
                                   std::uint64_t seed, Sink events)
    : platform_{draws_,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                *this,
                std::move(dataDir)},
      sink_(std::move(events)),
      startTime_(startTime),
      random_(seed) {}

void HeadlessPlatform::emit(const std::string& event) {
    if (sink_) sink_("@" + std::to_string(frame_) + " " + event);
}

InputEvents HeadlessPlatform::takeInputs() {
    InputEvents out;
    out.swap(pending_);
    // Outcomes of requests made in earlier frames join this frame's inputs.
    auto due = std::stable_partition(outcomes_.begin(), outcomes_.end(),
                                     [&](const auto& o) { return o.first >= frame_; });
    for (auto it = due; it != outcomes_.end(); ++it) out.emplace_back(it->second);
    outcomes_.erase(due, outcomes_.end());
    return out;
}

bool HeadlessPlatform::press(double x, double y) {
    if (!openDialogs_.empty() || !messageBoxes_.empty()) return false;
    pending_.emplace_back(Press{x, y});
    return true;
}

bool HeadlessPlatform::answer(int value) {
    if (openDialogs_.empty()) return false;
    const int id = openDialogs_.front();
    openDialogs_.pop_front();
    pending_.emplace_back(DialogAnswer{id, true, std::clamp(value, kDialogMin, kDialogMax)});
    return true;
}

bool HeadlessPlatform::cancel() {
    if (openDialogs_.empty()) return false;
    const int id = openDialogs_.front();
    openDialogs_.pop_front();
    pending_.emplace_back(DialogAnswer{id, false, 0});
    return true;
}

bool HeadlessPlatform::dismiss() {
    if (messageBoxes_.empty()) return false;
    messageBoxes_.pop_front();
    return true;
}

void HeadlessPlatform::click() {
    emit("click");
}

double HeadlessPlatform::now() {
    return startTime_ + static_cast<double>(frame_) * kFrameDays;
}

int HeadlessPlatform::askInteger(std::string_view prompt, int proposed) {
    const int id = nextDialogId_++;
    openDialogs_.push_back(id);
    emit(std::to_string(proposed).insert(0, "dialog ") + " " + quote(prompt));
    return id;
}

void HeadlessPlatform::messageBox(std::string_view text) {
    messageBoxes_.emplace_back(text);
    emit("messagebox " + quote(text));
}

void HeadlessPlatform::open(UrlKind which, std::string_view address) {
    emit("url " + std::string(urlKindName(which)) + " " + quote(address));
}

void HeadlessPlatform::schedule(double fireTime, std::string_view title, std::string_view message,
                                std::string_view data) {
    emit("notify " + program::isoText(fireTime) + " " + quote(title) + " " + quote(message) + " " +
         quote(data));
}

void HeadlessPlatform::notice(std::string_view title, std::string_view message) {
    notices_.emplace_back(title, message);
}

std::size_t HeadlessPlatform::choose(std::size_t count) {
    if (count == 0) return 0;
    return static_cast<std::size_t>(base::uniformIndex(random_, count));
}

void HeadlessPlatform::off() {
    emit("powersave off");
}

void HeadlessPlatform::line(std::string_view text) {
    emit("log " + quote(text));
}

void HeadlessPlatform::init(std::string_view bannerUnit, std::string_view interstitialUnit) {
    emit("ads init " + quote(bannerUnit) + " " + quote(interstitialUnit));
}
void HeadlessPlatform::addBanner() {
    emit("ads banner");
}
void HeadlessPlatform::loadInterstitial() {
    emit("ads load");
}
InterstitialStatus HeadlessPlatform::interstitialStatus() {
    return interstitialStatus_;
}
void HeadlessPlatform::showInterstitial() {
    emit("ads show");
}

void HeadlessPlatform::init() {}
LoginStatus HeadlessPlatform::loginStatus() {
    return socialStatus_;
}

void HeadlessPlatform::login(const std::vector<std::string>& permissions) {
    std::string list;
    for (const auto& p : permissions) list += (list.empty() ? "" : ",") + p;
    emit("login " + quote(list));
}

void HeadlessPlatform::graphRequest(std::string_view path, std::string_view method,
                                    const Params& params) {
    std::string event = "graph " + std::string(method) + " " + quote(path);
    for (const auto& [key, value] : params) event += " " + key + "=" + quote(value);
    emit(event);
    outcomes_.emplace_back(frame_, SocialOutcome{socialOutcome_});
}

void HeadlessPlatform::created(std::string_view name) {
    emit("create " + std::string(name));
}
void HeadlessPlatform::destroyed(std::string_view name) {
    emit("destroy " + std::string(name));
}
void HeadlessPlatform::roomEntered(Room room) {
    emit("room " + std::string(roomName(room)));
}
void HeadlessPlatform::restarted() {
    emit("restart");
}

}  // namespace vantor::headless
