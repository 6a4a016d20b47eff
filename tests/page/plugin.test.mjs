// Plug-in mode: the page inside the editor's web view, where the framework's bridge exists
// before the script runs. The card sits on a 750 px stage scaled to the window.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage, artifact } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

const scaleOf = transform => Number(transform.match(/^scale\(([\d.]+)\)$/)[1]);
const near = (actual, expected, what, tol = 0.51) =>
  assert.ok(Math.abs(actual - expected) <= tol, `${what}: ${actual} is not ${expected}`);

function shown(page) {
  return page.evaluate(() => Object.fromEntries(['label.bpm', '#tap', '#grip', '#bpm', '#sync', '#negBtn']
    .map(s => [s, document.querySelector(s).getClientRects().length > 0])));
}

test('the bridge switches the page to plug-in mode before the first control is built', async () => {
  for (const plugin of [false, true]) {
    const page = await openPage(browser, { plugin });
    const mode = await page.evaluate(() => ({
      cls: document.documentElement.classList.contains('in-plugin'),
      atFirstControl: window.__pluginClassAtFirstControl,
      stage: !!document.querySelector('#stage > .unit')
    }));
    assert.deepEqual(mode, { cls: plugin, atFirstControl: plugin, stage: plugin });
    await page.context().close();
  }
});

test('plug-in mode hides the tempo field, Tap and the grip; browser mode shows them', async () => {
  const browserPage = await openPage(browser);
  await browserPage.click('summary');
  assert.deepEqual(await shown(browserPage),
    { 'label.bpm': true, '#tap': true, '#grip': true, '#bpm': true, '#sync': true, '#negBtn': true });
  await browserPage.context().close();

  const page = await openPage(browser, { plugin: true });
  await page.click('summary');
  assert.deepEqual(await shown(page),
    { 'label.bpm': false, '#tap': false, '#grip': false, '#bpm': false, '#sync': true, '#negBtn': true });
  await page.context().close();
});

test('the stage is 750 px wide around a 672 px card, scaled and centred in the window', async () => {
  for (const [width, height] of [[750, 1000], [1500, 900], [600, 1200], [300, 300], [100, 100]]) {
    const page = await openPage(browser, { plugin: true, width, height });
    await page.evaluate(() => dispatchEvent(new Event('resize')));   // fit again, now with the fonts in
    const g = await page.evaluate(() => {
      const st = document.querySelector('#stage');
      const card = document.querySelector('.unit');
      const root = getComputedStyle(document.documentElement);
      const body = getComputedStyle(document.body);
      return {
        stageW: st.offsetWidth, stageH: st.offsetHeight, cardW: card.offsetWidth, cardX: card.offsetLeft,
        cardY: card.offsetTop, transform: st.style.transform, left: parseFloat(st.style.left), top: parseFloat(st.style.top),
        origin: getComputedStyle(st).transformOrigin, zoom: getComputedStyle(card).zoom,
        overflow: [root.overflow, body.overflow], spacing: [body.margin, body.padding],
        scroll: [document.documentElement.scrollWidth, document.documentElement.scrollHeight]
      };
    });
    const H = g.stageH;
    const S = Math.max(0.3, Math.min(width / 750, height / H));
    assert.equal(g.stageW, 750);
    assert.equal(g.cardW, 672);
    assert.deepEqual([g.cardX, g.cardY], [39, 12]);
    near(scaleOf(g.transform), S, `scale at ${width} x ${height}`, 0.00005);
    near(g.left, Math.max(0, (width - 750 * S) / 2), `stage left at ${width} x ${height}`);
    near(g.top, Math.max(0, (height - H * S) / 2), `stage top at ${width} x ${height}`);
    assert.equal(g.origin, '0px 0px');
    assert.equal(g.zoom, '1');
    assert.deepEqual(g.overflow, ['hidden', 'hidden']);
    assert.deepEqual(g.spacing, ['0px', '0px']);
    if (width === 750) await page.screenshot({ path: artifact('plugin-750.png') });
    await page.context().close();
  }
});

test('a narrow plug-in window keeps the 672 px card and takes the narrow rules inside it', async () => {
  const page = await openPage(browser, { plugin: true, width: 500, height: 700 });
  const g = await page.evaluate(() => {
    const card = document.querySelector('.unit');
    const cs = getComputedStyle(card);
    return { cardW: card.offsetWidth, padding: cs.padding, time: document.querySelector('#k-time').offsetWidth };
  });
  assert.deepEqual(g, { cardW: 672, padding: '18px 16px', time: 210 });
  await page.screenshot({ path: artifact('plugin-500.png') });
  await page.context().close();
});

test('resizing the window refits the stage', async () => {
  const page = await openPage(browser, { plugin: true, width: 750, height: 2000 });
  const scale = () => page.evaluate(() => document.querySelector('#stage').style.transform);
  assert.equal(scaleOf(await scale()), 1);
  await page.setViewportSize({ width: 375, height: 2000 });
  await page.waitForFunction(() => document.querySelector('#stage').style.transform === 'scale(0.5)');
  await page.context().close();
});

test('a right-click opens no browser menu in plug-in mode; browser mode keeps the browser\'s', async () => {
  for (const plugin of [false, true]) {
    const page = await openPage(browser, { plugin });
    const cancelled = await page.evaluate(() => ['.unit', '#k-time', 'body'].map(s => {
      const e = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, button: 2 });
      return !document.querySelector(s).dispatchEvent(e);
    }));
    assert.deepEqual(cancelled, [plugin, plugin, plugin], plugin ? 'plug-in mode' : 'browser mode');
    await page.context().close();
  }
});
