/*
 * Builds the progress window of a running print job and publishes it in the shared print state
 * until it is cancelled or destroyed. The Cancel button and QDialog's reject (Escape or closing
 * the window) both end in OnCancel, which raises the flag and takes the window away without
 * stopping anything itself. The other methods pass values to and from the child widgets.
 */
#include "dialogs/printstatus.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/strings.h"
#include "print/printjob.h"

CPrintStatusDlg::CPrintStatusDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplate));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    m_name = new QLabel(this);
    m_name->setObjectName(QString::number(kDocumentName));
    m_page = new QLabel(this);
    m_page->setObjectName(QString::number(kPageText));
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    auto* cancel = new QPushButton(fw::LoadResourceString(22099), this);
    cancel->setObjectName(QStringLiteral("2"));
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    layout->addWidget(m_name);
    layout->addWidget(m_page);
    layout->addWidget(m_bar);
    layout->addWidget(cancel);
    PrintState().statusDialog = this;
}

CPrintStatusDlg::~CPrintStatusDlg()
{
    // Cleared only while it still names this window: a later one may have registered itself
    // meanwhile and must stay reachable.
    if (PrintState().statusDialog == this)
        PrintState().statusDialog = nullptr;
}

void CPrintStatusDlg::SetDocumentName(const QString& name) { m_name->setText(name); }
void CPrintStatusDlg::SetPageText(const QString& text) { m_page->setText(text); }
QString CPrintStatusDlg::DocumentName() const { return m_name->text(); }
QString CPrintStatusDlg::PageText() const { return m_page->text(); }
void CPrintStatusDlg::SetRange(int low, int high) { m_bar->setRange(low, high); }
void CPrintStatusDlg::SetPos(int pos) { m_bar->setValue(pos); }
int CPrintStatusDlg::Pos() const { return m_bar->value(); }
int CPrintStatusDlg::RangeMax() const { return m_bar->maximum(); }

void CPrintStatusDlg::OnCancel()
{
    TCPrintState& s = PrintState();
    s.cancel = 1;
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        main->setEnabled(true);
    if (s.statusDialog == this)
        s.statusDialog = nullptr;
    // Hidden, not deleted, so SetPos and SetPageText stay valid until the owner destroys the
    // object.
    hide();
}
