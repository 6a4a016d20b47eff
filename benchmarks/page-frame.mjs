// Scripting time of the page per animation frame while the echo map runs, in Debian's
// headless Chromium at a device pixel ratio of 2, in plug-in mode with "meters" arriving
// every 33 ms as from the editor. Two settings: the defaults (three repeats) and the most
// the map ever draws (64 repeats, all within the span, each with its glow and connector).
//
// Prints, per setting and per frame: all of the page's script (Chromium's own count of
// script execution, divided by the frames drawn), the map's frame callback alone (timed in
// the page), and the style and layout work that the frames caused. The target is under 2 ms
// of script per frame.
//
// Run by hand on a quiet machine, after `bash scripts/setup.sh` (which installs Chromium and
// playwright-core):
//
//     node benchmarks/page-frame.mjs [seconds per setting, default 5]
import { launch, PAGE_URL } from '../tests/page/helper.mjs';

const SECONDS = Number(process.argv[2]) || 5;

const DEFAULTS = {
  time: 250, fb: 0.13, hp: 120, lp: 6000, res: 0, drive: 0, wob: 0.2, mix: 0.4, width: 1, pan: 0, duck: 0, crazy: 0,
  mode: 'pp', sat: true, satType: 'tape', agc: true, dryKill: false, bypass: false, sync: true, div: '1/8',
  bpm: 120, tint: 0, neg: false
};
const SETTINGS = [
  ['defaults (3 repeats)', DEFAULTS],
  ['64 repeats in view', { ...DEFAULTS, time: 20, fb: 0.97, sat: false, agc: false, lp: 18000, hp: 20, sync: false }]
];

// The editor's side: a bridge that takes what the page sends and can play "state" and
// "meters"; and a timer on every animation-frame callback.
function harness() {
  const listeners = {};
  window.__JUCE__ = {
    backend: {
      emitEvent() {},
      addEventListener(name, fn) { (listeners[name] ||= []).push(fn); }
    }
  };
  window.__emit = (name, payload) => { for (const fn of listeners[name] || []) fn(payload); };
  window.__frames = { n: 0, ms: 0 };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = cb => raf(ts => {
    const t0 = performance.now();
    try {
      cb(ts);
    } finally {
      window.__frames.n++;
      window.__frames.ms += performance.now() - t0;
    }
  });
}

// Levels that move, as music would, so the meters and the echo-limit bar change every time.
function playMeters() {
  let i = 0;
  setInterval(() => {
    i++;
    const l = 0.5 + 0.45 * Math.sin(i / 7), r = 0.5 + 0.45 * Math.cos(i / 5);
    window.__emit('meters', { l, r, gr: -9 - 9 * Math.sin(i / 11), playing: true, time: i * 0.033, bpm: 120 });
  }, 33);
}

async function measure(page, cdp, state) {
  await page.evaluate(s => window.__emit('state', s), state);
  await page.waitForTimeout(2000);               // warm up
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map(m => [m.name, m.value]));
  const frames = () => page.evaluate(() => ({ ...window.__frames }));
  const [m0, f0] = [await metrics(), await frames()];
  await page.waitForTimeout(SECONDS * 1000);
  const [m1, f1] = [await metrics(), await frames()];
  const n = f1.n - f0.n;
  const per = name => (m1[name] - m0[name]) * 1000 / n;
  return {
    frames: n,
    fps: n / SECONDS,
    script: per('ScriptDuration'),
    callback: (f1.ms - f0.ms) / n,
    style: per('RecalcStyleDuration'),
    layout: per('LayoutDuration')
  };
}

const browser = await launch();
try {
  const context = await browser.newContext({ viewport: { width: 750, height: 900 }, deviceScaleFactor: 2 });
  const page = await context.newPage();
  await page.addInitScript(harness);
  await page.goto(PAGE_URL);
  await page.evaluate(() => document.fonts.ready);
  await page.evaluate(playMeters);
  const cdp = await context.newCDPSession(page);
  await cdp.send('Performance.enable');
  const store = await page.evaluate(() => [document.querySelector('#map').width, document.querySelector('#map').height]);
  console.log(`Page frame benchmark: headless Chromium, device pixel ratio 2 (map backing store ${store.join(' x ')}), ${SECONDS} s per setting`);
  for (const [name, state] of SETTINGS) {
    const r = await measure(page, cdp, state);
    console.log(`${name.padEnd(22)} ${r.frames} frames (${r.fps.toFixed(1)}/s): script ${r.script.toFixed(3)} ms/frame`
      + ` (map callback ${r.callback.toFixed(3)} ms), style ${r.style.toFixed(3)} ms, layout ${r.layout.toFixed(3)} ms`);
  }
  console.log('Target: script under 2 ms per frame.');
} finally {
  await browser.close();
}
