#!/usr/bin/python3
"""Draws the Time knob's face and embeds it in webui/index.html as the script's ORBIN.

Run by hand when the picture changes; the build needs none of this, because the result is
committed inside index.html.

    /usr/bin/python3 scripts/make_orbin.py [--png out.png]

Needs: Debian's python3-numpy and webp (cwebp). Use /usr/bin/python3.

The face is a machined knob seen from straight above, rendered from a height field: a
spun-aluminium top with its concentric grain and the bow-tie highlight that spun metal
throws, an engraved ring, a glossy violet anodised centre cap, a polished chamfer and a
dark knurled skirt. The page draws the index dot, the halo and the drop shadow itself, and
turns the whole picture with the value, so the face carries no marking of its own.

Output: 560 x 560 pixels, transparent outside the knob, as lossy WebP with a separate
losslessly compressed alpha chunk (VP8X + ALPH + VP8).
"""

import argparse
import pathlib
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import page_asset  # noqa: E402

SIZE = 560
SS = 3                      # supersampling per axis
C = SIZE / 2

# Radii in output pixels. The page clips the picture to a disc of 84/88 of its half size
# (267.3 px), so the knob's own rim sits just inside that.
R_SKIRT = 265.0             # outer edge of the knurled skirt
R_CHAMFER = 256.0           # skirt / chamfer boundary
R_FACE = 247.0              # chamfer / top face boundary
R_RING = 206.0              # engraved ring on the top face
R_CAP = 66.0                # centre cap


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3 - 2 * t)


def grain(r, rng, scale):
    """Concentric turning marks: smooth noise as a function of radius only."""
    n = int(R_SKIRT * scale) + 8
    coarse = rng.normal(0, 1, n)
    kernel = np.exp(-np.linspace(-2, 2, 7) ** 2)
    fine = np.convolve(rng.normal(0, 1, n), kernel / kernel.sum(), mode="same")
    slow = np.convolve(coarse, np.ones(25) / 25, mode="same")
    table = 0.7 * fine + 0.9 * slow
    idx = np.clip(r * scale, 0, n - 1)
    i0 = np.floor(idx).astype(int)
    f = idx - i0
    i1 = np.minimum(i0 + 1, n - 1)
    return table[i0] * (1 - f) + table[i1] * f


def render():
    n = SIZE * SS
    px = 1.0 / SS
    coords = (np.arange(n) + 0.5) * px - C
    x, y = np.meshgrid(coords, coords)
    r = np.hypot(x, y)
    th = np.arctan2(y, x)
    rng = np.random.default_rng(20240611)

    # Height field (units: output pixels).
    h = np.zeros_like(r)
    face = r <= R_FACE
    h = np.where(face, 40.0 - 0.00004 * r ** 2, h)
    # Engraved V-ring.
    h -= 1.6 * np.clip(1 - np.abs(r - R_RING) / 1.8, 0, 1) * face
    # Centre cap: a lens-like dome seated in a groove.
    cap = r <= R_CAP
    h = np.where(cap, 26.0 + 38.0 * np.sqrt(np.clip(1 - (r / (R_CAP * 1.12)) ** 2, 0, 1)), h)
    h -= 2.2 * np.clip(1 - np.abs(r - (R_CAP + 2.2)) / 2.2, 0, 1)
    # Polished chamfer, about 25 degrees, slightly rounded.
    ch = (r > R_FACE) & (r <= R_CHAMFER)
    t = (r - R_FACE) / (R_CHAMFER - R_FACE)
    h = np.where(ch, 40.0 - 0.00004 * R_FACE ** 2 - 0.25 * (R_CHAMFER - R_FACE) * (t + t * t), h)
    # Knurled skirt: steep taper with 72 ridges.
    sk = (r > R_CHAMFER) & (r <= R_SKIRT + 2)
    base_sk = 40.0 - 0.00004 * R_FACE ** 2 - 0.5 * (R_CHAMFER - R_FACE)
    ridge = np.abs(np.sin(th * 36)) ** 0.5
    h = np.where(sk, base_sk - 1.4 * (r - R_CHAMFER) + 6.0 * ridge, h)

    gy, gx = np.gradient(h, px)
    nz = np.ones_like(h)
    nrm = np.sqrt(gx * gx + gy * gy + 1)
    N = np.stack([-gx / nrm, -gy / nrm, nz / nrm], axis=-1)
    V = np.array([0.0, 0.0, 1.0])
    ndv = N[..., 2]
    R = 2 * ndv[..., None] * N - V

    def unit(v):
        v = np.asarray(v, float)
        return v / np.linalg.norm(v)

    # Studio: a big soft key light from the upper left, a cool silver fill from the upper
    # right and a violet rim from below, the colours of the card around the knob.
    lights = [
        (unit([-0.55, -0.65, 0.75]), np.array([1.00, 0.97, 1.00]) * 1.05, 0.35),
        (unit([0.70, -0.35, 0.62]), np.array([0.78, 0.80, 0.92]) * 0.55, 0.45),
        (unit([0.10, 0.85, 0.52]), np.array([0.55, 0.20, 1.00]) * 0.55, 0.50),
    ]

    def env(Rv, sharp):
        out = np.zeros(Rv.shape[:-1] + (3,))
        for L, col, width in lights:
            d = np.clip((Rv * L).sum(-1), -1, 1)
            ang = np.arccos(d)
            out += col * np.exp(-(ang / (width * sharp)) ** 2)[..., None]
        up = np.clip(Rv[..., 2], 0, 1)
        out += np.array([0.05, 0.04, 0.08])[None, None] * (0.4 + 0.6 * up)[..., None]
        return out

    g = grain(r, rng, SS * 1.0)
    tang = np.stack([-np.sin(th), np.cos(th), np.zeros_like(th)], -1)
    col = np.zeros(r.shape + (3,))

    # Spun aluminium: anisotropic highlights across the turning direction.
    alu = np.array([0.80, 0.80, 0.83])
    spec = np.zeros(r.shape + (3,))
    for L, lc, _ in lights:
        H = L + V
        H = H / np.linalg.norm(H)
        th_h = (tang * H).sum(-1)
        sin_th = np.sqrt(np.clip(1 - th_h ** 2, 0, 1))
        spec += lc * (sin_th ** 140 * 1.1 + sin_th ** 16 * 0.16)[..., None]
    diffuse_face = sum(np.clip((N * L).sum(-1), 0, 1)[..., None] * lc for L, lc, _ in lights)
    face_col = alu * (0.10 * diffuse_face + 0.22 * env(R, 1.6) + 0.06) + alu * spec
    face_col *= (1 + 0.07 * g)[..., None]
    face_col *= 0.96 + 0.04 * smoothstep(0, R_FACE, r)[..., None]

    # Groove shading: the engraved ring and the cap's seat catch less light.
    occl = 1 - 0.55 * np.clip(1 - np.abs(r - R_RING) / 2.2, 0, 1) \
             - 0.7 * np.clip(1 - np.abs(r - (R_CAP + 2.2)) / 2.6, 0, 1)
    face_col *= occl[..., None]

    # Violet anodised cap: coloured diffuse under a clear, glossy coat.
    cap_base = np.array([0.16, 0.03, 0.42])
    cap_col = cap_base * (0.08 + 0.55 * diffuse_face) + env(R, 0.3) * 0.9 + env(R, 1.4) * 0.10
    cap_col *= (0.25 + 0.75 * ndv ** 3)[..., None]      # the dome darkens towards its seat
    cap_col += 0.08 * (1 + 0.5 * g)[..., None] * cap_base

    # Polished chamfer: a mirror of the studio.
    ch_col = np.array([0.86, 0.85, 0.90]) * (0.05 + 1.2 * env(R, 0.6))

    # Knurled skirt: dark anodised aluminium, satin.
    sk_base = np.array([0.07, 0.04, 0.12])
    sk_col = sk_base * (0.3 + 0.8 * diffuse_face) + 0.22 * env(R, 0.6) * np.array([0.75, 0.65, 0.95])

    col = np.where(cap[..., None], cap_col, face_col)
    col = np.where(ch[..., None], ch_col, col)
    col = np.where(sk[..., None], sk_col, col)

    alpha = (r <= R_SKIRT).astype(float)
    # Downsample: average the linear colours weighted by coverage.
    col = col * alpha[..., None]
    col = col.reshape(SIZE, SS, SIZE, SS, 3).mean(axis=(1, 3))
    a = alpha.reshape(SIZE, SS, SIZE, SS).mean(axis=(1, 3))
    rgb = np.where(a[..., None] > 0, col / np.maximum(a, 1e-6)[..., None], 0)

    # Filmic shoulder, then sRGB.
    rgb = rgb / (1 + 0.18 * rgb)
    rgb = np.clip(rgb, 0, 1)
    srgb = np.where(rgb <= 0.0031308, 12.92 * rgb, 1.055 * rgb ** (1 / 2.4) - 0.055)
    out = np.dstack([srgb, a])
    return np.round(np.clip(out, 0, 1) * 255).astype(np.uint8)


def write_png(path, rgba):
    h, w, _ = rgba.shape
    raw = b"".join(b"\x00" + rgba[row].tobytes() for row in range(h))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    pathlib.Path(path).write_bytes(png)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--png", help="also keep the rendered picture as this PNG")
    args = ap.parse_args()

    rgba = render()
    with tempfile.TemporaryDirectory() as t:
        png = pathlib.Path(args.png) if args.png else pathlib.Path(t) / "orbin.png"
        write_png(png, rgba)
        webp = pathlib.Path(t) / "orbin.webp"
        # Lossy colour with a separate, losslessly compressed alpha chunk.
        subprocess.run(["cwebp", "-quiet", "-q", "88", "-m", "6", "-sharp_yuv", "-alpha_q", "100",
                        "-alpha_filter", "best", "-metadata", "none", str(png), "-o", str(webp)], check=True)
        data = webp.read_bytes()

    if data[12:16] != b"VP8X" or b"ALPH" not in data[:64]:
        raise SystemExit("cwebp did not write an extended WebP with an alpha chunk")
    page_asset.embed(r"const ORBIN = 'data:image/webp;base64,([A-Za-z0-9+/=]*)'", "ORBIN", data)


if __name__ == "__main__":
    main()
