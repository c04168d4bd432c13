/*
 * Builds and replays the undo records of paragraph attributes, bullets and outline levels. A
 * record holds position keys for the two ends of its range rather than line pointers, and a replay
 * resolves them to lines again after steps that may lay the text out anew. Each replay takes a
 * snapshot of the present state, writes the kept one and then keeps the snapshot, so the same
 * routine serves undo and redo. Composition and the caret come after the text has changed.
 */
#include "dialogs/bullet.h"
#include "editing/charedit.h"
#include "editing/inputservices.h"
#include "model/bulletquery.h"
#include "layout/textsnap.h"
#include "undo/undo_p.h"
#include "undo/undoinplace.h"
#include "undo/undomanager.h"

using namespace undo_p;

TCUndoBulletRecord::TCUndoBulletRecord() = default;
// Destroying m_heads needs the complete TCLineList type; defining the destructor here keeps that
// need away from code that only includes the record's header.
TCUndoBulletRecord::~TCUndoBulletRecord() = default;

namespace {

// A caret where the ends meet (or, when caretWithColumnSwitch, while the column-block switch is
// on: a block would select a column), else a block.
void SelectParagraphRange(TCCaret* caret, TCLine* from, int fromIndex, TCLine* to, int toIndex,
    bool caretWithColumnSwitch = false)
{
    if (!caret)
        return;
    if (TCPosition(from, fromIndex).IsSame(TCPosition(to, toIndex))
        || (caretWithColumnSwitch && InputState().columnBlockSwitch))
        PlaceCaret(caret, from, fromIndex);
    else
        SelectRange(caret, from, fromIndex, to, toIndex);
}

} // namespace

// ---- 8479 and 8639 ----

TCUndoRecord* TCUndoManager::CreateParagraphAttrRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine,
    int fromIndex, int toIndex, int restoreSelection, int withStyles)
{
    const TCPosition from(fromLine, fromIndex), to(toLine, toIndex);
    if (!doc || !fromLine || !toLine || !from.IsValid() || !to.IsValid())
        return nullptr;
    WaitCursor wait;
    auto r = std::make_unique<TCUndoParagraphAttrRecord>();
    if (!SetKey(doc, fromLine, fromIndex, r->m_fromKey) || !SetKey(doc, toLine, toIndex, r->m_toKey))
        return nullptr;
    r->m_restoreSelection = restoreSelection;
    r->m_withStyles = withStyles;
    // Takes the attributes as they stand, so the record must be made before they are changed. An
    // empty snapshot gives no record, since ReplayParagraphAttr would refuse it.
    if (!SaveRestoreParagraphAttrs(from, to, kSnapSave, r->m_attrs, r->m_styles, withStyles != 0)
        || r->m_attrs.empty())
        return nullptr;
    return r.release();
}

int TCUndoManager::ReplayParagraphAttr(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoParagraphAttrRecord*>(base);
    CZelDoc* doc = DocOf(op);
    if (!r || !doc || !KeySet(r->m_fromKey) || !KeySet(r->m_toKey) || r->m_attrs.empty())
        return 0;
    WaitCursor wait;
    TCLine *from = nullptr, *to = nullptr;
    int fromIndex = 0, toIndex = 0;
    if (!Resolve(doc, r->m_fromKey, from, fromIndex) || !Resolve(doc, r->m_toKey, to, toIndex))
        return 0;
    // The present values are read first, both to be kept for the next replay and to check the
    // range: three kept values against four read now end the replay with nothing changed. Styles
    // are compared only if they were recorded.
    std::vector<uint16_t> attrs, styles;
    const bool withStyles = r->m_withStyles != 0;
    if (!SaveRestoreParagraphAttrs({from, fromIndex}, {to, toIndex}, kSnapSave, attrs, styles, withStyles)
        || attrs.size() != r->m_attrs.size() || (withStyles && styles.size() != r->m_styles.size()))
        return 0; // the range no longer holds the paragraphs recorded
    TCFrame* fromFrame = from->GetFrame();
    if (fromFrame && fromFrame->m_type == TCFrame::kCellText && to->GetFrame() != fromFrame
        && UndoServices().mergeTablePieces) {
        // The range starts in a table cell's text and ends in another frame. Merging the pieces
        // can move the end to another line, so its key is resolved again before the line is used.
        if (!UndoServices().mergeTablePieces(doc, fromFrame) || !Resolve(doc, r->m_toKey, to, toIndex))
            return 0;
    }
    if (FlowServices().invalidateLineSpan)
        FlowServices().invalidateLineSpan(doc, from, to, 0, nullptr);
    if (!SaveRestoreParagraphAttrs({from, fromIndex}, {to, toIndex}, kSnapRestore, r->m_attrs, r->m_styles,
            withStyles))
        return 0;
    // Overwritten only now, because the restore above still reads the kept values and a failed one
    // must leave them in the record.
    r->m_attrs = std::move(attrs);
    if (withStyles)
        r->m_styles = std::move(styles);
    doc->SetModifiedMark(true);
    TCCaret* caret = CaretOf(op);
    if (r->m_restoreSelection)
        EnterTextMode(*op);
    HideCaret(caret);
    // Composition reaches the line after the range, or stops at the last line when none follows.
    Compose(doc, from, Next(to) ? Next(to) : to);
    // Composing can break the lines differently, so the lines found earlier are not relied on for
    // the selection; the keys are resolved afresh.
    if (r->m_restoreSelection && caret && Resolve(doc, r->m_fromKey, from, fromIndex)
        && Resolve(doc, r->m_toKey, to, toIndex))
        SelectParagraphRange(caret, from, fromIndex, to, toIndex, true);
    if (fromFrame && fromFrame->m_type == TCFrame::kCellText && UndoServices().joinCellPieces
        && Resolve(doc, r->m_fromKey, from, fromIndex))
        UndoServices().joinCellPieces(doc, from);
    FinishCaret(op, caret, r->m_restoreSelection != 0);
    return 1;
}

// ---- 8517 ----

TCUndoRecord* TCUndoManager::CreateBulletRecord(CZelDoc* doc, TCLine* fromLine, int fromIndex, TCLine* toLine,
    int toIndex)
{
    if (!doc || !fromLine || !toLine)
        return nullptr;
    auto r = std::make_unique<TCUndoBulletRecord>();
    if (!SetKey(doc, fromLine, fromIndex, r->m_fromKey) || !SetKey(doc, toLine, toIndex, r->m_toKey))
        return nullptr;
    r->m_heads = std::make_unique<TCLineList>();
    // This copy is what ReplayBullets puts back, so it has to be taken before the bullets change.
    if (!CopyLinesForUndo({fromLine, fromIndex}, {toLine, toIndex}, r->m_heads.get()))
        return nullptr;
    return r.release();
}

int TCUndoManager::ReplayBullets(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoBulletRecord*>(base);
    CZelDoc* doc = DocOf(op);
    const TCUndoServices& svc = UndoServices();
    if (!r || !doc || !KeySet(r->m_fromKey) || !KeySet(r->m_toKey) || !r->m_heads || !svc.removeBulletText
        || !svc.renumberBullets)
        return 0;
    EnterTextMode(*op);
    WaitCursor wait;
    TCLine *from = nullptr, *to = nullptr;
    int fromIndex = 0, toIndex = 0;
    if (!Resolve(doc, r->m_fromKey, from, fromIndex, true) || !Resolve(doc, r->m_toKey, to, toIndex, true))
        return 0;
    // The paragraphs' node counts before the change, bullet text included, are the base from which
    // the keys are shifted further down. Ends in the same paragraph share one count.
    const int fromBefore = from->GetParagraphNodeCount();
    const int toBefore = to->GetParagraphFirstLine() == from->GetParagraphFirstLine() ? fromBefore
                                                                                         : to->GetParagraphNodeCount();
    auto present = std::make_unique<TCLineList>();
    // A different number of copied lines means that the range no longer matches the record, and
    // the replay stops before it touches the text.
    if (!CopyLinesForUndo({from, fromIndex}, {to, toIndex}, present.get())
        || present->GetCount() != r->m_heads->GetCount())
        return 0;
    // The paragraphs after the range count on from the restored ones unless those carry no
    // numbering (none, a single symbol level, or the outline bullet style).
    bool renumber = false;
    // Judged from the kept heads, the ones about to be restored, and therefore before the present
    // copy replaces them in the record.
    if (TCLine* head = r->m_heads->GetFirst()) {
        const TCBullet* b = GetLineBullet(doc, head, true);
        renumber = b && !b->IsSymbolBullet() && !(b->levelCount >= 1 && b->IsOutlineBulletStyle());
    }
    if (r->m_heads->GetFirst()) {
        if (!RestoreParagraphNumbering(doc, {from, fromIndex}, {to, toIndex}, r->m_heads.get()))
            return 0;
    }
    r->m_heads = std::move(present);
    doc->SetModifiedMark(true);
    // The keys follow the change in the number of generated characters.
    if (Resolve(doc, r->m_fromKey, from, fromIndex, true) && Resolve(doc, r->m_toKey, to, toIndex, true)) {
        const int fromAfter = from->GetParagraphNodeCount();
        const int toAfter = to->GetParagraphFirstLine() == from->GetParagraphFirstLine() ? fromAfter
                                                                                           : to->GetParagraphNodeCount();
        // An index of 5 in a paragraph that grows from 12 to 15 nodes becomes 8; if the paragraph
        // shrinks to 4 nodes, the result of -3 is held at 0.
        r->m_fromKey.charIndex = std::max(0, r->m_fromKey.charIndex + (fromAfter - fromBefore));
        r->m_toKey.charIndex = std::max(0, r->m_toKey.charIndex + (toAfter - toBefore));
    }
    // Resolves the shifted keys. If that fails, the renumbering, composition and caret are left
    // out, but the result is still 1, as text and record have already been exchanged.
    if (Resolve(doc, r->m_fromKey, from, fromIndex, true) && Resolve(doc, r->m_toKey, to, toIndex, true)) {
        if (renumber)
            svc.renumberBullets(*op, from);
        // New bullet text can shift every line of its paragraph, so composition starts at the
        // paragraph's first line even when the range begins further down.
        TCLine* first = from->GetParagraphFirstLine();
        ComposeFromLine(doc, first ? first : from, to, 0, kRepaintToFrameEnd, nullptr, 0);
        TCCaret* caret = CaretOf(op);
        if (caret && Resolve(doc, r->m_fromKey, from, fromIndex, true) && Resolve(doc, r->m_toKey, to, toIndex, true))
            SelectParagraphRange(caret, from, fromIndex, to, toIndex);
        FinishCaret(op, caret);
    }
    return 1;
}

// ---- 8513 and 8514 ----

void TCUndoManager::SaveOutlineLevels(TCLine* first, TCLine* last, std::vector<uint16_t>& levels)
{
    // Collects one level per paragraph, the first line counting even in mid-paragraph: a range
    // from the second line of one paragraph to the end of the next gives two levels. The walk
    // includes last and also ends where the lines run out.
    levels.clear();
    for (TCLine* l = first; l; l = Next(l)) {
        if (l == first || l->IsParagraphFirst())
            levels.push_back(uint16_t(l->GetOutlineLevel()));
        if (l == last)
            break;
    }
}

TCUndoRecord* TCUndoManager::CreateOutlineLevelRecord(CZelDoc* doc, TCLine* fromLine, TCLine* toLine, int fromIndex,
    int toIndex, int direction)
{
    const TCPosition from(fromLine, fromIndex), to(toLine, toIndex);
    if (!doc || !fromLine || !toLine || !from.IsValid() || !to.IsValid())
        return nullptr;
    WaitCursor wait;
    auto r = std::make_unique<TCUndoOutlineLevelRecord>();
    if (!SetKey(doc, fromLine, fromIndex, r->m_fromKey) || !SetKey(doc, toLine, toIndex, r->m_toKey))
        return nullptr;
    // Nonzero makes the first replay call decreaseBulletDepth, 0 increaseBulletDepth.
    r->m_direction = direction;
    SaveOutlineLevels(fromLine, toLine, r->m_levels);
    // The results of both snapshots are not tested; the record is returned with whatever they
    // hold.
    SaveRestoreParagraphAttrIndexes(from, to, kSnapSave, r->m_paraAttrs);
    SaveRestoreNumberingAttrs(from, to, kSnapSave, r->m_numberingAttrs);
    return r.release();
}

int TCUndoManager::ReplayOutlineLevel(TCZelOp* op, TCUndoRecord* record) { return SwapOutlineLevel(op, record); }

int TCUndoManager::SwapOutlineLevel(TCZelOp* op, TCUndoRecord* base)
{
    auto* r = dynamic_cast<TCUndoOutlineLevelRecord*>(base);
    CZelDoc* doc = DocOf(op);
    const TCUndoServices& svc = UndoServices();
    if (!r || !doc || !op || !KeySet(r->m_fromKey) || !KeySet(r->m_toKey))
        return 0;
    // The service is chosen and checked before text mode is entered, so a missing one leaves mode
    // and selection alone.
    const auto& depth = r->m_direction ? svc.decreaseBulletDepth : svc.increaseBulletDepth;
    if (!depth)
        return 0;
    EnterTextMode(*op);
    WaitCursor wait;
    TCLine *from = nullptr, *to = nullptr;
    int fromIndex = 0, toIndex = 0;
    if (!Resolve(doc, r->m_fromKey, from, fromIndex, true) || !Resolve(doc, r->m_toKey, to, toIndex, true))
        return 0;
    TCCaret* caret = CaretOf(op);
    // The depth service is given the operation and the levels but no range, so the range has to be
    // selected before it is called.
    SelectParagraphRange(caret, from, fromIndex, to, toIndex);
    std::vector<uint16_t> levels, paraAttrs, numbering;
    // All three snapshots come before the depth call, which changes what they read.
    SaveOutlineLevels(from, to, levels);
    SaveRestoreParagraphAttrIndexes({from, fromIndex}, {to, toIndex}, kSnapSave, paraAttrs);
    SaveRestoreNumberingAttrs({from, fromIndex}, {to, toIndex}, kSnapSave, numbering);
    depth(*op, r->m_levels);
    if (!paraAttrs.empty() && Resolve(doc, r->m_fromKey, from, fromIndex, true)
        && Resolve(doc, r->m_toKey, to, toIndex, true)) {
        // The depth change can shorten a line's generated text: an index of 9 on a line that now
        // has 6 nodes is brought back to 6.
        fromIndex = std::min(fromIndex, NodeCount(from));
        toIndex = std::min(toIndex, NodeCount(to));
        // Each kind of attribute is exchanged on its own, and only if its restore succeeded;
        // otherwise the record keeps the values it had.
        if (SaveRestoreNumberingAttrs({from, fromIndex}, {to, toIndex}, kSnapRestore, r->m_numberingAttrs))
            r->m_numberingAttrs = std::move(numbering);
        if (SaveRestoreParagraphAttrIndexes({from, fromIndex}, {to, toIndex}, kSnapRestore, r->m_paraAttrs)) {
            r->m_paraAttrs = std::move(paraAttrs);
            ComposeFromLine(doc, from, to, 0, kRepaintToFrameEnd, nullptr, 0);
        }
    }
    FinishCaret(op, caret);
    // The next replay must go the other way, with the levels that stood before this one.
    r->m_direction = r->m_direction ? 0 : 1;
    r->m_levels = std::move(levels);
    doc->SetModifiedMark(true);
    return 1;
}
