/*
 * Builds two tabbed sheets, one for footnote and endnote settings and one for headers and footers,
 * and registers both with the dialog runner. The pages hold references to the caller's record, and
 * many handlers write into it while the user edits; the OK handlers check the typed numbers and
 * collect the rest. Lengths are kept in twips and shown in millimetres. The sheets call InitDialog
 * on their pages after construction, and flags keep the change handlers quiet while the controls
 * are being filled.
 */
#include "dialogs/notesheets.h"

#include <algorithm>
#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "dialogs/idbutton.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/numberstyle.h"

namespace {

constexpr int kLineStyleTemplate = 569;
constexpr int kRangeMessage = 61714;
// An inch is 1440 twips or 25.4 mm, so 10 mm is 566.93 twips, rounded to 567.
constexpr int32_t kTenMm = 567;     // MulDiv(10, 14400, 254)
constexpr int32_t k500Mm = 28346;   // MulDiv(500, 14400, 254)
constexpr unsigned kExclamation = 0x30;

// The control id in decimal becomes the object name by which a control can be found. The widget is
// handed back so that creating and naming fit in one expression.
template <class W>
W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Label texts of the two sheets.
enum : unsigned {
    // The ids run on without gaps from 40600, so kSpacingText is 40607. A name inserted in the
    // middle would shift each later one to a different string.
    kNumberStyleText = 40600, kFormatText, kStartText, kContinuousText, kRestartText, kOnLineText, kRaisedText,
    kSpacingText, kSeparatorText, kFullWidthText, kLengthText, kLineStyleText, kCurrentPageText, kAllPagesText,
    kPagesText, kFromText, kToText, kOddText, kEvenText, kDistanceText, kGapText, kApplyText, kOptionsText, kLineText,
};

// A label naming a field (its buddy); the field's accessible name says the same for a second
// field beside it.
QLabel* Label(QWidget* parent, unsigned textId, QWidget* buddy, QWidget* also = nullptr, int id = -1)
{
    auto* label = new QLabel(Text(textId), parent);
    if (id >= 0)
        label->setObjectName(QString::number(id));
    label->setBuddy(buddy);
    if (also)
        also->setAccessibleName(label->text());
    return label;
}

// The record of the line-style dialog: the separator line edited in place.
struct TCLineStyleRecord {
    // Points into the caller's settings; the record does not own the line.
    TCDrawLine* line = nullptr;
    int changed = 0;
};

// An integer typed into an edit, held to its range; false (after the range message) otherwise.
bool ReadInteger(QLineEdit* edit, int minimum, int maximum, int& out)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    if (ok && v >= minimum && v <= maximum) {
        out = v;
        return true;
    }
    // The text serves as a printf format whose two numbers are the minimum and the maximum, in
    // that order. A missing string falls back to a plain range. The output value is left untouched
    // on this path.
    QString format = Text(kRangeMessage);
    if (format.isEmpty())
        format = QStringLiteral("%d - %d");
    AppMessageBox(QString::asprintf(format.toUtf8().constData(), minimum, maximum), kExclamation);
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Lets the number-style list fill a Qt combo box. The target id is ignored, because each object
// serves one box.
class ComboTarget : public TCNumberStyleComboTarget {
public:
    explicit ComboTarget(QComboBox* box) : m_box(box) {}
    void AddComboString(int, const QString& text) override { m_box->addItem(text); }

private:
    QComboBox* m_box;
};

} // namespace

// ---- the numeric unit edit ------------------------------------------------------------------------

TCUnitEdit::TCUnitEdit(int id, QWidget* parent) : QLineEdit(parent)
{
    setObjectName(QString::number(id));
    // textEdited fires for typing only, not for setText, so a value set by the program is not read
    // back from its rounded text: 30 twips show as 0.5, which would come back as 28.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { TextEdited(t); });
}

// Holds the value to the limits and shows it with one decimal, so 720 twips read 12.7. onChange is
// not called; only typing reports a value.
void TCUnitEdit::SetValue(int32_t twips)
{
    m_value = std::clamp(twips, m_minimum, m_maximum);
    setText(QString::number(m_value * 25.4 / 1440.0, 'f', 1));
}

// The minimum must not exceed the maximum, as std::clamp requires. The value already held is
// clamped at once, so callers set the limits first and the value after.
void TCUnitEdit::SetLimits(int32_t minimum, int32_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
    SetValue(m_value);
}

// Text that is no number keeps the last value. A number beyond the limits is reported clamped but
// the text is left alone, so typing is not disturbed: with a maximum of 567, typing 25 reports 567
// while the edit still shows 25.
void TCUnitEdit::TextEdited(const QString& text)
{
    bool ok = false;
    const double mm = text.trimmed().toDouble(&ok);
    if (!ok)
        return;
    m_value = std::clamp(int32_t(std::lround(mm * 1440.0 / 25.4)), m_minimum, m_maximum);
    if (onChange)
        onChange(m_value);
}

// ---- note settings ------------------------------------------------------------------------------

TCNoteEnvPage::TCNoteEnvPage(bool footnote, TCNotePageValues& values, QWidget* parent)
    : QWidget(parent), m_footnote(footnote), m_values(values)
{
    setObjectName(QString::number(footnote ? 521 : 523));
    auto* grid = new QGridLayout(this);
    m_style = Named(new QComboBox(this), 100);
    m_format = Named(new QLineEdit(this), 10011);
    m_start = Named(new QLineEdit(this), 10012);
    m_spin = Named(new QSpinBox(this), 1003);
    m_numbering[0] = Named(new QRadioButton(Text(kContinuousText), this), 10051);
    m_numbering[1] = Named(new QRadioButton(Text(kRestartText), this), 10052);
    m_placement[0] = Named(new QRadioButton(Text(kOnLineText), this), 10053);
    m_placement[1] = Named(new QRadioButton(Text(kRaisedText), this), 10054);
    m_shown = Named(new QCheckBox(Text(kSeparatorText), this), 10071);
    m_second = Named(new QCheckBox(Text(kFullWidthText), this), 10072);
    m_spacing = new TCUnitEdit(1021, this);
    m_distance = new TCUnitEdit(1023, this);
    m_line = IdButton(this, Text(kLineStyleText), 10001);
    m_labels[0] = Label(this, kLineText, m_line, nullptr, 10101);
    m_labels[1] = Label(this, kLengthText, m_distance, nullptr, 10202);
    // Radio buttons with the same parent exclude one another by default; the two groups keep
    // numbering and placement independent.
    auto* numbering = new QButtonGroup(this);
    numbering->addButton(m_numbering[0]);
    numbering->addButton(m_numbering[1]);
    auto* placement = new QButtonGroup(this);
    placement->addButton(m_placement[0]);
    placement->addButton(m_placement[1]);
    int row = 0;
    grid->addWidget(Label(this, kNumberStyleText, m_style), row, 0);
    grid->addWidget(m_style, row++, 1, 1, 2);
    grid->addWidget(Label(this, kFormatText, m_format), row, 0);
    grid->addWidget(m_format, row++, 1, 1, 2);
    grid->addWidget(Label(this, kStartText, m_start, m_spin), row, 0);
    grid->addWidget(m_start, row, 1);
    grid->addWidget(m_spin, row++, 2);
    grid->addWidget(m_numbering[0], row++, 0, 1, 3);
    grid->addWidget(m_numbering[1], row++, 0, 1, 3);
    grid->addWidget(m_placement[0], row, 0);
    grid->addWidget(m_placement[1], row++, 1, 1, 2);
    grid->addWidget(Label(this, kSpacingText, m_spacing), row, 0);
    grid->addWidget(m_spacing, row++, 1, 1, 2);
    grid->addWidget(m_shown, row, 0);
    grid->addWidget(m_second, row++, 1, 1, 2);
    grid->addWidget(m_labels[0], row, 0);
    grid->addWidget(m_line, row++, 1, 1, 2);
    grid->addWidget(m_labels[1], row, 0);
    grid->addWidget(m_distance, row++, 1, 1, 2);

    // The check boxes use clicked, which setChecked does not raise, so filling the page does not
    // run these handlers.
    connect(m_shown, &QCheckBox::clicked, this, [this] { SeparatorClicked(); });
    connect(m_second, &QCheckBox::clicked, this, [this] { SecondClicked(); });
    connect(m_start, &QLineEdit::textChanged, this, [this] { StartChanged(); });
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) {
        // Writing only a differing number ends the round trip between spin and edit.
        if (m_start->text() != QString::number(v))
            m_start->setText(QString::number(v));
    });
    // The new text runs StartChanged, which moves the spin to 1 as well. Since 1 is not above 1,
    // it does not switch the numbering back to continuous.
    connect(m_numbering[1], &QRadioButton::clicked, this, [this] {
        // Numbering on every page starts from 1 (footnotes only).
        if (m_footnote)
            m_start->setText(QStringLiteral("1"));
    });
    connect(m_line, &QPushButton::clicked, this, [this] { SeparatorLine(); });
    // These two lengths enter the record as they are typed, which is why ReadControls does not
    // read them.
    m_spacing->onChange = [this](int32_t v) { m_values.spacing = v; };
    m_distance->onChange = [this](int32_t v) { m_values.secondDistance = v; };
}

void TCNoteEnvPage::InitDialog()
{
    // While this is 0, StartChanged returns at once and SeparatorClicked only sets the enabled
    // states, so half-filled controls are not read into the record.
    m_initialised = 0;
    m_format->setText(m_values.format);
    m_start->setText(QString::number(m_values.startNumber));
    m_shown->setChecked(m_values.separatorShown != 0);
    m_second->setChecked(m_values.secondFlag != 0);
    m_numbering[m_values.numberingMode != 0 ? 1 : 0]->setChecked(true);
    m_placement[m_values.placement != 0 ? 1 : 0]->setChecked(true);
    m_style->clear();
    ComboTarget target(m_style);
    FillNumberStyleCombo(&target, 100, 1, 1042);
    // An index beyond the list is pulled back to its last entry; the inner max keeps the upper
    // bound at 0 for an empty list.
    m_style->setCurrentIndex(std::clamp(m_values.numberStyle, 0, std::max(0, m_style->count() - 1)));
    // On a new spin the minimum of 1 moves the value from 0 to 1, and the spin's handler writes
    // that 1 into the start edit. Setting the stored number afterwards corrects both, so the range
    // has to come first.
    m_spin->setRange(1, 32767);
    m_spin->setValue(std::clamp(m_values.startNumber, 1, 32767));
    m_spacing->SetLimits(1, kTenMm);
    m_spacing->SetValue(m_values.spacing);
    m_distance->SetValue(m_values.secondDistance);
    m_values.changedSeparator = 0;
    SeparatorClicked();
    m_initialised = 1;
}

// Checks the start number before storing anything, so a number outside 1 to 32767 leaves the
// record as it was and returns false after the message.
bool TCNoteEnvPage::ReadControls()
{
    int start = 0;
    if (!ReadInteger(m_start, 1, 32767, start))
        return false;
    m_values.startNumber = start;
    m_values.format = m_format->text();
    m_values.numberStyle = std::max(0, m_style->currentIndex());
    m_values.separatorShown = m_shown->isChecked() ? 1 : 0;
    m_values.secondFlag = m_second->isChecked() ? 1 : 0;
    m_values.numberingMode = m_numbering[1]->isChecked() ? 1 : 0;
    m_values.placement = m_placement[1]->isChecked() ? 1 : 0;
    return true;
}

// Once the page is initialised a click also stores the controls. The enabled states follow the
// boxes even if that read fails. The length edit depends on the full-width box alone, not on
// whether the separator is shown.
void TCNoteEnvPage::SeparatorClicked()
{
    if (m_initialised)
        ReadControls();
    const bool shown = m_shown->isChecked();
    m_distance->setEnabled(!m_second->isChecked());
    for (QWidget* w : {static_cast<QWidget*>(m_labels[1]), static_cast<QWidget*>(m_labels[0]),
                       static_cast<QWidget*>(m_second), static_cast<QWidget*>(m_line)})
        w->setEnabled(shown);
}

void TCNoteEnvPage::SecondClicked()
{
    ReadControls();
    m_distance->setEnabled(!m_second->isChecked());
}

// Incomplete or out-of-range text is passed over silently, because the user may still be typing;
// the message waits for ReadControls.
void TCNoteEnvPage::StartChanged()
{
    if (!m_initialised)
        return;
    bool ok = false;
    const int v = m_start->text().trimmed().toInt(&ok);
    if (!ok || v < 1 || v > 32767)
        return;
    m_values.startNumber = v;
    if (m_spin->value() != v)
        m_spin->setValue(v);
    // Restarting on every page goes with a start of 1, so a higher start selects continuous
    // numbering: typing 12 passes through 1 without effect and switches at 12.
    if (v > 1)
        m_numbering[0]->setChecked(true);
}

// The dialog works directly on the separator in the record, so only the changed mark has to be
// carried over, and only after OK.
void TCNoteEnvPage::SeparatorLine()
{
    if (!ReadControls() || !m_values.separatorShown)
        return;
    TCLineStyleRecord record{&m_values.separator, 0};
    if (fw::ui::RunDialog(kLineStyleTemplate, record) == fw::IDOK)
        m_values.changedSeparator = record.changed;
}

TCNoteEnvSheet::TCNoteEnvSheet(TCNoteSheetRecord& record, QWidget* parent)
    : fw::ui::CFPropertySheet(unsigned(TCNoteSheetRecord::kCaption), parent, 0),
      m_endnote(new TCNoteEnvPage(false, record.endnote)), m_footnote(new TCNoteEnvPage(true, record.footnote))
{
    // Footnotes become the first tab, although the endnote page is created first.
    AddPage(m_footnote, Text(20240));
    AddPage(m_endnote, Text(20210));
    m_footnote->InitDialog();
    m_endnote->InitDialog();
}

// Either page can keep the sheet open. If the endnote start fails, the footnote values are already
// in the record by then.
void TCNoteEnvSheet::accept()
{
    if (!m_footnote->ReadControls() || !m_endnote->ReadControls())
        return;
    QDialog::accept();
}

// ---- headers and footers --------------------------------------------------------------------------

TCDlgHDFTApplyPage::TCDlgHDFTApplyPage(TCHeaderFooterSheetRecord& record, QWidget* parent)
    : QWidget(parent), m_r(record)
{
    setObjectName(QStringLiteral("566"));
    auto* grid = new QGridLayout(this);
    // What to change and where to apply it are separate choices, so each column needs its own
    // group.
    auto* what = new QButtonGroup(this);
    auto* where = new QButtonGroup(this);
    const unsigned whereTexts[3] = {kCurrentPageText, kAllPagesText, kPagesText};
    for (int i = 0; i < 3; ++i) {
        m_what[i] = Named(new QRadioButton(Text(unsigned(21816 + i)), this), 10051 + i);
        m_where[i] = Named(new QRadioButton(Text(whereTexts[i]), this), 10054 + i);
        what->addButton(m_what[i]);
        where->addButton(m_where[i]);
        grid->addWidget(m_what[i], i, 0);
        grid->addWidget(m_where[i], i, 1, 1, 2);
    }
    m_from = Named(new QLineEdit(this), 10011);
    m_to = Named(new QLineEdit(this), 10012);
    m_fromSpin = Named(new QSpinBox(this), 1003);
    m_toSpin = Named(new QSpinBox(this), 1004);
    m_first = Named(new QCheckBox(Text(kOddText), this), 1012);
    m_secondKind = Named(new QCheckBox(Text(kEvenText), this), 1013);
    grid->addWidget(Label(this, kFromText, m_from, m_fromSpin), 3, 0);
    grid->addWidget(m_from, 3, 1);
    grid->addWidget(m_fromSpin, 3, 2);
    grid->addWidget(Label(this, kToText, m_to, m_toSpin), 4, 0);
    grid->addWidget(m_to, 4, 1);
    grid->addWidget(m_toSpin, 4, 2);
    grid->addWidget(m_first, 5, 1);
    grid->addWidget(m_secondKind, 5, 2);
    connect(m_where[0], &QRadioButton::clicked, this, [this] { CurrentPage(); });
    connect(m_where[1], &QRadioButton::clicked, this, [this] { AllPages(); });
    connect(m_where[2], &QRadioButton::clicked, this, [this] { Range(); });
    connect(m_from, &QLineEdit::textChanged, this, [this] { PageEdited(); });
    connect(m_to, &QLineEdit::textChanged, this, [this] { PageEdited(); });
    // A spin moves its edit; the from page pushed past the to page drags it along, and the other way.
    connect(m_fromSpin, &QSpinBox::valueChanged, this, [this](int v) {
        SetPageEdit(m_from, v);
        if (m_toSpin->value() < v) {
            m_toSpin->setValue(v);
        }
    });
    connect(m_toSpin, &QSpinBox::valueChanged, this, [this](int v) {
        SetPageEdit(m_to, v);
        if (m_fromSpin->value() > v) {
            m_fromSpin->setValue(v);
        }
    });
}

void TCDlgHDFTApplyPage::SetPageEdit(QLineEdit* edit, int value)
{
    if (edit->text() == QString::number(value))
        return;
    // The spin's own write is the user's: it selects the range like typing does.
    edit->setText(QString::number(value));
}

// m_updating and m_initialised keep PageEdited from storing pages and choosing the range option
// while the edits are filled.
void TCDlgHDFTApplyPage::InitDialog()
{
    m_updating = 1;
    m_initialised = 0;
    m_what[2]->setChecked(true);
    m_where[0]->setChecked(true);
    // The upper bound is never below the first page, so the spin range stays valid. It is set
    // before the values, which the spins' old range could otherwise cut off.
    for (QSpinBox* s : {m_fromSpin, m_toSpin})
        s->setRange(m_r.firstPage, std::max(m_r.firstPage, m_r.lastPage));
    m_from->setText(QString::number(m_r.from));
    m_to->setText(QString::number(m_r.to));
    // Raising the from page may drag the to spin along and overwrite the to edit; the next line
    // restores it. For pages 3 to 7 in a document starting at page 1, the to edit passes through 3
    // before it ends at 7.
    m_fromSpin->setValue(m_r.from);
    m_toSpin->setValue(m_r.to);
    m_first->setEnabled(false);
    m_secondKind->setEnabled(false);
    m_updating = 0;
    m_initialised = 1;
}

// Both pages must lie within the document before anything is stored; the first that fails shows
// its message and ends the read.
bool TCDlgHDFTApplyPage::ReadControls()
{
    int from = 0, to = 0;
    if (!ReadInteger(m_from, m_r.firstPage, std::max(m_r.firstPage, m_r.lastPage), from) ||
        !ReadInteger(m_to, m_r.firstPage, std::max(m_r.firstPage, m_r.lastPage), to))
        return false;
    m_r.from = from;
    m_r.to = to;
    for (int i = 0; i < 3; ++i) {
        if (m_what[i]->isChecked())
            m_r.what = i;
        if (m_where[i]->isChecked())
            m_r.where = i;
    }
    m_r.firstKind = m_first->isChecked() ? 1 : 0;
    m_r.secondKind = m_secondKind->isChecked() ? 1 : 0;
    return true;
}

void TCDlgHDFTApplyPage::CurrentPage()
{
    // Without this the new texts would reach PageEdited, which would move the choice to the page
    // range. The record's from and to are updated later, by ReadControls.
    m_updating = 1;
    m_from->setText(QString::number(m_r.currentPage));
    m_to->setText(QString::number(m_r.currentPage));
    m_updating = 0;
    if (m_r.oddEven) {
        m_first->setEnabled(false);
        m_secondKind->setEnabled(false);
    }
}

void TCDlgHDFTApplyPage::AllPages()
{
    m_updating = 1;
    m_from->setText(QString::number(m_r.firstPage));
    m_to->setText(QString::number(m_r.lastPage));
    m_updating = 0;
    KindsForRange();
}

void TCDlgHDFTApplyPage::Range() { KindsForRange(); }

// Applies only where odd and even pages differ; otherwise both boxes stay disabled as InitDialog
// left them. Exactly one box ends up checked, replacing earlier ticks: the first for kind 1, the
// second for any other value.
void TCDlgHDFTApplyPage::KindsForRange()
{
    if (!m_r.oddEven)
        return;
    m_first->setEnabled(true);
    m_secondKind->setEnabled(true);
    m_first->setChecked(m_r.currentKind == 1);
    m_secondKind->setChecked(m_r.currentKind != 1);
}

void TCDlgHDFTApplyPage::PageEdited()
{
    if (!m_initialised || m_updating)
        return;
    // An emptied edit counts as 0 here; the range is checked only in ReadControls.
    const int from = m_from->text().toInt();
    const int to = m_to->text().toInt();
    if (from == m_r.from && to == m_r.to)
        return;
    m_r.from = from;
    m_r.to = to;
    {
        // Blocked signals keep the spins from writing clamped numbers back into the text, and from
        // dragging the other end: typing the 1 of 12 as the to page would otherwise pull the from
        // page down to 1.
        const QSignalBlocker a(m_fromSpin), b(m_toSpin);
        m_fromSpin->setValue(from);
        m_toSpin->setValue(to);
    }
    // Typing a page means a range is wanted. setChecked raises no clicked signal, so the handler
    // is called directly.
    if (!m_where[2]->isChecked()) {
        m_where[2]->setChecked(true);
        Range();
    }
}

TCDlgHDFTOptionPage::TCDlgHDFTOptionPage(TCHeaderFooterSheetRecord& record, QWidget* parent)
    : QWidget(parent), m_r(record)
{
    setObjectName(QStringLiteral("567"));
    auto* grid = new QGridLayout(this);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        m_which[i] = Named(new QRadioButton(Text(unsigned(21816 + i)), this), 10051 + i);
        group->addButton(m_which[i]);
        grid->addWidget(m_which[i], 0, i);
        connect(m_which[i], &QRadioButton::clicked, this, [this, i] { WhichClicked(i); });
    }
    m_title = Named(new QLabel(this), 201);
    m_shown = Named(new QCheckBox(Text(kSeparatorText), this), 1012);
    m_second = Named(new QCheckBox(Text(kFullWidthText), this), 1013);
    m_distanceEdit = new TCUnitEdit(1021, this);
    m_lineEdit = new TCUnitEdit(1023, this);
    m_lengthEdit = new TCUnitEdit(1022, this);
    m_lineButton = IdButton(this, Text(kLineStyleText), 1001);
    m_lineLabel = Label(this, kLengthText, m_lengthEdit, nullptr, 203);
    grid->addWidget(m_title, 1, 0, 1, 3);
    grid->addWidget(Label(this, kDistanceText, m_distanceEdit), 2, 0);
    grid->addWidget(m_distanceEdit, 2, 1, 1, 2);
    grid->addWidget(Label(this, kGapText, m_lineEdit), 3, 0);
    grid->addWidget(m_lineEdit, 3, 1, 1, 2);
    grid->addWidget(m_shown, 4, 0);
    grid->addWidget(m_second, 4, 1);
    grid->addWidget(m_lineButton, 4, 2);
    grid->addWidget(m_lineLabel, 5, 0);
    grid->addWidget(m_lengthEdit, 5, 1, 1, 2);
    connect(m_shown, &QCheckBox::clicked, this, [this] {
        // Enable goes by the members, not the boxes, so the boxes are read first.
        ReadControls();
        Enable();
    });
    connect(m_second, &QCheckBox::clicked, this, [this] {
        ReadControls();
        Enable();
    });
    connect(m_lineButton, &QPushButton::clicked, this, [this] {
        ReadControls();
        if (!m_lineShown)
            return;
        // With both selected (2), the footer's line is the one edited, and after OK it is copied
        // to the header.
        TCDrawLine& line = m_r.which == 0 ? m_r.header.m_separator : m_r.footer.m_separator;
        TCLineStyleRecord record{&line, 0};
        if (fw::ui::RunDialog(kLineStyleTemplate, record) == fw::IDOK && m_r.which == 2)
            m_r.header.m_separator.CopyFrom(line);
    });
    // The lengths go into the page's working members, not the record; StoreInto moves them there
    // when the choice changes or on OK.
    m_distanceEdit->onChange = [this](int32_t v) { m_distance = v; };
    m_lineEdit->onChange = [this](int32_t v) { m_lineDistance = v; };
    m_lengthEdit->onChange = [this](int32_t v) { m_length = v; };
}

// One set of working members serves header and footer in turn. The separator's line style is not
// among them, as the line dialog edits it in the record itself.
void TCDlgHDFTOptionPage::LoadFrom(const TCHeaderFooter& s)
{
    m_distance = s.m_areaLength;
    m_lineDistance = s.m_gap;
    m_length = s.m_separatorLength;
    m_lineShown = s.m_separatorShown;
    m_secondFlag = s.m_separatorFullWidth;
}

void TCDlgHDFTOptionPage::StoreInto(TCHeaderFooter& s) const
{
    s.m_areaLength = m_distance;
    s.m_gap = m_lineDistance;
    s.m_separatorLength = m_length;
    s.m_separatorShown = uint8_t(m_lineShown);
    s.m_separatorFullWidth = uint8_t(m_secondFlag);
}

// Starts with both selected but shows the header's values. If nothing is changed, OK gives the
// footer the header's lengths and flags too.
void TCDlgHDFTOptionPage::InitDialog()
{
    m_which[2]->setChecked(true);
    m_r.which = 2;
    m_title->setText(Text(21816));
    m_distanceMaximum = m_r.headerMaximum;
    LoadFrom(m_r.header);
    Show();
}

void TCDlgHDFTOptionPage::Show()
{
    // The limits differ between header and footer, so they are set again on each switch, before
    // the values. A negative maximum becomes 0 to keep the range valid.
    m_distanceEdit->SetLimits(0, std::max<int32_t>(0, m_distanceMaximum));
    m_distanceEdit->SetValue(m_distance);
    m_lineEdit->SetLimits(0, kTenMm);
    m_lineEdit->SetValue(m_lineDistance);
    m_lengthEdit->SetLimits(1, k500Mm);
    m_lengthEdit->SetValue(m_length);
    m_shown->setChecked(m_lineShown != 0);
    m_second->setChecked(m_secondFlag != 0);
    Enable();
}

// The length can be typed only while the full-width flag is off; the other three controls follow
// the separator flag.
void TCDlgHDFTOptionPage::Enable()
{
    m_lengthEdit->setEnabled(!m_secondFlag);
    for (QWidget* w : {static_cast<QWidget*>(m_second), static_cast<QWidget*>(m_lineButton),
                       static_cast<QWidget*>(m_lineLabel)})
        w->setEnabled(m_lineShown != 0);
}

void TCDlgHDFTOptionPage::ReadControls()
{
    m_lineShown = m_shown->isChecked() ? 1 : 0;
    m_secondFlag = m_second->isChecked() ? 1 : 0;
}

void TCDlgHDFTOptionPage::WhichClicked(int which)
{
    // Takes over the two boxes before the working members are saved or replaced; the lengths are
    // already there from typing.
    ReadControls();
    if (which == m_r.which)
        return;
    // Going from footer to header, the values on show are saved to the footer before the header's
    // take their place. Choosing both (2) loads nothing: the values on show stay and are meant for
    // the two of them.
    if (which == 0) {
        StoreInto(m_r.footer);
        m_distanceMaximum = m_r.headerMaximum;
        LoadFrom(m_r.header);
    } else if (which == 1) {
        StoreInto(m_r.header);
        m_distanceMaximum = m_r.footerMaximum;
        LoadFrom(m_r.footer);
    }
    m_title->setText(Text(unsigned(21816 + which)));
    m_r.which = which;
    Show();
}

void TCDlgHDFTOptionPage::SetWhich(int which)
{
    if (which >= 0 && which < 3) {
        // setChecked raises no clicked signal, so the switch itself is made by the call below.
        m_which[which]->setChecked(true);
        WhichClicked(which);
    }
}

// Writes the values on show to the selected target, or to both for 2. A side that is not selected
// keeps what the record already holds for it.
void TCDlgHDFTOptionPage::StoreOnOk()
{
    ReadControls();
    if (m_r.which == 0 || m_r.which == 2)
        StoreInto(m_r.header);
    if (m_r.which == 1 || m_r.which == 2)
        StoreInto(m_r.footer);
}

TCDlgHDFTSheet::TCDlgHDFTSheet(TCHeaderFooterSheetRecord& record, QWidget* parent)
    : fw::ui::CFPropertySheet(Text(21619) + QStringLiteral("/") + Text(21620), parent, 0),
      m_remove(IdButton(this, Text(21815), TCHeaderFooterSheetRecord::kRemove)),
      m_apply(new TCDlgHDFTApplyPage(record)), m_option(new TCDlgHDFTOptionPage(record)), m_r(record)
{
    AddPage(m_apply, Text(kApplyText));
    AddPage(m_option, Text(kOptionsText));
    m_apply->InitDialog();
    m_option->InitDialog();
    // The action role neither accepts nor rejects the dialog, so the button's own handler has to
    // close the sheet.
    if (auto* box = findChild<QDialogButtonBox*>())
        box->addButton(m_remove, QDialogButtonBox::ActionRole);
    connect(m_remove, &QPushButton::clicked, this, [this] {
        // The members keep what the controls show whichever way the sheet ends.
        m_apply->ReadControls();
        // Ends exec() with a result of its own, which the registered function passes on to the
        // caller.
        done(TCHeaderFooterSheetRecord::kRemove);
    });
    connect(GetTabControl(), &QTabWidget::currentChanged, this, [this](int index) {
        if (GetPage(index) == m_option) {
            // Stores the choice made on the first tab so that the options tab opens on the same
            // one: header, footer or both.
            m_apply->ReadControls();
            m_option->SetWhich(m_r.what);
        }
    });
}

// The page range is checked first; if it fails the sheet stays open and the values on show in the
// options tab are not yet stored.
void TCDlgHDFTSheet::accept()
{
    if (!m_apply->ReadControls())
        return;
    m_option->StoreOnOk();
    QDialog::accept();
}

void RegisterNoteSheets()
{
    fw::ui::RegisterDialog<TCNoteSheetRecord>(TCNoteSheetRecord::kTemplate, [](TCNoteSheetRecord& r) {
        // Values the unit edits told the page stay in the record on Cancel; the caller ignores them.
        TCNoteEnvSheet sheet(r);
        // Any result other than OK reaches the caller as Cancel.
        return sheet.DoModal() == fw::IDOK ? fw::IDOK : fw::IDCANCEL;
    });
    fw::ui::RegisterDialog<TCHeaderFooterSheetRecord>(TCHeaderFooterSheetRecord::kTemplate,
                                                      [](TCHeaderFooterSheetRecord& r) {
                                                          TCDlgHDFTSheet sheet(r);
                                                          // Three outcomes are told apart here: accepted
                                                          // becomes OK, the remove button keeps its own code,
                                                          // and everything else is Cancel.
                                                          const int result = sheet.exec();
                                                          if (result == QDialog::Accepted)
                                                              return int(fw::IDOK);
                                                          return result == TCHeaderFooterSheetRecord::kRemove
                                                                     ? result
                                                                     : int(fw::IDCANCEL);
                                                      });
}
