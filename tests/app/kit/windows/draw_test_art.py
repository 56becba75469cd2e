#!/usr/bin/env python3
"""Draws the window kit tests' bitmaps from simple shapes and prints them as resource
script BITMAP blocks (text rows), to paste into KitTestArt.cpp."""

# One byte per pixel: '.' is the mask colour of tool bar strips.
COLOURS = {'.': 0xC0C0C0, 'k': 0x000000, 'y': 0xF0C83C, 'b': 0x2E6FD1, 'g': 0x3DA35A,
           'o': 0xE8873A, 'w': 0xFFFFFF, 'r': 0xC8322D, 'p': 0x8A4FC4}


def canvas(w, h):
    return [['.'] * w for _ in range(h)]


def rect(c, x0, y0, x1, y1, ch):
    for y in range(y0, y1):
        for x in range(x0, x1):
            c[y][x] = ch


def folder(c, ox):  # open
    rect(c, ox + 1, 3, ox + 7, 5, 'y')
    rect(c, ox + 1, 5, ox + 15, 13, 'y')
    rect(c, ox + 1, 12, ox + 15, 13, 'k')


def disk(c, ox):  # save
    rect(c, ox + 2, 2, ox + 14, 14, 'b')
    rect(c, ox + 4, 2, ox + 12, 6, 'w')
    rect(c, ox + 5, 9, ox + 11, 14, 'k')


def play(c, ox):  # a triangle
    for y in range(2, 13):
        half = 7 - abs(y - 7)
        rect(c, ox + 4, y, ox + 4 + half + 1, y + 1, 'g')


def square(c, ox, ch):  # a filled square with a dark outline
    rect(c, ox + 3, 3, ox + 13, 12, 'k')
    rect(c, ox + 4, 4, ox + 12, 11, ch)


def block(bitmap_id, c):
    used = sorted({ch for row in c for ch in row})
    lines = ['BITMAP %d %d %d' % (bitmap_id, len(c[0]), len(c))]
    lines += ['COLOR "%s" 0x%06X' % (ch, COLOURS[ch]) for ch in used]
    lines += ['ROW "%s"' % ''.join(row) for row in c]
    lines.append('END')
    return '\n'.join(lines)


def main():
    strip = canvas(48, 15)  # tool bar 400: open, save, play
    folder(strip, 0)
    disk(strip, 16)
    play(strip, 32)
    print(block(400, strip))
    extra = canvas(16, 15)  # tool bar 401: one more command
    square(extra, 0, 'o')
    print(block(401, extra))
    # A button bar's four images of one button: normal, hover, disabled, checked.
    for bid, ch in ((410, 'b'), (411, 'o'), (412, 'w'), (413, 'r')):
        img = canvas(24, 20)
        rect(img, 4, 3, 20, 17, 'k')
        rect(img, 5, 4, 19, 16, ch)
        print(block(bid, img))


if __name__ == '__main__':
    main()
