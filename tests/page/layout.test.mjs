// The card's geometry in browser mode at several window widths, the overlays (More panel,
// preset window), the order in which Escape closes them, and the selection guard.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, artifact } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Boxes in the card's CSS px (a window narrower than the card's 720 px zooms it down),
// plus the card's zoom and the few computed styles the checks need.
function measure(page) {
  return page.evaluate(() => {
    const card = document.querySelector('.unit');
    const cs = getComputedStyle(card);
    const z = parseFloat(cs.zoom);
    const box = el => {
      const r = (typeof el === 'string' ? document.querySelector(el) : el).getBoundingClientRect();
      return { x: r.x / z, y: r.y / z, w: r.width / z, h: r.height / z, r: r.right / z, b: r.bottom / z };
    };
    return {
      zoom: z,
      vw: innerWidth,
      card: box(card),
      padding: [cs.paddingTop, cs.paddingRight, cs.paddingBottom, cs.paddingLeft].map(parseFloat),
      radius: parseFloat(cs.borderTopLeftRadius),
      regions: [...card.children].filter(e => getComputedStyle(e).position !== 'absolute' && !e.hidden).map(box),
      time: box('#k-time'),
      small: [...document.querySelectorAll('#kMain .knob')].map(box),
      wraps: [...document.querySelectorAll('#kMain .kwrap')].map(box),
      map: box('#map'),
      grip: box('#grip'),
      chips: [...document.querySelectorAll('#divs button')].map(b => b.textContent),
      pressedChips: [...document.querySelectorAll('#divs [aria-pressed="true"]')].map(b => b.textContent),
      kMore: [...document.querySelectorAll('#kMore .klabel')].map(e => e.textContent),
      kMain: [...document.querySelectorAll('#kMain .klabel')].map(e => e.textContent),
      hiddenKnobs: [...document.querySelectorAll('#kHidden .knob')].map(e => e.id),
      docHeight: document.documentElement.scrollHeight,
      docWidth: document.documentElement.scrollWidth
    };
  });
}

const near = (actual, expected, what, tol = 0.51) =>
  assert.ok(Math.abs(actual - expected) <= tol, `${what}: ${actual} is not ${expected}`);
// A zoomed card snaps its borders and edges to whole screen pixels, so its boxes may be up
// to about a screen pixel off (in the card's px).
const nearAtZoom = z => (actual, expected, what) => near(actual, expected, what, z === 1 ? 0.51 : 1.5);

for (const width of [1200, 700, 561, 560, 400]) {
  test(`card layout at ${width} px`, async () => {
    const page = await openPage(browser, { width, height: 1000 });
    const m = await measure(page);
    const close = nearAtZoom(m.zoom);
    const narrow = width <= 560;
    // The zoom starts at 1 but leaves the card 16 px of room each side, down to 0.6.
    assert.equal(m.zoom, +Math.min(1, Math.max(0.6, (width - 32) / 720)).toFixed(3), 'zoom');
    const cardWidth = Math.min(672, (width - 32) / m.zoom);

    close(m.card.w, cardWidth, 'card width');
    close(m.card.x, (width / m.zoom - cardWidth) / 2, 'card centred');
    close(m.card.y, 32 / m.zoom, 'card top');
    assert.deepEqual(m.padding, narrow ? [18, 16, 18, 16] : [18, 28, 20, 28]);
    assert.equal(m.radius, narrow ? 22 : 28);
    assert.equal(m.docWidth, width, 'no horizontal overflow');

    // OSD row, header, centre, screen, knob row, More: one column, 27 px apart.
    assert.equal(m.regions.length, 6);
    for (let i = 1; i < m.regions.length; i++)
      close(m.regions[i].y - m.regions[i - 1].b, 27, `gap above region ${i}`);
    const inner = cardWidth - 2 - m.padding[1] - m.padding[3];
    for (const r of m.regions) close(r.w, inner, 'region width');
    close(m.card.b - 1 - m.padding[2], m.regions[5].b, 'card ends below More');

    const t = narrow ? 210 : 250;
    close(m.time.w, t, 'Time knob width');
    close(m.time.h, t, 'Time knob height');
    close(m.time.x + m.time.w / 2, m.card.x + m.card.w / 2, 'Time knob centred');

    assert.deepEqual(m.kMain, ['Feedback', 'Mix', 'Pan', 'Heat', 'Go Crazy']);
    assert.deepEqual(m.kMore, ['Resonance', 'Wobble', 'Width']);
    assert.deepEqual(m.hiddenKnobs, ['k-hp', 'k-lp']);
    for (const k of m.small) { close(k.w, 52, 'small knob'); close(k.h, 52, 'small knob'); }
    for (const w of m.wraps) close(w.w, 84, 'knob column');
    // Rows of knobs 16 px apart, 14 px between rows, each row centred.
    const rows = [];
    for (const w of m.wraps) {
      const row = rows.find(r => Math.abs(r[0].y - w.y) < 1);
      if (row) row.push(w); else rows.push([w]);
    }
    assert.equal(rows.length, Math.ceil(5 / Math.floor((inner + 16) / 100)));
    for (const row of rows) {
      for (let i = 1; i < row.length; i++) close(row[i].x - row[i - 1].r, 16, 'knob gap');
      close((row[0].x + row.at(-1).r) / 2, m.card.x + m.card.w / 2, 'knob row centred');
    }
    for (let i = 1; i < rows.length; i++) close(rows[i][0].y - rows[i - 1][0].b, 14, 'row gap');

    close(m.map.w, inner, 'echo map width');
    close(m.map.h, 74, 'echo map height');
    assert.deepEqual(m.chips, ['1/16', '1/8T', '1/8', '1/4T', '1/8D', '1/4', '1/4D', '1/2']);
    assert.deepEqual(m.pressedChips, ['1/8']);

    close(m.grip.w, 20, 'grip');
    close(m.card.r - 1 - m.grip.r, 8, 'grip right');
    close(m.card.b - 1 - m.grip.b, 8, 'grip bottom');

    if (width === 1200 || width === 400)
      await page.screenshot({ path: artifact(`browser-${width}.png`), fullPage: true });
    await page.context().close();
  });
}

test('the More panel opens as an overlay inside the card and leaves its size alone', async () => {
  for (const width of [900, 420]) {
    // Without motion: the panel's slide-in may start a frame after the click, and this is
    // about where it ends up (the motion test covers the slide).
    const page = await openPage(browser, { width, height: 1000, reducedMotion: 'reduce' });
    const before = await measure(page);
    const close = nearAtZoom(before.zoom);
    await page.click('summary');
    const o = await page.evaluate(() => {
      const more = document.querySelector('.more');
      const r = more.getBoundingClientRect();
      const cs = getComputedStyle(more);
      const zoom = parseFloat(getComputedStyle(document.querySelector('.unit')).zoom);
      return { x: r.x / zoom, r: r.right / zoom, b: r.bottom / zoom, h: r.height / zoom, position: cs.position, z: cs.zIndex,
               visible: r.height > 0 && cs.visibility === 'visible',
               summary: getComputedStyle(document.querySelector('summary'), '::after').content };
    });
    const after = await measure(page);
    assert.equal(o.position, 'absolute');
    assert.equal(o.z, '8');
    assert.ok(o.visible);
    close(o.x, before.card.x + 1 + 16, 'panel left');
    close(before.card.r - 1 - o.r, 16, 'panel right');
    close(before.card.b - 1 - o.b, 16, 'panel bottom');
    assert.ok(o.h <= before.card.h - 32 + 0.5, 'panel fits inside the card');
    assert.equal(o.summary, '"−"');
    assert.deepEqual(after.card, before.card, 'card unchanged by opening More');
    assert.equal(after.docHeight, before.docHeight);
    if (width === 900) await page.screenshot({ path: artifact('browser-more.png') });
    await page.context().close();
  }
});

test('the preset window covers the card above everything else', async () => {
  const page = await openPage(browser, { width: 900, height: 1000 });
  const before = await measure(page);
  await page.click('#psOpen');
  const w = await page.evaluate(() => {
    const pw = document.querySelector('#pwin');
    const r = pw.getBoundingClientRect();
    const z = s => getComputedStyle(document.querySelector(s)).zIndex;
    return { x: r.x, y: r.y, w: r.width, h: r.height, focus: document.activeElement.id,
             layers: [getComputedStyle(document.querySelector('.unit'), '::before').zIndex,
                      z('.band'),
                      z('#k-time'), z('#grip'), z('.more'), z('#pwin')] };
  });
  near(w.x, before.card.x + 1, 'window left');
  near(w.y, before.card.y + 1, 'window top');
  near(w.w, before.card.w - 2, 'window width');
  near(w.h, before.card.h - 2, 'window height');
  assert.equal(w.focus, 'pwName');
  assert.deepEqual(w.layers, ['5', '6', '6', '7', '8', '9']);
  assert.deepEqual((await measure(page)).card, before.card);
  await page.screenshot({ path: artifact('browser-presets.png') });
  await page.context().close();
});

test('Escape closes the preset window first, then the More panel', async () => {
  const page = await openPage(browser);
  const state = () => page.evaluate(() => ({
    more: document.querySelector('details').open, presets: !document.querySelector('#pwin').hidden }));

  await page.click('summary');
  await page.click('#psOpen');
  assert.deepEqual(await state(), { more: true, presets: true });
  await page.keyboard.press('Escape');            // focus in the window's name field
  assert.deepEqual(await state(), { more: true, presets: false });
  assert.equal(await page.evaluate(() => document.activeElement.id), 'psOpen');
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), { more: false, presets: false });

  // With the focus outside the window, Escape still closes only the window.
  await page.click('summary');
  await page.click('#psOpen');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  assert.deepEqual(await state(), { more: true, presets: false });

  // A press on the dim overlay closes the window; one inside the box does not.
  await page.click('#psOpen');
  await page.click('.pbox', { position: { x: 30, y: 60 } });
  assert.deepEqual(await state(), { more: true, presets: true });
  await page.click('#pwin', { position: { x: 10, y: 10 } });
  assert.deepEqual(await state(), { more: true, presets: false });
  await page.click('#psOpen');
  await page.click('#pwClose');
  assert.deepEqual(await state(), { more: true, presets: false });

  // The panel's close button closes it and leaves the focus on the summary.
  await page.click('#moreClose');
  assert.deepEqual(await state(), { more: false, presets: false });
  assert.equal(await page.evaluate(() => document.activeElement.tagName), 'SUMMARY');
  await page.context().close();
});

test('double clicks and drags highlight no text outside text fields', async () => {
  const page = await openPage(browser);
  const selected = () => page.evaluate(() => String(getSelection()));
  await page.dblclick('.mark');
  assert.equal(await selected(), '');
  await page.dblclick('#kMain .klabel');
  assert.equal(await selected(), '');
  await page.click('.by', { clickCount: 3 });
  assert.equal(await selected(), '');
  const a = await page.locator('.by').boundingBox();
  await page.mouse.move(a.x + 1, a.y + a.height / 2);
  await page.mouse.down();
  await page.mouse.move(a.x + a.width - 1, a.y + a.height / 2, { steps: 5 });
  await page.mouse.up();
  assert.equal(await selected(), '');

  await page.click('#psOpen');
  await page.fill('#pwName', 'warm tape');
  await page.dblclick('#pwName', { position: { x: 10, y: 10 } });
  const sel = await page.evaluate(() => {
    const f = document.querySelector('#pwName');
    return f.value.slice(f.selectionStart, f.selectionEnd);
  });
  assert.equal(sel, 'warm');
  await page.context().close();
});
