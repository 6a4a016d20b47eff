#!/usr/bin/python3
"""CPU use of the editor: idle (open, hidden, shown again), and while the host plays automation.

Starts a program with the editor open on a virtual X display of its own, lets the page settle,
then measures for a while the CPU time (user + system, from /proc/<pid>/stat) of the program
and of every process below it: the web view's helper and WebKit's web and network processes.
It prints each as a share of one core, their sum, and the X server's share beside them (on a
desktop the server or compositor does that drawing work too). It measures three times: with
the window open; with the program's window hidden as a DAW hides a plug-in window that the
user closed (unmapped, with the editor kept); and with it shown again. Two programs, one after
the other: this build's standalone program, and its VST3 plug-in in the test host
(build/benchmarks/tolvane_editor_host, which loads the bundle from disk as a DAW does). Neither
plays audio.

    benchmarks/editor-cpu.py [--seconds 20] [--runs 3] [--reduced-motion]
                             [--program standalone|vst3|both] [--automate fb mix all ...]

With --runs above 1 it prints the median of each line. --reduced-motion runs the page as a
user who asked the desktop for less motion sees it (GTK's animations off), to tell the cost
of the page's animations apart. --automate measures the plug-in's open window instead: idle,
and while the test host plays back automation of one parameter (by its ID) or of "all"
twenty, a new value every 10 ms, as a DAW does once per audio block; each ID given is a case
of its own, printed beside the idle figures (medians of the runs). Run by hand; checks
nothing.
"""
import argparse
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

import virtual_display

ROOT = pathlib.Path(__file__).resolve().parent.parent
TICK = os.sysconf("SC_CLK_TCK")
PROGRAMS = {
    "standalone": ROOT / "build/TolvaneDelay_artefacts/Release/Standalone/Tolvane Delay",
    "vst3": ROOT / "build/benchmarks/tolvane_editor_host",
}
ROLES = ["program", "web view helper", "WebKit web process", "WebKit network process", "together"]
PHASES = ["open", "hidden", "shown again"]
PARAMETER_IDS = ["time", "fb", "hp", "lp", "res", "drive", "wob", "mix", "width", "pan", "crazy", "duck",
                 "pingpong", "sat", "satType", "agc", "dryKill", "bypass", "sync", "div"]


def stat(pid):
    try:
        text = pathlib.Path(f"/proc/{pid}/stat").read_text()
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return {"name": name, "ppid": int(fields[1]), "cpu": (int(fields[11]) + int(fields[12])) / TICK}


def tree(root):
    procs = {int(p): stat(int(p)) for p in os.listdir("/proc") if p.isdigit()}
    procs = {p: s for p, s in procs.items() if s}
    family, added = {root}, True
    while added:
        added = False
        for pid, s in procs.items():
            if s["ppid"] in family and pid not in family:
                family.add(pid)
                added = True
    return {pid: procs[pid] for pid in family if pid in procs}


def role(pid, s, root):
    if pid == root:
        return "program"
    if s["name"].startswith("WebKitWebProces"):
        return "WebKit web process"
    if s["name"].startswith("WebKitNetworkPr"):
        return "WebKit network process"
    # JUCE's helper: the program itself (standalone) or the helper that the plug-in unpacks.
    return "web view helper"


def top_level_window(pid, env):
    """The program's own window, right below the root, as xdotool names it."""
    found = subprocess.run(["xdotool", "search", "--pid", str(pid)], env=env, capture_output=True, text=True)
    for window in found.stdout.split():
        info = subprocess.run(["xwininfo", "-tree", "-id", window], env=env, capture_output=True, text=True).stdout
        parent = [line for line in info.splitlines() if "Parent window id:" in line]
        if parent and "(the root window)" in parent[0]:
            return window
    return None


def shares_between(before, after, span, root):
    shares = {r: 0.0 for r in ROLES}
    for pid, s in after.items():
        used = s["cpu"] - (before[pid]["cpu"] if pid in before else 0.0)
        shares[role(pid, s, root)] += 100 * used / span
        shares["together"] += 100 * used / span
    return shares


def measure(program, seconds, settle, reduced_motion, program_args=(), phases_to_run=PHASES):
    """One run: for each phase, the share of one core of each role, and of the X server."""
    home = pathlib.Path(tempfile.mkdtemp(prefix="tolvane-cpu-"))
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_RUNTIME_DIR=str(home / "runtime"))
    (home / "runtime").mkdir(mode=0o700)
    if reduced_motion:
        (home / ".config/gtk-3.0").mkdir(parents=True)
        (home / ".config/gtk-3.0/settings.ini").write_text("[Settings]\ngtk-enable-animations=0\n")

    xvfb, env["DISPLAY"] = virtual_display.start()
    proc = subprocess.Popen([str(program), *program_args], env=env, cwd=home,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    phases = {}
    try:
        time.sleep(settle)
        window = top_level_window(proc.pid, env)
        for phase in phases_to_run:
            if phase != "open":
                if window is None:
                    break
                action = "windowunmap" if phase == "hidden" else "windowmap"
                subprocess.run(["xdotool", action, "--sync", window], env=env, check=True)
                time.sleep(settle / 2)
            before, xvfb_before = tree(proc.pid), stat(xvfb.pid)["cpu"]
            start = time.monotonic()
            time.sleep(seconds)
            after, xvfb_after = tree(proc.pid), stat(xvfb.pid)["cpu"]
            span = time.monotonic() - start
            phases[phase] = shares_between(before, after, span, proc.pid)
            phases[phase]["X server (beside them)"] = 100 * (xvfb_after - xvfb_before) / span
    finally:
        family = tree(proc.pid)
        proc.send_signal(signal.SIGINT)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        # WebKit's processes may outlive the program for a moment; the next run starts after
        # they have gone (a program that finds its predecessor's still there may not start).
        deadline = time.monotonic() + 10
        while any(stat(pid) for pid in family if pid != proc.pid) and time.monotonic() < deadline:
            time.sleep(0.2)
        for pid in family:
            if pid != proc.pid and stat(pid):
                os.kill(pid, signal.SIGKILL)
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    # A program that did not get its page up (it failed to start, its web view did not) is no
    # measurement of an idle editor.
    if not any(role(pid, s, proc.pid) == "WebKit web process" for pid, s in family.items()):
        return None
    return phases


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=8.0)
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--reduced-motion", action="store_true")
    parser.add_argument("--program", choices=["standalone", "vst3", "both"], default="both")
    parser.add_argument("--automate", nargs="+", default=[], choices=PARAMETER_IDS + ["all"], metavar="ID")
    args = parser.parse_args()

    names = ["standalone", "vst3"] if args.program == "both" else [args.program]
    for name in names:
        program = PROGRAMS[name]
        if not program.exists():
            print(f"{name}: {program} is not built", file=sys.stderr)
            return 1

    motion = " (reduced motion)" if args.reduced_motion else ""
    if args.automate:
        print_automated(args, motion)
        return 0
    for name in names:
        title = "standalone program" if name == "standalone" else "VST3 plug-in in the test host"
        print(f"{title}, editor idle, {args.runs} run(s) of {args.seconds:.0f} s a phase{motion}; % of one core"
              + (", medians:" if args.runs > 1 else ":"))
        runs = []
        for i in range(args.runs):
            phases = measure(PROGRAMS[name], args.seconds, args.settle, args.reduced_motion)
            if phases is None:
                print(f"  run {i + 1}: no WebKit web process below the program; left out")
            else:
                runs.append(phases)
        if not runs:
            continue
        measured = [p for p in PHASES if all(p in r for r in runs)]
        if len(measured) < len(PHASES):
            print("  the program's window was not found: only the open window is measured")
        print(f"  {'':<24}" + "".join(f"{p:>13}" for p in measured))
        for line in ROLES + ["X server (beside them)"]:
            cells = "".join(f"{statistics.median(r[p][line] for r in runs):13.2f}" for p in measured)
            print(f"  {line:<24}{cells}")
    return 0


def print_automated(args, motion):
    """The plug-in's open editor idle and under each automation asked for, side by side: the
    median of the runs of each case (the runs of the cases take turns, so that a neighbour's
    load falls on all of them alike)."""
    cases = [("idle", ())] + [(a, ("--automate", a)) for a in args.automate]
    runs = {label: [] for label, _ in cases}
    for _ in range(args.runs):
        for label, program_args in cases:
            phases = measure(PROGRAMS["vst3"], args.seconds, args.settle, args.reduced_motion, program_args, ["open"])
            if phases is not None:
                runs[label].append(phases["open"])
    print(f"VST3 plug-in in the test host, editor open: idle and with the host automating a parameter every "
          f"10 ms, median of {args.runs} run(s) of {args.seconds:.0f} s{motion}; % of one core:")
    print(f"  {'':<24}" + "".join(f"{label:>9}" for label, _ in cases))
    for line in ROLES + ["X server (beside them)"]:
        cells = "".join(f"{statistics.median([r[line] for r in runs[label]]):9.2f}" if runs[label] else f"{'-':>9}"
                        for label, _ in cases)
        print(f"  {line:<24}{cells}")
    print(f"  {'runs measured':<24}" + "".join(f"{len(runs[label]):>9}" for label, _ in cases))


if __name__ == "__main__":
    sys.exit(main())
