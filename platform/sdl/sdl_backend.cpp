#include "platform/sdl/sdl_backend.hpp"

#include <SDL_image.h>
#include <malloc.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <utility>

#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <ctime>

#include "app/engine.hpp"
#include "app/frame_clock.hpp"
#include "app/local_clock.hpp"

#include "files/files.hpp"
#include "platform/sdl/sdl_assets.hpp"
#include "platform/sdl/sdl_waiter.hpp"
#include "platform/sdl/sdl_window_size.hpp"

namespace vantor::sdl {

namespace {

constexpr std::uint64_t kReminderCheckMs = 1000;
constexpr std::string_view kWindowTitleDash = " - ";
constexpr double kKeyRepeatCheckMs = 30;
constexpr int kForeignSliceMs = 50;

bool setIn(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// The video drivers SDL may try: SDL_VIDEODRIVER's when it is set, else the desktops the
// session names, X11 before Wayland as SDL's own order has them; empty when there is none.
// Left to itself SDL falls back to drawing off screen, where the window would run unseen for
// ever, holding the data folder's lock; and its probe of a Wayland session that is not there
// prints a line of its own.
std::string videoDrivers() {
    if (setIn("SDL_VIDEODRIVER")) return std::getenv("SDL_VIDEODRIVER");
    std::string drivers;
    if (setIn("DISPLAY")) drivers = "x11";
    if (setIn("WAYLAND_DISPLAY")) drivers += drivers.empty() ? "wayland" : ",wayland";
    return drivers;
}

}  // namespace

// [SECTION] Data folder

std::filesystem::path userDataDir(std::string& error) {
    // Where SDL's preference path lies on this desktop, without letting SDL make the folder:
    // files/ alone makes folders, 0700 each.
    const std::filesystem::path dir = files::dataFolder({}, error);
    // A folder that cannot be made (a read-only home) is no reason not to start: start() runs
    // the app on what it can read, and nothing is saved.
    if (!dir.empty()) (void)files::makeFolders(dir);
    return dir;
}

// [SECTION] Start and end

SdlBackend::SdlBackend(SdlOptions options)
    : options_(std::move(options)), wakeUp_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

SdlBackend::~SdlBackend() {
    platform_.reset();
    social_.reset();
    ads_.reset();
    notifier_.reset();
    waiters_.reset();
    reminders_.reset();
    dialogs_.reset();
    urls_.reset();
    sound_.reset();
    renderer_.reset();
    if (sdlRenderer_ != nullptr) SDL_DestroyRenderer(sdlRenderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdlInit_) SDL_Quit();
    if (wakeUp_ >= 0) ::close(wakeUp_);
}

bool SdlBackend::start() {
    // The data folder first: a second copy on the same folder stops here, having touched
    // nothing, not even the display.
    std::string error;
    dataDir_ = options_.dataDir.empty() ? userDataDir(error) : options_.dataDir;
    if (dataDir_.empty()) {
        log_.line("no data folder: " + error);
        return false;
    }
    lock_ = files::FolderLock::take(dataDir_);
    switch (lock_.outcome()) {
        case files::FolderLock::Outcome::Held:
            // Open before the window, so that a second start while this one opens it waits for
            // its answer rather than saying that the app is already running.
            if (!frontDoor_.open(dataDir_, [this] { comeToFront(); }) && errno != EACCES &&
                errno != EROFS && errno != EPERM)
                log_.line("a second start cannot bring this window to the front: " +
                          std::string(std::strerror(errno)));
            break;
        case files::FolderLock::Outcome::Busy:
            // A second start on the folder: the window open there comes to the front.
            if (options_.toFrontWhenOpen && FrontDoor::ring(dataDir_)) {
                broughtToFront_ = true;
                return false;
            }
            log_.line(lock_.busyLine());
            return false;
        case files::FolderLock::Outcome::Unavailable:
            // Nothing can be saved there; the app still runs on what it can read.
            log_.line(lock_.error().message());
            break;
    }

    SDL_SetMainReady();
    // The helpers that rasterise a frame ahead, the notifications' and the sync's threads share
    // the main thread's malloc arena: by default glibc gives each thread one of its own, 0.3 to
    // 0.6 MB once touched, for allocations that never contend.
    mallopt(M_ARENA_MAX, 1);
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A frame is a few pre-rasterised textures blitted 1:1, repainted only when it changes, so
    // the software renderer is plenty and spares the GPU driver stack (about 75 MB of libraries
    // and a thread per core). SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the
    // environment still win over these defaults.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
    const std::string drivers = videoDrivers();
    if (drivers.empty()) {
        log_.line(
            "no display found: neither DISPLAY nor WAYLAND_DISPLAY is set; the window "
            "opens on an X11 or Wayland desktop");
        return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_.line(std::string("cannot start SDL: ") + SDL_GetError());
        return false;
    }
    sdlInit_ = true;

    // The first display's usable area, where SDL_WINDOWPOS_CENTERED would put the window.
    SDL_Rect usable{};
    const SDL_Rect place = initialWindowRect(
        SDL_GetDisplayUsableBounds(0, &usable) == 0 ? std::optional(usable) : std::nullopt);
    window_ = SDL_CreateWindow("Vantor Chest Workout", place.x, place.y, place.w, place.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ == nullptr) {
        log_.line(std::string("cannot open the window: ") + SDL_GetError());
        return false;
    }
    SDL_SetWindowMinimumSize(window_, kMinWindowW, kMinWindowH);
    display_ = displayConnection(window_);
    sdlRenderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (sdlRenderer_ == nullptr) sdlRenderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (sdlRenderer_ == nullptr) {
        log_.line(std::string("cannot draw in the window: ") + SDL_GetError());
        return false;
    }
    SDL_RenderSetLogicalSize(sdlRenderer_, kScreenWidth, kScreenHeight);
    // The software renderer draws into the window's surface, which holds the picture between
    // presents; other renderers' buffers hold nothing defined after a present.
    SDL_RendererInfo info{};
    keepsPicture_ = SDL_GetRendererInfo(sdlRenderer_, &info) == 0 && info.name != nullptr &&
                    std::strcmp(info.name, "software") == 0;

    assetDir_ = options_.assetDir.empty() ? sdl::assetDir() : options_.assetDir;
    const std::filesystem::path& assets = assetDir_;
    renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_, assets,
                                              [this](std::string_view l) { log_.line(l); });
    sound_ = std::make_unique<ClickSound>(log_, options_.ticks);
    urls_ = std::make_unique<SystemUrlOpener>(log_);
    auto emit = [this](InputEvent event) { queued_.push_back(std::move(event)); };
    dialogs_ = std::make_unique<DesktopDialogs>(overlays_, emit);
    reminders_ = std::make_unique<shared::ReminderBook>(
        dataDir_ / std::string(shared::ReminderBook::kFileName), log_);
    std::error_code ec;
    const std::filesystem::path icon = assets / "images" / "icon.svg";
    if (options_.waiters == nullptr) waiters_ = std::make_unique<StartedWaiters>(dataDir_, log_);
    notifier_ = std::make_unique<DesktopNotifier>(
        *reminders_, clock_, log_, options_.showNotification,
        std::filesystem::exists(icon, ec) ? std::filesystem::absolute(icon, ec).string() : "",
        options_.waiters != nullptr ? options_.waiters : waiters_.get());
    ads_ = std::make_unique<WindowAds>(overlays_, *urls_, log_, *renderer_);
    social_ = std::make_unique<DesktopSocial>(
        overlays_, dataDir_ / std::string(shared::Outbox::kFileName), log_, emit);
    cues_ = std::make_unique<WindowCues>(*sound_, *notifier_,
                                         [this] { return inFront(SDL_GetWindowFlags(window_)); });
    recorder_.begin(shown_);
    platform_.emplace(Platform{recorder_, *sound_, *cues_, clock_, *dialogs_, *urls_, *notifier_,
                               *notifier_, random_, power_, log_, *ads_, *social_, dataDir_});
    if (frontDoor_.isOpen()) addWaitSource(frontDoor_);

    // The first look at the reminders (those that fell due while the app was closed) comes with
    // the first inputs, after the app has applied the command line's switches.
    lastReminderCheck_ = SDL_GetTicks64() - kReminderCheckMs;
    watchFolder();
    nextFrame_ = SDL_GetPerformanceCounter();
    beatStart_ = nextFrame_;
    return true;
}

void SdlBackend::setTitle(const std::string& screenTitle) {
    if (window_ == nullptr) return;
    const Overlay* showing = overlays_.front();
    if (showing == nullptr && screenTitle == shownScreenTitle_) return;
    shownScreenTitle_ = showing != nullptr ? std::string() : screenTitle;
    std::string title =
        windowTitle(showing != nullptr ? showing->title() : screenTitle, kWindowTitleDash);
    if (title == title_) return;
    title_ = std::move(title);
    SDL_SetWindowTitle(window_, title_.c_str());
}

AccessView SdlBackend::accessView(Description screen, std::optional<std::size_t> focused) const {
    AccessView view;
    view.frameName = title_;
    view.screen = std::move(screen);
    view.focusedButton = focused;
    view.active = hasFocus();
    if (const Overlay* showing = overlays_.front()) {
        view.overlay = overlays_.frontSerial();
        view.overlayTitle = std::string(showing->title());
        view.overlayParts = showing->parts();
        view.overlayFocus = showing->focused();
    }
    return view;
}

bool SdlBackend::hasFocus() const {
    return window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

ScreenPlace SdlBackend::screenPlace() const {
    ScreenPlace place;
    if (window_ == nullptr || sdlRenderer_ == nullptr) return place;
    int x = 0;
    int y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    // The letterboxed screen within the window, in window points.
    SDL_Rect viewport{};
    float sx = 1;
    float sy = 1;
    SDL_RenderGetViewport(sdlRenderer_, &viewport);
    SDL_RenderGetScale(sdlRenderer_, &sx, &sy);
    int drawW = 0;
    int windowW = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &drawW, nullptr);
    SDL_GetWindowSize(window_, &windowW, nullptr);
    const double points = drawW > 0 ? static_cast<double>(windowW) / drawW : 1.0;  // high DPI
    place.windowLeft = x;
    place.windowTop = y;
    place.scale = sx * points;
    place.left = x + viewport.x * sx * points;
    place.top = y + viewport.y * sy * points;
    return place;
}

void SdlBackend::comeToFront() {
    if (window_ == nullptr) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if ((flags & SDL_WINDOW_HIDDEN) != 0) SDL_ShowWindow(window_);
    if ((flags & SDL_WINDOW_MINIMIZED) != 0) SDL_RestoreWindow(window_);
    SDL_RaiseWindow(window_);
}

void SdlBackend::setWindowIcon() {
    const files::FileRead read = files::readWhole(assetDir_ / "images" / "icon.svg", 1u << 20);
    if (read.outcome != files::ReadOutcome::Read) return;
    const std::string& svg = read.text;
    SDL_RWops* rw = SDL_RWFromConstMem(svg.data(), static_cast<int>(svg.size()));
    if (rw == nullptr) return;
    if (SDL_Surface* icon = IMG_LoadSizedSVG_RW(rw, 128, 128)) {
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    SDL_RWclose(rw);
}

// [SECTION] Inputs

void SdlBackend::press(double x, double y) {
    // The buttons beside the screen may lie in the margin, so they are asked before the clamp;
    // an overlay showing takes every press.
    if (!overlays_.isOpen() && side_.press(x, y)) return;
    // Presses in the letterbox bars land on the nearest edge of the screen.
    x = std::clamp(x, 0.0, static_cast<double>(kScreenWidth));
    y = std::clamp(y, 0.0, static_cast<double>(kScreenHeight));
    if (overlays_.press(x, y)) return;
    if (ads_->press(x, y)) return;
    queued_.emplace_back(Press{x, y});
}

void SdlBackend::handle(const SDL_Event& event) {
    switch (event.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                event.window.event == SDL_WINDOWEVENT_SHOWN ||
                event.window.event == SDL_WINDOWEVENT_RESTORED) {
                dirty_ = true;
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            renderer_->invalidate();
            dirty_ = true;
            break;
        case SDL_MOUSEBUTTONDOWN:
            // With a logical size set, SDL has already mapped the position to screen units. A
            // touch also arrives as a synthetic mouse event, which would press twice.
            if (event.button.button != SDL_BUTTON_LEFT) break;
            if (event.button.which != SDL_TOUCH_MOUSEID) {
                press(event.button.x, event.button.y);
            } else if (event.button.x < 0 || event.button.x > kScreenWidth) {
                // A touch in the margin: its finger event landed on the screen's edge, which
                // holds no button; the margin's buttons take the touch from here.
                if (!overlays_.isOpen()) side_.press(event.button.x, event.button.y);
            }
            break;
        case SDL_FINGERDOWN:
            // Fractions of the logical screen.
            press(static_cast<double>(event.tfinger.x) * kScreenWidth,
                  static_cast<double>(event.tfinger.y) * kScreenHeight);
            break;
        case SDL_KEYDOWN:
            if (keyWatcher_ && keyWatcher_(event.key)) break;
            if (!overlays_.key(event.key.keysym.sym, event.key.keysym.mod) &&
                !side_.key(event.key.keysym.sym))
                appKey(event.key.keysym.sym, event.key.keysym.mod);
            break;
        case SDL_KEYUP:
            if (keyWatcher_) keyWatcher_(event.key);
            break;
        case SDL_TEXTINPUT:
            overlays_.text(event.text.text);
            break;
        case SDL_MOUSEWHEEL:
            // A notch away from the person scrolls the overlay back.
            overlays_.scroll(-kWheelStep * event.wheel.preciseY);
            break;
        default:
            break;
    }
}

void SdlBackend::appKey(SDL_Keycode key, Uint16 modifiers) {
    if (!focusKeys_) return;
    std::optional<FocusKey> focusKey;
    switch (key) {
        case SDLK_TAB:
            focusKey = (modifiers & KMOD_SHIFT) != 0 ? FocusKey::Previous : FocusKey::Next;
            break;
        case SDLK_DOWN:
        case SDLK_RIGHT:
            focusKey = FocusKey::Next;
            break;
        case SDLK_UP:
        case SDLK_LEFT:
            focusKey = FocusKey::Previous;
            break;
        case SDLK_RETURN:
        case SDLK_RETURN2:
        case SDLK_KP_ENTER:
        case SDLK_SPACE:
            focusKey = FocusKey::Activate;
            break;
        default:
            return;
    }
    if (const std::optional<Press> p = focusKeys_(*focusKey)) press(p->x, p->y);
}

// [SECTION] What the kernel tells of the data folder and the clock

void SdlBackend::watchFolder() {
    // The files another program may change: the reminders (the reminder waiter, the browser's
    // copy of a synced folder, an editor), the preferences (the reminders' switch) and the save
    // file, also where a link of that name leads.
    constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE |
                                       IN_DELETE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
    eventLooks_ = watches_.ok() && reminderDue_.ok() && watches_.add(dataDir_, kChanges) >= 0;
    if (!eventLooks_) return;
    watchedNames_ = {std::string(shared::ReminderBook::kFileName), "preferences.json"};
    saveNames_ = {"savedata.ini"};
    std::error_code ec;
    const std::filesystem::path save = dataDir_ / "savedata.ini";
    if (std::filesystem::is_symlink(save, ec)) {
        const std::filesystem::path target = std::filesystem::weakly_canonical(save, ec);
        if (!ec && watches_.add(target.parent_path(), kChanges) >= 0)
            saveNames_.push_back(target.filename().string());
    }
    lookAtReminders_ = true;  // with the first inputs
}

void SdlBackend::armReminders() {
    // At the next reminder's second (rounded up, so that it is due then); a second from now
    // while notifications are on their way, so that the service's answers are taken.
    std::optional<std::time_t> when;
    if (const std::optional<double> next = reminders_->nextAfter(clock_.now()))
        if (const std::optional<std::int64_t> s = systemSecondsOf(*next))
            when = static_cast<std::time_t>(*s + 1);
    if (notifier_->awaitingAnswers()) {
        const std::time_t soon = std::time(nullptr) + 1;
        when = when ? std::min(*when, soon) : soon;
    }
    if (!reminderDue_.set(when)) eventLooks_ = false;
}

void SdlBackend::lookOutside() {
    bool reminders = false;
    if (eventLooks_ && (!std::exchange(sleptOnOutside_, false) || outsideCame_)) {
        outsideCame_ = false;
        for (const wake::Watches::Event& e : watches_.take()) {
            const bool all = (e.mask & IN_Q_OVERFLOW) != 0 || e.name.empty();
            if (all || std::find(watchedNames_.begin(), watchedNames_.end(), e.name) !=
                           watchedNames_.end())
                reminders = true;
            if (all || std::find(saveNames_.begin(), saveNames_.end(), e.name) != saveNames_.end())
                saveTouched_ = true;
        }
        if (reminderDue_.take() != wake::Deadline::Fired::Nothing) reminders = true;
    }
    if (eventLooks_) {
        reminders = std::exchange(lookAtReminders_, false) || reminders;
    } else if (const std::uint64_t now = SDL_GetTicks64();
               now - lastReminderCheck_ >= kReminderCheckMs) {
        lastReminderCheck_ = now;
        reminders = true;
    }
    if (!reminders) return;
    notifier_->fireDue();
    if (eventLooks_) armReminders();
}

bool SdlBackend::pollInputs(InputEvents& out) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    lookOutside();
    return takeInputs(out);
}

bool SdlBackend::takeInputs(InputEvents& out) {
    out.insert(out.end(), std::make_move_iterator(queued_.begin()),
               std::make_move_iterator(queued_.end()));
    queued_.clear();
    return !quit_;
}

// [SECTION] Frames

void FrameRecorder::begin(const DrawList& shown) {
    shown_ = &shown;
    matched_ = 0;
    diverged_ = false;
    fresh_.clear();
}

void FrameRecorder::text(Font font, double x, double y, Align align, Color color,
                         std::string_view text) {
    if (!diverged_) {
        const auto& shown = shown_->commands();
        if (matched_ < shown.size()) {
            const DrawCommand& c = shown[matched_];
            if (c.kind == DrawCommand::Kind::Text && c.font == font && c.x == x && c.y == y &&
                c.align == align && c.color == color && c.text == text) {
                ++matched_;
                return;
            }
        }
        diverge();
    }
    fresh_.text(font, x, y, align, color, text);
}

void FrameRecorder::image(std::string_view name, int frame, double x, double y) {
    if (!diverged_) {
        const auto& shown = shown_->commands();
        if (matched_ < shown.size()) {
            const DrawCommand& c = shown[matched_];
            if (c.kind == DrawCommand::Kind::Image && c.frame == frame && c.x == x && c.y == y &&
                c.text == name) {
                ++matched_;
                return;
            }
        }
        diverge();
    }
    fresh_.image(name, frame, x, y);
}

void FrameRecorder::diverge() {
    diverged_ = true;
    fresh_.clear();
    const auto& shown = shown_->commands();
    for (std::size_t i = 0; i < matched_; ++i) {
        const DrawCommand& c = shown[i];
        if (c.kind == DrawCommand::Kind::Text) {
            fresh_.text(c.font, c.x, c.y, c.align, c.color, c.text);
        } else {
            fresh_.image(c.text, c.frame, c.x, c.y);
        }
    }
}

void FrameRecorder::keepShown() {
    matched_ = shown_->commands().size();
    diverged_ = false;
}

bool FrameRecorder::same() const {
    return !diverged_ && matched_ == shown_->commands().size();
}

DrawList& FrameRecorder::finish() {
    if (!diverged_) diverge();
    return fresh_;
}

void SdlBackend::beginFrame() {
    recorder_.begin(shown_);
}

void SdlBackend::endFrame(bool drawn) {
    sound_->idle();
    if (!drawn) recorder_.keepShown();
    const bool same = !dirty_ && recorder_.same() && overlays_.changes() == shownOverlayChanges_ &&
                      ads_->bannerShown() == shownBanner_ && focus_ == shownFocus_;
    if (!same) paint();
    // Once the first frame is up, the interstitial's picture when one is wanted: its status
    // changes, which the app polls.
    if (framesPainted_ > 0 && ads_->makePicture()) interstitialChanged_ = true;
    recorder_.begin(shown_);
}

void SdlBackend::paint() {
    DrawList& frame = recorder_.finish();
    renderer_->beginFrame();
    DrawList withBanner;
    if (ads_->bannerShown()) {
        frame.replay(withBanner);
        withBanner.image(WindowAds::kBannerImage, 0, WindowAds::kBannerX, WindowAds::kBannerY);
    }
    const std::vector<DrawCommand>& draws =
        ads_->bannerShown() ? withBanner.commands() : frame.commands();
    layoutSideButtons(frame);
    int outW = 0;
    int outH = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &outW, &outH);
    // Over the picture shown, when the window still holds it and only the app's draws changed:
    // what they covered and cover now is painted again, the rest of the picture is kept.
    const bool overShown = keepsPicture_ && framesPainted_ > 0 && !dirty_ && outW == shownOutW_ &&
                           outH == shownOutH_ && overlays_.front() == nullptr &&
                           overlays_.changes() == shownOverlayChanges_ &&
                           ads_->bannerShown() == shownBanner_ && focus_ == shownFocus_ &&
                           side_.inMargin() == shownSideInMargin_ && side_.boxes() == shownSide_;
    std::optional<Part> part;
    if (overShown) {
        renderer_->prepare(draws);
        part = changedPart(frame);
        if (part) SDL_RenderSetClipRect(sdlRenderer_, &part->clip);
        drawBackground(sdlRenderer_, part.has_value());
    } else {
        // The background is drawn while the frame's new images and texts are rasterised: the
        // first time, it waits on the display for the window's pixels.
        renderer_->prepare(draws, [this] { drawBackground(sdlRenderer_); });
    }
    drawFrame(frame, part ? &*part : nullptr);
    if (part) SDL_RenderSetClipRect(sdlRenderer_, nullptr);
    SDL_RenderPresent(sdlRenderer_);
    ++framesPainted_;
    if (part) ++framesPaintedInPart_;
    // The window's icon waits until the first frame is up: no one sees it before.
    if (framesPainted_ == 1) setWindowIcon();
    shown_.swap(frame);
    shownOverlayChanges_ = overlays_.changes();
    shownBanner_ = ads_->bannerShown();
    shownFocus_ = focus_;
    shownSide_ = side_.boxes();
    shownSideInMargin_ = side_.inMargin();
    shownOutW_ = outW;
    shownOutH_ = outH;
    dirty_ = false;
}

void SdlBackend::drawFrame(const DrawList& frame, const Part* part) {
    if (part == nullptr) {
        frame.replay(*renderer_);
        ads_->drawBanner(*renderer_);
        if (focus_) drawFocusRing(*focus_);
        drawSideButtons();
        overlays_.draw(*renderer_);
        return;
    }
    // What lies wholly outside the part would be clipped away: it is left out.
    const std::vector<DrawCommand>& draws = frame.commands();
    for (std::size_t i = 0; i < draws.size(); ++i)
        if (part->draws[i]) replay(draws[i], *renderer_);
    if (part->banner) ads_->drawBanner(*renderer_);
    if (focus_ && part->focus) drawFocusRing(*focus_);
    if (part->side) drawSideButtons();
}

std::optional<SdlBackend::Part> SdlBackend::changedPart(const DrawList& frame) {
    using PixelBox = SdlRenderer::PixelBox;
    const std::vector<DrawCommand>& now = frame.commands();
    const std::vector<DrawCommand>& before = shown_.commands();
    if (now.size() != before.size()) return std::nullopt;
    // Where each draw lands, and the pixels of those that differ, before and now.
    SdlRenderer::Coverage coverage;
    renderer_->measureInto(&coverage);
    const auto covered = [this, &coverage](const auto& draw) {
        coverage.copies.clear();
        coverage.fills.clear();
        draw();
        PixelBox box;
        for (const PixelBox& b : coverage.copies) box.add(b);
        for (const PixelBox& b : coverage.fills) box.add(b);
        return box;
    };
    std::vector<PixelBox> boxes;
    PixelBox part;
    for (std::size_t i = 0; i < now.size(); ++i) {
        boxes.push_back(covered([&] { replay(now[i], *renderer_); }));
        if (now[i] == before[i]) continue;
        part.add(boxes.back());
        part.add(covered([&] { replay(before[i], *renderer_); }));
    }
    const PixelBox banner = covered([this] { ads_->drawBanner(*renderer_); });
    renderer_->measureInto(nullptr);
    if (part.empty()) return std::nullopt;
    boxes.push_back(banner);
    std::vector<PixelBox> side;
    if (!side_.inMargin())
        for (const Box& b : side_.boxes())
            if (b.w > 0) side.push_back(renderer_->pixelsOf(b.x, b.y, b.w, b.h));
    // A texture the part reaches into is painted whole, so that each copy is either made as a
    // whole repaint makes it or not made at all: the part grows over it.
    for (bool grew = true; grew;) {
        grew = false;
        for (const std::vector<PixelBox>* list : {&boxes, &side}) {
            for (const PixelBox& b : *list) {
                if (!b.empty() && part.intersects(b) && !part.contains(b)) {
                    part.add(b);
                    grew = true;
                }
            }
        }
    }
    // A change over most of the screen costs no less painted in part.
    const double s = renderer_->scale();
    const double screen = kScreenWidth * s * kScreenHeight * s;
    if (static_cast<double>(part.x1 - part.x0) * (part.y1 - part.y0) > screen / 2)
        return std::nullopt;
    Part out;
    for (std::size_t i = 0; i < now.size(); ++i) out.draws.push_back(part.intersects(boxes[i]));
    out.banner = part.intersects(banner);
    out.side = std::any_of(side.begin(), side.end(),
                           [&part](const PixelBox& b) { return part.intersects(b); });
    out.focus =
        focus_ && part.intersects(renderer_->pixelsOf(
                      focus_->x0, focus_->y0, focus_->x1 - focus_->x0, focus_->y1 - focus_->y0));
    // In screen units, as the clip is given, reaching two pixels past the part on every side:
    // the target rounds the clip to its pixels.
    const int x0 = static_cast<int>(std::floor((part.x0 - 2) / s));
    const int y0 = static_cast<int>(std::floor((part.y0 - 2) / s));
    const int x1 = static_cast<int>(std::ceil((part.x1 + 2) / s));
    const int y1 = static_cast<int>(std::ceil((part.y1 + 2) / s));
    out.clip = SDL_Rect{x0, y0, x1 - x0, y1 - y0};
    return out;
}

void SdlBackend::layoutSideButtons(const DrawList& frame) {
    if (side_.empty()) return;
    std::vector<Point> texts;
    for (const DrawCommand& c : frame.commands())
        if (c.kind == DrawCommand::Kind::Text) texts.push_back({c.x, c.y});
    // The margin at the screen's right, in screen units, as the logical size letterboxes it.
    int outW = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &outW, nullptr);
    float scale = 1, scaleY = 1;
    SDL_RenderGetScale(sdlRenderer_, &scale, &scaleY);
    if (!(scale > 0)) scale = 1;
    const double wide = outW / static_cast<double>(scale);
    const double left = (wide - kScreenWidth) / 2;
    side_.layout(wide - kScreenWidth - left, SideButtons::stripFreeOf(texts));
}

void SdlBackend::drawSideButtons() {
    if (side_.empty()) return;
    if (!side_.inMargin()) {
        side_.draw(*renderer_);
        return;
    }
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(sdlRenderer_, &outW, &outH);
    float scale = 1, scaleY = 1;
    SDL_RenderGetScale(sdlRenderer_, &scale, &scaleY);
    if (!(scale > 0)) scale = 1;
    const double wide = outW / static_cast<double>(scale);
    const double left = (wide - kScreenWidth) / 2;
    // The margin lies outside the logical screen's viewport: for these draws the viewport is
    // the whole window at the same scale, its origin moved so the screen's units stay put, and
    // the logical size puts the viewport back after.
    const SDL_Rect whole{static_cast<int>(left), 0, static_cast<int>(wide - left),
                         static_cast<int>(outH / scaleY)};
    SDL_RenderSetViewport(sdlRenderer_, &whole);
    side_.draw(*renderer_);
    SDL_RenderSetLogicalSize(sdlRenderer_, kScreenWidth, kScreenHeight);
}

long SdlBackend::framesMade() const {
    const std::uint64_t elapsed = SDL_GetPerformanceCounter() - beatStart_;
    const double ms =
        static_cast<double>(elapsed) * 1000.0 / static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<long>(vantor::framesMade(ms, kFramesPerSecond));
}

SdlBackend::FileStamp SdlBackend::saveStamp() const {
    // stat() follows a save file that is a link to the file it leads to.
    struct stat st {};
    if (::stat((dataDir_ / "savedata.ini").c_str(), &st) != 0) return {};
    return {true, static_cast<std::uint64_t>(st.st_ino), static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

void SdlBackend::addWaitSource(WaitSource& source) {
    if (std::find(waitSources_.begin(), waitSources_.end(), &source) == waitSources_.end())
        waitSources_.push_back(&source);
}

void SdlBackend::wakeUp() {
    const std::uint64_t one = 1;
    if (wakeUp_ >= 0) (void)!::write(wakeUp_, &one, sizeof one);
}

void SdlBackend::removeWaitSource(WaitSource& source) {
    std::erase(waitSources_, &source);
}

void SdlBackend::sleep(double ms) {
    // What SDL has already read is taken first (drawing a frame reads the display's replies,
    // and the events that came with them), and what was drawn is sent: then the connection
    // holds nothing for the program but what is still to come over it.
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) ms = 0;
    pollFds_.clear();
    sourceFds_.clear();
    if (display_.kind == DisplayConnection::Kind::Descriptor)
        pollFds_.push_back(pollfd{display_.fd, POLLIN, 0});
    if (eventLooks_) {
        pollFds_.push_back(pollfd{watches_.fd(), POLLIN, 0});
        pollFds_.push_back(pollfd{reminderDue_.fd(), POLLIN, 0});
    }
    if (wakeUp_ >= 0) pollFds_.push_back(pollfd{wakeUp_, POLLIN, 0});
    for (WaitSource* source : waitSources_) {
        sourceFds_.push_back(pollFds_.size());
        const int most = source->prepare(pollFds_);
        if (most >= 0) ms = ms < 0 ? most : std::min(ms, static_cast<double>(most));
    }
    // A held key repeats by SDL's clock on some displays: it is pumped within the repeat's
    // delay (30 ms is within any desktop's) while a key is down.
    if (display_.repeatsKeysItself && ms > kKeyRepeatCheckMs) {
        int keys = 0;
        const Uint8* down = SDL_GetKeyboardState(&keys);
        if (std::any_of(down, down + keys, [](Uint8 k) { return k != 0; })) ms = kKeyRepeatCheckMs;
    }
    // Negative: nothing is due, the sleep lasts until something comes.
    const int timeout = ms < 0 ? -1 : ms == 0 ? 0 : static_cast<int>(std::ceil(std::min(ms, 6e7)));
    if (display_.kind == DisplayConnection::Kind::SdlWait && timeout != 0) {
        // A display only SDL can wait on: SDL sleeps on it, and the sources are looked at
        // between its sleeps, at most kForeignSliceMs apart while they have descriptors.
        const bool sources = pollFds_.size() > 0;
        SDL_Event event;
        const int slice = timeout < 0 ? kForeignSliceMs : std::min(timeout, kForeignSliceMs);
        if (SDL_WaitEventTimeout(&event, sources ? slice : timeout < 0 ? 60'000 : timeout))
            handle(event);
        if (sources) (void)::poll(pollFds_.data(), pollFds_.size(), 0);
    } else if (!pollFds_.empty() || timeout != 0) {
        // Interrupted by a signal, it simply wakes early.
        (void)::poll(pollFds_.data(), pollFds_.size(), timeout);
    }
    // Only what the poll said came is read.
    const auto came = [this](int fd) {
        return std::any_of(pollFds_.begin(), pollFds_.end(),
                           [fd](const pollfd& p) { return p.fd == fd && p.revents != 0; });
    };
    if (eventLooks_) {
        sleptOnOutside_ = true;
        outsideCame_ = outsideCame_ || came(watches_.fd()) || came(reminderDue_.fd());
    }
    std::uint64_t woken = 0;
    while (wakeUp_ >= 0 && came(wakeUp_) && ::read(wakeUp_, &woken, sizeof woken) > 0) {
    }
    for (std::size_t i = 0; i < waitSources_.size(); ++i) {
        const std::size_t first = sourceFds_[i];
        const std::size_t end = i + 1 < sourceFds_.size() ? sourceFds_[i + 1] : pollFds_.size();
        waitSources_[i]->dispatch(std::span<const pollfd>(pollFds_.data() + first, end - first));
    }
}

bool SdlBackend::wait(long due, bool watchOutside, InputEvents& out, Wake& wake) {
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t nowTicks = SDL_GetTicks64();
    // The next moment something is due, in milliseconds from now (negative: nothing is). The
    // kernel wakes the sleep for the reminders and the save file (watchFolder()); without its
    // watches they are looked at once a second.
    double waitMs = eventLooks_
                        ? -1
                        : std::max(0.0, static_cast<double>(kReminderCheckMs) -
                                            static_cast<double>(nowTicks - lastReminderCheck_));
    const auto soonest = [&waitMs](double ms) { waitMs = waitMs < 0 ? ms : std::min(waitMs, ms); };
    if (due != Engine::kNever) {
        const double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - beatStart_) *
                               1000.0 / static_cast<double>(frequency);
        soonest(std::max(0.0, frameStartMs(due, kFramesPerSecond) - elapsed));
    }
    if (const std::optional<std::uint64_t> sound = sound_->msUntilIdle())
        soonest(static_cast<double>(*sound));
    if (interstitialChanged_) waitMs = 0;
    if (watchOutside && watching_ && !eventLooks_)
        soonest(std::max(0.0, static_cast<double>(kReminderCheckMs) -
                                  static_cast<double>(nowTicks - lastLookOutside_)));
    if (!queued_.empty()) waitMs = 0;
    sleep(waitMs);
    ++wakes_;
    sound_->idle();

    const std::uint64_t ticks = SDL_GetTicks64();
    if (std::exchange(interstitialChanged_, false)) wake.serviceAnswered = true;
    lookOutside();
    // A save file another program changed shows on the page that reads it: as soon as the
    // kernel tells of it, or within a second where it cannot.
    const bool touched = std::exchange(saveTouched_, false);
    if (!watchOutside) {
        watching_ = false;
    } else if (!watching_) {
        watching_ = true;
        watchedStamp_ = saveStamp();
        lastLookOutside_ = ticks;
    } else if (eventLooks_ ? touched : ticks - lastLookOutside_ >= kReminderCheckMs) {
        lastLookOutside_ = ticks;
        const FileStamp stamp = saveStamp();
        if (!(stamp == watchedStamp_)) {
            watchedStamp_ = stamp;
            wake.outsideChanged = true;
        }
    }
    // The inputs, the wake sources having been looked at above.
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) handle(event);
    return takeInputs(out);
}

// Two bands of colour just inside the button's band: navy outside, white inside, so that one of
// them stands out from any button and the navy one from the background (tests/sdl hold both to
// 3:1).
void SdlBackend::drawFocusRing(const Rect& ring) {
    sdl::drawFocusRing(*renderer_, Box{ring.x0, ring.y0, ring.x1 - ring.x0, ring.y1 - ring.y0});
}

void SdlBackend::waitNextFrame() {
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = frequency / kFramesPerSecond;
    nextFrame_ += period;
    std::uint64_t now = SDL_GetPerformanceCounter();
    if (now > nextFrame_ + period) {
        nextFrame_ = now;  // more than a frame late: start a new beat, no burst of frames
        return;
    }
    // Whole milliseconds rounded up: one sleep a frame that ends at most 1 ms past the
    // deadline, rather than a short one and a second to make up the rest. The deadlines stay
    // on the beat, so the lateness does not add up.
    while (now < nextFrame_) {
        const std::uint64_t ms = ((nextFrame_ - now) * 1000 + frequency - 1) / frequency;
        SDL_Delay(static_cast<Uint32>(std::max<std::uint64_t>(1, ms)));
        now = SDL_GetPerformanceCounter();
    }
}

}  // namespace vantor::sdl
