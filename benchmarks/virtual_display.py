"""A virtual X display of its own for the benchmark scripts. Xvfb picks a free display number
itself (-displayfd), so any number of runs, and the tests' own displays, never collide."""
import os
import subprocess


def start():
    """Starts Xvfb; returns the process and its DISPLAY value (":N")."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=[write_end], stderr=subprocess.DEVNULL)
    os.close(write_end)
    # The number and its newline come in two writes, and Xvfb ends if the pipe is closed
    # before the second: read up to the newline (or to the end, if Xvfb did not start).
    text = b""
    while not text.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        text += chunk
    os.close(read_end)
    return xvfb, ":" + text.decode().strip()
