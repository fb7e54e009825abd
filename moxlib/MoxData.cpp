#include "moxlib/MoxData.h"

QEvent::Type MoxDataEvent::EventType()
{
    // Reserved once, so that Qt hands the number to no one else; the
    // message keeps its number whatever the reservation answers.
    static const int reserved = QEvent::registerEventType(WM_MOX_DATA);
    (void)reserved;
    return static_cast<QEvent::Type>(WM_MOX_DATA);
}

namespace {
// Reserve the number as the module loads, before anyone else can take it.
const QEvent::Type g_reserved = MoxDataEvent::EventType();
const int g_metaType = qRegisterMetaType<MOX_MESSAGE_DATA>("MOX_MESSAGE_DATA");
} // namespace
