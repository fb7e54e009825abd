// Conversions started from the window: a whole run on the sample database,
// the stop question and closing the window while a run is active.
#include "ui_fixture.h"

#include "converter/core/palette.h"
#include "platform/event.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <atomic>

using namespace zent6;
using namespace zent6_ui_test;
using platform::IDNO;
using platform::IDYES;
using platform::ScriptedMessageBoxes;

namespace {

struct Counts {
    int points = 0, lines = 0;
};

// What the sample generator put into the object files of entry k.
Counts SampleCounts(const SampleOptions& options, int k)
{
    Counts c;
    for (int s = 0; s < options.sheets; ++s) {
        if (!SampleHasObjectFile(k, s)) continue;
        SampleObjects objects(options, k, s);
        SampleObject o;
        while (objects.next(o)) (o.record.pointCount == 1 ? c.points : c.lines)++;
    }
    return c;
}

// Holds the run's worker inside the append question until released, so
// that the window can be tested while a run is certainly active. The
// destructor releases it and waits for the run to end.
class HeldRun {
public:
    HeldRun(ScriptedMessageBoxes& boxes, CZent6ToShapeDlg& dlg) : dlg_(dlg)
    {
        boxes.onBox([this](const platform::MessageBoxCall& call) {
            if (!call.text.startsWith(QStringLiteral("Для добавления"))) return;
            held_ = true;
            release_.Wait();
        });
    }
    ~HeldRun()
    {
        Release();
        WaitUntil([this] { return !dlg_.InProcess(); });
    }
    bool WaitHeld() { return WaitUntil([this] { return held_.load(); }); }
    void Release() { release_.Set(); }

private:
    CZent6ToShapeDlg& dlg_;
    std::atomic<bool> held_{false};
    platform::ManualResetEvent release_;
};

} // namespace

class RunTest : public ConversionTest {
protected:
    // Starts a run whose point target is an existing line shapefile in add
    // mode, so that the run asks first whether to overwrite it.
    void StartRunThatAsks()
    {
        ChooseDatabase(SampleDatabase());
        WriteShapefile(out + "held", SHPT_ARC);
        ChoosePoints(out + "held.shp");
        ASSERT_EQ(dlg->Mode(), 0);
        Click(IDC_CHANGE_FIELDS);
        Click(IDC_EXECUTE);
    }

};

TEST_F(RunTest, WholeConversionFromTheWindow)
{
    SampleOptions options;
    options.objectsPerFile = 40;
    options.sheets = 4;
    ChooseDatabase(SampleDatabase(options));
    ASSERT_GT(Item<QComboBox>(IDC_KVS_LIST)->count(), 0);
    EXPECT_EQ(Item<QComboBox>(IDC_SHEET_LIST)->currentText(), QStringLiteral("Все листы"));

    ChoosePoints(out + "points.shp");
    ChooseLines(out + "lines.shp");
    Item<QRadioButton>(IDC_MODE_OVERWRITE)->click();
    EXPECT_EQ(dlg->Mode(), 1);
    Click(IDC_CHANGE_FIELDS);
    ASSERT_EQ(fieldDialogTitles.size(), 2u);
    EXPECT_EQ(fieldDialogTitles[0], QStringLiteral("Набор полей для точек"));
    EXPECT_EQ(fieldDialogTitles[1], QStringLiteral("Набор полей для линий"));
    EXPECT_EQ(dlg->pointFieldSet().chosen().GetSize(), 9);

    ScriptedMessageBoxes boxes;
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    for (const auto& call : boxes.calls()) ADD_FAILURE() << call.text.toStdString();

    // Back to idle: controls enabled, "Расчёт", the bar full with the summary.
    const Counts expected = SampleCounts(options, 0);
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    EXPECT_TRUE(Item(IDC_DB_SELECT)->isEnabled());
    EXPECT_TRUE(Item(IDC_CHANGE_FIELDS)->isEnabled());
    auto* bar = Item<QProgressBar>(IDC_PROGRESS);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_EQ(bar->text(), QString::fromStdString(RunEndText(dlg->lastRunSummary())));
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Готово: %1 ").arg(expected.lines))) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(QStringLiteral(", %1 точ").arg(expected.points))) << bar->text().toStdString();
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);
    // While it ran, the bar named the pass and the sheet as the user knows
    // it (its name, not its object file).
    const std::vector<QString> texts = dlg->lastRunProgressTexts();
    ASSERT_FALSE(texts.empty());
    int files = 0;
    for (int s = 0; s < options.sheets; ++s) files += SampleHasObjectFile(0, s) ? 1 : 0;
    EXPECT_EQ(texts.front(),
              QStringLiteral("Линии: лист 1 из %1 — %2").arg(files).arg(QString::fromStdString(SampleSheetName(0))))
        << texts.front().toStdString();
    EXPECT_TRUE(texts.back().startsWith(QStringLiteral("Точки: лист %1 из %1 — ").arg(files)))
        << texts.back().toStdString();
    // A change of an input puts the summary away.
    Item<QRadioButton>(IDC_MODE_OVERWRITE)->click();
    EXPECT_FALSE(bar->isVisible());

    ASSERT_GT(expected.points, 0);
    ASSERT_GT(expected.lines, 0);
    EXPECT_EQ(ShapeCount(out + "points.shp"), expected.points);
    EXPECT_EQ(RowCount(out + "points.dbf"), expected.points);
    EXPECT_EQ(ShapeCount(out + "lines.shp"), expected.lines);
    EXPECT_EQ(RowCount(out + "lines.dbf"), expected.lines);

    // Cleared point target, line target kept: only lines are converted.
    std::filesystem::remove(out + "points.shp");
    std::filesystem::remove(out + "points.shx");
    std::filesystem::remove(out + "points.dbf");
    Click(IDC_POINT_CLEAR);
    // The line shapefile holds shapes: the window asks before replacing it.
    boxes.push(IDYES);
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(Q(out + "lines.shp"))) << boxes.last().text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(out + "points.shp"));
    EXPECT_EQ(ShapeCount(out + "lines.shp"), expected.lines);
    EXPECT_EQ(RowCount(out + "lines.dbf"), expected.lines);
}

TEST_F(RunTest, StartButtonAsksWhetherToStopInsteadOfStartingAgain)
{
    // Append question: Yes; first stop question: No; second: Yes.
    ScriptedMessageBoxes boxes({IDYES, IDNO, IDYES});
    HeldRun held(boxes, *dlg);
    StartRunThatAsks();
    ASSERT_TRUE(held.WaitHeld());
    ASSERT_TRUE(dlg->InProcess());

    // While it runs only the stop button and "Закрыть" are usable: every
    // choice the run took is locked, the encoding among them.
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Остановить"));
    for (int id : {IDC_DB_SELECT, IDC_KVS_LIST, IDC_SHEET_LIST, IDC_PALETTE_SELECT, IDC_POINT_SELECT, IDC_LINE_SELECT,
                   IDC_MODE_ADD, IDC_MODE_OVERWRITE, IDC_CHANGE_FIELDS, IDC_ENCODING})
        EXPECT_FALSE(Item(id)->isEnabled()) << id;
    EXPECT_TRUE(Item(IDC_EXECUTE)->isEnabled());
    EXPECT_TRUE(Item(IDC_CLOSE)->isEnabled());

    Click(IDC_EXECUTE);  // answered No: the run goes on
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.calls()[1].text, QStringLiteral("Вы действительно хотите прервать процесс?"));
    EXPECT_EQ(boxes.calls()[1].caption, QStringLiteral("Идут вычисления..."));
    EXPECT_EQ(boxes.calls()[1].buttons(), platform::MB_YESNO);
    EXPECT_EQ(boxes.calls()[1].icon(), platform::MB_ICONQUESTION);
    EXPECT_TRUE(dlg->InProcess());
    EXPECT_TRUE(dlg->CanContinue());

    Click(IDC_EXECUTE);  // answered Yes: cancellation requested
    ASSERT_EQ(boxes.count(), 3u);
    EXPECT_FALSE(dlg->CanContinue());

    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Stopped);
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    EXPECT_TRUE(Item(IDC_DB_SELECT)->isEnabled());
    // The bar says what was kept and shows the stopped state in its colour.
    auto* bar = Item<QProgressBar>(IDC_PROGRESS);
    EXPECT_TRUE(bar->text().startsWith(QStringLiteral("Остановлено:"))) << bar->text().toStdString();
    EXPECT_TRUE(bar->text().contains(QStringLiteral("оставлен"))) << bar->text().toStdString();
    EXPECT_EQ(bar->property("runEnd").toString(), QStringLiteral("stopped"));
    EXPECT_NE(bar->palette().color(QPalette::Highlight), QApplication::palette(bar).color(QPalette::Highlight));
    EXPECT_TRUE(Item(IDC_ENCODING)->isEnabled());
    // The first question came from the run, the others from the window.
    EXPECT_TRUE(boxes.calls()[0].text.startsWith(QStringLiteral("Для добавления точек выбран не точечный Shape")));
    EXPECT_EQ(boxes.count(), 3u);
}

// The real questions of a run, shown as a person sees them: the run ends
// while one is open, the question closes by itself, and the key the person
// meant for it must not start another run.
class RealQuestionTest : public RunTest {
protected:
    // Opens the question through `ask` while the run is held, lets the run
    // end while it is open and returns once `ask` has returned. The box it
    // saw goes to `seen`.
    void AskWhileTheRunEnds(HeldRun& held, const std::function<void()>& ask)
    {
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            poll.stop();
            seen = box->text();
            held.Release();
        });
        poll.start();
        ask();
        poll.stop();
    }
    // Enter and Space where the focus of the window is now, as a person
    // presses them.
    void PressEnterAndSpace()
    {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
            QWidget* target = dlg->focusWidget() ? dlg->focusWidget() : dlg.get();
            QTest::keyClick(target, key);
            QCoreApplication::processEvents();
        }
    }
    QString seen;
};

TEST_F(RealQuestionTest, AStopQuestionClosedByTheRunsEndLeavesNoKeyThatStartsARun)
{
    ScriptedMessageBoxes boxes({IDYES});  // the run's append question
    boxes.showForReal([](const platform::MessageBoxCall& c) { return c.caption == QStringLiteral("Идут вычисления..."); });
    HeldRun held(boxes, *dlg);
    StartRunThatAsks();
    ASSERT_TRUE(held.WaitHeld());
    // «Остановить» pressed as a person does: the focus is on the button.
    Item(IDC_EXECUTE)->setFocus();
    ASSERT_EQ(dlg->focusWidget(), Item(IDC_EXECUTE));
    AskWhileTheRunEnds(held, [&] { Click(IDC_EXECUTE); });
    EXPECT_EQ(seen, QStringLiteral("Вы действительно хотите прервать процесс?"));
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    EXPECT_NE(dlg->focusWidget(), Item(IDC_EXECUTE));

    // The Enter meant for «Да» (and a Space) starts nothing: no new run, no
    // question of one.
    const std::size_t asked = boxes.count();
    PressEnterAndSpace();
    EXPECT_FALSE(dlg->InProcess());
    EXPECT_EQ(boxes.count(), asked);
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
}

TEST_F(RealQuestionTest, TheCloseQuestionClosesByItselfWhenTheRunEnds)
{
    ScriptedMessageBoxes boxes({IDYES});
    boxes.showForReal([](const platform::MessageBoxCall& c) { return c.caption == QStringLiteral("Идут вычисления..."); });
    HeldRun held(boxes, *dlg);
    StartRunThatAsks();
    ASSERT_TRUE(held.WaitHeld());
    Item(IDC_EXECUTE)->setFocus();
    AskWhileTheRunEnds(held, [&] { dlg->close(); });
    EXPECT_EQ(seen, QStringLiteral("Вы действительно хотите прервать процесс\r\nи завершить работу программы?"));
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    // Closed as answered No: the window stays and shows how the run ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);
    const std::size_t asked = boxes.count();
    PressEnterAndSpace();
    EXPECT_FALSE(dlg->InProcess());
    EXPECT_EQ(boxes.count(), asked);
}

TEST_F(RunTest, ClosingDuringRunAsksThenClosesWhenTheRunHasEnded)
{
    // Append question: Yes; close question: Yes.
    ScriptedMessageBoxes boxes({IDYES, IDYES});
    HeldRun held(boxes, *dlg);
    StartRunThatAsks();
    ASSERT_TRUE(held.WaitHeld());

    dlg->close();  // the close request
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.calls()[1].text,
              QStringLiteral("Вы действительно хотите прервать процесс\r\nи завершить работу программы?"));
    EXPECT_EQ(boxes.calls()[1].caption, QStringLiteral("Идут вычисления..."));
    EXPECT_EQ(boxes.calls()[1].icon(), platform::MB_ICONQUESTION);
    // Still open while the run is active; the repeated close requests ask
    // the run to stop.
    EXPECT_TRUE(dlg->isVisible());
    WaitUntil([&] { return !dlg->CanContinue(); }, 5000);
    EXPECT_FALSE(dlg->CanContinue());
    EXPECT_TRUE(dlg->isVisible());

    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return !dlg->isVisible(); }));
    EXPECT_FALSE(dlg->InProcess());
    EXPECT_EQ(dlg->result(), CProResize::IDCANCEL);
    EXPECT_EQ(boxes.count(), 2u);
}

TEST_F(RunTest, CloseQuestionAnsweredNoKeepsTheWindowAndTheRun)
{
    // Append question: Yes; close question: No.
    ScriptedMessageBoxes boxes({IDYES, IDNO});
    HeldRun held(boxes, *dlg);
    StartRunThatAsks();
    ASSERT_TRUE(held.WaitHeld());

    Click(IDC_CLOSE);
    ASSERT_EQ(boxes.count(), 2u);
    // Nothing is re-posted: once the queued events are handled the window
    // is still there and the run may go on.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(dlg->CanContinue());
    EXPECT_EQ(boxes.count(), 2u);

    held.Release();
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);

    // With no run, the close button closes at once.
    Click(IDC_CLOSE);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), CProResize::IDCANCEL);
}

TEST_F(RunTest, TheFirstRunIntoNewTargetsOffersTheDefaultFieldsInsteadOfRefusing)
{
    ChooseDatabase(SampleDatabase());
    ChoosePoints(out + "points.shp");
    ChooseLines(out + "lines.shp");
    // «Изменить атрибуты» never pressed: one question naming the fields;
    // Yes runs with them.
    ScriptedMessageBoxes boxes({IDYES});
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Поля таблиц атрибутов"));
    EXPECT_NE(boxes.last().icon(), platform::MB_ICONSTOP);
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);
    EXPECT_GT(ShapeCount(out + "points.shp"), 0);
    EXPECT_GT(ShapeCount(out + "lines.shp"), 0);
    DBFHandle dbf = DBFOpen((out + "lines.dbf").c_str(), "rb");
    ASSERT_NE(dbf, nullptr);
    EXPECT_EQ(DBFGetFieldCount(dbf), 9);
    EXPECT_GE(DBFGetFieldIndex(dbf, "COLORREF"), 0);
    DBFClose(dbf);

    // Said once: the next run into the same targets asks nothing of them.
    boxes.clear();
    boxes.push(IDYES);  // the question before objects are replaced
    Item<QRadioButton>(IDC_MODE_OVERWRITE)->click();
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    for (const auto& call : boxes.calls())
        EXPECT_NE(call.caption, QStringLiteral("Поля таблиц атрибутов")) << call.text.toStdString();
    EXPECT_EQ(dlg->lastRunSummary().end, RunSummary::End::Done);

    // No leaves everything as it was.
    ChooseLines(out + "fresh.shp");
    boxes.clear();
    boxes.push(IDNO);
    Click(IDC_EXECUTE);
    EXPECT_FALSE(dlg->InProcess());
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("линии (fresh.shp)"))) << boxes.last().text.toStdString();
    EXPECT_FALSE(std::filesystem::exists(out + "fresh.shp"));
}

TEST_F(RunTest, MissingPaletteEndsTheRunBeforeAnythingIsWritten)
{
    ChooseDatabase(SampleDatabase());
    {
        platform::ScriptedChoosers choosers({Q(data.file("gone.pal"))});
        Click(IDC_PALETTE_SELECT);
    }
    ChooseLines(out + "lines.shp");
    Click(IDC_CHANGE_FIELDS);

    ScriptedMessageBoxes boxes;
    Click(IDC_EXECUTE);
    ASSERT_TRUE(WaitUntil([&] { return !dlg->InProcess(); }));
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes.count(), 1u);
    EXPECT_EQ(boxes.last().text, QStringLiteral("Ошибка при открытии файла палитры"));
    EXPECT_EQ(boxes.last().caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(boxes.last().icon(), platform::MB_ICONSTOP);
    EXPECT_FALSE(std::filesystem::exists(out + "lines.shp"));
    EXPECT_EQ(Text(IDC_EXECUTE), QStringLiteral("Расчёт"));
    EXPECT_TRUE(Item(IDC_DB_SELECT)->isEnabled());
    EXPECT_FALSE(Item(IDC_PROGRESS)->isVisible());
}
