"""Drawing kit for the signs of the topographic sign font.

A sign is drawn on a grid of 100 × 100 units with its centre at (0, 0) and
y pointing up; the font's em square is that grid. Every function returns a
list of closed contours (lists of (x, y) points). Filled parts run clockwise,
holes counter-clockwise, so a sign is the union of its parts under the
non-zero rule and a hole only cuts the part it was made with.
"""
import math

STEPS = 48  # points on a full circle


def _area(points):
    return sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1])) / 2


def clockwise(points):
    points = [(float(x), float(y)) for x, y in points]
    return points if _area(points) < 0 else points[::-1]


def counter(points):
    return clockwise(points)[::-1]


def poly(*points):
    """A filled polygon."""
    return [clockwise(list(points))]


def rect(x1, y1, x2, y2):
    return poly((x1, y1), (x2, y1), (x2, y2), (x1, y2))


def _circle(cx, cy, r, a0=0.0, a1=360.0, steps=None):
    span = a1 - a0
    n = steps or max(8, int(STEPS * abs(span) / 360))
    return [(cx + r * math.cos(math.radians(a0 + span * i / n)),
             cy + r * math.sin(math.radians(a0 + span * i / n))) for i in range(n + (0 if span == 360 else 1))]


def disc(cx, cy, r):
    return [clockwise(_circle(cx, cy, r))]


def ring(cx, cy, r, w):
    """A circle drawn with a pen w wide; r is the outer radius."""
    return [clockwise(_circle(cx, cy, r)), counter(_circle(cx, cy, r - w))]


def ellipse(cx, cy, rx, ry):
    return [clockwise([(cx + rx * math.cos(2 * math.pi * i / STEPS), cy + ry * math.sin(2 * math.pi * i / STEPS))
                       for i in range(STEPS)])]


def line(p, q, w, caps=False):
    """A straight stroke w wide from p to q; caps: square ends w/2 beyond."""
    (x1, y1), (x2, y2) = p, q
    length = math.hypot(x2 - x1, y2 - y1)
    ux, uy = (x2 - x1) / length, (y2 - y1) / length
    nx, ny = -uy * w / 2, ux * w / 2
    if caps:
        x1, y1, x2, y2 = x1 - ux * w / 2, y1 - uy * w / 2, x2 + ux * w / 2, y2 + uy * w / 2
    return poly((x1 + nx, y1 + ny), (x2 + nx, y2 + ny), (x2 - nx, y2 - ny), (x1 - nx, y1 - ny))


def stroke(points, w, closed=False, round_joins=True):
    """A polyline w wide with round joins."""
    pts = list(points) + ([points[0]] if closed else [])
    out = []
    for p, q in zip(pts, pts[1:]):
        out += line(p, q, w)
    if round_joins:
        joins = pts[1:-1] if not closed else pts[:-1]
        for x, y in joins:
            out += disc(x, y, w / 2)
    return out


def arc(cx, cy, r, a0, a1, w):
    """An arc of a circle (outer radius r) from angle a0 to a1 degrees."""
    outer = _circle(cx, cy, r, a0, a1)
    inner = _circle(cx, cy, r - w, a0, a1)[::-1]
    return [clockwise(outer + inner)]


def _inset(points, d):
    """A convex polygon moved inward by d (points clockwise)."""
    pts = clockwise(points)
    n = len(pts)
    lines = []
    for i in range(n):
        (x1, y1), (x2, y2) = pts[i], pts[(i + 1) % n]
        length = math.hypot(x2 - x1, y2 - y1)
        # the inside of a clockwise polygon (y up) is on the right: (dy, -dx)
        nx, ny = (y2 - y1) / length, -(x2 - x1) / length
        lines.append(((x1 + nx * d, y1 + ny * d), (x2 - x1, y2 - y1)))
    out = []
    for i in range(n):
        (p, r), (q, s) = lines[i - 1], lines[i]
        cross = r[0] * s[1] - r[1] * s[0]
        t = ((q[0] - p[0]) * s[1] - (q[1] - p[1]) * s[0]) / cross
        out.append((p[0] + t * r[0], p[1] + t * r[1]))
    return out


def frame(points, w):
    """The outline of a convex polygon drawn w wide inside its edges."""
    return [clockwise(points), counter(_inset(points, w))]


def square_frame(x1, y1, x2, y2, w):
    return frame([(x1, y1), (x2, y1), (x2, y2), (x1, y2)], w)


def moved(contours, dx, dy):
    return [[(x + dx, y + dy) for x, y in c] for c in contours]


def turned(contours, degrees, cx=0.0, cy=0.0):
    a = math.radians(degrees)
    c, s = math.cos(a), math.sin(a)
    return [[(cx + (x - cx) * c - (y - cy) * s, cy + (x - cx) * s + (y - cy) * c) for x, y in k] for k in contours]


def mirrored(contours):
    """Mirrored left to right (the winding is put back)."""
    return [clockwise([(-x, y) for x, y in c]) if _area(c) < 0 else counter([(-x, y) for x, y in c])
            for c in contours]
