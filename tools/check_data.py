#!/usr/bin/env python3
"""Consistency check of the shipped data folder.

Usage:
    python3 tools/check_data.py DATA_DIR [--require-maps]

Checks every contest definition (JSON, all keys, value types, bands,
time segments), the exchange lists they name (header, field count, unique
codes that can be typed into the exchange field of that contest and that
match the contest's pattern), the call list (Windows-1252, two fields per
row), the program icon and the map template every definition names
(well-formed SVG, an element path_<CODE> for every code of the definition's
exchange list, legend elements band_0 .. band_4, height / width equal to
MAPFilenameAspectratio within 1e-4, only elements the program's SVG renderer
draws, the attribution of the border data). A missing map template is only
reported unless --require-maps is given. Exit status 1 on any error.
Python 3 standard library only.
"""

import csv
import io
import json
import os
import re
import struct
import sys
import xml.etree.ElementTree as ET

REQUIRED_KEYS = [
    "Contestname", "ValidDate", "Contestinfo", "RSTRangemin", "RSTRangemax",
    "ContestCategory", "MAPFilename", "MAPFilenameAspectratio", "EXEXFilename",
    "EXEXName", "RSTsLabel", "RSTrLabel", "UploadURL", "ShowURL", "Bands",
    "Modes", "TimeON", "TimeOFF",
]
OPTIONAL_KEYS = ["EXEXRegex"]
BANDS = {"160", "80", "60", "40", "30", "20", "17", "15", "12", "10", "6",
         "2m", "70cm", "13cm"}
MODES = {"SSB", "CW", "FM", "AM", "DV"}
DEFAULT_FILE = "ZEFA_40m_80m.contest"
DEFAULT_VALUES = {
    "Contestname": "ZEFA 80/40m",
    "RSTRangemin": 111,
    "RSTRangemax": 599,
    "ContestCategory": ["SSB", "CW", "MIX", "Newcomer", "Station Org. öffentl. Interesse"],
    "MAPFilename": "map/ZEFAmap_template_alldist.svg",
    "MAPFilenameAspectratio": 0.52436,
    "EXEXFilename": "contestsettings/ZEFA_40_80.csv",
    "EXEXName": "Bezirk",
    "Bands": ["80", "40"],
    "Modes": ["SSB", "CW"],
    "TimeON": ["0500", "1400"],
    "TimeOFF": ["0800", "1700"],
}

# Map templates are drawn by QSvgRenderer (SVG Tiny 1.2): none of these.
MAP_FORBIDDEN_ELEMENTS = {"style", "clipPath", "mask", "filter", "marker", "pattern",
                          "foreignObject", "script", "image", "use"}
MAP_FORBIDDEN_ATTRIBUTES = ("clip-path", "mask", "filter", "marker-start", "marker-mid", "marker-end")
MAP_RATIO_TOLERANCE = 1e-4
BORDER_ATTRIBUTION = ("Grenzen: Statistik Austria \u2013 data.statistik.gv.at (CC BY 4.0), "
                      "aufbereitet von Flooh Perlot (CC BY 4.0)")

errors = []
notes = []


def error(msg):
    errors.append(msg)


def exchange_charset(contestname):
    """Characters the exchange field keeps for this contest."""
    if contestname.startswith("TIVOR") or contestname.startswith("ZOLT"):
        return re.compile(r"^[A-Z0-9 \-]+$"), "letters, digits, '-', blank"
    if contestname == "ZEFA QO-100 VHF UHF":
        return re.compile(r"^[A-Z0-9]+$"), "letters and digits"
    return re.compile(r"^[A-Z]+$"), "letters"


def read_exchange_list(path):
    with open(path, "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")
    if text.startswith("\ufeff"):
        error("%s: starts with a byte-order mark" % path)
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", quotechar='"'))
    if not rows or len(rows[0]) < 2 or rows[0][1].upper() != "CODE":
        error("%s: header row's second column is not CODE" % path)
        return []
    entries = []
    for n, row in enumerate(rows[1:], start=2):
        if len(row) < 4:
            error("%s line %d: %d fields instead of 4" % (path, n, len(row)))
            continue
        entries.append((row[1], row[2], row[3]))
    return entries


def check_exchange_list(path, definition, fname):
    entries = read_exchange_list(path)
    if not entries:
        error("%s: no codes" % path)
        return entries
    name = definition["Contestname"]
    charset, charset_text = exchange_charset(name)
    pattern = definition.get("EXEXRegex")
    regex = re.compile(pattern, re.IGNORECASE) if pattern is not None else None
    seen = set()
    for code, cname, region in entries:
        if code.upper() in seen:
            error("%s: code %s occurs twice" % (path, code))
        seen.add(code.upper())
        if code != code.upper():
            error("%s: code %s is not upper case" % (path, code))
        if not 2 <= len(code) <= 6:
            error("%s: code %s is not 2..6 characters long" % (path, code))
        if not charset.match(code.upper()):
            error("%s: code %s cannot be typed in %s (%s only)" % (path, code, fname, charset_text))
        if regex is not None and not regex.search(code):
            error("%s: code %s does not match %s's pattern %s" % (path, code, fname, pattern))
        if not cname.strip() or not region.strip():
            error("%s: code %s without name or region" % (path, code))
    return entries


def svg_length(value):
    """A width/height attribute as a number (plain or px), else None."""
    m = re.fullmatch(r"\s*([0-9]*\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\s*(px)?\s*", value or "")
    return float(m.group(1)) if m else None


def check_map(data_dir, fname, definition, codes):
    """The map template of a definition: well-formed SVG, one path_<code>
    per exchange code, legend elements band_0..band_4, the definition's
    aspect ratio, nothing outside what the program's SVG renderer draws."""
    rel = definition["MAPFilename"]
    path = os.path.join(data_dir, rel)
    with open(path, "rb") as f:
        raw = f.read()
    try:
        root = ET.fromstring(raw)
    except ET.ParseError as exc:
        error("%s: map %s is not well-formed XML: %s" % (fname, rel, exc))
        return
    local = lambda name: name.rsplit("}", 1)[-1]
    if local(root.tag) != "svg":
        error("%s: map %s: root element is <%s>, not <svg>" % (fname, rel, local(root.tag)))
        return

    ratios = []
    vb = (root.get("viewBox") or "").replace(",", " ").split()
    if vb:
        try:
            vx, vy, vw, vh = (float(v) for v in vb)
            ratios.append(("viewBox", vh / vw))
        except (ValueError, ZeroDivisionError):
            error("%s: map %s: viewBox %r" % (fname, rel, root.get("viewBox")))
    w, h = svg_length(root.get("width")), svg_length(root.get("height"))
    if w and h:
        ratios.append(("width/height", h / w))
    elif root.get("width") is not None or root.get("height") is not None:
        error("%s: map %s: width %r / height %r are not plain lengths"
              % (fname, rel, root.get("width"), root.get("height")))
    if not ratios:
        error("%s: map %s has neither viewBox nor width and height" % (fname, rel))
    expected = definition["MAPFilenameAspectratio"]
    for what, ratio in ratios:
        if isinstance(expected, (int, float)) and abs(ratio - expected) > MAP_RATIO_TOLERANCE:
            error("%s: map %s: height/width from %s is %.5f, MAPFilenameAspectratio is %r"
                  % (fname, rel, what, ratio, expected))

    ids = {}
    for el in root.iter():
        tag = local(el.tag) if isinstance(el.tag, str) else ""
        if tag in MAP_FORBIDDEN_ELEMENTS:
            error("%s: map %s uses <%s>, which the map renderer does not support" % (fname, rel, tag))
        for attr in MAP_FORBIDDEN_ATTRIBUTES:
            if el.get(attr) is not None:
                error("%s: map %s uses the attribute %s, which the map renderer does not support"
                      % (fname, rel, attr))
        i = el.get("id")
        if i is None:
            continue
        if i in ids:
            error("%s: map %s: id %s occurs twice" % (fname, rel, i))
        ids[i] = el
        if i.startswith(("path_", "band_")):
            # The renderer lets an element's own fill/stroke attributes win
            # over the style attribute the program writes.
            for attr in ("fill", "stroke", "fill-opacity", "stroke-width"):
                if el.get(attr) is not None:
                    error("%s: map %s: %s has its own %s attribute, which would hide the colour"
                          % (fname, rel, i, attr))
    missing = [c for c in codes if "path_" + c not in ids]
    if missing:
        error("%s: map %s has no path_ element for %d code(s): %s"
              % (fname, rel, len(missing), ", ".join(missing)))
    bands = ["band_%d" % n for n in range(5)]
    for b in bands:
        if b not in ids:
            error("%s: map %s has no legend element %s" % (fname, rel, b))
    if BORDER_ATTRIBUTION.encode("utf-8") not in raw:
        error("%s: map %s does not carry the attribution of the border data" % (fname, rel))
    return "  map %s: %d of %d codes, %d of 5 legend elements, height/width %s, %d bytes" % (
        rel, len(codes) - len(missing), len(codes), sum(1 for b in bands if b in ids),
        " = ".join("%.5f" % r for _, r in ratios) or "?", len(raw))


def check_definition(data_dir, fname, require_maps):
    path = os.path.join(data_dir, "contestsettings", fname)
    try:
        with open(path, encoding="utf-8") as f:
            d = json.load(f)
    except (OSError, ValueError) as exc:
        error("%s: %s" % (fname, exc))
        return None
    if not isinstance(d, dict):
        error("%s: not a JSON object" % fname)
        return None
    for key in REQUIRED_KEYS:
        if key not in d:
            error("%s: key %s missing" % (fname, key))
    for key in d:
        if key not in REQUIRED_KEYS and key not in OPTIONAL_KEYS:
            error("%s: unknown key %s" % (fname, key))
    if any(k not in d for k in REQUIRED_KEYS):
        return None

    for key in ("Contestname", "ValidDate", "Contestinfo", "MAPFilename", "EXEXFilename",
                "EXEXName", "RSTsLabel", "RSTrLabel", "UploadURL", "ShowURL"):
        if not isinstance(d[key], str) or not d[key]:
            error("%s: %s is not a non-empty text" % (fname, key))
    for key in ("ContestCategory", "Bands", "Modes", "TimeON", "TimeOFF"):
        if not isinstance(d[key], list) or not d[key] or not all(isinstance(v, str) for v in d[key]):
            error("%s: %s is not a non-empty list of texts" % (fname, key))
    if not re.fullmatch(r"(XXXX|[0-9]{4})-[0-9]{2}-[0-9]{2}", d["ValidDate"], re.IGNORECASE):
        error("%s: ValidDate %r" % (fname, d["ValidDate"]))
    for key in ("RSTRangemin", "RSTRangemax"):
        if not isinstance(d[key], int) or not 0 < d[key] < 1000:
            error("%s: %s %r" % (fname, key, d[key]))
    if d["RSTRangemin"] > d["RSTRangemax"]:
        error("%s: RST range empty" % fname)
    if not isinstance(d["MAPFilenameAspectratio"], (int, float)) or d["MAPFilenameAspectratio"] <= 0:
        error("%s: MAPFilenameAspectratio %r" % (fname, d["MAPFilenameAspectratio"]))
    for band in d["Bands"]:
        if band not in BANDS:
            error("%s: unknown band %r" % (fname, band))
    for mode in d["Modes"]:
        if mode not in MODES:
            error("%s: unknown mode %r" % (fname, mode))
    if len(d["TimeON"]) != len(d["TimeOFF"]):
        error("%s: TimeON and TimeOFF differ in length" % fname)
    for on, off in zip(d["TimeON"], d["TimeOFF"]):
        for t in (on, off):
            if not re.fullmatch(r"([01][0-9]|2[0-3])[0-5][0-9]", t):
                error("%s: time %r is not HHMM" % (fname, t))
        if off < on:
            error("%s: segment %s-%s ends before it starts" % (fname, on, off))
    for key in ("UploadURL", "ShowURL"):
        if not d[key].startswith(("http://", "https://")):
            error("%s: %s is no URL" % (fname, key))
    if "EXEXRegex" in d:
        try:
            re.compile(d["EXEXRegex"])
        except re.error as exc:
            error("%s: EXEXRegex: %s" % (fname, exc))
            del d["EXEXRegex"]

    for key in ("MAPFilename", "EXEXFilename"):
        if "\\" in d[key] or d[key].startswith("/"):
            error("%s: %s must be a relative path with '/'" % (fname, key))
    if not d["MAPFilename"].startswith("map/"):
        error("%s: MAPFilename is not under map/" % fname)

    exex = os.path.join(data_dir, d["EXEXFilename"])
    if not os.path.isfile(exex):
        error("%s: EXEXFilename %s does not exist" % (fname, d["EXEXFilename"]))
        entries = []
    else:
        entries = check_exchange_list(exex, d, fname)

    map_summary = None
    if not os.path.isfile(os.path.join(data_dir, d["MAPFilename"])):
        (error if require_maps else notes.append)(
            "%s: map template %s not present yet" % (fname, d["MAPFilename"]))
    else:
        map_summary = check_map(data_dir, fname, d, [c for c, _, _ in entries])

    if fname == DEFAULT_FILE:
        for key, value in DEFAULT_VALUES.items():
            if d.get(key) != value:
                error("%s: %s is %r, the built-in value is %r" % (fname, key, d.get(key), value))
        if not d["ValidDate"].upper().startswith("XXXX"):
            error("%s: ValidDate should carry XXXX as year" % fname)
        codes = {c for c, _, _ in entries}
        if "AM" not in codes:
            error("%s: exchange list has no AM" % fname)
        for c, _, region in entries:
            if not re.fullmatch(r"OE [1-9]", region):
                error("%s: code %s has region %r" % (fname, c, region))
    print("%-26s %-24s bands %-18s %3d codes%s" % (
        fname, d["Contestname"], ",".join(d["Bands"]), len(entries),
        ", pattern " + d["EXEXRegex"] if "EXEXRegex" in d else ""))
    if map_summary:
        print(map_summary)
    return d


def check_call_list(path):
    with open(path, "rb") as f:
        raw = f.read()
    try:
        text = raw.decode("cp1252")
    except UnicodeDecodeError as exc:
        error("%s: not Windows-1252: %s" % (path, exc))
        return
    rows = list(csv.reader(io.StringIO(text, newline=""), delimiter=";", quotechar='"'))
    calls, multi = set(), 0
    for n, row in enumerate(rows, start=1):
        if len(row) != 2:
            error("%s line %d: %d fields instead of 2" % (path, n, len(row)))
            continue
        call, name = row
        if not re.fullmatch(r"[A-Z0-9]+", call):
            error("%s line %d: call %r" % (path, n, call))
        if call in calls:
            error("%s line %d: call %s twice" % (path, n, call))
        calls.add(call)
        if name.upper().rstrip().endswith("(MULTI)"):
            multi += 1
    print("OeCallList.txt: %d calls, %d multiplier stations, %d bytes outside ASCII" % (
        len(calls), multi, sum(1 for b in raw if b > 127)))


def check_icon(path):
    with open(path, "rb") as f:
        data = f.read()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        error("%s: not an icon file" % path)
        return
    sizes = []
    for i in range(count):
        w, h, _, _, planes, bits, length, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        size = w or 256
        if bits != 32 or offset + length > len(data):
            error("%s: image %d: %d bit, %d+%d of %d bytes" % (path, i, bits, offset, length, len(data)))
        sizes.append(size)
    if sizes != [256, 48, 32, 24, 16]:
        error("%s: image sizes %r" % (path, sizes))
    print("icon.ico: %d images %s" % (count, sizes))


def main(argv):
    args = [a for a in argv[1:] if not a.startswith("--")]
    if len(args) != 1:
        sys.stderr.write(__doc__)
        return 2
    data_dir = args[0]
    require_maps = "--require-maps" in argv
    folder = os.path.join(data_dir, "contestsettings")
    names = sorted(n for n in os.listdir(folder) if n.endswith(".contest"))
    if DEFAULT_FILE not in names:
        error("%s missing" % DEFAULT_FILE)
    contestnames = {}
    for fname in names:
        d = check_definition(data_dir, fname, require_maps)
        if d is not None:
            if d["Contestname"] in contestnames:
                error("Contestname %r in %s and %s" % (d["Contestname"], contestnames[d["Contestname"]], fname))
            contestnames[d["Contestname"]] = fname
    check_call_list(os.path.join(data_dir, "OeCallList.txt"))
    check_icon(os.path.join(data_dir, "icon.ico"))
    for n in notes:
        print("note: " + n)
    for e in errors:
        print("ERROR: " + e)
    print("%d error(s)" % len(errors))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
