"""The window of one database: which layers to add, and the choices that
hold for the whole database (axis order, coordinate system, palette)."""
import os

from qgis.core import QgsCoordinateReferenceSystem
from qgis.gui import QgsFileWidget, QgsProjectionSelectionWidget
from qgis.PyQt.QtCore import Qt
from qgis.PyQt.QtWidgets import (QCheckBox, QDialog, QDialogButtonBox, QFormLayout, QLabel, QTreeWidget,
                                 QTreeWidgetItem, QVBoxLayout)

from . import database

# Coordinate systems GDAL knows by their code; any other (a user's own) goes
# to the driver as WKT.
_AUTHORITIES = ("EPSG:", "ESRI:", "IAU_")


def srs_of(crs):
    """The driver's SRS option for a QGIS coordinate system ("" for none)."""
    if not crs.isValid():
        return ""
    if crs.authid().upper().startswith(_AUTHORITIES):
        return crs.authid()
    return crs.toWkt(QgsCoordinateReferenceSystem.WKT_PREFERRED_GDAL)


def crs_of(srs):
    if not srs:
        return QgsCoordinateReferenceSystem()
    crs = QgsCoordinateReferenceSystem(srs)
    return crs if crs.isValid() else QgsCoordinateReferenceSystem.fromWkt(srs)


class DatabaseDialog(QDialog):
    """With entries: the layers to add (all point and line layers checked
    at first) and the choices; without: the choices alone."""

    def __init__(self, folder, choices, entries=None, parent=None):
        super().__init__(parent)
        self.folder = folder
        self.entries = entries
        self.setWindowTitle("БД ЗЕНТ 6 — %s" % os.path.basename(os.path.normpath(folder)))
        layout = QVBoxLayout(self)
        layout.addWidget(QLabel("Папка: %s" % folder))

        self.tree = None
        if entries is not None:
            self.tree = QTreeWidget()
            self.tree.setHeaderLabels(["КВС и слои"])
            for entry in entries:
                top = QTreeWidgetItem([entry.title])
                top.setFlags(top.flags() | Qt.ItemIsUserCheckable | Qt.ItemIsAutoTristate)
                for name in entry.layers:
                    kind = database.LAYER_NAME.match(name).group(2)
                    child = QTreeWidgetItem([database.KIND_TEXT[kind]])
                    child.setFlags(child.flags() | Qt.ItemIsUserCheckable)
                    child.setCheckState(0, Qt.Checked)
                    child.setData(0, Qt.UserRole, name)
                    top.addChild(child)
                self.tree.addTopLevelItem(top)
                top.setExpanded(True)
            layout.addWidget(self.tree)

        form = QFormLayout()
        form.setFieldGrowthPolicy(QFormLayout.ExpandingFieldsGrow)
        self.swap = QCheckBox("X — север, Y — восток (поменять оси местами)")
        # Partly checked: the order the data suggest.
        self.swap.setTristate(True)
        self.swap.setCheckState(Qt.PartiallyChecked if choices.swap_xy is None
                                else Qt.Checked if choices.swap_xy else Qt.Unchecked)
        self.swap.setToolTip("Не отмечен и не снят (частично): порядок осей, предложенный по данным")
        form.addRow("Порядок осей:", self.swap)
        self.crs = QgsProjectionSelectionWidget()
        self.crs.setOptionVisible(QgsProjectionSelectionWidget.CrsNotSet, True)
        self.crs.setNotSetText("По данным (предложение ниже)")
        self.crs.setCrs(crs_of(choices.srs))
        form.addRow("Система координат:", self.crs)

        self.palette = QgsFileWidget()
        self.palette.setFilter("Палитры ЗЕНТ 6 (*.pal *.PAL)")
        self.palette.setDialogTitle("Палитра")
        self.palette.setFilePath(choices.palette)
        self.palette.lineEdit().setPlaceholderText("Встроенная палитра")
        form.addRow("Палитра:", self.palette)
        layout.addLayout(form)
        # The system and axis order the data suggest, and why: under the
        # form, the whole width of the window, as many lines as it takes.
        self.evidence = QLabel("Предложение по данным: " + (database.suggestion(folder) or "нет"))
        self.evidence.setWordWrap(True)
        self.evidence.setTextInteractionFlags(Qt.TextSelectableByMouse)
        layout.addWidget(self.evidence)
        # Why the choices cannot be taken, shown until they can.
        self.problem = QLabel()
        self.problem.setWordWrap(True)
        self.problem.setStyleSheet("color: #b00000")
        self.problem.hide()
        layout.addWidget(self.problem)
        self.setMinimumWidth(640)

        buttons = QDialogButtonBox(QDialogButtonBox.Ok | QDialogButtonBox.Cancel)
        buttons.button(QDialogButtonBox.Ok).setText("Добавить" if entries is not None else "Сохранить")
        buttons.button(QDialogButtonBox.Cancel).setText("Отмена")
        buttons.accepted.connect(self.try_accept)
        buttons.rejected.connect(self.reject)
        layout.addWidget(buttons)

    def choices(self):
        state = self.swap.checkState()
        swap = None if state == Qt.PartiallyChecked else state == Qt.Checked
        return database.Choices(swap, srs_of(self.crs.crs()), self.palette.filePath())

    def check(self):
        """Why the choices cannot be taken (shown in the window), or None."""
        reason = database.check_palette(self.palette.filePath())
        if reason is None:
            self.problem.hide()
            return None
        self.problem.setText("Палитра не подходит: " + reason)
        self.problem.show()
        return self.problem.text()

    def try_accept(self):
        if self.check() is None:
            self.accept()

    def chosen_layers(self):
        """(entry, layer name) of every checked layer, in the tree's order."""
        chosen = []
        if self.tree is None:
            return chosen
        for i in range(self.tree.topLevelItemCount()):
            top = self.tree.topLevelItem(i)
            for j in range(top.childCount()):
                child = top.child(j)
                if child.checkState(0) == Qt.Checked:
                    chosen.append((self.entries[i], child.data(0, Qt.UserRole)))
        return chosen
