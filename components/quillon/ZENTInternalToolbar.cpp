/*
 * Defines DestroyAll with an empty body, so each call has no effect.
 */
#include "components/quillon/ZENTInternalToolbar.h"

void ZENTInternalToolbar::DestroyAll() {}
