#!/usr/bin/env python3
"""Write the shipped call list and the program's images.

Usage:
    python3 tools/make_sample_data.py DATA_DIR UI_DIR

    DATA_DIR  normally data/  -> OeCallList.txt, icon.ico, brisolvanezefa.png
    UI_DIR    normally ui/    -> icon.ico, GUI/agt_action_success.png, GUI/delete.png

Only the Python 3 standard library is needed: the images are drawn here
with a small supersampling rasteriser and written as PNG / ICO by hand.

The call list is invented sample data. Every call sign uses the prefix OE0,
which is not a call area, so none of them can belong to a real station, and
the names are made up. Names ending in "(MULTI)" mark stations of
organisations of public interest. The file is Windows-1252 encoded with
CRLF line ends, like the list the organiser publishes for download.
"""

import csv
import io
import math
import os
import struct
import sys
import zlib

CALLS = [
    ("OE0AAA", "Alois Brünnlechner"),
    ("OE0AAB", "Bärbel Größinger"),
    ("OE0ABC", "Christoph Übelhör"),
    ("OE0ACD", "Doris Kößlbacher"),
    ("OE0ADE", "Engelbert Mühlgrabner"),
    ("OE0AEF", "Friederike Schößwender"),
    ("OE0AFG", "Gottfried Jägersberger"),
    ("OE0AGH", "Hildegard Frühwirthner"),
    ("OE0AHI", "Ingomar Pröllhofer"),
    ("OE0AIJ", "Jutta Hölzlsauer"),
    ("OE0AJK", "Kajetan Grünsteidlinger"),
    ("OE0AKL", "Liselotte Strößlmayr"),
    ("OE0ALM", "Maximilian Öhlknecht"),
    ("OE0AMN", "Notburga Zäunerbichl"),
    ("OE0ANO", "Oswald Weißenbrunner"),
    ("OE0AOP", "Petronella Dürnsteiger"),
    ("OE0APQ", "Quirin Rößlhuber"),
    ("OE0AQR", "Rosalinde Fuchsgrübler"),
    ("OE0ARS", "Severin Käsmayrhofer"),
    ("OE0AST", "Theresia Ölzbachner"),
    ("OE0ATU", "Ulrich Gößnitzer"),
    ("OE0AUV", "Valentina Schmäußl"),
    ("OE0AVW", "Wendelin Tränkerhuber"),
    ("OE0AWX", "Xaver Müßigbrunner"),
    ("OE0AXY", "Yvonne Sänftlinger"),
    ("OE0AYZ", "Zacharias Brößlgruber"),
    ("OE0BAA", "Adelheid Wöckelsteiner"),
    ("OE0BAB", "Benedikt Stöckelwieser"),
    ("OE0BAC", "Cäcilia Hübschmannsdorfer"),
    ("OE0BAD", "Dominik Grüßauer"),
    ("OE0BAE", "Elfriede Präuhauser"),
    ("OE0BAF", "Florian Ärztlbauer"),
    ("OE0BAG", "Gisela Mößlacher-Übl"),
    ("OE0BAH", "Hubert Strümpfelberger"),
    ("OE0BAI", "Irmgard Zöchlinghuber"),
    ("OE0BAJ", "Józef Émile Dörrmüller"),
    ("OE0XKM", "Katastrophenhilfe Musterdorf (MULTI)"),
    ("OE0XNB", "Notfunkgruppe Beispielstadt (MULTI)"),
    ("OE0XFW", "Feuerwehr-Funkstelle Übungshausen (MULTI)"),
    ("OE0XBR", 'Bergrettung "Alpenblick" Mustertal (MULTI)'),
    ("OE0XRK", "Rettungsfunk Großmusterau (MULTI)"),
]


def write_call_list(path):
    buf = io.StringIO()
    writer = csv.writer(buf, delimiter=";", quotechar='"',
                        quoting=csv.QUOTE_MINIMAL, lineterminator="\r\n")
    writer.writerows(CALLS)
    write(path, buf.getvalue().encode("cp1252"))


# ---------------------------------------------------------------- drawing
# A picture is a list of layers, bottom first; each layer is (colour, test)
# where test(x, y, px) says whether the point (unit square, y down) is
# covered. px is the size of one output pixel in unit coordinates, so thin
# strokes can be widened for the small icon sizes.

def hexrgb(text):
    return tuple(int(text[i:i + 2], 16) for i in (1, 3, 5))


def seg_dist(x, y, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)
    t = max(0.0, min(1.0, t))
    return math.hypot(x - ax - t * dx, y - ay - t * dy)


def stroke(points, width, min_px=0.0):
    segs = list(zip(points, points[1:]))

    def test(x, y, px):
        half = max(width, min_px * px) / 2.0
        return any(seg_dist(x, y, a[0], a[1], b[0], b[1]) <= half for a, b in segs)
    return test


def rounded_box(x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2.0, (y0 + y1) / 2.0
    hx, hy = (x1 - x0) / 2.0 - r, (y1 - y0) / 2.0 - r

    def sdf(x, y):
        qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
        outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
        return outside + min(max(qx, qy), 0.0) - r
    return sdf


def icon_layers(size):
    red = hexrgb("#C8102E")
    white = hexrgb("#FFFFFF")
    rim = hexrgb("#7A0A1C")
    dark = hexrgb("#1C2333")
    box = rounded_box(0.03, 0.03, 0.97, 0.97, 0.17)
    tip = (0.5, 0.22)
    # Fine detail turns into a blur at the small sizes: fewer waves and
    # only cross bars in the lattice there.
    small = size <= 24
    wave_radii = (0.29,) if small else (0.15, 0.26)

    def rim_test(x, y, px):
        return box(x, y) <= 0.0

    def stripe(lo, hi):
        def test(x, y, px):
            inset = max(0.022, 1.0 * px)
            return box(x, y) <= -inset and lo <= y < hi
        return test

    def waves(x, y, px):
        dx, dy = x - tip[0], y - tip[1]
        if abs(dy) > abs(dx) * 0.9:
            return False
        d = math.hypot(dx, dy)
        half = max(0.045, 1.1 * px) / 2.0
        return any(abs(d - r) <= half for r in wave_radii)

    def tip_dot(x, y, px):
        return math.hypot(x - tip[0], y - tip[1]) <= max(0.065, 1.1 * px)

    left_foot, right_foot, top = (0.33, 0.90), (0.67, 0.90), (0.5, 0.25)

    def leg_point(foot, t):
        return (top[0] + (foot[0] - top[0]) * t, top[1] + (foot[1] - top[1]) * t)

    braces = []
    levels = ((0.62,) if size <= 16 else (0.45, 0.75)) if small else (0.38, 0.62, 0.86)
    for i, t in enumerate(levels):
        braces.append(stroke([leg_point(left_foot, t), leg_point(right_foot, t)], 0.035, 1.0))
        if not small and i + 1 < len(levels):
            braces.append(stroke([leg_point(left_foot, t), leg_point(right_foot, levels[i + 1])], 0.03, 0.0))
            braces.append(stroke([leg_point(right_foot, t), leg_point(left_foot, levels[i + 1])], 0.03, 0.0))

    legs = stroke([left_foot, top, right_foot], 0.06, 1.2)
    layers = [
        (rim, rim_test),
        (red, stripe(-1.0, 1.0 / 3.0)),
        (white, stripe(1.0 / 3.0, 2.0 / 3.0)),
        (red, stripe(2.0 / 3.0, 2.0)),
        (dark, waves),
        (dark, legs),
    ]
    layers += [(dark, b) for b in braces]
    layers.append((dark, tip_dot))
    return layers


def tick_layers():
    pts = [(0.16, 0.52), (0.41, 0.77), (0.85, 0.23)]
    return [(hexrgb("#1E6B1E"), stroke(pts, 0.25)),
            (hexrgb("#3CB83C"), stroke(pts, 0.14))]


def cross_layers():
    a = [(0.22, 0.22), (0.78, 0.78)]
    b = [(0.78, 0.22), (0.22, 0.78)]
    return [(hexrgb("#8C0A0A"), stroke(a, 0.25)), (hexrgb("#8C0A0A"), stroke(b, 0.25)),
            (hexrgb("#E02828"), stroke(a, 0.14)), (hexrgb("#E02828"), stroke(b, 0.14))]


def render(layers, size, ss):
    """Return size*size RGBA tuples (straight alpha), rows top to bottom."""
    px = 1.0 / size
    out = []
    for j in range(size):
        for i in range(size):
            r = g = b = a = 0.0
            for sj in range(ss):
                y = (j + (sj + 0.5) / ss) * px
                for si in range(ss):
                    x = (i + (si + 0.5) / ss) * px
                    for colour, test in reversed(layers):
                        if test(x, y, px):
                            r += colour[0]
                            g += colour[1]
                            b += colour[2]
                            a += 1.0
                            break
            n = float(ss * ss)
            if a == 0.0:
                out.append((0, 0, 0, 0))
            else:
                out.append((int(round(r / a)), int(round(g / a)), int(round(b / a)),
                            int(round(255.0 * a / n))))
    return out


def png_bytes(pixels, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    for j in range(size):
        raw.append(0)  # filter: none
        for p in pixels[j * size:(j + 1) * size]:
            raw.extend(p)
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr)
            + chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b""))


def dib_bytes(pixels, size):
    """32-bit BMP image as stored inside an ICO (XOR bitmap + AND mask)."""
    mask_row = ((size + 31) // 32) * 4
    xor = bytearray()
    mask = bytearray()
    for j in reversed(range(size)):
        row = pixels[j * size:(j + 1) * size]
        for r, g, b, a in row:
            xor.extend((b, g, r, a))
        bits = bytearray(mask_row)
        for i, p in enumerate(row):
            if p[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask.extend(bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    return header + bytes(xor) + bytes(mask)


def ico_bytes(images):
    """images: list of (size, payload bytes); 256 px goes in as PNG."""
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = len(head) + 16 * len(images)
    entries, blobs = bytearray(), bytearray()
    for size, payload in images:
        dim = 0 if size >= 256 else size
        entries.extend(struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(payload), offset))
        blobs.extend(payload)
        offset += len(payload)
    return head + bytes(entries) + bytes(blobs)


def write(path, data):
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    data_dir, ui_dir = argv[1], argv[2]

    write_call_list(os.path.join(data_dir, "OeCallList.txt"))

    images = []
    big_png = None
    for size, ss in ((256, 3), (48, 6), (32, 6), (24, 8), (16, 8)):
        pixels = render(icon_layers(size), size, ss)
        if size == 256:
            big_png = png_bytes(pixels, size)
            images.append((size, big_png))
        else:
            images.append((size, dib_bytes(pixels, size)))
    ico = ico_bytes(images)
    write(os.path.join(data_dir, "icon.ico"), ico)
    write(os.path.join(ui_dir, "icon.ico"), ico)
    write(os.path.join(data_dir, "brisolvanezefa.png"), big_png)

    write(os.path.join(ui_dir, "GUI", "agt_action_success.png"),
          png_bytes(render(tick_layers(), 16, 8), 16))
    write(os.path.join(ui_dir, "GUI", "delete.png"),
          png_bytes(render(cross_layers(), 16, 8), 16))
    print("call list: %d entries, icon: %s px" % (
        len(CALLS), ", ".join(str(s) for s, _ in images)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
