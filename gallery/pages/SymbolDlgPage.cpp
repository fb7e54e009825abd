// Gallery page: CSymbolDlg — pick a character for a map sign and see it in
// the chosen font, with its byte and its Unicode value.
#include "gallery/GalleryPage.h"
#include "tessel/controls/SymbolDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class SymbolDlgPage : public QWidget {
public:
    explicit SymbolDlgPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* pick = new QPushButton(QString::fromUtf8("Выбрать символ…"), this);
        sample_ = new QLabel(this);
        sample_->setMinimumHeight(90);
        sample_->setAlignment(Qt::AlignCenter);
        info_ = new QLabel(this);
        layout->addWidget(pick, 0, Qt::AlignLeft);
        layout->addWidget(sample_);
        layout->addWidget(info_);
        layout->addStretch(1);
        font_.SetFaceName(QStringLiteral("DejaVu Sans"));
        font_.lfCharSet = platform::RUSSIAN_CHARSET;
        font_.lfHeight = -64;
        // The labels are filled once at the start with the default 'Ж', before any pick.
        Show();
        connect(pick, &QPushButton::clicked, this, [this] {
            CSymbolDlg dlg(window());
            // A dialog is built on each click, and the sample is redrawn only when GetChar returns
            // true; otherwise the old font and character stay shown.
            if (dlg.GetChar(font_, wide_)) Show();
        });
    }

private:
    void Show()
    {
        sample_->setFont(platform::FontFromLogFont(font_));
        sample_->setText(QString(QChar(wide_)));
        // The character set by the name the picker shows for it.
        QString set = QString::number(font_.lfCharSet);
        // The loop does not break, so the last matching entry's name wins; if no entry matches,
        // the raw number stays.
        for (const tessel::CharSetInfo& info : tessel::KnownCharSets())
            if (info.charSet == font_.lfCharSet) set = QString::fromUtf8(info.name);
        info_->setText(QString::fromUtf8("Шрифт «%1», набор символов «%2»; символ U+%3")
                           .arg(font_.FaceName(), set)
                           .arg(QString::number(int(wide_), 16).toUpper().rightJustified(4, QLatin1Char('0'))));
    }

    platform::LogFont font_;
    // A char16_t holds one UTF-16 unit, and Show displays exactly that one unit.
    char16_t wide_ = u'Ж';
    QLabel* sample_;
    QLabel* info_;
};

GalleryPageRegistration s_page({
    QStringLiteral("CSymbolDlg"), QString::fromUtf8("Выбор символа"),
    QString::fromUtf8("Окно «Выбор символа»: шрифт, набор символов и сетка 16 × 16 кодов набора. Стрелки, щелчок и "
                      "двойной щелчок выбирают символ; результат показан здесь крупно."),
    [](QWidget* parent) { return new SymbolDlgPage(parent); }});

} // namespace
