/*
 * Builds the two pictures of a table's header entry, either by drawing column letters and row
 * numbers or by copying what the view shows in the same places. Both ways store into the same
 * columnBand and rowBand, so a later call replaces the earlier pictures. Both reach the document
 * and its table manager through the entry's table frame, and give 0 unless the manager has an
 * operation object. When drawing, the sorted grid lines decide how many columns are named and
 * which number the first row gets.
 */
#include "table/cellheaders.h"

#include <algorithm>
#include <vector>

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>

#include "docfile/zeldoc.h"
#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/page.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "tableedit/tableservices.h"

namespace {

// Used twice: for the left end of the column band's gradient, which fades to white, and for the
// corner triangle.
const QColor kGradientStart(225, 228, 248);
const QColor kCornerSquare(210, 222, 251);
const QColor kLineColour(188, 200, 230);
const QColor kRowBand(239, 242, 248);

// The grid's column and row lines relative to the table, from the table manager; without it, the
// distinct cell edges of the piece.
void GridLines(TCTableManager& manager, CTable* table, std::vector<int32_t>& columns, std::vector<int32_t>& rows)
{
    const auto& grid = TableManagerServices().gridLines;
    if (grid && grid(manager, columns, rows) && !columns.empty() && !rows.empty())
        return;
    // The service may have filled one list before the fallback was chosen, so both start empty
    // again.
    columns.clear();
    rows.clear();
    const TRect* frame = table->GetFrameRect();
    table->ForEachCell([&](TCTableCell* c) {
        if (!c->GetRect())
            return;
        columns.push_back(c->GetLeft() - frame->left);
        columns.push_back(c->GetRight() - frame->left);
        rows.push_back(c->GetTop() - frame->top);
        rows.push_back(c->GetBottom() - frame->top);
    });
    // Neighbouring cells add their shared edge twice. Two columns of 720 give 0, 720, 720, 1440,
    // which becomes 0, 720, 1440: one line more than there are columns.
    for (auto* v : {&columns, &rows}) {
        std::sort(v->begin(), v->end());
        v->erase(std::unique(v->begin(), v->end()), v->end());
    }
}

// drawLine includes both end points, hence the last pixel at height - 1.
void VerticalLine(QPainter& p, int x, int height)
{
    p.setPen(QPen(kLineColour, 1));
    p.drawLine(x, 0, x, height - 1);
}

void HorizontalLine(QPainter& p, int y, int width)
{
    p.setPen(QPen(kLineColour, 1));
    p.drawLine(0, y, width - 1, y);
}

// The size follows the zoom: 150 gives 15 pixels. At a zoom of 5 the integer division gives 0,
// which is raised to 1 because Qt needs a pixel size above 0.
QFont HeaderFont(const TCDrawContext& ctx)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(std::max(1, ctx.zoom * 10 / 100));
    return font;
}

// False for middle and last pieces, which continue a cell begun in an earlier piece.
bool StartsACell(const TCTableCell* c)
{
    return c->GetPieceState() == TCTableCell::kWhole || c->GetPieceState() == TCTableCell::kFirstPiece;
}

} // namespace

// Builds the name from its last letter. For 52, 51 % 26 is 25, a Z, and 51 / 26 leaves 1, an A in
// front: "AZ". Subtracting 1 first is needed because there is no letter for zero. A number of 0 or
// less gives an empty name.
QString CellColumnName(int number)
{
    QString name;
    for (int n = number; n > 0; n = (n - 1) / 26)
        name.prepend(QChar(u'A' + (n - 1) % 26));
    return name;
}

// The device context is only tested for null; the drawing goes into new images, scaled by ctx. The
// entry is changed only at the end, so a return of 0 leaves its pictures as they were.
int RenderCellAddressHeaders(fw::DC* dc, TCDrawContext& ctx, TCCellAddressHeader* entry)
{
    CTable* table = entry ? entry->table : nullptr;
    TCFrame* tableFrame = table ? table->GetFrame() : nullptr;
    CZelDoc* doc = tableFrame ? tableFrame->GetDocument() : nullptr;
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    if (!dc || !doc || !manager || !manager->m_operation || !tableFrame->GetPage() || !table->GetFirstRow()
        || !table->GetFirstCell())
        return 0;
    const TRect fr = tableFrame->m_rect;
    std::vector<int32_t> columns, rows;
    GridLines(*manager, table, columns, rows);
    const QFont font = HeaderFont(ctx);

    // ---- column band: letters over the columns ----
    const TRect colRect = ctx.ToDevice({fr.left - kCellHeaderBand, fr.top - kCellHeaderBand, fr.right, fr.top});
    // The extra pixel in the width makes room for the line at the table's right edge. Sizes are
    // kept at 1 or more because a painter cannot work on an empty image.
    const int cw = std::max(1, colRect.right - colRect.left + 1), ch = std::max(1, colRect.bottom - colRect.top);
    QImage colBand(cw, ch, QImage::Format_RGB32);
    {
        QPainter p(&colBand);
        QLinearGradient gradient(0, 0, cw, 0);
        gradient.setColorAt(0, kGradientStart);
        gradient.setColorAt(1, Qt::white);
        p.fillRect(colBand.rect(), gradient);
        // The corner square with its triangle.
        const QRect square(QPoint(3, 3), QPoint(ch + 1, ch + 1));
        p.fillRect(square, kCornerSquare);
        // The right angle is at the lower right. For a band 24 pixels high the square runs from 3
        // to 25, and the points are (20, 10), (10, 20) and (20, 20).
        const QPolygon triangle({QPoint(square.right() - 5, square.top() + square.height() / 3),
                                 QPoint(square.left() + square.width() / 3, square.bottom() - 5),
                                 QPoint(square.right() - 5, square.bottom() - 5)});
        p.setPen(Qt::NoPen);
        p.setBrush(kGradientStart);
        p.drawPolygon(triangle);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(kLineColour, 1));
        p.drawRect(0, 0, cw - 1, ch - 1);
        p.setFont(font);
        for (size_t i = 0; i < columns.size(); ++i) {
            // The page position is converted first and the band's left subtracted afterwards, so
            // the rounding is that of the table's real place on the page.
            const int x = ctx.ToDeviceX(fr.left + columns[i]) - colRect.left;
            // The last line only closes the last column and gets no name.
            if (i + 1 < columns.size()) {
                const int next = ctx.ToDeviceX(fr.left + columns[i + 1]) - colRect.left;
                const QString name = CellColumnName(int(i) + 1);
                // Leaves out the pixels of both lines: with x at 24 and next at 72 the name may
                // use 25 to 71.
                const QRect cell(x + 1, 0, std::max(0, next - x - 1), ch);
                // Centred when the column is wide enough for its name, else from its left, clipped.
                const int flags = (p.fontMetrics().horizontalAdvance(name) <= cell.width() ? Qt::AlignHCenter : Qt::AlignLeft)
                                  | Qt::AlignVCenter | Qt::TextSingleLine;
                // Saving and restoring removes the clip again; the column line at x lies outside
                // it and would otherwise not appear.
                p.save();
                p.setClipRect(cell);
                p.setPen(Qt::black);
                p.drawText(cell, flags, name);
                p.restore();
            }
            VerticalLine(p, x, ch);
        }
    }

    // ---- row band: numbers beside the rows ----
    const TRect rowRect = ctx.ToDevice({fr.left - kCellHeaderBand, fr.top, fr.left, fr.bottom});
    // Here the height has the extra pixel, for the line at the table's bottom.
    const int rw = std::max(1, rowRect.right - rowRect.left), rh = std::max(1, rowRect.bottom - rowRect.top + 1);
    QImage rowBand(rw, rh, QImage::Format_RGB32);
    {
        QPainter p(&rowBand);
        p.fillRect(rowBand.rect(), kRowBand);
        VerticalLine(p, 0, rh);
        p.setFont(font);
        auto yOf = [&](int32_t y) { return ctx.ToDeviceY(y) - rowRect.top; };
        auto number = [&](int n, int top, int bottom) {
            p.setPen(Qt::black);
            p.drawText(QRect(1, top, rw - 1, std::max(0, bottom - top)), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                       QString::number(n));
        };
        TCTableRow* first = table->GetFirstRow();
        TCTableCell* reference = nullptr;
        // Looks for a cell that begins in this piece. If the first row holds only continued cells,
        // the next row's first cell is used, and the first row is then numbered backwards from it.
        for (TCTableCell* c = first->GetFirstCell(); c && !reference; c = c->m_next)
            if (StartsACell(c))
                reference = c;
        if (!reference && first->GetNextRow())
            reference = first->GetNextRow()->GetFirstCell();
        // The frame starts above the first cell here, so the row lines drawn later would leave the
        // band's top edge open.
        const bool headingAbove = table->m_headingRows > 0 && fr.top < table->GetFirstCell()->GetTop();
        if (headingAbove)
            HorizontalLine(p, 0, rw);
        if (reference && reference->GetRect()) {
            // The piece's first row keeps its number in the whole table.
            int base = int(rows.size());
            if (const TRect* box = reference->GetGridBox()) {
                // The grid box's top must match a row line exactly. With lines at 0, 450, 900 and
                // 1350, a top of 450 gives base 1, so the reference row is number 2.
                const auto at = std::find(rows.begin(), rows.end(), box->top);
                if (at != rows.end())
                    base = int(at - rows.begin());
            }
            // If the first row is a continuation and the reference row is number 2, n drops from 2
            // to 1 for the first row and is back at 2 for the reference row.
            int n = base + 1;
            for (TCTableRow* r = first; r; r = r->GetNextRow()) {
                TCTableCell* c = r->GetFirstCell();
                // A row passed over here does not use up a number.
                if (!c || !c->GetRect())
                    continue;
                if (c->GetTop() < reference->GetTop())
                    --n; // the continuation of the previous page's row shows its number
                const int top = yOf(c->GetTop());
                HorizontalLine(p, top, rw);
                TCTableRow* next = r->GetNextRow();
                const bool last = !next || !next->GetFirstCell();
                // A row ends one pixel above the next row's line; the last one reaches down to the
                // frame's bottom.
                const int bottom = last ? yOf(fr.bottom) : yOf(next->GetFirstCell()->GetTop()) - 1;
                number(n, top, bottom);
                // Keeps the closing line inside the picture.
                if (last)
                    HorizontalLine(p, std::min(bottom, rh - 1), rw);
                ++n;
            }
        } else {
            // No cell with a rectangle begins here, so the band shows a single number between two
            // lines.
            const int top = yOf(table->GetFirstCell()->GetTop());
            HorizontalLine(p, top, rw);
            HorizontalLine(p, rh - 1, rw);
            // Starts from the number of the grid's last row: four lines give 3.
            int shown = int(rows.size()) - 1;
            for (TCTableRow* r = first; r && shown == int(rows.size()) - 1; r = r->GetNextRowInChain())
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next)
                    if (StartsACell(c) && c->GetGridBox()) {
                        const auto at = std::find(rows.begin() + (rows.empty() ? 0 : 1), rows.end(), c->GetGridBox()->top);
                        if (at != rows.end()) {
                            shown = int(at - rows.begin());
                            break;
                        }
                    }
            number(shown, top, rh - 1);
        }
    }
    entry->columnBand = std::move(colBand);
    entry->rowBand = std::move(rowBand);
    return 1;
}

// Works on a copy of ctx, so the caller's context keeps its scale and origin. When the view offers
// no picture to copy from, the entry is left unchanged.
int SaveScreenUnderHeaders(fw::DC* dc, TCDrawContext& ctx, TCCellAddressHeader* entry)
{
    CTable* table = entry ? entry->table : nullptr;
    TCFrame* tableFrame = table ? table->GetFrame() : nullptr;
    CZelDoc* doc = tableFrame ? tableFrame->GetDocument() : nullptr;
    TCTableManager* manager = doc ? doc->GetTableManager() : nullptr;
    TCPage* page = tableFrame ? tableFrame->GetPage() : nullptr;
    if (!dc || !doc || !manager || !manager->m_operation || !page)
        return 0;
    // The view's drawing context, its origin at the table's page.
    TCDrawContext view = ctx;
    view.dpiX = view.dpiY = 300;
    view.zoom = 100;
    manager->m_operation->GetDrawContext(&view);
    TRect pageRect{0, 0, page->m_paper.m_width, page->m_paper.m_height};
    manager->m_operation->PageToDeviceRect(page, &pageRect);
    // With the page's device corner as origin, ToDevice can take the table's page coordinates
    // directly.
    view.originX = pageRect.left;
    view.originY = pageRect.top;
    TCViewInterface* viewInterface = manager->m_operation->GetView();
    fw::DC* viewDc = viewInterface ? viewInterface->GetViewDC() : nullptr;
    QImage* screen = viewDc ? viewDc->TargetImage() : nullptr;
    int saved = 0;
    if (screen) {
        const TRect fr = tableFrame->m_rect;
        auto grab = [&](const TRect& band) {
            const TRect d = view.ToDevice(band);
            // copy makes an image with its own pixels, so the saved bands outlive the view's
            // device context. The area starts one pixel left of and above the band.
            return screen->copy(d.left - 1, d.top - 1, std::max(1, d.right - d.left), std::max(1, d.bottom - d.top));
        };
        entry->columnBand = grab({fr.left - kCellHeaderBand, fr.top - kCellHeaderBand, fr.right, fr.top});
        entry->rowBand = grab({fr.left - kCellHeaderBand, fr.top, fr.left, fr.bottom});
        saved = 1;
    }
    // Released whenever it was obtained, even if it had no picture to copy.
    if (viewDc)
        viewInterface->ReleaseViewDC(viewDc);
    return saved;
}
