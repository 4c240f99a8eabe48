// The reminder file as the page and the service worker read it, run in node: ids as the app
// derives them, what counts as settled, and which reminders are due to be shown, switched on or
// off. (The worker reading the real store, once, is tests/web/remind.test.js.)
'use strict';
const test = require('node:test');
const assert = require('node:assert');

let r;
test.before(async () => {
  r = await import('../../web/page/reminders.js');
});

const bytes = (text) => new TextEncoder().encode(text);
const line = (o) => JSON.stringify(o);
const reminder = (id, fireTime) => ({ id, fireTime, title: 'Time to Workout!',
                                      message: 'Rest well.', data: 'daily_reward' });

test('ids are the line\'s own, or derived from its bytes as the app derives them', () => {
  // A line an earlier version wrote without an id: FNV-1a of its bytes (a U+2019 among them),
  // blanks and CR at its ends left out.
  const old = '{"fireTime":46088.3125,"title":"Time to Workout!","message":"Don\u2019t stop.",' +
    '"data":"daily_reward"}';
  assert.strictEqual(r.derivedId(bytes(old)), 'cc976c30bd511d441');
  assert.strictEqual(r.derivedId(bytes(' \t' + old + '\r')), 'cc976c30bd511d441');
  // The same as the app's own (tests/shared/reminders_test.cpp).
  assert.strictEqual(r.derivedId(bytes('')), 'ccbf29ce484222325');
  assert.strictEqual(r.derivedId(bytes(' \ta\r')), 'caf63dc4c8601ec8c');
  const file = r.readReminderFile(bytes([
    line(reminder('r0000000000000001', 46088.5)),
    old + '\r',
    line(reminder('r0000000000000001', 46090)),  // the same id again: the first counts
    line({ ...reminder('bad id!', 46091) }),      // an id no program makes: derived instead
  ].join('\n') + '\n'));
  assert.deepStrictEqual(file.reminders.map((x) => x.id),
                         ['r0000000000000001', 'cc976c30bd511d441',
                          r.derivedId(bytes(line(reminder('bad id!', 46091))))]);
});

test('lines that are no reminder or record are passed over', () => {
  const file = r.readReminderFile(bytes([
    'not json', '[1,2]', '{}', line({ ...reminder('a', 46088), title: 3 }),
    line(reminder('b', Infinity)), line(reminder('c', 1e9)), line({ shown: 'x', at: 'then' }),
    line({ shown: 'a', at: 46087 }), line(reminder('d', 46088)), '',
  ].join('\n')));
  assert.deepStrictEqual(file.reminders.map((x) => x.id), ['d']);
  assert.deepStrictEqual([...file.settled], ['a']);
  assert.deepStrictEqual(r.readReminderFile(null), { reminders: [], settled: new Set() });
});

test('the switch reads as leniently as the app reads it', () => {
  const cases = [
    [null, { on: true, onSince: 0 }],
    ['', { on: true, onSince: 0 }],
    ['[]', { on: true, onSince: 0 }],
    ['{"reminders": false}', { on: false, onSince: 0 }],
    ['{"reminders": "no", "remindersOnSince": "x"}', { on: true, onSince: 0 }],
    ['{"reminders": true, "remindersOnSince": 46087.25, "restCues": false}',
     { on: true, onSince: 46087.25 }],
  ];
  for (const [text, want] of cases) {
    assert.deepStrictEqual(r.readReminderSwitch(text === null ? null : bytes(text)), want, text);
  }
});

test('due to show: due, not settled, not fallen due while switched off; oldest first', () => {
  const file = r.readReminderFile(bytes([
    line(reminder('later', 46095)),        // not yet due
    line(reminder('second', 46089)),
    line(reminder('shown', 46088.6)),      // settled by the app
    line(reminder('first', 46088.5)),
    line({ shown: 'shown', at: 46088.7 }),
  ].join('\n')));
  const now = 46090;
  const ids = (sw) => r.dueToShow(file, sw, now).map((x) => x.id);
  assert.deepStrictEqual(ids({ on: true, onSince: 0 }), ['first', 'second']);
  assert.deepStrictEqual(ids({ on: false, onSince: 0 }), []);
  // Turned on again at 46088.8: what fell due before stays unshown.
  assert.deepStrictEqual(ids({ on: true, onSince: 46088.8 }), ['second']);
  assert.deepStrictEqual(r.dueToShow(file, { on: true, onSince: 0 }, 46089).map((x) => x.id),
                         ['first', 'second'], 'due at its very time');
});
