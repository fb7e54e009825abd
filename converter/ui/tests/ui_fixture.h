#pragma once
// Shared set-up of the window tests: a program folder and profile of their
// own, the dialog shown on the offscreen platform, small database fixtures
// and shapefiles written with shapelib.
#include "converter/core/palette.h"
#include "converter/core/sampledb.h"
#include "converter/ui/Templates.h"
#include "converter/ui/Zent6ToShapeDlg.h"
#include "keyva/ZentKeyva.h"
#include "platform/chooser.h"
#include "platform/folders.h"
#include "platform/msgbox.h"
#include "platform/profile.h"
#include "temp_dir.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include <gtest/gtest.h>
#include <shapefil.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zent6_ui_test {

// Pumps the event loop until pred() holds or the time is up.
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline QString Q(const std::string& path) { return QString::fromStdString(path); }

// A shapefile of the given type with one shape, and a table with one field.
inline void WriteShapefile(const std::string& pathWithoutExtension, int shpType)
{
    SHPHandle shp = SHPCreate(pathWithoutExtension.c_str(), shpType);
    ASSERT_NE(shp, nullptr);
    double xs[] = {0, 10, 10, 0, 0};
    double ys[] = {0, 0, 10, 10, 0};
    const int n = shpType == SHPT_POINT ? 1 : 5;
    SHPObject* obj = SHPCreateSimpleObject(shpType, n, xs, ys, nullptr);
    SHPWriteObject(shp, -1, obj);
    SHPDestroyObject(obj);
    SHPClose(shp);
    DBFHandle dbf = DBFCreate(pathWithoutExtension.c_str());
    ASSERT_NE(dbf, nullptr);
    DBFAddField(dbf, "N", FTInteger, 6, 0);
    DBFWriteIntegerAttribute(dbf, 0, 0, 1);
    DBFClose(dbf);
}

inline int ShapeCount(const std::string& shpPath)
{
    SHPHandle shp = SHPOpen(shpPath.c_str(), "rb");
    if (!shp) return -1;
    int count = 0, type = 0;
    SHPGetInfo(shp, &count, &type, nullptr, nullptr);
    SHPClose(shp);
    return count;
}

inline int RowCount(const std::string& dbfPath)
{
    DBFHandle dbf = DBFOpen(dbfPath.c_str(), "rb");
    if (!dbf) return -1;
    const int count = DBFGetRecordCount(dbf);
    DBFClose(dbf);
    return count;
}

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SetProfilePathForTesting(Q(home.file("profile.ini")));
        platform::SetProgramFolderForTesting(home.folder());
        ResetKeyvaForTesting();
        dlg = std::make_unique<CZent6ToShapeDlg>();
        // Accept the field dialog with the default fields when nothing is
        // chosen yet.
        dlg->SetFieldsDialogRunner([this](COutFieldArray* sources, COutFieldArray* chosen, const QString& title,
                                          QWidget*) {
            fieldDialogTitles.push_back(title);
            if (chosen->GetSize() == 0) chosen->Copy(sources[1]);
            return fieldDialogAnswer;
        });
        dlg->show();
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        dlg.reset();
        ResetKeyvaForTesting();
        platform::SetProgramFolderForTesting("");
        platform::SetProfilePathForTesting(QString());
    }

    template <class T = QWidget>
    T* Item(int id) const
    {
        return dlg->Control<T>(id);
    }
    QString Text(int id) const { return dlg->GetDlgItemText(id); }
    void Click(int id) { Item<QPushButton>(id)->click(); }

    // Chooses the database folder through button 1003.
    void ChooseDatabase(const std::string& folder)
    {
        platform::ScriptedChoosers choosers({Q(folder)});
        dlg->OnFolderSelect();
    }
    void ChoosePoints(const std::string& path)
    {
        platform::ScriptedChoosers choosers({Q(path)});
        Click(zent6::IDC_POINT_SELECT);
    }
    void ChooseLines(const std::string& path)
    {
        platform::ScriptedChoosers choosers({Q(path)});
        Click(zent6::IDC_LINE_SELECT);
    }

    // The project's sample database in a folder of its own.
    std::string SampleDatabase(const zent6::SampleOptions& options = {})
    {
        const std::string folder = data.folder() + "db/";
        std::string error;
        EXPECT_TRUE(zent6::WriteSampleDatabase(folder, options, nullptr, &error)) << error;
        return folder;
    }

    zent_test::TempDir home;  // program folder and profile
    zent_test::TempDir data;  // databases and shapefiles
    std::unique_ptr<CZent6ToShapeDlg> dlg;
    std::vector<QString> fieldDialogTitles;
    int fieldDialogAnswer = 1;
};

// A window with the default palette in its program folder and an empty
// folder `out` for the shapefiles of its runs.
class ConversionTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        home.write("Zent6.pal", zent6::DefaultPaletteBytes());
        std::filesystem::create_directories(data.path() / "out");
        out = data.folder() + "out/";
    }
    // One run of the chosen database into new point and line targets
    // out/<name>_p.shp and out/<name>_l.shp, with the default fields.
    void RunInto(const std::string& name)
    {
        ChoosePoints(out + name + "_p.shp");
        ChooseLines(out + name + "_l.shp");
        Click(zent6::IDC_CHANGE_FIELDS);
        Click(zent6::IDC_EXECUTE);
        ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
        QCoreApplication::processEvents();
    }
    std::string out;
};

} // namespace zent6_ui_test
