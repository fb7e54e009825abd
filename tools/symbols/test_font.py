#!/usr/bin/python3
"""Checks the built sign font against its code table in the documentation:

    test_font.py zent-topo.ttf docs/symbol-library-format.md

every code of the table has a glyph of its own in the font, with ink, all of
it inside the em box (0 … 1000 both ways, the box a painter fills); the font
maps no code the table leaves out; the font's metrics are the ones the
painters rely on (ascent a whole em, descent 0, every sign a whole em wide).
"""
import re
import sys

from fontTools.pens.areaPen import AreaPen
from fontTools.ttLib import TTFont

ROW = re.compile(r"^\|\s*`U\+([0-9A-F]{4})`\s*\|\s*([^|]+?)\s*\|")


def table_codes(doc):
    codes = {}
    with open(doc, encoding="utf-8") as f:
        for line in f:
            m = ROW.match(line)
            if m:
                code = int(m.group(1), 16)
                if code in codes:
                    raise SystemExit(f"U+{code:04X} is twice in the table of {doc}")
                codes[code] = m.group(2)
    return codes


def main(font_path, doc):
    font = TTFont(font_path)
    cmap = {c: n for c, n in font.getBestCmap().items() if c != 0x20}
    codes = table_codes(doc)
    faults = []
    if len(codes) < 60:
        faults.append(f"the table lists {len(codes)} signs, fewer than 60")
    for code, name in sorted(codes.items()):
        if not 0xE000 <= code <= 0xF8FF:
            faults.append(f"U+{code:04X} {name}: not in the Private Use Area")
        if code not in cmap:
            faults.append(f"U+{code:04X} {name}: no glyph in the font")
            continue
        glyph = font["glyf"][cmap[code]]
        if glyph.numberOfContours <= 0:
            faults.append(f"U+{code:04X} {name}: the glyph has no outline")
            continue
        glyph.recalcBounds(font["glyf"])
        if glyph.xMin < 0 or glyph.yMin < 0 or glyph.xMax > 1000 or glyph.yMax > 1000:
            faults.append(f"U+{code:04X} {name}: ink outside the em box "
                          f"({glyph.xMin}, {glyph.yMin}) – ({glyph.xMax}, {glyph.yMax})")
        pen = AreaPen(font.getGlyphSet())
        font.getGlyphSet()[cmap[code]].draw(pen)
        if abs(pen.value) < 0.01 * 1000 * 1000:
            faults.append(f"U+{code:04X} {name}: hardly any ink ({abs(pen.value):.0f} of 1000000)")
        if font["hmtx"][cmap[code]][0] != 1000:
            faults.append(f"U+{code:04X} {name}: advance {font['hmtx'][cmap[code]][0]}, not a whole em")
    for code in sorted(set(cmap) - set(codes)):
        faults.append(f"U+{code:04X}: in the font but not in the table")
    head, hhea, os2 = font["head"], font["hhea"], font["OS/2"]
    if (head.unitsPerEm, hhea.ascent, hhea.descent, os2.usWinAscent, os2.usWinDescent) != (1000, 1000, 0, 1000, 0):
        faults.append("metrics: the em must be 1000 units, ascent 1000, descent 0")
    if os2.xAvgCharWidth != 1000:
        faults.append(f"average width {os2.xAvgCharWidth}, not 1000: the painter widths would be wrong")
    for f in faults:
        print(f)
    print(f"{len(codes)} signs in the table, {len(cmap)} in the font, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
