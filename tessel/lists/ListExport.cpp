#include "tessel/lists/ListExport.h"

#include "tessel/lists/ListCompare.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <algorithm>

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

} // namespace

bool WriteXlsx(const ListExport& data, const QString& path, QString* error)
{
    auto fail = [&](const QString& why) {
        QFile::remove(path);
        if (error) *error = why;
        return false;
    };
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
                const std::uint32_t key = type == COLUMN_DATE ? DateKey(utf8) : MonthKey(utf8);
                const int year = static_cast<int>(key >> 16);
                const int month = type == COLUMN_DATE ? static_cast<int>((key >> 8) & 0xFF) : static_cast<int>(key & 0xFFFF);
                const int day = type == COLUMN_DATE ? static_cast<int>(key & 0xFF) : 1;
                // Spreadsheet dates start in 1900.
                if (year >= 1900 && QDate::isValid(year, month, day)) {
                    lxw_datetime when{year, month, day, 0, 0, 0.0};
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
