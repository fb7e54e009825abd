#!/usr/bin/env python3
"""Writes the sample symbol library data/symbols/topo25-100.gly: conventional
signs of a Russian topographic map at 1:25 000 - 1:100 000, drawn with our
own parameters. Run it after changing a sign and commit the result:

    python3 tools/symbols/make_topo_library.py data/symbols/topo25-100.gly

Lengths are in units of 0.353 mm; mm() converts from millimetres. Point
signs are characters of the suite's topographic sign font «Zent Topo»
(data/symbols/font, codes in docs/symbol-library-format.md).

Sizes: the sample painter shows lines and fills at 0.1 mm a pixel and
markers at 0.2 mm a pixel, so a marker's box is twice the size it has on the
map (the QGIS export halves it back). A sign of the font fills a square
cell, which the painter makes |x2 - x1| / 2 wide and y2 - y1 high: the box
of a sign `em` high is [-em, -em/2, em, em/2].
"""
import json
import sys

FONT = "Zent Topo"

BLACK = [0, 0, 0]
WHITE = [255, 255, 255]
BROWN = [150, 75, 0]
BLUE = [0, 110, 190]
WATER = [170, 215, 250]
GREEN = [0, 130, 40]
LIGHT_GREEN = [200, 235, 170]
ORANGE = [235, 130, 20]
YELLOW = [250, 215, 70]
RED = [200, 20, 20]
PURPLE = [150, 30, 150]
GREY = [110, 110, 110]

symbols = []
catalogue = []
_codes = set()


def mm(x):
    """Millimetres in units of 0.353 mm."""
    return round(x / 0.353, 3)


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


def _font_codes():
    import os
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "symbols", "font"))
    from signs import SIGNS
    return {name: code for code, name, _, _ in SIGNS}


FONT_CODES = _font_codes()


def glyph(name, em, colour, rotated=False, **extra):
    """A marker layer: the sign `name` of the font, `em` units high in the sample."""
    layer = {"colour": colour, "font": FONT, "char": FONT_CODES[name],
             "bbox": [-em, -em / 2, em, em / 2]}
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

M_ORCHARD = marker(90001, glyph("orchardTree", 8, GREEN), name="дерево сада")
M_CROSS = marker(90002, glyph("cemeteryCross", 8, BLACK), name="крест кладбища")
M_SHRUB = marker(90003, glyph("shrubElement", 9, GREEN), name="куст")
M_CONIFER = marker(90004, glyph("coniferElement", 11, GREEN), name="хвойное дерево")
M_DECIDUOUS = marker(90005, glyph("deciduousElement", 10, GREEN), name="лиственное дерево")
M_SAND = marker(90006, glyph("sandDot", 3, BROWN), name="точка песка")
M_SCREE = marker(90007, glyph("scree", 6, BROWN), name="камень россыпи")
M_MEADOW = marker(90008, glyph("meadow", 7, GREEN), name="луговая трава")
M_VINE = marker(90009, glyph("vine", 8, GREEN), name="лоза")
M_STUMP = marker(90010, glyph("stump", 6, GREEN), name="пень вырубки")
M_FERRY = marker(90011, glyph("ferry", 9, BLUE), name="паром")
M_ARROW = marker(90012, glyph("flowArrow", 9, BLUE), name="стрелка течения")
M_BORDER_POST = marker(90013, glyph("borderPost", 6, PURPLE), name="столб границы")
M_TREE_ROW = marker(90014, glyph("deciduousElement", 7, GREEN), name="дерево лесополосы")
M_PYLON = marker(90015, glyph("pylon", 8, BLACK), name="опора")
M_REED = marker(90016, glyph("reed", 7, BLUE), name="камыш")
M_BARE = marker(90017)  # a marker without layers: a dot wherever it is placed
M_DUNE = marker(90018, glyph("dune", 5, BROWN), name="бугор песка")
M_ROCK = marker(90019, glyph("boulder", 5, BROWN), name="камень гребня")

L_SWAMP = pen(90101, pattern(BLUE, mm(0.2), "10", dash=mm(2.0), gap=mm(0.8)), name="штрих болота")
L_SWAMP_DEEP = pen(90102, solid(BLUE, mm(0.4)), name="штрих болота непроходимого")

# ---- the catalogue --------------------------------------------------------

group(0, "Условные знаки топографических карт 1:25 000 – 1:100 000")

POINT = 32  # the sample height of a single point sign (5.6 mm in the QGIS export)

# 1. Settlements and buildings
group(1, "Населённые пункты и здания")
group(2, "Кварталы и строения")
sign(3, fill(11001, area(6, [215, 110, 60])), "Кварталы огнестойкой застройки")
sign(3, fill(11002, area(6, YELLOW)), "Кварталы неогнестойкой застройки")
sign(3, fill(11003, area(4, BLACK, width=mm(0.2), period_x=mm(1.0), flags="00000")),
     "Кварталы застроенные (штриховка 45°)")
sign(3, fill(11004, area(5, BLACK, width=mm(0.2), period_x=mm(1.0))), "Кварталы незастроенные (штриховка 135°)")
sign(3, fill(11005, area(6, [60, 60, 60])), "Здания жилые огнестойкие")
sign(3, fill(11006, area(6, [255, 200, 120])), "Здания жилые неогнестойкие")
sign(3, fill(11007, area(6, [120, 60, 30])), "Здания нежилые")
sign(3, fill(11008, area(4, BLACK, width=mm(0.4), period_x=mm(1.5))), "Здания разрушенные")
# The table's entries each have a sign of their own: the fill tells fire
# resistance (grey, orange; brown for non-residential), the hatch the number
# of storeys (none for one, one direction for 2–4, crossed for 5 and more).
FIRE_PROOF, NOT_FIRE_PROOF, NON_RESIDENTIAL = [70, 70, 70], [255, 200, 120], [120, 60, 30]


def storeys_hatch(colour, storeys):
    hatch = {"width": mm(0.15), "period_x": mm(0.9)}
    if storeys == 1:
        return []
    layers = [area(4, colour, flags="00000", **hatch)]
    if storeys >= 5:
        layers.append(area(5, colour, **hatch))
    return layers


B_FIRE_1 = fill(11011, area(6, FIRE_PROOF), name="здание огнестойкое одноэтажное")
B_FIRE_2 = fill(11012, area(6, FIRE_PROOF), *storeys_hatch(WHITE, 2), name="здание огнестойкое 2–4 этажа")
B_FIRE_5 = fill(11013, area(6, FIRE_PROOF), *storeys_hatch(WHITE, 5), name="здание огнестойкое многоэтажное")
B_WOOD_1 = fill(11014, area(6, NOT_FIRE_PROOF), name="здание неогнестойкое одноэтажное")
B_WOOD_2 = fill(11015, area(6, NOT_FIRE_PROOF), *storeys_hatch(BROWN, 2), name="здание неогнестойкое 2–4 этажа")
B_OTHER_5 = fill(11016, area(6, NON_RESIDENTIAL), *storeys_hatch(WHITE, 5), name="здание нежилое многоэтажное")
table(3, "Здания по огнестойкости и этажности",
      [("Огнестойкость", ["огнестойкие", "неогнестойкие"]),
       ("Этажность", ["1 этаж", "2–4 этажа", "5 этажей и более"])],
      {(0, 0, 0): [(B_FIRE_1, "Здание огнестойкое одноэтажное")],
       (0, 1, 0): [(B_FIRE_2, "Здание огнестойкое 2–4 этажа")],
       (0, 2, 0): [(B_FIRE_5, "Здание огнестойкое многоэтажное"), (B_OTHER_5, "Здание нежилое многоэтажное")],
       (1, 0, 0): [(B_WOOD_1, "Здание неогнестойкое одноэтажное")],
       (1, 1, 0): [(B_WOOD_2, "Здание неогнестойкое 2–4 этажа")]})
group(2, "Отдельные объекты")
sign(3, marker(12001, glyph("church", POINT, BLACK)), "Церкви")
sign(3, marker(12002, glyph("factoryChimney", POINT, BLACK)), "Заводы, фабрики с трубами")
sign(3, marker(12016, glyph("factory", POINT, BLACK)), "Заводы, фабрики без труб")
sign(3, marker(12003, glyph("powerStation", POINT, BLACK)), "Электростанции")
sign(3, marker(12004, glyph("monument", POINT, BLACK)), "Памятники, монументы")
sign(3, marker(12005, glyph("tower", POINT, BLACK)), "Башни")
sign(3, marker(12017, glyph("waterTower", POINT, BLACK)), "Водонапорные башни")
sign(3, marker(12006, glyph("weatherStation", POINT, BLACK)), "Метеорологические станции")
sign(3, marker(12007, glyph("airfield", POINT, BLACK)), "Аэродромы")
sign(3, marker(12008, glyph("mine", POINT, BLACK)), "Шахты, штольни", item_type=2)
sign(3, marker(12009, glyph("radioMast", POINT, BLACK)), "Радиомачты, телевизионные мачты")
sign(3, marker(12018, glyph("windmill", POINT, BLACK)), "Ветряные мельницы")
sign(3, marker(12019, glyph("oilDerrick", POINT, BLACK)), "Нефтяные вышки")
sign(3, marker(12020, glyph("petrolStation", POINT, BLACK)), "Бензоколонки")
sign(3, marker(12021, glyph("ruins", POINT, BLACK)), "Развалины")
sign(3, fill(12010, area(0, BLACK, period_x=mm(3.0), period_y=mm(3.5), offset_x=mm(1.5), offset_y=mm(1.8),
                        fill_marker=M_CROSS)), "Кладбища")
sign(3, pen(12011, pattern(BLACK, mm(0.2), "13", dash=mm(0.8))), "Ограды каменные")
sign(3, pen(12012, pattern(BLACK, mm(0.2), "1040", dash=mm(2.5), gap=mm(0.8), pen_marker=M_PYLON)),
     "Линии электропередачи")
sign(3, composite(12013, fill(12014, area(6, [215, 110, 60])), pen(12015, solid(BLACK, mm(0.3)))),
     "Населённый пункт (составной знак)", item_type=4)

# 2. Roads and bridges
group(1, "Пути сообщения и мосты")
group(2, "Железные дороги")
sign(3, pen(21001, solid(BLACK, mm(1.0)), pattern(WHITE, mm(0.6), "10", dash=mm(3.0), gap=mm(3.0))),
     "Железные дороги однопутные")
sign(3, pen(21002, solid(BLACK, mm(0.3), offset=mm(-0.5)), solid(BLACK, mm(0.3), offset=mm(0.5)),
            pattern(BLACK, mm(0.3), "13", dash=mm(0.5), delay=mm(1.0))),
     "Железные дороги двухпутные")
sign(3, pen(21003, pattern(BLACK, mm(0.5), "10", dash=mm(3.0), gap=mm(0.8))), "Железные дороги узкоколейные")
sign(3, pen(21004, pattern(BLACK, mm(0.5), "1020", dash=mm(3.0), gap=mm(1.0))), "Железные дороги строящиеся")
sign(3, marker(21005, glyph("railwayStation", POINT, BLACK)), "Железнодорожные станции")
group(2, "Автомобильные дороги")
sign(3, pen(22001, solid(BLACK, mm(1.5)), solid(ORANGE, mm(1.1)), solid(BLACK, mm(0.2))), "Автомагистрали")
sign(3, pen(22002, solid(BLACK, mm(1.2)), solid(ORANGE, mm(0.8))), "Шоссе усовершенствованные")
sign(3, pen(22003, solid(BLACK, mm(1.0)), solid(YELLOW, mm(0.6))), "Шоссе")
sign(3, pen(22004, solid(BLACK, mm(0.8)), solid(WHITE, mm(0.4))), "Улучшенные грунтовые дороги")
sign(3, pen(22005, solid(BLACK, mm(0.4))), "Грунтовые просёлочные дороги")
sign(3, pen(22006, pattern(BLACK, mm(0.3), "10", dash=mm(3.0), gap=mm(1.2))), "Полевые и лесные дороги")
sign(3, pen(22007, pattern(BLACK, mm(0.25), "10", dash=mm(1.2), gap=mm(0.8))), "Тропы")
sign(3, pen(22008, pattern(BLACK, mm(0.3), "20", gap=mm(1.2))), "Зимние дороги")
sign(3, pen(22009, solid(BLACK, mm(0.2)), pattern(BLACK, mm(0.2), "15", dash=mm(0.8), gap=0)), "Насыпи")
sign(3, pen(22010, solid(BLACK, mm(0.2)), pattern(BLACK, mm(0.2), "16", dash=mm(0.8))), "Выемки")
group(2, "Мосты и переправы")
sign(3, pen(23001, solid(BLACK, mm(1.2), begin_marker=M_BORDER_POST, begin_offset=mm(-1), end_marker=M_BORDER_POST,
                         end_offset=mm(-1)), solid(WHITE, mm(0.6))),
     "Мосты металлические")
sign(3, pen(23002, solid(BROWN, mm(1.2), begin_marker=M_BORDER_POST, begin_offset=mm(-1), end_marker=M_BORDER_POST,
                         end_offset=mm(-1)), solid(WHITE, mm(0.6))),
     "Мосты деревянные")
sign(3, pen(23003, solid(GREY, mm(1.2), begin_marker=M_BORDER_POST, begin_offset=mm(-1), end_marker=M_BORDER_POST,
                         end_offset=mm(-1)), solid(WHITE, mm(0.6))),
     "Мосты каменные и железобетонные")
sign(3, pen(23004, pattern(BLACK, mm(1.2), "10", dash=mm(3.0), gap=mm(0.6),
                           begin_marker=M_BORDER_POST, begin_offset=mm(-1), end_marker=M_BORDER_POST,
                           end_offset=mm(-1))),
     "Мосты разводные")
sign(3, pen(23005, pattern(BLUE, mm(0.3), "10", dash=mm(2.5), gap=mm(1.5), delay=mm(2.0),
                           begin_marker=M_FERRY, begin_offset=mm(-2), end_marker=M_FERRY, end_offset=mm(-2))),
     "Паромные переправы")
sign(3, pen(23006, pattern(BLACK, mm(0.3), "10", dash=mm(1.5), gap=mm(1.0), begin_marker=M_BARE, end_marker=M_BARE)),
     "Броды (линия)")
sign(3, marker(23007, glyph("bridge", POINT, BLACK)), "Мосты (внемасштабный знак)")
sign(3, marker(23008, glyph("ford", POINT, BLACK)), "Броды (внемасштабный знак)")
sign(3, marker(23009, glyph("ferry", POINT, BLUE)), "Паромы")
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
sign(3, pen(31001, solid(BLUE, mm(0.2))), "Реки и ручьи (до 3 м)")
sign(3, pen(31002, solid(BLUE, mm(0.6))), "Реки шириной 3–10 м")
sign(3, pen(31003, pattern(BLUE, mm(0.2), "10", dash=mm(2.0), gap=mm(0.8))), "Реки и ручьи пересыхающие")
sign(3, pen(31004, solid(BLUE, mm(0.2), offset=mm(-0.6)), solid(WATER, mm(1.0)), solid(BLUE, mm(0.2), offset=mm(0.6))),
     "Каналы")
sign(3, pen(31005, solid(BLUE, mm(0.4)), pattern(BLUE, mm(0.2), "13", dash=mm(0.8), gap=mm(0.4))),
     "Берега обрывистые")
sign(3, pen(31006, pattern(BLUE, mm(0.5), "1030", dash=mm(2.5), gap=mm(0.8))), "Пороги")
sign(3, pen(31007, solid(BLUE, mm(0.3), end_marker=M_ARROW, end_offset=mm(-2))), "Направление течения")
sign(3, pen(31008, pattern(BLUE, mm(0.2), "4", dash=mm(2.0), pen_marker=M_REED)), "Заросли камыша вдоль берега")
sign(3, marker(31009, glyph("flowArrow", 16, BLUE, rotated=True)), "Стрелка течения (повёрнутый знак)")
group(2, "Водоёмы и болота")
W_FILL = fill(32001, area(6, WATER))
sign(3, W_FILL, "Озёра, водохранилища (заливка)")
sign(3, composite(32002, W_FILL, pen(32003, solid(BLUE, mm(0.3)))), "Озёра с береговой линией")
sign(3, composite(32004, fill(32005, area(3, BLUE, period_y=mm(1.2), offset_y=mm(0.6), fill_line=L_SWAMP)),
                  pen(32006, pattern(BLUE, mm(0.2), "10", dash=mm(2.0), gap=mm(0.8)))),
     "Болота проходимые")
sign(3, fill(32007, area(3, BLUE, width=mm(0.2), period_y=mm(0.8), offset_x=mm(0.5))), "Болота непроходимые")
sign(3, fill(32008, area(3, BLUE, period_y=mm(1.2), fill_line=L_SWAMP_DEEP)), "Болота труднопроходимые")
sign(3, fill(32009, area(2, PURPLE, width=mm(0.2), period_x=mm(1.0), offset_x=mm(0.4))), "Солончаки")
sign(3, marker(32010, glyph("spring", POINT, BLUE)), "Родники, ключи")
sign(3, marker(32011, glyph("well", POINT, BLUE)), "Колодцы")
sign(3, marker(32013, glyph("borehole", POINT, BLUE)), "Скважины, артезианские колодцы")
sign(3, marker(32012, glyph("waterfall", POINT, BLUE)), "Водопады")
sign(3, marker(32014, glyph("lighthouse", POINT, BLACK)), "Маяки")
sign(3, marker(32015, glyph("anchor", POINT, BLUE)), "Пристани")
sign(3, marker(32016, glyph("marsh", POINT, BLUE)), "Болота (внемасштабный знак)")

# 4. Relief
group(1, "Рельеф")
group(2, "Горизонтали")
sign(3, pen(41001, solid(BROWN, mm(0.2))), "Горизонтали основные")
sign(3, pen(41002, solid(BROWN, mm(0.4))), "Горизонтали утолщённые")
sign(3, pen(41003, pattern(BROWN, mm(0.2), "10", dash=mm(4.0), gap=mm(1.0))), "Полугоризонтали")
sign(3, pen(41004, pattern(BROWN, mm(0.2), "10", dash=mm(1.5), gap=mm(1.0))), "Вспомогательные горизонтали")
sign(3, pen(41005, pattern(BROWN, mm(0.2), "1113", dash=mm(1.0), gap=0)), "Указатели направления скатов")
table(3, "Горизонтали по виду",
      [("Вид", ["основные", "утолщённые", "полугоризонтали", "вспомогательные"])],
      {(0, 0, 0): [(41001, "Горизонталь основная")],
       (1, 0, 0): [(41002, "Горизонталь утолщённая")],
       (2, 0, 0): [(41003, "Полугоризонталь")],
       (3, 0, 0): [(41004, "Вспомогательная горизонталь")]})
group(2, "Формы рельефа")
sign(3, pen(42001, solid(BROWN, mm(0.2)), pattern(BROWN, mm(0.2), "150", dash=mm(1.0), gap=mm(0.4))), "Обрывы")
sign(3, pen(42002, pattern(BROWN, mm(0.2), "160", dash=mm(1.0), gap=mm(0.4)), solid(BROWN, mm(0.2))),
     "Промоины и овраги")
sign(3, pen(42003, pattern(BROWN, mm(0.4), "3456", dash=mm(1.2), pen_marker=M_ROCK)), "Гребни скал")
sign(3, marker(42004, glyph("spotHeight", 10, BLACK)), "Отметки высот")
sign(3, marker(42005, glyph("mound", POINT, BROWN)), "Курганы")
sign(3, marker(42006, glyph("pit", POINT, BROWN)), "Ямы")
sign(3, marker(42007, glyph("triangulationPoint", POINT, BLACK)), "Пункты геодезической сети")
sign(3, marker(42011, glyph("astronomicPoint", POINT, BLACK)), "Астрономические пункты")
sign(3, marker(42012, glyph("benchmark", POINT, BLACK)), "Реперы")
sign(3, marker(42013, glyph("cave", POINT, BROWN)), "Пещеры и гроты")
sign(3, marker(42014, glyph("rock", POINT, BLACK)), "Скалы-останцы")
sign(3, marker(42015, glyph("boulder", 14, BLACK)), "Камни отдельные")
sign(3, marker(42016, glyph("pass", POINT, BROWN)), "Перевалы")
sign(3, fill(42008, area(0, BROWN, period_x=mm(2.0), period_y=mm(1.6), flags="00100", fill_marker=M_DUNE)),
     "Пески бугристые")
sign(3, fill(42009, area(1, BROWN, period_x=mm(2.5), period_y=mm(2.5), flags="00110", fill_marker=M_SCREE)),
     "Каменистые россыпи")
sign(3, fill(42010, area(1, BROWN, period_x=mm(1.2), period_y=mm(1.2), offset_x=mm(0.3), fill_marker=M_SAND)),
     "Пески ровные")

# 5. Vegetation and soils
group(1, "Растительный покров и грунты")
group(2, "Леса и кустарники")
FOREST = fill(51001, area(6, LIGHT_GREEN))
sign(3, FOREST, "Леса (заливка)")
sign(3, fill(51002, area(6, LIGHT_GREEN),
             area(1, GREEN, period_x=mm(4.0), period_y=mm(4.0), flags="00001", fill_marker=M_CONIFER)),
     "Леса хвойные")
sign(3, fill(51003, area(6, LIGHT_GREEN),
             area(1, GREEN, period_x=mm(4.0), period_y=mm(4.0), fill_marker=M_DECIDUOUS)), "Леса лиственные")
sign(3, composite(51004, fill(51005, area(6, LIGHT_GREEN),
                              area(1, GREEN, period_x=mm(5.0), period_y=mm(4.0), flags="00001", fill_marker=M_CONIFER),
                              area(0, GREEN, period_x=mm(5.0), period_y=mm(4.0), offset_x=mm(2.5), offset_y=mm(2.0),
                                   fill_marker=M_DECIDUOUS)),
                  pen(51006, pattern(BLACK, mm(0.2), "20", gap=mm(0.8)))),
     "Леса смешанные с контуром")
sign(3, fill(51007, area(1, GREEN, period_x=mm(3.0), period_y=mm(3.0), flags="00100", fill_marker=M_SHRUB)),
     "Кустарники")
sign(3, fill(51008, area(0, GREEN, period_x=mm(3.0), period_y=mm(3.0), fill_marker=M_STUMP)), "Вырубки")
sign(3, marker(51009, glyph("deciduousSingle", POINT, GREEN)), "Отдельные деревья лиственные")
sign(3, marker(51013, glyph("coniferSingle", POINT, GREEN)), "Отдельные деревья хвойные")
sign(3, marker(51014, glyph("shrubSingle", POINT, GREEN)), "Отдельные кусты")
sign(3, pen(51010, pattern(GREEN, mm(0.2), "40", dash=mm(2.0), gap=mm(0.8), pen_marker=M_TREE_ROW)), "Лесополосы")
sign(3, pen(51011, pattern(BLACK, mm(0.3), "20", gap=mm(0.8))), "Контуры растительности")
sign(3, composite(51012, FOREST), "Лес без контура", item_type=4)
group(2, "Сады, луга, грунты")
sign(3, fill(52001, area(0, GREEN, period_x=mm(2.5), period_y=mm(2.5), offset_x=mm(1.2), offset_y=mm(1.2),
                        fill_marker=M_ORCHARD)),
     "Сады фруктовые")
sign(3, composite(52002, fill(52003, area(0, GREEN, period_x=mm(3.0), period_y=mm(2.5), offset_x=mm(1.5),
                                          offset_y=mm(1.2), fill_marker=M_VINE)),
                  pen(52004, pattern(BLACK, mm(0.2), "13", dash=mm(0.8), gap=mm(0.6)))),
     "Виноградники огороженные")
sign(3, fill(52005, area(1, GREEN, period_x=mm(3.0), period_y=mm(2.5), fill_marker=M_MEADOW)), "Луга")
sign(3, fill(52006, area(0, BLACK, period_x=mm(1.6), period_y=mm(1.6), fill_marker=M_BARE)), "Такыры (точечный знак)")
sign(3, composite(52007, fill(52010, area(7, BLACK)), pen(52011, pattern(BLACK, mm(0.3), "20", gap=mm(0.8)))),
     "Пашни (контур без заливки)")
sign(3, marker(52012, glyph("berries", POINT, GREEN)), "Ягодники (внемасштабный знак)")

# 6. Boundaries
group(1, "Границы и ограждения")
sign(2, pen(61001, pattern(PURPLE, mm(0.6), "1040", dash=mm(3.0), gap=mm(1.0), pen_marker=M_BORDER_POST)),
     "Государственная граница")
sign(2, pen(61002, pattern(PURPLE, mm(0.5), "10202", dash=mm(4.0), gap=mm(1.0))), "Границы субъектов Российской Федерации")
sign(2, pen(61003, pattern(PURPLE, mm(0.3), "1020", dash=mm(2.5), gap=mm(1.0))), "Границы районов")
sign(2, pen(61004, solid(PURPLE, mm(0.3)), pattern(GREEN, mm(0.3), "13", dash=mm(0.8), gap=mm(1.0), offset=mm(0.6))),
     "Границы заповедников")
sign(2, pen(61005, pattern(BLACK, mm(0.2), "10", dash=mm(1.5), gap=mm(0.8), delay=mm(1.0), offset=mm(0.4))),
     "Ограждения проволочные (со смещением)")
sign(2, pen(61006, pattern(BLACK, mm(0.2), "1516", dash=mm(0.8), gap=0)), "Живые изгороди")
sign(2, marker(61007, glyph("borderPost", POINT, PURPLE)), "Пограничные знаки")
sign(2, marker(61008, glyph("pylon", 14, BLACK)), "Опоры линий электропередачи")

# Auxiliary elements (not signs of the map on their own)
group(1, "Элементы знаков")
for code, label in ((M_CROSS, "Крест (элемент кладбища)"), (M_CONIFER, "Хвойное дерево (элемент леса)"),
                    (M_DECIDUOUS, "Лиственное дерево (элемент леса)"), (M_SCREE, "Камень (элемент россыпи)")):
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
