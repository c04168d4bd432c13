// Character attribute operations of the editing engine: reading the attribute of the caret, the
// block or the selected frames (with the mask of the fields common to all of it), the small
// setters the view's commands call (faces, sizes, style toggles, width ratios, script position,
// colours, input language), and the applier that carries one change into the caret's input
// attribute, a text block, the selected frames or the document's default attribute.
#include "editing/zelop.h"

#include <algorithm>
#include <map>
#include <set>

#include "caret/selectionset.h"
#include "dialogs/bullet.h"
#include "editing/editservices.h"
#include "editing/format_p.h"
#include "editing/formatservices.h"
#include "editing/macrorecord.h"
#include "framework/prompt.h"
#include "layout/framefit.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/fonttable.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "print/forminfo.h"
#include "table/celledgesizer.h"
#include "table/table.h"
#include "tableedit/framelookup.h"
#include "tableedit/tablechain.h"
#include "tableedit/tablemanager.h"
#include "undo/undotables.h"

using namespace fmt_p;

namespace {

constexpr uint32_t kLow24 = 0xFFFFFF;
constexpr uint32_t kFaceBits = kTextMaskHangulFace | kTextMaskLatinFace;
constexpr uint32_t kSizeBits = kTextMaskHangulSize | kTextMaskLatinSize;

bool IsParagraphEndNode(const TCCharNode* n) { return n && n->IsText() && n->TextCode() == 10; }

// Nodes whose attribute counts for the selection's common attribute.
bool CountsForSelection(const TCCharNode& n, CZelDoc* doc, int index)
{
    if (!n.IsText())
        return false;
    if (IsParagraphEndNode(&n) && index != 0)
        return false;
    if (n.kind == 0 && (n.flags & kNumberingTextFlag))
        return false;
    return !n.IsMarked(static_cast<fw::Document*>(doc));
}

// Check-box symbols never change face.
bool IsCheckBoxSymbol(const TCCharNode& n) { return n.kind == 4 && n.flags && (n.value == 254 || n.value == 168); }

// The first character attribute of a frame's text; the default entry without one.
const TCTextAtt& FirstTextAttribute(CZelDoc* doc, TCFrame* frame)
{
    const TCTextAttArray* atts = doc->GetTextAttArray();
    if (frame && IsTextFrameType(frame->m_type))
        for (TCLine* l = frame->GetFirstLine(); l; l = frame->GetLineList()->GetNext(l))
            if (const TCCharNode* n = l->GetFirstTextNode())
                return atts->GetAtOrDefault(n->attr);
    return atts->GetDefault();
}

// What one node gets of a change: numbering text and check-box symbols keep some fields.
uint32_t NodeMask(CZelDoc* doc, const TCLine* line, const TCCharNode& n, uint32_t mask, bool block)
{
    uint32_t m = mask;
    if (n.kind == 0 && (n.flags & kNumberingTextFlag)) {
        TCBullet* bullet = GetLineBullet(doc, line, true);
        if ((m & kTextMaskTextColor) && bullet) {
            const TCBulletLevel* level = bullet->GetLevel(line->GetOutlineLevel() < 9 ? line->GetOutlineLevel() : 0);
            if (level && level->charAtt.GetTextColor() != 0)
                m &= ~kTextMaskTextColor;
        }
        const TCFormatServices& svc = FormatServices();
        if (block && svc.numberingSizeOption && svc.numberingSizeOption())
            m &= ~kSizeBits;
        if (svc.outlineFaceOption && svc.outlineFaceOption() && bullet && !bullet->IsSymbolBullet())
            m &= ~kFaceBits;
    } else if (IsCheckBoxSymbol(n)) {
        m &= ~kFaceBits;
    }
    return m;
}

// Merges the change into nodes [from, to) of a line; runs of one old index are merged once.
void MergeNodes(CZelDoc* doc, TCLine* line, int from, int to, const TCTextAttChange& change, int step, uint16_t limit,
    bool block)
{
    TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    if (!nodes)
        return;
    TCTextAttArray* atts = doc->GetTextAttArray();
    int cachedOld = -1;
    uint32_t cachedMask = 0;
    uint16_t cachedNew = 0;
    for (int i = std::max(0, from); i < std::min(to, nodes->GetSize()); ++i) {
        TCCharNode& n = (*nodes)[i];
        const uint32_t m = NodeMask(doc, line, n, change.mask, block);
        if (!m)
            continue;
        if (n.attr != cachedOld || m != cachedMask) {
            TCTextAtt merged = atts->GetAtOrDefault(n.attr);
            MergeTextAttribute(merged, change.att, m, step, limit);
            cachedOld = n.attr;
            cachedMask = m;
            cachedNew = atts->FindOrAdd(merged);
        }
        n.attr = cachedNew;
    }
}

// Every character of a text frame takes the change, with an undo record of its own (pushed into
// the caller's group) unless undo is off.
void MergeFrameText(CZelDoc* doc, TCUndoManager* undo, TCFrame* frame, const TCTextAttChange& change, int step)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    if (!first)
        return;
    TCLine* last = frame->GetLineList()->GetLast();
    if (!EditState().bulkLoad && UndoOn(undo))
        Push(undo, undo::kCharAttr, TCUndoManager::CreateTwoPositionRecord(doc, first, last, 0, last->GetCharCount(), 0));
    for (TCLine* l = first; l; l = frame->GetLineList()->GetNext(l))
        MergeNodes(doc, l, 0, l->GetCharCount(), change, step, 0, false);
}

} // namespace

// ---- reading ----

void TCZelOp::GetCharAttribute(TCTextAttChange& change, bool collect)
{
    CZelDoc* doc = m_document;
    if (!doc || !m_caret || !m_selection)
        return;
    TCCaret& caret = *m_caret;
    const bool atCaret = caret.m_line && (caret.m_mode == TCCaret::kText || caret.m_mode == TCCaret::kBlock);
    const std::vector<TCFrame*> frames = m_selection->GetFrames();
    if (atCaret)
        change.att = caret.GetInputAttr();
    else if (!frames.empty())
        change.att = FirstTextAttribute(doc, frames.front());
    else
        change.att = doc->GetTextAttArray()->GetDefault();
    if (!collect)
        return;
    TCTextAtt::ResetCommonShade();
    const TCTextAttArray* atts = doc->GetTextAttArray();
    bool first = true;
    int lastIndex = -1;
    auto visit = [&](TCLine* line, int from, int to) {
        const TCCharNodeArray* nodes = line->GetNodes();
        for (int i = from; nodes && i < to && i < nodes->GetSize(); ++i) {
            const TCCharNode& n = (*nodes)[i];
            if (!CountsForSelection(n, doc, i))
                continue;
            if (first) {
                change.att = atts->GetAtOrDefault(n.attr);
                first = false;
            } else if (n.attr != lastIndex) {
                if (change.att.NarrowCommonMask(atts->GetAtOrDefault(n.attr), change.mask) < 0)
                    return false;
            }
            lastIndex = n.attr;
        }
        return true;
    };
    if (caret.m_mode == TCCaret::kBlock && caret.m_line) {
        const Span s = BlockSpan(caret);
        for (TCLine* l = s.first; l; l = NextLine(l)) {
            int from = l == s.first ? s.firstIndex : 0;
            int to = l == s.last ? s.lastIndex : l->GetCharCount();
            if (caret.m_column && EditingServices().columnBlockRange)
                EditingServices().columnBlockRange(caret, l, from, to);
            if (!visit(l, from, to) || l == s.last)
                break;
        }
    } else if (!atCaret) {
        for (TCFrame* f : frames) {
            if (!IsTextFrameType(f->m_type))
                continue;
            bool go = true;
            for (TCLine* l = f->GetFirstLine(); l && go; l = f->GetLineList()->GetNext(l))
                go = visit(l, 0, l->GetCharCount());
            if (!go)
                break;
        }
    }
}

// ---- applying ----

int TCZelOp::ApplyCharAttribute(const TCTextAttChange& changeIn, int macroFlag, int step)
{
    CZelDoc* doc = m_document;
    if (!doc || !m_caret || !m_selection)
        return 0;
    if (((doc->m_flags & CZelDoc::kReadOnly) && !EditState().programEdit && !EditState().bulkLoad)
        || EditState().quickFormula || !(changeIn.mask & kLow24))
        return 0;
    WaitCursor wait;
    TCTextAttChange change = changeIn;
    TCCaret& caret = *m_caret;
    const uint8_t mode = caret.m_mode;
    uint16_t limit = 0;
    if ((doc->m_flags & CZelDoc::kFormGrid) && (change.mask & kSizeBits)
        && (mode == TCCaret::kText || mode == TCCaret::kBlock) && caret.m_line && caret.m_line->GetFrame()
        && caret.m_line->GetFrame()->m_type == TCFrame::kBodyText) {
        if (const TCFormInfo* grid = doc->GetFormInfo()) {
            limit = uint16_t(std::clamp(grid->m_cellWidth, 0, 0xFFFF));
            if (limit) {
                change.att.SetHangulSize(std::min(change.att.GetHangulSize(), limit));
                change.att.SetLatinSize(std::min(change.att.GetLatinSize(), limit));
            }
        } else {
            ShowErrorCode(1000);
        }
    }
    const bool frames = !m_selection->IsEmpty() && (mode == TCCaret::kObjects || mode == TCCaret::kNone);
    if (frames) {
        ApplyCharAttributeToFrames(change, step, 1);
    } else if (mode == TCCaret::kNone || mode == TCCaret::kObjects || !caret.m_line) {
        TCTextAtt def = doc->GetTextAttArray()->GetDefault();
        MergeTextAttribute(def, change.att, change.mask, step, limit);
        doc->SetDefaultTextAtt(def);
    } else if (mode == TCCaret::kBlock) {
        ApplyCharAttributeToBlock(change, step, limit);
    } else {
        caret.HideCaret();
        TCTextAtt input = caret.GetInputAttr();
        MergeTextAttribute(input, change.att, change.mask, step, limit);
        caret.SetInputAttr(input);
        TCLine* line = caret.m_line;
        TCCharNode* end = line->GetCharNode(caret.m_index);
        if (line->IsParagraphLast() && IsParagraphEndNode(end)) {
            TCTextAttArray* atts = doc->GetTextAttArray();
            TCTextAtt merged = atts->GetAtOrDefault(end->attr);
            MergeTextAttribute(merged, change.att, change.mask, step, limit);
            const uint16_t index = atts->FindOrAdd(merged);
            if (index != end->attr) {
                TCUndoManager* undo = GetUndoManager();
                if (UndoOn(undo))
                    Push(undo, undo::kCharAttr,
                        TCUndoManager::CreateTwoPositionRecord(doc, line, line, caret.m_index, caret.m_index + 1, 0));
                end = line->GetCharNode(caret.m_index);
                end->attr = index;
                doc->SetModifiedMark(true);
                if (TextMaskAffectsLayout(change.mask)) {
                    MarkLineRelayout(line);
                    ComposeFromLine(doc, line, line, 0, 0, nullptr, 0);
                    if (line->IsRelayoutPending())
                        InvalidateFrameArea(doc, line->GetFrame());
                } else {
                    InvalidateLines(doc, line, line, 0, nullptr);
                }
            }
        }
        caret.ShowCaret();
    }
    // Macro log.
    if (macroFlag && MacroRecording()) {
        const uint32_t m = change.mask;
        const TCTextAtt& a = change.att;
        const TCFontArray* fonts = doc->GetFontArray();
        auto faceName = [&](uint16_t index) {
            const TCFontEntry* e = fonts ? fonts->GetAt(index) : nullptr;
            return e ? e->GetLogFont().GetFaceName() : QString();
        };
        auto part = [](uint32_t c, int shift) { return int16_t((c >> shift) & 0xFF); };
        if (m & kTextMaskHangulFace)
            MacroRecordFont(faceName(a.GetHangulFace()), 1);
        if (m & kTextMaskLatinFace)
            MacroRecordFont(faceName(a.GetLatinFace()), 2);
        if (m & kSizeBits)
            MacroRecordFontSize(int16_t((m & kTextMaskHangulSize) ? a.GetHangulSize() : a.GetLatinSize()));
        if (m & kTextMaskTextColor) {
            const uint32_t c = a.GetTextColor();
            MacroRecordTextForeColour(part(c, 0), part(c, 8), part(c, 16));
        }
        if (m & (kTextMaskBackColor | kTextMaskBackShown)) {
            const uint32_t c = a.GetBackShown() ? a.GetBackColor() : 0xFFFFFF;
            MacroRecordTextBackColour(part(c, 0), part(c, 8), part(c, 16));
        }
        const uint16_t st = a.GetStyle();
        const int16_t position = (st & 3) == 2 ? 1 : (st & 3) == 1 ? 2 : 0;
        if (m & kTextMaskNormal) {
            MacroAddAction(8326);
        } else {
            if (m & kTextMaskBold)
                MacroRecordBold((st & 0x8000) ? 1 : 0);
            if (m & kTextMaskItalic)
                MacroRecordItalic((st & 0x4000) ? 1 : 0);
            if (m & kTextMaskUnderline)
                MacroRecordUnderLine((st & 0x2000) ? 1 : 0);
            if (m & kTextMaskStrikeOut)
                MacroRecordStrikeOut((st & 0x1000) ? 1 : 0);
            if (m & kTextMaskReverse)
                MacroRecordReverse((st & 0x40) ? 1 : 0);
            if (m & kTextMaskShadow)
                MacroRecordShade((st & 0x800) ? 1 : 0);
        }
        if (m & kTextMaskPosition)
            MacroRecordSuperSub(position);
    }
    return 1;
}

namespace {

// A cell's text laid out again after a change from the line (from the line before it), through to
// the cell's end whatever the stop rules say: a cut cell first takes its next piece's text back
// behind it and gives text back to its earlier pieces afterwards.
void ReflowCellAfterChange(CZelDoc* doc, TCLine* line)
{
    TCFrame* f = line ? line->GetFrame() : nullptr;
    if (!doc || !f || f->m_type != TCFrame::kCellText || !f->GetLineList())
        return;
    const bool cut = FlowServices().cellContinuation && FlowServices().cellContinuation(f) != 0;
    if (cut && FlowServices().joinNextPieceText)
        FlowServices().joinNextPieceText(doc, line);
    TCLine* from = f->GetLineList()->GetPrev(line) ? f->GetLineList()->GetPrev(line) : line;
    for (TCLine* l = from; l; l = f->GetLineList()->GetNext(l))
        MarkLineRelayout(l);
    SetFullRelayout(true);
    ComposeFromLine(doc, from, f->GetLastLine(), 2, 0, nullptr, 0);
    SetFullRelayout(false);
    if (cut && FlowServices().joinCellPieces)
        FlowServices().joinCellPieces(doc, line);
}

// Inline tables anchored in the nodes [from, to) of a line.
template <typename Fn>
void ForEachInlineTable(CZelDoc* doc, TCLine* line, int from, int to, Fn fn)
{
    const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    for (int i = std::max(0, from); nodes && i < std::min(to, nodes->GetSize()); ++i) {
        const TCCharNode& n = (*nodes)[i];
        if (n.kind != 3 && !(n.kind == 4 && (n.flags & 0x20)))
            continue;
        TCFrame* f = TCCharNode::GetAnchoredFrame(&n, doc);
        if (f && f->m_type == TCFrame::kTable && !f->IsFloating())
            if (CTable* t = TableOfFrame(f))
                fn(t);
    }
}

// A table cut over pages that a block reaches into is made one table again before anything is
// recorded: the change then goes into every cell, the text's record holds the one anchor left, and
// the layout cuts the table afresh. A block that starts inside the chain (its first piece before
// the block) merges it too, and only the cells from the block on are noted to take the change.
std::vector<CTable*> InlineTablesInBlock(TCZelOp& op, TCCaret& caret, std::map<CTable*, std::set<int32_t>>& inside)
{
    CZelDoc* doc = op.GetDocument();
    TCTableManager* tm = op.GetTableManager();
    std::vector<CTable*> firsts;
    if (!doc || !tm)
        return firsts;
    const Span s = BlockSpan(caret);
    for (TCLine* l = s.first; l; l = NextLine(l)) {
        int from = l == s.first ? s.firstIndex : 0;
        int to = l == s.last ? s.lastIndex : l->GetCharCount();
        // A column block holds what its columns cover on each line, as the change below takes it.
        if (caret.m_column && EditingServices().columnBlockRange)
            EditingServices().columnBlockRange(caret, l, from, to);
        ForEachInlineTable(doc, l, from, to, [&](CTable* t) {
            CTable* first = GetFirstTablePiece(doc, t);
            if (!first || std::find(firsts.begin(), firsts.end(), first) != firsts.end())
                return;
            // A block starting inside the chain: the cells of its pieces from this one on take
            // the change, known by their frames, which the merge keeps.
            if (first != t) {
                std::set<int32_t>& ids = inside[first];
                for (CTable* p = t; p; p = GetNextTablePiece(doc, p))
                    p->ForEachCell([&](TCTableCell* c) {
                        if (c->GetFrame())
                            ids.insert(c->GetFrame()->m_id);
                    });
                // A cell cut across the block's start is one cell once merged, whichever of its
                // pieces' frames it keeps: all of them are known.
                t->ForEachCell([&](TCTableCell* c) {
                    const int state = c->GetPieceState();
                    if (state != TCTableCell::kMiddlePiece && state != TCTableCell::kLastPiece)
                        return;
                    for (TCTableCell* p = TCTableCell::GetPrevPiece(doc, c); p; p = TCTableCell::GetPrevPiece(doc, p))
                        if (p->GetFrame())
                            ids.insert(p->GetFrame()->m_id);
                });
            }
            firsts.push_back(first);
        });
        if (l == s.last)
            break;
    }
    for (CTable* t : firsts)
        if (GetNextTablePiece(doc, t))
            tm->MergeTablePieces(t, nullptr);
    return firsts;
}

// The inline frames a block's change went into. A text box lays its text out again (a box that
// grows with its text fits it, and the text around follows when the block is composed); this
// waits until the block's walk is over, as it may lay out the lines being walked. A table's cells
// fit their text again and the grid is rebuilt, the manager's current table kept.
void ReflowInlineFrames(TCZelOp& op, const std::vector<CTable*>& tables, const std::vector<TCFrame*>& boxes = {})
{
    for (TCFrame* f : boxes) {
        SetFullRelayout(true);
        ReflowFrame(op.GetDocument(), f);
        SetFullRelayout(false);
    }
    TCTableManager* tm = op.GetTableManager();
    if (!tm || tables.empty())
        return;
    CTable* current = tm->m_currentTable;
    const int32_t currentId = tm->m_currentTableId;
    for (CTable* t : tables) {
        if (!t->GetFrame())
            continue;
        // Every cell fits its text again; the anchor line's layout cuts the table afresh.
        const std::vector<TCFrame*> frames {t->GetFrame()};
        SetFullRelayout(true);
        tm->RefitTables(&frames);
        SetFullRelayout(false);
        // The fit shrinks no cell of the last row (nothing below it to scan): that row is fitted
        // to its text here, as undoing a larger size needs.
        TCTableRow* lastRow = nullptr;
        for (TCTableRow* r = t->GetFirstRow(); r; r = r->GetNextRow())
            lastRow = r;
        if (TCTableCell* c = lastRow ? lastRow->GetFirstCell() : nullptr; c && c->GetFrame() && t->IsCellEditable(c)) {
            TCCellEdgeSizer sizer(c);
            int32_t further = 0;
            if (const int32_t limit = sizer.GetShrinkLimit(1, further, 1); limit > 0)
                sizer.Resize(c->GetFrame()->m_rect.bottom, -limit, 0, 0, std::max(further - limit, 0));
        }
        // Text aligned while its cell was taller stands where its alignment puts it now.
        t->ForEachCell([&](TCTableCell* c) {
            if (c->GetFrame()) {
                AlignFrameTextTop(op.GetDocument(), c->GetFrame(), 1);
                AlignFrameTextVertically(op.GetDocument(), c->GetFrame(), 1);
            }
        });
        tm->SelectTable(t);
        tm->BuildGrid(1);
        if (TCLine* anchor = t->GetFrame()->m_anchorLine)
            MarkLineRelayout(anchor);
    }
    tm->m_currentTable = current;
    tm->m_currentTableId = currentId;
    if (current)
        tm->BuildGrid(1);
}

// Undo and redo of a block's change over an inline table fit the table's cells to their text
// again, as the change did: pushed before the cells' records (undo ends with it) and after them
// (redo ends with it). The table is known by its first piece's frame, which merging keeps.
// The frames whose ids the cut and the new pages hand out: every piece's frame and its cells'
// frames, in chain order, then the body pages' frames.
std::vector<TCFrame*> NumberedFramesOf(CZelDoc* doc, CTable* first)
{
    std::vector<TCFrame*> out;
    for (CTable* t = first; t; t = GetNextTablePiece(doc, t)) {
        out.push_back(t->GetFrame());
        t->ForEachCell([&](TCTableCell* c) { out.push_back(c->GetFrame()); });
    }
    if (TCPageArray* pages = doc->GetBodyPages())
        for (int i = 0; i < pages->GetSize(); ++i) {
            TCFrameList& body = pages->GetAt(i)->GetBodyFrames();
            for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f))
                out.push_back(f);
        }
    return out;
}

// Gives the frames the ids they had when the change was made. Replays build the pieces and pages
// in another order, so the counter hands the same ids out differently; the ids are only swapped
// among themselves, and only when the same frames came back.
void RenumberAsBefore(CZelDoc* doc, CTable* first, const std::vector<int32_t>& ids, int32_t counter)
{
    // Ids the replays took beyond the change's own go back when nothing holds them.
    auto restoreCounter = [&] {
        if (counter <= 0 || doc->m_nextFrameId <= counter || doc->m_nextFrameId - counter > 64)
            return;
        for (int32_t id = counter + 1; id <= doc->m_nextFrameId; ++id)
            if (FrameIdHeld(doc, id))
                return;
        doc->m_nextFrameId = counter;
    };
    std::vector<TCFrame*> frames = NumberedFramesOf(doc, first);
    if (frames.size() != ids.size())
        return;
    std::vector<int32_t> now;
    for (TCFrame* f : frames) {
        if (!f)
            return;
        now.push_back(f->m_id);
    }
    if (now == ids)
        return restoreCounter();
    // An id the replays did not hand out again must be free.
    std::vector<int32_t> a = now, b = ids;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    if (std::adjacent_find(b.begin(), b.end()) != b.end())
        return;
    for (int32_t id : b)
        if (id <= 0 || (!std::binary_search(a.begin(), a.end(), id) && FrameIdHeld(doc, id)))
            return;
    std::map<int32_t, int32_t> to;
    for (size_t i = 0; i < ids.size(); ++i)
        to[now[i]] = ids[i];
    for (size_t i = 0; i < frames.size(); ++i) {
        TCFrame* f = frames[i];
        f->m_id = ids[i];
        if (auto it = to.find(int32_t(f->m_ownerFrameId)); f->m_type == TCFrame::kCellText && it != to.end())
            f->m_ownerFrameId = it->second;
        // A piece's anchor names it by id.
        if (TCLine* anchor = f->m_type == TCFrame::kTable ? f->m_anchorLine : nullptr)
            for (uint16_t k = 0; k < anchor->GetCharCount(); ++k)
                if (TCCharNode* n = anchor->GetCharNode(k); n && n->kind == 3 && n->value == uint32_t(now[i]))
                    n->value = uint32_t(ids[i]);
    }
    restoreCounter();
}

// Undo and redo of a block's change over an inline table fit the table's cells to their text
// again, as the change did: pushed before the cells' records (undo ends with it) and after them
// (redo ends with it). The table is known by its first piece's frame, which merging keeps. The
// later record notes the ids of the cut table and pages as undo finds them (as the change left
// them) and redo gives them back.
class TCUndoFitInlineTableRecord : public TCUndoSelfReplayRecord {
public:
    TCUndoFitInlineTableRecord(int32_t frameId, bool last) : m_frameId(frameId), m_last(last) {}
    int Undo(TCZelOp* op) override
    {
        if (m_last && op && op->GetDocument())
            if (CTable* t = TableOfFrame(op->GetDocument()->FindFrameById(m_frameId))) {
                m_ids.clear();
                m_counter = op->GetDocument()->m_nextFrameId;
                for (TCFrame* f : NumberedFramesOf(op->GetDocument(), t))
                    m_ids.push_back(f ? f->m_id : 0);
            }
        return Fit(op);
    }
    int Redo(TCZelOp* op) override
    {
        const int done = Fit(op);
        if (done && m_last && !m_ids.empty())
            RenumberAsBefore(op->GetDocument(), TableOfFrame(op->GetDocument()->FindFrameById(m_frameId)), m_ids, m_counter);
        return done;
    }

private:
    int Fit(TCZelOp* op) const
    {
        CZelDoc* doc = op ? op->GetDocument() : nullptr;
        TCTableManager* tm = op ? op->GetTableManager() : nullptr;
        TCFrame* f = doc ? doc->FindFrameById(m_frameId) : nullptr;
        CTable* t = TableOfFrame(f);
        if (!t || !tm)
            return 0;
        if (GetNextTablePiece(doc, t))
            tm->MergeTablePieces(t, nullptr);
        ReflowInlineFrames(*op, {t});

        if (TCLine* anchor = f->m_anchorLine)
            ComposeFromLine(doc, anchor, anchor, 2, 0, nullptr, 0);
        return 1;
    }
    int32_t m_frameId;
    bool m_last;
    std::vector<int32_t> m_ids;
    int32_t m_counter = 0;
};

void PushFitRecords(TCUndoManager* undo, const std::vector<CTable*>& tables, bool last)
{
    for (CTable* t : tables)
        if (t->GetFrame())
            Push(undo, undo::kFitInlineTable, new TCUndoFitInlineTableRecord(t->GetFrame()->m_id, last));
}

} // namespace

void TCZelOp::ApplyCharAttributeToBlock(const TCTextAttChange& change, int step, uint16_t limit)
{
    CZelDoc* doc = m_document;
    TCCaret& caret = *m_caret;
    if (caret.m_mode != TCCaret::kBlock || !caret.m_line)
        return;
    std::vector<CTable*> merged;
    std::map<CTable*, std::set<int32_t>> inside; // merged tables anchored before the block
    if (TextMaskAffectsLayout(change.mask))
        merged = InlineTablesInBlock(*this, caret, inside);
    const Span s = BlockSpan(caret);
    // The paragraph end right after the block takes the change too.
    TCCharNode* end = s.last->GetCharNode(uint16_t(s.lastIndex));
    const bool withEnd = s.last->IsParagraphLast() && IsParagraphEndNode(end);
    TCUndoManager* undo = GetUndoManager();
    std::unique_ptr<UndoGroup> group;
    if (!EditState().bulkLoad && UndoOn(undo)) {
        group = std::make_unique<UndoGroup>(undo, 8615);
        Push(undo, undo::kCharAttr,
            TCUndoManager::CreateTwoPositionRecord(doc, s.first, s.last, s.firstIndex, s.lastIndex + (withEnd ? 1 : 0), 1));
        PushFitRecords(undo, merged, false);
    }
    caret.ToggleSelectionHighlight();
    std::vector<CTable*> tables; // inline tables the change went into, laid out again below
    std::vector<TCFrame*> boxes; // and inline text boxes
    for (TCLine* l = s.first; l; l = NextLine(l)) {
        int from = l == s.first ? s.firstIndex : 0;
        int to = l == s.last ? s.lastIndex : l->GetCharCount();
        if (caret.m_column && EditingServices().columnBlockRange)
            EditingServices().columnBlockRange(caret, l, from, to);
        MergeNodes(doc, l, from, to, change, step, limit, true);
        // Text boxes standing in the text as characters take the change over their own text.
        if (const TCCharNodeArray* nodes = l->GetNodes())
            for (int i = std::max(0, from); i < std::min(to, nodes->GetSize()); ++i) {
                const TCCharNode& n = (*nodes)[i];
                if (n.kind == 3 || (n.kind == 4 && (n.flags & 0x20)))
                    if (TCFrame* f = TCCharNode::GetAnchoredFrame(&n, doc); f && IsTextFrameType(f->m_type)) {
                        MergeFrameText(doc, group ? undo : nullptr, f, change, step);
                        if (TextMaskAffectsLayout(change.mask) && std::find(boxes.begin(), boxes.end(), f) == boxes.end())
                            boxes.push_back(f);
                    }
            }
        // Tables standing in the text: every cell of every piece.
        ForEachInlineTable(doc, l, from, to, [&](CTable* t) {
            if (std::find(tables.begin(), tables.end(), t) != tables.end())
                return;
            for (CTable* p = t; p; p = GetNextTablePiece(doc, p))
                p->ForEachCell([&](TCTableCell* c) {
                    if (c->GetFrame())
                        MergeFrameText(doc, group ? undo : nullptr, c->GetFrame(), change, step);
                });
            if (TextMaskAffectsLayout(change.mask))
                tables.push_back(t);
        });
        if (l == s.last)
            break;
    }
    for (const auto& entry : inside) {
        CTable* t = entry.first;
        const std::set<int32_t>& ids = entry.second;
        t->ForEachCell([&](TCTableCell* c) {
            if (c->GetFrame() && ids.count(c->GetFrame()->m_id))
                MergeFrameText(doc, group ? undo : nullptr, c->GetFrame(), change, step);
        });
        tables.push_back(t);
    }
    if (group)
        PushFitRecords(undo, merged, true);
    if (withEnd)
        MergeNodes(doc, s.last, s.lastIndex, s.lastIndex + 1, change, step, limit, true);
    TCTextAtt input = caret.GetInputAttr();
    MergeTextAttribute(input, change.att, change.mask, step, limit);
    caret.SetInputAttr(input);
    doc->SetModifiedMark(true);
    if (TextMaskAffectsLayout(change.mask)) {
        InvalidateLines(doc, s.first, s.last, 0, nullptr);
        ReflowInlineFrames(*this, tables, boxes);
        TCLine* from = s.first;
        if (TCLine* p = PrevLine(from); p && !from->IsParagraphFirst())
            from = p;
        for (TCLine* l = from; l; l = NextLine(l)) {
            MarkLineRelayout(l);
            if (l == s.last)
                break;
        }
        ComposeFromLine(doc, from, s.last, 2, 0, nullptr, 0);
        // A table anchored before the block is cut again from its own line.
        for (const auto& entry : inside)
            if (TCLine* anchor = entry.first->GetFrame() ? entry.first->GetFrame()->m_anchorLine : nullptr)
                ComposeFromLine(doc, anchor, anchor, 2, 0, nullptr, 0);
        ReflowCellAfterChange(doc, caret.m_line);
    } else {
        InvalidateLines(doc, s.first, s.last, 0, nullptr);
    }
    if (caret.m_column) {
        // A column block ends at its anchor.
        caret.m_column = 0;
        caret.SetPosition(caret.m_anchorLine, caret.m_anchorIndex, TCCaret::kText);
        caret.ShowCaret();
    } else {
        caret.ToggleSelectionHighlight();
    }
}

void TCZelOp::ApplyCharAttributeToFrames(const TCTextAttChange& change, int step, int reflow)
{
    CZelDoc* doc = m_document;
    const std::vector<TCFrame*> frames = m_selection->GetFrames();
    InvalidateSelectedFrames(doc, m_selection);
    TCUndoManager* undo = GetUndoManager();
    {
        UndoGroup group(UndoOn(undo) ? undo : nullptr, 8615);
        for (TCFrame* f : frames)
            if (f && IsTextFrameType(f->m_type))
                MergeFrameText(doc, undo, f, change, step);
    }
    doc->SetModifiedMark(true);
    if (TextMaskAffectsLayout(change.mask) && reflow)
        for (TCFrame* f : frames)
            if (f && IsTextFrameType(f->m_type) && f->GetFirstLine()) {
                for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l))
                    MarkLineRelayout(l);
                SetFullRelayout(true);
                ReflowFrame(doc, f);
                SetFullRelayout(false);
            }
    InvalidateSelectedFrames(doc, m_selection);
}

// ---- setters ----

namespace {

TCTextAttChange ReadChange(TCZelOp& op)
{
    TCTextAttChange change;
    change.att.SetDefault();
    op.GetCharAttribute(change, false);
    change.mask = 0;
    return change;
}

} // namespace

int TCZelOp::SetFontSize(int size, int which, int step)
{
    TCTextAttChange change = ReadChange(*this);
    const uint16_t v = uint16_t(std::clamp(size, 0, 0xFFFF));
    if (which != 2)
        change.att.SetHangulSize(v);
    if (which != 1)
        change.att.SetLatinSize(v);
    change.mask = which == 1 ? kTextMaskHangulSize : which == 2 ? kTextMaskLatinSize : kSizeBits;
    CommandDescription d(GetUndoManager(), 6032);
    return ApplyCharAttribute(change, 1, step);
}

void TCZelOp::SetFontFace(const TCFontEntry& entry, int which)
{
    if (!m_document || !m_document->GetFontArray())
        return;
    TCTextAttChange change = ReadChange(*this);
    const uint16_t index = uint16_t(m_document->GetFontArray()->FindOrAddFont(entry));
    if (which != 2)
        change.att.SetHangulFace(index);
    if (which != 1)
        change.att.SetLatinFace(index);
    change.mask = which == 1 ? kTextMaskHangulFace : which == 2 ? kTextMaskLatinFace : kFaceBits;
    ApplyCharAttribute(change, 1, 0);
    if (FormatServices().showFontInBox)
        FormatServices().showFontInBox(entry);
}

void TCZelOp::ToggleCharStyle(uint16_t value)
{
    TCTextAttChange change = ReadChange(*this);
    TCTextAtt& a = change.att;
    const uint16_t selector = value & 0xFFC0;
    const bool off = (value & 3) != 0;
    uint16_t style = a.GetStyle();
    auto simple = [&](uint16_t bit, uint32_t mask) {
        style = off ? uint16_t(style & ~bit) : uint16_t(style | bit);
        change.mask = mask;
    };
    switch (selector) {
    case 0:
        style &= 3;
        change.mask = kTextMaskNormal;
        break;
    case 0x40:
        simple(0x40, kTextMaskReverse);
        break;
    case 0x80:
        simple(0x80, kTextMaskOutline);
        break;
    case 0x1000:
        simple(0x1000, kTextMaskStrikeOut);
        break;
    case 0x2000:
        if (off) {
            style &= ~0x2000;
            a.SetUnderlineDetail(uint8_t(a.GetUnderlineDetail() & 0xC1));
            m_underlineForm = a.GetUnderlineDetail();
        } else {
            style |= 0x2000;
            if (!(m_underlineForm & 0x3E))
                m_underlineForm |= 4;
            a.SetUnderlineDetail(m_underlineForm);
        }
        change.mask = kTextMaskUnderline;
        break;
    case 0x4000:
        simple(0x4000, kTextMaskItalic);
        break;
    case 0x8000:
        simple(0x8000, kTextMaskBold);
        break;
    default:
        style = off ? uint16_t(style & 0xF0FF) : uint16_t((style & 0xF8FF) | (value & 0x0F00));
        change.mask = kTextMaskShadow | kTextMaskShadowBit10 | kTextMaskShadowBits8to9;
        break;
    }
    a.SetStyle(style);
    ApplyCharAttribute(change, 1, 0);
}

void TCZelOp::SetCharWidthRatio(int value, int which)
{
    TCTextAttChange change = ReadChange(*this);
    const uint8_t v = uint8_t(std::clamp(value, 0, 255));
    if (which != 2)
        change.att.SetHangulRatio(v);
    if (which != 1)
        change.att.SetLatinRatio(v);
    change.mask = which == 1 ? kTextMaskHangulRatio : which == 2 ? kTextMaskLatinRatio
                                                                 : kTextMaskHangulRatio | kTextMaskLatinRatio;
    ApplyCharAttribute(change, 1, 0);
}

void TCZelOp::SetScriptPosition(uint16_t style)
{
    TCTextAttChange change = ReadChange(*this);
    change.att.SetStyle(uint16_t((change.att.GetStyle() & ~3) | (style & 3)));
    change.mask = kTextMaskPosition;
    ApplyCharAttribute(change, 1, 0);
}

void TCZelOp::SetTextColor(int64_t colour, bool shade, bool fromCommand)
{
    TCTextAttChange change = ReadChange(*this);
    if (shade) {
        if (colour == -1) {
            change.att.SetBackShown(0);
            change.att.SetBackColor(0xFFFFFF);
        } else {
            change.att.SetBackShown(1);
            change.att.SetBackColor(uint32_t(colour));
        }
        change.mask = kTextMaskBackColor | kTextMaskBackShown;
    } else {
        if (colour == -1)
            return;
        change.att.SetTextColor(uint32_t(colour));
        change.mask = kTextMaskTextColor;
    }
    TCUndoManager* undo = GetUndoManager();
    std::unique_ptr<CommandDescription> byCommand;
    std::unique_ptr<ActionDescription> byAction;
    if (fromCommand)
        byCommand = std::make_unique<CommandDescription>(undo, 6036);
    else
        byAction = std::make_unique<ActionDescription>(undo, shade ? 8630 : 8629);
    ApplyCharAttribute(change, 1, 0);
}

void TCZelOp::SetInputLanguage(int language, bool hangulOnly)
{
    static int s_lastLanguage = 0;
    if (!m_caret || !m_document)
        return;
    TCCaret& caret = *m_caret;
    TCTextAtt input = caret.GetInputAttr();
    if (caret.m_mode != TCCaret::kText) {
        s_lastLanguage = language;
        return;
    }
    if (s_lastLanguage == 1042)
        m_koreanFace = input.GetHangulFace();
    const int script = language == 1033 ? 4 : language == 1041 ? 3 : language == 1042 ? 1 : language == 2052 ? 2
                                                                                                              : (language & 0xFF);
    const TCFontArray* fonts = m_document->GetFontArray();
    if (language != 1042 || m_koreanFace < 0) {
        TCFontEntry entry;
        if (FormatServices().defaultLanguageFont && FormatServices().defaultLanguageFont(language, entry))
            SetFontFace(entry, 0);
    } else if (const TCFontEntry* e = fonts ? fonts->GetAt(m_koreanFace) : nullptr) {
        const TCFontEntry copy = *e;
        SetFontFace(copy, hangulOnly ? 1 : 0);
    }
    TCTextAtt after = caret.GetInputAttr();
    after.SetLanguage(uint8_t(script));
    caret.SetInputAttr(after);
    s_lastLanguage = language;
}

// ---- queries ----

void TCZelOp::GetSelectionColors(uint32_t& text, int64_t& shade, int& state)
{
    state &= ~3;
    TCTextAttChange change;
    change.mask = kTextMaskTextColor | kTextMaskBackColor | kTextMaskBackShown;
    GetCharAttribute(change, true);
    text = change.att.GetTextColor();
    shade = change.att.GetBackShown() ? int64_t(change.att.GetBackColor()) : -1;
    if (change.mask & kTextMaskTextColor)
        state |= 1;
    if ((change.mask & (kTextMaskBackColor | kTextMaskBackShown)) == (kTextMaskBackColor | kTextMaskBackShown))
        state |= 2;
}

uint16_t TCZelOp::GetCaretCharStyle()
{
    if (!m_document || !m_caret)
        return 0;
    const TCCaret& caret = *m_caret;
    if (caret.m_mode == TCCaret::kText)
        return caret.GetInputAttr().GetStyle();
    if (caret.m_mode == TCCaret::kBlock && caret.m_line && caret.m_index > 0)
        if (const TCCharNode* n = caret.m_line->GetCharNode(uint16_t(caret.m_index - 1)))
            return m_document->GetTextAttArray()->GetAtOrDefault(n->attr).GetStyle();
    return m_document->GetTextAttArray()->GetDefault().GetStyle();
}

uint16_t TCZelOp::GetFrameCharStyle(TCFrame* frame)
{
    if (!m_document)
        return 0;
    if (frame && frame->GetFirstLine())
        if (const TCCharNode* n = frame->GetFirstLine()->GetFirstNode())
            return m_document->GetTextAttArray()->GetAtOrDefault(n->attr).GetStyle();
    return m_document->GetTextAttArray()->GetDefault().GetStyle();
}

uint16_t TCZelOp::GetCurrentCharStyle()
{
    if (!m_document || !m_caret)
        return 0;
    const TCCaret& caret = *m_caret;
    if (caret.m_mode == TCCaret::kBlock && caret.m_line) {
        // The block's first character decides, whichever end the caret stands at.
        const Span s = BlockSpan(caret);
        for (TCLine* l = s.first; l; l = NextLine(l)) {
            const int from = l == s.first ? s.firstIndex : 0;
            for (int i = from; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n && n->IsText()
                    && !(n->kind == 0 && (n->flags & kNumberingTextFlag)))
                    return m_document->GetTextAttArray()->GetAtOrDefault(n->attr).GetStyle();
            if (l == s.last)
                break;
        }
        return caret.GetInputAttr().GetStyle();
    }
    if (caret.m_mode == TCCaret::kText)
        return GetCaretCharStyle();
    if (m_selection && !m_selection->IsEmpty())
        for (TCFrame* f : m_selection->GetFrames())
            if (f && IsTextFrameType(f->m_type))
                return GetFrameCharStyle(f);
    return m_document->GetTextAttArray()->GetDefault().GetStyle();
}

int TCZelOp::GetFrameCharWidth(TCFrame* frame)
{
    if (!m_document)
        return 0;
    if (frame && frame->GetFirstLine())
        if (const TCCharNode* n = frame->GetFirstLine()->GetFirstNode())
            return m_document->GetTextAttArray()->GetAtOrDefault(n->attr).GetHangulRatio();
    return m_document->GetTextAttArray()->GetDefault().GetHangulRatio();
}

int TCZelOp::GetCurrentCharWidth()
{
    if (!m_document || !m_caret)
        return 0;
    if (m_caret->m_mode == TCCaret::kText)
        return m_caret->GetInputAttr().GetHangulRatio();
    if (m_caret->m_mode == TCCaret::kBlock) {
        TCTextAttChange change;
        change.mask = kTextMaskHangulRatio;
        GetCharAttribute(change, true);
        return (change.mask & kTextMaskHangulRatio) ? change.att.GetHangulRatio() : 255;
    }
    if (m_selection)
        for (TCFrame* f : m_selection->GetFrames())
            if (f && (f->m_type == TCFrame::kTextBox || f->m_type == TCFrame::kCellText))
                return GetFrameCharWidth(f);
    return m_document->GetTextAttArray()->GetDefault().GetHangulRatio();
}

int TCZelOp::GetShadowKind()
{
    const uint16_t style = GetCurrentCharStyle();
    return (style & 0x800) ? ((style >> 8) & 7) + 1 : 0;
}

int TCZelOp::GetCharWidthIndex()
{
    const int r = GetCurrentCharWidth();
    static constexpr int kList[] = {100, 90, 80, 70, 60, 50, 110, 120, 130, 140, 150};
    if (r == 0)
        return 0;
    for (int i = 0; i < 11; ++i)
        if (kList[i] == r)
            return i;
    if (r == m_userWidthRatios[0])
        return 11;
    if (r == m_userWidthRatios[1])
        return 12;
    return -1;
}

int TCZelOp::GetCurrentScriptPosition()
{
    const int p = GetCurrentCharStyle() & 3;
    return p == 3 ? -1 : p;
}

uint8_t TCZelOp::GetBlockUnderlineForm()
{
    if (!m_document || !m_caret)
        return 0;
    if (m_caret->m_mode == TCCaret::kBlock && m_caret->m_line && m_caret->m_index > 0)
        if (const TCCharNode* n = m_caret->m_line->GetCharNode(uint16_t(m_caret->m_index - 1)))
            return m_document->GetTextAttArray()->GetAtOrDefault(n->attr).GetUnderlineDetail();
    return m_caret->GetInputAttr().GetUnderlineDetail();
}

uint8_t TCZelOp::GetCurrentUnderlineForm()
{
    if (!m_document || !m_caret)
        return 0;
    if (m_caret->m_mode == TCCaret::kBlock)
        return GetBlockUnderlineForm();
    if (m_caret->m_mode != TCCaret::kText && m_selection && !m_selection->IsEmpty())
        return FirstTextAttribute(m_document, m_selection->GetFirstFrame()).GetUnderlineDetail();
    return m_caret->GetInputAttr().GetUnderlineDetail();
}

int TCZelOp::GetSelectionStyleIndex()
{
    if (!m_caret)
        return -2;
    std::vector<std::pair<TCLine*, TCLine*>> runs;
    if (m_caret->m_mode == TCCaret::kText && m_caret->m_line) {
        runs.push_back({m_caret->m_line, m_caret->m_line});
    } else if (m_caret->m_mode == TCCaret::kBlock && m_caret->m_line) {
        const Span s = BlockSpan(*m_caret);
        runs.push_back({s.first, s.last});
    } else if (m_selection) {
        for (TCFrame* f : m_selection->GetFrames())
            if (f && IsTextFrameType(f->m_type) && f->GetFirstLine())
                runs.push_back({f->GetFirstLine(), f->GetLineList()->GetLast()});
    }
    if (runs.empty())
        return -2;
    int value = -3;
    for (const auto& [from, to] : runs)
        for (TCLine* l = from; l; l = NextLine(l)) {
            if (value == -3)
                value = l->GetStyleNumber();
            else if (value != l->GetStyleNumber())
                return -1;
            if (l == to)
                break;
        }
    return value;
}
