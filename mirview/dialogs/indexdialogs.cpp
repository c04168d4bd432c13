/*
 * Builds the index entry, index and table of contents windows and draws their live samples.
 * RegisterIndexDialogs ties each window to its template number; the runner hands over a record,
 * the window edits it, and Exec turns the outcome into IDOK or IDCANCEL. The samples are drawn by
 * callbacks that read the controls at paint time, so a changed choice needs no more than a
 * repaint. The index and contents windows write some choices to the record while still open and
 * Cancel does not take them back, so a record counts only after IDOK.
 */
#include "dialogs/indexdialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/muldiv.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/style.h"

namespace {

// String resource numbers. The two ending in First begin runs that are counted through by adding
// an index: eleven leaders from 21923 to 21933 and six sample rows from 21638 to 21643. Those runs
// must stay unbroken and in order.
enum : unsigned {
    kIdsLeaderFirst = 21923,
    kIdsIndexRowFirst = 21638,
    kIdsIndexSampleStyle = 21618,
    kIdsSampleFace = 22108,
    kIdsOutlineStem = 21025,
    kIdsCaptionsTab = 21026,
    kIdsCaptionContentsStyle = 21027,
    kIdsContentsStyle = 21028,
    kIdsContentsFace = 21029,
    kIdsOutlineNote = 21030,
    kIdsCaptionNote = 21031,
    kIdsEntryTitle = 22410,
    kIdsMain = 22411,
    kIdsSub = 22412,
    kIdsCross = 22413,
    kIdsEntries = 22414,
    kIdsIndexTitle = 22416,
    kIdsIndexTab = 22417,
    kIdsGroups = 22418,
    kIdsLeader = 22419,
    kIdsTocTitle = 22420,
    kIdsShowPages = 22421,
    kIdsTocTab = 22422,
    kIdsLevels = 22423,
    kIdsKind = 22424,
    kIdsRange = 22441,
};

QString Text(unsigned id) { return fw::LoadResourceString(id); }

// Gives a control its number as object name, by which scripted tests find it, and returns it with
// its own type so that creating and naming fit in one expression.
template <class W>
W* Named(W* w, int id)
{
    w->setObjectName(QString::number(id));
    return w;
}

// The position in the list is the leader number that goes to LeaderSample and into the record, so
// the entries must keep the order of the strings. Entry 1 is chosen before a caller connects
// anything, so no handler runs for it.
QComboBox* LeaderCombo(QWidget* parent)
{
    auto* combo = Named(new QComboBox(parent), 100);
    for (unsigned id = kIdsLeaderFirst; id < kIdsLeaderFirst + 11; ++id)
        combo->addItem(Text(id));
    combo->setCurrentIndex(1);
    return combo;
}

// Names OK "1" and Cancel "2" and returns OK, so that a window can grey it. Both slots end in the
// virtual QDialog::done, which is where the contents window steps in to check its input.
QPushButton* AddButtons(QDialog* d, QVBoxLayout* layout)
{
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, d);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    layout->addWidget(box);
    return box->button(QDialogButtonBox::Ok);
}

// Closing the window or pressing Esc counts as rejected and so gives IDCANCEL.
int Exec(QDialog& d) { return d.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL); }

// The metrics a sample takes from a style of the document: size in points, indent and spacing in
// points, and the face (the given fallback when the style has none).
struct SampleStyle {
    // Ten points is what a sample uses when the document or the style cannot be found.
    int size = 10;
    int indent = 0;
    int spacing = 0;
    QString face;
};

// A null document, a document without styles and an unknown name all give the default metrics with
// the fallback face, so a sample can be drawn in each of these cases.
SampleStyle StyleMetrics(CZelDoc* doc, const QString& name, const QString& fallbackFace)
{
    SampleStyle s;
    s.face = fallbackFace;
    const TCStyleAtt* st = doc && doc->GetStyleAttArray() ? doc->GetStyleAttArray()->FindByName(name) : nullptr;
    if (!st)
        return s;
    // The style keeps its sizes in twentieths of a point: 200 gives 10. The lower bound keeps a
    // style without a size from giving 0.
    s.size = std::max(1, fw::MulDiv(st->m_textAtt.GetHangulSize(), 1, 20));
    s.indent = fw::MulDiv(st->m_para.att.GetLeftIndent(), 1, 20);
    // A style that names no face keeps the fallback set above.
    if (!st->m_hangulFace.isEmpty())
        s.face = st->m_hangulFace;
    return s;
}

// The fill comes before the frame, which it would otherwise cover. Background mode 1 is GDI's
// transparent mode, so text does not paint a box behind itself.
void BeginSample(fw::DC& dc, const QRect& r)
{
    dc.FillRect(r, fw::LogBrush::Solid(0xFFFFFF));
    dc.FrameRect(r, fw::LogBrush::Solid(0x000000));
    dc.SetBkMode(1);
    dc.SetTextColor(0x000000);
}

// One row of a sample: the text, then with a number either a leader run up to the number flush
// right (tab) or a space and the number.
int DrawRow(fw::DC& dc, const QRect& r, int y, const SampleStyle& st, const QString& text, int number, bool tab,
            int leader)
{
    fw::LogFont lf;
    lf.faceName = st.face;
    // Points become pixels at 96 dpi, so 10 points give 13. Negative means the height of the
    // characters without the extra line space, as in GDI; 8 is the least, to keep very small
    // styles legible.
    lf.height = -std::max(8, st.size * 4 / 3);
    dc.SelectFont(lf);
    const int x = r.left() + 4 + st.indent;
    QString line = text;
    // A number of 0 means that the row has none; then neither the tab nor the leader has any
    // effect.
    if (number > 0 && !tab)
        line += QLatin1Char(' ') + QString::number(number);
    dc.TextOut(x, y, line);
    if (number > 0 && tab) {
        const QString num = QString::number(number);
        // The number is measured first because it is set flush right and the leader run has to end
        // before it.
        const int numberWidth = dc.GetTextExtentPoint32(num).width();
        const int right = r.right() - 4;
        const int from = x + dc.GetTextExtentPoint32(text + QLatin1Char(' ')).width();
        // Twenty repeats are meant to overfill the gap; the clip rectangle cuts off the rest.
        QString leaders = LeaderSample(leader).repeated(20);
        // The gap ends 2 pixels before the number. With right at 215, a number 7 wide and a start
        // at 100 the clip is 106 wide. When the text already reaches the number the width becomes
        // 0 and no leader shows.
        QRect clip(from, y, std::max(0, right - numberWidth - from - 2), dc.GetTextExtentPoint32(num).height());
        dc.ExtTextOut(from, y, fw::ETO_CLIPPED, &clip, leaders, {});
        dc.TextOut(right - numberWidth, y, num);
    }
    // The result is the top of the next row. A fixed string gives the height, so it depends on the
    // font and not on the row's text.
    return y + dc.GetTextExtentPoint32(QStringLiteral("Ag")).height() + st.spacing;
}

} // namespace

TCSampleControl::TCSampleControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("11410"));
    setMinimumSize(220, 150);
    // The paint event covers the widget with its own image, so Qt need not erase the background
    // first, which avoids flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Draws into an image and then copies it to the widget in one go. A new QImage has undefined
// contents, so the draw callback has to fill its rectangle before anything else, as BeginSample
// does.
void TCSampleControl::paintEvent(QPaintEvent*)
{
    QImage image(size(), QImage::Format_RGB32);
    {
        // The inner block ends the drawing on the image before the image is painted onto the
        // widget.
        fw::PainterDC dc(&image);
        if (draw)
            draw(dc, QRect(QPoint(0, 0), size() - QSize(1, 1)));
    }
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

// Six fixed rows in one style. Rows 0 and 2 appear only with groups; when they are skipped y stays
// put, so the others close up. Rows 1 and 3 carry the page numbers 1 and 3, the rest none.
void DrawIndexSample(fw::DC& dc, const QRect& r, CZelDoc* doc, bool tab, int leader, bool groups)
{
    BeginSample(dc, r);
    const SampleStyle st = StyleMetrics(doc, Text(kIdsIndexSampleStyle), Text(kIdsSampleFace));
    int y = r.top() + 4;
    for (int row = 0; row < 6; ++row) {
        if ((row == 0 || row == 2) && !groups)
            continue;
        QString text = Text(kIdsIndexRowFirst + unsigned(row));
        // The last row is set in by four blanks in the text itself, as all rows share the style's
        // one indent.
        if (row == 5)
            text = QStringLiteral("    ") + text;
        y = DrawRow(dc, r, y, st, text, row == 1 ? 1 : row == 3 ? 3 : 0, tab, leader);
    }
}

// Mode 0 draws one row for each outline level and ignores kind; any other mode draws five numbered
// captions and ignores levels. The sample pages are odd numbers, 2 * 3 - 1 = 5 for the third row.
// With pages off the number is 0, which DrawRow takes as none.
void DrawContentsSample(fw::DC& dc, const QRect& r, CZelDoc* doc, int mode, int levels, const QString& kind,
                        bool pages, bool tab, int leader)
{
    BeginSample(dc, r);
    int y = r.top() + 4;
    if (mode == 0) {
        // An empty or half-typed level arrives here as 0 or out of range; the sample then shows
        // just its frame.
        if (levels < 1 || levels > 9)
            return;
        for (int level = 1; level <= levels; ++level) {
            // The level is appended to the style name, so each level is drawn with the size,
            // indent and face of its own contents style.
            const SampleStyle st =
                StyleMetrics(doc, Text(kIdsContentsStyle) + QString::number(level), Text(kIdsContentsFace));
            y = DrawRow(dc, r, y, st, Text(kIdsOutlineStem) + QString::number(level), pages ? 2 * level - 1 : 0, tab,
                        leader);
        }
        return;
    }
    const SampleStyle st = StyleMetrics(doc, Text(kIdsCaptionContentsStyle), Text(kIdsContentsFace));
    for (int row = 1; row <= 5; ++row)
        y = DrawRow(dc, r, y, st, kind + QLatin1Char(' ') + QString::number(row), pages ? 2 * row - 1 : 0, tab, leader);
}

// ---- index entry ----

CIndexEntryWindow::CIndexEntryWindow(TCIndexEntryDlg& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(TCIndexEntryDlg::kTemplateId));
    setWindowTitle(Text(kIdsEntryTitle));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    m_main = Named(new QLineEdit(record.main, this), 10011);
    m_sub = Named(new QLineEdit(record.sub, this), 10012);
    m_cross = Named(new QLineEdit(record.cross, this), 10013);
    form->addRow(Text(kIdsMain), m_main);
    form->addRow(Text(kIdsSub), m_sub);
    form->addRow(Text(kIdsCross), m_cross);
    layout->addLayout(form);
    m_preview = Named(new QLabel(this), 201);
    m_preview->setMinimumHeight(60);
    layout->addWidget(m_preview);
    auto* list = Named(new QPushButton(Text(kIdsEntries), this), 10001);
    layout->addWidget(list);
    connect(list, &QPushButton::clicked, this, [this] {
        // The entry list of the page setup's subsystem, run for the field array and the view.
        TCIndexEntryDlg r = m_record;
        // The list gets a copy, so what it does to r does not reach this window's record. The copy
        // holds the record's texts, not those typed since, because the lines are written back only
        // on OK.
        fw::ui::RunDialog(TCIndexEntryDlg::kListTemplateId, r);
    });
    // Connected after the lines got their first texts, so the preview is filled once by the
    // Refresh call at the end.
    for (QLineEdit* e : {m_main, m_sub, m_cross})
        connect(e, &QLineEdit::textChanged, this, [this] { Refresh(); });
    AddButtons(this, layout);
    // Only OK raises accepted, so Cancel leaves the record as it came.
    connect(this, &QDialog::accepted, this, [this] {
        m_record.main = m_main->text();
        m_record.sub = m_sub->text();
        m_record.cross = m_cross->text();
    });
    Refresh();
}

// Works from the lines as they stand, not from the record, which is still the old one while the
// window is open.
void CIndexEntryWindow::Refresh()
{
    m_preview->setText(TCIndexEntryDlg::Preview(m_main->text(), m_sub->text(), m_cross->text()));
}

// ---- index ----

CIndexWindow::CIndexWindow(TCIndexDlg& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(TCIndexDlg::kTemplateId));
    setWindowTitle(Text(kIdsIndexTitle));
    auto* layout = new QVBoxLayout(this);
    m_tab = Named(new QCheckBox(Text(kIdsIndexTab), this), 10071);
    m_group = Named(new QCheckBox(Text(kIdsGroups), this), 10072);
    m_leader = LeaderCombo(this);
    // The window opens with fixed choices and not with those of the record; the Read at the end of
    // the constructor then overwrites the record's tab, group and leader with them.
    m_tab->setChecked(false);
    m_group->setChecked(true);
    // Leaders fill the space before a tabbed number, so the list stays grey until the tab box is
    // ticked.
    m_leader->setEnabled(false);
    layout->addWidget(m_tab);
    layout->addWidget(m_group);
    auto* row = new QHBoxLayout;
    auto* leaderLabel = new QLabel(Text(kIdsLeader), this);
    leaderLabel->setBuddy(m_leader);
    row->addWidget(leaderLabel);
    row->addWidget(m_leader, 1);
    layout->addLayout(row);
    m_sample = new TCSampleControl(this);
    // The controls are asked at each repaint. The document may be null; the sample then falls back
    // to the default metrics.
    m_sample->draw = [this](fw::DC& dc, const QRect& r) {
        DrawIndexSample(dc, r, m_record.doc, m_tab->isChecked(), m_leader->currentIndex(), m_group->isChecked());
    };
    layout->addWidget(m_sample, 1);
    connect(m_tab, &QCheckBox::toggled, this, [this] {
        // Read has to come first, because the next line takes the tab choice from the record.
        Read();
        m_leader->setEnabled(m_record.tab != 0);
        m_sample->update();
    });
    // The group and leader choices only need a repaint here. They reach the record with the next
    // Read, at the latest on OK.
    connect(m_group, &QCheckBox::toggled, m_sample, qOverload<>(&QWidget::update));
    connect(m_leader, &QComboBox::currentIndexChanged, m_sample, qOverload<>(&QWidget::update));
    AddButtons(this, layout);
    connect(this, &QDialog::accepted, this, [this] { Read(); });
    Read();
}

void CIndexWindow::Read()
{
    m_record.tab = m_tab->isChecked() ? 1 : 0;
    m_record.group = m_group->isChecked() ? 1 : 0;
    m_record.leader = m_leader->currentIndex();
}

// ---- contents ----

CTocWindow::CTocWindow(TCTocDlg& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(TCTocDlg::kTemplateId));
    setWindowTitle(Text(kIdsTocTitle));
    auto* layout = new QVBoxLayout(this);
    m_tabs = Named(new QTabBar(this), 1000);
    // The same string stands before the level number in the sample; as a tab title it loses the
    // blanks at its ends.
    m_tabs->addTab(Text(kIdsOutlineStem).trimmed());
    m_tabs->addTab(Text(kIdsCaptionsTab));
    layout->addWidget(m_tabs);
    m_note = Named(new QLabel(this), 201);
    layout->addWidget(m_note);
    auto* row = new QHBoxLayout;
    // The line holds the value that is checked, drawn and stored. The spin box only writes into
    // it.
    m_levels = Named(new QLineEdit(this), 10011);
    m_spin = Named(new QSpinBox(this), 1003);
    // The same limits stand in Validate and in DrawContentsSample and must change together.
    m_spin->setRange(1, 9);
    m_spin->setDisplayIntegerBase(10);
    m_spin->setValue(3);
    // The spin box is not connected yet, so the line needs its starting value set separately.
    m_levels->setText(QStringLiteral("3"));
    m_kind = Named(new QComboBox(this), 101);
    m_kind->addItems(record.captionKinds);
    // Without caption kinds nothing is chosen, and SwitchMode greys OK on the captions tab.
    m_kind->setCurrentIndex(record.captionKinds.isEmpty() ? -1 : 0);
    m_levelsLabel = new QLabel(Text(kIdsLevels), this);
    m_levelsLabel->setBuddy(m_levels);
    m_spin->setAccessibleName(Text(kIdsLevels));
    m_kindLabel = new QLabel(Text(kIdsKind), this);
    m_kindLabel->setBuddy(m_kind);
    row->addWidget(m_levelsLabel);
    row->addWidget(m_levels);
    row->addWidget(m_spin);
    row->addWidget(m_kindLabel);
    row->addWidget(m_kind, 1);
    layout->addLayout(row);
    m_pages = Named(new QCheckBox(Text(kIdsShowPages), this), 10071);
    m_tab = Named(new QCheckBox(Text(kIdsTocTab), this), 10072);
    m_pages->setChecked(true);
    m_tab->setChecked(true);
    layout->addWidget(m_pages);
    layout->addWidget(m_tab);
    m_leader = LeaderCombo(this);
    auto* leaderRow = new QHBoxLayout;
    auto* leaderLabel = new QLabel(Text(kIdsLeader), this);
    leaderLabel->setBuddy(m_leader);
    leaderRow->addWidget(leaderLabel);
    leaderRow->addWidget(m_leader, 1);
    layout->addLayout(leaderRow);
    m_sample = new TCSampleControl(this);
    m_sample->draw = [this](fw::DC& dc, const QRect& r) {
        DrawContentsSample(dc, r, m_record.doc, m_tabs->currentIndex(), m_levels->text().toInt(), m_kind->currentText(),
                           m_pages->isChecked(), m_tab->isChecked(), m_leader->currentIndex());
    };
    layout->addWidget(m_sample, 1);
    m_ok = AddButtons(this, layout);

    // Setting the text raises textChanged, which repaints the sample, so the spin box needs no
    // repaint of its own.
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) { m_levels->setText(QString::number(v)); });
    connect(m_levels, &QLineEdit::textChanged, this, [this] { m_sample->update(); });
    connect(m_pages, &QCheckBox::toggled, this, [this] {
        Read();
        UpdateEnables();
        m_sample->update();
    });
    connect(m_tab, &QCheckBox::toggled, this, [this] {
        Read();
        UpdateEnables();
        m_sample->update();
    });
    connect(m_leader, &QComboBox::currentIndexChanged, m_sample, qOverload<>(&QWidget::update));
    connect(m_kind, &QComboBox::currentIndexChanged, m_sample, qOverload<>(&QWidget::update));
    // Any mode but 1 opens the outline tab. The tab is set before its signal is connected;
    // SwitchMode is then called once by hand, so it runs even when the tab did not change.
    m_tabs->setCurrentIndex(record.openMode == 1 ? 1 : 0);
    connect(m_tabs, &QTabBar::currentChanged, this, [this] { SwitchMode(); });
    UpdateEnables();
    SwitchMode();
}

// A tab needs a page number and a leader needs the tab. Greying leaves the tick in place, so the
// tab choice returns when the pages are turned on again.
void CTocWindow::UpdateEnables()
{
    m_tab->setEnabled(m_pages->isChecked());
    m_leader->setEnabled(m_pages->isChecked() && m_tab->isChecked());
}

// Swaps the controls of the two tabs and decides whether OK may be pressed. A lockedMode of 1 bars
// the outline tab and 0 the captions tab; another value bars neither. A barred tab can still be
// looked at.
void CTocWindow::SwitchMode()
{
    m_record.openMode = m_tabs->currentIndex();
    const bool outline = m_record.openMode == 0;
    m_note->setText(Text(outline ? kIdsOutlineNote : kIdsCaptionNote));
    m_kind->setVisible(!outline);
    m_kindLabel->setVisible(!outline);
    m_levels->setVisible(outline);
    m_levelsLabel->setVisible(outline);
    m_spin->setVisible(outline);
    if (outline) {
        m_ok->setEnabled(true);
        // The captions tab may have greyed the note for want of kinds, so it is enabled again
        // here.
        m_note->setEnabled(true);
        const bool locked = m_record.lockedMode == 1;
        m_levels->setEnabled(!locked);
        m_spin->setEnabled(!locked);
        m_ok->setEnabled(!locked);
    } else {
        const bool any = m_kind->count() > 0;
        m_kind->setEnabled(any);
        m_ok->setEnabled(any);
        m_note->setEnabled(any);
        // Comes after the check for kinds, so that the lock wins even when there are kinds to
        // choose from.
        if (m_record.lockedMode == 0) {
            m_kind->setEnabled(false);
            m_ok->setEnabled(false);
        }
    }
    m_sample->update();
}

// Copies all choices whichever tab is open. captionKind is -1 without kinds, and levels is 0 when
// the line holds no number; Validate checks the level only on the outline tab.
void CTocWindow::Read()
{
    m_record.pageNumbers = m_pages->isChecked() ? 1 : 0;
    m_record.tab = m_tab->isChecked() ? 1 : 0;
    m_record.leader = m_leader->currentIndex();
    m_record.captionKind = m_kind->currentIndex();
    m_record.levels = m_levels->text().toInt();
}

// An empty line, letters, 0 and 12 are all refused on the outline tab. The captions tab passes
// whatever the level line holds, since it is hidden there and not used.
bool CTocWindow::Validate()
{
    bool ok = false;
    const int levels = m_levels->text().trimmed().toInt(&ok);
    if (m_tabs->currentIndex() == 0 && (!ok || levels < 1 || levels > 9)) {
        const int range[] = {1, 9};
        AppMessageBox(fw::FormatWithArguments(Text(kIdsRange), range), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        // Puts the cursor back into the line that has to be corrected.
        m_levels->setFocus();
        return false;
    }
    return true;
}

// OK and Cancel both pass through here. Returning without calling the base class keeps the window
// open after a refused level; Cancel goes straight through without a check.
void CTocWindow::done(int result)
{
    if (result == QDialog::Accepted) {
        m_record.openMode = m_tabs->currentIndex();
        if (!Validate())
            return;
        Read();
    }
    QDialog::done(result);
}

// Has to run before any of these templates is asked for. Each run builds a new window on the
// caller's record, and the window is gone when the handler returns. The entry list's template is
// not registered here.
void RegisterIndexDialogs()
{
    fw::ui::RegisterDialog<TCIndexEntryDlg>(TCIndexEntryDlg::kTemplateId, [](TCIndexEntryDlg& r) {
        CIndexEntryWindow w(r);
        return Exec(w);
    });
    fw::ui::RegisterDialog<TCIndexDlg>(TCIndexDlg::kTemplateId, [](TCIndexDlg& r) {
        CIndexWindow w(r);
        return Exec(w);
    });
    fw::ui::RegisterDialog<TCTocDlg>(TCTocDlg::kTemplateId, [](TCTocDlg& r) {
        CTocWindow w(r);
        return Exec(w);
    });
}
