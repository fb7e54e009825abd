// Gallery page of GUICSmartList (with GUICListCtrl): 100 000 settlements in
// a list that keeps its own items, with a totals row, check boxes and all
// four column types.
#include "gallery/GalleryPage.h"

#include "tessel/lists/ListCtrl.h"

#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include <random>

namespace {

// Fills a GUICListCtrl with kRows generated settlements across four column types, then adds a
// totals row and restores any saved column layout and sort. The generator has a fixed seed, so
// every run produces the same data. The controls above the list toggle sorting, copy the list to
// the clipboard, count checked rows, and show the result of the last search through the list's
// signals. Fill must finish before the sorting box reads IsSortingEnabled, so that the box shows
// the restored state.
constexpr int kRows = 100000;

// Settlement names as they occur: real names of Russian towns and villages
// (many places share a name, as in life), a village sometimes with its kind.
QString SettlementName(std::mt19937& rng)
{
    // Names repeat across draws because each row picks from this table independently.
    static const char* const names[] = {
        "Ивановка", "Петровка", "Никольское", "Михайловка", "Алексеевка", "Сосновка", "Берёзовка", "Дубровка",
        "Каменка", "Озерки", "Рябиновка", "Поляны", "Луговое", "Липовка", "Кленовка", "Ольховка", "Покровское",
        "Троицкое", "Вознесенское", "Успенка", "Знаменка", "Горки", "Заречье", "Борисовка", "Семёновка",
        "Васильевка", "Журавлёвка", "Сокольники", "Медведево", "Красная Поляна", "Белый Яр", "Сухой Лог",
        "Каменный Брод", "Верхняя Салда", "Нижняя Тура", "Большие Вязёмы", "Малая Вишера", "Усть-Кут",
        "Усть-Илимск", "Новосёлки", "Старая Русса", "Верхнеуральск", "Нижнеудинск", "Белозерск", "Красноуфимск",
        "Новоалександровка", "Старомихайловка", "Большая Мурта", "Малые Дербеты", "Кривой Рог", "Высокая Гора",
        "Тара", "Омск", "Тобольск", "Ишим", "Тюкалинск", "Калачинск", "Исилькуль", "Называевск", "Любинский",
        "Марьяновка", "Шербакуль", "Одесское", "Павлоградка", "Полтавка", "Черлак", "Азово", "Горьковское",
        "Колосовка", "Муромцево", "Большеречье", "Знаменское", "Усть-Ишим", "Седельниково", "Крутинка",
        "Саргатское", "Кормиловка", "Нижняя Омка", "Оконешниково", "Русская Поляна", "Таврическое", "Андреевка",
        "Дмитриевка", "Григорьевка", "Ключи", "Родники", "Ясная Поляна", "Светлый", "Лесной", "Солнечный",
        "Берёзово", "Ханты-Мансийск", "Сургут", "Салехард", "Лабытнанги", "Яр-Сале", "Абакан", "Минусинск",
        "Шушенское", "Ермаковское", "Курагино", "Идринское", "Балахта", "Новосёлово", "Ужур", "Шарыпово",
        "Боготол", "Ачинск", "Назарово", "Канск", "Тайшет", "Нижнеангарск", "Кежма", "Мотыгино", "Енисейск",
    };
    // Four of the seven entries are empty, so on average about 4 in 7 names have no kind suffix.
    static const char* const kinds[] = {"", "", "", "", " (пос.)", " (с.)", " (д.)"};
    return QString::fromUtf8(names[rng() % std::size(names)]) + QString::fromUtf8(kinds[rng() % std::size(kinds)]);
}

class SmartListPage : public QWidget {
public:
    explicit SmartListPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* help = new QLabel(QStringLiteral(
            "Щелчок по заголовку сортирует (повторный — в обратную сторону), строки «Итого» всегда внизу. "
            "Ctrl+F — поиск, Alt+S — сортировка вкл./выкл., пробел или щелчок — флажок, правая кнопка — меню."),
                                this);
        help->setWordWrap(true);
        layout->addWidget(help);
        auto* buttons = new QHBoxLayout;
        auto* copy = new QPushButton(QStringLiteral("В буфер обмена…"), this);
        auto* sorting = new QCheckBox(QStringLiteral("Сортировка"), this);
        auto* counter = new QLabel(this);
        buttons->addWidget(copy);
        buttons->addWidget(sorting);
        buttons->addStretch(1);
        buttons->addWidget(counter);
        layout->addLayout(buttons);

        list_ = new GUICListCtrl(this);
        list_->setObjectName(QStringLiteral("settlements"));
        // Turns on check boxes, whole-row selection and grid lines for the list.
        list_->SetExtendedStyle(tessel::LVS_EX_CHECKBOXES | tessel::LVS_EX_FULLROWSELECT | tessel::LVS_EX_GRIDLINES);
        layout->addWidget(list_, 1);
        Fill();

        // Read after Fill, so the box reflects any sort state restored by LoadState.
        sorting->setChecked(list_->IsSortingEnabled());
        connect(sorting, &QCheckBox::toggled, this, [this](bool on) { list_->EnableSorting(on ? 1 : 0); });
        connect(copy, &QPushButton::clicked, this, [this] { list_->CopyThisToClipboard(); });
        // Walks every row and counts the checked rows whose weight is 0. The scan covers all kRows
        // rows on each change.
        auto count = [this, counter] {
            int checked = 0;
            for (int r = 0; r < list_->GetItemCount(); ++r)
                if (list_->GetItemWeight(r) == 0 && list_->GetCheck(r)) ++checked;
            counter->setText(QStringLiteral("Отмечено: %1").arg(checked));
        };
        connect(list_, &GUICSmartList::itemStateChanged, this,
                [count](int, unsigned now, unsigned old) {
                    // Only a change inside the state-image bits triggers a recount. A selection
                    // change leaves (now ^ old) & LVIS_STATEIMAGEMASK at zero and is ignored.
                    if ((now ^ old) & tessel::LVIS_STATEIMAGEMASK) count();
                });
        count();
        // What the last search found.
        auto* found = new QLabel(this);
        found->setObjectName(QStringLiteral("found"));
        // Index 2 places the search result after the copy button and the sorting box, and before
        // the stretch.
        buttons->insertWidget(2, found);
        connect(list_, &GUICSmartList::searched, this, [found](const QString& text, int n) {
            found->setText(n == 0 ? QStringLiteral("«%1»: не найдено").arg(text)
                                  : QStringLiteral("«%1»: найдено строк — %2").arg(text).arg(n));
        });
    }

private:
    void Fill()
    {
        using namespace tessel;
        // Each column gets a title, an alignment, a width in pixels and one of the four column
        // types, which the list uses for its typed columns.
        list_->InsertColumn(0, QStringLiteral("Населённый пункт"), LVCFMT_LEFT, 260, 1, COLUMN_TEXT);
        list_->InsertColumn(1, QStringLiteral("Население"), LVCFMT_RIGHT, 110, 2, COLUMN_NUMBER);
        list_->InsertColumn(2, QStringLiteral("Основан"), LVCFMT_CENTER, 100, 3, COLUMN_DATE);
        list_->InsertColumn(3, QStringLiteral("Перепись"), LVCFMT_CENTER, 90, 4, COLUMN_MONTH);
        // The fixed seed makes the 100 000 rows identical on every run.
        std::mt19937 rng(1897);
        const QLocale locale;
        long long total = 0;
        const int censusYears[] = {1989, 2002, 2010, 2021};
        // Redrawing is switched off while rows are inserted and switched back on once the totals
        // row is written.
        list_->SetRedraw(false);
        for (int i = 0; i < kRows; ++i) {
            // Most places are small, a few are towns.
            const double size = std::pow(10.0, 1.3 + 3.2 * std::pow((rng() % 10000) / 10000.0, 2.2));
            const int population = static_cast<int>(size) + static_cast<int>(rng() % 50);
            // The total can exceed the int range (up to about 100 000 × 31 672), which is why it
            // is a long long.
            total += population;
            // Years fall between 1550 and 2009, and the day stops at 28, so every generated date
            // is valid.
            const QDate founded(1550 + static_cast<int>(rng() % 460), 1 + static_cast<int>(rng() % 12),
                                1 + static_cast<int>(rng() % 28));
            const int census = censusYears[rng() % 4];
            const int row = list_->InsertItem(i, SettlementName(rng));
            list_->SetItemText(row, 1, locale.toString(population));
            list_->SetItemText(row, 2, founded.toString(QStringLiteral("dd.MM.yyyy")));
            // The 1989 census is shown as month 01 and all other censuses as month 10, in MM/yyyy
            // form.
            list_->SetItemText(row, 3, (census == 1989 ? QStringLiteral("01/%1") : QStringLiteral("10/%1")).arg(census));
            // Stores the row's generation index as its 64-bit item data.
            list_->SetItemData64(row, static_cast<std::uint64_t>(i));
        }
        // SetTotal returns the index of the totals row, and the sum of all populations goes into
        // its population column.
        const int totals = list_->SetTotal();
        list_->SetItemText(totals, 1, locale.toString(total));
        list_->SetRedraw(true);
        // Saves the column state under the gallery and settlements keys, then restores what was
        // saved before. Loading after filling lets a restored sort apply to the rows.
        list_->SaveColumnState(QStringLiteral("Галерея"), QStringLiteral("Населённые пункты"));
        list_->LoadState();
    }

    GUICListCtrl* list_ = nullptr;
};

const GalleryPageRegistration kPage({
    QStringLiteral("GUICSmartList"),
    QStringLiteral("Список с сортировкой, итогами и флажками"),
    QStringLiteral("100 000 населённых пунктов (название, население, дата основания, месяц переписи) в списке, "
                   "который хранит строки сам и показывает только видимые; строки «Итого» внизу при любой "
                   "сортировке; ширины, порядок столбцов и сортировка запоминаются."),
    [](QWidget* parent) { return new SmartListPage(parent); },
});

} // namespace
