#pragma once
// What the copy dialog takes from a list (the chosen columns in display
// order, the chosen rows) and the two things it makes of it: the
// tab-separated text for the clipboard and an .xlsx workbook.
#include <QString>
#include <QStringList>

#include <vector>

namespace tessel {

struct ListExport {
    QStringList captions;           // of the chosen columns, in display order
    std::vector<int> types;         // column types (0 text, 1 number, 2 date, 3 month)
    std::vector<int> widths;        // column widths in pixels
    std::vector<QStringList> rows;  // the chosen rows, one text per chosen column
    bool withCaptions = false;
};

// Every text followed by a tab, every line by a line feed; the captions
// line first when asked for; number columns lose their "`" separators.
QString ClipboardText(const ListExport& data);

// Whether a date or month column goes to a workbook as text: when one of
// its days lies outside the spreadsheet's dates (before 1900 or after 9999),
// so that a column never mixes dates and texts of dates. Its days are then
// written in the form 2009-02-01 (months 2009-02), which sorts and filters
// as the days do.
bool DatesAsText(const ListExport& data, int column);

// Writes the same rows as a workbook: numbers as numbers, dates and months
// as dates (or, per DatesAsText, the whole column as text), texts that are
// not a number or a day (a note such as "неизвестно") as they are, the
// caption row bold, column widths from the list. Numbers in the file always
// have a decimal point, whatever the locale of the process. The file is
// complete or absent; false with `error` filled when it could not be written.
bool WriteXlsx(const ListExport& data, const QString& path, QString* error = nullptr);

} // namespace tessel
