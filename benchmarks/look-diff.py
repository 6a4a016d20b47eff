#!/usr/bin/python3
"""How far the page's look has moved: screenshots of two versions of the page at the same
animation phases, in headless Chromium and in WebKitGTK (the Linux web view's engine, drawn
without compositing as the plug-in's web view is), and their mean absolute difference.

    benchmarks/look-diff.py [--old REV] [--new REV] [--negative] [--state-run] [--keep DIR]

The old page is webui/index.html at git revision REV (default HEAD), the new one the working
tree's (or --new REV). Both run in plug-in mode with a stand-in bridge that delivers a default
"state" and silent "meters", in a 728 x 787 view (the standalone window's), and have every
animation paused at each phase listed below before the shot. Prints, per engine and phase,
the difference in colour levels (0..255, ImageMagick's `compare -metric MAE`) and the largest
difference of a single pixel. --negative shows both in negative colours; --keep keeps the shots;
--state-run opens the More panel and brings, before each shot, a run of "state" events such as
host automation brings (STATE_RUN, one value or a few changed at a time), the default last. Needs Debian's chromium, Xvfb, ImageMagick, python3-gi with WebKit2 4.1 and the
npm packages of the page tests. Run by hand; checks nothing.
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

import virtual_display

ROOT = pathlib.Path(__file__).resolve().parent.parent
WIDTH, HEIGHT = 728, 787

# Seconds into the animations: the band out of sight (halo rising, at its top, falling),
# then the band on its way down the card (it moves from 6.3 s to 9 s of its 9 s cycle).
PHASES = [0.5, 2.0, 3.0, 6.9, 7.5, 8.1, 8.7]

STATE = {"time": 250, "fb": 0.13, "hp": 120, "lp": 6000, "res": 0, "drive": 0, "wob": 0.2, "mix": 0.4,
         "width": 1, "pan": 0, "duck": 0, "crazy": 0, "mode": "pp", "sat": True, "satType": "tape", "agc": True,
         "dryKill": False, "bypass": False, "sync": True, "div": "1/8", "bpm": 120, "tint": 0, "neg": False}
METERS = {"l": 0, "r": 0, "gr": 0, "playing": False, "time": 0, "bpm": 120}
# Each step changes the "state" before it in these values; the run ends with STATE again.
STATE_RUN = [{"fb": 0.6}, {"mix": 1, "pan": -0.4}, {"res": 9, "hp": 300, "lp": 2500},
             {"sat": False, "agc": False, "dryKill": True, "bypass": True}, {"satType": "fuzz", "mode": "normal"},
             {"sync": False}, {"sync": True, "div": "1/4D", "bpm": 97}, {"duck": 0.55, "tint": 0.7},
             {"tint": 0.3, "width": 0.01, "crazy": 0.5, "drive": 0.8, "wob": 0.9, "time": 640, "sync": False},
             {"fb": 1.05, "res": -3, "sat": True, "satType": "tube", "bypass": False, "duck": 0.2}]

# Put before the page's own script: the editor's bridge as the page sees it, and a way to
# stop every animation at one phase.
STAND_IN = """<script>
window.__listeners = {};
window.__JUCE__ = { backend: {
  emitEvent() {},
  addEventListener(name, fn) { (window.__listeners[name] ||= []).push(fn); } } };
window.__emit = (name, payload) => { for (const fn of window.__listeners[name] || []) fn(payload); };
window.__freeze = t => { for (const a of document.getAnimations()) { a.pause(); a.currentTime = t * 1000; } };
</script>
"""

# Runs in the page, with __STATES__, __PHASE__ and __NEG__ replaced: the editor's first events, then the freeze once
# the fonts are in; sets window.__settled two frames later.
SETTLE = ("window.__settled = false; for (const s of __STATES__) __emit('state', Object.assign(s, { neg: __NEG__ })); "
          "__emit('meters', %s); document.fonts.ready.then(() => "
          "requestAnimationFrame(() => { __freeze(__PHASE__); requestAnimationFrame(() => requestAnimationFrame(() => "
          "{ window.__settled = true; })); }));" % json.dumps(METERS))


def states(run):
    """The "state" events before each shot: the default alone, or the run that ends with it."""
    if not run:
        return [STATE]
    sequence = [STATE]
    for step in STATE_RUN:
        sequence.append(dict(sequence[-1], **step))
    return sequence[1:] + [STATE]


CHROMIUM_SHOTS = r"""
import { chromium } from '__PLAYWRIGHT__';
const [pages, phases, out, settle] = [JSON.parse(process.argv[2]), JSON.parse(process.argv[3]), process.argv[4], process.argv[5]];
const browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
  args: ['--no-sandbox', '--disable-gpu', '--font-render-hinting=none'] });
try {
  for (const [name, file] of Object.entries(pages)) {
    const page = await (await browser.newContext({ viewport: { width: %d, height: %d } })).newPage();
    await page.goto('file://' + file);
    for (const t of phases) {
      await page.evaluate(settle.replace('__PHASE__', String(t)));
      await page.waitForFunction(() => window.__settled);
      await page.screenshot({ path: `${out}/chromium-${name}-${t.toFixed(1)}.png` });
    }
    await page.context().close();
  }
} finally {
  await browser.close();
}
""" % (WIDTH, HEIGHT)


def chromium_shots(pages, out, settle):
    script = out / "shots.mjs"
    script.write_text(CHROMIUM_SHOTS.replace("__PLAYWRIGHT__", (ROOT / "node_modules/playwright-core/index.mjs").as_uri()))
    subprocess.run(["node", str(script), json.dumps(pages), json.dumps(PHASES), str(out), settle], check=True)


WEBKIT_SHOTS = r"""
import json, os, subprocess, sys, traceback, gi
gi.require_version('Gtk', '3.0'); gi.require_version('WebKit2', '4.1'); gi.require_version('GdkX11', '3.0')
from gi.repository import Gtk, WebKit2, GLib, GdkX11
pages, phases, out, settle = json.loads(sys.argv[1]), json.loads(sys.argv[2]), sys.argv[3], sys.argv[4]
settings = WebKit2.Settings()
# As the plug-in's web view: no compositing.
settings.set_hardware_acceleration_policy(WebKit2.HardwareAccelerationPolicy.NEVER)
view = WebKit2.WebView.new_with_settings(settings)
window = Gtk.Window(); window.set_default_size(%d, %d); window.add(view); window.show_all()
jobs = [(name, file, t) for name, file in pages.items() for t in phases]

def guarded(fn):
    # A failure ends the program instead of leaving the main loop waiting.
    def call(*args):
        try:
            return fn(*args)
        except Exception:
            traceback.print_exc()
            os._exit(1)
    return call

@guarded
def next_job():
    if not jobs:
        Gtk.main_quit()
        return False
    name, file, t = jobs[0]
    if view.get_uri() != 'file://' + file:
        view.load_uri('file://' + file)
    else:
        view.run_javascript(settle.replace("__PHASE__", repr(t)), None, None, None)
        view.run_javascript("window.__settled", None, polled, None)
    return False

@guarded
def loaded(v, event):
    if event == WebKit2.LoadEvent.FINISHED:
        GLib.timeout_add(300, next_job)

@guarded
def polled(v, result, _):
    if not v.run_javascript_finish(result).get_js_value().to_boolean():
        GLib.timeout_add(50, lambda: v.run_javascript("window.__settled", None, polled, None) and False)
        return
    name, file, t = jobs.pop(0)
    # The X server's copy of the window, as a user sees it.
    subprocess.run(["import", "-window", str(window.get_window().get_xid()), f"{out}/webkit-{name}-{t:.1f}.png"], check=True)
    GLib.idle_add(next_job)

view.connect('load-changed', loaded)
GLib.idle_add(next_job)
Gtk.main()
""" % (WIDTH, HEIGHT)


def webkit_shots(pages, out, settle):
    script = out / "shots.py"
    script.write_text(WEBKIT_SHOTS)
    home = out / "home"
    (home / "runtime").mkdir(parents=True)
    os.chmod(home / "runtime", 0o700)
    env = dict(os.environ, HOME=str(home), XDG_CACHE_HOME=str(home / ".cache"), XDG_RUNTIME_DIR=str(home / "runtime"))
    xvfb, env["DISPLAY"] = virtual_display.start()
    try:
        subprocess.run(["/usr/bin/python3", str(script), json.dumps(pages), json.dumps(PHASES), str(out), settle],
                       check=True, env=env, timeout=600)
    finally:
        xvfb.terminate()
        xvfb.wait()


def peak(a, b):
    # The largest difference of any channel of any pixel, in colour levels.
    result = subprocess.run(["convert", str(a), str(b), "-compose", "difference", "-composite", "-separate",
                             "-evaluate-sequence", "max", "-format", "%[fx:round(maxima*255)]", "info:"],
                            capture_output=True, text=True, check=True)
    return int(result.stdout)


def mae(a, b):
    # compare prints "<absolute> (<normalised>)" on stderr and exits 1 when the images differ.
    result = subprocess.run(["compare", "-metric", "MAE", str(a), str(b), "null:"], capture_output=True, text=True)
    if "(" not in result.stderr:
        sys.exit(f"compare {a.name} {b.name}: {result.stderr.strip()}")
    return 255 * float(result.stderr.split("(")[1].split(")")[0])


def page_at(rev):
    if rev is None:
        return (ROOT / "webui/index.html").read_text()
    return subprocess.run(["git", "show", f"{rev}:webui/index.html"], cwd=ROOT, capture_output=True, text=True,
                          check=True).stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--old", default="HEAD")
    parser.add_argument("--new", default=None)
    parser.add_argument("--negative", action="store_true")
    parser.add_argument("--state-run", action="store_true")
    parser.add_argument("--keep", type=pathlib.Path)
    args = parser.parse_args()

    out = pathlib.Path(tempfile.mkdtemp(prefix="tolvane-look-"))
    try:
        pages = {}
        for name, rev in (("old", args.old), ("new", args.new)):
            text = page_at(rev)
            marker = "<script>\n(() => {"
            if marker not in text:
                sys.exit(f"{name}: the page's script was not found")
            pages[name] = str(out / f"{name}.html")
            pathlib.Path(pages[name]).write_text(text.replace(marker, STAND_IN + marker, 1))

        settle = SETTLE.replace("__NEG__", "true" if args.negative else "false").replace(
            "__STATES__", json.dumps(states(args.state_run)))
        if args.state_run:
            settle = "document.querySelector('details').open = true; " + settle
        chromium_shots(pages, out, settle)
        webkit_shots(pages, out, settle)

        if args.keep:
            args.keep.mkdir(parents=True, exist_ok=True)
            for png in out.glob("*.png"):
                shutil.copy(png, args.keep)
        run = ", More open, after a run of \"state\" events" if args.state_run else ""
        print(f"Look of {args.new or 'the working tree'} against {args.old}{' in negative colours' if args.negative else ''}{run}: "
              f"mean absolute difference in colour levels (0..255) of {WIDTH} x {HEIGHT} shots, every animation paused "
              f"at the phase")
        print(f"  {'phase (s)':<10}" + "".join(f"{t:>8}" for t in PHASES))
        for engine in ("chromium", "webkit"):
            shots = [(out / f"{engine}-old-{t:.1f}.png", out / f"{engine}-new-{t:.1f}.png") for t in PHASES]
            levels = [mae(*pair) for pair in shots]
            print(f"  {engine:<10}" + "".join(f"{v:8.3f}" for v in levels) + f"   (mean {sum(levels) / len(levels):.3f},"
                  f" largest pixel difference {max(peak(*pair) for pair in shots)})")
        if args.keep:
            print(f"shots in {args.keep}")
    finally:
        shutil.rmtree(out, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
