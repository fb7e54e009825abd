#include "tessel/lists/ListExport.h"

#include "tessel/lists/ListCompare.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

#include <locale.h>

namespace tessel {

QString ClipboardText(const ListExport& data)
{
    QString out;
    if (data.withCaptions) {
        for (const QString& c : data.captions) out += c + QLatin1Char('\t');
        out += QLatin1Char('\n');
    }
    for (const QStringList& row : data.rows) {
        for (int c = 0; c < row.size(); ++c) {
            QString t = row[c];
            if (static_cast<std::size_t>(c) < data.types.size() && data.types[static_cast<std::size_t>(c)] == COLUMN_NUMBER)
                t.remove(QLatin1Char('`'));
            out += t + QLatin1Char('\t');
        }
        out += QLatin1Char('\n');
    }
    return out;
}

namespace {

// libxlsxwriter prints numbers into the XML (cell values, column widths,
// page margins) with the C library's printf, which follows LC_NUMERIC: in
// the users' Russian locale 0.7 comes out as "0,7", which the format does
// not allow, and spreadsheet programs call the file damaged. While a
// workbook is built and written, the writing thread alone runs with the "C"
// numeric conventions (uselocale); other threads and the rest of the
// locale (texts, collation) are untouched.
class ScopedCNumeric {
public:
    ScopedCNumeric()
    {
        locale_t base = ::duplocale(LC_GLOBAL_LOCALE);
        if (base == static_cast<locale_t>(0)) return;
        locale_ = ::newlocale(LC_NUMERIC_MASK, "C", base);
        if (locale_ == static_cast<locale_t>(0)) {
            ::freelocale(base);
            return;
        }
        saved_ = ::uselocale(locale_);
    }
    ~ScopedCNumeric()
    {
        if (locale_ == static_cast<locale_t>(0)) return;
        ::uselocale(saved_);
        ::freelocale(locale_);
    }
    ScopedCNumeric(const ScopedCNumeric&) = delete;
    ScopedCNumeric& operator=(const ScopedCNumeric&) = delete;

private:
    locale_t locale_ = static_cast<locale_t>(0);
    locale_t saved_ = static_cast<locale_t>(0);
};

// Whether a text is a number as a whole (separators and blanks aside).
bool IsNumberText(const QString& text)
{
    QString t = text.trimmed();
    t.remove(QLatin1Char('`'));
    if (t.isEmpty()) return false;
    for (const std::string& sep : ThousandsSeparators()) t.remove(QString::fromStdString(sep));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    t.toDouble(&ok);
    return ok;
}

// A text of a date or month column read as a calendar day; invalid when
// it is not one (a note such as "неизвестно", a day that does not exist).
QDate DayOfText(const QString& text, int type)
{
    const std::string utf8 = text.toStdString();
    const std::uint32_t key = type == COLUMN_DATE ? DateKey(utf8) : MonthKey(utf8);
    const int year = static_cast<int>(key >> 16);
    const int month = type == COLUMN_DATE ? static_cast<int>((key >> 8) & 0xFF) : static_cast<int>(key & 0xFFFF);
    const int day = type == COLUMN_DATE ? static_cast<int>(key & 0xFF) : 1;
    if (year < 1 || !QDate::isValid(year, month, day)) return QDate();
    return QDate(year, month, day);
}

// Spreadsheet dates (the 1900 date system, which every spreadsheet program
// reads) run from 1 January 1900 to 31 December 9999.
bool IsSpreadsheetDay(const QDate& day)
{
    return day.year() >= 1900 && day.year() <= 9999;
}

} // namespace

bool DatesAsText(const ListExport& data, int column)
{
    const auto c = static_cast<std::size_t>(column);
    if (c >= data.types.size() || (data.types[c] != COLUMN_DATE && data.types[c] != COLUMN_MONTH)) return false;
    for (const QStringList& row : data.rows) {
        if (column >= row.size()) continue;
        const QDate day = DayOfText(row[column], data.types[c]);
        if (day.isValid() && !IsSpreadsheetDay(day)) return true;
    }
    return false;
}

bool WriteXlsx(const ListExport& data, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        QFile::remove(path);
        if (error) *error = why;
        return false;
    };
    const ScopedCNumeric cNumbers;
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* book = workbook_new(file.constData());
    if (!book) return fail(QStringLiteral("не удалось создать книгу"));
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Лист1");
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");
    lxw_format* monthFormat = workbook_add_format(book);
    format_set_num_format(monthFormat, "mm.yyyy");

    const int columns = static_cast<int>(data.captions.size());
    std::vector<bool> datesAsText(static_cast<std::size_t>(std::max(columns, 0)));
    for (int c = 0; c < columns; ++c) datesAsText[static_cast<std::size_t>(c)] = DatesAsText(data, c);
    for (int c = 0; c < columns; ++c) {
        const int px = static_cast<std::size_t>(c) < data.widths.size() ? data.widths[static_cast<std::size_t>(c)] : 64;
        worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                             std::clamp(px / 7.0, 2.0, 255.0), nullptr);
    }
    lxw_row_t r = 0;
    if (data.withCaptions) {
        for (int c = 0; c < columns; ++c)
            worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c), data.captions[c].toUtf8().constData(), bold);
        ++r;
    }
    for (const QStringList& row : data.rows) {
        for (int c = 0; c < row.size(); ++c) {
            const QString& text = row[c];
            if (text.isEmpty()) continue;
            const auto col = static_cast<lxw_col_t>(c);
            const int type = static_cast<std::size_t>(c) < data.types.size() ? data.types[static_cast<std::size_t>(c)] : 0;
            const std::string utf8 = text.toStdString();
            bool written = false;
            if (type == COLUMN_NUMBER && IsNumberText(text)) {
                QString clean = text;
                clean.remove(QLatin1Char('`'));
                worksheet_write_number(sheet, r, col, NumberValue(clean.toStdString()), nullptr);
                written = true;
            } else if (type == COLUMN_DATE || type == COLUMN_MONTH) {
                const QDate day = DayOfText(text, type);
                if (day.isValid() && c < columns && datesAsText[static_cast<std::size_t>(c)]) {
                    // A column with a day the spreadsheet cannot hold as a
                    // date: every day of it as text that sorts as the days do.
                    const QString iso = day.toString(type == COLUMN_DATE ? QStringLiteral("yyyy-MM-dd")
                                                                         : QStringLiteral("yyyy-MM"));
                    worksheet_write_string(sheet, r, col, iso.toUtf8().constData(), nullptr);
                    written = true;
                } else if (day.isValid()) {
                    lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0.0};
                    worksheet_write_datetime(sheet, r, col, &when, type == COLUMN_DATE ? dateFormat : monthFormat);
                    written = true;
                }
            }
            if (!written) worksheet_write_string(sheet, r, col, utf8.c_str(), nullptr);
        }
        ++r;
    }
    const lxw_error result = workbook_close(book);
    if (result != LXW_NO_ERROR) return fail(QString::fromUtf8(lxw_strerror(result)));
    return true;
}

} // namespace tessel
