"""The benchmarks' virtual display stays up once its number has been read. Xvfb writes the
number and then a newline, and ends if it cannot write the newline: a reader that took the
number and closed the pipe at once left about one start in three without an X server, and its
program ran with no window and no web view.

usage: virtual_display_test.py <the benchmarks folder>"""
import subprocess
import sys

sys.path.insert(0, sys.argv[1])
import virtual_display  # noqa: E402

STARTS = 20
failures = []

for i in range(STARTS):
    xvfb, display = virtual_display.start()
    try:
        # Xvfb ends at once when it cannot write the newline; 0.2 s is ample time to see it end.
        try:
            code = xvfb.wait(timeout=0.2)
            failures.append(f"start {i + 1}: Xvfb ended (exit {code}) after giving display {display}")
        except subprocess.TimeoutExpired:
            pass
    finally:
        xvfb.terminate()
        xvfb.wait()

if failures:
    print("\n".join(failures))
    sys.exit(1)

print(f"{STARTS} starts: every display stayed up")
