#!/usr/bin/env python3
"""Draws the 3D view's drag cursors (res/images/cursorNNN.xpm): a white arrow with a black
outline pointing the way the drag moves the camera, with a mark for the kind of motion:
none for walking and turning, a bar across the tail for sliding, a dot for looking up and down,
a ring for orbiting and two ticks for rolling."""
import math
import os
import sys

SIZE = 32
# id: (angle in degrees, 0 right and 90 up; mark)
CURSORS = {
    300: (90, ''), 301: (135, ''), 302: (45, ''), 305: (270, ''), 306: (225, ''), 307: (315, ''),
    312: (180, ''), 313: (0, ''),
    303: (180, 'bar'), 304: (0, 'bar'), 308: (90, 'bar'), 309: (270, 'bar'),
    310: (90, 'dot'), 311: (270, 'dot'),
    315: (0, 'ring'), 316: (180, 'ring'),
    317: (90, 'ticks'), 318: (270, 'ticks'), 319: (180, 'ticks'), 320: (0, 'ticks'),
}


def draw(angle, mark):
    inside = set()
    c = (SIZE - 1) / 2.0
    dx, dy = math.cos(math.radians(angle)), -math.sin(math.radians(angle))
    px, py = -dy, dx

    def put(x, y):
        xi, yi = int(round(x)), int(round(y))
        if 0 <= xi < SIZE and 0 <= yi < SIZE:
            inside.add((xi, yi))

    # Shaft from the tail to the head's base, two pixels wide.
    for t in [i / 4.0 for i in range(-40, 25)]:
        for w in (-1, 0, 1):
            put(c + dx * t + px * w * 0.7, c + dy * t + py * w * 0.7)
    # Head: a filled triangle.
    for s in range(0, 8):
        for w in [i / 2.0 for i in range(-2 * (8 - s), 2 * (8 - s) + 1)]:
            put(c + dx * (6 + s) + px * w * 0.7, c + dy * (6 + s) + py * w * 0.7)
    if mark == 'bar':
        for w in range(-6, 7):
            for t in (-10, -11):
                put(c + dx * t + px * w, c + dy * t + py * w)
    elif mark == 'dot':
        for x in range(-3, 4):
            for y in range(-3, 4):
                if x * x + y * y <= 9:
                    put(c - dx * 10 + x, c - dy * 10 + y)
    elif mark == 'ring':
        for k in range(64):
            a = 2 * math.pi * k / 64
            put(c - dx * 9 + 4 * math.cos(a), c - dy * 9 + 4 * math.sin(a))
    elif mark == 'ticks':
        for t in (-6, -10):
            for w in range(-4, 5):
                put(c + dx * t + px * w, c + dy * t + py * w)
    outline = set()
    for (x, y) in inside:
        for ox in (-1, 0, 1):
            for oy in (-1, 0, 1):
                q = (x + ox, y + oy)
                if q not in inside and 0 <= q[0] < SIZE and 0 <= q[1] < SIZE:
                    outline.add(q)
    rows = []
    for y in range(SIZE):
        row = ''
        for x in range(SIZE):
            row += '.' if (x, y) in inside else ('#' if (x, y) in outline else ' ')
        rows.append(row)
    return rows


def main(folder):
    for cid, (angle, mark) in sorted(CURSORS.items()):
        rows = draw(angle, mark)
        name = 'cursor%d' % cid
        with open(os.path.join(folder, name + '.xpm'), 'w') as f:
            f.write('/* XPM */\nstatic const char* %s[] = {\n' % name)
            f.write('"%d %d 3 1",\n" \tc None",\n".\tc #FFFFFF",\n"#\tc #000000",\n' % (SIZE, SIZE))
            f.write(',\n'.join('"%s"' % r for r in rows))
            f.write('};\n')


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'res', 'images'))
