// The page's size: the "fit" height report of the plug-in (when it goes out and when not),
// and the browser zoom with its bounds, the grip, its keys and its storage.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, sent, centre } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const STILL = { reducedMotion: 'reduce' };
const near = (a, b, what, tol = 1e-9) => assert.ok(Math.abs(a - b) <= tol, `${what}: ${a} is not ${b}`);
const fits = async page => (await sent(page)).filter(e => e.name === 'fit').map(e => e.payload);
const stageHeight = page => page.evaluate(() => document.querySelector('#stage').offsetHeight);

test('"fit": the stage height once the fonts are in, again 300 ms after "ready" only if it moved by 2 px or more', async () => {
  for (const change of [0, 1, -1, 2, -3]) {
    // Paused from the start: the page's first frame and its 300 ms timer wait for the test.
    const page = await openPage(browser, { ...STILL, plugin: true, clock: 'start', width: 750, height: 1000 });
    assert.deepEqual(await fits(page), [], 'measured on a frame');
    await page.clock.runFor(16);
    const h = await stageHeight(page);
    assert.ok(Number.isInteger(h) && h > 700, `height ${h}`);
    assert.deepEqual(await fits(page), [{ h }]);
    // The card grows or shrinks before the second look.
    await page.evaluate(d => { document.querySelector('.unit').style.marginBottom = d + 'px'; }, change);
    await page.clock.runFor(300 + 16);
    assert.deepEqual(await fits(page), Math.abs(change) > 1 ? [{ h }, { h: h + change }] : [{ h }], `changed by ${change}`);
    // A window resize refits the stage and reports nothing.
    await page.setViewportSize({ width: 375, height: 1000 });
    await page.clock.runFor(1000);
    assert.equal(await page.evaluate(() => document.querySelector('#stage').style.transform), 'scale(0.5)');
    assert.equal((await fits(page)).length, Math.abs(change) > 1 ? 2 : 1, 'nothing on resize');
    await page.context().close();
  }
});

test('"fit" reports the height at scale 1, however the stage is scaled', async () => {
  const heights = [];
  for (const width of [750, 1500, 600]) {
    const page = await openPage(browser, { ...STILL, plugin: true, clock: 'start', width, height: 2000 });
    await page.clock.runFor(400);
    const f = await fits(page);
    assert.equal(f.length, 1, `one report at ${width}`);
    heights.push(f[0].h);
    await page.context().close();
  }
  assert.equal(new Set(heights).size, 1, `${heights}`);
});

// The zoom as shown: --s on the root, the grip's value, and the card's zoom.
function zoomOf(page) {
  return page.evaluate(() => {
    const grip = document.querySelector('#grip');
    return { s: document.documentElement.style.getPropertyValue('--s'), now: grip.getAttribute('aria-valuenow'),
             text: grip.getAttribute('aria-valuetext'), card: getComputedStyle(document.querySelector('.unit')).zoom };
  });
}
const shows = (s, pct) => ({ s, now: String(pct), text: pct + '%', card: String(+s) });
const stored = page => page.evaluate(() => localStorage.getItem('tolvane.size'));

function withSize(size, options) {
  return openPage(browser, { ...STILL, ...options, storage: size === null ? null : { 'tolvane.size': size } });
}

test('browser zoom: the stored size within 0.6 and the smaller of 1.8 and (width - 32) / 720', async () => {
  const cases = [
    // [window width, stored size, --s, percent]
    [1600, null, '1.000', 100],
    [1600, '1.8', '1.800', 180],
    [1600, '2.5', '1.800', 180],
    [900, '1.5', '1.206', 121],
    [900, '0.3', '0.600', 60],
    [900, '0', '1.000', 100],
    [900, 'abc', '1.000', 100],
    [463, '1', '0.600', 60],
    [400, null, '0.600', 60]
  ];
  for (const [width, size, s, pct] of cases) {
    const page = await withSize(size, { width, height: 800 });
    assert.deepEqual(await zoomOf(page), shows(s, pct), `${width} px, stored ${size}`);
    assert.equal(await stored(page), size, 'read, not written');
    await page.context().close();
  }
});

test('the grip: the zoom grows by twice the drag over 720 px and the grip follows the pointer; stored at the release', async () => {
  const page = await openPage(browser, { ...STILL, width: 1600, height: 1400 });
  const c = await centre(page, '#grip');
  const x = Math.round(c.x), y = Math.round(c.y);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 72, y, { steps: 4 });
  assert.deepEqual(await zoomOf(page), shows('1.200', 120));
  assert.equal(await stored(page), null, 'not while dragging');
  // The card is 672 px of the 720, so the grip lags a little behind.
  const g = await centre(page, '#grip');
  near(g.x, x + 72, 'grip near the pointer', 10);
  await page.mouse.up();
  near(parseFloat(await stored(page)), 1.2, 'stored at the release');
  // Dragging left stops at 0.6.
  await page.mouse.move(g.x, g.y);
  await page.mouse.down();
  await page.mouse.move(g.x - 600, g.y, { steps: 4 });
  await page.mouse.up();
  assert.deepEqual(await zoomOf(page), shows('0.600', 60));
  assert.equal(await stored(page), '0.6');
  await page.context().close();
});

test('the grip: a double-click sets 100 %, the arrows step 5 %, each stored, instead of scrolling', async () => {
  const page = await openPage(browser, { ...STILL, width: 1600, height: 500 });
  await page.focus('#grip');
  await page.evaluate(() => {
    window.__keys = [];
    addEventListener('keydown', e => window.__keys.push(e.defaultPrevented));
  });
  const steps = [['ArrowUp', '1.050', 105], ['ArrowRight', '1.100', 110], ['ArrowDown', '1.050', 105], ['ArrowLeft', '1.000', 100],
                 ['ArrowLeft', '0.950', 95]];
  for (const [key, s, pct] of steps) {
    await page.keyboard.press(key);
    assert.deepEqual(await zoomOf(page), shows(s, pct), key);
    near(parseFloat(await stored(page)), +s, `${key} stored`, 1e-9);
  }
  assert.deepEqual(await page.evaluate(() => window.__keys), [true, true, true, true, true], 'the arrows do not scroll');
  await page.dblclick('#grip');
  assert.deepEqual(await zoomOf(page), shows('1.000', 100));
  assert.equal(await stored(page), '1');
  await page.context().close();
});

test('a narrower window shrinks the card and leaves the stored zoom; a wider one does not grow it back', async () => {
  const page = await withSize('1.5', { width: 1600, height: 900 });
  assert.deepEqual(await zoomOf(page), shows('1.500', 150));
  await page.setViewportSize({ width: 900, height: 900 });
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--s') === '1.206');
  assert.equal(await stored(page), '1.5');
  await page.setViewportSize({ width: 1600, height: 900 });
  await page.waitForFunction(() => innerWidth === 1600);
  assert.deepEqual(await zoomOf(page), shows('1.206', 121));
  assert.equal(await stored(page), '1.5');
  await page.context().close();
});

test('the filter curve is redrawn for the new size after a zoom step and a window resize', async () => {
  const page = await openPage(browser, { ...STILL, width: 1600, height: 1400 });
  await page.click('summary');
  const store = () => page.evaluate(() => document.querySelector('#fcurve').width);
  assert.equal(await store(), 420);
  await page.focus('#grip');
  await page.keyboard.press('ArrowUp');
  await page.waitForFunction(() => document.querySelector('#fcurve').width === 441);
  await page.setViewportSize({ width: 700, height: 1400 });
  // (700 - 32) / 720: the zoom drops to 0.928, and the device's resolution holds.
  await page.waitForFunction(() => document.documentElement.style.getPropertyValue('--s') === '0.928');
  assert.equal(await store(), 420);
  assert.deepEqual(page.errors, []);
  await page.context().close();
});

test('in the plug-in the card keeps zoom 1 and the size is neither read nor written', async () => {
  const page = await withSize('1.5', { plugin: true, width: 750, height: 1000 });
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('.unit')).zoom), '1');
  assert.equal(await page.evaluate(() => document.documentElement.style.getPropertyValue('--s')), '');
  assert.equal(await stored(page), '1.5');
  await page.context().close();
});
