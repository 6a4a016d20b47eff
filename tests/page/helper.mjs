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

// What the framework puts in the web view before the page's script runs: a bridge whose
// emitEvent the tests can read back. The marker records whether the root already had the
// class in-plugin when the page built its first control.
function fakeBridge() {
  window.__sent = [];
  window.__listeners = {};
  window.__JUCE__ = {
    backend: {
      emitEvent(name, payload) { window.__sent.push([name, payload]); },
      addEventListener(name, fn) { (window.__listeners[name] ||= []).push(fn); }
    }
  };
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

// Opens the page in a new context and waits for its fonts. Options: plugin (inject the bridge), width, height,
// reducedMotion. Console errors and page errors are collected in page.errors.
export async function openPage(browser, { plugin = false, width = 900, height = 1100, reducedMotion = 'no-preference' } = {}) {
  const context = await browser.newContext({ viewport: { width, height }, reducedMotion, deviceScaleFactor: 1 });
  const page = await context.newPage();
  page.errors = [];
  page.on('console', m => { if (m.type() === 'error') page.errors.push(m.text()); });
  page.on('pageerror', e => page.errors.push(String(e)));
  await page.addInitScript(watchFirstControl);
  if (plugin) await page.addInitScript(fakeBridge);
  await page.goto(PAGE_URL);
  await page.evaluate(() => document.fonts.ready);
  return page;
}

export function artifact(name) {
  mkdirSync(ARTIFACTS, { recursive: true });
  return path.join(ARTIFACTS, name);
}
