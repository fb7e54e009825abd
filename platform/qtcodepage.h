#pragma once
// The code pages of codepage.h for the texts of widgets.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString FromAnsi(std::string_view cp1251);
std::string ToAnsi(const QString& text);
QString FromOem(std::string_view cp866);
std::string ToOem(const QString& text);

} // namespace platform
