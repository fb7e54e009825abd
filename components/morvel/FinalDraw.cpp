/*
 * Supplies the out-of-line defaulted constructor, so building a FinalDraw initializes nothing.
 */
#include "components/morvel/FinalDraw.h"

FinalDraw::FinalDraw() = default;
