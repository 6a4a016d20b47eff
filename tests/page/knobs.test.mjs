// The knobs and chips as the page first draws them from its defaults.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launch, openPage } from './helper.mjs';

let browser, page;
before(async () => {
  browser = await launch();
  page = await openPage(browser);
});
after(async () => { await browser.close(); });

const knobs = () => page.evaluate(() => [...document.querySelectorAll('.knob')].map(k => {
  const wrap = k.parentElement;
  const val = k.querySelector('.val');
  return {
    id: k.id, role: k.getAttribute('role'), tab: k.tabIndex, label: k.getAttribute('aria-label'),
    holder: wrap.parentElement.id, text: wrap.querySelector('.kval').textContent,
    valuetext: k.getAttribute('aria-valuetext'), now: k.getAttribute('aria-valuenow'),
    arc: val.getAttribute('d') || '', warn: val.classList.contains('warn'),
    ptr: k.querySelector('.ptr').getAttribute('transform'),
    track: k.querySelector('.trk').getAttribute('d'),
    klabel: wrap.querySelector('.klabel').textContent,
    tip: wrap.querySelector('.kval').title
  };
}));

test('eleven knobs, each holder showing its own in creation order, with default value texts', async () => {
  const k = await knobs();
  assert.deepEqual(k.map(x => [x.id, x.holder, x.label, x.text]), [
    ['k-time', 'kOrbin', 'TIME', '250 ms'],
    ['k-fb', 'kMain', 'Feedback', '13%'],
    ['k-mix', 'kMain', 'Mix', '40% wet'],
    ['k-pan', 'kMain', 'Pan', 'C'],
    ['k-drive', 'kMain', 'Heat', '0%'],
    ['k-crazy', 'kMain', 'Go Crazy', 'OFF'],
    ['k-hp', 'kHidden', 'Low cut', '120 Hz'],
    ['k-lp', 'kHidden', 'High cut', '6.00 kHz'],
    ['k-res', 'kMore', 'Resonance', '0.0 dB'],
    ['k-wob', 'kMore', 'Wobble', '20%'],
    ['k-width', 'kMore', 'Width', '100%']]);
  for (const x of k) {
    assert.equal(x.role, 'slider');
    assert.equal(x.tab, 0);
    assert.equal(x.valuetext, x.text);
    assert.equal(x.klabel, x.label);
    assert.equal(x.tip, 'Double-click to type a value');
  }
});

test('arcs and pointers follow the position: 270 degrees of travel from the lower left', async () => {
  const k = Object.fromEntries((await knobs()).map(x => [x.id.slice(2), x]));
  const nums = d => d.match(/-?[\d.]+(e-?\d+)?/g).map(Number);
  // The track runs from A0 = 0.75 pi to A1 = 2.25 pi on radius 27 (small) or 96 (Time).
  const [sx0, sy0, , , , , , sx1, sy1] = nums(k.fb.track);
  assert.deepEqual([sx0, sy0, sx1, sy1].map(v => v.toFixed(3)), ['12.908', '51.092', '51.092', '51.092']);
  const [tx0, ty0, , , , , , tx1, ty1] = nums(k.time.track);
  assert.deepEqual([tx0, ty0, tx1, ty1].map(v => v.toFixed(3)), ['32.118', '167.882', '167.882', '167.882']);

  // Time 250 ms on 20..2000 log: n = ln 12.5 / ln 100.
  const n = Math.log(12.5) / Math.log(100);
  assert.equal(k.time.now, n.toFixed(3));
  assert.match(k.time.ptr, /^rotate\(([-\d.e]+) 100 100\)$/);
  assert.ok(Math.abs(Number(k.time.ptr.match(/rotate\(([-\d.e]+)/)[1]) - (270 * n - 135)) < 1e-9);
  assert.equal(k.pan.ptr, 'rotate(0 32 32)', 'centre points straight up');
  assert.equal(k.drive.ptr, 'rotate(-135 32 32)', 'minimum points to the lower left');
  assert.equal(k.width.ptr, 'rotate(135 32 32)', 'maximum points to the lower right');
  assert.equal(k.drive.arc, '', 'no arc at the bottom of the travel');
  assert.equal(k.crazy.arc, '');
  assert.ok(k.res.arc.startsWith('M12.9'), 'arc starts where the track does');
  // More than half way round, so the large-arc flag is set; the sweep is clockwise.
  assert.match(k.width.arc, /A27 27 0 1 1 /);
  assert.match(k.mix.arc, /A27 27 0 0 1 /);
  assert.equal(k.fb.warn, false, 'Feedback at 13% is not in the warn range');
});

test('the Time knob is the picture: halo, ORBIN clipped to its disc, index dot, all turning together', async () => {
  const t = await page.evaluate(() => {
    const k = document.querySelector('#k-time');
    const g = k.querySelector('g.ptr');
    const img = g.querySelector('image');
    return {
      // Bottom to top: the arcs, the halo, the turning face.
      layers: [...k.children].map(e => e.tagName + (e.getAttribute('class') ? '.' + e.getAttribute('class') : '')),
      arcs: [...k.querySelector('svg').children].map(e => e.tagName + (e.getAttribute('class') ? '.' + e.getAttribute('class') : '')),
      halo: (s => [s.position, s.pointerEvents, s.backgroundImage.startsWith('radial-gradient')])(getComputedStyle(k.querySelector('.cglow'))),
      haloBox: (b => [b.width, b.height])(k.querySelector('.cglow').getBoundingClientRect()),
      group: [...g.children].map(e => e.tagName + (e.getAttribute('class') ? '.' + e.getAttribute('class') : '')),
      defs: [...k.querySelectorAll('defs > *')].map(e => e.id),
      img: [img.getAttribute('x'), img.getAttribute('y'), img.getAttribute('width'), img.getAttribute('height'),
            img.getAttribute('clip-path'), img.getAttribute('href').slice(0, 23)],
      clip: k.querySelector('#orbinClip circle').getAttribute('r'),
      dot: [...['cx', 'cy', 'r'].map(a => g.querySelector('.dot').getAttribute(a))],
      label: getComputedStyle(k.parentElement.querySelector('.klabel')).display,
      value: [getComputedStyle(k.parentElement.querySelector('.kval')).fontSize, getComputedStyle(k.parentElement.querySelector('.kval')).color]
    };
  });
  assert.deepEqual(t.layers, ['svg', 'DIV.cglow', 'svg']);
  assert.deepEqual(t.arcs, ['defs', 'path.trk', 'path.val']);
  // The halo: a soft disc reaching 40 % past the 250 px knob on every side, under the picture.
  assert.deepEqual(t.halo, ['absolute', 'none', true]);
  assert.deepEqual(t.haloBox, [350, 350]);
  assert.deepEqual(t.group, ['image', 'circle.dot']);
  assert.ok(['orbinClip', 'orbinGlow', 'orbinTone'].every(id => t.defs.includes(id)));
  assert.deepEqual(t.img, ['12', '12', '176', '176', 'url(#orbinClip)', 'data:image/webp;base64,']);
  assert.equal(t.clip, '84');
  assert.deepEqual(t.dot, ['100', '28', '5']);
  assert.equal(t.label, 'none');
  assert.deepEqual(t.value, ['26px', 'rgb(255, 255, 255)']);
});

test('chips and Sync start from the defaults: synced to 1/8', async () => {
  const c = await page.evaluate(() => ({
    chips: [...document.querySelectorAll('#divs button')].map(b => [b.textContent, b.dataset.div, b.getAttribute('aria-pressed')]),
    off: document.querySelector('#divs').classList.contains('off'),
    sync: document.querySelector('#sync').getAttribute('aria-pressed')
  }));
  assert.deepEqual(c.chips, ['1/16', '1/8T', '1/8', '1/4T', '1/8D', '1/4', '1/4D', '1/2']
    .map(d => [d, d, String(d === '1/8')]));
  assert.equal(c.off, false);
  assert.equal(c.sync, 'true');
});
