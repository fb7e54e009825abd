#!/usr/bin/python3
"""Builds the topographic sign font from its outlines in data/symbols/font/:

    /usr/bin/python3 tools/symbols/build_font.py data/symbols/font OUT.ttf

The em square is 1000 units, the ascent 1000 and the descent 0, and every
sign advances a whole em: a sign drawn in a square box fills it, and its
centre is the centre of the em both for a program that centres the cell
(the sample painter) and for one that puts half the ascent below the
point (a GIS's font marker).
"""
import importlib
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

FAMILY = "Zent Topo"
EM = 1000


def to_font(x, y):
    return round(EM / 2 + x * EM / 100), round(EM / 2 + y * EM / 100)


def glyph_of(contours):
    pen = TTGlyphPen(None)
    for contour in contours:
        pts = [to_font(x, y) for x, y in contour]
        # drop repeated points, the outline closes itself
        clean = [p for i, p in enumerate(pts) if p != pts[i - 1]]
        if len(clean) < 3:
            continue
        pen.moveTo(clean[0])
        for p in clean[1:]:
            pen.lineTo(p)
        pen.closePath()
    return pen.glyph()


def load_signs(source_dir):
    sys.path.insert(0, source_dir)
    return importlib.import_module("signs").SIGNS


def build(source_dir, out):
    signs = load_signs(source_dir)
    order = [".notdef", "space"] + [name for _, name, _, _ in signs]
    fb = FontBuilder(EM, isTTF=True)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({0x20: "space", **{code: name for code, name, _, _ in signs}})
    notdef = TTGlyphPen(None)
    for x1, y1, x2, y2, d in ((100, 0, 900, 1000, 1), (160, 60, 840, 940, -1)):
        pts = [(x1, y1), (x1, y2), (x2, y2), (x2, y1)]
        if d < 0:
            pts.reverse()
        notdef.moveTo(pts[0])
        for p in pts[1:]:
            notdef.lineTo(p)
        notdef.closePath()
    glyphs = {".notdef": notdef.glyph(), "space": TTGlyphPen(None).glyph()}
    for _, name, _, draw in signs:
        glyphs[name] = glyph_of(draw())
    fb.setupGlyf(glyphs)
    glyf = fb.font["glyf"]
    metrics = {}
    for name in order:
        g = glyf[name]
        metrics[name] = (EM, getattr(g, "xMin", 0) if g.numberOfContours else 0)
    fb.setupHorizontalMetrics(metrics)
    fb.setupHorizontalHeader(ascent=EM, descent=0, lineGap=0)
    fb.setupNameTable({
        "familyName": FAMILY,
        "styleName": "Regular",
        "uniqueFontIdentifier": FAMILY + " Regular 1.0",
        "fullName": FAMILY,
        "psName": FAMILY.replace(" ", "") + "-Regular",
        "version": "Version 1.000",
        "copyright": "Signs of topographic maps, drawn for the Zent suite",
    })
    fb.setupOS2(sTypoAscender=EM, sTypoDescender=0, sTypoLineGap=0, usWinAscent=EM, usWinDescent=0,
                xAvgCharWidth=EM, achVendID="ZENT", fsType=0, usWeightClass=400,
                ulUnicodeRange1=0, ulUnicodeRange2=1 << (60 - 32), ulCodePageRange1=1 << 31)
    fb.setupPost()
    fb.setupHead(unitsPerEm=EM, created=0, modified=0)
    fb.font["head"].created = fb.font["head"].modified = 0x7C259DC0  # fixed: the same bytes every build
    fb.save(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: build_font.py SOURCE_DIR OUT.ttf")
    build(sys.argv[1], sys.argv[2])
