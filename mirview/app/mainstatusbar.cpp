/*
 * Builds the main window's status bar as a row of panes chosen by a layout number and the option
 * bytes, and keeps their texts. A layout change throws the old labels away, makes new ones and
 * then shares the free width among the separators; the active view's update handlers supply the
 * document texts afterwards. Progress is a layout too, with a bar laid over its second pane. Three
 * more panes live outside that row for the whole life of the bar and appear while a position, size
 * or angle is being reported. Pane indexes hold only until the next layout change, which also
 * forgets the remembered page and table.
 */
#include "app/mainstatusbar.h"

#include <algorithm>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>

#include "app/appenv.h"
#include "app/appservices.h"
#include "app/hovertip.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "editing/zelop.h"
#include "framework/strings.h"
#include "satloader.h"
#include "tableedit/tablemanager.h"
#include "view/zelview.h"

namespace {

// Option bytes (file offsets) that choose the panes.
constexpr size_t kPagePaneOption = 644;
constexpr size_t kMessagePaneOption = 645;
constexpr size_t kZoomPaneOption = 647;
// A mask and not a switch: a set bit hides the figure of that number.
constexpr size_t kStatsMaskOption = 655;
constexpr int kPageFormat = 9506;
// Labels of the statistics in the order of mask bits 1 to 6, so bit n finds its label at n - 1.
constexpr int kStatsLabels[6] = {22188, 22189, 22190, 22191, 22192, 22193};
constexpr int kPositionFormat = 9508;
constexpr int kAngleFormat = 9509;
constexpr int kSizeFormat = 22640;

// Page units (twips) as millimetres with one decimal.
QString Millimetres(int twips) { return QString::number(double(twips) * 25.4 / 1440.0, 'f', 1); }

// The format's "%s" places filled in order.
QString FillPlaces(QString format, std::initializer_list<QString> values)
{
    for (const QString& v : values) {
        const qsizetype at = format.indexOf(QLatin1String("%s"));
        // Values beyond the last place are ignored, and places beyond the last value stay in the
        // text. As the search starts from the front each time, a value must not contain "%s"
        // itself.
        if (at < 0)
            break;
        format.replace(at, 2, v);
    }
    return format;
}

// Without an options object every option counts as off.
bool Option(size_t offset)
{
    const TCAppEnv* env = GetAppEnv();
    return env && env->GetOptionU8(offset) != 0;
}

// Zero means no width of its own: separators get theirs from SpreadFreeWidth, and a progress text
// is measured in SetLayout.
int FixedWidth(int id)
{
    switch (id) {
    case CMainStatusBar::kPagePane: return 130;
    case CMainStatusBar::kZoomPane: return 30;
    case CMainStatusBar::kTablePane: return 450;
    default: return 0;
    }
}

// The width of a fixed pane: its own width, or what its widest text needs in the bar's font (the
// widths were made for a smaller screen font; a cut text helps nobody).
int PaneWidthFor(int id, const QLabel& label)
{
    const int fixed = FixedWidth(id);
    QString widest;
    if (id == CMainStatusBar::kZoomPane) {
        widest = QStringLiteral("400%");
    } else if (id == CMainStatusBar::kPagePane) {
        QString format = fw::LoadResourceString(kPageFormat);
        // The sample uses the mark "M" and four-digit numbers as the widest page text expected.
        format.replace(QLatin1String("%s"), QStringLiteral("M"));
        widest = FormatWithArguments(format, {9999, 9999, 9999});
    }
    // Reached by panes without a sample text, and by the page pane when its format string could
    // not be loaded.
    if (widest.isEmpty())
        return fixed;
    // The frame and the contents margins take room on both sides of the text, and 8 more keep it
    // off the edges.
    const int margins = 2 * label.frameWidth() + label.contentsMargins().left() + label.contentsMargins().right() + 8;
    return std::max(fixed, label.fontMetrics().horizontalAdvance(widest) + margins);
}

} // namespace

// The three gesture labels belong to the bar and not to m_box, so a layout change does not delete
// them. The first SetLayout comes last because it needs the box with its row, and its width
// sharing looks at those labels.
CMainStatusBar::CMainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar59393"));
    setSizeGripEnabled(false);
    m_box = new QWidget(this);
    auto* row = new QHBoxLayout(m_box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The panes take what the bar has; they never hold the frame wider.
    m_box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    addWidget(m_box, 1);
    // Qt otherwise sends move events only while a button is held, and the hover tips are wanted
    // exactly when none is. The box and the pane labels need it as well, since they cover the bar.
    setMouseTracking(true);
    m_box->setMouseTracking(true);
    for (TrackPane* pane : {&m_position, &m_size, &m_angle}) {
        pane->label = new QLabel(this);
        pane->label->setFrameShape(QFrame::Panel);
        pane->label->setFrameShadow(QFrame::Sunken);
        addPermanentWidget(pane->label);
        pane->label->hide();
    }
    m_position.label->setObjectName(QStringLiteral("PositionPane"));
    m_size.label->setObjectName(QStringLiteral("SizePane"));
    m_angle.label->setObjectName(QStringLiteral("AnglePane"));
    SetLayout(0);
}

CMainStatusBar::~CMainStatusBar() = default;

// Must accompany every rebuild of the panes: the indexes would point at labels that are gone, and
// clearing m_pageShown makes the next SetPageInfo write its text even if the numbers are the same,
// as the new label is empty.
void CMainStatusBar::ResetState()
{
    m_iPagePane = m_iZoomPane = m_iTablePane = -1;
    m_nDisplayedPage = 1;
    m_nPage = 0;
    m_nPageCount = 1;
    m_bMarked = false;
    m_pageShown = false;
    m_pStatsDoc = nullptr;
    m_statsBlocks[0] = m_statsBlocks[1] = nullptr;
}

void CMainStatusBar::ClearPanes()
{
    // Deleting a label also takes it out of the row's layout.
    for (Pane& pane : m_panes)
        delete pane.label;
    m_panes.clear();
}

// Type 0 is the bar without a document, two more types are the document and table layouts, and any
// other number is taken as the string id of a progress text. A table layout with page on, zoom off
// and messages on gives 8502, 8513, 0.
bool CMainStatusBar::SetLayout(int type)
{
    ResetState();
    ClearPanes();
    std::vector<int> ids;
    const bool message = Option(kMessagePaneOption);
    if (type == 0) {
        ids = message ? std::vector<int>{kSeparator} : std::vector<int>{kSeparator, kSeparator};
    } else if (type == kDocumentLayout || type == kTableLayout) {
        if (Option(kPagePaneOption))
            ids.push_back(kPagePane);
        if (Option(kZoomPaneOption))
            ids.push_back(kZoomPane);
        if (type == kTableLayout)
            ids.push_back(kTablePane);
        if (message)
            ids.push_back(kSeparator);
        // Can only happen in the document layout, since a table layout has already added its own
        // pane.
        if (ids.empty())
            ids = {kSeparator, kSeparator};
    } else {
        ids = {type, kSeparator};
    }
    m_nLayout = type;
    auto* row = static_cast<QHBoxLayout*>(m_box->layout());
    for (size_t i = 0; i < ids.size(); ++i) {
        Pane pane;
        pane.id = ids[i];
        pane.label = new QLabel(m_box);
        pane.label->setFrameShape(QFrame::Panel);
        pane.label->setFrameShadow(QFrame::Sunken);
        pane.label->setMouseTracking(true);
        // Measured after the frame shape is set and with the box as parent, because both the frame
        // width and the font enter the result.
        pane.width = PaneWidthFor(pane.id, *pane.label);
        // A progress layout's first pane shows its string.
        if (pane.id != kSeparator && FixedWidth(pane.id) == 0) {
            // The text goes in before the size is asked for, as the hint depends on it.
            pane.label->setText(fw::LoadResourceString(unsigned(pane.id)));
            pane.width = pane.label->sizeHint().width();
        }
        row->addWidget(pane.label);
        if (pane.id == kPagePane)
            m_iPagePane = int(i);
        else if (pane.id == kZoomPane)
            m_iZoomPane = int(i);
        else if (pane.id == kTablePane)
            m_iTablePane = int(i);
        m_panes.push_back(pane);
    }
    row->addStretch(0);
    // Until this call the separators have width 0.
    SpreadFreeWidth();
    return true;
}

void CMainStatusBar::SpreadFreeWidth()
{
    if (m_panes.empty())
        return;
    // The total includes the separators at their present width, which is added back below, so
    // repeated calls give the same result.
    int total = 0, separators = 0, separatorWidth = 0;
    for (const Pane& pane : m_panes) {
        total += pane.width;
        if (pane.id == kSeparator) {
            ++separators;
            separatorWidth += pane.width;
        }
    }
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int inside = contentsRect().width();
    // A gesture's panes take their room from the separators.
    for (const TrackPane* pane : {&m_position, &m_size, &m_angle})
        if (pane->label && pane->label->isVisibleTo(this))
            inside -= pane->label->sizeHint().width() + 6;
    // With 1000 inside, scroll bars of 16, fixed panes of 130 and 30 and a separator now at 300,
    // this is 1000 - 32 - 460 - 18 + 300 = 790, the separator's new width. It may be negative on a
    // narrow bar.
    const int free = inside - scrollBar - scrollBar - total - 6 * int(m_panes.size()) + separatorWidth;
    // Layouts without a separator skip the division, so the count is at least one when it is
    // reached. The remainder stays unused: 401 over two separators gives 200 each.
    for (Pane& pane : m_panes) {
        if (pane.id != kSeparator)
            continue;
        // Too narrow: the separators vanish and are disabled until the bar grows again.
        pane.width = free < 21 ? 0 : free / separators;
        pane.enabled = free >= 21;
    }
    // Widths are applied to all panes in one pass; a pane of width 0 is hidden as well, so that
    // its frame does not show.
    for (Pane& pane : m_panes) {
        pane.label->setFixedWidth(pane.width);
        pane.label->setEnabled(pane.enabled);
        pane.label->setVisible(pane.width > 0);
    }
}

void CMainStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    SpreadFreeWidth();
}

std::vector<int> CMainStatusBar::PaneIds() const
{
    std::vector<int> ids;
    for (const Pane& pane : m_panes)
        ids.push_back(pane.id);
    return ids;
}

int CMainStatusBar::PaneWidth(int index) const
{
    return index >= 0 && size_t(index) < m_panes.size() ? m_panes[size_t(index)].width : -1;
}

bool CMainStatusBar::PaneEnabled(int index) const
{
    return index >= 0 && size_t(index) < m_panes.size() && m_panes[size_t(index)].enabled;
}

// Finds the first match. A layout can hold two separators, and text sent to that id lands in the
// left one.
int CMainStatusBar::PaneIndex(int id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id)
            return int(i);
    return -1;
}

QString CMainStatusBar::PaneText(int id) const
{
    const int index = PaneIndex(id);
    // An empty result can mean a missing pane as well as an empty one.
    return index < 0 ? QString() : m_panes[size_t(index)].label->text();
}

void CMainStatusBar::SetPaneText(int id, const QString& text)
{
    // Panes the current layout lacks take no text.
    if (const int index = PaneIndex(id); index >= 0)
        m_panes[size_t(index)].label->setText(text);
}

void CMainStatusBar::ResetLayout()
{
    SetLayout(0);
    RunUpdateHandlers();
}

// The id serves twice, as the layout number and as the string shown in the first pane.
bool CMainStatusBar::BeginProgress(int textId)
{
    SetLayout(textId);
    RunUpdateHandlers();
    // Paints now instead of through the event loop, so the text is visible even if the caller goes
    // straight on with long work.
    repaint();
    // A second call during progress changes the text but keeps the bar and its value. The bar is
    // not part of the row's layout; it takes the place of the second pane as it is at this moment.
    if (!m_progress && m_panes.size() > 1) {
        m_progress = new QProgressBar(m_box);
        m_progress->setRange(0, 100);
        m_progress->setTextVisible(false);
        m_progress->setGeometry(m_panes[1].label->geometry());
        m_progress->show();
    }
    return true;
}

void CMainStatusBar::SetProgressPos(int pos)
{
    if (m_progress)
        m_progress->setValue(pos);
}

// -1 tells "no progress" from a progress of 0.
int CMainStatusBar::ProgressPos() const { return m_progress ? m_progress->value() : -1; }

bool CMainStatusBar::EndProgress()
{
    // Deleting a null pointer does nothing, so a call without BeginProgress merely resets the
    // layout.
    delete m_progress;
    m_progress = nullptr;
    ResetLayout();
    return true;
}

void CMainStatusBar::SetPageInfo(int displayed, int current, int count, bool master)
{
    // Compared before the new values are stored. A count of -1 means "not known this time" and
    // neither counts as a change nor replaces the stored count.
    const bool changed = !m_pageShown || displayed != m_nDisplayedPage || current != m_nPage
                         || (count != -1 && count != m_nPageCount) || master != m_bMarked;
    m_nDisplayedPage = displayed;
    m_nPage = current;
    if (count != -1)
        m_nPageCount = count;
    m_bMarked = master;
    // Values are kept even when the layout has no page pane, but m_pageShown stays false, so
    // nothing is marked as displayed.
    if (m_iPagePane < 0 || !changed)
        return;
    m_pageShown = true;
    const QString mark = master ? QStringLiteral("M") : QStringLiteral(" ");
    QString text;
    // A displayed number of 0 leaves only the place and the count: page 3 of 12 ends in "3/12",
    // with the 3 right-aligned in six columns.
    if (displayed != 0) {
        QString format = fw::LoadResourceString(kPageFormat);
        // The mark goes in first, so that only the numeric places are left for the arguments.
        format.replace(QLatin1String("%s"), mark);
        text = FormatWithArguments(format, {displayed, current, m_nPageCount});
    } else {
        text = QString::asprintf("      %s %6u/%u", qPrintable(mark), unsigned(current), unsigned(m_nPageCount));
    }
    SetPaneText(kPagePane, text);
}

QString CMainStatusBar::FormatStatValue(double value)
{
    QString text = QString::asprintf("%f", value);
    qsizetype point = text.indexOf(QLatin1Char('.'));
    // Text without a point is what infinity and not-a-number give; it passes through unchanged.
    if (point < 0)
        point = text.size();
    // Counts characters and not digits, so a minus sign takes one: 1234567890.5 is written out,
    // -1234567890.5 is not.
    if (point > 10)
        return QString::asprintf("%e", value);
    // 12.5 arrives as "12.500000" and loses five zeros; 3 arrives as "3.000000" and loses the
    // zeros and then the bare point. The test for a point keeps whole-number zeros from being cut.
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

QFont CMainStatusBar::SettingsFont(unsigned short definedLanguage, unsigned short sessionLanguage)
{
    // Size and weight stay those of the menu font; only the family is replaced, and languages not
    // listed keep that too.
    QFont font = QApplication::font("QMenu");
    if (definedLanguage == kLangNotChosen || definedLanguage == sessionLanguage)
        return font;
    switch (definedLanguage) {
    case 1033: font.setFamily(QStringLiteral("MS Sans Serif")); break;
    case 1041: font.setFamily(QStringLiteral("MS UI Gothic")); break;
    case 1042: font.setFamily(QStringLiteral("Gulim")); break;
    case 2052: font.setFamily(QStringLiteral("SimSun")); break;
    default: break;
    }
    return font;
}

bool CMainStatusBar::event(QEvent* event)
{
    const bool handled = QStatusBar::event(event);
    // The system's fonts changed: the bar follows the menu font in the chosen language's face.
    if (event->type() == QEvent::ApplicationFontChange)
        setFont(SettingsFont(GetDefinedResourceLanguageID(), DetectLanguage()));
    return handled;
}

void CMainStatusBar::CheckStatisticsItems(QMenu* menu, uint8_t hiddenMask)
{
    for (QAction* a : menu->actions()) {
        // An action without data reads as 0 and falls far below the range, so separators and
        // foreign items are left alone.
        const int bit = a->data().toInt() - 33107;
        if (a->menu() || bit < 1 || bit > 6)
            continue;
        a->setCheckable(true);
        a->setChecked((hiddenMask & (1u << bit)) == 0);
    }
}

QString CMainStatusBar::FormatTableStats(const TCSelectionStats& s, uint8_t hidden)
{
    auto shown = [hidden](int bit) { return (hidden & (1u << bit)) == 0; };
    auto label = [](int bit) { return fw::LoadResourceString(unsigned(kStatsLabels[bit - 1])); };
    // The result starts with a space and so is never empty, even when the mask hides everything.
    QString text = QStringLiteral(" ");
    if (s.numbers > 0) {
        // An average of exactly 0 is left out. The argument is put into the literal alone, before
        // the label is joined on, so a percent sign in a label does no harm.
        if (shown(1) && s.average != 0)
            text += label(1) + QStringLiteral(": %1  ").arg(FormatStatValue(s.average));
        if (shown(2) && s.cells != 0)
            text += label(2) + QStringLiteral(": %1  ").arg(s.cells);
        if (shown(3))
            text += label(3) + QStringLiteral(": %1  ").arg(s.numbers);
        if (shown(4))
            text += label(4) + QStringLiteral(": %1  ").arg(FormatStatValue(s.largest));
        if (shown(5))
            text += label(5) + QStringLiteral(": %1  ").arg(FormatStatValue(s.smallest));
        if (shown(6))
            text += label(6) + QStringLiteral(": %1  ").arg(FormatStatValue(s.sum));
    } else if (s.cells > 0 && shown(2)) {
        // No numbers in the selection: the cell count is the one figure that still makes sense,
        // followed by one space instead of two.
        text += label(2) + QStringLiteral(": %1 ").arg(s.cells);
    }
    return text;
}

void CMainStatusBar::SetTableManager(TCTableManager* manager)
{
    // No table pane in the layout or no manager: the remembered document and blocks stay as they
    // were.
    if (m_iTablePane < 0 || !manager)
        return;
    CZelDoc* doc = manager->GetDocument();
    if (doc != m_pStatsDoc) {
        m_pStatsDoc = doc;
        // Blocks remembered from another document must not compare equal by chance, so they are
        // forgotten with it.
        m_statsBlocks[0] = m_statsBlocks[1] = nullptr;
        if (!doc) {
            SetPaneText(kTablePane, QStringLiteral(" "));
            return;
        }
    }
    // The cell blocks and their statistics come with table editing; until then no cell block is
    // selected and nothing changes.
    const void* blocks[2] = {manager->m_currentTable, nullptr};
    // The pointers are compared and not followed. The same pair means the same selection, so the
    // pane is left alone.
    if (blocks[0] == m_statsBlocks[0] && blocks[1] == m_statsBlocks[1])
        return;
    m_statsBlocks[0] = blocks[0];
    m_statsBlocks[1] = blocks[1];
    SetPaneText(kTablePane, QStringLiteral(" "));
}

void CMainStatusBar::RunUpdateHandlers()
{
    // The active view's update handlers fill the panes; the bar only formats and stores.
    CMainFrame* frame = TheApp().GetMainFrame();
    CZelView* view = frame ? frame->GetActiveView() : nullptr;
    if (!view)
        return;
    for (int id : {kPagePane, kZoomPane, kTablePane}) {
        // A pane the layout lacks is not asked for, which spares the view the work.
        if (PaneIndex(id) < 0)
            continue;
        fw::ui::CmdUI ui(id);
        view->OnUpdateCommand(ui);
        // A handler that sets no text leaves the old text standing.
        if (ui.TextWasSet())
            SetPaneText(id, ui.GetText());
    }
    // In a creation mode the view's handler puts the pointer's page position into the position
    // pane. The arrow mode's gestures fill and clear that pane themselves, so outside a creation
    // mode it is only taken away once, when the mode ends.
    const TCZelOp* op = view->GetZelOp();
    if (op && op->m_mouseMode != 0 && op->m_mouseMode != 1) {
        fw::ui::CmdUI ui(kCaretPane);
        view->OnUpdateCommand(ui);
        // Remembers that the pane was filled from here, so that the branch below clears it once
        // and leaves later gesture positions alone.
        m_creationPosition = true;
    } else if (m_creationPosition) {
        m_creationPosition = false;
        ClearPositionPane();
    }
}

void CMainStatusBar::SetPrompt(const QString& text)
{
    // Layout 0 takes no prompt even though it has separators.
    if (PaneIndex(kSeparator) >= 0 && m_nLayout != 0)
        SetPaneText(kSeparator, text);
}

int CMainStatusBar::PaneAt(QPoint pos) const
{
    // Label geometry is relative to the box, so the point is brought into the same coordinates
    // first.
    const QPoint in = m_box->mapFrom(this, pos);
    for (size_t i = 0; i < m_panes.size(); ++i) {
        QRect r = m_panes[i].label->geometry();
        // The last pane reaches twice its width to the right.
        if (i + 1 == m_panes.size())
            r.setWidth(r.width() * 2);
        if (r.contains(in))
            return int(i);
    }
    return -1;
}

void CMainStatusBar::mousePressEvent(QMouseEvent* event)
{
    // A click takes down any hover tip before a menu can open.
    if (HoverTipWindow* tip = HoverTipWindow::Shared())
        tip->Request(false, 0, nullptr, nullptr, nullptr);
    QStatusBar::mousePressEvent(event);
    const int index = PaneAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || index < 0)
        return;
    const Pane& pane = m_panes[size_t(index)];
    // The zoom pane offers the strip's view menu; the statistics menu needs statistics.
    const bool statistics = pane.id == kTablePane && m_pStatsDoc && m_statsBlocks[0] && m_statsBlocks[1];
    if (pane.id != kZoomPane && !statistics)
        return;
    const std::vector<TCMenuItem> items = LoadMenuResource(pane.id == kZoomPane ? 612 : 617);
    if (items.empty())
        return;
    // Allocated and set to delete itself on closing, because popup returns at once and a local
    // menu would be gone before it was seen.
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FillMenu(menu, items.front().children);
    if (statistics)
        if (const TCAppEnv* env = GetAppEnv())
            CheckStatisticsItems(menu, env->GetOptionU8(kStatsMaskOption));
    // The frame is looked up when an item is chosen and not when the menu is built, so the menu
    // holds no pointer to it.
    connect(menu, &QMenu::triggered, this, [](QAction* a) {
        if (CMainFrame* frame = TheApp().GetMainFrame())
            frame->OnCommand(a->data().toInt());
    });
    menu->popup(m_box->mapToGlobal(pane.label->geometry().topLeft()));
}

void CMainStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    QStatusBar::mouseDoubleClickEvent(event);
    const int index = PaneAt(event->position().toPoint());
    // The page pane: go to a page (command 4102 of the main window).
    if (index >= 0 && m_panes[size_t(index)].id == kPagePane)
        if (CMainFrame* frame = TheApp().GetMainFrame())
            frame->OnCommand(4102);
}

void CMainStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    QStatusBar::mouseMoveEvent(event);
    HoverTipWindow* tip = HoverTipWindow::Shared();
    // Tips are for a resting pointer in the active window; during a drag or in the background
    // nothing changes.
    if (!tip || event->buttons() != Qt::NoButton || !window()->isActiveWindow())
        return;
    const int index = PaneAt(event->position().toPoint());
    const int id = index >= 0 ? m_panes[size_t(index)].id : 0;
    const int tipId = id == kPagePane ? 9556 : id == kZoomPane ? 9572 : 0;
    if (tipId == 0) {
        if (tip->isVisible())
            tip->Request(false, 0, nullptr, nullptr, nullptr);
        return;
    }
    tip->SetPlacement(HoverTipWindow::kSideAbove, nullptr);
    // Moves within one pane arrive in numbers, so the tip is asked for only when the pane changes
    // its id. The anchor is the pane's rectangle in the bar's coordinates.
    if (tip->CurrentId() != tipId) {
        const QRect anchor(m_box->mapTo(this, m_panes[size_t(index)].label->geometry().topLeft()),
                           m_panes[size_t(index)].label->size());
        tip->Request(true, tipId, &anchor, this, nullptr);
    }
}

// ---- the gesture panes ----------------------------------------------------------------------------

void CMainStatusBar::ShowTrackPane(TrackPane& pane, int a, int b, const QString& text)
{
    // Visibility is asked relative to the bar, so it holds even while the window itself is not
    // shown. Unchanged numbers on a visible pane need no new text.
    if (pane.label->isVisibleTo(this) && pane.a == a && pane.b == b)
        return;
    pane.a = a;
    pane.b = b;
    pane.label->setText(text);
    if (!pane.label->isVisibleTo(this)) {
        pane.label->show();
        // Only the first appearance takes room from the separators; later values just replace the
        // text.
        SpreadFreeWidth();
    }
}

void CMainStatusBar::HideTrackPane(TrackPane& pane)
{
    // Leaves the widths alone: the callers share out the freed room once, after hiding what they
    // need to hide.
    pane.label->hide();
    pane.label->clear();
    pane.a = pane.b = INT32_MIN;
}

void CMainStatusBar::SetMousePosition(int x, int y)
{
    ShowTrackPane(m_position, x, y,
                  FillPlaces(fw::LoadResourceString(kPositionFormat), {Millimetres(x), Millimetres(y)}));
}

void CMainStatusBar::SetSize(int width, int height)
{
    ShowTrackPane(m_size, width, height,
                  FillPlaces(fw::LoadResourceString(kSizeFormat), {Millimetres(width), Millimetres(height)}));
}

void CMainStatusBar::SetAngle(int degrees)
{
    // An angle is a single number, so the second comparison value is fixed at 0.
    ShowTrackPane(m_angle, degrees, 0, FormatWithArguments(fw::LoadResourceString(kAngleFormat), {degrees}));
}

void CMainStatusBar::ClearPositionPane()
{
    if (m_position.label->isVisibleTo(this)) {
        HideTrackPane(m_position);
        SpreadFreeWidth();
    }
}

void CMainStatusBar::ClearTrackingPanes()
{
    // Read before the panes are hidden, as afterwards nothing would tell whether any room was
    // freed.
    const bool shown =
        m_position.label->isVisibleTo(this) || m_size.label->isVisibleTo(this) || m_angle.label->isVisibleTo(this);
    for (TrackPane* pane : {&m_position, &m_size, &m_angle})
        HideTrackPane(*pane);
    if (shown)
        SpreadFreeWidth();
}

// This and the two below give an empty string for a hidden pane, so callers can test for "nothing
// shown" without asking for the label.
QString CMainStatusBar::PositionText() const { return m_position.label->isVisibleTo(this) ? m_position.label->text() : QString(); }
QString CMainStatusBar::SizeText() const { return m_size.label->isVisibleTo(this) ? m_size.label->text() : QString(); }
QString CMainStatusBar::AngleText() const { return m_angle.label->isVisibleTo(this) ? m_angle.label->text() : QString(); }
