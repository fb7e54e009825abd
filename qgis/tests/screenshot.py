"""Pictures of what a person sees with the plugin, to be looked at: the
Browser (roots once; each database once, as a database, under «Домашний
каталог» and «Избранное») and the layer tree (a group per КВС entry, points
above lines). Run under a display, e.g.
    LANG=ru_RU.UTF-8 GDAL_DRIVER_PATH=build/bin/gdalplugins \\
    xvfb-run -a -s "-screen 0 1280x1024x24" /usr/bin/python3 qgis/tests/screenshot.py \\
        qgis build/bin/zent6-gen OUT_DIR
writes OUT_DIR/browser.png and OUT_DIR/layers.png.
"""
import os
import subprocess
import sys
import tempfile
import time

plugin_parent, generate, out = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
scratch = tempfile.TemporaryDirectory()
home = os.path.join(scratch.name, "home")
os.makedirs(home)
os.environ["HOME"] = home
os.environ["XDG_CONFIG_HOME"] = os.path.join(scratch.name, "config")

from qgis.core import QgsApplication, QgsProject  # noqa: E402
from qgis.gui import QgsBrowserGuiModel, QgsBrowserTreeView, QgsLayerTreeView  # noqa: E402
from qgis.core import QgsBrowserProxyModel, QgsLayerTreeModel  # noqa: E402

sys.path.insert(0, plugin_parent)
app = QgsApplication([], True)
app.initQgis()
import zent6  # noqa: E402
from fake_iface import FakeIface  # noqa: E402
from zent6 import database  # noqa: E402

for name in ("Карта области", "Листы 1985"):
    subprocess.run([generate, "--out", os.path.join(home, name)], check=True, capture_output=True)
os.makedirs(os.path.join(home, "Документы"))


iface = FakeIface(QgsBrowserGuiModel())
plugin = zent6.classFactory(iface)
plugin.initGui()
model = iface.model
model.initialize()
model.addFavoriteDirectory(home)


def settle(seconds=2.0):
    end = time.time() + seconds
    while time.time() < end:
        app.processEvents()
        time.sleep(0.02)


# As QGIS's Browser panel shows the model: through its sorting proxy.
proxy = QgsBrowserProxyModel()
proxy.setBrowserModel(model)
view = QgsBrowserTreeView()
view.setBrowserModel(model)
view.setModel(proxy)
view.resize(420, 760)
view.show()
settle()


def expand(index, depth):
    """Opens the Browser's home and favourites down to a database's first
    entry."""
    view.expand(index)
    settle(0.5)
    if depth == 0:
        return
    for c in range(proxy.rowCount(index)):
        child = proxy.index(c, 0, index)
        name = proxy.data(child)
        if depth == 2 or name in ("Карта области", "1 — Гидрография") or depth == 1 and c == 0:
            expand(child, depth - 1)


for r in range(proxy.rowCount()):
    index = proxy.index(r, 0)
    if model.dataItem(proxy.mapToSource(index)).path().startswith(("home:", "favorites:")):
        expand(index, 2)
settle()
view.grab().save(os.path.join(out, "browser.png"))

db = os.path.join(home, "Карта области")
entries = database.entries(db)
plugin.add_entry(db, entries[2].number)
plugin.add_entry(db, entries[0].number)
plugin.add_entry(db, entries[1].number)
tree = QgsLayerTreeView()
layer_model = QgsLayerTreeModel(QgsProject.instance().layerTreeRoot())
tree.setModel(layer_model)
tree.expandAll()
tree.resize(420, 420)
tree.show()
settle()
tree.grab().save(os.path.join(out, "layers.png"))
plugin.unload()
sys.stdout.flush()
os._exit(0)
