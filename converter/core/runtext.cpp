// The texts a person reads about a run: the progress bar's line while it
// converts, the summary it leaves, the message about damaged data.
#include "converter/core/run.h"

#include "platform/folders.h"

#include <algorithm>

namespace zent6 {

namespace {

const char* PassName(ShapeKind kind) { return kind == ShapeKind::Lines ? "Линии" : "Точки"; }

std::string FileName(const std::string& path) { return path.substr(platform::FileNameStart(path)); }

} // namespace

std::string GroupDigits(std::int64_t n)
{
    const std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out = n < 0 ? "-" : "";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Groups of three from the right, as Russian writes them (a
        // no-break space, so that a number never breaks across lines).
        if (i > 0 && (digits.size() - i) % 3 == 0 && digits.size() > 4) out += "\u00A0";
        out += digits[i];
    }
    return out;
}

std::string PrintableText(const std::string& text, std::size_t maxChars)
{
    std::string out;
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (maxChars > 0 && chars == maxChars) {
            out += "…";
            break;
        }
        ++chars;
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        for (std::size_t k = 1; k < n; ++k)
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) n = 0;
        if (n == 0 || c < 0x20 || c == 0x7F ||
            (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)) {  // C0, DEL, C1 controls
            out += '?';
            i += n == 0 ? 1 : n;
            continue;
        }
        out.append(text, i, n);
        i += n;
    }
    return out;
}

std::string RussianCount(std::int64_t n, const char* one, const char* few, const char* many)
{
    const std::int64_t tens = n % 100, ones = n % 10;
    const char* word = (tens >= 11 && tens <= 14) ? many : ones == 1 ? one : (ones >= 2 && ones <= 4) ? few : many;
    return GroupDigits(n) + " " + word;
}

std::string UnfitNumbersText(const std::string& table, int count, const std::string& column)
{
    return "В таблице атрибутов " + table + " " + RussianCount(count, "значение не поместилось", "значения не поместились",
                                                        "значений не поместились") +
           " в числовое поле (первое — в поле " + column +
           ": не число, бесконечность или число длиннее поля); эти ячейки оставлены пустыми.";
}

std::string SheetProgressText(ShapeKind kind, std::size_t number, std::size_t count, const std::string& sheet,
                              const std::string& file, bool sheetNameShared)
{
    std::string text = std::string(PassName(kind)) + ": лист " + GroupDigits(static_cast<std::int64_t>(number)) +
                       " из " + GroupDigits(static_cast<std::int64_t>(count)) + " — " +
                       (sheet.empty() ? FileName(file) : sheet);
    // Two sheets of one name are told apart by their files.
    if (!sheet.empty() && sheetNameShared) text += " (" + FileName(file) + ")";
    return text;
}

std::string ReadingProgressText(ShapeKind kind, const std::string& shpPath)
{
    return std::string(PassName(kind)) + ": чтение " + FileName(shpPath);
}

std::string RunEndText(const RunSummary& s)
{
    const char* head = nullptr;
    switch (s.end) {
    case RunSummary::End::Done: head = "Готово"; break;
    case RunSummary::End::Stopped: head = "Остановлено"; break;
    case RunSummary::End::Failed: head = "Завершено с ошибками"; break;
    default: return std::string();
    }
    std::string text = std::string(head) + ":";
    const char* sep = " ";
    if (s.end == RunSummary::End::Done) {
        if (s.lines.ran) {
            text += sep + RussianCount(s.lines.shapesAdded, "линия", "линии", "линий");
            sep = ", ";
        }
        if (s.points.ran) {
            text += sep + RussianCount(s.points.shapesAdded, "точка", "точки", "точек");
            sep = ", ";
        }
    } else {
        // A run that did not end well says what it put in place and what it
        // left as it was: a pass is switched in whole or not at all.
        std::string written, kept;
        if (s.lines.completed) written = RussianCount(s.lines.shapesAdded, "линия", "линии", "линий");
        if (s.points.completed)
            written += (written.empty() ? "" : ", ") + RussianCount(s.points.shapesAdded, "точка", "точки", "точек");
        const bool linesKept = !s.lines.shpPath.empty() && !s.lines.completed;
        const bool pointsKept = !s.points.shpPath.empty() && !s.points.completed;
        if (linesKept && pointsKept) kept = "Shape файлы линий и точек оставлены прежними";
        else if (linesKept) kept = "Shape файл линий оставлен прежним";
        else if (pointsKept) kept = "Shape файл точек оставлен прежним";
        if (!written.empty()) {
            text += sep + std::string("записано ") + written;
            sep = "; ";
        }
        if (!kept.empty()) {
            text += sep + kept;
            sep = "; ";
        }
    }
    if (s.warnings > 0) text += std::string(sep) + "предупреждений: " + GroupDigits(s.warnings);
    return text;
}

std::string RunWarningsText(const RunSummary& s)
{
    if (s.warnings <= 0) return std::string();
    // Objects outside their sheets are no damage: the data were read whole.
    std::string text =
        static_cast<std::size_t>(s.warnings) == s.outsideSheets.size()
            ? "Объекты лежат вне рамок своих листов (предупреждений: " + std::to_string(s.warnings) +
                  "). Все объекты преобразованы; возможно, неверны система координат или порядок осей.\n"
            : "При чтении БД обнаружены повреждённые данные (предупреждений: " + std::to_string(s.warnings) +
                  "). Объекты до места повреждения преобразованы.\n";
    // The first lines only: a box is no log.
    const std::size_t shown = std::min(s.warningTexts.size(), kWarningTextsKept);
    for (std::size_t i = 0; i < shown; ++i) text += "\n" + s.warningTexts[i];
    const int more = s.warnings - static_cast<int>(shown);
    if (more > 0) text += "\n… и ещё " + std::to_string(more);
    return text;
}

} // namespace zent6
