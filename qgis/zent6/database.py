"""ЗЕНТ 6 databases as QGIS meets them, without a widget: a folder is found
by its marker file, listed through the suite's GDAL driver, and its layers
are opened through the driver with the converter's style and the axis order
and coordinate system chosen for that database (remembered in QgsSettings).
"""
import hashlib
import os
import re

from osgeo import gdal
from qgis.core import Qgis, QgsApplication, QgsMessageLog, QgsProviderRegistry, QgsSettings, QgsVectorLayer
from qgis.PyQt.QtXml import QDomDocument

MARKER = "ZENTBASE"
DRIVER = "ZENT6"
# The driver's layer names: "<КВС number>_points", "<КВС number>_lines".
LAYER_NAME = re.compile(r"^(\d+)_(points|lines)$")
# The driver's last layer with FRAMES=YES: one polygon per sheet.
FRAMES_LAYER = "sheet_frames"
FRAMES_TITLE = "Рамки листов"
# Where the user chooses a database's coordinate system.
WHERE_TO_CHOOSE = ("панель «Обзор», правой кнопкой по БД ▸ «Оси, система координат и палитра…»")
KIND_TEXT = {"points": "точки", "lines": "линии"}
# Marks a layer the plugin has styled (kept in a saved project, so a project
# opened again keeps the user's own style).
STYLED = "zent6/styled"
# The tab of QGIS's message log where the plugin and the driver speak.
LOG_TAG = "ЗЕНТ 6"
# The driver's messages start with its name.
DRIVER_PREFIX = "ZENT6: "
# A path under one of the Browser's special roots comes as "home:/…"
# («Домашний каталог») or "favorites:/|a|b/c" («Избранное»: the favourite
# folder /a/b with its "/" written as "|", then the path inside it).
_ROOT_PREFIX = re.compile(r"^[a-z]+:(?=/)")
_FAVOURITES = "favorites:/"


def local_path(path):
    """The folder a Browser path stands for."""
    path = path or ""
    if path.startswith(_FAVOURITES):
        head, slash, tail = path[len(_FAVOURITES):].partition("/")
        return head.replace("|", "/") + slash + tail
    return _ROOT_PREFIX.sub("", path, count=1)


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
    """What the user chose for one database: the axis order (None: the
    order the data suggest), the coordinate system (any definition GDAL
    accepts; "" for the one the sheet names and coordinates suggest) and the
    palette ("" for the driver's built-in one)."""

    def __init__(self, swap_xy=None, srs="", palette=""):
        self.swap_xy = None if swap_xy is None else bool(swap_xy)
        self.srs = srs or ""
        self.palette = palette or ""

    def open_options(self):
        options = []
        if self.swap_xy is not None:
            options.append("SWAP_XY=" + ("YES" if self.swap_xy else "NO"))
        options.append("SRS=" + (self.srs or "AUTO"))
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
    swap = settings.value(group + "/swap_xy", None)
    return Choices(None if swap in (None, "") else settings.value(group + "/swap_xy", False, type=bool),
                   settings.value(group + "/srs", "", type=str),
                   settings.value(group + "/palette", "", type=str))


def save_choices(folder, choices):
    settings = QgsSettings()
    group = _settings_group(folder)
    settings.setValue(group + "/path", os.path.realpath(folder))
    if choices.swap_xy is None:
        settings.remove(group + "/swap_xy")
    else:
        settings.setValue(group + "/swap_xy", choices.swap_xy)
    settings.setValue(group + "/srs", choices.srs)
    settings.setValue(group + "/palette", choices.palette)


def layer_uri(folder, layer_name, choices):
    """The ogr provider's URI of one layer of the database, with the open
    options of the choices, made by QGIS's own encoder. A folder or palette
    whose name the encoder cannot carry (a "|" QGIS would read as the start
    of another part) is refused: the URI must not name another folder."""
    options = choices.open_options() + (["FRAMES=YES"] if layer_name == FRAMES_LAYER else [])
    parts = {"path": folder, "layerName": layer_name, "openOptions": options}
    registry = QgsProviderRegistry.instance()
    uri = registry.encodeUri("ogr", parts)
    back = registry.decodeUri("ogr", uri)
    if (back.get("path") != folder or back.get("layerName") != layer_name
            or list(back.get("openOptions") or []) != parts["openOptions"]):
        raise DatabaseError("QGIS не может открыть слой БД ЗЕНТ 6 %s: в пути к папке или к палитре есть знак «|», "
                            "который QGIS читает как разделитель; переименуйте папку или файл" % folder)
    return uri


def layer_uri_or_none(folder, layer_name, choices):
    try:
        return layer_uri(folder, layer_name, choices)
    except DatabaseError as error:
        report(str(error), Qgis.Critical)
        return None


def _log_gdal_message(level, _number, text):
    text = str(text)
    if text.startswith(DRIVER_PREFIX):
        QgsMessageLog.logMessage(text[len(DRIVER_PREFIX):], LOG_TAG,
                                 Qgis.Critical if level >= gdal.CE_Failure else Qgis.Warning)
    elif level >= gdal.CE_Warning:
        QgsMessageLog.logMessage(text, "GDAL", Qgis.Critical if level >= gdal.CE_Failure else Qgis.Warning)


def catch_driver_messages(on):
    """The driver's warnings (a damaged file, named with its sheet) go to the
    log panel's tab «ЗЕНТ 6» instead of the terminal; GDAL's others to its
    tab «GDAL»."""
    if on:
        gdal.SetErrorHandler(_log_gdal_message)
    else:
        gdal.SetErrorHandler("CPLDefaultErrorHandler")


def report(text, level=Qgis.Warning):
    """A message for the user in the log panel's tab «ЗЕНТ 6» (the plugin
    shows the log's warnings in the message bar as well)."""
    QgsMessageLog.logMessage(text, LOG_TAG, level)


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


def check_palette(path):
    """None when the palette file can be read, else why not (in Russian)."""
    if not path:
        return None
    if not os.path.lexists(path):
        return "файл палитры %s не найден" % path
    if os.path.isdir(path):
        return "%s — папка, а не файл палитры" % path
    try:
        with open(path, "rb") as f:
            size = len(f.read(768))
    except OSError as error:
        return "файл палитры %s не читается: %s" % (path, error.strerror or error)
    if size == 0:
        return "файл палитры %s пуст" % path
    return None


def _open(folder, choices=None):
    return _open_with(folder, choices.open_options() if choices else [])


def _open_with(folder, options):
    if not driver_available():
        raise DatabaseError("Драйвер GDAL для БД ЗЕНТ 6 (ZENT6) не найден: установите пакет zent10 "
                            "или укажите папку драйвера в переменной GDAL_DRIVER_PATH")
    gdal.ErrorReset()
    dataset = gdal.OpenEx(folder, gdal.OF_VECTOR | gdal.OF_READONLY, allowed_drivers=[DRIVER],
                          open_options=options)
    if dataset is None:
        reason = gdal.GetLastErrorMsg() or "папка не открывается как БД ЗЕНТ 6"
        if reason.startswith(DRIVER_PREFIX):
            reason = reason[len(DRIVER_PREFIX):]
        raise DatabaseError("Не удалось открыть БД ЗЕНТ 6 %s: %s" % (folder, reason))
    return dataset


def open_failure(folder, choices):
    """Why the database's layers do not open with these choices (Russian),
    or None when they do."""
    reason = check_palette(choices.palette)
    if reason:
        return "Не удалось открыть БД ЗЕНТ 6 %s: %s" % (folder, reason)
    try:
        layer_uri(folder, "1_points", choices)
        _open(folder, choices)
    except DatabaseError as error:
        return str(error)
    return None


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


def suggestion(folder):
    """The driver's account of the coordinate system the sheet names and
    coordinates suggest (or why none can be), "" when it gives none."""
    try:
        dataset = _open_with(folder, ["SRS=AUTO"])
    except DatabaseError as error:
        return str(error)
    layer = dataset.GetLayer(0) if dataset.GetLayerCount() else None
    text = (layer.GetMetadataItem("SRS_EVIDENCE") if layer is not None else None) or ""
    del layer, dataset
    return text


def layer_facts(folder, layer_name, options):
    """(style document or None, evidence of the coordinate system or "") of
    the layer as the driver gives them with these open options."""
    dataset = _open_with(folder, options)  # held while its layer is used
    layer = dataset.GetLayerByName(layer_name)
    text = layer.GetMetadataItem("STYLE", "QGIS") if layer is not None else None
    evidence = (layer.GetMetadataItem("SRS_EVIDENCE") if layer is not None else None) or ""
    del layer, dataset
    document = None
    if text:
        document = QDomDocument()
        if not document.setContent(text):
            document = None
    return document, evidence


def style_document(folder, layer_name):
    """The converter's style of the layer as the driver gives it."""
    return layer_facts(folder, layer_name, [])[0]


def database_of(layer):
    """(folder, driver layer name) of a QGIS layer read through the driver
    from a ЗЕНТ 6 database, else None."""
    if not isinstance(layer, QgsVectorLayer) or layer.providerType() != "ogr":
        return None
    parts = QgsProviderRegistry.instance().decodeUri("ogr", layer.source())
    folder = parts.get("path") or ""
    name = parts.get("layerName") or ""
    if not (LAYER_NAME.match(name) or name == FRAMES_LAYER) or not os.path.isdir(folder) \
            or not is_database(folder):
        return None
    return folder, name


def _open_options(layer):
    return list(QgsProviderRegistry.instance().decodeUri("ogr", layer.source()).get("openOptions") or [])


def _default_style_path(folder, layer_name):
    """Where the user's default style of one layer of one database (its КВС
    entry and kind) is kept: in QGIS's profile, never beside the data."""
    base = os.path.join(QgsApplication.qgisSettingsDirPath(), "zent6", "styles",
                        _settings_group(folder).rsplit("/", 1)[-1])
    return os.path.join(base, layer_name + ".qml")


def save_default_style(layer):
    """Keeps the layer's style as the default of its database, entry and
    kind; the text for the user (Russian) says where or why not."""
    where = database_of(layer)
    if where is None or not LAYER_NAME.match(where[1]):
        return False, "Слой «%s» — не слой КВС БД ЗЕНТ 6" % layer.name()
    document = QDomDocument()
    message = layer.exportNamedStyle(document)
    if message:
        return False, "Стиль слоя «%s» не сохранён: %s" % (layer.name(), message)
    path = _default_style_path(*where)
    folder = os.path.dirname(path)
    try:
        os.makedirs(folder, exist_ok=True)
        # Whole or not at all: the old file stays until the new one is complete.
        temporary = os.path.join(folder, ".%s.%d.tmp" % (os.path.basename(path), os.getpid()))
        with open(temporary, "w", encoding="utf-8") as f:
            f.write(document.toString())
            f.flush()
            os.fsync(f.fileno())
        os.replace(temporary, path)
    except OSError as error:
        return False, "Стиль слоя «%s» не сохранён: %s" % (layer.name(), error.strerror or error)
    return True, "Стиль слоя «%s» сохранён по умолчанию для этого слоя БД %s" % (layer.name(), where[0])


def default_style_document(folder, layer_name):
    """The user's default style of the layer, or None."""
    path = _default_style_path(folder, layer_name)
    try:
        with open(path, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    document = QDomDocument()
    return document if document.setContent(text) else None


def apply_style(layer):
    """Draws the layer in the user's default style kept for this layer of
    this database, else in its palette colours with labels from Text, as the
    converter's .qml does; notes in its metadata how its coordinate system
    was found. False when no style could be had."""
    where = database_of(layer)
    if where is None:
        return False
    try:
        document, evidence = layer_facts(*where, _open_options(layer))
    except DatabaseError as error:
        report(str(error))
        return False
    _note_coordinate_system(layer, where[0], evidence)
    document = default_style_document(*where) or document
    if document is None:
        return False
    ok, _message = layer.importNamedStyle(document)
    if ok:
        layer.setCustomProperty(STYLED, True)
        layer.triggerRepaint()
    return ok


def _note_coordinate_system(layer, folder, evidence):
    """The layer's metadata says where its system came from; without a
    system, the metadata and the message bar say where to choose one."""
    metadata = layer.metadata()
    notes = []
    if evidence:
        notes.append("Система координат предложена по данным: " + evidence)
    if not layer.crs().isValid():
        text = ("Система координат слоя «%s» не известна%s. Выберите её: %s (БД %s)"
                % (layer.name(), (": " + evidence) if evidence else "", WHERE_TO_CHOOSE, folder))
        notes.append(text)
        report(text)
    if not notes:
        return
    for note in notes:
        metadata.addHistoryItem(note)
    layer.setMetadata(metadata)


def resource_with_choices(layer):
    """A layer just added from anywhere (the Browser's items are made once
    and may hold older choices) is read with the choices saved for its
    database now."""
    where = database_of(layer)
    if where is None:
        return
    folder, name = where
    wanted = layer_uri_or_none(folder, name, load_choices(folder))
    if wanted is not None and wanted != layer.source():
        layer.setDataSource(wanted, layer.name(), "ogr")


def style_new_layers(layers):
    """Prepares the layers of ЗЕНТ 6 databases among newly added layers (from
    the Browser, by drag and drop, from the plugin's own dialog) that the
    plugin has not styled yet: the database's saved choices, then the style;
    a layer of a saved project keeps its source and style."""
    for layer in layers:
        if layer.customProperty(STYLED, False):
            continue
        resource_with_choices(layer)
        apply_style(layer)
        # Handled once: a saved project keeps what the user makes of it.
        layer.setCustomProperty(STYLED, True)


def make_layer(folder, title, layer_name, choices):
    """A layer of the database, opened through the driver and styled."""
    layer = QgsVectorLayer(layer_uri(folder, layer_name, choices), title, "ogr")
    if layer.isValid():
        apply_style(layer)
    return layer
