// The parts of the suite settings that draw or start programs: the suite
// font given to widgets, and CommandExecute. The settings themselves
// (ZentKeyva.cpp, MyKeyva.cpp) need no display.
#include "keyva/ZentKeyva.h"

#include "platform/folders.h"
#include "platform/msgbox.h"

#include <QFile>
#include <QFont>
#include <QProcess>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

namespace {
const char kDefaultFace[] = "MS Sans Serif";
constexpr int kDefaultHeight = 11;
constexpr int kDefaultWeight = 400;
} // namespace

void CZentKeyva::SetZentFont(QWidget* wnd, int recurse)
{
    init();
    if (!font_) {
        FontSpec spec;
        std::string name;
        int height, weight;
        GetZentFontParameters(name, height, weight);
        if (name.empty()) {
            spec.face = kDefaultFace;
        } else {
            // The file's height is a character height in pixels (a negative
            // one a cell height); 0 and out-of-scale weights mean "normal".
            spec.face = name;
            spec.pixelSize = height == 0 ? kDefaultHeight : std::min(std::abs(height), 1000);
            spec.weight = weight <= 0 ? kDefaultWeight : std::clamp(weight, 100, 900);
        }
        font_ = spec;
    }
    if (wnd) ApplyFont(wnd, recurse);
}

void CZentKeyva::ApplyFont(QWidget* wnd, int recurse)
{
    if (recurse) {
        // Only widgets inside wnd: a dialog owned by it is a window of its own.
        const QObjectList children = wnd->children();
        for (QObject* o : children) {
            QWidget* child = qobject_cast<QWidget*>(o);
            if (child && !child->isWindow()) ApplyFont(child, 1);
        }
    }
    QFont font(QString::fromStdString(font_->face));
    font.setPixelSize(font_->pixelSize);
    font.setWeight(static_cast<QFont::Weight>(font_->weight));
    wnd->setFont(font);
}

// ------------------------------------------------------------- CommandExecute

void CommandExecute(const char* program, const char* parameters)
{
    using namespace platform;
    auto info = [](const char* text) {
        MessageBox(QString::fromUtf8(text), AppTitle(), MB_OK | MB_ICONINFORMATION);
    };
    if (!program) {
        info("Не задано имя приложения");
        return;
    }
    // "Tool.cfg" and "Tool.exe" both name the program "Tool". Program names
    // and parameters are file-system text (paths), not ANSI.
    std::string name(program);
    std::size_t dot = name.find('.');
    if (dot != std::string::npos) name.erase(dot);

    std::string folder = ProgramFolder();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.empty()) {
        info("Не удается получить путь к файлу");
        return;
    }

    QProcess process;
    process.setProgram(QFile::decodeName(QByteArray::fromStdString(JoinPath(folder, name))));
    process.setArguments(QProcess::splitCommand(QString::fromLocal8Bit(parameters ? parameters : "")));
    process.setWorkingDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
    if (!process.startDetached()) {
        QString text = QString::fromUtf8("Ошибка") + " - " + process.errorString() + "\n" +
                       QString::fromUtf8("Команда - ") + QFile::decodeName(QByteArray::fromStdString(name));
        MessageBox(text, AppTitle(), MB_OK | MB_ICONSTOP);
    }
}
