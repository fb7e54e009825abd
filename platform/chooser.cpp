/*
 * Shows Qt's own file dialogs for opening a file, saving one or picking a folder, with the kinds
 * of entries named in Russian. While a ScriptedChoosers object exists, it answers from its script
 * instead. The three Choose functions pack their arguments into a ChooserCall for Ask, which reads
 * the global hook under g_hookMutex. With a hook set, Ask returns hook->answer. Without one, it
 * builds the dialog, runs it on the UI thread and waits for it. Scripts nest: each constructor
 * saves the previous hook and each destructor restores it, so they must end in the reverse order
 * of their creation.
 */
#include "chooser.h"
#include "uithread.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

namespace platform {
namespace {
// Guards only g_hook; each script's queue and record have a mutex of their own.
std::mutex g_hookMutex;
ScriptedChoosers* g_hook = nullptr;

// Qt's icons with Russian names of the kinds (its own names are English:
// the translations lack them).
class RussianIconProvider : public QFileIconProvider {
public:
    QString type(const QFileInfo& info) const override { return RussianFileType(info.filePath()); }
};

RussianIconProvider& IconProvider()
{
    // One provider shared by every dialog; it is static so that the pointer each dialog keeps
    // outlives that dialog.
    static RussianIconProvider provider;
    return provider;
}

} // namespace

QString RussianFileType(const QString& path)
{
    const QFileInfo info(path);
    if (info.isRoot()) return QStringLiteral("Диск");
    if (info.isDir()) return QStringLiteral("Папка");
    // A link whose target is missing: exists() follows the link and is false.
    if (info.isSymLink() && !info.exists()) return QStringLiteral("Ссылка");
    const QString suffix = info.suffix();
    // For example, "roads.shp" gives "Файл SHP", and a name without a suffix gives "Файл".
    return suffix.isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + suffix.toUpper();
}

void SetUpRussianDialog(QFileDialog& dialog)
{
    // Qt's own dialog (the desktop's may not speak Russian), with Russian kinds.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&IconProvider());
}

void SetUpSaveDialog(QFileDialog& dialog, bool confirmOverwrite, const QString& acceptLabel)
{
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!confirmOverwrite) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!acceptLabel.isEmpty()) {
        // Qt's own dialog, so that the button says what it does.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    }
}

namespace {

QString Ask(const ChooserCall& call, QWidget* parent, bool confirmOverwrite)
{
    ScriptedChoosers* hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    // The hook is read under the lock but answered after the lock is released. A scripted answer
    // never touches Qt or the UI thread.
    if (hook) return hook->answer(call);
    QString result;
    // The lambda captures call and result by reference, which holds because this call blocks until
    // the lambda has returned.
    RunOnUiThreadBlocking([&] {
        QFileDialog dialog(parent, call.caption, call.start, call.filter);
        SetUpRussianDialog(dialog);
        switch (call.kind) {
        case ChooserKind::OpenFile:
            dialog.setFileMode(QFileDialog::ExistingFile);
            break;
        case ChooserKind::SaveFile:
            SetUpSaveDialog(dialog, confirmOverwrite, call.acceptLabel);
            break;
        case ChooserKind::Folder:
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            break;
        }
        // A cancelled dialog, or one with no selection, leaves result empty.
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            result = dialog.selectedFiles().constFirst();
    });
    return result;
}
} // namespace

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter)
{
    return Ask({ChooserKind::OpenFile, caption, start, filter}, parent, false);
}

QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       bool confirmOverwrite, const QString& acceptLabel)
{
    return Ask({ChooserKind::SaveFile, caption, start, filter, acceptLabel}, parent, confirmOverwrite);
}

QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start)
{
    return Ask({ChooserKind::Folder, caption, start, QString()}, parent, false);
}

ScriptedChoosers::ScriptedChoosers(std::vector<QString> answers) : answers_(answers.begin(), answers.end())
{
    std::lock_guard lock(g_hookMutex);
    previous_ = g_hook;
    g_hook = this;
}

ScriptedChoosers::~ScriptedChoosers()
{
    std::lock_guard lock(g_hookMutex);
    g_hook = previous_;
}

void ScriptedChoosers::push(const QString& answer)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<ChooserCall> ScriptedChoosers::calls() const
{
    std::lock_guard lock(mutex_);
    return calls_;
}

QString ScriptedChoosers::answer(const ChooserCall& call)
{
    std::lock_guard lock(mutex_);
    calls_.push_back(call);
    // The call is recorded even when the script is exhausted; the empty answer then reads as a
    // cancel.
    if (answers_.empty()) return QString();
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace platform
