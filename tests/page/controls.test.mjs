// The controls with real pointer, wheel and keyboard input: knob gestures, the ducking
// slider, the division chips and Sync, the tempo field, Tap and the toggles. Exact values
// are read from the "params" of plug-in mode; browser mode is checked on what it shows and
// for sending nothing.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, lastParams, emit, clearLog, centre, wheelOn, settle, STILL } from './helper.mjs';

// The More panel slides in, and pointer positions are taken from element boxes: no motion.

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const near = (a, b, what = '') => assert.ok(Math.abs(a - b) < 1e-9, `${what} ${a} is not ${b}`);
const pressed = (page, selectors) => page.evaluate(s => s.map(x => document.querySelector(x).getAttribute('aria-pressed')), selectors);
const chips = page => page.evaluate(() => [...document.querySelectorAll('#divs [aria-pressed="true"]')].map(b => b.textContent));
const text = (page, key) => page.getAttribute('#k-' + key, 'aria-valuetext');
const position = async (page, key) => Number(await page.getAttribute('#k-' + key, 'aria-valuenow'));

async function pluginPage(state = DEFAULT_STATE) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', state);
  await clearLog(page);
  return page;
}

// The model after the input so far: lets the next frame send it and reads it.
async function model(page) {
  await page.clock.runFor(32);
  return lastParams(page);
}

async function drag(page, selector, dy, { shift = false, steps = 8 } = {}) {
  const c = await centre(page, selector);
  await page.mouse.move(c.x, c.y);
  await page.mouse.down();
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.move(c.x, c.y - dy, { steps });
  if (shift) await page.keyboard.up('Shift');
  await page.mouse.up();
}

test('dragging: 0.006 of the travel per pixel, 0.0012 with Shift, clamped at the ends', async () => {
  const page = await pluginPage();
  await drag(page, '#k-fb', 100);
  near((await model(page)).fb, 0.13 + 100 * 0.006 * 1.1, 'fb after 100 px up');
  await drag(page, '#k-fb', -50, { shift: true });
  near((await model(page)).fb, 0.13 + (0.6 - 0.06) * 1.1, 'fb after 50 px down with Shift');

  // 167 px take Heat from its minimum to its maximum; more movement changes nothing but is
  // still a change that gets sent.
  await drag(page, '#k-drive', 167);
  assert.equal((await model(page)).drive, 1);
  assert.equal(await text(page, 'drive'), '100%');
  await clearLog(page);
  await drag(page, '#k-drive', 30);
  assert.equal((await model(page)).drive, 1);
  // Time is logarithmic: 100 px from 250 ms multiply it by 100^0.6.
  await drag(page, '#k-time', -50);
  near((await model(page)).time, 250 * Math.pow(100, -0.3), 'time');
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('wheel: one event is 0.025 of the travel whatever its size, 0.005 with Shift', async () => {
  const page = await pluginPage({ ...DEFAULT_STATE, sync: false });
  await wheelOn(page, '#k-time', -100);
  near((await model(page)).time, 250 * Math.pow(100, 0.025), 'time one step up');
  await wheelOn(page, '#k-time', 5);
  near((await model(page)).time, 250, 'time one small step down');
  await wheelOn(page, '#k-mix', 400);
  near((await model(page)).mix, 0.375, 'mix');
  await wheelOn(page, '#k-mix', -100, { shift: true });
  near((await model(page)).mix, 0.38, 'mix with Shift');
  // A Shift-wheel as Chromium-based views on Windows deliver it (turned sideways); a
  // sideways wheel without Shift leaves the knob alone.
  const sideways = shiftKey => page.evaluate(s => document.querySelector('#k-mix')
    .dispatchEvent(new WheelEvent('wheel', { deltaX: 100, shiftKey: s, bubbles: true, cancelable: true })), shiftKey);
  assert.equal(await sideways(true), false, 'the page does not scroll');
  near((await model(page)).mix, 0.375, 'mix with a sideways Shift-wheel');
  await sideways(false);
  near((await model(page)).mix, 0.375, 'mix after a sideways wheel');
  // The page does not scroll under a knob.
  assert.equal(await page.evaluate(() => scrollY), 0);
  await page.context().close();
});

test('arrow keys on a focused knob: 0.03 of the travel, 0.005 with Shift (browser mode)', async () => {
  const page = await openPage(browser, STILL);
  await page.focus('#k-mix');
  const n0 = await position(page, 'mix');
  const steps = [['ArrowUp', 0.03], ['ArrowRight', 0.03], ['ArrowDown', -0.03], ['Shift+ArrowUp', 0.005],
                 ['Shift+ArrowRight', 0.005], ['Shift+ArrowLeft', -0.005], ['Shift+ArrowDown', -0.005], ['ArrowLeft', -0.03]];
  let n = n0;
  for (const [key, d] of steps) {
    await page.keyboard.press(key);
    n += d;
    assert.ok(Math.abs(await position(page, 'mix') - n) < 0.0006, key);
  }
  assert.equal(await text(page, 'mix'), '40% wet');
  await page.keyboard.press('ArrowDown');
  assert.equal(await text(page, 'mix'), '37% wet');
  assert.equal(await page.evaluate(() => scrollY), 0, 'the arrows do not scroll the page');
  await page.context().close();
});

test('double-click on a knob restores its default; on the Time knob it also ends the synced time', async () => {
  const page = await pluginPage();
  await drag(page, '#k-fb', 60);
  await drag(page, '#k-pan', -40);
  await page.dblclick('#k-fb');
  await page.dblclick('#k-pan');
  let p = await model(page);
  assert.deepEqual([p.fb, p.pan], [0.13, 0]);
  await page.click('#divs button:nth-child(6)');   // 1/4: 500 ms
  near((await model(page)).time, 500);
  await page.dblclick('#k-time');
  p = await model(page);
  near(p.time, 250);
  assert.deepEqual([p.sync, p.div], [false, '']);
  assert.deepEqual(await pressed(page, ['#sync']), ['true']);
  assert.deepEqual(await chips(page), []);
  await page.context().close();
});

test('the value arc: warn colour above 100% feedback; empty at the bottom of the travel', async () => {
  const page = await pluginPage();
  const arc = sel => page.evaluate(s => {
    const k = document.querySelector(s);
    const v = k.querySelector('.val');
    return { d: v.getAttribute('d'), stroke: getComputedStyle(v).stroke, ptr: k.querySelector('.ptr').getAttribute('transform') };
  }, sel);
  await emit(page, 'state', { ...DEFAULT_STATE, fb: 1.01 });
  assert.equal((await arc('#k-fb')).stroke, 'rgb(255, 61, 127)');
  await emit(page, 'state', { ...DEFAULT_STATE, fb: 1 });
  assert.equal((await arc('#k-fb')).stroke, 'rgb(127, 0, 255)');
  await drag(page, '#k-fb', 5);
  assert.equal((await arc('#k-fb')).stroke, 'rgb(255, 61, 127)', 'a drag past 100% warns too');

  await emit(page, 'state', { ...DEFAULT_STATE, pan: -1, time: 20, sync: false });
  assert.deepEqual(await arc('#k-pan'), { d: '', stroke: 'rgb(127, 0, 255)', ptr: 'rotate(-135 32 32)' });
  const t = await arc('#k-time');
  assert.deepEqual([t.d, t.ptr], ['', 'rotate(-135 100 100)']);
  assert.equal(await text(page, 'time'), '20 ms');
  await page.context().close();
});

test('ducking slider: whole percent on screen, the amount in the model; double-click turns it off', async () => {
  const page = await pluginPage();
  await page.click('summary');
  const shown = () => page.evaluate(() => {
    const d = document.querySelector('#duck');
    return [d.value, d.style.getPropertyValue('--p'), document.querySelector('#duckVal').textContent];
  });
  const c = await centre(page, '#duck');
  await page.mouse.click(c.x, c.y);
  let p = await model(page);
  assert.ok(p.duck > 0.4 && p.duck < 0.6, `duck ${p.duck}`);
  const pct = Math.round(100 * p.duck);
  assert.deepEqual(await shown(), [String(pct), pct + '%', pct + '%']);
  await page.keyboard.press('ArrowRight');
  near((await model(page)).duck, (pct + 1) / 100);
  await page.dblclick('#duck');
  p = await model(page);
  assert.equal(p.duck, 0);
  assert.deepEqual(await shown(), ['0', '0%', 'OFF']);

  // A "state" sets it silently, unrounded.
  await emit(page, 'state', { ...DEFAULT_STATE, duck: 0.004 });
  assert.deepEqual(await shown(), ['0', '0%', 'OFF']);
  await emit(page, 'state', { ...DEFAULT_STATE, duck: 0.255 });
  assert.deepEqual(await shown(), ['26', '26%', '26%']);
  await page.click('#bypass');
  assert.equal((await model(page)).duck, 0.255);
  assert.equal(await page.evaluate(() => typeof window.setDuck), 'function', 'published for the editor bridge');
  await page.context().close();
});

test('Sync and the division chips: every state and transition', async () => {
  const page = await pluginPage();
  // Sync sits in the More panel, which covers the chips while it is open.
  const clickSync = async () => {
    await page.click('summary');
    await page.click('#sync');
    await page.click('#moreClose');
  };
  const view = async () => {
    await page.click('#bypass');                 // a change, so that the model is sent
    await page.click('#bypass');
    const p = await model(page);
    const [sync] = await pressed(page, ['#sync']);
    return { sync, chips: (await chips(page)).join(), off: await page.locator('#divs.off').count() === 1,
             params: [p.sync, p.div], time: +p.time.toFixed(3) };
  };
  const synced = (d, time) => ({ sync: 'true', chips: d, off: false, params: [true, d], time });
  await page.click('#divs button:nth-child(6)');
  assert.deepEqual(await view(), synced('1/4', 500));
  for (const [i, d, t] of [[1, '1/16', 125], [2, '1/8T', 166.667], [3, '1/8', 250], [4, '1/4T', 333.333],
                           [5, '1/8D', 375], [7, '1/4D', 750], [8, '1/2', 1000]]) {
    await page.click(`#divs button:nth-child(${i})`);
    assert.deepEqual(await view(), synced(d, t), d);
  }
  // Turning the Time knob: free with Sync held.
  await wheelOn(page, '#k-time', 100);
  let v = await view();
  assert.deepEqual([v.sync, v.chips, v.off, v.params], ['true', '', false, [false, '']]);
  const freeTime = v.time;
  // Sync: off, time kept.
  await clickSync();
  assert.deepEqual(await view(), { sync: 'false', chips: '', off: true, params: [false, ''], time: freeTime });
  // Sync again: synced to 1/8.
  await clickSync();
  assert.deepEqual(await view(), synced('1/8', 250));
  // Off with a division: the chip stays marked in the dimmed group, the time stays.
  await page.click('#divs button:nth-child(8)');
  await clickSync();
  assert.deepEqual(await view(), { sync: 'false', chips: '1/2', off: true, params: [false, '1/2'], time: 1000 });
  // A tempo change moves only a synced time.
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 90 });
  assert.equal((await view()).time, 1000);
  await clickSync();
  assert.deepEqual(await view(), synced('1/2', 1333.333));
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 40 });
  assert.deepEqual(await view(), synced('1/2', 2000));
  await page.click('#divs button:nth-child(7)');
  assert.deepEqual(await view(), synced('1/4D', 2000));
  // A chip from the off state leads straight to synced.
  await clickSync();
  await page.click('#divs button:nth-child(1)');
  assert.deepEqual(await view(), synced('1/16', 375));
  await page.context().close();
});

test('tempo field (browser mode): clamped to 40..240, 120 for an empty, zero or unreadable entry', async () => {
  const page = await openPage(browser, STILL);
  await page.click('summary');
  for (const [typed, shown, time] of [['300', '240', '125 ms'], ['', '120', '250 ms'], ['99.5', '99.5', '302 ms'],
                                       ['0', '120', '250 ms'], ['-5', '40', '750 ms'], ['40', '40', '750 ms'],
                                       ['60', '60', '500 ms']]) {
    await page.fill('#bpm', typed);
    await page.press('#bpm', 'Enter');
    assert.equal(await page.inputValue('#bpm'), shown, `typed ${typed}`);
    assert.equal(await text(page, 'time'), time, `time after ${typed}`);
  }
  // At 40 bpm the half note is held at 2000 ms.
  await page.fill('#bpm', '40');
  await page.press('#bpm', 'Enter');
  await page.click('#moreClose');
  await page.click('#divs button:nth-child(8)');
  assert.equal(await text(page, 'time'), '2.00 s');
  await page.context().close();
});

test('Tap (browser mode): the mean interval of the taps of the last 2.5 s', async () => {
  const page = await openPage(browser, { ...STILL, clock: true });
  await page.click('summary');
  const tap = async wait => {
    if (wait) await page.clock.runFor(wait);
    await page.click('#tap');
    return page.inputValue('#bpm');
  };
  assert.equal(await tap(0), '120', 'a lone tap only starts the list');
  assert.equal(await tap(400), '150');
  assert.equal(await tap(600), '120', 'mean of 400 and 600');
  assert.equal(await text(page, 'time'), '250 ms');
  assert.equal(await tap(2600), '120', 'after a pause of 2.5 s a tap starts anew');
  assert.equal(await tap(100), '240', 'held at 240');
  assert.equal(await text(page, 'time'), '125 ms');
  await tap(2500);
  assert.equal(await tap(3000), '240', 'taps 3 s apart never give a tempo');
  assert.equal(await tap(2000), '40', 'held at 40');
  assert.equal(await tap(400), '50', 'the mean of 2000 and 400 ms');
  assert.equal(await tap(150), '218', 'the first tap is now 2.55 s old and left out: 550 ms over two');
  await page.context().close();
});

test('toggles keep their state in aria-pressed and in the model', async () => {
  const page = await pluginPage();
  await page.click('#mNormal');
  assert.deepEqual(await pressed(page, ['#mNormal', '#mPP']), ['true', 'false']);
  assert.equal((await model(page)).mode, 'normal');
  await page.click('#mNormal');
  assert.deepEqual(await pressed(page, ['#mNormal', '#mPP']), ['true', 'false']);
  await page.click('#mPP');
  assert.equal((await model(page)).mode, 'pp');

  await page.click('summary');
  for (const [sel, type] of [['#stFuzz', 'fuzz'], ['#stTube', 'tube'], ['#stTube', 'tube'], ['#stTape', 'tape']]) {
    await page.click(sel);
    assert.equal((await model(page)).satType, type);
    assert.deepEqual(await pressed(page, ['#stTape', '#stTube', '#stFuzz']), ['tape', 'tube', 'fuzz'].map(t => String(t === type)));
  }
  const flips = [['#satOn', 'sat', true], ['#agc', 'agc', true], ['#dryKill', 'dryKill', false]];
  for (const [sel, key, start] of flips) {
    for (const on of [!start, start]) {
      await page.click(sel);
      assert.equal((await model(page))[key], on, key);
      assert.deepEqual(await pressed(page, [sel]), [String(on)]);
    }
  }
  await page.click('#moreClose');
  await page.click('#bypass');
  assert.equal((await model(page)).bypass, true);
  assert.deepEqual(await pressed(page, ['#bypass']), ['true']);
  await page.context().close();
});

test('browser mode: every control works and nothing is sent', async () => {
  const page = await openPage(browser, STILL);
  // A bridge that turns up after start-up must still get nothing: the mode is decided once.
  await page.evaluate(() => {
    window.__calls = [];
    window.__JUCE__ = { backend: { emitEvent: (...a) => window.__calls.push(a), addEventListener: (...a) => window.__calls.push(a) } };
  });
  await drag(page, '#k-fb', 100);
  assert.equal(await text(page, 'fb'), '79%');
  await wheelOn(page, '#k-mix', -100);
  assert.equal(await text(page, 'mix'), '43% wet');
  await page.dblclick('#k-mix');
  assert.equal(await text(page, 'mix'), '40% wet');
  await page.dblclick('#kMain .kval >> nth=2');
  await page.keyboard.type('R 25');
  await page.keyboard.press('Enter');
  assert.equal(await text(page, 'pan'), 'R 25');
  await page.click('#divs button:nth-child(8)');
  assert.equal(await text(page, 'time'), '1.00 s');
  await page.click('#mNormal');
  await page.click('#bypass');
  assert.deepEqual(await pressed(page, ['#mNormal', '#bypass']), ['true', 'true']);
  await page.click('summary');
  await page.click('#sync');
  await page.click('#stFuzz');
  await page.click('#agc');
  await page.click('#tap');
  await page.click('#tap');
  await page.fill('#bpm', '90');
  await page.press('#bpm', 'Enter');
  await page.focus('#duck');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.textContent('#duckVal'), '1%');
  await page.focus('#k-res');
  await page.keyboard.press('ArrowUp');
  assert.equal(await text(page, 'res'), '+0.6 dB');
  await settle(page);
  assert.deepEqual(await page.evaluate(() => window.__calls), []);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});
