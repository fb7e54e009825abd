// Gallery page of GUICSearchParamsDlg: the «Поиск» dialog and the search it
// remembers for the whole program.
#include "gallery/GalleryPage.h"

#include "tessel/lists/SearchParamsDlg.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Opens the GUICSearchParamsDlg search dialog modally and displays the search parameters it
// remembers. Those values live in static members of GUICSearchParamsDlg, so they are shared across
// the whole program and outlive both this page and any one dialog. Show reads them when the page
// is built and again after each dialog closes, and the page also records the dialog's last result.
class SearchDialogPage : public QWidget {
public:
    explicit SearchDialogPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* help = new QLabel(QStringLiteral(
            "Диалог открывается по Ctrl+F в любом списке библиотеки. Он помнит последний подтверждённый поиск, "
            "пока работает программа; «Отмена» его не меняет, «Ввод» недоступен для пустого текста."),
                                this);
        help->setWordWrap(true);
        layout->addWidget(help);
        auto* open = new QPushButton(QStringLiteral("Открыть «Поиск»…"), this);
        layout->addWidget(open);
        auto* form = new QFormLayout;
        text_ = new QLabel(this);
        full_ = new QLabel(this);
        mark_ = new QLabel(this);
        result_ = new QLabel(this);
        form->addRow(QStringLiteral("Запомненный текст:"), text_);
        form->addRow(QStringLiteral("Строка целиком:"), full_);
        form->addRow(QStringLiteral("Пометить все:"), mark_);
        form->addRow(QStringLiteral("Последний ответ:"), result_);
        layout->addLayout(form);
        layout->addStretch(1);
        connect(open, &QPushButton::clicked, this, [this] {
            // The dialog is created on the stack for each click, and DoModal blocks until it
            // closes. Only the static members carry values from one opening to the next.
            GUICSearchParamsDlg dlg(this);
            const int r = dlg.DoModal();
            // Any result other than IDOK is shown as Cancel.
            result_->setText(r == CProResize::IDOK ? QStringLiteral("Ввод") : QStringLiteral("Отмена"));
            // Rereads the static values, which show any change the confirmed dialog made.
            Show();
        });
        Show();
    }

private:
    void Show()
    {
        // Any non-zero flag shows as "yes" (да), and zero as "no" (нет).
        auto yes = [](int v) { return v ? QStringLiteral("да") : QStringLiteral("нет"); };
        // An empty remembered text is shown as "(пусто)" so the row is never blank.
        text_->setText(GUICSearchParamsDlg::m_strOldText.isEmpty() ? QStringLiteral("(пусто)")
                                                                   : GUICSearchParamsDlg::m_strOldText);
        full_->setText(yes(GUICSearchParamsDlg::m_bOldFullMatch));
        mark_->setText(yes(GUICSearchParamsDlg::m_bOldMarkAll));
    }

    QLabel* text_;
    QLabel* full_;
    QLabel* mark_;
    QLabel* result_;
};

const GalleryPageRegistration kPage({
    QStringLiteral("GUICSearchParamsDlg"),
    QStringLiteral("Диалог «Поиск»"),
    QStringLiteral("Параметры поиска в списке: текст, «Искать только строку целиком», «Пометить все вхождения»; "
                   "последний подтверждённый поиск помнится до выхода из программы."),
    [](QWidget* parent) { return new SearchDialogPage(parent); },
});

} // namespace
