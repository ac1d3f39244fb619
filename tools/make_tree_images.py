#!/usr/bin/env python3
"""Draws the scene tree's image strip: 23 pictures of 16 x 14 pixels side by side, magenta
(255, 0, 255) where the picture is transparent. Writes res/images/scene_tree.xpm.

Run from the project's top folder: python3 tools/make_tree_images.py
"""

W, H, COUNT = 16, 14, 23

PALETTE = {
    '.': '#FF00FF',  # transparent
    'k': '#000000', 'w': '#FFFFFF', 'g': '#808080', 'l': '#C0C0C0',
    'r': '#C00000', 'R': '#FF0000', 'y': '#FFFF00', 'Y': '#C0A000',
    'b': '#0000C0', 'B': '#4080FF', 'n': '#008000', 'N': '#40C040',
    'o': '#A05020', 'c': '#00C0C0', 's': '#804000',
}


class Icon:
    def __init__(self):
        self.px = [['.'] * W for _ in range(H)]

    def put(self, x, y, c):
        if 0 <= x < W and 0 <= y < H:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.put(x, y0, c)
            self.put(x, y1, c)
        for y in range(y0, y1 + 1):
            self.put(x0, y, c)
            self.put(x1, y, c)

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, c)

    def line(self, x0, y0, x1, y1, c):
        n = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(n + 1):
            self.put(round(x0 + (x1 - x0) * i / n), round(y0 + (y1 - y0) * i / n), c)

    def ellipse(self, cx, cy, rx, ry, c, filled=True):
        for y in range(H):
            for x in range(W):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                if (filled and d <= 1.0) or (not filled and 0.55 <= d <= 1.0):
                    self.put(x, y, c)

    def rows(self):
        return [''.join(r) for r in self.px]


def house(ic, x0=1, y0=2):
    # roof, walls, door, window
    for i in range(6):
        ic.line(x0 + 6 - i, y0 + i, x0 + 6 + i, y0 + i, 'r')
    ic.fill(x0 + 1, y0 + 6, x0 + 11, y0 + 11, 'l')
    ic.rect(x0 + 1, y0 + 6, x0 + 11, y0 + 11, 'k')
    ic.fill(x0 + 3, y0 + 8, x0 + 4, y0 + 11, 's')
    ic.fill(x0 + 7, y0 + 8, x0 + 9, y0 + 9, 'B')


def solids(ic):
    ic.fill(1, 6, 7, 12, 'b')
    ic.rect(1, 6, 7, 12, 'k')
    ic.ellipse(10.5, 5.5, 3.6, 3.6, 'R')
    ic.line(3, 2, 0, 5, 'n')
    ic.line(3, 2, 6, 5, 'n')
    ic.line(0, 5, 6, 5, 'n')


def link_mark(ic):
    # a small chain link, bottom right
    ic.fill(10, 9, 15, 13, 'w')
    ic.rect(10, 9, 15, 13, 'b')
    ic.line(11, 12, 14, 10, 'b')


def sound_mark(ic):
    # a loudspeaker, top right
    ic.fill(11, 0, 15, 5, 'w')
    ic.fill(11, 2, 12, 3, 'k')
    ic.line(13, 1, 13, 4, 'k')
    ic.line(14, 0, 14, 5, 'k')
    ic.put(15, 1, 'k')
    ic.put(15, 4, 'k')


def room_outline(ic):
    ic.rect(1, 2, 13, 11, 'k')
    ic.line(6, 2, 6, 6, 'k')
    ic.line(1, 7, 4, 7, 'k')


def wire_frame(ic):
    ic.rect(1, 5, 9, 12, 'g')
    ic.rect(5, 1, 13, 8, 'g')
    ic.line(1, 5, 5, 1, 'g')
    ic.line(9, 5, 13, 1, 'g')
    ic.line(1, 12, 5, 8, 'g')
    ic.line(9, 12, 13, 8, 'g')


def town(ic):
    ic.fill(0, 12, 15, 13, 'n')
    ic.fill(1, 6, 5, 11, 'l'); ic.rect(1, 6, 5, 11, 'k')
    ic.line(1, 6, 3, 4, 'r'); ic.line(3, 4, 5, 6, 'r')
    ic.fill(7, 2, 10, 11, 'Y'); ic.rect(7, 2, 10, 11, 'k')
    ic.fill(12, 7, 15, 11, 'l'); ic.rect(12, 7, 15, 11, 'k')
    ic.put(8, 4, 'B'); ic.put(9, 6, 'B'); ic.put(8, 8, 'B')


def camera(ic, body):
    ic.fill(1, 4, 10, 11, body)
    ic.rect(1, 4, 10, 11, 'k')
    ic.ellipse(3.5, 2.0, 1.8, 1.5, body)
    ic.ellipse(7.5, 2.0, 1.8, 1.5, body)
    ic.fill(11, 6, 12, 9, 'k')
    ic.line(13, 5, 15, 3, 'k')
    ic.line(13, 10, 15, 12, 'k')
    ic.line(15, 3, 15, 12, 'k')


def picture(ic):
    ic.fill(1, 1, 14, 12, 's')
    ic.fill(3, 3, 12, 10, 'B')
    ic.fill(3, 8, 12, 10, 'n')
    ic.line(3, 8, 6, 5, 'N'); ic.line(6, 5, 9, 8, 'N')
    ic.put(10, 4, 'y'); ic.put(11, 4, 'y')


def red_dot(ic):
    ic.ellipse(7.5, 6.5, 4.0, 4.0, 'R')


def braces(ic):
    for x0, d in ((2, 1), (13, -1)):
        ic.line(x0 + d * 2, 1, x0 + d, 2, 'k')
        ic.line(x0 + d, 2, x0 + d, 5, 'k')
        ic.put(x0, 6, 'k')
        ic.line(x0 + d, 7, x0 + d, 10, 'k')
        ic.line(x0 + d, 11, x0 + d * 2, 12, 'k')


def discs(ic):
    for y in (9, 6, 3):
        ic.ellipse(7.5, y + 1, 6.0, 2.0, 'c')
        ic.ellipse(7.5, y + 1, 6.0, 2.0, 'k', filled=False)


def smile(ic):
    ic.ellipse(7.5, 6.5, 6.4, 6.4, 'y')
    ic.ellipse(7.5, 6.5, 6.4, 6.4, 'k', filled=False)
    ic.put(5, 4, 'k'); ic.put(10, 4, 'k')
    ic.line(4, 8, 6, 10, 'k'); ic.line(7, 10, 8, 10, 'k'); ic.line(9, 10, 11, 8, 'k')


def oval(ic):
    ic.ellipse(7.5, 6.5, 6.5, 4.0, 'k')


def junction(ic):
    ic.line(7, 7, 7, 0, 'k')
    ic.line(7, 7, 1, 13, 'k')
    ic.line(7, 7, 14, 13, 'k')
    ic.fill(6, 6, 8, 8, 'r')


def make():
    icons = []

    def add(*painters):
        ic = Icon()
        for p in painters:
            p(ic)
        icons.append(ic)

    add(town)
    add(room_outline)
    add(wire_frame)
    add(house)
    add(solids)
    add(house, link_mark)
    add(solids, link_mark)
    add(house, sound_mark)
    add(solids, sound_mark)
    add(house, link_mark, sound_mark)
    add(solids, link_mark, sound_mark)
    add(lambda ic: camera(ic, 'g'))
    add(lambda ic: camera(ic, 'R'))
    add(picture)
    add(picture, link_mark)
    add(picture, sound_mark)
    add(picture, link_mark, sound_mark)
    add(red_dot)
    add(braces)
    add(discs)
    add(smile)
    add(oval)
    add(junction)
    assert len(icons) == COUNT
    return icons


def main():
    icons = make()
    rows = [''.join(ic.rows()[y] for ic in icons) for y in range(H)]
    used = sorted({c for r in rows for c in r})
    out = ['/* XPM */', 'static const char* scene_tree[] = {',
           '"%d %d %d 1",' % (W * COUNT, H, len(used))]
    out += ['"%s c %s",' % (c, PALETTE[c]) for c in used]
    out += ['"%s"%s' % (r, ',' if i + 1 < len(rows) else '') for i, r in enumerate(rows)]
    out.append('};')
    with open('res/images/scene_tree.xpm', 'w') as f:
        f.write('\n'.join(out) + '\n')


if __name__ == '__main__':
    main()
