/*
 * Shows message boxes described by the old button, icon and default-button flags through
 * QMessageBox, or hands them to a scripted responder for tests. MessageBox first reads the
 * installed responder under a global mutex; unless that responder takes the call for real, it
 * records and answers it. Without a QApplication, the text goes to standard error and
 * DefaultAnswer is returned. Otherwise ShowQt runs on the UI thread through RunOnUiThreadBlocking,
 * and the pressed Qt button is mapped back to an ID constant. Responders form a chain through
 * previous_: each constructor installs itself and each destructor reinstates the one before.
 */
#include "msgbox.h"
#include "uithread.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <cstdio>

namespace platform {
namespace {
// Guards only g_hook; each responder locks its own script and record with its own mutex.
std::mutex g_hookMutex;
ScriptedMessageBoxes* g_hook = nullptr;

// The answer given when no button maps: Cancel, No or Abort where the set has one, otherwise OK.
// For example, MB_YESNO gives IDNO.
int DefaultAnswer(unsigned type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return IDCANCEL;
    case MB_YESNO: return IDNO;
    case MB_YESNOCANCEL: return IDCANCEL;
    case MB_RETRYCANCEL: return IDCANCEL;
    case MB_ABORTRETRYIGNORE: return IDABORT;
    default: return IDOK;
    }
}

int ShowQt(const QString& text, const QString& caption, unsigned type, QWidget* parent)
{
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    switch (type & MB_ICONMASK) {
    case MB_ICONSTOP: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
    }
    // Pairs each Qt button with the ID returned for it; the list order is also the position that
    // the default-button bits select.
    struct B { QMessageBox::StandardButton b; int id; };
    std::vector<B> buttons;
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}}; break;
    case MB_ABORTRETRYIGNORE:
        buttons = {{QMessageBox::Abort, IDABORT}, {QMessageBox::Retry, IDRETRY}, {QMessageBox::Ignore, IDIGNORE}};
        break;
    case MB_YESNOCANCEL:
        buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
        break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    case MB_RETRYCANCEL: buttons = {{QMessageBox::Retry, IDRETRY}, {QMessageBox::Cancel, IDCANCEL}}; break;
    default: buttons = {{QMessageBox::Ok, IDOK}}; break;
    }
    QMessageBox::StandardButtons set;
    for (const B& b : buttons) set |= b.b;
    box.setStandardButtons(set);
    // Russian captions on the buttons, as the rest of the interface speaks.
    auto name = [&](QMessageBox::StandardButton b, const char* t) {
        if (QAbstractButton* btn = box.button(b)) btn->setText(QString::fromUtf8(t));
    };
    name(QMessageBox::Yes, "Да");
    name(QMessageBox::No, "Нет");
    name(QMessageBox::Cancel, "Отмена");
    name(QMessageBox::Ok, "OK");
    name(QMessageBox::Abort, "Прервать");
    name(QMessageBox::Retry, "Повтор");
    name(QMessageBox::Ignore, "Пропустить");
    // Bits 8 to 11 choose the default button by position: MB_DEFBUTTON2 (0x100) gives index 1, so
    // a Yes/No box defaults to No. An index past the end of the set falls back to the first
    // button.
    const std::size_t def = (type & MB_DEFMASK) >> 8;
    box.setDefaultButton(buttons[def < buttons.size() ? def : 0].b);
    // exec returns the pressed standard button, which is looked up in the list; a result that
    // matches no entry yields the type's DefaultAnswer.
    int r = box.exec();
    for (const B& b : buttons)
        if (r == b.b) return b.id;
    return DefaultAnswer(type);
}
} // namespace

QString AppTitle()
{
    QString t = QCoreApplication::applicationName();
    return t.isEmpty() ? QStringLiteral("Zent10") : t;
}

int MessageBox(const QString& text, const QString& caption, unsigned type, QWidget* parent)
{
    // The pointer is copied under the lock and used after the lock is released, so the responder
    // must outlive any call already in progress.
    ScriptedMessageBoxes* hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    MessageBoxCall call{text, caption, type};
    // A responder that takes the call for real has already recorded it, so the box then goes on to
    // be shown normally.
    if (hook && !hook->takesForReal(call)) return hook->answer(call);

    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows in this process: say it on standard error.
        std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(), text.toLocal8Bit().constData());
        return DefaultAnswer(type);
    }
    // result is captured by reference and assigned on the UI thread; the blocking call returns
    // only after the UI thread has answered.
    int result = DefaultAnswer(type);
    RunOnUiThreadBlocking([&] { result = ShowQt(text, caption, type, parent); });
    return result;
}

// The answers are copied into a deque so that answer() can pop them from the front in script
// order.
ScriptedMessageBoxes::ScriptedMessageBoxes(std::vector<int> answers, int fallback)
    : answers_(answers.begin(), answers.end()), fallback_(fallback)
{
    std::lock_guard lock(g_hookMutex);
    previous_ = g_hook;
    // The newest responder answers every box until it is destroyed.
    g_hook = this;
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    std::lock_guard lock(g_hookMutex);
    // Reinstates the previously installed responder, so responders must be destroyed in the
    // reverse order of their construction.
    g_hook = previous_;
}

void ScriptedMessageBoxes::push(int answer)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<MessageBoxCall> ScriptedMessageBoxes::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

std::size_t ScriptedMessageBoxes::count() const
{
    std::lock_guard lock(mutex_);
    return calls_.size();
}

MessageBoxCall ScriptedMessageBoxes::last() const
{
    std::lock_guard lock(mutex_);
    // With nothing recorded, returns an empty call whose type is 0.
    return calls_.empty() ? MessageBoxCall{} : calls_.back();
}

void ScriptedMessageBoxes::clear()
{
    std::lock_guard lock(mutex_);
    calls_.clear();
}

void ScriptedMessageBoxes::onBox(std::function<void(const MessageBoxCall&)> f)
{
    std::lock_guard lock(mutex_);
    onBox_ = std::move(f);
}

void ScriptedMessageBoxes::showForReal(std::function<bool(const MessageBoxCall&)> f)
{
    std::lock_guard lock(mutex_);
    forReal_ = std::move(f);
}

bool ScriptedMessageBoxes::takesForReal(const MessageBoxCall& call)
{
    std::lock_guard lock(mutex_);
    // With no predicate, or when it returns false, nothing is recorded here and answer() records
    // the call instead, so each box is recorded exactly once.
    if (!forReal_ || !forReal_(call)) return false;
    calls_.push_back(call);
    return true;
}

int ScriptedMessageBoxes::answer(const MessageBoxCall& call)
{
    int a;
    std::function<void(const MessageBoxCall&)> cb;
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(call);
        if (!answers_.empty()) {
            a = answers_.front();
            answers_.pop_front();
        } else {
            a = fallback_;
        }
        // The callback is copied so it runs after the lock is released and can call push, calls or
        // count without deadlock. With script {IDYES} and fallback IDOK, the first box answers
        // IDYES and every later box IDOK.
        cb = onBox_;
    }
    if (cb) cb(call);
    return a;
}

} // namespace platform
