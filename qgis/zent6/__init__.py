"""ЗЕНТ 6 databases in QGIS: found in the Browser, opened through the suite's
GDAL driver with the palette colours and labels."""


def classFactory(iface):
    from .plugin import Zent6Plugin
    return Zent6Plugin(iface)
