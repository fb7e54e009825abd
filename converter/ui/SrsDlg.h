#pragma once
// «Система координат»: which coordinate system the shapefiles' ".prj" names.
// A list of the systems Russian map data is usually in, "нет" (no ".prj",
// as before) and «другая…», which takes an EPSG code or any definition PROJ
// accepts. Nothing is reprojected; the choice only says what the stored
// coordinates are.
#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QLabel;

namespace zent6_ui {

// The choice as the window keeps it: the definition handed to PROJ ("" for
// none) and the name shown to the user.
struct SrsChoice {
    QString definition;
    QString name;
};

// The name of a definition: the list's name for a known one, "EPSG:n" or the
// definition itself otherwise, «нет» for none.
QString SrsDisplayName(const QString& definition);

class CSrsDlg : public QDialog {
public:
    explicit CSrsDlg(const QString& definition, QWidget* parent = nullptr);

    // What the dialog holds now (valid after OK).
    SrsChoice Choice() const;

    // The list: row 0 «нет», then the known systems, last «другая…».
    QComboBox* List() const { return list_; }
    QLineEdit* OtherEdit() const { return other_; }

    // OK checks the choice with PROJ; an unknown definition is refused with
    // a message and the dialog stays open.
    void accept() override;

private:
    void UpdateOther();
    QString CurrentDefinition() const;

    QComboBox* list_ = nullptr;
    QLineEdit* other_ = nullptr;
    QLabel* otherLabel_ = nullptr;
};

}  // namespace zent6_ui
