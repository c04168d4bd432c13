// Test support: the rules a table continued over pages keeps after every layout, edit and
// command, checked over the whole body text. One checker for every table test.
#pragma once

#include <map>
#include <vector>

#include <QString>
#include <QStringList>

#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "table/table.h"
#include "tableedit/tablechain.h"

namespace tabletest {

struct PieceAt {
    CTable* table = nullptr;
    TCLine* line = nullptr;
    int index = 0;
};

// Every table piece in the body text in text order, with its anchor.
inline std::vector<PieceAt> BodyTablePieces(CZelDoc* doc)
{
    std::vector<PieceAt> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (!n->IsObject())
                continue;
            TCFrame* f = doc->FindFrameById(int32_t(n->value), l);
            if (f && f->m_type == TCFrame::kTable && !f->IsFloating())
                out.push_back({TableOfFrame(f), l, i});
        }
    return out;
}

// The pieces of each chain (by table id) in text order.
inline std::map<int32_t, std::vector<PieceAt>> BodyTableChains(CZelDoc* doc)
{
    std::map<int32_t, std::vector<PieceAt>> chains;
    for (const PieceAt& p : BodyTablePieces(doc))
        chains[p.table->m_tableId].push_back(p);
    return chains;
}

// Every table piece standing in the text of a cell of a body table (at any depth), in text order:
// piece after piece of the outer chain, row after row, cell after cell.
inline void CollectNestedPieces(CZelDoc* doc, CTable* table, std::vector<PieceAt>& out, int depth = 0)
{
    if (depth > 16)
        return;
    table->ForEachCell([&](TCTableCell* c) {
        TCFrame* cf = c->GetFrame();
        for (TCLine* l = cf ? cf->GetFirstLine() : nullptr; l; l = cf->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                TCFrame* f = n->IsObject() ? doc->FindFrameById(int32_t(n->value), l) : nullptr;
                if (f && f->m_type == TCFrame::kTable && !f->IsFloating()) {
                    out.push_back({TableOfFrame(f), l, i});
                    CollectNestedPieces(doc, TableOfFrame(f), out, depth + 1);
                }
            }
    });
}

inline std::map<int32_t, std::vector<PieceAt>> NestedTableChains(CZelDoc* doc)
{
    std::vector<PieceAt> all;
    for (const PieceAt& p : BodyTablePieces(doc))
        CollectNestedPieces(doc, p.table, all);
    std::map<int32_t, std::vector<PieceAt>> chains;
    for (const PieceAt& p : all)
        chains[p.table->m_tableId].push_back(p);
    return chains;
}

// Empty when every chain keeps its rules, the chains of tables nested in cells too; else one line
// per broken rule.
inline QString CheckTableChains(CZelDoc* doc)
{
    QStringList faults;
    auto fault = [&](int32_t id, const QString& what) { faults << QStringLiteral("table %1: %2").arg(id).arg(what); };
    auto chains = BodyTableChains(doc);
    for (auto& [id, pieces] : NestedTableChains(doc)) {
        if (chains.count(id))
            fault(id, QStringLiteral("stands both in the body text and in a cell"));
        chains[id] = pieces;
    }
    for (const auto& [id, pieces] : chains) {
        for (size_t k = 0; k < pieces.size(); ++k) {
            CTable* t = pieces[k].table;
            TCFrame* f = t->GetFrame();
            // Consecutive anchors: the chain walk finds the same neighbours as the text does.
            CTable* prev = GetPrevTablePiece(doc, t);
            if (prev != (k > 0 ? pieces[k - 1].table : nullptr))
                fault(id, QStringLiteral("piece %1 has the wrong previous piece").arg(k));
            if (k > 0) {
                TCFrame* holder = pieces[k].line->GetFrame();
                const bool frameStart = holder && holder->GetLineList()->GetFirst() == pieces[k].line;
                bool onlyAnchors = true;
                for (int i = 0; i < pieces[k].index; ++i)
                    onlyAnchors = onlyAnchors && pieces[k].line->GetCharNode(uint16_t(i))->IsObject();
                if (!frameStart || !onlyAnchors)
                    fault(id, QStringLiteral("piece %1 is not anchored at the top of its frame").arg(k));
                if (f->GetPage() == pieces[k - 1].table->GetFrame()->GetPage())
                    fault(id, QStringLiteral("pieces %1 and %2 share a page").arg(k - 1).arg(k));
                if (t->m_headingRows != pieces[0].table->m_headingRows)
                    fault(id, QStringLiteral("piece %1 has another heading-row count").arg(k));
            }
            if (!t->GetFirstRow())
                fault(id, QStringLiteral("piece %1 has no rows").arg(k));
            // The lines' table flags: continued from the line before, going on in the next.
            const uint8_t flags = pieces[k].line->GetFlagByte(1);
            if (pieces[k].line->GetY() != -1 && !pieces[k].line->IsRelayoutPending()) {
                if (bool(flags & 0x02) != (k > 0))
                    fault(id, QStringLiteral("the line of piece %1 says wrongly whether it continues a table").arg(k));
                if (bool(flags & 0x04) != (k + 1 < pieces.size()))
                    fault(id, QStringLiteral("the line of piece %1 says wrongly whether its table goes on").arg(k));
            }
            if (f->GetPage() != pieces[k].line->GetPage())
                fault(id, QStringLiteral("piece %1 is not on its line's page").arg(k));
            int32_t top = INT32_MAX, bottom = INT32_MIN;
            for (TCTableRow* r = t->GetFirstRow(); r; r = r->GetNextRow()) {
                if (!r->GetFirstCell())
                    fault(id, QStringLiteral("piece %1 has an empty row").arg(k));
                for (TCTableCell* c = r->GetFirstCell(); c; c = c->m_next) {
                    top = std::min(top, c->GetTop());
                    bottom = std::max(bottom, c->GetBottom());
                    const int s = c->GetPieceState();
                    if (pieces.size() == 1 && s != 0)
                        fault(id, QStringLiteral("a table of one piece holds a cell piece"));
                    if ((s == 2 || s == 3) && (k == 0 || r != t->GetFirstRow()))
                        fault(id, QStringLiteral("a later cell piece outside the first row of piece %1").arg(k));
                    if ((s == 2 || s == 3) && !TCTableCell::GetPrevPiece(doc, c))
                        fault(id, QStringLiteral("a later cell piece in piece %1 has no earlier piece").arg(k));
                    if ((s == 1 || s == 2) && !TCTableCell::GetNextPiece(doc, c))
                        fault(id, QStringLiteral("a cell piece in piece %1 does not continue").arg(k));
                    if (c->GetFrame() && c->GetFrame()->GetPage() != f->GetPage())
                        fault(id, QStringLiteral("a cell of piece %1 is on another page").arg(k));
                }
            }
            if (t->GetFirstRow() && (top < f->m_rect.top || bottom > f->m_rect.bottom))
                fault(id, QStringLiteral("the cells of piece %1 leave its frame").arg(k));
            // Heading rows: a later piece leaves their height free at its top.
            if (k > 0 && t->m_headingRows > 0 && t->GetFirstRow()) {
                const int32_t h = GetHeadingRowsHeight(doc, pieces[0].table);
                if (top - f->m_rect.top != h)
                    fault(id, QStringLiteral("piece %1 leaves %2 above its rows, the heading rows need %3")
                                  .arg(k).arg(top - f->m_rect.top).arg(h));
            }
        }
    }
    return faults.join(QLatin1Char('\n'));
}

} // namespace tabletest
