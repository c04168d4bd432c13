// The windows of the form fields' property dialogs. Each control carries its id as object name;
// the script combo boxes list the document's scripts and take any name typed; the pick buttons
// open the macro list in pick mode.
#include "dialogs/formfielddialogs.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "fields/formdialogs.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"

namespace {

constexpr int kMacroListTemplate = 9900;

// String ids of the dialogs' titles, labels and buttons.
enum : unsigned {
    kListTitle = 22330,
    kButtonTitle = 22331,
    kCheckTitle = 22332,
    kTextTitle = 22333,
    kNameLabel = 22335,
    kOnEntryLabel = 22336,
    kOnExitLabel = 22337,
    kScriptLabel = 22338,
    kCaptionLabel = 22339,
    kCheckedText = 22340,
    kNotCheckedText = 22341,
    kContentLabel = 22342,
    kPromptLabel = 22343,
    kAddText = 22344,
    kReplaceText = 22345,
    kDeleteText = 22346,
    kMoveUpText = 22347,
    kMoveDownText = 22348,
    kItemsLabel = 22350,
    kItemLabel = 22351,
};

// The dialogs' texts are the interface language's.
QString Text(unsigned id) { return fw::LoadResourceString(id); }

// The macro list dialog's pick mode: the name picked, empty when cancelled.
struct TCMacroPickRecord {
    bool pickMode = true;
    QString picked;
};

// The dialog owns the edit; the pointer is returned so that the caller can read the text back on
// OK.
QLineEdit* AddLine(QDialog* d, QFormLayout* form, const QString& label, int id, const QString& text)
{
    auto* edit = new QLineEdit(text, d);
    edit->setObjectName(QString::number(id));
    form->addRow(label, edit);
    return edit;
}

// A script combo with its pick button; the combo's edit text is read back on OK.
QComboBox* AddScript(QDialog* d, QFormLayout* form, const QString& label, int comboId, int pickId,
                     const QStringList& scripts, const QString& current)
{
    auto* row = new QHBoxLayout;
    auto* combo = new QComboBox(d);
    combo->setObjectName(QString::number(comboId));
    combo->setEditable(true);
    combo->addItems(scripts);
    const int at = int(scripts.indexOf(current));
    // A name that is not in the list gives -1, which clears the edit field, so the text is set
    // again on the next line. With scripts A and B and a current name C, the index is -1 and the
    // field still shows C. Without that, OK would store an empty name.
    combo->setCurrentIndex(at);
    combo->setEditText(current);
    auto* pick = new QPushButton(QStringLiteral("..."), d);
    pick->setObjectName(QString::number(pickId));
    QObject::connect(pick, &QPushButton::clicked, d, [combo] {
        TCMacroPickRecord r;
        // The call returns when the macro list closes. Cancelling or picking nothing leaves the
        // name in the field as it was.
        if (fw::ui::RunDialog(kMacroListTemplate, r) == fw::IDOK && !r.picked.isEmpty())
            combo->setEditText(r.picked);
    });
    row->addWidget(combo, 1);
    row->addWidget(pick);
    auto* name = new QLabel(label, d);
    // The buddy is set by hand: the row's field is a layout, and the form links a label by itself
    // only to a widget.
    name->setBuddy(combo);
    form->addRow(name, row);
    return combo;
}

// Cancel is wired here but OK is not: the caller must connect accepted, since it has to copy its
// controls into the record before it closes the dialog. Until then OK does nothing.
QDialogButtonBox* AddButtons(QDialog* d, QVBoxLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(box);
    return box;
}

// Turns Qt's result into the ids that callers of the dialog runner compare with. Closing the
// dialog in any way other than accepting it counts as cancel.
int Exec(QDialog& d) { return d.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL); }

} // namespace

// ---- the list dialog, the one with behaviour of its own ----

CListFieldWindow::CListFieldWindow(TCListFieldDlg& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    // Item changes go into the record as the buttons are pressed, while the name and the two
    // scripts are copied only on OK. The list widget is just a picture of the record's items and
    // is rebuilt after every button change.
    setObjectName(QString::number(TCListFieldDlg::kTemplateId));
    setWindowTitle(Text(kListTitle));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1007"));
    auto* side = new QVBoxLayout;
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("1000"));
    // Adds to the side column at once, so the order of the calls below is the order on screen.
    auto button = [&](unsigned text, int id) {
        auto* b = new QPushButton(Text(text), this);
        b->setObjectName(QString::number(id));
        side->addWidget(b);
        return b;
    };
    auto* itemLabel = new QLabel(Text(kItemLabel), this);
    itemLabel->setBuddy(m_text);
    side->addWidget(itemLabel);
    side->addWidget(m_text);
    m_add = button(kAddText, 1289);
    m_replace = button(kReplaceText, 1290);
    auto* del = button(kDeleteText, 1010);
    auto* up = button(kMoveUpText, 1008);
    auto* down = button(kMoveDownText, 1009);
    side->addStretch();
    auto* listColumn = new QVBoxLayout;
    auto* listLabel = new QLabel(Text(kItemsLabel), this);
    listLabel->setBuddy(m_list);
    listColumn->addWidget(listLabel);
    listColumn->addWidget(m_list, 1);
    top->addLayout(listColumn, 1);
    top->addLayout(side);
    layout->addLayout(top);
    auto* form = new QFormLayout;
    m_name = AddLine(this, form, Text(kNameLabel), 1004, record.name);
    m_enter = AddScript(this, form, Text(kOnEntryLabel), 1002, 1399, record.scripts, record.activateScript);
    m_leave = AddScript(this, form, Text(kOnExitLabel), 1003, 1012, record.scripts, record.deactivateScript);
    layout->addLayout(form);
    QDialogButtonBox* box = AddButtons(this, layout);
    m_ok = box->button(QDialogButtonBox::Ok);

    // Comes after all controls are made, since it ends in UpdateButtons, which uses the text
    // field, Add and Replace. False leaves the initial focus alone.
    Refill(false);
    // Runs when the user moves through the list; the row is stored first because ShowSelected
    // reads it from the record, not from the widget. Row -1 means no current item.
    connect(m_list, &QListWidget::currentRowChanged, this, [this](int row) {
        m_record.selected = row;
        ShowSelected();
    });
    // Whether Add and Replace are allowed depends on the text, so they are checked again at every
    // change.
    connect(m_text, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_add, &QPushButton::clicked, this, [this] { Edit([this] { m_record.Add(m_text->text()); }); });
    connect(m_replace, &QPushButton::clicked, this, [this] { Edit([this] { m_record.Replace(m_text->text()); }); });
    connect(del, &QPushButton::clicked, this, [this] { Edit([this] { m_record.Delete(); }); });
    // The moves pass false so that the focus is not pulled into the text field and the button can
    // be pressed several times in a row.
    connect(up, &QPushButton::clicked, this, [this] { Edit([this] { m_record.MoveUp(); }, false); });
    connect(down, &QPushButton::clicked, this, [this] { Edit([this] { m_record.MoveDown(); }, false); });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        if (!m_record.CanClose())
            return; // the list stays open on an empty list
        // Reached only when the record agrees to close, so a refused OK leaves these three fields
        // of the record untouched.
        m_record.name = m_name->text();
        m_record.activateScript = m_enter->currentText();
        m_record.deactivateScript = m_leave->currentText();
        accept();
    });
    // Add is the default button while the item text has the focus.
    m_text->installEventFilter(this);
    // The filter is installed last, as it uses the Add and OK buttons.
    UpdateButtons();
}

bool CListFieldWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the item text then adds the item instead of closing the dialog; once the focus
    // leaves, Enter means OK again.
    if (watched == m_text && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        m_add->setDefault(in);
        m_ok->setDefault(!in);
    }
    // The event is passed on, so the field still handles its own focus change.
    return QDialog::eventFilter(watched, event);
}

void CListFieldWindow::Edit(const std::function<void()>& change, bool focusText)
{
    // The change must come first: Refill reads both the items and the selection from the record,
    // which the change may have moved.
    change();
    Refill(focusText);
}

void CListFieldWindow::Refill(bool focusText)
{
    // Clearing the list would otherwise fire the row handler, which writes the row into the
    // record. With row 2 selected, the clear would store -1, and the selection set below would be
    // lost. Because the signals are held back, ShowSelected is called by hand.
    const QSignalBlocker block(m_list);
    m_list->clear();
    m_list->addItems(m_record.items);
    m_list->setCurrentRow(m_record.selected);
    ShowSelected();
    if (focusText)
        m_text->setFocus();
}

void CListFieldWindow::ShowSelected()
{
    const int row = m_record.selected;
    // A selection outside the items, such as -1 on an empty list, shows an empty field.
    m_text->setText(row >= 0 && row < m_record.items.size() ? m_record.items[row] : QString());
    // Selected as a whole, so typing replaces the old item text.
    m_text->selectAll();
    // Needed even after setText, which sends no change notice when the text stays the same
    // although the items or the selection may have changed.
    UpdateButtons();
}

void CListFieldWindow::UpdateButtons()
{
    // The record decides what may be added or replaced; the window only shows its answer.
    m_add->setEnabled(m_record.CanAdd(m_text->text()));
    m_replace->setEnabled(m_record.CanReplace(m_text->text()));
}

// ---- the other three ----

namespace {

int RunButtonDialog(TCButtonFieldDlg& r)
{
    // Without a screen the dialog counts as cancelled before any widget is made, and the record
    // stays as it was.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog d;
    d.setObjectName(QString::number(TCButtonFieldDlg::kTemplateId));
    d.setWindowTitle(Text(kButtonTitle));
    auto* layout = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    QLineEdit* caption = AddLine(&d, form, Text(kCaptionLabel), 1000, r.caption);
    QLineEdit* name = AddLine(&d, form, Text(kNameLabel), 1004, r.name);
    QComboBox* script = AddScript(&d, form, Text(kScriptLabel), 1002, 1398, r.scripts, r.activateScript);
    layout->addLayout(form);
    // The capture by reference holds because the dialog runs inside this function, so the record
    // and the local pointers outlive every press of OK. Cancel skips this and changes nothing.
    QObject::connect(AddButtons(&d, layout), &QDialogButtonBox::accepted, &d, [&] {
        r.caption = caption->text();
        r.name = name->text();
        r.activateScript = script->currentText();
        d.accept();
    });
    return Exec(d);
}

int RunCheckDialog(TCCheckFieldDlg& r)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog d;
    d.setObjectName(QString::number(TCCheckFieldDlg::kTemplateId));
    d.setWindowTitle(Text(kCheckTitle));
    auto* layout = new QVBoxLayout(&d);
    // Radio buttons under one parent exclude each other, so setting one is enough here and reading
    // one is enough on OK.
    auto* checked = new QRadioButton(Text(kCheckedText), &d);
    checked->setObjectName(QStringLiteral("1005"));
    auto* clear = new QRadioButton(Text(kNotCheckedText), &d);
    clear->setObjectName(QStringLiteral("1006"));
    (r.checked ? checked : clear)->setChecked(true);
    layout->addWidget(checked);
    layout->addWidget(clear);
    auto* form = new QFormLayout;
    QLineEdit* name = AddLine(&d, form, Text(kNameLabel), 1004, r.name);
    // Control ids count per dialog: 1008 and 1009 are pick buttons here but the move buttons in
    // the list dialog.
    QComboBox* enter = AddScript(&d, form, Text(kOnEntryLabel), 1002, 1008, r.scripts, r.activateScript);
    QComboBox* leave = AddScript(&d, form, Text(kOnExitLabel), 1003, 1009, r.scripts, r.deactivateScript);
    layout->addLayout(form);
    QObject::connect(AddButtons(&d, layout), &QDialogButtonBox::accepted, &d, [&] {
        r.checked = checked->isChecked();
        r.name = name->text();
        r.activateScript = enter->currentText();
        r.deactivateScript = leave->currentText();
        d.accept();
    });
    return Exec(d);
}

int RunStringDialog(TCStringFieldDlg& r)
{
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog d;
    d.setObjectName(QString::number(TCStringFieldDlg::kTemplateId));
    d.setWindowTitle(Text(kTextTitle));
    auto* layout = new QVBoxLayout(&d);
    auto* form = new QFormLayout;
    QLineEdit* content = AddLine(&d, form, Text(kContentLabel), 1000, r.content);
    QLineEdit* prompt = AddLine(&d, form, Text(kPromptLabel), 1001, r.prompt);
    QLineEdit* name = AddLine(&d, form, Text(kNameLabel), 1004, r.name);
    // Script names may be typed freely, so OK reads the combo's text and not its index.
    QComboBox* enter = AddScript(&d, form, Text(kOnEntryLabel), 1002, 1008, r.scripts, r.activateScript);
    QComboBox* leave = AddScript(&d, form, Text(kOnExitLabel), 1003, 1009, r.scripts, r.deactivateScript);
    layout->addLayout(form);
    QObject::connect(AddButtons(&d, layout), &QDialogButtonBox::accepted, &d, [&] {
        r.content = content->text();
        r.prompt = prompt->text();
        r.name = name->text();
        r.activateScript = enter->currentText();
        r.deactivateScript = leave->currentText();
        d.accept();
    });
    return Exec(d);
}

} // namespace

// Ties each template id to the function that shows its dialog. This must run before one of these
// records is given to the dialog runner, and each id must go with its own record type.
void RegisterFormFieldDialogs()
{
    fw::ui::RegisterDialog<TCButtonFieldDlg>(TCButtonFieldDlg::kTemplateId, RunButtonDialog);
    fw::ui::RegisterDialog<TCCheckFieldDlg>(TCCheckFieldDlg::kTemplateId, RunCheckDialog);
    fw::ui::RegisterDialog<TCStringFieldDlg>(TCStringFieldDlg::kTemplateId, RunStringDialog);
    // The list dialog has a window class of its own, so the screen is checked here, before the
    // window is constructed. The cast gives both returns the same type, which the lambda needs.
    fw::ui::RegisterDialog<TCListFieldDlg>(TCListFieldDlg::kTemplateId, [](TCListFieldDlg& r) {
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        CListFieldWindow window(r);
        return Exec(window);
    });
}
