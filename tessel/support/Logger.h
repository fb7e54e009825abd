#pragma once
// The trace log: time-stamped lines appended to "./<application>.log" in the
// current directory, written only while the trace switch is on
// (ZENT_TRACE=1, looked at on every entry; see platform/trace.h).
//
// A line reads "16/12/2026 11:05:09 file.cpp(42) : text". A message of
// several lines gives several log lines, each with the full prefix. Entries
// from all threads are serialised by one process-wide lock; the file is
// opened, appended to and closed for every entry, nothing is kept buffered.
// No failure is ever reported: a missing source name logs as "Unknown", a
// failed format as "<Error>", a file that cannot be opened drops the entry.
//
// Typical use, with the source location filled in:
//     GUIC_LOG.Print("opened %s (%d records)", name, count);
#include <cstdarg>
#include <string>

namespace LogToFile {

void Trace(const char* file, unsigned line, const char* text);
void Print(const char* file, unsigned line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The argument-list form the variadic ones forward to. (A separate name: an
// overload taking va_list would also accept a null pointer argument of the
// variadic form.)
void PrintV(const char* file, unsigned line, const char* format, va_list args);

// The log file path for the running program: "./" + application name with
// trailing "_"/"D" and then "_"/"d" characters stripped + ".log". The name is
// QCoreApplication::applicationName() when an application object exists,
// else the executable's name.
std::string LogFilePath();
// The name trimming alone, for any name.
std::string TrimApplicationName(std::string name);

} // namespace LogToFile

// Remembers a source location for one logging call.
class GUIC_Logger {
public:
    GUIC_Logger(const char* file, unsigned line) : file_(file), line_(line) {}

    void Trace(const char* text) const { LogToFile::Trace(file_, line_, text); }
    void Print(const char* format, ...) const __attribute__((format(printf, 2, 3)));

private:
    const char* file_;
    unsigned line_;
};

// A logger for the current source location.
#define GUIC_LOG GUIC_Logger(__FILE__, __LINE__)
