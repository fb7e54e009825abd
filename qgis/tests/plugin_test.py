"""The QGIS plugin as QGIS runs it: its Browser provider among ordinary
folders and lookalikes, the КВС entries and their layers, and a layer added
from the Browser — valid, drawn in its palette colours, labelled, in the
coordinate system and axis order chosen for the database — without an error
from the driver on the way.

Run by ctest on Qt's offscreen platform in the users' locale, with the
driver's folder in GDAL_DRIVER_PATH:
    python3 plugin_test.py PLUGIN_PARENT_DIR ZENT6_GEN ZENT6_CONVERT
"""
import os
import re
import subprocess
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from qgis.core import (QgsApplication, QgsCoordinateReferenceSystem, QgsDirectoryItem,  # noqa: E402
                       QgsFeatureRequest, QgsMapLayerType, QgsMapRendererSequentialJob, QgsMapSettings,
                       QgsProject, QgsRectangle, QgsVectorLayer)
from qgis.PyQt.QtCore import QSize, Qt  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402

plugin_parent, generate, convert = sys.argv[1], sys.argv[2], sys.argv[3]
sys.path.insert(0, plugin_parent)
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


scratch = tempfile.TemporaryDirectory()
# The choices the plugin remembers go to a scratch profile.
os.environ["HOME"] = os.environ["XDG_CONFIG_HOME"] = scratch.name
app = QgsApplication([], True)
app.initQgis()

from zent6 import database  # noqa: E402
from zent6.browser import Zent6DataItemProvider  # noqa: E402
import zent6  # noqa: E402
from fake_iface import FakeIface  # noqa: E402
from qgis.PyQt.QtWidgets import QMenu  # noqa: E402


iface = FakeIface()
plugin = zent6.classFactory(iface)
plugin.initGui()
check([a.text() for a in iface.layer_menu.actions()] == ["Открыть БД ЗЕНТ 6…"],
      "the menu item «Открыть БД ЗЕНТ 6…» is in «Добавить слой»")
check(any(isinstance(p, Zent6DataItemProvider) for p in QgsApplication.dataItemProviderRegistry().providers()),
      "the Browser provider is registered")

logged = []
QgsApplication.messageLog().messageReceived.connect(lambda text, tag, level: logged.append((tag, text)))


def children(item):
    """The item's children as the Browser shows them (QGIS calls the item's
    createChildren, adopts what it returns, and its view orders the children
    by their sort keys)."""
    item.populate(True)
    return sorted(item.children(), key=lambda child: str(child.sortKey()))


def browse(folder):
    """The items the Browser shows for the folders inside `folder`."""
    parent = QgsDirectoryItem(None, os.path.basename(folder), folder)
    keep.append(parent)
    return {child.name(): child for child in children(parent)}


keep = []


def add_from_browser(item):
    """What the Browser does on a double click: the item's URI, name and
    provider make a layer that goes into the project."""
    uri = item.mimeUris()[0]
    layer = QgsVectorLayer(uri.uri, uri.name, uri.providerKey)
    QgsProject.instance().addMapLayer(layer)
    return layer


class StandardError:
    """What the process writes to its standard error while alive (GDAL's
    messages go there outside QGIS's own handlers)."""

    def __enter__(self):
        sys.stderr.flush()
        self.file = tempfile.TemporaryFile()
        self.saved = os.dup(2)
        os.dup2(self.file.fileno(), 2)
        return self

    def __exit__(self, *exc):
        sys.stderr.flush()
        os.dup2(self.saved, 2)
        os.close(self.saved)
        self.file.seek(0)
        self.text = self.file.read().decode("utf-8", "replace")
        self.file.close()


def palette_colour(palette, number):
    entry = number & 0xFF
    r, g, b = palette[3 * entry:3 * entry + 3]
    return QColor(*(v * 255 // 63 for v in (r, g, b)))


def render(layer, extent, size=101):
    settings = QgsMapSettings()
    settings.setLayers([layer])
    settings.setDestinationCrs(layer.crs())
    settings.setExtent(extent)
    settings.setOutputSize(QSize(size, size))
    settings.setOutputDpi(96)
    settings.setBackgroundColor(QColor(255, 255, 255))
    job = QgsMapRendererSequentialJob(settings)
    job.start()
    job.waitForFinished()
    return job.renderedImage()


with tempfile.TemporaryDirectory() as tmp:
    root = os.path.join(tmp, "maps")
    db = os.path.join(root, "Карта области")
    subprocess.run([generate, "--out", db], check=True, capture_output=True)
    palette_file = os.path.join(tmp, "Zent6.pal")
    subprocess.run([generate, "--palette", palette_file], check=True, capture_output=True)
    with open(palette_file, "rb") as f:
        palette = f.read(768)
    # Lookalikes: a marker that is a folder, a marker that is a broken link,
    # a folder with the database's files but no marker, an empty folder.
    for name in ("folder-marker", "broken-link", "no-marker", "empty"):
        os.makedirs(os.path.join(root, name))
    os.makedirs(os.path.join(root, "folder-marker", "ZENTBASE"))
    os.symlink(os.path.join(root, "nowhere"), os.path.join(root, "broken-link", "ZENTBASE"))
    for f in os.listdir(db):
        if f.upper() != "ZENTBASE":
            os.link(os.path.join(db, f), os.path.join(root, "no-marker", f))
    # A database whose marker is spelt in lower case is one.
    lower = os.path.join(root, "lower")
    subprocess.run([generate, "--out", lower], check=True, capture_output=True)
    os.rename(os.path.join(lower, "ZENTBASE"), os.path.join(lower, "zentbase"))

    # The Browser's view of the folder: the databases as databases (not as
    # folders of files), every other folder as a folder.
    found = browse(root)
    check(sorted(found) == sorted(os.listdir(root)), "every folder is shown once: %r" % sorted(found))
    ours = sorted(n for n, item in found.items() if item.providerKey() == "zent6")
    check(ours == ["lower", "Карта области"], "the provider finds the two databases and nothing else: %r" % ours)
    check(all(isinstance(item, QgsDirectoryItem) for n, item in found.items() if n not in ours),
          "the lookalikes stay folders")
    item = found["Карта области"]
    check(item.name() == "Карта области" and item.path() == db, "the database item is the folder")

    # The КВС entries, as the converter lists them (those with object files).
    listed = subprocess.run([convert, "--db", db, "--list"], capture_output=True, text=True, check=True).stdout
    expected = []
    for line in listed.splitlines():
        m = re.match(r"^(-?\d+) - (.*)$", line)
        if m:
            # The list shows the stored 16-bit number signed; layer and file
            # names carry it unsigned.
            expected.append(["%d — %s" % (int(m.group(1)) & 0xFFFF, m.group(2)), False])
        elif line.startswith("    ") and expected:
            expected[-1][1] = True
    expected = [title for title, has_sheets in expected if has_sheets]
    entries = children(item)
    # The entries, then the sheets' frames.
    check(entries and entries[-1].name() == "Рамки листов", "the last child is «Рамки листов»: %r"
          % [e.name() for e in entries])
    entries = entries[:-1]
    check([e.name() for e in entries] == expected,
          "the children are the КВС entries: %r, not %r" % (expected, [e.name() for e in entries]))
    check(all(e.providerKey() == "zent6" for e in entries), "every child but the frames is a КВС entry")
    first = entries[0]
    check(first.name() == "1 — Гидрография", "the first entry is «1 — Гидрография», not " + first.name())
    layers = children(first)
    check([(l.name(), l.mapLayerType()) for l in layers] == [("точки", QgsMapLayerType.VectorLayer),
                                                              ("линии", QgsMapLayerType.VectorLayer)],
          "an entry holds its point and line layers: %r" % [l.name() for l in layers])

    # Added from the Browser: valid, named after the entry, the entry's name
    # as its abstract, styled and labelled, and no error on the way.
    del logged[:]
    with StandardError() as said:
        points = add_from_browser(layers[0])
        lines = add_from_browser(layers[1])
    check("ERROR" not in said.text and "ZENT6" not in said.text,
          "opening a layer prints no error of the driver: %r" % said.text)
    check(points.isValid() and lines.isValid(), "the layers added from the Browser are valid")
    check(points.name() == "1 — Гидрография: точки", "the point layer's name: " + points.name())
    check(points.featureCount() > 0 and lines.featureCount() > 0, "the layers hold features")
    check(points.metadata().abstract() == "Гидрография", "QGIS reads the entry's name as the abstract: %r"
          % points.metadata().abstract())
    check(not any("ZENT6" in text or "only reads" in text for _tag, text in logged),
          "opening a layer logs no error of the driver: %r" % logged)
    for layer in (points, lines):
        check(layer.customProperty(database.STYLED, False), layer.name() + " is styled by the plugin")
        check(layer.labelsEnabled() and layer.labeling().settings().fieldName == "Text",
              layer.name() + " is labelled from Text")
        # Labels only where they can be read: 1:50 000 and larger.
        label = layer.labeling().settings()
        check(label.scaleVisibility and label.minimumScale == 50000 and label.maximumScale == 0,
              layer.name() + " is labelled from 1:50 000 only: %r %r %r"
              % (label.scaleVisibility, label.minimumScale, label.maximumScale))

    # The colour of an isolated point, rendered, is its palette entry's.
    feats = list(points.getFeatures())
    best, gap = None, 0
    for f in feats:
        p = f.geometry().asPoint()
        nearest = min((p.distance(g.geometry().asPoint()) for g in feats if g.id() != f.id()), default=1e9)
        if nearest > gap:
            best, gap = f, nearest
    p = best.geometry().asPoint()
    half = gap / 2.5
    points.setLabelsEnabled(False)
    image = render(points, QgsRectangle(p.x() - half, p.y() - half, p.x() + half, p.y() + half))
    points.setLabelsEnabled(True)
    want = palette_colour(palette, best["Color"])
    got = QColor(image.pixel(50, 50))
    check(got.rgb() == want.rgb(), "the isolated point is drawn in %s, not %s" % (want.name(), got.name()))
    corner = QColor(image.pixel(2, 2))
    check(corner.rgb() == QColor(255, 255, 255).rgb(), "nothing else is drawn near it")

    # Another database's choices: axis order and coordinate system. The
    # layers read again carry them.
    database.save_choices(db, database.Choices(swap_xy=True, srs="EPSG:28407"))
    check(database.load_choices(db) == database.Choices(True, "EPSG:28407"), "the choices are remembered")
    check(database.load_choices(lower) == database.Choices(), "the choices are per database")
    again = browse(root)["Карта области"]
    swapped = add_from_browser(children(children(again)[0])[0])
    check(swapped.isValid(), "the layer with the choices is valid")
    check(swapped.crs().authid() == "EPSG:28407", "the layer is in EPSG:28407, not " + swapped.crs().authid())
    a = next(points.getFeatures(QgsFeatureRequest(best.id()))).geometry().asPoint()
    b = next(swapped.getFeatures(QgsFeatureRequest(best.id()))).geometry().asPoint()
    check((a.x(), a.y()) == (b.y(), b.x()), "the axes are swapped: %s and %s" % (a.toString(), b.toString()))
    check(swapped.customProperty(database.STYLED, False), "the layer with the choices is styled too")

    # A layer of a saved project keeps its own style: the plugin styles only
    # what it has not styled before.
    points.renderer().symbol().setSize(4.5)
    database.style_new_layers([points])
    check(abs(points.renderer().symbol().size() - 4.5) < 1e-9, "a styled layer keeps the user's changes")

    QgsProject.instance().removeAllMapLayers()

    # The database's window: every layer checked at first, the remembered
    # choices shown; what the user changes is what is saved and added.
    from zent6.dialog import DatabaseDialog  # noqa: E402
    from zent6.plugin import add_layers  # noqa: E402
    dialog = DatabaseDialog(db, database.load_choices(db), database.entries(db))
    chosen = dialog.chosen_layers()
    check(len(chosen) == 2 * len(expected) and chosen[0][1] == "1_points",
          "the window offers every layer: %r" % [n for _e, n in chosen])
    check(dialog.choices() == database.Choices(True, "EPSG:28407"), "the window shows the remembered choices: %r"
          % dialog.choices())
    top = dialog.tree.topLevelItem(0)
    top.setCheckState(0, Qt.Unchecked)
    dialog.swap.setChecked(False)
    dialog.crs.setCrs(QgsCoordinateReferenceSystem("EPSG:28408"))
    chosen = dialog.chosen_layers()
    check(all(not n.startswith("1_") for _e, n in chosen), "an unchecked entry adds nothing")
    check(dialog.choices() == database.Choices(False, "EPSG:28408"), "the window's choices: %r" % dialog.choices())
    added = add_layers(db, chosen[:1], dialog.choices())
    check(len(added) == 1 and added[0].crs().authid() == "EPSG:28408" and added[0].customProperty(database.STYLED),
          "the window's layers are added styled, in the chosen system")
    QgsProject.instance().removeAllMapLayers()

    # The Browser's context menus.
    menu = QMenu()
    plugin.gui_provider.populateContextMenu(item, menu, [item], None)
    check([a.text() for a in menu.actions()] == ["Добавить слои…", "Оси, система координат и палитра…"],
          "the database's context menu: %r" % [a.text() for a in menu.actions()])
    menu = QMenu()
    plugin.gui_provider.populateContextMenu(first, menu, [first], None)
    menu.actions()[0].trigger()
    check([l.name() for l in QgsProject.instance().mapLayers().values()] and
          sorted(l.name() for l in QgsProject.instance().mapLayers().values()) ==
          ["1 — Гидрография: линии", "1 — Гидрография: точки"], "«Добавить слои КВС» adds the entry's layers")
    QgsProject.instance().removeAllMapLayers()

plugin.unload()
check(not iface.layer_menu.actions() and not iface.database_menus["ЗЕНТ 6"], "the plugin removes its menu items")
check(not any(isinstance(p, Zent6DataItemProvider) for p in QgsApplication.dataItemProviderRegistry().providers()),
      "the Browser provider is removed")
scratch.cleanup()
if not failures:
    print("the plugin finds, lists, opens and styles ЗЕНТ 6 databases")
# QGIS's own teardown of a headless application may crash after the layers
# went; the checks are done, so the process ends here with their verdict.
sys.stdout.flush()
sys.stderr.flush()
os._exit(1 if failures else 0)
