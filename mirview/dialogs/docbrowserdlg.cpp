/*
 * Shows the pages of the active document as numbered cards, lets the user drag them into a new
 * order, and then replays the drags on the document. CDocBrowserDlg finds the document through
 * CZelIFDriver and draws the cards into an off-screen image, which the grid widget copies to the
 * screen while passing mouse input back. A drop changes just the CDocPageList, which keeps the
 * order, the undo and redo stacks and the moves in effect. RearrangePages runs the dialog and,
 * once it is accepted, hands those moves to CarryOutPageMoves, which edits the document.
 */
#include "dialogs/docbrowserdlg.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>

#include "app/appservices.h"
#include "app/mainframe.h"
#include "app/zelapp.h"
#include "automation/tcif.h"
#include "caret/clipdata.h"
#include "caret/documentclip.h"
#include "docfile/zeldoc.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/pagerange.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/pageimages.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

constexpr int kMaxPerRow = 5;
constexpr int kAutoScrollMs = 500;
constexpr int kEdge = 30;
constexpr unsigned kTitle = 24405;
const QColor kBackground(67, 91, 117);
const QColor kSeparator(106, 152, 211);
const QColor kCardFill(153, 179, 204);
const QColor kCardLight(189, 210, 227);
const QColor kSelectedFrame(255, 215, 0);

constexpr int kDispGetPageCount = 28;
constexpr int kDispGetDocPath = 30;
constexpr int kDispGetDocID = 32;
constexpr int kDispGetCurrentPageNumber = 182;
constexpr int kDispFindFirstDocument = 294;
constexpr int kDispFindNextDocument = 295;

} // namespace

// ---- the automation client ----

CZelIFDriver::CZelIFDriver() : m_object(std::make_unique<TC_IF>()) {}
CZelIFDriver::~CZelIFDriver() = default;

namespace {
// True only if the call went through and returned something, so callers may read results[0]
// straight away. That element is the call's return value; values handed back through arguments
// follow it, and callers that need those check the size first.
bool CallOk(TC_IF& object, int dispid, const QVariantList& args, QVariantList& results)
{
    return object.Call(dispid, args, results) == TCCallStatus::Ok && !results.isEmpty();
}
} // namespace

bool CZelIFDriver::GetPageCount(int docId, int& count)
{
    QVariantList r;
    if (!CallOk(*m_object, kDispGetPageCount, {docId}, r) || r[0].toInt() <= 0)
        return false;
    count = r[0].toInt();
    return true;
}

bool CZelIFDriver::GetDocPath(int docId, QString& path)
{
    QVariantList r;
    if (!CallOk(*m_object, kDispGetDocPath, {docId, QString()}, r) || !r[0].toBool() || r.size() < 2)
        return false;
    path = r[1].toString();
    return true;
}

bool CZelIFDriver::GetDocID(const QString& path, int& docId)
{
    QVariantList r;
    if (!CallOk(*m_object, kDispGetDocID, {path}, r) || r[0].toInt() <= 0)
        return false;
    docId = r[0].toInt();
    return true;
}

bool CZelIFDriver::GetCurrentPageNumber(int docId, int& page)
{
    QVariantList r;
    if (!CallOk(*m_object, kDispGetCurrentPageNumber, {docId}, r) || r[0].toInt() < 0)
        return false;
    page = r[0].toInt();
    return true;
}

int CZelIFDriver::FindFirstDocument()
{
    QVariantList r;
    return CallOk(*m_object, kDispFindFirstDocument, {}, r) ? r[0].toInt() : 0;
}

// One step of the enumeration: handle is replaced by the one for the next step, path is filled in
// and the document's id is returned. After a failed call handle keeps its old value, so the caller
// has to stop on 0 rather than wait for handle to run out.
int CZelIFDriver::FindNextDocument(int& handle, QString& path)
{
    QVariantList r;
    if (!CallOk(*m_object, kDispFindNextDocument, {handle, QString()}, r) || r.size() < 3)
        return 0;
    handle = r[1].toInt();
    path = r[2].toString();
    return r[0].toInt();
}

// ---- the order ----

void CDocPageList::Rebuild(int pageCount)
{
    m_pageCount = pageCount;
    m_cells.clear();
    for (int p = 1; p <= pageCount; ++p) {
        CDocPageCell cell;
        cell.m_page = p;
        m_cells.push_back(cell);
    }
}

bool CDocPageList::IsOrderChanged() const
{
    for (size_t i = 0; i < m_cells.size(); ++i)
        if (m_cells[i].m_page != int(i) + 1)
            return true;
    return false;
}

std::vector<int> CDocPageList::Order() const
{
    std::vector<int> order;
    for (const CDocPageCell& c : m_cells)
        order.push_back(c.m_page);
    return order;
}

// Lifts the block out and puts it back next to the target, whose index refers to the list before
// the removal. Out-of-range values and a target inside the block change nothing. With pages 1 to
// 5, first 0, count 2, target 3 and before false, 3, 4, 5 remain, the target slips to index 1, the
// block goes in at 2, and the order becomes 3, 4, 1, 2, 5.
void CDocPageList::MoveCells(int first, int count, int target, bool before)
{
    const int n = int(m_cells.size());
    if (first < 0 || count <= 0 || first + count > n || target < 0 || target >= n
        || (target >= first && target < first + count))
        return;
    std::vector<CDocPageCell> block(m_cells.begin() + first, m_cells.begin() + first + count);
    m_cells.erase(m_cells.begin() + first, m_cells.begin() + first + count);
    const int at = (target > first ? target - count : target) + (before ? 0 : 1);
    m_cells.insert(m_cells.begin() + at, block.begin(), block.end());
}

// Records the move before making it, since the snapshot has to be the order that Undo brings back.
// The copy in m_moves goes without a snapshot because CarryOutPageMoves works from the positions
// alone. A new move empties the redo stack, whose snapshots no longer follow from the present
// order.
void CDocPageList::Move(int first, int count, int target, bool before)
{
    CPageMoveRecord record{Order(), first, count, target, before};
    m_undo.push_back(record);
    record.m_snapshot.clear();
    m_moves.push_back(record);
    m_redo.clear();
    MoveCells(first, count, target, before);
}

// Rearranges the existing cells by page number rather than making new ones, so their pictures
// survive. A snapshot of another length, or one naming a page that has no cell, leaves the list as
// it was. A successful restore also clears the selection.
void CDocPageList::RestoreOrder(const std::vector<int>& snapshot)
{
    if (snapshot.size() != m_cells.size())
        return;
    std::vector<CDocPageCell> cells;
    for (int page : snapshot)
        for (CDocPageCell& c : m_cells)
            if (c.m_page == page) {
                cells.push_back(c);
                break;
            }
    if (cells.size() != m_cells.size())
        return;
    m_cells = std::move(cells);
    for (CDocPageCell& c : m_cells)
        c.m_selected = false;
}

// Swaps whole orders instead of computing the reverse move. If 1, 2, 3 became 2, 3, 1, the undo
// entry holds 1, 2, 3, and the present order is saved for Redo before it is replaced. The last
// entry of m_moves goes too, so that list holds just the moves still in effect.
bool CDocPageList::Undo()
{
    if (m_undo.empty())
        return false;
    CPageMoveRecord record = m_undo.back();
    CPageMoveRecord redo = record;
    redo.m_snapshot = Order();
    m_redo.push_back(redo);
    if (!m_moves.empty())
        m_moves.pop_back();
    RestoreOrder(record.m_snapshot);
    m_undo.pop_back();
    return true;
}

// Here the snapshot is the order after the move, so restoring it repeats the move without
// MoveCells. The move must return to m_moves, or CarryOutPageMoves would leave it out.
bool CDocPageList::Redo()
{
    if (m_redo.empty())
        return false;
    CPageMoveRecord record = m_redo.back();
    CPageMoveRecord undo = record;
    undo.m_snapshot = Order();
    m_undo.push_back(undo);
    CPageMoveRecord move = record;
    move.m_snapshot.clear();
    m_moves.push_back(move);
    RestoreOrder(record.m_snapshot);
    m_redo.pop_back();
    return true;
}

// ---- the grid widget ----

class CDocBrowserGrid : public QWidget {
public:
    explicit CDocBrowserGrid(CDocBrowserDlg* dialog) : QWidget(dialog), m_dialog(dialog)
    {
        setMouseTracking(false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.drawImage(0, 0, m_dialog->OffScreen());
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dialog->MousePress(e->position().toPoint(), e->modifiers() & Qt::ShiftModifier);
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_dialog->MouseMove(e->position().toPoint());
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            m_dialog->MouseRelease(e->position().toPoint());
    }
    void wheelEvent(QWheelEvent* e) override { m_dialog->ScrollRows(e->angleDelta().y() > 0 ? 1 : 2); }

private:
    CDocBrowserDlg* m_dialog;
};

// ---- the dialog ----

CDocBrowserDlg::CDocBrowserDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kTemplateId));
    setWindowTitle(fw::LoadResourceString(kTitle));
    m_grid = new CDocBrowserGrid(this);
    m_scroll = new QScrollBar(Qt::Vertical, this);
    m_scroll->setObjectName(QString::number(kScrollBar));
    // The bar counts rows of cards, so its value times m_columns is the first card shown. The flag
    // lets SetScrollRange move the bar without causing another redraw from here.
    connect(m_scroll, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_updatingScroll)
            return;
        m_firstShown = value * m_columns;
        Refresh();
    });
    // Fewer, more, first, previous, next, last row: small glyph buttons.
    static const char* const kGlyphs[] = {"\u2212", "+", "\u21E4", "\u2191", "\u2193", "\u21E5"};
    for (int id = kFewer; id <= kLastRow; ++id) {
        auto* b = new QPushButton(QString::fromUtf8(kGlyphs[id - kFewer]), this);
        b->setObjectName(QString::number(id));
        b->setFixedSize(24, 24);
        b->setAutoDefault(false);
        m_buttons.push_back(b);
    }
    const auto textButton = [this](int id, unsigned text) {
        auto* b = new QPushButton(fw::LoadResourceString(text), this);
        b->setObjectName(QString::number(id));
        b->setAutoDefault(false);
        m_buttons.push_back(b);
        return b;
    };
    QPushButton* close = textButton(kClose, 24406);
    QPushButton* undo = textButton(kUndo, 24407);
    QPushButton* redo = textButton(kRedo, 24408);
    textButton(kSpare, 24409)->setEnabled(false);
    connect(close, &QPushButton::clicked, this, &CDocBrowserDlg::TryClose);
    connect(undo, &QPushButton::clicked, this, &CDocBrowserDlg::UndoMove);
    connect(redo, &QPushButton::clicked, this, &CDocBrowserDlg::RedoMove);
    connect(m_buttons[0], &QPushButton::clicked, this, [this] { ChangeCardsPerRow(-1); });
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { ChangeCardsPerRow(1); });
    connect(m_buttons[2], &QPushButton::clicked, this, [this] { ScrollRows(0); });
    connect(m_buttons[3], &QPushButton::clicked, this, [this] { ScrollRows(1); });
    connect(m_buttons[4], &QPushButton::clicked, this, [this] { ScrollRows(2); });
    connect(m_buttons[5], &QPushButton::clicked, this, [this] { ScrollRows(3); });

    // The size of the main window's client area; a sensible one without a main window.
    QSize size(900, 640);
    if (const QWidget* main = TheApp().GetMainFrame(); main && main->width() > 300 && main->height() > 240)
        size = main->size();
    resize(size);
    // A widget not yet shown gets its resize event later, so the layout is done here: the card
    // size below is taken from m_offscreen, which LayOutControls creates.
    LayOutControls();
    // Each card takes its width plus a 30 pixel gap, after a left margin of 20. An image 880 wide
    // gives 860 / 5 - 30 = 142, and a height of 99 at the ratio 0.7.
    m_cardWidth = (m_offscreen.width() - 20) / kMaxPerRow - 30;
    m_cardHeight = int(m_cardWidth * 0.7);
    if (LoadDocuments())
        Refresh();
    else
        Draw();
}

CDocBrowserDlg::~CDocBrowserDlg()
{
    if (m_timer)
        killTimer(m_timer);
}

const std::vector<CPageMoveRecord>& CDocBrowserDlg::Moves() const
{
    static const std::vector<CPageMoveRecord> none;
    return m_current ? m_current->m_pages.m_moves : none;
}

QWidget* CDocBrowserDlg::Grid() const { return m_grid; }

CDocPageList* CDocBrowserDlg::Pages() { return m_current ? &m_current->m_pages : nullptr; }

// Lists the documents through the automation calls, finds the active one among them by path and
// builds cells for that one alone; the others keep just a page count. False means that a step
// failed.
bool CDocBrowserDlg::LoadDocuments()
{
    int handle = m_driver.FindFirstDocument();
    while (handle) {
        QString path;
        const int id = m_driver.FindNextDocument(handle, path);
        if (!id)
            break;
        int count = 0;
        if (!m_driver.GetPageCount(id, count))
            continue;
        auto item = std::make_unique<CDocListItem>();
        item->m_name = path;
        item->m_path = path;
        item->m_pages.m_pageCount = count;
        m_docs.push_back(std::move(item));
    }
    QString active;
    if (!m_driver.GetDocPath(-1, active))
        return false;
    for (auto& item : m_docs)
        if (item->m_name == active) // case-sensitive, as paths are
            m_current = item.get();
    if (!m_current || !m_driver.GetDocID(m_current->m_path, m_docId))
        return false;
    int page = 0;
    m_driver.GetCurrentPageNumber(m_docId, page);
    int count = 0;
    if (!m_driver.GetPageCount(m_docId, count))
        return false;
    m_current->m_pages.Rebuild(count);
    m_current->m_pages.m_currentPage = 1;
    m_docPath = m_current->m_path;
    m_doc = TC_IF::DocumentFromDocId(m_docId);
    return m_doc != nullptr;
}

// Places the controls by hand from the window size. The off-screen image is kept at the size of
// the grid and replaced when that changes; a new QImage starts with undefined content, so a Draw
// has to follow.
void CDocBrowserDlg::LayOutControls()
{
    const int w = width();
    const int h = height();
    const int barWidth = m_scroll->sizeHint().width();
    const int gridWidth = std::max(120, w - barWidth - 2);
    const int gridHeight = std::max(80, h - 30);
    if (m_offscreen.size() != QSize(gridWidth, gridHeight))
        m_offscreen = QImage(gridWidth, gridHeight, QImage::Format_RGB32);
    m_grid->setGeometry(0, 0, gridWidth, gridHeight);
    int y = 0;
    for (int i = 0; i < 6; ++i) {
        m_buttons[size_t(i)]->move(w - 24, y);
        y += 24 + 3;
    }
    m_scroll->setGeometry(w - barWidth, y, barWidth, std::max(10, h - 33 - y));
    // Close, spare, redo and undo along the bottom, from the right.
    int x = w;
    for (int id : {kClose, kSpare, kRedo, kUndo}) {
        // The text buttons were added after the six glyph buttons as close, undo, redo, spare,
        // hence 6 to 9; the loop visits them in another order because it places them from the
        // right.
        QPushButton* b = m_buttons[size_t(6 + (id == kClose ? 0 : id == kUndo ? 1 : id == kRedo ? 2 : 3))];
        const int bw = std::max(70, b->sizeHint().width());
        x -= bw + 5;
        b->setGeometry(x, h - 28, bw, 24);
    }
}

void CDocBrowserDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOutControls();
    if (m_cardWidth > 0)
        Refresh();
}

QRect CDocBrowserDlg::CardRect(int index) const
{
    if (!m_current || index < 0 || index >= int(m_current->m_pages.m_cells.size()))
        return {};
    return m_current->m_pages.m_cells[size_t(index)].m_screen;
}

void CDocBrowserDlg::SetScrollRange()
{
    const int n = m_current ? int(m_current->m_pages.m_cells.size()) : 0;
    const int rowsOfCards = (n + m_columns - 1) / m_columns;
    // setValue would otherwise call back into the valueChanged handler, which rounds m_firstShown
    // down to a row start: first card 5 in 3 columns gives value 1 and would come back as 3.
    m_updatingScroll = true;
    m_scroll->setRange(0, std::max(0, rowsOfCards - 1));
    m_scroll->setPageStep(m_rows);
    m_scroll->setValue(m_firstShown / std::max(1, m_columns));
    m_updatingScroll = false;
}

// Draw goes first because it works out m_columns and m_rows, which SetScrollRange uses.
void CDocBrowserDlg::Refresh()
{
    Draw();
    SetScrollRange();
}

// Renders the page on first use and keeps the picture in the cell, which carries it along through
// moves and undo. The page is asked for by its number in the document, not by its place in the
// list.
QImage CDocBrowserDlg::Thumbnail(CDocPageCell& cell)
{
    if (cell.m_picture.isNull() && m_doc) {
        std::vector<PagePicture> pictures = RenderPagesToPictures(*m_doc, cell.m_page, cell.m_page, false, 5, 24, false);
        if (!pictures.empty())
            cell.m_picture = pictures.front().bitmap;
    }
    return cell.m_picture;
}

// Redraws the image and records in each cell where its card landed. CardAt, MouseMove and the
// insertion line rely on those rectangles, so a change of order, selection, target or scroll
// position must be followed by a Draw.
void CDocBrowserDlg::Draw()
{
    const int gw = m_offscreen.width();
    const int gh = m_offscreen.height();
    m_offscreen.fill(kBackground);
    if (!m_current || m_cardWidth <= 0) {
        m_grid->update();
        return;
    }
    // The inverse of the card size formula: 860 / (142 + 30) gives 5 columns again. Both counts
    // stay at least 1, since other methods divide by m_columns and step by it.
    m_columns = std::max(1, (gw - 20) / (m_cardWidth + 30));
    m_rows = std::max(1, (gh - 10) / (m_cardHeight + 70));
    std::vector<CDocPageCell>& cells = m_current->m_pages.m_cells;
    // An empty rectangle marks a card as not on screen; a stale one would still catch clicks after
    // scrolling.
    for (CDocPageCell& c : cells)
        c.m_screen = QRect();
    TCPageArray* pages = m_doc ? m_doc->GetBodyPages() : nullptr;
    QPainter p(&m_offscreen);
    p.setRenderHint(QPainter::Antialiasing, false);
    // One row more than fits completely, so a partly visible row at the bottom is drawn and can be
    // clicked.
    const int last = std::min(int(cells.size()), m_firstShown + (m_rows + 1) * m_columns);
    int x = 20;
    int y = 10;
    for (int i = m_firstShown; i < last; ++i) {
        CDocPageCell& cell = cells[size_t(i)];
        const QRect card(x, y, m_cardWidth, m_cardHeight);
        cell.m_screen = card;
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(card.translated(3, 3), 5, 5);
        p.setPen(Qt::black);
        p.setBrush(kCardFill);
        p.drawRoundedRect(card, 5, 5);
        p.drawRect(card.right() - 20, card.bottom() - 20, 20, 20);
        p.setPen(kCardLight);
        for (int k = 1; k <= 3; ++k) {
            p.drawLine(card.left() + 5, card.top() + k, card.right() - 5, card.top() + k);
            p.drawLine(card.left() + k, card.top() + 5, card.left() + k, card.bottom() - 5);
        }
        // The page outline in the paper's proportions, centred in the card less 10 pixels.
        const QRect inner = card.adjusted(10, 10, -10, -10);
        double pw = 210;
        double ph = 297;
        // The document keeps its own order while the browser is open, so the paper is looked up by
        // m_page and not by i. The default proportions stay when the page or its paper size is not
        // available.
        if (pages && cell.m_page >= 1 && cell.m_page <= pages->GetSize())
            if (const TCPage* page = pages->GetAt(cell.m_page - 1); page && page->m_paper.m_width > 0
                                                                    && page->m_paper.m_height > 0) {
                pw = page->m_paper.m_width;
                ph = page->m_paper.m_height;
            }
        const double scale = std::min(inner.width() / pw, inner.height() / ph);
        const QSize outline(std::max(1, int(pw * scale)), std::max(1, int(ph * scale)));
        const QRect pageRect(inner.left() + (inner.width() - outline.width()) / 2,
                             inner.top() + (inner.height() - outline.height()) / 2, outline.width(), outline.height());
        if (cell.m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(kSelectedFrame);
            p.drawRect(pageRect.adjusted(-3, -3, 5, 5));
        }
        const QImage thumb = Thumbnail(cell);
        if (!thumb.isNull()) {
            p.drawImage(pageRect, thumb);
        } else {
            // No picture: the blank page, rather than nothing.
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(pageRect);
        }
        // The number tab at the top right.
        const QRect tab(card.right() - 46, card.top() - 6, 40, 26);
        QPainterPath shape;
        shape.moveTo(tab.left() + 6, tab.top());
        shape.lineTo(tab.right(), tab.top());
        shape.lineTo(tab.right() - 6, tab.bottom());
        shape.lineTo(tab.left(), tab.bottom());
        shape.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPath(shape);
        QFont font(QStringLiteral("Century Gothic"));
        font.setPixelSize(20);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        const QString number = QString::number(cell.m_page);
        p.setPen(Qt::black);
        p.drawText(tab.translated(2, 2), Qt::AlignCenter, number);
        p.setPen(Qt::white);
        p.drawText(tab, Qt::AlignCenter, number);

        if ((i - m_firstShown + 1) % m_columns == 0 || i + 1 == last) {
            const int line = y + m_cardHeight + 50;
            p.setPen(Qt::black);
            p.drawLine(0, line, gw, line);
            p.setPen(kSeparator);
            p.drawLine(0, line + 1, gw, line + 1);
            x = 20;
            y += m_cardHeight + 70;
        } else {
            x += m_cardWidth + 30;
        }
    }
    // The insertion line of a drag.
    if (m_target >= 0 && m_target < int(cells.size()) && !cells[size_t(m_target)].m_screen.isNull()) {
        const QRect t = cells[size_t(m_target)].m_screen;
        // Before means the left margin, at x = 10; otherwise the line stands in the middle of the
        // 30 pixel gap to the right of the card. A target scrolled out of view has an empty
        // rectangle and gets no line.
        const int lx = m_targetBefore ? 10 : t.right() + 15;
        p.fillRect(lx - 1, t.top(), 3, std::min(t.height(), gh - 2 - t.top()), Qt::white);
    }
    p.end();
    m_grid->update();
}

int CDocBrowserDlg::CardAt(const QPoint& pt) const
{
    if (!m_current)
        return -1;
    const auto& cells = m_current->m_pages.m_cells;
    for (size_t i = 0; i < cells.size(); ++i)
        if (!cells[i].m_screen.isNull() && cells[i].m_screen.contains(pt))
            return int(i);
    return -1;
}

void CDocBrowserDlg::ClearSelection()
{
    if (m_current)
        for (CDocPageCell& c : m_current->m_pages.m_cells)
            c.m_selected = false;
    m_range = false;
    m_anchor = -1;
}

// A plain press selects one card, except on a card of a range made with Shift, which stays whole
// so that it can be dragged. With Shift the selection runs from the anchor to the pressed card,
// and the anchor stays put: anchor 2 and card 5 select 2 to 5, and a later Shift press on 0
// selects 0 to 2. A press beside the cards clears the selection.
void CDocBrowserDlg::MousePress(const QPoint& pt, bool shift)
{
    if (!m_current)
        return;
    m_buttonDown = true;
    m_grid->grabMouse();
    auto& cells = m_current->m_pages.m_cells;
    const int card = CardAt(pt);
    if (!shift) {
        if (!(m_range && card >= 0 && cells[size_t(card)].m_selected)) {
            ClearSelection();
            if (card >= 0) {
                cells[size_t(card)].m_selected = true;
                m_anchor = card;
            }
        }
    } else if (card >= 0) {
        const bool any = std::any_of(cells.begin(), cells.end(), [](const CDocPageCell& c) { return c.m_selected; });
        if (!any || m_anchor < 0) {
            cells[size_t(card)].m_selected = true;
            m_anchor = card;
        } else {
            for (CDocPageCell& c : cells)
                c.m_selected = false;
            for (int i = std::min(m_anchor, card); i <= std::max(m_anchor, card); ++i)
                cells[size_t(i)].m_selected = true;
            m_range = true;
        }
    } else {
        ClearSelection();
    }
    Draw();
}

// Works out where a drop would land, as m_target and m_targetBefore, and runs the automatic
// scrolling. Over the gaps between cards no branch applies, so the last target stays and the drop
// need not hit a card exactly.
void CDocBrowserDlg::MouseMove(const QPoint& pt)
{
    if (!m_buttonDown || !m_current)
        return;
    const QRect grid(0, 0, m_offscreen.width(), m_offscreen.height());
    const int before = m_target;
    const bool beforeFlag = m_targetBefore;
    if (!grid.contains(pt)) {
        m_target = -1;
        if (m_timer)
            killTimer(m_timer);
        m_timer = 0;
    } else {
        auto& cells = m_current->m_pages.m_cells;
        int firstSelected = -1;
        for (size_t i = 0; i < cells.size(); ++i)
            if (cells[i].m_selected) {
                firstSelected = int(i);
                break;
            }
        const int card = CardAt(pt);
        if (card >= 0 && !cells[size_t(card)].m_selected) {
            // Dropping behind the card just ahead of the block would change nothing, so that is no
            // target: with the first selected card at 3, card 2 gives -1.
            m_target = card + 1 == firstSelected ? -1 : card;
            m_targetBefore = false;
        } else if (card < 0 && pt.x() < 20) {
            // The left margin of a row: before the row's first card.
            m_target = -1;
            for (int i = m_firstShown; i < int(cells.size()); i += m_columns) {
                const QRect r = cells[size_t(i)].m_screen;
                if (r.isNull())
                    break;
                if (pt.y() >= r.top() && pt.y() <= r.bottom()) {
                    if (i != firstSelected) {
                        m_target = i;
                        m_targetBefore = true;
                    }
                    break;
                }
            }
        } else if (card >= 0) {
            m_target = -1;
        }
        const int direction = pt.y() < kEdge ? -1 : pt.y() > grid.height() - kEdge ? 1 : 0;
        // The timer is started afresh only on a change of direction, since restarting it at every
        // mouse move would keep putting off the next scroll. The second test starts it again after
        // the pointer left the grid, which stops the timer but keeps m_scrollDirection.
        if (direction != m_scrollDirection || (direction && !m_timer)) {
            if (m_timer)
                killTimer(m_timer);
            m_timer = direction ? startTimer(kAutoScrollMs) : 0;
        }
        m_scrollDirection = direction;
    }
    if (m_target != before || m_targetBefore != beforeFlag)
        Draw();
}

void CDocBrowserDlg::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer && m_scrollDirection)
        ScrollRows(m_scrollDirection < 0 ? 1 : 2);
}

void CDocBrowserDlg::ShowMessage(unsigned id)
{
    ShowResourceMessage(id, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
}

// Checks the moved pages and then the target boundary, showing a message and returning false at
// the first refusal. The caller must have made sure of a current document and a target. The page
// numbers passed on are those of the unchanged document, since earlier drags in the browser are
// not in it yet.
bool CDocBrowserDlg::CheckDrop(int first, int count)
{
    const auto& cells = m_current->m_pages.m_cells;
    // Each run of consecutive page numbers among the moved cards.
    for (int i = first; i < first + count;) {
        int j = i;
        // Cards showing pages 2, 3 and 7 are checked as two ranges, 2 to 3 and 7 to 7.
        while (j + 1 < first + count && cells[size_t(j + 1)].m_page == cells[size_t(j)].m_page + 1)
            ++j;
        const int from = cells[size_t(i)].m_page;
        const int to = cells[size_t(j)].m_page;
        // A range that cannot be copied gets code 10, which shares its message with code 2; a code
        // missing from the table passes.
        int code = CanCopyPageRange(m_doc, from, to, false) ? CheckPageRangeContent(m_doc, from, to) : 10;
        static const std::pair<int, unsigned> kRange[] = {{1, 40016}, {2, 40017}, {10, 40017}, {3, 40018},
                                                          {4, 40019}, {5, 40020}, {-1, 40021}};
        for (auto [c, message] : kRange)
            if (c == code) {
                ShowMessage(message);
                return false;
            }
        i = j + 1;
    }
    const int code = CheckPageBoundary(m_doc, cells[size_t(m_target)].m_page, m_targetBefore);
    static const std::pair<int, unsigned> kTarget[] = {{1, 40023}, {2, 40025}, {3, 40026}, {4, 40024},
                                                       {5, 40027}, {6, 40028}, {7, 40029}, {-1, 40012}};
    for (auto [c, message] : kTarget)
        if (c == code && !(c == 1 && m_targetBefore)) { // 1 at a start: notes go on across it
            ShowMessage(message);
            return false;
        }
    return true;
}

// Ends the drag. The timer, the button flag and the mouse grab are cleared first, because
// CheckDrop may put up a message and the drag must not go on behind it. Without a target, or with
// a release outside the grid, nothing moves and the selection stays.
void CDocBrowserDlg::MouseRelease(const QPoint& pt)
{
    if (m_timer)
        killTimer(m_timer);
    m_timer = 0;
    m_scrollDirection = 0;
    m_buttonDown = false;
    m_grid->releaseMouse();
    const QRect grid(0, 0, m_offscreen.width(), m_offscreen.height());
    if (!m_current || m_target < 0 || !grid.contains(pt)) {
        m_target = -1;
        Draw();
        return;
    }
    auto& cells = m_current->m_pages.m_cells;
    int first = -1;
    int selected = 0;
    for (size_t i = 0; i < cells.size(); ++i)
        if (cells[i].m_selected) {
            if (first < 0)
                first = int(i);
            ++selected;
        }
    const int count = m_range ? selected : 1;
    if (first < 0 || !CheckDrop(first, count)) {
        m_target = -1;
        Draw();
        return;
    }
    m_current->m_pages.Move(first, count, m_target, m_targetBefore);
    m_anchor = -1;
    m_range = false;
    for (CDocPageCell& c : cells)
        c.m_selected = false;
    m_target = -1;
    Draw();
}

// The actions are 0 first row, 1 a row up, 2 a row down, 3 last screen, 4 a screen up, 5 a screen
// down. With 23 cards in 5 columns and 2 visible rows, lastScreen is (5 - 2) * 5 = 15, and a step
// down from there does nothing because 15 + 10 is past the end.
void CDocBrowserDlg::ScrollRows(int action)
{
    if (!m_current)
        return;
    const int n = int(m_current->m_pages.m_cells.size());
    const int screen = m_rows * m_columns;
    const int lastScreen = std::max(0, ((n + m_columns - 1) / m_columns - m_rows) * m_columns);
    switch (action) {
    case 0: m_firstShown = 0; break;
    case 1: m_firstShown = std::max(0, m_firstShown - m_columns); break;
    case 2:
        if (m_firstShown + screen < n)
            m_firstShown += m_columns;
        break;
    case 3: m_firstShown = lastScreen; break;
    case 4: m_firstShown = std::max(0, m_firstShown - screen); break;
    case 5: m_firstShown = std::min(lastScreen, m_firstShown + screen); break;
    default: return;
    }
    Refresh();
}

void CDocBrowserDlg::ChangeCardsPerRow(int delta)
{
    const int count = m_perRow + delta;
    if (count < 1 || count > kMaxPerRow)
        return;
    m_perRow = count;
    m_cardWidth = (m_offscreen.width() - 20) / count - 30;
    m_cardHeight = int(m_cardWidth * 0.7);
    // Fewer cards are larger ones, so a card may outgrow the grid. In an image 880 by 500, one
    // card would be 830 wide and 581 high; it is cut to 430 high and 614 wide.
    if (delta < 0 && m_cardHeight > m_offscreen.height()) {
        m_cardHeight = m_offscreen.height() - 70;
        m_cardWidth = int(m_cardHeight / 0.7);
    }
    m_firstShown = 0;
    Refresh();
}

void CDocBrowserDlg::UndoMove()
{
    if (m_current && m_current->m_pages.Undo()) {
        m_firstShown = 0;
        Refresh();
    }
}

void CDocBrowserDlg::RedoMove()
{
    if (m_current && m_current->m_pages.Redo()) {
        m_firstShown = 0;
        Refresh();
    }
}

// The Close button and the window's own close both come here. The question is asked only if the
// order differs from the start, and any answer but Yes keeps the browser open.
void CDocBrowserDlg::TryClose()
{
    if (m_current && m_current->m_pages.IsOrderChanged()
        && ShowResourceMessage(40014, 0, fw::MB_YESNO | fw::MB_ICONQUESTION) != fw::IDYES)
        return;
    accept();
}

void CDocBrowserDlg::closeEvent(QCloseEvent* event)
{
    // The event is refused so that the window goes away through accept(); QDialog's own handling
    // would reject, and RearrangePages would then drop the moves.
    event->ignore();
    TryClose();
}

void CDocBrowserDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        if (event->key() == Qt::Key_Z) {
            UndoMove();
            return;
        }
        if (event->key() == Qt::Key_Y) {
            RedoMove();
            return;
        }
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return; // Enter does not end the browser
    // Escape is left to QDialog, which rejects the dialog, so the moves are not carried out.
    QDialog::keyPressEvent(event);
}

// ---- carrying the moves out ----

int CarryOutPageMoves(CZelDoc* doc, const std::vector<CPageMoveRecord>& moves)
{
    // Replays the moves one at a time as copy, insert, delete. Their positions refer to the order
    // each move found, so they have to run in sequence, and the first failure ends the loop. The
    // result is the number of moves completed.
    if (!doc || !doc->GetBodyPages())
        return 0;
    TCUndoManager* undo = doc->m_undoManager;
    if (!undo) {
        ShowResourceMessage(40011, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
        return 0;
    }
    // The user's pending pages clip is set aside and given back afterwards.
    struct ClipAside {
        // The copying below uses the same pending clip. The destructor gives the user's clip back
        // on the way out, also after a break.
        std::unique_ptr<TCClipData> clip = TakePendingDocumentClip();
        ~ClipAside() { RestorePendingDocumentClip(std::move(clip)); }
    } aside;
    int done = 0;
    for (const CPageMoveRecord& m : moves) {
        const int f = m.m_first + 1;
        const int l = m.m_first + m.m_count;
        const int target = m.m_target + 1;
        // Every check before anything changes: the insertion cannot be undone one move at a time.
        if (!CanCopyPageRange(doc, f, l, false) || !CanSplitAtPage(doc, target, m.m_before, true)
            || !CanDeletePageRange(doc, f, l, true)) {
            ShowResourceMessage(40011, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            break;
        }
        CopyPagesToDocumentClip(doc, f, l);
        const int inserted = PendingDocumentClip() ? InsertDocumentClip(doc, target, m.m_before, false) : 0;
        if (inserted != m.m_count) {
            ShowResourceMessage(40011, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            break;
        }
        // The originals are deleted after the copies are in, so copies placed ahead of them push
        // them back. Moving page 4 before page 1: at is 1, shift is 1, and page 5 is deleted.
        // Moving pages 1 and 2 behind page 4: at is 5, shift is 0, and pages 1 to 2 go.
        const int at = m.m_before ? target : target + 1;
        const int shift = at <= f ? m.m_count : 0;
        if (!DeletePageRange(doc, f + shift, l + shift, true)) {
            ShowResourceMessage(40011, 0, fw::MB_OK | fw::MB_ICONINFORMATION);
            break;
        }
        ++done;
    }
    doc->UpdateAllViews(nullptr, 0x10, {fw::HintKind::PageArray, doc->GetPageArray()});
    return done;
}

// True once at least one move has been carried out, even if a later one stopped the rest. The
// moves stay readable after exec because the dialog object lives on this function's stack.
bool RearrangePages(CZelView& view)
{
    CZelDoc* doc = view.GetDocument();
    // Without a display (batch runs) nobody could answer the browser.
    if (!doc || !ScreenAvailable())
        return false;
    CDocBrowserDlg dialog(&view);
    if (dialog.exec() != QDialog::Accepted || dialog.Moves().empty())
        return false;
    return CarryOutPageMoves(doc, dialog.Moves()) > 0;
}
