#!/usr/bin/env python3
"""Draws every sprite and synthesises every sound of Pillarleap.

The art is built from signed-distance shapes and rasterised with
supersampled edges; the sounds are additive/subtractive synthesis with
seeded noise. Only the standard library is used and every random source
has a fixed seed, so running this twice writes byte-identical files.

Usage: python3 tools/make_assets.py [--out ROOT]
Writes ROOT/data/sprites/*.png and ROOT/data/sounds/*.wav
(ROOT defaults to the repository holding this script).
"""

import math
import os
import random
import struct
import sys
import time
import wave
import zlib

# ---------------------------------------------------------------------------
# Palette: a soft flat dusk. Every sprite takes its colours from here so the
# whole game reads as one picture.
# ---------------------------------------------------------------------------


def hexc(s, a=1.0):
    s = s.lstrip('#')
    return (int(s[0:2], 16) / 255.0, int(s[2:4], 16) / 255.0,
            int(s[4:6], 16) / 255.0, a)


PAL = {
    'sky_top': hexc('#161A42'),
    'sky_high': hexc('#253A72'),
    'sky_mid': hexc('#4E5A9A'),
    'sky_low': hexc('#B77A9E'),
    'sky_glow': hexc('#F3A487'),
    'horizon': hexc('#FFD6A5'),
    'hill_far_top': hexc('#8D7BB4'),
    'hill_far_bot': hexc('#6E64A0'),
    'hill_near_top': hexc('#3A4479'),
    'hill_near_bot': hexc('#262C58'),
    'cloud_top': hexc('#FFE3D3'),
    'cloud_bot': hexc('#E7A9BC'),
    'ink': hexc('#1C1B3A'),
    'white': (1.0, 1.0, 1.0, 1.0),
    'stone_light': hexc('#F6E4CC'),
    'stone': hexc('#E2C6A4'),
    'stone_dark': hexc('#B48F74'),
    'cap_light': hexc('#FFF6E8'),
    'cap': hexc('#F4DEC2'),
    'accent_static': hexc('#E07A5F'),
    'accent_static_dark': hexc('#B35A48'),
    'accent_moving': hexc('#3FC1B0'),
    'accent_moving_dark': hexc('#23887F'),
    'cap_moving': hexc('#B3EFDF'),
    'mint_light': hexc('#B2F2C6'),
    'mint': hexc('#5FCB8F'),
    'coral_light': hexc('#FFB08E'),
    'coral': hexc('#FF7F5C'),
    'coral_dark': hexc('#D65F45'),
    'sun_light': hexc('#FFE588'),
    'sun': hexc('#FFC43F'),
    'sun_dark': hexc('#EFA52E'),
    'beak': hexc('#FF8F3A'),
    'metal_light': hexc('#C9D3F7'),
    'metal': hexc('#8E9AD6'),
    'metal_dark': hexc('#6D78B8'),
    'screen': hexc('#232650'),
    'led': hexc('#6CF6FF'),
    'cheek': hexc('#FF8FA3'),
    'gold_light': hexc('#FFDD6E'),
    'gold': hexc('#FFB93A'),
    'gold_rim': hexc('#E59730'),
    'gold_deep': hexc('#C87A22'),
    'star': hexc('#FFF8DC'),
    'violet_light': hexc('#D08BFF'),
    'violet': hexc('#9A4DEB'),
    'bar_yellow': hexc('#FFE066'),
    'bar_orange': hexc('#FF9F43'),
    'bar_rose': hexc('#FF5E6C'),
    'button_light': hexc('#FF9C78'),
    'button': hexc('#EE7058'),
    'button_lip': hexc('#B44A3D'),
    'panel_top': hexc('#30326C'),
    'panel_bot': hexc('#23254F'),
    'panel_border': hexc('#F1BFA9'),
}


def mix(c0, c1, t):
    return (c0[0] + (c1[0] - c0[0]) * t, c0[1] + (c1[1] - c0[1]) * t,
            c0[2] + (c1[2] - c0[2]) * t, c0[3] + (c1[3] - c0[3]) * t)


def clamp01(t):
    return 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)


def ramp(stops, t):
    """Colour at t along a list of (position, colour) stops."""
    if t <= stops[0][0]:
        return stops[0][1]
    for (p0, c0), (p1, c1) in zip(stops, stops[1:]):
        if t <= p1:
            u = (t - p0) / (p1 - p0)
            u = u * u * (3 - 2 * u)
            return mix(c0, c1, u)
    return stops[-1][1]


def vgrad(y0, c0, y1, c1):
    def col(x, y):
        return mix(c0, c1, clamp01((y - y0) / (y1 - y0)))
    return col


def hgrad_stops(x0, x1, stops):
    def col(x, y):
        return ramp(stops, clamp01((x - x0) / (x1 - x0)))
    return col


# ---------------------------------------------------------------------------
# Shapes: a distance function (negative inside, never larger in magnitude
# than the true distance, so it can be trusted to skip empty pixels) and a
# bounding box.
# ---------------------------------------------------------------------------

INF = 1e9


class Shape:
    __slots__ = ('f', 'bb')

    def __init__(self, f, bb):
        self.f = f
        self.bb = bb


def circle(cx, cy, r):
    hyp = math.hypot
    return Shape(lambda x, y: hyp(x - cx, y - cy) - r,
                 (cx - r, cy - r, cx + r, cy + r))


def ellipse(cx, cy, rx, ry):
    m = min(rx, ry)
    hyp = math.hypot
    return Shape(lambda x, y: (hyp((x - cx) / rx, (y - cy) / ry) - 1.0) * m,
                 (cx - rx, cy - ry, cx + rx, cy + ry))


def box(cx, cy, hw, hh, r=0.0):
    r = min(r, hw, hh)
    hyp = math.hypot

    def f(x, y):
        qx = abs(x - cx) - hw + r
        qy = abs(y - cy) - hh + r
        if qx > 0.0 or qy > 0.0:
            return hyp(max(qx, 0.0), max(qy, 0.0)) - r
        return max(qx, qy) - r
    return Shape(f, (cx - hw, cy - hh, cx + hw, cy + hh))


def seg(ax, ay, bx, by, r):
    ex, ey = bx - ax, by - ay
    ll = ex * ex + ey * ey or 1e-9
    hyp = math.hypot

    def f(x, y):
        wx, wy = x - ax, y - ay
        t = (wx * ex + wy * ey) / ll
        t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
        return hyp(wx - ex * t, wy - ey * t) - r
    return Shape(f, (min(ax, bx) - r, min(ay, by) - r,
                     max(ax, bx) + r, max(ay, by) + r))


def polyline(pts, r):
    return union(*[seg(a[0], a[1], b[0], b[1], r) for a, b in zip(pts, pts[1:])])


def polygon(pts):
    n = len(pts)
    sq = math.sqrt

    def f(x, y):
        d = (x - pts[0][0]) ** 2 + (y - pts[0][1]) ** 2
        s = 1.0
        j = n - 1
        for i in range(n):
            vix, viy = pts[i]
            vjx, vjy = pts[j]
            ex, ey = vjx - vix, vjy - viy
            wx, wy = x - vix, y - viy
            t = (wx * ex + wy * ey) / (ex * ex + ey * ey)
            t = 0.0 if t < 0.0 else (1.0 if t > 1.0 else t)
            bx, by = wx - ex * t, wy - ey * t
            dd = bx * bx + by * by
            if dd < d:
                d = dd
            c1 = y >= viy
            c2 = y < vjy
            c3 = ex * wy > ey * wx
            if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
                s = -s
            j = i
        return s * sq(d)
    xs = [p[0] for p in pts]
    ys = [p[1] for p in pts]
    return Shape(f, (min(xs), min(ys), max(xs), max(ys)))


def arc(cx, cy, r, th, a0, a1):
    """A stroke of width th along a circle from angle a0 to a1 (radians,
    y pointing down, so increasing angles turn clockwise on screen)."""
    mid = (a0 + a1) * 0.5
    half = (a1 - a0) * 0.5
    p0x, p0y = cx + r * math.cos(a0), cy + r * math.sin(a0)
    p1x, p1y = cx + r * math.cos(a1), cy + r * math.sin(a1)
    h = th * 0.5
    two_pi = 2 * math.pi
    hyp = math.hypot
    at2 = math.atan2

    def f(x, y):
        dx, dy = x - cx, y - cy
        da = (at2(dy, dx) - mid + math.pi) % two_pi - math.pi
        if abs(da) <= half:
            return abs(hyp(dx, dy) - r) - h
        return min(hyp(x - p0x, y - p0y), hyp(x - p1x, y - p1y)) - h
    R = r + h
    return Shape(f, (cx - R, cy - R, cx + R, cy + R))


def halfplane(nx, ny, c):
    """Inside where nx*x + ny*y < c (n must be a unit vector)."""
    return Shape(lambda x, y: nx * x + ny * y - c, (-INF, -INF, INF, INF))


def _bb_union(bbs):
    return (min(b[0] for b in bbs), min(b[1] for b in bbs),
            max(b[2] for b in bbs), max(b[3] for b in bbs))


def union(*shapes):
    fs = [s.f for s in shapes]
    if len(fs) == 1:
        return shapes[0]
    if len(fs) == 2:
        f0, f1 = fs

        def f(x, y):
            a = f0(x, y)
            b = f1(x, y)
            return a if a < b else b
    else:
        def f(x, y):
            return min([g(x, y) for g in fs])
    return Shape(f, _bb_union([s.bb for s in shapes]))


def inter(a, b):
    fa, fb = a.f, b.f
    bb = (max(a.bb[0], b.bb[0]), max(a.bb[1], b.bb[1]),
          min(a.bb[2], b.bb[2]), min(a.bb[3], b.bb[3]))
    return Shape(lambda x, y: max(fa(x, y), fb(x, y)), bb)


def sub(a, b):
    fa, fb = a.f, b.f
    return Shape(lambda x, y: max(fa(x, y), -fb(x, y)), a.bb)


def grow(s, d):
    f = s.f
    b = s.bb
    return Shape(lambda x, y: f(x, y) - d, (b[0] - d, b[1] - d, b[2] + d, b[3] + d))


def moved(s, dx, dy):
    f = s.f
    b = s.bb
    return Shape(lambda x, y: f(x - dx, y - dy), (b[0] + dx, b[1] + dy, b[2] + dx, b[3] + dy))


def smooth_union(a, b, k):
    fa, fb = a.f, b.f

    def f(x, y):
        da = fa(x, y)
        db = fb(x, y)
        h = max(k - abs(da - db), 0.0) / k
        return min(da, db) - h * h * k * 0.25
    return Shape(f, _bb_union([a.bb, b.bb]))


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for i in range(2 * n):
        r = r_out if i % 2 == 0 else r_in
        a = rot + i * math.pi / n
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------------------------
# Canvas: premultiplied float RGBA, written out as straight-alpha PNG.
# ---------------------------------------------------------------------------

OVER, ATOP, ERASE = 0, 1, 2
# 4x4 sample grid used on pixels that an edge crosses.
SUBSAMPLES = [((i + 0.5) / 4.0, (j + 0.5) / 4.0) for j in range(4) for i in range(4)]


class Canvas:
    def __init__(self, w, h):
        self.w = w
        self.h = h
        n = w * h
        self.r = [0.0] * n
        self.g = [0.0] * n
        self.b = [0.0] * n
        self.a = [0.0] * n

    def fill(self, shape, color, mode=OVER, opacity=1.0, soft=0.0):
        """Paints shape with a colour tuple or a colour function (x, y).
        soft > 0 gives a blurred edge that wide instead of a crisp one."""
        f = shape.f
        bx0, by0, bx1, by1 = shape.bb
        pad = soft + 1.0
        x0 = max(0, int(math.floor(bx0 - pad)))
        y0 = max(0, int(math.floor(by0 - pad)))
        x1 = min(self.w, int(math.ceil(bx1 + pad)))
        y1 = min(self.h, int(math.ceil(by1 + pad)))
        if x0 >= x1 or y0 >= y1:
            return
        edge = soft * 0.5 if soft > 0 else 0.75
        const = not callable(color)
        if const:
            cr, cg, cb, ca = color
        R, G, B, A = self.r, self.g, self.b, self.a
        w = self.w
        T = 8
        hyp = math.hypot
        subs = SUBSAMPLES
        for ty in range(y0, y1, T):
            ty1 = min(ty + T, y1)
            for tx in range(x0, x1, T):
                tx1 = min(tx + T, x1)
                half = 0.5 * hyp(tx1 - tx, ty1 - ty)
                dc = f((tx + tx1) * 0.5, (ty + ty1) * 0.5)
                if dc > half + edge:
                    continue
                full = dc < -(half + edge)
                for y in range(ty, ty1):
                    py = y + 0.5
                    row = y * w
                    for x in range(tx, tx1):
                        px = x + 0.5
                        if full:
                            cov = 1.0
                        else:
                            d = f(px, py)
                            if d >= edge:
                                continue
                            if d <= -edge:
                                cov = 1.0
                            elif soft > 0:
                                t = 0.5 - d / soft
                                cov = t * t * (3.0 - 2.0 * t)
                            else:
                                n = 0
                                for ox, oy in subs:
                                    if f(x + ox, y + oy) < 0.0:
                                        n += 1
                                if n == 0:
                                    continue
                                cov = n * 0.0625
                        if const:
                            sr, sg, sb, sa = cr, cg, cb, ca
                        else:
                            sr, sg, sb, sa = color(px, py)
                        sa = sa * cov * opacity
                        if sa <= 0.0:
                            continue
                        i = row + x
                        k = 1.0 - sa
                        if mode == OVER:
                            R[i] = sr * sa + R[i] * k
                            G[i] = sg * sa + G[i] * k
                            B[i] = sb * sa + B[i] * k
                            A[i] = sa + A[i] * k
                        elif mode == ATOP:
                            da = A[i] * sa
                            R[i] = sr * da + R[i] * k
                            G[i] = sg * da + G[i] * k
                            B[i] = sb * da + B[i] * k
                        else:
                            R[i] *= k
                            G[i] *= k
                            B[i] *= k
                            A[i] *= k

    def fill_height(self, top, color, sub=4):
        """Fills everything below the curve y = top(x), with exact vertical
        coverage and sub columns per pixel horizontally."""
        R, G, B, A = self.r, self.g, self.b, self.a
        w, h = self.w, self.h
        for x in range(w):
            tops = [top(x + (k + 0.5) / sub) for k in range(sub)]
            tmin = min(tops)
            tmax = max(tops)
            for y in range(max(0, int(math.floor(tmin))), h):
                if y >= tmax:
                    cov = 1.0
                else:
                    c = 0.0
                    for t in tops:
                        v = y + 1.0 - t
                        c += 0.0 if v < 0.0 else (1.0 if v > 1.0 else v)
                    cov = c / sub
                if cov <= 0.0:
                    continue
                sr, sg, sb, sa = color(x + 0.5, y + 0.5)
                sa *= cov
                i = y * w + x
                k = 1.0 - sa
                R[i] = sr * sa + R[i] * k
                G[i] = sg * sa + G[i] * k
                B[i] = sb * sa + B[i] * k
                A[i] = sa + A[i] * k

    def fill_rows(self, color_of_y):
        """Opaque fill where every row has one colour (used for the sky)."""
        w = self.w
        for y in range(self.h):
            for x in range(w):
                r, g, b, a = color_of_y(x, y + 0.5)
                i = y * w + x
                self.r[i], self.g[i], self.b[i], self.a[i] = r * a, g * a, b * a, a

    def blit(self, other, ox, oy):
        """Composites other over this canvas at integer offset (ox, oy)."""
        for y in range(other.h):
            ty = y + oy
            if ty < 0 or ty >= self.h:
                continue
            for x in range(other.w):
                tx = x + ox
                if tx < 0 or tx >= self.w:
                    continue
                j = y * other.w + x
                sa = other.a[j]
                if sa <= 0.0:
                    continue
                i = ty * self.w + tx
                k = 1.0 - sa
                self.r[i] = other.r[j] + self.r[i] * k
                self.g[i] = other.g[j] + self.g[i] * k
                self.b[i] = other.b[j] + self.b[i] * k
                self.a[i] = sa + self.a[i] * k

    def to_rgba8(self):
        """Straight-alpha bytes. Fully transparent pixels next to visible ones
        take their neighbour's colour, so filtered scaling leaves no dark
        fringe."""
        w, h = self.w, self.h
        n = w * h
        out = bytearray(n * 4)
        R, G, B, A = self.r, self.g, self.b, self.a
        for i in range(n):
            a = A[i]
            ia = int(a * 255.0 + 0.5)
            if ia <= 0:
                continue
            inv = 1.0 / a
            r = R[i] * inv
            g = G[i] * inv
            b = B[i] * inv
            j = i * 4
            out[j] = 255 if r >= 1.0 else (0 if r <= 0.0 else int(r * 255.0 + 0.5))
            out[j + 1] = 255 if g >= 1.0 else (0 if g <= 0.0 else int(g * 255.0 + 0.5))
            out[j + 2] = 255 if b >= 1.0 else (0 if b <= 0.0 else int(b * 255.0 + 0.5))
            out[j + 3] = 255 if ia > 255 else ia
        self._bleed(out, 2)
        return out

    def _bleed(self, px, passes):
        w, h = self.w, self.h
        filled = bytearray(w * h)
        for i in range(w * h):
            if px[i * 4 + 3]:
                filled[i] = 1
        frontier = None
        for _ in range(passes):
            candidates = range(w * h) if frontier is None else frontier
            newly = []
            for i in candidates:
                if filled[i]:
                    continue
                x = i % w
                y = i // w
                rs = gs = bs = cnt = 0
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < w and 0 <= ny < h:
                        k = ny * w + nx
                        if filled[k]:
                            rs += px[k * 4]
                            gs += px[k * 4 + 1]
                            bs += px[k * 4 + 2]
                            cnt += 1
                if cnt:
                    newly.append((i, rs // cnt, gs // cnt, bs // cnt))
            nxt = set()
            for i, r, g, b in newly:
                filled[i] = 1
                px[i * 4] = r
                px[i * 4 + 1] = g
                px[i * 4 + 2] = b
                x = i % w
                y = i // w
                for nx, ny in ((x - 1, y), (x + 1, y), (x, y - 1), (x, y + 1)):
                    if 0 <= nx < w and 0 <= ny < h:
                        nxt.add(ny * w + nx)
            frontier = sorted(nxt)


# Maps a filtered byte to its distance from zero, for choosing PNG filters.
_ABS_TABLE = bytes(v if v < 128 else 256 - v for v in range(256))


def encode_png(w, h, rgba):
    stride = w * 4
    raw = bytearray()
    prev = bytes(stride)
    zero4 = bytes(4)
    for y in range(h):
        row = bytes(rgba[y * stride:(y + 1) * stride])
        cands = [
            (0, row),
            (1, bytes([(a - b) & 255 for a, b in zip(row, zero4 + row[:-4])])),
            (2, bytes([(a - b) & 255 for a, b in zip(row, prev)])),
        ]
        best = min(cands, key=lambda c: (sum(c[1].translate(_ABS_TABLE)), c[0]))
        raw.append(best[0])
        raw += best[1]
        prev = row

    def chunk(tag, data):
        return (struct.pack('>I', len(data)) + tag + data +
                struct.pack('>I', zlib.crc32(tag + data) & 0xffffffff))
    return (b'\x89PNG\r\n\x1a\n' +
            chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
            chunk(b'IEND', b''))


class Pen:
    """Draws design-space shapes (e.g. a 128-unit character) onto a canvas at
    an offset and scale, so one drawing serves the sprite and the app icon."""

    def __init__(self, cv, ox=0.0, oy=0.0, s=1.0):
        self.cv = cv
        self.ox, self.oy, self.s = ox, oy, s

    def fill(self, shape, color, mode=OVER, opacity=1.0, soft=0.0):
        ox, oy, s = self.ox, self.oy, self.s
        if ox == 0.0 and oy == 0.0 and s == 1.0:
            self.cv.fill(shape, color, mode, opacity, soft)
            return
        f = shape.f
        b = shape.bb
        t = Shape(lambda x, y: f((x - ox) / s, (y - oy) / s) * s,
                  (b[0] * s + ox, b[1] * s + oy, b[2] * s + ox, b[3] * s + oy))
        if callable(color):
            c0 = color

            def color(x, y):
                return c0((x - ox) / s, (y - oy) / s)
        self.cv.fill(t, color, mode, opacity, soft * s)


# ---------------------------------------------------------------------------
# Backdrop
# ---------------------------------------------------------------------------

def make_sky():
    w, h = 64, 1024
    cv = Canvas(w, h)
    stops = [(0.0, PAL['sky_top']), (0.30, PAL['sky_high']), (0.55, PAL['sky_mid']),
             (0.76, PAL['sky_low']), (0.90, PAL['sky_glow']), (1.0, PAL['horizon'])]
    rng = random.Random(1001)
    # A half-step of noise per pixel hides banding when the game stretches it.
    noise = [(rng.random() - 0.5) / 255.0 for _ in range(w * h)]

    def col(x, y):
        c = ramp(stops, y / h)
        n = noise[int(y) * w + int(x)]
        return (clamp01(c[0] + n), clamp01(c[1] + n), clamp01(c[2] + n), 1.0)
    cv.fill_rows(col)
    return cv


def tiling_profile(seed, w, base, terms):
    """Sum of sines whose periods divide w, so the curve tiles seamlessly."""
    rng = random.Random(seed)
    parts = [(amp, k, rng.random() * 2 * math.pi) for k, amp in terms]

    def top(x):
        y = base
        for amp, k, ph in parts:
            y -= amp * math.sin(2 * math.pi * k * x / w + ph)
        return y
    return top


def make_hills_far():
    w, h = 1024, 256
    cv = Canvas(w, h)
    top = tiling_profile(2001, w, 120, [(1, 26), (2, 18), (3, 9), (5, 5), (8, 2.5)])
    cv.fill_height(top, vgrad(70, PAL['hill_far_top'], 256, PAL['hill_far_bot']))
    return cv


def make_hills_near():
    w, h = 1024, 256
    cv = Canvas(w, h)
    top = tiling_profile(2002, w, 168, [(1, 14), (2, 20), (4, 10), (6, 6), (11, 2.5)])
    col = vgrad(110, PAL['hill_near_top'], 256, PAL['hill_near_bot'])
    cv.fill_height(top, col)
    rng = random.Random(2003)
    # Round trees along the ridge; drawn again one width over near the seam.
    x = 20.0
    while x < w:
        r = rng.uniform(9, 17)
        ground = top(x)
        crown = circle(x, ground - r * 1.1, r)
        trunk = box(x, ground - r * 0.3, 2.5, r * 0.6 + 4, 1.5)
        tree = union(crown, trunk)
        for dx in (-w, 0, w):
            cv.fill(moved(tree, dx, 0), col)
        x += rng.uniform(45, 140)
    return cv


def make_clouds():
    w, h = 1024, 256
    cv = Canvas(w, h)
    rng = random.Random(3001)
    specs = [(100, 100, 1.0), (340, 180, 0.7), (580, 110, 1.15), (810, 215, 0.85), (955, 80, 0.6)]
    for cx, base, s in specs:
        puffs = []
        n = rng.randint(4, 6)
        span = 120 * s
        for i in range(n):
            px = cx - span / 2 + span * i / (n - 1) + rng.uniform(-8, 8) * s
            edge = 1.0 - abs(i - (n - 1) / 2) / ((n - 1) / 2 + 0.5)
            r = (18 + 22 * edge + rng.uniform(0, 8)) * s
            puffs.append(circle(px, base - r * 0.8, r))
        # A flattened oval under the puffs rounds the underside off, as a
        # cloud's belly is, instead of cutting it straight.
        belly = ellipse(cx, base - 4 * s, span / 2 + 28 * s, 16 * s)
        body = smooth_union(union(*puffs), belly, 12 * s)
        top = min(p.bb[1] for p in puffs)
        col = vgrad(top, PAL['cloud_top'], base + 12 * s, PAL['cloud_bot'])
        for dx in (-w, 0, w):
            cv.fill(moved(body, dx, 0), lambda x, y, c=col, d=dx: c(x - d, y), opacity=0.85)
    return cv


# ---------------------------------------------------------------------------
# Pillars
# ---------------------------------------------------------------------------

def draw_pillar(cv, x0, y0, w, h, accent, accent_dark, cap, cap_light):
    s = w / 100.0
    ink = PAL['ink']
    cx = x0 + w / 2
    cap_shape = box(cx, y0 + 19 * s, 47 * s, 16 * s, 8 * s)
    band = box(cx, y0 + 40 * s, 43 * s, 6 * s, 2 * s)
    shaft = box(cx, y0 + 40 * s + (h + 40) / 2, 38 * s, (h + 40) / 2, 0)
    whole = union(cap_shape, band, shaft)
    cv.fill(grow(whole, 3 * s), ink)
    left, right = cx - 38 * s, cx + 38 * s

    def shaft_col(x, y):
        u = clamp01((x - left) / (right - left))
        # Light falls from the left: bright edge, soft roll into shadow.
        t = 0.5 - 0.5 * math.cos(math.pi * u)
        return ramp([(0.0, PAL['stone']), (0.22, PAL['stone_light']), (0.6, PAL['stone']),
                     (1.0, PAL['stone_dark'])], t)
    cv.fill(shaft, shaft_col)
    for k in (-1, 0, 1):
        flute = box(cx + k * 20 * s, y0 + h / 2 + 50 * s, 3.2 * s, h / 2 + 20, 3 * s)
        cv.fill(flute, PAL['stone_dark'], mode=ATOP, opacity=0.35)
        cv.fill(moved(flute, -3.5 * s, 0), PAL['stone_light'], mode=ATOP, opacity=0.5)
    # Faint block joints break up the long shaft.
    y = y0 + 150 * s
    while y < y0 + h:
        cv.fill(box(cx, y, 38 * s, 1.2 * s), PAL['stone_dark'], mode=ATOP, opacity=0.35)
        y += 150 * s
    cv.fill(box(cx, y0 + 48 * s, 38 * s, 4 * s), ink, mode=ATOP, opacity=0.18)
    cv.fill(band, hgrad_stops(cx - 43 * s, cx + 43 * s,
                              [(0.0, accent), (0.5, accent), (1.0, accent_dark)]))
    cv.fill(cap_shape, vgrad(y0 + 4 * s, cap_light, y0 + 34 * s, cap))
    cv.fill(box(cx, y0 + 30 * s, 47 * s, 5 * s), PAL['stone_dark'], mode=ATOP, opacity=0.35)
    cv.fill(box(cx - 4 * s, y0 + 9 * s, 36 * s, 2.2 * s, 2.2 * s), PAL['white'], mode=ATOP,
            opacity=0.7)


def make_pillar(moving):
    w, h = 100, 600
    cv = Canvas(w, h)
    if moving:
        draw_pillar(cv, 0, 0, w, h, PAL['accent_moving'], PAL['accent_moving_dark'],
                    PAL['cap_moving'], PAL['cap_light'])
        # Chevrons on the cap's face, one up and one down, say "this one
        # rises and sinks", the way it moves.
        for dx, sgn in ((-22, -1), (22, 1)):
            cx = 50 + dx
            mark = polyline([(cx - 7, 21 - 4 * sgn), (cx, 21 + 4 * sgn), (cx + 7, 21 - 4 * sgn)], 2.6)
            cv.fill(mark, PAL['accent_moving_dark'], opacity=0.95)
    else:
        draw_pillar(cv, 0, 0, w, h, PAL['accent_static'], PAL['accent_static_dark'],
                    PAL['cap'], PAL['cap_light'])
    return cv


# ---------------------------------------------------------------------------
# Characters (drawn in a 128-unit box, feet at the bottom edge)
# ---------------------------------------------------------------------------

OUTLINE = 4.5


def eyes(pen, pts, rx, ry):
    for ex, ey in pts:
        pen.fill(ellipse(ex, ey, rx, ry), PAL['ink'])
        pen.fill(circle(ex - rx * 0.3, ey - ry * 0.38, rx * 0.42), PAL['white'])


def draw_blob(pen):
    body = smooth_union(ellipse(64, 80, 50, 43), box(64, 106, 54, 16, 15), 14)
    body = smooth_union(body, circle(64, 38, 7), 14)
    pen.fill(grow(body, OUTLINE), PAL['ink'])
    pen.fill(body, vgrad(34, PAL['mint_light'], 122, PAL['mint']))
    pen.fill(inter(ellipse(64, 132, 64, 20), body), hexc('#2F9A6A'), opacity=0.45)
    pen.fill(ellipse(42, 56, 11, 7), PAL['white'], mode=ATOP, opacity=0.55)
    pen.fill(circle(57, 47, 3.5), PAL['white'], mode=ATOP, opacity=0.55)
    eyes(pen, [(49, 80), (79, 80)], 6.5, 9.5)
    pen.fill(arc(64, 89, 6, 3.2, math.radians(25), math.radians(155)), PAL['ink'])
    for cx in (35, 93):
        pen.fill(ellipse(cx, 95, 7, 4.5), PAL['cheek'], opacity=0.65)


def draw_cube(pen):
    body = box(64, 68, 44, 44, 13)
    feet = union(box(45, 116, 9, 6, 4), box(83, 116, 9, 6, 4))
    pen.fill(grow(union(body, feet), OUTLINE), PAL['ink'])
    pen.fill(feet, PAL['coral_dark'])
    pen.fill(body, PAL['coral'])
    pen.fill(inter(box(64, 30, 44, 9), body), PAL['coral_light'])
    pen.fill(inter(box(64, 39.5, 44, 1.2), body), PAL['coral_dark'], opacity=0.5)
    pen.fill(inter(box(104, 70, 9, 44), body), PAL['coral_dark'], opacity=0.45)
    pen.fill(box(38, 30, 10, 4, 4), PAL['white'], mode=ATOP, opacity=0.5)
    eyes(pen, [(50, 66), (78, 66)], 6, 8.5)
    pen.fill(seg(42, 52, 55, 55, 2.6), PAL['ink'])
    pen.fill(seg(86, 52, 73, 55, 2.6), PAL['ink'])
    mouth = inter(circle(64, 80, 8), halfplane(0, -1, -80))
    pen.fill(mouth, PAL['ink'])
    pen.fill(inter(circle(64, 88, 5), mouth), PAL['cheek'])
    for cx in (38, 90):
        pen.fill(ellipse(cx, 80, 6, 4), PAL['cheek'], opacity=0.6)


def draw_bird(pen):
    body = circle(60, 74, 40)
    tuft = union(seg(56, 40, 49, 24, 4.5), seg(63, 40, 65, 21, 4.5))
    tail = polygon([(26, 70), (6, 58), (9, 80), (24, 90)])
    beak = grow(polygon([(97, 68), (119, 79), (97, 89)]), 2.5)
    feet = union(seg(52, 110, 50, 119.5, 3.2), seg(68, 110, 70, 119.5, 3.2))
    pen.fill(grow(union(body, tuft, grow(tail, 2), beak, feet), OUTLINE), PAL['ink'])
    pen.fill(feet, PAL['beak'])
    pen.fill(grow(tail, 2), PAL['sun_dark'])
    pen.fill(tuft, PAL['sun_dark'])
    pen.fill(body, vgrad(34, PAL['sun_light'], 114, PAL['sun']))
    pen.fill(inter(ellipse(60, 122, 50, 16), body), PAL['sun_dark'], opacity=0.5)
    pen.fill(ellipse(44, 88, 17, 11), PAL['sun_dark'])
    pen.fill(ellipse(42, 85, 12, 5), PAL['sun_light'], opacity=0.6)
    pen.fill(ellipse(44, 50, 9, 5.5), PAL['white'], mode=ATOP, opacity=0.55)
    pen.fill(beak, vgrad(66, hexc('#FFB35C'), 92, PAL['beak']))
    pen.fill(seg(98, 79, 116, 79, 1.0), hexc('#C9651F'), opacity=0.7)
    eyes(pen, [(68, 64), (88, 64)], 5.5, 8)
    pen.fill(ellipse(80, 84, 6, 3.8), PAL['cheek'], opacity=0.6)


def draw_robot(pen):
    head = box(64, 58, 38, 28, 10)
    ears = union(box(22, 58, 6, 12, 3), box(106, 58, 6, 12, 3))
    antenna = union(seg(64, 30, 64, 17, 2.8), circle(64, 14, 6))
    neck = box(64, 89, 10, 5)
    torso = box(64, 104, 28, 17, 7)
    arms = union(seg(33, 97, 28, 112, 5), seg(95, 97, 100, 112, 5))
    pen.fill(grow(union(head, ears, antenna, neck, torso, arms), OUTLINE), PAL['ink'])
    pen.fill(arms, PAL['metal_dark'])
    pen.fill(neck, PAL['metal_dark'])
    pen.fill(torso, vgrad(88, PAL['metal_light'], 121, PAL['metal']))
    pen.fill(ears, PAL['metal_dark'])
    pen.fill(seg(64, 30, 64, 17, 2.8), PAL['metal_dark'])
    pen.fill(circle(64, 14, 10), PAL['cheek'], soft=8, opacity=0.5)
    pen.fill(circle(64, 14, 6), PAL['cheek'])
    pen.fill(circle(62, 12, 2), PAL['white'], opacity=0.8)
    pen.fill(head, vgrad(30, PAL['metal_light'], 86, PAL['metal']))
    pen.fill(box(64, 34, 34, 2.5, 2.5), PAL['white'], mode=ATOP, opacity=0.5)
    pen.fill(box(64, 60, 29, 19, 8), PAL['screen'])
    for ex in (52, 76):
        pen.fill(box(ex, 57, 7, 9, 5), PAL['led'], soft=6, opacity=0.45)
        pen.fill(box(ex, 57, 4.5, 6.5, 3), PAL['led'])
    pen.fill(arc(64, 66, 6, 2.6, math.radians(30), math.radians(150)), PAL['led'])
    pen.fill(circle(64, 104, 5.5), PAL['sun'])
    pen.fill(circle(62.5, 102.5, 1.8), PAL['white'], opacity=0.8)
    for bx in (44, 84):
        pen.fill(circle(bx, 98, 2.2), PAL['metal_dark'])


HEROES = {'hero_blob': draw_blob, 'hero_cube': draw_cube,
          'hero_bird': draw_bird, 'hero_robot': draw_robot}


def make_hero(draw):
    cv = Canvas(128, 128)
    draw(Pen(cv))
    return cv


# ---------------------------------------------------------------------------
# Pickups and the power bar
# ---------------------------------------------------------------------------

def make_token():
    cv = Canvas(96, 96)
    c = 48
    cv.fill(circle(c, c, 44), PAL['ink'])
    cv.fill(circle(c, c, 41), vgrad(8, PAL['gold'], 88, PAL['gold_rim']))
    cv.fill(circle(c, c + 1, 33), PAL['gold_deep'])
    cv.fill(circle(c, c, 32), vgrad(16, PAL['gold_light'], 80, PAL['gold']))
    cv.fill(polygon(star_points(c + 1.5, c + 3.5, 20, 8.5)), PAL['gold_deep'], opacity=0.8)
    cv.fill(grow(polygon(star_points(c, c + 1.5, 19, 8)), 0.8), PAL['star'])
    cv.fill(arc(c, c, 37, 3.5, math.radians(195), math.radians(245)), PAL['white'], opacity=0.75)
    cv.fill(circle(c - 25, c - 14, 2), PAL['white'], opacity=0.75)
    return cv


def glyph_two(ox, oy, s, r):
    """A rounded stroke '2' in a unit box about 0.9 wide and 1 tall."""
    top = arc(ox + 0.45 * s, oy + 0.3 * s, 0.3 * s, 2 * r, math.pi, math.pi + math.radians(215))
    ex = ox + 0.45 * s + 0.3 * s * math.cos(math.radians(35))
    ey = oy + 0.3 * s + 0.3 * s * math.sin(math.radians(35))
    return union(top, seg(ex, ey, ox + 0.1 * s, oy + 0.95 * s, r),
                 seg(ox + 0.1 * s, oy + 0.95 * s, ox + 0.85 * s, oy + 0.95 * s, r))


def make_powerup_double():
    cv = Canvas(96, 96)
    c = 48
    hyp = math.hypot
    at2 = math.atan2

    def badge_f(x, y, grow_by=0.0):
        dx, dy = x - c, y - c
        return (hyp(dx, dy) - (39 + grow_by + 2.6 * math.cos(12 * at2(dy, dx)))) / 1.35
    badge = Shape(badge_f, (2, 2, 94, 94))
    outline = Shape(lambda x, y: badge_f(x, y, 3.5), (0, 0, 96, 96))
    cv.fill(outline, PAL['ink'])
    cv.fill(badge, vgrad(10, PAL['violet_light'], 86, PAL['violet']))
    cv.fill(arc(c, c, 30, 2.5, 0, 2 * math.pi - 0.001), PAL['white'], opacity=0.3)
    cv.fill(arc(c, c, 35, 3, math.radians(200), math.radians(250)), PAL['white'], opacity=0.6)
    two = glyph_two(23, 30, 30, 4.2)
    cross = union(seg(56, 45, 70, 59, 3.4), seg(70, 45, 56, 59, 3.4))
    text = union(two, cross)
    cv.fill(moved(grow(text, 3), 0, 2), PAL['ink'], opacity=0.9)
    cv.fill(text, PAL['white'])
    return cv


def make_powerbar():
    frame = Canvas(256, 40)
    frame.fill(box(128, 20, 127, 19, 19), PAL['ink'])
    frame.fill(box(128, 20, 124, 16, 16), PAL['cap_light'])
    frame.fill(box(128, 20, 120, 12, 12), PAL['white'], mode=ERASE)
    frame.fill(box(128, 20, 120, 12, 12), PAL['ink'], opacity=0.55)
    fill = Canvas(256, 40)
    inner = box(128, 20, 120, 12, 12)
    fill.fill(inner, hgrad_stops(8, 248, [(0.0, PAL['bar_yellow']), (0.55, PAL['bar_orange']),
                                          (1.0, PAL['bar_rose'])]))
    fill.fill(box(128, 14, 112, 3, 3), PAL['white'], mode=ATOP, opacity=0.4)
    fill.fill(box(128, 29, 120, 3), PAL['accent_static_dark'], mode=ATOP, opacity=0.25)
    return frame, fill


# ---------------------------------------------------------------------------
# Interface
# ---------------------------------------------------------------------------

def make_button():
    cv = Canvas(512, 160)
    face = box(256, 76, 248, 68, 68)
    lip = box(256, 84, 248, 68, 68)
    cv.fill(grow(union(face, lip), 4), PAL['ink'])
    cv.fill(lip, PAL['button_lip'])
    cv.fill(face, vgrad(8, PAL['button_light'], 144, PAL['button']))
    cv.fill(box(256, 30, 200, 9, 9), PAL['white'], mode=ATOP, opacity=0.28)
    return cv


def make_button_round():
    cv = Canvas(160, 160)
    face = circle(80, 76, 66)
    lip = circle(80, 84, 66)
    cv.fill(grow(union(face, lip), 4), PAL['ink'])
    cv.fill(lip, PAL['button_lip'])
    cv.fill(face, vgrad(10, PAL['button_light'], 142, PAL['button']))
    cv.fill(arc(80, 76, 54, 9, math.radians(205), math.radians(300)), PAL['white'], opacity=0.28)
    return cv


def make_panel():
    cv = Canvas(900, 1100)
    cv.fill(box(450, 562, 438, 528, 60), PAL['ink'], soft=28, opacity=0.45)
    cv.fill(box(450, 546, 440, 530, 60), PAL['panel_border'])
    cv.fill(box(450, 546, 430, 520, 52), PAL['white'], mode=ERASE)
    cv.fill(box(450, 546, 430, 520, 52), vgrad(26, PAL['panel_top'], 1066, PAL['panel_bot']),
            opacity=0.95)
    cv.fill(sub(box(450, 546, 424, 514, 46), box(450, 548, 424, 514, 46)), PAL['white'],
            opacity=0.12)
    return cv


def icon_speaker():
    return union(box(28, 64, 10, 14, 3), grow(polygon([(34, 50), (58, 30), (58, 98), (34, 78)]), 3))


def icon_note():
    heads = union(ellipse(38, 94, 14, 10.5), ellipse(88, 84, 14, 10.5))
    stems = union(box(48, 62, 4, 32), box(98, 52, 4, 32))
    beam = polygon([(44, 22), (102, 12), (102, 30), (44, 40)])
    return union(heads, stems, beam)


def slash_through(shape):
    gap = seg(22, 22, 106, 106, 12)
    return union(sub(shape, gap), seg(26, 26, 102, 102, 6))


def make_icon(kind):
    cv = Canvas(128, 128)
    d = math.radians
    if kind == 'pause':
        s = union(box(44, 64, 12, 38, 5), box(84, 64, 12, 38, 5))
    elif kind == 'play':
        s = grow(polygon([(44, 34), (44, 94), (96, 64)]), 7)
    elif kind == 'sound_on':
        s = union(icon_speaker(), arc(60, 64, 20, 9, d(-48), d(48)),
                  arc(60, 64, 38, 9, d(-50), d(50)))
    elif kind == 'sound_off':
        s = union(icon_speaker(), seg(78, 48, 108, 80, 5), seg(108, 48, 78, 80, 5))
    elif kind == 'music_on':
        s = icon_note()
    elif kind == 'music_off':
        s = slash_through(icon_note())
    elif kind == 'left':
        s = polyline([(78, 24), (40, 64), (78, 104)], 9)
    elif kind == 'right':
        s = polyline([(50, 24), (88, 64), (50, 104)], 9)
    elif kind == 'stats':
        s = union(box(32, 82, 11, 24, 4), box(64, 64, 11, 42, 4), box(96, 74, 11, 32, 4),
                  box(64, 114, 50, 4, 4))
    elif kind == 'home':
        roof = grow(polygon([(64, 18), (112, 60), (16, 60)]), 4)
        body = box(64, 84, 34, 28, 5)
        door = box(64, 96, 10, 17, 4)
        s = sub(union(roof, body), door)
    elif kind == 'restart':
        a0, a1 = d(-105), d(200)
        r = 36
        ring = arc(64, 66, r, 12, a0 + 0.2, a1)
        ex, ey = 64 + r * math.cos(a0), 66 + r * math.sin(a0)
        tx, ty = -math.sin(a0), math.cos(a0)
        nx, ny = math.cos(a0), math.sin(a0)
        head = grow(polygon([(ex - tx * 20, ey - ty * 20),
                             (ex + nx * 14 + tx * 2, ey + ny * 14 + ty * 2),
                             (ex - nx * 14 + tx * 2, ey - ny * 14 + ty * 2)]), 2)
        s = union(ring, head)
    elif kind == 'lock':
        shackle = union(arc(64, 50, 22, 12, d(180), d(360)), box(42, 58, 6, 10), box(86, 58, 6, 10))
        body = box(64, 88, 38, 30, 9)
        hole = union(circle(64, 83, 7.5), box(64, 95, 3.5, 10, 3))
        s = union(shackle, sub(body, hole))
    else:
        raise ValueError(kind)
    cv.fill(s, PAL['white'])
    return cv


ICONS = ['pause', 'play', 'sound_on', 'sound_off', 'music_on', 'music_off', 'left', 'right',
         'stats', 'home', 'restart', 'lock']


# ---------------------------------------------------------------------------
# Title lettering and the app icon
# ---------------------------------------------------------------------------

# Each letter: (width, strokes) in a box of height 1; a stroke is a polyline
# ('l', points) or an arc ('a', cx, cy, r, deg0, deg1).
LETTERS = {
    'P': (0.62, [('l', [(0, 1), (0, 0), (0.33, 0)]), ('l', [(0, 0.56), (0.33, 0.56)]),
                 ('a', 0.33, 0.28, 0.28, -90, 90)]),
    'R': (0.66, [('l', [(0, 1), (0, 0), (0.33, 0)]), ('l', [(0, 0.56), (0.33, 0.56)]),
                 ('a', 0.33, 0.28, 0.28, -90, 90), ('l', [(0.33, 0.56), (0.64, 1)])]),
    'I': (0.0, [('l', [(0, 0), (0, 1)])]),
    'L': (0.5, [('l', [(0, 0), (0, 1), (0.5, 1)])]),
    'A': (0.7, [('l', [(0, 1), (0.35, 0), (0.7, 1)]), ('l', [(0.14, 0.64), (0.56, 0.64)])]),
    'E': (0.5, [('l', [(0.5, 0), (0, 0), (0, 1), (0.5, 1)]), ('l', [(0, 0.5), (0.42, 0.5)])]),
}


def letter_shape(ch, ox, oy, size, r):
    _, strokes = LETTERS[ch]
    parts = []
    for st in strokes:
        if st[0] == 'l':
            parts.append(polyline([(ox + x * size, oy + y * size) for x, y in st[1]], r))
        else:
            _, cx, cy, ar, a0, a1 = st
            parts.append(arc(ox + cx * size, oy + cy * size, ar * size, 2 * r,
                             math.radians(a0), math.radians(a1)))
    return union(*parts)


def make_title(text='PILLARLEAP'):
    size, r, gap = 118, 16, 31
    total = sum(LETTERS[c][0] * size for c in text) + gap * (len(text) - 1) + 2 * r
    w, h = 1024, 256
    cv = Canvas(w, h)
    x = (w - total) / 2 + r
    shapes = []
    for i, ch in enumerate(text):
        bob = 8 * math.sin(i * 1.3)
        shapes.append(letter_shape(ch, x, 56 + bob, size, r))
        x += LETTERS[ch][0] * size + gap
    for s in shapes:
        cv.fill(moved(grow(s, 9), 0, 9), PAL['ink'], soft=10, opacity=0.5)
    for s in shapes:
        cv.fill(grow(s, 8), PAL['ink'])
    fill = vgrad(40, PAL['cap_light'], 200, PAL['sky_glow'])
    for s in shapes:
        cv.fill(s, fill)
    for s in shapes:
        cv.fill(sub(s, moved(s, 0, -7)), PAL['accent_static'], mode=ATOP, opacity=0.55)
    return cv


def make_app_icon():
    cv = Canvas(256, 256)
    plate = box(128, 128, 124, 124, 52)
    stops = [(0.0, PAL['sky_high']), (0.45, PAL['sky_mid']), (0.75, PAL['sky_low']),
             (1.0, PAL['sky_glow'])]
    cv.fill(plate, lambda x, y: ramp(stops, y / 256.0))
    cv.fill(circle(178, 142, 30), PAL['horizon'], mode=ATOP, opacity=0.9)
    cv.fill(circle(178, 142, 50), PAL['horizon'], mode=ATOP, soft=40, opacity=0.35)
    hill_far = Shape(lambda x, y: (178 + 14 * math.sin(x / 30.0 + 1.0) - y) / 1.5,
                     (0, 140, 256, 256))
    cv.fill(hill_far, PAL['hill_far_top'], mode=ATOP)
    hill_near = Shape(lambda x, y: (214 + 10 * math.sin(x / 22.0 + 2.5) - y) / 1.5,
                      (0, 180, 256, 256))
    cv.fill(hill_near, PAL['hill_near_top'], mode=ATOP)
    pillar = Canvas(256, 256)
    draw_pillar(pillar, 80, 150, 96, 130, PAL['accent_static'], PAL['accent_static_dark'],
                PAL['cap'], PAL['cap_light'])
    # Keep only the part of the pillar inside the rounded plate.
    pillar.fill(sub(Shape(lambda x, y: -1.0, (0, 0, 256, 256)), plate), PAL['white'], mode=ERASE)
    cv.blit(pillar, 0, 0)
    hero = Canvas(256, 256)
    draw_blob(Pen(hero, 128 - 64 * 0.92, 150 - 128 * 0.92, 0.92))
    cv.blit(hero, 0, 0)
    cv.fill(sub(plate, grow(plate, -5)), PAL['ink'], opacity=0.35)
    return cv


# ---------------------------------------------------------------------------
# Sound
# ---------------------------------------------------------------------------

SR = 44100
PEAK = 10 ** (-3.0 / 20.0)
TWO_PI = 2 * math.pi


def midi_hz(m):
    return 440.0 * 2 ** ((m - 69) / 12.0)


def _sine(p):
    return math.sin(TWO_PI * p)


def _tri(p):
    return 4.0 * abs(p - 0.5) - 1.0


_SQ_K = 1.0 / math.tanh(3.0)


def _soft_square(p):
    return math.tanh(3.0 * math.sin(TWO_PI * p)) * _SQ_K


WAVES = {'sine': _sine, 'tri': _tri, 'square': _soft_square}


def tone(dur, f0, f1=None, wave_kind='sine', attack=0.005, tau=None, amp=1.0,
         vib_depth=0.0, vib_rate=6.0, release=0.01, sweep_time=None):
    """One note: exponential pitch glide f0->f1 over sweep_time (default the
    whole note), linear attack, optional exponential decay, short release."""
    n = int(dur * SR)
    out = [0.0] * n
    w = WAVES[wave_kind]
    p = 0.0
    st = sweep_time or dur
    ratio = (f1 / f0) if f1 else 1.0
    rel_n = max(1, int(release * SR))
    for i in range(n):
        t = i / SR
        fr = f0 * ratio ** min(1.0, t / st) if f1 else f0
        if vib_depth:
            fr *= 1.0 + vib_depth * math.sin(TWO_PI * vib_rate * t)
        p += fr / SR
        p -= int(p)
        e = amp
        if t < attack:
            e *= t / attack
        if tau:
            e *= math.exp(-t / tau)
        if n - i < rel_n:
            e *= (n - i) / rel_n
        out[i] = w(p) * e
    return out


def noise(dur, rng, cutoff0, cutoff1=None, tau=None, amp=1.0, attack=0.002, highpass=False):
    """White noise through a one-pole low-pass (or its complement)."""
    n = int(dur * SR)
    out = [0.0] * n
    lp = 0.0
    c1 = cutoff1 or cutoff0
    for i in range(n):
        t = i / SR
        fc = cutoff0 * (c1 / cutoff0) ** (t / dur)
        a = 1.0 - math.exp(-TWO_PI * fc / SR)
        x = rng.uniform(-1.0, 1.0)
        lp += a * (x - lp)
        y = (x - lp) if highpass else lp
        e = amp
        if t < attack:
            e *= t / attack
        if tau:
            e *= math.exp(-t / tau)
        out[i] = y * e
    return out


def lowpass(buf, fc):
    a = 1.0 - math.exp(-TWO_PI * fc / SR)
    y = 0.0
    out = [0.0] * len(buf)
    for i, x in enumerate(buf):
        y += a * (x - y)
        out[i] = y
    return out


def mix_into(dst, src, at, gain=1.0, wrap=False):
    start = int(at * SR)
    n = len(dst)
    for i, v in enumerate(src):
        j = start + i
        if wrap:
            j %= n
        elif j >= n:
            break
        dst[j] += v * gain


def silence(dur):
    return [0.0] * int(dur * SR)


def finish(buf, fade_in=0.003, fade_out=0.02):
    """Removes DC, fades both ends (no clicks) and normalises to -3 dBFS."""
    n = len(buf)
    mean = sum(buf) / n
    buf = [v - mean for v in buf]
    fi = max(1, int(fade_in * SR))
    fo = max(1, int(fade_out * SR))
    for i in range(min(fi, n)):
        buf[i] *= 0.5 - 0.5 * math.cos(math.pi * i / fi)
    for i in range(min(fo, n)):
        buf[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / fo)
    return normalise(buf)


def normalise(buf):
    peak = max(abs(v) for v in buf) or 1.0
    g = PEAK / peak
    return [v * g for v in buf]


def bell(dur, f, tau, amp=1.0):
    a = tone(dur, f, tau=tau, amp=amp, attack=0.002)
    b = tone(dur, 2 * f, tau=tau * 0.5, amp=amp * 0.35, attack=0.002)
    c = tone(dur, 3.01 * f, tau=tau * 0.3, amp=amp * 0.15, attack=0.002)
    return [x + y + z for x, y, z in zip(a, b, c)]


def sfx_jump_start():
    n = silence(0.3)
    mix_into(n, tone(0.3, 300, 760, 'tri', attack=0.06, vib_depth=0.012, vib_rate=11,
                     release=0.08, amp=0.8), 0)
    mix_into(n, tone(0.3, 600, 1520, 'sine', attack=0.08, release=0.08, amp=0.2), 0)
    swell = [min(1.0, 0.35 + i / len(n)) for i in range(len(n))]
    return finish([a * b for a, b in zip(n, swell)], fade_out=0.05)


def sfx_jump():
    rng = random.Random(4002)
    n = silence(0.2)
    mix_into(n, tone(0.2, 190, 560, 'sine', attack=0.004, tau=0.09, sweep_time=0.07), 0)
    mix_into(n, tone(0.2, 380, 1120, 'tri', attack=0.004, tau=0.05, sweep_time=0.07, amp=0.25), 0)
    mix_into(n, noise(0.18, rng, 800, 5000, tau=0.05, amp=0.5, highpass=True), 0)
    return finish(n, fade_out=0.03)


def sfx_land():
    rng = random.Random(4003)
    n = silence(0.15)
    mix_into(n, tone(0.15, 150, 55, 'sine', attack=0.002, tau=0.045, sweep_time=0.08), 0)
    mix_into(n, noise(0.12, rng, 900, 300, tau=0.03, amp=1.2), 0)
    return finish(n, fade_out=0.03)


def sfx_perfect():
    n = silence(0.4)
    mix_into(n, bell(0.4, midi_hz(81), 0.12), 0)
    mix_into(n, bell(0.31, midi_hz(88), 0.15), 0.09)
    mix_into(n, tone(0.31, midi_hz(100), tau=0.06, amp=0.12), 0.09)
    return finish(n, fade_out=0.05)


def sfx_crash():
    rng = random.Random(4005)
    n = silence(0.6)
    mix_into(n, tone(0.44, 720, 110, 'square', attack=0.005, vib_depth=0.04, vib_rate=18,
                     amp=0.8, release=0.03), 0)
    mix_into(n, tone(0.18, 95, 38, 'sine', attack=0.002, tau=0.06), 0.42)
    mix_into(n, noise(0.16, rng, 1200, 250, tau=0.04, amp=0.6), 0.42)
    return finish(n, fade_out=0.05)


def sfx_pickup():
    n = silence(0.2)
    mix_into(n, tone(0.065, midi_hz(83), wave_kind='square', amp=0.6, release=0.005), 0)
    mix_into(n, tone(0.135, midi_hz(88), wave_kind='square', tau=0.06, amp=0.6), 0.065)
    return finish(lowpass(n, 6000), fade_out=0.02)


def sfx_powerup():
    n = silence(0.5)
    notes = [72, 76, 79, 84, 88, 91]
    for i, m in enumerate(notes):
        dur = 0.5 - i * 0.065
        mix_into(n, tone(dur, midi_hz(m), wave_kind='tri', tau=0.12 if i < 5 else 0.2,
                         amp=0.7), i * 0.065)
        mix_into(n, tone(dur, midi_hz(m), wave_kind='square', tau=0.05, amp=0.15), i * 0.065)
    return finish(n, fade_out=0.06)


def sfx_powerup_end():
    n = silence(0.3)
    for i, m in enumerate([79, 76, 72]):
        last = i == 2
        mix_into(n, tone(0.3 - i * 0.08, midi_hz(m), midi_hz(m - 2) if last else None, 'tri',
                         tau=0.1 if not last else 0.12, amp=0.7), i * 0.08)
    return finish(n, fade_out=0.05)


def sfx_levelup():
    n = silence(0.6)
    for i, m in enumerate([67, 72, 76]):
        mix_into(n, tone(0.09, midi_hz(m), wave_kind='square', amp=0.45, release=0.01), i * 0.08)
        mix_into(n, tone(0.09, midi_hz(m), wave_kind='tri', amp=0.5, release=0.01), i * 0.08)
    for m in (79, 84, 88):
        mix_into(n, tone(0.36, midi_hz(m), wave_kind='tri', attack=0.01, tau=0.3, amp=0.45,
                         vib_depth=0.006, vib_rate=6), 0.24)
        mix_into(n, tone(0.36, midi_hz(m), wave_kind='square', attack=0.01, tau=0.15, amp=0.12),
                 0.24)
    return finish(n, fade_out=0.08)


def sfx_gameover():
    n = silence(1.0)
    for i, m in enumerate([67, 66, 65]):
        mix_into(n, tone(0.22, midi_hz(m), wave_kind='tri', attack=0.01, amp=0.7,
                         release=0.03), i * 0.22)
        mix_into(n, tone(0.22, midi_hz(m - 12), wave_kind='sine', attack=0.01, amp=0.4,
                         release=0.03), i * 0.22)
    mix_into(n, tone(0.34, midi_hz(64), midi_hz(63.3), 'tri', attack=0.01, vib_depth=0.012,
                     vib_rate=5, tau=0.3, amp=0.7), 0.66)
    mix_into(n, tone(0.34, midi_hz(52), midi_hz(51.3), 'sine', attack=0.01, tau=0.3, amp=0.4),
             0.66)
    return finish(lowpass(n, 5000), fade_out=0.12)


def sfx_click():
    rng = random.Random(4011)
    n = silence(0.05)
    mix_into(n, tone(0.05, 1900, 900, 'sine', attack=0.001, tau=0.012), 0)
    mix_into(n, noise(0.02, rng, 4000, tau=0.004, amp=0.3, attack=0.0005), 0)
    return finish(n, fade_in=0.001, fade_out=0.01)


SFX = [('jump_start', sfx_jump_start), ('jump', sfx_jump), ('land', sfx_land),
       ('perfect', sfx_perfect), ('crash', sfx_crash), ('pickup', sfx_pickup),
       ('powerup', sfx_powerup), ('powerup_end', sfx_powerup_end), ('levelup', sfx_levelup),
       ('gameover', sfx_gameover), ('click', sfx_click)]


def music_loop():
    """Eight bars at 96 BPM (20 s). Every voice is written modulo the loop
    length, so tails that run past the end land at the start and the loop
    joins without a seam."""
    bpm = 96
    beat = 60.0 / bpm
    bars = 8
    total = bars * 4 * beat
    n = int(round(total * SR))
    dry = [0.0] * n
    send = [0.0] * n
    rng = random.Random(5001)
    # (pad voicing, arpeggio tones, bass root, bass fifth), two bars each.
    chords = [
        ([48, 52, 55, 59], [60, 64, 67, 71, 72], 48, 43),   # Cmaj7
        ([47, 50, 52, 55], [59, 62, 64, 67, 71], 40, 47),   # Em7
        ([48, 52, 55, 57], [57, 60, 64, 67, 69], 45, 40),   # Am7
        ([48, 52, 53, 57], [57, 60, 64, 65, 69], 41, 48),   # Fmaj7
    ]
    melody = [
        (0, 76, 1.5), (1.5, 79, 0.5), (2, 83, 2), (4, 81, 1), (5, 79, 1), (6, 76, 2),
        (8, 79, 1.5), (9.5, 83, 0.5), (10, 86, 2), (12, 83, 1), (13, 81, 1), (14, 79, 2),
        (16, 76, 1.5), (17.5, 81, 0.5), (18, 84, 2), (20, 83, 1), (21, 79, 1), (22, 81, 2),
        (24, 81, 1.5), (25.5, 79, 0.5), (26, 76, 2), (28, 74, 1), (29, 76, 1), (30, 79, 2),
    ]
    arp_pattern = [0, 1, 2, 3, 4, 3, 2, 1]
    for ci, (pad, arp, root, fifth) in enumerate(chords):
        t0 = ci * 8 * beat
        # Pad: slow swell, held through both bars, released into the next chord.
        dur = 8 * beat + 1.2
        m = int(dur * SR)
        freqs = [midi_hz(p) for p in pad]
        buf = [0.0] * m
        phases = [0.0] * len(freqs)
        incs = [f / SR for f in freqs]
        for i in range(m):
            t = i / SR
            e = min(1.0, t / 0.9)
            if t > 8 * beat:
                e *= max(0.0, 1.0 - (t - 8 * beat) / 1.2)
            e *= 1.0 + 0.15 * math.sin(TWO_PI * 0.25 * t)
            s = 0.0
            for k in range(len(freqs)):
                ph = phases[k] + incs[k]
                ph -= int(ph)
                phases[k] = ph
                s += math.sin(TWO_PI * ph) + 0.18 * math.sin(2 * TWO_PI * ph)
            buf[i] = s * e
        mix_into(dry, buf, t0, 0.06, wrap=True)
        for bar in range(2):
            tb = t0 + bar * 4 * beat
            for step in range(8):
                f = midi_hz(arp[arp_pattern[step]])
                pluck = tone(0.5, f, wave_kind='square', attack=0.004, tau=0.14, amp=1.0,
                             release=0.05)
                mix_into(send, lowpass(pluck, 2200), tb + step * beat / 2, 0.14, wrap=True)
                # A quiet shaker on the off-beats keeps time without pushing.
                if step % 2 == 1:
                    mix_into(dry, noise(0.06, rng, 6000, tau=0.014, amp=1.0, highpass=True),
                             tb + step * beat / 2, 0.05, wrap=True)
            for at, mnote, ln in ((0, root, 1.5), (1.5, fifth, 0.5), (2, root, 2)):
                b = tone(ln * beat + 0.15, midi_hz(mnote), attack=0.01, tau=0.9, release=0.15)
                b2 = tone(ln * beat + 0.15, midi_hz(mnote) * 2, attack=0.01, tau=0.4,
                          release=0.15, amp=0.25)
                mix_into(dry, [x + y for x, y in zip(b, b2)], tb + at * beat, 0.3, wrap=True)
    for at, mnote, ln in melody:
        f = midi_hz(mnote)
        d = ln * beat + 0.8
        mix_into(send, bell(d, f, 0.45, amp=1.0), at * beat, 0.16, wrap=True)
    # Dotted-eighth echo, computed around the loop twice so the feedback that
    # crosses the seam is already there on the first bar.
    delay = int(round(0.75 * beat * SR))
    fb = 0.38
    echo = send[:]
    for _ in range(2):
        for i in range(n):
            echo[i] = send[i] + fb * echo[i - delay]
    wet = [echo[i - delay] for i in range(n)]
    lp = 0.0
    a = 1.0 - math.exp(-TWO_PI * 2500 / SR)
    for _ in range(2):
        for i in range(n):
            lp += a * (wet[i] - lp)
            wet[i] = lp
    out = [dry[i] + send[i] + 0.35 * wet[i] for i in range(n)]
    mean = sum(out) / n
    return normalise([v - mean for v in out])


def write_wav(path, samples, rate=SR):
    frames = bytearray()
    pack = struct.Struct('<h').pack
    for v in samples:
        s = int(round(v * 32767.0))
        frames += pack(-32768 if s < -32768 else (32767 if s > 32767 else s))
    with wave.open(path, 'wb') as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(frames))


# ---------------------------------------------------------------------------

def all_sprites():
    """(name, builder) pairs in a fixed order."""
    items = [('sky', make_sky), ('hills_far', make_hills_far), ('hills_near', make_hills_near),
             ('clouds', make_clouds), ('pillar', lambda: make_pillar(False)),
             ('pillar_moving', lambda: make_pillar(True))]
    for name, draw in HEROES.items():
        items.append((name, lambda d=draw: make_hero(d)))
    items += [('token', make_token), ('powerup_double', make_powerup_double)]
    items += [('button', make_button), ('button_round', make_button_round), ('panel', make_panel)]
    for kind in ICONS:
        items.append(('icon_' + kind, lambda k=kind: make_icon(k)))
    items += [('title', make_title), ('app_icon', make_app_icon)]
    return items


def build_sprites():
    out = []
    for name, fn in all_sprites():
        out.append((name, fn()))
    frame, fill = make_powerbar()
    out += [('powerbar_frame', frame), ('powerbar_fill', fill)]
    return out


def main(argv):
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if len(argv) >= 2 and argv[0] == '--out':
        root = argv[1]
    sprite_dir = os.path.join(root, 'data', 'sprites')
    sound_dir = os.path.join(root, 'data', 'sounds')
    os.makedirs(sprite_dir, exist_ok=True)
    os.makedirs(sound_dir, exist_ok=True)
    start = time.time()
    total = 0
    for name, cv in build_sprites():
        data = encode_png(cv.w, cv.h, cv.to_rgba8())
        with open(os.path.join(sprite_dir, name + '.png'), 'wb') as fh:
            fh.write(data)
        total += len(data)
        print('%-28s %4dx%-4d %8d bytes' % ('sprites/' + name + '.png', cv.w, cv.h, len(data)))
    for name, fn in SFX + [('music', music_loop)]:
        path = os.path.join(sound_dir, name + '.wav')
        samples = fn()
        write_wav(path, samples)
        size = os.path.getsize(path)
        total += size
        print('%-28s %6.2f s  %8d bytes' % ('sounds/' + name + '.wav', len(samples) / SR, size))
    print('total %d bytes in %.1f s' % (total, time.time() - start))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
