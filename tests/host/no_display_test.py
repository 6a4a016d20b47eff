"""With DISPLAY unset, a host that loads the built VST3, processes audio through it and opens
its window, and the render tool, connect to no X server, not even to ":0", where one listens
(as a desktop does on a machine used over SSH, or another test's Xvfb). The plug-in must
process audio all the same, and its window must fail quietly.

The listener here stands in for that X server: it takes every connection and closes it at
once, so a program that tries to connect gets no display (and does not hang) and the test
counts the try. It listens where X clients look for display 0 first (the abstract socket
"/tmp/.X11-unix/X0"), in a network namespace of this test's own, so that it never collides
with a real X server or another test's; a positive control checks that an X client really
reaches it.

usage: no_display_test.py <tolvane_no_display_host> <tolvane_render>"""

import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import wave

OWN_NETWORK = "TOLVANE_TEST_OWN_NETWORK"


def enter_own_network():
    """Runs this script again in a network namespace of its own (abstract sockets belong to
    one). As root that is plain unshare; otherwise through a user namespace."""
    if os.environ.get(OWN_NETWORK) == "1":
        return
    unshare = ["unshare", "--net"] if os.geteuid() == 0 else ["unshare", "--map-root-user", "--net"]
    env = dict(os.environ, **{OWN_NETWORK: "1"})
    try:
        os.execvpe(unshare[0], unshare + [sys.executable, os.path.abspath(__file__)] + sys.argv[1:], env)
    except OSError as e:
        sys.exit(f"FAIL: cannot start {' '.join(unshare)}: {e}")


class XListener:
    """Takes connections to display 0, notes the process of each and closes it at once."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.bind("\0/tmp/.X11-unix/X0")
        self.sock.listen(16)
        self.sock.settimeout(0.1)
        self.clients = []
        self.lock = threading.Lock()
        self.stopping = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while not self.stopping.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            pid = struct.unpack("3i", conn.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
            try:
                with open(f"/proc/{pid}/comm") as f:
                    name = f.read().strip()
            except OSError:
                name = "?"
            with self.lock:
                self.clients.append(f"{name} (pid {pid})")
            conn.close()

    def take(self):
        with self.lock:
            clients, self.clients = self.clients, []
        return clients

    def stop(self):
        self.stopping.set()
        self.thread.join()
        self.sock.close()


def write_impulse(path):
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(struct.pack("<hh", 16384, 16384) + bytes(4 * 4799))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    enter_own_network()
    host, render = sys.argv[1:]

    home = tempfile.mkdtemp(prefix="tolvane-no-display-")
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", OWN_NETWORK)}
    env.update(HOME=home, XDG_CONFIG_HOME=f"{home}/.config", XDG_DATA_HOME=f"{home}/.local/share",
               XDG_CACHE_HOME=f"{home}/.cache")
    listener = XListener()
    failures = []
    try:
        # Positive control: an X client sent to display 0 arrives here.
        if not shutil.which("xdpyinfo"):
            sys.exit("FAIL: xdpyinfo (Debian's x11-utils) is needed to check that the listener sees X clients")
        subprocess.run(["xdpyinfo", "-display", ":0"], env=env, capture_output=True, timeout=30)
        if not listener.take():
            failures.append("the listener did not see xdpyinfo connect to :0; this test cannot see a connection")

        result = subprocess.run([host], env=env, capture_output=True, text=True, timeout=90)
        print(result.stdout, end="")
        if result.returncode != 0 or "the window was opened and closed" not in result.stdout:
            failures.append(f"the host with the plug-in's window ended with status {result.returncode}:\n"
                            f"{result.stdout}{result.stderr}")
        clients = listener.take()
        if clients:
            failures.append(f"loading, processing and opening the window connected to :0 {len(clients)} times: "
                            + ", ".join(clients))

        wav_in, wav_out = os.path.join(home, "in.wav"), os.path.join(home, "out.wav")
        write_impulse(wav_in)
        result = subprocess.run([render, "--tail", "1", wav_in, wav_out, "mix=1"], env=env,
                                capture_output=True, text=True, timeout=90)
        if result.returncode != 0 or not os.path.isfile(wav_out):
            failures.append(f"tolvane_render ended with status {result.returncode}:\n{result.stdout}{result.stderr}")
        clients = listener.take()
        if clients:
            failures.append(f"tolvane_render connected to :0 {len(clients)} times: " + ", ".join(clients))
    finally:
        listener.stop()
        shutil.rmtree(home, ignore_errors=True)

    for failure in failures:
        print("FAIL:", failure)
    if failures:
        sys.exit(1)
    print("no X connection; the plug-in processed audio and its window failed quietly")


if __name__ == "__main__":
    main()
