// The browser side of the web backend: functions of platform/web/web_library.js (an emscripten
// --js-library) that the C++ side calls. Strings are UTF-8 and valid only during the call.
// What the page hands back (presses, answers, outcomes) comes in through web/main.cpp.
#pragma once

extern "C" {

// Hands over to the page: it takes the single-instance lock, mounts `dataDir` on IndexedDB,
// loads it and the fonts, then calls vantor_web_start() and runs the frame beat.
void vantor_js_boot(const char* dataDir);

// The local wall-clock time as a date-time value (days since 1899-12-30, time as the fraction).
double vantor_js_local_now();
// Milliseconds of a monotonic clock.
double vantor_js_ms();
// The system time in seconds since 1970-01-01 00:00 UTC at which the page's local clock shows
// this date and time (month 1 to 12), as the page's Date converts it; NaN when it cannot.
double vantor_js_system_seconds_of(int year, int month, int day, int hour, int minute, int second);

// One painted frame: begin, the draws in order, end. Font is app Font's number, align 0 centre
// and 1 left, colour 0 black and 1 white.
void vantor_js_paint_begin();
void vantor_js_paint_text(int font, double x, double y, int align, int color, const char* text);
void vantor_js_paint_image(const char* name, int frame, double x, double y);
void vantor_js_paint_end();
// An image the app may draw next: the page loads and rasterises it ahead, painting nothing.
void vantor_js_upcoming_image(const char* name, int frame);

void vantor_js_click();
// A rest cue: kind 0 the tick at `seconds` (3, 2, 1) left, 1 the end of the rest, with the
// notification's text for a page that is hidden then.
void vantor_js_rest_cue(int kind, int seconds, const char* text);

// Overlays, shown one at a time, oldest first. The integer dialog answers through
// vantor_web_dialog_done, the consent card through vantor_web_consent_done.
void vantor_js_ask_integer(int id, const char* prompt, int proposed, int min, int max);
void vantor_js_message_box(const char* text);
// The consent card, saying in words what Allow does.
void vantor_js_consent(const char* question, const char* explains);
void vantor_js_show_banner();
void vantor_js_show_interstitial();
// How the interstitial's picture stands: 0 still loading (or not yet asked for), 1 loaded, 2
// failed to load.
int vantor_js_interstitial_picture();

// Opens an http(s) address in a new tab without giving it a way back to this page.
void vantor_js_open_url(const char* address);

// Notifications: 1 when one was handed to the browser (shown unless the reminder `id` was shown
// already, by the service worker say: web/page/reminders.js); 0 without leave to notify. The
// permission is asked at most once, when asked for.
int vantor_js_notify(const char* title, const char* message, const char* id, const char* data);
void vantor_js_ask_notification_permission();
// A one-line notice over the app (saving fails, say).
void vantor_js_notice(const char* title, const char* message);

void vantor_js_keep_awake();
void vantor_js_log(const char* text);

// Web Share: 1 where the browser has it. A share answers through vantor_web_share_done.
int vantor_js_can_share();
void vantor_js_share(const char* message, const char* link);
// The network's own share page: copies `message` to the clipboard and opens `address` in a new
// tab that cannot reach back to this page; answers through vantor_web_share_page_done with
// whether the tab opened and the message was copied.
void vantor_js_share_page(const char* address, const char* message);

// What the screen says (app/describe.hpp) as JSON: {"screen", "title", "windowTitle", "texts":
// [...], "buttons": [{"name", "x0", "y0", "x1", "y1", "cx", "cy", "armed", "selected"?}]}. The
// page lays its real buttons and words over the canvas from it.
void vantor_js_describe(const char* json);

// Writes the data folder back to IndexedDB (after the running sync, if one runs).
void vantor_js_sync_data();
// Something is due at once (an input queued, a repaint asked for): the page runs a task of its
// beat as soon as the current one has ended.
void vantor_js_wake();
}
