#!/usr/bin/python3
"""The QGIS style library that `zent-symbols --export-qgis` writes, checked by
QGIS itself (Debian's python3-qgis, offscreen):

    test_qgis_style.py ZENT_SYMBOLS LIBRARY.gly WORK_DIR

QGIS's style manager imports the XML; it holds as many marker, line and fill
symbols as the library has point, line and area signs, each tagged with its
groups; and every symbol, drawn by QGIS at 0.1 mm a pixel, looks like the
sample our painter draws of the same sign (`zent-symbols --render`): the same
ink colours, about the same amount of ink, for lines the same dash and gap
lengths, for point signs the same shape in the same place, for hatching the
same direction. A wrong colour, a missing layer or a wrong dash pattern fails.
"""
import json
import os
import re
import subprocess
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from qgis.core import QgsApplication, QgsRenderContext, QgsStyle, QgsSymbol  # noqa: E402
from qgis.PyQt.QtCore import QPointF, QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor, QFontDatabase, QImage, QPainter, QPolygonF  # noqa: E402

W, H = 160, 100
LINE_Y = H // 2


def expected_signs(library):
    """(code, name) of every sign as the export lists them, with the symbol."""
    with open(library, encoding="utf-8") as f:
        doc = json.load(f)
    symbols = {s["code"]: s for s in doc["symbols"]}
    seen, out = set(), []

    def add(code, name):
        if code == 0 or not name or code not in symbols or (code, name) in seen:
            return
        seen.add((code, name))
        out.append((code, name, symbols[code]))

    for item in doc["catalogue"][1:]:
        t = item.get("type", 0)
        if t == 0:
            continue
        if t != 1:
            add(item.get("code", 0), item.get("name", ""))
            continue
        for cell in sorted(item["table"].get("cells", []), key=lambda c: list(reversed(c["at"]))):
            for e in cell["entries"]:
                add(e["code"], e["name"])
    return out, symbols


def ink_mask(img):
    """Pixels that are not white (the painter's border column and row left out)."""
    mask = {}
    for y in range(H - 2):
        for x in range(W - 2):
            c = QColor(img.pixel(x, y))
            if c.red() + c.green() + c.blue() < 3 * 235:
                mask[(x, y)] = (c.red(), c.green(), c.blue())
    return mask


def family(rgb):
    """The colour's family: 0 for black, grey and white blends of them, else
    1 + its hue in twelve steps (a colour smoothed into white keeps its hue)."""
    r, g, b = rgb
    hi, lo = max(rgb), min(rgb)
    if lo > 225:
        return None  # too pale to tell
    if hi - lo < 0.25 * (255 - lo):  # a blend of k with white keeps (hi - lo) / (255 - lo)
        return 0
    if hi == r:
        h = ((g - b) / (hi - lo)) % 6
    elif hi == g:
        h = (b - r) / (hi - lo) + 2
    else:
        h = (r - g) / (hi - lo) + 4
    return 1 + int(h * 2) % 12


def families(mask, share):
    counts = {}
    for c in mask.values():
        f = family(c)
        if f is not None:
            counts[f] = counts.get(f, 0) + 1
    total = sum(counts.values())
    return {f for f, n in counts.items() if n >= share * total}


def close(f, g):
    return f == g or (f and g and min((f - g) % 12, (g - f) % 12) <= 1)


def mass(mask):
    """The amount of ink: how far each pixel is from white, summed (smoothing
    spreads a stroke's ink but keeps its amount)."""
    return sum((765 - sum(c)) / 765 for c in mask.values())


def runs_along(mask, y, margin=0):
    """Lengths of ink and gap runs along the line at row y (a column is ink when
    it has ink within two rows of the line), between `margin` pixels from
    either end, the runs the ends cut left out."""
    row = [any((x, y + d) in mask for d in range(-2, 3)) for x in range(margin, W - 2 - margin)]
    runs, start = [], 0
    for x in range(1, len(row) + 1):
        if x == len(row) or row[x] != row[start]:
            runs.append((row[start], x - start, start == 0 or x == len(row)))
            start = x
    ink = sorted(n for on, n, edge in runs if on and not edge)
    gaps = sorted(n for on, n, edge in runs if not on and not edge)
    return ink, gaps


def direction(mask):
    """Which neighbour an ink pixel agrees with most: 0 across, 1 down, 2 '\\', 3 '/'."""
    shifts = [(1, 0), (0, 1), (1, 1), (-1, 1)]
    scores = []
    for dx, dy in shifts:
        same = sum(1 for (x, y) in mask if (x + dx, y + dy) in mask)
        scores.append(same / max(1, len(mask)))
    best = max(range(4), key=lambda i: scores[i])
    clear = sorted(scores)[-1] - sorted(scores)[-2] > 0.15
    return best, clear


def qgis_picture(symbol, kind, composite):
    img = QImage(QSize(W, H), QImage.Format_RGB32)
    img.fill(QColor(255, 255, 255))
    p = QPainter(img)
    ctx = QgsRenderContext.fromQPainter(p)
    ctx.setScaleFactor(10.0)  # pixels a millimetre: 0.1 mm a pixel, as the painter's lines
    ctx.setFlag(QgsRenderContext.Antialiasing, True)
    symbol.startRender(ctx)
    if kind == QgsSymbol.Marker:
        symbol.renderPoint(QPointF(W / 2, H / 2), None, ctx)
    elif kind == QgsSymbol.Line:
        symbol.renderPolyline(QPolygonF([QPointF(-20, LINE_Y + 0.5), QPointF(W + 20, LINE_Y + 0.5)]), None, ctx)
    else:
        # A composite's outline runs 10 pixels inside the picture, where the
        # painter draws it; other areas cover the whole picture.
        m = 10.5 if composite else -20
        ring = QPolygonF([QPointF(m, m), QPointF(W - m, m), QPointF(W - m, H - m), QPointF(m, H - m), QPointF(m, m)])
        symbol.renderPolygon(ring, None, None, ctx)
    symbol.stopRender(ctx)
    p.end()
    return img


def compare(code, name, sym, ours, theirs, symbols):
    """Faults of QGIS's picture against ours, as texts."""
    faults = []
    kind = sym["type"]
    a, b = ink_mask(ours), ink_mask(theirs)
    if not a:
        return [f"{code} {name}: our sample is empty"]
    if not b:
        return [f"{code} {name}: QGIS draws nothing"]
    names = ["чёрный/серый"] + [f"оттенок {15 + 30 * i}°" for i in range(12)]
    for f in families(a, 0.05):
        if not any(close(f, g) for g in families(b, 0.01)):
            faults.append(f"{code} {name}: {names[f]} of our sample is missing in QGIS")
    for f in families(b, 0.05):
        if not any(close(f, g) for g in families(a, 0.01)):
            faults.append(f"{code} {name}: QGIS draws {names[f]}, our sample has none")
    ratio = mass(b) / mass(a)
    layers = sym.get("layers", [])
    jittered = any(l.get("flags", "00000")[2:4] != "00" for l in layers)
    loose = kind == "COMPOSITE" or jittered
    low, high = (0.5, 2.0) if loose else (0.7, 1.45)
    if not low <= ratio <= high:
        faults.append(f"{code} {name}: QGIS inks {mass(b):.0f} pixels' worth, our sample {mass(a):.0f}")
    if kind == "PEN":
        # Markers at the ends stand where each program puts them: the pattern
        # is measured away from them. Pen markers leave their own small runs:
        # then only the longest dash and gap count.
        ends = any(l.get("begin_marker") or l.get("end_marker") for l in layers)
        markers = any("4" in l.get("template", "") for l in layers)
        ia, ga = runs_along(a, LINE_Y, 35 if ends else 0)
        ib, gb = runs_along(b, LINE_Y, 35 if ends else 0)
        checks = [("longest dash", max(ia, default=0), max(ib, default=0)),
                  ("longest gap", max(ga, default=0), max(gb, default=0))]
        if not markers:
            checks += [("shortest dash", min(ia, default=0), min(ib, default=0)),
                       ("shortest gap", min(ga, default=0), min(gb, default=0))]
        # Across the line, row by row: how much of the row is inked. A layer
        # of its own (a second line beside the first, a solid line under the
        # ticks) shows here even when it adds little ink.
        m = 35 if ends else 0
        def profile(mask, y):
            return sum(1 for x in range(m, W - 2 - m) if (x, y) in mask) / (W - 2 - 2 * m)
        for y in range(LINE_Y - 20, LINE_Y + 21):
            d = min(abs(profile(a, y) - profile(b, y + s)) for s in (-1, 0, 1))
            if d > 0.35:
                faults.append(f"{code} {name}: row {y - LINE_Y:+d} from the line is "
                              f"{profile(b, y):.0%} inked in QGIS, {profile(a, y):.0%} in our sample")
                break
        for what, x, y in checks:
            if abs(x - y) > max(2, 0.25 * max(x, y)):
                faults.append(f"{code} {name}: {what} {y} px in QGIS, {x} px in our sample")
    if kind == "MARKER" and not any(l.get("rotated") for l in layers):
        # The same shape in the same place: nearly every inked pixel of each
        # picture has ink of the other within a pixel (smoothing differs).
        def covered(p, q):
            return sum(1 for (x, y) in p if any((x + dx, y + dy) in q for dx in (-1, 0, 1) for dy in (-1, 0, 1)))
        share = min(covered(a, b) / len(a), covered(b, a) / len(b))
        if share < 0.7:
            faults.append(f"{code} {name}: only {share:.0%} of the shapes cover each other")
    if kind == "FILL" and any(l.get("fill") in (2, 3, 4, 5) for l in layers):
        da, clear = direction(a)
        db, _ = direction(b)
        if clear and da != db:
            faults.append(f"{code} {name}: hatching runs {['across', 'down', 'NW-SE', 'NE-SW'][db]} in QGIS, "
                          f"{['across', 'down', 'NW-SE', 'NE-SW'][da]} in our sample")
    return faults


def main(exe, library, work):
    os.makedirs(work, exist_ok=True)
    xml = os.path.join(work, "стиль.xml")
    out = subprocess.run([exe, "--export-qgis", xml, library], capture_output=True, text=True)
    if out.returncode != 0:
        print(out.stdout, out.stderr)
        return 1
    m = re.search(r"точечных (\d+), линейных (\d+), площадных (\d+)", out.stdout)
    font = os.path.join(work, "zent-topo.ttf")
    if not m or not os.path.isfile(font):
        print("the export did not report its counts or did not copy the sign font:", out.stdout)
        return 1

    app = QgsApplication([], False)
    app.initQgis()
    faults = []
    if QFontDatabase.addApplicationFont(font) < 0:
        faults.append("QGIS's Qt cannot read the sign font")
    style = QgsStyle()
    style.createMemoryDatabase()
    if not style.importXml(xml):
        print("QgsStyle.importXml refused the export:", style.errorString())
        return 1

    signs, symbols = expected_signs(library)
    want = {QgsSymbol.Marker: 0, QgsSymbol.Line: 0, QgsSymbol.Fill: 0}
    kinds = {"MARKER": QgsSymbol.Marker, "PEN": QgsSymbol.Line, "FILL": QgsSymbol.Fill,
             "COMPOSITE": QgsSymbol.Fill}
    for _, _, s in signs:
        want[kinds[s["type"]]] += 1
    names = style.symbolNames()
    have = {k: 0 for k in want}
    for n in names:
        have[style.symbol(n).type()] += 1
    if have != want:
        faults.append(f"symbols by type: QGIS has {have}, the library {want}")
    reported = {QgsSymbol.Marker: int(m.group(1)), QgsSymbol.Line: int(m.group(2)), QgsSymbol.Fill: int(m.group(3))}
    if reported != want:
        faults.append(f"the export reports {reported}, the library has {want}")

    with open(library, encoding="utf-8") as f:
        catalogue = json.load(f)["catalogue"]
    groups = {c["name"].replace(",", ";") for c in catalogue if c.get("type", 0) == 0 and c["level"] > 0}
    compared = 0
    for code, name, sym in signs:
        label = f"{' '.join(name.split())} ({code})"
        if label not in names:
            faults.append(f"no symbol «{label}» in QGIS")
            continue
        tags = set(style.tagsOfSymbol(QgsStyle.SymbolEntity, label))
        if not tags & groups:
            faults.append(f"«{label}» carries no group of the catalogue: {sorted(tags)}")
        png = os.path.join(work, f"{code}.png")
        r = subprocess.run([exe, "--render", str(code), "--size", f"{W}x{H}", "--out", png, library],
                           capture_output=True, text=True)
        if r.returncode != 0:
            faults.append(f"{code}: our painter failed: {r.stderr}")
            continue
        theirs = qgis_picture(style.symbol(label), style.symbol(label).type(), sym["type"] == "COMPOSITE")
        theirs.save(os.path.join(work, f"{code}-qgis.png"))
        faults += compare(code, label, sym, QImage(png), theirs, symbols)
        compared += 1
    for f in faults:
        print(f)
    print(f"{len(names)} symbols imported, {compared} compared with our samples, {len(faults)} faults")
    sys.stdout.flush()
    # QGIS's headless teardown may crash after the verdict; leave with it.
    os._exit(1 if faults else 0)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
