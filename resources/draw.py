#!/usr/bin/env python3
"""Lays out the two drawings of moruvex2 as SVG: icon.svg and satellite.svg.

The satellite is drawn as a rhombicuboctahedron (26 faces: 18 squares and
8 triangles), a many-sided, nearly round body whose faces carry solar cells,
with whip antennas standing off its lower half.  The body is turned a little
so that it reads as a solid, lit from the upper left.

The SVG files are the editable source of the pictures; render.sh turns them
into the PNG files the program is built with.  Run this script again only to
lay the drawings out anew (python3 draw.py, in this folder); small changes can
equally be made in the SVG files themselves.
"""

import math
import os

SQRT2 = math.sqrt(2.0)


# ---------------------------------------------------------------- geometry
def vertices():
    a, b = 1.0, 1.0 + SQRT2
    out = set()
    for x, y, z in ((a, a, b), (a, b, a), (b, a, a)):
        for sx in (-1, 1):
            for sy in (-1, 1):
                for sz in (-1, 1):
                    out.add((sx * x, sy * y, sz * z))
    return sorted(out)


def normals():
    out = []
    for i in range(3):  # the six axis squares
        for s in (-1, 1):
            n = [0.0, 0.0, 0.0]
            n[i] = s
            out.append(("square", tuple(n)))
    for i, j in ((0, 1), (0, 2), (1, 2)):  # the twelve edge squares
        for si in (-1, 1):
            for sj in (-1, 1):
                n = [0.0, 0.0, 0.0]
                n[i], n[j] = si / SQRT2, sj / SQRT2
                out.append(("square", tuple(n)))
    for sx in (-1, 1):  # the eight corner triangles
        for sy in (-1, 1):
            for sz in (-1, 1):
                k = 1 / math.sqrt(3.0)
                out.append(("triangle", (sx * k, sy * k, sz * k)))
    return out


def dot(p, q):
    return sum(a * b for a, b in zip(p, q))


def sub(p, q):
    return tuple(a - b for a, b in zip(p, q))


def add(p, q):
    return tuple(a + b for a, b in zip(p, q))


def mul(p, k):
    return tuple(a * k for a in p)


def cross(p, q):
    return (p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0])


def norm(p):
    return mul(p, 1.0 / math.sqrt(dot(p, p)))


def faces():
    vs = vertices()
    out = []
    for kind, n in normals():
        top = max(dot(v, n) for v in vs)
        ring = [v for v in vs if dot(v, n) > top - 1e-6]
        c = mul(tuple(map(sum, zip(*ring))), 1.0 / len(ring))
        # order the corners round the face, counter-clockwise seen from outside
        u = norm(sub(ring[0], c))
        w = cross(n, u)
        ring.sort(key=lambda v: math.atan2(dot(sub(v, c), w), dot(sub(v, c), u)))
        out.append((kind, n, ring))
    return out


def rotate(p, yaw, pitch, roll):
    x, y, z = p
    c, s = math.cos(yaw), math.sin(yaw)  # about the vertical axis
    x, z = c * x + s * z, -s * x + c * z
    c, s = math.cos(pitch), math.sin(pitch)  # about the horizontal axis
    y, z = c * y - s * z, s * y + c * z
    c, s = math.cos(roll), math.sin(roll)  # about the line of sight
    x, y = c * x - s * y, s * x + c * y
    return (x, y, z)


# ---------------------------------------------------------------- colours
def mix(c1, c2, t):
    return tuple(round(a + (b - a) * t) for a, b in zip(c1, c2))


def hexc(c):
    return "#%02x%02x%02x" % tuple(max(0, min(255, v)) for v in c)


LIGHT = norm((-0.55, 0.65, 0.75))  # upper left, in front (y grows upwards here)


def shade(n):
    """Brightness 0..1 of a face whose turned normal is n."""
    lam = max(0.0, dot(n, LIGHT))
    return 0.28 + 0.72 * lam


# ---------------------------------------------------------------- drawing
class Body:
    def __init__(self, cx, cy, scale, yaw, pitch, roll):
        self.cx, self.cy, self.scale = cx, cy, scale
        self.turn = lambda p: rotate(p, yaw, pitch, roll)

    def screen(self, p):
        x, y, _ = self.turn(p)
        return (self.cx + x * self.scale, self.cy - y * self.scale)

    def visible_faces(self):
        out = []
        for kind, n, ring in faces():
            tn = self.turn(n)
            if tn[2] > 0.02:
                out.append((kind, tn, ring))
        out.sort(key=lambda f: f[1][2])  # farthest first
        return out


def pts(points):
    return " ".join("%.2f,%.2f" % p for p in points)


def bilinear(q, s, t):
    a = add(mul(q[0], 1 - s), mul(q[1], s))
    b = add(mul(q[3], 1 - s), mul(q[2], s))
    return add(mul(a, 1 - t), mul(b, t))


def solar_square(body, ring, tn, cells, out, gap, frame_colour, cell_dark, cell_light, m=0.07):
    """A square face: a metal frame (m of the face wide) holding cells x cells solar cells."""
    k = shade(tn)
    scr = [body.screen(v) for v in ring]
    out.append('<polygon points="%s" fill="%s"/>' % (pts(scr), hexc(mix((40, 40, 48), frame_colour, k))))
    glint = max(0.0, dot(tn, norm(add(LIGHT, (0, 0, 1))))) ** 12  # a soft highlight
    base = mix(cell_dark, cell_light, k)
    base = mix(base, (190, 200, 255), 0.3 * glint)
    for i in range(cells):
        for j in range(cells):
            s0 = m + (1 - 2 * m) * i / cells + gap / 2
            s1 = m + (1 - 2 * m) * (i + 1) / cells - gap / 2
            t0 = m + (1 - 2 * m) * j / cells + gap / 2
            t1 = m + (1 - 2 * m) * (j + 1) / cells - gap / 2
            quad = [bilinear(ring, s0, t0), bilinear(ring, s1, t0),
                    bilinear(ring, s1, t1), bilinear(ring, s0, t1)]
            # cells nearer the top of the face catch a little more light
            tint = mix(base, (255, 255, 255), 0.06 * (1 - j / max(1, cells - 1)) * k)
            out.append('<polygon points="%s" fill="%s"/>' % (pts([body.screen(p) for p in quad]), hexc(tint)))


def solar_triangle(body, ring, tn, out, frame_colour, cell_dark, cell_light):
    """A corner triangle: a gilt frame round one triangular cell."""
    k = shade(tn)
    scr = [body.screen(v) for v in ring]
    out.append('<polygon points="%s" fill="%s"/>' % (pts(scr), hexc(mix((30, 30, 30), frame_colour, k))))
    c = mul(tuple(map(sum, zip(*ring))), 1.0 / 3)
    inner = [add(c, mul(sub(v, c), 0.62)) for v in ring]
    out.append('<polygon points="%s" fill="%s"/>' % (pts([body.screen(p) for p in inner]),
                                                    hexc(mix(cell_dark, cell_light, k))))


def antenna_lines(body, antennas, front, width, colour, tip_radius):
    out = []
    for base, direction, length in antennas:
        b = body.turn(base)
        if (b[2] > 0) != front:
            continue
        end = add(base, mul(norm(direction), length))
        p, q = body.screen(base), body.screen(end)
        out.append('<line x1="%.2f" y1="%.2f" x2="%.2f" y2="%.2f" stroke="%s" stroke-width="%.2f" '
                   'stroke-linecap="round"/>' % (p[0], p[1], q[0], q[1], colour, width))
        if tip_radius > 0:
            out.append('<circle cx="%.2f" cy="%.2f" r="%.2f" fill="%s"/>' % (q[0], q[1], tip_radius, colour))
    return out


# The antennas: four whips from the lower corners, spread like a skirt, and a
# short one standing up from the top face.
def antenna_parts(top_length, whip_length):
    b = 1.0 + SQRT2
    antennas = []
    for sx, sz in ((1, 1), (-1, 1), (1, -1), (-1, -1)):
        base = (sx * 1.0, -b, sz * 1.0)
        antennas.append((base, (sx * 0.55, -1.0, sz * 0.55), whip_length))
    antennas.append(((0.0, b, 0.0), (0.0, 1.0, 0.0), top_length))
    return antennas


def satellite_svg():
    w, h = 174, 150
    body = Body(cx=87, cy=69, scale=15.0, yaw=math.radians(22), pitch=math.radians(14), roll=math.radians(-6))
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">' % (w, h, w, h),
           '<!-- moruvex2: the satellite, a 26-faced body covered with solar cells, with its antennas. -->',
           '<rect width="%d" height="%d" fill="#a4a4a4"/>' % (w, h)]
    antennas = antenna_parts(top_length=1.2, whip_length=2.6)
    out += antenna_lines(body, antennas, front=False, width=1.3, colour="#5a5a60", tip_radius=0)
    for kind, tn, ring in body.visible_faces():
        if kind == "square":
            solar_square(body, ring, tn, 3, out, gap=0.035, frame_colour=(200, 200, 206),
                         cell_dark=(18, 20, 70), cell_light=(60, 72, 170))
        else:
            solar_triangle(body, ring, tn, out, frame_colour=(214, 178, 92),
                           cell_dark=(18, 20, 70), cell_light=(60, 72, 170))
    out += antenna_lines(body, antennas, front=True, width=1.5, colour="#2e2e34", tip_radius=0)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def icon_svg():
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="32" height="32" viewBox="0 0 32 32">',
           '<!-- moruvex2: the satellite above the Earth. -->',
           '<rect width="32" height="32" fill="#06082a"/>',
           # a few stars
           '<rect x="3" y="4" width="1" height="1" fill="#ffffff"/>',
           '<rect x="27" y="3" width="1" height="1" fill="#ffffff"/>',
           '<rect x="25" y="12" width="1" height="1" fill="#c8c8ff"/>',
           '<rect x="5" y="15" width="1" height="1" fill="#c8c8ff"/>',
           # the Earth: a wide disc whose top edge crosses the lower part of the picture
           '<defs><clipPath id="earth"><circle cx="16" cy="61" r="36"/></clipPath></defs>',
           '<circle cx="16" cy="61" r="37.2" fill="#5aa0ff"/>',  # the bright limb (air)
           '<circle cx="16" cy="61" r="36" fill="#1450c8"/>',
           '<g clip-path="url(#earth)">',
           '<path d="M-2 26 C3 24.5 7 25.5 10 27.5 C12 29 9 30.5 5 31 L-2 33 Z" fill="#2f9e3a"/>',
           '<path d="M18 26 C21 25 24.5 25.2 27.5 26.5 C26 28 27 29.5 30 30.5 L33 33 L21 33 C22 30.5 19.5 29 18 26 Z" '
           'fill="#2f9e3a"/>',
           '<path d="M12.5 31 C14 30.2 16 30.6 15.5 33 L12 33 Z" fill="#2f9e3a"/>',
           '</g>']
    body = Body(cx=16, cy=10, scale=2.7, yaw=math.radians(22), pitch=math.radians(14), roll=math.radians(-6))
    antennas = antenna_parts(top_length=0.8, whip_length=1.7)
    out += antenna_lines(body, antennas, front=False, width=0.9, colour="#9a9aa8", tip_radius=0)
    for kind, tn, ring in body.visible_faces():
        if kind == "square":
            solar_square(body, ring, tn, 1, out, gap=0.0, frame_colour=(235, 235, 240),
                         cell_dark=(16, 30, 120), cell_light=(60, 100, 255), m=0.16)
        else:
            solar_triangle(body, ring, tn, out, frame_colour=(232, 196, 96),
                           cell_dark=(16, 30, 120), cell_light=(60, 100, 255))
    out += antenna_lines(body, antennas, front=True, width=1.0, colour="#e0e0e8", tip_radius=0)
    out.append("</svg>")
    return "\n".join(out) + "\n"


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, text in (("satellite.svg", satellite_svg()), ("icon.svg", icon_svg())):
        with open(os.path.join(here, name), "w", encoding="utf-8") as f:
            f.write(text)


if __name__ == "__main__":
    main()
