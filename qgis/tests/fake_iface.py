"""The part of QGIS's interface the plugin uses, for the tests and the
screenshot script: a main window, the «Добавить слой» menu, the database
menus it fills (recorded, so that a test sees them come and go), the help
menu, layer actions, a message bar, and a Browser model when one is given
(None stands for a QGIS whose Browser the plugin must leave alone).

Made after QgsApplication.initQgis()."""
from qgis.gui import QgsMessageBar
from qgis.PyQt.QtWidgets import QMainWindow, QMenu


class FakeIface:
    def __init__(self, model=None):
        self.window = QMainWindow()
        self.layer_menu = QMenu()
        self.help_menu = QMenu()
        self.bar = QgsMessageBar()
        self.model = model
        self.database_menus = {}
        self.layer_actions = []
        self.layer_action_layers = []

    def mainWindow(self):
        return self.window

    def messageBar(self):
        return self.bar

    def browserModel(self):
        return self.model

    def addLayerMenu(self):
        return self.layer_menu

    def pluginHelpMenu(self):
        return self.help_menu

    def addPluginToDatabaseMenu(self, name, action):
        self.database_menus.setdefault(name, []).append(action)

    def removePluginDatabaseMenu(self, name, action):
        self.database_menus[name].remove(action)

    def addCustomActionForLayerType(self, action, menu, layer_type, all_layers):
        self.layer_actions.append(action)

    def addCustomActionForLayer(self, action, layer):
        self.layer_action_layers.append(layer.id())

    def removeCustomActionForLayerType(self, action):
        self.layer_actions.remove(action)
