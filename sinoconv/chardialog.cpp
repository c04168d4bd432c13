/*
 * Shows the Hanja candidates for one syllable in a grid and lets the user pick one by mouse or
 * keyboard. PrepareCandidates fills and ranks the list and is meant to be called before the dialog
 * is shown; the GetChosen functions read the result afterwards. Grid and preview keep no selection
 * of their own but paint from the dialog's, which clicks and keys change through Select. Accepting
 * marks the selection as chosen, and cancelling drops it, so the result is valid only after an
 * accept.
 */
#include "sinoconv/chardialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "framework/gdi/dc.h"
#include "framework/prompt.h"
#include "sinoconv/hanjafonts.h"
#include "sinoconv/lookup.h"
#include "sinoconv/module.h"
#include "sinoconv/wordparts.h"

namespace sino {

namespace {

constexpr int kCell = 34;
constexpr uint32_t kBlack = fw::RGB(0, 0, 0), kWhite = fw::RGB(255, 255, 255), kBlue = fw::RGB(0, 0, 255),
                   kYellow = fw::RGB(255, 255, 0);

// The two 1-pixel lines of a sunken frame.
void SunkenFrame(fw::DC& dc, const QRect& r, const QPalette& palette)
{
    // One path from the bottom left corner: up and across the top in the dark colour, then down
    // and back along the bottom in the light one. Each LineTo starts where the last ended, so the
    // order of the calls matters.
    dc.SelectPen(fw::LogPen::Solid(fw::FromQColor(palette.color(QPalette::Dark))));
    dc.MoveTo(r.left(), r.bottom());
    dc.LineTo(r.left(), r.top());
    dc.LineTo(r.right(), r.top());
    dc.SelectPen(fw::LogPen::Solid(fw::FromQColor(palette.color(QPalette::Light))));
    dc.LineTo(r.right(), r.bottom());
    dc.LineTo(r.left(), r.bottom());
}

} // namespace

// The grid of candidates.
class HanjaGrid : public QWidget {
public:
    // The dialog is also the Qt parent and deletes the grid, so the stored pointer stays valid as
    // long as the grid lives.
    HanjaGrid(HanjaCharDialog* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QString::number(HanjaCharDialog::kGrid));
        setFixedSize(HanjaCharDialog::kColumns * kCell, HanjaCharDialog::kRows * kCell);
        setFocusPolicy(Qt::StrongFocus);
    }
    int CellWidth() const { return (width() + 1) / HanjaCharDialog::kColumns; }
    int CellHeight() const { return (height() + 1) / HanjaCharDialog::kRows; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        fw::PainterDC dc(&painter, this);
        const int w = CellWidth(), h = CellHeight();
        dc.SetBkMode(fw::TRANSPARENT);
        // Text is drawn from the current position, so the MoveTo before each DrawHanja places it.
        dc.SetTextAlign(fw::TA_UPDATECP);
        for (int i = 0; i < HanjaCharDialog::kCapacity; ++i) {
            const QRect cell((i % HanjaCharDialog::kColumns) * w, (i / HanjaCharDialog::kColumns) * h, w, h);
            // Pulled in by one pixel so that the right and bottom lines fall inside the cell.
            // Cells without a candidate get their frame too.
            SunkenFrame(dc, cell.adjusted(0, 0, -1, -1), palette());
            if (i >= m_dialog->CandidateCount())
                continue;
            const bool selected = i == m_dialog->Selected();
            // The highlight leaves two pixels on each side, which keeps the frame visible.
            if (selected)
                dc.FillRect(QRect(cell.left() + 2, cell.top() + 2, w - 4, h - 4),
                            fw::LogBrush::Solid(fw::FromQColor(palette().color(QPalette::Highlight))));
            dc.MoveTo(cell.left() + 3, cell.top() + 3);
            DrawHanja(m_dialog->Candidate(i), &dc, -20, selected ? kWhite : kBlack, selected ? kYellow : kBlue);
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Clicks on an empty cell give -1 and leave the selection as it is.
        const int index = m_dialog->CellAt(event->position().toPoint());
        if (index >= 0)
            m_dialog->Select(index);
    }
    void mouseDoubleClickEvent(QMouseEvent*) override
    {
        // Only after a cell was chosen by a click or a key.
        if (m_dialog->m_clicked && m_dialog->Selected() >= 0)
            m_dialog->accept();
    }

private:
    HanjaCharDialog* m_dialog;
};

// The selected Hanja, large.
class HanjaPreview : public QWidget {
public:
    HanjaPreview(HanjaCharDialog* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setObjectName(QString::number(HanjaCharDialog::kPreview));
        setFixedSize(96, 100);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        fw::PainterDC dc(&painter, this);
        SunkenFrame(dc, rect().adjusted(0, 0, -1, -1), palette());
        // Without a selection only the frame is drawn.
        if (m_dialog->Selected() < 0)
            return;
        dc.FillRect(rect().adjusted(1, 1, -1, -1), fw::LogBrush::Solid(fw::FromQColor(palette().color(QPalette::Button))));
        dc.SetBkMode(fw::TRANSPARENT);
        dc.SetTextAlign(fw::TA_UPDATECP);
        dc.MoveTo(4, 7);
        DrawHanja(m_dialog->Candidate(m_dialog->Selected()), &dc, -82, kBlack, kBlack);
    }

private:
    HanjaCharDialog* m_dialog;
};

HanjaCharDialog::HanjaCharDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplate));
    setWindowTitle(SatString(kTemplate));
    m_grid = new HanjaGrid(this);
    m_preview = new HanjaPreview(this);
    m_info = new QLabel(this);
    m_info->setObjectName(QString::number(kInfo));
    m_info->setMinimumWidth(200);
    QWidget* buttons = AddOkCancel(this);

    auto* side = new QVBoxLayout;
    side->addWidget(m_preview, 0, Qt::AlignHCenter);
    auto* legends = new QGridLayout;
    for (int id : {kLegend1, kLegend2, kLegend3, kLegend4}) {
        auto* legend = new QLabel(this);
        legend->setObjectName(QString::number(id));
        legend->setAlignment(Qt::AlignCenter);
        // The IDs must be consecutive: offsets 0 to 3 become the cells (0,0), (0,1), (1,0) and
        // (1,1).
        legends->addWidget(legend, (id - kLegend1) / 2, (id - kLegend1) % 2);
    }
    side->addLayout(legends);
    side->addStretch();
    side->addWidget(buttons);
    auto* top = new QHBoxLayout;
    top->addWidget(m_grid);
    top->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_info);
    // Keys go to the focused grid first; the filter lets the dialog handle them.
    m_grid->installEventFilter(this);
    // Comes last because it finds the legend labels by the object names given above.
    SetupLegends();
}

void HanjaCharDialog::SetupLegends()
{
    const unsigned short language = TheModule().language;
    fw::LogFont font;
    font.height = language == 1033 ? -16 : -18;
    font.weight = fw::FW_BOLD;
    font.faceName = language == 2052 ? QStringLiteral("SimSun") : language == 1041 ? QStringLiteral("MS UI Gothic") : SatString(5);
    const QFont qfont = fw::QFontFromLogFont(font);
    QStringList texts{SatString(6), SatString(7)};
    QStringList areas;
    if (language == 1033) {
        // Each legend split at its first space over two areas.
        for (const QString& text : texts) {
            const qsizetype space = text.indexOf(u' ');
            // "Basic Hanja" would fill two areas with "Basic" and "Hanja"; a text without a space
            // leaves its second area empty.
            areas << (space < 0 ? text : text.left(space)) << (space < 0 ? QString() : text.mid(space + 1));
        }
    } else {
        areas << texts[0] << texts[1] << QString() << QString();
    }
    // The second legend turns grey when the extended Hanja are not available.
    const QString extendedColour = ExtendedHanjaAvailable() ? QStringLiteral("blue") : QStringLiteral("rgb(128,128,128)");
    for (int i = 0; i < 4; ++i) {
        auto* legend = findChild<QLabel*>(QString::number(kLegend1 + i));
        legend->setFont(qfont);
        legend->setText(areas[i]);
        // After the split the second text has areas 2 and 3; otherwise it has only area 1.
        const bool second = language == 1033 ? i >= 2 : i == 1;
        legend->setStyleSheet(QStringLiteral("color: %1").arg(second ? extendedColour : QStringLiteral("black")));
    }
}

bool HanjaCharDialog::PrepareCandidates(const QString& syllable)
{
    // Only the first unit counts, however long the text is.
    m_syllable = syllable.left(1);
    m_candidates.clear();
    m_frequencies.clear();
    if (m_syllable.isEmpty())
        return false;
    CollectSyllableCandidates(m_syllable[0].unicode(), m_candidates, kCapacity, TheModule().counts);
    // One frequency for each candidate at the same index, as the ranking takes both lists
    // together.
    for (const HanjaCode& c : m_candidates)
        m_frequencies.push_back(CandidateFrequency(c));
    RankCandidates(m_candidates, m_frequencies);
    // The top-ranked candidate is selected at once, so OK works without a click.
    m_selected = m_candidates.empty() ? -1 : 0;
    m_chosen = false;
    // A double click is ignored until Select has run, even though a candidate is already selected.
    m_clicked = false;
    UpdateInfo();
    return !m_candidates.empty();
}

int HanjaCharDialog::CellAt(const QPoint& p) const
{
    auto* grid = static_cast<const HanjaGrid*>(m_grid);
    const int w = grid->CellWidth(), h = grid->CellHeight();
    if (p.x() < 0 || p.y() < 0 || p.x() > kColumns * w - 1 || p.y() > kRows * h)
        return -1;
    // The test above lets y equal kRows * h, one past the last row, so the row is limited to kRows
    // - 1.
    const int column = p.x() / w, row = std::min(p.y() / h, kRows - 1);
    const int index = column + kColumns * row;
    // Cells after the last candidate count as no cell.
    return index < CandidateCount() ? index : -1;
}

// The way clicks and keys change the selection: it refreshes grid, preview and info line together.
// An index out of range changes nothing and gives false.
bool HanjaCharDialog::Select(int index)
{
    if (index < 0 || index >= CandidateCount())
        return false;
    m_selected = index;
    m_clicked = true;
    m_grid->update();
    m_preview->update();
    UpdateInfo();
    return true;
}

void HanjaCharDialog::UpdateInfo()
{
    QString info;
    HanjaCharTable* chars = TheModule().chars.get();
    if (m_selected >= 0 && chars && chars->IsOpen()) {
        const HanjaCode& code = m_candidates[size_t(m_selected)];
        // Only characters outside the extended range are looked up; for the others the line stays
        // empty, as it does without an open table.
        if (!code.IsExtendedRow() && code.Value() < kFirstExtendedValue) {
            const QString hanja(QChar(code.Character()));
            chars->SelectTag("T_Hanja");
            // The record found must hold this very character, or its meaning would be shown for
            // another one.
            if (chars->Seek(hanja, false) && chars->hanja == hanja)
                info = chars->meaning + u' ' + chars->reading;
        }
    }
    m_info->setText(info);
}

bool HanjaCharDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The grid has the focus; its arrow and page keys move the selection.
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        keyPressEvent(static_cast<QKeyEvent*>(event));
        // Keys that QDialog left unaccepted are passed on to the grid.
        return event->isAccepted();
    }
    return QDialog::eventFilter(watched, event);
}

void HanjaCharDialog::keyPressEvent(QKeyEvent* event)
{
    const int n = CandidateCount(), s = m_selected;
    const int column = s >= 0 ? s % kColumns : 0;
    // The last index of a column below n.
    const auto lastInColumn = [n](int c) {
        // Steps down by whole rows while a candidate exists there. With 10 columns and 23
        // candidates, column 2 ends at 22 and column 4 at 14.
        int last = c;
        while (last + kColumns < n)
            last += kColumns;
        return last;
    };
    int target = s;
    switch (event->key()) {
    case Qt::Key_PageUp: target = column; break;
    case Qt::Key_PageDown: target = lastInColumn(column); break;
    case Qt::Key_Home: target = s - column; break;
    // The last row may be short, so the end of the row is limited to the last candidate.
    case Qt::Key_End: target = std::min(s - column + kColumns - 1, n - 1); break;
    // Left and Right run through the rows and wrap around between the first and the last
    // candidate.
    case Qt::Key_Left: target = s - 1 < 0 ? n - 1 : s - 1; break;
    case Qt::Key_Right: target = s + 1 >= n ? 0 : s + 1; break;
    // Up from the first row goes to the lowest candidate of the same column, and Down from the
    // lowest returns to the top.
    case Qt::Key_Up: target = s - kColumns < 0 ? lastInColumn(column) : s - kColumns; break;
    case Qt::Key_Down: target = s + kColumns < n || s < 0 ? s + kColumns : column; break;
    default:
        QDialog::keyPressEvent(event);
        return;
    }
    // All eight keys are taken, even when nothing moves.
    event->accept();
    // Also covers an empty list, where no target lies below n.
    if (target >= 0 && target < n)
        Select(target);
}

void HanjaCharDialog::accept()
{
    if (m_selected >= 0) {
        m_chosen = true;
        const HanjaCode& code = m_candidates[size_t(m_selected)];
        // Only values below the extended range are passed to RaiseCharacter, together with the
        // syllable they were chosen for.
        if (code.Value() < kFirstExtendedValue)
            RaiseCharacter(m_syllable, QString(QChar(code.Character())));
    }
    QDialog::accept();
}

void HanjaCharDialog::reject()
{
    // Dropping the selection makes GetChosenKind answer -1 after a cancel.
    m_selected = -1;
    m_chosen = false;
    QDialog::reject();
}

bool HanjaCharDialog::GetChosen(uint16_t* code, bool extendedFlag) const
{
    return GetChosenKind(code, extendedFlag) >= 0;
}

// Returns what ToExternal gives for the chosen candidate, or -1, with code untouched, when nothing
// was accepted.
int HanjaCharDialog::GetChosenKind(uint16_t* code, bool extendedFlag) const
{
    if (!m_chosen || m_selected < 0)
        return -1;
    return m_candidates[size_t(m_selected)].ToExternal(extendedFlag, code);
}

} // namespace sino
