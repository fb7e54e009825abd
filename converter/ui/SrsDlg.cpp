/*
 * Lets the user name the coordinate system for the ".prj" files by picking a row in a combo box:
 * row 0 means none, rows 1..n follow zent6::KnownSystems() in order, and the last row enables a
 * line edit for a typed EPSG code or definition. The constructor selects the row that matches the
 * incoming definition. CurrentDefinition turns the row back into a definition string. accept()
 * closes the dialog only once zent6::EsriWktFor accepts that string. Every method depends on this
 * same row arithmetic.
 */
#include "converter/ui/SrsDlg.h"

#include "HelpApp/ContextHelp.h"

#include "converter/core/srs.h"
#include "platform/msgbox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace zent6_ui {

namespace {

const QString kNone = QStringLiteral("нет (без файла .prj)");
const QString kOther = QStringLiteral("другая…");

// "3857" is taken as "EPSG:3857"; anything else as PROJ reads it.
QString Normalised(const QString& typed)
{
    // A non-empty, all-digit text gets the prefix, so " 3857 " trims to "3857" and becomes
    // "EPSG:3857". "EPSG:3857" and any other text pass through trimmed. A blank text stays empty,
    // because digits starts false.
    const QString t = typed.trimmed();
    bool digits = !t.isEmpty();
    for (QChar c : t) digits = digits && c.isDigit();
    return digits ? QStringLiteral("EPSG:") + t : t;
}

// Linear, case-insensitive search by definition. It returns the position in KnownSystems, which is
// one less than the combo row, or -1 when nothing matches.
int KnownIndex(const QString& definition)
{
    const auto& known = zent6::KnownSystems();
    for (std::size_t i = 0; i < known.size(); ++i)
        if (QString::fromStdString(known[i].definition).compare(definition, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

}  // namespace

QString SrsDisplayName(const QString& definition)
{
    if (definition.isEmpty()) return QStringLiteral("нет");
    const int k = KnownIndex(definition);
    if (k >= 0) return QString::fromStdString(zent6::KnownSystems()[static_cast<std::size_t>(k)].name);
    return definition;
}

CSrsDlg::CSrsDlg(const QString& definition, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Система координат"));
    setObjectName(QStringLiteral("srsDialog"));
    // F1 here opens the main window's page at its coordinate-system row.
    ZentSetHelpAnchor(this, QStringLiteral("gis"));

    list_ = new QComboBox(this);
    list_->setObjectName(QStringLiteral("srsList"));
    list_->addItem(kNone);
    for (const zent6::KnownSrs& s : zent6::KnownSystems())
        list_->addItem(QString::fromStdString(s.name) + QStringLiteral("  (") + QString::fromStdString(s.definition) +
                       QStringLiteral(")"));
    list_->addItem(kOther);
    list_->setMaxVisibleItems(20);

    other_ = new QLineEdit(this);
    other_->setObjectName(QStringLiteral("srsOther"));
    other_->setPlaceholderText(QStringLiteral("например, 28407 или EPSG:28407"));
    otherLabel_ = new QLabel(QStringLiteral("Код &EPSG или определение:"), this);
    otherLabel_->setBuddy(other_);

    auto* note = new QLabel(QStringLiteral("Координаты не пересчитываются: файл .prj рядом с каждым Shape файлом "
                                           "только сообщает ГИС, в какой системе они записаны."),
                            this);
    note->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("ОК"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CSrsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSrsDlg::reject);

    auto* form = new QFormLayout;
    auto* listLabel = new QLabel(QStringLiteral("&Система координат:"), this);
    listLabel->setBuddy(list_);
    form->addRow(listLabel, list_);
    form->addRow(otherLabel_, other_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addWidget(buttons);

    // Known index k selects row k+1 because row 0 is «нет». A definition that is not in the list
    // selects «другая…» and is put back into the edit as it was given.
    const int k = KnownIndex(definition);
    if (definition.isEmpty()) {
        list_->setCurrentIndex(0);
    } else if (k >= 0) {
        list_->setCurrentIndex(k + 1);
    } else {
        list_->setCurrentIndex(list_->count() - 1);
        other_->setText(definition);
    }
    // The signal is connected only after the first row is set, and UpdateOther is then called once
    // by hand. This makes the edit's enabled state match the starting row.
    connect(list_, &QComboBox::currentIndexChanged, this, [this] { UpdateOther(); });
    UpdateOther();
}

void CSrsDlg::UpdateOther()
{
    const bool other = list_->currentIndex() == list_->count() - 1;
    other_->setEnabled(other);
    otherLabel_->setEnabled(other);
    // Focus moves to the edit whenever «другая…» becomes current, including when the dialog opens
    // with an unlisted definition.
    if (other) other_->setFocus();
}

QString CSrsDlg::CurrentDefinition() const
{
    const int i = list_->currentIndex();
    // No current row (-1) counts as none, the same as row 0.
    if (i <= 0) return {};
    if (i == list_->count() - 1) return Normalised(other_->text());
    // Rows 1..n map back to KnownSystems index i-1.
    return QString::fromStdString(zent6::KnownSystems()[static_cast<std::size_t>(i - 1)].definition);
}

SrsChoice CSrsDlg::Choice() const
{
    const QString d = CurrentDefinition();
    return {d, SrsDisplayName(d)};
}

void CSrsDlg::accept()
{
    const QString definition = CurrentDefinition();
    // «другая…» with a blank edit is refused here, before PROJ is asked.
    if (list_->currentIndex() == list_->count() - 1 && definition.isEmpty()) {
        platform::MessageBox(QStringLiteral("Введите код EPSG (например, 28407) или определение системы координат."),
                             QStringLiteral("Ошибка!"), platform::MB_OK | platform::MB_ICONSTOP, this);
        other_->setFocus();
        return;
    }
    // None needs no check. Otherwise only the success of the conversion matters: the WKT is thrown
    // away, and on failure PROJ's error is shown and the dialog stays open.
    if (!definition.isEmpty()) {
        std::string wkt, error;
        if (!zent6::EsriWktFor(definition.toStdString(), wkt, error)) {
            platform::MessageBox(QString::fromStdString(error), QStringLiteral("Ошибка!"),
                                 platform::MB_OK | platform::MB_ICONSTOP, this);
            other_->setFocus();
            return;
        }
    }
    QDialog::accept();
}

}  // namespace zent6_ui
