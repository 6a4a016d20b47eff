// The preset window is modal for the keyboard: Tab and Shift+Tab go round its own controls,
// ✕ included, and never out to the card behind it; Escape closes it and gives the focus back
// to "Save / Load". A preset saved or imported into a long list is scrolled into view.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, emit, clearLog, STILL } from './helper.mjs';

const USER_KEY = 'tolvane.userPresets';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Eight presets of the user's: with the factory rows the list is longer than it can show.
const MANY = Object.fromEntries(['Alpha', 'Bravo', 'Charlie', 'Delta', 'Echo', 'Foxtrot', 'Golf', 'Hotel']
  .map((n, i) => [n, { mix: i / 10 }]));

// The window's controls in their order, each named by its id or its text.
const controls = page => page.evaluate(() =>
  [...document.querySelectorAll('#pwin button, #pwin input')].map(e => e.id || e.getAttribute('aria-label') || e.textContent));

// Where the focus is: the focused element's name as above, with '(outside)' for an element
// outside the window and '(body)' for none.
const focused = page => page.evaluate(() => {
  const a = document.activeElement;
  if (!a || a === document.body) return '(body)';
  if (!a.closest('#pwin')) return '(outside) ' + (a.id || a.className);
  return a.id || a.getAttribute('aria-label') || a.textContent;
});

async function close(page) {
  assert.deepEqual(page.errors, []);
  await page.context().close();
}

test('browser: Tab and Shift+Tab go round the window\'s controls, ✕ included, and stay inside', async () => {
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: JSON.stringify({ Lush: { mix: 0.8 } }) } });
  await page.click('#psOpen');
  const all = await controls(page);
  assert.equal(all[0], 'pwClose');
  assert.equal(await focused(page), 'pwName');

  // Forward from the name field: Save, Load, round to ✕ and the rows, back to the name field.
  const start = all.indexOf('pwName');
  const forward = [];
  for (let i = 0; i < all.length; i++) {
    await page.keyboard.press('Tab');
    forward.push(await focused(page));
  }
  assert.deepEqual(forward, [...all.slice(start + 1), ...all.slice(0, start + 1)]);

  const backward = [];
  for (let i = 0; i < all.length; i++) {
    await page.keyboard.press('Shift+Tab');
    backward.push(await focused(page));
  }
  assert.deepEqual(backward, [...all.slice(0, start).reverse(), ...all.slice(start).reverse()]);

  // With the focus nowhere (a press beside the card), Tab comes back into the window, next to
  // the control that had it.
  assert.equal(await focused(page), 'pwName');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Tab');
  assert.equal(await focused(page), 'pwSave');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focused(page), 'pwName');
  await close(page);
});

test('plug-in: Tab goes round the window\'s controls although buttons hand the focus back at once', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', DEFAULT_STATE);
  await page.clock.runFor(50);
  await page.evaluate(() => {
    window.__focusins = [];
    document.addEventListener('focusin', e => window.__focusins.push(e.target.closest('#pwin') ? (e.target.id || e.target.textContent) : '(outside)'));
  });
  await page.click('#psOpen');
  await page.clock.runFor(50);
  const all = await controls(page);
  const start = all.indexOf('pwName');
  await page.evaluate(() => { window.__focusins.length = 0; });

  for (let i = 0; i < all.length; i++) {
    await page.keyboard.press('Tab');
    await page.clock.runFor(20);   // the hand-back takes a button's focus away
  }
  assert.deepEqual(await page.evaluate(() => window.__focusins), [...all.slice(start + 1), ...all.slice(0, start + 1)]);
  assert.equal(await focused(page), 'pwName', 'the name field keeps the focus');
  await close(page);
});

test('Escape closes the window and gives the focus back to Save / Load', async () => {
  const page = await openPage(browser, STILL);
  await page.click('#psOpen');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#pwin').isHidden(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'psOpen');

  // From a focus outside the window as well.
  await page.click('#psOpen');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#pwin').isHidden(), true);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'psOpen');
  await close(page);
});

// Whether the current row lies whole inside the list's visible box, and nothing around the
// list scrolled.
const currentRowShows = page => page.evaluate(() => {
  const list = document.querySelector('#pwList').getBoundingClientRect();
  const row = document.querySelector('#pwList .prow.on');
  if (!row) return 'no current row';
  const r = row.getBoundingClientRect();
  const card = document.querySelector('.unit');
  if (card.scrollTop !== 0 || document.scrollingElement.scrollTop !== 0) return 'the card or the page scrolled';
  return r.top >= list.top - 0.5 && r.bottom <= list.bottom + 0.5 ? 'shows' : `row ${r.top}..${r.bottom}, list ${list.top}..${list.bottom}`;
});

test('browser: a preset saved or imported into a long list is scrolled into view', async () => {
  const page = await openPage(browser, { ...STILL, storage: { [USER_KEY]: JSON.stringify(MANY) } });
  await page.click('#psOpen');
  assert.ok(await page.evaluate(() => { const l = document.querySelector('#pwList'); return l.scrollHeight > l.clientHeight + 100; }),
            'the list is longer than it shows');

  await page.fill('#pwName', 'Zulu');
  await page.click('#pwSave');
  assert.equal(await page.textContent('#pwList .prow.on .pick'), 'Zulu');
  assert.equal(await currentRowShows(page), 'shows');

  // Back at the top, then a file whose preset goes last.
  await page.evaluate(() => { document.querySelector('#pwList').scrollTop = 0; });
  const chooser = page.waitForEvent('filechooser');
  await page.click('#pwLoad');
  await (await chooser).setFiles({ name: 'Zz Top.tolvane', mimeType: 'application/json', buffer: Buffer.from('{"mix":0.5}') });
  await page.waitForFunction(() => document.querySelector('#pwNote').textContent === 'Loaded Zz Top.tolvane');
  assert.equal(await page.textContent('#pwList .prow.on .pick'), 'Zz Top');
  assert.equal(await currentRowShows(page), 'shows');
  await close(page);
});

test('plug-in: a preset saved, or imported by the editor, into a long list is scrolled into view', async () => {
  const page = await openPage(browser, { ...STILL, plugin: true, clock: true });
  await emit(page, 'state', DEFAULT_STATE);
  await emit(page, 'presetList', { items: Object.entries(MANY).map(([name, data]) => ({ name, data })) });
  await page.clock.runFor(50);
  await clearLog(page);
  await page.click('#psOpen');

  await page.fill('#pwName', 'Zulu');
  await page.press('#pwName', 'Enter');
  // The editor answers a save with the list and the name the file got.
  await emit(page, 'presetList', { items: Object.entries({ ...MANY, Zulu: { mix: 0.4 } }).map(([name, data]) => ({ name, data })),
                                   saved: 'Zulu' });
  assert.equal(await page.textContent('#pwList .prow.on .pick'), 'Zulu');
  assert.equal(await currentRowShows(page), 'shows');

  await page.evaluate(() => { document.querySelector('#pwList').scrollTop = 0; });
  await emit(page, 'presetLoaded', { name: 'Zz Top', data: { mix: 0.5 } });
  assert.equal(await page.textContent('#pwList .prow.on .pick'), 'Zz Top');
  assert.equal(await currentRowShows(page), 'shows');
  await close(page);
});
