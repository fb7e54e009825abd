#pragma once
// The true size of a screen pixel in millimetres.
//
// GetDisplayKoeff measures it in the first way that gives a width and a
// height:
//   1. the monitor's own identification data (EDID) as the kernel exposes it
//      under /sys/class/drm: the first connector, in the kernel's order, whose
//      status is "connected" and which is enabled;
//   2. the physical size the window system reports for the primary screen;
//   3. 25.4 / logical pixels per inch.
// Ways 1 and 2 divide by the primary screen's size in (device-independent)
// pixels, the pixels the drawing code works in. When the two results differ
// by less than 1 %, the pixels count as square and the vertical size takes
// the horizontal one.
#include <QByteArray>
#include <QString>

// The primary screen as the measurement sees it.
struct DisplayScreenFacts {
    int widthPx = 0;                 // the screen in pixels
    int heightPx = 0;
    double physicalWidthMm = 0.0;    // reported by the window system; 0 = unknown
    double physicalHeightMm = 0.0;
    double logicalDpiX = 96.0;
    double logicalDpiY = 96.0;
};

void GetDisplayKoeff(double& mmPerPixelX, double& mmPerPixelY);

// The image size in millimetres from an EDID block: the first of the four
// detailed timing descriptors (offset 54, 18 bytes each) with a non-zero
// pixel clock gives it; without one, or when it gives a zero, bytes 21 and 22
// (the maximum image size in centimetres). False for a block shorter than
// 128 bytes.
bool EdidImageSizeMm(const QByteArray& edid, int& widthMm, int& heightMm);
// The active pixels of the first detailed timing descriptor (the monitor's
// native mode); false when there is none.
bool EdidNativeResolution(const QByteArray& edid, int& widthPx, int& heightPx);

// The EDID block of the first connected, enabled connector under `drmRoot`
// (at most 4096 bytes); empty when there is none.
QByteArray FindMonitorEdid(const QString& drmRoot);

// The measurement itself, from the EDID block (may be empty) and the screen.
void ComputeDisplayKoeff(const QByteArray& edid, const DisplayScreenFacts& screen,
                         double& mmPerPixelX, double& mmPerPixelY);

// The primary screen of the running application; without a GUI application
// the screen is unknown (0 pixels) at 96 pixels per inch.
DisplayScreenFacts PrimaryScreenFacts();

// Test hooks: another folder in place of /sys/class/drm (empty: back to it),
// and a screen in place of the primary screen (null: back to it).
void SetDisplayDrmRootForTesting(const QString& root);
void SetDisplayScreenForTesting(const DisplayScreenFacts* screen);
