// Animations and transitions run by default and stand still when the user prefers reduced
// motion.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage } from './helper.mjs';

let browser;
before(async () => { browser = await launch(); });
after(async () => { await browser.close(); });

// Opens More and gives the status word its blinking PAUSE bars (as the status code does),
// then lists what is animated and the transition durations.
function motion(page) {
  return page.evaluate(() => {
    document.querySelector('details').open = true;
    const bars = document.createElement('span');
    bars.className = 'blink';
    bars.textContent = '▮▮';
    document.querySelector('#osdL').replaceChildren(bars, ' PAUSE');
    // Listed at once (listing brings the styles up to date): the panel's entry lasts 0.18 s,
    // which a slow frame or two could outlast.
    const names = document.getAnimations().map(a => a.animationName).sort();
    const duration = el => getComputedStyle(el).transitionDuration;
    return { names, root: duration(document.documentElement), bar: duration(document.querySelector('#grBar')) };
  });
}

test('the tracking band, halo, PAUSE bars and More panel move by default', async () => {
  const page = await openPage(browser);
  assert.deepEqual(await motion(page), {
    names: ['blink', 'moreIn', 'orbinglow', 'track'], root: '0.25s', bar: '0.08s' });
  await page.context().close();
});

test('with reduced motion preferred nothing animates', async () => {
  const page = await openPage(browser, { reducedMotion: 'reduce' });
  assert.deepEqual(await motion(page), { names: [], root: '0s', bar: '0s' });
  await page.context().close();
});
