#pragma once
// The frame's entries in the suite log, all under the frame's source tag.
#include <QString>

// Writes text to the log (only while tracing is on) as coming from the given
// line of the frame's source.
void ZentFrameLog(unsigned line, const QString& text);
