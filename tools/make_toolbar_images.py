#!/usr/bin/env python3
"""Draws the toolbar pictures: res/images/toolbars/<id>.png (one 16 x 15 image per command of
res/toolbars.txt, side by side) and the undo and redo button bitmaps res/bitmaps/IDB_UNDO?.png
and IDB_REDO?.png (33 x 22: a 22-pixel button and an 11-pixel arrow part).

Everything is drawn in the 16-colour palette. Face, shadow, highlight and text use exactly
light grey (192), dark grey (128), white and black, which the program maps to the desktop's
button colours when it loads the pictures."""
import os
import struct
import sys
import zlib

K, D, L, W = (0, 0, 0), (128, 128, 128), (192, 192, 192), (255, 255, 255)
RED, DRED, GRN, DGRN = (255, 0, 0), (128, 0, 0), (0, 255, 0), (0, 128, 0)
BLU, DBLU, YEL, DYEL = (0, 0, 255), (0, 0, 128), (255, 255, 0), (128, 128, 0)
CYN, DCYN, MAG, DMAG = (0, 255, 255), (0, 128, 128), (255, 0, 255), (128, 0, 128)

# A 3 x 5 font for the letters that mark commands without a picture of their own.
FONT = {
    'A': '010101111101101', 'B': '110101110101110', 'C': '011100100100011', 'D': '110101101101110',
    'E': '111100110100111', 'F': '111100110100100', 'G': '011100101101011', 'H': '101101111101101',
    'I': '111010010010111', 'J': '001001001101010', 'K': '101101110101101', 'L': '100100100100111',
    'M': '101111111101101', 'N': '110101101101101', 'O': '010101101101010', 'P': '110101110100100',
    'Q': '010101101110011', 'R': '110101110101101', 'S': '011100010001110', 'T': '111010010010010',
    'U': '101101101101111', 'V': '101101101101010', 'W': '101101111111101', 'X': '101101010101101',
    'Y': '101101010010010', 'Z': '111001010100111', '?': '110001010000010',
}


class Canvas:
    def __init__(self, w, h, fill=L):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def put(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def frame(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def text(self, x, y, s, c):
        for ch in s:
            bits = FONT.get(ch.upper(), FONT['?'])
            for i, b in enumerate(bits):
                if b == '1':
                    self.put(x + i % 3, y + i // 3, c)
            x += 4

    def blit(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                self.put(ox + x, oy + y, other.px[y][x])


def page(c, x=3, y=1):
    c.rect(x, y, x + 8, y + 12, W)
    c.frame(x, y, x + 8, y + 12, K)
    c.put(x + 8, y, L); c.put(x + 7, y, K); c.put(x + 8, y + 1, K)


def arrow(c, right, colour):
    # A curved arrow: an arc with its head at the end, pointing left (undo) or right (redo).
    pts = [(3, 9), (3, 8), (4, 7), (5, 6), (6, 6), (7, 6), (8, 6), (9, 6), (10, 7), (11, 8), (11, 9), (11, 10)]
    for (x, y) in pts:
        for dy in (0, 1):
            xx = 14 - x if right else x
            c.put(xx, y + dy, colour)
    head = [(1, 9), (2, 9), (3, 9), (4, 9), (5, 9), (2, 10), (3, 10), (4, 10), (3, 11)]
    for (x, y) in head:
        c.put(14 - x if right else x, y + 1, colour)


def draw_command(cid, letters):
    c = Canvas(16, 15)
    if cid == 57600:  # New: a blank page
        page(c)
    elif cid == 57601:  # Open: a yellow folder
        c.rect(1, 5, 13, 12, DYEL); c.frame(1, 5, 13, 12, K)
        c.rect(2, 3, 6, 4, DYEL); c.frame(2, 3, 6, 5, K)
        c.rect(3, 7, 14, 12, YEL); c.frame(3, 7, 14, 12, K)
    elif cid == 57603:  # Save: a disk
        c.rect(1, 1, 13, 13, DBLU); c.frame(1, 1, 13, 13, K)
        c.rect(4, 1, 10, 5, W); c.frame(4, 1, 10, 5, K)
        c.rect(4, 9, 10, 13, D); c.rect(5, 10, 6, 12, K)
    elif cid in (57643, 57644):  # Undo, Redo
        arrow(c, cid == 57644, DBLU if cid == 57643 else DGRN)
    elif cid == 57635:  # Cut: scissors
        for i in range(6):
            c.put(4 + i, 1 + i, K); c.put(10 - i, 1 + i, K)
        c.frame(2, 8, 5, 11, DBLU); c.frame(9, 8, 12, 11, DBLU)
    elif cid == 57634:  # Copy: two pages
        c.rect(1, 1, 8, 9, W); c.frame(1, 1, 8, 9, K)
        c.rect(5, 4, 13, 13, W); c.frame(5, 4, 13, 13, K)
    elif cid == 57637:  # Paste: a clipboard and a page
        c.rect(1, 2, 10, 13, DYEL); c.frame(1, 2, 10, 13, K); c.rect(4, 1, 7, 3, D)
        c.rect(6, 6, 13, 13, W); c.frame(6, 6, 13, 13, K)
    elif cid == 57632:  # Delete: a red cross
        for i in range(9):
            c.put(3 + i, 3 + i, RED); c.put(4 + i, 3 + i, RED)
            c.put(11 - i, 3 + i, RED); c.put(12 - i, 3 + i, RED)
    elif cid in (40005, 40006):  # Zoom in and out: a lens with + or -
        c.frame(2, 2, 9, 9, K); c.rect(3, 3, 8, 8, W)
        c.rect(4, 5, 7, 6, K)
        if cid == 40005:
            c.rect(5, 4, 6, 7, K)
        for i in range(4):
            c.rect(9 + i, 9 + i, 10 + i, 10 + i, DMAG)
    elif cid in (57669,):  # Context help: an arrow and a question mark
        for i in range(8):
            c.rect(1, 1 + i, 1 + i // 2, 1 + i, K)
        c.text(10, 4, '?', DBLU)
    else:
        # Every other command: a coloured tile with the first letters of its name.
        colours = [DBLU, DGRN, DRED, DCYN, DMAG, DYEL, BLU, D]
        tile = colours[cid % len(colours)]
        c.rect(1, 1, 14, 13, tile)
        c.frame(1, 1, 14, 13, K)
        c.rect(2, 2, 13, 2, W if tile != D else L)
        c.text(2 + (3 - len(letters[:3])) * 2, 5, letters[:3], W)
    return c


def write_png(path, canvas):
    raw = b''.join(b'\x00' + bytes(v for p in row for v in p) for row in canvas.px)

    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    data = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', canvas.w, canvas.h, 8, 2, 0, 0, 0))
    data += chunk(b'IDAT', zlib.compress(raw, 9)) + chunk(b'IEND', b'')
    with open(path, 'wb') as f:
        f.write(data)


def read_table(path):
    table = []
    for line in open(path):
        line = line.split('#', 1)[0].split()
        if line:
            table.append((int(line[0]), int(line[1]), int(line[2]), [int(v) for v in line[3:]]))
    return table


def read_names(path):
    names = {}
    for line in open(path, encoding='utf-8'):
        parts = line.split(' ', 1)
        if len(parts) == 2 and parts[0].isdigit():
            text = parts[1].strip().strip('"')
            short = text.split('\\n')[-1]
            names[int(parts[0])] = ''.join(w[0] for w in short.split() if w[:1].isalpha()) or short[:2]
    return names


def undo_bitmap(redo, state):
    c = Canvas(33, 22)
    pressed = state == 'D'
    disabled = state == 'X'
    dropped = state == 'F'
    # The button part and the arrow part, each with a raised (or, pressed, sunken) edge.
    for (x0, x1, sunken) in ((0, 21, pressed), (22, 32, dropped)):
        tl, br = (D, W) if sunken else (W, K)
        c.frame(x0, 0, x1, 21, br)
        for x in range(x0, x1):
            c.put(x, 0, tl)
        for y in range(0, 21):
            c.put(x0, y, tl)
        if not sunken:
            for x in range(x0 + 1, x1):
                c.put(x, 20, D)
            for y in range(1, 21):
                c.put(x1 - 1, y, D)
    shift = 1 if pressed else 0
    glyph = Canvas(16, 15)
    arrow(glyph, redo, D if disabled else (DGRN if redo else DBLU))
    c.blit(glyph, 3 + shift, 3 + shift)
    ds = 1 if dropped else 0
    tri = D if disabled else K
    for i in range(3):
        for x in range(25 + i + ds, 30 - i + ds):
            c.put(x, 10 + i + ds, tri)
    if disabled:
        for i in range(3):
            for x in range(26 + i, 31 - i):
                c.put(x, 11 + i, W)
    return c


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    names = read_names(os.path.join(root, 'res', 'strings.txt'))
    for (rid, w, h, ids) in read_table(os.path.join(root, 'res', 'toolbars.txt')):
        commands = [i for i in ids if i != 0]
        strip = Canvas(w * len(commands), h)
        for k, cid in enumerate(commands):
            strip.blit(draw_command(cid, names.get(cid, str(cid % 100))), k * w, 0)
        write_png(os.path.join(root, 'res', 'images', 'toolbars', '%d.png' % rid), strip)
    for base, redo in (('IDB_UNDO', False), ('IDB_REDO', True)):
        for state in 'UDFX':
            write_png(os.path.join(root, 'res', 'bitmaps', base + state + '.png'), undo_bitmap(redo, state))


if __name__ == '__main__':
    sys.exit(main())
