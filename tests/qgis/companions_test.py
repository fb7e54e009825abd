"""What QGIS itself reads beside the converter's shapefiles: the coordinate
system (.prj), our style (.qml), the history of runs in the layer's metadata
(.qmd), and a style the user saved from QGIS, which a later run keeps.

Run by ctest with the converter, the sample generator and a scratch folder:
    python3 companions_test.py ZENT6_CONVERT ZENT6_GEN
in the users' Russian locale, on Qt's offscreen platform.
"""
import os
import subprocess
import sys
import tempfile

os.environ.setdefault("QT_QPA_PLATFORM", "offscreen")

from qgis.core import (QgsApplication, QgsCoordinateReferenceSystem,  # noqa: E402
                       QgsCoordinateTransform, QgsPointXY, QgsProject,
                       QgsSymbolLayer, QgsVectorLayer)

convert, generate = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAILED:", what)


def run(*args):
    done = subprocess.run([convert, *args], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


app = QgsApplication([], False)
app.initQgis()
with tempfile.TemporaryDirectory() as tmp:
    db = os.path.join(tmp, "db")
    palette = os.path.join(tmp, "Zent6.pal")
    subprocess.run([generate, "--out", db], check=True, capture_output=True)
    subprocess.run([generate, "--palette", palette], check=True, capture_output=True)
    points = os.path.join(tmp, "points.shp")
    code, said = run("--db", db, "--kvs", "1", "--points", points, "--srs", "EPSG:28407", "--mode", "overwrite",
                     "--palette", palette, "--quiet")
    check(code == 0, "the first conversion: " + said)

    layer = QgsVectorLayer(points, "points", "ogr")
    check(layer.isValid(), "the point layer opens in QGIS")
    check(layer.crs().authid() == "EPSG:28407", "QGIS reads the .prj as EPSG:28407, not " + layer.crs().authid())
    # The sample lies in sheet N-37 read so.
    wgs84 = QgsCoordinateReferenceSystem("EPSG:4326")
    to_wgs = QgsCoordinateTransform(layer.crs(), wgs84, QgsProject.instance())
    centre = to_wgs.transform(QgsPointXY(layer.extent().center()))
    check(36 < centre.x() < 42 and 52 < centre.y() < 56, "the sample lies in N-37: %s" % centre.toString())

    # Our style: every point in its palette colour from COLORREF, labels from Text.
    symbol_layer = layer.renderer().symbol().symbolLayer(0)
    colour = symbol_layer.dataDefinedProperties().property(QgsSymbolLayer.PropertyFillColor)
    check(colour.isActive() and "COLORREF" in colour.expressionString(),
          "the style colours by COLORREF: " + colour.expressionString())
    check(layer.labelsEnabled(), "the style labels the points")

    # The run's entry in the layer's metadata, as QGIS reads it.
    history = layer.metadata().history()
    if not history:
        message, ok = layer.loadDefaultMetadata()
        history = layer.metadata().history()
    check(any("КВС 1 «Гидрография»" in h and "EPSG:28407" in h for h in history),
          "QGIS reads the run's history entry: %r" % (history,))

    # The user changes the style and saves it as the layer's default: QGIS
    # writes points.qml. The next run keeps it as QGIS saved it.
    layer.renderer().symbol().setSize(4.5)
    message, ok = layer.saveDefaultStyle()
    check(ok, "QGIS saves the default style: " + message)
    style = points[:-4] + ".qml"
    with open(style, "rb") as f:
        saved = f.read()
    code, said = run("--db", db, "--kvs", "1", "--points", points, "--srs", "EPSG:28407", "--mode", "overwrite",
                     "--palette", palette, "--quiet")
    check(code == 0, "the second conversion: " + said)
    check("стиль пользователя" in said, "the run says it kept the user's style: " + said)
    with open(style, "rb") as f:
        check(f.read() == saved, "the style QGIS saved is kept byte for byte")
    again = QgsVectorLayer(points, "points", "ogr")
    check(abs(again.renderer().symbol().size() - 4.5) < 1e-9, "QGIS opens the layer with the user's style")
    if not again.metadata().history():
        again.loadDefaultMetadata()
    check(len(again.metadata().history()) == 1, "an overwrite leaves one entry: %r" % (again.metadata().history(),))

if not failures:
    print("QGIS reads the companions right")
# QGIS's own teardown of a headless application may crash after the layers
# went; the checks are done, so the process ends here with their verdict.
sys.stdout.flush()
sys.stderr.flush()
os._exit(1 if failures else 0)
