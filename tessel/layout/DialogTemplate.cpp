/*
 * Builds Qt dialogs from DialogTemplate descriptions laid out in dialog units: it picks the
 * dialog's font, derives base units from that font, converts each control's box to pixels and
 * creates the matching widget. Each created widget carries its template id in a dynamic property,
 * which FindControl, the text helpers and the radio helpers use to find controls again.
 * BuildDialog also sets the tab order, label buddies and exclusive radio groups from the order of
 * the template's controls. Templates can be registered by id in a process-wide map guarded by a
 * mutex.
 */
#include "tessel/layout/DialogTemplate.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTreeWidget>
#include <QWidget>

#include <map>
#include <mutex>

namespace tessel {
namespace {

// The dynamic property holding a control's template id; widgets without it read back as id 0.
const char* const kIdProperty = "zentControlId";

// The map stores pointers, so a registered template must outlive every lookup; registering a
// second template with the same id replaces the first.
std::mutex g_registryMutex;
std::map<int, const DialogTemplate*>& Registry()
{
    static std::map<int, const DialogTemplate*> registry;
    return registry;
}

QRect ToQRect(const Rect& r)
{
    return QRect(r.left, r.top, r.Width(), r.Height());
}

// A sorted combo box keeps its items in alphabetical order, case ignored, as
// they are added (Qt's own insert policy covers only what the user types).
void KeepSorted(QComboBox* box)
{
    // Only works with a QStandardItemModel, which is what a QComboBox has by default; any other
    // model leaves the box unsorted.
    auto* model = qobject_cast<QStandardItemModel*>(box->model());
    if (!model) return;
    const int sortRole = Qt::UserRole + 0x5A;
    model->setSortRole(sortRole);
    QObject::connect(model, &QAbstractItemModel::rowsInserted, box,
                     [model, sortRole](const QModelIndex& parent, int first, int last) {
                         if (parent.isValid()) return;
                         for (int row = first; row <= last; ++row)
                             if (QStandardItem* item = model->item(row))
                                 item->setData(item->text().toCaseFolded(), sortRole);
                         // The whole model is sorted again on each insert, so items end up in key
                         // order whatever position they were inserted at.
                         model->sort(0);
                     });
}

} // namespace

void RegisterDialogTemplate(const DialogTemplate& t)
{
    std::lock_guard lock(g_registryMutex);
    Registry()[t.id] = &t;
}

const DialogTemplate* FindDialogTemplate(int id)
{
    std::lock_guard lock(g_registryMutex);
    auto it = Registry().find(id);
    return it == Registry().end() ? nullptr : it->second;
}

QFont DialogFont(const DialogTemplate& t)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // A null family is read as empty and keeps the system font.
    const QString family = QString::fromUtf8(t.fontFamily ? t.fontFamily : "");
    // The Windows dialog fonts do not exist here; the system font stands in.
    if (!family.isEmpty() && family != QLatin1String("MS Shell Dlg") &&
        family != QLatin1String("MS Shell Dlg 2") && QFontDatabase::hasFamily(family))
        font.setFamily(family);
    // A size of 0 or less keeps the system font's size.
    if (t.pointSize > 0) font.setPointSize(t.pointSize);
    return font;
}

DialogBaseUnits BaseUnitsOf(const QFont& font)
{
    const QFontMetrics fm(font);
    // All 52 letters are measured so the average width covers both cases.
    const int width = fm.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits u;
    // (width / 26 + 1) / 2 is the average width of the 52 letters, rounded: a width of 364 gives
    // 364 / 26 = 14, then (14 + 1) / 2 = 7. Both units are at least 1.
    u.x = std::max(1, (width / 26 + 1) / 2);
    u.y = std::max(1, fm.height());
    return u;
}

DialogBaseUnits BuildDialog(QWidget* dialog, const DialogTemplate& t)
{
    const QFont font = DialogFont(t);
    // The font is set before measuring so the base units and each combo box's field height use the
    // dialog's own font.
    dialog->setFont(font);
    const DialogBaseUnits units = BaseUnitsOf(font);
    dialog->setWindowTitle(QString::fromUtf8(t.caption ? t.caption : ""));

    if (!(t.style & DLG_CHILD) && dialog->isWindow()) {
        // Keeps only the window-type bits; with CustomizeWindowHint, only the buttons added below
        // appear in the title bar.
        Qt::WindowFlags flags = (dialog->windowFlags() & Qt::WindowType_Mask) |
                                Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (t.style & DLG_SYSMENU) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (t.style & DLG_MINIMIZEBOX) flags |= Qt::WindowMinimizeButtonHint;
        if (t.style & DLG_MAXIMIZEBOX) flags |= Qt::WindowMaximizeButtonHint;
        dialog->setWindowFlags(flags);
    }
    const Rect client = units.ToPixels(0, 0, t.cx, t.cy);
    // Only DLG_RESIZABLE dialogs can be resized; others are fixed at the template's client size.
    if (t.style & DLG_RESIZABLE)
        dialog->resize(client.Width(), client.Height());
    else
        dialog->setFixedSize(client.Width(), client.Height());

    QWidget* previous = nullptr;
    QButtonGroup* radios = nullptr;
    QLabel* mnemonicLabel = nullptr;  // a label's "&x" leads to the next control that takes focus
    for (const ControlTemplate& c : t.controls) {
        QWidget* w = CreateControl(dialog, c, units);
        if (c.kind == CtlKind::RadioButton) {
            // Radio buttons are exclusive within a run that a CTL_GROUP
            // control starts, as the window system groups them.
            if (!radios || (c.style & CTL_GROUP)) {
                radios = new QButtonGroup(dialog);
                radios->setExclusive(true);
            }
            auto* radio = static_cast<QRadioButton*>(w);
            // Qt's own auto-exclusivity would group every radio of the parent, so the button group
            // handles exclusivity instead.
            radio->setAutoExclusive(false);
            // Ids count from 0 in template order within each group; RadioIndex and SetRadioIndex
            // use these ids.
            radios->addButton(radio, static_cast<int>(radios->buttons().size()));
        } else if (c.style & CTL_GROUP) {
            radios = nullptr;
        }
        // Tab order follows template order among controls that take focus, and a pending label
        // becomes the buddy of the first such control after it.
        if (w->focusPolicy() != Qt::NoFocus) {
            if (previous) QWidget::setTabOrder(previous, w);
            previous = w;
            if (mnemonicLabel) mnemonicLabel->setBuddy(w);
            mnemonicLabel = nullptr;
        }
        // This runs after the focus check, so a label with a mnemonic is remembered for the next
        // focusable control, not for itself.
        if (c.kind == CtlKind::Static && !QKeySequence::mnemonic(ControlText(w)).isEmpty())
            mnemonicLabel = static_cast<QLabel*>(w);
    }
    // Group boxes are frames behind their siblings, never above them.
    for (QGroupBox* box : dialog->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly))
        box->lower();
    return units;
}

QWidget* CreateControl(QWidget* parent, const ControlTemplate& c, const DialogBaseUnits& units)
{
    const QString caption = QString::fromUtf8(c.caption ? c.caption : "");
    // The box is converted with the same base units as the dialog, so controls scale with its
    // font.
    Rect r = units.ToPixels(c.x, c.y, c.cx, c.cy);
    QWidget* w = nullptr;
    switch (c.kind) {
    case CtlKind::PushButton:
    case CtlKind::DefPushButton: {
        auto* b = new QPushButton(caption, parent);
        if (c.kind == CtlKind::DefPushButton) b->setDefault(true);
        w = b;
        break;
    }
    case CtlKind::BitmapButton:
        w = new QPushButton(parent);
        break;
    case CtlKind::CheckBox:
        w = new QCheckBox(caption, parent);
        break;
    case CtlKind::RadioButton:
        w = new QRadioButton(caption, parent);
        break;
    case CtlKind::GroupBox:
        w = new QGroupBox(caption, parent);
        w->setFocusPolicy(Qt::NoFocus);
        break;
    case CtlKind::Static: {
        auto* l = new QLabel(caption, parent);
        Qt::Alignment h = Qt::AlignLeft;
        if (c.style & CTL_RIGHT) h = Qt::AlignRight;
        // With both CTL_RIGHT and CTL_CENTER, centring wins.
        if (c.style & CTL_CENTER) h = Qt::AlignHCenter;
        l->setAlignment(h | Qt::AlignTop);
        l->setWordWrap(true);
        w = l;
        break;
    }
    case CtlKind::Edit:
        if (c.style & CTL_MULTILINE) {
            auto* e = new QPlainTextEdit(caption, parent);
            e->setReadOnly(c.style & CTL_READONLY);
            w = e;
        } else {
            auto* e = new QLineEdit(caption, parent);
            e->setReadOnly(c.style & CTL_READONLY);
            if (c.style & CTL_PASSWORD) e->setEchoMode(QLineEdit::Password);
            w = e;
        }
        break;
    case CtlKind::DropDownList:
    case CtlKind::DropDown: {
        auto* box = new QComboBox(parent);
        box->setEditable(c.kind == CtlKind::DropDown);
        if (c.style & CTL_SORTED) {
            box->setInsertPolicy(QComboBox::InsertAlphabetically);
            KeepSorted(box);
        }
        // The template height is that of the open list; the closed box is as
        // high as its field.
        const int field = box->sizeHint().height();
        const int line = std::max(1, QFontMetrics(parent->font()).height());
        box->setMaxVisibleItems(std::max(1, (r.Height() - field) / line));
        if (r.Height() > field) r.bottom = r.top + field;
        w = box;
        break;
    }
    case CtlKind::ListBox: {
        auto* list = new QListWidget(parent);
        list->setSortingEnabled(c.style & CTL_SORTED);
        w = list;
        break;
    }
    case CtlKind::ListView:
    case CtlKind::TreeView: {
        auto* tree = new QTreeWidget(parent);
        if (c.kind == CtlKind::ListView) {
            tree->setRootIsDecorated(false);
            tree->setUniformRowHeights(true);
        } else {
            tree->setHeaderHidden(true);
        }
        w = tree;
        break;
    }
    case CtlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        w = bar;
        break;
    }
    case CtlKind::Placeholder:
        w = new QWidget(parent);
        w->setFocusPolicy(Qt::NoFocus);
        break;
    }
    SetControlId(w, c.id);
    // The geometry is set after the switch so a combo box gets its trimmed height.
    w->setGeometry(ToQRect(r));
    // CTL_NOTABSTOP takes a control out of tab order but still lets a click focus it.
    if (c.style & CTL_NOTABSTOP && w->focusPolicy() != Qt::NoFocus)
        w->setFocusPolicy(Qt::ClickFocus);
    if (c.style & CTL_DISABLED) w->setEnabled(false);
    // A placeholder only reserves space and is always hidden.
    if ((c.style & CTL_HIDDEN) || c.kind == CtlKind::Placeholder) w->hide();
    return w;
}

void SetControlId(QWidget* w, int id)
{
    if (w) w->setProperty(kIdProperty, id);
}

int ControlId(const QWidget* w)
{
    return w ? w->property(kIdProperty).toInt() : 0;
}

QWidget* FindControl(const QWidget* owner, int id)
{
    // Id 0 is what an unmarked widget reports, so it never matches.
    if (!owner || id == 0) return nullptr;
    // Only direct children are searched, and the first with the id is returned.
    for (QObject* child : owner->children()) {
        if (!child->isWidgetType()) continue;
        auto* w = static_cast<QWidget*>(child);
        if (ControlId(w) == id) return w;
    }
    return nullptr;
}

QString ControlText(const QWidget* w)
{
    // Buttons are tested first; a top-level window without any of these types falls back to its
    // title.
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w)) return e->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (w && w->isWindow()) return w->windowTitle();
    return QString();
}

void SetControlText(QWidget* w, const QString& text)
{
    if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w)) l->setText(text);
    else if (auto* e = qobject_cast<QLineEdit*>(w)) e->setText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) e->setPlainText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // An editable box takes the text as typed; otherwise the matching item is selected, and no
        // match gives index -1, which clears the selection.
        if (c->isEditable()) c->setEditText(text);
        else c->setCurrentIndex(c->findText(text));
    } else if (w && w->isWindow())
        w->setWindowTitle(text);
}

QButtonGroup* RadioGroup(const QWidget* owner, int radioId)
{
    // Any radio of the group finds it; a missing control or a button outside a group gives null.
    auto* radio = FindControl<QAbstractButton>(owner, radioId);
    return radio ? radio->group() : nullptr;
}

int RadioIndex(const QWidget* owner, int firstRadioId)
{
    QButtonGroup* group = RadioGroup(owner, firstRadioId);
    // -1 when the group is missing or nothing in it is checked.
    return group ? group->checkedId() : -1;
}

void SetRadioIndex(const QWidget* owner, int firstRadioId, int index)
{
    QButtonGroup* group = RadioGroup(owner, firstRadioId);
    if (!group) return;
    // An index that names no button in the group clears the current check instead.
    if (QAbstractButton* b = group->button(index)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = group->checkedButton()) {
        // Nothing checked: an exclusive group must let go for a moment.
        group->setExclusive(false);
        checked->setChecked(false);
        group->setExclusive(true);
    }
}

} // namespace tessel
