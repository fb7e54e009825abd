#include "chooser.h"
#include "uithread.h"

#include <QFileDialog>

namespace platform {
namespace {
std::mutex g_hookMutex;
ScriptedChoosers* g_hook = nullptr;

} // namespace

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
    if (hook) return hook->answer(call);
    QString result;
    RunOnUiThreadBlocking([&] {
        switch (call.kind) {
        case ChooserKind::OpenFile:
            result = QFileDialog::getOpenFileName(parent, call.caption, call.start, call.filter);
            break;
        case ChooserKind::SaveFile: {
            QFileDialog dialog(parent, call.caption, call.start, call.filter);
            SetUpSaveDialog(dialog, confirmOverwrite, call.acceptLabel);
            if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
                result = dialog.selectedFiles().constFirst();
            break;
        }
        case ChooserKind::Folder:
            result = QFileDialog::getExistingDirectory(parent, call.caption, call.start);
            break;
        }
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
    if (answers_.empty()) return QString();
    QString a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace platform
