#pragma once
// File and folder choosers (QFileDialog) behind functions with a test hook.
// Each returns the chosen path, or an empty text when the user cancelled.
#include <QString>
#include <deque>
#include <mutex>
#include <vector>

class QFileDialog;
class QWidget;

namespace platform {

enum class ChooserKind { OpenFile, SaveFile, Folder };

struct ChooserCall {
    ChooserKind kind;
    QString caption;
    QString start;    // starting folder or file
    QString filter;   // Qt filter text, e.g. "Palettes (*.pal)"
    QString acceptLabel = {};  // SaveFile: the accepting button's text, when not the usual one
};

QString ChooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);
// confirmOverwrite: ask before an existing file is chosen (as Save dialogs do).
// acceptLabel: the text of the accepting button instead of "Сохранить" (a
// target that may exist or be new is "Выбрать"-ed, not saved).
QString ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter,
                       bool confirmOverwrite = false, const QString& acceptLabel = QString());
// The file dialog ChooseSaveFile shows, set up but not run.
void SetUpSaveDialog(QFileDialog& dialog, bool confirmOverwrite, const QString& acceptLabel);
// What every chooser gets: the kinds of its entries in Russian («Папка»,
// «Файл SHP»), which Qt's translations leave in English.
void SetUpRussianDialog(QFileDialog& dialog);
// The kind of a file as the choosers' "Тип" column names it.
QString RussianFileType(const QString& path);
QString ChooseFolder(QWidget* parent, const QString& caption, const QString& start);

// While alive, every chooser is recorded and answered from the script; an
// exhausted script answers "" (cancel).
class ScriptedChoosers {
public:
    explicit ScriptedChoosers(std::vector<QString> answers = {});
    ~ScriptedChoosers();
    ScriptedChoosers(const ScriptedChoosers&) = delete;
    ScriptedChoosers& operator=(const ScriptedChoosers&) = delete;

    void push(const QString& answer);
    std::vector<ChooserCall> calls() const;
    QString answer(const ChooserCall& call);

private:
    mutable std::mutex mutex_;
    std::deque<QString> answers_;
    std::vector<ChooserCall> calls_;
    ScriptedChoosers* previous_;
};

} // namespace platform
