/*
 * Implements context-help lookup on top of Qt dynamic properties. Setters store help ids, module
 * files and anchors on widgets. The probe walks from a start widget up the parent chain to the
 * first widget that carries a context help id or a non-zero help number, and ZentHelpTopicWalk
 * tries up to four starts in a fixed order while appending a readable trace of every widget it
 * visits. Pure string helpers then turn the module file, help folder and topic into a page path
 * and the texts of the developer box. The placement functions convert between the "Help" profile
 * section and a window rectangle.
 */
#include "HelpApp/ContextHelp.h"

#include "platform/profile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// Pads to at least eight hex digits after 0x, and wider values print in full: 0x1234 gives
// "0x00001234".
QString Hex8(unsigned long long v) { return QString::asprintf("0x%08llx", v); }

// An absent property yields 0 and sets *present to false, so callers can tell a stored 0 from no
// property at all; ZentGetWindowHelpID depends on that difference.
unsigned PropertyUInt(const QWidget* w, const char* name, bool* present = nullptr)
{
    const QVariant v = w->property(name);
    if (present) *present = v.isValid();
    return v.isValid() ? v.toUInt() : 0u;
}

} // namespace

// Each setter ignores a null widget, and a new value replaces any earlier one of the same
// property.
void ZentSetHelpId(QWidget* dialog, unsigned helpId)
{
    if (dialog) dialog->setProperty(kZentHelpIdProperty, helpId);
}

void ZentSetContextHelpId(QWidget* widget, unsigned contextHelpId)
{
    if (widget) widget->setProperty(kZentContextHelpIdProperty, contextHelpId);
}

void ZentSetHelpModule(QWidget* window, const QString& moduleFile)
{
    if (window) window->setProperty(kZentHelpModuleProperty, moduleFile);
}

void ZentSetHelpAnchor(QWidget* widget, const QString& anchor)
{
    if (widget) widget->setProperty(kZentHelpAnchorProperty, anchor);
}

namespace {
// Whether `window` is `start` or one of its parents (dialogs of a window
// included: the walk goes through them the same way).
bool OnTheWay(QWidget* start, QWidget* window)
{
    for (QWidget* w = start; w; w = w->parentWidget())
        if (w == window) return true;
    return false;
}
} // namespace

QString ZentHelpAnchor(QWidget* start, QWidget* window)
{
    // A null window, or a start that does not lie within it, gives an empty anchor, so an anchor
    // from an unrelated widget tree is never used.
    if (!window || !OnTheWay(start, window)) return {};
    // The walk stops at window inclusive: an anchor above window is ignored, but one on window
    // itself still counts. For button (no anchor) → group (anchor "opts") → dialog (window), the
    // result is "opts".
    for (QWidget* w = start; w; w = w->parentWidget()) {
        const QString anchor = w->property(kZentHelpAnchorProperty).toString();
        if (!anchor.isEmpty()) return anchor;
        if (w == window) break;
    }
    return {};
}

QString ZentHelpAnchor(const ZentHelpProbeStarts& starts, QWidget* window)
{
    // Starts are tried in the same order as ZentHelpTopicWalk, and null starts fail OnTheWay. The
    // first start inside window decides, even when its own walk finds no anchor and later starts
    // might.
    for (QWidget* start : {starts.mousePoint, starts.capture, starts.focus, starts.active})
        if (OnTheWay(start, window)) return ZentHelpAnchor(start, window);
    return {};
}

bool ZentHasContextHelp(const QWidget* widget)
{
    // Presence alone counts, so a context help id of 0 still marks the widget.
    return widget && widget->property(kZentContextHelpIdProperty).isValid();
}

unsigned ZentGetWindowHelpID(const QWidget* widget)
{
    if (!widget) return 0;
    bool present = false;
    // A context help id, even 0, takes priority over the dialog help number; both are tested by
    // presence, not by value.
    const unsigned context = PropertyUInt(widget, kZentContextHelpIdProperty, &present);
    if (present) return context;
    const unsigned dialog = PropertyUInt(widget, kZentHelpIdProperty, &present);
    if (present) return dialog;
    // A tab widget defers to its current page only when it has neither property itself; a page
    // without a help number gives 0.
    if (auto* sheet = qobject_cast<const QTabWidget*>(widget)) {
        if (QWidget* page = sheet->currentWidget()) return PropertyUInt(page, kZentHelpIdProperty);
    }
    return 0;
}

QString ZentHelpShortTitle(const QString& text)
{
    // The cut counts UTF-16 code units: a 30-character text becomes 24 characters plus the
    // ellipsis, 25 in all, while a 25-character text stays whole. Control characters are removed
    // after cutting, so the result can be shorter.
    QString t = text.size() > 25 ? text.left(24) + QChar(0x2026) : text;
    t.remove(QLatin1Char('\r'));
    t.remove(QLatin1Char('\n'));
    t.remove(QLatin1Char('\t'));
    return t;
}

QString ZentHelpWidgetText(const QWidget* widget)
{
    if (!widget) return QString();
    // Casts are tried in this order, and a widget matching none falls back to its window title.
    if (auto* b = qobject_cast<const QAbstractButton*>(widget)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(widget)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(widget)) return e->text();
    if (auto* g = qobject_cast<const QGroupBox*>(widget)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(widget)) return c->currentText();
    return widget->windowTitle();
}

QString ZentHelpDescription(const QWidget* widget)
{
    if (!widget) return QString();
    const QMetaObject* mo = widget->metaObject();
    // Only the leading class name is capped at 127 characters; the chain below is not.
    QString className = QString::fromLatin1(mo->className()).left(127);
    QString chain;
    int names = 0;
    // Climbs the meta-object superclass chain, at most 100 names, joined by "::". It stops before
    // the first name beginning with QObject, so a QPushButton gives "QPushButton
    // (QPushButton::QAbstractButton::QWidget)".
    for (const QMetaObject* m = mo; m && names < 100; m = m->superClass(), ++names) {
        const QString name = QString::fromLatin1(m->className());
        if (names > 0) {
            if (name.startsWith(QLatin1String("QObject"))) break;
            chain += QLatin1String("::");
        }
        chain += name;
    }
    return className + QLatin1String(" (") + chain + QLatin1Char(')');
}

bool ZentHelpProbe(QWidget* start, QWidget*& window, int& topic, QString& trace)
{
    window = nullptr;
    topic = 0;
    // The loop advances only through the parentWidget step below; a widget that stops the walk
    // returns at once.
    for (QWidget* w = start; w;) {
        const bool context = ZentHasContextHelp(w);
        const unsigned helpId = ZentGetWindowHelpID(w);
        const unsigned ctrlId = PropertyUInt(w, kZentControlIdProperty);
        // The style value is not read from the widget. It is 0x400 when a context help id is
        // present and serves only the trace line.
        const unsigned exStyle = context ? 0x400u : 0u;
        trace += QStringLiteral(" - pWnd = ") + Hex8(reinterpret_cast<quintptr>(w))
                 + (w->isWindow() ? QString() : QStringLiteral("(Child)"))
                 + QString::asprintf(" ExStyle = 0x%08x(%s) HelpID = %u(0x%08x) ID = %u(0x%08x)", exStyle,
                                     context ? "true" : "false", helpId, helpId, ctrlId, ctrlId)
                 + QStringLiteral(" PDT_Class = \"") + ZentHelpDescription(w) + QStringLiteral("\" Title = \"")
                 + ZentHelpShortTitle(ZentHelpWidgetText(w)) + QStringLiteral("\"\n");
        // A context help id stops the walk even when the number is 0, so the result can be true
        // with topic 0. A plain help number has to be non-zero to stop it.
        if (!context && helpId == 0) {
            w = w->parentWidget();  // the owner of a window, the parent of a control
            continue;
        }
        trace += QString::asprintf(" - Use %ld(0x%08x) as a Topic ID\n", static_cast<long>(static_cast<int>(helpId)),
                                   helpId);
        window = w;
        topic = static_cast<int>(helpId);
        return true;
    }
    return false;
}

int ZentHelpTopicWalk(const ZentHelpProbeStarts& starts, QWidget*& window, QString& trace)
{
    int topic = 0;
    trace += QStringLiteral("Attempt to get help from mouse point:\n");
    // Each probe resets window and topic, while the trace accumulates, so a later success still
    // shows the earlier failed walks.
    if (ZentHelpProbe(starts.mousePoint, window, topic, trace)) return topic;
    trace += QStringLiteral("Attempt to get help from whoever is tracking:\n");
    if (ZentHelpProbe(starts.capture, window, topic, trace)) return topic;
    trace += QStringLiteral("Attempt to get help from whoever has the focus:\n");
    if (ZentHelpProbe(starts.focus, window, topic, trace)) return topic;
    trace += QStringLiteral("Attempt to get help from the active window:\n");
    if (ZentHelpProbe(starts.active, window, topic, trace)) return topic;
    trace += QStringLiteral("All attempts to get help window was failed:\nFirst topic was assigned for help usage\n");
    window = nullptr;
    // When no start finds a number, the result is topic ZHSM_TOPIC_FIRST with a null window. A
    // context id of 0 gives the same topic but a non-null window.
    return ZHSM_TOPIC_FIRST;
}

ZentHelpProbeStarts ZentHelpCurrentStarts(QWidget* mainWindow)
{
    ZentHelpProbeStarts s;
    // The widget under the cursor is a start only while the left button is held; otherwise
    // mousePoint stays null and its probe fails at once.
    if (QGuiApplication::mouseButtons() & Qt::LeftButton) s.mousePoint = QApplication::widgetAt(QCursor::pos());
    s.capture = QWidget::mouseGrabber();
    s.focus = QApplication::focusWidget();
    if (mainWindow) {
        // The last active pop-up of the main window: an open popup, else the
        // modal window above it, else the main window itself.
        s.active = QApplication::activePopupWidget();
        if (!s.active) s.active = QApplication::activeModalWidget();
        if (!s.active) s.active = mainWindow;
    }
    return s;
}

QString ZentHelpModuleName(const QString& moduleFile)
{
    QString name = moduleFile;
    // Takes the later of the last '/' and '\\', so both separator styles work; when neither is
    // found (-1), the name stays whole.
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0) name = name.mid(slash + 1);
    // Only the last extension is cut: "a.b.exe" gives "a.b".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) name.truncate(dot);
    while (!name.isEmpty() && (name.back() == QLatin1Char('_') || name.back() == QLatin1Char('D'))) name.chop(1);
    return name;
}

QString ZentHelpFolder(const QString& helpSetting, const QString& programFolder)
{
    // A non-empty setting is returned as is, and ZentHelpPageFile adds the missing separator
    // later.
    if (!helpSetting.isEmpty()) return helpSetting;
    QString folder = programFolder;
    // A separator is added only when the folder lacks one; an empty program folder gives the
    // relative "HELP".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')) && !folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("HELP");
}

QString ZentHelpPageFile(const QString& folder, const QString& moduleName, long topic)
{
    QString page = folder;
    if (!page.isEmpty() && !page.endsWith(QLatin1Char('/')) && !page.endsWith(QLatin1Char('\\')))
        page += QLatin1Char('/');
    // The topic is zero-padded to five places: module "Tool" with topic 42 gives
    // "<folder>/Tool_00042.HTML", and topic -42 gives "Tool_-0042.HTML".
    return page + moduleName + QString::asprintf("_%05ld", topic) + QStringLiteral(".HTML");
}

QString ZentHelpTopicLabel(long topic, long defaultTopic)
{
    // Topic 0 is tested first, so when the default topic is also 0, the first-page label wins.
    if (topic == ZHSM_TOPIC_FIRST) return QStringLiteral(" первая страница");
    if (topic == defaultTopic) return QStringLiteral(" содержание");
    return QString();
}

QString ZentHelpDeveloperText(const QString& moduleName, long topic, const QString& label, const QString& trace,
                              const QString& result)
{
    return QStringLiteral("\tВызов справки:\n\nМодуль\t\"") + moduleName + QStringLiteral("\"\nРаздел\t№ ")
           + QString::asprintf("%-10ld", topic) + QLatin1Char('\t') + label
           + QStringLiteral("\n\n\tИнформация для разработчиков:\n\n") + trace + QStringLiteral("\n\tРезультат:\n\n")
           + result;
}

QString ZentHelpPageResult(const QString& pageFile, bool* ok)
{
    const QByteArray path = QFile::encodeName(pageFile);
    // errno is cleared first so that the value read after a failed fopen belongs to this call.
    errno = 0;
    // The file is only opened and closed, never read, to test that it exists and can be opened for
    // reading.
    if (std::FILE* f = std::fopen(path.constData(), "rb")) {
        std::fclose(f);
        if (ok) *ok = true;
        return QStringLiteral("SUCCESS");
    }
    const int err = errno;
    if (ok) *ok = false;
    const char* text = std::strerror(err);
    // Without a system text for the error the result stays as it was.
    if (!text || !*text) return QStringLiteral("SUCCESS");
    return QString::asprintf("ERROR N %lu - ", static_cast<unsigned long>(err)) + QString::fromLocal8Bit(text);
}

QRect ZentHelpPlacement(const ZentHelpStoredPlacement& s, QSize workArea, QSize screen)
{
    const int sw = workArea.width(), sh = workArea.height();
    const int W = screen.width(), H = screen.height();
    // With a 1200x900 work area and nothing stored, the result is left 200, top 150, width 800 and
    // height 600.
    int left = s.hasLeft ? s.left : sw / 6;
    int top = s.hasTop ? s.top : sh / 6;
    int width = s.hasWidth ? s.width : (sw / 3) * 2;
    int height = s.hasHeight ? s.height : (sh / 3) * 2;
    // Negative origins, or origins beyond the screen size minus 10, snap to 0: left 1915 on a
    // 1920-wide screen becomes 0.
    if (left < 0 || left > W - 10) left = 0;
    if (top < 0 || top > H - 10) top = 0;
    // A width under 10 becomes W - width - 10: on a 1920-wide screen, width 0 gives 1910 and width
    // -50 gives 1960. Height follows the same rule.
    if (width < 10) width = W - width - 10;
    if (height < 10) height = H - height - 10;
    return QRect(left, top, width, height);
}

ZentHelpStoredPlacement ZentHelpReadPlacement()
{
    const QString section = QStringLiteral("Help");
    ZentHelpStoredPlacement s;
    // A key is read only when present, so the has-flags tell a stored 0 from a missing key and
    // ZentHelpPlacement can apply its defaults.
    auto read = [&](const char* key, bool& has, int& value) {
        has = platform::ProfileHasKey(section, QString::fromLatin1(key));
        if (has) value = platform::ProfileGetInt(section, QString::fromLatin1(key), 0);
    };
    read("Left", s.hasLeft, s.left);
    read("Top", s.hasTop, s.top);
    read("Width", s.hasWidth, s.width);
    read("Height", s.hasHeight, s.height);
    return s;
}

void ZentHelpWritePlacement(const QRect& r)
{
    const QString section = QStringLiteral("Help");
    // All four keys are written, so the next ZentHelpReadPlacement reports every value as present.
    platform::ProfileWriteInt(section, QStringLiteral("Left"), r.left());
    platform::ProfileWriteInt(section, QStringLiteral("Top"), r.top());
    platform::ProfileWriteInt(section, QStringLiteral("Width"), r.width());
    platform::ProfileWriteInt(section, QStringLiteral("Height"), r.height());
}
