// The progress view in Debian's chromium: opened from its button by keyboard, touch and mouse and
// from the data dialog; its calendar paged by keyboard back to the first training day; every
// square and bar with its words in the tables screen readers read; axe-core in the light and the
// dark look; the colours apart for red-green colour blindness; reflowing at 200 % zoom; its
// model made once per change of the save file; and the window's view of the same file saying the
// same, with a picture of each side by side for a person (build/web/screenshots).
'use strict';
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../web/serve.js');
const { DIST, NATIVE, WEB, freshDir, launchArgs, run, PHONE, AppPage } = require('./support');
const { progressSave } = require('./progress_history');

const AXE = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');
const SHOTS = process.env.VANTOR_SHOTS || path.join(WEB, 'screenshots');

async function open(viewport, colourScheme = 'light') {
  const server = await serve(DIST, 0);
  const origin = 'http://127.0.0.1:' + server.address().port;
  const browser = await puppeteer.launch(launchArgs(freshDir('progress')));
  const page = await browser.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (/Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
  });
  await page.setBypassCSP(true);  // axe-core is put into the page as a script of its own
  await page.setViewport(viewport);
  await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: colourScheme }]);
  await page.goto(origin + '/', { waitUntil: 'load' });
  const app = new AppPage(page);
  await app.ready();
  await app.closeInterstitial();
  const close = async () => {
    await browser.close();
    server.closeAllConnections();
    server.close();
  };
  return { page, app, problems, close };
}

// Puts the save file of `history` in the running app's data folder.
async function putSave(page, text) {
  await page.evaluate((t) => FS.writeFile('/data/savedata.ini', t), text);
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

const isOpen = (page) => page.evaluate(() => document.getElementById('progress-dialog').open);
const focusedId = (page) => page.evaluate(() => document.activeElement && document.activeElement.id);
const pageWords = (page) => page.$eval('#progress-page-words', (p) => p.textContent);

async function tabTo(page, id) {
  for (let i = 0; i < 30; i++) {
    if ((await focusedId(page)) === id) return;
    await page.keyboard.press('Tab');
  }
  assert.fail('cannot tab to ' + id);
}

// What the dialog says to a screen reader: the figures, the lines of where the person stands,
// the calendar's cells and the chart's bars, read from the page's own text.
function said(page) {
  return page.evaluate(() => {
    const texts = (sel) => [...document.querySelectorAll(sel)].map((e) => e.textContent);
    return {
      figures: [...document.querySelectorAll('#progress-figures tr')]
        .map((r) => r.cells[0].textContent + ': ' + r.cells[1].textContent),
      standing: texts('#progress-standing li'),
      cells: texts('#progress-calendar-table td'),
      bars: texts('#progress-chart-table td'),
      squares: document.querySelectorAll('#progress-calendar rect').length,
      barShapes: document.querySelectorAll('#progress-chart .progress-bar').length,
      undated: texts('#progress-undated li'),
    };
  });
}

describe('the progress view', () => {
  let s;
  before(async () => {
    s = await open({ width: 1000, height: 900 });
    await putSave(s.page, progressSave(new Date()));
  });
  after(async () => { if (s) await s.close(); });

  it('opens by keyboard, says every square and bar in words, and closes back to its button',
     async () => {
       const { page } = s;
       await tabTo(page, 'your-progress');
       await page.keyboard.press('Enter');
       await page.waitForFunction(() => document.getElementById('progress-dialog').open);
       assert.strictEqual(await page.evaluate(() => {
         const d = document.getElementById('progress-dialog');
         return document.getElementById(d.getAttribute('aria-labelledby')).textContent;
       }), 'Your progress');
       assert.strictEqual(await focusedId(page), 'progress-close');
       const v = await said(page);
       assert.strictEqual(v.figures.length, 8);
       assert.match(v.figures[0], /^Push-ups in all: \d+$/);
       assert.match(v.figures[7], /^Without a date: 2 training days$/);
       assert.strictEqual(v.standing[0], 'Level 3, day 2 of 3, Normal');
       // 16 weeks of 7 squares, each said in words; a bar of the chart for each word said.
       assert.strictEqual(v.cells.length, 112);
       for (const c of v.cells) assert.match(c, /^\w+day \d+ \w+ \d{4}: /);
       assert.ok(v.squares >= 112);
       assert.strictEqual(v.barShapes, v.bars.length);
       assert.ok(v.bars.length > 0);
       assert.deepStrictEqual(v.undated, ['Training day 1: 40 push-ups, no date',
                                          'Training day 2: 35 push-ups, its date reads "31/2/2024"']);
       await axe(page, 'the progress view');
       await page.keyboard.press('Escape');
       assert.strictEqual(await isOpen(page), false);
       assert.strictEqual(await focusedId(page), 'your-progress');
     });

  it('pages the calendar back to the first training day and forward again', async () => {
    const { page } = s;
    await page.click('#your-progress');
    await page.waitForFunction(() => document.getElementById('progress-dialog').open);
    const newest = await pageWords(page);
    assert.strictEqual(await page.$eval('#progress-later', (b) => b.disabled), true);
    await tabTo(page, 'progress-earlier');
    const seen = [newest];
    while (!(await page.$eval('#progress-earlier', (b) => b.disabled))) {
      await page.keyboard.press('Enter');
      seen.push(await pageWords(page));
      assert.ok(seen.length < 10, 'the pages never end');
    }
    // The history begins 300 days ago: three pages of 16 weeks.
    assert.strictEqual(new Set(seen).size, 3);
    const first = await said(page);
    assert.ok(first.cells.some((c) => /: \d+ push-ups/.test(c)), 'the first page shows training');
    // The focus stayed in the calendar, on the way back; Page Down turns forward too.
    assert.strictEqual(await focusedId(page), 'progress-later');
    await page.keyboard.press('PageDown');
    await page.keyboard.press('PageDown');
    assert.strictEqual(await pageWords(page), newest);
    await page.keyboard.press('Escape');
  });

  it('has its button beside Your data, in the viewport and off the screen, at every size',
     async () => {
       const { page } = s;
       // A window, one just too narrow for the buttons beside the screen, phones, a phone
       // zoomed to 200 %.
       for (const [width, height] of [[1000, 900], [807, 900], [390, 844], [360, 640], [195, 422]]) {
         await page.setViewport({ width, height });
         await page.waitForFunction(() => VantorPage.place && VantorPage.place.button);
         await new Promise((r) => setTimeout(r, 100));
         const at = await page.evaluate(() => {
           const box = (id) => document.getElementById(id).getBoundingClientRect().toJSON();
           const p = VantorPage.place;
           return { progress: box('your-progress'), data: box('your-data'),
                    screen: { left: p.left, top: p.top, right: p.left + 640 * p.scale,
                              bottom: p.top + 1136 * p.scale } };
         });
         const inside = (b) => b.left >= 0 && b.top >= 0 && b.right <= width && b.bottom <= height;
         const apart = (a, b) => a.right <= b.left || b.right <= a.left || a.bottom <= b.top ||
           b.bottom <= a.top;
         const where = width + 'x' + height;
         assert.ok(inside(at.progress), where + ' ' + JSON.stringify(at.progress));
         assert.ok(apart(at.progress, at.data), where);
         assert.ok(apart(at.progress, at.screen), where);
       }
       await page.setViewport({ width: 1000, height: 900 });
     });

  it('opens from the data dialog and from a tap, and makes its model once per change',
     async () => {
       const { page, app } = s;
       const computed = () => page.evaluate(() => Module._vantor_web_progress_computed());
       await page.click('#your-data');
       await page.waitForFunction(() => document.getElementById('data-dialog').open);
       await page.click('#data-progress');
       await page.waitForFunction(() => document.getElementById('progress-dialog').open);
       const once = await computed();
       await page.keyboard.press('Escape');
       // Back in the data dialog, which still holds the focus.
       assert.strictEqual(await page.evaluate(() => document.getElementById('data-dialog').open), true);
       assert.strictEqual(await focusedId(page), 'data-progress');
       await page.keyboard.press('Escape');
       await app.tapElement('#your-progress');
       await page.waitForFunction(() => document.getElementById('progress-dialog').open);
       assert.strictEqual(await computed(), once, 'the same file, the same model');
       await page.keyboard.press('Escape');
       // Another training day in the file: the view shows it.
       await putSave(page, progressSave(new Date(), 1));
       await page.click('#your-progress');
       await page.waitForFunction(() => document.getElementById('progress-dialog').open);
       assert.strictEqual(await computed(), once + 1);
       assert.match((await said(page)).figures[1], /^Training days: 154$/);
       await page.keyboard.press('Escape');
       assert.deepStrictEqual(s.problems, []);
     });
});

// The relative luminance of a CSS colour "rgb(r, g, b)", seen as is or through a simulation of
// red-green colour blindness (Machado et al. 2009, severity 1).
const CVD = {
  none: [[1, 0, 0], [0, 1, 0], [0, 0, 1]],
  protanopia: [[0.152286, 1.052583, -0.204868], [0.114503, 0.786281, 0.099216],
               [-0.003882, -0.048116, 1.051998]],
  deuteranopia: [[0.367322, 0.860646, -0.227968], [0.280085, 0.672501, 0.047413],
                 [-0.011820, 0.042940, 0.968881]],
};
function luminance(css, seen) {
  const lin = css.match(/\d+/g).slice(0, 3).map(Number).map((v) => {
    const c = v / 255;
    return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
  });
  const m = CVD[seen];
  const rgb = m.map((row) => Math.min(1, Math.max(0, row[0] * lin[0] + row[1] * lin[1] + row[2] * lin[2])));
  return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}
const contrast = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

for (const scheme of ['light', 'dark']) {
  describe('the ' + scheme + ' look', () => {
    let s;
    before(async () => {
      s = await open({ width: 1000, height: 900 }, scheme);
      await putSave(s.page, progressSave(new Date()));
      await s.page.click('#your-progress');
      await s.page.waitForFunction(() => document.getElementById('progress-dialog').open);
    });
    after(async () => { if (s) await s.close(); });

    it('passes axe-core and keeps its steps of colour apart in red-green colour blindness',
       async () => {
         await axe(s.page, 'the progress view, ' + scheme);
         const colours = await s.page.evaluate(() => {
           const fill = (cls) => {
             const r = document.createElementNS('http://www.w3.org/2000/svg', 'rect');
             r.setAttribute('class', cls);
             document.getElementById('progress-calendar').append(r);
             const c = getComputedStyle(r);
             const out = { fill: c.fill, stroke: c.stroke };
             r.remove();
             return out;
           };
           return {
             card: getComputedStyle(document.getElementById('progress-dialog')).backgroundColor,
             steps: [0, 1, 2, 3, 4].map((n) => fill('progress-step-' + n)),
             today: fill('progress-today').stroke,
             next: fill('progress-next').stroke,
           };
         });
         for (const seen of Object.keys(CVD)) {
           const card = luminance(colours.card, seen);
           const steps = colours.steps.map((c) => luminance(c.fill, seen));
           // One step to the next is darker (light) or lighter (dark) for everyone, and far
           // enough apart to tell.
           for (let i = 1; i < steps.length; i++) {
             assert.ok(contrast(steps[i], steps[i - 1]) >= 1.5,
                       `steps ${i - 1} and ${i} for ${seen}: ${contrast(steps[i], steps[i - 1])}`);
             assert.ok(Math.abs(steps[i] - card) > Math.abs(steps[i - 1] - card),
                       `step ${i} stands out less than step ${i - 1} for ${seen}`);
           }
           // A trained square's edge, today's ring and the next day's outline stand 3:1 from
           // the card.
           for (const [what, c] of [['edge', colours.steps[1].stroke], ['today', colours.today],
                                    ['next', colours.next]]) {
             assert.ok(contrast(luminance(c, seen), card) >= 3, `${what} for ${seen}`);
           }
         }
       });
  });
}

describe('zoomed to 200 %', () => {
  let s;
  // A phone's width at twice the size: 195 CSS pixels across.
  before(async () => {
    s = await open({ ...PHONE, width: PHONE.width / 2, height: PHONE.height / 2,
                     deviceScaleFactor: PHONE.deviceScaleFactor * 2 });
    await putSave(s.page, progressSave(new Date()));
  });
  after(async () => { if (s) await s.close(); });

  it('reflows in the width with nothing cut off and every button reachable', async () => {
    const { page, app } = s;
    await app.tapElement('#your-progress');
    await page.waitForFunction(() => document.getElementById('progress-dialog').open);
    const fits = await page.evaluate(() => {
      const d = document.getElementById('progress-dialog');
      const out = [];
      for (const e of d.querySelectorAll('h2, h3, p, th, td, li, button, svg')) {
        if (e.closest('.visually-hidden')) continue;
        const r = e.getBoundingClientRect();
        if (r.width > 0 && (r.left < 0 || r.right > window.innerWidth + 0.5)) out.push(e.id || e.tagName);
      }
      return { out, scrolls: d.scrollWidth > d.clientWidth + 1 };
    });
    assert.deepStrictEqual(fits, { out: [], scrolls: false });
    await axe(page, 'the progress view at 200 %');
    for (const id of ['progress-earlier', 'progress-close']) {
      await page.$eval('#' + id, (b) => b.scrollIntoView());
      const box = await (await page.$('#' + id)).boundingBox();
      assert.ok(box && box.width > 0, id);
    }
    await page.keyboard.press('Escape');
  });
});

// The window's view of a save file on a date, as vantor-shot draws it with the window's
// renderer: its picture and what it says as its parts ("part KIND \"WORDS\"" lines).
function windowView(saveText, date, png) {
  const dir = freshDir('window-view');
  fs.writeFileSync(path.join(dir, 'savedata.ini'), saveText);
  const two = (n) => String(n).padStart(2, '0');
  const clock = date.getFullYear() + '-' + two(date.getMonth() + 1) + '-' + two(date.getDate()) +
    'T12:00:00';
  const r = run(path.join(NATIVE, 'vantor-shot'),
                ['--data-dir', dir, '--out', png, '--clock', clock, '--progress'], 'frames 20\n');
  fs.rmSync(dir, { recursive: true, force: true });
  assert.strictEqual(r.status, 0, r.stderr);
  return r.stdout.toString().split('\n').filter((l) => l.startsWith('part ')).map((l) => {
    const m = /^part (\w+) "(.*)"$/.exec(l);
    return { kind: m[1], words: m[2].replace(/\\"/g, '"').replace(/\\\\/g, '\\') };
  });
}

// The window's parts under `heading`, up to the next heading.
function section(parts, heading) {
  const start = parts.findIndex((p) => p.kind === 'heading' && p.words === heading);
  const end = parts.findIndex((p, i) => i > start && p.kind === 'heading');
  return parts.slice(start + 1, end < 0 ? parts.length : end);
}
const texts = (list) => list.filter((p) => p.kind === 'text').map((p) => p.words);
// The texts after the section's picture (what the picture holds, said in words).
const pictured = (list) => texts(list.slice(list.findIndex((p) => p.kind === 'picture') + 1));

describe('both builds side by side', () => {
  let s;
  before(async () => { s = await open({ width: 1000, height: 1300 }); });
  after(async () => { if (s) await s.close(); });

  it('say the same figures, calendar, chart and undated days, word for word', async () => {
    const { page } = s;
    const now = new Date();
    const text = progressSave(now);
    await putSave(page, text);
    await page.click('#your-progress');
    await page.waitForFunction(() => document.getElementById('progress-dialog').open);
    const browser = await said(page);
    const pageWords = await page.$eval('#progress-page-words', (p) => p.textContent);
    fs.mkdirSync(SHOTS, { recursive: true });
    const windowPng = path.join(SHOTS, 'progress-window.png');
    const parts = windowView(text, now, windowPng);

    assert.deepStrictEqual(texts(section(parts, 'Figures')), browser.figures);
    assert.deepStrictEqual(texts(section(parts, 'Where you stand')), browser.standing);
    const calendar = section(parts, 'Calendar');
    assert.strictEqual(texts(calendar)[0], pageWords);
    // Each week of the window's calendar holds the trained days the browser's cells say.
    const weeks = pictured(calendar).filter((w) => w.startsWith('Week of '));
    assert.strictEqual(weeks.length, 16);
    const trained = (list) => list.reduce((n, w) => n + (w.match(/ push-ups?\b/g) || []).length, 0);
    assert.strictEqual(trained(weeks), trained(browser.cells));
    assert.deepStrictEqual(pictured(section(parts, 'Push-ups over time')), browser.bars);
    assert.deepStrictEqual(texts(section(parts, 'Training days without a date')), browser.undated);

    // A picture of each, side by side, for a person to look at.
    const browserPng = path.join(SHOTS, 'progress-browser.png');
    await (await page.$('#progress-dialog')).screenshot({ path: browserPng });
    const both = await s.page.browser().newPage();
    await both.setViewport({ width: 1320, height: 1180 });
    const img = (file) => 'data:image/png;base64,' + fs.readFileSync(file).toString('base64');
    await both.setContent('<body style="margin:0;display:flex;gap:20px;align-items:flex-start;' +
      'background:#ccd3de"><img style="width:640px" src="' + img(windowPng) + '">' +
      '<img style="width:640px" src="' + img(browserPng) + '"></body>');
    await both.screenshot({ path: path.join(SHOTS, 'progress-side-by-side.png') });
    await both.close();
    await page.keyboard.press('Escape');
  });
});
