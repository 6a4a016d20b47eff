"""Renders a stereo impulse through the built plug-in with tolvane_render, the way a host
plays a file through it, and checks the file and the echoes in it: a stereo 32-bit float
WAV file at the input's rate, as long as the input plus the tail, with ping-pong echoes
every 250 ms that start on the left and alternate sides."""

import os
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
FRAMES = RATE // 2
TAIL_SECONDS = 1


def write_impulse(path):
    frames = bytearray(FRAMES * 4)
    frames[0:4] = struct.pack("<hh", 16384, 16384)
    with wave.open(path, "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))


def read_wav(path):
    """The fmt fields and the interleaved samples of a 32-bit float RIFF WAVE file
    (Python's wave module reads integer PCM only)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[0:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    fmt, samples, pos = None, None, 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif chunk == b"data":
            assert pos + 8 + size <= len(data), "data chunk runs past the end of the file"
            samples = struct.unpack(f"<{size // 4}f", data[pos + 8:pos + 8 + size - size % 4])
        pos += 8 + size + (size & 1)
    assert fmt is not None and samples is not None, "fmt or data chunk missing"
    return fmt, samples


def check_echoes(samples):
    """Wet only, filters wide open, no wobble and a delay that needs no glide: the n-th echo
    of the impulse sits exactly n x 250 ms after it, on the left for odd n and on the right
    for even n, while the other side is silent there."""
    left, right = samples[0::2], samples[1::2]
    spacing = RATE // 4
    for n in range(1, 5):
        at = n * spacing
        loud, quiet = (left, right) if n % 2 == 1 else (right, left)
        window = range(at - 2, at + 3)
        peak = max(abs(loud[i]) for i in window)
        assert peak > 0.01, f"echo {n} missing at sample {at} (peak {peak})"
        assert max(abs(quiet[i]) for i in window) < 1e-6, f"echo {n} heard on both sides"
        assert max(abs(loud[i]) for i in range(at - spacing + 3, at - 2)) < 1e-6, f"something before echo {n}"


def main():
    render = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CACHE_HOME=os.path.join(tmp, "cache"))
        source, rendered = os.path.join(tmp, "impulse.wav"), os.path.join(tmp, "rendered.wav")
        write_impulse(source)

        subprocess.run([render, "--tail", str(TAIL_SECONDS), source, rendered,
                        "sync=off", "time=250", "wob=0", "fb=0.5", "mix=1", "pingpong=on", "hp=20", "lp=18000"],
                       env=env, check=True, timeout=60)

        (tag, channels, rate, _, block_align, bits), samples = read_wav(rendered)
        # 3 is IEEE float; JUCE writes 32-bit float as WAVE_FORMAT_EXTENSIBLE (0xFFFE).
        assert tag in (3, 0xFFFE), f"format tag {tag}"
        assert (channels, rate, bits, block_align) == (2, RATE, 32, 8), (channels, rate, bits, block_align)
        expected = FRAMES + TAIL_SECONDS * RATE
        assert len(samples) // 2 == expected, f"{len(samples) // 2} frames, expected {expected}"
        check_echoes(samples)
    print("render: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
