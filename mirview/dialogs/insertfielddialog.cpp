/*
 * Lets the user pick a field by category and item and inserts it into the document at the caret.
 * Row changes go to the TCInsertField engine, and the help text and the state of the options
 * button are then read back from it. A category change refills the item list and selects its first
 * item, which tells the engine of the new choice. OK closes the window once the engine reports a
 * successful insertion, so the code that runs the dialog does not look at its result.
 */
#include "dialogs/insertfielddialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/insertfield.h"
#include "framework/strings.h"

namespace {

enum : unsigned { kTitle = 22765, kOptionsText = 22766 };

} // namespace

InsertFieldDialog::InsertFieldDialog(TCFieldArray* fields, TCCaret* caret, QWidget* parent)
    : QDialog(parent), m_engine(std::make_unique<TCInsertField>(fields, caret))
{
    setObjectName(QString::number(TCInsertField::kTemplateId));
    setWindowTitle(fw::LoadResourceString(kTitle));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    m_categories = new QListWidget(this);
    m_categories->setObjectName(QStringLiteral("10046"));
    m_items = new QListWidget(this);
    m_items->setObjectName(QStringLiteral("10047"));
    lists->addWidget(m_categories);
    lists->addWidget(m_items, 1);
    layout->addLayout(lists);
    m_help = new QLabel(this);
    m_help->setObjectName(QStringLiteral("1077"));
    m_help->setWordWrap(true);
    layout->addWidget(m_help);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    // ActionRole emits neither accepted nor rejected, so a click runs the options and leaves the
    // window open.
    m_options = box->addButton(fw::LoadResourceString(kOptionsText), QDialogButtonBox::ActionRole);
    m_options->setObjectName(QStringLiteral("3"));
    m_options->setEnabled(false);
    layout->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &InsertFieldDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_options, &QPushButton::clicked, this, [this] { m_engine->Options(); });
    m_help->setText(m_engine->HelpText());
    // Without a field array or a caret nothing is offered.
    if (!m_engine->CanInsert()) {
        // Returning here leaves both lists empty and the options button disabled. Cancel still
        // works, because it is connected above.
        box->button(QDialogButtonBox::Ok)->setEnabled(false);
        return;
    }
    for (int c = 0; c < TCInsertField::kCategoryCount; ++c) {
        auto* item = new QListWidgetItem(fw::LoadResourceString(TCInsertField::CategoryNameId(c)), m_categories);
        item->setData(Qt::UserRole, c);
    }
    // Connected before the row is set below, since that first selection is what fills the item
    // list and gives the engine its category.
    connect(m_categories, &QListWidget::currentRowChanged, this, &InsertFieldDialog::OnCategoryChanged);
    connect(m_items, &QListWidget::currentRowChanged, this, &InsertFieldDialog::OnItemChanged);
    const uint16_t last = TCInsertField::LastCategory();
    // Rows are added in category order, so a category number is also its row. With five categories
    // a remembered 2 selects row 2, while kNone or a 7 falls back to row 0.
    m_categories->setCurrentRow(last == TCInsertField::kNone || last >= TCInsertField::kCategoryCount ? 0 : last);
}

// Defined here because the header only forward-declares TCInsertField, and unique_ptr needs the
// complete type to delete it.
InsertFieldDialog::~InsertFieldDialog() = default;

void InsertFieldDialog::OnCategoryChanged()
{
    const int row = m_categories->currentRow();
    if (row < 0)
        return;
    const int category = m_categories->item(row)->data(Qt::UserRole).toInt();
    m_engine->SetCategory(category);
    // Keeps OnItemChanged from running against a half-filled list.
    m_items->blockSignals(true);
    m_items->clear();
    for (const TCInsertFieldEntry& e : TCInsertField::ItemsOf(category)) {
        auto* item = new QListWidgetItem(fw::LoadResourceString(e.nameId), m_items);
        item->setData(Qt::UserRole, int(e.number));
    }
    m_items->blockSignals(false);
    m_items->setCurrentRow(0);
    // Selecting row 0 already triggers this when there are items. In an empty category the row
    // stays -1, and this call passes kNone on, so the previous category's choice does not linger.
    OnItemChanged();
}

void InsertFieldDialog::OnItemChanged()
{
    const int row = m_items->currentRow();
    m_engine->Choose(row < 0 ? TCInsertField::kNone : uint16_t(m_items->item(row)->data(Qt::UserRole).toInt()));
    m_help->setText(m_engine->HelpText());
    m_options->setEnabled(m_engine->OptionsEnabled());
}

void InsertFieldDialog::accept()
{
    // A failed insertion keeps the window open, so another item can be tried or the dialog
    // cancelled.
    if (m_engine->Insert())
        QDialog::accept();
}

void RunInsertFieldDialog(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || !ScreenAvailable())
        return;
    InsertFieldDialog d(doc->GetFieldArray(), op->GetCaret());
    d.exec();
}
