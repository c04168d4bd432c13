/*
 * Lays out the bar's two edit fields and keeps one bar per view, by naming each widget after its
 * decimal id and looking the bar up by that name.
 */
#include "view/formulabar.h"

#include <QHBoxLayout>
#include <QLineEdit>

TCFormulaBarDlg::TCFormulaBarDlg(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kTemplateId));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    m_cellName = new QLineEdit(this);
    m_cellName->setObjectName(QString::number(kCellNameId));
    m_cellName->setMaximumWidth(90);
    m_formula = new QLineEdit(this);
    m_formula->setObjectName(QString::number(kFormulaId));
    layout->addWidget(m_cellName);
    layout->addWidget(m_formula, 1);
}

TCFormulaBarDlg& FormulaBarOf(QWidget& view)
{
    auto* bar = dynamic_cast<TCFormulaBarDlg*>(
        view.findChild<QWidget*>(QString::number(TCFormulaBarDlg::kTemplateId), Qt::FindDirectChildrenOnly));
    if (!bar) {
        bar = new TCFormulaBarDlg(&view);
        // Without the explicit hide, showing the view would show the bar too.
        bar->hide();
    }
    return *bar;
}
