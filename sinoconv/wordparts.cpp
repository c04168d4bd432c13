/*
 * Supplies the list box, the entry and options dialogs and the wait window that go with word
 * conversion. The list box owns the word items in a vector kept parallel to Qt's rows, which hold
 * no data themselves, and reports selection through onSelectChange. The entry dialog checks a
 * Hangul word and then has a Hanja chosen for each syllable, handing back the codes and an
 * outcome. The options dialog returns its settings through HJWOptDlg on OK.
 */
#include "sinoconv/wordparts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "sinoconv/chardialog.h"
#include "sinoconv/codesets.h"
#include "sinoconv/module.h"

namespace sino {

namespace {

// The same for all rows, which setUniformItemSizes relies on.
constexpr int kItemHeight = 30;

// Draws a word's Hanja from the left and bottom of its line, extended ones in red.
class HanjaItemDelegate : public QStyledItemDelegate {
public:
    explicit HanjaItemDelegate(HanjaListBox* list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return QSize(100, kItemHeight); }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The word comes from the list box, since the model's row is empty.
        const HanjaWordItem* item = m_list->Item(index.row());
        const bool selected = option.state & QStyle::State_Selected;
        const QPalette& palette = option.palette;
        painter->save();
        fw::PainterDC dc(painter, painter->device());
        const QColor back = palette.color(selected ? QPalette::Highlight : QPalette::Base);
        const QColor fore = palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
        dc.FillRect(option.rect, fw::LogBrush::Solid(fw::FromQColor(back)));
        dc.SetBkMode(fw::TRANSPARENT);
        // TA_UPDATECP starts text at the current position and moves it on after each output, so
        // parts drawn in different colours join up. MoveTo below sets the starting point.
        dc.SetTextAlign(fw::TA_BOTTOM | fw::TA_UPDATECP);
        if (item) {
            dc.MoveTo(option.rect.left(), option.rect.bottom());
            item->Draw(dc, -24, fw::FromQColor(fore), fw::RGB(255, 0, 0));
        }
        // The device context has to finish before the painter is used directly for the focus
        // frame.
        dc.Flush();
        if (option.state & QStyle::State_HasFocus) {
            QStyleOptionFocusRect focus;
            focus.rect = option.rect;
            focus.state = option.state;
            focus.backgroundColor = back;
            m_list->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, m_list);
        }
        painter->restore();
    }

private:
    HanjaListBox* m_list;
};

} // namespace

QWidget* AddOkCancel(QDialog* dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(fw::IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(fw::IDCANCEL));
    // accept is virtual, so a dialog's own override runs on OK. The caller has to place the
    // returned box in its layout.
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

// ---- List box

HanjaListBox::HanjaListBox(QWidget* parent) : QListWidget(parent)
{
    setItemDelegate(new HanjaItemDelegate(this));
    setUniformItemSizes(true);
    // Clicks, keys and setCurrentRow all arrive through this signal, so one handler covers them.
    connect(this, &QListWidget::currentRowChanged, this, [this](int row) { OnCurrentRowChanged(row); });
}

HanjaListBox::~HanjaListBox()
{
    // The items go with the list; no notices while it is taken down.
    onSelectChange = nullptr;
}

int HanjaListBox::AddItem(std::unique_ptr<HanjaWordItem> item)
{
    // Keeps the items in falling frequency, with equals in order of arrival: adding a 5 to 9, 5,
    // 5, 1 puts it at index 3. The item must not be null.
    int at = 0;
    while (at < Count() && m_items[size_t(at)]->frequency >= item->frequency)
        ++at;
    m_items.insert(m_items.begin() + at, std::move(item));
    // With signals blocked, the owner hears nothing of an insertion; m_current is therefore
    // shifted by hand when the new row lands at or above it.
    const QSignalBlocker quiet(this);
    insertItem(at, new QListWidgetItem());
    if (m_current >= at)
        ++m_current;
    return at;
}

int HanjaListBox::ReplaceItem(int index, std::unique_ptr<HanjaWordItem> item)
{
    if (index < 0 || index >= Count())
        return AddItem(std::move(item));
    // The old item is destroyed here, so pointers to it end. The position stays even if the
    // frequency differs, and no notice is sent.
    m_items[size_t(index)] = std::move(item);
    if (QListWidgetItem* line = this->item(index))
        line->setData(Qt::UserRole, QVariant());  // repaint
    viewport()->update();
    return index;
}

void HanjaListBox::DeleteItem(int index)
{
    if (index < 0 || index >= Count())
        return;
    {
        // Qt moves the current row when it is taken out, and a notice now would find rows and
        // items out of step.
        const QSignalBlocker quiet(this);
        delete takeItem(index);
    }
    m_items.erase(m_items.begin() + index);
    // Forgetting the deleted row prevents a leaving notice for an item that no longer exists. The
    // list ends with no current row, so the caller must select one.
    if (m_current == index)
        m_current = -1;
    else if (m_current > index)
        --m_current;
    setCurrentRow(-1);
}

HanjaWordItem* HanjaListBox::Item(int index) const
{
    return index >= 0 && index < Count() ? m_items[size_t(index)].get() : nullptr;
}

void HanjaListBox::Select(int index)
{
    // Qt emits no signal when the current row is set again, so this case calls back directly.
    if (index == currentRow() && index == m_current) {
        // Selected again: the owner still hears of it.
        if (onSelectChange && Item(index))
            onSelectChange(index, 1, Item(index));
        return;
    }
    setCurrentRow(index);
}

void HanjaListBox::OnCurrentRowChanged(int row)
{
    const int previous = m_current;
    // Updated before the callbacks and even without one, so that it keeps matching Qt. The item
    // left is reported before the one taken, which lets the owner save its edits first; row -1 has
    // no item and is not reported.
    m_current = row;
    if (!onSelectChange)
        return;
    if (HanjaWordItem* left = Item(previous); left && previous != row)
        onSelectChange(previous, 0, left);
    if (HanjaWordItem* taken = Item(row))
        onSelectChange(row, 1, taken);
}

// ---- Entry dialog

HanjaWordEntryDialog::HanjaWordEntryDialog(const QString& word, HanjaCodeList* result, bool waitForInput, QWidget* parent)
    : QDialog(parent), m_word(word), m_result(result), m_waitForInput(waitForInput)
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    m_edit = new QLineEdit(word, this);
    m_edit->setObjectName(QString::number(kEdit));
    QWidget* buttons = AddOkCancel(this);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(SatString(kLabel), this));
    row->addWidget(m_edit);
    layout->addLayout(row);
    layout->addWidget(buttons);
    m_edit->setFocus();
}

int HanjaWordEntryDialog::Run()
{
    m_outcome = kNotRun;
    if (m_waitForInput) {
        // Closing the window without OK leaves the outcome at 0: nothing was asked for.
        exec();
    } else {
        // The word given to the constructor is used at once, and only the character choosers
        // appear.
        accept();
    }
    return m_outcome;
}

void HanjaWordEntryDialog::accept()
{
    m_word = m_edit->text();
    // The checks below use the text after a trip through the code string, while Word() keeps what
    // was typed.
    const std::u16string codes = TextToCodeString(m_word);
    const QString text = CodeStringToText(reinterpret_cast<const uint16_t*>(codes.c_str()));
    if (text.size() < 2) {
        m_outcome = kTooShort;
        QDialog::accept();
        return;
    }
    m_outcome = kSuccess;
    // Every syllable is checked before any chooser opens. If the third of three has no candidates,
    // the user is not asked about the first two in vain.
    for (QChar c : text) {
        HanjaCharDialog probe(this);
        if (!IsHanguel(c.unicode()) || !probe.PrepareCandidates(QString(c))) {
            m_outcome = kNoHanja;
            QDialog::accept();
            return;
        }
    }
    std::vector<uint16_t> replaced;
    for (QChar c : text) {
        HanjaCharDialog chooser(this);
        chooser.PrepareCandidates(QString(c));
        if (chooser.exec() != QDialog::Accepted) {
            // One cancelled syllable gives up the whole word.
            m_outcome = kCancelled;
            break;
        }
        // The syllable's own code stays unless the chooser returns kind 0, a character to convert,
        // or kind 1, a finished code.
        uint16_t code = CharToKsCode(c.unicode());
        uint16_t chosen = 0;
        const int kind = chooser.GetChosenKind(&chosen, true);
        if (kind == 0)
            code = CharToKsCode(chosen);
        else if (kind == 1)
            code = chosen;
        replaced.push_back(code);
    }
    // The caller's list is touched only on success. The dialog itself is accepted in all cases, so
    // Run reports m_outcome instead.
    if (m_outcome == kSuccess && m_result) {
        m_result->Clear();
        m_result->FromExternal(replaced.data(), int(replaced.size()));
    }
    QDialog::accept();
}

// ---- Options dialog

HanjaOptionsDialog::HanjaOptionsDialog(int mode, int option, QWidget* parent)
    : QDialog(parent), m_mode(mode), m_option(option)
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    m_check = new QCheckBox(SatString(kAsk), this);
    m_check->setObjectName(QString::number(kAsk));
    m_word = new QRadioButton(SatString(kWordByWord), this);
    m_word->setObjectName(QString::number(kWordByWord));
    m_character = new QRadioButton(SatString(kCharacterByCharacter), this);
    m_character->setObjectName(QString::number(kCharacterByCharacter));
    QWidget* buttons = AddOkCancel(this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_word);
    layout->addWidget(m_character);
    layout->addWidget(m_check);
    layout->addWidget(buttons);

    m_check->setChecked(option == 1);
    // Mode 1 is character by character, where the check box does not apply. The handlers are
    // connected further down, so its enabled state is set by hand here.
    if (mode == 1) {
        m_character->setChecked(true);
        m_check->setEnabled(false);
    } else {
        m_word->setChecked(true);
    }
    // clicked fires for the user only, so an option other than 0 or 1 comes back unchanged if the
    // box is never touched.
    connect(m_check, &QCheckBox::clicked, this, [this](bool on) { m_option = on ? 1 : 0; });
    connect(m_word, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_check->setEnabled(true);
    });
    connect(m_character, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_check->setEnabled(false);
    });
}

void HanjaOptionsDialog::accept()
{
    m_mode = m_character->isChecked() ? 1 : 0;
    QDialog::accept();
}

int HJWOptDlg(int* mode, int* option)
{
    // Null pointers count as 0 and are not written. On cancel both values stay as they were and 0
    // is returned.
    HanjaOptionsDialog dialog(mode ? *mode : 0, option ? *option : 0, HostMainWindow());
    if (dialog.exec() != QDialog::Accepted)
        return 0;
    if (mode)
        *mode = dialog.Mode();
    if (option)
        *option = dialog.Option();
    return 1;
}

// ---- Wait window

WaitDialog::WaitDialog() : QDialog(HostMainWindow())
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    // Not modal, so work can go on while it is shown.
    setModal(false);
    m_text = new QLabel(SatString(kText), this);
    m_text->setObjectName(QString::number(kText));
    m_text->setMinimumWidth(240);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
}

void WaitDialog::SetTexts(const QString& title, const QString& text)
{
    // An empty string keeps the present title or text, so either can be changed alone.
    if (!title.isEmpty())
        setWindowTitle(title);
    if (!text.isEmpty())
        m_text->setText(text);
}

} // namespace sino
