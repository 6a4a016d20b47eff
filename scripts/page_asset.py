"""Writes an asset into webui/index.html as a base64 data URL.

The page carries its fonts and the Time knob's picture inline, so that it loads with a
single request. The asset scripts (make_fonts.py, make_orbin.py) call embed() to swap the
old data URL for the new one in place; the rest of the page is left byte for byte as it is.
"""

import base64
import pathlib
import re

ROOT = pathlib.Path(__file__).resolve().parent.parent
PAGE = ROOT / "webui" / "index.html"


def embed(pattern, media_type, data):
    """Replaces the data URL that `pattern` finds in the page.

    `pattern` is a regular expression with one group, the base64 text to replace, which must
    match exactly once (so a script never writes an asset into the wrong place).
    """
    text = PAGE.read_text(encoding="utf-8")
    matches = list(re.finditer(pattern, text))
    if len(matches) != 1:
        raise SystemExit(f"{PAGE}: expected one place for the {media_type} asset, found {len(matches)}")
    m = matches[0]
    encoded = base64.b64encode(data).decode("ascii")
    text = text[: m.start(1)] + encoded + text[m.end(1):]
    PAGE.write_text(text, encoding="utf-8", newline="\n")
    print(f"{PAGE.relative_to(ROOT)}: {media_type}, {len(data)} bytes ({len(encoded)} base64 characters)")
