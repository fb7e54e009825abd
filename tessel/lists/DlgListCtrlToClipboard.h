#pragma once
// "В буфер обмена": the user picks the columns of a list (and whether to
// take only the selected rows and the captions); OK puts them on the
// clipboard as tab-separated lines and, when asked, opens them in the
// desktop's spreadsheet program as an .xlsx workbook.
#include "tessel/layout/ProResize.h"
#include "tessel/lists/ListExport.h"

class GUICListCtrl;

class CDlgListCtrlToClipboard : public CProResize {
    Q_OBJECT
public:
    enum : int {
        IDD = 9001,
        IDC_COLUMNS = 9000,
        IDC_SELECTED_ONLY = 9001,
        IDC_CAPTIONS = 9002,
        IDC_SPREADSHEET = 9004,
    };

    explicit CDlgListCtrlToClipboard(QWidget* parent = nullptr);
    ~CDlgListCtrlToClipboard() override;

    // The list to copy from (not owned); before DoModal.
    void SetSource(GUICListCtrl* source) { source_ = source; }
    int DoModal();

    GUICListCtrl* GetColumnList() const { return columns_; }
    // What OK takes from the source list with the current choices.
    tessel::ListExport Collect() const;
    // The workbook written by the last OK with the spreadsheet choice.
    const QString& GetWorkbookPath() const { return workbook_; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitColumn();
    bool IsChecked(int id) const;

    GUICListCtrl* columns_ = nullptr;
    GUICListCtrl* source_ = nullptr;
    bool fitted_ = false;
    QString workbook_;
};
