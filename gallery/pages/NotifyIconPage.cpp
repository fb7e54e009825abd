// Gallery page: CNotifyIconEx puts a converter's icon into the desktop's
// notification area; the page is the icon's window and lists what the
// mouse does to the icon.
#include "gallery/GalleryPage.h"
#include "platform/notifyshell.h"
#include "platform/uiresources.h"
#include "tessel/controls/NotifyIcon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTime>
#include <QVBoxLayout>

#include <memory>

namespace {

// Puts a converter icon into the desktop notification area through CNotifyIconEx, with this page
// as the icon's window. The constructor registers two painted globe icons and a tray menu under
// one module name, and the icon later loads them by resource id. Put creates the icon and installs
// a handler for each mouse event. Swap switches between the idle and busy globes, and the tip
// button passes the edited text to the icon. Every action goes through Note, which logs a
// timestamped line and calls Refresh so the status label follows the icon's state.
const char* const kModule = "tessel-gallery";
// The resource ids are the keys for the icons and menu registered in the constructor. kIconId is
// the icon's id within this page's window.
constexpr unsigned IDI_IDLE = 1301, IDI_BUSY = 1302, IDR_TRAYMENU = 1303, kIconId = 1;

// A small globe: the converter at rest (green) or busy (orange).
QIcon Globe(const QColor& land)
{
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(40, 110, 200));
    g.setPen(QPen(QColor(20, 50, 110), 1.5));
    // Draws the blue globe body inside the 32 × 32 pixmap with a 2 px margin.
    g.drawEllipse(QRectF(2, 2, 28, 28));
    g.setBrush(land);
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(8, 7, 11, 9));
    g.drawEllipse(QRectF(15, 17, 9, 8));
    g.setPen(QPen(QColor(255, 255, 255, 140), 1));
    g.setBrush(Qt::NoBrush);
    // A narrow ellipse and a horizontal line, in semi-transparent white, draw a meridian and the
    // equator over the land.
    g.drawEllipse(QRectF(9, 2, 14, 28));
    g.drawLine(QPointF(2, 16), QPointF(30, 16));
    return QIcon(p);
}

class NotifyIconPage : public QWidget {
public:
    explicit NotifyIconPage(QWidget* parent) : QWidget(parent)
    {
        // The icons must be registered before Put, because CNotifyIconEx looks them up by module
        // and id.
        platform::RegisterIcon(kModule, platform::ResName(IDI_IDLE), Globe(QColor(60, 170, 60)));
        platform::RegisterIcon(kModule, platform::ResName(IDI_BUSY), Globe(QColor(240, 150, 30)));
        // The menu factory returns a bar whose first submenu is the tray popup. The order of its
        // entries (open, swap, separator, remove) fixes the action indices used in onContextMenu.
        platform::RegisterMenu(kModule, platform::ResName(IDR_TRAYMENU), [] {
            auto* bar = new QMenu;
            QMenu* popup = bar->addMenu(QString::fromUtf8("Значок"));
            popup->addAction(QString::fromUtf8("Открыть окно"));
            popup->addAction(QString::fromUtf8("Сменить значок"));
            popup->addSeparator();
            popup->addAction(QString::fromUtf8("Убрать значок"));
            return bar;
        });

        auto* layout = new QVBoxLayout(this);
        available_ = new QLabel(this);
        layout->addWidget(available_);
        auto* row = new QHBoxLayout;
        auto* add = new QPushButton(QString::fromUtf8("Поставить значок"), this);
        auto* remove = new QPushButton(QString::fromUtf8("Убрать значок"), this);
        auto* swap = new QPushButton(QString::fromUtf8("Сменить значок"), this);
        add->setObjectName(QStringLiteral("add"));
        remove->setObjectName(QStringLiteral("remove"));
        swap->setObjectName(QStringLiteral("swap"));
        row->addWidget(add);
        row->addWidget(remove);
        row->addWidget(swap);
        row->addStretch(1);
        layout->addLayout(row);
        auto* tipRow = new QHBoxLayout;
        tip_ = new QLineEdit(QString::fromUtf8("Zent6ToShape — конвертер ЗЕНТ 6 в шейп-файлы"), this);
        // Limits the tip to 255 characters, the length the page description gives for the
        // notification area tip.
        tip_->setMaxLength(255);
        auto* setTip = new QPushButton(QString::fromUtf8("Задать подсказку"), this);
        tipRow->addWidget(new QLabel(QString::fromUtf8("Подсказка:"), this));
        tipRow->addWidget(tip_, 1);
        tipRow->addWidget(setTip);
        layout->addLayout(tipRow);
        log_ = new QListWidget(this);
        log_->setObjectName(QStringLiteral("log"));
        layout->addWidget(log_, 1);

        connect(add, &QPushButton::clicked, this, [this] { Put(); });
        connect(remove, &QPushButton::clicked, this, [this] {
            // Remove's result tells whether an icon was actually shown. Without an icon object the
            // click does nothing.
            if (icon_) Note(icon_->Remove() ? "Значок убран." : "Значка не было.");
        });
        connect(swap, &QPushButton::clicked, this, [this] { Swap(); });
        connect(setTip, &QPushButton::clicked, this, [this] {
            // Does nothing until Put has created an icon.
            if (!icon_) return;
            Note(icon_->SetTip(tip_->text()) ? "Подсказка задана." : "Область уведомлений не приняла подсказку.");
        });
        Refresh();
    }

private:
    // Converts a UTF-8 literal and forwards it, so callers can pass the Russian messages directly.
    void Note(const char* text) { Note(QString::fromUtf8(text)); }
    void Note(const QString& text)
    {
        log_->addItem(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + text);
        log_->scrollToBottom();
        // Refreshing after each log line keeps the status label in step with every change the log
        // records.
        Refresh();
    }

    void Refresh()
    {
        // Asks the current notify-icon shell whether a notification area exists, and reports
        // "placed" only if an icon object exists and IsAdded is true.
        const bool there = platform::CurrentNotifyIconShell().IsAvailable();
        available_->setText(there ? QString::fromUtf8("Область уведомлений есть; значок %1.")
                                        .arg(icon_ && icon_->IsAdded() ? QString::fromUtf8("стоит")
                                                                       : QString::fromUtf8("не стоит"))
                                  : QString::fromUtf8("Область уведомлений недоступна: значок не может быть показан."));
    }

    void Put()
    {
        // Does nothing while an icon is shown. Otherwise a previous icon object, removed or never
        // added, is replaced.
        if (icon_ && icon_->IsAdded()) return;
        // The new icon takes the current tip text and starts with the idle globe, which is why
        // busy_ is reset on the next line.
        icon_ = std::make_unique<CNotifyIconEx>(this, kIconId, kModule, IDI_IDLE, tip_->text(), IDR_TRAYMENU);
        busy_ = false;
        icon_->InstallDispatcher();
        // Makes a handler that logs a fixed message. The captured pointer refers to a string
        // literal, so it stays valid for the life of the program.
        auto note = [this](const char* what) { return [this, what](QWidget*, unsigned) { Note(what); }; };
        icon_->onLButtonDown = note("Левая кнопка нажата.");
        icon_->onLButtonUp = note("Левая кнопка отпущена.");
        icon_->onLButtonDblClk = [this](QWidget* w, unsigned) {
            Note("Двойной щелчок: окно выходит вперёд.");
            // showNormal brings the window back from a minimized state before it is raised and
            // activated.
            w->window()->showNormal();
            w->window()->raise();
            w->window()->activateWindow();
        };
        icon_->onRButtonDown = note("Правая кнопка нажата.");
        icon_->onRButtonDblClk = note("Двойной щелчок правой кнопкой.");
        icon_->onMouseMove = note("Мышь над значком.");
        // Takes the popup at index *sub from the menu it is given. Returning false means the
        // handler did not deal with the menu.
        icon_->onContextMenu = [this](QWidget*, unsigned, QMenu** menu, unsigned*, int* sub) {
            QMenu* popup = platform::GetSubMenu(*menu, *sub);
            if (!popup) return false;
            const QList<QAction*> actions = popup->actions();
            // Indices 0, 1 and 3 match the entries in the registered menu; index 2 is the
            // separator.
            connect(actions[0], &QAction::triggered, this, [this] {
                window()->showNormal();
                window()->raise();
            });
            connect(actions[1], &QAction::triggered, this, [this] { Swap(); });
            connect(actions[3], &QAction::triggered, this, [this] { icon_->Remove(); Note("Значок убран из меню."); });
            Note("Меню значка.");
            return true;
        };
        // An icon can be created without being added when there is no notification area, so the
        // result is reported either way.
        Note(icon_->IsAdded() ? "Значок поставлен." : "Значок не поставлен: области уведомлений нет.");
    }

    void Swap()
    {
        if (!icon_) return;
        // Toggles the state, then shows the matching globe. From idle, the first Swap sets busy_
        // to true and loads IDI_BUSY.
        busy_ = !busy_;
        const bool ok = icon_->Modify(kModule, busy_ ? IDI_BUSY : IDI_IDLE);
        Note(ok ? (busy_ ? "Значок: идёт расчёт." : "Значок: покой.") : "Значок не сменился.");
    }

    // The page owns the icon, so destroying the page destroys the icon as well.
    std::unique_ptr<CNotifyIconEx> icon_;
    bool busy_ = false;
    QLabel* available_;
    QLineEdit* tip_;
    QListWidget* log_;
};

GalleryPageRegistration s_page({
    QStringLiteral("CNotifyIcon"), QString::fromUtf8("Значок в области уведомлений"),
    QString::fromUtf8("Значок конвертера в области уведомлений (CNotifyIconEx): подсказка до 255 знаков, меню по "
                      "правой кнопке, смена значка; все действия мыши над значком записываются ниже. "
                      "Когда панель перезапускается, значок возвращается сам."),
    [](QWidget* parent) { return new NotifyIconPage(parent); }});

} // namespace
