// The app in the browser. main() hands over to the page (platform/web/web_library.js), which
// takes the single-instance lock, loads the data folder from IndexedDB and then calls
// vantor_web_start(); from then on it calls vantor_web_tick() on every beat of its frame loop and
// the other functions below as the user acts.
#include <emscripten/emscripten.h>

#include <memory>

#include "app/engine.hpp"
#include "platform/web/web_backend.hpp"
#include "platform/web/web_bridge.hpp"
#include "shell/app.hpp"
#include "shell/frame_beat.hpp"
#include "web/running.hpp"

namespace {

constexpr const char* kDataDir = "/data";

struct Running {
    vantor::web::WebBackend backend{kDataDir};
    vantor::App app{backend.platform()};
};

std::unique_ptr<Running> gRunning;

}  // namespace

vantor::App* vantor::web::runningApp() {
    return gRunning ? &gRunning->app : nullptr;
}

extern "C" {

EMSCRIPTEN_KEEPALIVE void vantor_web_start() {
    if (gRunning) return;
    gRunning = std::make_unique<Running>();
    gRunning->app.launch();
}

// The installed app's shortcut to the training overview (the manifest's "Training"): the app,
// just launched, goes there as the main menu's Training button takes it, in its next frame.
EMSCRIPTEN_KEEPALIVE void vantor_web_open_training() {
    if (!gRunning) return;
    gRunning->app.engine().switchRoom(vantor::Room::Training);
    vantor_js_wake();
}

// One task of the page's beat: the frames due now, and in how many milliseconds the next task
// is due (0: a catch-up goes on; -1: nothing is due, and the page sets no timer).
EMSCRIPTEN_KEEPALIVE double vantor_web_tick(double nowMs) {
    if (!gRunning) return -1;
    return vantor::tickByTheClock(gRunning->backend, gRunning->app, nowMs,
                                  vantor::web::WebBackend::kSliceMs);
}

// The page is being hidden or closed: a save still waiting gets its last try before the data
// folder is written back to IndexedDB.
EMSCRIPTEN_KEEPALIVE void vantor_web_hidden() {
    if (gRunning) gRunning->backend.hidden([] { gRunning->app.quit(); });
}

EMSCRIPTEN_KEEPALIVE void vantor_web_repaint() {
    if (gRunning) gRunning->backend.invalidate();
}

EMSCRIPTEN_KEEPALIVE void vantor_web_press(double x, double y) {
    if (gRunning) gRunning->backend.press(x, y);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_dialog_done(int id, int confirmed, int value) {
    if (gRunning) gRunning->backend.dialogDone(id, confirmed != 0, value);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_consent_done(int allowed) {
    if (gRunning) gRunning->backend.consentDone(allowed != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_share_done(int sent) {
    if (gRunning) gRunning->backend.shareDone(sent != 0);
}

EMSCRIPTEN_KEEPALIVE void vantor_web_banner() {
    if (gRunning) gRunning->backend.bannerPressed();
}

// The frames the clock has made so far, with every one of them that is due run: the page's
// checks wait on it.
EMSCRIPTEN_KEEPALIVE double vantor_web_frames_run() {
    if (!gRunning) return 0;
    vantor::tickByTheClock(gRunning->backend, gRunning->app, vantor_js_ms(), 1e9);
    vantor_js_wake();  // the beat's next task may be due sooner now
    return static_cast<double>(gRunning->backend.framesCounted());
}

}  // extern "C"

int main() {
    vantor_js_boot(kDataDir);
    return 0;
}
