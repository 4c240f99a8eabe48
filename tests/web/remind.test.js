// Reminders with the app closed, in a real browser (Debian's chromium, as an installed app is:
// notifications and Periodic Background Sync granted through CDP), two profiles side by side:
//   - on: a training day done, Add to calendar's event read back by a calendar library
//     (python3-icalendar), every page closed, the browser started again with the clock of its
//     pages and worker two days on, the worker woken for the app's tag with no page open: it
//     shows the reminder (title, saying, data) once; the app opened afterwards does not show
//     it again;
//   - off: the Reminders switch turned off in the "Your data" dialog, the same day and wake:
//     nothing shown.
// Grants do not outlive a restart: each start grants again.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

const ZONE = 'Europe/Berlin';  // a zone east of UTC with summer time, so UTC shows
const TWO_DAYS_MS = 2 * 86400000;
const TAG = 'vantor-reminders';

// The browser on `profile`, in ZONE.
function launch(profile) {
  return puppeteer.launch({ ...launchArgs(profile), env: { ...process.env, TZ: ZONE } });
}

// Moves the clock of the page or worker it runs in `ms` on: every reading of the time (Date.now,
// a Date made without a value) is the real one plus `ms`. The app and its worker read the time
// only so. (libfaketime under Chromium makes every file the worker serves take seconds, and a
// page's load, on a loaded machine, longer than any wait for it.)
function clockOn(ms) {
  const Real = Date;
  globalThis.Date = class extends Real {
    constructor(...value) {
      if (value.length === 0) super(Real.now() + ms);
      else super(...value);
    }

    static now() {
      return Real.now() + ms;
    }
  };
}

// What an installed app is given, granted again at every start.
async function grant(browser, origin) {
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.grantPermissions',
                 { origin, permissions: ['notifications', 'periodicBackgroundSync'] });
}

// Records every notification the page shows (through the worker's registration or its own), and
// the page's log.
function instrument() {
  if (typeof ServiceWorkerRegistration === 'undefined') return;
  window.__shown = [];
  const show = ServiceWorkerRegistration.prototype.showNotification;
  ServiceWorkerRegistration.prototype.showNotification = function (title, options) {
    window.__shown.push({ title, options });
    return show.call(this, title, options);
  };
  const Real = window.Notification;
  window.Notification = class extends Real {
    constructor(title, options) {
      super(title, options);
      window.__shown.push({ title, options });
    }
  };
}

// The app in a new page, its clock `shift` ms on.
async function openApp(browser, origin, shift = 0) {
  const page = await browser.newPage();
  const logged = [];
  const problems = [];
  page.on('console', (m) => logged.push(m.text()));
  page.on('pageerror', (e) => problems.push(e.message));
  if (shift) await page.evaluateOnNewDocument(clockOn, shift);
  await page.evaluateOnNewDocument(instrument);
  await page.setViewport(PHONE);
  await page.goto(origin + '/', { waitUntil: 'load' });
  const app = new AppPage(page);
  await app.ready();
  await app.closeInterstitial();
  return { page, app, logged, problems };
}

// Opens the "Your data" dialog and waits for its reminders' part to be brought up to date.
async function openDialog(page) {
  const views = await page.evaluate(() => VantorPage.reminderViews || 0);
  await page.click('#your-data');
  await page.waitForFunction((n) => (VantorPage.reminderViews || 0) > n, { timeout: 10000 }, views);
}

const dialogSays = (page) => page.evaluate(() => ({
  reach: document.getElementById('reminders-reach').textContent,
  button: document.getElementById('add-to-calendar').textContent,
  disabled: document.getElementById('add-to-calendar').getAttribute('aria-disabled'),
  next: document.getElementById('reminders-next').textContent,
}));

// A first training day: the fitness test, three sets with the rests cut short, Just Right.
async function trainADay(app) {
  await app.placeByFitnessTest(25);
  await app.press(320, 750);  // Start Today
  for (let i = 0; i < 5; i++) await app.press(320, 850);  // Done, Continue, Done, Continue, Done
  await app.press(320, 750);  // Just Right
  await app.synced();
}

const pendingReminders = (page) => page.evaluate(() => {
  let text = '';
  try {
    text = FS.readFile('/data/reminders.jsonl', { encoding: 'utf8' });
  } catch (e) { /* none */ }
  return text.split('\n').filter((l) => l).map((l) => JSON.parse(l)).filter((o) => 'fireTime' in o);
});

// Wakes the worker for the app's tag with no page of the app open (a blank page carries the
// session), its clock `shift` ms on, and reads what its registration shows then.
async function wakeWorker(browser, origin, shift) {
  const blank = await browser.newPage();
  const cdp = await blank.createCDPSession();
  const registration = new Promise((resolve) => {
    cdp.on('ServiceWorker.workerRegistrationUpdated', ({ registrations }) => {
      const ours = registrations.find((r) => r.scopeURL.startsWith(origin) && !r.isDeleted);
      if (ours) resolve(ours);
    });
  });
  await cdp.send('ServiceWorker.enable');
  const { registrationId, scopeURL } = await registration;
  // The worker started, its clock moved on, then woken.
  await cdp.send('ServiceWorker.startWorker', { scopeURL });
  const target = await browser.waitForTarget(
    (t) => t.type() === 'service_worker' && t.url().startsWith(origin), { timeout: 20000 });
  const worker = await target.worker();
  await worker.evaluate(clockOn, shift);
  const before = await worker.evaluate(() => self.reminderWakes.length);
  await cdp.send('ServiceWorker.dispatchPeriodicSyncEvent', { origin, registrationId, tag: TAG });
  // Every wake's work done, ours among them (the browser may have woken it by itself too).
  const settled = () => worker.evaluate((n) => self.reminderWakes.length > n &&
                                        self.reminderWakes.every((w) => w.done), before);
  for (let i = 0; i < 200 && !(await settled()); i++) {
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  const seen = await worker.evaluate(async () => ({
    wakes: self.reminderWakes,
    list: (await self.registration.getNotifications())
      .map((n) => ({ title: n.title, body: n.body, data: n.data, tag: n.tag })),
  }));
  const pagesOfTheApp = (await browser.pages()).filter((p) => p.url().startsWith(origin));
  await blank.close();
  return { ...seen, pagesOfTheApp: pagesOfTheApp.length };
}

// The .ics read by python3-icalendar: its start in UTC, title, description, alarms.
function readIcs(file) {
  const script = `
import datetime, json, sys, icalendar
cal = icalendar.Calendar.from_ical(open(sys.argv[1], 'rb').read())
out = []
for e in cal.walk('VEVENT'):
    out.append({'start': e.decoded('DTSTART').astimezone(datetime.timezone.utc).isoformat(),
                'summary': str(e['SUMMARY']), 'description': str(e['DESCRIPTION']),
                'uid': str(e['UID']),
                'alarms': [{'action': str(a['ACTION']), 'description': str(a['DESCRIPTION']),
                            'trigger': a.decoded('TRIGGER').total_seconds()}
                           for a in e.walk('VALARM')]})
print(json.dumps(out))`;
  const run = spawnSync('/usr/bin/python3', ['-c', script, file], { encoding: 'utf8' });
  assert.strictEqual(run.status, 0, run.stderr);
  return JSON.parse(run.stdout);
}

// The UTC instant, as ISO text, of a date-time value read as wall-clock time in ZONE.
function utcOfLocal(fireTime) {
  const script = `
import datetime, sys, zoneinfo
local = datetime.datetime(1899, 12, 30) + datetime.timedelta(days=float(sys.argv[1]))
local = local.replace(microsecond=0, tzinfo=zoneinfo.ZoneInfo(sys.argv[2]))
print(local.astimezone(datetime.timezone.utc).isoformat())`;
  const run = spawnSync('/usr/bin/python3', ['-c', script, String(fireTime), ZONE],
                        { encoding: 'utf8' });
  assert.strictEqual(run.status, 0, run.stderr);
  return run.stdout.trim();
}

describe('reminders with the app closed', () => {
  let server;
  let origin;
  const browsers = [];
  const dirs = [];
  const runs = {};

  // A day trained on a fresh profile (the switch turned off first when `off`), the browser
  // closed, started again two days on, the worker woken; then the app opened once more.
  async function dayThenWake(off) {
    const profile = freshDir(off ? 'remind-off' : 'remind-on');
    const downloads = freshDir('remind-downloads');
    dirs.push(profile, downloads);
    let browser = await launch(profile);
    browsers.push(browser);
    await grant(browser, origin);
    const first = await openApp(browser, origin);
    const out = { problems: first.problems };
    await first.page.waitForFunction(() => navigator.serviceWorker.controller !== null,
                                     { timeout: 20000 });
    await openDialog(first.page);
    out.before = await dialogSays(first.page);
    if (off) {
      const views = await first.page.evaluate(() => VantorPage.reminderViews);
      await first.page.click('#reminders-switch');
      await first.page.waitForFunction((n) => VantorPage.reminderViews > n, {}, views);
      out.switchedOff = await first.page.$eval('#reminders-switch', (b) => !b.checked);
      out.offSays = (await dialogSays(first.page)).reach;
    }
    await first.page.keyboard.press('Escape');
    await trainADay(first.app);
    out.pending = await pendingReminders(first.page);
    out.tags = await first.page.evaluate(async () =>
      (await navigator.serviceWorker.ready).periodicSync.getTags());
    if (!off) {
      const cdp = await first.page.createCDPSession();
      await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await openDialog(first.page);
      out.after = await dialogSays(first.page);
      await first.page.click('#add-to-calendar');
      await first.page.waitForFunction(() => /calendar/.test(
        document.getElementById('data-said').textContent), { timeout: 10000 });
      out.said = await first.page.$eval('#data-said', (p) => p.textContent);
      const file = path.join(downloads, 'vantor-chest-workout-reminder.ics');
      for (let i = 0; i < 100 && !fs.existsSync(file); i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
      out.events = readIcs(file);
    }
    for (const page of await browser.pages()) await page.close();
    await browser.close();

    browser = await launch(profile);
    browsers.push(browser);
    await grant(browser, origin);
    out.woken = await wakeWorker(browser, origin, TWO_DAYS_MS);
    const again = await openApp(browser, origin, TWO_DAYS_MS);
    // The app's look at what fell due: claimed by the worker already, so not shown again.
    if (!off) {
      for (let i = 0; i < 100 && !again.logged.some((l) => /was shown already/.test(l)); i++) {
        await new Promise((resolve) => setTimeout(resolve, 100));
      }
    } else {
      await again.app.waitFrames(30);
    }
    out.shownByTheApp = await again.page.evaluate(() => window.__shown);
    out.logged = again.logged;
    out.pendingAfter = await pendingReminders(again.page);
    out.problems.push(...again.problems);
    await browser.close();
    return out;
  }

  before(async () => {
    server = await serve(DIST, 0);
    origin = 'http://127.0.0.1:' + server.address().port;
    runs.on = dayThenWake(false);
    runs.off = dayThenWake(true);
    for (const run of Object.values(runs)) run.catch(() => {});
  });

  after(async () => {
    for (const browser of browsers) await browser.close().catch(() => {});
    for (const dir of dirs) fs.rmSync(dir, { recursive: true, force: true });
    if (server) {
      server.closeAllConnections();
      server.close();
    }
  });

  it('adds the next reminder to a calendar, on the minute', async () => {
    const r = await runs.on;
    assert.deepStrictEqual(r.problems, []);
    assert.deepStrictEqual([r.before.button, r.before.disabled],
                           ['Add to calendar: no reminder yet', 'true']);
    assert.strictEqual(r.pending.length, 1);
    const reminder = r.pending[0];
    assert.strictEqual(r.after.disabled, 'false');
    assert.match(r.after.next, /^Your next reminder: \w+day \d+ \w+ at \d\d:\d\d\.$/);
    assert.match(r.said, /saved as vantor-chest-workout-reminder\.ics/);
    assert.strictEqual(r.events.length, 1);
    const [event] = r.events;
    assert.strictEqual(event.start, utcOfLocal(reminder.fireTime));
    assert.strictEqual(event.summary, 'Time to Workout!');
    assert.strictEqual(event.description, reminder.message);
    assert.deepStrictEqual(event.alarms, [{ action: 'DISPLAY', trigger: 0,
                                            description: 'Time to Workout!\n' + reminder.message }]);
  });

  it('says that reminders come with the app closed, where the browser wakes it', async () => {
    const r = await runs.on;
    assert.deepStrictEqual(r.tags, [TAG]);
    assert.match(r.after.reach, /shown even when the app is closed, about once a day at the browser/);
  });

  it('shows the reminder from the worker with every page closed, once', async () => {
    const r = await runs.on;
    const reminder = r.pending[0];
    assert.strictEqual(r.woken.pagesOfTheApp, 0, 'no page of the app was open');
    assert.deepStrictEqual(r.woken.list, [{ title: 'Time to Workout!', body: reminder.message,
                                            data: 'daily_reward', tag: 'vantor-reminder' }]);
    assert.deepStrictEqual(r.woken.wakes.map((w) => w.error), r.woken.wakes.map(() => null));
    assert.strictEqual(r.woken.wakes.reduce((n, w) => n + w.shown, 0), 1, 'shown by one wake');
    assert.deepStrictEqual(r.shownByTheApp, [], 'the app opened afterwards shows it no second time');
    assert.ok(r.logged.some((l) => l.includes('reminder ' + reminder.id + ' was shown already')),
              r.logged.join('\n'));
    assert.deepStrictEqual(r.pendingAfter, [], 'and takes it out of the data folder');
  });

  it('shows nothing with the switch off', async () => {
    const r = await runs.off;
    assert.deepStrictEqual(r.problems, []);
    assert.ok(r.switchedOff);
    assert.match(r.offSays, /^Reminders are off: none is shown/);
    assert.strictEqual(r.pending.length, 1, 'still scheduled');
    assert.deepStrictEqual(r.woken.list, []);
    assert.deepStrictEqual(r.woken.wakes.map((w) => [w.error, w.shown]),
                           r.woken.wakes.map(() => [null, 0]));
    assert.deepStrictEqual(r.shownByTheApp, []);
    assert.deepStrictEqual(r.pendingAfter, [], 'dropped, not kept for later');
  });
});
