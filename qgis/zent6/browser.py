"""The Browser: every folder holding a ЗЕНТ 6 database shows as a database
whose children are its КВС entries («1 — Гидрография»), each with its point
and line layers. A layer is added as any Browser layer is (double click, drag,
«Добавить выбранные слои»); the plugin styles it once it is in the project.
"""
import os

from qgis.core import (QgsApplication, QgsDataCollectionItem, QgsDataItemProvider,
                       QgsDataProvider, QgsErrorItem, QgsLayerItem)

from . import database

PROVIDER_NAME = "ЗЕНТ 6"

# The items this module hands to QGIS. QGIS owns them, but their Python side
# must live as long as they do: without it QGIS would call the base class's
# methods (no children, no layer name of ours). Once QGIS has taken an item,
# its Python side no longer stands for the C++ item (PyQGIS reports it
# deleted), so children are made without a parent (QGIS sets it when it
# adds them) and the context menu knows items by their paths.
_alive = set()


def _keep(item):
    _alive.add(item)
    item.destroyed.connect(lambda *_args: _alive.discard(item))
    return item


def entry_path(folder, number):
    """The Browser path of a КВС entry's item."""
    return os.path.join(folder, "kvs", number)


def item_target(item):
    """(folder, КВС number or None) of a database or entry item of ours,
    known by its path; None for any other item."""
    if item is None or item.providerKey() != "zent6":
        return None
    path = database.local_path(item.path())
    if os.path.isdir(path) and database.is_database(path):
        return path, None
    head, number = os.path.split(path)
    folder, kvs = os.path.split(head)
    if kvs == "kvs" and number.isdigit() and database.is_database(folder):
        return folder, number
    return None


class LayerItem(QgsLayerItem):
    """A point or line layer of one КВС entry. The Browser shows «точки» or
    «линии»; the layer added to the project is named after the entry too."""

    def __init__(self, parent, folder, entry, layer_name, choices):
        kind = database.LAYER_NAME.match(layer_name).group(2)
        layer_type = QgsLayerItem.Point if kind == "points" else QgsLayerItem.Line
        super().__init__(parent, database.KIND_TEXT[kind], os.path.join(folder, layer_name),
                         database.layer_uri_or_none(folder, layer_name, choices) or "", layer_type, "ogr")
        self._title = entry.layer_title(layer_name)
        self.layer_name = layer_name
        # Points before lines (the Browser sorts by this key).
        self.setSortKey("0" if kind == "points" else "1")

    def layerName(self):
        return self._title


class FramesItem(QgsLayerItem):
    """«Рамки листов»: one polygon per sheet named in the map nomenclature,
    in the database's coordinate system (the driver's FRAMES=YES)."""

    def __init__(self, parent, folder, choices):
        super().__init__(parent, database.FRAMES_TITLE, os.path.join(folder, database.FRAMES_LAYER),
                         database.layer_uri_or_none(folder, database.FRAMES_LAYER, choices) or "",
                         QgsLayerItem.Polygon, "ogr")
        self._title = "%s: %s" % (os.path.basename(os.path.normpath(folder)), database.FRAMES_TITLE)
        # After the entries.
        self.setSortKey("~")

    def layerName(self):
        return self._title


class EntryItem(QgsDataCollectionItem):
    """One КВС entry: its layers, known when the database was read."""

    def __init__(self, parent, folder, entry, choices, position):
        super().__init__(parent, entry.title, entry_path(folder, entry.number), "zent6")
        # The catalogue's order, as the converter lists the entries.
        self.setSortKey("%06d" % position)
        self.folder = folder
        self.entry = entry
        self.choices = choices
        self.setIcon(QgsApplication.getThemeIcon("/mIconDbSchema.svg"))

    def createChildren(self):
        return [_keep(LayerItem(None, self.folder, self.entry, name, self.choices)) for name in self.entry.layers]


class DatabaseItem(QgsDataCollectionItem):
    """A ЗЕНТ 6 database folder. Its children are read again on a refresh,
    with the choices remembered for it at that time."""

    def __init__(self, parent, name, folder):
        super().__init__(parent, name, folder, "zent6")
        self.folder = folder
        self.setIcon(QgsApplication.getThemeIcon("/mIconDbSchema.svg"))
        self.setToolTip("БД ЗЕНТ 6: %s" % folder)

    def createChildren(self):
        choices = database.load_choices(self.folder)
        try:
            entries = database.entries(self.folder)
        except database.DatabaseError as error:
            return [_keep(QgsErrorItem(None, str(error), self.folder + "/error"))]
        items = [_keep(EntryItem(None, self.folder, entry, choices, i)) for i, entry in enumerate(entries)]
        return items + [_keep(FramesItem(None, self.folder, choices))]


class Zent6DataItemProvider(QgsDataItemProvider):
    """Looks at each folder the Browser shows; a cheap test of the marker
    file decides."""

    def name(self):
        return PROVIDER_NAME

    def dataProviderKey(self):
        return "ogr"

    def capabilities(self):
        return QgsDataProvider.Dir

    def handlesDirectoryPath(self, path):
        # A database folder is shown as a database, not as a folder of files.
        path = database.local_path(path)
        return bool(path) and os.path.isdir(path) and database.is_database(path)

    def createDataItem(self, path, parentItem):
        if not self.handlesDirectoryPath(path):
            return None
        path = database.local_path(path)
        name = os.path.basename(os.path.normpath(path)) or path
        return _keep(DatabaseItem(parentItem, name, path))
