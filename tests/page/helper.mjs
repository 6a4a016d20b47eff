// Shared set-up of the page tests: Debian's Chromium driven by playwright-core, the page
// opened from its file (a file address, so Chromium itself fetches nothing besides it, not
// even a favicon), an optional fake plug-in bridge, and a folder for screenshots.
import { chromium } from 'playwright-core';
import { mkdirSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const PAGE_FILE = path.join(ROOT, 'webui', 'index.html');
export const ARTIFACTS = process.env.TOLVANE_ARTIFACTS || path.join(ROOT, 'test-artifacts');

export const PAGE_URL = pathToFileURL(PAGE_FILE).href;

export function pageBytes() {
  return readFileSync(PAGE_FILE);
}

// Chromium gets a throw-away profile and HOME, so nothing depends on the user's files.
export async function launch() {
  const home = mkdtempSync(path.join(tmpdir(), 'tolvane-page-'));
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--font-render-hinting=none'],
    env: { ...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
           XDG_CACHE_HOME: path.join(home, '.cache'), XDG_DATA_HOME: path.join(home, '.local/share') }
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(home, { recursive: true, force: true });
  };
  return browser;
}

// What the framework puts in the web view before the page's script runs: a bridge that
// records every event the page emits, stamped with the animation frame it went out in.
// window.__log holds {name, payload, frame, inFrame}: frame counts the frames begun so far,
// inFrame tells whether the page sent it from an animation-frame callback. Pointer, wheel and
// key input is logged as well, under names in brackets ("(pointerup)"), seen before the page
// sees it. window.__emit(name, payload) plays the editor: it calls the page's listeners.
// The editor answers "unfocus" by taking the keyboard from the web view a moment later. The
// page then loses the focus as a whole: its focused element and the window get a blur event,
// document.hasFocus() turns false, and the focused element stays the active one. The next
// pointer press gives the web view the focus back. The fake does the same;
// window.__editorTakesKeyboard() does it at once.
function fakeBridge() {
  window.__log = [];
  window.__listeners = {};
  let frame = 0, inFrame = false;
  const raf = window.requestAnimationFrame.bind(window);
  raf(function tick() { frame++; raf(tick); });
  window.requestAnimationFrame = cb => raf(ts => {
    inFrame = true;
    try { cb(ts); } finally { inFrame = false; }
  });
  const record = (name, payload) => window.__log.push({ name, payload, frame, inFrame });
  for (const type of ['pointerdown', 'pointerup', 'wheel', 'keydown'])
    window.addEventListener(type, e => record('(' + type + ')', { target: e.target.id || e.target.tagName, key: e.key }), true);
  const later = fn => {
    const ch = new MessageChannel();
    ch.port1.onmessage = fn;
    ch.port2.postMessage(0);
  };
  let focused = true;
  const hasFocus = Document.prototype.hasFocus;
  document.hasFocus = () => focused && hasFocus.call(document);
  const focusEvents = type => {
    const a = document.activeElement;
    if (a && a !== document.body) a.dispatchEvent(new FocusEvent(type));
    window.dispatchEvent(new FocusEvent(type));
  };
  window.__editorTakesKeyboard = () => {
    if (!focused) return;
    focused = false;
    focusEvents('blur');
  };
  window.addEventListener('pointerdown', () => {
    if (focused) return;
    focused = true;
    focusEvents('focus');
  }, true);
  window.__JUCE__ = {
    backend: {
      emitEvent(name, payload) {
        record(name, JSON.parse(JSON.stringify(payload)));
        if (name === 'ready')
          window.__atReady = { listeners: Object.keys(window.__listeners), knobs: document.querySelectorAll('.knob').length };
        if (name === 'unfocus') later(window.__editorTakesKeyboard);
      },
      addEventListener(name, fn) { (window.__listeners[name] ||= []).push(fn); }
    }
  };
  window.__emit = (name, payload) => { for (const fn of window.__listeners[name] || []) fn(payload); };
}

function watchFirstControl() {
  // Wraps the DOM's insertion methods, so the check runs synchronously at the moment the
  // first knob goes into the document (a MutationObserver would only report after the
  // whole script had run).
  const isControl = n => n && n.nodeType === 1 && (n.matches('.kwrap, .knob') || !!n.querySelector('.kwrap, .knob'));
  const wrap = (proto, name) => {
    const original = proto[name];
    proto[name] = function (...args) {
      if (!('__pluginClassAtFirstControl' in window) && args.some(isControl))
        window.__pluginClassAtFirstControl = document.documentElement.classList.contains('in-plugin');
      return original.apply(this, args);
    };
  };
  wrap(Node.prototype, 'appendChild');
  wrap(Node.prototype, 'insertBefore');
  for (const name of ['append', 'prepend', 'before', 'after', 'replaceWith', 'replaceChildren'])
    wrap(Element.prototype, name);
}

// Opens the page in a new context and waits for its fonts. Options: plugin (inject the
// bridge), width, height, reducedMotion, dpr (device pixel ratio), url (another copy of the
// page), init (a list of [function, argument] run before the page's own script, on every
// load), storage (local-storage entries written before the page's script runs, at every load;
// written there, not by an earlier page, because a reload may start a new renderer that has
// not yet seen the earlier one's writes), clock (install Playwright's clock first, so timers,
// animation frames and the page's clocks are fake, and leave it paused once the page has
// loaded: time then moves only with page.clock.runFor; 'start' pauses it before the page
// loads, so not even its first timer or frame has run). Console errors and page errors are
// collected in page.errors.
export async function openPage(browser, { plugin = false, width = 900, height = 1100, reducedMotion = 'no-preference',
                                          dpr = 1, url = PAGE_URL, init = [], storage = null, clock = false } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, reducedMotion, deviceScaleFactor: dpr });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', m => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', e => page.errors.push(String(e)));
  if (clock) await page.clock.install();
  if (clock === 'start') await page.clock.pauseAt(Date.now() + 1000);
  await page.addInitScript(watchFirstControl);
  if (plugin) await page.addInitScript(fakeBridge);
  for (const [fn, arg] of init) await page.addInitScript(fn, arg);
  if (storage) await page.addInitScript(entries => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, storage);
  await page.goto(url);
  await page.evaluate(() => document.fonts.ready);
  if (clock === true) await page.clock.pauseAt(Date.now() + 1000);
  return page;
}

export function artifact(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return path.join(ARTIFACTS, name);
}

// A full "state" as the editor sends it for a fresh plug-in.
export const DEFAULT_STATE = Object.freeze({
  time: 250, fb: 0.13, hp: 120, lp: 6000, res: 0, drive: 0, wob: 0.2, mix: 0.4, width: 1, pan: 0, duck: 0, crazy: 0,
  mode: 'pp', sat: true, satType: 'tape', agc: true, dryKill: false, bypass: false, sync: true, div: '1/8',
  bpm: 120, tint: 0, neg: false
});

// The events the page sent (input markers left out), or all of them with markers.
export function sent(page, { markers = false } = {}) {
  return page.evaluate(m => window.__log.filter(e => m || !e.name.startsWith('(')), markers);
}

export async function lastParams(page) {
  const p = (await sent(page)).filter(e => e.name === 'params');
  return p.length ? p[p.length - 1].payload : null;
}

export function emit(page, name, payload) {
  return page.evaluate(([n, p]) => window.__emit(n, p), [name, payload]);
}

// Forgets what was sent so far.
export function clearLog(page) {
  return page.evaluate(() => { window.__log.length = 0; });
}

// The centre of an element, in page coordinates for page.mouse.
export async function centre(page, selector) {
  const b = await page.locator(selector).boundingBox();
  return { x: b.x + b.width / 2, y: b.y + b.height / 2 };
}

// A wheel step over an element (dx for a sideways one). page.mouse.wheel may return before
// the page has seen the event; this waits until it has.
export async function wheelOn(page, selector, dy, { shift = false, dx = 0 } = {}) {
  const c = await centre(page, selector);
  await page.mouse.move(c.x, c.y);
  const seen = await page.evaluate(() => {
    if (!('__wheels' in window)) {
      window.__wheels = 0;
      addEventListener('wheel', () => { window.__wheels++; }, { capture: true, passive: true });
    }
    return window.__wheels;
  });
  if (shift) await page.keyboard.down('Shift');
  await page.mouse.wheel(dx, dy);
  if (shift) await page.keyboard.up('Shift');
  await page.waitForFunction(n => window.__wheels > n, seen, { polling: 10 });
}

// Lets a page without the fake clock run what it has queued: timers already due, the fake
// editor's answers, and an animation frame.
export function settle(page) {
  return page.evaluate(() => new Promise(done => setTimeout(() => {
    const ch = new MessageChannel();
    ch.port1.onmessage = () => requestAnimationFrame(() => setTimeout(done, 0));
    ch.port2.postMessage(0);
  }, 0)));
}
