/*
 * Converts between widget text and the single-byte code pages by passing each byte, or each UTF-16
 * unit, through the per-character functions of codepage.h. Decode and Encode are shared loops, and
 * the four public functions only choose the table.
 */
#include "platform/qtcodepage.h"

#include "platform/codepage.h"

namespace platform {
namespace {

template <typename CharOf>
QString Decode(std::string_view in, CharOf charOf)
{
    QString out;
    out.reserve(static_cast<qsizetype>(in.size()));
    // Each byte gives exactly one UTF-16 unit, so the result is as long as the input.
    for (char c : in) out.append(QChar(static_cast<char16_t>(charOf(static_cast<unsigned char>(c)))));
    return out;
}

// A character outside the basic plane gives one '?' per UTF-16 half.
template <typename ByteOf>
std::string Encode(const QString& text, ByteOf byteOf)
{
    std::string out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar ch : text) out.push_back(ch.isSurrogate() ? '?' : byteOf(ch.unicode()));
    return out;
}

} // namespace

QString FromAnsi(std::string_view s) { return Decode(s, AnsiCharOf); }
QString FromOem(std::string_view s) { return Decode(s, OemCharOf); }
std::string ToAnsi(const QString& s) { return Encode(s, AnsiByteOf); }
std::string ToOem(const QString& s) { return Encode(s, OemByteOf); }

} // namespace platform
