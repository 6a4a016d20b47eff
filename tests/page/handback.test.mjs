// Keyboard hand-back in plug-in mode: the host owns the keyboard, so after a click the page
// sends "unfocus" and no button or knob keeps the focus; text fields keep focus and keys. The
// fake bridge answers "unfocus" as the editor does, by taking the focus from the page.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, DEFAULT_STATE, sent, lastParams, emit, clearLog, centre, settle, STILL } from './helper.mjs';

// The More panel slides in, and pointer positions are taken from element boxes: no motion.

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const count = async (page, name) => (await sent(page)).filter(e => e.name === name).length;
const active = page => page.evaluate(() => {
  const a = document.activeElement;
  return a === document.body ? 'body' : a.id || a.className || a.tagName;
});

async function pluginPage(options = {}) {
  const page = await openPage(browser, { ...STILL, plugin: true, ...options });
  await emit(page, 'state', DEFAULT_STATE);
  await clearLog(page);
  return page;
}

async function clickAt(page, selector) {
  const c = await centre(page, selector);
  await page.mouse.click(c.x, c.y);
}

test('a release outside a text field sends "unfocus" in the next task, not during the release', async () => {
  const page = await pluginPage({ clock: true });
  for (const selector of ['.mark', '#negBtn', '#k-fb', '#mNormal', '#divs button >> nth=3', '#osdR']) {
    await clearLog(page);
    await clickAt(page, selector);
    assert.equal(await count(page, 'unfocus'), 0, `${selector}: not yet`);
    await page.clock.runFor(1);
    const log = await sent(page, { markers: true });
    const up = log.findIndex(e => e.name === '(pointerup)');
    const unfocus = log.filter(e => e.name === 'unfocus');
    assert.equal(unfocus.length, 1, selector);
    assert.deepEqual(unfocus[0].payload, {});
    assert.ok(log.indexOf(unfocus[0]) > up && !unfocus[0].inFrame, selector);
    assert.equal(await active(page), 'body', `${selector} does not keep the focus`);
  }
  await page.context().close();
});

test('a release on a text-entry element sends no "unfocus", and the element keeps the focus', async () => {
  const page = await pluginPage({ clock: true });
  await page.click('summary');
  await page.clock.runFor(5);
  await clearLog(page);
  await clickAt(page, '#duck');
  await page.clock.runFor(50);
  assert.equal(await count(page, 'unfocus'), 0, 'ducking slider');
  assert.equal(await active(page), 'duck');
  await page.click('#moreClose');
  await page.clock.runFor(5);

  await page.click('#psOpen');
  await clearLog(page);
  await clickAt(page, '#pwName');
  await page.clock.runFor(50);
  assert.equal(await count(page, 'unfocus'), 0, 'preset name field');
  assert.equal(await active(page), 'pwName');
  await page.context().close();
});

test('focus that lands on a button, knob, summary or the status word is dropped in the next task', async () => {
  const page = await pluginPage({ clock: true });
  for (const selector of ['#bypass', '#k-fb', 'summary', '#osdL', '#psOpen', '#divs button']) {
    await page.evaluate(s => document.querySelector(s).focus(), selector);
    assert.notEqual(await active(page), 'body', `${selector} takes the focus first`);
    await page.clock.runFor(1);
    assert.equal(await active(page), 'body', selector);
  }
  // Text fields, the preset select and the slider keep it.
  await page.click('summary');
  await page.click('#psOpen');
  for (const selector of ['#pwName', '#preset', '#duck']) {
    await page.evaluate(s => document.querySelector(s).focus(), selector);
    await page.clock.runFor(5);
    assert.equal(await active(page), selector.slice(1));
  }
  await page.context().close();
});

test('Space or Enter outside a text field goes to the host at once and never presses a page button', async () => {
  const page = await pluginPage({ clock: true });
  for (const key of ['Space', 'Enter']) {
    await page.click('#bypass');
    assert.equal(await page.getAttribute('#bypass', 'aria-pressed'), 'true');
    await page.focus('#bypass');                  // as if the click had left it focused
    await clearLog(page);
    await page.keyboard.press(key);
    assert.equal(await count(page, 'unfocus'), 1, `${key}: at once, before any timer`);
    assert.equal(await page.getAttribute('#bypass', 'aria-pressed'), 'true', `${key} did not click Bypass again`);
    assert.equal(await active(page), 'body');
    await page.click('#bypass');
    await page.clock.runFor(50);
  }
  // With the focus on the body as well.
  await clearLog(page);
  await page.keyboard.press('Space');
  assert.equal(await count(page, 'unfocus'), 1);
  await page.context().close();
});

test('Space types in the preset name field; Escape is left alone', async () => {
  const page = await pluginPage({ clock: true });
  await page.click('#psOpen');
  await page.clock.runFor(5);
  await clearLog(page);
  await page.keyboard.type('my sound');
  assert.equal(await page.inputValue('#pwName'), 'my sound');
  assert.equal(await count(page, 'unfocus'), 0);
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('#pwin').isHidden(), true);

  await page.click('summary');
  await page.keyboard.press('Escape');
  assert.equal(await page.locator('details').evaluate(d => d.open), false, 'Escape closes More');
  await page.context().close();
});

test('a double-click on a value opens the editor, which keeps the keyboard until Enter hands it back', async () => {
  const page = await pluginPage();
  const kval = '#kMain .kval >> nth=0';
  await page.dblclick(kval);
  await settle(page);
  const field = page.locator('#kMain .kin');
  assert.equal(await field.count(), 1, 'the field is still open');
  assert.equal(await active(page), 'kin');
  assert.equal(await count(page, 'unfocus'), 0, 'neither click on the value hands the keyboard back');

  await page.keyboard.type('50%');
  await clearLog(page);
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await field.count(), 0);
  assert.equal((await lastParams(page)).fb, 0.5);
  assert.equal(await count(page, 'unfocus'), 1, 'Enter hands the keyboard back');
  assert.equal(await page.locator(kval).textContent(), '50%');

  // Escape cancels and hands back as well.
  await page.dblclick(kval);
  await page.keyboard.type('90');
  await clearLog(page);
  await page.keyboard.press('Escape');
  await settle(page);
  assert.equal(await page.locator(kval).textContent(), '50%');
  assert.equal(await count(page, 'unfocus'), 1);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('a single click on a value text keeps the keyboard in the page', async () => {
  const page = await pluginPage({ clock: true });
  await clickAt(page, '#kMain .kval >> nth=1');
  await clickAt(page, '.center .kval');
  await page.clock.runFor(100);
  assert.equal(await count(page, 'unfocus'), 0);
  await page.context().close();
});

test('the field stays open when the page loses the keyboard as a whole, and takes typing again after a click', async () => {
  const page = await pluginPage();
  await page.dblclick('#kMain .kval >> nth=1');      // Mix
  await page.keyboard.type('2');
  await page.evaluate(() => window.__editorTakesKeyboard());
  await settle(page);
  assert.equal(await page.locator('.kin').count(), 1);
  assert.equal(await page.evaluate(() => document.hasFocus()), false);
  await page.click('.kin');
  await page.keyboard.press('End');
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  await settle(page);
  assert.equal(await page.locator('.kin').count(), 0);
  assert.equal((await lastParams(page)).mix, 0.25);
  await page.context().close();
});

test('the preset window\'s name field keeps the keyboard after the click that opened it', async () => {
  const page = await pluginPage();
  await page.click('#psOpen');
  await settle(page);
  assert.equal(await active(page), 'pwName');
  assert.equal(await count(page, 'unfocus'), 0);
  await page.keyboard.type('a b');
  assert.equal(await page.inputValue('#pwName'), 'a b');
  await page.context().close();
});

test('a click elsewhere while the editor is open applies the text, and the hand-back follows', async () => {
  const page = await pluginPage();
  await page.dblclick('#kMain .kval >> nth=2');    // Pan
  await settle(page);
  await page.keyboard.type('L 30');
  await clearLog(page);
  await clickAt(page, '.mark');
  await settle(page);
  assert.equal(await page.locator('.kin').count(), 0);
  assert.ok(Math.abs((await lastParams(page)).pan + 0.3) < 1e-9);
  assert.equal(await count(page, 'unfocus'), 1);
  await page.context().close();
});

test('browser mode: no hand-back; Space and Enter press the focused button, knobs keep the focus', async () => {
  const page = await openPage(browser, STILL);
  await page.focus('#bypass');
  await page.keyboard.press('Space');
  assert.equal(await page.getAttribute('#bypass', 'aria-pressed'), 'true');
  await page.keyboard.press('Enter');
  assert.equal(await page.getAttribute('#bypass', 'aria-pressed'), 'false');
  await page.focus('#k-fb');
  await settle(page);
  assert.equal(await active(page), 'k-fb');
  await page.context().close();
});
