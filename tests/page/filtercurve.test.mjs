// The filter curve in the More panel: its drawing (response, grid, dots and labels), dragging
// the two cutoff dots with their clamps, the double-click defaults, the touch key of a press
// on it, and a curve drawn when the panel opens.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, emit, lastParams, clearLog, sent } from './helper.mjs';
import { recordCanvas, drawing, texts } from './canvas.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const STILL = { reducedMotion: 'reduce' };
const frames = (page, n = 1) => page.clock.runFor(16 * n);
const near = (a, b, what, tol = 1e-6) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);

// The curve's box is 420 x 64 CSS px.
const W = 420, H = 64;
const xOf = f => Math.log(f / 20) / Math.log(1000) * W;
const yOf = d => 0.18 * H + (-d / 30) * 0.78 * H;

async function openCurve(state = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true, init: [[recordCanvas]] });
  await emit(page, 'state', { ...DEFAULT_STATE, ...state });
  await page.click('summary');
  await frames(page, 2);
  await clearLog(page);
  return page;
}

// The latest drawing, taken apart: the response's points, the grid, the dots and the texts
// with where they were drawn.
async function readCurve(page) {
  const calls = await drawing(page, 'fcurve');
  const strokes = calls.map((c, i) => c.op === 'stroke' ? i : -1).filter(i => i >= 0);
  return {
    grid: calls.slice(0, strokes[0]).filter(c => c.op === 'moveTo').map(c => c.args[0]),
    gridColour: calls[strokes[0]].stroke,
    response: calls.slice(strokes[0], strokes[1]).filter(c => c.op === 'lineTo').map(c => c.args),
    line: [calls[strokes[1]].stroke, calls[strokes[1]].width],
    fill: calls.find(c => c.op === 'fill').fill,
    dots: calls.filter(c => c.op === 'arc').map(c => ({ x: c.args[0], y: c.args[1], r: c.args[2] })),
    rings: calls.filter(c => c.op === 'stroke' && c.width === 2).map(c => c.stroke),
    glows: calls.filter(c => c.op === 'fill' && c.blur === 8).map(c => [c.fill, c.shadow]),
    labels: calls.filter(c => c.op === 'fillText').map(c => ({ text: c.args[0], x: c.args[1], y: c.args[2], fill: c.fill, font: c.font }))
  };
}

function textWidth(page, text) {
  return page.evaluate(t => {
    const g = document.createElement('canvas').getContext('2d');
    g.font = '9px "IBM Plex Mono", monospace';
    return g.measureText(t).width;
  }, text);
}

test('the curve: response, grid, axis labels, and a dot with its label on each cutoff', async () => {
  const page = await openCurve();
  let c = await readCurve(page);
  c.grid.forEach((x, i) => near(x, xOf([100, 1000, 10000][i]), 'grid line'));
  assert.equal(c.grid.length, 3);
  assert.equal(c.gridColour, '#2a1450');
  assert.equal(c.response.length, W + 1, 'a point per column');
  near(c.response[Math.round(xOf(1000))][1], yOf(0), 'the pass band at about 0 dB', 0.5);
  assert.ok(c.response.every(([, y]) => y >= 0 && y <= H + 2), 'held to the canvas');
  assert.equal(c.line[0], '#c9c9c9');
  near(c.line[1], 1.8, 'line width (single precision)');
  assert.equal(c.fill, 'rgba(127, 0, 255, 0.16)');
  // Dots on the cutoffs at the response's height there (0 dB without resonance).
  assert.equal(c.dots.length, 2);
  near(c.dots[0].x, xOf(120), 'LC x');
  near(c.dots[1].x, xOf(6000), 'HC x');
  for (const d of c.dots) { near(d.y, yOf(0), 'dot height', 0.05); assert.equal(d.r, 5.5); }
  assert.deepEqual(c.rings, ['#7f00ff', '#7f00ff']);
  assert.deepEqual(c.glows, [['#ffffff', 'rgba(255, 255, 255, 0.8)'], ['#ffffff', 'rgba(255, 255, 255, 0.8)']]);
  assert.deepEqual(texts(await drawing(page, 'fcurve')), ['LC 120 Hz', 'HC 6.00 kHz', '100', '1k', '10k']);
  // Labels centred on their dots, 18 px under a dot this close to the top.
  const [lc, hc, ...axis] = c.labels;
  near(lc.x, xOf(120) - await textWidth(page, lc.text) / 2, 'LC label centred');
  near(lc.y, c.dots[0].y + 18, 'LC label under its dot');
  near(hc.x, xOf(6000) - await textWidth(page, hc.text) / 2, 'HC label centred');
  assert.equal(lc.font, '9px "IBM Plex Mono", monospace');
  axis.forEach((l, i) => { near(l.x, xOf([100, 1000, 10000][i]) + 3, 'axis label'); assert.equal(l.y, H - 4); assert.equal(l.fill, '#7d6aa3'); });

  // Resonance lifts the dots; they stay 7 px inside the canvas. A dip lowers them, and a dot
  // more than 18 px down has its label above it: at -6 dB HC (about 21.5 px) does, LC (the
  // low cut's gentler dip, about 17.5 px) does not.
  await emit(page, 'state', { ...DEFAULT_STATE, res: 14 });
  c = await readCurve(page);
  for (const d of c.dots) near(d.y, 7, 'dot held 7 px from the top');
  await emit(page, 'state', { ...DEFAULT_STATE, res: -6 });
  c = await readCurve(page);
  assert.ok(c.dots[0].y < 18 && c.dots[1].y > 18, JSON.stringify(c.dots));
  near(c.labels[0].y, c.dots[0].y + 18, 'LC label under its dot');
  near(c.labels[1].y, c.dots[1].y - 10, 'HC label above its dot');
  // At the edges the labels stay 1 px inside.
  await emit(page, 'state', { ...DEFAULT_STATE, hp: 20, lp: 18000 });
  c = await readCurve(page);
  assert.equal(c.labels[0].x, 1);
  near(c.labels[1].x, W - 1 - await textWidth(page, 'HC 18.0 kHz'), 'HC label inside the right edge');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// A press at a frequency on the curve, a move to another and the release; the drag's
// frequency comes from whole-pixel pointer positions.
async function dragDot(page, fromHz, toX) {
  const r = await page.locator('#fcurve').boundingBox();
  const y = Math.round(r.y + r.height / 2);
  await page.mouse.move(Math.round(r.x + xOf(fromHz) * r.width / W), y);
  await page.mouse.down();
  const radii = (await readCurve(page)).dots.map(d => d.r);
  await page.mouse.move(Math.round(r.x + toX * r.width), y, { steps: 3 });
  await page.mouse.up();
  await frames(page, 2);
  return { params: await lastParams(page), radii };
}

test('dragging a dot moves its cutoff, held short of the other one and inside its range', async () => {
  const cases = [
    // [state, press on, move to (fraction of the width, beyond the ends allowed), key, result]
    [{ lp: 1000 }, 120, 1.2, 'hp', 800],
    [{ hp: 1000, lp: 6000 }, 6000, -0.2, 'lp', 1250],
    [{ lp: 18000 }, 120, 1.2, 'hp', 2000],
    [{ hp: 20 }, 6000, -0.2, 'lp', 400],
    [{}, 120, -0.2, 'hp', 20],
    [{}, 6000, 1.2, 'lp', 18000]
  ];
  for (const [state, from, to, key, result] of cases) {
    const page = await openCurve(state);
    const { params, radii } = await dragDot(page, from, to);
    near(params[key], result, `${JSON.stringify(state)} ${key}`, 1e-9);
    assert.deepEqual(radii, key === 'hp' ? [6.5, 5.5] : [5.5, 6.5], 'the dragged dot is larger');
    assert.deepEqual((await readCurve(page)).dots.map(d => d.r), [5.5, 5.5], 'and shrinks back at the release');
    assert.ok(!(await sent(page)).some(e => e.name === 'ui'), 'no tint gesture');
    await page.context().close();
  }

  // In between, the cutoff is the frequency under the pointer.
  const page = await openCurve();
  const r = await page.locator('#fcurve').boundingBox();
  const x = Math.round(r.x + xOf(1000) * r.width / W);
  const { params } = await dragDot(page, 120, (x - r.x) / r.width);
  near(params.hp, 20 * Math.pow(1000, (x - r.x) / r.width), 'Low cut under the pointer', 1e-3);
  await page.context().close();
});

test('a double-click sets the nearest dot back to its default', async () => {
  const page = await openCurve({ hp: 500, lp: 3000 });
  const r = await page.locator('#fcurve').boundingBox();
  await page.mouse.dblclick(r.x + xOf(3000) * r.width / W + 10, r.y + 20);
  await frames(page, 2);
  let p = await lastParams(page);
  assert.deepEqual([p.hp, p.lp], [500, 6000]);
  await page.mouse.dblclick(r.x + xOf(500) * r.width / W - 10, r.y + 20);
  await frames(page, 2);
  p = await lastParams(page);
  assert.deepEqual([p.hp, p.lp], [120, 6000]);
  await page.context().close();
});

test('a press on the curve holds the key of the nearer dot', async () => {
  const page = await openCurve();
  const r = await page.locator('#fcurve').boundingBox();
  const keys = [];
  for (const f of [0.2, 0.5, 0.6, 0.95]) {
    await clearLog(page);
    await page.mouse.move(r.x + f * r.width, r.y + 30);
    await page.mouse.down();
    await page.mouse.up();
    await frames(page, 3);
    keys.push((await sent(page)).find(e => e.name === 'touch').payload.key);
    await emit(page, 'state', DEFAULT_STATE);       // the dots back where they were
  }
  // LC sits at 0.26 of the width and HC at 0.83: the middle between them is 0.54.
  assert.deepEqual(keys, ['hp', 'hp', 'lp', 'lp']);
  await page.context().close();
});

test('the curve is drawn when the More panel opens, also where a closed panel has no size', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true, init: [[recordCanvas]], width: 750 });
  // As in web views that lay out nothing inside a closed details element.
  await page.addStyleTag({ content: 'details:not([open]) .more{display:none}' });
  await emit(page, 'state', { ...DEFAULT_STATE, lp: 3000 });
  await frames(page, 2);
  assert.ok(!texts(await drawing(page, 'fcurve')).includes('HC 3.00 kHz'), 'nothing drawn while closed');
  await page.click('summary');
  await frames(page, 1);
  assert.deepEqual(texts(await drawing(page, 'fcurve')), ['LC 120 Hz', 'HC 3.00 kHz', '100', '1k', '10k']);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#fcurve').width, document.querySelector('#fcurve').height]), [W, H]);
  await page.context().close();
});
