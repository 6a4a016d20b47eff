// The echo model as the page shows it (the readouts and the bars of the echo map), the map's
// grid and labels, its backing store at device pixel ratios 1 and 2, dragging and scrolling
// on it, and a map that keeps drawing whatever one frame or the tempo does.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { launch, openPage, DEFAULT_STATE, PAGE_FILE, emit, lastParams, clearLog, centre, wheelOn, STILL, frames } from './helper.mjs';
import { recordCanvas, drawing, drawCount, texts } from './canvas.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const near = (a, b, what, tol = 1e-9) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);

// The map's layout in CSS px for its 614 x 74 box.
const W = 614, TOP = 6, MID = 33, HALF = 23, PAD_L = 18, PAD_R = 30;

async function pluginPage(state, options = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true, init: [[recordCanvas]], ...options });
  if (state) await emit(page, 'state', { ...DEFAULT_STATE, ...state });
  await frames(page, 2);
  await clearLog(page);
  return page;
}

// The latest map drawing, taken apart: the repeat bars (white), the beat lines of the grid
// (drawn before the first stroke, from top to bottom), the connectors (faint strokes), texts.
async function readMap(page) {
  const calls = await drawing(page, 'map');
  const firstStroke = calls.findIndex(c => c.op === 'stroke');
  return {
    bars: calls.filter(c => c.op === 'fillRect' && c.fill === '#ffffff')
      .map(c => ({ x: c.args[0] + 2, y: c.args[1], w: c.args[2], h: c.args[3], a: c.blur / 8 })),
    grid: calls.slice(0, firstStroke).filter(c => c.op === 'moveTo' && c.args[1] === TOP).map(c => c.args[0]),
    centre: calls.slice(0, firstStroke).some(c => c.op === 'moveTo' && c.args[0] === PAD_L && c.args[1] === MID + 0.5),
    connectors: calls.filter(c => c.op === 'stroke' && c.alpha < 1).map(c => c.alpha),
    dry: calls.filter(c => c.op === 'fillRect' && c.args[2] === 3),
    texts: texts(calls),
    calls
  };
}

function readouts(page) {
  return page.evaluate(() => ['#rMode', '#rTime', '#rRep', '#rTail'].map(s => document.querySelector(s).textContent));
}

// Time t on the map for a span.
const xOf = (t, span) => PAD_L + t / span * (W - PAD_L - PAD_R);

const MODEL = [
  { name: 'defaults: three repeats, the third at about 0.014',
    state: {}, reads: ['PING-PONG', '1/8 · 250 ms', '3', '0.8 s'], span: 2,
    levels: [1, 0.1168, 0.0136], drawn: 3 },
  { name: 'feedback 0.5 at 1000 ms: seven repeats a second apart',
    state: { fb: 0.5, time: 1000, sync: false }, reads: ['PING-PONG', '1.00 s', '7', '7.0 s'], span: 7.56, drawn: 7 },
  { name: 'feedback 0.9 at 2000 ms: 26 repeats, 12 s shown',
    state: { fb: 0.9, time: 2000, sync: false }, reads: ['PING-PONG', '2.00 s', '26', '52.0 s'], span: 12, drawn: 6 },
  { name: 'feedback 0.99 with saturation: endless',
    state: { fb: 0.99, agc: false }, reads: ['PING-PONG', '1/8 · 250 ms', '∞', 'endless'], span: 4 },
  { name: 'feedback 0.99 with Auto gain: endless',
    state: { fb: 0.99, sat: false }, reads: ['PING-PONG', '1/8 · 250 ms', '∞', 'endless'], span: 4 },
  { name: 'feedback 1.05 with neither works as 0.97',
    state: { fb: 1.05, sat: false, agc: false }, reads: ['PING-PONG', '1/8 · 250 ms', '41', '10.3 s'], span: 4, drawn: 16 },
  { name: 'feedback 0.97 with open filters stops at 64 repeats',
    state: { fb: 0.97, sat: false, agc: false, lp: 18000, hp: 20 }, reads: ['PING-PONG', '1/8 · 250 ms', '64', '16.0 s'],
    span: 4, drawn: 16 },
  { name: 'feedback 0: one repeat; normal mode',
    state: { fb: 0, mode: 'normal', sync: false }, reads: ['NORMAL', '250 ms', '1', '0.3 s'], span: 2, drawn: 1 }
];

test('the echo model: readouts and bars for the usual settings', async () => {
  const page = await pluginPage(null);
  for (const c of MODEL) {
    await emit(page, 'state', { ...DEFAULT_STATE, ...c.state });
    await frames(page);
    assert.deepEqual(await readouts(page), c.reads, c.name);
    const m = await readMap(page);
    assert.ok(m.texts.includes(c.span.toFixed(1) + 's'), `${c.name}: span label in ${m.texts}`);
    if (c.drawn !== undefined) assert.equal(m.bars.length, c.drawn, `${c.name}: bars drawn`);
    if (c.levels) c.levels.forEach((a, i) => near(m.bars[i].a, a, `${c.name}: level ${i + 1}`, 0.0005));
    const time = (c.state.time || 250) / 1000;
    m.bars.forEach((b, i) => near(b.x, xOf((i + 1) * time, c.span), `${c.name}: bar ${i + 1} position`, 1e-6));
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the map: ping-pong bars alternate from the left and are joined; normal bars fill both halves', async () => {
  const page = await pluginPage({ fb: 0.5 });
  let m = await readMap(page);
  assert.equal(m.bars.length, 7);
  // (The level comes back through the glow's blur, a single-precision number.)
  for (const [i, b] of m.bars.entries()) {
    const h = Math.max(1.5, b.a * HALF);
    assert.equal(b.w, 4);
    near(b.h, h, `bar ${i + 1} height`, 1e-5);
    near(b.y, i % 2 ? MID : MID - b.h, `bar ${i + 1} top`);
  }
  // Each bar within the span is joined to the next: 0.35 a + 0.08 opaque.
  const inSpan = m.bars.filter(b => b.x <= xOf(2, 2) + 1e-9);
  assert.equal(m.connectors.length, inSpan.length - 1);
  m.connectors.forEach((alpha, i) => near(alpha, 0.35 * m.bars[i].a + 0.08, `connector ${i + 1}`, 1e-6));
  // The dry impulse: 3 px wide on 0, over both halves.
  assert.deepEqual(m.dry.map(c => [c.args, c.fill]), [[[PAD_L - 1.5, MID - HALF, 3, 2 * HALF], '#c9c9c9']]);

  await emit(page, 'state', { ...DEFAULT_STATE, fb: 0.5, mode: 'normal' });
  await frames(page);
  m = await readMap(page);
  for (const b of m.bars) {
    near(b.h, 2 * Math.max(1.5, b.a * HALF), 'height', 1e-5);
    near(b.y, MID - b.h / 2, 'top');
  }
  assert.deepEqual(m.connectors, []);
  await page.context().close();
});

test('the map grid: a line per beat when synced, else per second past 6 s, else per quarter second', async () => {
  const page = await pluginPage(null);
  const cases = [
    [{}, 2, 0.5],                                            // 120 bpm
    [{ bpm: 100, div: '1/4' }, 2, 0.6],
    [{ fb: 0.5, time: 1000, sync: false }, 7.56, 1],
    [{ sync: false }, 2, 0.25]
  ];
  for (const [state, span, step] of cases) {
    await emit(page, 'state', { ...DEFAULT_STATE, ...state });
    await frames(page);
    const m = await readMap(page);
    const expected = [];
    for (let i = 0; i * step <= span + 1e-9; i++) expected.push(xOf(i * step, span) + 0.5);
    assert.equal(m.grid.length, expected.length, JSON.stringify(state));
    m.grid.forEach((x, i) => near(x, expected[i], `line ${i}`, 1e-6));
    assert.ok(m.centre, 'centre line');
    assert.deepEqual(m.texts, ['L', 'R', span.toFixed(1) + 's', '0']);
  }
  await page.context().close();
});

test('readouts follow the tempo that "meters" brings', async () => {
  const page = await pluginPage({});
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 140 });
  assert.deepEqual(await readouts(page), ['PING-PONG', '1/8 · 214 ms', '3', '0.6 s']);
  await page.context().close();
});

// The map's canvas: its backing store and the drawing's scale.
function mapStore(page, selector = '#map') {
  return page.evaluate(s => {
    const cv = document.querySelector(s);
    return { w: cv.width, h: cv.height, cssW: cv.clientWidth, cssH: cv.clientHeight, screenW: cv.getBoundingClientRect().width };
  }, selector);
}

test('the backing store is the layout size times the device pixel ratio, finer on an enlarged stage', async () => {
  const cases = [
    // [options, the map's scale on screen, the backing store's scale]
    [{ dpr: 1 }, 1, 1],
    [{ dpr: 2 }, 1, 2],
    [{ dpr: 1, zoom: '1.5', width: 1600 }, 1.5, 1.5],            // browser zoom enlarges the card
    [{ dpr: 2, zoom: '1.5', width: 1600 }, 1.5, 3],
    [{ dpr: 1, plugin: true, width: 1500, height: 2400 }, 2, 2],  // a stage scaled up to 2
    [{ dpr: 2, plugin: true, width: 1500, height: 2400 }, 2, 4],
    [{ dpr: 2, plugin: true, width: 600, height: 2400 }, 0.8, 2]  // scaled down: the device's resolution
  ];
  for (const [{ zoom, ...o }, onScreen, k] of cases) {
    const page = await openPage(browser, { ...STILL, init: [[recordCanvas]], storage: zoom ? { 'tolvane.size': zoom } : null, ...o });
    await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
    const s = await mapStore(page);
    const what = JSON.stringify(o) + (zoom ? ' zoom ' + zoom : '');
    // A zoomed card lays the map out a pixel wider or narrower.
    near(s.cssW, 614, `${what}: layout width`, zoom ? 1 : 0);
    assert.equal(s.cssH, 74, what);
    near(s.screenW, 614 * onScreen, `${what}: on screen`, 1);
    const scale = o.dpr * Math.max(1, s.screenW / s.cssW);
    near(scale, k, `${what}: scale`, 0.01);
    assert.deepEqual([s.w, s.h], [Math.round(s.cssW * scale), Math.round(74 * scale)], what);
    const t = (await drawing(page, 'map'))[0];
    assert.equal(t.op, 'setTransform');
    near(t.args[0], k, `${what}: drawing scale`, 0.01);
    if (o.dpr === 2 && !o.plugin && !zoom) {
      await page.click('summary');
      await page.evaluate(() => new Promise(r => requestAnimationFrame(r)));
      assert.deepEqual(await mapStore(page, '#fcurve'), { w: 840, h: 128, cssW: 420, cssH: 64, screenW: 420 });
    }
    await page.context().close();
  }
});

// Drags on the map from a whole-pixel point, so the distance is exact.
async function dragMap(page, dx, { shift = false } = {}) {
  const c = await centre(page, '#map');
  const x = Math.round(c.x), y = Math.round(c.y);
  await page.mouse.move(x, y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.move(x + dx, y, { steps: 4 });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
  await frames(page, 2);
  return (await lastParams(page)).time;
}

test('dragging the map: e^(0.006 per px) from the press, e^(0.0015) with Shift, clamped; Sync stays', async () => {
  const page = await pluginPage({});
  near(await dragMap(page, 100), 250 * Math.exp(0.6), 'right 100 px');
  const p = await lastParams(page);
  assert.deepEqual([p.sync, p.div], [false, ''], 'the division is cleared');
  assert.equal(await page.getAttribute('#sync', 'aria-pressed'), 'true', 'Sync stays on');
  assert.equal(await page.locator('#divs [aria-pressed="true"]').count(), 0);
  assert.deepEqual((await readouts(page)).slice(0, 2), ['PING-PONG', '456 ms']);

  await emit(page, 'state', DEFAULT_STATE);
  near(await dragMap(page, 100, { shift: true }), 250 * Math.exp(0.15), 'Shift');
  await emit(page, 'state', DEFAULT_STATE);
  near(await dragMap(page, -100), 250 * Math.exp(-0.6), 'left 100 px');
  await emit(page, 'state', DEFAULT_STATE);
  assert.equal(await dragMap(page, 400), 2000);
  await emit(page, 'state', DEFAULT_STATE);
  assert.equal(await dragMap(page, -440), 20);
  assert.equal(await page.evaluate(() => document.querySelector('#map').style.cursor), '', 'back to its own cursor');
  await page.context().close();

  // On a stage scaled to 0.5 the same screen distance gives the same change.
  const half = await pluginPage({}, { width: 375, height: 2000 });
  near(await dragMap(half, 100), 250 * Math.exp(0.6), 'right 100 px at half scale');
  await half.context().close();
});

test('the wheel over the map: e^0.05 longer away from the user, as much shorter towards; sideways nothing', async () => {
  const page = await pluginPage({});
  await wheelOn(page, '#map', 0, { dx: 100 });
  await frames(page, 2);
  assert.equal(await lastParams(page), null, 'a sideways step changes nothing');
  assert.equal(await page.locator('#divs [aria-pressed="true"]').textContent(), '1/8');

  await wheelOn(page, '#map', -100);
  await frames(page, 2);
  near((await lastParams(page)).time, 250 * Math.exp(0.05), 'away');
  await wheelOn(page, '#map', 40);
  await wheelOn(page, '#map', 40);
  await frames(page, 2);
  near((await lastParams(page)).time, 250 * Math.exp(-0.05), 'towards, twice');
  await page.context().close();
});

test('a frame that throws does not stop the map', async () => {
  // Real frames: the fake clock would hand the exception to the test.
  const page = await openPage(browser, { ...STILL, init: [[recordCanvas]] });
  await page.evaluate(() => {
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    let once = true;
    CanvasRenderingContext2D.prototype.fillText = function (...args) {
      if (once && this.canvas.id === 'map') {
        once = false;
        throw new Error('one bad frame');
      }
      return fillText.apply(this, args);
    };
  });
  // The map draws when what it shows changes: a turn of the Time knob brings the bad frame.
  const turn = () => page.evaluate(() => document.querySelector('#k-time').dispatchEvent(new WheelEvent('wheel', { deltaY: -100, cancelable: true })));
  await turn();
  await page.waitForFunction(() => window.__draws.map.some(c => c.op === 'fillText'));
  assert.ok(page.errors.some(e => e.includes('one bad frame')), 'the frame did throw');
  assert.ok((await readMap(page)).texts.includes('2.0s'), 'drawn again, whole, on the next frame');
  // And it goes on following the settings.
  const before = await drawCount(page, 'map');
  await turn();
  await page.waitForFunction(n => window.__drawCount.map > n, before);
  await page.context().close();
});

test('the map is drawn again when what it shows changes, and not while nothing does', async () => {
  const page = await pluginPage(DEFAULT_STATE);
  const count = () => drawCount(page, 'map');
  const cases = [
    ['a parameter', () => emit(page, 'state', { ...DEFAULT_STATE, fb: 0.5 })],
    ['the tempo a synced grid follows', () => emit(page, 'meters', { l: 0, r: 0, gr: 0, bpm: 90 })],
    ['a meter', () => emit(page, 'meters', { l: 0.5, r: 0, gr: 0, bpm: 90 })],
    ['a map colour', () => page.evaluate(() => document.documentElement.style.setProperty('--grid', '#402070'))],
    ['the size', () => page.evaluate(() => { document.querySelector('#map').style.width = '80%'; })]
  ];
  for (const [what, change] of cases) {
    await frames(page, 3);
    const before = await count();
    await frames(page, 10);
    assert.equal(await count(), before, `${what}: nothing drawn while nothing changes`);
    await change();
    // A size change reaches the map through a resize observer, which runs on the browser's own
    // rendering, not the page's fake clock, and a busy machine may hold it back: frame by frame
    // until the map is drawn, for at most 5 s.
    let drawn = false;
    for (const end = Date.now() + 5000; !drawn && Date.now() < end;) {
      await frames(page, 1);
      drawn = await count() > before;
    }
    assert.ok(drawn, `${what}: drawn again`);
  }
  // Meters that move below -48 dB show nothing new; the echo-limit bar still follows "meters".
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, bpm: 90 });
  await frames(page, 3);
  const before = await count();
  await emit(page, 'meters', { l: 0.001, r: 0.002, gr: -9, bpm: 90 });
  await frames(page, 2);
  assert.equal(await count(), before, 'silence below the meters draws nothing');
  assert.equal(await page.evaluate(() => document.querySelector('#grVal').textContent), '-9.0 dB');
  await page.context().close();
});

// Every animation frame that the page books costs the web view a round of work, painted or
// not, so an idle page books none: not for the map, not for "meters" that bring nothing new.
test('an idle page books no animation frames, however many unchanged "meters" arrive', async () => {
  const page = await pluginPage(DEFAULT_STATE, { init: [[recordCanvas], [() => {
    const raf = window.requestAnimationFrame;
    window.__booked = 0;
    window.requestAnimationFrame = cb => { window.__booked++; return raf(cb); };
  }]] });
  const silence = { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 120 };
  await emit(page, 'meters', silence);
  await frames(page, 3);
  const booked = () => page.evaluate(() => window.__booked);
  const before = await booked();
  for (let i = 0; i < 30; i++) {
    await emit(page, 'meters', silence);
    await frames(page, 2);
  }
  assert.equal(await booked(), before, 'no frame booked while nothing changes');
  // A meter that moves is drawn on the next frame.
  const drawn = await drawCount(page, 'map');
  await emit(page, 'meters', { ...silence, l: 0.5 });
  await frames(page, 2);
  assert.ok(await booked() > before, 'a frame booked for the new level');
  assert.ok(await drawCount(page, 'map') > drawn, 'and the map drawn');
  await page.context().close();
});

test('a tempo that is no tempo draws no beat lines and never hangs the page', async () => {
  // Copies of the page that start from a broken tempo: the only way in, as every tempo from
  // outside is checked on arrival.
  const dir = mkdtempSync(path.join(tmpdir(), 'tolvane-tempo-'));
  try {
    const text = readFileSync(PAGE_FILE, 'utf8');
    assert.ok(text.includes('bpm: 120, div:'));
    for (const bpm of ['-120', '1e300', '0']) {
      const file = path.join(dir, `tempo${bpm}.html`);
      writeFileSync(file, text.replace('bpm: 120, div:', `bpm: ${bpm}, div:`));
      const page = await openPage(browser, { ...STILL, init: [[recordCanvas]], url: pathToFileURL(file).href });
      // Drawn, and frames keep coming after it.
      await page.waitForFunction(() => (window.__drawCount.map || 0) >= 1);
      await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(r)))));
      const m = await readMap(page);
      assert.ok(m.grid.length <= 1, `bpm ${bpm}: ${m.grid.length} beat lines`);
      assert.ok(m.centre, `bpm ${bpm}: the rest of the map is drawn`);
      assert.deepEqual(page.errors, [], `bpm ${bpm}`);
      await page.context().close();
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
