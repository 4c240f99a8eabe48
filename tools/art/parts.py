"""Buttons, cards, figures and props shared by every picture."""
import math
from svg import *

# colour sets for buttons: (top, bottom, bottom edge). The shades are dark enough that a white
# label reaches 4.5:1 on the lightest part of the face (the top of the gradient under the sheen);
# tests/sdl/contrast_test.cpp holds every label of labels.tsv to it.
COLOURS = {
    "coral": ("#b8431b", "#a3370f", "#74250a"),
    "teal": ("#0d6d65", "#0a5a53", "#063f3a"),
    "navy": ("#31467a", "#1d2b4f", "#0f1831"),
    "red": ("#c03030", "#a52828", "#701818"),
    "fb": ("#1d66c9", "#1552a6", "#0c3a78"),
}


def button(s, kind, x=0, y=0, w=None, h=None, rx=18):
    w = s.w if w is None else w
    h = s.h if h is None else h
    rx = min(rx, h / 2)
    top, bot, edge = COLOURS[kind]
    s.rect(x, y + 1, w, h - 1, rx, fill=edge)
    s.rect(x, y, w, h - 3, rx, fill=s.grad([(0, top), (1, bot)]))
    # soft sheen on the upper half
    s.rect(x + rx * 0.5, y + 2.5, w - rx, (h - 3) * 0.42, rx=min(rx, (h - 3) * 0.21),
           fill="#ffffff", fill_opacity=0.08)


def button_outline(s, kind, x=0, y=0, w=None, h=None, rx=18):
    """Unselected look: white face, accent outline, light edge."""
    w = s.w if w is None else w
    h = s.h if h is None else h
    rx = min(rx, h / 2)
    top, bot, edge = COLOURS[kind]
    s.rect(x + 1.5, y + 2.5, w - 3, h - 3, rx, fill="#c9d3e2")
    s.rect(x + 1.5, y + 1.5, w - 3, h - 5, rx, fill=s.grad([(0, "#ffffff"), (1, "#f1f4f9")]),
           stroke=bot, stroke_width=3)


def card(s, x=0, y=0, w=None, h=None, rx=22):
    """White picture card with a hairline edge and a soft lower rim."""
    w = s.w if w is None else w
    h = s.h if h is None else h
    s.rect(x + 1, y + 3, w - 2, h - 3, rx, fill="#d9e1ec")
    s.rect(x + 1, y + 1, w - 2, h - 4, rx, fill=s.grad([(0, "#ffffff"), (1, "#f6f8fc")]),
           stroke=CARD_EDGE, stroke_width=1.5)


def floor(s, y, x0, x1, width=4, color=FLOOR):
    s.line((x0, y), (x1, y), stroke=color, stroke_width=width, stroke_linecap="round")


def shadow(s, cx, y, rx, ry):
    s.ellipse(cx, y + ry * 0.3, rx, ry, fill=SHADOW)


def bench(s, x, top, w, floor_y, H):
    """Box bench: padded top slab on a solid box."""
    slab = 0.065 * H
    inset = 0.035 * H
    s.rect(x + inset, top + slab * 0.5, w - 2 * inset, floor_y - top - slab * 0.5 + 1, 0.015 * H,
           fill=s.grad([(0, "#b4c0d6"), (1, "#98a7c2")]))
    s.rect(x + inset, floor_y - 0.035 * H, w - 2 * inset, 0.035 * H + 1, 0.01 * H, fill="#8494b3")
    s.rect(x, top, w, slab, slab * 0.4, fill=s.grad([(0, "#566b9c"), (1, "#3a4d7a")]))


def arrow(s, a, b, color=CORAL, width=5, head=12):
    """Straight arrow from a to b with a filled head at b."""
    u = norm(sub(b, a))
    n = (-u[1], u[0])
    base = add(b, u, -head)
    s.line(a, base, stroke=color, stroke_width=width, stroke_linecap="round")
    s.poly([b, add(base, n, head * 0.62), add(base, n, -head * 0.62)], fill=color,
           stroke=color, stroke_width=2, stroke_linejoin="round")


def dashed(s, a, b, color=TEAL, width=3, dash="8 7"):
    s.line(a, b, stroke=color, stroke_width=width, stroke_dasharray=dash, stroke_linecap="round")


# ---------------------------------------------------------------- side-view figure

class Side:
    """Joint positions of a push-up seen from the side, head to the right."""

    def __init__(self, toe, shoulder_y, H, hand_dx=0.0, hand_x=None, floor_y=None):
        self.H = H
        self.toe = toe
        self.ankle = add(toe, (-0.025 * H, -0.05 * H))
        L = 0.8 * H
        rise = self.ankle[1] - shoulder_y
        rise = max(min(rise, L * 0.95), -L * 0.95)
        cos_t = math.sqrt(1 - (rise / L) ** 2)
        self.u = (cos_t, -rise / L)
        self.n = (self.u[1], -self.u[0])
        self.knee = add(self.ankle, self.u, 0.26 * H)
        self.hip = add(self.knee, self.u, 0.25 * H)
        self.shoulder = add(self.hip, self.u, 0.29 * H)
        self.neck = add(self.shoulder, self.u, 0.06 * H)
        self.head = add(add(self.shoulder, self.u, 0.125 * H), self.n, 0.035 * H)
        self.floor_y = floor_y if floor_y is not None else toe[1]
        hx = hand_x if hand_x is not None else self.shoulder[0] + hand_dx * H
        self.wrist = (hx, self.floor_y - 0.03 * H)
        self.elbow = ik(self.shoulder, self.wrist, 0.17 * H, 0.165 * H, bend=-1)
        self.fingers = (hx + 0.06 * H, self.floor_y - 0.012 * H)

    def chest(self):
        """Centre of the chest, on the lower side of the torso."""
        return add(add(self.shoulder, self.u, -0.075 * self.H), self.n, -0.03 * self.H)


def straight_shoulder_y(toe, H, hand_dx=0.0, floor_y=None):
    """Shoulder height at which the arms are straight, hands hand_dx*H from the shoulder."""
    floor_y = toe[1] if floor_y is None else floor_y
    reach = 0.335 * H
    return floor_y - 0.03 * H - math.sqrt(reach ** 2 - (hand_dx * H) ** 2) + 0.5


def _rot(u):
    return f(math.degrees(math.atan2(u[1], u[0])))


def draw_side(s, p, chest=None, far=True, anatomy=None, body=NAVY, far_col=NAVY_FAR, rim=SKIN_OUT,
              shorts=TEAL):
    """Side-view figure. anatomy: None for the solid figure, or a dict of muscle colours
    (keys chest, shoulder, triceps) for the outlined figure that shows muscles."""
    H = p.H
    u, n = p.u, p.n
    ang = _rot(u)
    wa, wf, wl, wt = 0.072 * H, 0.062 * H, 0.088 * H, 0.12 * H
    heel = add(add(p.toe, u, -0.055 * H), n, 0.05 * H)
    c = add(add(p.shoulder, u, -0.075 * H), n, -0.017 * H)
    solid = anatomy is None
    t = 0.014 * H  # outline width of the anatomy figure
    light = OUTLINE_FILL

    def limb(points, w, colour, fill_colour=None):
        if solid:
            s.stroke(points, w, colour)
        else:
            s.stroke(points, w + 2 * t, NAVY)
            s.stroke(points, w, fill_colour or light)

    if far:
        off = (0.03 * H, -0.004 * H)
        sh, el, wr, fi = (add(q, off) for q in (p.shoulder, p.elbow, p.wrist, p.fingers))
        if solid:
            s.stroke([fi, wr], 0.045 * H, far_col)
            s.stroke([sh, el, wr], wf, far_col)
        else:
            s.stroke([fi, wr], 0.045 * H + 2 * t, NAVY_FAR)
            s.stroke([sh, el, wr], wf + 2 * t, NAVY_FAR)
            s.stroke([fi, wr], 0.045 * H, "#cfd8e6")
            s.stroke([sh, el, wr], wf, "#cfd8e6")
        foff = (-0.035 * H, -0.008 * H)
        limb([add(p.toe, foff), add(heel, foff)], 0.05 * H, far_col, "#cfd8e6")

    legs = [add(p.ankle, u, -0.01 * H), p.knee, p.hip]
    chest_xf = f"translate({f(c[0])} {f(c[1])}) rotate({ang})"
    if solid:
        s.stroke([p.toe, heel], 0.055 * H, body)
        s.stroke(legs, wl, body)
        s.stroke([p.hip, p.shoulder], wt, body)
        s.ellipse(0, 0, 0.1 * H, 0.058 * H, fill=body, transform=chest_xf)
        s.stroke([p.shoulder, p.neck], 0.07 * H, body)
        s.circle(*p.head, 0.07 * H, fill=body)
        # shorts: a block from the waist to mid-thigh
        w0, w1 = add(p.hip, u, 0.035 * H), add(p.hip, u, -0.14 * H)
        s.poly([add(w0, n, wt / 2 + 0.5), add(w1, n, wl / 2 + 0.012 * H),
                add(w1, n, -wl / 2 - 0.012 * H), add(w0, n, -wt / 2 - 0.5)],
               fill=shorts, stroke=shorts, stroke_width=2, stroke_linejoin="round")
    else:
        # outline pass, then fill pass, so the parts merge into one silhouette
        for w, col in ((2 * t, NAVY), (0, light)):
            s.stroke([p.toe, heel], 0.055 * H + w, col)
            s.stroke(legs, wl + w, col)
            s.stroke([p.hip, p.shoulder], wt + w, col)
            s.ellipse(0, 0, 0.1 * H + w / 2, 0.058 * H + w / 2, fill=col, transform=chest_xf)
            s.stroke([p.shoulder, p.neck], 0.07 * H + w, col)
            s.circle(*p.head, 0.07 * H + w / 2, fill=col)
    if chest or (anatomy and anatomy.get("chest")):
        col = chest or anatomy["chest"]
        pc = add(add(p.shoulder, u, -0.1 * H), n, -0.032 * H)
        s.ellipse(0, 0, 0.095 * H, 0.038 * H, fill=col,
                  transform=f"translate({f(pc[0])} {f(pc[1])}) rotate({ang})")
    # near arm with a light rim (solid) or an outline (anatomy)
    if solid:
        s.stroke([p.shoulder, p.elbow, p.wrist], wa + 0.02 * H, rim)
        s.stroke([p.wrist, p.fingers], 0.07 * H, rim)
        s.stroke([p.wrist, p.fingers], 0.05 * H, body)
        s.stroke([p.shoulder, p.elbow, p.wrist], wa, body)
    else:
        s.stroke([p.wrist, p.fingers], 0.05 * H + 2 * t, NAVY)
        s.stroke([p.shoulder, p.elbow, p.wrist], wa + 2 * t, NAVY)
        s.stroke([p.wrist, p.fingers], 0.05 * H, light)
        s.stroke([p.shoulder, p.elbow, p.wrist], wa, light)
        arm = norm(sub(p.elbow, p.shoulder))
        back = (arm[1], -arm[0])  # side of the upper arm that faces the feet
        if sub(p.hip, p.shoulder)[0] * back[0] + sub(p.hip, p.shoulder)[1] * back[1] < 0:
            back = (-back[0], -back[1])
        if anatomy.get("triceps"):
            a = add(lerp(p.shoulder, p.elbow, 0.3), back, 0.012 * H)
            b = add(lerp(p.shoulder, p.elbow, 0.85), back, 0.012 * H)
            s.stroke([a, b], 0.03 * H, anatomy["triceps"])
        if anatomy.get("shoulder"):
            d = add(add(p.shoulder, back, -0.012 * H), arm, 0.025 * H)
            s.ellipse(0, 0, 0.04 * H, 0.026 * H, fill=anatomy["shoulder"],
                      transform=f"translate({f(d[0])} {f(d[1])}) rotate({_rot(arm)})")


# ---------------------------------------------------------------- hands

# right hand, palm down, seen from above: wrist at the origin, fingers towards -y,
# thumb towards -x; unit = hand length
_PALM = [(0.02, -0.1), (0.02, -0.2)]
_FINGERS = [[(-0.15, -0.3), (-0.18, -0.7)], [(-0.03, -0.33), (-0.035, -0.8)],
            [(0.09, -0.31), (0.11, -0.75)], [(0.19, -0.26), (0.25, -0.6)]]
_THUMB = [(-0.14, -0.03), (-0.3, -0.16), (-0.42, -0.33)]


def hand(s, wrist, angle, L, mirror=False, squash=1.0, fill="#ffffff", outline=NAVY, t=None,
         extra=None):
    """Hand outline on the floor. angle turns the fingers clockwise from pointing up;
    squash flattens it onto a floor seen from the front."""
    t = L * 0.045 if t is None else t
    ca, sa = math.cos(math.radians(angle)), math.sin(math.radians(angle))

    def P(q):
        x, y = q
        if mirror:
            x = -x
        x, y = x * L, y * L
        x, y = x * ca - y * sa, x * sa + y * ca
        return (wrist[0] + x, wrist[1] + y * squash)

    parts = [([P(q) for q in _PALM], 0.46 * L)] + [([P(a), P(b)], 0.125 * L) for a, b in _FINGERS] \
        + [([P(q) for q in _THUMB], 0.14 * L)]
    for w, col in ((2 * t, outline), (0, fill)):
        for ptsl, width in parts:
            s.stroke(ptsl, width * (0.5 + 0.5 * squash) + w, col)
    return P


def diamond_hands(s, cx, cy, L, gap=None, squash=1.0, **kw):
    """Two hands, palms down, index fingers and thumbs touching around a diamond gap at (cx, cy).
    Returns the diamond's corners."""
    ang = 35
    # place each hand so its index tip and thumb tip land near the centre line
    def tips(wx, mirror, a):
        ca, sa = math.cos(math.radians(a)), math.sin(math.radians(a))
        out = []
        for q in (_FINGERS[0][1], _THUMB[-1]):
            x, y = q
            if mirror:
                x = -x
            x, y = x * L, y * L
            out.append((wx + x * ca - y * sa, (x * sa + y * ca) * squash))
        return out
    # right hand (image right, thumb inwards) turned anticlockwise
    (ix, iy), (tx, ty) = tips(0, False, -ang)
    wx = cx + 0.08 * L - min(ix, tx)
    wy = cy - (iy + ty) / 2
    hand(s, (wx, wy), -ang, L, mirror=False, squash=squash, **kw)
    hand(s, (2 * cx - wx, wy), ang, L, mirror=True, squash=squash, **kw)
    top, bot = (cx, wy + iy), (cx, wy + ty)
    half = (bot[1] - top[1]) * 0.5
    mid = (top[1] + bot[1]) / 2
    return [(cx, top[1] + 0.06 * L), (cx + half, mid), (cx, bot[1] - 0.06 * L), (cx - half, mid)]




# ---------------------------------------------------------------- top view

class Top:
    """A push-up seen from above, head to the right: shoulder line at x, body along y = cy."""

    def __init__(self, x, cy, H):
        self.x, self.cy, self.H = x, cy, H
        self.sh = [(x - 0.01 * H, cy - 0.135 * H), (x - 0.01 * H, cy + 0.135 * H)]
        self.head = (x + 0.1 * H, cy)
        self.hip = x - 0.3 * H
        self.feet_x = x - 0.76 * H


TOP_FILL = "#ffffff"


def top_torso(p):
    H, x, cy = p.H, p.x, p.cy
    return [(x + 0.005 * H, cy - 0.15 * H), (x + 0.005 * H, cy + 0.15 * H),
            (p.hip, cy + 0.1 * H), (p.hip, cy - 0.1 * H)]


def draw_top(s, p, anatomy=None):
    """Outlined body seen from above; chest muscles, when given, show through the back."""
    H, x, cy = p.H, p.x, p.cy
    t = 0.012 * H
    cut = p.feet_x < 2.5  # legs run off the picture's left edge
    end_x = 2.5 if cut else p.feet_x
    k_end = 0.075 if not cut else 0.055 + 0.02 * (p.hip - end_x) / (p.hip - p.feet_x)
    legs = [[(p.hip + 0.02 * H, cy + k * 0.055 * H), (end_x, cy + k * k_end * H)] for k in (-1, 1)]
    torso = top_torso(p)
    for w, col in ((2 * t, NAVY), (0, TOP_FILL)):
        for leg in legs:
            if cut:
                # round at the hip, cut square at the edge
                s.stroke([leg[0], lerp(leg[0], leg[1], 0.5)], 0.08 * H + w, col)
                s.stroke([lerp(leg[0], leg[1], 0.4), leg[1]], 0.08 * H + w, col, cap="butt")
            else:
                s.stroke(leg, 0.08 * H + w, col)
                s.stroke([leg[1], add(leg[1], (-0.03 * H, 0))], 0.055 * H + w, col)
        s.poly(torso, fill=col, stroke=col, stroke_width=0.06 * H + w, stroke_linejoin="round")
        s.stroke([(x, cy), p.head], 0.06 * H + w, col)
    # head from above: hair
    s.circle(*p.head, 0.066 * H + t, fill=NAVY)
    # shorts
    s.poly([(p.hip + 0.035 * H, cy - 0.118 * H), (p.hip + 0.035 * H, cy + 0.118 * H),
            (p.hip - 0.08 * H, cy + 0.112 * H), (p.hip - 0.08 * H, cy - 0.112 * H)],
           fill=TEAL, stroke=TEAL, stroke_width=0.012 * H, stroke_linejoin="round")
    # spine
    s.line((x - 0.03 * H, cy), (p.hip + 0.08 * H, cy), stroke="#cdd6e4", stroke_width=0.012 * H,
           stroke_linecap="round")
    if anatomy:
        top_muscles(s, p, anatomy)


def top_muscles(s, p, anatomy):
    H, x, cy = p.H, p.x, p.cy
    if anatomy.get("chest"):
        for k in (-1, 1):
            pec = [(x - 0.01 * H, cy + k * 0.03 * H), (x - 0.115 * H, cy + k * 0.03 * H),
                   (x - 0.095 * H, cy + k * 0.1 * H), (x - 0.025 * H, cy + k * 0.12 * H)]
            s.poly(pec, fill=anatomy["chest"], stroke=anatomy["chest"], stroke_width=0.04 * H,
                   stroke_linejoin="round")
            if anatomy.get("upper"):
                s.poly([pec[0], lerp(pec[0], pec[1], 0.45), lerp(pec[3], pec[2], 0.45), pec[3]],
                       fill=anatomy["upper"], stroke=anatomy["upper"], stroke_width=0.04 * H,
                       stroke_linejoin="round")
    if anatomy.get("shoulder"):
        for q in p.sh:
            s.circle(*add(q, (0.0, 0)), 0.042 * H, fill=anatomy["shoulder"])


def offset_convex(poly, d):
    """Convex polygon (clockwise on screen) grown by d on every side."""
    n = len(poly)
    lines = []
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        u = norm(sub(b, a))
        out = (u[1], -u[0])
        lines.append((add(a, out, d), u))
    res = []
    for i in range(n):
        (p1, u1), (p2, u2) = lines[i - 1], lines[i]
        den = u1[0] * u2[1] - u1[1] * u2[0]
        t = ((p2[0] - p1[0]) * u2[1] - (p2[1] - p1[1]) * u2[0]) / den
        res.append(add(p1, u1, t))
    return res


def veil(s, p):
    """The chest's outline drawn again over hands placed under it, so they show through."""
    H = p.H
    torso = top_torso(p)
    ring = offset_convex(torso, 0.03 * H + 0.006 * H)
    s.poly([ring[3], ring[0], ring[1], ring[2]], closed=False, fill="none", stroke=NAVY, stroke_width=0.012 * H, stroke_linejoin="round",
           stroke_dasharray="7 6")


def top_arm(s, p, i, joints, width=None):
    """An arm from shoulder i through the given joints, outlined like the body."""
    H = p.H
    w = 0.068 * H if width is None else width
    pts_ = [p.sh[i]] + list(joints)
    s.stroke(pts_, w + 0.024 * H, NAVY)
    s.stroke(pts_, w, TOP_FILL)


def top_hand(s, p, i, wrist, angle=90, L=None):
    """Hand of arm i (0: the image-top one, the left hand) flat on the floor, fingers turned by
    angle (90: towards the head)."""
    L = 0.15 * p.H if L is None else L
    return hand(s, wrist, angle, L, mirror=(i == 0))
