#include "HelpApp/FrameLog.h"

#include "platform/codepage.h"
#include "tessel/support/Logger.h"

void ZentFrameLog(unsigned line, const QString& text)
{
    // The log is kept in the suite's single-byte code page.
    const std::string bytes = platform::ToAnsi(text);
    GUIC_Logger("..\\..\\HelpApp\\HelpApp", line).Trace(bytes.c_str());
}
