// The app for people who do not see the screen or use no pointer, in Debian's chromium: a whole
// first training day by keyboard alone, and again by the accessibility tree's button names
// alone; taps and double taps over every band whose press opens an overlay, none of which
// answers it; the number field's typed texts; axe-core on every screen and dialog; and
// Lighthouse's accessibility score.
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, freshDir, launchArgs, PHONE, AppPage } = require('./support');

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const APP = 'Vantor Chest Workout';
const titled = (screen) => (screen === 'Main Menu' ? APP : screen + ' \u2014 ' + APP);

// A browser with a page of its own on a fresh profile, serving dist/.
async function open(viewport) {
  const server = await serve(DIST, 0);
  const origin = 'http://127.0.0.1:' + server.address().port;
  const browser = await puppeteer.launch(launchArgs(freshDir('access')));
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.setBypassCSP(true);  // axe-core is put into the page as a script of its own
  await page.setViewport(viewport);
  const app = new AppPage(page);
  await page.goto(origin + '/', { waitUntil: 'load' });
  await app.ready();
  const close = async () => {
    await browser.close();
    server.closeAllConnections();
    server.close();
  };
  return { server, origin, browser, page, app, problems, close };
}

// The same, with the house advert of the start closed by Escape.
async function openPastAdvert(viewport) {
  const s = await open(viewport);
  await s.app.dialogOpen('interstitial');
  await s.page.keyboard.press('Escape');
  await s.page.waitForFunction(() => !document.getElementById('interstitial').open);
  return s;
}

async function axe(page, where) {
  const loaded = await page.evaluate(() => typeof window.axe !== 'undefined');
  if (!loaded) await page.addScriptTag({ content: AXE });
  const violations = await page.evaluate(async () => {
    const r = await window.axe.run(document);
    return r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target.join(' ')).join(', '));
  });
  assert.deepStrictEqual(violations, [], 'axe-core on ' + where);
}

const title = (page) => page.evaluate(() => document.title);

async function awaitTitle(page, want) {
  await page.waitForFunction((t) => document.title === t, { timeout: 20000 }, want);
}

// Presses until the document's title says `want`: a press within a screen's arming delay only
// clicks, and another on the next screen finds nothing focused (the focus is on its heading).
async function until(page, want, pressOnce) {
  for (let i = 0; i < 100; i++) {
    await pressOnce();
    for (let k = 0; k < 10; k++) {
      if ((await title(page)) === want) return;
      await new Promise((r) => setTimeout(r, 50));
    }
  }
  assert.fail('never reached "' + want + '"; the page says "' + (await title(page)) + '"');
}

// The first day's steps: on the screen titled so, the button to press (and, by keyboard, the
// keys that focus it from the screen's heading), and the screen it leads to.
const DAY = [
  ['Main Menu', 'Training', ['Tab'], 'Training'],
  ['Training', 'Start Today', ['Tab'], 'Set'],
  ['Set', 'Done', ['Tab', 'Tab'], 'Rest'],
  ['Rest', 'Continue', ['Tab'], 'Set'],
  ['Set', 'Done', ['Tab', 'ArrowRight'], 'Rest'],
  ['Rest', 'Continue', ['Tab'], 'Set'],
  ['Set', 'Done', ['Tab', 'Tab'], 'Feedback'],
  ['Feedback', 'Just Right', ['Tab', 'Tab', 'Shift+Tab', 'ArrowDown'], 'Done for Today'],
  ['Done for Today', 'Continue', ['Tab', 'Tab'], 'Record'],
  ['Record', 'Continue', ['Tab', 'End'], 'Main Menu'],
];

async function keys(page, list) {
  for (const k of list) {
    if (k === 'Shift+Tab') {
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
    } else {
      await page.keyboard.press(k);
    }
  }
}

describe('a first training day by keyboard alone', () => {
  let s;
  before(async () => { s = await open({ width: 450, height: 800 }); });
  after(async () => { if (s) await s.close(); });

  it('trains the day with Tab, the arrows, Enter and Escape, every screen and dialog clean', async () => {
    const { page, app } = s;
    assert.strictEqual(await title(page), APP);
    // The picture is hidden from the tree; the words and buttons over it are not.
    assert.strictEqual(await page.$eval('#screen', (c) => c.getAttribute('aria-hidden')), 'true');
    await axe(page, 'the main menu');
    await app.dialogOpen('interstitial');
    await axe(page, 'the house advert');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !document.getElementById('interstitial').open);

    for (const [screen, button, focusKeys, next] of DAY) {
      await awaitTitle(page, titled(screen));
      // A new screen has its heading focused and no button, ringed where the canvas draws the
      // title, for the focus came by keyboard; the keys focus the button.
      await page.waitForFunction(() => document.activeElement.id === 'access-title');
      assert.ok(await page.evaluate(() => document.activeElement.matches(':focus-visible') &&
                getComputedStyle(document.activeElement).outlineStyle === 'solid'),
                'a ringed heading on ' + screen);
      await keys(page, focusKeys);
      const focused = await page.evaluate(() => document.activeElement.textContent);
      assert.strictEqual(focused, button, 'on ' + screen);
      const ring = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.strictEqual(ring, 'solid', 'a visible focus on ' + button);
      if (screen === 'Main Menu') {
        // The fitness test: typed by keys into the dialog, which comes with the overview.
        await until(page, titled('Training'), () => page.keyboard.press('Enter'));
        await app.dialogOpen('number-dialog');
        await axe(page, 'the number dialog');
        await page.keyboard.type('-');
        await page.keyboard.press('Enter');  // "-" alone is no number: refused, with the hint
        assert.strictEqual(await page.$eval('#number-hint', (p) => p.hidden), false);
        await axe(page, 'the number dialog with its hint');
        // The dialog's focus ring against the white card and against the focused button.
        await page.keyboard.press('Tab');
        const ring = await page.evaluate(() => {
          const rgb = (c) => c.match(/\d+(\.\d+)?/g).slice(0, 3).map(Number);
          const lum = (c) => {
            const [r, g, b] = rgb(c).map((v) => {
              const s = v / 255;
              return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
            });
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
          };
          const ratio = (a, b) => (Math.max(lum(a), lum(b)) + 0.05) / (Math.min(lum(a), lum(b)) + 0.05);
          const focused = document.activeElement;
          const style = getComputedStyle(focused);
          const card = getComputedStyle(focused.closest('.card')).backgroundColor;
          return { id: focused.id, card: ratio(style.outlineColor, card),
                   button: ratio(style.outlineColor, style.backgroundColor) };
        });
        assert.strictEqual(ring.id, 'number-plus');
        assert.ok(ring.card >= 3 && ring.button >= 3, JSON.stringify(ring));
        await page.keyboard.down('Shift');
        await page.keyboard.press('Tab');
        await page.keyboard.up('Shift');
        await page.keyboard.press('Backspace');
        await page.keyboard.type('12');
        await page.keyboard.press('Enter');
        await page.waitForFunction(() => !document.getElementById('number-dialog').open);
        await page.waitForFunction(() => document.activeElement.id === 'access-title');
        continue;
      }
      await until(page, titled(next), () => page.keyboard.press('Enter'));
      await app.waitFrames(16);
      await axe(page, 'the ' + next + ' screen');
      if (next === 'Done for Today') {
        await page.waitForFunction(() => /done for today/i.test(
          document.getElementById('access-live').textContent));
      }
      if (screen === 'Rest') {
        await page.waitForFunction(() => /^The rest is over\. /.test(
          document.getElementById('access-live').textContent));
      }
    }
    const save = await app.saveFile();
    assert.match(save, /^Total=15$/m);  // 12 places at 112: 6, 6 and 3
    assert.match(save, /^Day=1$/m);
    assert.deepStrictEqual(s.problems, []);
  });
});

describe('a first training day by screen-reader names alone', () => {
  let s;
  before(async () => { s = await open(PHONE); });
  after(async () => { if (s) await s.close(); });

  // The accessibility tree's text and buttons, as a screen reader gets them.
  async function tree(page) {
    const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
    const out = { texts: [], buttons: [], images: [] };
    const walk = (n) => {
      if (n.role === 'StaticText' || n.role === 'heading') out.texts.push(n.name);
      if (n.role === 'button') out.buttons.push(n.name);
      if (n.role === 'img' || n.role === 'image') out.images.push(n.name);
      for (const c of n.children || []) walk(c);
    };
    walk(snapshot);
    return out;
  }

  async function activate(page, name) {
    // The assistive tool's action: a click on the element, with no pointer behind it.
    const handle = await page.$(`aria/${name}[role="button"]`);
    assert.ok(handle, 'a button named "' + name + '"');
    await handle.evaluate((b) => b.click());
    await handle.dispose();
  }

  it('finds each button by its name and reads the screens as text', async () => {
    const { page, app } = s;
    await app.dialogOpen('interstitial');
    await activate(page, 'Close advert');
    await page.waitForFunction(() => !document.getElementById('interstitial').open);
    let t = await tree(page);
    assert.deepStrictEqual(t.images, [], 'the canvas is no image in the tree');
    assert.ok(t.texts.includes('Main Menu') && t.texts.includes(APP));
    for (const name of ['Training', 'Full Version', 'Record', 'More Apps', 'Settings',
                        'Vantor on Facebook']) {
      assert.ok(t.buttons.includes(name), name);
    }
    for (const [screen, button, , next] of DAY) {
      await awaitTitle(page, titled(screen));
      if (screen === 'Main Menu') {
        await until(page, titled('Training'), () => activate(page, button));
        await app.dialogOpen('number-dialog');
        await page.$eval('#number-input', (i) => { i.value = '12'; });
        await activate(page, 'OK');
        await page.waitForFunction(() => !document.getElementById('number-dialog').open);
        t = await tree(page);
        assert.ok(t.texts.includes('Progress of Level 1'), t.texts.join('|'));
        continue;
      }
      await until(page, titled(next), () => activate(page, button));
      if (next === 'Rest') {
        t = await tree(page);
        assert.ok(t.texts.includes('Now Rest For') && t.texts.includes('Seconds'));
      }
    }
    const save = await app.saveFile();
    assert.match(save, /^Total=15$/m);
    assert.deepStrictEqual(s.problems, []);
  });
});

describe('one tap is one press', () => {
  let s;
  before(async () => { s = await openPastAdvert(PHONE); });
  after(async () => { if (s) await s.close(); });

  const grid = (y0, y1, xs = [40, 180, 320, 460, 600]) => {
    const out = [];
    for (const y of [y0 + 5, (y0 + y1) / 2, y1 - 5]) for (const x of xs) out.push([x, y]);
    return out;
  };
  const tapOnce = (app, x, y) => app.tap(x, y);
  const tapTwice = async (app, x, y) => {
    await app.tap(x, y);
    await app.tap(x, y);
  };
  const anyOpen = (page) => page.evaluate(() => document.querySelector('dialog[open]') !== null);
  async function closeAll(page, app) {
    while (await anyOpen(page)) {
      await page.keyboard.press('Escape');
      await app.waitFrames(3);
    }
  }

  for (const [kind, taps] of [['tap', tapOnce], ['double tap', tapTwice]]) {
    it(`a ${kind} on Training at a first start leaves the fitness test unanswered`, async () => {
      const { page, app } = s;
      for (const [x, y] of grid(600, 675)) {
        await awaitTitle(page, APP);
        await app.waitFrames(16);
        await taps(app, x, y);
        await app.dialogOpen('number-dialog');
        await app.waitFrames(10);
        assert.ok(await page.$eval('#number-dialog', (d) => d.open), `answered at ${x}, ${y}`);
        assert.strictEqual(await page.$eval('#number-input', (i) => i.value), '10');
        await closeAll(page, app);  // cancelled: asked again next time
        await awaitTitle(page, titled('Training'));
        await app.waitFrames(16);
        await app.tap(320, 850);  // Main Menu
      }
      assert.strictEqual(await app.saveFile(), null);  // never placed
    });
  }

  for (const [kind, taps] of [['tap', tapOnce], ['double tap', tapTwice]]) {
    it(`a ${kind} on Reset Everything leaves the confirmation unanswered`, async () => {
      const { page, app } = s;
      for (const [x, y] of grid(700, 800)) {
        await awaitTitle(page, APP);
        await app.waitFrames(16);
        await app.tap(320, 857);  // Settings
        await awaitTitle(page, titled('Settings'));
        await app.waitFrames(2);
        await taps(app, x, y);
        await awaitTitle(page, titled('Reset Everything'));
        await app.waitFrames(20);
        assert.strictEqual(await title(page), titled('Reset Everything'), `answered at ${x}, ${y}`);
        await app.tap(320, 850);  // Main Menu
      }
    });
  }

  for (const [kind, taps] of [['tap', tapOnce], ['double tap', tapTwice]]) {
    it(`a ${kind} on Share on Facebook leaves the consent card unanswered`, async () => {
      const { page, app } = s;
      await awaitTitle(page, APP);
      await app.waitFrames(16);
      await app.tap(320, 780);  // Record
      await awaitTitle(page, titled('Record'));
      for (const [x, y] of grid(700, 800)) {
        await app.waitFrames(16);
        await taps(app, x, y);
        await app.dialogOpen('consent-dialog');
        await app.waitFrames(10);
        assert.ok(await page.$eval('#consent-dialog', (d) => d.open), `answered at ${x}, ${y}`);
        await axe(page, 'the consent card');
        await closeAll(page, app);
      }
      const outbox = await page.evaluate(() => {
        try { return FS.readFile('/data/outbox.jsonl', { encoding: 'utf8' }); } catch (e) { return ''; }
      });
      assert.strictEqual(outbox, '');
      await app.tap(320, 850);  // Continue: the main menu
    });
  }
});

describe('the number field in the page', () => {
  let s;
  before(async () => { s = await openPastAdvert(PHONE); });
  after(async () => { if (s) await s.close(); });

  // The window's table: typed into the emptied field, then Enter; the answer or the hint, and
  // the code the fitness test places at.
  it('takes each typed text of the table as the window does', async () => {
    const { page, app } = s;
    const table = fs.readFileSync(path.join(__dirname, '..', 'data', 'number_field.tsv'), 'utf8')
      .split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split('\t'));
    for (const [typed, answer, code] of table) {
      await awaitTitle(page, APP);
      await app.waitFrames(16);
      await app.tap(320, 637);
      await app.dialogOpen('number-dialog');
      await page.keyboard.press('Backspace');
      await page.keyboard.type(typed);
      await page.keyboard.press('Enter');
      await app.waitFrames(3);
      if (answer === 'refused') {
        assert.ok(await page.$eval('#number-dialog', (d) => d.open), JSON.stringify(typed));
        assert.strictEqual(await page.$eval('#number-input', (i) => i.value), typed);
        assert.strictEqual(await page.$eval('#number-hint', (p) => p.hidden), false);
        await page.keyboard.press('Escape');
      } else {
        await page.waitForFunction(() => !document.getElementById('number-dialog').open);
        await app.waitFrames(3);
        const save = await app.saveFile();
        assert.match(save, new RegExp('^Progress=' + code + '$', 'm'), JSON.stringify(typed));
        // Placed: back to a first start for the next text.
        await page.evaluate(() => {
          FS.unlink('/data/savedata.ini');
        });
      }
      await app.waitFrames(16);
      await app.tap(320, 850);  // Main Menu
    }
  });
});

describe('pinch-zoom', () => {
  let s;
  before(async () => { s = await openPastAdvert(PHONE); });
  after(async () => { if (s) await s.close(); });

  it('is allowed, leaves the screen where it lies and presses where the finger is', async () => {
    const { page, app } = s;
    const viewport = await page.$eval('meta[name=viewport]', (m) => m.content);
    assert.doesNotMatch(viewport, /user-scalable=no|maximum-scale/);
    assert.strictEqual(await page.$eval('#screen', (c) => getComputedStyle(c).touchAction),
                       'manipulation');
    const before = await page.evaluate(() => JSON.stringify(VantorPage.place));
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 2.5 });
    await page.waitForFunction(() => window.visualViewport.scale > 2);
    await app.waitFrames(16);
    assert.strictEqual(await page.evaluate(() => JSON.stringify(VantorPage.place)), before);
    // Training's left end, far off the band's middle: the press lands on it all the same.
    await app.tap(60, 650);
    await app.dialogOpen('number-dialog');
    await page.keyboard.press('Escape');
    await cdp.send('Emulation.setPageScaleFactor', { pageScaleFactor: 1 });
  });
});

describe('Lighthouse', () => {
  it('scores the page 100 for accessibility', async () => {
    const server = await serve(DIST, 0);
    const origin = 'http://127.0.0.1:' + server.address().port;
    const args = launchArgs(freshDir('lighthouse'));
    args.args.push('--remote-debugging-port=0');
    const browser = await puppeteer.launch(args);
    try {
      const port = Number(new URL(browser.wsEndpoint()).port);
      const { default: lighthouse } = await import('lighthouse');
      const result = await lighthouse(origin + '/', {
        port, output: 'json', logLevel: 'error', onlyCategories: ['accessibility'],
      });
      const category = result.lhr.categories.accessibility;
      const failing = category.auditRefs
        .map((r) => result.lhr.audits[r.id])
        .filter((a) => a.score !== null && a.score < 1)
        .map((a) => a.id);
      assert.deepStrictEqual(failing, []);
      assert.strictEqual(category.score, 1);
    } finally {
      await browser.close();
      server.closeAllConnections();
      server.close();
    }
  });
});

describe('the page for screen readers and weak eyes', () => {
  // The accessibility tree's buttons by name, as a screen reader gets them.
  async function buttonsInTree(page) {
    const snapshot = await page.accessibility.snapshot({ interestingOnly: true });
    const out = [];
    const walk = (n) => {
      if (n.role === 'button' || n.role === 'radio') out.push(n.name);
      for (const c of n.children || []) walk(c);
    };
    walk(snapshot);
    return out;
  }

  it('leaves the screen out of reach under the advert, and Your data first in the tab order', async () => {
    const s = await open({ width: 1280, height: 800 });
    try {
      const { page } = s;
      await s.app.dialogOpen('interstitial');
      let buttons = await buttonsInTree(page);
      assert.ok(buttons.includes('Close advert'), buttons.join('|'));
      for (const name of ['Training', 'Settings', 'Your data']) assert.ok(!buttons.includes(name), name);
      assert.ok(await page.$eval('#access', (m) => m.inert));
      await page.keyboard.press('Escape');
      await page.waitForFunction(() => !document.getElementById('interstitial').open);
      await page.waitForFunction(() => document.activeElement.id === 'access-title');
      buttons = await buttonsInTree(page);
      assert.ok(buttons.includes('Training') && !(await page.$eval('#access', (m) => m.inert)));
      // Drawn beside the screen at its top, the page's own buttons come before the screen's.
      assert.ok(buttons.indexOf('Your data') < buttons.indexOf('Training'), buttons.join('|'));
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.match(await page.evaluate(() => document.activeElement.id), /^your-/);
    } finally {
      await s.close();
    }
  });

  it('says each announcement once and empties the live region, and names the choices with their state', async () => {
    const s = await openPastAdvert(PHONE);
    try {
      const { page, app } = s;
      const live = () => page.$eval('#access-live', (l) => l.textContent);
      await app.placeByFitnessTest(12);
      await app.press(320, 750);  // Start Today: the first set's words are said
      await page.waitForFunction(() => /^Set 1 of 3: regular push-ups/.test(
        document.getElementById('access-live').textContent));
      await page.waitForFunction(() => document.getElementById('access-live').textContent === '',
                                 { timeout: 10000 });
      // The buttons' states at each change of the layer, whatever the pace of the check.
      await page.evaluate(() => {
        window.armings = [];
        new MutationObserver(() => window.armings.push(Array.from(
          document.querySelectorAll('#access-items button'), (b) => b.getAttribute('aria-disabled'))))
          .observe(document.getElementById('access-items'),
                   { subtree: true, childList: true, attributes: true });
      });
      await app.tap(320, 750);  // Tutorial: a new screen, nothing of the set's still readable
      await app.waitFrames(3);
      assert.strictEqual(await live(), '');
      await app.waitFrames(20);
      // Its page turn does not act while it arms, and says so (Done, back to the set, acts at
      // once); armed, it does.
      const armings = await page.evaluate(() => window.armings);
      assert.deepStrictEqual([armings[0], armings[armings.length - 1]],
                             [['true', null], [null, null]]);
      await app.tap(320, 850);  // Done: back to the set
      await app.waitFrames(20);
      await app.tap(320, 850);  // Done: the rest, its seconds said as they come
      await app.waitFrames(3);
      assert.strictEqual(await live(), '');

      const t = await openPastAdvert(PHONE);
      try {
        await t.app.press(320, 857);  // Settings
        const choices = await t.page.$$eval('#access-items [role=radio]', (rs) => rs.map(
          (r) => r.textContent + '=' + r.getAttribute('aria-checked')));
        assert.deepStrictEqual(choices, ['Difficulty: Easy=true', 'Difficulty: Normal=false',
          'Difficulty: Hard=false', 'Level 1=true', 'Level 2=false', 'Level 3=false',
          'Level 4=false', 'Level 5=false', 'Level 6=false', 'Level 7=false', 'Level 8=false']);
        // Each row's label is read right before its choices.
        const order = await t.page.$$eval('#access-items > *', (els) => els.map((e) => e.textContent));
        assert.strictEqual(order[order.indexOf('Adjust Level') + 1], 'Level 1');
        assert.strictEqual(order[order.indexOf('Adjust Difficulty') + 1], 'Difficulty: Easy');
      } finally {
        await t.close();
      }
    } finally {
      await s.close();
    }
  });

  // The browser's zoom at z on a 1280 x 800 window: a viewport of 1280/z x 800/z CSS pixels, z
  // device pixels each.
  it('grows with the browser\'s zoom until it fills the width, then scrolls vertically', async () => {
    // A touch screen from the start: a viewport that changes it reloads the page.
    const s = await open({ width: 1280, height: 800, hasTouch: true });
    try {
      const { page, app } = s;
      const drawn = {};
      for (const z of [1, 2, 4]) {
        await page.setViewport({ width: 1280 / z, height: 800 / z, deviceScaleFactor: z,
                                 hasTouch: true });
        await app.waitFrames(3);
        drawn[z] = await page.evaluate(() => ({
          device: VantorPage.place.scale * devicePixelRatio,  // device pixels a screen unit
          wide: VantorPage.place.left + 640 * VantorPage.place.scale,
          body: document.body.clientWidth,
          scrollsDown: document.documentElement.scrollHeight > innerHeight,
          scrollsAcross: document.documentElement.scrollWidth > document.documentElement.clientWidth,
        }));
        assert.ok(drawn[z].wide <= drawn[z].body + 0.5, JSON.stringify(drawn[z]));
        assert.strictEqual(drawn[z].scrollsAcross, false, 'at ' + z * 100 + ' %');
      }
      assert.ok(drawn[2].device >= 1.8 * drawn[1].device, JSON.stringify(drawn));
      assert.ok(drawn[4].device > drawn[2].device && drawn[4].wide >= drawn[4].body - 1,
                JSON.stringify(drawn[4]));
      assert.ok(drawn[2].scrollsDown && !drawn[1].scrollsDown, JSON.stringify(drawn));
      // Scrolled down, a tap still lands where the finger is: Settings opens.
      await page.keyboard.press('Escape');  // the advert of the start
      await page.waitForFunction(() => !document.getElementById('interstitial').open);
      await page.setViewport({ width: 640, height: 400, deviceScaleFactor: 2, hasTouch: true });
      await app.waitFrames(16);
      await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
      assert.ok(await page.evaluate(() => window.scrollY > 0));
      await app.tap(320, 857);
      await awaitTitle(page, titled('Settings'));
    } finally {
      await s.close();
    }
  });
});
