#!/usr/bin/python3
"""CPU use of the editor while it is open and idle.

Starts the standalone program on a virtual X display of its own, lets the page settle, then
measures for a while the CPU time (user + system, from /proc/<pid>/stat) of the program and
of every process below it: the web view's helper and WebKit's web and network processes. It
prints each as a share of one core, and the X server's share beside them (on a desktop the
server or compositor does that drawing work too).

    benchmarks/editor-cpu.py [--seconds 20] [--reduced-motion] [program]

The program defaults to this build's standalone program. --reduced-motion runs the page as a
user who asked the desktop for less motion sees it (GTK's animations off), to tell the cost
of the page's animations apart. Run by hand; not a test.
"""
import argparse
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
TICK = os.sysconf("SC_CLK_TCK")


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


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program", nargs="?",
                        default=str(ROOT / "build/TolvaneDelay_artefacts/Release/Standalone/Tolvane Delay"))
    parser.add_argument("--seconds", type=float, default=20.0)
    parser.add_argument("--settle", type=float, default=8.0)
    parser.add_argument("--reduced-motion", action="store_true")
    args = parser.parse_args()

    home = pathlib.Path(tempfile.mkdtemp(prefix="tolvane-cpu-"))
    env = dict(os.environ, HOME=str(home), XDG_CONFIG_HOME=str(home / ".config"),
               XDG_CACHE_HOME=str(home / ".cache"), XDG_DATA_HOME=str(home / ".local/share"),
               XDG_RUNTIME_DIR=str(home / "runtime"))
    (home / "runtime").mkdir(mode=0o700)
    if args.reduced_motion:
        (home / ".config/gtk-3.0").mkdir(parents=True)
        (home / ".config/gtk-3.0/settings.ini").write_text("[Settings]\ngtk-enable-animations=0\n")

    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    env["DISPLAY"] = ":" + os.read(read_end, 16).decode().strip()
    program = subprocess.Popen([args.program], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(args.settle)
        before, xvfb_before = tree(program.pid), stat(xvfb.pid)["cpu"]
        start = time.monotonic()
        time.sleep(args.seconds)
        after, xvfb_after = tree(program.pid), stat(xvfb.pid)["cpu"]
        span = time.monotonic() - start
    finally:
        program.send_signal(signal.SIGINT)
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
        xvfb.terminate()
        xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)

    print(f"editor open and idle for {span:.1f} s{' (reduced motion)' if args.reduced_motion else ''}:")
    total = 0.0
    for pid, s in sorted(after.items()):
        used = s["cpu"] - (before[pid]["cpu"] if pid in before else 0.0)
        total += used
        role = "program" if pid == program.pid else s["name"]
        print(f"  {role:<24} {100 * used / span:6.2f} % of one core")
    print(f"  {'together':<24} {100 * total / span:6.2f} % of one core")
    print(f"  {'X server (beside them)':<24} {100 * (xvfb_after - xvfb_before) / span:6.2f} % of one core")
    return 0


if __name__ == "__main__":
    sys.exit(main())
