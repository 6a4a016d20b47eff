"""Renders a stereo impulse through the plug-in with tolvane_render and checks that the
output is a stereo 32-bit float WAV file at the input's rate, as long as the input plus
the tail. What the audio holds is left to the tests that know the engine."""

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


def read_format(path):
    """The fmt fields and the data size of a RIFF WAVE file (Python's wave module reads
    integer PCM only)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[0:4] == b"RIFF" and data[8:12] == b"WAVE", "not a WAV file"
    fmt, data_size, pos = None, None, 12
    while pos + 8 <= len(data):
        chunk, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if chunk == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif chunk == b"data":
            data_size = size
            assert pos + 8 + size <= len(data), "data chunk runs past the end of the file"
        pos += 8 + size + (size & 1)
    assert fmt is not None and data_size is not None, "fmt or data chunk missing"
    return fmt, data_size


def main():
    render = sys.argv[1]
    with tempfile.TemporaryDirectory() as tmp:
        env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
                   XDG_DATA_HOME=os.path.join(tmp, "data"), XDG_CACHE_HOME=os.path.join(tmp, "cache"))
        source, rendered = os.path.join(tmp, "impulse.wav"), os.path.join(tmp, "rendered.wav")
        write_impulse(source)

        subprocess.run([render, "--tail", str(TAIL_SECONDS), source, rendered, "time=300", "sync=off"],
                       env=env, check=True, timeout=60)

        (tag, channels, rate, _, block_align, bits), data_size = read_format(rendered)
        # 3 is IEEE float; JUCE writes 32-bit float as WAVE_FORMAT_EXTENSIBLE (0xFFFE).
        assert tag in (3, 0xFFFE), f"format tag {tag}"
        assert (channels, rate, bits, block_align) == (2, RATE, 32, 8), (channels, rate, bits, block_align)
        expected = FRAMES + TAIL_SECONDS * RATE
        assert data_size // block_align == expected, f"{data_size // block_align} frames, expected {expected}"
    print("render: 1 passed, 0 failed")


if __name__ == "__main__":
    main()
