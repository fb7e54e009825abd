/*
 * Defines the ShowTiff hook, null at start, and deleteDC, which frees a painter and then its
 * device.
 */
#include "basalt/drawutil.h"

#include <QPaintDevice>
#include <QPainter>

ShowTiffFunction CallShowTiffPtr = nullptr;

void deleteDC(QPainter*& dc)
{
    if (!dc) return;
    QPaintDevice* bitmap = dc->device();
    if (dc->isActive()) dc->end();
    delete dc;
    dc = nullptr;
    delete bitmap;
}
