// Presets from places the page does not control: names and values out of local storage,
// picked files and the editor's events, and a local storage that refuses to work. Names are
// only ever text, a value the model cannot hold keeps the current one, and nothing stops the
// page from starting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, sent, emit, clearLog, settle, STILL } from './helper.mjs';

const USER_KEY = 'tolvane.userPresets';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const options = page => page.evaluate(() => [...document.querySelectorAll('#preset option')].map(o => [o.text, o.value]));
const named = (page, type) => sent(page).then(l => l.filter(e => e.name === type).map(e => e.payload));
const mixText = page => page.getAttribute('#k-mix', 'aria-valuetext');

async function close(page) {
  assert.deepEqual(page.errors, []);
  await page.context().close();
}

// Markup, the names the object prototype knows, quotes and the page's own value prefix.
const NAMES = ['<img src=x onerror="window.__xss=1">', '<b>bold</b>', '__proto__', 'constructor', 'toString',
  'hasOwnProperty', 'a "quoted" \'name\'', 'u:u:x', 'My Default', 'Veskar'];
// Each with a mix of its own, so a load shows which preset it was.
const SET = Object.fromEntries(NAMES.map((n, i) => [n, { mix: (i + 1) / 20 }]));
const mixOf = name => Math.round(100 * SET[name].mix) + '% wet';

// answer: in plug-in mode, plays the editor's answer to a delete.
async function checkNames(page, answer = async () => {}) {
  // Text in the select and the rows; the value round-trips whatever the name holds.
  const user = (await options(page)).filter(o => o[1].startsWith('u:'));
  assert.deepEqual(user.map(o => o[0]).sort(), [...NAMES].sort());
  assert.deepEqual(user.map(o => o[1]).sort(), NAMES.map(n => 'u:' + n).sort());
  for (const name of NAMES) {
    await page.selectOption('#preset', 'u:' + name);
    assert.equal(await page.inputValue('#preset'), 'u:' + name);
    assert.equal(await mixText(page), mixOf(name), name);
  }
  await page.click('#psOpen');
  const rowNames = await page.evaluate(() => [...document.querySelectorAll('#pwList .del')].map(b =>
    [b.previousElementSibling.textContent, b.getAttribute('aria-label')]));
  assert.deepEqual(rowNames.map(r => r[0]).sort(), [...NAMES].sort());
  for (const [name, label] of rowNames) assert.equal(label, 'Delete ' + name);
  assert.equal(await page.locator('#pwList .pick', { hasText: 'constructor' }).count(), 1);
  await page.locator('#pwList .pick', { hasText: 'constructor' }).click();
  assert.equal(await page.textContent('#pwNote'), 'Loaded constructor');
  assert.equal(await page.inputValue('#pwName'), 'constructor');
  // Deleting "__proto__" deletes that preset and nothing else.
  const protoDel = page.locator('#pwList .del[aria-label="Delete __proto__"]');
  await protoDel.click();
  await protoDel.click();
  await answer();
  assert.equal((await options(page)).filter(o => o[1].startsWith('u:')).length, NAMES.length - 1);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#preset *, #pwList *').length
    - document.querySelectorAll('#preset optgroup, #preset option, #pwList div, #pwList button').length), 0, 'no element from a name');
  assert.equal(await page.evaluate(() => window.__xss), undefined);
}

test('hostile names from local storage are text, and __proto__ and constructor are names like any other', async () => {
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: JSON.stringify(SET) } });
  await checkNames(page);
  const left = JSON.parse(await page.evaluate(k => localStorage.getItem(k), USER_KEY));
  assert.deepEqual(Object.keys(left).sort(), NAMES.filter(n => n !== '__proto__').sort());
  assert.equal(Object.getPrototypeOf(left), Object.prototype);
  await close(page);
});

test('hostile names from the editor are text; delete sends the name as it is', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true });
  await emit(page, 'state', DEFAULT_STATE);
  // Built in the page, so "__proto__" is an own member as the bridge's JSON parsing makes it.
  const list = without => page.evaluate(([set, gone]) => window.__emit('presetList',
    { items: Object.entries(JSON.parse(set)).filter(([name]) => name !== gone).map(([name, data]) => ({ name, data })) }),
  [JSON.stringify(SET), without]);
  await list(null);
  await checkNames(page, () => list('__proto__'));
  assert.deepEqual(await named(page, 'presetDelete'), [{ name: '__proto__' }]);
  await close(page);
});

test('hostile names from picked files and from "presetLoaded" are text', async () => {
  const name = '<img src=x onerror="window.__xss=2">';
  const page = await openPage(browser, STILL);
  await page.click('#psOpen');
  const chooser = page.waitForEvent('filechooser');
  await page.click('#pwLoad');
  await (await chooser).setFiles({ name: name + '.json', mimeType: 'application/json', buffer: Buffer.from('{"mix": 0.65}') });
  await page.waitForFunction(() => document.querySelector('#pwNote').textContent !== '');
  assert.equal(await page.textContent('#pwNote'), 'Loaded ' + name + '.json');
  assert.deepEqual((await options(page)).at(-1), [name, 'u:' + name]);
  assert.equal(await mixText(page), '65% wet');
  assert.equal(await page.evaluate(() => document.querySelectorAll('img').length), 0);
  await close(page);

  const plug = await openPage(browser, { ...STILL, plugin: true });
  await plug.click('#psOpen');
  await emit(plug, 'presetLoaded', { name, data: { mix: 0.65 } });
  assert.equal(await plug.textContent('#pwNote'), 'Loaded ' + name);
  assert.deepEqual((await options(plug)).at(-1), [name, 'u:' + name]);
  assert.equal(await plug.evaluate(() => document.querySelectorAll('img').length + (window.__xss || 0)), 0);
  await close(plug);
});

// The sound before the hostile preset: nothing at its default, synced to 1/4 at 100 BPM.
const CURRENT = {
  ...DEFAULT_STATE, time: 400, fb: 0.5, hp: 300, lp: 5000, res: 2, drive: 0.3, wob: 0.25, mix: 0.45, width: 0.8,
  pan: 0.5, duck: 0.4, crazy: 0.1, mode: 'normal', sat: false, satType: 'fuzz', agc: false, dryKill: true,
  bypass: true, sync: true, div: '1/4', bpm: 100
};
// Values of every wrong kind. 1e999 is Infinity once parsed; null counts as 0, as for the
// page's own presets; the two good values (wob, mix) load.
const HOSTILE_TEXT = `{"time": "fast", "fb": {}, "hp": -5, "lp": 1e999, "res": [3], "drive": true, "wob": 0.3,
  "mix": 0.6, "width": "wide", "pan": null, "duck": "x", "crazy": 1e308, "mode": "reverse", "sat": "yes",
  "satType": "metal", "agc": 1, "dryKill": "no", "sync": "maybe", "div": "1/3", "bpm": -120, "bypass": "yes",
  "__proto__": {"mix": 1}, "constructor": 5}`;
const AFTER = {
  time: 600, fb: 0.5, hp: 300, lp: 5000, res: 2, drive: 0.3, wob: 0.3, mix: 0.6, width: 0.8, pan: 0, duck: 0.4,
  crazy: 1, mode: 'normal', sat: false, satType: 'fuzz', agc: false, dryKill: true, bypass: false, sync: true, div: '1/4'
};
// Tempos that are no tempo keep 100 BPM (600 ms at 1/4); a huge one is held at the mode's
// limit: the host's 999 in the plug-in, the BPM field's 240 in a browser.
const TEMPOS = [['0', 100], ['-5', 100], ['0.4', 100], ['"fast"', 100], ['null', 100], ['1e999', 100], ['{}', 100],
  ['1e308', { plugin: 999, browser: 240 }], ['97.5', { plugin: 98, browser: 97.5 }]];

test('plug-in: a preset with values of the wrong kind loads what it can and keeps the rest', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', CURRENT);
  await page.clock.runFor(50);
  await clearLog(page);
  const list = (text, extra = []) => page.evaluate(([t, more]) =>
    window.__emit('presetList', { items: [{ name: 'bad', data: JSON.parse(t) }, ...more] }), [text, extra]);
  await list(HOSTILE_TEXT);
  await page.selectOption('#preset', 'u:bad');
  await page.clock.runFor(50);
  sameParams(await named(page, 'params'), [AFTER]);

  for (const [bpm, kept] of TEMPOS) {
    await emit(page, 'state', CURRENT);
    await list(`{"sync": true, "div": "1/4", "bpm": ${bpm}}`);
    await clearLog(page);
    await page.selectOption('#preset', 'Veskar');
    await page.selectOption('#preset', 'u:bad');
    await page.clock.runFor(50);
    const [p] = await named(page, 'params');
    const tempo = typeof kept === 'number' ? kept : kept.plugin;
    assert.ok(Math.abs(p.time - clamp(60000 / tempo, 20, 2000)) < 1e-9, `bpm ${bpm}: ${p.time}`);
    assert.ok(Object.values(p).every(v => typeof v !== 'number' || Number.isFinite(v)), bpm);
  }

  // The same through "presetLoaded", and the page still answers.
  await clearLog(page);
  await emit(page, 'state', CURRENT);
  await page.evaluate(t => window.__emit('presetLoaded', { name: 'bad2', data: JSON.parse(t) }), HOSTILE_TEXT);
  await page.clock.runFor(50);
  sameParams(await named(page, 'params'), [AFTER]);
  await page.click('#mPP');
  await page.clock.runFor(50);
  assert.equal((await named(page, 'params')).at(-1).mode, 'pp');
  await close(page);
});

function clamp(v, a, b) { return Math.min(b, Math.max(a, v)); }

// A rejected value leaves the knob where it stands; the model then holds the value of that
// position, which for a logarithmic knob may differ from the value before in the last digit.
function sameParams(actual, expected) {
  assert.equal(actual.length, expected.length);
  actual.forEach((p, i) => {
    assert.deepEqual(Object.keys(p), Object.keys(expected[i]));
    for (const [k, v] of Object.entries(expected[i])) {
      if (typeof v === 'number') assert.ok(Math.abs(p[k] - v) < 1e-9, `${k}: ${p[k]} is not ${v}`);
      else assert.equal(p[k], v, k);
    }
  });
}

test('browser: a stored or imported preset with values of the wrong kind loads what it can and keeps the rest', async () => {
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: `{"bad": ${HOSTILE_TEXT}}` } });
  // The same sound as in the plug-in test, set by hand.
  await page.evaluate(c => {
    const set = (sel, v) => { const e = document.querySelector(sel); e.value = v; e.dispatchEvent(new Event('change')); };
    set('#bpm', c.bpm);
  }, CURRENT);
  await page.click('#divs button:text-is("1/4")');
  await page.click('summary');
  for (const sel of ['#mNormal', '#satOn', '#stFuzz', '#agc', '#dryKill']) await page.click(sel);
  const model = async () => {
    if (await page.locator('#pwin').isHidden()) await page.click('#psOpen');
    await page.fill('#pwName', 'model');
    await page.click('#pwSave');
    const m = JSON.parse(await page.evaluate(k => localStorage.getItem(k), USER_KEY)).model;
    await page.keyboard.press('Escape');
    return m;
  };
  const was = await model();
  assert.equal(was.time, 600);
  await page.selectOption('#preset', 'u:bad');
  // What this test did not set stands at its default; the rest as in the plug-in test.
  assert.deepEqual(await model(), { ...was, wob: 0.3, mix: 0.6, crazy: 1, pan: 0 });

  // The tempos, each in a picked file.

  for (const [bpm, kept] of TEMPOS) {
    await page.click('#psOpen');
    const chooser = page.waitForEvent('filechooser');
    await page.click('#pwLoad');
    await page.evaluate(() => { document.querySelector('#pwNote').textContent = ''; });
    await (await chooser).setFiles({ name: 'bad.json', mimeType: 'application/json',
                                     buffer: Buffer.from(`{"sync": true, "div": "1/4", "bpm": ${bpm}}`) });
    await page.waitForFunction(() => document.querySelector('#pwNote').textContent !== '');
    await page.keyboard.press('Escape');
    const m = await model();
    const tempo = typeof kept === 'number' ? kept : kept.browser;
    assert.equal(m.bpm, tempo, bpm);
    assert.equal(m.time, Number(clamp(60000 / tempo, 20, 2000).toFixed(4)), bpm);
    assert.equal(await page.inputValue('#bpm'), String(tempo));
    // Put the tempo back for the next case.
    await page.evaluate(() => {
      const e = document.querySelector('#bpm');
      e.value = 100;
      e.dispatchEvent(new Event('change'));
    });
  }
  await close(page);
});

test('stored text that is no preset set or no preset default gives none', async () => {
  for (const [set, def] of [['[1, 2]', 'not json'], ['"text"', '0'], ['not json', 'null'], ['null', '""'], ['5', '[1]'],
                            ['{}', 'true']]) {
    const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: set, 'veskar.userDefault': def } });
    assert.deepEqual((await options(page)).map(o => o[1])[0], 'Veskar', set);
    assert.equal((await options(page)).length, 7, set);
    await close(page);
  }
  // Members that hold no object are left out; the others stay.
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]:
    '{"a": null, "b": 0, "c": {"mix": 0.5}, "d": "", "e": [1], "f": 7, "g": "text"}' } });
  assert.deepEqual((await options(page)).slice(7), [['c', 'u:c']]);
  await close(page);
});

// Local storage that refuses access altogether, or that is full.
const NO_STORAGE = [() => {
  Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('Access is denied', 'SecurityError'); } });
}];
const FULL_STORAGE = [() => {
  Storage.prototype.setItem = function () { throw new DOMException('The quota has been exceeded.', 'QuotaExceededError'); };
}];

test('local storage that throws on access or is full: the page starts, ends in "ready" and keeps presets in memory', async () => {
  for (const [what, broken] of [['no access', NO_STORAGE], ['full', FULL_STORAGE]]) {
    for (const plugin of [false, true]) {
      const page = await openPage(browser, { ...STILL, plugin, init: [broken] });
      if (plugin) {
        assert.ok((await sent(page)).some(e => e.name === 'ready'), what);
        await emit(page, 'state', DEFAULT_STATE);
      }
      assert.equal(await page.evaluate(() => document.querySelectorAll('.knob').length), 11);
      await page.click('#psOpen');
      await page.fill('#pwName', 'Kept');
      await page.press('#pwName', 'Enter');
      if (plugin) await emit(page, 'presetList', { items: [{ name: 'Kept', data: { mix: 0.4 } }], saved: 'Kept' });
      assert.equal(await page.textContent('#pwNote'), 'Saved Kept', what);
      assert.equal(await page.inputValue('#preset'), 'u:Kept');
      await page.keyboard.press('Escape');
      await page.selectOption('#preset', 'Dub Room');
      await settle(page);
      assert.equal(await page.getAttribute('#k-time', 'aria-valuetext'), '750 ms', what);
      await page.selectOption('#preset', 'u:Kept');
      assert.equal(await page.getAttribute('#k-time', 'aria-valuetext'), '250 ms', what);
      await close(page);
    }
  }
});
