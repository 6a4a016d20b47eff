// The page's side of the editor protocol in plug-in mode: "ready", "params", "state",
// "meters" and "touch", checked against a fake bridge that stamps every event with its
// animation frame. Playwright's clock is paused, so frames and timers move only when a test
// says so (one frame = 16 ms of page time).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { launch, openPage, DEFAULT_STATE, sent, lastParams, emit, clearLog, centre, wheelOn, STILL, frames, artifact } from './helper.mjs';

// The More panel slides in, and pointer positions are taken from element boxes: no motion.

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const KEYS = ['time', 'fb', 'hp', 'lp', 'res', 'drive', 'wob', 'mix', 'width', 'pan', 'duck', 'crazy',
              'mode', 'sat', 'satType', 'agc', 'dryKill', 'bypass', 'sync', 'div'];
const names = async page => (await sent(page)).map(e => e.name);
const near = (a, b, what = '') => assert.ok(Math.abs(a - b) < 1e-9, `${what} ${a} is not ${b}`);

async function pluginPage({ state = DEFAULT_STATE } = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  if (state) {
    await emit(page, 'state', state);
    await frames(page, 2);
    await clearLog(page);
  }
  return page;
}

async function drag(page, selector, dy, { steps = 5, shift = false } = {}) {
  const c = await centre(page, selector);
  await page.mouse.move(c.x, c.y);
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.down();
  await page.mouse.move(c.x, c.y - dy, { steps });
  await page.mouse.up();
  if (shift) await page.keyboard.up('Shift');
}

function checkParams(p) {
  assert.deepEqual(Object.keys(p), KEYS, 'twenty keys in order');
  for (const k of KEYS.slice(0, 12)) assert.ok(Number.isFinite(p[k]), `${k} is a finite number: ${p[k]}`);
  for (const k of ['sat', 'agc', 'dryKill', 'bypass', 'sync']) assert.equal(typeof p[k], 'boolean', k);
  assert.ok(['pp', 'normal'].includes(p.mode));
  assert.ok(['tape', 'tube', 'fuzz'].includes(p.satType));
  assert.equal(typeof p.div, 'string');
}

test('start-up: "ready" comes last, after the listeners (presets first) and controls; only the height report follows', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await frames(page, 10);
  assert.deepEqual(await names(page), ['ready', 'fit']);
  assert.deepEqual((await sent(page))[0].payload, {});
  assert.deepEqual(await page.evaluate(() => window.__atReady),
                   { listeners: ['presetList', 'presetLoaded', 'state', 'meters'], knobs: 11 });
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('no "params" before the first "state", however the controls are moved', async () => {
  const page = await pluginPage({ state: null });
  await drag(page, '#k-fb', 40);
  await wheelOn(page, '#k-mix', -100);
  await page.click('#mNormal');
  await page.click('#divs button:nth-child(6)');
  await page.click('summary');
  await page.click('#agc');
  await page.click('#moreClose');
  await frames(page, 10);
  const n = await names(page);
  assert.ok(n.includes('touch') && n.includes('unfocus'));
  assert.deepEqual(n.filter(x => x !== 'touch' && x !== 'unfocus'), ['ready', 'fit']);

  // Payloads that are no object are no "state".
  for (const bad of [null, 'state', 7, [DEFAULT_STATE]]) await emit(page, 'state', bad);
  for (const bad of [null, 'meters', [1]]) await emit(page, 'meters', bad);
  await wheelOn(page, '#k-fb', -100);
  await frames(page, 3);
  assert.deepEqual((await names(page)).filter(x => x === 'params'), []);
  assert.deepEqual(page.errors, []);

  // The first "state" is applied without an answer; the next change is sent.
  await clearLog(page);
  await emit(page, 'state', DEFAULT_STATE);
  await frames(page, 5);
  assert.deepEqual(await names(page), []);
  await wheelOn(page, '#k-fb', -100);
  await frames(page, 2);
  const p = await lastParams(page);
  checkParams(p);
  near(p.fb, 0.13 + 0.025 * 1.1, 'fb');
  assert.equal(p.mode, 'pp', 'the state put ping-pong back');
  await page.context().close();
});

test('"params": twenty keys in order, sync only with a division, falsy numbers as 0', async () => {
  const page = await pluginPage();
  await page.click('#divs button:nth-child(6)');          // 1/4
  await frames(page, 2);
  let p = await lastParams(page);
  checkParams(p);
  assert.deepEqual([p.sync, p.div], [true, '1/4']);
  near(p.time, 500, 'time');
  assert.deepEqual([p.pan, p.duck, p.crazy], [0, 0, 0]);
  assert.deepEqual([p.mode, p.sat, p.satType, p.agc, p.dryKill, p.bypass], ['pp', true, 'tape', true, false, false]);

  await wheelOn(page, '#k-time', -100);                            // free with Sync held
  await frames(page, 2);
  p = await lastParams(page);
  assert.deepEqual([p.sync, p.div], [false, '']);
  assert.ok(Math.abs(p.time - 500 * Math.pow(100, 0.025)) < 1e-9, `time ${p.time}`);
  await page.context().close();
});

test('a "state" is applied silently and never answered, also when it crosses a queued "params"', async () => {
  const page = await pluginPage();
  for (let i = 0; i < 3; i++) await emit(page, 'state', { ...DEFAULT_STATE, fb: 0.5 });
  await frames(page, 5);
  assert.deepEqual(await names(page), []);

  // A change books a "params"; a "state" arriving before the frame fires is what it carries.
  await wheelOn(page, '#k-mix', -100);
  await emit(page, 'state', { ...DEFAULT_STATE, mix: 0.9, fb: 0.7 });
  await frames(page, 3);
  const params = (await sent(page)).filter(e => e.name === 'params');
  assert.equal(params.length, 1);
  assert.equal(params[0].payload.mix, 0.9);
  assert.equal(params[0].payload.fb, 0.7);
  await page.context().close();
});

test('at most one "params" per frame, carrying every change of that frame', async () => {
  const page = await pluginPage();
  // Two knobs and a button within one frame: one "params" with all three changes.
  await wheelOn(page, '#k-fb', -100);
  await wheelOn(page, '#k-mix', 100);
  await page.click('#bypass');
  await frames(page, 1);
  let params = (await sent(page)).filter(e => e.name === 'params');
  assert.equal(params.length, 1);
  const p = params[0].payload;
  assert.ok(Math.abs(p.fb - 0.1575) < 1e-9 && Math.abs(p.mix - 0.375) < 1e-9 && p.bypass === true, JSON.stringify(p));

  // A long drag over many frames: never two in one frame, the last one holds the end value.
  await clearLog(page);
  const c = await centre(page, '#k-drive');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.mouse.move(c.x, c.y - 100);
  for (let i = 1; i <= 30; i++) {
    await page.mouse.move(c.x, c.y - 100 + i * 5);
    if (i % 3 === 0) await frames(page, 1);
  }
  await page.mouse.up();
  await frames(page, 3);
  params = (await sent(page)).filter(e => e.name === 'params');
  assert.ok(params.length >= 10, `${params.length} params`);
  const perFrame = new Map();
  for (const e of params) {
    assert.ok(e.inFrame, 'sent from an animation frame');
    perFrame.set(e.frame, (perFrame.get(e.frame) || 0) + 1);
  }
  assert.ok([...perFrame.values()].every(n => n === 1));
  assert.equal(params.at(-1).payload.drive, 0, 'dragged down to the bottom');
  assert.equal(await page.locator('#k-drive').getAttribute('aria-valuenow'), '0.000');
  await page.context().close();
});

test('applying a "state": values, clamps, tempo rounding, sync and division, choices', async () => {
  const page = await pluginPage();
  const apply = async (o, { click = '#bypass' } = {}) => {
    await emit(page, 'state', o);
    await frames(page, 2);
    assert.equal((await sent(page)).filter(e => e.name === 'params').length, 0, 'a state sends nothing');
    // Read the model back through a harmless change and its "params" (Bypass twice).
    await page.click(click);
    await page.click(click);
    await frames(page, 2);
    const p = await lastParams(page);
    await clearLog(page);
    return { ...p, time: +p.time.toFixed(6) };
  };
  // Time clamped to the knob; unsynced.
  let p = await apply({ ...DEFAULT_STATE, time: 5000, sync: false });
  assert.deepEqual([p.time, p.sync, p.div], [2000, false, '']);
  assert.equal(await page.locator('#divs [aria-pressed="true"]').count(), 0, 'sync off clears the division');
  // Synced 1/4 at 120: 500 ms whatever the time said.
  p = await apply({ ...DEFAULT_STATE, time: 900, sync: true, div: '1/4', bpm: 120 });
  assert.deepEqual([p.time, p.sync, p.div], [500, true, '1/4']);
  // bpm 119.5 rounds to 120; 0 and a missing one keep the tempo.
  p = await apply({ ...DEFAULT_STATE, div: '1/4', bpm: 100 });
  assert.equal(p.time, 600);
  p = await apply({ ...DEFAULT_STATE, div: '1/4', bpm: 119.5 });
  assert.equal(p.time, 500);
  p = await apply({ ...DEFAULT_STATE, div: '1/4', bpm: 0 });
  assert.equal(p.time, 500);
  const { bpm, ...noBpm } = DEFAULT_STATE;
  p = await apply({ ...noBpm, div: '1/2' });
  assert.equal(p.time, 1000);
  // Sync on with an empty division keeps the page's division.
  p = await apply({ ...DEFAULT_STATE, div: '' });
  assert.deepEqual([p.sync, p.div, p.time], [true, '1/2', 1000]);
  // Choices: empty satType is tape, any mode but "normal" is ping-pong; booleans missing are false.
  p = await apply({ time: 300, satType: 'fuzz', mode: 'normal' });
  assert.deepEqual([p.satType, p.mode, p.sat, p.agc, p.dryKill, p.sync, p.div, p.time], ['fuzz', 'normal', false, false, false, false, '', 300]);
  p = await apply({ ...DEFAULT_STATE, satType: '', mode: 'Normal' });
  assert.deepEqual([p.satType, p.mode], ['tape', 'pp']);
  assert.deepEqual(await page.evaluate(() => ['#stTape', '#stTube', '#stFuzz', '#mNormal', '#mPP', '#satOn', '#agc']
    .map(s => document.querySelector(s).getAttribute('aria-pressed'))), ['true', 'false', 'false', 'false', 'true', 'true', 'true']);
  // Knob values as they come, clamped; duck through the slider; missing or null keys stay.
  p = await apply({ ...DEFAULT_STATE, fb: 1.5, pan: -0.25, res: 20, hp: 10, duck: 0.333, sync: false });
  assert.deepEqual([p.fb, p.pan, p.res, p.hp, p.duck], [1.1, -0.25, 14, 20, 0.333]);
  assert.equal(await page.locator('#duckVal').textContent(), '33%');
  p = await apply({ sync: false, fb: null, duck: null, sat: true, agc: true });
  assert.deepEqual([p.fb, p.pan, p.duck], [1.1, -0.25, 0.333]);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#k-fb').getAttribute('aria-valuetext'),
    document.querySelector('#k-fb .val').classList.contains('warn')]), ['110%', true]);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

// Host automation: a "state" every tick, each moving something else. The page writes only what
// changed, so whatever it wrote before must still be right: after a run of "state" events the
// page looks, to the pixel, and is, to the attribute, what one "state" with the last values
// makes of a fresh page. The More panel is open, for the filter curve and the ducking slider.
test('a run of "state" events leaves the page as the last one alone does', async () => {
  const steps = [{ fb: 0.6 }, { mix: 1, pan: -0.4 }, { res: 9, hp: 300, lp: 2500 },
    { sat: false, agc: false, dryKill: true, bypass: true }, { satType: 'fuzz', mode: 'normal' }, { sync: false },
    { sync: true, div: '1/4D', bpm: 97 }, { duck: 0.55, tint: 0.7, neg: true },
    { neg: false, tint: 0.3, width: 0.01, crazy: 0.5, drive: 0.8, wob: 0.9, time: 640, sync: false },
    { fb: 1.05, res: -3, sat: true, satType: 'tube', bypass: false, duck: 0.2 }];
  const states = [];
  for (const step of steps) states.push({ ...(states.at(-1) || DEFAULT_STATE), ...step });

  const look = async sequence => {
    const page = await pluginPage();
    await page.evaluate(() => { document.querySelector('details').open = true; });
    await frames(page, 2);
    for (const state of sequence) {
      await emit(page, 'state', state);
      await frames(page, 1);
    }
    // Past the next tick of the status word (every 250 ms), which shows Bypass.
    await frames(page, 20);
    const shot = await page.screenshot();
    const markup = await page.evaluate(() => document.documentElement.outerHTML);
    assert.deepEqual(page.errors, []);
    await page.context().close();
    return { shot, markup };
  };
  const run = await look(states);
  const last = await look(states.slice(-1));
  if (!run.shot.equals(last.shot)) {
    writeFileSync(artifact('state-run.png'), run.shot);
    writeFileSync(artifact('state-last.png'), last.shot);
  }
  assert.equal(run.markup, last.markup, 'the same elements and attributes');
  assert.ok(run.shot.equals(last.shot), 'the same pixels (test-artifacts/state-run.png, state-last.png)');
});

test('a value that is not a finite number keeps the control where it is', async () => {
  const page = await pluginPage();
  const before = { ...DEFAULT_STATE, time: 400, fb: 0.3, hp: 200, lp: 5000, res: 2, drive: 0.2, wob: 0.3, mix: 0.5,
                   width: 0.6, pan: 0.4, crazy: 0.1, duck: 0.2, sync: false };
  await emit(page, 'state', before);
  // The bridge delivers JSON; strings, booleans, objects and arrays are what a broken
  // payload can hold. NaN and Infinity come from a direct call.
  await page.evaluate(() => window.__emit('state', {
    time: 'abc', fb: true, hp: -5, lp: {}, res: [], drive: '0.9', wob: NaN, mix: Infinity, width: -Infinity,
    pan: '', crazy: false, duck: 'loud', sync: false, sat: true, agc: true, satType: 'tape', mode: 'pp'
  }));
  await page.click('#bypass');
  await frames(page, 2);
  const p = await lastParams(page);
  checkParams(p);
  for (const k of ['time', 'fb', 'hp', 'lp', 'res', 'drive', 'wob', 'mix', 'width', 'pan', 'crazy', 'duck'])
    assert.ok(Math.abs(p[k] - before[k]) < 1e-9, `${k}: ${p[k]} is not ${before[k]}`);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a tempo that is no tempo never reaches the sync maths; a huge one is held at 999', async () => {
  const page = await pluginPage();
  const timeAfter = async (name, payload) => {
    await emit(page, name, payload);
    await wheelOn(page, '#k-fb', -100);       // any change, to see the model
    await frames(page, 2);
    const p = await lastParams(page);
    await clearLog(page);
    return +p.time.toFixed(6);
  };
  assert.equal(await timeAfter('state', { ...DEFAULT_STATE, bpm: 60 }), 500);
  for (const bpm of [-120, 'fast', 0.3, null, true, {}])
    assert.equal(await timeAfter('state', { ...DEFAULT_STATE, bpm }), 500, `state bpm ${JSON.stringify(bpm)}`);
  for (const bpm of [-1, 'x', 0.2])
    assert.equal(await timeAfter('meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm }), 500, `meters bpm ${bpm}`);
  assert.ok(Math.abs(await timeAfter('state', { ...DEFAULT_STATE, bpm: 1e308 }) - 60 / 999 * 0.5 * 1000) < 1e-6);
  assert.equal(await timeAfter('state', { ...DEFAULT_STATE, bpm: 10 }), 1500, 'held at 20 bpm, as the processor does');
  // A division name the page does not know keeps the one it has.
  assert.equal(await timeAfter('state', { ...DEFAULT_STATE, bpm: 120, div: '1/3' }), 250);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('"meters": a tempo change re-syncs the time without a "params"; a small one changes nothing', async () => {
  const page = await pluginPage({ state: { ...DEFAULT_STATE, bpm: 128 } });
  const m = { l: 0.5, r: 0.25, gr: -3, playing: true, time: 12.5 };
  await emit(page, 'meters', { ...m, bpm: 128.4 });
  await emit(page, 'meters', { ...m });
  await frames(page, 3);
  assert.deepEqual(await names(page), []);
  assert.equal(await page.locator('#k-time').getAttribute('aria-valuetext'), '234 ms');
  await emit(page, 'meters', { ...m, bpm: 140 });
  await frames(page, 3);
  assert.deepEqual(await names(page), [], 'no params for a synced tempo');
  assert.equal(await page.locator('#k-time').getAttribute('aria-valuetext'), '214 ms');
  await wheelOn(page, '#k-fb', -100);
  await frames(page, 2);
  assert.ok(Math.abs((await lastParams(page)).time - 60 / 140 * 0.5 * 1000) < 1e-9);
  await page.context().close();
});

test('"meters" before the first "state" sets the tempo and sends nothing', async () => {
  const page = await pluginPage({ state: null });
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 60 });
  await frames(page, 3);
  assert.deepEqual(await names(page), ['ready', 'fit']);
  assert.equal(await page.locator('#k-time').getAttribute('aria-valuetext'), '500 ms');
  await page.context().close();
});

// Touch: the key held, "on" at the press, "off" two frames after the gesture ends.
function touchTrace(log) {
  return log.filter(e => e.name === 'touch' || e.name === '(pointerup)' || e.name === 'params')
    .map(e => e.name === 'touch' ? `${e.payload.on ? 'on' : 'off'} ${e.payload.key}` : e.name);
}

test('"touch": on at a primary press, off two frames after the release, after the last "params"', async () => {
  const page = await pluginPage();
  const c = await centre(page, '#k-fb');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  for (let i = 1; i <= 4; i++) {
    await page.mouse.move(c.x, c.y - 10 * i);
    await frames(page, 1);
  }
  await page.mouse.move(c.x, c.y - 50);
  await page.mouse.up();
  await frames(page, 4);
  const log = await sent(page, { markers: true });
  assert.deepEqual(touchTrace(log), ['on fb', 'params', 'params', 'params', 'params', '(pointerup)', 'params', 'off fb']);
  const up = log.find(e => e.name === '(pointerup)');
  const last = log.filter(e => e.name === 'params').at(-1);
  const off = log.find(e => e.name === 'touch' && !e.payload.on);
  assert.equal(last.frame, up.frame + 1, 'the last change goes on the next frame');
  assert.equal(off.frame, up.frame + 2, 'touch off two frames after the release');
  assert.ok(off.inFrame);
  assert.ok(Math.abs(last.payload.fb - (0.13 + 50 * 0.006 * 1.1)) < 1e-9);
  await page.context().close();
});

test('"touch" keys: knobs, chips, the mapped controls; none for other buttons or other buttons of the mouse', async () => {
  const page = await pluginPage();
  const touchOf = async (selector, { button = 'left' } = {}) => {
    await clearLog(page);
    const c = await centre(page, selector);
    await page.mouse.move(c.x, c.y);
    await page.mouse.down({ button });
    await page.mouse.up({ button });
    await frames(page, 3);
    return (await sent(page)).filter(e => e.name === 'touch').map(e => `${e.payload.on ? 'on' : 'off'} ${e.payload.key}`);
  };
  const check = async cases => {
    for (const [selector, key] of cases)
      assert.deepEqual(await touchOf(selector), [`on ${key}`, `off ${key}`], selector);
  };
  await check([['#k-time', 'time'], ['#k-fb', 'fb'], ['#k-crazy', 'crazy'], ['#divs button:nth-child(2)', 'div'],
               ['#mNormal', 'mode'], ['#mPP', 'mode'], ['#bypass', 'bypass'], ['#map', 'time']]);
  assert.deepEqual(await touchOf('#k-fb', { button: 'right' }), [], 'right button');
  assert.deepEqual(await touchOf('#negBtn'), [], 'Negative has no key');
  assert.deepEqual(await touchOf('#kMain .kval >> nth=0'), [], 'a value text is no knob');
  assert.deepEqual(await touchOf('.mark'), [], 'plain text');

  await page.click('summary');
  await check([['#k-res', 'res'], ['#k-width', 'width'], ['#satOn', 'sat'], ['#stTube', 'satType'], ['#stFuzz', 'satType'],
               ['#stTape', 'satType'], ['#sync', 'sync'], ['#agc', 'agc'], ['#dryKill', 'dryKill'], ['#duck', 'duck'],
               ['#fcurve', 'hp']]);
  await page.context().close();
});

test('clicking Normal: touch on "mode", then "params", then touch off; the same again when already normal', async () => {
  const page = await pluginPage();
  for (let i = 0; i < 2; i++) {
    await clearLog(page);
    await page.click('#mNormal');
    await frames(page, 4);
    const log = await sent(page);
    const trace = log.filter(e => e.name !== 'unfocus').map(e => e.name === 'params' ? `params ${e.payload.mode}` : `${e.name} ${e.payload.on}`);
    assert.deepEqual(trace, ['touch true', 'params normal', 'touch false']);
    assert.equal(log.filter(e => e.name === 'unfocus').length, 1);
  }
  await page.context().close();
});

test('wheel: touch off two frames after a 400 ms pause; a wheel over another key hands over first', async () => {
  const page = await pluginPage();
  await wheelOn(page, '#k-fb', -100);
  await page.clock.runFor(200);
  await wheelOn(page, '#k-fb', -100);
  await page.clock.runFor(399);
  assert.deepEqual(touchTrace(await sent(page)), ['on fb', 'params', 'params'], 'the pause starts again with each step');

  await wheelOn(page, '#k-mix', -100);
  await frames(page, 3);
  await page.clock.runFor(350);
  let log = await sent(page);
  assert.deepEqual(touchTrace(log), ['on fb', 'params', 'params', 'on mix', 'params', 'off fb']);
  const onMix = log.find(e => e.name === 'touch' && e.payload.key === 'mix');
  const offFb = log.find(e => e.name === 'touch' && e.payload.key === 'fb' && !e.payload.on);
  assert.equal(offFb.frame, onMix.frame + 2);

  await page.clock.runFor(1);                    // 399 ms after the last mix step
  assert.deepEqual(touchTrace(await sent(page)).slice(-1), ['off fb']);
  await page.clock.runFor(1);                    // the pause ends; off goes two frames later
  assert.deepEqual(touchTrace(await sent(page)).slice(-1), ['off fb']);
  await frames(page, 3);
  log = await sent(page);
  assert.deepEqual(touchTrace(log).slice(-1), ['off mix']);
  await page.context().close();
});

test('a press on a key while a wheel touch is open hands over and cancels the pause', async () => {
  const page = await pluginPage();
  await wheelOn(page, '#k-fb', -100);
  const c = await centre(page, '#k-mix');
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  await page.clock.runFor(1000);                 // the wheel pause has long passed; mix is still held
  let trace = touchTrace(await sent(page));
  assert.deepEqual(trace, ['on fb', 'on mix', 'params', 'off fb']);
  await page.mouse.up();
  await frames(page, 3);
  trace = touchTrace(await sent(page, { markers: true }));
  assert.deepEqual(trace.slice(-2), ['(pointerup)', 'off mix']);
  await page.context().close();
});
