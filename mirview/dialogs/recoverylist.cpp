/*
 * Shows the copies held in a CRecoveryListDlg record as a sortable list of three columns and
 * writes the chosen path back into the record. Each row carries a number that leads back to its
 * copy, and both selection and sorting go through it, so neither depends on the order of the rows
 * or on the cell texts. The free functions fill and read a list without needing the window; the
 * window adds the buttons, the sorting and the column order, loaded in OnInitDialog and saved in
 * done. The record's copies must keep their order while a list shows them.
 */
#include "dialogs/recoverylist.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

#include "app/appservices.h"
#include "app/filedialog.h"
#include "app/recovery.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "framework/ui/sortlistctrl.h"

namespace {

constexpr int kColumns = 3;
// Indexed by column like the widths below; the same column numbers choose the case in
// RecoveryCellText and CompareItems, so a change of order must be made in all four places.
constexpr unsigned kHeaderTexts[kColumns] = {9750, 9751, 9752};
constexpr int kColumnWidths[kColumns] = {260, 64, 160};
constexpr unsigned kSaveFilter = 22206;

QPushButton* MakeButton(QWidget* parent, int id, const QString& text, const QRect& r)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setGeometry(r);
    return button;
}

} // namespace

void SetUpRecoveryColumns(fw::ui::CSortListCtrl& list)
{
    list.setColumnCount(kColumns);
    QStringList titles;
    for (unsigned id : kHeaderTexts)
        titles << fw::LoadResourceString(id).left(64);
    list.setHeaderLabels(titles);
    for (int column = 0; column < kColumns; ++column)
        list.setColumnWidth(column, kColumnWidths[column]);
}

// Rows are added to what the list already holds; it is not emptied first.
void FillRecoveryList(fw::ui::CSortListCtrl& list, const CRecoveryListDlg& record)
{
    for (size_t i = 0; i < record.m_copies.size(); ++i) {
        QStringList texts;
        for (int column = 0; column < kColumns; ++column)
            texts << RecoveryCellText(record, i, column);
        // Item data is the copy's index plus one, so no item has data 0.
        list.InsertItem(texts, quintptr(i + 1));
    }
}

QString SelectedRecoveryPath(const fw::ui::CSortListCtrl& list, const CRecoveryListDlg& record)
{
    QString path;
    for (QTreeWidgetItem* item : list.selectedItems()) {
        const quintptr data = fw::ui::CSortListCtrl::ItemData(item);
        // Data 1 stands for copy 0. Data 0 or a number above the count belongs to no copy and is
        // passed over, leaving the path found so far.
        if (data && data <= record.m_copies.size())
            path = record.m_copies[data - 1].path;
    }
    return path;
}

// A copy or column out of range gives an empty text. The texts are for display only: 1234567 bytes
// read "1,234,567", which CompareItems never has to parse.
QString RecoveryCellText(const CRecoveryListDlg& record, size_t copy, int column)
{
    if (copy >= record.m_copies.size())
        return {};
    const CRecoveryListDlg::Copy& c = record.m_copies[copy];
    switch (column) {
    case 0:
        return c.path;
    case 1:
        return FormatNumberGrouped(c.size);
    case 2: {
        const QDateTime local = c.lastWrite.toLocalTime();
        const QLocale locale = QLocale::system();
        return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
               locale.toString(local.time(), QLocale::ShortFormat);
    }
    default:
        return {};
    }
}

namespace {

// The buttons' texts.
constexpr unsigned kSaveAsText = 22289, kOkText = 16629, kCancelText = 22099;

} // namespace

// The record is kept by reference and must outlive the window. The list gets its columns and rows
// only in OnInitDialog.
CRecoveryListWindow::CRecoveryListWindow(CRecoveryListDlg& record, QWidget* parent)
    : CResizableDialog(CRecoveryListDlg::kTemplateId, parent), m_record(record)
{
    setWindowTitle(fw::ProgramCaption());
    // The template: 560 x 320, the text above the list, the buttons below it on the right.
    resize(560, 320);
    m_stateText = new QLabel(this);
    m_stateText->setObjectName(QString::number(kStateTextId));
    m_stateText->setWordWrap(true);
    m_stateText->setGeometry(12, 10, 536, 36);
    m_list = new fw::ui::CSortListCtrl(this);
    m_list->setObjectName(QString::number(kListId));
    m_list->setGeometry(12, 52, 536, 216);
    m_saveAs = MakeButton(this, kSaveAsId, fw::LoadResourceString(kSaveAsText), QRect(12, 280, 100, 28));
    m_ok = MakeButton(this, fw::IDOK, fw::LoadResourceString(kOkText), QRect(340, 280, 100, 28));
    auto* cancel = MakeButton(this, fw::IDCANCEL, fw::LoadResourceString(kCancelText), QRect(448, 280, 100, 28));
    m_ok->setDefault(true);
    QObject::connect(m_ok, &QPushButton::clicked, this, [this] { OnOK(); });
    QObject::connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QObject::connect(m_saveAs, &QPushButton::clicked, this, [this] { OnSaveAs(); });
    QObject::connect(m_list, &QTreeWidget::itemSelectionChanged, this, [this] { OnItemChanged(); });
    QObject::connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { OnOK(); });
}

// QDialog's accept and reject both come through here, so the column order is saved after OK as
// well as after Cancel.
void CRecoveryListWindow::done(int result)
{
    fw::ui::SaveColumnOrder(m_list->Header(), ColumnOrderPath());
    CResizableDialog::done(result);
}

QString CRecoveryListWindow::ColumnOrderPath() { return ProgramFolder() + QStringLiteral("DRFHO.Dat"); }

int CRecoveryListWindow::OnInitDialog()
{
    AddAnchor(kListId, kStretchRight | kStretchDown);
    AddAnchor(kStateTextId, kStretchRight);
    AddAnchor(kSaveAsId, kMoveRight | kMoveDown);
    AddAnchor(fw::IDOK, kMoveRight | kMoveDown);
    AddAnchor(fw::IDCANCEL, kMoveRight | kMoveDown);
    CResizableDialog::OnInitDialog();
    // Set before SortByColumn below, which needs it to order the rows by value.
    m_list->SetCompareFunction([this](quintptr a, quintptr b, const fw::ui::CSortListCtrl&) { return CompareItems(a, b); });
    m_stateText->setText(fw::LoadResourceString(unsigned(m_record.StateTextId())));

    SetUpRecoveryColumns(*m_list);
    m_list->headerItem()->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    // A missing or damaged file leaves the default order.
    fw::ui::LoadColumnOrder(m_list->Header(), ColumnOrderPath());

    FillRecoveryList(*m_list, m_record);
    // Column 2 descending puts the newest copy on top.
    m_list->SortByColumn(2, false);
    // Nothing has been chosen yet; OnItemChanged enables both buttons once a copy is selected.
    m_ok->setEnabled(false);
    m_saveAs->setEnabled(false);
    return 0;
}

// Orders two rows by the record's values instead of their texts: as text "1,234,567" would come
// before "42". Numbers that lead to no copy compare as equal.
int CRecoveryListWindow::CompareItems(quintptr a, quintptr b) const
{
    if (!a || !b || a > m_record.m_copies.size() || b > m_record.m_copies.size())
        return 0;
    const CRecoveryListDlg::Copy* x = &m_record.m_copies[a - 1];
    const CRecoveryListDlg::Copy* y = &m_record.m_copies[b - 1];
    // Descending order is made by exchanging the two sides. With a of 42 bytes and b of 1234567, x
    // becomes b and y becomes a, the result is 1 and a goes below b.
    if (!m_list->Ascending())
        std::swap(x, y);
    switch (m_list->SortColumn()) {
    case 0:
        return x->path.compare(y->path, Qt::CaseInsensitive);
    case 1:
        return x->size < y->size ? -1 : x->size > y->size ? 1 : 0;
    case 2:
        return x->lastWrite < y->lastWrite ? -1 : y->lastWrite < x->lastWrite ? 1 : 0;
    default:
        return 0;
    }
}

void CRecoveryListWindow::OnItemChanged()
{
    const bool any = !SelectedRecoveryPath(*m_list, m_record).isEmpty();
    m_ok->setEnabled(any);
    m_saveAs->setEnabled(any);
}

// A double click and direct calls arrive here too, past the disabled button, so an empty selection
// has to be caught again; the list then stays open.
void CRecoveryListWindow::OnOK()
{
    m_record.m_chosenPath = SelectedRecoveryPath(*m_list, m_record);
    if (m_record.m_chosenPath.isEmpty())
        return;
    accept();
}

void CRecoveryListWindow::OnSaveAs()
{
    const QString source = SelectedRecoveryPath(*m_list, m_record);
    if (source.isEmpty())
        return;
    const QFileInfo info(source);
    // completeBaseName drops only the last suffix: "report.sav" is offered as "report", with "mrt"
    // as the default extension.
    CFileDialogEx dialog(false, QStringLiteral("mrt"), info.absolutePath() + QLatin1Char('/') + info.completeBaseName(), 0, {});
    TCFileDialogRecord& r = dialog.Record();
    // The resource separates its filters by line feeds, while Qt's file dialogs expect two
    // semicolons between them.
    r.filter = fw::LoadResourceString(kSaveFilter).split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(";;"));
    r.folder = info.absolutePath();
    r.initialName = info.completeBaseName();
    if (dialog.DoModal() != fw::IDOK || dialog.GetPathName().isEmpty())
        return;
    const QString target = dialog.GetPathName();
    // Saving a copy onto itself ends here; going on would remove the source before it could be
    // copied.
    if (QFileInfo(target).absoluteFilePath() == info.absoluteFilePath())
        return;
    // QFile::copy refuses a target that exists, so the old file has to go first.
    QFile::remove(target);
    QFile::copy(source, target);
}

// Without a screen the answer is Cancel before any window is built. Otherwise the window lives
// only as long as exec runs, and the caller finds the chosen path in the record.
void RegisterRecoveryListDialog()
{
    fw::ui::RegisterDialog<CRecoveryListDlg>(CRecoveryListDlg::kTemplateId, [](CRecoveryListDlg& record) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        CRecoveryListWindow window(record);
        return window.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
