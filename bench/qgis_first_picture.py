"""One first full picture of a database's line layer in PyQGIS, as QGIS draws
it when the layer arrives: the layer opened through the ZENT6 driver (its
extent, then every line), styled with the driver's style (labels from
1:50 000) or with the same style and labels off, rendered at its full extent
into a 1600 x 1000 image. Prints the seconds of the picture alone.
    python3 qgis_first_picture.py DB style|nolabels|alllabels
"""
import os
import sys
import time

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")
from qgis.core import (QgsApplication, QgsMapRendererSequentialJob, QgsMapSettings,  # noqa: E402
                       QgsVectorLayer)
from qgis.PyQt.QtCore import QSize  # noqa: E402
from qgis.PyQt.QtGui import QColor  # noqa: E402
from qgis.PyQt.QtXml import QDomDocument  # noqa: E402
from osgeo import gdal  # noqa: E402

db, mode = sys.argv[1], sys.argv[2]
app = QgsApplication([], False)
app.initQgis()
dataset = gdal.OpenEx(db, gdal.OF_VECTOR, allowed_drivers=["ZENT6"])
style = dataset.GetLayerByName("1_lines").GetMetadataItem("STYLE", "QGIS")
del dataset
start = time.perf_counter()
layer = QgsVectorLayer(db + "|layername=1_lines", "lines", "ogr")
document = QDomDocument()
document.setContent(style)
layer.importNamedStyle(document)
if mode == "nolabels":
    layer.setLabelsEnabled(False)
elif mode == "alllabels":
    settings = layer.labeling().settings()
    settings.scaleVisibility = False
    layer.labeling().setSettings(settings)
settings = QgsMapSettings()
settings.setLayers([layer])
settings.setExtent(layer.extent())
settings.setOutputSize(QSize(1600, 1000))
settings.setBackgroundColor(QColor(255, 255, 255))
job = QgsMapRendererSequentialJob(settings)
job.start()
job.waitForFinished()
print("%.3f" % (time.perf_counter() - start))
sys.stdout.flush()
os._exit(0)
