"""Tiny SVG writer and shared drawing helpers for the Vantor Chest Workout art."""
import math

NAVY = "#1d2b4f"
NAVY_FAR = "#4a5d8c"   # limbs on the far side of a figure
CORAL = "#ff6b3d"
CORAL_DEEP = "#e84e1f"
CORAL_LIGHT = "#ffb79f"
TEAL = "#17a398"
FLOOR = "#c3cee0"
SHADOW = "#e3e9f2"
CARD_EDGE = "#d5deea"
SKIN_OUT = "#ffffff"
OUTLINE_FILL = "#e6ecf5"  # light fill of outlined anatomy figures
FB_BLUE = "#1877f2"


def f(v):
    s = f"{v:.1f}"
    if s.endswith(".0"):
        s = s[:-2]
    if s == "-0":
        s = "0"
    return s


def pc(v):
    """Gradient coordinates as percentages: the SVG loader reads bare numbers as user units."""
    return f(v * 100) + "%"


def pts(points):
    return " ".join(f"{f(x)},{f(y)}" for x, y in points)


def attrs(**kw):
    out = []
    for k, v in kw.items():
        if v is None:
            continue
        k = k.rstrip("_").replace("_", "-")
        if isinstance(v, float):
            v = f(v)
        out.append(f'{k}="{v}"')
    return " ".join(out)


class Svg:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.defs = []
        self.body = []
        self.n = 0

    # gradients: objectBoundingBox units, vertical unless told
    def grad(self, stops, x1=0, y1=0, x2=0, y2=1):
        self.n += 1
        gid = f"g{self.n}"
        st = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
        self.defs.append(
            f'<linearGradient id="{gid}" x1="{pc(x1)}" y1="{pc(y1)}" x2="{pc(x2)}" y2="{pc(y2)}">{st}</linearGradient>')
        return f"url(#{gid})"

    def rgrad(self, stops, cx=0.5, cy=0.5, r=0.5):
        self.n += 1
        gid = f"g{self.n}"
        st = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
        self.defs.append(
            f'<radialGradient id="{gid}" cx="{pc(cx)}" cy="{pc(cy)}" r="{pc(r)}">{st}</radialGradient>')
        return f"url(#{gid})"

    def add(self, s):
        self.body.append(s)

    def rect(self, x, y, w, h, rx=0, **kw):
        self.add(f'<rect {attrs(x=float(x), y=float(y), width=float(w), height=float(h), rx=float(rx) if rx else None, **kw)}/>')

    def circle(self, cx, cy, r, **kw):
        self.add(f'<circle {attrs(cx=float(cx), cy=float(cy), r=float(r), **kw)}/>')

    def ellipse(self, cx, cy, rx, ry, **kw):
        self.add(f'<ellipse {attrs(cx=float(cx), cy=float(cy), rx=float(rx), ry=float(ry), **kw)}/>')

    def line(self, a, b, **kw):
        self.add(f'<line {attrs(x1=float(a[0]), y1=float(a[1]), x2=float(b[0]), y2=float(b[1]), **kw)}/>')

    def poly(self, points, closed=True, **kw):
        tag = "polygon" if closed else "polyline"
        self.add(f'<{tag} {attrs(points=pts(points), **kw)}/>')

    def path(self, d, **kw):
        self.add(f'<path {attrs(d=d, **kw)}/>')

    def stroke(self, points, width, color, cap="round", **kw):
        """A thick rounded limb through the points."""
        if len(points) == 2:
            self.line(points[0], points[1], stroke=color, stroke_width=float(width),
                      stroke_linecap=cap, **kw)
        else:
            self.poly(points, closed=False, fill="none", stroke=color, stroke_width=float(width),
                      stroke_linecap=cap, stroke_linejoin="round", **kw)

    def group(self, transform, inner):
        self.add(f'<g transform="{transform}">')
        inner()
        self.add('</g>')

    def text(self):
        head = (f'<svg xmlns="http://www.w3.org/2000/svg" width="{self.w}" height="{self.h}" '
                f'viewBox="0 0 {self.w} {self.h}">')
        defs = f"<defs>{''.join(self.defs)}</defs>" if self.defs else ""
        return head + defs + "".join(self.body) + "</svg>\n"


# ---------------------------------------------------------------- geometry

def add(a, b, k=1.0):
    return (a[0] + b[0] * k, a[1] + b[1] * k)


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1])


def length(v):
    return math.hypot(v[0], v[1])


def norm(v):
    d = length(v)
    return (v[0] / d, v[1] / d)


def lerp(a, b, t):
    return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t)


def ik(shoulder, wrist, a, b, bend=1):
    """Elbow of a two-link arm; bend picks the side (+1: left of the shoulder-wrist direction)."""
    d = length(sub(wrist, shoulder))
    if d >= a + b - 1e-6:
        return lerp(shoulder, wrist, a / (a + b))
    x = (a * a - b * b + d * d) / (2 * d)
    h = math.sqrt(max(a * a - x * x, 0))
    u = norm(sub(wrist, shoulder))
    base = add(shoulder, u, x)
    n = (u[1], -u[0])
    return add(base, n, h * bend)
