// The topic walk over small widget trees.
#include "HelpApp/ContextHelp.h"

#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// A dialog made from template 102 with a group box and a button inside it.
struct Tree {
    QDialog dialog;
    QGroupBox* group;
    QPushButton* button;
    Tree()
    {
        ZentSetHelpId(&dialog, 102);
        group = new QGroupBox(QStringLiteral("Рамка"), &dialog);
        button = new QPushButton(QStringLiteral("Расчет"), group);
        // The trace reports this property as the control's ID, 1021(0x000003fd).
        button->setProperty(kZentControlIdProperty, 1021);
    }
};

} // namespace

TEST(TopicWalk, FromAControlUpToItsDialog)
{
    Tree t;
    QWidget* window = nullptr;
    QString trace;
    ZentHelpProbeStarts starts;
    // Only the focus is given, so the mouse and capture attempts print their headers and nothing
    // else.
    starts.focus = t.button;
    EXPECT_EQ(ZentHelpTopicWalk(starts, window, trace), 102);
    EXPECT_EQ(window, &t.dialog);
    const QStringList lines = trace.split('\n', Qt::SkipEmptyParts);
    // Seven lines: the three attempt headers, one line each for the button, the group and the
    // dialog, and the result line.
    ASSERT_EQ(lines.size(), 7) << trace.toStdString();
    EXPECT_EQ(lines[0], "Attempt to get help from mouse point:");
    EXPECT_EQ(lines[1], "Attempt to get help from whoever is tracking:");
    EXPECT_EQ(lines[2], "Attempt to get help from whoever has the focus:");
    EXPECT_TRUE(lines[3].startsWith(" - pWnd = 0x")) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("(Child) ExStyle = 0x00000000(false) HelpID = 0(0x00000000) "
                                                 "ID = 1021(0x000003fd) PDT_Class = \"QPushButton "
                                                 "(QPushButton::QAbstractButton::QWidget)\" Title = \"Расчет\"")))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[4].contains(QStringLiteral("(Child) ExStyle")) && lines[4].contains("Title = \"Рамка\""));
    // 102 is 0x66, as the trace shows it in both decimal and hex.
    EXPECT_TRUE(lines[5].contains(QStringLiteral(" ExStyle = 0x00000000(false) HelpID = 102(0x00000066)")))
        << lines[5].toStdString();
    // The dialog is a top-level window, so its line has no "(Child)" mark.
    EXPECT_FALSE(lines[5].contains("(Child)"));
    EXPECT_EQ(lines[6], " - Use 102(0x00000066) as a Topic ID");  // the active window is never asked
}

TEST(TopicWalk, ContextHelpStyleStopsTheWalkEvenWithIdZero)
{
    Tree t;
    // Setting a context help number marks the control, and the mark stops the walk even when the
    // number is 0.
    ZentSetContextHelpId(t.button, 0);
    QWidget* window = nullptr;
    int topic = -1;
    QString trace;
    // The probe returns true and reports the control itself as the window, topic 0 included.
    EXPECT_TRUE(ZentHelpProbe(t.button, window, topic, trace));
    EXPECT_EQ(topic, 0);
    EXPECT_EQ(window, t.button);
    // The trace shows the mark as ExStyle 0x00000400(true).
    EXPECT_TRUE(trace.contains("ExStyle = 0x00000400(true)"));
    EXPECT_TRUE(trace.endsWith(" - Use 0(0x00000000) as a Topic ID\n"));

    ZentSetContextHelpId(t.group, 5001);
    // ZentGetWindowHelpID reads back the number set through the context-help call.
    EXPECT_EQ(ZentGetWindowHelpID(t.group), 5001u);
    ZentHelpProbe(t.group, window, topic, trace);
    EXPECT_EQ(topic, 5001);
    EXPECT_EQ(window, t.group);
}

TEST(TopicWalk, AttemptsInOrderAndTheFallbackToTheFirstPage)
{
    Tree t;
    QDialog other;
    ZentSetHelpId(&other, 300);
    QWidget* window = nullptr;
    QString trace;

    ZentHelpProbeStarts starts;
    // The capture attempt comes before the focus attempt, so topic 300 is used and the button's
    // 102 is never reached.
    starts.capture = &other;    // the mouse grabber wins over the focus
    starts.focus = t.button;
    EXPECT_EQ(ZentHelpTopicWalk(starts, window, trace), 300);
    EXPECT_EQ(window, &other);

    // Nothing carries a number: topic 0, no window.
    QWidget bare;
    ZentHelpProbeStarts none;
    // A plain widget with no number on any of these starts makes every attempt fail.
    none.focus = &bare;
    none.active = &bare;
    trace.clear();
    EXPECT_EQ(ZentHelpTopicWalk(none, window, trace), 0);
    // On that fallback the window is reset to null, and topic 0 is returned.
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(trace.endsWith("All attempts to get help window was failed:\nFirst topic was assigned for help usage\n"));
}

TEST(TopicWalk, AnOwnedDialogWithoutNumberLeadsToItsOwner)
{
    Tree t;
    QDialog child(&t.dialog);
    QPushButton ok(QStringLiteral("OK"), &child);
    QWidget* window = nullptr;
    int topic = 0;
    QString trace;
    // The child dialog has no number, so the walk goes on to its owner; both the topic and the
    // window come from there.
    EXPECT_TRUE(ZentHelpProbe(&ok, window, topic, trace));
    EXPECT_EQ(topic, 102);
    EXPECT_EQ(window, &t.dialog);
}

TEST(TopicWalk, PropertySheetUsesItsActivePage)
{
    QTabWidget sheet;
    auto* first = new QWidget;
    auto* second = new QWidget;
    ZentSetHelpId(first, 401);
    ZentSetHelpId(second, 402);
    sheet.addTab(first, "1");
    sheet.addTab(second, "2");
    // A tab widget reports the help number of its current page, not a number of its own.
    EXPECT_EQ(ZentGetWindowHelpID(&sheet), 401u);
    sheet.setCurrentIndex(1);
    EXPECT_EQ(ZentGetWindowHelpID(&sheet), 402u);
}

TEST(TopicWalk, LongTitlesAreShortenedInTheTrace)
{
    Tree t;
    t.button->setText(QString(30, QLatin1Char('x')));
    ZentSetContextHelpId(t.button, 9);
    QWidget* window = nullptr;
    int topic = 0;
    QString trace;
    ZentHelpProbe(t.button, window, topic, trace);
    // The title in the trace is shortened the same way as by ZentHelpShortTitle: 24 characters
    // followed by an ellipsis.
    EXPECT_TRUE(trace.contains("Title = \"" + QString(24, QLatin1Char('x')) + QChar(0x2026) + "\"")) << trace.toStdString();
}
