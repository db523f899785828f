#!/usr/bin/env python3
"""Draws the program's artwork from vector descriptions, with nothing but Python's
standard library:

  viewer/resources/quill-box-insect.png  the 48 x 48 progress picture: a ladybird seen
                                          from above, crawling to the right
  viewer/resources/mainicon.ico          the application icon, a quill standing in an
                                          open box, at 256 (PNG), 128, 48, 40, 32, 24,
                                          20 and 16 pixels (32-bit DIBs with their masks)

Shapes are signed distance functions in a unit square (x right, y down, negative
inside). Each pixel is supersampled and every sample antialiased by its distance to
the edge, so all sizes come from one description; the icon's small sizes snap the
box's edges to the pixel grid and keep outlines at least one pixel wide.

Usage: scripts/draw_art.py [--preview DIR]   (writes DIR/mainicon-256.png as well)
"""

import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RESOURCES = os.path.join(ROOT, "viewer", "resources")
ICON_SIZES = (256, 128, 48, 40, 32, 24, 20, 16)


# ---------------------------------------------------------------- colours

def rgb(hex_text, alpha=1.0):
    value = int(hex_text.lstrip("#"), 16)
    return ((value >> 16 & 255) / 255.0, (value >> 8 & 255) / 255.0, (value & 255) / 255.0, alpha)


def linear(p0, p1, c0, c1):
    """A paint that runs from colour c0 at point p0 to c1 at point p1."""
    dx, dy = p1[0] - p0[0], p1[1] - p0[1]
    span = dx * dx + dy * dy

    def paint(x, y):
        t = min(1.0, max(0.0, ((x - p0[0]) * dx + (y - p0[1]) * dy) / span))
        return tuple(a + (b - a) * t for a, b in zip(c0, c1))

    return paint


# ---------------------------------------------------------------- shapes
# Each shape is (distance function, bounding box (x0, y0, x1, y1)).

def circle(cx, cy, r):
    return (lambda x, y: math.hypot(x - cx, y - cy) - r), (cx - r, cy - r, cx + r, cy + r)


def ellipse(cx, cy, rx, ry):
    k = min(rx, ry)
    return ((lambda x, y: (math.hypot((x - cx) / rx, (y - cy) / ry) - 1.0) * k),
            (cx - rx, cy - ry, cx + rx, cy + ry))


def box(x0, y0, x1, y1, radius=0.0):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - radius, (y1 - y0) / 2 - radius

    def distance(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(qx, 0.0), max(qy, 0.0)) + min(max(qx, qy), 0.0) - radius

    return distance, (x0, y0, x1, y1)


def polygon(points):
    n = len(points)

    def distance(x, y):
        best = float("inf")
        inside = False
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = min(1.0, max(0.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        return -best if inside else best

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return distance, (min(xs), min(ys), max(xs), max(ys))


def stroke(points, radius):
    """A polyline of the given half width with round joins and ends."""
    segments = list(zip(points, points[1:]))

    def distance(x, y):
        best = float("inf")
        for (ax, ay), (bx, by) in segments:
            ex, ey = bx - ax, by - ay
            wx, wy = x - ax, y - ay
            t = min(1.0, max(0.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
            best = min(best, math.hypot(wx - ex * t, wy - ey * t))
        return best - radius

    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return distance, (min(xs) - radius, min(ys) - radius, max(xs) + radius, max(ys) + radius)


def curve(p0, p1, p2, steps=12):
    """Points along the quadratic Bezier curve p0, p1 (control), p2."""
    out = []
    for i in range(steps + 1):
        t = i / steps
        a, b, c = (1 - t) ** 2, 2 * (1 - t) * t, t * t
        out.append((a * p0[0] + b * p1[0] + c * p2[0], a * p0[1] + b * p1[1] + c * p2[1]))
    return out


def grow(shape, amount):
    """The shape widened (amount > 0) or narrowed (amount < 0) by amount."""
    f, (x0, y0, x1, y1) = shape
    return (lambda x, y: f(x, y) - amount), (x0 - amount, y0 - amount, x1 + amount, y1 + amount)


def union(*shapes):
    fs = [s[0] for s in shapes]
    return ((lambda x, y: min(f(x, y) for f in fs)),
            (min(s[1][0] for s in shapes), min(s[1][1] for s in shapes),
             max(s[1][2] for s in shapes), max(s[1][3] for s in shapes)))


def cut(shape, *holes):
    f = shape[0]
    gs = [h[0] for h in holes]
    return (lambda x, y: max([f(x, y)] + [-g(x, y) for g in gs])), shape[1]


def clip(shape, by):
    f, g = shape[0], by[0]
    return (lambda x, y: max(f(x, y), g(x, y))), shape[1]


# ---------------------------------------------------------------- rendering

def render(layers, size, samples):
    """Paints the layers (shape, paint) bottom first into size x size RGBA bytes,
    rows top to bottom."""
    sub = 1.0 / (size * samples)
    edge = 1.5 * sub
    prepared = []
    for (f, (x0, y0, x1, y1)), paint in layers:
        fixed = paint if isinstance(paint, tuple) else None
        prepared.append((f, x0 - edge, y0 - edge, x1 + edge, y1 + edge, fixed, paint))
    out = bytearray()
    offsets = [(i + 0.5) * sub for i in range(samples)]
    for row in range(size):
        top, bottom = row / size, (row + 1) / size
        row_layers = [l for l in prepared if l[2] <= bottom and l[4] >= top]
        for column in range(size):
            left, right = column / size, (column + 1) / size
            active = [l for l in row_layers if l[1] <= right and l[3] >= left]
            acc = [0.0, 0.0, 0.0, 0.0]  # premultiplied sums over the samples
            if active:
                for oy in offsets:
                    y = top + oy
                    for ox in offsets:
                        x = left + ox
                        r = g = b = a = 0.0
                        for f, lx0, ly0, lx1, ly1, fixed, paint in active:
                            if x < lx0 or x > lx1 or y < ly0 or y > ly1:
                                continue
                            cover = 0.5 - f(x, y) / sub
                            if cover <= 0.0:
                                continue
                            cr, cg, cb, ca = fixed if fixed else paint(x, y)
                            ca *= min(cover, 1.0)
                            keep = 1.0 - ca
                            r, g, b, a = cr * ca + r * keep, cg * ca + g * keep, cb * ca + b * keep, ca + a * keep
                        acc[0] += r
                        acc[1] += g
                        acc[2] += b
                        acc[3] += a
            count = samples * samples
            alpha = acc[3] / count
            if alpha <= 0.0:
                out += b"\0\0\0\0"
                continue
            out += bytes((min(255, round(acc[0] / acc[3] * 255)), min(255, round(acc[1] / acc[3] * 255)),
                          min(255, round(acc[2] / acc[3] * 255)), min(255, round(alpha * 255))))
    return bytes(out)


# ---------------------------------------------------------------- file formats

def png_bytes(size, rgba):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    stride = size * 4
    raw = b"".join(b"\0" + rgba[y * stride:(y + 1) * stride] for y in range(size))
    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def dib_bytes(size, rgba):
    """A 32-bit BGRA device-independent bitmap as an icon stores it: the header
    claims twice the height (colour rows, then the 1-bit AND mask), rows bottom-up."""
    stride = size * 4
    colour = bytearray()
    mask = bytearray()
    mask_stride = (size + 31) // 32 * 4
    for y in reversed(range(size)):
        line = rgba[y * stride:(y + 1) * stride]
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = line[x * 4:x * 4 + 4]
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def ico_bytes(images):
    """An icon file of (size, image bytes) pairs, in the order given."""
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    body = b""
    for size, data in images:
        side = 0 if size >= 256 else size
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
        body += data
    return directory + body


# ---------------------------------------------------------------- the icon

class Vane:
    """A feather's vane along the shaft from base to tip, bowed sideways by bend, from
    the fraction start of the shaft to the tip. "Left" and "right" are as seen walking
    from base to tip; v is the signed distance across the shaft, positive to the left."""

    def __init__(self, base, tip, start, left_width, right_width, bend):
        self.base, self.tip, self.start, self.bend = base, tip, start, bend
        self.widths = {1.0: left_width, -1.0: right_width}
        dx, dy = tip[0] - base[0], tip[1] - base[1]
        self.length = math.hypot(dx, dy)
        self.ux, self.uy = dx / self.length, dy / self.length
        reach = max(left_width, right_width) + abs(bend)
        self.bounds = (min(base[0], tip[0]) - reach, min(base[1], tip[1]) - reach,
                       max(base[0], tip[0]) + reach, max(base[1], tip[1]) + reach)

    def frame(self, x, y):
        wx, wy = x - self.base[0], y - self.base[1]
        t = (wx * self.ux + wy * self.uy) / self.length
        return t, wx * self.uy - wy * self.ux - self.bend * 4.0 * t * (1.0 - t)

    def point(self, t, v):
        """The canvas point at fraction t along the shaft and v across it."""
        v += self.bend * 4.0 * t * (1.0 - t)
        return (self.base[0] + self.ux * self.length * t + self.uy * v,
                self.base[1] + self.uy * self.length * t - self.ux * v)

    def reach(self, t, sign):
        s = (t - self.start) / (1.0 - self.start)
        if s <= 0.0 or s >= 1.0:
            return 0.0
        return self.widths[sign] * math.sin(math.pi * s ** 0.8) ** 0.75

    def half(self, sign, overlap=0.0):
        """One half of the vane; overlap carries it that far over the shaft's line, so
        that the other half, painted over it, leaves no seam."""
        def distance(x, y):
            t, v = self.frame(x, y)
            across = sign * v
            d = max(across - self.reach(t, sign), -across - overlap)
            return max(d, (self.start - t) * self.length, (t - 1.0) * self.length)
        return distance, self.bounds

    def shaft(self, t0, t1, radius):
        """The shaft from fraction t0 to t1, of the given half width."""
        def distance(x, y):
            t, v = self.frame(x, y)
            return math.hypot(v, max(0.0, (t0 - t) * self.length, (t - t1) * self.length)) - radius
        return distance, self.bounds


def icon_layers(size):
    px = 1.0 / size
    line = max(px, round(0.022 * size) * px)  # outline width, at least one pixel

    def snap(v):
        # Edges on pixel centres, so that a one-pixel outline straddling them is crisp.
        return (math.floor(v * size) + 0.5) / size if size <= 48 else v

    fx0, fx1, fy0, fy1 = snap(0.08), snap(0.72), snap(0.56), snap(0.93)
    depth_x, depth_y = snap(0.92) - fx1, fy0 - snap(0.44)
    front = box(fx0, fy0, fx1, fy1)
    side = polygon([(fx1, fy0), (fx1 + depth_x, fy0 - depth_y), (fx1 + depth_x, fy1 - depth_y), (fx1, fy1)])
    opening = polygon([(fx0, fy0), (fx0 + depth_x, fy0 - depth_y), (fx1 + depth_x, fy0 - depth_y), (fx1, fy0)])
    inner_wall = polygon([(fx0 + depth_x, fy0 - depth_y), (fx1 + depth_x, fy0 - depth_y),
                          (fx1 + depth_x, fy0 - depth_y * 0.35), (fx0 + depth_x, fy0 - depth_y * 0.35)])

    outline = rgb("#3a2210")
    layers = []
    if size >= 48:
        layers.append((ellipse(0.52, fy1 + 0.015, 0.46, 0.035), rgb("#000000", 0.22)))

    # The back of the box: its open top, dark inside, with the far wall catching light.
    layers.append((grow(opening, line / 2), outline))
    layers.append((grow(opening, -line / 2), rgb("#4a2a14")))
    layers.append((clip(inner_wall, grow(opening, -line / 2)), rgb("#6b3f1e")))

    # The quill, standing in the box: its bare quill end rises out of the box into the vane.
    feather = Vane((0.30, 0.80), (0.93, 0.05), 0.38, 0.14, 0.085, -0.035)
    quill_line = max(px, round(0.016 * size) * px)
    quill_outline = rgb("#16305f")
    quill_end = feather.shaft(0.0, 0.5, max(0.018, px))
    layers.append((grow(quill_end, quill_line / 2), quill_outline))
    layers.append((grow(quill_end, -quill_line / 2), rgb("#f1e3bd")))
    left, right = feather.half(1.0, px), feather.half(-1.0)
    layers.append((grow(union(left, right), quill_line / 2), quill_outline))
    left_fill, right_fill = grow(left, -quill_line / 2), grow(right, -quill_line / 2)
    if size >= 40:
        # Notches where the barbs part, slanting back towards the quill end.
        notches = [stroke([feather.point(t, sign * 0.2), feather.point(t - 0.07, sign * feather.reach(t, sign) * 0.4)],
                          max(px, 0.008) / 2)
                   for t, sign in ((0.55, 1.0), (0.72, 1.0), (0.64, -1.0))]
        left_fill, right_fill = cut(left_fill, *notches), cut(right_fill, *notches)
    layers.append((left_fill, linear(feather.base, feather.tip, rgb("#1f4fa8"), rgb("#2c63c4"))))
    layers.append((right_fill, linear(feather.base, feather.tip, rgb("#4b86dc"), rgb("#6aa6f0"))))
    layers.append((feather.shaft(0.0, 0.97, max(0.007, 0.3 * px)), rgb("#f4ead0")))

    # The front of the box, over the quill's foot.
    faces = union(front, side)
    layers.append((grow(faces, line / 2), outline))
    layers.append((grow(side, -line / 2), linear((0, fy0), (0, fy1), rgb("#9a5c27"), rgb("#7a431a"))))
    layers.append((grow(front, -line / 2), linear((0, fy0), (0, fy1), rgb("#d8964f"), rgb("#b06a2c"))))
    band = box(fx0, fy0, fx1, snap(fy0 + 0.07))
    layers.append((clip(band, grow(front, -line / 2)), rgb("#e9b574")))
    if size >= 32:
        layers.append((box(fx0, snap(fy0 + 0.07) - line / 2, fx1, snap(fy0 + 0.07) + line / 2), outline))
    if size >= 128:
        for v in (0.76, 0.85):
            layers.append((clip(box(fx0, v - 0.004, fx1, v + 0.004), grow(front, -line / 2)), rgb("#9c5a24")))
    if size >= 20:
        cx = snap((fx0 + fx1) / 2)
        clasp = box(cx - 0.07, fy0 + 0.03, cx + 0.07, fy0 + 0.17, 0.02)
        layers.append((grow(clasp, line / 2), outline))
        layers.append((grow(clasp, -line / 2), linear((0, fy0), (0, fy0 + 0.17), rgb("#ffe08a"), rgb("#d9a22a"))))
        if size >= 40:
            layers.append((union(circle(cx, fy0 + 0.09, 0.018), box(cx - 0.007, fy0 + 0.09, cx + 0.007, fy0 + 0.13)),
                           outline))
    return layers


# ---------------------------------------------------------------- the insect

def insect_layers():
    ink = rgb("#1c1816")
    layers = []
    leg = 0.024
    for sign in (1.0, -1.0):
        def m(points):
            return [(x, 0.5 + sign * (y - 0.5)) for x, y in points]
        layers.append((stroke(m([(0.62, 0.40), (0.72, 0.20), (0.84, 0.13)]), leg), ink))
        layers.append((stroke(m([(0.50, 0.38), (0.50, 0.15), (0.44, 0.07)]), leg), ink))
        layers.append((stroke(m([(0.38, 0.40), (0.25, 0.20), (0.12, 0.15)]), leg), ink))
        layers.append((stroke(m(curve((0.84, 0.45), (0.91, 0.41), (0.94, 0.29))), 0.014), ink))
        layers.append((circle(0.94, 0.5 + sign * (0.29 - 0.5), 0.026), ink))

    body = ellipse(0.45, 0.5, 0.30, 0.27)
    head = ellipse(0.80, 0.5, 0.075, 0.105)
    thorax = ellipse(0.72, 0.5, 0.085, 0.175)
    layers.append((grow(union(body, head, thorax), 0.02), ink))
    layers.append((head, ink))
    layers.append((thorax, ink))
    for y in (0.385, 0.615):
        layers.append((ellipse(0.725, y, 0.04, 0.045), rgb("#f3efe6")))
    for y in (0.44, 0.56):
        layers.append((circle(0.835, y, 0.017), rgb("#f3efe6")))

    shell = clip(grow(body, -0.005), ((lambda x, y: x - 0.70), (-1, -1, 2, 2)))
    red = linear((0.3, 0.28), (0.55, 0.78), rgb("#f0383a"), rgb("#b3141c"))
    layers.append((shell, red))
    layers.append((clip(ellipse(0.47, 0.36, 0.12, 0.04), shell), rgb("#ffffff", 0.40)))
    for x, y, r in ((0.60, 0.31, 0.055), (0.40, 0.30, 0.05), (0.28, 0.40, 0.045), (0.63, 0.5, 0.05)):
        layers.append((clip(circle(x, y, r), shell), ink))
        if y != 0.5:
            layers.append((clip(circle(x, 1.0 - y, r), shell), ink))
    layers.append((stroke([(0.69, 0.5), (0.16, 0.5)], 0.017), ink))
    return layers


def main(argv):
    preview = None
    if len(argv) == 3 and argv[1] == "--preview":
        preview = argv[2]
    elif len(argv) != 1:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2

    os.makedirs(RESOURCES, exist_ok=True)
    with open(os.path.join(RESOURCES, "quill-box-insect.png"), "wb") as f:
        f.write(png_bytes(48, render(insect_layers(), 48, 4)))

    images = []
    for size in ICON_SIZES:
        rgba = render(icon_layers(size), size, 2 if size >= 128 else 4)
        if size == 256:
            images.append((size, png_bytes(size, rgba)))
            if preview:
                with open(os.path.join(preview, "mainicon-256.png"), "wb") as f:
                    f.write(images[-1][1])
        else:
            images.append((size, dib_bytes(size, rgba)))
            if preview:
                with open(os.path.join(preview, "mainicon-%d.png" % size), "wb") as f:
                    f.write(png_bytes(size, rgba))
    with open(os.path.join(RESOURCES, "mainicon.ico"), "wb") as f:
        f.write(ico_bytes(images))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
