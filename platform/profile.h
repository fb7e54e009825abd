#pragma once
// The application profile: per-user settings of the program (window
// placements, splitter positions, list columns). An INI file at the user's
// configuration location; tests point it at a file of their own.
#include <QString>

namespace platform {

QString ProfileGetString(const QString& section, const QString& key, const QString& def = QString());
int ProfileGetInt(const QString& section, const QString& key, int def = 0);
bool ProfileWriteString(const QString& section, const QString& key, const QString& value);
bool ProfileWriteInt(const QString& section, const QString& key, int value);
bool ProfileHasKey(const QString& section, const QString& key);

// Uses this INI file as the profile (empty: back to the user's default).
void SetProfilePathForTesting(const QString& iniPath);
QString ProfilePath();

} // namespace platform
