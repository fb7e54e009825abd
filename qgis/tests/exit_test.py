"""QGIS with the driver on GDAL's plugin path starts, opens a ЗЕНТ 6 database
through it, quits and ends with status 0 — several times in a row. The
driver lives inside QGIS's process (a Qt 5 program): nothing it loads may
disturb QGIS's own teardown, as a GUI toolkit of another version would (the
executable's inline Qt functions stand in for the other version's).

The QGIS desktop itself runs the check (`qgis --code`, under Xvfb), with a
profile of its own. Run by ctest with the driver's folder in
GDAL_DRIVER_PATH:
    python3 exit_test.py QGIS ZENT6_GEN
"""
import os
import subprocess
import sys
import tempfile

ROUNDS = 3

# Run inside QGIS: opens the database through the driver once the main
# window is up, then quits as the user would (File ▸ Exit).
CODE = r'''
import os
from qgis.core import QgsVectorLayer
from qgis.utils import iface
from qgis.PyQt.QtCore import QTimer


def check_and_quit():
    layer = QgsVectorLayer(os.environ["ZENT6_TEST_DB"], "zent6", "ogr")
    valid = layer.isValid()
    with open(os.environ["ZENT6_TEST_RESULT"], "w") as out:
        out.write("%s %s %d\n" % ("valid" if valid else "invalid",
                                  layer.dataProvider().storageType() if valid else "-",
                                  layer.featureCount() if valid else -1))
    del layer
    iface.actionExit().trigger()


QTimer.singleShot(500, check_and_quit)
'''


def main():
    qgis, generate = sys.argv[1], sys.argv[2]
    if not os.environ.get("GDAL_DRIVER_PATH"):
        print("GDAL_DRIVER_PATH is not set")
        return 1
    failures = 0
    with tempfile.TemporaryDirectory() as scratch:
        db = os.path.join(scratch, "db")
        subprocess.run([generate, "--out", db], check=True, capture_output=True)
        code = os.path.join(scratch, "check.py")
        with open(code, "w") as f:
            f.write(CODE)
        for i in range(ROUNDS):
            home = os.path.join(scratch, "home%d" % i)
            os.makedirs(home)
            result = os.path.join(scratch, "result%d" % i)
            env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=home, XDG_RUNTIME_DIR=home,
                       ZENT6_TEST_DB=db, ZENT6_TEST_RESULT=result)
            env.pop("QT_QPA_PLATFORM", None)  # the desktop's own platform, under Xvfb
            try:
                run = subprocess.run(["xvfb-run", "-a", qgis, "--nologo", "--noplugins", "--noversioncheck",
                                      "--code", code], env=env, capture_output=True, text=True, timeout=180)
                status, output = run.returncode, run.stdout + run.stderr
            except subprocess.TimeoutExpired as e:
                status, output = "timed out", str(e.stdout or "") + str(e.stderr or "")
            seen = open(result).read().split() if os.path.exists(result) else []
            print("round %d: status %s, %s" % (i + 1, status, " ".join(seen) or "nothing opened"))
            if status != 0 or seen[:2] != ["valid", "ZENT6"] or int(seen[2]) <= 0:
                failures += 1
                lines = [l for l in output.splitlines() if "Warning" not in l]
                print("\n".join(lines[-15:]))
    if failures:
        print("FAILED: %d of %d QGIS runs did not open the database through the driver "
              "or did not end with status 0" % (failures, ROUNDS))
        return 1
    print("QGIS opened the database through the driver and ended with status 0 in %d of %d runs" % (ROUNDS, ROUNDS))
    return 0


if __name__ == "__main__":
    sys.exit(main())
