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


class LayerItem(QgsLayerItem):
    """A point or line layer of one КВС entry. The Browser shows «точки» or
    «линии»; the layer added to the project is named after the entry too."""

    def __init__(self, parent, folder, entry, layer_name, choices):
        kind = database.LAYER_NAME.match(layer_name).group(2)
        layer_type = QgsLayerItem.Point if kind == "points" else QgsLayerItem.Line
        super().__init__(parent, database.KIND_TEXT[kind], os.path.join(folder, layer_name),
                         database.layer_uri(folder, layer_name, choices), layer_type, "ogr")
        self._title = entry.layer_title(layer_name)
        self.layer_name = layer_name

    def layerName(self):
        return self._title


class EntryItem(QgsDataCollectionItem):
    """One КВС entry: its layers, known when the database was read."""

    def __init__(self, parent, folder, entry, choices):
        super().__init__(parent, entry.title, os.path.join(folder, "kvs", entry.number), "zent6")
        self.folder = folder
        self.entry = entry
        self.choices = choices
        self.setIcon(QgsApplication.getThemeIcon("/mIconDbSchema.svg"))

    def createChildren(self):
        return [LayerItem(self, self.folder, self.entry, name, self.choices) for name in self.entry.layers]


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
            return [QgsErrorItem(self, str(error), self.folder + "/error")]
        return [EntryItem(self, self.folder, entry, choices) for entry in entries]


class Zent6DataItemProvider(QgsDataItemProvider):
    """Looks at each folder the Browser shows; a cheap test of the marker
    file decides."""

    def name(self):
        return PROVIDER_NAME

    def dataProviderKey(self):
        return "ogr"

    def capabilities(self):
        return QgsDataProvider.Dir

    def createDataItem(self, path, parentItem):
        if not path or not os.path.isdir(path) or not database.is_database(path):
            return None
        name = os.path.basename(os.path.normpath(path)) or path
        return DatabaseItem(parentItem, name, path)
