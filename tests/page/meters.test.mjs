// What the page shows from the editor's "meters": the output meters on the echo map, the
// echo-limit bar, the status word and the counter clock (with the page's clock under the
// test's control), and the panic on the status word in both modes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, emit, sent, clearLog } from './helper.mjs';
import { recordCanvas, drawing } from './canvas.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const STILL = { reducedMotion: 'reduce' };
const frames = (page, n = 1) => page.clock.runFor(16 * n);
const near = (a, b, what, tol = 1e-6) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);
const METERS = { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 120 };

// The map is 614 px wide; the meters stand at 598 and 606, from 6 to 60 px.
const LEFT = 598, RIGHT = 606, TOP = 6, BOT = 60;

// The two meters as drawn: their tracks and, per side, the fill's colour and height.
async function readMeters(page) {
  const rects = (await drawing(page, 'map')).filter(c => c.op === 'fillRect' && (c.args[0] === LEFT || c.args[0] === RIGHT));
  const side = x => {
    const fills = rects.filter(c => c.args[0] === x && c.fill !== '#2a1450');
    return fills.length ? { colour: fills[0].fill, h: fills[0].args[3], bottom: fills[0].args[1] + fills[0].args[3] } : null;
  };
  return {
    tracks: rects.filter(c => c.fill === '#2a1450').map(c => c.args),
    l: side(LEFT),
    r: side(RIGHT)
  };
}

function echoLimit(page) {
  return page.evaluate(() => [document.querySelector('#grBar').style.width, document.querySelector('#grVal').textContent]);
}

function status(page) {
  return page.evaluate(() => ({
    word: document.querySelector('#osdL').textContent,
    blink: [...document.querySelectorAll('#osdL .blink')].map(e => e.textContent),
    clock: document.querySelector('#osdR').textContent
  }));
}

async function pluginPage(options = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true, init: [[recordCanvas]], ...options });
  await emit(page, 'state', DEFAULT_STATE);
  await frames(page, 2);
  await clearLog(page);
  return page;
}

test('output meters: -48..0 dB from the bottom up, in the warning colour above -1 dB', async () => {
  const page = await pluginPage();
  const cases = [
    // [peak, colour, height in px of the 54 px column]
    [0.9, '#ff3d7f', 54 * (48 + 20 * Math.log10(0.900001)) / 48],
    [0.89, '#c9c9c9', 54 * (48 + 20 * Math.log10(0.890001)) / 48],
    [0.5, '#c9c9c9', 54 * 0.87457],
    [1.5, '#ff3d7f', 54],
    [0.00398, '#c9c9c9', 0],
    [0, '#c9c9c9', 0]
  ];
  for (const [peak, colour, h] of cases) {
    await emit(page, 'meters', { ...METERS, l: peak, r: peak / 2 });
    await frames(page);
    const m = await readMeters(page);
    assert.deepEqual(m.tracks, [[LEFT, TOP, 4, BOT - TOP], [RIGHT, TOP, 4, BOT - TOP]]);
    assert.equal(m.l.colour, colour, `peak ${peak}`);
    near(m.l.h, h, `peak ${peak} height`, 0.01);
    near(m.l.bottom, BOT, 'filled from the bottom');
    near(m.r.h, 54 * Math.min(1, Math.max(0, (48 + 20 * Math.log10(peak / 2 + 0.000001)) / 48)), `right ${peak / 2}`, 0.01);
  }
  // A missing or unreadable peak is an empty meter.
  await emit(page, 'meters', { ...METERS, l: 'loud', r: undefined });
  await frames(page);
  const m = await readMeters(page);
  assert.deepEqual([m.l.h, m.r.h], [0, 0]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('the echo-limit bar: 18 dB of reduction fill it; the text has one decimal', async () => {
  const page = await pluginPage();
  const cases = [
    [-9, 50, '-9.0 dB'],
    [-30, 100, '-30.0 dB'],
    [-18, 100, '-18.0 dB'],
    [-0.04, 0.04 / 18 * 100, '0.0 dB'],
    [-0.06, 0.06 / 18 * 100, '-0.1 dB'],
    [0, 0, '0.0 dB'],
    [undefined, 0, '0.0 dB'],
    ['deep', 0, '0.0 dB']
  ];
  for (const [gr, width, text] of cases) {
    await emit(page, 'meters', { ...METERS, gr });
    await frames(page);
    const [w, t] = await echoLimit(page);
    near(parseFloat(w), width, `gr ${gr} width`, 1e-4);
    assert.ok(w.endsWith('%'));
    assert.equal(t, text, `gr ${gr}`);
  }
  await page.context().close();
});

test('in a browser the meters stay empty tracks and the echo-limit bar keeps its first look', async () => {
  const page = await openPage(browser, { ...STILL, init: [[recordCanvas]] });
  await page.evaluate(() => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r))));
  const m = await readMeters(page);
  assert.deepEqual(m, { tracks: [[LEFT, TOP, 4, BOT - TOP], [RIGHT, TOP, 4, BOT - TOP]], l: null, r: null });
  assert.deepEqual(await echoLimit(page), ['', '0.0 dB']);
  await page.context().close();
});

test('status word: CLEAR, then PLAY, then PAUSE with bypass, else STOP; the clock from the transport', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: 'start' });
  assert.deepEqual(await status(page), { word: '■ STOP', blink: [], clock: 'SP\u00a0 0:00:00' }, 'before the first tick');
  await page.clock.runFor(250);
  assert.deepEqual(await status(page), { word: '■ STOP', blink: [], clock: 'SP  0:00:00' });

  await emit(page, 'state', DEFAULT_STATE);
  await emit(page, 'meters', { ...METERS, playing: true, time: 3600 + 2 * 60 + 5.9 });
  await page.clock.runFor(249);
  assert.equal((await status(page)).word, '■ STOP', 'shown on the next tick');
  await page.clock.runFor(1);
  assert.deepEqual(await status(page), { word: '▶ PLAY', blink: [], clock: 'SP  1:02:05' });

  for (const [time, clock] of [[-5, '0:00:00'], [59.99, '0:00:59'], [36000 + 61, '10:01:01'], [undefined, '0:00:00'], ['12', '0:00:00']]) {
    await emit(page, 'meters', { ...METERS, playing: true, time });
    await page.clock.runFor(250);
    assert.equal((await status(page)).clock, 'SP  ' + clock, `time ${time}`);
  }

  // Bypass while stopped: blinking bars; while playing the transport wins.
  await emit(page, 'state', { ...DEFAULT_STATE, bypass: true });
  await page.clock.runFor(250);
  assert.equal((await status(page)).word, '▶ PLAY');
  await emit(page, 'meters', { ...METERS, playing: false });
  await page.clock.runFor(250);
  assert.deepEqual(await status(page), { word: '▮▮ PAUSE', blink: ['▮▮'], clock: 'SP  0:00:00' });
  // The bars are kept from tick to tick, so their blinking runs on.
  await page.evaluate(() => { document.querySelector('#osdL .blink').dataset.kept = '1'; });
  await page.clock.runFor(1000);
  assert.equal(await page.evaluate(() => document.querySelector('#osdL .blink').dataset.kept), '1');

  // The panic shows CLEAR at once and on the ticks within 700 ms, over everything else.
  await emit(page, 'meters', { ...METERS, playing: true });
  await page.clock.runFor(250);
  await page.click('#osdL');
  assert.equal((await status(page)).word, '■ CLEAR');
  await page.clock.runFor(690);
  assert.equal((await status(page)).word, '■ CLEAR');
  await page.clock.runFor(260);
  assert.equal((await status(page)).word, '▶ PLAY');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('panic in the plug-in: "panic" {} to the editor and CLEAR on the status word; a failing bridge changes nothing', async () => {
  const page = await pluginPage();
  await page.click('#osdL');
  await frames(page, 2);
  const panics = (await sent(page)).filter(e => e.name === 'panic');
  assert.deepEqual(panics.map(e => e.payload), [{}]);
  assert.equal((await status(page)).word, '■ CLEAR');

  await page.clock.runFor(1000);
  await page.evaluate(() => {
    const backend = window.__JUCE__.backend, emitEvent = backend.emitEvent;
    backend.emitEvent = (name, payload) => {
      if (name === 'panic') throw new Error('bridge gone');
      return emitEvent.call(backend, name, payload);
    };
  });
  await page.click('#osdL');
  assert.equal((await status(page)).word, '■ CLEAR');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('panic in a browser: a click, Enter or Space on the status word shows CLEAR for 700 ms', async () => {
  // A short window, so that a Space that got through would scroll it.
  const page = await openPage(browser, { ...STILL, clock: true, height: 500 });
  const word = async () => (await status(page)).word;
  await page.clock.runFor(250);
  assert.equal(await word(), '■ STOP');
  await page.click('#osdL');
  assert.equal(await word(), '■ CLEAR');
  await page.clock.runFor(1000);
  assert.equal(await word(), '■ STOP');
  for (const key of ['Enter', ' ']) {
    await page.focus('#osdL');
    await page.keyboard.press(key === ' ' ? 'Space' : key);
    assert.equal(await word(), '■ CLEAR', key);
    await page.clock.runFor(1000);
    assert.equal(await word(), '■ STOP');
  }
  assert.equal(await page.evaluate(() => scrollY), 0, 'Space does not scroll the page');
  // Bypass shows PAUSE here too; the clock never runs.
  await page.click('#bypass');
  await page.clock.runFor(250);
  assert.deepEqual(await status(page), { word: '▮▮ PAUSE', blink: ['▮▮'], clock: 'SP  0:00:00' });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
