// The look settings: the background tint (its colours, the drag and the wheel on the card,
// where the gesture does not start, storage and "ui"), negative colours in both modes, a page
// whose storage is switched off or full, and screenshots of the normal, tinted and negative
// looks.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, emit, sent, clearLog, centre, artifact, settle } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const STILL = { reducedMotion: 'reduce' };
const near = (a, b, what, tol = 1e-9) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);

// The five tint colours at 0 and at 1.
const ENDS = {
  '--pg1': ['#1e0a3d', '#fff4f8'], '--pg2': ['#0e061c', '#fcecf3'],
  '--bg1': ['#22104a', '#9a4a7c'], '--bg2': ['#1a0a33', '#803868'], '--bg3': ['#12072a', '#58244a']
};
const rgb = hex => [1, 3, 5].map(i => parseInt(hex.slice(i, i + 2), 16));
function mix(t) {
  return Object.fromEntries(Object.entries(ENDS).map(([name, [a, b]]) => {
    const [x, y] = [rgb(a), rgb(b)];
    return [name, 'rgb(' + x.map((v, i) => Math.round(v + (y[i] - v) * t)).join(',') + ')'];
  }));
}

// The colours as the page set them: --pg1/--pg2 on the root, --bg1..3 on the card.
function colours(page) {
  return page.evaluate(() => {
    const root = document.documentElement.style, card = document.querySelector('.unit').style;
    return Object.fromEntries(['--pg1', '--pg2', '--bg1', '--bg2', '--bg3']
      .map(n => [n, (n.startsWith('--pg') ? root : card).getPropertyValue(n)]));
  });
}

const stored = (page, key) => page.evaluate(k => localStorage.getItem(k), key);
const uiEvents = async page => (await sent(page)).filter(e => e.name === 'ui').map(e => e.payload);

// Opens the page with local storage holding the given entries from the start.
function withStorage(entries, options = {}) {
  return openPage(browser, { ...STILL, ...options, storage: entries });
}

// A drag from the middle of an element, from a whole pixel, by dx right and dy down.
async function dragFrom(page, selector, dx, dy, { whileHeld } = {}) {
  const c = await centre(page, selector);
  const x = Math.round(c.x), y = Math.round(c.y);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + dx, y + dy, { steps: 4 });
  const held = whileHeld ? await whileHeld() : null;
  await page.mouse.up();
  return held;
}

test('tint: each colour mixed channel by channel between its two ends, clamped to 0..1', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true });
  assert.deepEqual(await colours(page), mix(0), 'tint 0 at start');
  await emit(page, 'state', { ...DEFAULT_STATE, tint: 0.5 });
  const half = await colours(page);
  assert.equal(half['--pg1'], 'rgb(143,127,155)');   // 30 + 225 / 2, 10 + 234 / 2, 61 + 187 / 2, halves rounded up
  assert.deepEqual(half, mix(0.5));
  for (const [tint, shown] of [[0.37, 0.37], [5, 1], [-2, 0], ['0.5', 0], [null, 0]]) {
    await emit(page, 'state', { ...DEFAULT_STATE, tint });
    assert.deepEqual(await colours(page), mix(shown), `tint ${tint}`);
  }
  // The page's background and the card's gradient take them.
  await emit(page, 'state', { ...DEFAULT_STATE, tint: 1 });
  const css = await page.evaluate(() => [getComputedStyle(document.body).backgroundColor,
    getComputedStyle(document.querySelector('.unit')).backgroundImage]);
  assert.equal(css[0], 'rgb(252, 236, 243)');
  assert.match(css[1], /rgb\(154, 74, 124\) 0%, rgb\(128, 56, 104\) 45%, rgb\(88, 36, 74\) 100%/);
  await page.context().close();
});

test('tint drag: right or up raises it, 320 px cover the range; stored at the release', async () => {
  const page = await openPage(browser, STILL);
  const tinting = () => page.evaluate(() => document.querySelector('.unit').classList.contains('tinting'));
  assert.equal(await dragFrom(page, '.readout', 80, -80, { whileHeld: tinting }), true, 'class tinting while held');
  assert.equal(await tinting(), false);
  assert.equal(await stored(page, 'tolvane.tint'), '0.5');
  assert.deepEqual(await colours(page), mix(0.5));
  await dragFrom(page, '.readout', 100, 100);
  assert.equal(await stored(page, 'tolvane.tint'), '0.5', 'right and down cancel out');
  await dragFrom(page, '.readout', 300, -200);
  assert.equal(await stored(page, 'tolvane.tint'), '1', 'held at 1');
  await dragFrom(page, '#kMain .klabel >> nth=1', -200, 200);
  assert.equal(await stored(page, 'tolvane.tint'), '0', 'a knob label is empty space too; held at 0');
  assert.equal(await page.evaluate(() => String(getSelection())), '', 'nothing selected');
  await page.context().close();
});

test('tint drag in the plug-in: counted in stage units, reported with "ui" at the release, also without movement', async () => {
  // A 375 px wide view scales the stage to 0.5: the same movement counts twice.
  const page = await openPage(browser, { ...STILL, plugin: true, width: 375, height: 2000 });
  await emit(page, 'state', DEFAULT_STATE);
  await clearLog(page);
  await dragFrom(page, '.readout', 40, -40);
  assert.deepEqual(await uiEvents(page), [{ tint: 0.5 }]);
  assert.equal(await stored(page, 'tolvane.tint'), '0.5');
  await clearLog(page);
  await page.click('.by');
  assert.deepEqual(await uiEvents(page), [{ tint: 0.5 }], 'a click stores and reports the unchanged tint');
  await page.context().close();
});

test('the tint gesture does not start on controls, the map, the status word or inside the More panel', async () => {
  const page = await openPage(browser, STILL);
  const starts = ['#k-fb', '#k-time', '#kMain .kval >> nth=0', '#bypass', '#divs', '.pbar', '#map', '#osdL', 'summary'];
  for (const selector of starts) {
    await dragFrom(page, selector, 60, -60);
    assert.equal(await stored(page, 'tolvane.tint'), null, selector);
  }
  assert.equal(await page.evaluate(() => document.querySelector('details').open), false);
  await page.click('summary');
  for (const selector of ['.mhead', '#fcurve', '#kMore .klabel >> nth=0', '.duckrow .lbl', '#grip']) {
    await dragFrom(page, selector, 60, -60);
    assert.equal(await stored(page, 'tolvane.tint'), null, selector);
  }
  assert.deepEqual(await colours(page), mix(0));
  await page.context().close();
});

test('tint wheel: 0.0012 per pixel, lines of 16 px; a burst is stored and sent once, 300 ms after its end', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', { ...DEFAULT_STATE, tint: 0.5 });
  await clearLog(page);
  const c = await centre(page, '.by');
  await page.mouse.move(c.x, c.y);
  for (const dy of [40, 40, 20]) {
    await page.mouse.wheel(0, dy);
    await page.clock.runFor(100);
  }
  await page.evaluate(() => document.querySelector('.by').dispatchEvent(
    new WheelEvent('wheel', { deltaY: 3, deltaMode: WheelEvent.DOM_DELTA_LINE, bubbles: true, cancelable: true })));
  await page.clock.runFor(299);
  assert.deepEqual(await uiEvents(page), [], 'not while the wheel turns');
  assert.equal(await stored(page, 'tolvane.tint'), null);
  await page.clock.runFor(1);
  const ui = await uiEvents(page);
  assert.equal(ui.length, 1);
  near(ui[0].tint, 0.5 - 0.12 - 0.0576, 'down 100 px and 3 lines');
  assert.equal(await stored(page, 'tolvane.tint'), String(ui[0].tint));
  assert.deepEqual(await colours(page), mix(ui[0].tint));

  // Not over the controls, nor over the preset window.
  await clearLog(page);
  for (const selector of ['#k-fb', '#map', '.pbar']) {
    const k = await centre(page, selector);
    await page.mouse.move(k.x, k.y);
    await page.mouse.wheel(0, -100);
  }
  await page.click('#psOpen');
  const w = await centre(page, '.pbox');
  await page.mouse.move(w.x, w.y);
  await page.mouse.wheel(0, -100);
  await page.clock.runFor(1000);
  assert.deepEqual(await uiEvents(page), []);
  await page.context().close();
});

test('the stored tint is applied at start in both modes, without storing or reporting it; a "state" neither', async () => {
  for (const [value, tint] of [['0.25', 0.25], ['7', 1], ['-3', 0], ['abc', 0], ['', 0]]) {
    const page = await withStorage({ 'tolvane.tint': value });
    assert.deepEqual(await colours(page), mix(tint), `stored ${JSON.stringify(value)}`);
    assert.equal(await stored(page, 'tolvane.tint'), value, 'left as it was');
    await page.context().close();
  }
  const page = await withStorage({ 'tolvane.tint': '0.25' }, { plugin: true });
  assert.deepEqual(await colours(page), mix(0.25));
  await emit(page, 'state', { ...DEFAULT_STATE, tint: 0.75 });
  assert.deepEqual(await colours(page), mix(0.75));
  await settle(page);
  assert.equal(await stored(page, 'tolvane.tint'), '0.25');
  assert.deepEqual(await uiEvents(page), []);
  await page.context().close();
});

const negState = page => page.evaluate(() => [document.documentElement.classList.contains('neg'),
  document.querySelector('#negBtn').getAttribute('aria-pressed')]);

test('Negative: toggles the inverted look, stored in both modes, reported only in the plug-in', async () => {
  for (const plugin of [false, true]) {
    const page = await openPage(browser, { ...STILL, plugin });
    assert.deepEqual(await negState(page), [false, 'false']);
    if (plugin) await clearLog(page);
    await page.click('#negBtn');
    assert.deepEqual(await negState(page), [true, 'true']);
    assert.equal(await stored(page, 'tolvane.neg'), '1');
    assert.equal(await page.evaluate(() => getComputedStyle(document.documentElement).filter),
      'invert(1) hue-rotate(180deg) saturate(1.15)');
    await page.click('#negBtn');
    assert.deepEqual(await negState(page), [false, 'false']);
    assert.equal(await stored(page, 'tolvane.neg'), '0');
    if (plugin) assert.deepEqual(await uiEvents(page), [{ neg: true }, { neg: false }]);
    await page.context().close();
  }
});

test('Negative at start: a stored "1" turns it on in a browser, not in the plug-in, where a "state" sets it', async () => {
  let page = await withStorage({ 'tolvane.neg': '1' });
  assert.deepEqual(await negState(page), [true, 'true']);
  await page.context().close();
  page = await withStorage({ 'tolvane.neg': 'yes' });
  assert.deepEqual(await negState(page), [false, 'false']);
  await page.context().close();

  page = await withStorage({ 'tolvane.neg': '1' }, { plugin: true });
  assert.deepEqual(await negState(page), [false, 'false']);
  await page.evaluate(() => localStorage.setItem('tolvane.neg', '0'));
  await clearLog(page);
  for (const [neg, on] of [[true, true], [null, true], [undefined, true], [false, false], [1, true], [0, false]]) {
    await emit(page, 'state', { ...DEFAULT_STATE, neg });
    assert.deepEqual(await negState(page), [on, String(on)], `neg ${neg}`);
  }
  await settle(page);
  assert.equal(await stored(page, 'tolvane.neg'), '0', 'a "state" stores nothing');
  assert.deepEqual(await uiEvents(page), [], 'and reports nothing');
  await page.context().close();
});

test('with local storage switched off or full the page starts with the defaults and every setting still works', async () => {
  const off = () => Object.defineProperty(window, 'localStorage', {
    get() { throw new DOMException('The operation is insecure.', 'SecurityError'); } });
  const full = () => { Storage.prototype.setItem = () => { throw new DOMException('full', 'QuotaExceededError'); }; };
  for (const [name, init] of [['off', off], ['full', full]]) {
    const page = await openPage(browser, { ...STILL, init: [[init]], width: 1200 });
    assert.deepEqual(await colours(page), mix(0), name);
    await dragFrom(page, '.readout', 80, -80);
    assert.deepEqual(await colours(page), mix(0.5), `${name}: tint`);
    await page.click('#negBtn');
    assert.deepEqual(await negState(page), [true, 'true'], `${name}: negative`);
    await page.focus('#grip');
    await page.keyboard.press('ArrowUp');
    assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--s')), '1.050', `${name}: zoom`);
    assert.deepEqual(page.errors, [], name);
    await page.context().close();
  }
});

// Colours of screenshot pixels, decoded by the browser.
function pixels(page, png, points) {
  return page.evaluate(async ([b64, pts]) => {
    const bytes = Uint8Array.from(atob(b64), ch => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const g = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    g.drawImage(bitmap, 0, 0);
    return pts.map(([x, y]) => [...g.getImageData(x, y, 1, 1).data.slice(0, 3)]);
  }, [png.toString('base64'), points]);
}

test('the looks: normal, tinted and negative, where the Time knob keeps its picture\'s colours', async () => {
  const page = await openPage(browser, { ...STILL, width: 900, height: 900 });
  const knob = await page.locator('#k-time').boundingBox();
  const card = await page.locator('.unit').boundingBox();
  // On the knob's metal face, and on the card's empty space beside the knob.
  const points = [[Math.round(knob.x + knob.width * 0.3), Math.round(knob.y + knob.height * 0.5)],
                  [Math.round(card.x + 20), Math.round(knob.y + knob.height * 0.5)]];
  const shoot = async name => {
    const png = await page.screenshot({ path: artifact(name) });
    return pixels(page, png, points);
  };
  const normal = await shoot('look-normal.png');
  await dragFrom(page, '.readout', 100, -100);
  await shoot('look-tinted.png');
  await dragFrom(page, '.readout', -100, 100);
  await page.click('#negBtn');
  const negative = await shoot('look-negative.png');
  const diff = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
  assert.ok(diff(normal[0], negative[0]) <= 24, `the picture keeps its colours: ${normal[0]} / ${negative[0]}`);
  assert.ok(diff(normal[1], negative[1]) >= 150, `the card is inverted: ${normal[1]} / ${negative[1]}`);
  await page.context().close();
});
