/*
 * Reads and writes settings in an INI file through QSettings, addressed by section and key. Every
 * call opens a fresh QSettings on ProfilePath, so a path changed between calls takes effect on the
 * next one. ProfilePath is either the test override or a per-application file under the user's
 * configuration folder. Writes are synced at once and report QSettings' status.
 */
#include "profile.h"

#include <QCoreApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <memory>
#include <mutex>

namespace platform {
namespace {
std::mutex g_mutex;
QString g_override;

// Falls back to ~/.config when Qt reports no configuration location. The file name follows the
// application name, or a fixed one when the application has none.
QString DefaultPath()
{
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    QString app = QCoreApplication::applicationName();
    if (app.isEmpty()) app = "Zent10";
    return base + "/Zent10/" + app + ".ini";
}

// Section and key are joined as "section/key"; QSettings keeps any Unicode
// text in an INI file, so Russian section names work as they are.
QString Join(const QString& section, const QString& key)
{
    // QSettings would treat slashes as further group levels, so they become backslashes: section
    // "a/b" with key "x" gives "a\b/x".
    QString s = section, k = key;
    s.replace('/', '\\');
    k.replace('/', '\\');
    return s + "/" + k;
}

std::unique_ptr<QSettings> Open()
{
    return std::make_unique<QSettings>(ProfilePath(), QSettings::IniFormat);
}
} // namespace

QString ProfilePath()
{
    std::lock_guard lock(g_mutex);
    // An empty override means none is set, so setting it to an empty string restores the default
    // path.
    return g_override.isEmpty() ? DefaultPath() : g_override;
}

void SetProfilePathForTesting(const QString& iniPath)
{
    std::lock_guard lock(g_mutex);
    g_override = iniPath;
}

QString ProfileGetString(const QString& section, const QString& key, const QString& def)
{
    return Open()->value(Join(section, key), def).toString();
}

int ProfileGetInt(const QString& section, const QString& key, int def)
{
    // A missing key, or a value that does not convert to an int, returns def.
    bool ok = false;
    int v = Open()->value(Join(section, key)).toInt(&ok);
    return ok ? v : def;
}

bool ProfileHasKey(const QString& section, const QString& key)
{
    return Open()->contains(Join(section, key));
}

bool ProfileWriteString(const QString& section, const QString& key, const QString& value)
{
    auto s = Open();
    s->setValue(Join(section, key), value);
    // Syncing writes the file immediately, so another process or the next Open sees the value; the
    // status then reflects that write.
    s->sync();
    return s->status() == QSettings::NoError;
}

bool ProfileWriteInt(const QString& section, const QString& key, int value)
{
    auto s = Open();
    s->setValue(Join(section, key), value);
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace platform
