/*
 * Forwards frame log text, as UTF-8, to the suite logger under a fixed source tag.
 */
#include "HelpApp/FrameLog.h"

#include "tessel/support/Logger.h"

void ZentFrameLog(unsigned line, const QString& text)
{
    const std::string bytes = text.toStdString();
    GUIC_Logger("..\\..\\HelpApp\\HelpApp", line).Trace(bytes.c_str());
}
