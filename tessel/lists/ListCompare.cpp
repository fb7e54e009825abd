#include "tessel/lists/ListCompare.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>
#include <numeric>
#include <random>
#include <unordered_map>

namespace tessel {
namespace {

// One collator per thread: the collator is not meant to be shared.
QCollator& RussianCollator()
{
    thread_local QCollator collator = [] {
        QCollator c(QLocale(QLocale::Russian, QLocale::Russia));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        c.setIgnorePunctuation(false);
        return c;
    }();
    return collator;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

template <class T>
int Order(const T& a, const T& b)
{
    return (b < a) - (a < b);
}

// Reads one code point of UTF-8 at `i` (a broken byte counts as itself).
char32_t NextCodePoint(std::string_view s, std::size_t& i)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    auto cont = [&](std::size_t k) {
        return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    };
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    if ((b0 & 0xE0) == 0xC0 && cont(1)) {
        const char32_t c = (char32_t(b0 & 0x1F) << 6) | (s[i + 1] & 0x3F);
        i += 2;
        return c;
    }
    if ((b0 & 0xF0) == 0xE0 && cont(1) && cont(2)) {
        const char32_t c = (char32_t(b0 & 0x0F) << 12) | (char32_t(s[i + 1] & 0x3F) << 6) |
                           (s[i + 2] & 0x3F);
        i += 3;
        return c;
    }
    if ((b0 & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
        const char32_t c = (char32_t(b0 & 0x07) << 18) | (char32_t(s[i + 1] & 0x3F) << 12) |
                           (char32_t(s[i + 2] & 0x3F) << 6) | (s[i + 3] & 0x3F);
        i += 4;
        return c;
    }
    ++i;
    return 0xFFFD;
}

// ------------------------------------------------------------ scanf pieces

bool IsCSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// "%d": blanks skipped, an optional sign, at least one digit. The value
// saturates as the C library's conversion does.
bool ScanInt(std::string_view s, std::size_t& i, std::int64_t& value)
{
    std::size_t p = i;
    while (p < s.size() && IsCSpace(static_cast<unsigned char>(s[p]))) ++p;
    bool negative = false;
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
    const std::size_t digits = p;
    std::int64_t v = 0;
    while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
        if (v < (std::int64_t(1) << 40)) v = v * 10 + (s[p] - '0');
        ++p;
    }
    if (p == digits) return false;
    // The C library keeps a long and stores it into the int.
    v = std::min<std::int64_t>(v, 0x7FFFFFFFFFFFLL);
    value = negative ? -v : v;
    i = p;
    return true;
}

// ------------------------------------------------------- the quick collation
//
// Sorting a large list asks the collator far too often; a key per text,
// compared byte by byte, answers the same. For texts made only of the
// characters below (Cyrillic and Latin letters, digits, blanks and common
// punctuation) the collator weighs every character by itself: a primary
// weight (the letter, case ignored) and a secondary one (such as the two
// dots of ё). The weights are learnt from the collator itself at first use,
// and the result is checked against the collator on random texts; when the
// check fails the quick key is not used and every comparison goes to the
// collator.

struct QuickCollation {
    bool usable = false;
    // code point -> primary << 8 | secondary, both >= 1; 0 = not covered.
    // Every character of the alphabet lies below kLimit.
    static constexpr char32_t kLimit = 0x2020;
    std::vector<std::uint16_t> weights = std::vector<std::uint16_t>(kLimit, 0);

    void Set(char32_t c, int primary, int secondary)
    {
        weights[c] = static_cast<std::uint16_t>(primary << 8 | secondary);
    }

    bool AppendKey(std::string_view text, std::string& key) const
    {
        const std::size_t start = key.size();
        // Primary weights first, then (after a 0) the secondary ones.
        char secondary[256];
        std::size_t nsec = 0;
        std::string longSecondary;
        std::size_t i = 0;
        while (i < text.size()) {
            const auto b = static_cast<unsigned char>(text[i]);
            char32_t c;
            if (b < 0x80) {
                c = b;
                ++i;
            } else if ((b & 0xE0) == 0xC0 && i + 1 < text.size() &&
                       (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
                c = (char32_t(b & 0x1F) << 6) | (text[i + 1] & 0x3F);
                i += 2;
            } else {
                c = NextCodePoint(text, i);
            }
            const std::uint16_t w = c < kLimit ? weights[c] : 0;
            if (w == 0) {
                key.resize(start);
                return false;
            }
            key.push_back(static_cast<char>(w >> 8));
            if (nsec < sizeof secondary) {
                secondary[nsec++] = static_cast<char>(w & 0xFF);
            } else {
                if (longSecondary.empty()) longSecondary.assign(secondary, nsec);
                longSecondary.push_back(static_cast<char>(w & 0xFF));
            }
        }
        key.push_back('\0');
        if (longSecondary.empty())
            key.append(secondary, nsec);
        else
            key += longSecondary;
        return true;
    }
};

std::u32string QuickAlphabet()
{
    std::u32string a;
    for (char32_t c = 0x20; c < 0x7F; ++c) a.push_back(c);
    for (char32_t c = 0x410; c <= 0x44F; ++c) a.push_back(c);  // А..я
    a += U"\u0401\u0451\u00A0\u00AB\u00BB\u2013\u2014";   // Ё ё nbsp « » – —
    return a;
}

QString FromCodePoints(std::u32string_view s)
{
    return QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size()));
}

QuickCollation BuildQuickCollation()
{
    QuickCollation q;
    QCollator& coll = RussianCollator();
    std::u32string alphabet = QuickAlphabet();
    std::stable_sort(alphabet.begin(), alphabet.end(), [&](char32_t a, char32_t b) {
        return coll.compare(FromCodePoints(std::u32string(1, a)), FromCodePoints(std::u32string(1, b))) < 0;
    });
    // Two letters with different primary weights, to tell a primary
    // difference from a secondary one: "xя" vs "yа" is decided by x and y
    // only when they differ in their primary weights.
    const std::u32string low = U"\u0430", high = U"\u044F";
    if (coll.compare(FromCodePoints(low), FromCodePoints(high)) >= 0) return q;
    int primary = 1, secondary = 1;
    for (std::size_t k = 0; k < alphabet.size(); ++k) {
        if (k > 0) {
            const std::u32string prev(1, alphabet[k - 1]), cur(1, alphabet[k]);
            const int c = coll.compare(FromCodePoints(prev), FromCodePoints(cur));
            if (c > 0) return q;  // not sorted: the collator is not a plain order
            if (c < 0) {
                if (coll.compare(FromCodePoints(prev + high), FromCodePoints(cur + low)) < 0) {
                    ++primary;
                    secondary = 1;
                } else {
                    ++secondary;
                }
            }
        }
        if (primary > 255 || secondary > 255) return q;
        if (alphabet[k] >= QuickCollation::kLimit) return q;
        q.Set(alphabet[k], primary, secondary);
    }

    // The check: random texts over the alphabet, each compared with the
    // next one both ways.
    std::mt19937 rng(20260101);
    const std::u32string base = QuickAlphabet();
    std::vector<std::u32string> samples;
    const std::u32string interesting = U"еЕёЁиИйЙьЪ -.,\u00A0aAzZ09";
    for (int n = 0; n < 3000; ++n) {
        std::u32string s;
        const int len = static_cast<int>(rng() % 7);
        for (int k = 0; k < len; ++k)
            s.push_back(rng() % 3 == 0 ? interesting[rng() % interesting.size()] : base[rng() % base.size()]);
        samples.push_back(std::move(s));
    }
    q.usable = true;
    for (std::size_t n = 0; n + 1 < samples.size(); ++n) {
        const QString a = FromCodePoints(samples[n]), b = FromCodePoints(samples[n + 1]);
        std::string ka, kb;
        q.AppendKey(a.toStdString(), ka);
        q.AppendKey(b.toStdString(), kb);
        if (Sign(coll.compare(a, b)) != Order(ka, kb)) {
            q.usable = false;
            break;
        }
    }
    return q;
}

const QuickCollation& Quick()
{
    static const QuickCollation q = BuildQuickCollation();
    return q;
}

// Ranks of texts under the text comparison.
std::vector<std::uint32_t> TextRanks(const std::vector<std::string_view>& texts)
{
    const std::size_t n = texts.size();
    std::vector<std::uint32_t> rank(n, 0);
    if (n == 0) return rank;

    const QuickCollation& q = Quick();
    if (q.usable) {
        std::string keys;
        keys.reserve(n * 24);
        struct Ref {
            std::uint64_t prefix;
            std::uint64_t prefix2;
            std::uint32_t off;
            std::uint32_t len;
            std::uint32_t idx;
        };
        std::vector<Ref> refs(n);
        bool all = true;
        for (std::size_t i = 0; i < n && all; ++i) {
            const std::size_t off = keys.size();
            if (!q.AppendKey(texts[i], keys) || keys.size() > 0xFFFFFFF0u) {
                all = false;
                break;
            }
            refs[i].off = static_cast<std::uint32_t>(off);
            refs[i].len = static_cast<std::uint32_t>(keys.size() - off);
            refs[i].idx = static_cast<std::uint32_t>(i);
        }
        if (all) {
            // The first 16 bytes of every key as two numbers: most
            // comparisons end there.
            for (Ref& r : refs) {
                std::uint64_t p = 0, p2 = 0;
                for (std::uint32_t k = 0; k < 8; ++k)
                    p = (p << 8) | (k < r.len ? static_cast<unsigned char>(keys[r.off + k]) : 0u);
                for (std::uint32_t k = 8; k < 16; ++k)
                    p2 = (p2 << 8) | (k < r.len ? static_cast<unsigned char>(keys[r.off + k]) : 0u);
                r.prefix = p;
                r.prefix2 = p2;
            }
            auto full = [&](const Ref& r) { return std::string_view(keys.data() + r.off, r.len); };
            auto same = [&](const Ref& a, const Ref& b) {
                return a.prefix == b.prefix && a.prefix2 == b.prefix2 && full(a) == full(b);
            };
            std::sort(refs.begin(), refs.end(), [&](const Ref& a, const Ref& b) {
                if (a.prefix != b.prefix) return a.prefix < b.prefix;
                if (a.prefix2 != b.prefix2) return a.prefix2 < b.prefix2;
                return full(a) < full(b);
            });
            std::uint32_t r = 0;
            for (std::size_t k = 0; k < n; ++k) {
                if (k > 0 && !same(refs[k], refs[k - 1])) ++r;
                rank[refs[k].idx] = r;
            }
            return rank;
        }
    }

    // Texts the quick key does not cover: the collator's own sort keys.
    QCollator& coll = RussianCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(n);
    for (std::string_view t : texts)
        keys.push_back(coll.sortKey(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))));
    std::vector<std::uint32_t> idx(n);
    std::iota(idx.begin(), idx.end(), 0u);
    std::sort(idx.begin(), idx.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a].compare(keys[b]) < 0; });
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && keys[idx[k - 1]].compare(keys[idx[k]]) != 0) ++r;
        rank[idx[k]] = r;
    }
    return rank;
}

// Ranks from one key per text: equal keys, equal ranks.
template <class Key>
std::vector<std::uint32_t> RanksOf(const std::vector<Key>& key)
{
    const std::size_t n = key.size();
    std::vector<std::pair<Key, std::uint32_t>> pairs(n);
    for (std::size_t i = 0; i < n; ++i) pairs[i] = {key[i], static_cast<std::uint32_t>(i)};
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::uint32_t> rank(n, 0);
    std::uint32_t r = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (k > 0 && pairs[k - 1].first < pairs[k].first) ++r;
        rank[pairs[k].second] = r;
    }
    return rank;
}

// Ranks from a date or month key, texts with equal keys ordered by the text
// comparison. Only rows that share a key need the text order, and only
// among themselves.
std::vector<std::uint32_t> KeyThenTextRanks(const std::vector<std::uint32_t>& key,
                                            const std::vector<std::string_view>& texts)
{
    const std::size_t n = key.size();
    std::vector<std::uint64_t> pairs(n);
    for (std::size_t i = 0; i < n; ++i) pairs[i] = (std::uint64_t(key[i]) << 32) | i;
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::uint32_t> rank(n, 0);
    std::uint32_t r = 0;
    std::vector<std::string_view> group;
    std::size_t k = 0;
    while (k < n) {
        std::size_t end = k + 1;
        while (end < n && (pairs[end] >> 32) == (pairs[k] >> 32)) ++end;
        if (k > 0) ++r;
        if (end - k == 1) {
            rank[pairs[k] & 0xFFFFFFFFu] = r;
        } else {
            group.clear();
            for (std::size_t j = k; j < end; ++j) group.push_back(texts[pairs[j] & 0xFFFFFFFFu]);
            const std::vector<std::uint32_t> inner = TextRanks(group);
            std::uint32_t top = 0;
            for (std::size_t j = k; j < end; ++j) {
                rank[pairs[j] & 0xFFFFFFFFu] = r + inner[j - k];
                top = std::max(top, inner[j - k]);
            }
            r += top;
        }
        k = end;
    }
    return rank;
}

} // namespace

// ------------------------------------------------------------ comparisons

int CompareStrings(std::string_view a, std::string_view b)
{
    if (a == b) return 0;
    return Sign(RussianCollator().compare(QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())),
                                          QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()))));
}

std::vector<std::string> ThousandsSeparators()
{
    const QString group = QLocale().groupSeparator();
    std::vector<std::string> out;
    if (group.isEmpty()) return out;
    const bool blank = group == QLatin1String(" ") || group == QString(QChar(0x00A0)) ||
                       group == QString(QChar(0x202F));
    if (blank) {
        out = {"\xE2\x80\xAF", "\xC2\xA0", " "};
    } else {
        out.push_back(group.toStdString());
    }
    return out;
}

namespace {

double NumberValueWith(std::string_view text, const std::vector<std::string>& seps)
{
    // The text with the separators taken out, as far as a number can reach.
    std::string clean;
    clean.reserve(std::min<std::size_t>(text.size(), 64));
    std::size_t i = 0;
    while (i < text.size() && IsCSpace(static_cast<unsigned char>(text[i]))) ++i;
    while (i < text.size() && clean.size() < 400) {
        bool skipped = false;
        const char first = text[i];
        for (const std::string& s : seps)
            if (!s.empty() && s[0] == first && text.compare(i, s.size(), s) == 0) {
                i += s.size();
                skipped = true;
                break;
            }
        if (skipped) continue;
        char c = text[i++];
        if (c == ',') c = '.';  // a decimal comma reads as a point
        clean.push_back(c);
    }
    // The leading number: sign, digits, fraction, exponent.
    std::size_t p = 0;
    if (p < clean.size() && (clean[p] == '+' || clean[p] == '-')) ++p;
    const std::size_t mantissa = p;
    while (p < clean.size() && std::isdigit(static_cast<unsigned char>(clean[p]))) ++p;
    std::size_t digits = p - mantissa;
    if (p < clean.size() && clean[p] == '.') {
        const std::size_t f = ++p;
        while (p < clean.size() && std::isdigit(static_cast<unsigned char>(clean[p]))) ++p;
        digits += p - f;
    }
    if (digits == 0) return 0.0;
    if (p < clean.size() && (clean[p] == 'e' || clean[p] == 'E')) {
        std::size_t e = p + 1;
        if (e < clean.size() && (clean[e] == '+' || clean[e] == '-')) ++e;
        if (e < clean.size() && std::isdigit(static_cast<unsigned char>(clean[e]))) {
            while (e < clean.size() && std::isdigit(static_cast<unsigned char>(clean[e]))) ++e;
            p = e;
        }
    }
    std::size_t begin = 0;
    if (clean[0] == '+') begin = 1;  // from_chars takes no plus sign
    double value = 0.0;
    const auto res = std::from_chars(clean.data() + begin, clean.data() + p, value);
    if (res.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the C library gives the limit.
        const bool negative = clean[0] == '-';
        const bool tiny = clean.find_first_of("123456789") == std::string::npos ||
                          clean.find("e-") != std::string::npos || clean.find("E-") != std::string::npos;
        value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    return value;
}

} // namespace

double NumberValue(std::string_view text)
{
    return NumberValueWith(text, ThousandsSeparators());
}

int CompareNumbers(std::string_view a, std::string_view b)
{
    const std::vector<std::string> seps = ThousandsSeparators();
    return Order(NumberValueWith(a, seps), NumberValueWith(b, seps));
}

std::uint32_t DateKey(std::string_view text)
{
    std::int64_t day = 0, month = 0, year = 0;
    std::size_t i = 0;
    if (ScanInt(text, i, day) && i < text.size()) {
        NextCodePoint(text, i);
        if (ScanInt(text, i, month) && i < text.size()) {
            NextCodePoint(text, i);
            ScanInt(text, i, year);
        }
    }
    return (static_cast<std::uint32_t>(year & 0xFFFF) << 16) | (static_cast<std::uint32_t>(month & 0xFF) << 8) |
           static_cast<std::uint32_t>(day & 0xFF);
}

std::uint32_t MonthKey(std::string_view text)
{
    std::int64_t month = 0, year = 0;
    std::size_t i = 0;
    if (ScanInt(text, i, month) && i < text.size() && text[i] == '/') {
        ++i;
        ScanInt(text, i, year);
    }
    return (static_cast<std::uint32_t>(year & 0xFFFF) << 16) | static_cast<std::uint32_t>(month & 0xFFFF);
}

int CompareDates(std::string_view a, std::string_view b)
{
    const int c = Order(DateKey(a), DateKey(b));
    return c != 0 ? c : CompareStrings(a, b);
}

int CompareMonths(std::string_view a, std::string_view b)
{
    const int c = Order(MonthKey(a), MonthKey(b));
    return c != 0 ? c : CompareStrings(a, b);
}

int CompareProc(std::string_view a, std::string_view b, int type)
{
    switch (type) {
    case COLUMN_TEXT: return CompareStrings(a, b);
    case COLUMN_NUMBER: return CompareNumbers(a, b);
    case COLUMN_DATE: return CompareDates(a, b);
    case COLUMN_MONTH: return CompareMonths(a, b);
    default: return 0;
    }
}

bool QuickCollationAvailable()
{
    return Quick().usable;
}

std::vector<std::uint32_t> SortRanks(const std::vector<std::string_view>& texts, int type)
{
    const std::size_t n = texts.size();
    switch (type) {
    case COLUMN_TEXT:
        return TextRanks(texts);
    case COLUMN_NUMBER: {
        const std::vector<std::string> seps = ThousandsSeparators();
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) values[i] = NumberValueWith(texts[i], seps);
        return RanksOf(values);
    }
    case COLUMN_DATE:
    case COLUMN_MONTH: {
        std::vector<std::uint32_t> keys(n);
        for (std::size_t i = 0; i < n; ++i) keys[i] = type == COLUMN_DATE ? DateKey(texts[i]) : MonthKey(texts[i]);
        return KeyThenTextRanks(keys, texts);
    }
    default:
        return std::vector<std::uint32_t>(n, 0);
    }
}

} // namespace tessel
