/*
 * Runs a modeless dialog that moves through a document by page, line, bookmark, field or object.
 * The chosen kind decides which lists, labels and buttons apply; going and stepping back pass that
 * kind and the text to gotoplace, then refresh the status and report a failure. A static pointer,
 * set by the constructor and cleared by the destructor, keeps track of the open dialog, and a
 * second static carries the kind over to the next one.
 */
#include "dialogs/gotodialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/gotoplace.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/typeset.h"

namespace {

// Returns a reference so that the constructor and destructor can assign the one shared pointer.
GoToDialog*& OpenDialog()
{
    static GoToDialog* open = nullptr;
    return open;
}

QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Any of the status bar's page and position panes: they refresh together.
constexpr int kPositionPane = 8502;

} // namespace

GoToDialog* GoToDialog::Current() { return OpenDialog(); }

int& GoToDialog::LastKind()
{
    static int last = 0;
    return last;
}

// Gives null without an operation object or document. If a dialog is already open it is brought to
// the front and op and parent are not used. A new one deletes itself on closing, so callers must
// not keep the pointer beyond that.
GoToDialog* GoToDialog::Open(TCZelOp* op, QWidget* parent)
{
    if (!op || !op->GetDocument())
        return nullptr;
    if (GoToDialog* open = OpenDialog()) {
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* d = new GoToDialog(op, parent);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setModal(false);
    d->show();
    return d;
}

GoToDialog::GoToDialog(TCZelOp* op, QWidget* parent) : QDialog(parent), m_op(op)
{
    OpenDialog() = this;
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(Text(22775));
    auto* layout = new QGridLayout(this);
    m_kinds = new QListWidget(this);
    m_kinds->setObjectName(QStringLiteral("10046"));
    layout->addWidget(m_kinds, 0, 0, 4, 1);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("10011"));
    layout->addWidget(m_text, 0, 1, 1, 2);
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("10047"));
    layout->addWidget(m_names, 1, 1, 1, 2);
    m_description = new QLabel(this);
    m_description->setObjectName(QStringLiteral("201"));
    m_description->setWordWrap(true);
    layout->addWidget(m_description, 2, 1, 1, 2);
    m_static203 = new QLabel(this);
    m_static203->setObjectName(QStringLiteral("203"));
    layout->addWidget(m_static203, 3, 1);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("205"));
    layout->addWidget(m_status, 3, 2);
    auto* buttons = new QHBoxLayout;
    m_previous = new QPushButton(Text(gotoplace::kIdsPrevious), this);
    m_previous->setObjectName(QStringLiteral("1001"));
    m_go = new QPushButton(Text(21546), this);
    m_go->setObjectName(QStringLiteral("1"));
    m_go->setDefault(true);
    auto* close = new QPushButton(Text(22764), this);
    close->setObjectName(QStringLiteral("2"));
    buttons->addStretch(1);
    buttons->addWidget(m_previous);
    buttons->addWidget(m_go);
    buttons->addWidget(close);
    layout->addLayout(buttons, 4, 0, 1, 3);
    // The rows go in by kind number, so the row reported by the list is the kind itself.
    for (int k = 0; k < gotoplace::kKindCount; ++k)
        m_kinds->addItem(Text(gotoplace::KindNameId(k)));
    connect(m_kinds, &QListWidget::currentRowChanged, this, &GoToDialog::OnKindChanged);
    // Clearing the list reports an empty text, which must not reach the edit.
    connect(m_names, &QListWidget::currentTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty())
            m_text->setText(t);
    });
    // textEdited reports typing but not setText, so a name filled in from the list doesn't switch
    // the buttons.
    connect(m_text, &QLineEdit::textEdited, this, &GoToDialog::OnTextEdited);
    connect(m_go, &QPushButton::clicked, this, &GoToDialog::OnGo);
    connect(m_previous, &QPushButton::clicked, this, &GoToDialog::OnPrevious);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // This comes after the connections because selecting the row is what calls OnKindChanged and
    // fills the dialog for the first time; m_kind is still -1, so even kind 0 counts as a change.
    m_kinds->setCurrentRow(std::clamp(LastKind(), 0, gotoplace::kKindCount - 1));
}

GoToDialog::~GoToDialog()
{
    LastKind() = std::max(0, m_kind);
    // A dialog built directly may have taken over the pointer since, and its entry must stay.
    if (OpenDialog() == this)
        OpenDialog() = nullptr;
}

// Ignores the row -1 of a list without selection and a repeat of the present kind, which would
// wipe the typed text.
void GoToDialog::OnKindChanged(int kind)
{
    if (kind == m_kind || kind < 0)
        return;
    m_kind = kind;
    m_names->clear();
    m_text->clear();
    const bool named = kind == gotoplace::kBookmark || kind == gotoplace::kField;
    m_go->setText(Text(kind == gotoplace::kBookmark ? 21547 : 21546));
    m_previous->setEnabled(kind != gotoplace::kBookmark);
    m_names->setVisible(named);
    m_static203->setVisible(!named);
    m_status->setVisible(!named);
    CZelDoc* doc = m_op ? m_op->GetDocument() : nullptr;
    if (kind == gotoplace::kBookmark && doc) {
        TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
        for (int i = 0; i < marks.GetSize(); ++i)
            if (const TCBookmark* b = marks.GetAt(i); b && !b->m_name.isEmpty() && !b->m_name.startsWith(u'_'))
                m_names->addItem(b->m_name);
    } else if (kind == gotoplace::kField) {
        for (unsigned i = 0; i < 8; ++i)
            m_names->addItem(Text(gotoplace::FieldKindNameId(int(i))));
    }
    // The first name is put in the edit, so going works without typing anything.
    if (m_names->count() > 0) {
        m_names->setCurrentRow(0);
        m_text->setText(m_names->item(0)->text());
    }
    // The descriptions are numbered on from 20999 by kind: kind 3 reads 21002.
    m_description->setText(Text(20999 + unsigned(kind)) + Text(21545));
    RefreshStatus();
}

// Typed text names a definite target, so the go button changes its label and stepping back goes
// off; emptying the edit undoes both. For fields the text is a kind to search for, so stepping
// back stays available.
void GoToDialog::OnTextEdited()
{
    const bool typed = !m_text->text().isEmpty() && m_kind != gotoplace::kField;
    m_go->setText(Text(typed ? 21547 : 21546));
    m_previous->setEnabled(!typed && m_kind != gotoplace::kBookmark);
}

void GoToDialog::RefreshStatus()
{
    if (!m_op)
        return;
    m_status->setText(Text(21015) + gotoplace::DescribePlace(*m_op, m_kind));
    if (m_kind == gotoplace::kPage || m_kind == gotoplace::kLine)
        if (TCViewInterface* view = m_op->GetView())
            view->RefreshStatusIndicator(kPositionPane);
}

void GoToDialog::Failed()
{
    fw::Prompt(Text(gotoplace::kIdsFailed), Text(gotoplace::kIdsFailedCaption), fw::MB_OK | fw::MB_ICONINFORMATION);
}

// A bookmark that isn't found runs on through the refresh and the failure message like the other
// kinds.
void GoToDialog::OnGo()
{
    if (!m_op || !m_op->GetDocument())
        return;
    const bool ok = gotoplace::Go(*m_op, m_kind, m_text->text());
    // A bookmark found ends the operation there.
    if (ok && m_kind == gotoplace::kBookmark)
        return;
    RefreshStatus();
    if (!ok)
        Failed();
}

// The status is refreshed before the message, so it is up to date while the prompt is open.
void GoToDialog::OnPrevious()
{
    if (!m_op || !m_op->GetDocument())
        return;
    const bool ok = gotoplace::Previous(*m_op, m_kind, m_text->text());
    RefreshStatus();
    if (!ok)
        Failed();
}
