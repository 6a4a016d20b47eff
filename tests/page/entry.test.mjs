// The value editor that a double-click on a knob's value opens, and the reading of what is
// typed into it, all through real typing. Exact values come from the "params" of plug-in mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, lastParams, emit, clearLog, STILL } from './helper.mjs';

// The More panel slides in, and pointer positions are taken from element boxes: no motion.

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Values away from the defaults, so that "unchanged" shows.
const BASE = { ...DEFAULT_STATE, sync: false, time: 400, fb: 0.3, hp: 200, lp: 5000, res: 2, drive: 0.2, wob: 0.3,
               mix: 0.5, width: 0.6, pan: -0.4, crazy: 0.1 };
const valueOf = key => `#k-${key} ~ .kval`;

// Plug-in mode with the Low cut and High cut knobs shown, so that their values can be typed
// into as well (on the card they are reached through the filter curve only).
async function entryPage() {
  const page = await openPage(browser, { ...STILL, plugin: true });
  await emit(page, 'state', BASE);
  await page.evaluate(() => { document.querySelector('#kHidden').hidden = false; });
  return page;
}

async function type(page, key, typed, finish = 'Enter') {
  if (['res', 'wob', 'width'].includes(key)) await page.evaluate(() => { document.querySelector('details').open = true; });
  await page.dblclick(valueOf(key));
  await page.keyboard.press('Control+A');
  if (typed !== null) await page.keyboard.type(typed);
  await page.keyboard.press(finish);
  await page.evaluate(() => { document.querySelector('details').open = false; });
}

// The model after a change: a Bypass click twice makes the page send it.
async function model(page) {
  const before = await page.evaluate(() => window.__log.length);
  await page.click('#bypass');
  await page.click('#bypass');
  await page.waitForFunction(n => window.__log.slice(n).some(e => e.name === 'params'), before, { polling: 10 });
  return lastParams(page);
}

const CASES = [
  ['time', '1,5 s', 1500], ['time', '500 ms', 500], ['time', '750', 750], ['time', '0.5', 20], ['time', '2s', 2000],
  ['time', '1 250', 1250], ['time', '3 s', 2000],
  ['hp', '1.2k', 1200], ['hp', '80 Hz', 80], ['hp', '5k', 2000], ['lp', '6.00 kHz', 6000], ['lp', '12.5k', 12500],
  ['lp', '300', 400],
  ['fb', '50', 0.5], ['fb', '105%', 1.05], ['fb', '1', 1], ['fb', '1.2', 0.012], ['fb', '150', 1.1], ['fb', '1.5.2', 0.015],
  ['mix', '40% wet', 0.4], ['mix', '0.25', 0.25],
  ['pan', 'L 50', -0.5], ['pan', 'R 30', 0.3], ['pan', '-50', -1], ['pan', '-50%', -0.5], ['pan', 'l 0.2', -0.2],
  ['pan', 'C', null], ['res', '+3.5 dB', 3.5], ['res', '20', 14], ['res', '-7', -6], ['res', '-2,5', -2.5],
  ['drive', '75%', 0.75], ['crazy', 'OFF', null], ['wob', '0', 0], ['width', 'MONO', null], ['width', '35', 0.35],
  ['mix', 'DRY', null], ['mix', 'WET', null], ['fb', 'abc', null], ['time', '', null]
];

test('typed values are read as people write them, clamped to the knob; text without a number changes nothing', async () => {
  const page = await entryPage();
  for (const [key, typed, expected] of CASES) {
    await emit(page, 'state', BASE);
    await clearLog(page);
    await type(page, key, typed);
    const p = await model(page);
    const want = expected === null ? BASE[key] : expected;
    assert.ok(Math.abs(p[key] - want) < 1e-9, `${key} "${typed}": ${p[key]} is not ${want}`);
    assert.equal(await page.locator('.kin').count(), 0, 'the field is gone');
  }
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('every value text reads back to its own value; the words leave the knob alone', async () => {
  const page = await entryPage();
  const states = [BASE, { ...BASE, time: 1234, fb: 1.07, hp: 1500, lp: 12345, res: -3.3, mix: 0, pan: 0.77, width: 0.01,
                          crazy: 0, drive: 1, wob: 0.999 },
                  { ...BASE, time: 20, fb: 0, hp: 20, lp: 18000, res: 14, mix: 1, pan: -1, width: 1, crazy: 0.004 }];
  for (const state of states) {
    for (const key of ['time', 'fb', 'hp', 'lp', 'res', 'drive', 'wob', 'mix', 'width', 'pan', 'crazy']) {
      await emit(page, 'state', state);
      const shown = await page.textContent(valueOf(key));
      await clearLog(page);
      await type(page, key, null);
      assert.equal(await page.textContent(valueOf(key)), shown, `${key} ${shown}`);
      const p = await model(page);
      if (['DRY', 'WET', 'C', 'OFF', 'MONO'].includes(shown)) assert.equal(p[key], state[key], `${key} ${shown} unchanged`);
      else assert.ok(Math.abs(p[key] - state[key]) <= Math.abs(state[key]) * 0.005 + 0.005, `${key} ${shown}: ${p[key]}`);
    }
  }
  await page.context().close();
});

test('the field: labelled, holding the value text all selected, in a box that keeps its size', async () => {
  const page = await openPage(browser, STILL);
  await page.dblclick(valueOf('mix'));
  const f = await page.evaluate(() => {
    const field = document.querySelector('.kin');
    const box = field.parentElement;
    return { tag: field.tagName, type: field.type, label: field.getAttribute('aria-label'), value: field.value,
             focused: document.activeElement === field, sel: [field.selectionStart, field.selectionEnd],
             display: box.style.display, width: parseFloat(box.style.width), height: parseFloat(box.style.height),
             boxIsValue: box.classList.contains('kval') };
  });
  assert.deepEqual({ ...f, width: f.width >= 60, height: f.height > 10 }, {
    tag: 'INPUT', type: 'text', label: 'Mix value', value: '40% wet', focused: true, sel: [0, 7],
    display: 'inline-block', width: true, height: true, boxIsValue: true });
  // A second double-click on the open field opens nothing more and changes nothing.
  await page.dblclick('.kin');
  assert.equal(await page.locator('.kin').count(), 1);
  await page.keyboard.press('Escape');
  const box = await page.evaluate(sel => {
    const b = document.querySelector(sel);
    return [b.textContent, b.style.width, b.style.height, b.style.display];
  }, valueOf('mix'));
  assert.deepEqual(box, ['40% wet', '', '', '']);
  // A double-click on the value leaves the value alone (a double-click on the knob restores it).
  assert.equal(await page.getAttribute('#k-mix', 'aria-valuetext'), '40% wet');
  await page.context().close();
});

test('clicking elsewhere applies the unchanged text: every knob keeps its value, Pan on the left too', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true });
  const state = { ...BASE, pan: -0.37, time: 123.4, fb: 0.456 };
  await emit(page, 'state', state);
  for (const key of ['pan', 'time', 'fb', 'mix', 'drive', 'crazy']) {
    await page.dblclick(valueOf(key));
    await page.mouse.click(3, 3);
    assert.equal(await page.locator('.kin').count(), 0, key);
  }
  const p = await model(page);
  assert.ok(Math.abs(p.pan + 0.37) < 0.005, `pan ${p.pan}`);
  assert.ok(Math.abs(p.time - 123) < 0.5, `time ${p.time}`);
  assert.deepEqual([await page.textContent(valueOf('pan')), await page.textContent(valueOf('fb'))], ['L 37', '46%']);
  await page.context().close();
});

test('a press on a knob applies an open field, like any click elsewhere', async () => {
  const page = await openPage(browser, STILL);
  await page.dblclick(valueOf('fb'));
  await page.keyboard.type('105');
  await page.dblclick('#k-time');
  assert.equal(await page.locator('.kin').count(), 0);
  assert.equal(await page.textContent(valueOf('fb')), '105%');
  await page.context().close();
});

test('Escape in a field inside the More panel cancels the edit and leaves the panel open', async () => {
  const page = await openPage(browser, STILL);
  await page.click('summary');
  await page.dblclick(valueOf('res'));
  await page.keyboard.type('9');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('details').evaluate(d => d.open), true);
  assert.equal(await page.textContent(valueOf('res')), '0.0 dB');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('details').evaluate(d => d.open), false, 'the next Escape closes the panel');
  await page.context().close();
});

test('a "state" or a synced tempo arriving while a field is open keeps the field and what is typed', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true });
  await emit(page, 'state', DEFAULT_STATE);
  await page.dblclick(valueOf('time'));
  await page.keyboard.type('1,2');
  await emit(page, 'state', { ...DEFAULT_STATE, fb: 0.5, time: 900 });
  await emit(page, 'meters', { l: 0, r: 0, gr: 0, playing: false, time: 0, bpm: 100 });
  assert.equal(await page.locator('.kin').count(), 1);
  assert.equal(await page.inputValue('.kin'), '1,2');
  assert.equal(await page.getAttribute('#k-time', 'aria-valuetext'), '300 ms', 'the knob itself follows the tempo');
  assert.equal(await page.textContent(valueOf('fb')), '50%');
  await page.keyboard.type(' s');
  await page.keyboard.press('Enter');
  assert.equal(await page.textContent(valueOf('time')), '1.20 s');
  assert.equal((await model(page)).time, 1200);
  await page.context().close();
});
