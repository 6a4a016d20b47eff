// The page in real Chromium: one request, no errors, the document as built, the embedded
// fonts and picture usable.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, PAGE_URL } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

for (const plugin of [false, true]) {
  test(`${plugin ? 'plug-in' : 'browser'} mode: one request, no console errors`, async () => {
    const context = await browser.newContext();
    const page = await context.newPage();
    const requests = [];
    const errors = [];
    page.on('request', r => requests.push(r.url()));
    page.on('console', m => { if (m.type() === 'error' || m.type() === 'warning') errors.push(m.text()); });
    page.on('pageerror', e => errors.push(String(e)));
    if (plugin) await page.addInitScript(() => { window.__JUCE__ = { backend: { emitEvent() {}, addEventListener() {} } }; });
    await page.goto(PAGE_URL);
    await page.evaluate(() => document.fonts.ready);
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.click('summary');
    await page.click('#psOpen');
    await page.waitForTimeout(300);
    assert.deepEqual(requests, [PAGE_URL]);
    assert.deepEqual(errors, []);
    await context.close();
  });
}

test('the document: two metas in the head, the title first in the body, one card, the script last', async () => {
  const page = await openPage(browser);
  const doc = await page.evaluate(() => ({
    head: [...document.head.children].map(e => e.outerHTML),
    body: [...document.body.children].map(e => e.tagName + (e.className ? '.' + e.className : '')),
    title: document.title,
    charset: document.characterSet,
    rootClass: document.documentElement.className,
    globals: ['JB', 'PLUGIN', 'P', 'DEF', 'knobs', 'makeKnob', 'ORBIN', '$', 'clamp'].filter(n => n in window)
  }));
  assert.deepEqual(doc.head, ['<meta charset="utf-8">', '<meta name="viewport" content="width=device-width,initial-scale=1">']);
  assert.deepEqual(doc.body, ['TITLE', 'STYLE', 'STYLE', 'DIV.unit', 'SCRIPT']);
  assert.equal(doc.title, 'Tolvane Delay');
  assert.equal(doc.charset, 'UTF-8');
  assert.equal(doc.rootClass, '', 'browser mode: no in-plugin class');
  assert.deepEqual(doc.globals, [], 'the script keeps its names to itself');
  await page.context().close();
});

test('both embedded fonts load and are the faces the page uses', async () => {
  const page = await openPage(browser);
  const fonts = await page.evaluate(async () => {
    await document.fonts.ready;
    const faces = [...document.fonts].map(f => ({ family: f.family.replace(/"/g, ''), weight: f.weight, status: f.status, display: f.display }));
    const used = sel => getComputedStyle(document.querySelector(sel)).fontFamily.split(',')[0].replace(/"/g, '').trim();
    return {
      faces,
      check: [document.fonts.check('400 16px "Hanken Grotesk"'), document.fonts.check('500 16px "Hanken Grotesk"'),
              document.fonts.check('600 16px "Hanken Grotesk"'), document.fonts.check('16px "VT323"')],
      sans: used('#bypass'), osd: used('#osdL'), mono: used('.kval'), mark: used('.mark')
    };
  });
  assert.deepEqual(fonts.faces, [
    { family: 'Hanken Grotesk', weight: '400 600', status: 'loaded', display: 'block' },
    { family: 'VT323', weight: 'normal', status: 'loaded', display: 'block' }]);
  assert.deepEqual(fonts.check, [true, true, true, true]);
  assert.deepEqual([fonts.sans, fonts.osd, fonts.mono, fonts.mark], ['Hanken Grotesk', 'VT323', 'VT323', 'VT323']);
  await page.context().close();
});

test('the Time knob picture decodes as a square of at least 560 px with transparent corners', async () => {
  const page = await openPage(browser);
  const pic = await page.evaluate(async () => {
    const href = document.querySelector('#k-time image').getAttribute('href');
    const img = new Image();
    img.src = href;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.naturalWidth;
    c.height = img.naturalHeight;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const alpha = (x, y) => g.getImageData(x, y, 1, 1).data[3];
    const w = img.naturalWidth;
    return { w, h: img.naturalHeight, webp: href.startsWith('data:image/webp;base64,'),
             corners: [alpha(0, 0), alpha(w - 1, 0), alpha(0, w - 1), alpha(w - 1, w - 1)],
             centre: alpha(w / 2, w / 2) };
  });
  assert.ok(pic.webp);
  assert.equal(pic.w, pic.h);
  assert.ok(pic.w >= 560);
  assert.deepEqual(pic.corners, [0, 0, 0, 0]);
  assert.equal(pic.centre, 255);
  await page.context().close();
});
