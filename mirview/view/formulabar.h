// The view's formula bar (template 1703): a bar with the name of the current cell or cell block
// (control 1700) and the formula or text of the current cell (control 1701), made hidden with
// the view and shown by the frame while the caret is in a table. What it shows is set by the
// table-formula updates. User-interface thread only.
#pragma once

#include <QWidget>

class QLineEdit;

class TCFormulaBarDlg : public QWidget {
public:
    static constexpr int kTemplateId = 1703;
    static constexpr int kCellNameId = 1700;
    static constexpr int kFormulaId = 1701;

    explicit TCFormulaBarDlg(QWidget* parent = nullptr);

    QLineEdit& CellName() { return *m_cellName; }
    QLineEdit& Formula() { return *m_formula; }

private:
    QLineEdit* m_cellName = nullptr;
    QLineEdit* m_formula = nullptr;
};

// The view's formula bar, made hidden on first use; it goes with the view.
TCFormulaBarDlg& FormulaBarOf(QWidget& view);
