// Benchmark of the smart list in custom mode: N rows of four columns
// (text, number, date, month) inserted through the list's operations, sorted
// by each column, scrolled to the end. Beside each step a floor measured in
// the same run: making the same texts without a list, and std::sort of the
// same values.
//
// Times are processor time of the program's thread in milliseconds.
//
// Usage: lists_bench [rows] [redraw]   (redraw: 1 = the view is told of
// every inserted row instead of once at the end)
#include "tessel/lists/ListCtrl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <vector>

#ifndef ZENT_BUILD_TYPE
#define ZENT_BUILD_TYPE "unknown"
#endif

namespace {

// Deterministic settlement-like texts for row i.
struct Row {
    char name[64];
    char population[32];
    char date[16];
    char month[16];
};

void MakeRow(unsigned i, Row& r)
{
    static const char* const roots[] = {"Иван", "Петр", "Берез", "Сосн", "Камен", "Озер", "Покров", "Троиц",
                                        "Усть-Кут", "Верхн", "Нижн", "Красн", "Бел", "Черн", "Журавл", "Медвед"};
    static const char* const endings[] = {"овка", "ово", "ское", "ск", "ино", "ка", "ичи", "ый Яр", "ая Поляна"};
    unsigned h = i * 2654435761u;
    std::snprintf(r.name, sizeof r.name, "%s%s %u", roots[h % 16], endings[(h >> 8) % 9], (h >> 12) % 1000);
    const unsigned pop = 10 + (h >> 4) % 2000000;
    // Grouped by thousands the Russian way (no-break space).
    if (pop >= 1000000)
        std::snprintf(r.population, sizeof r.population, "%u\u00A0%03u\u00A0%03u", pop / 1000000, pop / 1000 % 1000, pop % 1000);
    else if (pop >= 1000)
        std::snprintf(r.population, sizeof r.population, "%u\u00A0%03u", pop / 1000, pop % 1000);
    else
        std::snprintf(r.population, sizeof r.population, "%u", pop);
    std::snprintf(r.date, sizeof r.date, "%02u.%02u.%04u", 1 + (h >> 3) % 28, 1 + (h >> 9) % 12, 1550 + (h >> 14) % 470);
    std::snprintf(r.month, sizeof r.month, "%02u/%04u", 1 + (h >> 5) % 12, 1959 + (h >> 17) % 63);
}

// Wall time and the processor time of this thread: on a shared machine the
// wall time also counts what others run, the processor time only this work.
struct Clock {
    QElapsedTimer wall;
    double cpu0 = 0.0;
    static double Cpu()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
    }
    void start()
    {
        wall.start();
        cpu0 = Cpu();
    }
    double cpu() const { return Cpu() - cpu0; }
};

double Ms(Clock& t)
{
    return t.cpu();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    const int rows = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const bool redraw = argc > 2 && std::atoi(argv[2]) != 0;

    GUICListCtrl list;
    using namespace tessel;
    list.InsertColumn(0, QStringLiteral("Название"), LVCFMT_LEFT, 200, 1, COLUMN_TEXT);
    list.InsertColumn(1, QStringLiteral("Население"), LVCFMT_RIGHT, 100, 2, COLUMN_NUMBER);
    list.InsertColumn(2, QStringLiteral("Основан"), LVCFMT_LEFT, 90, 3, COLUMN_DATE);
    list.InsertColumn(3, QStringLiteral("Перепись"), LVCFMT_LEFT, 80, 4, COLUMN_MONTH);
    list.resize(800, 600);
    list.show();
    QCoreApplication::processEvents();

    // Texts are made in batches outside the timing; the floor is keeping
    // the same texts as UTF-8 strings in a vector, the least a store does.
    Clock t;
    double insert = 0.0, floorStore = 0.0;
    constexpr int kBatch = 10000;
    std::vector<QString> names(kBatch), pops(kBatch), dates(kBatch), months(kBatch);
    std::vector<std::string> floorTexts;
    long long sink = 0;
    Row r;
    if (!redraw) list.SetRedraw(false);
    for (int first = 0; first < rows; first += kBatch) {
        const int n = std::min(kBatch, rows - first);
        for (int k = 0; k < n; ++k) {
            MakeRow(static_cast<unsigned>(first + k), r);
            names[k] = QString::fromUtf8(r.name);
            pops[k] = QString::fromUtf8(r.population);
            dates[k] = QString::fromUtf8(r.date);
            months[k] = QString::fromUtf8(r.month);
        }
        t.start();
        for (int k = 0; k < n; ++k) {
            const int row = list.InsertItem(first + k, names[k]);
            list.SetItemText(row, 1, pops[k]);
            list.SetItemText(row, 2, dates[k]);
            list.SetItemText(row, 3, months[k]);
        }
        insert += Ms(t);
        t.start();
        for (int k = 0; k < n; ++k) {
            floorTexts.push_back(names[k].toStdString());
            floorTexts.push_back(pops[k].toStdString());
            floorTexts.push_back(dates[k].toStdString());
            floorTexts.push_back(months[k].toStdString());
        }
        floorStore += Ms(t);
        sink += static_cast<long long>(floorTexts.size());
        floorTexts.clear();
    }
    t.start();
    if (!redraw) list.SetRedraw(true);
    list.repaint();
    insert += Ms(t);
    names = pops = dates = months = {};

    const char* types[] = {"text", "number", "date", "month"};
    double sorts[4], sortsBack[4];
    for (int c = 0; c < 4; ++c) {
        t.start();
        list.SetSortOptions(c, 0);
        list.repaint();
        sorts[c] = Ms(t);
        t.start();
        list.SetSortOptions(c, 1);  // the same column the other way
        list.repaint();
        sortsBack[c] = Ms(t);
    }
    // Peer: std::sort of the population values as numbers.
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
        MakeRow(static_cast<unsigned>(i), r);
        values.push_back(tessel::NumberValue(r.population));
    }
    t.start();
    std::sort(values.begin(), values.end());
    const double peerSort = Ms(t);

    const long long before = list.DataRequests();
    t.start();
    list.scrollToBottom();
    list.repaint();
    const double scroll = Ms(t);
    const long long asked = list.DataRequests() - before;

    std::printf("build=%s rows=%d redraw=%d floor_store_ms=%.1f insert_ms=%.1f", ZENT_BUILD_TYPE, rows, redraw ? 1 : 0,
                floorStore, insert);
    for (int c = 0; c < 4; ++c) std::printf(" sort_%s_ms=%.1f resort_%s_ms=%.1f", types[c], sorts[c], types[c], sortsBack[c]);
    std::printf(" peer_std_sort_numbers_ms=%.1f scroll_end_ms=%.1f rows_asked_at_end=%lld last_row=%s sink=%lld\n",
                peerSort, scroll, asked, qPrintable(list.GetItemText(rows - 1, 0)), sink % 7);
    return 0;
}
