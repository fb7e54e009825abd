"""The plugin as a cartographer meets it in the QGIS window: the Browser
with the plugin (roots once, each database once, as a database, under
«Домашний каталог» and «Избранное»), the choices saved for a database
reaching the next layer added from anywhere, damaged data and refused
choices told in Russian in the message bar and the log panel's tab «ЗЕНТ 6»,
a layer tree group per КВС entry, Z shown as stored, layer addresses that
cannot name another folder, and the coordinate system the data suggest with
the sheet frames beside the layers.

Run by ctest on Qt's offscreen platform in the users' locale, with the
driver's folder in GDAL_DRIVER_PATH:
    python3 window_test.py PLUGIN_PARENT_DIR ZENT6_GEN [ZENT6_BENCH_CATALOGUE]
(the last makes a database whose coordinate system cannot be suggested).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
plugin_parent, generate = sys.argv[1], sys.argv[2]
make_catalogue = sys.argv[3] if len(sys.argv) > 3 else None
scratch = tempfile.TemporaryDirectory()
home = os.path.join(scratch.name, "home")
os.makedirs(home)
# QGIS's «Домашний каталог» and the settings the plugin remembers.
os.environ["HOME"] = home
os.environ["XDG_CONFIG_HOME"] = os.path.join(scratch.name, "config")

from qgis.core import (Qgis, QgsApplication, QgsBrowserModel, QgsCoordinateReferenceSystem,  # noqa: E402
                       QgsCoordinateTransform, QgsLayerTreeGroup, QgsProject, QgsProviderRegistry,
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QLocale  # noqa: E402

sys.path.insert(0, plugin_parent)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


app = QgsApplication([], True)
app.initQgis()

import zent6  # noqa: E402
from fake_iface import FakeIface  # noqa: E402
from zent6 import database  # noqa: E402


def generate_db(path):
    subprocess.run([generate, "--out", path], check=True, capture_output=True)


db = os.path.join(home, "Карта области")
generate_db(db)
favourite = os.path.join(scratch.name, "Архив")
generate_db(os.path.join(favourite, "Листы 1985"))

# Without the plugin: the Browser's roots.
plain = QgsBrowserModel()
plain.initialize()
plain_roots = [plain.data(plain.index(r, 0)) for r in range(plain.rowCount())]

# A Browser QGIS has not set up yet when the plugin starts (as at QGIS's
# start).
iface = FakeIface(QgsBrowserModel())
plugin = zent6.classFactory(iface)
plugin.initGui()
logged = []
QgsApplication.messageLog().messageReceived.connect(lambda text, tag, level: logged.append((tag, text, level)))
model = iface.model
model.initialize()
model.addFavoriteDirectory(favourite)
roots = [model.data(model.index(r, 0)) for r in range(model.rowCount())]
check(sorted(roots) == sorted(plain_roots), "the Browser's roots are as without the plugin: %r, not %r"
      % (plain_roots, roots))


def items_under(index):
    """The Browser's children of a model index, populated."""
    item = model.dataItem(index)
    item.populate(True)
    while model.canFetchMore(index):
        model.fetchMore(index)
    for _ in range(100):
        app.processEvents()
    return [model.index(r, 0, index) for r in range(model.rowCount(index))]


def root_index(path_prefix):
    for r in range(model.rowCount()):
        index = model.index(r, 0)
        if model.dataItem(index).path().startswith(path_prefix):
            return index
    return None


def children_named(index, name):
    return [model.dataItem(i) for i in items_under(index) if model.data(i) == name]


# Each database once, as a database, under «Домашний каталог» and
# «Избранное».
home_root = root_index("home:")
check(home_root is not None, "the Browser has «Домашний каталог»")
found = children_named(home_root, "Карта области")
check(len(found) == 1 and found[0].providerKey() == "zent6",
      "under «Домашний каталог» the database is shown once, as a database: %r"
      % [(type(i).__name__, i.providerKey()) for i in found])
favourites = root_index("favorites:")
in_favourites = [i for i in items_under(favourites)]
archive = [i for i in in_favourites if model.dataItem(i).path().endswith("Архив")]
check(len(archive) == 1, "the favourite folder is listed")
found = children_named(archive[0], "Листы 1985") if archive else []
check(len(found) == 1 and found[0].providerKey() == "zent6",
      "under «Избранное» the database is shown once, as a database: %r"
      % [(type(i).__name__, i.providerKey()) for i in found])

db_item = children_named(home_root, "Карта области")[0]
db_index = [i for i in items_under(home_root)
            if model.data(i) == "Карта области" and model.dataItem(i).providerKey() == "zent6"][0]
entry_indexes = items_under(db_index)
names = [model.data(i) for i in entry_indexes]
check("Рамки листов" in names, "the database offers «Рамки листов»: %r" % names)
first = [i for i in entry_indexes if model.data(i) == "1 — Гидрография"][0]
layer_items = {model.data(i): model.dataItem(i) for i in items_under(first)}


def add_from_browser(item):
    """What the Browser does on a double click or a drag."""
    uri = item.mimeUris()[0]
    layer = QgsVectorLayer(uri.uri, uri.name, uri.providerKey)
    QgsProject.instance().addMapLayer(layer)
    return layer


def inside_n37(layer):
    wgs84 = QgsCoordinateReferenceSystem("EPSG:4326")
    box = QgsCoordinateTransform(layer.crs(), wgs84, QgsProject.instance()).transformBoundingBox(layer.extent())
    return 36 <= box.xMinimum() and box.xMaximum() <= 42 and 52 <= box.yMinimum() and box.yMaximum() <= 56, box


# No choices set: the system and axis order the data suggest; the layer's
# metadata says so, and the window shows the suggestion.
points = add_from_browser(layer_items["точки"])
check(points.isValid() and points.crs().authid() == "EPSG:28407",
      "with no choices the layer is in the suggested EPSG:28407, not %r" % points.crs().authid())
ok, box = inside_n37(points)
check(ok, "the layer lands inside N-37 (36°–42° E, 52°–56° N): %s" % box.toString())
history = " ".join(points.metadata().history())
check("EPSG:28407" in history and "N-37" in history, "the layer's metadata gives the evidence: %r" % history)
dialog = plugin.edit_choices(db, run=False)
check("EPSG:28407" in dialog.evidence.text(), "the settings window shows the suggestion: %r" % dialog.evidence.text())

# «Рамки листов»: the sheets' frames, named.
frames = add_from_browser(model.dataItem([i for i in entry_indexes if model.data(i) == "Рамки листов"][0]))
sheets = sorted({f["SHEET"] for f in frames.getFeatures()}) if frames.isValid() else []
check(frames.isValid() and sheets and all(re.match(r"^N-37", s) for s in sheets),
      "the frames layer holds the sheets by name: %r" % sheets)
QgsProject.instance().removeAllMapLayers()

# Choices saved after the Browser listed the layers reach the next layer
# added from those very items.
database.save_choices(db, database.Choices(swap_xy=False, srs="EPSG:28408"))
later = add_from_browser(layer_items["линии"])
check(later.isValid() and later.crs().authid() == "EPSG:28408",
      "a layer added after the choices changed is in EPSG:28408, not %r" % later.crs().authid())
QgsProject.instance().removeAllMapLayers()
database.save_choices(db, database.Choices())

# Z as stored: no run of zeros after the value.
lines = add_from_browser(layer_items["линии"])
field = lines.fields().field("Z")
shown = [(f["Z"], field.displayString(f["Z"])) for f in lines.getFeatures()]
bad = [(v, s) for v, s in shown if s != QLocale().toString(v, "g", 15) or re.search(r",\d*0$", s)]
check(shown and not bad, "Z is shown as stored: %r" % bad[:3])
QgsProject.instance().removeAllMapLayers()

# A group per КВС entry, in catalogue order, points above lines, whatever
# order the entries are added in.
entries = database.entries(db)
plugin.add_entry(db, entries[1].number)
plugin.add_entry(db, entries[0].number)
layer_tree = QgsProject.instance().layerTreeRoot()
groups = [(node.name(), [child.name() for child in node.children()]) for node in layer_tree.children()
          if isinstance(node, QgsLayerTreeGroup)]
want = [(e.title, [e.layer_title(n) for n in sorted(e.layers, key=lambda n: n.endswith("_lines"))])
        for e in entries[:2]]
check(groups == want, "the layer tree holds a group per entry: %r, not %r" % (groups, want))
QgsProject.instance().removeAllMapLayers()
layer_tree.removeAllChildren()

# No system can be suggested: the layer's metadata, the log and the message
# bar say why and where to choose one.
if make_catalogue:
    unknown = os.path.join(scratch.name, "Без системы")
    subprocess.run([make_catalogue, "--out", unknown, "--entries", "1", "--sheets", "1", "--files", "1"],
                   check=True, capture_output=True)
    del logged[:]
    bar_before = len(iface.bar.items())
    nowhere = QgsVectorLayer(database.layer_uri(unknown, "1_lines", database.Choices()), "без системы", "ogr")
    QgsProject.instance().addMapLayer(nowhere)
    app.processEvents()
    history = " ".join(nowhere.metadata().history())
    said = " ".join(text for tag, text, _level in logged if tag == "ЗЕНТ 6")
    check(not nowhere.crs().isValid() and "не предложена" in history and "«Оси, система координат и палитра…»" in history,
          "the metadata of a layer without a system says why and where to choose one: %r" % history)
    check("«Оси, система координат и палитра…»" in said and len(iface.bar.items()) > bar_before,
          "and so do the log and the message bar: %r" % said)
    QgsProject.instance().removeAllMapLayers()
    layer_tree.removeAllChildren()

# A default style per layer of a database: kept for that entry and kind of
# that database only, in QGIS's profile (not beside the folder), and applied
# when such a layer arrives.
def points_of(folder, number):
    added = plugin.add_entry(folder, number)
    return next(layer for layer in added if layer.geometryType() == 0)


mine = points_of(db, entries[0].number)
check(mine.id() in getattr(iface, "layer_action_layers", []), "the layer's menu offers the default style")
mine.renderer().symbol().setSize(4.5)
check(plugin.save_default_style(mine), "the default style is saved")
check(not any(f.endswith(".qml") for f in os.listdir(home)), "no style is written beside the database")
QgsProject.instance().removeAllMapLayers()
layer_tree.removeAllChildren()
sizes = {"same": points_of(db, entries[0].number).renderer().symbol().size(),
         "other entry": points_of(db, entries[1].number).renderer().symbol().size(),
         "other database": points_of(os.path.join(favourite, "Листы 1985"),
                                     entries[0].number).renderer().symbol().size()}
check(abs(sizes["same"] - 4.5) < 1e-9 and abs(sizes["other entry"] - 4.5) > 1e-6
      and abs(sizes["other database"] - 4.5) > 1e-6, "the default style holds for its own layer only: %r" % sizes)
QgsProject.instance().removeAllMapLayers()
layer_tree.removeAllChildren()

# Damaged data: one object file cut short. The warning, naming the sheet
# and the file, is in the log's tab «ЗЕНТ 6» and in the message bar.
damaged = os.path.join(home, "Повреждённая")
generate_db(damaged)
victim = max((f for f in os.listdir(damaged) if re.match(r"^r42l1\.\d+$", f)),
             key=lambda f: os.path.getsize(os.path.join(damaged, f)))
path = os.path.join(damaged, victim)
with open(path, "r+b") as f:
    f.truncate(os.path.getsize(path) * 2 // 3)
del logged[:]
bar_before = len(iface.bar.items())
cut = QgsVectorLayer(database.layer_uri(damaged, "1_lines", database.Choices()), "cut", "ogr")
QgsProject.instance().addMapLayer(cut)
count = sum(1 for _ in cut.getFeatures())
app.processEvents()
said = [text for tag, text, _level in logged if tag == "ЗЕНТ 6"]
check(count > 0 and any(victim in text and "лист" in text for text in said),
      "the damaged file is told in the tab «ЗЕНТ 6» with its sheet: %r" % said)
check(len(iface.bar.items()) > bar_before, "and in the message bar")
QgsProject.instance().removeAllMapLayers()

# A palette that cannot be read: the window says why and keeps itself
# open; a saved one that went missing is told in Russian when layers are
# added.
for bad_palette, reason in ((os.path.join(scratch.name, "нет.pal"), "не найден"), (scratch.name, "папка")):
    dialog = plugin.edit_choices(db, run=False)
    dialog.palette.setFilePath(bad_palette)
    dialog.try_accept()
    check(dialog.result() == 0 and reason in dialog.problem.text() and not dialog.problem.isHidden(),
          "the window refuses the palette %s: %r" % (bad_palette, dialog.problem.text()))
database.save_choices(db, database.Choices(palette=os.path.join(scratch.name, "нет.pal")))
del logged[:]
added = plugin.add_entry(db, entries[0].number)
said = [text for tag, text, level in logged if tag == "ЗЕНТ 6" and level >= Qgis.Critical]
check(not added and said and all(not re.search(r"[A-Za-z]{4,} [a-z]{3,}", t.replace(scratch.name, "")) for t in said)
      and any("палитр" in t for t in said), "a missing palette is told in Russian: %r" % said)
database.save_choices(db, database.Choices())

# A folder whose name holds what QGIS reads as parts of a layer's address
# never opens another folder: the layer is refused with the reason.
for trick in ("x|layername=2_lines", "x|option:SRS=EPSG:4326"):
    folder = os.path.join(scratch.name, "tricks", trick)
    generate_db(folder)
    generate_db(os.path.join(scratch.name, "tricks", "x"))
    try:
        uri = database.layer_uri(folder, "1_points", database.Choices())
        parts = QgsProviderRegistry.instance().decodeUri("ogr", uri)
        check(parts.get("path") == folder and parts.get("layerName") == "1_points",
              "the address of %r names that folder: %r" % (trick, parts))
    except database.DatabaseError as error:
        check("|" in str(error), "the folder %r is refused with the reason: %s" % (trick, error))
    shutil.rmtree(os.path.join(scratch.name, "tricks"))

check([a.text() for a in iface.help_menu.actions()] == ["ЗЕНТ 6"] and not iface.help_menu.actions()[0].icon().isNull(),
      "«Справка ▸ Модули» has the plugin's entry, with its icon")
plugin.unload()
check(not iface.help_menu.actions(), "the plugin takes its help entry away")
scratch.cleanup()
if not failures:
    print("the plugin meets the cartographer in the QGIS window as it should")
sys.stdout.flush()
sys.stderr.flush()
os._exit(1 if failures else 0)
