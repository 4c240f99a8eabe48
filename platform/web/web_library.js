// The browser side of platform/web, linked into vantor.js with --js-library. Each function here
// is one of platform/web/web_bridge.hpp's; the work is done by the page's own script
// (web/page/, loaded before vantor.js), which owns the canvas, the overlays and the services.
// Strings arrive as pointers to UTF-8 and are read at once.

mergeInto(LibraryManager.library, {
  vantor_js_boot__deps: ['$FS'],
  vantor_js_boot: function (dataDir) {
    VantorPage.boot(Module, FS, null, UTF8ToString(dataDir));
  },
  vantor_js_local_now: function () {
    return VantorPage.localNow(new Date());
  },
  vantor_js_ms: function () {
    return performance.now();
  },
  vantor_js_system_seconds_of: function (year, month, day, hour, minute, second) {
    const local = new Date(0);
    local.setFullYear(year, month - 1, day);  // years below 100 too, which Date(y, ...) moves
    local.setHours(hour, minute, second, 0);
    return Math.floor(local.getTime() / 1000);
  },
  vantor_js_wake: function () {
    VantorPage.wakeSoon();
  },
  vantor_js_paint_begin: function () {
    VantorPage.paintBegin();
  },
  vantor_js_paint_text: function (font, x, y, align, color, text) {
    VantorPage.paintText(font, x, y, align, color, UTF8ToString(text));
  },
  vantor_js_paint_image: function (name, frame, x, y) {
    VantorPage.paintImage(UTF8ToString(name), frame, x, y);
  },
  vantor_js_paint_end: function () {
    VantorPage.paintEnd();
  },
  vantor_js_upcoming_image: function (name, frame) {
    VantorPage.upcomingImage(UTF8ToString(name), frame);
  },
  vantor_js_click: function () {
    VantorPage.click();
  },
  vantor_js_rest_cue: function (kind, seconds, text) {
    if (VantorPage.restCue) VantorPage.restCue(kind, seconds, UTF8ToString(text));
  },
  vantor_js_ask_integer: function (id, prompt, proposed, min, max) {
    VantorPage.askInteger(id, UTF8ToString(prompt), proposed, min, max);
  },
  vantor_js_message_box: function (text) {
    VantorPage.messageBox(UTF8ToString(text));
  },
  vantor_js_consent: function (question, explains) {
    VantorPage.consent(UTF8ToString(question), UTF8ToString(explains));
  },
  vantor_js_show_banner: function () {
    VantorPage.showBanner();
  },
  vantor_js_show_interstitial: function () {
    VantorPage.showInterstitial();
  },
  vantor_js_interstitial_picture: function () {
    return VantorPage.interstitialPicture();
  },
  vantor_js_open_url: function (address) {
    VantorPage.openUrl(UTF8ToString(address));
  },
  vantor_js_notify: function (title, message, id, data) {
    return VantorPage.notify(UTF8ToString(title), UTF8ToString(message), UTF8ToString(id),
                             UTF8ToString(data)) ? 1 : 0;
  },
  vantor_js_ask_notification_permission: function () {
    VantorPage.askNotificationPermission();
  },
  vantor_js_notice: function (title, message) {
    VantorPage.notice(UTF8ToString(title), UTF8ToString(message));
  },
  vantor_js_keep_awake: function () {
    VantorPage.keepAwake();
  },
  vantor_js_log: function (text) {
    VantorPage.log(UTF8ToString(text));
  },
  vantor_js_can_share: function () {
    return VantorPage.canShare() ? 1 : 0;
  },
  vantor_js_share: function (message, link) {
    VantorPage.share(UTF8ToString(message), UTF8ToString(link));
  },
  vantor_js_share_page: function (address, message) {
    VantorPage.sharePage(UTF8ToString(address), UTF8ToString(message));
  },
  vantor_js_describe: function (json) {
    VantorPage.describe(JSON.parse(UTF8ToString(json)));
  },
  vantor_js_sync_data: function () {
    VantorPage.syncData();
  },
});
