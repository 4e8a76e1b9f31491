#!/usr/bin/env python3
"""Draw the SVG map templates of the shipped contest definitions.

Usage:
    python3 tools/make_map_templates.py GEODATA_DIR DATA_DIR

GEODATA_DIR holds the border files of Statistik Austria as prepared by
Flooh Perlot: bezirke_995_geo.json (districts) and laender_995_geo.json
(federal states), WGS84 longitude/latitude, properties "iso" and "name".
DATA_DIR is the program's data folder (normally data); the exchange lists
are read from DATA_DIR/contestsettings and the templates are written to
DATA_DIR/map:

    ZEFAmap_template_alldist.svg   all districts of ZEFA_40_80.csv,
                                   height / width = ZEFA_RATIO
    TIVORmap_template_locator.svg  the locator squares of TIVOR_Locator.csv
                                   with Tirol and Vorarlberg drawn over them,
                                   height / width = TIVOR_RATIO

Every code of an exchange list gets one <path id="path_CODE"> (the code
exactly as the list holds it) with a neutral fill; the program later
replaces the style attribute of the worked ones. Legend swatches carry the
ids band_0 .. band_4. Only plain <svg>, <g>, <path>, <rect>, <text> and
<title> elements with presentation attributes are written, so that a
renderer of the SVG Tiny 1.2 subset (QSvgRenderer) draws them.

Projection: equirectangular, x = longitude * cos(reference latitude),
y = -latitude, scaled so that about 250 units span the drawing; the
coordinates are rounded to 0.1 unit. The border data carry the licence
CC BY 4.0; the attribution is written into every template as a text
element and as an XML comment.

After writing, the contest definitions in DATA_DIR/contestsettings that
name a template are compared with its ratio; a mismatch is reported (the
definitions are not rewritten). Python 3 standard library only; the
district code table is imported from make_exchange_lists.py.
"""

import csv
import json
import math
import os
import sys
from xml.sax.saxutils import escape, quoteattr

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_exchange_lists as exl  # noqa: E402

ATTRIBUTION = ("Grenzen: Statistik Austria \u2013 data.statistik.gv.at (CC BY 4.0), "
               "aufbereitet von Flooh Perlot (CC BY 4.0)")

DISTRICT_FILE = "bezirke_995_geo.json"
STATE_FILE = "laender_995_geo.json"

ZEFA_LIST = "ZEFA_40_80.csv"
ZEFA_MAP = "ZEFAmap_template_alldist.svg"
ZEFA_RATIO = 0.52436
ZEFA_WIDTH = 260.0

TIVOR_LIST = "TIVOR_Locator.csv"
TIVOR_MAP = "TIVORmap_template_locator.svg"
TIVOR_RATIO = 0.57
TIVOR_WIDTH = 250.0

# Default band colours of the program, used as the initial legend fill so that
# the template looks like a map on its own; the program restyles band_0..4.
DEFAULT_COLOURS = ["#80FFFF", "#AAFF80", "#F38C8C", "#BC53B6", "#435BC5"]
LEGEND_STROKE = "2.04413486"  # what the program writes for legend swatches
DISTRICT_STROKE = "0.191217"  # what the program writes for worked districts

FILL_UNWORKED = "#E3E3E3"
STROKE_DISTRICT = "#FFFFFF"
STROKE_STATE = "#4D4D4D"
TEXT_COLOUR = "#333333"
FONT = "sans-serif"


def fail(message):
    sys.stderr.write("error: " + message + "\n")
    sys.exit(1)


# ---------------------------------------------------------------- input

def read_list(path):
    """Rows (first column, code, name) of an exchange list."""
    with open(path, encoding="utf-8", newline="") as f:
        rows = list(csv.reader(f, delimiter=";", quotechar='"'))
    if not rows or len(rows[0]) < 2 or rows[0][1] != "CODE":
        fail("%s: header row's second column is not CODE" % path)
    return [(r[0], r[1], r[2]) for r in rows[1:] if len(r) >= 3]


def load_states(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    states = {}
    for feature in data.get("features", []):
        props = feature.get("properties", {})
        iso = str(props.get("iso", "")).strip()
        if iso not in exl.STATE_TO_REGION:
            fail("%s: state without a one-digit iso: %r" % (path, props))
        states[iso] = (exl.clean_name(str(props.get("name", ""))), feature.get("geometry"))
    if sorted(states) != sorted(exl.STATE_TO_REGION):
        fail("%s: states %s instead of 1..9" % (path, ", ".join(sorted(states))))
    return states


# ---------------------------------------------------------------- geometry

class Projection:
    """lon/lat -> drawing units (y downwards), rounded to tenths."""

    def __init__(self, ref_lat, lon0, lat0, scale, x0, y0):
        self.k = math.cos(math.radians(ref_lat))
        self.lon0, self.lat0, self.scale, self.x0, self.y0 = lon0, lat0, scale, x0, y0

    def tenths(self, lon, lat):
        x = self.x0 + (lon - self.lon0) * self.k * self.scale
        y = self.y0 + (self.lat0 - lat) * self.scale
        return int(round(x * 10)), int(round(y * 10))

    def point(self, lon, lat):
        return self.x0 + (lon - self.lon0) * self.k * self.scale, self.y0 + (self.lat0 - lat) * self.scale


def num(t):
    """Tenths as a decimal number text: 123 -> 12.3, -5 -> -0.5, 40 -> 4."""
    sign = "-" if t < 0 else ""
    whole, frac = divmod(abs(t), 10)
    return "%s%d.%d" % (sign, whole, frac) if frac else "%s%d" % (sign, whole)


def clean_ring(points):
    """Drop repeated points (after rounding) and the closing point."""
    out = []
    for p in points:
        if not out or out[-1] != p:
            out.append(p)
    while len(out) > 1 and out[0] == out[-1]:
        out.pop()
    return out


def path_data(runs, closed):
    """SVG path data of point runs in tenths: absolute move, relative lines."""
    parts = []
    for run in runs:
        (x, y) = run[0]
        seg = ["M%s %s" % (num(x), num(y))]
        deltas = []
        for (nx, ny) in run[1:]:
            deltas.append("%s %s" % (num(nx - x), num(ny - y)))
            x, y = nx, ny
        if deltas:
            seg.append("l" + " ".join(deltas))
        if closed:
            seg.append("z")
        parts.append("".join(seg))
    return "".join(parts)


def polygon_runs(geometry, proj):
    runs = []
    for ring in exl.rings(geometry):
        pts = clean_ring([proj.tenths(lon, lat) for lon, lat in ring])
        if len(pts) >= 3:
            runs.append(pts)
    return runs


def clip_segment(p, q, box):
    """Liang-Barsky: the part of segment p-q inside box, or None."""
    (x1, y1), (x2, y2) = p, q
    xmin, ymin, xmax, ymax = box
    dx, dy = x2 - x1, y2 - y1
    t0, t1 = 0.0, 1.0
    for pk, qk in ((-dx, x1 - xmin), (dx, xmax - x1), (-dy, y1 - ymin), (dy, ymax - y1)):
        if pk == 0:
            if qk < 0:
                return None
        else:
            t = qk / pk
            if pk < 0:
                t0 = max(t0, t)
            else:
                t1 = min(t1, t)
    if t0 > t1:
        return None
    return (x1 + t0 * dx, y1 + t0 * dy), (x1 + t1 * dx, y1 + t1 * dy)


def clipped_runs(geometry, proj, box):
    """Border lines of geometry clipped to box (drawing units), in tenths."""
    runs = []
    for ring in exl.rings(geometry):
        pts = [proj.point(lon, lat) for lon, lat in ring]
        current = []
        for p, q in zip(pts, pts[1:]):
            part = clip_segment(p, q, box)
            if part is None:
                if current:
                    runs.append(current)
                    current = []
                continue
            a = (int(round(part[0][0] * 10)), int(round(part[0][1] * 10)))
            b = (int(round(part[1][0] * 10)), int(round(part[1][1] * 10)))
            if current and current[-1] != a:
                runs.append(current)
                current = []
            if not current:
                current = [a]
            if b != current[-1]:
                current.append(b)
        if current:
            runs.append(current)
    return [r for r in runs if len(r) >= 2]


def bounds(geometries):
    lons, lats = [], []
    for g in geometries:
        for ring in exl.rings(g):
            for lon, lat in ring:
                lons.append(lon)
                lats.append(lat)
    return min(lons), min(lats), max(lons), max(lats)


# ---------------------------------------------------------------- SVG

def fmt(v):
    return ("%.4f" % v).rstrip("0").rstrip(".")


def svg_head(width, height, title):
    return [
        '<?xml version="1.0" encoding="UTF-8"?>',
        "<!-- %s -->" % ATTRIBUTION,
        "<!-- Drawn by tools/make_map_templates.py; do not edit by hand. -->",
        '<svg xmlns="http://www.w3.org/2000/svg" version="1.2" baseProfile="tiny" '
        'width="%s" height="%s" viewBox="0 0 %s %s">' % (fmt(width), fmt(height), fmt(width), fmt(height)),
        "<title>%s</title>" % escape(title),
    ]


def legend(x, y, captions, columns):
    """Swatches band_0..band_4 with captions; columns: list of (x offset, indices)."""
    out = ['<g id="legend" font-family="%s" font-size="5" fill="%s">' % (FONT, TEXT_COLOUR)]
    for dx, indices in columns:
        for row, i in enumerate(indices):
            sx, sy = x + dx, y + row * 12.0
            # A style attribute, not fill/stroke attributes: the program
            # replaces the style, and the renderer lets an element's own
            # presentation attributes win over its style attribute.
            out.append('<rect id="band_%d" x="%s" y="%s" width="8" height="8" '
                       'style="fill:%s;stroke:%s;stroke-width:%s"/>'
                       % (i, fmt(sx), fmt(sy), DEFAULT_COLOURS[i], DEFAULT_COLOURS[i], LEGEND_STROKE))
            out.append('<text x="%s" y="%s">%s</text>' % (fmt(sx + 11), fmt(sy + 6.3), escape(captions[i])))
    out.append("</g>")
    return out


def attribution_text(x, y):
    return ['<text id="attribution" x="%s" y="%s" font-family="%s" font-size="3.2" fill="%s">%s</text>'
            % (fmt(x), fmt(y), FONT, TEXT_COLOUR, escape(ATTRIBUTION))]


def write_svg(path, lines):
    text = "\n".join(lines) + "\n"
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    return len(text.encode("utf-8"))


# ---------------------------------------------------------------- districts

def zefa_map(districts, states, rows):
    width, height = ZEFA_WIDTH, ZEFA_WIDTH * ZEFA_RATIO
    used = []
    for iso, code, name in rows:
        if iso in exl.SKIPPED_ISO or iso not in exl.PLATE_CODES:
            fail("%s: %s %s is no district of the code table" % (ZEFA_LIST, iso, code))
        if exl.PLATE_CODES[iso][0] != code:
            fail("%s: %s has code %s, the code table says %s" % (ZEFA_LIST, iso, code, exl.PLATE_CODES[iso][0]))
        if iso not in districts:
            fail("%s: district %s %s missing in %s" % (ZEFA_LIST, iso, name, DISTRICT_FILE))
        used.append((iso, code, districts[iso][0], districts[iso][1]))

    ref_lat = 47.5
    lon_min, lat_min, lon_max, lat_max = bounds([g for _, _, _, g in used])
    k = math.cos(math.radians(ref_lat))
    top, bottom_strip, side = 3.0, 8.0, 4.0
    scale = min((width - 2 * side) / ((lon_max - lon_min) * k),
                (height - top - bottom_strip) / (lat_max - lat_min))
    map_w = (lon_max - lon_min) * k * scale
    proj = Projection(ref_lat, lon_min, lat_max, scale, (width - map_w) / 2.0, top)

    out = svg_head(width, height, "Bezirke Österreichs")
    # Fill and stroke are inherited from the group, never set on a path_
    # element itself (see legend()).
    out.append('<g id="districts" fill="%s" stroke="%s" stroke-width="%s" stroke-linejoin="round" '
               'fill-rule="evenodd">' % (FILL_UNWORKED, STROKE_DISTRICT, DISTRICT_STROKE))
    for iso, code, name, geometry in sorted(used):
        runs = polygon_runs(geometry, proj)
        if not runs:
            fail("district %s %s vanishes at this scale" % (iso, name))
        out.append('<path id="path_%s" d="%s"><title>%s</title></path>'
                   % (code, path_data(runs, True), escape("%s (%s)" % (name, code))))
    out.append("</g>")

    out.append('<g id="states" fill="none" stroke="%s" stroke-width="0.5" stroke-linejoin="round" '
               'pointer-events="none">' % STROKE_STATE)
    for iso in sorted(states):
        name, geometry = states[iso]
        out.append('<path id="state_%s" d="%s"/>' % (iso, path_data(polygon_runs(geometry, proj), True)))
    out.append("</g>")

    captions = ["80m", "40m", "80m + 40m", "nicht belegt", "nicht belegt"]
    lx, ly = 4.0, 4.0
    out += legend(lx, ly, captions, [(0.0, [0, 1, 2]), (46.0, [3, 4])])
    legend_box = (lx - 1.1, ly - 1.1, lx + 46.0 + 11 + 32, ly + 2 * 12 + 9.1)
    out += attribution_text(side, height - 2.5)
    out.append("</svg>")

    # The legend sits in the empty corner north of Vorarlberg and Tirol.
    for _, _, name, geometry in used:
        for ring in exl.rings(geometry):
            for lon, lat in ring:
                x, y = proj.point(lon, lat)
                if legend_box[0] <= x <= legend_box[2] and legend_box[1] <= y <= legend_box[3]:
                    fail("legend overlaps %s" % name)
    return out


# ---------------------------------------------------------------- locators

def square_box(square):
    x = (ord(square[0]) - ord("A")) * 10 + int(square[2])
    y = (ord(square[1]) - ord("A")) * 10 + int(square[3])
    lon, lat = x * 2.0 - 180.0, y - 90.0
    return lon, lat, lon + 2.0, lat + 1.0


def tivor_map(districts, states, rows):
    width, height = TIVOR_WIDTH, TIVOR_WIDTH * TIVOR_RATIO
    squares = []
    for _nr, code, name in rows:
        if len(code) != 4 or not exl.LOCATOR_RE.match(code):
            fail("%s: %s is no four-character locator square" % (TIVOR_LIST, code))
        squares.append((code, name, square_box(code)))
    lon_min = min(b[0] for _, _, b in squares)
    lat_min = min(b[1] for _, _, b in squares)
    lon_max = max(b[2] for _, _, b in squares)
    lat_max = max(b[3] for _, _, b in squares)

    ref_lat = (lat_min + lat_max) / 2.0
    k = math.cos(math.radians(ref_lat))
    top, side, bottom_strip = 4.0, 5.0, 20.0
    scale = min((width - 2 * side) / ((lon_max - lon_min) * k),
                (height - top - bottom_strip) / (lat_max - lat_min))
    grid_w = (lon_max - lon_min) * k * scale
    grid_h = (lat_max - lat_min) * scale
    proj = Projection(ref_lat, lon_min, lat_max, scale, (width - grid_w) / 2.0, top)
    x0, y0 = proj.point(lon_min, lat_max)
    x1, y1 = proj.point(lon_max, lat_min)
    box = (x0, y0, x1, y1)

    out = svg_head(width, height, "Locator-Großfelder Tirol und Vorarlberg")
    out.append('<g id="squares" fill="%s" stroke="%s" stroke-width="%s">'
               % (FILL_UNWORKED, STROKE_DISTRICT, DISTRICT_STROKE))
    for code, name, (w, s, e, n) in squares:
        pts = clean_ring([proj.tenths(w, n), proj.tenths(e, n), proj.tenths(e, s), proj.tenths(w, s)])
        out.append('<path id="path_%s" d="%s"><title>%s</title></path>'
                   % (code, path_data([pts], True), escape(name)))
    out.append("</g>")

    # Everything below only draws lines and names over the squares.
    out.append('<g id="overlay" fill="none" stroke-linejoin="round" pointer-events="none">')
    others = [states[iso][1] for iso in sorted(states) if iso not in exl.LOCATOR_STATES]
    out.append('<path id="other_states" stroke="#9A9A9A" stroke-width="0.35" d="%s"/>'
               % "".join(path_data(clipped_runs(g, proj, box), False) for g in others))
    inner = [g for iso, (_, g) in sorted(districts.items())
             if iso[0] in exl.LOCATOR_STATES and iso not in exl.SKIPPED_ISO]
    out.append('<path id="districts" stroke="#7A7A7A" stroke-width="0.25" d="%s"/>'
               % "".join(path_data(polygon_runs(g, proj), True) for g in inner))
    grid = []
    for _, _, (w, s, e, n) in squares:
        grid.append(clean_ring([proj.tenths(w, n), proj.tenths(e, n), proj.tenths(e, s), proj.tenths(w, s)]))
    out.append('<path id="grid" stroke="#555555" stroke-width="0.45" d="%s"/>' % path_data(grid, True))
    for iso in exl.LOCATOR_STATES:
        out.append('<path id="state_%s" stroke="%s" stroke-width="0.7" d="%s"/>'
                   % (iso, STROKE_STATE, path_data(polygon_runs(states[iso][1], proj), True)))
    out.append("</g>")

    out.append('<g id="labels" font-family="%s" fill="%s" pointer-events="none">' % (FONT, TEXT_COLOUR))
    # Square names in the corner away from the two states: top left in the
    # northern row, bottom left in the southern row.
    for code, _name, (w, s, e, n) in squares:
        if n > (lat_min + lat_max) / 2.0:
            x, y = proj.point(w, n)
            y += 7.0
        else:
            x, y = proj.point(w, s)
            y -= 2.5
        out.append('<text x="%s" y="%s" font-size="6" font-weight="bold">%s</text>'
                   % (fmt(x + 2.0), fmt(y), escape(code)))
    # State names at hand-picked spots inside the states.
    for label, (lon, lat) in (("Vorarlberg", (9.83, 47.2)), ("Tirol", (11.05, 47.24)),
                              ("Osttirol", (12.55, 46.84))):
        x, y = proj.point(lon, lat)
        out.append('<text x="%s" y="%s" font-size="3.4" font-style="italic" text-anchor="middle">%s</text>'
                   % (fmt(x), fmt(y), escape(label)))
    out.append("</g>")

    captions = ["80m / 2m", "40m / 70cm", "beide Gruppen", "nicht belegt", "nicht belegt"]
    ly = y1 + 4.0
    out.append('<g id="legend_row">')
    out += legend(side, ly, captions, [(0.0, [0]), (44.0, [1]), (94.0, [2]), (150.0, [3]), (198.0, [4])])
    out.append("</g>")
    out += attribution_text(side, height - 2.5)
    out.append("</svg>")
    if ly + 8 > height - 7:
        fail("legend row does not fit")
    return out, grid_w, grid_h


# ---------------------------------------------------------------- main

def check_definitions(data_dir, ratios):
    folder = os.path.join(data_dir, "contestsettings")
    ok = True
    for fname in sorted(os.listdir(folder)):
        if not fname.endswith(".contest"):
            continue
        with open(os.path.join(folder, fname), encoding="utf-8") as f:
            d = json.load(f)
        mapname = os.path.basename(str(d.get("MAPFilename", "")))
        if mapname in ratios and abs(float(d.get("MAPFilenameAspectratio", 0)) - ratios[mapname]) > 1e-4:
            print("warning: %s has MAPFilenameAspectratio %r, %s is drawn with %r"
                  % (fname, d.get("MAPFilenameAspectratio"), mapname, ratios[mapname]))
            ok = False
    return ok


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    geo_dir, data_dir = argv[1], argv[2]
    districts = exl.load_features(os.path.join(geo_dir, DISTRICT_FILE))
    states = load_states(os.path.join(geo_dir, STATE_FILE))
    lists = os.path.join(data_dir, "contestsettings")
    map_dir = os.path.join(data_dir, "map")
    os.makedirs(map_dir, exist_ok=True)

    zefa_rows = read_list(os.path.join(lists, ZEFA_LIST))
    size = write_svg(os.path.join(map_dir, ZEFA_MAP), zefa_map(districts, states, zefa_rows))
    print("%s: %d districts, height/width %s, %d bytes" % (ZEFA_MAP, len(zefa_rows), ZEFA_RATIO, size))

    tivor_rows = read_list(os.path.join(lists, TIVOR_LIST))
    lines, _, _ = tivor_map(districts, states, tivor_rows)
    size = write_svg(os.path.join(map_dir, TIVOR_MAP), lines)
    print("%s: %d locator squares, height/width %s, %d bytes" % (TIVOR_MAP, len(tivor_rows), TIVOR_RATIO, size))

    return 0 if check_definitions(data_dir, {ZEFA_MAP: ZEFA_RATIO, TIVOR_MAP: TIVOR_RATIO}) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
