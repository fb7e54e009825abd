#pragma once
// CTreeGLY: the catalogue of a symbol library as a tree. Groups open lazily
// (a placeholder child until the first expansion); resting the mouse on a
// sign for two seconds shows its 160 × 100 sample in a small borderless
// window (and puts the picture on the clipboard); a right click on a sign of
// type 9 or on a table of signs offers a pick menu, on empty space
// "Знак по B_CODE". Every pick fills the tree's record and is sent at once
// to the parent widget as a MoxDataEvent (WM_MOX_DATA).
//
// Left clicks: a plain click selects the item alone; Ctrl toggles the
// clicked item's selection and keeps the others; Shift moves the selection
// from the focused item to the clicked one, keeping the others.
#include "moxlib/MoxData.h"

#include <QHash>
#include <QImage>
#include <QPoint>
#include <QStringList>
#include <QTimer>
#include <QTreeWidget>
#include <QVector>

#include <memory>

class CGLYCatalog;
class CGLYCore;
class QMenu;

// The expansion state of one catalogue item.
struct tagITEMDATA {
    bool populated = false;  // its children have been built
    int level = 0;           // its own outline level
};

// The borderless window of the hover preview (template 4001). It shows the
// picture the painter drew for it.
class CMoxPreview : public QWidget {
    Q_OBJECT
public:
    explicit CMoxPreview(QWidget* owner);
    void SetPicture(const QImage& picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QImage picture_;
};

class CTreeGLY : public QTreeWidget {
    Q_OBJECT
public:
    // Commands of the pick menus.
    enum Command {
        ID_PICK_CODE = 1035, ID_PICK_TEXT = 1038, ID_PICK_ALL = 1039,
        ID_ENTRY_CODE = 1040, ID_ENTRY_TEXT = 1041, ID_ENTRY_ALL = 1042,
        ID_FIRST_CODE = 1045, ID_FIRST_TEXT = 1046, ID_FIRST_ALL = 1047,
        ID_BY_CODE = 1124,
    };
    enum Timer { kHoverTimer = 1000, kLeaveTimer = 10201 };
    static constexpr int kHoverMs = 2000;
    static constexpr int kLeaveMs = 1000;
    static constexpr int kSampleWidth = 160;
    static constexpr int kSampleHeight = 100;
    // The catalogue index of an item (its tree parameter).
    static constexpr int kIndexRole = Qt::UserRole + 1;
    // A table's pick menu lists every entry, this many to a page: the last
    // item of a full page is the submenu «Ещё…» with the next page.
    static constexpr int kTableMenuPage = 1000;

    explicit CTreeGLY(QWidget* parent = nullptr);
    ~CTreeGLY() override;

    // Opens a library (path in UTF-8) and shows its root, closed, with the
    // first level built under it; the user opens it.
    void OpenLibrary(const QString& path);
    // Binds the engine over a library; true when both bindings are ok.
    bool Bind(const QString& path);
    // Inserts the children of `parent` (outline level `level`, catalogue
    // index `start`).
    void BuildChildren(QTreeWidgetItem* parent, int level, int start);
    void DeleteChildren(QTreeWidgetItem* item);
    void ResetImages(bool deleteItems);
    // The pick menu of a row: a table's entries, a sign's code, text and
    // data; a group offers the tree's menu («Знак по B_CODE»).
    void ShowContextMenu(QTreeWidgetItem* item, int x, int y);
    // The tree's own menu: «Знак по B_CODE».
    void ShowTreeMenu(int x, int y);
    // Stops both timers, hides the preview, drops the menus, the bindings and
    // the expansion map.
    void Reset();

    // Handlers, public so that a host (and a test) can drive them.
    void OnItemExpanded(QTreeWidgetItem* item);
    void OnTimer(int id);
    void OnMenuSelect(int id);
    // The table entry whose submenu was highlighted (an index into the
    // entries of the current table menu, on any page).
    void SelectEntry(int index);
    void OnCommand(int id);

    // What the tree holds.
    const MOX_MESSAGE_DATA& PickRecord() const { return pick_; }
    CGLYCatalog* Catalog() const { return catalog_.get(); }
    CGLYCore* Core() const { return core_.get(); }
    CMoxPreview* Preview() const { return preview_; }
    QMenu* FixedMenu() const { return fixedMenu_; }
    QMenu* TableMenu() const { return tableMenu_; }
    QMenu* TreeMenu() const { return emptyMenu_; }  // «Знак по B_CODE»
    QMenu* LastMenu() const { return lastMenu_; }  // the pick menu shown last
    bool HoverTimerActive() const { return hoverTimer_.isActive(); }
    bool LeaveTimerActive() const { return leaveTimer_.isActive(); }
    QTreeWidgetItem* LastItem() const { return lastItem_; }
    QTreeWidgetItem* ClickedItem() const { return clicked_; }
    QTreeWidgetItem* DropHighlight() const { return drop_; }
    const QHash<int, tagITEMDATA>& ExpansionMap() const { return map_; }
    int HoveredEntryCode() const { return hoveredCode_; }
    int HoveredEntryIndex() const { return hoveredIndex_; }
    static int ItemIndex(const QTreeWidgetItem* item);
    // The leave timer's test: is the cursor outside the client area (both in
    // screen coordinates; the edges count as inside)?
    static bool CursorOutside(const QRect& client, const QPoint& cursor);
    // Does an item of this type get a sample when the mouse rests on it?
    // (Groups, tables and items of type 4 do not.)
    static bool HasSample(int type) { return type < 0 || (type > 1 && type != 4); }

signals:
    // A sample was painted in the preview: the item's catalogue index and code.
    void samplePainted(int index, int code);
    // The tree could not bind the library (the reason is already shown).
    void libraryFailed(const QString& path);

protected:
    void mouseMoveEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void OnLButtonDown(QMouseEvent* e);
    void OnRButtonDown(QMouseEvent* e);

private:
    void HidePreview();
    void SetDropHighlight(QTreeWidgetItem* item);
    void Forget(QTreeWidgetItem* item);  // before an item is deleted
    void Send();                          // the pick record to the parent
    QMenu* NewPickMenu(QWidget* owner);
    QAction* AddCommand(QMenu* menu, const QString& text, int id);
    void Popup(QMenu* menu, int x, int y);

    std::unique_ptr<CGLYCatalog> catalog_;
    std::unique_ptr<CGLYCore> core_;
    MOX_MESSAGE_DATA pick_;
    CMoxPreview* preview_ = nullptr;
    QTreeWidgetItem* lastItem_ = nullptr;
    QTimer hoverTimer_;
    QTimer leaveTimer_;
    QPoint lastPos_;
    QMenu* fixedMenu_ = nullptr;
    QMenu* tableMenu_ = nullptr;
    QMenu* emptyMenu_ = nullptr;
    QMenu* lastMenu_ = nullptr;
    int hoveredCode_ = 0;
    int hoveredIndex_ = -1;
    QVector<int> codes_;
    QStringList names_;
    QTreeWidgetItem* clicked_ = nullptr;
    QTreeWidgetItem* drop_ = nullptr;
    QHash<int, tagITEMDATA> map_;
};
