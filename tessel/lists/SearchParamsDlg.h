#pragma once
// "Поиск": the small dialog of the smart list's Ctrl+F search. It
// remembers the last confirmed search (text, whole-text flag, mark-all
// flag) for the whole process.
#include "tessel/layout/ProResize.h"

#include <QString>

class GUICSearchParamsDlg : public CProResize {
    Q_OBJECT
public:
    enum : int { IDD = 1006, IDC_TEXT = 1000, IDC_FULLMATCH = 1001, IDC_GROUP = 1002, IDC_MARKALL = 1003 };

    explicit GUICSearchParamsDlg(QWidget* parent = nullptr);

    int DoModal();

    const QString& GetSearchText() const { return text_; }
    int GetFullMatch() const { return fullMatch_; }
    int GetMarkAll() const { return markAll_; }

    // The last confirmed search of the process.
    static QString m_strOldText;
    static int m_bOldFullMatch;
    static int m_bOldMarkAll;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void OnUpdateText();

private:
    QString text_;
    int fullMatch_ = 0;
    int markAll_ = 0;
};
