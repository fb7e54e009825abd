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

// Writes the same rows as a workbook: numbers as numbers, dates and months
// as dates (texts that are not one stay texts), the caption row bold,
// column widths from the list. The file is complete or absent; false with
// `error` filled when it could not be written.
bool WriteXlsx(const ListExport& data, const QString& path, QString* error = nullptr);

} // namespace tessel
