/*
 * Shows the user information as rows edited in place. CMIList::Create builds the row table, the
 * header and the item list, then fills the rows from the store; ApplyChanges writes them back.
 * CMIItemList works on the same row vector by reference, and MIDelegate paints from it, not from
 * the list items. One text editor, one date control and one search button serve all rows:
 * BeginEdit loads a row into them and EndEdit stores the result back, so a row's value is current
 * only after EndEdit. Keys, buttons and focus changes reach OnCommand as numeric codes.
 */
#include "profilebook/milist.h"

#include <dlfcn.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>

#include <cstring>

#include "datebook/dateformat.h"
#include "datebook/dayctrl.h"
#include "datebook/drawing.h"
#include "framework/gdi/dc.h"
#include "profilebook/kfx.h"
#include "profilebook/module.h"
#include "profilebook/userreginfo.h"

namespace profilebook {

// Both variants share one table of store indexes. A date row takes two neighbouring values, the
// date and its lunar flag, so the indexes jump from 2 to 4 and from 4 to 6.
std::vector<tagMIDATA> RowTable(unsigned short language)
{
    struct Row {
        int value, kind, length;
    };
    static const Row korean[30] = {{0, 1, 32},  {1, 1, 14},  {2, 2, 0},   {4, 2, 0},   {6, 3, 72},  {7, 4, 64},
                                   {8, 5, 8},   {9, 1, 32},  {10, 1, 32}, {11, 1, 32}, {12, 1, 32}, {13, 1, 32},
                                   {14, 1, 64}, {15, 1, 64}, {16, 1, 56}, {17, 1, 32}, {18, 1, 32}, {19, 3, 72},
                                   {20, 4, 64}, {21, 5, 8},  {22, 1, 64}, {23, 1, 64}, {24, 1, 64}, {25, 1, 64},
                                   {26, 1, 64}, {27, 1, 64}, {28, 1, 64}, {29, 1, 64}, {30, 1, 64}, {31, 1, 64}};
    const bool isKorean = language == 0x0412;
    std::vector<tagMIDATA> rows;
    for (int i = 0; i < 30; ++i) {
        tagMIDATA r;
        r.label = SatString(1007 + unsigned(i)).left(99);
        r.valueIndex = korean[i].value;
        r.kind = isKorean ? korean[i].kind : 1;
        // Outside Korean, row 1 gets 32 instead of 14, and the date rows, whose length is 0, get
        // 32 because they are plain text there; the others keep their length, such as 72 for row
        // 4.
        r.maxLength = isKorean ? korean[i].length : (i == 1 ? 32 : korean[i].length == 0 ? 32 : korean[i].length);
        rows.push_back(r);
    }
    return rows;
}

} // namespace profilebook

namespace {

constexpr int kMinLabel = 32, kMaxLabel = 200;

// Queued, so the command runs after the key event has returned: it may hide, refill or move the
// very editor that is still handling the key. Qt drops the call if context is destroyed first.
void Later(QObject* context, std::function<void()> f) { QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection); }

} // namespace

// ---- The text editor ----

bool CMIEdit::event(QEvent* e)
{
    // Tab is caught here because QWidget::event uses it to move the focus before keyPressEvent
    // would see it. Shift+Tab can arrive as Backtab or as Tab with Shift, and both go back a row.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            const bool back = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
            if (command)
                Later(this, [this, back] { command(back ? 3001 : 3002); });
            return true;
        }
    }
    return QLineEdit::event(e);
}

void CMIEdit::keyPressEvent(QKeyEvent* e)
{
    // With Shift or Ctrl held, the keys keep their usual meaning in the text line. Otherwise Up
    // and Down change the row, Enter acts as Down, and these keys are swallowed even when no
    // command is set.
    if (!(e->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
        int code = 0;
        switch (e->key()) {
        case Qt::Key_PageUp: code = 3003; break;
        case Qt::Key_PageDown: code = 3004; break;
        case Qt::Key_Up: code = 3001; break;
        case Qt::Key_Down: code = 3002; break;
        case Qt::Key_Return:
        case Qt::Key_Enter: code = 3002; break;
        default: break;
        }
        if (code) {
            if (command)
                Later(this, [this, code] { command(code); });
            return;
        }
    }
    QLineEdit::keyPressEvent(e);
}

void CMIEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    QWidget* to = QApplication::focusWidget();
    // The editor's parent is the viewport and the viewport's parent is the list. Focus that moves
    // to the list or to something inside it keeps the edit open; focus that goes elsewhere, or to
    // no widget at all, sends 3005 to end it. A popup such as the context menu does not count as
    // leaving.
    QWidget* list = parentWidget() ? parentWidget()->parentWidget() : nullptr;
    if (e->reason() != Qt::PopupFocusReason && command && (!to || !list || (to != list && !list->isAncestorOf(to))))
        command(3005);
}

// ---- The search button ----

CMISearchButton::CMISearchButton(QWidget* parent) : QPushButton(parent)
{
    // Without a focus policy, a click leaves the focus in the text line beside the button.
    setFocusPolicy(Qt::NoFocus);
    m_bitmap = profilebook::Module().BitmapById(130);
    KfxInitMaskFromBitmap(m_bitmap, m_mask);
}

void CMISearchButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = palette();
    const QColor face = pal.color(QPalette::Button);
    p.fillRect(rect(), face);
    const bool down = isDown();
    datebook::DrawEdge(p, rect(), pal, down, true);
    // The pressed state moves the glyph or the dots one pixel right and down.
    const int shift = down ? 1 : 0;
    if (m_bitmap.isNull()) {
        p.setPen(pal.color(QPalette::ButtonText));
        p.drawText(rect().translated(shift, shift), Qt::AlignCenter, QStringLiteral("…"));
        return;
    }
    // The glyph through its mask onto the button face.
    fw::ImageDC glyph(m_bitmap.width(), m_bitmap.height(), fw::RGB(face.red(), face.green(), face.blue()));
    KfxDrawMaskedBitmap(glyph, m_bitmap, m_mask, 0, 0, m_bitmap.width(), m_bitmap.height());
    p.drawImage((width() - m_bitmap.width()) / 2 + shift, (height() - m_bitmap.height()) / 2 + shift, glyph.image());
}

// ---- The item list ----

class MIDelegate : public QStyledItemDelegate {
public:
    explicit MIDelegate(CMIItemList* list) : QStyledItemDelegate(list), m_list(list) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return QSize(100, option.fontMetrics.height() + 2);
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int row = index.row();
        // Items and rows are matched by position only, so an index beyond the table draws nothing.
        if (row < 0 || row >= int(m_list->m_rows.size()))
            return;
        const QPalette& pal = option.palette;
        const QRect r = option.rect;
        const int label = m_list->m_labelWidth;
        p->save();
        p->fillRect(r, pal.color(QPalette::Base));
        const bool selected = option.state & QStyle::State_Selected;
        const QRect cell(r.left(), r.top(), label, r.height());
        if (selected)
            p->fillRect(cell, pal.color(QPalette::Highlight));
        p->setPen(selected ? QColor(128, 0, 0) : QColor(0, 128, 0));
        // The label's outline runs along the bottom, cuts the lower right corner with a 3-pixel
        // slant and goes up the right side.
        const int bottom = r.bottom(), right = cell.right();
        p->drawLine(r.left(), bottom, right - 3, bottom);
        p->drawLine(right - 3, bottom, right, bottom - 3);
        p->drawLine(right, bottom - 3, right, r.top());
        p->setPen(pal.color(selected ? QPalette::HighlightedText : QPalette::Text));
        p->drawText(QRect(r.left() + 5, r.top(), label - 8, r.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    m_list->m_rows[size_t(row)].label);
        p->setPen(pal.color(QPalette::Dark));
        p->drawLine(r.left() + label + 1, bottom, r.right(), bottom);
        p->setPen(pal.color(QPalette::Text));
        p->drawText(QRect(r.left() + label + 2, r.top() + 2, r.width() - label - 2, r.height() - 2),
                    Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, m_list->ValueText(row));
        p->restore();
    }

private:
    CMIItemList* m_list;
};

// The rows belong to the caller and must outlive this list. The editors are children of the
// viewport, so the rectangles of visualItemRect fit them without conversion.
CMIItemList::CMIItemList(QWidget* parent, std::vector<tagMIDATA>& rows)
    : QListWidget(parent), m_rows(rows), m_edit(new CMIEdit(viewport())), m_dateEdit(new CDayCtrl(viewport(), 1502)),
      m_search(new CMISearchButton(viewport()))
{
    setItemDelegate(new MIDelegate(this));
    setUniformItemSizes(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setSelectionMode(QAbstractItemView::SingleSelection);
    m_edit->hide();
    m_dateEdit->hide();
    m_search->hide();
    m_dateEdit->EnableLunar(1);
    m_dateEdit->EnableNoDay(1);
    m_edit->command = [this](int code) { OnCommand(code); };
    QObject::connect(m_dateEdit, &CDayCtrl::command, this, [this](int code) { OnCommand(code); });
    QObject::connect(m_search, &QPushButton::clicked, this, [this] { OnCommand(1503); });
    QObject::connect(this, &QListWidget::currentRowChanged, this, [this](int row) {
        // m_current is still the row being left here, because only BeginEdit changes it; the old
        // value must be stored before the shared editors are loaded again. If a command has
        // already ended that edit, this call does nothing.
        EndEdit(m_current);
        if (row >= 0)
            BeginEdit(row);
    });
}

QString CMIItemList::ValueText(int row) const
{
    const tagMIDATA& r = m_rows[size_t(row)];
    if (r.kind != 2)
        return r.text;
    // A date of 0.0 stands for no date and shows as an empty cell.
    if (r.date == 0.0)
        return {};
    int lunar = r.lunar, leap = 0, y = 0, m = 0, d = 0;
    CDayCtrl::GetRealDateValue(COleDateTime(r.date), lunar, leap, y, m, d);
    // String 1004 is for solar dates, 1002 for a lunar leap month and 1003 for other lunar dates.
    // Without the string, the numbers are joined with dots, as in 1990.3.5.
    const QString format = profilebook::SatString(!r.lunar ? 1004 : leap ? 1002 : 1003);
    return format.isEmpty() ? QStringLiteral("%1.%2.%3").arg(y).arg(m).arg(d) : datebook::FormatNumbers(format, {y, m, d});
}

void CMIItemList::SetLabelWidth(int width)
{
    const int current = m_current;
    // The editor's position depends on the label width, so the edit is stored first and the row is
    // then opened again at the new place.
    EndEdit(current);
    m_labelWidth = width;
    viewport()->update();
    if (current >= 0)
        BeginEdit(current);
}

// Expects any earlier edit to have been closed with EndEdit, since it overwrites the shared
// editors and m_current without storing them.
void CMIItemList::BeginEdit(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    tagMIDATA& r = m_rows[size_t(row)];
    const QRect rect = visualItemRect(item(row));
    QRect value(rect.left() + m_labelWidth, rect.top(), rect.width() - m_labelWidth, rect.height());
    if (r.kind == 2) {
        // The control's status carries whether there is a date at all: 0 for none, 1 before a
        // value is set.
        if (r.date == 0.0) {
            m_dateEdit->SetStatus(0);
        } else {
            m_dateEdit->SetStatus(1);
            m_dateEdit->SetDateValue(COleDateTime(r.date), r.lunar);
        }
        m_dateEdit->setGeometry(value.adjusted(0, 0, 0, -1));
        m_dateEdit->show();
        m_dateEdit->update();
        m_dateEdit->setFocus();
    } else {
        if (r.kind == 3 || r.kind == 5) {
            const int w = style()->pixelMetric(QStyle::PM_TitleBarButtonSize, nullptr, this);
            // The button takes the last w pixels and the text line gives them up. With a row 400
            // wide, a label of 120 and w of 20, the text covers 120 to 379 and the button 380 to
            // 399.
            m_search->setGeometry(rect.right() - w + 1, rect.top(), w, rect.height());
            m_search->show();
            value.setWidth(value.width() - w);
        }
        m_edit->setGeometry(value);
        // The limit is set before the text, so a longer stored text is cut as it is loaded, and
        // EndEdit then puts the cut text in the row. A limit of 0 means QLineEdit's default of
        // 32767.
        m_edit->setMaxLength(r.maxLength > 0 ? r.maxLength : 32767);
        m_edit->setText(r.text);
        m_edit->show();
        m_edit->setFocus();
        m_edit->selectAll();
    }
    // Set last: until then EndEdit returns at once, so a focus change caused above cannot store a
    // half-loaded editor.
    m_editing = true;
    m_current = row;
}

void CMIItemList::EndEdit(int row)
{
    // Row changes, scrolling, focus loss and commands can all end the same edit; after the first,
    // the rest stop here. m_current keeps its row, which lets callers open it again.
    if (!m_editing || row < 0 || row >= int(m_rows.size()))
        return;
    tagMIDATA& r = m_rows[size_t(row)];
    if (r.kind == 3 || r.kind == 5)
        m_search->hide();
    if (r.kind != 2) {
        r.text = m_edit->text();
    } else if (m_dateEdit->GetStatus()) {
        COleDateTime date;
        int lunar = 0, leap = 0;
        m_dateEdit->GetDateValue(date, lunar, leap);
        // A zero date counts as none: the status goes off and the lunar flag is cleared, so no
        // flag is left without a date.
        if (date.Value() == 0.0) {
            m_dateEdit->SetStatus(0);
            r.date = 0.0;
            r.lunar = 0;
        } else {
            r.date = date.Value();
            r.lunar = lunar ? 1 : 0;
        }
    } else {
        r.date = 0.0;
        r.lunar = 0;
    }
    m_edit->hide();
    m_dateEdit->hide();
    m_editing = false;
    viewport()->update();
}

// Codes come from three places: the text editor sends 3001 to 3005, the search button 1503, and
// the date control's command signal also ends here.
void CMIItemList::OnCommand(int code)
{
    switch (code) {
    case 3001:
    case 2901:
        // On the first row nothing happens and the edit stays open; the last row does the same for
        // 3002.
        if (m_current > 0) {
            EndEdit(m_current);
            // Only the row is changed here; the currentRowChanged handler then calls BeginEdit for
            // it.
            setCurrentRow(m_current - 1);
        }
        break;
    case 3002:
    case 2902:
        if (m_current >= 0 && m_current + 1 < count()) {
            EndEdit(m_current);
            setCurrentRow(m_current + 1);
        }
        break;
    case 3003:
    case 2903:
    case 3004:
    case 2904: {
        const bool up = code == 3003 || code == 2903;
        // The base class gets a made-up page key, so the list's own paging chooses the target row.
        // If that changes the row, the handler moves the edit along.
        QKeyEvent press(QEvent::KeyPress, up ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, up ? Qt::Key_PageUp : Qt::Key_PageDown, Qt::NoModifier);
        QListWidget::keyPressEvent(&press);
        QListWidget::keyReleaseEvent(&release);
        break;
    }
    case 3005:
    case 2908:
        EndEdit(m_current);
        break;
    case 2907:
        // Copies the date into the row while the control stays open. The checks keep a hidden
        // control, or one left from another row, from overwriting a value.
        if (m_current >= 0 && m_rows[size_t(m_current)].kind == 2 && m_dateEdit->isVisible()) {
            tagMIDATA& r = m_rows[size_t(m_current)];
            if (m_dateEdit->GetStatus()) {
                COleDateTime date;
                int lunar = 0, leap = 0;
                m_dateEdit->GetDateValue(date, lunar, leap);
                r.date = date.Value();
                r.lunar = lunar ? 1 : 0;
            } else {
                r.date = 0.0;
                r.lunar = 0;
            }
        }
        break;
    case 1503:
        PostalCodeSearch();
        break;
    default:
        break;
    }
}

namespace {

void CopyField(char16_t* field, size_t units, const QString& text)
{
    // One unit is kept for the null: a field of 16 units takes at most 15 characters.
    const QString cut = text.left(qsizetype(units) - 1);
    std::memcpy(field, cut.utf16(), size_t(cut.size()) * 2);
    field[cut.size()] = 0;
}

QString FieldText(const char16_t* field, size_t units)
{
    size_t n = 0;
    // Stops at the end of the field even if no null was written into it.
    while (n < units && field[n])
        ++n;
    return QString::fromUtf16(field, qsizetype(n));
}

} // namespace

void CMIItemList::PostalCodeSearch()
{
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return;
    SearchPostCodeFn search = nullptr;
    void* module = KfxLoadZipDLL(search);
    // The loader has already shown its message, so a failed load just leaves the edit as it was.
    if (!module)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto block = std::make_unique<tagZIPSEARCH>();
    std::memset(block.get(), 0, sizeof(tagZIPSEARCH));
    const int row = m_current;
    // What has been typed is still only in the editor; it is copied to the row so that the search
    // gets it.
    m_rows[size_t(row)].text = m_edit->text();
    const int kind = m_rows[size_t(row)].kind;
    // The address lines and the postal code are three rows in sequence, and the search can start
    // from the first or the third. In the Korean table rows 4, 5 and 6 form such a group: kind 5
    // on row 6 gives first = 4. Other kinds give -1 and skip the search.
    const int first = kind == 3 ? row : kind == 5 ? row - 2 : -1;
    if (first >= 0 && first + 2 < int(m_rows.size())) {
        CopyField(block->address1, 256, m_rows[size_t(first)].text);
        CopyField(block->address2, 512, m_rows[size_t(first + 1)].text);
        CopyField(block->postCode, 16, m_rows[size_t(first + 2)].text);
        block->direction = kind == 3 ? 0 : 1;
        // A result of 0 leaves the three rows as they were.
        if (search(block.get())) {
            m_rows[size_t(first)].text = FieldText(block->address1, 256);
            m_rows[size_t(first + 1)].text = FieldText(block->address2, 512);
            m_rows[size_t(first + 2)].text = FieldText(block->postCode, 16);
            viewport()->update();
            if (kind == 3) {
                // The editor must get the found address before 3002, because that command ends the
                // edit and stores the editor's text in the row; the old text would otherwise
                // replace the result. The edit then moves to the second address line.
                m_edit->setText(m_rows[size_t(first)].text);
                OnCommand(3002);
            } else {
                m_edit->setText(m_rows[size_t(first + 2)].text);
                m_edit->selectAll();
                m_edit->setFocus();
            }
        }
    }
    QApplication::restoreOverrideCursor();
    // The search function lives in this library, so it is unloaded only after the last call.
    dlclose(module);
}

void CMIItemList::scrollContentsBy(int dx, int dy)
{
    const int current = m_current;
    // The editors are placed for one scroll position, so the edit is closed before the move and
    // opened again at the row's new place.
    EndEdit(current);
    QListWidget::scrollContentsBy(dx, dy);
    // When a row change causes the scrolling, m_current can still be the old row. That row is not
    // opened again; the currentRowChanged handler opens the new one.
    if (current >= 0 && current == currentRow())
        BeginEdit(current);
}

// ---- The list ----

CMIList::CMIList() = default;

// Left to QWidget's own clean-up of children, the item list would outlive m_rows, since members
// are destroyed before the base class.
CMIList::~CMIList()
{
    // The editors go before the rows they point into.
    delete m_items;
    m_items = nullptr;
}

bool CMIList::Create(const QRect& rect, QWidget* parent, int id, const QFont* font)
{
    setParent(parent);
    setObjectName(QStringLiteral("CMIList%1").arg(id));
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(rect);
    if (font)
        setFont(*font);
    // The rows come before the item list, which keeps a reference to them, and before the
    // measuring of the labels below.
    m_rows = profilebook::RowTable(profilebook::Module().Language());

    auto* model = new QStandardItemModel(0, 2, this);
    model->setHorizontalHeaderLabels({profilebook::SatString(1005), profilebook::SatString(1006)});
    m_header = new QHeaderView(Qt::Horizontal, this);
    m_header->setModel(model);
    m_header->setSectionsMovable(false);
    m_header->setStretchLastSection(false);
    int labelWidth = 120, headerHeight = 16;
    const QFontMetrics fm(this->font());
    for (const tagMIDATA& r : m_rows) {
        // The column fits the widest label plus 8 pixels but is at least 120: a label of 150 gives
        // 158.
        labelWidth = std::max(labelWidth, fm.horizontalAdvance(r.label) + 8);
        headerHeight = std::max(headerHeight, fm.height() + 4);
    }
    m_header->resizeSection(0, labelWidth);
    m_header->resizeSection(1, 999);
    m_headerHeight = std::max(16, headerHeight);

    m_items = new CMIItemList(this, m_rows);
    m_items->SetLabelWidth(labelWidth);
    QObject::connect(m_header, &QHeaderView::sectionResized, this, [this](int section, int, int width) {
        if (section != 0)
            return;
        // A width outside 32 to 200 is set again on the header, which emits the signal once more
        // with the allowed value; only that second pass reaches the list. Dragging to 20 therefore
        // ends as 32.
        const int clamped = std::clamp(width, kMinLabel, kMaxLabel);
        if (clamped != width) {
            m_header->resizeSection(0, clamped);
            return;
        }
        OnHeaderWidthChange(clamped);  // command 2001
    });
    FillList();
    // resizeEvent does nothing until this flag is set, so the first layout is asked for by hand
    // afterwards. It ignores its event, which is why null will do.
    m_created = true;
    resizeEvent(nullptr);
    show();
    return true;
}

void CMIList::OnHeaderWidthChange(int width)
{
    if (m_items)
        m_items->SetLabelWidth(width);
}

void CMIList::FillList()
{
    CUserRegInfo info;
    const bool open = info.OpenRead();
    for (tagMIDATA& r : m_rows) {
        if (r.kind == 2) {
            r.date = 0.0;
            r.lunar = 0;
            if (open) {
                double date = 0;
                int lunar = 0;
                info.GetValue(r.valueIndex, date);
                // The lunar flag is the value right after the date, and it is kept only when there
                // is a date.
                info.GetValue(r.valueIndex + 1, lunar);
                if (date != 0.0) {
                    r.date = date;
                    r.lunar = lunar;
                }
            }
        } else {
            r.text.clear();
            if (open)
                info.GetValue(r.valueIndex, r.text);
        }
        // Each row gets one blank item, even when the store could not be opened: the delegate
        // draws the texts from the rows, and BeginEdit uses the row number to find the item.
        m_items->addItem(QString());
    }
    info.Close();
}

void CMIList::ApplyChanges()
{
    if (!m_items)
        return;
    // Brings the text or date still in an open editor into its row; without this the last change
    // would not be written.
    m_items->EndEdit(m_items->CurrentRow());
    CUserRegInfo info;
    if (!info.OpenWrite())
        return;
    // Every row is written, changed or not, including empty texts and zero dates. If the store
    // does not open for writing, the caller is not told.
    for (const tagMIDATA& r : m_rows) {
        if (r.kind == 2) {
            info.SetValue(r.valueIndex, r.date);
            info.SetValue(r.valueIndex + 1, r.lunar);
        } else {
            info.SetValue(r.valueIndex, r.text);
        }
    }
}

void CMIList::resizeEvent(QResizeEvent*)
{
    // Resizes can arrive before Create has made the header and the item list.
    if (!m_created)
        return;
    const QRect c = contentsRect();
    m_header->setGeometry(c.left(), c.top(), c.width(), m_headerHeight);
    m_items->setGeometry(c.left(), c.top() + m_headerHeight, c.width(), c.height() - m_headerHeight);
}
