#pragma once
// A private world for one frame test: program folder, profile, settings
// file, named objects and the current directory all in a temporary folder.
#include "HelpApp/HelpApp.h"
#include "keyva/ZentKeyva.h"
#include "platform/folders.h"
#include "platform/profile.h"

#include "temp_dir.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

class HelpEnv {
public:
    HelpEnv()
    {
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(dir.path());
        platform::SetProgramFolderForTesting(dir.folder());
        platform::SetProfilePathForTesting(QString::fromStdString(dir.file("profile.ini")));
        ResetKeyvaForTesting();
        ::setenv("XDG_RUNTIME_DIR", dir.folder().c_str(), 1);
        ::setenv("ZENT_TRACE", "0", 1);
    }
    ~HelpEnv()
    {
        QCoreApplication::removePostedEvents(nullptr);
        ResetKeyvaForTesting();
        platform::SetProgramFolderForTesting("");
        platform::SetProfilePathForTesting(QString());
        ::setenv("ZENT_TRACE", "0", 1);
        std::filesystem::current_path(oldCwd_);
    }
    QString Folder() const { return QString::fromStdString(dir.folder()); }
    // The one log file the test produced ("" when there is none).
    std::string Log() const
    {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".log") return dir.read(e.path().filename().string());
        return {};
    }

    zent_test::TempDir dir;

private:
    std::filesystem::path oldCwd_;
};

// The frame with its outside effects made visible.
class TestApp : public ZentHelpApp {
public:
    explicit TestApp(bool help = true) : ZentHelpApp(help) {}
    bool shift = false;
    bool initResult = true;
    QStringList started;  // "program|folder" of every shell start
    std::function<void(TestApp&)> afterInit;
    bool InitInstance() override
    {
        ZentHelpApp::InitInstance();
        if (afterInit) afterInit(*this);
        return initResult;
    }

protected:
    bool ShiftKeyDown() const override { return shift; }
    bool StartShell(const QString& program, const QString& folder) override
    {
        started << program + "|" + folder;
        return true;
    }
};
