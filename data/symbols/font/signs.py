"""The signs of the topographic sign font «Zent Topo».

Each sign is drawn on the 100 × 100 grid of outline.py (centre 0, 0; y up)
and placed at a code of the Private Use Area. The table SIGNS is the font:
code, glyph name, Russian name, drawing. docs/symbol-library-format.md lists
the same codes; a test checks the two agree.

Signs a library places singly on the map (a church, a spring) are drawn at
a pen of about 5 units; the small elements that fills strew in grids (a tree
of a forest, a dot of sand) at 8-12 units, so that they still read at a
dozen pixels.
"""
import math

from outline import (arc, disc, frame, line, moved, poly, rect, ring, square_frame, stroke, turned)

PEN = 5.0      # the pen of single signs
BOLD = 9.0     # the pen of grid elements


def church():
    # a ring (the building) with a cross standing on it
    return ring(0, -22, 16, PEN) + line((0, -6), (0, 44), PEN) + line((-13, 28), (13, 28), PEN)


def _crescent(cx, cy, r, shift):
    # the outer circle from 50° round to 310°, back along a circle moved
    # `shift` to the right through the same two ends
    ex, ey = r * math.cos(math.radians(50)), r * math.sin(math.radians(50))
    ri = math.hypot(ex - shift, ey)
    a = math.degrees(math.atan2(ey, ex - shift))
    outer = [(cx + r * math.cos(math.radians(t)), cy + r * math.sin(math.radians(t))) for t in range(50, 311, 10)]
    inner = [(cx + shift + ri * math.cos(math.radians(t)), cy + ri * math.sin(math.radians(t)))
             for t in [360 - a - k * (360 - 2 * a) / 20 for k in range(21)]]
    return poly(*(outer + inner))


def mosque():
    # a ring with a crescent over it
    return ring(0, -22, 16, PEN) + line((0, -6), (0, 10), PEN) + _crescent(0, 26, 16, 6)


def chapel():
    # a cross on a small triangle: a chapel without a building of its own
    return (line((0, -28), (0, 42), PEN) + line((-12, 26), (12, 26), PEN) +
            frame([(-14, -44), (14, -44), (0, -24)], PEN))


def factory_chimney():
    # the chimney rises from a ring, a little wider at its foot
    return (ring(0, -28, 16, PEN) +
            poly((-6, -12), (6, -12), (2.8, 46), (-2.8, 46)))


def factory():
    # a ring with teeth: a works without a chimney
    teeth = []
    for k in range(8):
        teeth += turned(rect(-4, 14, 4, 26), 45 * k)
    return ring(0, 0, 18, PEN) + teeth


def power_station():
    # a ring crossed by a lightning arrow
    bolt = poly((8, 34), (-10, 2), (2, 2), (-8, -34), (14, 6), (2, 6), (16, 34))
    return ring(0, 0, 30, PEN) + bolt


def monument():
    # an obelisk on a pedestal
    return (poly((-6, -26), (6, -26), (3, 36), (0, 44), (-3, 36)) +
            rect(-18, -44, 18, -36) + rect(-12, -36, 12, -26))


def tower():
    # a tall narrow trapezoid on a ring at its foot
    return (frame([(-14, -30), (14, -30), (6, 44), (-6, 44)], PEN) +
            ring(0, -36, 9, PEN))


def water_tower():
    # a tank on a stand
    return (ring(0, 20, 18, PEN) + line((-10, 3), (-16, -42), PEN) + line((10, 3), (16, -42), PEN) +
            line((-22, -42), (22, -42), PEN))


def weather_station():
    # a flag on a staff over a ring
    return (ring(0, -32, 10, PEN) + line((0, -22), (0, 44), PEN) +
            poly((0, 44), (30, 36), (0, 26)))


def airfield():
    # an aeroplane seen from above, nose up
    body = poly((-4, -36), (-4, 30), (0, 40), (4, 30), (4, -36))
    wings = poly((-40, 0), (40, 0), (40, 8), (4, 18), (-4, 18), (-40, 8))
    tail = poly((-16, -40), (16, -40), (16, -34), (3, -26), (-3, -26), (-16, -34))
    return body + wings + tail


def mine():
    # two crossed hammers: a pick and a mallet
    handle1 = line((-32, -32), (26, 26), 6)
    handle2 = line((32, -32), (-26, 26), 6)
    head1 = turned(rect(-20, -6, 20, 6), 135, 0, 0)
    head1 = moved(head1, 26, 26)
    head2 = turned(rect(-20, -6, 20, 6), 45, 0, 0)
    head2 = moved(head2, -26, 26)
    return handle1 + handle2 + head1 + head2


def radio_mast():
    # a mast on a ring, waves on both sides of its top
    waves = []
    for r in (12, 24):
        waves += arc(0, 24, r, -50, 50, 4) + arc(0, 24, r, 130, 230, 4)
    return ring(0, -36, 9, PEN) + line((0, -27), (0, 44), PEN) + waves


def windmill():
    # the sails crossed over a ring
    sails = line((-30, -30), (30, 30), PEN, caps=True) + line((-30, 30), (30, -30), PEN, caps=True)
    return ring(0, 0, 14, PEN) + sails


def oil_derrick():
    # a derrick: an A-frame with a cross-bar on a ring
    return (ring(0, -36, 8, PEN) + line((-24, -36), (0, 42), PEN) + line((24, -36), (0, 42), PEN) +
            line((-13, 0), (13, 0), PEN))


def cemetery_cross():
    # the cross of a cemetery fill, bold for small sizes
    return rect(-5, -40, 5, 40) + rect(-24, 12, 24, 22)


def cemetery_small():
    # a cemetery too small for its outline: a frame with a cross
    return square_frame(-30, -30, 30, 30, PEN) + rect(-3, -20, 3, 22) + rect(-12, 4, 12, 10)


def pylon():
    # a power-line pylon: a lattice tower, two legs meeting at the top, with
    # its cross-arm and a brace (a well is a ring with a dot: the two must
    # differ by more than their colour)
    return (line((-26, -42), (0, 42), PEN) + line((26, -42), (0, 42), PEN) +
            line((-30, 20), (30, 20), PEN) + line((-15, -8), (15, -8), PEN))


def border_post():
    # a border post: a small upright diamond
    return poly((0, 42), (30, 0), (0, -42), (-30, 0))


def petrol_station():
    # a petrol pump: a box with a hose
    return (square_frame(-22, -42, 10, 30, PEN) + rect(-16, 8, 4, 24) +
            stroke([(10, 14), (22, 8), (22, -30), (28, -36)], PEN))


def substation():
    # a transformer station: a square frame with a lightning arrow
    return square_frame(-32, -32, 32, 32, PEN) + poly((6, 26), (-12, 0), (0, 0), (-8, -26), (12, 4), (0, 4))


def reservoir():
    # tanks: a ring in a ring
    return ring(0, 0, 30, PEN) + ring(0, 0, 16, PEN)


def ruins():
    # ruins: the corners of a building that stands no more
    out = []
    for a in (0, 90, 180, 270):
        out += turned(poly((-30, -30), (-8, -30), (-8, -24), (-24, -24), (-24, -8), (-30, -8)), a)
    return out


def railway_station():
    # a station: a frame, its left half filled
    return square_frame(-36, -16, 36, 16, PEN) + rect(-36, -16, 0, 16)


def triangulation_point():
    # a triangle with a dot in its centre
    return frame([(-34, -24), (34, -24), (0, 35)], PEN) + disc(0, -4, 5)


def spot_height():
    # a dot
    return disc(0, 0, 14)


def astronomic_point():
    # a five-pointed star in a ring
    pts = []
    for k in range(10):
        r = 22 if k % 2 == 0 else 9
        a = math.radians(90 + 36 * k)
        pts.append((r * math.cos(a), r * math.sin(a) - 1))
    return ring(0, 0, 34, PEN) + poly(*pts)


def benchmark():
    # a levelling mark: a ring with its lower half filled
    return ring(0, 0, 24, PEN) + [c for c in _half_disc(0, 0, 24)]


def _half_disc(cx, cy, r):
    pts = [(cx + r * math.cos(math.radians(a)), cy + r * math.sin(math.radians(a))) for a in range(180, 361, 10)]
    return poly(*pts)


def mound():
    # a mound: a dot with hachures running down from it
    ticks = []
    for k in range(8):
        ticks += turned(line((0, 16), (0, 32), 5), 45 * k)
    return disc(0, 0, 10) + ticks


def pit():
    # a pit: a ring with hachures running into it
    ticks = []
    for k in range(8):
        ticks += turned(line((0, 30), (0, 16), 5), 45 * k)
    return ring(0, 0, 34, PEN) + ticks


def cave():
    # a cave: an arch open at the bottom
    return arc(0, -18, 30, 0, 180, PEN) + rect(-30, -26, -25, -18) + rect(25, -26, 30, -18) + \
        line((-36, -26), (36, -26), PEN)


def rock():
    # a single rock: a jagged peak
    return poly((-34, -28), (-14, 14), (-4, 4), (8, 32), (34, -28))


def boulder():
    # a boulder: a small solid triangle, bold for grids
    return poly((-30, -24), (30, -24), (0, 30))


def scree():
    # an element of rock debris: a small open triangle
    return frame([(-30, -24), (30, -24), (0, 28)], 11)


def sand_dot():
    # a dot of sand
    return disc(0, 0, 18)


def dune():
    # a sand hillock: a low arc
    return arc(0, -20, 34, 20, 160, 10)


def pass_sign():
    # a mountain pass: two arcs back to back
    return arc(-42, 0, 34, -50, 50, PEN) + arc(42, 0, 34, 130, 230, PEN)


def spring():
    # a spring: a ring and the brook that runs from it
    tail = stroke([(14, -10), (24, -22), (34, -22), (44, -34)], 4.5)
    return ring(-6, 4, 20, PEN) + tail


def well():
    # a well: a ring with a dot
    return ring(0, 0, 26, PEN) + disc(0, 0, 8)


def borehole():
    # a borehole: a ring with a line from its centre up
    return ring(0, -10, 22, PEN) + disc(0, -10, 6) + line((0, -10), (0, 40), PEN)


def waterfall():
    # a waterfall: water falling over a ledge
    return (rect(-34, 20, 34, 27) +
            line((-20, 20), (-20, -30), 4) + line((-7, 20), (-7, -38), 4) +
            line((7, 20), (7, -38), 4) + line((20, 20), (20, -30), 4))


def ford():
    # a ford: two rows of stepping dashes across the water
    out = []
    for y in (10, -10):
        for x in (-30, -8, 14):
            out += rect(x, y - 3, x + 16, y + 3)
    return out


def bridge():
    # a bridge: two parallel lines with wings at their ends
    out = []
    for s in (1, -1):
        out += stroke([(-38, s * 24), (-28, s * 12), (28, s * 12), (38, s * 24)], PEN)
    return out


def ferry():
    # a ferry: a flat boat with a cabin
    return poly((-40, -8), (40, -8), (30, -24), (-30, -24)) + rect(-14, -8, 14, 10) + rect(-2, 10, 2, 30)


def anchor():
    # an anchor: a landing stage
    return (ring(0, 32, 9, PEN) + line((0, 23), (0, -38), PEN) + line((-14, 12), (14, 12), PEN) +
            arc(0, -10, 30, 200, 340, PEN) +
            poly((-34, -12), (-24, -26), (-36, -24)) + poly((34, -12), (36, -24), (24, -26)))


def pier():
    # a pier: a T standing in the water
    return rect(-30, 20, 30, 28) + rect(-4, -36, 4, 20)


def lighthouse():
    # a lighthouse: a tower with rays from its lamp
    rays = line((14, 34), (36, 42), 4) + line((14, 26), (38, 22), 4) + \
        line((-14, 34), (-36, 42), 4) + line((-14, 26), (-38, 22), 4)
    return frame([(-14, -42), (14, -42), (7, 22), (-7, 22)], PEN) + disc(0, 30, 8) + rays


def flow_arrow():
    # the direction of the current: an arrow with a feathered tail
    return (rect(-40, -3, 22, 3) + poly((14, -14), (42, 0), (14, 14)) +
            line((-40, 0), (-32, 12), 5) + line((-30, 0), (-22, 12), 5))


def reed():
    # a tuft of reed: stalks fanning from one root
    return (line((0, -30), (0, 32), 8) + line((0, -30), (-24, 22), 8) + line((0, -30), (24, 22), 8) +
            rect(-20, -34, 20, -26))


def marsh():
    # the strokes of a marsh, staggered
    return rect(-40, 14, 8, 22) + rect(-8, -4, 40, 4) + rect(-40, -22, 8, -14)


def conifer_element():
    # a coniferous tree of a forest: a narrow spiky crown on a stem
    return poly((0, 44), (20, 4), (8, 8), (26, -24), (5, -20), (5, -42), (-5, -42), (-5, -20),
                (-26, -24), (-8, 8), (-20, 4))


def deciduous_element():
    # a deciduous tree of a forest: a round crown on a stem
    return ring(0, 12, 28, 10) + rect(-5, -44, 5, -14)


def conifer_single():
    # a single coniferous tree, a landmark: the tree over a ring
    return (ring(0, -34, 9, 4) + poly((0, 44), (16, 12), (6, 14), (20, -12), (3, -10), (3, -25), (-3, -25),
                                       (-3, -10), (-20, -12), (-6, 14), (-16, 12)))


def deciduous_single():
    # a single deciduous tree, a landmark
    return ring(0, -34, 9, 4) + ring(0, 16, 22, PEN) + rect(-3, -25, 3, -6)


def shrub_element():
    # a shrub: three small rings
    return ring(-16, -10, 14, 7) + ring(16, -10, 14, 7) + ring(0, 16, 14, 7)


def shrub_single():
    # a single bush, a landmark: a tuft of three blobs on a ring
    return ring(0, -32, 9, 4) + disc(-14, 0, 11) + disc(14, 0, 11) + disc(0, 18, 11)


def orchard_tree():
    # a fruit tree of an orchard: a ring on a short stem
    return ring(0, 8, 24, 10) + rect(-5, -40, 5, -16)


def vine():
    # a vine on its stake: a stake with a curl
    return rect(-20, -40, -11, 40) + ring(10, 14, 20, 9) + line((-12, -10), (10, -6), 8)


def meadow():
    # meadow grass: a tuft of three blades
    return (line((0, -30), (0, 30), 9) + line((-3, -30), (-24, 22), 9) + line((3, -30), (24, 22), 9))


def stump():
    # a stump of a felled wood: a short stem with a slanted cut
    return poly((-14, -30), (14, -30), (14, 14), (-14, 26)) + rect(-30, -38, 30, -30)


def berries():
    # berry bushes: a ring with a dot
    return ring(0, 0, 28, 9) + disc(0, 0, 8)


# code, glyph name, name in the code table, drawing
SIGNS = [
    # landmarks, buildings, works
    (0xE000, "church", "Церковь", church),
    (0xE001, "mosque", "Мечеть", mosque),
    (0xE002, "chapel", "Часовня", chapel),
    (0xE003, "factoryChimney", "Завод, фабрика с трубой", factory_chimney),
    (0xE004, "factory", "Завод, фабрика без трубы", factory),
    (0xE005, "powerStation", "Электростанция", power_station),
    (0xE006, "monument", "Памятник, монумент", monument),
    (0xE007, "tower", "Башня", tower),
    (0xE008, "waterTower", "Водонапорная башня", water_tower),
    (0xE009, "weatherStation", "Метеорологическая станция", weather_station),
    (0xE00A, "airfield", "Аэродром", airfield),
    (0xE00B, "mine", "Шахта, штольня", mine),
    (0xE00C, "radioMast", "Радиомачта, телевизионная мачта", radio_mast),
    (0xE00D, "windmill", "Ветряная мельница", windmill),
    (0xE00E, "oilDerrick", "Нефтяная вышка", oil_derrick),
    (0xE00F, "cemeteryCross", "Крест (элемент кладбища)", cemetery_cross),
    (0xE010, "cemeterySmall", "Кладбище малое", cemetery_small),
    (0xE011, "pylon", "Опора линии электропередачи", pylon),
    (0xE012, "borderPost", "Пограничный столб", border_post),
    (0xE013, "petrolStation", "Бензоколонка", petrol_station),
    (0xE014, "substation", "Трансформаторная подстанция", substation),
    (0xE015, "reservoir", "Резервуары", reservoir),
    (0xE016, "ruins", "Развалины", ruins),
    (0xE017, "railwayStation", "Железнодорожная станция", railway_station),
    # geodetic points and relief
    (0xE020, "triangulationPoint", "Пункт геодезической сети", triangulation_point),
    (0xE021, "spotHeight", "Отметка высоты", spot_height),
    (0xE022, "astronomicPoint", "Астрономический пункт", astronomic_point),
    (0xE023, "benchmark", "Репер", benchmark),
    (0xE024, "mound", "Курган", mound),
    (0xE025, "pit", "Яма", pit),
    (0xE026, "cave", "Пещера, грот", cave),
    (0xE027, "rock", "Скала-останец", rock),
    (0xE028, "boulder", "Камень отдельный", boulder),
    (0xE029, "scree", "Элемент каменистой россыпи", scree),
    (0xE02A, "sandDot", "Точка песка", sand_dot),
    (0xE02B, "dune", "Бугор песка", dune),
    (0xE02C, "pass", "Перевал", pass_sign),
    # water
    (0xE040, "spring", "Родник, ключ", spring),
    (0xE041, "well", "Колодец", well),
    (0xE042, "borehole", "Скважина, артезианский колодец", borehole),
    (0xE043, "waterfall", "Водопад", waterfall),
    (0xE044, "ford", "Брод", ford),
    (0xE045, "bridge", "Мост", bridge),
    (0xE046, "ferry", "Паром", ferry),
    (0xE047, "anchor", "Пристань (якорь)", anchor),
    (0xE048, "pier", "Причал", pier),
    (0xE049, "lighthouse", "Маяк", lighthouse),
    (0xE04A, "flowArrow", "Направление течения", flow_arrow),
    (0xE04B, "reed", "Камыш, тростник", reed),
    (0xE04C, "marsh", "Штрихи болота", marsh),
    # vegetation
    (0xE060, "coniferElement", "Хвойное дерево (элемент леса)", conifer_element),
    (0xE061, "deciduousElement", "Лиственное дерево (элемент леса)", deciduous_element),
    (0xE062, "coniferSingle", "Отдельное дерево хвойное", conifer_single),
    (0xE063, "deciduousSingle", "Отдельное дерево лиственное", deciduous_single),
    (0xE064, "shrubElement", "Куст (элемент кустарника)", shrub_element),
    (0xE065, "shrubSingle", "Отдельный куст", shrub_single),
    (0xE066, "orchardTree", "Дерево сада", orchard_tree),
    (0xE067, "vine", "Лоза (элемент виноградника)", vine),
    (0xE068, "meadow", "Луговая трава", meadow),
    (0xE069, "stump", "Пень (элемент вырубки)", stump),
    (0xE06A, "berries", "Ягодник", berries),
]
