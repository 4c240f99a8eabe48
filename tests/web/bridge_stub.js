// A stand-in for the page behind platform/web, for the backend's tests under node: every
// function of platform/web/web_bridge.hpp records its call (and its text), and what the page would
// answer is set by the test (vantor_test_set).
mergeInto(LibraryManager.library, {
  $VT: {
    calls: {},
    last: {},
    values: { local_now: 46086.3125, ms: 0, can_share: 0, notify: 1, interstitial_picture: 1 },
    note: function (name, text) {
      VT.calls[name] = (VT.calls[name] || 0) + 1;
      if (text !== undefined) VT.last[name] = text;
    },
  },
  vantor_test_calls__deps: ['$VT'],
  vantor_test_calls: function (name) {
    return VT.calls[UTF8ToString(name)] || 0;
  },
  vantor_test_last__deps: ['$VT'],
  vantor_test_last: function (name, out, size) {
    stringToUTF8(VT.last[UTF8ToString(name)] || '', out, size);
  },
  vantor_test_set__deps: ['$VT'],
  vantor_test_set: function (name, value) {
    VT.values[UTF8ToString(name)] = value;
  },
  vantor_test_reset__deps: ['$VT'],
  vantor_test_reset: function () {
    VT.calls = {};
    VT.last = {};
    VT.values = { local_now: 46086.3125, ms: 0, can_share: 0, notify: 1, interstitial_picture: 1 };
  },
  vantor_js_describe__deps: ['$VT'],
  vantor_js_describe: function (json) { VT.note('describe', UTF8ToString(json)); },
  vantor_js_boot__deps: ['$VT'],
  vantor_js_boot: function (dir) { VT.note('boot', UTF8ToString(dir)); },
  vantor_js_local_now__deps: ['$VT'],
  vantor_js_local_now: function () { return VT.values.local_now; },
  vantor_js_wake__deps: ['$VT'],
  vantor_js_wake: function () { VT.note('wake'); },
  vantor_js_ms__deps: ['$VT'],
  // With `ms_step` set, the clock moves on by that much at each look: time passes as the code
  // runs.
  vantor_js_ms: function () { return (VT.values.ms += VT.values.ms_step || 0); },
  vantor_js_paint_begin__deps: ['$VT'],
  vantor_js_paint_begin: function () { VT.note('paint'); },
  vantor_js_paint_text__deps: ['$VT'],
  vantor_js_paint_text: function (font, x, y, align, color, text) {
    VT.note('text', [font, x, y, align, color, UTF8ToString(text)].join(' '));
  },
  vantor_js_paint_image__deps: ['$VT'],
  vantor_js_paint_image: function (name, frame, x, y) {
    VT.note('image', [UTF8ToString(name), frame, x, y].join(' '));
  },
  vantor_js_paint_end: function () {},
  vantor_js_upcoming_image__deps: ['$VT'],
  vantor_js_upcoming_image: function (name, frame) {
    VT.note('upcoming', UTF8ToString(name) + ' ' + frame);
  },
  vantor_js_click__deps: ['$VT'],
  vantor_js_click: function () { VT.note('click'); },
  vantor_js_rest_cue__deps: ['$VT'],
  vantor_js_rest_cue: function (kind, seconds, text) {
    VT.note('rest_cue', [kind, seconds, UTF8ToString(text)].join(' '));
  },
  vantor_js_ask_integer__deps: ['$VT'],
  vantor_js_ask_integer: function (id, prompt, proposed, min, max) {
    VT.note('ask', [id, proposed, min, max, UTF8ToString(prompt)].join(' '));
  },
  vantor_js_message_box__deps: ['$VT'],
  vantor_js_message_box: function (text) { VT.note('message', UTF8ToString(text)); },
  vantor_js_consent__deps: ['$VT'],
  vantor_js_consent: function (q, e) { VT.note('consent', UTF8ToString(q) + '|' + UTF8ToString(e)); },
  vantor_js_show_banner__deps: ['$VT'],
  vantor_js_show_banner: function () { VT.note('banner'); },
  vantor_js_show_interstitial__deps: ['$VT'],
  vantor_js_show_interstitial: function () { VT.note('interstitial'); },
  vantor_js_interstitial_picture__deps: ['$VT'],
  vantor_js_interstitial_picture: function () { return VT.values.interstitial_picture; },
  vantor_js_open_url__deps: ['$VT'],
  vantor_js_open_url: function (a) { VT.note('url', UTF8ToString(a)); },
  vantor_js_notify__deps: ['$VT'],
  vantor_js_notify: function (t, m, id, data) {
    VT.note('notify', [t, m, id, data].map((p) => UTF8ToString(p)).join('|'));
    return VT.values.notify;
  },
  vantor_js_ask_notification_permission__deps: ['$VT'],
  vantor_js_ask_notification_permission: function () { VT.note('permission'); },
  vantor_js_notice__deps: ['$VT'],
  vantor_js_notice: function (t, m) { VT.note('notice', UTF8ToString(t) + '|' + UTF8ToString(m)); },
  vantor_js_keep_awake__deps: ['$VT'],
  vantor_js_keep_awake: function () { VT.note('awake'); },
  vantor_js_log__deps: ['$VT'],
  vantor_js_log: function (t) { VT.note('log', UTF8ToString(t)); },
  vantor_js_can_share__deps: ['$VT'],
  vantor_js_can_share: function () { return VT.values.can_share; },
  vantor_js_share__deps: ['$VT'],
  vantor_js_share: function (m, l) { VT.note('share', UTF8ToString(m) + '|' + UTF8ToString(l)); },
  vantor_js_share_page__deps: ['$VT'],
  vantor_js_share_page: function (a, m) { VT.note('share_page', UTF8ToString(a) + '|' + UTF8ToString(m)); },
  vantor_js_sync_data__deps: ['$VT'],
  vantor_js_sync_data: function () { VT.note('sync'); },
});
