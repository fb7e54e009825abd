"""ЗЕНТ 6 databases as QGIS meets them, without a widget: a folder is found
by its marker file, listed through the suite's GDAL driver, and its layers
are opened through the driver with the converter's style and the axis order
and coordinate system chosen for that database (remembered in QgsSettings).
"""
import hashlib
import os
import re

from osgeo import gdal
from qgis.core import QgsSettings, QgsVectorLayer
from qgis.PyQt.QtXml import QDomDocument

MARKER = "ZENTBASE"
DRIVER = "ZENT6"
# The driver's layer names: "<КВС number>_points", "<КВС number>_lines".
LAYER_NAME = re.compile(r"^(\d+)_(points|lines)$")
KIND_TEXT = {"points": "точки", "lines": "линии"}
# Marks a layer the plugin has styled (kept in a saved project, so a project
# opened again keeps the user's own style).
STYLED = "zent6/styled"


class DatabaseError(Exception):
    """A database the driver does not open; the text is for the user."""


def is_database(folder):
    """A folder holding the marker file, in any case, as a regular file (a
    link to one counts; a folder or a broken link of that name does not):
    the rule of the converter and of the driver."""
    try:
        with os.scandir(folder) as names:
            return any(e.name.upper() == MARKER and e.is_file() for e in names)
    except OSError:
        return False


def driver_available():
    return gdal.GetDriverByName(DRIVER) is not None


class Choices:
    """What the user chose for one database: the axis order, the coordinate
    system (any definition GDAL accepts, "" for none) and the palette ("" for
    the driver's built-in one)."""

    def __init__(self, swap_xy=False, srs="", palette=""):
        self.swap_xy = bool(swap_xy)
        self.srs = srs or ""
        self.palette = palette or ""

    def open_options(self):
        options = []
        if self.swap_xy:
            options.append("SWAP_XY=YES")
        if self.srs:
            options.append("SRS=" + self.srs)
        if self.palette:
            options.append("PALETTE=" + self.palette)
        return options

    def __eq__(self, other):
        return (self.swap_xy, self.srs, self.palette) == (other.swap_xy, other.srs, other.palette)

    def __repr__(self):
        return "Choices(swap_xy=%r, srs=%r, palette=%r)" % (self.swap_xy, self.srs, self.palette)


def _settings_group(folder):
    # One group per database, named by its real path (a path holds
    # characters a settings key must not).
    real = os.path.realpath(folder)
    return "zent6/databases/" + hashlib.sha1(real.encode("utf-8")).hexdigest()[:16]


def load_choices(folder):
    settings = QgsSettings()
    group = _settings_group(folder)
    return Choices(settings.value(group + "/swap_xy", False, type=bool),
                   settings.value(group + "/srs", "", type=str),
                   settings.value(group + "/palette", "", type=str))


def save_choices(folder, choices):
    settings = QgsSettings()
    group = _settings_group(folder)
    settings.setValue(group + "/path", os.path.realpath(folder))
    settings.setValue(group + "/swap_xy", choices.swap_xy)
    settings.setValue(group + "/srs", choices.srs)
    settings.setValue(group + "/palette", choices.palette)


def layer_uri(folder, layer_name, choices):
    """The ogr provider's URI of one layer of the database, with the open
    options of the choices."""
    parts = [folder, "layername=" + layer_name]
    parts += ["option:" + o for o in choices.open_options()]
    return "|".join(parts)


class Entry:
    """One КВС entry of a database and its layers (driver layer names)."""

    def __init__(self, number, name):
        self.number = number
        self.name = name
        self.layers = []  # "1_points", "1_lines"

    @property
    def title(self):
        return "%s — %s" % (self.number, self.name)

    def layer_title(self, layer_name):
        kind = LAYER_NAME.match(layer_name).group(2)
        return "%s: %s" % (self.title, KIND_TEXT[kind])


def _open(folder, choices=None):
    if not driver_available():
        raise DatabaseError("Драйвер GDAL для БД ЗЕНТ 6 (ZENT6) не найден: установите пакет zent10 "
                            "или укажите папку драйвера в переменной GDAL_DRIVER_PATH")
    options = choices.open_options() if choices else []
    gdal.ErrorReset()
    dataset = gdal.OpenEx(folder, gdal.OF_VECTOR | gdal.OF_READONLY, allowed_drivers=[DRIVER],
                          open_options=options)
    if dataset is None:
        reason = gdal.GetLastErrorMsg() or "папка не открывается как БД ЗЕНТ 6"
        raise DatabaseError("Не удалось открыть БД ЗЕНТ 6 %s: %s" % (folder, reason))
    return dataset


def entries(folder):
    """The КВС entries of the database that have objects, in catalogue
    order, each with its layers."""
    dataset = _open(folder)
    found = {}
    for i in range(dataset.GetLayerCount()):
        layer = dataset.GetLayer(i)
        name = layer.GetName()
        match = LAYER_NAME.match(name)
        if not match:
            continue
        number = match.group(1)
        if number not in found:
            found[number] = Entry(number, layer.GetMetadataItem("DESCRIPTION") or "")
        found[number].layers.append(name)
    return list(found.values())


def style_document(folder, layer_name):
    """The converter's style of the layer as the driver gives it."""
    dataset = _open(folder)  # held while its layer is used
    layer = dataset.GetLayerByName(layer_name)
    text = layer.GetMetadataItem("STYLE", "QGIS") if layer is not None else None
    del layer, dataset
    if not text:
        return None
    document = QDomDocument()
    if not document.setContent(text):
        return None
    return document


def database_of(layer):
    """(folder, driver layer name) of a QGIS layer read through the driver
    from a ЗЕНТ 6 database, else None."""
    if not isinstance(layer, QgsVectorLayer) or layer.providerType() != "ogr":
        return None
    from qgis.core import QgsProviderRegistry
    parts = QgsProviderRegistry.instance().decodeUri("ogr", layer.source())
    folder = parts.get("path") or ""
    name = parts.get("layerName") or ""
    if not LAYER_NAME.match(name) or not os.path.isdir(folder) or not is_database(folder):
        return None
    return folder, name


def apply_style(layer):
    """Draws the layer in its palette colours with labels from Text, as the
    converter's .qml does; False when no style could be had."""
    where = database_of(layer)
    if where is None:
        return False
    try:
        document = style_document(*where)
    except DatabaseError:
        return False
    if document is None:
        return False
    ok, _message = layer.importNamedStyle(document)
    if ok:
        layer.setCustomProperty(STYLED, True)
        layer.triggerRepaint()
    return ok


def style_new_layers(layers):
    """Styles the layers of ЗЕНТ 6 databases among newly added layers (from
    the Browser, by drag and drop, from the plugin's own dialog) that are not
    styled yet; a layer of a saved project keeps its style."""
    for layer in layers:
        if layer.customProperty(STYLED, False):
            continue
        apply_style(layer)


def make_layer(folder, entry, layer_name, choices):
    """A layer of the database, opened through the driver and styled."""
    layer = QgsVectorLayer(layer_uri(folder, layer_name, choices), entry.layer_title(layer_name), "ogr")
    if layer.isValid():
        apply_style(layer)
    return layer
