"""The plugin in QGIS's window: the Browser's ЗЕНТ 6 databases, their context
menu, the menu item «Открыть БД ЗЕНТ 6…», and the styling of every layer of
a database that comes into the project."""
import os

from qgis.core import QgsApplication, QgsProject, QgsSettings
from qgis.gui import QgsDataItemGuiProvider, QgsGui
from qgis.PyQt.QtWidgets import QAction, QFileDialog, QMessageBox

from . import database
from .browser import Zent6DataItemProvider, item_target
from .dialog import DatabaseDialog

MENU = "ЗЕНТ 6"
LAST_FOLDER = "zent6/last_folder"


def add_layers(folder, chosen, choices):
    """Adds the chosen layers (entry, layer name) to the project, styled."""
    layers = []
    for entry, name in chosen:
        layer = database.make_layer(folder, entry, name, choices)
        if layer.isValid():
            layers.append(layer)
    if layers:
        QgsProject.instance().addMapLayers(layers)
    return layers


class Zent6GuiProvider(QgsDataItemGuiProvider):
    """The context menu of a database and of a КВС entry in the Browser."""

    def __init__(self, plugin):
        super().__init__()
        self.plugin = plugin

    def name(self):
        return MENU

    def populateContextMenu(self, item, menu, selectedItems, context):
        target = item_target(item)
        if target is None:
            return
        folder, number = target
        if number is None:
            add = QAction("Добавить слои…", menu)
            add.triggered.connect(lambda: self.plugin.show_database(folder))
            settings = QAction("Оси, система координат и палитра…", menu)
            settings.triggered.connect(lambda: self.plugin.edit_choices(folder, item))
            menu.addAction(add)
            menu.addAction(settings)
        else:
            add = QAction("Добавить слои КВС", menu)
            add.triggered.connect(lambda: self.plugin.add_entry(folder, number))
            menu.addAction(add)


class Zent6Plugin:
    def __init__(self, iface):
        self.iface = iface
        self.provider = None
        self.gui_provider = None
        self.action = None

    def initGui(self):
        self.provider = Zent6DataItemProvider()
        QgsApplication.dataItemProviderRegistry().addProvider(self.provider)
        self.gui_provider = Zent6GuiProvider(self)
        QgsGui.dataItemGuiProviderRegistry().addProvider(self.gui_provider)
        self.action = QAction(QgsApplication.getThemeIcon("/mActionAddOgrLayer.svg"), "Открыть БД ЗЕНТ 6…",
                              self.iface.mainWindow())
        self.action.triggered.connect(self.open_database)
        self.iface.addLayerMenu().addAction(self.action)
        self.iface.addPluginToDatabaseMenu(MENU, self.action)
        QgsProject.instance().layersAdded.connect(database.style_new_layers)
        self._reload_browser()

    def unload(self):
        QgsProject.instance().layersAdded.disconnect(database.style_new_layers)
        self.iface.removePluginDatabaseMenu(MENU, self.action)
        self.iface.addLayerMenu().removeAction(self.action)
        QgsGui.dataItemGuiProviderRegistry().removeProvider(self.gui_provider)
        QgsApplication.dataItemProviderRegistry().removeProvider(self.provider)
        self.provider = self.gui_provider = self.action = None
        self._reload_browser()

    def _reload_browser(self):
        model = getattr(self.iface, "browserModel", None)
        if model is not None and model() is not None:
            model().reload()

    def open_database(self):
        settings = QgsSettings()
        folder = QFileDialog.getExistingDirectory(self.iface.mainWindow(), "Открыть БД ЗЕНТ 6",
                                                  settings.value(LAST_FOLDER, os.path.expanduser("~"), type=str))
        if not folder:
            return
        settings.setValue(LAST_FOLDER, folder)
        if not database.is_database(folder):
            QMessageBox.warning(self.iface.mainWindow(), "Ошибка",
                                "В папке %s нет БД ЗЕНТ 6: нет файла %s" % (folder, database.MARKER))
            return
        self.show_database(folder)

    def show_database(self, folder):
        try:
            entries = database.entries(folder)
        except database.DatabaseError as error:
            QMessageBox.critical(self.iface.mainWindow(), "Ошибка", str(error))
            return
        dialog = DatabaseDialog(folder, database.load_choices(folder), entries, self.iface.mainWindow())
        if not dialog.exec_():
            return
        choices = dialog.choices()
        database.save_choices(folder, choices)
        layers = add_layers(folder, dialog.chosen_layers(), choices)
        if not layers and dialog.chosen_layers():
            QMessageBox.critical(self.iface.mainWindow(), "Ошибка", "Слои БД ЗЕНТ 6 не открылись")

    def add_entry(self, folder, number):
        try:
            entry = next(e for e in database.entries(folder) if e.number == number)
        except (database.DatabaseError, StopIteration):
            QMessageBox.critical(self.iface.mainWindow(), "Ошибка", "КВС %s не найден в БД ЗЕНТ 6 %s" % (number, folder))
            return
        add_layers(folder, [(entry, n) for n in entry.layers], database.load_choices(folder))

    def edit_choices(self, folder, item=None):
        dialog = DatabaseDialog(folder, database.load_choices(folder), None, self.iface.mainWindow())
        if dialog.exec_():
            database.save_choices(folder, dialog.choices())
            if item is not None:
                item.refresh()
