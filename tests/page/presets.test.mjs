// Presets in both modes: the factory table, the loading rules, the preset bar and window,
// saving and deleting, browser import through the file picker, what goes into local
// storage, and the editor's "presetList" and "presetLoaded". Exact values are read from
// "params" in plug-in mode and from the stored preset in browser mode.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, sent, lastParams, emit, clearLog, settle, STILL } from './helper.mjs';

const USER_KEY = 'tolvane.userPresets';
const DEFAULT_KEY = 'veskar.userDefault';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// What each factory preset loads at 120 BPM, over the defaults (synced times included).
const DEFAULTS = {
  time: 250, fb: 0.13, hp: 120, lp: 6000, res: 0, drive: 0, wob: 0.2, mix: 0.4, width: 1, pan: 0, duck: 0, crazy: 0,
  mode: 'pp', sat: true, satType: 'tape', agc: true, dryKill: false, bypass: false, sync: true, div: '1/8'
};
const FACTORY = [
  ['Veskar', {}],
  ['Dub Room', { div: '1/4D', time: 750, hp: 260, lp: 2200, res: 6, satType: 'tube', drive: 0.6, wob: 0.35, mix: 0.5 }],
  ['Slapback 57', { mode: 'normal', sync: false, time: 95, hp: 80, lp: 5000, satType: 'tube', drive: 0.5, wob: 0.1,
                    mix: 0.35, width: 0.3 }],
  ['Glass Tennis', { div: '1/16', time: 125, hp: 900, lp: 16000, res: 8, drive: 0.1, wob: 0.05, mix: 0.45 }],
  ['Burnt Tape', { mode: 'normal', div: '1/4', time: 500, hp: 200, lp: 3000, res: 3, satType: 'fuzz', drive: 0.85,
                   wob: 0.7, mix: 0.5, width: 0.7 }],
  ['Runaway', { hp: 350, lp: 4200, res: 5, drive: 0.7, wob: 0.4, mix: 0.5 }],
  ['Clean Digital', { mode: 'normal', hp: 20, lp: 18000, sat: false, wob: 0, mix: 0.3 }]
];
const FACTORY_NAMES = FACTORY.map(([n]) => n);
const KEYS = ['agc', 'mode', 'time', 'fb', 'hp', 'lp', 'res', 'sat', 'satType', 'drive', 'wob', 'mix', 'width', 'pan',
  'duck', 'crazy', 'sync', 'bpm', 'div', 'dryKill'];

// The select's options as [group, text, value], and the selected value.
const options = page => page.evaluate(() =>
  [...document.querySelectorAll('#preset option')].map(o => [o.parentElement.label, o.text, o.value]));
const selected = page => page.inputValue('#preset');
// The window's list: headings as '# name', notes as '- text', rows as their name, with
// ' (on)' for the current one and ' [del]' when they can be deleted.
const rows = page => page.evaluate(() => [...document.querySelector('#pwList').children].map(e =>
  e.classList.contains('pgrp') ? '# ' + e.textContent
    : e.classList.contains('pnote') ? '- ' + e.textContent
      : e.querySelector('.pick').textContent + (e.classList.contains('on') ? ' (on)' : '') + (e.querySelector('.del') ? ' [del]' : '')));
const stored = (page, key = USER_KEY) => page.evaluate(k => localStorage.getItem(k), key);
const storedSet = async page => JSON.parse(await stored(page));
const noteText = page => page.textContent('#pwNote');
const pressed = (page, sel) => page.getAttribute(sel, 'aria-pressed');
const named = (page, type) => sent(page).then(l => l.filter(e => e.name === type).map(e => e.payload));
const exactly = t => new RegExp('^' + t.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$');
const pick = (page, name) => page.locator('#pwList .pick').filter({ hasText: exactly(name) }).click();
const del = (page, name) => page.locator(`#pwList .del[aria-label="Delete ${name}"]`);

async function pluginPage(extra = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true, ...extra });
  await emit(page, 'state', DEFAULT_STATE);
  await page.clock.runFor(50);
  await clearLog(page);
  return page;
}

// Browser mode: the model as a preset, saved under a name of its own and read back.
async function modelOf(page) {
  if (await page.locator('#pwin').isHidden()) await page.click('#psOpen');
  await page.fill('#pwName', 'model');
  await page.click('#pwSave');
  return (await storedSet(page)).model;
}

async function close(page) {
  assert.deepEqual(page.errors, []);
  await page.context().close();
}

test('first start: the factory group with Veskar selected, no user group, the window\'s empty note', async () => {
  for (const plugin of [false, true]) {
    const page = await openPage(browser, { ...STILL, plugin });
    assert.deepEqual(await options(page), FACTORY_NAMES.map(n => ['Factory', n, n]));
    assert.equal(await selected(page), 'Veskar');
    await page.click('#psOpen');
    assert.deepEqual(await rows(page), ['# Factory', 'Veskar (on)', ...FACTORY_NAMES.slice(1), '# My presets',
      '- Nothing saved yet. Name the current sound below and press Save.']);
    assert.equal(await page.inputValue('#pwName'), '');
    await close(page);
  }
});

test('plug-in: each factory preset sends its values in exactly one "params"', async () => {
  const page = await pluginPage();
  for (const [name, values] of FACTORY) {
    await page.selectOption('#preset', name);
    await page.clock.runFor(100);
    assert.deepEqual(await named(page, 'params'), [{ ...DEFAULTS, ...values }], name);
    await clearLog(page);
  }
  await close(page);
});

test('browser: each factory preset, picked in the window, holds its values', async () => {
  const page = await openPage(browser, STILL);
  await page.click('#psOpen');
  for (const [name, values] of FACTORY) {
    await pick(page, name);
    assert.equal(await noteText(page), 'Loaded ' + name);
    assert.equal(await page.inputValue('#pwName'), '');
    const { bypass, ...expected } = { ...DEFAULTS, ...values, bpm: 120 };
    const model = await modelOf(page);
    assert.deepEqual(Object.keys(model), KEYS);
    assert.deepEqual(model, expected, name);
  }
  await close(page);
});

test('loading keeps tempo and Kill dry, turns Bypass off; a user preset sets tempo and Kill dry', async () => {
  // Plug-in: the host's values as they stand, then a factory and a user preset.
  const page = await pluginPage();
  await emit(page, 'state', { ...DEFAULT_STATE, bpm: 100, dryKill: true, bypass: true });
  await page.selectOption('#preset', 'Dub Room');
  await page.clock.runFor(100);
  assert.deepEqual(await named(page, 'params'), [{ ...DEFAULTS, ...FACTORY[1][1], time: 60 / 100 * 1.5 * 1000, dryKill: true }]);
  await clearLog(page);
  await emit(page, 'presetList', { items: [{ name: 'Mine', data: { bpm: 90, dryKill: false, div: '1/4', mix: 0.25, bypass: true } }] });
  await emit(page, 'state', { ...DEFAULT_STATE, bpm: 100, bypass: true });
  await page.selectOption('#preset', 'u:Mine');
  await page.clock.runFor(100);
  const p = await named(page, 'params');
  assert.equal(p.length, 1);
  assert.ok(Math.abs(p[0].time - 60000 / 90) < 1e-9, String(p[0].time));
  assert.deepEqual({ ...p[0], time: 0 }, { ...DEFAULTS, time: 0, div: '1/4', mix: 0.25 });
  await close(page);

  // Browser: the tempo field, Kill dry and Bypass set by hand.
  const b = await openPage(browser, STILL);
  await b.click('summary');
  await b.fill('#bpm', '100');
  await b.press('#bpm', 'Tab');
  await b.click('#dryKill');
  await b.click('#bypass');
  await b.selectOption('#preset', 'Burnt Tape');
  assert.deepEqual([await b.inputValue('#bpm'), await pressed(b, '#dryKill'), await pressed(b, '#bypass'),
                    await b.getAttribute('#k-time', 'aria-valuetext')], ['100', 'true', 'false', '600 ms']);
  await close(b);
});

test('plug-in: a preset loaded before the first "state" sends nothing', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await page.selectOption('#preset', 'Runaway');
  await page.click('#psNext');
  await page.clock.runFor(200);
  assert.deepEqual(await named(page, 'params'), []);
  await close(page);
});

test('the Save name rule, in both modes', async () => {
  const CASES = [
    ['  My: Sound?  ', 'My Sound'],
    ['a ?', 'a '],
    ['x'.repeat(45), 'x'.repeat(40)],
    ['\\/:*?"<>|Dub', 'Dub'],
    ['Dub #2, @home; ^', 'Dub #2, @home; ^'],
    ['', null],
    ['   ', null],
    [' ?* ', null]
  ];
  for (const plugin of [false, true]) {
    const page = plugin ? await pluginPage() : await openPage(browser, STILL);
    const files = [];
    await page.click('#psOpen');
    for (const [typed, name] of CASES) {
      if (plugin) await clearLog(page);
      // Set as a paste would; the field's own length limit is not the rule under test.
      await page.evaluate(t => { document.querySelector('#pwName').value = t; }, typed);
      await page.click('#pwSave');
      if (name === null) {
        assert.equal(await noteText(page), 'Type a name first', JSON.stringify(typed));
        assert.equal(await page.evaluate(() => document.activeElement.id), 'pwName');
        if (plugin) assert.deepEqual(await named(page, 'presetSave'), []);
        continue;
      }
      if (plugin) {
        const [saved, ...more] = await named(page, 'presetSave');
        assert.equal(more.length, 0);
        assert.equal(saved.name, name);
        assert.deepEqual(Object.keys(saved.data), KEYS);
        // The editor answers; here its file keeps the name sent.
        files.push({ name, data: saved.data });
        await emit(page, 'presetList', { items: files, saved: name });
      }
      assert.equal(await noteText(page), 'Saved ' + name);
      assert.equal(await selected(page), 'u:' + name);
      if (!plugin) {
        assert.ok(Object.hasOwn(await storedSet(page), name), JSON.stringify(name));
      }
    }
    const user = (await options(page)).filter(o => o[0] === 'My presets').map(o => o[2]);
    assert.deepEqual(user.sort(), CASES.filter(c => c[1]).map(c => 'u:' + c[1]).sort());
    await close(page);
  }
});

test('saving keeps four decimals, replaces a preset of the same name, and Enter saves', async () => {
  const page = await openPage(browser, STILL);
  // One wheel step moves the time off the synced grid to an unrounded value.
  const box = await page.locator('#k-time').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -100);
  await page.waitForFunction(() => document.querySelector('#k-time').getAttribute('aria-valuetext') !== '250 ms');
  await page.click('#psOpen');
  await page.fill('#pwName', 'Warm');
  await page.press('#pwName', 'Enter');
  const warm = (await storedSet(page)).Warm;
  assert.equal(warm.time, Number((250 * Math.pow(100, 0.025)).toFixed(4)));
  assert.equal(warm.div, null);
  assert.equal(warm.sync, true);

  await page.keyboard.press('Escape');
  await page.click('#psNext');   // from the last option round to Veskar
  await page.click('#psOpen');
  await page.fill('#pwName', 'Warm');
  await page.click('#pwSave');
  assert.deepEqual(Object.keys(await storedSet(page)), ['Warm']);
  assert.equal((await storedSet(page)).Warm.time, 250);
  assert.equal((await storedSet(page)).Warm.div, '1/8');
  assert.deepEqual(await rows(page), ['# Factory', ...FACTORY_NAMES, '# My presets', 'Warm (on) [del]']);
  await close(page);
});

test('picking rows and opening the window fill the name field from the selected user preset', async () => {
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: JSON.stringify({ Lush: { mix: 0.8 } }) } });
  await page.click('#psOpen');
  await pick(page, 'Lush');
  assert.equal(await page.inputValue('#pwName'), 'Lush');
  assert.equal(await noteText(page), 'Loaded Lush');
  assert.equal(await page.getAttribute('#k-mix', 'aria-valuetext'), '80% wet');
  assert.ok((await rows(page)).includes('Lush (on) [del]'));
  await page.keyboard.press('Escape');
  await page.click('#psOpen');
  assert.equal(await page.inputValue('#pwName'), 'Lush');
  assert.equal(await noteText(page), '');
  await pick(page, 'Runaway');
  assert.equal(await page.inputValue('#pwName'), '');
  await close(page);
});

test('delete: the first click arms for 2500 ms, a second within them deletes', async () => {
  const set = JSON.stringify({ A: { mix: 0.1 }, B: { mix: 0.2 } });
  for (const plugin of [false, true]) {
    const storage = { [USER_KEY]: set };
    const page = plugin ? await pluginPage({ storage }) : await openPage(browser, { ...STILL, clock: true, storage });
    if (plugin) await emit(page, 'presetList', { items: [{ name: 'A', data: { mix: 0.1 } }, { name: 'B', data: { mix: 0.2 } }] });
    await page.click('#psOpen');
    const button = del(page, 'A');
    const look = async () => [await button.textContent(), await button.getAttribute('data-sure')];
    assert.deepEqual(await look(), ['✕', null]);
    await button.click();
    assert.deepEqual(await look(), ['Delete?', '1']);
    await page.clock.runFor(2499);
    assert.deepEqual(await look(), ['Delete?', '1']);
    await page.clock.runFor(2);
    assert.deepEqual(await look(), ['✕', '']);
    // Disarmed: the next click only arms again.
    await button.click();
    assert.deepEqual(await look(), ['Delete?', '1']);
    assert.ok((await rows(page)).includes('A [del]'));
    await page.clock.runFor(2000);
    await button.click();
    // The editor answers with its list, which no longer holds the preset.
    if (plugin) await emit(page, 'presetList', { items: [{ name: 'B', data: { mix: 0.2 } }] });
    assert.deepEqual(await rows(page), ['# Factory', 'Veskar (on)', ...FACTORY_NAMES.slice(1), '# My presets', 'B [del]']);
    assert.equal(await noteText(page), 'Deleted A');
    assert.deepEqual((await options(page)).map(o => o[2]).slice(-1), ['u:B']);
    if (plugin) {
      assert.deepEqual(await named(page, 'presetDelete'), [{ name: 'A' }]);
      assert.equal(await stored(page), set);
    } else {
      assert.deepEqual(await storedSet(page), { B: { mix: 0.2 } });
    }
    await close(page);
  }
});

test('◀ and ▶ wrap across My Default, the factory presets and the user presets', async () => {
  const storage = { [DEFAULT_KEY]: JSON.stringify({ mix: 0.7 }),
                    [USER_KEY]: JSON.stringify({ zeta: { mix: 0.05 }, B: { mix: 0.15 }, alpha: { mix: 0.9 } }) };
  // Browser: My Default is first, selected, and applied on the first frame.
  const page = await openPage(browser, { ...STILL, storage });
  await settle(page);
  const values = ['My Default', ...FACTORY_NAMES, 'u:alpha', 'u:B', 'u:zeta'];
  assert.deepEqual((await options(page)).map(o => o[2]), values);
  assert.equal(await selected(page), 'My Default');
  const mix = () => page.getAttribute('#k-mix', 'aria-valuetext');
  assert.equal(await mix(), '70% wet');
  await page.click('#psPrev');
  assert.deepEqual([await selected(page), await mix()], ['u:zeta', '5% wet']);
  await page.click('#psNext');
  assert.deepEqual([await selected(page), await mix()], ['My Default', '70% wet']);
  await page.click('#psNext');
  assert.deepEqual([await selected(page), await mix()], ['Veskar', '40% wet']);
  await page.selectOption('#preset', 'Clean Digital');
  await page.click('#psNext');
  assert.deepEqual([await selected(page), await mix()], ['u:alpha', '90% wet']);
  await close(page);

  // Plug-in: My Default is listed and selected but not applied; the steps load and send.
  const plug = await openPage(browser, { ...STILL, plugin: true, clock: true, storage });
  await emit(plug, 'state', { ...DEFAULT_STATE, mix: 0.33 });
  await plug.clock.runFor(200);
  assert.equal(await selected(plug), 'My Default');
  assert.deepEqual(await named(plug, 'params'), []);
  assert.equal(await plug.getAttribute('#k-mix', 'aria-valuetext'), '33% wet');
  await plug.click('#psPrev');
  await plug.clock.runFor(50);
  assert.equal(await selected(plug), 'u:zeta');
  assert.equal((await lastParams(plug)).mix, 0.05);
  await close(plug);
});

test('browser import: plain and wrapped files, any extension case, the same file twice, and files that are no preset', async () => {
  const page = await openPage(browser, STILL);
  await page.click('#psOpen');
  // The note the import leaves (the note is emptied first, so its arrival marks the end).
  const load = async (name, text) => {
    await page.evaluate(() => { document.querySelector('#pwNote').textContent = ''; });
    const chooser = page.waitForEvent('filechooser');
    await page.click('#pwLoad');
    await (await chooser).setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
    await page.waitForFunction(() => document.querySelector('#pwNote').textContent !== '');
    // Emptied, so that the same file can be picked again.
    assert.equal(await page.inputValue('#psFile'), '');
    return noteText(page);
  };

  assert.equal(await load('Echo.tolvane', JSON.stringify({ data: { mix: 0.8, mode: 'normal' }, other: 1 })), 'Loaded Echo.tolvane');
  assert.deepEqual(await storedSet(page), { Echo: { mix: 0.8, mode: 'normal' } });
  assert.equal(await selected(page), 'u:Echo');
  assert.equal(await pressed(page, '#mNormal'), 'true');
  assert.ok((await rows(page)).includes('Echo (on) [del]'));

  // The same file again, after the sound moved on.
  await pick(page, 'Veskar');
  assert.equal(await load('Echo.tolvane', JSON.stringify({ data: { mix: 0.8, mode: 'normal' } })), 'Loaded Echo.tolvane');
  assert.deepEqual([await selected(page), await pressed(page, '#mNormal')], ['u:Echo', 'true']);

  assert.equal(await load('Plain.JSON', JSON.stringify({ mix: 0.25 })), 'Loaded Plain.JSON');
  assert.equal(await selected(page), 'u:Plain');
  assert.equal(await page.getAttribute('#k-mix', 'aria-valuetext'), '25% wet');
  assert.equal(await load('Twice.json.TOLVANE', '{}'), 'Loaded Twice.json.TOLVANE');
  assert.equal(await selected(page), 'u:Twice.json');
  // A file called only by the extension keeps it as its name.
  assert.equal(await load('.tolvane', '{"mix": 0.5}'), 'Loaded .tolvane');
  assert.equal(await selected(page), 'u:.tolvane');

  const was = [await storedSet(page), await selected(page), await page.getAttribute('#k-mix', 'aria-valuetext')];
  for (const [name, text] of [['broken.tolvane', 'not json {'], ['empty.json', ''], ['null.json', 'null'],
                              ['number.json', '5'], ['text.json', '"preset"'], ['list.json', '[1, 2]'],
                              ['wrapped.json', '{"data": 3}']]) {
    assert.equal(await load(name, text), 'That file is not a preset', name);
    assert.deepEqual([await storedSet(page), await selected(page), await page.getAttribute('#k-mix', 'aria-valuetext')],
                     was, name);
  }
  await close(page);
});

test('plug-in: "Load preset file…" asks the editor', async () => {
  const page = await pluginPage();
  await page.click('#psOpen');
  await page.click('#pwLoad');
  assert.deepEqual(await named(page, 'presetLoad'), [{}]);
  await close(page);
});

test('local storage: the browser writes the user presets; the plug-in writes nothing; the default is never written', async () => {
  const seed = { [USER_KEY]: JSON.stringify({ Local: { mix: 0.6 } }), [DEFAULT_KEY]: JSON.stringify({ mix: 0.7 }) };
  const page = await openPage(browser, { ...STILL, storage: seed });
  await page.click('#psOpen');
  await page.fill('#pwName', 'New');
  await page.click('#pwSave');
  assert.deepEqual(Object.keys(await storedSet(page)), ['Local', 'New']);
  await del(page, 'Local').click();
  await del(page, 'Local').click();
  assert.deepEqual(Object.keys(await storedSet(page)), ['New']);
  assert.equal(await stored(page, DEFAULT_KEY), seed[DEFAULT_KEY]);
  await close(page);

  // Plug-in: storage is read at start, then the editor's list takes over; nothing is written.
  const plug = await pluginPage({ storage: seed });
  assert.deepEqual((await options(plug)).map(o => o[2]), ['My Default', ...FACTORY_NAMES, 'u:Local']);
  await plug.click('#psOpen');
  await plug.fill('#pwName', 'New');
  await plug.click('#pwSave');
  await del(plug, 'Local').click();
  await del(plug, 'Local').click();
  await emit(plug, 'presetList', { items: [{ name: 'Other', data: { mix: 0.1 } }] });
  await emit(plug, 'presetLoaded', { name: 'Other', data: { mix: 0.1 } });
  assert.deepEqual([await stored(plug), await stored(plug, DEFAULT_KEY)], [seed[USER_KEY], seed[DEFAULT_KEY]]);
  await close(plug);
});

test('plug-in: "presetList" replaces the whole set and keeps the selection while it exists', async () => {
  const page = await pluginPage({ storage: { [USER_KEY]: JSON.stringify({ Local: { mix: 0.6 } }) } });
  const user = async () => (await options(page)).filter(o => o[0] === 'My presets').map(o => o[1]);
  assert.deepEqual(await user(), ['Local']);
  await emit(page, 'presetList', { items: [
    { name: 'b', data: { mix: 0.2 } }, { name: 'C', data: { mix: 0.3 } }, { name: 'a', data: { mix: 0.1 } },
    { name: '', data: { mix: 0.9 } }, { name: 'nodata' }, { name: 'nulldata', data: null }, { data: { mix: 0.9 } },
    { name: 'list', data: [1] }, { name: 'number', data: 5 }, null, 'b', { name: 'b', data: { mix: 0.25 } }
  ] });
  assert.deepEqual(await user(), ['a', 'b', 'C']);
  await page.selectOption('#preset', 'u:b');
  await page.clock.runFor(50);
  assert.equal((await lastParams(page)).mix, 0.25);

  await clearLog(page);
  await emit(page, 'presetList', { items: [{ name: 'b', data: { mix: 0.5 } }] });
  assert.equal(await selected(page), 'u:b');
  await emit(page, 'presetList', { items: [{ name: 'a', data: { mix: 0.1 } }] });
  assert.equal(await selected(page), 'Veskar');
  // Neither list touches the sound.
  await page.clock.runFor(50);
  assert.deepEqual(await named(page, 'params'), []);
  for (const payload of [{ items: [] }, {}, { items: 'none' }, null]) {
    await emit(page, 'presetList', { items: [{ name: 'a', data: {} }] });
    await emit(page, 'presetList', payload);
    assert.deepEqual(await user(), [], JSON.stringify(payload));
  }

  // An open window keeps its rows; picking one whose preset has gone loads nothing, says
  // nothing, and drops the row.
  await emit(page, 'presetList', { items: [{ name: 'gone', data: { mix: 0.9 } }] });
  await page.click('#psOpen');
  await emit(page, 'presetList', { items: [] });
  await clearLog(page);
  await pick(page, 'gone');
  await page.clock.runFor(50);
  assert.deepEqual([await noteText(page), await selected(page)], ['', 'Veskar']);
  assert.deepEqual(await named(page, 'params'), []);
  assert.equal((await rows(page)).at(-1), '- Nothing saved yet. Name the current sound below and press Save.');
  await close(page);
});

test('plug-in: "presetLoaded" adds, selects and loads, with the window closed or open', async () => {
  const page = await pluginPage();
  await emit(page, 'presetLoaded', { name: 'Imp', data: { mix: 0.9, mode: 'normal' } });
  await page.clock.runFor(50);
  assert.equal(await selected(page), 'u:Imp');
  assert.deepEqual(await named(page, 'params'), [{ ...DEFAULTS, mix: 0.9, mode: 'normal' }]);
  assert.equal(await noteText(page), '');

  await page.click('#psOpen');
  await emit(page, 'presetLoaded', { name: 'Imp2', data: { mix: 0.1 } });
  assert.equal(await noteText(page), 'Loaded Imp2');
  assert.deepEqual((await rows(page)).slice(-2), ['Imp [del]', 'Imp2 (on) [del]']);

  await page.clock.runFor(50);
  await clearLog(page);
  for (const payload of [{ name: 'x' }, { data: { mix: 0.2 } }, { name: '', data: { mix: 0.2 } }, { name: 'x', data: null },
                         { name: 'x', data: 'text' }, { name: 5, data: { mix: 0.2 } }, null])
    await emit(page, 'presetLoaded', payload);
  await page.clock.runFor(50);
  assert.equal(await selected(page), 'u:Imp2');
  assert.deepEqual(await named(page, 'params'), []);
  await close(page);
});
