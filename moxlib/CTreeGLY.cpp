/*
 * Shows a symbol library's catalogue as a Qt tree whose items carry their catalogue index in
 * kIndexRole. Groups get a placeholder child and are filled from the catalogue on their first
 * expansion, with map_ recording which groups are built and at what level. A two-second hover
 * timer paints the sample of the item under the cursor into a frameless tool-tip window, and a
 * repeating one-second leave timer hides it once the cursor is outside the viewport. Right clicks
 * open pick menus chosen by item type; a triggered command fills pick_ and sends it at once to the
 * parent widget as a MoxDataEvent.
 */
#include "moxlib/CTreeGLY.h"

#include "moxlib/CGLYBuild.h"
#include "moxlib/CGLYCatalog.h"
#include "moxlib/CGLYCore.h"
#include "moxlib/MoxIcons.h"
#include "platform/msgbox.h"

#include <QCoreApplication>
#include <QCursor>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

using namespace moxlib;

namespace {

// The property of an entry submenu's action in a table pick menu: the
// entry's index among the menu's entries.
constexpr const char* kEntryProperty = "moxEntry";

} // namespace

// ---------------------------------------------------------------- preview

CMoxPreview::CMoxPreview(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    // Together with WindowDoesNotAcceptFocus, showing the preview leaves keyboard focus and
    // activation with the tree.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setObjectName(QStringLiteral("moxPreview"));
    // The window is exactly the size of the painted sample, so the picture drawn at (0, 0) fills
    // it.
    resize(CTreeGLY::kSampleWidth, CTreeGLY::kSampleHeight);
}

// Keeps its own copy of the image and schedules a repaint instead of painting at once.
void CMoxPreview::SetPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void CMoxPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The background is filled first, so a null picture shows the palette's window colour rather
    // than stale content.
    p.fillRect(rect(), palette().window());
    if (!picture_.isNull()) p.drawImage(0, 0, picture_);
}

// ---------------------------------------------------------------- tree

CTreeGLY::CTreeGLY(QWidget* parent) : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setUniformRowHeights(true);
    setIconSize(QSize(16, 16));
    // Selection follows the rules of our clicks; the keyboard moves it as
    // the focus moves.
    setSelectionMode(QAbstractItemView::NoSelection);
    // Tracking on both the widget and its viewport delivers move events with no button held, which
    // the hover countdown depends on.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);

    // The preview is parented to the tree but is a top-level tool window; the destructor deletes
    // it explicitly after Reset has hidden it.
    preview_ = new CMoxPreview(this);
    hoverTimer_.setInterval(kHoverMs);
    leaveTimer_.setInterval(kLeaveMs);
    // Both timers repeat until stopped; each lambda tells the shared OnTimer handler which one
    // fired.
    connect(&hoverTimer_, &QTimer::timeout, this, [this] { OnTimer(kHoverTimer); });
    connect(&leaveTimer_, &QTimer::timeout, this, [this] { OnTimer(kLeaveTimer); });
    connect(this, &QTreeWidget::itemExpanded, this, &CTreeGLY::OnItemExpanded);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
                // With NoSelection mode the view never selects by itself, so this handler keeps a
                // single highlight on the current item: the old one is cleared, the new one set.
                if (before && before != now) before->setSelected(false);
                if (now) now->setSelected(true);
            });
}

CTreeGLY::~CTreeGLY()
{
    // Reset runs before the preview is deleted because it calls HidePreview on preview_.
    Reset();
    delete preview_;
    preview_ = nullptr;
    clicked_ = drop_ = lastItem_ = nullptr;
}

int CTreeGLY::ItemIndex(const QTreeWidgetItem* item)
{
    // A null item and any item without the role give 0, the root's index; group placeholders also
    // store 0.
    return item ? item->data(0, kIndexRole).toInt() : 0;
}

// Example: client at left 10, width 100: x = 110 counts as inside and only x = 111 as outside, one
// pixel past QRect::right().
bool CTreeGLY::CursorOutside(const QRect& client, const QPoint& cursor)
{
    // The client rectangle runs from its left/top to its right/bottom edge
    // inclusive: (left, top) … (left + width, top + height).
    return cursor.x() < client.left() || cursor.x() > client.left() + client.width() || cursor.y() < client.top() ||
           cursor.y() > client.top() + client.height();
}

bool CTreeGLY::Bind(const QString& path)
{
    // Each old binding object is destroyed before its replacement is constructed over the new
    // path.
    catalog_.reset();
    core_.reset();
    catalog_ = std::make_unique<CGLYCatalog>(path.toStdString());
    core_ = std::make_unique<CGLYCore>(path.toStdString());
    // Both bindings are always created; the result is false if either one reports not ok.
    return catalog_->IsOk() && core_->IsOk();
}

void CTreeGLY::OpenLibrary(const QString& path)
{
    // Timers, menus and bindings go first, then the items and every pointer into them.
    Reset();
    ResetImages(true);
    // A failed bind only emits the signal; no message box is shown on this path.
    if (!Bind(path)) {
        emit libraryFailed(path);
        return;
    }
    // A library the engine refused: say why, where in the file.
    if (!catalog_->GetOpenError().empty()) {
        platform::MessageBox(tr("Библиотека знаков не открыта:\n%1\n\n%2")
                                 .arg(path, QString::fromStdString(catalog_->GetOpenError())),
                             tr("МОКС"), platform::MB_OK | platform::MB_ICONSTOP, window());
        emit libraryFailed(path);
        return;
    }
    // Made once per library, since Reset deletes it; its three commands act on clicked_.
    if (!fixedMenu_) {
        fixedMenu_ = NewPickMenu(this);
        AddCommand(fixedMenu_, QStringLiteral("B_CODE"), ID_PICK_CODE);
        AddCommand(fixedMenu_, tr("Текст"), ID_PICK_TEXT);
        AddCommand(fixedMenu_, tr("Все данные"), ID_PICK_ALL);
    }
    ResetImages(true);
    // An empty catalogue leaves an empty tree with the fixed menu built and the leave timer not
    // started.
    if (catalog_->GetSize() <= 0) return;  // nothing to show, not even a root

    auto* root = new QTreeWidgetItem(this);
    root->setText(0, QString::fromStdString(catalog_->GetShortDescription(0)));
    root->setIcon(0, MoxItemIcon(IDI_MOX_GROUP, IDI_MOX_GROUP_OPEN));
    root->setData(0, kIndexRole, 0);
    // The root has no map_ entry, so its first expansion creates one with level 0, deletes these
    // children and builds the same first level again.
    BuildChildren(root, 0, 0);
    // From here the leave timer fires every second until Reset stops it.
    leaveTimer_.start();
}

void CTreeGLY::ResetImages(bool deleteItems)
{
    if (deleteItems) {
        // The tracked item pointers are cleared before clear() deletes the items they point at.
        clicked_ = drop_ = lastItem_ = nullptr;
        clear();
    }
}

// The catalogue is a flat list with outline levels: the children of item start are the level + 1
// items from start up to the next item whose level equals level. Example: levels [0, 1, 2, 2, 1]
// with start 1, level 1 give limit 4 and add items 2 and 3; deeper items are skipped because they
// belong to subgroups.
void CTreeGLY::BuildChildren(QTreeWidgetItem* parent, int level, int start)
{
    if (!catalog_ || !core_) return;
    const int n = catalog_->GetSize();
    int limit = n;
    for (int i = start + 1; i < n; ++i)
        if (catalog_->GetItemLevel(i) == level) {
            limit = i;
            break;
        }
    for (int m = start; m < limit; ++m) {
        if (catalog_->GetItemLevel(m) != level + 1) continue;
        const int type = catalog_->GetItemType(m);
        QString label = QString::fromStdString(catalog_->GetShortDescription(m));
        // Groups show their bare description; every other type appends its item id, as in "Name
        // [42]".
        if (type != 0) label += QStringLiteral(" [%1]").arg(catalog_->GetItemId(m));
        auto* item = new QTreeWidgetItem(parent);
        item->setText(0, label);
        item->setData(0, kIndexRole, m);
        switch (type) {
        case 0: {
            item->setIcon(0, MoxItemIcon(IDI_MOX_GROUP, IDI_MOX_GROUP_OPEN));
            // A group is recorded as not yet populated, with its own level, for OnItemExpanded to
            // build from.
            map_[m] = tagITEMDATA{false, level + 1};
            // The placeholder child makes the expander arrow appear; it is deleted on the first
            // expansion.
            auto* placeholder = new QTreeWidgetItem(item);
            placeholder->setText(0, QStringLiteral("L"));
            placeholder->setData(0, kIndexRole, 0);
            break;
        }
        case 1: {
            const int d = catalog_->GetTableDimension(m);
            // Dimensions 1 to 3 map onto consecutive icon ids starting at IDI_MOX_TABLE1; any
            // other dimension gets no icon.
            if (d >= 1 && d <= 3) item->setIcon(0, MoxItemIcon(IDI_MOX_TABLE1 + d - 1, IDI_MOX_TABLE1 + d - 1));
            break;
        }
        case 4: item->setIcon(0, MoxItemIcon(IDI_MOX_COMPOSITE, IDI_MOX_COMPOSITE)); break;
        default: {
            // Other types ask the core binding for the symbol's kind by its id; an unrecognised
            // kind leaves the item without an icon.
            const std::string kind = core_->GetSymbolType(catalog_->GetItemId(m));
            const int icon = kind == "FILL"        ? IDI_MOX_FILL
                             : kind == "PEN"       ? IDI_MOX_PEN
                             : kind == "MARKER"    ? IDI_MOX_MARKER
                             : kind == "COMPOSITE" ? IDI_MOX_COMPOSITE
                                                   : 0;
            if (icon) item->setIcon(0, MoxItemIcon(icon, icon));
            break;
        }
        }
    }
}

void CTreeGLY::OnItemExpanded(QTreeWidgetItem* item)
{
    if (!item) return;
    const int m = ItemIndex(item);
    tagITEMDATA& entry = map_[m];
    if (entry.populated) return;
    // Marked populated before rebuilding, so later collapse and expand cycles keep the built
    // children.
    entry.populated = true;
    const int level = entry.level;
    // Removes the placeholder before the real children are added under the same item.
    DeleteChildren(item);
    BuildChildren(item, level, m);
}

void CTreeGLY::Forget(QTreeWidgetItem* item)
{
    if (item == clicked_) clicked_ = nullptr;
    if (item == drop_) drop_ = nullptr;
    if (item == lastItem_) lastItem_ = nullptr;
}

void CTreeGLY::DeleteChildren(QTreeWidgetItem* item)
{
    // Children are deleted deepest first, and Forget runs before each delete so clicked_, drop_
    // and lastItem_ never point at freed items; deleting a child detaches it, so child(0) moves on
    // to the next one.
    while (item->childCount() > 0) {
        QTreeWidgetItem* child = item->child(0);
        DeleteChildren(child);
        Forget(child);
        delete child;
    }
}

// ---------------------------------------------------------------- menus

QMenu* CTreeGLY::NewPickMenu(QWidget* owner)
{
    auto* menu = new QMenu(owner);
    connect(menu, &QMenu::hovered, this, [this](QAction* action) {
        // A highlighted entry submenu of the table menu reports its entry
        // (on the first page its position), the page submenu «Ещё…»
        // nothing, a highlighted command its number.
        if (action->menu()) {
            const QVariant entry = action->property(kEntryProperty);
            if (entry.isValid()) SelectEntry(entry.toInt());
            return;
        }
        OnMenuSelect(action->data().toInt());
    });
    connect(menu, &QMenu::aboutToHide, this, [this] { OnMenuSelect(0); });
    return menu;
}

// The id is stored as action data for the hover handlers and captured for the triggered slot,
// which dispatches to OnCommand.
QAction* CTreeGLY::AddCommand(QMenu* menu, const QString& text, int id)
{
    QAction* action = menu->addAction(text);
    action->setData(id);
    connect(action, &QAction::triggered, this, [this, id] { OnCommand(id); });
    return action;
}

void CTreeGLY::Popup(QMenu* menu, int x, int y)
{
    // Recorded so Reset can hide whichever menu is still open before deleting the menus; x and y
    // are viewport coordinates.
    lastMenu_ = menu;
    menu->popup(viewport()->mapToGlobal(QPoint(x, y)));
}

void CTreeGLY::ShowContextMenu(QTreeWidgetItem* item, int x, int y)
{
    const int m = ItemIndex(item);
    // The table menu and its entry lists are rebuilt on every right click, for any item type, so
    // entry indices from an earlier table never carry over.
    delete tableMenu_;
    tableMenu_ = NewPickMenu(this);
    codes_.clear();
    names_.clear();
    if (!catalog_) return;
    switch (catalog_->GetItemType(m)) {
    case 0:
        // A group has no code of its own: the menu of the tree.
        ShowTreeMenu(x, y);
        break;
    case 1: {
        const int d = catalog_->GetTableDimension(m);
        // Missing dimensions count as size 1 so the triple loop still runs once over them.
        // Example: a 2-dimensional table of 4 × 3 gives s0 = 4, s1 = 3, s2 = 1, twelve cells
        // visited.
        const int s0 = d > 0 ? catalog_->GetDimensionSize(m, 0) : 1;
        const int s1 = d >= 2 ? catalog_->GetDimensionSize(m, 1) : 1;
        const int s2 = d > 2 ? catalog_->GetDimensionSize(m, 2) : 1;
        QMenu* page = tableMenu_;
        int onPage = 0;
        for (int j = 0; j < s2; ++j)
            for (int k = 0; k < s1; ++k)
                for (int i = 0; i < s0; ++i) {
                    const int cell = catalog_->GetCellSize(m, i, k, j);
                    for (int e = 0; e < cell; ++e) {
                        const int id = catalog_->GetTableItemId(m, i, k, j, e);
                        const QString name = QString::fromStdString(catalog_->GetTableItemName(m, i, k, j, e));
                        // Entries with id 0 or an empty name are neither listed nor counted toward
                        // the page size.
                        if (id == 0 || name.isEmpty()) continue;
                        // A full page ends in «Ещё…», which holds the next one.
                        if (onPage == kTableMenuPage) {
                            page = page->addMenu(tr("Ещё…"));
                            // Page submenus need their own hover handler, since NewPickMenu
                            // connected one only to tableMenu_; this one ignores plain actions.
                            connect(page, &QMenu::hovered, this, [this](QAction* action) {
                                const QVariant entry = action->property(kEntryProperty);
                                if (action->menu() && entry.isValid()) SelectEntry(entry.toInt());
                            });
                            onPage = 0;
                        }
                        // The first entry gets the ID_FIRST_* commands, which read codes_[0]
                        // directly; later entries get ID_ENTRY_*, which use the entry last
                        // reported through SelectEntry.
                        const bool first = codes_.isEmpty();
                        QMenu* sub = page->addMenu(name + QStringLiteral(" [ %1 ]").arg(id));
                        // The stored index counts entries across all pages and matches positions
                        // in codes_ and names_.
                        sub->menuAction()->setProperty(kEntryProperty, static_cast<int>(codes_.size()));
                        codes_.append(id);
                        names_.append(name);
                        ++onPage;
                        connect(sub, &QMenu::hovered, this,
                                [this](QAction* action) { OnMenuSelect(action->data().toInt()); });
                        AddCommand(sub, QStringLiteral("B_CODE"), first ? ID_FIRST_CODE : ID_ENTRY_CODE);
                        AddCommand(sub, tr("Текст"), first ? ID_FIRST_TEXT : ID_ENTRY_TEXT);
                        AddCommand(sub, tr("Все данные"), first ? ID_FIRST_ALL : ID_ENTRY_ALL);
                    }
                }
        Popup(tableMenu_, x, y);
        break;
    }
    default:
        // Every sign has its code, text and data to pick, whatever its kind.
        if (fixedMenu_) Popup(fixedMenu_, x, y);
        break;
    }
}

void CTreeGLY::ShowTreeMenu(int x, int y)
{
    delete emptyMenu_;
    // Rebuilt on each call; the previous instance is deleted first.
    emptyMenu_ = NewPickMenu(this);
    AddCommand(emptyMenu_, tr("Знак по B_CODE"), ID_BY_CODE);
    Popup(emptyMenu_, x, y);
}

void CTreeGLY::OnMenuSelect(int id)
{
    // Zero and every command id are skipped; any other value is taken as an entry index.
    switch (id) {
    case 0:
    case ID_PICK_CODE: case ID_PICK_TEXT: case ID_PICK_ALL:
    case ID_ENTRY_CODE: case ID_ENTRY_TEXT: case ID_ENTRY_ALL:
    case ID_FIRST_CODE: case ID_FIRST_TEXT: case ID_FIRST_ALL:
    case ID_BY_CODE:
        return;
    default: break;
    }
    SelectEntry(id);
}

void CTreeGLY::SelectEntry(int index)
{
    // An out-of-range index leaves the previously hovered entry in place.
    if (index < 0 || index >= codes_.size()) return;
    hoveredCode_ = codes_[index];
    hoveredIndex_ = index;
}

void CTreeGLY::OnCommand(int id)
{
    switch (id) {
    case ID_PICK_CODE:
    case ID_PICK_TEXT:
    case ID_PICK_ALL: {
        if (!clicked_ || !catalog_) return;
        // Code picks carry no text; text and all-data picks carry the row's label cut to 199
        // characters.
        pick_.kind = id == ID_PICK_CODE ? MOX_PICK_CODE : id == ID_PICK_TEXT ? MOX_PICK_TEXT : MOX_PICK_ALL;
        pick_.code = catalog_->GetItemId(ItemIndex(clicked_));
        pick_.text = id == ID_PICK_CODE ? QString() : clicked_->text(0).left(199);
        break;
    }
    case ID_FIRST_CODE:
    case ID_FIRST_TEXT:
    case ID_FIRST_ALL:
        if (codes_.isEmpty()) return;
        // The kind is the offset 0, 1 or 2 of the command within its trio of ids; for example
        // ID_FIRST_ALL gives 2.
        pick_.kind = id - ID_FIRST_CODE;
        pick_.code = codes_[0];
        pick_.text = names_[0];
        break;
    case ID_ENTRY_CODE:
    case ID_ENTRY_TEXT:
    case ID_ENTRY_ALL:
        pick_.kind = id - ID_ENTRY_CODE;
        pick_.code = hoveredCode_;
        // The text is empty for a code pick or when no valid entry was hovered.
        pick_.text = id == ID_ENTRY_CODE || hoveredIndex_ < 0 || hoveredIndex_ >= names_.size()
                         ? QString()
                         : names_[hoveredIndex_];
        break;
    case ID_BY_CODE:
        pick_.kind = MOX_PICK_BY_CODE;
        pick_.code = 0;
        pick_.text.clear();
        break;
    // Unknown ids return without sending anything.
    default: return;
    }
    Send();
}

void CTreeGLY::Send()
{
    if (QWidget* to = parentWidget()) {
        MoxDataEvent event(0, &pick_);
        // sendEvent delivers synchronously, so the event's pointer to pick_ is only used while
        // this call runs; without a parent widget nothing is sent.
        QCoreApplication::sendEvent(to, &event);
    }
}

// ---------------------------------------------------------------- mouse

void CTreeGLY::HidePreview()
{
    if (preview_) preview_->hide();
}

void CTreeGLY::mouseMoveEvent(QMouseEvent* e)
{
    // Moving within the same item restarts the countdown, so a sample appears only after the
    // cursor rests; crossing to another item hides the preview but lets a running countdown go on,
    // and when it fires it shows the new item.
    QTreeWidget::mouseMoveEvent(e);
    // Kept in viewport coordinates; OnTimer maps it to the screen to place the preview.
    lastPos_ = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(lastPos_);
    if (!item) {
        // The countdown keeps running; when it fires with no last item it hides the preview.
        lastItem_ = nullptr;
        return;
    }
    if (item != lastItem_) HidePreview();
    if (hoverTimer_.isActive() && item == lastItem_) hoverTimer_.stop();
    if (!hoverTimer_.isActive()) {
        if (item == lastItem_ && preview_->isVisible()) return;
        hoverTimer_.start();
    }
    lastItem_ = item;
}

void CTreeGLY::OnTimer(int id)
{
    if (id == kLeaveTimer) {
        // The viewport's rectangle in screen coordinates, compared with the global cursor
        // position.
        const QRect client(viewport()->mapToGlobal(QPoint(0, 0)), viewport()->size());
        if (CursorOutside(client, QCursor::pos())) {
            HidePreview();
            hoverTimer_.stop();
        }
        return;
    }
    if (id != kHoverTimer) return;
    // Stopping here makes each hover countdown fire once.
    hoverTimer_.stop();
    if (!lastItem_ || !catalog_) {
        HidePreview();
        return;
    }
    const int m = ItemIndex(lastItem_);
    const int type = catalog_->GetItemType(m);
    if (HasSample(type)) {
        // The preview appears 5 pixels right of and below the cursor's last position.
        preview_->setGeometry(QRect(viewport()->mapToGlobal(lastPos_) + QPoint(5, 5),
                                    QSize(kSampleWidth, kSampleHeight)));
        QImage picture(kSampleWidth, kSampleHeight, QImage::Format_RGB32);
        picture.fill(preview_->palette().window().color());
        {
            CGLYBuild painter;
            QPainter dc(&picture);
            painter.DrawSample(dc, m, kSampleWidth, kSampleHeight);
        }
        preview_->SetPicture(picture);
        preview_->show();
        emit samplePainted(m, catalog_->GetItemId(m));
    } else {
        HidePreview();
    }
}

void CTreeGLY::SetDropHighlight(QTreeWidgetItem* item)
{
    if (drop_ == item) return;
    if (drop_) {
        // Clearing both roles restores the previous item's default colours before the new one
        // takes the palette's highlight colours; a null item only clears.
        drop_->setData(0, Qt::BackgroundRole, QVariant());
        drop_->setData(0, Qt::ForegroundRole, QVariant());
    }
    drop_ = item;
    if (drop_) {
        drop_->setBackground(0, palette().highlight());
        drop_->setForeground(0, palette().highlightedText());
    }
}

void CTreeGLY::mousePressEvent(QMouseEvent* e)
{
    // Buttons other than left and right go straight to the base handler.
    if (e->button() == Qt::RightButton)
        OnRButtonDown(e);
    else if (e->button() == Qt::LeftButton)
        OnLButtonDown(e);
    else
        QTreeWidget::mousePressEvent(e);
}

void CTreeGLY::OnLButtonDown(QMouseEvent* e)
{
    QTreeWidgetItem* item = itemAt(e->position().toPoint());
    SetDropHighlight(item);
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool ctrl = mods & Qt::ControlModifier, shift = mods & Qt::ShiftModifier;
    if (ctrl && item) {
        // Toggle the clicked item, keep the look of the one focused before.
        QTreeWidgetItem* focused = currentItem();
        // The base press changes the current item, and the currentItemChanged handler would then
        // deselect the old and select the new; these saved states are reapplied afterwards.
        const bool focusedWasSelected = focused && focused->isSelected();
        const bool toggled = !item->isSelected();
        QTreeWidget::mousePressEvent(e);
        item->setSelected(toggled);
        if (focused && focused != item) focused->setSelected(focusedWasSelected);
        return;
    }
    if (!ctrl && !shift) {
        // A plain click clears every selection; a Shift click keeps them.
        for (QTreeWidgetItem* selected : selectedItems()) selected->setSelected(false);
    }
    QTreeWidget::mousePressEvent(e);
    // Selects the clicked item even when it was already current, since no currentItemChanged is
    // emitted then.
    if (!ctrl && item && item == currentItem()) item->setSelected(true);
}

void CTreeGLY::OnRButtonDown(QMouseEvent* e)
{
    const QPoint pos = e->position().toPoint();
    QTreeWidgetItem* item = itemAt(pos);
    // Set even when the click hits empty space, so the fixed menu's commands then do nothing.
    clicked_ = item;
    SetDropHighlight(item);
    if (item) {
        // The row clicked becomes the one selected: one highlight, on the
        // row whose menu opens.
        for (QTreeWidgetItem* selected : selectedItems())
            if (selected != item) selected->setSelected(false);
        // Makes the item current without touching the selection model; the selection is set by
        // hand around it.
        setCurrentItem(item, 0, QItemSelectionModel::NoUpdate);
        item->setSelected(true);
        // Stops a pending sample from appearing over the opening menu.
        hoverTimer_.stop();
        ShowContextMenu(item, pos.x(), pos.y());
    } else {
        ShowTreeMenu(pos.x(), pos.y());
    }
}

void CTreeGLY::Reset()
{
    hoverTimer_.stop();
    leaveTimer_.stop();
    HidePreview();
    if (lastMenu_ && lastMenu_->isVisible()) lastMenu_->hide();
    lastMenu_ = nullptr;
    delete fixedMenu_;
    fixedMenu_ = nullptr;
    delete tableMenu_;
    tableMenu_ = nullptr;
    delete emptyMenu_;
    emptyMenu_ = nullptr;
    catalog_.reset();
    core_.reset();
    // The expansion map is keyed by catalogue index, so it is dropped together with the catalogue.
    map_.clear();
}
