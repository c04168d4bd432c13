/*
 * Builds the two-page caption sheet and the small new-label dialog, and moves their values to and
 * from a record that the caller owns. The insertion page writes its label into the record on every
 * change, and the numbering page reads it from there when its tab is opened. Labels added or
 * deleted go straight into the document's caption settings, while numbering choices stay in the
 * record. Accepting the sheet collects the insertion page, and the numbering page only if it was
 * opened. RegisterCaptionSheet must run before either dialog can be started by its template id.
 */
#include "dialogs/captionsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/startup.h"
#include "dialogs/indexdialogs.h"
#include "docfile/zeldoc.h"
#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/captionset.h"
#include "model/numberstyle.h"
#include "model/typeset.h"

namespace {

enum : unsigned {
    kIdsSheetCaption = 20217,
    kIdsNoLabel = 21629,
    kIdsFirstRealLabel = 21630,
    kIdsLastLabel = 21637,
    // The ids ending in First begin runs that StringsCombo reads by counting up. The runs adjoin:
    // four positions end at 21937, four brackets at 21941 and nine levels at 21950, so a longer
    // list would run into the next one.
    kIdsPositionFirst = 21934,
    kIdsBracketFirst = 21938,
    kIdsLevelFirst = 21942,
    kIdsSeparatorFirst = 21951,
    kIdsDeletedCancel = 21812,
    kIdsSampleSuffix = 21025,
    kIdsSampleFace = 22108,
    kIdsLabel = 22425,
    kIdsPosition = 22426,
    kIdsCaptionText = 22427,
    kIdsNewLabel = 22428,
    kIdsDeleteLabel = 22429,
    kIdsInsertTitle = 22430,
    kIdsNumberingTitle = 22431,
    kIdsNumberStyle = 22432,
    kIdsBrackets = 22433,
    kIdsStartAt = 22434,
    kIdsChapter = 22435,
    kIdsChapterLevel = 22436,
    kIdsSeparator = 22437,
    kIdsLabelTitle = 22438,
    kIdsLabelName = 22439,
};

QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Returns the widget with its own type, so creating, naming and storing fit in one expression. The
// decimal name lets a control be found by id, as DeleteLabel does with "2".
template <class W>
W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

// The last id is included: starting at kIdsNoLabel gives nine labels, at kIdsFirstRealLabel eight.
QStringList StandardLabels(unsigned first)
{
    QStringList out;
    for (unsigned id = first; id <= kIdsLastLabel; ++id)
        out << Text(id);
    return out;
}

// The standard labels from the first, then the user labels of the settings table.
void FillLabelCombo(QComboBox* combo, unsigned first, const TCCapEnvArray* settings, const QString& chosen)
{
    // Clearing and refilling would otherwise run the pages' handlers on a half-built list.
    combo->blockSignals(true);
    combo->clear();
    const QStringList standard = StandardLabels(first);
    combo->addItems(standard);
    // The comparison uses the full standard list even when the combo starts at the first real
    // label. A setting named like the no-label entry is thus not offered as a user label.
    for (int i = 0; settings && i < settings->GetCount(); ++i) {
        const QString& name = settings->GetAt(i)->GetName();
        if (!StandardLabels(kIdsNoLabel).contains(name))
            combo->addItem(name);
    }
    // The first entry that begins with the chosen text wins, so an empty text selects entry 0.
    int at = -1;
    for (int i = 0; i < combo->count() && at < 0; ++i)
        if (combo->itemText(i).startsWith(chosen))
            at = i;
    // Index -1 clears the edit field, so a label that is not in the list has to be put back as
    // typed text afterwards.
    combo->setCurrentIndex(at);
    if (at < 0)
        combo->setEditText(chosen);
    combo->blockSignals(false);
}

QComboBox* LabelCombo(QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), 100);
    combo->setEditable(true);
    // The new-label dialog sets the same limit, so a name accepted there also fits here.
    combo->lineEdit()->setMaxLength(20);
    return combo;
}

QComboBox* StringsCombo(QWidget* parent, int id, unsigned first, int count)
{
    auto* combo = Named(new QComboBox(parent), id);
    for (int k = 0; k < count; ++k)
        combo->addItem(Text(first + unsigned(k)));
    return combo;
}

} // namespace

// Positions: 0 above the object, 2 left, 3 right, and anything else below, including 1 and the -1
// of an empty selection.
void DrawCaptionSample(fw::DC& dc, const QRect& r, const QString& label, int position)
{
    dc.FillRect(r, fw::LogBrush::Solid(0xFFFFFF));
    dc.FrameRect(r, fw::LogBrush::Solid(0x000000));
    // Leaves bands of 52 pixels at the sides and 18 above and below. A sample of 200 by 100 gets
    // an inner rectangle of 96 by 64.
    const QRect inner = r.adjusted(52, 18, -52, -18);
    dc.FrameRect(inner, fw::LogBrush::Solid(0x000000));
    fw::LogFont lf;
    lf.faceName = Text(kIdsSampleFace);
    lf.height = -13; // 10 points on the screen
    dc.SelectFont(lf);
    dc.SetBkMode(1);
    dc.SetTextColor(0x000000);
    QString text;
    // Without a label, or with the no-label entry, the sample shows the suffix alone and no
    // number.
    if (!label.isEmpty() && label != Text(kIdsNoLabel))
        text = label + QStringLiteral(" 1 ");
    text += Text(kIdsSampleSuffix);
    QRect band;
    uint32_t format = fw::DT_WORDBREAK;
    switch (position) {
    case 0:
        // Every band stops one pixel short of both frames so that the text does not touch their
        // lines. With r.top() at 0 the inner top is 18 and this band covers rows 1 to 17.
        band = QRect(QPoint(inner.left(), r.top() + 1), QPoint(inner.right(), inner.top() - 1));
        format |= fw::DT_BOTTOM | fw::DT_SINGLELINE;
        break;
    case 2:
        band = QRect(QPoint(r.left() + 1, inner.top()), QPoint(inner.left() - 1, inner.bottom()));
        format |= fw::DT_RIGHT | fw::DT_BOTTOM;
        break;
    case 3:
        band = QRect(QPoint(inner.right() + 1, inner.top()), QPoint(r.right() - 1, inner.bottom()));
        format |= fw::DT_BOTTOM;
        break;
    default:
        band = QRect(QPoint(inner.left(), inner.bottom() + 1), QPoint(inner.right(), r.bottom() - 1));
        format |= fw::DT_TOP;
        break;
    }
    dc.DrawText(text, &band, format);
}

// ---- insertion page ----

TCDlgCapInsPage::TCDlgCapInsPage(TCCaptionSheet* sheet) : m_sheet(sheet)
{
    setObjectName(QString::number(TCCaptionSheetDlg::kTemplateId));
    TCCaptionSheetDlg& r = sheet->Record();
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_label = LabelCombo(this);
    m_position = StringsCombo(this, 101, kIdsPositionFirst, 4);
    m_text = Named(new QLineEdit(r.text, this), 10011);
    form->addRow(Text(kIdsLabel), m_label);
    form->addRow(Text(kIdsPosition), m_position);
    form->addRow(Text(kIdsCaptionText), m_text);
    layout->addLayout(form);
    auto* buttons = new QHBoxLayout;
    m_new = Named(new QPushButton(Text(kIdsNewLabel), this), 1001);
    m_delete = Named(new QPushButton(Text(kIdsDeleteLabel), this), 1011);
    buttons->addWidget(m_new);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    m_sample = new TCSampleControl(this);
    // Reads the controls at paint time, so a change needs no more than an update() of the sample.
    m_sample->draw = [this](fw::DC& dc, const QRect& rect) {
        DrawCaptionSample(dc, rect, m_label->currentText(), m_position->currentIndex());
    };
    layout->addWidget(m_sample, 1);
    // Without permission to insert, the controls stay unfilled and unconnected. Take checks the
    // same flag, so these blank controls do not overwrite the record.
    if (!r.canInsert) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_label, m_position, m_text, m_new, m_delete})
            w->setEnabled(false);
        return;
    }
    // Filled before the handlers are connected; otherwise the first selection would call Take and
    // overwrite r.position before it had been shown.
    FillLabels();
    m_position->setCurrentIndex(std::clamp(r.position, 0, 3));
    connect(m_label, &QComboBox::currentIndexChanged, this, [this] { LabelChanged(); });
    // Typing a label does not change the index, so the edit text needs its own connection.
    connect(m_label, &QComboBox::editTextChanged, this, [this] { LabelChanged(); });
    connect(m_position, &QComboBox::currentIndexChanged, this, [this] { LabelChanged(); });
    connect(m_new, &QPushButton::clicked, this, [this] { NewLabel(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { DeleteLabel(); });
    LabelChanged();
}

void TCDlgCapInsPage::FillLabels()
{
    FillLabelCombo(m_label, kIdsNoLabel, m_sheet->Settings(), m_sheet->Record().label);
}

// Handles a change of label or position. The record is brought up to date at once because the
// numbering page takes its label from there.
void TCDlgCapInsPage::LabelChanged()
{
    Take();
    m_sample->update();
    // Standard labels cannot be deleted; any other text, typed text included, enables the button.
    m_delete->setEnabled(!StandardLabels(kIdsNoLabel).contains(m_label->currentText()));
}

void TCDlgCapInsPage::Take()
{
    TCCaptionSheetDlg& r = m_sheet->Record();
    if (!r.canInsert)
        return;
    r.label = m_label->currentText();
    r.position = m_position->currentIndex();
    r.text = m_text->text();
}

void TCDlgCapInsPage::NewLabel()
{
    TCCaptionLabelDlg d;
    if (fw::ui::RunDialog(TCCaptionLabelDlg::kTemplateId, d) != fw::IDOK || d.name.isEmpty())
        return;
    // A name already listed, whatever its case, changes nothing: "figure" is refused beside
    // "Figure".
    for (int i = 0; i < m_label->count(); ++i)
        if (m_label->itemText(i).compare(d.name, Qt::CaseInsensitive) == 0)
            return;
    m_label->addItem(d.name);
    // The numbering page rebuilds its list from the settings, so the label has to be entered there
    // to show up on it. This happens at once and does not wait for OK.
    if (TCCapEnvArray* settings = m_sheet->Settings())
        settings->FindOrAdd(d.name, true);
    m_label->setCurrentIndex(m_label->count() - 1);
    LabelChanged();
}

void TCDlgCapInsPage::DeleteLabel()
{
    // A copy is needed, because removing the entry changes the combo's current text while the
    // settings are still to be searched by this name.
    const QString label = m_label->currentText();
    int at = -1;
    for (int i = 0; i < m_label->count() && at < 0; ++i)
        if (m_label->itemText(i).startsWith(label))
            at = i;
    if (at >= 0)
        m_label->removeItem(at);
    // The button is found by its object name, 2 being the id of Cancel. Its caption changes
    // because the deletion takes effect immediately and cancelling does not bring the label back.
    if (auto* cancel = m_sheet->findChild<QPushButton*>(QStringLiteral("2")))
        cancel->setText(Text(kIdsDeletedCancel));
    if (TCCapEnvArray* settings = m_sheet->Settings())
        settings->RemoveByName(label);
    // Entry 0 is the no-label entry, which cannot be deleted.
    m_label->setCurrentIndex(0);
    LabelChanged();
}

// ---- numbering page ----

TCDlgCapEnvPage::TCDlgCapEnvPage(TCCaptionSheet* sheet) : m_sheet(sheet)
{
    setObjectName(QString::number(TCCaptionSheetDlg::kNumberingTemplateId));
    auto* form = new QFormLayout(this);
    m_label = LabelCombo(this);
    m_style = Named(new QComboBox(this), 101);
    // The numbering styles of captions: sixteen under a Korean interface, else five.
    const bool korean = UiLanguage() == 0x412;
    m_style->addItems(NumberStyleNames(1, korean ? 1042 : 1033).mid(0, korean ? 16 : 5));
    m_bracket = StringsCombo(this, 102, kIdsBracketFirst, 4);
    m_start = Named(new QLineEdit(this), 10011);
    m_spin = Named(new QSpinBox(this), 1003);
    // The same limits as the clamp in Take.
    m_spin->setRange(1, 32767);
    m_spin->setDisplayIntegerBase(10);
    m_chapter = Named(new QCheckBox(Text(kIdsChapter), this), 1012);
    m_level = StringsCombo(this, 103, kIdsLevelFirst, 9);
    m_separator = StringsCombo(this, 104, kIdsSeparatorFirst, 6);
    m_levelText = Named(new QLabel(Text(kIdsChapterLevel), this), 201);
    m_separatorText = Named(new QLabel(Text(kIdsSeparator), this), 203);
    form->addRow(Text(kIdsLabel), m_label);
    form->addRow(Text(kIdsNumberStyle), m_style);
    form->addRow(Text(kIdsBrackets), m_bracket);
    m_start->setAccessibleName(Text(kIdsStartAt));
    m_spin->setAccessibleName(Text(kIdsStartAt));
    auto* start = new QHBoxLayout;
    start->addWidget(m_start);
    start->addWidget(m_spin);
    form->addRow(Text(kIdsStartAt), start);
    form->addRow(m_chapter);
    m_levelText->setBuddy(m_level);
    m_separatorText->setBuddy(m_separator);
    form->addRow(m_levelText, m_level);
    form->addRow(m_separatorText, m_separator);
    // The link goes one way: the spin box writes into the edit field, and Take reads the edit
    // field. A typed number therefore counts although the spin box does not follow it.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) { m_start->setText(QString::number(v)); });
    connect(m_chapter, &QCheckBox::toggled, this, [this] { UpdateEnables(); });
    connect(m_label, &QComboBox::currentIndexChanged, this, [this] {
        Take();
        Load(m_label->currentText());
    });
}

void TCDlgCapEnvPage::Activate()
{
    TCCaptionSheetDlg& r = m_sheet->Record();
    // Tells done() to collect this page. Until then its controls hold no loaded setting and must
    // not reach the record.
    r.numberingOpened = true;
    m_label->blockSignals(true);
    FillLabelCombo(m_label, kIdsFirstRealLabel, m_sheet->Settings(), r.label);
    m_label->blockSignals(false);
    // Called directly because the selection above was made with signals blocked.
    Load(m_label->currentText());
}

void TCDlgCapEnvPage::Load(const QString& label)
{
    TCCapEnv defaults;
    // Looks the label up without adding it. A label with no settings, or a document without a
    // settings table, shows the default values, and browsing leaves the table as it was.
    const TCCapEnv* s = m_sheet->Settings() ? m_sheet->Settings()->FindOrAdd(label, false) : nullptr;
    if (!s)
        s = &defaults;
    // A stored style beyond the list shows as its last entry: style 9 in a list of five selects
    // index 4.
    m_style->setCurrentIndex(std::min<int>(s->m_numberStyle, m_style->count() - 1));
    m_bracket->setCurrentIndex(std::min<int>(s->m_bracket, 3));
    m_spin->setValue(s->m_startNumber);
    // Set explicitly because the spin box sends no signal when its value stays the same, which
    // would leave the edit field with the old text.
    m_start->setText(QString::number(s->m_startNumber));
    m_chapter->setChecked(s->m_chapterNumbering != 0);
    m_level->setCurrentIndex(std::min<int>(s->m_chapterLevel, 8));
    m_separator->setCurrentIndex(std::min<int>(s->m_chapterSeparator, 5));
    // A setting stored with a style past the list keeps it.
    m_sheet->Record().numberStyle = s->m_numberStyle;
    // The check box signals only real changes, so the dependent controls are set here as well.
    UpdateEnables();
}

void TCDlgCapEnvPage::UpdateEnables()
{
    const bool on = m_chapter->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{m_levelText, m_separatorText, m_level, m_separator})
        w->setEnabled(on);
}

void TCDlgCapEnvPage::Take()
{
    TCCaptionSheetDlg& r = m_sheet->Record();
    r.numberingLabel = m_label->currentText();
    // Keeps a stored style that the list cannot show. With style 9 and five entries the box stands
    // at index 4 and the record keeps 9; choosing index 2 stores 2.
    if (m_style->currentIndex() >= 0 && m_style->currentIndex() < m_style->count() &&
        !(r.numberStyle >= m_style->count() && m_style->currentIndex() == m_style->count() - 1))
        r.numberStyle = uint8_t(m_style->currentIndex());
    // An empty selection is -1, which would become 255 in a uint8_t; it counts as 0.
    r.bracket = uint8_t(std::max(0, m_bracket->currentIndex()));
    // Text that is not a number reads as 0 and becomes 1, and 40000 becomes 32767.
    r.start = uint16_t(std::clamp(m_start->text().toInt(), 1, 32767));
    r.chapter = m_chapter->isChecked() ? 1 : 0;
    r.level = uint8_t(std::max(0, m_level->currentIndex()));
    r.separator = uint8_t(std::max(0, m_separator->currentIndex()));
}

// ---- the sheet ----

TCCaptionSheet::TCCaptionSheet(TCCaptionSheetDlg& record, QWidget* parent)
    : fw::ui::CFPropertySheet(kIdsSheetCaption, parent, record.startPage), m_record(record)
{
    // The page constructors already call Record() and Settings(), which works because m_record is
    // bound in the initializer list.
    m_insert = new TCDlgCapInsPage(this);
    m_numbering = new TCDlgCapEnvPage(this);
    AddPage(m_insert, Text(kIdsInsertTitle));
    AddPage(m_numbering, Text(kIdsNumberingTitle));
    m_record.insertionOpened = record.startPage == 0;
    // Connected after the pages are added, so tab changes while the sheet is being built do not
    // count as visits.
    connect(GetTabControl(), &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1)
            m_numbering->Activate();
        else
            m_record.insertionOpened = true;
    });
    SetActivePage(record.startPage == 1 ? 1 : 0);
    // The tab control signals only an actual change of page, so the first fill is requested here.
    // A second Activate does no harm, as it rebuilds the list each time.
    if (record.startPage == 1)
        m_numbering->Activate();
}

TCCapEnvArray* TCCaptionSheet::Settings() const
{
    // Null without a document or its typeset information, so every caller tests it. The table
    // belongs to the document, and changes through this pointer act on it directly.
    return m_record.doc && m_record.doc->GetTypesetInfo() ? &m_record.doc->GetTypesetInfo()->GetCaptions() : nullptr;
}

void TCCaptionSheet::done(int result)
{
    // The caption text is collected only here, since editing it runs no handler. Label and
    // position were already written while the sheet was open, so after a cancel the caller must go
    // by the result and not by the record.
    if (result == QDialog::Accepted) {
        m_insert->Take();
        if (m_record.numberingOpened)
            m_numbering->Take();
    }
    fw::ui::CFPropertySheet::done(result);
}

void RegisterCaptionSheet()
{
    fw::ui::RegisterDialog<TCCaptionSheetDlg>(TCCaptionSheetDlg::kTemplateId, [](TCCaptionSheetDlg& r) {
        TCCaptionSheet sheet(r);
        return sheet.DoModal();
    });
    fw::ui::RegisterDialog<TCCaptionLabelDlg>(TCCaptionLabelDlg::kTemplateId, [](TCCaptionLabelDlg& r) {
        QDialog d;
        d.setObjectName(QString::number(TCCaptionLabelDlg::kTemplateId));
        d.setWindowTitle(Text(kIdsLabelTitle));
        auto* layout = new QVBoxLayout(&d);
        auto* edit = Named(new QLineEdit(r.name, &d), 10011);
        edit->setMaxLength(20);
        auto* name = new QLabel(Text(kIdsLabelName), &d);
        name->setBuddy(edit);
        layout->addWidget(name);
        layout->addWidget(edit);
        auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        QObject::connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        layout->addWidget(box);
        // Cancelling leaves r.name as it was. An empty name is still returned with OK, and
        // NewLabel ignores it.
        if (d.exec() != QDialog::Accepted)
            return int(fw::IDCANCEL);
        r.name = edit->text();
        return int(fw::IDOK);
    });
}
