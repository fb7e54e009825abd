#pragma once
// Small drawing utilities.
class QPainter;

// Disposes of a memory device context made as `new QPainter(new QImage(...))`
// (or over a new QPixmap): takes the painter's device, ends and deletes the
// painter, sets dc to null, then deletes the device. A null dc is left
// alone. Only for painters that own their device this way.
void deleteDC(QPainter*& dc);

// A process-wide hook that shows a TIFF picture by file name; null until a
// module of the suite sets it. The library itself never calls it.
using ShowTiffFunction = void (*)(const char* fileName);
extern ShowTiffFunction CallShowTiffPtr;
