// Preset names in plug-in mode, where the editor's files are the presets: a save is shown,
// selected and noted under the name the editor's answering "presetList" says the file got,
// and a delete is noted as done only when that list no longer holds the preset. Until the
// editor answers, the page claims nothing. Here the test plays the editor.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, sent, emit, clearLog, STILL } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const options = page => page.evaluate(() =>
  [...document.querySelectorAll('#preset option')].map(o => [o.parentElement.label, o.text, o.value]));
const userOptions = async page => (await options(page)).filter(o => o[0] === 'My presets').map(o => [o[1], o[2]]);
const selected = page => page.inputValue('#preset');
const noteText = page => page.textContent('#pwNote');
// The window's user rows: name, ' (on)' for the current one.
const userRows = page => page.evaluate(() => [...document.querySelectorAll('#pwList .prow')]
  .filter(r => r.querySelector('.del'))
  .map(r => r.querySelector('.pick').textContent + (r.classList.contains('on') ? ' (on)' : '')));
const named = (page, type) => sent(page).then(l => l.filter(e => e.name === type).map(e => e.payload));
const del = (page, name) => page.locator(`#pwList .del[aria-label=${JSON.stringify('Delete ' + name)}]`);
const pick = (page, name) => page.locator('#pwList .pick').filter({ hasText: new RegExp('^' + name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&') + '$') });

async function pluginPage() {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', DEFAULT_STATE);
  await page.clock.runFor(50);
  await clearLog(page);
  return page;
}

async function close(page) {
  assert.deepEqual(page.errors, []);
  await page.context().close();
}

// The editor's folder: name -> data, listed as the editor lists it.
const listOf = files => ({ items: [...files].map(([name, data]) => ({ name, data })) });

// Typed in the field, what the page sends (its own rule), and the name the editor's file got.
const SAVES = [
  ['Night Dub #1', 'Night Dub #1', 'Night Dub 1'],
  ['  a@b, c; d^e  ', 'a@b, c; d^e', 'ab c de'],
  ['x:y/z\\w', 'xyzw', 'xyzw'],
  ['it\'s "quoted"', 'it\'s quoted', 'it\'s quoted'],
  ['~/../.. ', '~....', '~....'],
  ['Café Straße 日本語 🎸', 'Café Straße 日本語 🎸', 'Café Straße 日本語 🎸'],
  ['🎸'.repeat(25), '🎸'.repeat(20), '🎸'.repeat(20)],
  // 40 UTF-16 units would end in half an emoji.
  ['a' + '🎸'.repeat(20), 'a' + '🎸'.repeat(19), 'a' + '🎸'.repeat(19)]
];

test('a save is shown, selected and noted under the name its file got, once the editor says so', async () => {
  const page = await pluginPage();
  const files = new Map();
  await page.click('#psOpen');
  for (const [i, [typed, sentName, fileName]] of SAVES.entries()) {
    await clearLog(page);
    const before = await selected(page);
    await page.fill('#pwName', typed);
    await page.click('#pwSave');
    const [request, ...more] = await named(page, 'presetSave');
    assert.equal(more.length, 0);
    assert.equal(request.name, sentName, typed);

    // Nothing is claimed before the answer.
    assert.equal(await noteText(page), '', typed);
    assert.equal(await selected(page), before, typed);
    assert.ok(!(await userRows(page)).some(r => r.startsWith(sentName) && sentName !== fileName), typed);

    files.set(fileName, { ...request.data, mix: i / 10 });
    await emit(page, 'presetList', { ...listOf(files), saved: fileName });
    assert.equal(await noteText(page), 'Saved ' + fileName, typed);
    assert.equal(await selected(page), 'u:' + fileName, typed);
    assert.equal(await page.inputValue('#pwName'), fileName, typed);
    assert.ok((await userRows(page)).includes(fileName + ' (on)'), typed);
    assert.deepEqual((await userOptions(page)).map(o => o[0]).sort(), [...files.keys()].sort(), typed);

    // The row and the bar load the file's preset.
    await pick(page, fileName).click();
    await page.clock.runFor(50);
    assert.equal(await noteText(page), 'Loaded ' + fileName, typed);
    assert.equal((await named(page, 'params')).at(-1).mix, i / 10, typed);
  }
  await page.keyboard.press('Escape');
  await page.click('#psPrev');
  await page.click('#psNext');
  await page.clock.runFor(50);
  assert.equal(await selected(page), 'u:' + SAVES.at(-1)[2]);
  await close(page);
});

test('a save the editor did not make is noted as not made, and nothing is selected for it', async () => {
  const page = await pluginPage();
  await emit(page, 'presetList', listOf([['Kept', { mix: 0.3 }]]));
  await page.selectOption('#preset', 'u:Kept');
  await page.click('#psOpen');
  // No name left by the editor's rule, a write that failed, and a name the list does not hold.
  for (const [typed, answer] of [['#@', ''], ['Full disk', ''], ['Gone', 'Gone']]) {
    await page.fill('#pwName', typed);
    await page.click('#pwSave');
    await emit(page, 'presetList', { ...listOf([['Kept', { mix: 0.3 }]]), saved: answer });
    assert.equal(await noteText(page), 'Could not save ' + typed);
    assert.equal(await selected(page), 'u:Kept');
    assert.deepEqual(await userRows(page), ['Kept (on)']);
  }
  await close(page);
});

test('a delete is noted as done only when the editor\'s list no longer holds the preset', async () => {
  const page = await pluginPage();
  const name = 'Imported Dub #2';
  const files = new Map([[name, { mix: 0.2 }], ['Other', { mix: 0.4 }]]);
  await emit(page, 'presetList', listOf(files));
  await page.click('#psOpen');
  for (const gone of [false, true]) {
    await clearLog(page);
    await del(page, name).click();
    await del(page, name).click();
    assert.deepEqual(await named(page, 'presetDelete'), [{ name }]);
    // Until the answer the row stays, disarmed, and no note claims anything.
    assert.equal(await noteText(page), '');
    assert.deepEqual(await userRows(page), [name, 'Other']);
    assert.equal(await del(page, name).textContent(), '✕');

    if (gone) files.delete(name);
    await emit(page, 'presetList', listOf(files));
    assert.equal(await noteText(page), (gone ? 'Deleted ' : 'Could not delete ') + name);
    assert.deepEqual(await userRows(page), gone ? ['Other'] : [name, 'Other']);
    assert.deepEqual((await userOptions(page)).map(o => o[0]), gone ? ['Other'] : [name, 'Other']);
  }
  await close(page);
});

test('answers to a save and a delete sent together are each taken for their own request', async () => {
  const page = await pluginPage();
  const files = new Map([['A', { mix: 0.1 }]]);
  await emit(page, 'presetList', listOf(files));
  await page.click('#psOpen');
  await del(page, 'A').click();
  await del(page, 'A').click();
  await page.fill('#pwName', 'B #2');
  await page.click('#pwSave');
  files.delete('A');
  await emit(page, 'presetList', listOf(files));
  assert.equal(await noteText(page), 'Deleted A');
  files.set('B 2', { mix: 0.5 });
  await emit(page, 'presetList', { ...listOf(files), saved: 'B 2' });
  assert.equal(await noteText(page), 'Saved B 2');
  assert.deepEqual(await userRows(page), ['B 2 (on)']);
  // A list that answers nothing (another window's change, an import) notes nothing.
  await emit(page, 'presetList', listOf(files));
  assert.equal(await noteText(page), 'Saved B 2');
  await close(page);
});
