"""The plugin in QGIS's window: the Browser's ЗЕНТ 6 databases, their context
menu, the menu item «Открыть БД ЗЕНТ 6…», the styling of every layer of a
database that comes into the project, a group per КВС entry in the layer
tree, and the driver's warnings in the message bar and the log panel."""
import glob
import os

from qgis.core import Qgis, QgsApplication, QgsLayerTreeGroup, QgsMapLayerType, QgsProject, QgsSettings
from qgis.gui import QgsDataItemGuiProvider, QgsGui
from qgis.PyQt.QtCore import QUrl
from qgis.PyQt.QtGui import QDesktopServices, QIcon
from qgis.PyQt.QtWidgets import QAction, QFileDialog

from . import database
from .browser import Zent6DataItemProvider, item_target
from .dialog import DatabaseDialog

MENU = "ЗЕНТ 6"
LAST_FOLDER = "zent6/last_folder"
ICON = os.path.join(os.path.dirname(__file__), "icon.svg")
HELP_PAGE = "Zent6ToShape_03000.HTML"


def help_page():
    """The help page «ЗЕНТ 6 в QGIS» installed with the suite (the plugin in
    PREFIX/share/qgis/python/plugins, the pages in PREFIX/lib/…/zent10/HELP),
    or None."""
    prefix = os.path.normpath(os.path.join(os.path.dirname(os.path.realpath(__file__)), *[os.pardir] * 5))
    for pattern in ("lib/zent10/HELP", "lib/*/zent10/HELP", "lib64/zent10/HELP"):
        for folder in sorted(glob.glob(os.path.join(glob.escape(prefix), pattern))):
            page = os.path.join(folder, HELP_PAGE)
            if os.path.isfile(page):
                return page
    return None
# A layer tree group of one КВС entry: "<database's real path>|<number>",
# and its place in the catalogue.
GROUP_KEY = "zent6/entry"
GROUP_POSITION = "zent6/position"


def add_layers(folder, chosen, choices):
    """Adds the chosen layers (entry, layer name) to the project, styled;
    the layer tree puts each entry's layers into the entry's group."""
    layers = []
    for entry, name in chosen:
        layer = database.make_layer(folder, entry.layer_title(name), name, choices)
        if layer.isValid():
            layers.append(layer)
    if layers:
        QgsProject.instance().addMapLayers(layers)
    return layers


def _entry_group(root, folder, number, catalogue):
    key = "%s|%s" % (os.path.realpath(folder), number)
    for group in root.findGroups(True):
        if group.customProperty(GROUP_KEY) == key:
            return group
    position, title = catalogue.get(number, (len(catalogue), number))
    group = QgsLayerTreeGroup(title)
    group.setCustomProperty(GROUP_KEY, key)
    group.setCustomProperty(GROUP_POSITION, position)
    # Among the groups of the same database, in catalogue order; a
    # database's first group goes on top, as QGIS puts new layers.
    prefix = os.path.realpath(folder) + "|"
    index, after = 0, None
    for i, child in enumerate(root.children()):
        other = child.customProperty(GROUP_KEY) if isinstance(child, QgsLayerTreeGroup) else None
        if not other or not str(other).startswith(prefix):
            continue
        if int(child.customProperty(GROUP_POSITION, 0)) < position:
            after = i + 1
        elif after is None:
            index = i
            break
    root.insertChildNode(after if after is not None else index, group)
    return group


def place_in_groups(layers):
    """Puts each newly added layer of a database into the group of its КВС
    entry («1 — Гидрография»), points above lines."""
    root = QgsProject.instance().layerTreeRoot()
    catalogues = {}
    for layer in layers:
        where = database.database_of(layer)
        if where is None:
            continue
        folder, name = where
        match = database.LAYER_NAME.match(name)
        node = root.findLayer(layer.id())
        if match is None or node is None or node.parent() is None \
                or node.parent().customProperty(GROUP_KEY):
            continue
        if folder not in catalogues:
            try:
                found = database.entries(folder)
            except database.DatabaseError:
                found = []
            catalogues[folder] = {e.number: (i, e.title) for i, e in enumerate(found)}
        group = _entry_group(root, folder, match.group(1), catalogues[folder])
        clone = node.clone()
        if match.group(2) == "points":
            group.insertChildNode(0, clone)
        else:
            group.addChildNode(clone)
        node.parent().removeChildNode(node)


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
        self.style_action = None
        self._shown = set()

    def initGui(self):
        database.catch_driver_messages(True)
        QgsApplication.messageLog().messageReceived.connect(self._show_in_bar)
        self.provider = Zent6DataItemProvider()
        QgsApplication.dataItemProviderRegistry().addProvider(self.provider)
        self.gui_provider = Zent6GuiProvider(self)
        QgsGui.dataItemGuiProviderRegistry().addProvider(self.gui_provider)
        self.action = QAction(QIcon(ICON), "Открыть БД ЗЕНТ 6…", self.iface.mainWindow())
        self.action.triggered.connect(self.open_database)
        self.iface.addLayerMenu().addAction(self.action)
        self.iface.addPluginToDatabaseMenu(MENU, self.action)
        # «Справка ▸ Модули ▸ ЗЕНТ 6».
        self.help_action = QAction(QIcon(ICON), MENU, self.iface.mainWindow())
        self.help_action.triggered.connect(self.show_help)
        help_menu = getattr(self.iface, "pluginHelpMenu", None)
        if help_menu is not None:
            help_menu().addAction(self.help_action)
        # The layer tree's menu of a database layer: its style as the default
        # of that layer of that database (QGIS's own default style of a layer
        # read from a folder would go beside the folder, for every layer).
        self.style_action = QAction("Сохранить стиль по умолчанию для этого слоя БД ЗЕНТ 6", self.iface.mainWindow())
        self.style_action.triggered.connect(self.save_default_style)
        self.iface.addCustomActionForLayerType(self.style_action, MENU, QgsMapLayerType.VectorLayer, False)
        QgsProject.instance().layersAdded.connect(database.style_new_layers)
        QgsProject.instance().layersAdded.connect(self._offer_style_action)
        QgsProject.instance().legendLayersAdded.connect(place_in_groups)
        self._reload_browser()

    def unload(self):
        QgsProject.instance().legendLayersAdded.disconnect(place_in_groups)
        QgsProject.instance().layersAdded.disconnect(self._offer_style_action)
        QgsProject.instance().layersAdded.disconnect(database.style_new_layers)
        self.iface.removeCustomActionForLayerType(self.style_action)
        help_menu = getattr(self.iface, "pluginHelpMenu", None)
        if help_menu is not None:
            help_menu().removeAction(self.help_action)
        self.iface.removePluginDatabaseMenu(MENU, self.action)
        self.iface.addLayerMenu().removeAction(self.action)
        QgsGui.dataItemGuiProviderRegistry().removeProvider(self.gui_provider)
        QgsApplication.dataItemProviderRegistry().removeProvider(self.provider)
        QgsApplication.messageLog().messageReceived.disconnect(self._show_in_bar)
        database.catch_driver_messages(False)
        self.provider = self.gui_provider = self.action = self.style_action = None
        self._reload_browser()

    def _reload_browser(self):
        # Only a Browser QGIS has set up: reloading one still to be set up
        # would make QGIS add every root item a second time.
        model = getattr(self.iface, "browserModel", None)
        model = model() if model is not None else None
        if model is not None and model.initialized():
            model.reload()

    def show_help(self):
        page = help_page()
        if page is None:
            self._fail("Страница справки «ЗЕНТ 6 в QGIS» (%s) не найдена: она ставится с пакетом zent10 "
                       "(lib/…/zent10/HELP); без него — файл HelpApp/help/%s исходников" % (HELP_PAGE, HELP_PAGE))
            return
        QDesktopServices.openUrl(QUrl.fromLocalFile(page))

    def _offer_style_action(self, layers):
        for layer in layers:
            where = database.database_of(layer)
            if where is not None and database.LAYER_NAME.match(where[1]):
                self.iface.addCustomActionForLayer(self.style_action, layer)

    def save_default_style(self, layer=None):
        layer = layer or self.iface.activeLayer()
        if layer is None:
            return False
        ok, text = database.save_default_style(layer)
        if ok:
            self.iface.messageBar().pushMessage(MENU, text, Qgis.Success, 5)
        else:
            self._fail(text)
        return ok

    def _show_in_bar(self, text, tag, level):
        """The plugin's and the driver's warnings, each once, in the message
        bar too."""
        if tag != database.LOG_TAG or level < Qgis.Warning or text in self._shown:
            return
        self._shown.add(text)
        self.iface.messageBar().pushMessage(MENU, text, Qgis.Critical if level >= Qgis.Critical else Qgis.Warning, 0)

    def _fail(self, text):
        database.report(text, Qgis.Critical)

    def open_database(self):
        settings = QgsSettings()
        folder = QFileDialog.getExistingDirectory(self.iface.mainWindow(), "Открыть БД ЗЕНТ 6",
                                                  settings.value(LAST_FOLDER, os.path.expanduser("~"), type=str))
        if not folder:
            return
        settings.setValue(LAST_FOLDER, folder)
        if not database.is_database(folder):
            self._fail("В папке %s нет БД ЗЕНТ 6: нет файла %s" % (folder, database.MARKER))
            return
        self.show_database(folder)

    def show_database(self, folder, run=True):
        try:
            entries = database.entries(folder)
        except database.DatabaseError as error:
            self._fail(str(error))
            return None
        dialog = DatabaseDialog(folder, database.load_choices(folder), entries, self.iface.mainWindow())
        if run and dialog.exec_():
            self.add_from_dialog(dialog)
        return dialog

    def add_from_dialog(self, dialog):
        choices = dialog.choices()
        database.save_choices(dialog.folder, choices)
        chosen = dialog.chosen_layers()
        layers = self._add(dialog.folder, chosen, choices)
        return layers

    def _add(self, folder, chosen, choices):
        try:
            layers = add_layers(folder, chosen, choices)
        except database.DatabaseError as error:
            self._fail(str(error))
            return []
        if chosen and len(layers) < len(chosen):
            reason = database.open_failure(folder, choices) or "слои не открылись (см. журнал сообщений, вкладка «GDAL»)"
            self._fail("Слои БД ЗЕНТ 6 не добавлены: %s" % reason)
        return layers

    def add_entry(self, folder, number):
        try:
            entry = next((e for e in database.entries(folder) if e.number == number), None)
        except database.DatabaseError as error:
            self._fail(str(error))
            return []
        if entry is None:
            self._fail("КВС %s не найден в БД ЗЕНТ 6 %s" % (number, folder))
            return []
        return self._add(folder, [(entry, n) for n in entry.layers], database.load_choices(folder))

    def edit_choices(self, folder, item=None, run=True):
        dialog = DatabaseDialog(folder, database.load_choices(folder), None, self.iface.mainWindow())
        if run and dialog.exec_():
            self.save_from_dialog(dialog, item)
        return dialog

    def save_from_dialog(self, dialog, item=None):
        database.save_choices(dialog.folder, dialog.choices())
        if item is not None:
            item.refresh()
