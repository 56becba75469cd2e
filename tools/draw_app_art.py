#!/usr/bin/env python3
"""Draws the bitmaps of the program vantaglide from simple shapes (our own art) and writes them
as resource script BITMAP blocks (text rows) to app/resources/art.vtrc, or to the file named by
the first argument. Run it again after changing a drawing; the output is the same every time.

Shapes are given in a unit square and drawn four times finer, then averaged (smooth edges),
and the colours of each bitmap are rounded until it has at most 90 of them, as a text row
names each pixel's colour with one printable character."""

import math
import os
import sys

# Colours as (red, green, blue). The panes' colour is the look set's 0xC9C0C0 (COLORREF,
# blue first), the mask colour of the menu image strips 0xC0C0C0.
PANE = (0xC0, 0xC0, 0xC9)
MASK = (0xC0, 0xC0, 0xC0)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
INK = (0x2A, 0x2E, 0x3A)
BLUE = (0x2E, 0x6F, 0xD1)
DEEP_BLUE = (0x1C, 0x3F, 0x86)
GREEN = (0x2F, 0xA5, 0x52)
RED = (0xCC, 0x32, 0x2D)
ORANGE = (0xEE, 0x8A, 0x2B)
YELLOW = (0xF2, 0xC6, 0x3C)
BROWN = (0x8B, 0x5A, 0x2B)
FILM = (0x3B, 0x3F, 0x4C)
SS = 4  # samples per pixel side


class Canvas:
    """An RGB picture drawn at SS times the final size."""

    def __init__(self, w, h, fill):
        self.w, self.h = w, h
        self.px = [[fill] * (w * SS) for _ in range(h * SS)]

    def shape(self, inside, colour, box=None):
        """Paints every sample whose centre (in final pixels) satisfies inside(x, y)."""
        x0, y0, x1, y1 = box or (0, 0, self.w, self.h)
        for sy in range(max(0, int(y0 * SS)), min(self.h * SS, int(math.ceil(y1 * SS)))):
            y = (sy + 0.5) / SS
            row = self.px[sy]
            for sx in range(max(0, int(x0 * SS)), min(self.w * SS, int(math.ceil(x1 * SS)))):
                if inside((sx + 0.5) / SS, y):
                    row[sx] = colour

    def pixels(self):
        out = []
        for y in range(self.h):
            row = []
            for x in range(self.w):
                r = g = b = 0
                for sy in range(y * SS, y * SS + SS):
                    for sx in range(x * SS, x * SS + SS):
                        c = self.px[sy][sx]
                        r, g, b = r + c[0], g + c[1], b + c[2]
                n = SS * SS
                row.append((int(r / n + 0.5), int(g / n + 0.5), int(b / n + 0.5)))
            out.append(row)
        return out


# --- shapes in a glyph box (ox, oy, size): unit coordinates u, v in 0..1 -------------------

class Glyph:
    def __init__(self, canvas, ox, oy, size):
        self.c, self.ox, self.oy, self.s = canvas, ox, oy, size

    def _uv(self, inside):
        return lambda x, y: inside((x - self.ox) / self.s, (y - self.oy) / self.s)

    def _box(self):
        return (self.ox, self.oy, self.ox + self.s, self.oy + self.s)

    def rect(self, u0, v0, u1, v1, colour):
        self.c.shape(self._uv(lambda u, v: u0 <= u < u1 and v0 <= v < v1), colour, self._box())

    def circle(self, cu, cv, r, colour, inner=0.0, a0=None, a1=None):
        def inside(u, v):
            d = math.hypot(u - cu, v - cv)
            if not (inner <= d <= r):
                return False
            if a0 is None:
                return True
            a = math.degrees(math.atan2(cv - v, u - cu)) % 360
            return (a0 <= a <= a1) if a0 <= a1 else (a >= a0 or a <= a1)
        self.c.shape(self._uv(inside), colour, self._box())

    def poly(self, points, colour):
        def inside(u, v):
            hit = False
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if (y0 > v) != (y1 > v) and u < x0 + (v - y0) * (x1 - x0) / (y1 - y0):
                    hit = not hit
            return hit
        self.c.shape(self._uv(inside), colour, self._box())

    def line(self, u0, v0, u1, v1, width, colour):
        dx, dy = u1 - u0, v1 - v0
        length = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        self.poly([(u0 + nx, v0 + ny), (u1 + nx, v1 + ny), (u1 - nx, v1 - ny), (u0 - nx, v0 - ny)], colour)

    def wave(self, u0, u1, vc, amp, width, colour, steps=24, calm=False):
        """A shaky line; calm draws it straight (the steady result)."""
        prev = None
        for i in range(steps + 1):
            u = u0 + (u1 - u0) * i / steps
            a = 0 if calm else amp * math.sin(i * 2.2) * (0.6 + 0.4 * math.cos(i * 0.7))
            p = (u, vc + a)
            if prev:
                self.line(prev[0], prev[1], p[0], p[1], width, colour)
                self.circle(p[0], p[1], width / 2, colour)
            prev = p


def lighter(c, f):
    return tuple(int(x + (255 - x) * f) for x in c)


def darker(c, f):
    return tuple(int(x * (1 - f)) for x in c)


def grey(c):
    y = int(0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2])
    return (y, y, y)


# --- the glyphs: each draws one command's picture in a glyph box -------------------------

def folder(g, tone):
    g.poly([(0.06, 0.22), (0.40, 0.22), (0.48, 0.32), (0.94, 0.32), (0.94, 0.84), (0.06, 0.84)], darker(tone(YELLOW), 0.45))
    g.poly([(0.10, 0.27), (0.38, 0.27), (0.46, 0.37), (0.90, 0.37), (0.90, 0.80), (0.10, 0.80)], tone(YELLOW))
    g.poly([(0.06, 0.84), (0.18, 0.46), (0.98, 0.46), (0.88, 0.84)], darker(tone(YELLOW), 0.45))
    g.poly([(0.11, 0.80), (0.21, 0.50), (0.92, 0.50), (0.84, 0.80)], lighter(tone(YELLOW), 0.35))


def film(g, tone, inner):
    g.rect(0.06, 0.18, 0.94, 0.82, tone(FILM))
    for i in range(5):
        u = 0.12 + i * 0.17
        g.rect(u, 0.22, u + 0.08, 0.29, tone(WHITE))
        g.rect(u, 0.71, u + 0.08, 0.78, tone(WHITE))
    g.rect(0.12, 0.33, 0.88, 0.67, tone(lighter(BLUE, 0.55)))
    inner(g)


def destination(g, tone):
    film(g, tone, lambda g: g.wave(0.18, 0.82, 0.50, 0.0, 0.09, tone(GREEN), calm=True))
    g.poly([(0.56, 0.36), (0.96, 0.58), (0.56, 0.80)], tone(ORANGE))


def source(g, tone):
    film(g, tone, lambda g: g.wave(0.18, 0.82, 0.50, 0.08, 0.08, tone(RED)))


def both(g, tone):
    g.rect(0.04, 0.14, 0.62, 0.62, tone(FILM))
    g.rect(0.10, 0.22, 0.56, 0.54, tone(lighter(BLUE, 0.55)))
    g.wave(0.14, 0.52, 0.38, 0.05, 0.07, tone(RED), steps=12)
    g.rect(0.38, 0.40, 0.96, 0.88, tone(FILM))
    g.rect(0.44, 0.48, 0.90, 0.80, tone(lighter(BLUE, 0.55)))
    g.wave(0.48, 0.86, 0.64, 0.0, 0.07, tone(GREEN), steps=12, calm=True)


def start(g, tone):
    g.circle(0.5, 0.5, 0.46, darker(tone(GREEN), 0.35))
    g.circle(0.5, 0.5, 0.40, tone(GREEN))
    g.poly([(0.38, 0.27), (0.74, 0.50), (0.38, 0.73)], tone(WHITE))


def stop(g, tone):
    g.circle(0.5, 0.5, 0.46, darker(tone(RED), 0.35))
    g.circle(0.5, 0.5, 0.40, tone(RED))
    g.rect(0.32, 0.32, 0.68, 0.68, tone(WHITE))


def exit_door(g, tone):
    g.rect(0.12, 0.08, 0.62, 0.92, darker(tone(BROWN), 0.3))
    g.rect(0.17, 0.13, 0.57, 0.92, tone(BROWN))
    g.circle(0.49, 0.54, 0.04, tone(YELLOW))
    g.rect(0.50, 0.44, 0.80, 0.58, tone(RED))
    g.poly([(0.76, 0.30), (0.98, 0.51), (0.76, 0.72)], tone(RED))


def round_badge(g, tone, colour):
    g.circle(0.5, 0.5, 0.46, darker(tone(colour), 0.35))
    g.circle(0.5, 0.5, 0.40, tone(colour))


def help_mark(g, tone):
    round_badge(g, tone, BLUE)
    g.circle(0.5, 0.39, 0.17, tone(WHITE), inner=0.08, a0=300, a1=180)
    g.rect(0.45, 0.49, 0.55, 0.62, tone(WHITE))
    g.circle(0.5, 0.74, 0.06, tone(WHITE))


def about_mark(g, tone):
    round_badge(g, tone, DEEP_BLUE)
    g.circle(0.5, 0.28, 0.07, tone(WHITE))
    g.rect(0.44, 0.40, 0.56, 0.76, tone(WHITE))


def gear(g, tone):
    teeth = []
    for i in range(16):
        a = math.radians(i * 22.5)
        r = 0.46 if i % 2 == 0 else 0.34
        for da in (-7, 7):
            b = a + math.radians(da)
            teeth.append((0.5 + r * math.cos(b), 0.5 + r * math.sin(b)))
    g.poly(teeth, darker(tone(INK), 0.0))
    g.circle(0.5, 0.5, 0.30, tone(lighter(INK, 0.45)))
    g.circle(0.5, 0.5, 0.13, tone(WHITE))


def magnifier(g, tone, plus):
    g.line(0.58, 0.58, 0.92, 0.92, 0.16, tone(BROWN))
    g.circle(0.40, 0.40, 0.34, tone(INK))
    g.circle(0.40, 0.40, 0.27, tone(lighter(BLUE, 0.75)))
    g.rect(0.24, 0.36, 0.56, 0.44, tone(INK))
    if plus:
        g.rect(0.36, 0.24, 0.44, 0.56, tone(INK))


def play(g, tone):
    g.poly([(0.24, 0.14), (0.84, 0.50), (0.24, 0.86)], tone(GREEN))


def pause(g, tone):
    g.rect(0.24, 0.16, 0.42, 0.84, tone(BLUE))
    g.rect(0.58, 0.16, 0.76, 0.84, tone(BLUE))


def to_begin(g, tone):
    g.rect(0.12, 0.18, 0.24, 0.82, tone(INK))
    g.poly([(0.54, 0.18), (0.24, 0.50), (0.54, 0.82)], tone(INK))
    g.poly([(0.88, 0.18), (0.56, 0.50), (0.88, 0.82)], tone(INK))


def to_end(g, tone):
    g.poly([(0.12, 0.18), (0.44, 0.50), (0.12, 0.82)], tone(INK))
    g.poly([(0.46, 0.18), (0.76, 0.50), (0.46, 0.82)], tone(INK))
    g.rect(0.76, 0.18, 0.88, 0.82, tone(INK))


def frame_back(g, tone):
    g.poly([(0.66, 0.18), (0.26, 0.50), (0.66, 0.82)], tone(INK))
    g.rect(0.70, 0.18, 0.82, 0.82, tone(INK))


def frame_forward(g, tone):
    g.rect(0.18, 0.18, 0.30, 0.82, tone(INK))
    g.poly([(0.34, 0.18), (0.74, 0.50), (0.34, 0.82)], tone(INK))


def clock(g, tone):
    g.circle(0.5, 0.5, 0.46, tone(INK))
    g.circle(0.5, 0.5, 0.38, tone(lighter(YELLOW, 0.6)))
    g.rect(0.46, 0.20, 0.54, 0.54, tone(INK))
    g.line(0.5, 0.5, 0.72, 0.62, 0.08, tone(INK))


def same(c):
    return c


# --- a tiny 5x7 capital font for the logo ----------------------------------------------

FONT = {
    'A': ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    'B': ["11110", "10001", "10001", "11110", "10001", "10001", "11110"],
    'D': ["11110", "10001", "10001", "10001", "10001", "10001", "11110"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'G': ["01111", "10000", "10000", "10011", "10001", "10001", "01111"],
    'I': ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'N': ["10001", "11001", "10101", "10011", "10001", "10001", "10001"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'Z': ["11111", "00001", "00010", "00100", "01000", "10000", "11111"],
    ' ': ["00000"] * 7,
}


def text(canvas, x, y, word, scale, colour, gap=1):
    for ch in word:
        rows = FONT[ch]
        for j, row in enumerate(rows):
            for i, bit in enumerate(row):
                if bit == '1':
                    px, py = x + i * scale, y + j * scale
                    canvas.shape(lambda u, v: True, colour, (px, py, px + scale, py + scale))
        x += (5 + gap) * scale
    return x


def text_width(word, scale, gap=1):
    return len(word) * (5 + gap) * scale - gap * scale


# --- whole bitmaps ----------------------------------------------------------------------

def background_tile():
    """142: the panes' and dialogs' tiled background, a faint diagonal weave; seamless."""
    c = Canvas(48, 48, PANE)
    c.shape(lambda x, y: (int(x) + int(y)) % 8 == 0, lighter(PANE, 0.10))
    c.shape(lambda x, y: (int(x) - int(y)) % 16 == 0, darker(PANE, 0.03))
    return c


def button_tile():
    """143: the dialog buttons' tiled background, light at the top and darker below."""
    c = Canvas(8, 24, PANE)
    for y in range(24):
        f = y / 23
        colour = tuple(int(a + (b - a) * f) for a, b in zip(lighter(PANE, 0.55), darker(PANE, 0.06)))
        c.shape(lambda u, v: True, colour, (0, y, 8, y + 1))
    return c


def hover_mark():
    """153: the mark a dialog button shows at its left while the mouse is over it."""
    c = Canvas(12, 12, lighter(PANE, 0.3))
    g = Glyph(c, 0, 0, 12)
    g.circle(0.5, 0.5, 0.42, ORANGE)
    g.poly([(0.38, 0.26), (0.70, 0.50), (0.38, 0.74)], WHITE)
    return c


def logo(w, h, subtitle):
    """144 (the button bar's and the about box's logo) and 173 (the about box's banner): a
    shaky line that comes out steady, and the name."""
    c = Canvas(w, h, PANE)
    top, bottom = lighter(PANE, 0.45), darker(PANE, 0.12)
    for y in range(h):
        f = y / max(1, h - 1)
        colour = tuple(int(a + (b - a) * f) for a, b in zip(top, bottom))
        c.shape(lambda u, v: True, colour, (0, y, w, y + 1))
    scale = 2 if h < 56 else 3
    name_w = text_width("VANTAGLIDE", scale)
    band = h * 0.30 if subtitle else h * 0.28
    g = Glyph(c, 0, 0, w)  # unit square over the width
    # The line across the picture: shaky on the left, calm on the right.
    for i in range(40):
        u0, u1 = i / 40, (i + 1) / 40
        shake = max(0.0, 1.0 - u0 * 1.8)
        v0 = band / w + shake * 0.018 * math.sin(i * 2.1) * (h / w) * 6
        v1 = band / w + max(0.0, 1.0 - u1 * 1.8) * 0.018 * math.sin((i + 1) * 2.1) * (h / w) * 6
        g.line(0.03 + u0 * 0.94, v0, 0.03 + u1 * 0.94, v1, 2.2 / w, BLUE if shake > 0 else GREEN)
    x = (w - name_w) // 2
    y = int(h * 0.46)
    text(c, x + 1, y + 1, "VANTAGLIDE", scale, WHITE)
    text(c, x, y, "VANTAGLIDE", scale, DEEP_BLUE)
    if subtitle:
        sw = text_width(subtitle, 1)
        text(c, (w - sw) // 2, y + 7 * scale + 4, subtitle, 1, INK)
    return c


def button_face(size, glyph, state, glyph_share=0.72):
    """A button image of one state: 'normal', 'hover', 'disabled', 'checked' (also pressed)."""
    face = {'normal': lighter(PANE, 0.25), 'hover': lighter(PANE, 0.60),
            'disabled': PANE, 'checked': darker(PANE, 0.12)}[state]
    rim = {'normal': darker(PANE, 0.25), 'hover': ORANGE,
           'disabled': darker(PANE, 0.12), 'checked': darker(PANE, 0.40)}[state]
    w, h = size
    c = Canvas(w, h, PANE)
    r = min(w, h) * 0.22
    def rounded(inset):
        def inside(x, y):
            x0, y0, x1, y1 = inset, inset, w - inset, h - inset
            cx = min(max(x, x0 + r), x1 - r)
            cy = min(max(y, y0 + r), y1 - r)
            return x0 <= x <= x1 and y0 <= y <= y1 and math.hypot(x - cx, y - cy) <= r
        return inside
    c.shape(rounded(0.5), rim)
    c.shape(rounded(1.5), face)
    tone = {'normal': same, 'hover': lambda col: lighter(col, 0.12),
            'disabled': lambda col: lighter(grey(col), 0.45), 'checked': lambda col: darker(col, 0.08)}[state]
    gs = min(w, h) * glyph_share
    shift = 1 if state == 'checked' else 0
    glyph(Glyph(c, (w - gs) / 2 + shift, (h - gs) / 2 + shift, gs), tone)
    return c


def strip(glyphs, w=16, h=15):
    """A menu image strip: one w x h image per command, on the mask colour."""
    c = Canvas(w * len(glyphs), h, MASK)
    for i, glyph in enumerate(glyphs):
        glyph(Glyph(c, i * w + (w - 14) / 2, (h - 14) / 2, 14), same)
    return c


def clock_bitmap():
    """227: the time code box's clock, on white (its transparent colour)."""
    c = Canvas(16, 16, WHITE)
    clock(Glyph(c, 1, 1, 14), same)
    return c


CHARS = ('.#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789'
         '+-*/=<>()[]{}!?$%&@^_~:;,|\'`')


def quantized(pixels, keep):
    """The pixels with their colours rounded until at most len(CHARS) remain; colours in keep
    (the mask and transparent colours) stay exact."""
    step = 1
    while True:
        def q(c):
            if c in keep:
                return c
            return tuple(min(255, (x + step // 2) // step * step) for x in c)
        out = [[q(c) for c in row] for row in pixels]
        if len({c for row in out for c in row}) <= len(CHARS):
            return out
        step *= 2


def block(bitmap_id, canvas, keep=()):
    px = quantized(canvas.pixels(), set(keep))
    counts = {}
    for row in px:
        for c in row:
            counts[c] = counts.get(c, 0) + 1
    # The most common colour is '.', the rest by frequency, so the rows read as pictures.
    colours = sorted(counts, key=lambda c: (-counts[c], c))
    name = {c: CHARS[i] for i, c in enumerate(colours)}
    lines = ['BITMAP %d %d %d' % (bitmap_id, canvas.w, canvas.h)]
    lines += ['COLOR "%s" 0x%02X%02X%02X' % (name[c], c[0], c[1], c[2]) for c in colours]
    lines += ['ROW "%s"' % ''.join(name[c] for c in row) for row in px]
    lines.append('END')
    return '\n'.join(lines)


def bitmaps():
    """(id, canvas, exact colours, what it is) of every bitmap of the program."""
    out = [
        (142, background_tile(), (), 'background tile of panes and dialogs'),
        (143, button_tile(), (), 'background tile of dialog buttons'),
        (144, logo(128, 48, None), (), 'logo of the main button bar and the about box'),
        (153, hover_mark(), (), 'hover mark of dialog buttons'),
        (173, logo(360, 64, "VIDEO STABILIZER"), (), 'banner of the about box'),
        (227, clock_bitmap(), (WHITE,), 'clock of the time code box (white is transparent)'),
    ]
    # Browse and Play buttons of the file settings form: normal (also pressed) and hover.
    for normal, hover, glyph in ((160, 162, folder), (164, 166, play)):
        out.append((normal, button_face((20, 18), glyph, 'normal'), (), 'form button, normal'))
        out.append((hover, button_face((20, 18), glyph, 'hover'), (), 'form button, hover'))
    # The main button bar: 32 x 32 images of 68 x 68 buttons.
    main = [(folder, {'normal': 130, 'hover': 132, 'disabled': 131}),
            (start, {'normal': 134, 'hover': 135, 'disabled': 133, 'checked': 136}),
            (stop, {'normal': 158, 'hover': 157, 'disabled': 156}),
            (exit_door, {'normal': 138, 'hover': 139}),
            (help_mark, {'normal': 140, 'hover': 141})]
    for glyph, states in main:
        for state, bid in states.items():
            out.append((bid, button_face((32, 32), glyph, state), (), 'main button bar, ' + state))
    # The play-control bar under the media pane: 20 x 20 images of 24 x 24 buttons.
    media = [(play, {'normal': 1065, 'hover': 1067, 'disabled': 232, 'checked': 1069}),
             (pause, {'normal': 1075, 'hover': 1071, 'disabled': 233, 'checked': 1073}),
             (to_begin, {'normal': 1081, 'hover': 1079, 'disabled': 234}),
             (frame_back, {'normal': 137, 'hover': 1085, 'disabled': 235}),
             (frame_forward, {'normal': 1083, 'hover': 1082, 'disabled': 231}),
             (to_end, {'normal': 1077, 'hover': 145, 'disabled': 230})]
    for glyph, states in media:
        for state, bid in states.items():
            out.append((bid, button_face((20, 20), glyph, state, 0.66), (), 'play-control bar, ' + state))
    # Menu image strips of the tool bar resources of the same ids (commands in commands.vtrc).
    out.append((128, strip([folder, destination, start, stop, exit_door, help_mark, about_mark, gear]), (MASK,),
                'menu images of the main menu'))
    out.append((178, strip([lambda g, t: magnifier(g, t, True), lambda g, t: magnifier(g, t, False)]), (MASK,),
                'menu images of the timeline'))
    out.append((1064, strip([play, pause, to_begin, frame_back, frame_forward, to_end, source, destination, both,
                             folder]), (MASK,), 'menu images of the media pane'))
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, '..', 'app', 'resources', 'art.vtrc')
    parts = ['# The program\'s bitmaps, drawn by tools/draw_app_art.py: do not edit, run the script.']
    for bid, canvas, keep, what in sorted(bitmaps(), key=lambda b: b[0]):
        parts.append('# %d: %s' % (bid, what))
        parts.append(block(bid, canvas, keep))
    with open(target, 'w', encoding='ascii') as f:
        f.write('\n'.join(parts) + '\n')


if __name__ == '__main__':
    main()
