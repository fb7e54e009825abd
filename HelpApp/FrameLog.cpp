#include "HelpApp/FrameLog.h"

#include "platform/codepage.h"

#if __has_include("tessel/support/Logger.h")
#include "tessel/support/Logger.h"
#define ZENT_FRAME_HAVE_LOGGER 1
#endif

void ZentFrameLog(unsigned line, const QString& text)
{
#ifdef ZENT_FRAME_HAVE_LOGGER
    // The log is kept in the suite's single-byte code page.
    const std::string bytes = platform::ToAnsi(text);
    GUIC_Logger("..\\..\\HelpApp\\HelpApp", line).Trace(bytes.c_str());
#else
    (void)line;
    (void)text;
#endif
}
