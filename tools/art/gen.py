"""Writes every image of Vantor Chest Workout into assets/images and the labels file."""
import os
import sys
from parts import *

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
IMG = os.path.join(ROOT, "images")
os.makedirs(IMG, exist_ok=True)
LABELS = []
WHITE = "#ffffff"


def save(name, s):
    with open(os.path.join(IMG, name + ".svg"), "w") as fh:
        fh.write(s.text())


def label(name, frame, text, size, colour):
    LABELS.append((name, frame, text, size, colour))


# ---------------------------------------------------------------- buttons

def plain_button(name, w, h, kind, text, size, rx=18):
    s = Svg(w, h)
    button(s, kind, rx=rx)
    save(name, s)
    label(name, 0, text, size, WHITE)


def choice_button(name, w, h, text, size, rx=18, kind="coral"):
    s = Svg(w, h)
    button(s, kind, rx=rx)
    save(name + "_f0", s)
    label(name, 0, text, size, WHITE)
    s = Svg(w, h)
    button_outline(s, kind, rx=rx)
    save(name + "_f1", s)
    label(name, 1, text, size, NAVY)


def f_mark(s, x, y, size, square=FB_BLUE, glyph=WHITE):
    """The social network's mark: a rounded square with a lowercase f, top-left at (x, y)."""
    k = size / 40.0
    s.rect(x, y, size, size, 9 * k, fill=square)
    s.path(f"M{f(x + 24 * k)} {f(y + 40 * k)}V{f(y + 18 * k)}Q{f(x + 24 * k)} {f(y + 10.5 * k)} "
           f"{f(x + 31.5 * k)} {f(y + 10.5 * k)}H{f(x + 34 * k)}",
           fill="none", stroke=glyph, stroke_width=f(7 * k))
    s.line((x + 16 * k, y + 22 * k), (x + 33 * k, y + 22 * k), stroke=glyph, stroke_width=f(6 * k))


def buttons():
    plain_button("training", 520, 64, "coral", "Training", 32, rx=20)
    plain_button("full_version", 520, 60, "teal", "Full Version", 30, rx=18)
    plain_button("record", 520, 60, "navy", "Record", 30, rx=18)
    plain_button("more_apps", 200, 70, "navy", "More Apps", 24, rx=18)
    plain_button("settings", 160, 70, "navy", "Settings", 24, rx=18)
    for name, kind, text in (("start_today", "coral", "Start Today"), ("main_menu", "navy", "Main Menu"),
                             ("tutorial", "navy", "Tutorial"), ("done", "teal", "Done"),
                             ("continue", "coral", "Continue"), ("too_hard", "coral", "Too Hard"),
                             ("just_right", "teal", "Just Right"), ("too_easy", "navy", "Too Easy"),
                             ("reset_everything", "red", "Reset Everything")):
        plain_button(name, 480, 84, kind, text, 30, rx=20)
    # share: social blue with the mark at the left
    s = Svg(480, 84)
    button(s, "fb", rx=20)
    f_mark(s, 22, 16, 48, square=WHITE, glyph="#1466d6")
    save("share_facebook", s)
    label("share_facebook", 0, "Share on Facebook", 28, WHITE)
    # the maker's page: a light button carrying the mark
    s = Svg(190, 70)
    button_outline(s, "fb", rx=18)
    f_mark(s, 95 - 22, 12, 44)
    save("facebook", s)
    for name, text in (("easy", "Easy"), ("normal", "Normal"), ("hard", "Hard")):
        choice_button(name, 160, 60, text, 24, rx=18)
    for n in range(1, 9):
        choice_button(f"level_{n}", 60, 60, str(n), 28, rx=16)


def progress_bars():
    for n, frac in ((1, 0.0), (2, 1 / 3), (3, 2 / 3)):
        s = Svg(480, 44)
        s.rect(0, 1, 480, 43, 22, fill="#0f1831")
        s.rect(0, 0, 480, 42, 21, fill=s.grad([(0, "#1a2747"), (1, "#2c3e6b")]))
        inner_w = 480 - 8
        w = max(inner_w * frac, 30)
        fill = s.grad([(0, "#ff7a4a"), (1, "#e0501f")])
        s.rect(4, 4, w, 34, 17, fill=fill)
        if w > 60:
            s.rect(4 + 10, 7, w - 20, 9, 4.5, fill=WHITE, fill_opacity=0.22)
        # quarter ticks on the empty part of the track
        for k in (1, 2):
            x = 4 + inner_w * k / 3
            if x > 4 + w + 6:
                s.circle(x, 21, 3, fill="#4a5d8c")
        save(f"progress_bar_{n}", s)


# ---------------------------------------------------------------- exercise scenes

def side_scene(s, kind, H, floor_y, x0, x1, toe_x, pose="up", chest=None, anatomy=None,
               far=True, shadow_on=True, bench_x=None):
    """kind: pushup, bench or inner; returns the figure."""
    hand_dx = -0.085 if kind == "inner" else 0.0
    if kind == "bench":
        bw = 0.36 * H
        bx = bench_x if bench_x is not None else toe_x - 0.27 * H
        top = floor_y - 0.44 * H
        toe = (toe_x, top)
    else:
        toe = (toe_x, floor_y)
    if shadow_on:
        sx0 = toe_x if kind != "bench" else toe_x + 0.2 * H
        shadow(s, (sx0 + toe_x + 0.85 * H) / 2, floor_y, (toe_x + 0.85 * H - sx0) / 2, 0.025 * H)
    floor(s, floor_y, x0, x1)
    if kind == "bench":
        bench(s, bx, top, bw, floor_y, H)
    up_y = straight_shoulder_y(toe, H, hand_dx, floor_y)
    up = Side(toe, up_y, H, hand_dx=hand_dx, floor_y=floor_y)
    if pose == "up":
        p = up
    else:
        low = floor_y - (0.15 if kind == "inner" else 0.14) * H
        p = Side(toe, low, H, hand_dx=-0.11 if kind != "inner" else -0.13, floor_y=floor_y)
    draw_side(s, p, chest=chest, far=far, anatomy=anatomy)
    return p, up


def ghost(s, p):
    """Pale silhouette of the starting position behind a lowered figure."""
    draw_side(s, p, far=False, body="#dfe6f0", rim="#dfe6f0", shorts="#dfe6f0")


def small(name, kind):
    s = Svg(90, 70)
    card(s, rx=14)
    H = 78
    toe_x = 12 if kind != "bench" else 20
    if kind == "bench":
        H = 72
    p, _ = side_scene(s, kind, H, 58, 8, 82, toe_x, shadow_on=False, far=False,
                      bench_x=4 if kind == "bench" else None)
    if kind == "inner":
        c = (p.wrist[0] + 0.03 * H, 61)
        s.poly([(c[0], c[1] - 5), (c[0] + 5, c[1]), (c[0], c[1] + 5), (c[0] - 5, c[1])], fill=CORAL)
    save(name, s)


def motion_arrow(s, x, y0, y1, colour=TEAL):
    """Up-and-down arrow beside a figure."""
    s.line((x, y0 + 9), (x, y1 - 9), stroke=colour, stroke_width=4, stroke_linecap="round")
    for y, d in ((y0, 1), (y1, -1)):
        s.poly([(x, y), (x + 8, y + 11 * d), (x - 8, y + 11 * d)], fill=colour, stroke=colour,
               stroke_width=2, stroke_linejoin="round")


def large(name, kind):
    s = Svg(440, 260)
    card(s)
    H = 300 if kind != "bench" else 285
    toe_x = 52 if kind == "pushup" else (46 if kind == "inner" else 128)
    p, _ = side_scene(s, kind, H, 224, 26, 414, toe_x, bench_x=22 if kind == "bench" else None)
    hx = p.head[0] + 0.1 * H + 14
    if kind == "inner":
        # inset: the hands from above, forming the diamond
        cx, cy, r = 370, 66, 48
        diamond_inset(s, cx, cy, r)
        s.line((p.wrist[0] + 4, 210), (cx - r * 0.75, cy + r * 0.68), stroke=CARD_EDGE, stroke_width=3,
               stroke_dasharray="5 6", stroke_linecap="round")
    else:
        motion_arrow(s, min(hx, 410), p.head[1] - 22, p.head[1] + 52)
    save(name, s)


# ---------------------------------------------------------------- tutorial pictures

TW, TH = 480, 330
MUSCLES = dict(chest=CORAL, shoulder=CORAL_LIGHT, triceps=CORAL_LIGHT)


def tut_side(name, kind, pose, anatomy=None, extras=None):
    s = Svg(TW, TH)
    card(s)
    H = 360 if kind != "bench" else 330
    fy = 282
    toe_x = 62 if kind == "pushup" else (56 if kind == "inner" else 132)
    bench_x = 26 if kind == "bench" else None
    if pose == "down" and anatomy is None:
        # the starting position, pale, behind the lowered figure
        hand_dx = -0.085 if kind == "inner" else 0.0
        if kind == "bench":
            toe = (toe_x, fy - 0.44 * H)
        else:
            toe = (toe_x, fy)
        up = Side(toe, straight_shoulder_y(toe, H, hand_dx, fy), H, hand_dx=hand_dx, floor_y=fy)
        ghost(s, up)
    p, up = side_scene(s, kind, H, fy, 28, 452, toe_x, pose=pose,
                       chest=CORAL if (pose == "down" and anatomy is None) else None,
                       anatomy=anatomy, bench_x=bench_x)
    if extras:
        extras(s, p, up, H, fy)
    save(name, s)


def body_line(s, p, H, fy):
    """Dashed straight line along the back, from heel to head."""
    a = add(add(p.ankle, p.u, -0.06 * H), p.n, 0.085 * H)
    b = add(add(p.shoulder, p.u, 0.2 * H), p.n, 0.085 * H)
    dashed(s, a, b)


def hands_under_shoulders(s, p, H, fy):
    dashed(s, (p.shoulder[0], p.shoulder[1] - 0.13 * H), (p.shoulder[0], fy + 14), color=CORAL,
           dash="6 7")


def start_extras(s, p, up, H, fy):
    body_line(s, p, H, fy)
    hands_under_shoulders(s, p, H, fy)


def diamond_inset(s, cx, cy, r):
    """Round close-up of the hands from above, forming the diamond."""
    s.circle(cx, cy, r + 3, fill=CARD_EDGE)
    s.circle(cx, cy, r, fill="#f2f5fa")
    d = diamond_hands(s, cx, cy + r * 0.08, r * 0.92)
    s.poly(d, fill=CORAL, fill_opacity=0.5, stroke=CORAL, stroke_width=3, stroke_linejoin="round")


def inner_start_extras(s, p, up, H, fy):
    body_line(s, p, H, fy)
    # the hands under the middle of the chest
    dashed(s, (p.wrist[0], p.shoulder[1] - 0.06 * H), (p.wrist[0], fy + 14), color=CORAL, dash="6 7")
    diamond_inset(s, 104, 84, 56)


def inner_down_extras(s, p, up, H, fy):
    down_extras(s, p, up, H, fy)
    diamond_inset(s, 104, 84, 56)


def back_y(p, x, H):
    """Height of the top of the back of a side-view figure at x."""
    t = (x - p.hip[0]) / (p.shoulder[0] - p.hip[0])
    return lerp(p.hip, p.shoulder, t)[1] - 0.075 * H


def down_extras(s, p, up, H, fy):
    # lowering arrow from the starting back down to the lowered back
    x = p.shoulder[0] - 0.17 * H
    a = (x, back_y(up, x, H) - 0.01 * H)
    b = (x, back_y(p, x, H) - 0.025 * H)
    if b[1] - a[1] > 30:
        arrow(s, a, b, width=5, head=14)


def anat_extras(s, p, up, H, fy):
    dashed(s, (p.shoulder[0], p.shoulder[1] - 0.12 * H), (p.shoulder[0], fy + 14), dash="6 7")


def tut_top(name, kind, anatomy=None, pose="up"):
    s = Svg(TW, TH)
    card(s)
    H = 360
    cy = 166
    # exercise mat
    s.rect(26, 34, 428, 262, 24, fill="#e9eef6")
    p = Top(350 if kind != "bench" else 356, cy, H)
    if kind == "bench":
        # the bench under the feet
        s.rect(20, cy - 0.2 * H, 0.2 * H, 0.4 * H, 12, fill="#3a4d7a")
        s.rect(27, cy - 0.2 * H + 7, 0.2 * H - 14, 0.4 * H - 14, 8, fill="#566b9c")
    if kind in ("pushup", "bench"):
        half = (0.235 if kind == "pushup" else 0.25) * H
        wrists = [(p.sh[0][0] - 0.03 * H, cy - half), (p.sh[1][0] - 0.03 * H, cy + half)]
        # guide lines: the shoulder line across, and the shoulder width along the body
        dashed(s, (p.sh[0][0], 42), (p.sh[0][0], 290))
        for q in p.sh:
            dashed(s, (p.hip, q[1]), (446, q[1]), dash="3 8")
        draw_top(s, p, anatomy=anatomy)
        for i in (0, 1):
            top_arm(s, p, i, [wrists[i]])
            top_hand(s, p, i, wrists[i], 90, 0.17 * H)
        if anatomy:
            top_muscles(s, p, dict(shoulder=anatomy.get("shoulder")))
    else:
        raise ValueError(kind)
    save(name, s)


def inner_front(name, pose):
    """The inner-chest push-up from in front: arms closing in on the hands under the chest."""
    s = Svg(TW, TH)
    card(s)
    cx, fy = 240, 246
    H = 420 if pose == "up" else 460
    s.poly([(cx - 190, fy - 0.07 * H), (cx + 190, fy - 0.07 * H), (cx + 214, 304), (cx - 214, 304)],
           fill="#e6ecf4", stroke="#e6ecf4", stroke_width=16, stroke_linejoin="round")
    sy = fy - (0.36 if pose == "up" else 0.15) * H
    sh = [(cx - 0.15 * H, sy), (cx + 0.15 * H, sy)]
    wr = [(cx - 0.08 * H, fy - 0.005 * H), (cx + 0.08 * H, fy - 0.005 * H)]
    if pose == "up":
        arms = [[sh[0], wr[0]], [sh[1], wr[1]]]
    else:
        el = [(cx - 0.29 * H, fy - 0.2 * H), (cx + 0.29 * H, fy - 0.2 * H)]
        arms = [[sh[0], el[0], wr[0]], [sh[1], el[1], wr[1]]]
    # guide lines: shoulder width, and the middle of the chest down to the hands
    for q in sh:
        dashed(s, (q[0], 36), (q[0], 296), dash="3 8")
    dashed(s, (cx, 30), (cx, 300))
    chest = [(cx - 0.16 * H, sy - 0.02 * H), (cx + 0.16 * H, sy - 0.02 * H),
             (cx + 0.09 * H, sy + 0.1 * H), (cx - 0.09 * H, sy + 0.1 * H)]
    s.poly(chest, fill=NAVY, stroke=NAVY, stroke_width=0.06 * H, stroke_linejoin="round")
    for a in arms:
        s.stroke(a, 0.095 * H, SKIN_OUT)
        s.stroke(a, 0.075 * H, NAVY)
    s.circle(cx, sy - 0.02 * H, 0.082 * H, fill=SKIN_OUT)
    s.circle(cx, sy - 0.02 * H, 0.072 * H, fill=NAVY)
    d = diamond_hands(s, cx, fy + 0.035 * H, 0.2 * H, squash=0.72)
    s.poly(d, fill=CORAL, fill_opacity=0.5, stroke=CORAL, stroke_width=4, stroke_linejoin="round")
    if pose == "down":
        for k in (-1, 1):
            e = el[0 if k < 0 else 1]
            arrow(s, add(e, (k * 0.05 * H, -0.02 * H)), add(e, (k * 0.12 * H, -0.05 * H)), width=4, head=11)
    save(name, s)


def torso_front(name, inner=False):
    """Upright chest and arms from the front with the muscles highlighted."""
    s = Svg(TW, TH)
    card(s)
    cx = 240
    t = 5
    o = NAVY
    fill = WHITE
    # arms hanging a little out from the body
    arms = [[(cx - 118, 112), (cx - 140, 200), (cx - 146, 290)], [(cx + 118, 112), (cx + 140, 200), (cx + 146, 290)]]
    for arm in arms:
        s.stroke(arm, 50 + 2 * t, o)
        s.stroke(arm, 50, fill)
    torso = (f"M{cx - 112} 96 Q{cx} 80 {cx + 112} 96 Q{cx + 128} 104 {cx + 120} 140 "
             f"L{cx + 96} 240 L{cx + 92} 300 L{cx - 92} 300 L{cx - 96} 240 L{cx - 120} 140 "
             f"Q{cx - 128} 104 {cx - 112} 96 Z")
    s.path(torso, fill=fill, stroke=o, stroke_width=t, stroke_linejoin="round")
    # neck and head
    s.rect(cx - 22, 50, 44, 44, 10, fill=fill, stroke=o, stroke_width=t)
    s.rect(cx - 19.5, 82, 39, 16, 0, fill=fill)
    s.circle(cx, 44, 32, fill=fill, stroke=o, stroke_width=t)
    # shoulders (front deltoids)
    for k in (-1, 1):
        s.path(f"M{cx + k * 96} 104 Q{cx + k * 132} 100 {cx + k * 138} 132 Q{cx + k * 140} 160 {cx + k * 126} 170 "
               f"Q{cx + k * 116} 136 {cx + k * 96} 104 Z", fill=CORAL_LIGHT)
        # triceps along the outer upper arm
        s.stroke([(cx + k * 150, 170), (cx + k * 156, 222)], 14, CORAL_LIGHT)
        # chest
        if inner:
            # strongest at the middle of the chest
            g = s.grad([(0, "#d93f12"), (0.45, CORAL), (1, "#ff9a75")], x1=0.5 - 0.5 * k, y1=0,
                       x2=0.5 + 0.5 * k, y2=0)
        else:
            g = CORAL
        s.path(f"M{cx + k * 6} 106 Q{cx + k * 60} 96 {cx + k * 108} 112 Q{cx + k * 104} 150 {cx + k * 92} 166 "
               f"Q{cx + k * 50} 196 {cx + k * 6} 176 Z", fill=g)
        # lines of the abdomen
        for y in (214, 246):
            s.line((cx + k * 8, y), (cx + k * 40, y - 2), stroke="#d5deea", stroke_width=4, stroke_linecap="round")
    s.line((cx, 200), (cx, 286), stroke="#d5deea", stroke_width=4, stroke_linecap="round")
    if inner:
        # squeeze towards the middle of the chest
        for k in (-1, 1):
            arrow(s, (cx + k * 200, 150), (cx + k * 168, 150), width=5, head=13)
    save(name, s)


def side_bust(name):
    """Chest and arm from the side, the arm bent as at the bottom of the push-up."""
    s = Svg(TW, TH)
    card(s)
    o, t, fill = NAVY, 5, WHITE
    s.add('<g transform="translate(-54 0)">')
    # far arm, behind the body
    s.stroke([(254, 128), (246, 214), (344, 206)], 40 + 2 * t, NAVY_FAR)
    s.stroke([(254, 128), (246, 214), (344, 206)], 40, "#dfe6f0")
    s.rect(222, 70, 40, 40, 10, fill=fill, stroke=o, stroke_width=t)
    s.path("M214 96 Q196 150 200 200 Q204 250 214 302 L290 302 Q288 262 296 232 "
           "Q318 190 316 150 Q312 116 272 100 Z", fill=fill, stroke=o, stroke_width=t,
           stroke_linejoin="round")
    s.path("M218 100 Q242 90 268 100 L268 112 L218 112 Z", fill=fill)
    s.circle(244, 52, 32, fill=fill, stroke=o, stroke_width=t)
    # chest
    s.path("M262 112 Q306 118 314 150 Q314 186 296 198 Q274 200 256 186 Z", fill=CORAL)
    # near arm: upper arm down the side, forearm forward
    arm = [(236, 128), (220, 222), (330, 214)]
    s.stroke(arm, 46 + 2 * t, o)
    s.stroke([(330, 214), (356, 212)], 40 + 2 * t, o)
    s.stroke(arm, 46, fill)
    s.stroke([(330, 214), (356, 212)], 40, fill)
    s.line((344, 198), (344, 226), stroke="#d5deea", stroke_width=3, stroke_linecap="round")
    # triceps on the back of the upper arm, the shoulder's front on top
    s.stroke([(218, 150), (206, 200)], 15, "#ff9a78")
    s.ellipse(0, 0, 24, 17, fill=CORAL_LIGHT, transform="translate(246 132) rotate(-60)")
    # the push
    arrow(s, (392, 212), (446, 212), width=5, head=14)
    s.add('</g>')
    save(name, s)


def tutorials():
    A = MUSCLES
    tut_side("pushup_tutorial_1", "pushup", "up", extras=start_extras)
    tut_side("pushup_tutorial_2", "pushup", "down", extras=down_extras)
    tut_top("pushup_tutorial_3", "pushup", anatomy=dict(chest=CORAL, shoulder=CORAL_LIGHT))
    tut_side("pushup_tutorial_4", "pushup", "up", anatomy=A, extras=anat_extras)
    tut_side("benchpushup_tutorial_1", "bench", "up", extras=start_extras)
    tut_side("benchpushup_tutorial_2", "bench", "down", extras=down_extras)
    tut_top("benchpushup_tutorial_3", "bench", anatomy=dict(chest=CORAL_LIGHT,
                                                             shoulder=CORAL_LIGHT, upper=CORAL))
    tut_side("benchpushup_tutorial_4", "bench", "up", anatomy=A, extras=anat_extras)
    tut_side("innerchest_tutorial_1", "inner", "up", extras=inner_start_extras)
    inner_front("innerchest_tutorial_2", "up")
    tut_side("innerchest_tutorial_3", "inner", "down", extras=inner_down_extras)
    inner_front("innerchest_tutorial_4", "down")
    torso_front("innerchest_tutorial_5", inner=True)
    side_bust("innerchest_tutorial_6")


# ---------------------------------------------------------------- icon and house adverts

def icon():
    s = Svg(300, 300)
    s.rect(4, 8, 292, 290, 66, fill="#0f1831")
    s.rect(4, 4, 292, 290, 66, fill=s.grad([(0, "#33497f"), (1, "#16213f")]))
    icon_art(s)
    save("icon", s)


def icon_maskable():
    """The icon for launchers that cut their own shape (Android's adaptive icons, an iPhone's
    home screen): the navy ground to every edge, the sun, push-up and stars inside the middle
    circle of 80 % of the width that every such shape keeps."""
    size = 512
    s = Svg(size, size)
    s.rect(0, 0, size, size, fill=s.grad([(0, "#33497f"), (1, "#16213f")]))
    # The art spans about 136 units around the sun's centre (150, 138): scaled to 0.38 of the
    # size from the centre, inside the 0.40 that is kept.
    k = 0.38 * size / 136
    s.group(f"translate({f(size / 2 - 150 * k)} {f(size / 2 - 146 * k)}) scale({f(k)})",
            lambda: icon_art(s))
    os.makedirs(os.path.join(ROOT, "icons"), exist_ok=True)
    with open(os.path.join(ROOT, "icons", "icon-maskable.svg"), "w") as fh:
        fh.write(s.text())


def icon_art(s):
    s.circle(150, 138, 96, fill=s.grad([(0, "#ff8a5c"), (1, "#f0561f")]))
    s.circle(150, 138, 112, fill="none", stroke="#ff6b3d", stroke_width=3, stroke_opacity=0.35)
    H = 214
    fy = 214
    toe = (60, fy)
    p = Side(toe, straight_shoulder_y(toe, H), H)
    s.line((44, fy + 2), (256, fy + 2), stroke=WHITE, stroke_width=8, stroke_linecap="round")
    draw_side(s, p, body=WHITE, far_col="#c9d3e6", rim="#ff6b3d", shorts=TEAL)
    # three stars for the three daily sets
    for i, x in enumerate((110, 150, 190)):
        star(s, x, 254, 11, CORAL if i < 3 else "#4a5d8c")


def star(s, cx, cy, r, colour):
    import math
    pts_ = []
    for k in range(10):
        a = math.radians(-90 + k * 36)
        rr = r if k % 2 == 0 else r * 0.45
        pts_.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    s.poly(pts_, fill=colour, stroke=colour, stroke_width=1.5, stroke_linejoin="round")


def mini_figure(s, x, y, H, body=WHITE, rim=NAVY, far_col="#c9d3e6"):
    """A small push-up figure standing on (x, y) with its toes."""
    p = Side((x, y), straight_shoulder_y((x, y), H), H)
    draw_side(s, p, body=body, far_col=far_col, rim=rim, shorts=TEAL)
    return p


def no_ads(s, cx, cy, r, colour=WHITE):
    """A small advert panel struck through: no adverts."""
    s.rect(cx - r * 0.62, cy - r * 0.42, r * 1.24, r * 0.84, r * 0.16, fill="none", stroke=colour, stroke_width=r * 0.13)
    s.line((cx - r * 0.34, cy - r * 0.05), (cx + r * 0.34, cy - r * 0.05), stroke=colour, stroke_width=r * 0.1, stroke_linecap="round")
    s.line((cx - r * 0.34, cy + r * 0.17), (cx + r * 0.1, cy + r * 0.17), stroke=colour, stroke_width=r * 0.1, stroke_linecap="round")
    s.circle(cx, cy, r, fill="none", stroke=CORAL, stroke_width=r * 0.16)
    s.line((cx - r * 0.7, cy + r * 0.7), (cx + r * 0.7, cy - r * 0.7), stroke=CORAL, stroke_width=r * 0.16)


def house_banner():
    s = Svg(600, 100)
    s.rect(0, 2, 600, 98, 22, fill="#0f1831")
    s.rect(0, 0, 600, 97, 22, fill=s.grad([(0, "#31467a"), (1, "#1d2b4f")]))
    s.rect(12, 3, 576, 30, 15, fill=WHITE, fill_opacity=0.04)
    # left: the coaching figure on a coral disc
    s.circle(52, 48, 36, fill=s.grad([(0, "#ff8a5c"), (1, "#f0561f")]))
    s.line((22, 70), (84, 70), stroke=WHITE, stroke_width=3, stroke_linecap="round")
    mini_figure(s, 24, 69, 62, rim="#f0561f")
    # right: no adverts
    no_ads(s, 548, 48, 30)
    save("house_banner", s)
    label("house_banner", 0, "Get the Full Version - no ads", 24, WHITE)


def house_interstitial():
    s = Svg(560, 800)
    s.rect(0, 4, 560, 796, 34, fill="#0f1831")
    s.rect(0, 0, 560, 794, 34, fill=s.grad([(0, "#33497f"), (1, "#141e3a")]))
    # hero: figure on a coral disc
    s.circle(280, 200, 150, fill="none", stroke=CORAL, stroke_width=4, stroke_opacity=0.3)
    s.circle(280, 200, 128, fill=s.grad([(0, "#ff8a5c"), (1, "#f0561f")]))
    H = 276
    fy = 282
    s.line((120, fy + 3), (440, fy + 3), stroke=WHITE, stroke_width=9, stroke_linecap="round")
    mini_figure(s, 162, fy, H, rim="#f0561f")
    # ribbon behind the title label (drawn at the centre, y 400)
    s.rect(-0, 362, 560, 76, 0, fill=s.grad([(0, COLOURS["coral"][0]), (1, COLOURS["coral"][1])]))
    s.rect(0, 362, 560, 6, 0, fill=WHITE, fill_opacity=0.15)
    # the three exercises, each on a tile
    for i, kind in enumerate(("pushup", "bench", "inner")):
        x = 40 + i * 166
        s.rect(x, 478, 148, 116, 20, fill=WHITE)
        sub_svg = s
        Hh = 118 if kind != "bench" else 110
        toe_x = x + 14 if kind != "bench" else x + 34
        p, _ = side_scene(sub_svg, kind, Hh, 572, x + 12, x + 136, toe_x, shadow_on=False, far=False,
                          bench_x=x + 8 if kind == "bench" else None)
        if kind == "inner":
            c = (p.wrist[0] + 4, 577)
            s.poly([(c[0], c[1] - 7), (c[0] + 7, c[1]), (c[0], c[1] + 7), (c[0] - 7, c[1])], fill=CORAL)
    # 8 levels: a row of level dots climbing, then stars and no adverts
    for k in range(8):
        h = 10 + k * 6
        s.rect(118 + k * 24, 690 - h, 16, h, 5, fill=TEAL if k < 7 else CORAL)
    no_ads(s, 438, 664, 34)
    for i in range(5):
        star(s, 200 + i * 40, 740, 14, "#ffc857")
    save("house_interstitial", s)
    label("house_interstitial", 0, "Vantor Chest Workout Full Version", 24, WHITE)


def write_labels():
    with open(os.path.join(ROOT, "labels.tsv"), "w") as fh:
        fh.write("# Button labels drawn over the images, centred, in DejaVu Sans Bold.\n")
        fh.write("# name\tframe\tlabel\tpixel size\tcolour\n")
        for name, frame, text, size, colour in LABELS:
            fh.write(f"{name}\t{frame}\t{text}\t{size}\t{colour}\n")


if __name__ == "__main__":
    icon()
    icon_maskable()
    buttons()
    progress_bars()
    for kind, name in (("pushup", "pushup"), ("bench", "benchpushup"), ("inner", "innerchest")):
        small(name + "_small", kind)
        large(name + "_large", kind)
    tutorials()
    house_banner()
    house_interstitial()
    write_labels()
