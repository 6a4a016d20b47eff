#!/usr/bin/python3
"""Builds the page's two fonts and embeds them in webui/index.html.

Run by hand when the fonts change; the build itself needs none of this, because the result
is committed inside index.html.

    /usr/bin/python3 scripts/make_fonts.py

Needs: npm (fetches the two Fontsource packages into a temporary folder) and Debian's
python3-fonttools and python3-brotli (the packages ship WOFF2, which needs brotli to read).
Use /usr/bin/python3: Debian's Python modules belong to that interpreter.

- "Hanken Grotesk": the variable Latin subset, its weight axis cut down to 400..600 (the
  page uses 400 and 500 only; a narrower axis means fewer deltas to carry), as WOFF 1.0.
- "VT323": the Latin subset as it ships, rewritten as WOFF 1.0.

WOFF 1.0 rather than WOFF2 because every web view the page runs in decodes it and the data
URL is about as large either way once base64 has had its say. Both fonts are under the SIL
Open Font License; their licence texts are copied to webui/fonts/.
"""

import io
import pathlib
import subprocess
import sys
import tarfile
import tempfile

from fontTools.ttLib import TTFont
from fontTools.varLib import instancer

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_asset  # noqa: E402

HANKEN = ("@fontsource-variable/hanken-grotesk", "5.3.0", "files/hanken-grotesk-latin-wght-normal.woff2")
VT323 = ("@fontsource/vt323", "5.3.0", "files/vt323-latin-400-normal.woff")
LICENCE_DIR = page_asset.ROOT / "webui" / "fonts"


def fetch(tmp, package, version):
    """Unpacks an npm package into tmp and returns its folder."""
    out = subprocess.run(["npm", "pack", f"{package}@{version}", "--pack-destination", str(tmp),
                          "--loglevel=error"], check=True, capture_output=True, text=True)
    tarball = tmp / out.stdout.strip().splitlines()[-1]
    dest = tmp / tarball.stem
    with tarfile.open(tarball) as tar:
        if hasattr(tarfile, "data_filter"):
            tar.extractall(dest, filter="data")
        else:
            tar.extractall(dest)
    return dest / "package"


def as_woff(font):
    font.flavor = "woff"
    buf = io.BytesIO()
    font.save(buf)
    return buf.getvalue()


def main():
    with tempfile.TemporaryDirectory() as t:
        tmp = pathlib.Path(t)
        hanken_dir = fetch(tmp, HANKEN[0], HANKEN[1])
        vt_dir = fetch(tmp, VT323[0], VT323[1])

        # Keep the fonts' own timestamps, so that running this again changes nothing.
        hanken = TTFont(hanken_dir / HANKEN[2], recalcTimestamp=False)
        hanken.flavor = None
        hanken = instancer.instantiateVariableFont(hanken, {"wght": (400, 600)})
        hanken_woff = as_woff(hanken)

        vt = TTFont(vt_dir / VT323[2], recalcTimestamp=False)
        vt_woff = as_woff(vt)

        LICENCE_DIR.mkdir(parents=True, exist_ok=True)
        (LICENCE_DIR / "HankenGrotesk-OFL.txt").write_bytes((hanken_dir / "LICENSE").read_bytes())
        (LICENCE_DIR / "VT323-OFL.txt").write_bytes((vt_dir / "LICENSE").read_bytes())

    page_asset.embed(r'font-family:"Hanken Grotesk";[^}]*?url\(data:font/woff;base64,([A-Za-z0-9+/=]*)\)',
                     "Hanken Grotesk", hanken_woff)
    page_asset.embed(r'font-family:"VT323";[^}]*?url\(data:font/woff;base64,([A-Za-z0-9+/=]*)\)',
                     "VT323", vt_woff)


if __name__ == "__main__":
    main()
