#!/usr/bin/env python3
"""Write the exchange lists of the shipped contest definitions.

Usage:
    python3 tools/make_exchange_lists.py BEZIRKE_GEOJSON OUTPUT_DIR

BEZIRKE_GEOJSON is the district GeoJSON of Statistik Austria as prepared by
Flooh Perlot (for example bezirke_995_geo.json; every feature carries the
properties "iso" and "name"). OUTPUT_DIR is normally data/contestsettings.

Two files are written, UTF-8, ";"-separated, with a header row whose second
column is "CODE":

    ZEFA_40_80.csv      one row per Austrian district:
                        iso;code;district name;region ("OE 1" .. "OE 9")
    TIVOR_Locator.csv   one row per four-character locator square
                        (e.g. JN47) that Tirol or Vorarlberg reaches into

District codes are the licence-plate letters of the district authority.
One-letter plates get a second letter and the one district without plate
letters of its own gets an invented code; every such case is marked in
PLATE_CODES below and listed in data/README.md.

Only the Python 3 standard library is needed. The GeoJSON itself is not
part of the repository; the script refuses to write anything when the
GeoJSON and the table below do not agree (missing, extra or renamed
districts), so a new edition of the borders is noticed at once.
"""

import csv
import json
import math
import os
import re
import sys

# State digit of the "iso" field -> amateur-radio call area ("OE n").
# The iso numbering is alphabetical by state, the call areas are not.
STATE_TO_REGION = {
    "1": "OE 4",  # Burgenland
    "2": "OE 8",  # Kärnten
    "3": "OE 3",  # Niederösterreich
    "4": "OE 5",  # Oberösterreich
    "5": "OE 2",  # Salzburg
    "6": "OE 6",  # Steiermark
    "7": "OE 7",  # Tirol
    "8": "OE 9",  # Vorarlberg
    "9": "OE 1",  # Wien
}

# iso -> (code, district name as the GeoJSON spells it, note).
# The note is empty when the code is the licence-plate code itself.
PLATE_CODES = {
    # Burgenland
    "101": ("EI", "Eisenstadt(Stadt)", "plate E"),
    "102": ("RU", "Rust(Stadt)", "no plate letters of its own"),
    "103": ("EU", "Eisenstadt-Umgebung", ""),
    "104": ("GS", "Güssing", ""),
    "105": ("JE", "Jennersdorf", ""),
    "106": ("MA", "Mattersburg", ""),
    "107": ("ND", "Neusiedl am See", ""),
    "108": ("OP", "Oberpullendorf", ""),
    "109": ("OW", "Oberwart", ""),
    # Kärnten
    "201": ("KA", "Klagenfurt Stadt", "plate K"),
    "202": ("VI", "Villach Stadt", ""),
    "203": ("HE", "Hermagor", ""),
    "204": ("KL", "Klagenfurt Land", ""),
    "205": ("SV", "Sankt Veit an der Glan", ""),
    "206": ("SP", "Spittal an der Drau", ""),
    "207": ("VL", "Villach Land", ""),
    "208": ("VK", "Völkermarkt", ""),
    "209": ("WO", "Wolfsberg", ""),
    "210": ("FE", "Feldkirchen", ""),
    # Niederösterreich
    "301": ("KS", "Krems an der Donau(Stadt)", ""),
    "302": ("PO", "Sankt Pölten(Stadt)", "plate P"),
    "303": ("WY", "Waidhofen an der Ybbs(Stadt)", ""),
    "304": ("WN", "Wiener Neustadt(Stadt)", ""),
    "305": ("AM", "Amstetten", ""),
    "306": ("BN", "Baden", ""),
    "307": ("BL", "Bruck an der Leitha", ""),
    "308": ("GF", "Gänserndorf", ""),
    "309": ("GD", "Gmünd", ""),
    "310": ("HL", "Hollabrunn", ""),
    "311": ("HO", "Horn", ""),
    "312": ("KO", "Korneuburg", ""),
    "313": ("KR", "Krems(Land)", ""),
    "314": ("LF", "Lilienfeld", ""),
    "315": ("ME", "Melk", ""),
    "316": ("MI", "Mistelbach", ""),
    "317": ("MD", "Mödling", ""),
    "318": ("NK", "Neunkirchen", ""),
    "319": ("PL", "Sankt Pölten(Land)", ""),
    "320": ("SB", "Scheibbs", ""),
    "321": ("TU", "Tulln", ""),
    "322": ("WT", "Waidhofen an der Thaya", ""),
    "323": ("WB", "Wiener Neustadt(Land)", ""),
    "325": ("ZT", "Zwettl", ""),
    # Oberösterreich
    "401": ("LS", "Stadt Linz", "plate L"),
    "402": ("SR", "Stadt Steyr", ""),
    "403": ("WE", "Stadt Wels", ""),
    "404": ("BR", "Braunau", ""),
    "405": ("EF", "Eferding", ""),
    "406": ("FR", "Freistadt", ""),
    "407": ("GM", "Gmunden", ""),
    "408": ("GR", "Grieskirchen", ""),
    "409": ("KI", "Kirchdorf", ""),
    "410": ("LL", "Linz-Land", ""),
    "411": ("PE", "Perg", ""),
    "412": ("RI", "Ried", ""),
    "413": ("RO", "Rohrbach", ""),
    "414": ("SD", "Schärding", ""),
    "415": ("SE", "Steyr-Land", ""),
    "416": ("UU", "Urfahr-Umgebung", ""),
    "417": ("VB", "Vöcklabruck", ""),
    "418": ("WL", "Wels-Land", ""),
    # Salzburg
    "501": ("SA", "Salzburg(Stadt)", "plate S"),
    "502": ("HA", "Hallein", ""),
    "503": ("SL", "Salzburg-Umgebung", ""),
    "504": ("JO", "Sankt Johann im Pongau", ""),
    "505": ("TA", "Tamsweg", ""),
    "506": ("ZE", "Zell am See", ""),
    # Steiermark
    "601": ("GA", "Graz(Stadt)", "plate G"),
    "603": ("DL", "Deutschlandsberg", ""),
    "606": ("GU", "Graz-Umgebung", ""),
    "610": ("LB", "Leibnitz", ""),
    "611": ("LN", "Leoben", ""),
    "612": ("LI", "Liezen", ""),
    "614": ("MU", "Murau", ""),
    "616": ("VO", "Voitsberg", ""),
    "617": ("WZ", "Weiz", ""),
    "620": ("MT", "Murtal", ""),
    "621": ("BM", "Bruck-Mürzzuschlag", ""),
    "622": ("HF", "Hartberg-Fürstenfeld", ""),
    "623": ("SO", "Südoststeiermark", ""),
    # Tirol
    "701": ("IN", "Innsbruck-Stadt", "plate I"),
    "702": ("IM", "Imst", ""),
    "703": ("IL", "Innsbruck-Land", ""),
    "704": ("KB", "Kitzbühel", ""),
    "705": ("KU", "Kufstein", ""),
    "706": ("LA", "Landeck", ""),
    "707": ("LZ", "Lienz", ""),
    "708": ("RE", "Reutte", ""),
    "709": ("SZ", "Schwaz", ""),
    # Vorarlberg
    "801": ("BZ", "Bludenz", ""),
    "802": ("BE", "Bregenz", "plate B"),
    "803": ("DO", "Dornbirn", ""),
    "804": ("FK", "Feldkirch", ""),
    # Wien, as one district; the municipal districts 901..923 are not used
    "900": ("WI", "Wien(Stadt)", "plate W"),
}

# Vienna's municipal districts lie on top of "900" in the GeoJSON.
SKIPPED_ISO = {str(n) for n in range(901, 924)}

ZEFA_LIST = "ZEFA_40_80.csv"
LOCATOR_LIST = "TIVOR_Locator.csv"
LOCATOR_STATES = ("7", "8")  # Tirol, Vorarlberg

CODE_RE = re.compile(r"^[A-Z]{2,6}$")
LOCATOR_RE = re.compile(r"^[A-R]{2}[0-9]{2}([A-X]{2})?$")


def fail(message):
    sys.stderr.write("error: " + message + "\n")
    sys.exit(1)


def clean_name(name):
    return " ".join(name.split())


def load_features(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    features = {}
    for feature in data.get("features", []):
        props = feature.get("properties", {})
        iso = str(props.get("iso", "")).strip()
        if not re.fullmatch(r"[1-9][0-9]{2}", iso):
            fail("feature without a three-digit iso: %r" % (props,))
        if iso in features:
            fail("iso %s occurs twice" % iso)
        features[iso] = (clean_name(str(props.get("name", ""))), feature.get("geometry"))
    return features


def district_rows(features):
    isos = sorted(i for i in features if i not in SKIPPED_ISO)
    missing = [i for i in isos if i not in PLATE_CODES]
    if missing:
        fail("no code for the district(s): " + ", ".join(
            "%s %s" % (i, features[i][0]) for i in missing))
    unused = [i for i in PLATE_CODES if i not in features]
    if unused:
        fail("code table lists district(s) missing in the GeoJSON: " + ", ".join(unused))

    rows, seen = [], {}
    for iso in isos:
        code, expected_name, _note = PLATE_CODES[iso]
        name = features[iso][0]
        if name != expected_name:
            fail("district %s is called %r in the GeoJSON, the code table expects %r"
                 % (iso, name, expected_name))
        if not CODE_RE.match(code):
            fail("code %r of %s is not 2..6 capital letters" % (code, name))
        if code in seen:
            fail("code %s used for %s and %s" % (code, seen[code], name))
        seen[code] = name
        rows.append((iso, code, name, STATE_TO_REGION[iso[0]]))
    # Grouped by call area, alphabetical by code inside each area: the order
    # in which the statistics table and the list viewer show the codes.
    rows.sort(key=lambda r: (r[3], r[1]))
    return rows


def rings(geometry):
    if not geometry:
        return
    kind, coords = geometry.get("type"), geometry.get("coordinates", [])
    polygons = [coords] if kind == "Polygon" else coords if kind == "MultiPolygon" else []
    for polygon in polygons:
        for ring in polygon:
            yield ring


def square_of(lon, lat):
    x = int(math.floor((lon + 180.0) / 2.0))
    y = int(math.floor(lat + 90.0))
    return "%s%s%d%d" % (chr(ord("A") + x // 10), chr(ord("A") + y // 10), x % 10, y % 10)


def inside(lon, lat, ring):
    result = False
    j = len(ring) - 1
    for i in range(len(ring)):
        xi, yi = ring[i][0], ring[i][1]
        xj, yj = ring[j][0], ring[j][1]
        if (yi > lat) != (yj > lat) and lon < (xj - xi) * (lat - yi) / (yj - yi) + xi:
            result = not result
        j = i
    return result


def locator_rows(features):
    touched = {}  # square -> set of regions
    outer_rings = {}
    for iso, (name, geometry) in features.items():
        if iso[0] not in LOCATOR_STATES or iso in SKIPPED_ISO:
            continue
        region = STATE_TO_REGION[iso[0]]
        for ring in rings(geometry):
            outer_rings.setdefault(region, []).append(ring)
            # Walk every border edge in small steps: a square that a district
            # reaches into is crossed by its border (squares are larger than
            # any district here, so none lies wholly inside one).
            for (lon1, lat1), (lon2, lat2) in zip(ring, ring[1:] + ring[:1]):
                steps = max(1, int(max(abs(lon2 - lon1), abs(lat2 - lat1)) / 0.002))
                for k in range(steps + 1):
                    t = k / steps
                    square = square_of(lon1 + (lon2 - lon1) * t, lat1 + (lat2 - lat1) * t)
                    touched.setdefault(square, set()).add(region)
    # For completeness: a square whose centre lies inside a district.
    for square in list(touched):
        x = (ord(square[0]) - ord("A")) * 10 + int(square[2])
        y = (ord(square[1]) - ord("A")) * 10 + int(square[3])
        lon, lat = x * 2.0 - 180.0 + 1.0, y - 90.0 + 0.5
        for region, region_rings in outer_rings.items():
            if any(inside(lon, lat, r) for r in region_rings):
                touched[square].add(region)

    rows = []
    for n, square in enumerate(sorted(touched), start=1):
        if not LOCATOR_RE.match(square):
            fail("bad locator square %r" % square)
        regions = "/".join(sorted(touched[square]))
        rows.append((str(n), square, "Locator-Großfeld " + square, regions))
    return rows


def write_csv(path, header, rows):
    with open(path, "w", encoding="utf-8", newline="") as f:
        writer = csv.writer(f, delimiter=";", quotechar='"',
                            quoting=csv.QUOTE_MINIMAL, lineterminator="\n")
        writer.writerow(header)
        writer.writerows(rows)


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    geojson, outdir = argv[1], argv[2]
    features = load_features(geojson)
    districts = district_rows(features)
    locators = locator_rows(features)
    os.makedirs(outdir, exist_ok=True)
    write_csv(os.path.join(outdir, ZEFA_LIST), ("ISO", "CODE", "NAME", "REGION"), districts)
    write_csv(os.path.join(outdir, LOCATOR_LIST), ("NR", "CODE", "NAME", "REGION"), locators)
    print("%s: %d districts" % (ZEFA_LIST, len(districts)))
    print("%s: %d locator squares (%s)" % (
        LOCATOR_LIST, len(locators), ", ".join(r[1] for r in locators)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
