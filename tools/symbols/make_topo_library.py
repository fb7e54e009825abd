#!/usr/bin/env python3
"""Writes the sample symbol library data/symbols/topo25-100.gly: conventional
signs of a Russian topographic map at 1:25 000 - 1:100 000, drawn with our
own parameters. Run it after changing a sign and commit the result:

    python3 tools/symbols/make_topo_library.py data/symbols/topo25-100.gly

Lengths are in units of 0.353 mm. Markers are characters of DejaVu Sans.
"""
import json
import sys

FONT = "DejaVu Sans"

BLACK = [0, 0, 0]
WHITE = [255, 255, 255]
BROWN = [150, 75, 0]
BLUE = [0, 110, 190]
WATER = [170, 215, 250]
GREEN = [0, 130, 40]
LIGHT_GREEN = [175, 220, 140]
ORANGE = [235, 130, 20]
YELLOW = [250, 215, 70]
RED = [200, 20, 20]
PURPLE = [150, 30, 150]
GREY = [110, 110, 110]

symbols = []
catalogue = []
_codes = set()


def _add(sym):
    assert sym["code"] not in _codes, sym["code"]
    _codes.add(sym["code"])
    symbols.append(sym)
    return sym["code"]


# ---- layers ---------------------------------------------------------------

def solid(colour, width, offset=0.0, **extra):
    layer = {"colour": colour, "style": 0, "width": width}
    if offset:
        layer["offset"] = offset
    layer.update(extra)
    return layer


def pattern(colour, width, template, dash=0.0, gap=0.0, delay=0.0, offset=0.0, **extra):
    layer = {"colour": colour, "style": 1, "width": width, "template": template}
    for key, value in (("dash", dash), ("gap", gap), ("delay", delay), ("offset", offset)):
        if value:
            layer[key] = value
    layer.update(extra)
    return layer


def area(fill, colour, **extra):
    layer = {"colour": colour, "fill": fill}
    layer.update(extra)
    return layer


def glyph(char, size, colour, rotated=False, **extra):
    """A marker layer: one character, its box `size` units high."""
    half = size / 2
    layer = {"colour": colour, "font": FONT, "char": ord(char),
             "bbox": [-half, -half, half, half]}
    if rotated:
        layer["rotated"] = True
    layer.update(extra)
    return layer


def pen(code, *layers, name=None):
    sym = {"code": code, "type": "PEN", "layers": list(layers)}
    if name:
        sym["name"] = name
    return _add(sym)


def fill(code, *layers, name=None):
    sym = {"code": code, "type": "FILL", "layers": list(layers)}
    if name:
        sym["name"] = name
    return _add(sym)


def marker(code, *layers, name=None):
    sym = {"code": code, "type": "MARKER", "layers": list(layers)}
    if name:
        sym["name"] = name
    return _add(sym)


def composite(code, fill_code, outline_code=0):
    sym = {"code": code, "type": "COMPOSITE", "fill": fill_code}
    if outline_code:
        sym["outline"] = outline_code
    return _add(sym)


# ---- catalogue ------------------------------------------------------------

def group(level, name):
    catalogue.append({"level": level, "type": 0, "name": name})


def sign(level, code, name, item_type=9):
    catalogue.append({"level": level, "code": code, "type": item_type, "name": name})


def table(level, name, dimensions, cells):
    """dimensions: [(name, [labels])]; cells: {(i, k, j): [(code, name)]}."""
    dims = [{"name": n, "size": len(labels), "labels": labels} for n, labels in dimensions]
    out = []
    for at, entries in sorted(cells.items(), key=lambda kv: tuple(reversed(kv[0]))):
        out.append({"at": list(at[:len(dims)]),
                    "entries": [{"code": c, "name": n} for c, n in entries]})
    catalogue.append({"level": level, "type": 1, "name": name,
                      "table": {"dimensions": dims, "cells": out}})


# ---- helper symbols (markers used by lines and fills) ----------------------

M_DOT = marker(90001, glyph("•", 7, GREEN), name="точка сада")
M_CROSS = marker(90002, glyph("✝", 9, BLACK), name="крест кладбища")
M_SHRUB = marker(90003, glyph("◦", 9, GREEN), name="куст")
M_CONIFER = marker(90004, glyph("♠", 9, GREEN), name="хвойное дерево")
M_DECIDUOUS = marker(90005, glyph("♣", 9, GREEN), name="лиственное дерево")
M_SAND = marker(90006, glyph("·", 7, BROWN), name="точка песка")
M_STONE = marker(90007, glyph("▲", 7, BROWN), name="камень")
M_MEADOW = marker(90008, glyph("ǁ", 7, GREEN), name="луговая трава")
M_VINE = marker(90009, glyph("⚘", 9, GREEN), name="лоза")
M_STUMP = marker(90010, glyph("∧", 7, GREEN), name="пень вырубки")
M_ANCHOR = marker(90011, glyph("⚓", 11, BLUE), name="якорь переправы")
M_ARROW = marker(90012, glyph("→", 11, BLUE), name="стрелка течения")
M_BORDER_POST = marker(90013, glyph("◆", 7, PURPLE), name="столб границы")
M_TREE_ROW = marker(90014, glyph("●", 7, GREEN), name="дерево лесополосы")
M_PIPE_POST = marker(90015, glyph("○", 7, BLACK), name="опора")
M_REED = marker(90016, glyph("ψ", 9, BLUE), name="камыш")
M_BARE = marker(90017)  # a marker without layers: a dot wherever it is placed

L_SWAMP = pen(90101, pattern(BLUE, 0.3, "10", dash=4, gap=1.5), name="штрих болота")
L_SWAMP_DEEP = pen(90102, solid(BLUE, 0.6), name="штрих болота непроходимого")

# ---- the catalogue --------------------------------------------------------

group(0, "Условные знаки топографических карт 1:25 000 – 1:100 000")

# 1. Settlements and buildings
group(1, "Населённые пункты и здания")
group(2, "Кварталы и строения")
sign(3, fill(11001, area(6, [215, 110, 60])), "Кварталы с преобладанием огнестойких строений")
sign(3, fill(11002, area(6, YELLOW)), "Кварталы с преобладанием неогнестойких строений")
sign(3, fill(11003, area(4, BLACK, width=0.3, period_x=3, flags="00000")),
     "Кварталы застроенные (штриховка 45°)")
sign(3, fill(11004, area(5, BLACK, width=0.3, period_x=3)), "Кварталы незастроенные (штриховка 135°)")
sign(3, fill(11005, area(6, [60, 60, 60])), "Здания жилые огнестойкие")
sign(3, fill(11006, area(6, [255, 200, 120])), "Здания жилые неогнестойкие")
sign(3, fill(11007, area(6, [120, 60, 30])), "Здания нежилые")
sign(3, fill(11008, area(4, BLACK, width=0.6, period_x=4)), "Здания разрушенные")
table(3, "Здания по огнестойкости и этажности",
      [("Огнестойкость", ["огнестойкие", "неогнестойкие"]),
       ("Этажность", ["1 этаж", "2–4 этажа", "5 этажей и более"])],
      {(0, 0, 0): [(11005, "Здание огнестойкое одноэтажное")],
       (0, 1, 0): [(11005, "Здание огнестойкое 2–4 этажа")],
       (0, 2, 0): [(11005, "Здание огнестойкое многоэтажное"), (11007, "Здание нежилое многоэтажное")],
       (1, 0, 0): [(11006, "Здание неогнестойкое одноэтажное")],
       (1, 1, 0): [(11006, "Здание неогнестойкое 2–4 этажа")]})
group(2, "Отдельные объекты")
sign(3, marker(12001, glyph("✞", 34, BLACK)), "Церкви")
sign(3, marker(12002, glyph("⚒", 34, BLACK)), "Заводы, фабрики, мельницы")
sign(3, marker(12003, glyph("⚡", 34, RED)), "Электростанции")
sign(3, marker(12004, glyph("★", 34, RED)), "Памятники, монументы")
sign(3, marker(12005, glyph("♜", 34, BLACK)), "Башни")
sign(3, marker(12006, glyph("⚑", 34, BLACK, rotated=True)), "Метеорологические станции (повёрнутый знак)")
sign(3, marker(12007, glyph("✈", 34, BLACK)), "Аэродромы")
sign(3, marker(12008, glyph("⚙", 34, GREY)), "Шахты, штольни", item_type=2)
sign(3, marker(12009, glyph("⊙", 34, BLACK)), "Радиомачты, телевизионные мачты")
sign(3, fill(12010, area(0, BLACK, period_x=4, period_y=5, offset_x=1, offset_y=1.5,
                        fill_marker=M_CROSS)), "Кладбища")
sign(3, pen(12011, pattern(BLACK, 0.3, "13", dash=1.5)), "Ограды каменные")
sign(3, pen(12012, pattern(BLACK, 0.3, "1040", dash=2, gap=1.5, pen_marker=M_PIPE_POST)),
     "Линии электропередачи")
sign(3, composite(12013, fill(12014, area(6, [215, 110, 60])), pen(12015, solid(BLACK, 0.6))),
     "Населённый пункт (составной знак)", item_type=4)

# 2. Roads and bridges
group(1, "Пути сообщения и мосты")
group(2, "Железные дороги")
sign(3, pen(21001, solid(BLACK, 1.5), pattern(WHITE, 0.9, "10", dash=3, gap=3)),
     "Железные дороги однопутные")
sign(3, pen(21002, solid(BLACK, 0.6, offset=-0.7), solid(BLACK, 0.6, offset=0.7),
            pattern(BLACK, 0.3, "13", dash=1, delay=0.5)),
     "Железные дороги двухпутные")
sign(3, pen(21003, pattern(BLACK, 0.6, "10", dash=4, gap=1)), "Железные дороги узкоколейные")
sign(3, pen(21004, pattern(BLACK, 0.6, "1020", dash=3, gap=1)), "Железные дороги строящиеся")
group(2, "Автомобильные дороги")
sign(3, pen(22001, solid(BLACK, 2.0), solid(ORANGE, 1.4), solid(BLACK, 0.3)), "Автомагистрали")
sign(3, pen(22002, solid(BLACK, 1.6), solid(ORANGE, 1.0)), "Шоссе усовершенствованные")
sign(3, pen(22003, solid(BLACK, 1.3), solid(YELLOW, 0.8)), "Шоссе")
sign(3, pen(22004, solid(BLACK, 1.0), solid(WHITE, 0.5)), "Улучшенные грунтовые дороги")
sign(3, pen(22005, solid(BLACK, 0.5)), "Грунтовые просёлочные дороги")
sign(3, pen(22006, pattern(BLACK, 0.3, "10", dash=4, gap=1.5)), "Полевые и лесные дороги")
sign(3, pen(22007, pattern(BLACK, 0.3, "10", dash=1.5, gap=1)), "Тропы")
sign(3, pen(22008, pattern(BLACK, 0.3, "20", gap=1.5)), "Зимние дороги")
sign(3, pen(22009, solid(BLACK, 0.3), pattern(BLACK, 0.3, "15", dash=1.2, gap=0)), "Насыпи")
sign(3, pen(22010, solid(BLACK, 0.3), pattern(BLACK, 0.3, "16", dash=1.2)), "Выемки")
group(2, "Мосты и переправы")
sign(3, pen(23001, solid(BLACK, 1.2, begin_marker=M_BORDER_POST, begin_offset=-1,
                         end_marker=M_BORDER_POST, end_offset=-1)),
     "Мосты металлические")
sign(3, pen(23002, solid(BROWN, 1.2, begin_marker=M_BORDER_POST, begin_offset=-1, end_marker=M_BORDER_POST, end_offset=-1)),
     "Мосты деревянные")
sign(3, pen(23003, solid(GREY, 1.2, begin_marker=M_BORDER_POST, begin_offset=-1, end_marker=M_BORDER_POST, end_offset=-1)),
     "Мосты каменные и железобетонные")
sign(3, pen(23004, pattern(BLACK, 1.2, "10", dash=4, gap=1,
                           begin_marker=M_BORDER_POST, begin_offset=-1, end_marker=M_BORDER_POST, end_offset=-1)),
     "Мосты разводные")
sign(3, pen(23005, pattern(BLUE, 0.3, "10", dash=3, gap=2, delay=2,
                           begin_marker=M_ANCHOR, begin_offset=-3, end_marker=M_ANCHOR, end_offset=-3)),
     "Паромные переправы")
sign(3, pen(23006, pattern(BLACK, 0.3, "10", dash=2, gap=2, begin_marker=M_BARE, end_marker=M_BARE)),
     "Броды")
table(3, "Мосты по материалу, дороге и устройству",
      [("Материал", ["металлические", "деревянные", "каменные"]),
       ("Дорога", ["железная", "автомобильная"]),
       ("Устройство", ["неразводные", "разводные"])],
      {(0, 0, 0): [(23001, "Мост металлический железнодорожный")],
       (0, 1, 0): [(23001, "Мост металлический автомобильный")],
       (1, 1, 0): [(23002, "Мост деревянный автомобильный"), (0, "(резерв)")],
       (2, 0, 0): [(23003, "Мост каменный железнодорожный")],
       (2, 1, 0): [(23003, "Мост железобетонный автомобильный")],
       (0, 0, 1): [(23004, "Мост разводной железнодорожный")],
       (0, 1, 1): [(23004, "Мост разводной автомобильный"), (23004, "")]})

# 3. Hydrography
group(1, "Гидрография")
group(2, "Реки, каналы, береговые линии")
sign(3, pen(31001, solid(BLUE, 0.3)), "Реки и ручьи (до 3 м)")
sign(3, pen(31002, solid(BLUE, 0.9)), "Реки шириной 3–10 м")
sign(3, pen(31003, pattern(BLUE, 0.3, "10", dash=3, gap=1)), "Реки и ручьи пересыхающие")
sign(3, pen(31004, solid(BLUE, 0.3, offset=-1), solid(WATER, 1.2), solid(BLUE, 0.3, offset=1)), "Каналы")
sign(3, pen(31005, solid(BLUE, 0.6), pattern(BLUE, 0.3, "13", dash=1.2, gap=0.5)),
     "Берега обрывистые")
sign(3, pen(31006, pattern(BLUE, 0.6, "1030", dash=3, gap=1)), "Пороги")
sign(3, pen(31007, solid(BLUE, 0.3, end_marker=M_ARROW, end_offset=-4)), "Направление течения")
sign(3, pen(31008, pattern(BLUE, 0.3, "4", dash=3, pen_marker=M_REED)), "Заросли камыша вдоль берега")
group(2, "Водоёмы и болота")
W_FILL = fill(32001, area(6, WATER))
sign(3, W_FILL, "Озёра, водохранилища (заливка)")
sign(3, composite(32002, W_FILL, pen(32003, solid(BLUE, 0.6))), "Озёра с береговой линией")
sign(3, composite(32004, fill(32005, area(3, BLUE, period_y=2, offset_y=1, fill_line=L_SWAMP)),
                  pen(32006, pattern(BLUE, 0.3, "10", dash=3, gap=1))),
     "Болота проходимые")
sign(3, fill(32007, area(3, BLUE, width=0.3, period_y=1.5, offset_x=2)), "Болота непроходимые")
sign(3, fill(32008, area(3, BLUE, period_y=2.5, fill_line=L_SWAMP_DEEP)), "Болота труднопроходимые")
sign(3, fill(32009, area(2, PURPLE, width=0.3, period_x=2.5, offset_x=1)), "Солончаки")
sign(3, marker(32010, glyph("○", 26, BLUE)), "Родники, ключи")
sign(3, marker(32011, glyph("◎", 26, BLUE)), "Колодцы")
sign(3, marker(32012, glyph("≋", 28, BLUE)), "Водопады")

# 4. Relief
group(1, "Рельеф")
group(2, "Горизонтали")
sign(3, pen(41001, solid(BROWN, 0.3)), "Горизонтали основные")
sign(3, pen(41002, solid(BROWN, 0.6)), "Горизонтали утолщённые")
sign(3, pen(41003, pattern(BROWN, 0.3, "10", dash=6, gap=1.5)), "Полугоризонтали")
sign(3, pen(41004, pattern(BROWN, 0.3, "10", dash=2, gap=1.5)), "Вспомогательные горизонтали")
sign(3, pen(41005, pattern(BROWN, 0.3, "1113", dash=1.5, gap=0)), "Указатели направления скатов")
table(3, "Горизонтали",
      [("Вид", ["основные", "утолщённые", "полугоризонтали", "вспомогательные"])],
      {(0, 0, 0): [(41001, "Горизонталь основная")],
       (1, 0, 0): [(41002, "Горизонталь утолщённая")],
       (2, 0, 0): [(41003, "Полугоризонталь")],
       (3, 0, 0): [(41004, "Вспомогательная горизонталь")]})
group(2, "Формы рельефа")
sign(3, pen(42001, solid(BROWN, 0.3), pattern(BROWN, 0.3, "150", dash=1.5, gap=0.5)), "Обрывы")
sign(3, pen(42002, pattern(BROWN, 0.3, "160", dash=1.5, gap=0.5), solid(BROWN, 0.3)), "Промоины и овраги")
sign(3, pen(42003, pattern(BROWN, 0.6, "3456", dash=2, pen_marker=M_STONE)), "Гребни скал")
sign(3, marker(42004, glyph("•", 14, BLACK)), "Отметки высот")
sign(3, marker(42005, glyph("△", 28, BROWN)), "Курганы")
sign(3, marker(42006, glyph("∇", 28, BROWN)), "Ямы")
sign(3, marker(42007, glyph("▲", 26, BLACK)), "Пункты геодезической сети")
sign(3, fill(42008, area(0, BROWN, period_x=2, period_y=2, flags="00100", fill_marker=M_SAND)),
     "Пески бугристые")
sign(3, fill(42009, area(1, BROWN, period_x=5, period_y=4, flags="00110", fill_marker=M_STONE)),
     "Каменистые россыпи")
sign(3, fill(42010, area(1, BROWN, period_x=3, period_y=3, offset_x=1, fill_marker=M_SAND)),
     "Пески ровные")

# 5. Vegetation and soils
group(1, "Растительный покров и грунты")
group(2, "Леса и кустарники")
FOREST = fill(51001, area(6, LIGHT_GREEN))
sign(3, FOREST, "Леса (заливка)")
sign(3, fill(51002, area(6, LIGHT_GREEN),
             area(1, GREEN, period_x=6, period_y=6, flags="00001", fill_marker=M_CONIFER)),
     "Леса хвойные")
sign(3, fill(51003, area(6, LIGHT_GREEN),
             area(1, GREEN, period_x=6, period_y=6, fill_marker=M_DECIDUOUS)), "Леса лиственные")
sign(3, composite(51004, fill(51005, area(6, LIGHT_GREEN),
                              area(1, GREEN, period_x=7, period_y=5, flags="00011", fill_marker=M_CONIFER),
                              area(0, GREEN, period_x=7, period_y=5, offset_x=3.5, offset_y=2.5,
                                   fill_marker=M_DECIDUOUS)),
                  pen(51006, pattern(BLACK, 0.3, "20", gap=1))),
     "Леса смешанные с контуром")
sign(3, fill(51007, area(1, GREEN, period_x=4, period_y=4, flags="00100", fill_marker=M_SHRUB)),
     "Кустарники")
sign(3, fill(51008, area(0, GREEN, period_x=4, period_y=4, fill_marker=M_STUMP)), "Вырубки")
sign(3, marker(51009, glyph("♣", 28, GREEN)), "Отдельные деревья")
sign(3, pen(51010, pattern(GREEN, 0.3, "40", dash=3, gap=1, pen_marker=M_TREE_ROW)), "Лесополосы")
sign(3, pen(51011, pattern(BLACK, 0.3, "20", gap=1)), "Контуры растительности")
sign(3, composite(51012, FOREST), "Лес без контура", item_type=4)
group(2, "Сады, луга, грунты")
sign(3, fill(52001, area(0, GREEN, period_x=4, period_y=4, offset_x=2, offset_y=2, fill_marker=M_DOT)),
     "Сады фруктовые")
sign(3, composite(52002, fill(52003, area(0, GREEN, period_x=5, period_y=4, offset_x=2, offset_y=2,
                                          fill_marker=M_VINE)),
                  pen(52004, pattern(BLACK, 0.3, "13", dash=1.5, gap=1))),
     "Виноградники огороженные")
sign(3, fill(52005, area(1, GREEN, period_x=5, period_y=4, fill_marker=M_MEADOW)), "Луга")
sign(3, fill(52006, area(0, BLACK, period_x=5, period_y=5, fill_marker=M_BARE)), "Такыры (точечный знак)")
sign(3, fill(52007, area(7, BLACK)), "Пашни (без заливки)")
sign(3, fill(52008, area(8, GREEN)), "Тундра (растровый узор)")
sign(3, fill(52009, area(9, BLUE)), "Ледники (метафайл)")

# 6. Boundaries
group(1, "Границы и ограждения")
sign(2, pen(61001, pattern(PURPLE, 0.9, "1040", dash=4, gap=1.5, pen_marker=M_BORDER_POST)),
     "Государственная граница")
sign(2, pen(61002, pattern(PURPLE, 0.6, "10202", dash=5, gap=1)), "Границы субъектов Российской Федерации")
sign(2, pen(61003, pattern(PURPLE, 0.4, "1020", dash=3, gap=1)), "Границы районов")
sign(2, pen(61004, solid(PURPLE, 0.3), pattern(GREEN, 0.3, "13", dash=1.2, gap=1.5, offset=1)),
     "Границы заповедников")
sign(2, pen(61005, pattern(BLACK, 0.3, "10", dash=2, gap=1, delay=1.5, offset=0.5)),
     "Ограждения проволочные (со смещением)")
sign(2, pen(61006, pattern(BLACK, 0.3, "1516", dash=1.2, gap=0)), "Живые изгороди")

# Auxiliary elements (not signs of the map on their own)
group(1, "Элементы знаков")
for code, label in ((M_CROSS, "Крест (элемент кладбища)"), (M_CONIFER, "Хвойное дерево (элемент)"),
                    (M_ANCHOR, "Якорь (элемент переправы)"), (M_BARE, "Точка без слоёв")):
    sign(2, code, label, item_type=2)
sign(2, L_SWAMP, "Штрих болота (элемент)", item_type=3)

# ---- output -----------------------------------------------------------------

def dump(path):
    lines = ['{', '  "format": "gly",', '  "version": 1,', '  "catalogue": [']
    items = [json.dumps(c, ensure_ascii=False) for c in catalogue]
    lines += ["    " + s + ("," if i + 1 < len(items) else "") for i, s in enumerate(items)]
    lines += ['  ],', '  "symbols": [']
    syms = [json.dumps(s, ensure_ascii=False) for s in symbols]
    lines += ["    " + s + ("," if i + 1 < len(syms) else "") for i, s in enumerate(syms)]
    lines += ['  ]', '}']
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "data/symbols/topo25-100.gly"
    dump(out)
    signs = sum(1 for c in catalogue if c["type"] not in (0, 1))
    print(f"{out}: {len(catalogue)} catalogue items ({signs} signs), {len(symbols)} symbols")
