#include "tessel/support/Logger.h"

#include "platform/trace.h"
#include "tessel/support/Locks.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace LogToFile {
namespace {

// Made on first use by a thread-safe static initialisation and never
// destroyed, so a thread that logs while the process exits still finds it.
GUICSmartLocker& LogLock()
{
    static GUICSmartLocker* lock = new GUICSmartLocker(1000);
    return *lock;
}

class LockHold {
public:
    explicit LockHold(GUICSmartLocker& l) : lock_(l) { lock_.Lock(false); }
    ~LockHold() { lock_.Unlock(); }
    LockHold(const LockHold&) = delete;
    LockHold& operator=(const LockHold&) = delete;

private:
    GUICSmartLocker& lock_;
};

std::string BareSourceName(const char* file)
{
    std::string name = file ? file : "";
    if (name.empty()) return "Unknown";
    std::string::size_type cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string TimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!::localtime_r(&now, &local)) return std::string();
    char buf[64];
    std::size_t n = std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &local);
    return std::string(buf, n);
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The message as log lines: CR becomes LF, each LF pair collapses to one LF
// (one left-to-right pass), blanks are trimmed at both ends, and every line
// gets the prefix and a CR LF.
std::string Body(const std::string& prefix, std::string message)
{
    for (char& c : message)
        if (c == '\r') c = '\n';

    std::string collapsed;
    collapsed.reserve(message.size());
    for (std::size_t i = 0; i < message.size(); ++i) {
        collapsed.push_back(message[i]);
        if (message[i] == '\n' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
    }

    std::size_t begin = 0, end = collapsed.size();
    while (begin < end && IsBlank(collapsed[begin])) ++begin;
    while (end > begin && IsBlank(collapsed[end - 1])) --end;

    std::string body = prefix;
    for (std::size_t i = begin; i < end; ++i) {
        if (collapsed[i] == '\n') {
            body += "\r\n";
            body += prefix;
        } else {
            body.push_back(collapsed[i]);
        }
    }
    body += "\r\n";
    return body;
}

void Append(const std::string& path, const std::string& body)
{
    // O_APPEND positions every write at the end, so a single write never
    // lands in the middle of another process's entry either.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) return;
    const char* p = body.data();
    std::size_t left = body.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;  // a failed write drops the rest of the entry
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

std::string TrimApplicationName(std::string name)
{
    while (!name.empty() && (name.back() == '_' || name.back() == 'D')) name.pop_back();
    while (!name.empty() && (name.back() == '_' || name.back() == 'd')) name.pop_back();
    return name;
}

std::string LogFilePath()
{
    std::string name;
    if (QCoreApplication::instance())
        name = QFile::encodeName(QCoreApplication::applicationName()).toStdString();
    else
        name = program_invocation_short_name;
    return "./" + TrimApplicationName(name) + ".log";
}

void Trace(const char* file, unsigned line, const char* text)
{
    if (!platform::TraceEnabled()) return;

    LockHold hold(LogLock());
    const std::string source = BareSourceName(file);
    const std::string message = text ? text : "";
    const std::string path = LogFilePath();
    if (path.empty()) return;

    std::string prefix = TimeText();
    prefix += ' ';
    prefix += source;
    prefix += '(';
    prefix += std::to_string(line);
    prefix += ") : ";

    Append(path, Body(prefix, message));
}

void PrintV(const char* file, unsigned line, const char* format, va_list args)
{
    // Formatting is only worth its cost while the log is on.
    if (!platform::TraceEnabled()) return;

    std::string text = "<Error>";
    if (format) {
        va_list probe;
        va_copy(probe, args);
        int n = std::vsnprintf(nullptr, 0, format, probe);
        va_end(probe);
        if (n >= 0) {
            std::string out(static_cast<std::size_t>(n) + 1, '\0');
            if (std::vsnprintf(out.data(), out.size(), format, args) == n) {
                out.resize(static_cast<std::size_t>(n));
                text = std::move(out);
            }
        }
    }
    Trace(file, line, text.c_str());
}

void Print(const char* file, unsigned line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(file, line, format, args);
    va_end(args);
}

} // namespace LogToFile

void GUIC_Logger::Print(const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    LogToFile::PrintV(file_, line_, format, args);
    va_end(args);
}
