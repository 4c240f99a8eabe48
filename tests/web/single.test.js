// The one-copy guard where the browser has no Web Locks, in node: two pages sharing one
// localStorage, on a mocked clock. A page that closes hands over at once; a frozen page is taken
// over after its heartbeat went stale and a ping went unanswered, and stops when it wakes.
'use strict';
const test = require('node:test');
const assert = require('node:assert');

let runAlone;
test.before(async () => {
  ({ runAlone } = await import('../../web/page/single.js'));
});

// localStorage shared by the pages of an origin: a write is told to every other page by a
// storage event. A frozen page neither writes nor runs; the events it would have heard are
// queued and come first when it thaws, as a browser delivers them.
function origin() {
  const items = new Map();
  const pages = [];
  const tab = (name) => {
    const listeners = {};
    const events = [];
    const win = {
      addEventListener: (type, fn) => { (listeners[type] = listeners[type] || []).push(fn); },
      fire: (type, e) => { for (const fn of listeners[type] || []) fn(e); },
    };
    const me = { name, win, frozen: false, events, queued: [] };
    const tell = (e) => {
      for (const p of pages) {
        if (p === me) continue;
        if (p.frozen) p.queued.push(e);
        else p.win.fire('storage', e);
      }
    };
    me.storage = {
      getItem: (k) => (items.has(k) ? items.get(k) : null),
      setItem: (k, v) => {
        if (me.frozen) return;
        items.set(k, String(v));
        tell({ key: k, newValue: String(v) });
      },
      removeItem: (k) => {
        if (me.frozen) return;
        items.delete(k);
        tell({ key: k, newValue: null });
      },
    };
    // Its timers do not fire while it is frozen: each one due then fires once as it thaws,
    // after the events.
    const late = [];
    const due = (fn) => () => {
      if (!me.frozen) fn();
      else if (!late.includes(fn)) late.push(fn);
    };
    me.timers = {
      setTimeout: (fn, ms) => setTimeout(due(fn), ms),
      setInterval: (fn, ms) => setInterval(due(fn), ms),
      clearInterval: (id) => clearInterval(id),
    };
    me.thaw = () => {
      me.frozen = false;
      for (const e of me.queued.splice(0)) win.fire('storage', e);
      for (const fn of late.splice(0)) fn();
    };
    me.start = () => runAlone((waited) => events.push(waited ? 'ran after waiting' : 'ran'),
                              (on) => events.push(on ? 'waiting' : 'done waiting'),
                              () => events.push('lost'),
                              { locks: null, storage: me.storage, window: win, timers: me.timers });
    pages.push(me);
    return me;
  };
  return { tab };
}

// The mocked clock moves on in small steps: a timer set by a timer runs in its own step.
function advance(t, ms) {
  for (let done = 0; done < ms; done += 10) t.mock.timers.tick(10);
}

test('without Web Locks one page runs, and a waiting page takes over from one that closes', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1e12 });
  const site = origin();
  const a = site.tab('a');
  const b = site.tab('b');
  a.start();
  advance(t, 1000);
  b.start();
  advance(t, 10000);  // B keeps waiting while A beats
  assert.deepStrictEqual([a.events, b.events], [['ran'], ['waiting']]);
  a.win.fire('pagehide');
  advance(t, 1000);
  assert.deepStrictEqual(b.events, ['waiting', 'done waiting', 'ran after waiting']);
  advance(t, 10000);
  assert.deepStrictEqual(a.events, ['ran']);
});

test('without Web Locks a frozen page is taken over and stops when it wakes', (t) => {
  t.mock.timers.enable({ apis: ['setTimeout', 'setInterval', 'Date'], now: 1e12 });
  const site = origin();
  const a = site.tab('a');
  const b = site.tab('b');
  a.start();
  advance(t, 600);
  b.start();
  advance(t, 2000);
  assert.deepStrictEqual(b.events, ['waiting']);
  a.frozen = true;  // no beat, no answer to the ping
  advance(t, 6000);
  assert.deepStrictEqual(b.events, ['waiting', 'done waiting', 'ran after waiting']);
  a.thaw();  // the ping it missed comes first: it must not stamp over B
  advance(t, 1000);
  assert.deepStrictEqual(a.events, ['ran', 'lost']);
  advance(t, 5000);
  assert.deepStrictEqual(b.events, ['waiting', 'done waiting', 'ran after waiting']);
});
