// zent-host-example: a host program of the Zent10 libraries. Its window
// opens the symbol browser «МОКС» and lists every pick the browser sends
// it (the WM_MOX_DATA message) in a smart list, and opens the character
// picker, whose choice joins the list too.
//
//   zent-host-example [LIBRARY.gly]
//   zent-host-example --pick-test [LIBRARY.gly]
//       opens «МОКС» over the library, picks the first sign that has a pick
//       menu through that menu, as a user does with the right button, then
//       picks a character; exits 0 once both have reached the window, 1
//       otherwise.
//
// Without LIBRARY the first library in the installed suite's symbols/
// folder is opened.
#include <keyva/ZentKeyva.h>
#include <moxlib/CGLYCatalog.h>
#include <moxlib/CMoxDlg.h>
#include <moxlib/CTreeGLY.h>
#include <moxlib/MoxData.h>
#include <tessel/controls/SymbolDlg.h>
#include <tessel/lists/SmartList.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace {

QString DefaultLibrary()
{
    const QDir dir(QStringLiteral(ZENT10_SUITE_DIR "/symbols"));
    const QStringList found = dir.entryList({QStringLiteral("*.gly")}, QDir::Files, QDir::Name);
    return found.isEmpty() ? QString() : dir.filePath(found.first());
}

QString KindName(int kind)
{
    switch (kind) {
    case MOX_PICK_CODE: return QStringLiteral("B_CODE");
    case MOX_PICK_TEXT: return QStringLiteral("Текст");
    case MOX_PICK_ALL: return QStringLiteral("Все данные");
    case MOX_PICK_BY_CODE: return QStringLiteral("Знак по B_CODE");
    default: return QString::number(kind);
    }
}

class HostWindow : public QWidget {
public:
    explicit HostWindow(QString library) : library_(std::move(library))
    {
        setWindowTitle(QStringLiteral("Пример программы с библиотеками Zent10"));
        auto* layout = new QVBoxLayout(this);
        auto* buttons = new QHBoxLayout;
        auto* browse = new QPushButton(QStringLiteral("Открыть «МОКС»"), this);
        auto* character = new QPushButton(QStringLiteral("Выбрать символ…"), this);
        connect(browse, &QPushButton::clicked, this, [this] { OpenBrowser(); });
        connect(character, &QPushButton::clicked, this, [this] { PickCharacter(); });
        buttons->addWidget(browse);
        buttons->addWidget(character);
        buttons->addStretch(1);
        layout->addLayout(buttons);

        picks_ = new GUICSmartList(this);
        picks_->InsertColumn(0, QStringLiteral("Что выбрано"), tessel::LVCFMT_LEFT, 140);
        picks_->InsertColumn(1, QStringLiteral("Код"), tessel::LVCFMT_RIGHT, 80, -1, tessel::COLUMN_NUMBER);
        picks_->InsertColumn(2, QStringLiteral("Текст"), tessel::LVCFMT_LEFT, 320);
        layout->addWidget(picks_, 1);
        resize(600, 400);
        // The suite's dialog font, from the suite settings.
        __GetKeyvaObj()->SetZentFont(this, 1);
    }
    ~HostWindow() override { delete browser_; }

    CMoxDlg* Browser() const { return browser_; }
    GUICSmartList* Picks() const { return picks_; }

    void OpenBrowser()
    {
        if (!browser_) browser_ = new CMoxDlg;
        if (!browser_->IsOpen()) {
            browser_->Create(this);
            if (!library_.isEmpty()) browser_->OpenLibrary(library_);
        }
        browser_->show();
        browser_->raise();
    }

    // The character picker; true when the user chose a character.
    bool PickCharacter()
    {
        CSymbolDlg dialog(this);
        platform::LogFont font;
        font.lfHeight = -16;
        font.lfCharSet = platform::RUSSIAN_CHARSET;
        font.SetFaceName(QStringLiteral("DejaVu Sans"));
        char16_t ch = u'Ж';
        if (!dialog.GetChar(font, ch)) return false;
        AddRow(QStringLiteral("Символ"), ch,
               QString(QChar(ch)) + QStringLiteral(" — шрифт ") + font.FaceName());
        return true;
    }

protected:
    bool event(QEvent* e) override
    {
        // A pick of «МОКС»: the record stays valid until the next pick.
        if (e->type() == WM_MOX_DATA) {
            if (const MOX_MESSAGE_DATA* r = static_cast<MoxDataEvent*>(e)->Record())
                AddRow(KindName(r->kind), r->code, r->text);
            return true;
        }
        return QWidget::event(e);
    }

private:
    void AddRow(const QString& what, int code, const QString& text)
    {
        const int row = picks_->InsertItem(picks_->GetItemCount(), what);
        picks_->SetItemText(row, 1, QString::number(code));
        picks_->SetItemText(row, 2, text);
        picks_->EnsureVisible(row);
    }

    QString library_;
    CMoxDlg* browser_ = nullptr;
    GUICSmartList* picks_ = nullptr;
};

// The first sign, depth first, whose right click offers a pick menu (a sign
// of type 9); groups open as they are passed.
QTreeWidgetItem* FirstSignWithMenu(CTreeGLY* tree, QTreeWidgetItem* item)
{
    const int index = CTreeGLY::ItemIndex(item);
    if (index >= 0 && tree->Catalog()->GetItemType(index) == 9) return item;
    tree->expandItem(item);
    for (int i = 0; i < item->childCount(); ++i)
        if (QTreeWidgetItem* found = FirstSignWithMenu(tree, item->child(i))) return found;
    return nullptr;
}

// The pick a user makes with the right button and "Текст"; false when the
// library has no such sign.
bool PickFirstSign(CMoxDlg* browser)
{
    CTreeGLY* tree = browser->Tree();
    if (!tree || !tree->Catalog()) return false;
    QTreeWidgetItem* sign = nullptr;
    for (int i = 0; !sign && i < tree->topLevelItemCount(); ++i)
        sign = FirstSignWithMenu(tree, tree->topLevelItem(i));
    if (!sign) return false;
    // A right click on the sign opens its pick menu.
    tree->scrollToItem(sign);
    const QPointF at = tree->visualItemRect(sign).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, tree->viewport()->mapToGlobal(at), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMenu* menu = tree->LastMenu();
    if (!menu) return false;
    for (QAction* action : menu->actions()) {
        if (action->data().toInt() == CTreeGLY::ID_PICK_TEXT) {
            action->trigger();
            menu->hide();
            return true;
        }
    }
    return false;
}

// Runs `step` once `ready` holds, looking every 20 ms.
void WhenReady(QObject* context, std::function<bool()> ready, std::function<void()> step)
{
    if (ready()) {
        step();
        return;
    }
    QTimer::singleShot(20, context, [context, ready, step] { WhenReady(context, ready, step); });
}

int RunPickTest(QApplication& app, HostWindow& window)
{
    QTimer::singleShot(0, &window, [&] {
        window.OpenBrowser();
        if (!PickFirstSign(window.Browser())) {
            std::fprintf(stderr, "pick test: no sign with a pick menu in the library\n");
            app.exit(1);
            return;
        }
        // The pick travels as posted messages: browser, then this window.
        WhenReady(&window, [&] { return window.Picks()->GetItemCount() > 0; }, [&] {
            std::printf("pick: %s | %s | %s\n", qPrintable(window.Picks()->GetItemText(0, 0)),
                        qPrintable(window.Picks()->GetItemText(0, 1)),
                        qPrintable(window.Picks()->GetItemText(0, 2)));
            // The picker answers as after a click on a cell and a double click.
            QTimer::singleShot(0, &window, [] {
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* picker = qobject_cast<CSymbolDlg*>(w); picker && picker->isVisible()) {
                        picker->CharGrid()->SelectCode(0xC6);
                        QCoreApplication::postEvent(picker, new CharSelEvent(WM_DBLSEL));
                    }
                }
            });
            if (!window.PickCharacter() || window.Picks()->GetItemCount() != 2) {
                std::fprintf(stderr, "pick test: the character picker gave nothing\n");
                app.exit(1);
                return;
            }
            std::printf("character: %s\n", qPrintable(window.Picks()->GetItemText(1, 2)));
            app.exit(0);
        });
    });
    // Nothing waits for ever.
    QTimer::singleShot(60000, &app, [&] {
        std::fprintf(stderr, "pick test: no pick reached the window within a minute\n");
        app.exit(1);
    });
    return app.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool pickTest = args.removeAll(QStringLiteral("--pick-test")) > 0;
    const QString library = args.isEmpty() ? DefaultLibrary() : args.first();

    HostWindow window(library);
    window.show();
    if (pickTest) return RunPickTest(app, window);
    return app.exec();
}
