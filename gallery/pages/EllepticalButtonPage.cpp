// Gallery page: CEllepticalButton attached to the push buttons of a small
// dialog made from a template, as a host dialog does it.
#include "gallery/GalleryPage.h"
#include "tessel/controls/EllepticalButton.h"
#include "tessel/layout/DialogTemplate.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds a small dialog from a static template and replaces its four push buttons with
// CEllepticalButton by attaching to each one through its control id. Each button click writes its
// own message into the status label made from the same template. The ids in this enum link the
// template rows to the lookups made after BuildDialog, so the two must stay in step. BuildDialog
// must run before FindControl and Attach, because those find controls that BuildDialog created.
enum : int { IDC_START = 1101, IDC_STOP = 1102, IDC_PAUSE = 1103, IDC_RECORD = 1104, IDC_STATUS = 1105 };

// One row per control: id, kind, caption, then x, y, width and height. Start is the default push
// button, and Record is created with CTL_DISABLED.
const tessel::ControlTemplate kControls[] = {
    {IDC_START, tessel::CtlKind::DefPushButton, "Пуск", 10, 10, 60, 30},
    {IDC_STOP, tessel::CtlKind::PushButton, "Стоп", 80, 10, 60, 30},
    {IDC_PAUSE, tessel::CtlKind::PushButton, "Пауза", 150, 10, 60, 30},
    {IDC_RECORD, tessel::CtlKind::PushButton, "Запись", 220, 10, 60, 30, tessel::CTL_DISABLED},
    {IDC_STATUS, tessel::CtlKind::Static, "Нажмите кнопку.", 10, 50, 270, 12},
};
// The dialog is 290 × 70 and uses DLG_CHILD so it can sit inside this page's layout. Its width
// leaves room for the widest row, the status text at x 10 + 270.
const tessel::DialogTemplate kTemplate{1100, "Овальные кнопки", 290, 70, "MS Shell Dlg", 8, tessel::DLG_CHILD,
                                       kControls};

class EllepticalButtonPage : public QWidget {
public:
    explicit EllepticalButtonPage(QWidget* parent) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* dialog = new QWidget(this);
        tessel::BuildDialog(dialog, kTemplate);
        layout->addWidget(dialog);
        layout->addStretch(1);
        // The status label is looked up once and shared by all four click handlers.
        auto* status = tessel::FindControl<QLabel>(dialog, IDC_STATUS);
        // Pairs each button id with the status text its click shows.
        const struct {
            int id;
            const char* said;
        } buttons[] = {
            {IDC_START, "Расчёт запущен."},
            {IDC_STOP, "Расчёт остановлен."},
            {IDC_PAUSE, "Пауза."},
            {IDC_RECORD, "Запись."},
        };
        for (const auto& b : buttons) {
            // Attach is handed the dialog and the id. The result is used straight away, so every
            // id here must name a push button that BuildDialog created.
            CEllepticalButton* button = CEllepticalButton::Attach(dialog, b.id);
            if (b.id == IDC_PAUSE) button->setFlat(true);
            const QString said = QString::fromUtf8(b.said);
            // The text is copied into the lambda. Because status is the context object, the
            // connection is dropped if the label is destroyed.
            connect(button, &QPushButton::clicked, status, [status, said] { status->setText(said); });
        }
    }
};

GalleryPageRegistration s_page({
    QStringLiteral("CEllepticalButton"), QString::fromUtf8("Овальная кнопка"),
    QString::fromUtf8("Кнопки диалога, заменённые овальными: ободок освещён слева сверху и темнеет при нажатии, "
                      "кнопка по умолчанию обведена чёрным, «Пауза» — плоская, «Запись» недоступна. "
                      "Щелчок в углу кнопки, вне овала, её не нажимает."),
    [](QWidget* parent) { return new EllepticalButtonPage(parent); }});

} // namespace
