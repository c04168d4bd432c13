// Paragraph attribute operations of the editing engine and the state queries the view's update
// handlers ask: alignment, word protection, line spacing, space after, character spacing,
// borders, vertical alignment of frames and the character step value, over the cell block, the
// selected frames, the text selection, the caret's paragraph or the defaults.
#include "editing/zelop.h"

#include <algorithm>
#include <cmath>

#include "editing/editservices.h"
#include "editing/format_p.h"
#include "editing/formatservices.h"
#include "editing/macrorecord.h"
#include "framework/prompt.h"
#include "layout/invalidate.h"
#include "layout/reflow.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "caret/selectionset.h"
#include "print/forminfo.h"
#include "print/pagelayout.h"
#include "undo/undoframeedits.h"
#include "undo/undomanager.h"

using namespace fmt_p;

namespace {

// These two fields live in the text attributes of the characters and not in the paragraph
// attribute, so an edit with either bit needs a second pass over the nodes and an undo record of
// its own.
constexpr uint32_t kSpacingBits = kParaMaskCharSpacing | kParaMaskWordSpacing;
// Answered when the values differ or there is no document. Stepping the character spacing down
// ends at -50, so it does not run into this number.
constexpr int kMixed = -100;

// Clears the bits of the fields in which b differs from a.
void NarrowParaMask(const TCParaAtt& a, const TCParaAtt& b, uint32_t& mask)
{
    // Bits are only cleared here, so the calls for one line after another add up: a field that
    // differs in a single line stays out of the mask for the whole selection.
    auto clearIf = [&](uint32_t bit, bool differs) {
        if (differs)
            mask &= ~bit;
    };
    clearIf(kParaMaskAlignment, a.GetAlignment() != b.GetAlignment());
    clearIf(kParaMaskLineSpacing, a.GetLineSpacingValue() != b.GetLineSpacingValue());
    clearIf(kParaMaskSpaceBefore, a.GetSpaceBefore() != b.GetSpaceBefore());
    clearIf(kParaMaskFirstIndent, a.GetFirstIndent() != b.GetFirstIndent());
    clearIf(kParaMaskLeftIndent, a.GetLeftIndent() != b.GetLeftIndent());
    clearIf(kParaMaskRightIndent, a.GetRightIndent() != b.GetRightIndent());
    // All tab slots share one mask bit, so one slot with another position, fill or alignment drops
    // the tabs as a whole.
    bool tabs = false;
    for (int i = 0; i < TCParaAtt::kTabSlots; ++i)
        tabs = tabs || a.GetTabPos(i) != b.GetTabPos(i) || a.GetTabFill(i) != b.GetTabFill(i)
               || a.GetTabAlign(i) != b.GetTabAlign(i);
    clearIf(kParaMaskTabs, tabs);
    clearIf(kParaMaskVerticalAlign, a.GetVerticalAlign() != b.GetVerticalAlign());
    // The two word-protection settings sit in one flag byte; each is masked out so that a
    // difference in one does not clear the bit of the other.
    clearIf(kParaMaskKeepHangul, (a.GetFlags0() & 0x80) != (b.GetFlags0() & 0x80));
    clearIf(kParaMaskKeepLatin, (a.GetFlags0() & 0x40) != (b.GetFlags0() & 0x40));
    clearIf(kParaMaskSpaceAfter, a.GetSpaceAfter() != b.GetSpaceAfter());
    clearIf(kParaMaskDefaultTab, a.GetDefaultTab() != b.GetDefaultTab());
    clearIf(kParaMaskLineSpacingMode, a.GetLineSpacingMode() != b.GetLineSpacingMode());
    clearIf(kParaMaskTableLine, a.GetTableLineOption() != b.GetTableLineOption());
}

// The same narrowing for the character fields of one node. It compares with the spacing values in
// edit, which must therefore be filled in before the first call.
void NarrowSpacingMask(const TCParaAttChange& edit, const TCTextAtt& att, uint32_t& mask)
{
    if (att.GetCharSpacing() != edit.charSpacing)
        mask &= ~kParaMaskCharSpacing;
    if (att.GetSpaceSpacing() != edit.wordSpacing)
        mask &= ~kParaMaskWordSpacing;
}

// Step 1 adds 2 and any other step takes 2 away. A value that would pass the end stays as it is
// and is not clamped: 98 becomes 100 but 99 stays 99, and -48 becomes -50 but -49 stays -49.
int16_t StepSpacing(int16_t value, int step)
{
    if (step == 1)
        return value <= 98 ? int16_t(value + 2) : value;
    return value >= -48 ? int16_t(value - 2) : value;
}

// The text-bearing frames of the selection set.
std::vector<TCFrame*> SelectedTextFrames(const TCSelectionSet* selection)
{
    // Frames without a first line are left out, so the callers may use GetFirstLine() of each
    // returned frame without a null check.
    std::vector<TCFrame*> out;
    if (selection)
        for (TCFrame* f : selection->GetFrames())
            if (f && IsTextFrameType(f->m_type) && f->GetFirstLine())
                out.push_back(f);
    return out;
}

TCLine* LastLineOf(TCFrame* frame)
{
    TCLineList* list = frame ? frame->GetLineList() : nullptr;
    return list ? list->GetLast() : nullptr;
}

// The tallest character size of a line's text; the default size without text.
int LineTextHeight(CZelDoc* doc, const TCLine* line)
{
    int h = 0;
    const TCTextAttArray* atts = doc->GetTextAttArray();
    if (const TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr)
        for (int i = 0; i < nodes->GetSize(); ++i) {
            // Both script sizes count, so a node with a Hangul size of 200 and a Latin size of 240
            // gives 240. A height of 0 at the end means that nothing was found.
            const TCTextAtt& a = atts->GetAtOrDefault((*nodes)[i].attr);
            h = std::max({h, int(a.GetHangulSize()), int(a.GetLatinSize())});
        }
    return h ? h : atts->GetDefault().GetHangulSize();
}

} // namespace

// ---- reading ----

int TCZelOp::GetParagraphAttribute(TCParaAttChange& edit, bool merge)
{
    // Without merge this fills edit with the values at the caret, or with the defaults, and
    // returns 1. With merge it also takes out of the caller's mask the fields that are not the
    // same over the whole selection, and returns -1 when no bit is left.
    CZelDoc* doc = m_document;
    if (!doc)
        return -1;
    const uint32_t wanted = edit.mask;
    const TCCaret* caret = m_caret;
    const bool atCaret = caret && caret->m_line && (caret->m_mode == TCCaret::kText || caret->m_mode == TCCaret::kBlock);
    if (atCaret) {
        // The caret's paragraph is the reference that the other lines are compared with. The
        // spacing comes from the caret's input attribute, since a paragraph attribute does not
        // hold it.
        edit.att = doc->GetParaAttArray()->GetAt(caret->m_line->GetParaAttIndex());
        edit.charSpacing = caret->GetInputAttr().GetCharSpacing();
        edit.wordSpacing = caret->GetInputAttr().GetSpaceSpacing();
    } else {
        edit.att = doc->GetParaAttArray()->GetDefault();
        edit.charSpacing = doc->GetTextAttArray()->GetDefault().GetCharSpacing();
        edit.wordSpacing = doc->GetTextAttArray()->GetDefault().GetSpaceSpacing();
    }
    if (!merge)
        return 1;
    edit.mask = wanted;
    const TCParaAttArray* paras = doc->GetParaAttArray();
    const TCTextAttArray* texts = doc->GetTextAttArray();
    // Every line of the frames' text, and the spacing of the nodes up to each line's paragraph end.
    auto overFrames = [&](const std::vector<TCFrame*>& frames) {
        for (TCFrame* f : frames)
            for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l)) {
                NarrowParaMask(edit.att, paras->GetAt(l->GetParaAttIndex()), edit.mask);
                if (const TCCharNodeArray* nodes = l->GetNodes())
                    for (int i = 0; i < nodes->GetSize(); ++i) {
                        NarrowSpacingMask(edit, texts->GetAtOrDefault((*nodes)[i].attr), edit.mask);
                        if ((*nodes)[i].kind == 0 && (*nodes)[i].value == 10)
                            break;
                    }
            }
    };
    // The mouse mode decides what is compared: the block in modes 1 and 112, the selected frames
    // in mode 0. In any other mode the reference values go back with the mask as the caller set
    // it.
    if (m_mouseMode == 1 || m_mouseMode == 112) {
        if (caret && caret->m_mode == TCCaret::kBlock && caret->m_line) {
            const Span s = BlockSpan(*caret);
            for (TCLine* l = s.first; l; l = NextLine(l)) {
                NarrowParaMask(edit.att, paras->GetAt(l->GetParaAttIndex()), edit.mask);
                if (const TCCharNodeArray* nodes = l->GetNodes()) {
                    // The block is half open: it starts at firstIndex in its first line and stops
                    // before lastIndex in its last, and the lines between count in full. The loop
                    // also checks the node count, so an index past the end reads nothing.
                    const int from = l == s.first ? s.firstIndex : 0;
                    const int to = l == s.last ? s.lastIndex : nodes->GetSize();
                    for (int i = from; i < to && i < nodes->GetSize(); ++i)
                        NarrowSpacingMask(edit, texts->GetAtOrDefault((*nodes)[i].attr), edit.mask);
                }
                // NextLine goes on beyond the block, so the walk has to end here by itself.
                if (l == s.last)
                    break;
            }
        } else if (atCaret) {
            // A caret without a block has only its own paragraph to look at, which is the
            // reference itself, so there is nothing to narrow.
            return 1;
        }
    } else if (m_mouseMode == 0) {
        overFrames(SelectedTextFrames(m_selection));
    } else {
        return 1;
    }
    return edit.mask ? 1 : -1;
}

// ---- mapping one attribute ----

uint16_t TCZelOp::MapParagraphAttrIndex(const TCParaAttChange& edit, uint16_t index, int step)
{
    // Lines refer to paragraph attributes by index and may share an entry. The entry is therefore
    // never edited in place: a copy is changed and then looked up or added, and lines that keep
    // the old index stay as they were.
    TCParaAttArray* paras = m_document->GetParaAttArray();
    TCParaAttChange target;
    target.att = paras->GetAt(index);
    const uint32_t mask = edit.mask;
    // The old values are read before the merge, which takes masked fields from edit. A step has to
    // start from this paragraph's own value and not from the one read at the caret.
    const int16_t oldSpacing = target.att.GetLineSpacingValue();
    const uint16_t oldAfter = target.att.GetSpaceAfter();
    MergeParaAttribute(target, edit, mask);
    TCParaAtt& t = target.att;
    // The mode is settled before the step below, because it decides the unit and the upper limit.
    if (mask & kParaMaskLineSpacingMode)
        t.SetLineSpacingMode(edit.att.GetLineSpacingMode());
    if (step && (mask & kParaMaskLineSpacing)) {
        const bool percent = t.GetLineSpacingMode() == 1;
        // In percent mode a step is 5 with a limit of 500, otherwise 20 with a limit of 5000. So
        // 160 percent goes to 165, 498 stops at 500, and a step down from 3 ends at 0.
        const int unit = percent ? 5 : 20, top = percent ? 500 : 5000;
        int v = oldSpacing;
        v = step == 1 ? std::min(top, v + unit) : std::max(0, v - unit);
        t.SetLineSpacingValue(int16_t(v));
    }
    if (step && (mask & kParaMaskSpaceAfter)) {
        // A step up adds 20 and the result is capped at 65535. A step down needs at least 20 to
        // take away: 30 becomes 10, while 15 stays 15.
        int v = oldAfter;
        if (step == 1)
            v += 20;
        else if (v > 19)
            v = std::max(0, v - 20);
        t.SetSpaceAfter(uint16_t(std::min(v, 0xFFFF)));
    }
    return paras->FindOrAdd(t);
}

// Starts from a full copy, so the fields outside the mask survive. With a step the new value comes
// from att itself and the value in edit is ignored, so text with different spacings keeps its
// differences: 0 and 10 become 2 and 12.
void TCZelOp::AdjustCharacterSpacing(TCTextAtt& out, const TCTextAtt& att, const TCParaAttChange& edit, int step)
{
    out = att;
    if (edit.mask & kParaMaskCharSpacing)
        out.SetCharSpacing(step ? StepSpacing(att.GetCharSpacing(), step) : edit.charSpacing);
    if (edit.mask & kParaMaskWordSpacing)
        out.SetSpaceSpacing(step ? StepSpacing(att.GetSpaceSpacing(), step) : edit.wordSpacing);
}

// ---- applying ----

namespace {

// Re-makes the spacing of the nodes [from, to) of a line (one-entry cache).
void AdjustNodes(TCZelOp& op, TCLine* line, int from, int to, const TCParaAttChange& edit, int step)
{
    TCCharNodeArray* nodes = line ? line->GetNodes() : nullptr;
    if (!nodes)
        return;
    TCTextAttArray* texts = op.m_document->GetTextAttArray();
    // No node can have the index -1, so the first node always fills the cache.
    int cachedOld = -1;
    uint16_t cachedNew = 0;
    // The range is cut to the nodes that exist, so callers may pass a line's character count or a
    // block's index as it is.
    for (int i = std::max(0, from); i < std::min(to, nodes->GetSize()); ++i) {
        TCCharNode& n = (*nodes)[i];
        // Neighbouring nodes often share an attribute, and the table is searched only when the
        // index changes: nodes with 5, 5, 5, 7, 7 cost two lookups.
        if (n.attr != cachedOld) {
            TCTextAtt adjusted;
            op.AdjustCharacterSpacing(adjusted, texts->GetAtOrDefault(n.attr), edit, step);
            cachedOld = n.attr;
            cachedNew = texts->FindOrAdd(adjusted);
        }
        n.attr = cachedNew;
    }
    MarkLineRelayout(line);
}

} // namespace

// Applies the masked fields to one of three targets: the selected text frames, the paragraphs of
// the caret or block, or the document defaults. For the first two, the undo record is made before
// the lines change and the layout runs after it. Returns 0 when refused and 1 when applied. A step
// other than 0 changes spacing relative to the old values.
int TCZelOp::ApplyParagraphAttribute(const TCParaAttChange& edit, int record, int step, uint16_t style, bool withStyle)
{
    CZelDoc* doc = m_document;
    if (!doc || !m_caret || !m_selection || RefusesChanges(doc) || m_editSuppression || EditState().quickFormula)
        return 0;
    // An edit without any of the low 16 mask bits has nothing to apply, unless a style number is
    // to be set.
    if (!withStyle && !(edit.mask & 0xFFFF))
        return 0;
    TCUndoManager* undo = GetUndoManager();
    const std::vector<TCFrame*> frames = SelectedTextFrames(m_selection);
    const uint8_t mode = m_caret->m_mode;
    // Selected frames count only while the caret is in object mode or in none. With a caret or a
    // block in text, that text is the target even if frames are selected.
    if (!frames.empty() && (mode == TCCaret::kObjects || mode == TCCaret::kNone)) {
        UndoGroup group(UndoOn(undo) ? undo : nullptr, undo::kParagraphAttr);
        // The area is invalidated before and after the change, because the reflow can move the
        // text: the first call covers where it was, the second where it is now.
        InvalidateSelectedFrames(doc, m_selection);
        for (TCFrame* f : frames) {
            TCLine* first = f->GetFirstLine();
            TCLine* last = LastLineOf(f);
            if (UndoOn(undo)) {
                // The records are made while the lines still have their old attributes. The second
                // one is needed for the spacing bits only, as those change the nodes, which are
                // not part of the paragraph attribute.
                Push(undo, undo::kParagraphAttr,
                    TCUndoManager::CreateParagraphAttrRecord(doc, first, last, 0, last->GetCharCount(), 0, withStyle));
                if (edit.mask & kSpacingBits)
                    Push(undo, undo::kCharAttr,
                        TCUndoManager::CreateTwoPositionRecord(doc, first, last, 0, last->GetCharCount(), 0));
            }
            // The lines of a paragraph normally share one index, so the mapping runs once for each
            // run of equal indexes. The old index is remembered before the line gets its new one.
            int cachedOld = -1;
            uint16_t cachedNew = 0;
            for (TCLine* l = first; l; l = f->GetLineList()->GetNext(l)) {
                if (l->GetParaAttIndex() != cachedOld) {
                    cachedOld = l->GetParaAttIndex();
                    cachedNew = MapParagraphAttrIndex(edit, l->GetParaAttIndex(), step);
                }
                l->SetParaAttIndex(cachedNew);
                if (withStyle)
                    l->SetStyleNumber(style);
                if (edit.mask & kSpacingBits)
                    AdjustNodes(*this, l, 0, l->GetCharCount(), edit, step);
                MarkLineRelayout(l);
            }
            // This switch is not tied to the frame, so it must be turned off again right after the
            // reflow, or later layouts would run with it too.
            SetFullRelayout(true);
            ReflowFrame(doc, f);
            SetFullRelayout(false);
        }
        InvalidateSelectedFrames(doc, m_selection);
    } else if ((mode == TCCaret::kText || mode == TCCaret::kBlock) && m_caret->m_line) {
        TCCaret& caret = *m_caret;
        // The highlight call is a toggle: this one takes the highlight off before the text moves,
        // and its partner at the end puts it back. A return added between the two would leave the
        // highlight and the hidden caret in the wrong state.
        if (mode == TCCaret::kBlock)
            caret.ToggleSelectionHighlight();
        caret.HideCaret();
        const Span s = CaretSpan(caret);
        std::unique_ptr<UndoGroup> group;
        if (edit.mask & kSpacingBits) {
            // The caret's input attribute changes along with the text, so that it matches its
            // surroundings and the spacing queries, which read it, show the new value.
            TCTextAtt input;
            AdjustCharacterSpacing(input, caret.GetInputAttr(), edit, step);
            caret.SetInputAttr(input);
            // The group is held by a pointer because it has to outlive this block: the paragraph
            // record pushed further down belongs in it as well.
            group = std::make_unique<UndoGroup>(UndoOn(undo) ? undo : nullptr, 8601);
            // With a plain caret the spacing goes to all characters of its paragraph, with a block
            // only to the selected ones, although the paragraph fields below reach whole
            // paragraphs in both cases.
            TCLine* from = mode == TCCaret::kText ? s.first->GetParagraphFirstLine() : s.first;
            TCLine* to = mode == TCCaret::kText ? s.last->GetParagraphLastLine() : s.last;
            const int fromIndex = mode == TCCaret::kText ? 0 : s.firstIndex;
            const int toIndex = mode == TCCaret::kText ? to->GetCharCount() : s.lastIndex;
            if (UndoOn(undo))
                Push(undo, undo::kCharAttr, TCUndoManager::CreateTwoPositionRecord(doc, from, to, fromIndex, toIndex, 0));
            for (TCLine* l = from; l; l = NextLine(l)) {
                AdjustNodes(*this, l, l == from ? fromIndex : 0, l == to ? toIndex : l->GetCharCount(), edit, step);
                if (l == to)
                    break;
            }
        }
        // Each line holds its own attribute index, so the range is widened to whole paragraphs;
        // otherwise the lines of one paragraph would end up with different attributes.
        TCLine* first = s.first->GetParagraphFirstLine();
        TCLine* lastPara = s.last;
        // A selection that ends at the start of a paragraph leaves that paragraph alone.
        if (mode == TCCaret::kBlock && s.lastIndex == 0 && s.last->IsParagraphFirst() && s.last != s.first)
            if (TCLine* before = PrevLine(s.last))
                lastPara = before;
        TCLine* last = lastPara->GetParagraphLastLine();
        const TCParaAtt& firstAtt = doc->GetParaAttArray()->GetAt(first->GetParaAttIndex());
        // In mode 0 the value is added to the character height, so a negative one sets the lines
        // closer than the text is tall. The old lines are then invalidated before anything moves.
        if (firstAtt.GetLineSpacingMode() == 0 && firstAtt.GetLineSpacingValue() < 0)
            InvalidateLineSpan(doc, first, last, 0, nullptr);
        // The replays select the paragraphs again.
        if (UndoOn(undo))
            Push(undo, m_attributeUndoMode ? undo::kParagraphAttrAlt : undo::kParagraphAttr,
                TCUndoManager::CreateParagraphAttrRecord(doc, first, last, 0, last->GetCharCount(), 1, withStyle));
        // The same one-entry cache as for frames, here over lines that may run on through several
        // frames.
        int cachedOld = -1;
        uint16_t cachedNew = 0;
        for (TCLine* l = first; l; l = NextLine(l)) {
            if (l->GetParaAttIndex() != cachedOld) {
                cachedOld = l->GetParaAttIndex();
                cachedNew = MapParagraphAttrIndex(edit, l->GetParaAttIndex(), step);
            }
            l->SetParaAttIndex(cachedNew);
            if (withStyle)
                l->SetStyleNumber(style);
            MarkLineRelayout(l);
            if (l == last)
                break;
        }
        // A new line spacing also affects how the first line sits against the one above, so
        // composing starts one line earlier when there is one.
        TCLine* composeFrom = first;
        if (edit.mask & kParaMaskLineSpacing)
            if (TCLine* p = PrevLine(first))
                composeFrom = p;
        // Likewise the line after the range is composed again when the line spacing or the space
        // around paragraphs changes, as its position depends on them.
        TCLine* composeTo = last;
        if (edit.mask & (kParaMaskLineSpacing | kParaMaskSpaceBefore | kParaMaskSpaceAfter))
            if (TCLine* n = NextLine(last))
                composeTo = n;
        SetFullRelayout(true);
        ComposeFromLine(doc, composeFrom, composeTo, 0, 0, nullptr, 0);
        SetFullRelayout(false);
        // Closes the spacing group now that both records are in it. Without spacing bits the
        // pointer is empty and this does nothing.
        group.reset();
        if (caret.m_column && mode == TCCaret::kBlock)
            caret.m_column = 0;
        if (mode == TCCaret::kBlock)
            caret.ToggleSelectionHighlight();
        caret.ShowCaret();
    } else {
        // Neither frames nor text are selected: the edit goes into the document's default
        // attributes. Existing lines are not touched and no undo record is made.
        TCParaAttChange target;
        target.att = doc->GetParaAttArray()->GetDefault();
        const TCTextAtt& text = doc->GetTextAttArray()->GetDefault();
        target.charSpacing = text.GetCharSpacing();
        target.wordSpacing = text.GetSpaceSpacing();
        MergeParaAttribute(target, edit, edit.mask);
        if (edit.mask & kParaMaskLineSpacingMode)
            target.att.SetLineSpacingMode(edit.att.GetLineSpacingMode());
        doc->SetDefaultParaAtt(target.att);
        TCTextAtt adjusted;
        AdjustCharacterSpacing(adjusted, text, edit, step);
        doc->SetDefaultTextAtt(adjusted);
    }
    doc->SetModifiedMark(true);
    // The macro gets one action for each masked field, with the values from edit, so a caller that
    // steps should pass 0 for record.
    if (record) {
        const TCParaAtt& a = edit.att;
        if (edit.mask & kParaMaskAlignment) {
            // Indexed by the alignment code. The action numbers do not follow the codes in order:
            // code 3 is 8268 and code 4 is 8267. A code outside 0 to 5 records nothing.
            static constexpr int kAlignActions[] = {8264, 8265, 8266, 8268, 8267, 8529};
            const int code = a.GetAlignment();
            if (code >= 0 && code <= 5)
                MacroAddAction(kAlignActions[code]);
        }
        const uint32_t m = edit.mask;
        if (m & kParaMaskKeepHangul)
            MacroRecordParaProtectHanWord((a.GetFlags0() & 0x80) ? 1 : 0);
        if (m & kParaMaskKeepLatin)
            MacroRecordParaProtectEngWord((a.GetFlags0() & 0x40) ? 1 : 0);
        if (m & kParaMaskVerticalAlign)
            MacroRecordLineVerticalAlign(int16_t(a.GetVerticalAlign()));
        if (m & kParaMaskCharSpacing)
            MacroRecordCharSpace(int16_t(edit.charSpacing));
        if (m & kParaMaskWordSpacing)
            MacroRecordWordSpace(int16_t(edit.wordSpacing));
        if (m & kParaMaskLineSpacing)
            MacroRecordLineSpace(int16_t(a.GetLineSpacingValue()));
        if (m & kParaMaskSpaceBefore)
            MacroRecordParagraphSpace(int16_t(a.GetSpaceBefore()), 0, 1); // mode 1: the first value only
        if (m & kParaMaskSpaceAfter)
            MacroRecordParagraphSpace(0, int16_t(a.GetSpaceAfter()), 2); // mode 2: the second only
        if (m & kParaMaskLeftIndent)
            MacroRecordParaLeftMargin(int16_t(a.GetLeftIndent()));
        if (m & kParaMaskFirstIndent)
            MacroRecordIndent(0, int16_t(a.GetFirstIndent())); // the first value is not used
        if (m & kParaMaskRightIndent)
            MacroRecordParaRightMargin(int16_t(a.GetRightIndent()));
        if (m & kParaMaskDefaultTab)
            MacroRecordDefaultTab(int16_t(a.GetDefaultTab()));
        if (m & kParaMaskTabs)
            for (int i = 0; i < a.GetTabCount(); ++i)
                MacroRecordAddTab(int16_t(a.GetTabPos(i)), int16_t(a.GetTabFill(i)), int16_t(a.GetTabAlign(i)));
    }
    return 1;
}

// ---- the operations with fixed fields ----

namespace {

// Common start of the setters below: the current values with an empty mask. The caller then
// changes its own field and sets just that bit, so nothing else that was read here is applied.
TCParaAttChange ReadEdit(TCZelOp& op)
{
    TCParaAttChange edit;
    op.GetParagraphAttribute(edit, false);
    edit.mask = 0;
    return edit;
}

} // namespace

void TCZelOp::SetParagraphAlignment(int code)
{
    TCParaAttChange edit = ReadEdit(*this);
    edit.att.SetAlignment(code);
    edit.mask = kParaMaskAlignment;
    // The description object lives to the end of the function and so covers the apply call;
    // declared after it, it would come too late. The string number follows the code: code 2 gives
    // 5128.
    CommandDescription d(GetUndoManager(), 5126 + code);
    ApplyParagraphAttribute(edit, 1, 0, 0, false);
}

int TCZelOp::GetParagraphAlignment()
{
    TCParaAttChange edit;
    // Only the alignment is asked for, so a difference in any other field cannot matter. Lines
    // with different alignments clear the bit, and the answer is -1, the same as without a
    // document.
    edit.mask = kParaMaskAlignment;
    if (GetParagraphAttribute(edit, true) < 0)
        return -1;
    return (edit.mask & kParaMaskAlignment) ? edit.att.GetAlignment() : -1;
}

void TCZelOp::SetProtectHangulWords(bool on)
{
    TCParaAttChange edit = ReadEdit(*this);
    // Only the bit 0x80 changes, and the rest of the flag byte in edit is kept. The Latin setter
    // does the same with 0x40.
    edit.att.SetFlags0(uint8_t(on ? edit.att.GetFlags0() | 0x80 : edit.att.GetFlags0() & ~0x80));
    edit.mask = kParaMaskKeepHangul;
    ApplyParagraphAttribute(edit, 0, 0, 0, false);
}

void TCZelOp::SetProtectLatinWords(bool on)
{
    TCParaAttChange edit = ReadEdit(*this);
    edit.att.SetFlags0(uint8_t(on ? edit.att.GetFlags0() | 0x40 : edit.att.GetFlags0() & ~0x40));
    edit.mask = kParaMaskKeepLatin;
    ApplyParagraphAttribute(edit, 0, 0, 0, false);
}

void TCZelOp::SetLineSpacing(int value, int mode, int step)
{
    TCParaAttChange edit = ReadEdit(*this);
    // Step 0 sets value and mode together, since the value means nothing without its mode. With a
    // step both arguments are ignored and each paragraph keeps its mode: one at 160 percent goes
    // to 165, one in another mode moves by 20.
    if (step == 0) {
        edit.att.SetLineSpacingValue(int16_t(value));
        edit.att.SetLineSpacingMode(mode);
        edit.mask = kParaMaskLineSpacing | kParaMaskLineSpacingMode;
    } else {
        edit.mask = kParaMaskLineSpacing;
    }
    CommandDescription d(GetUndoManager(), 6035);
    ApplyParagraphAttribute(edit, 0, step, 0, false);
}

void TCZelOp::SetParagraphSpaceAfter(int value, int step)
{
    TCParaAttChange edit = ReadEdit(*this);
    // The field is an unsigned 16-bit number, so -5 is stored as 0 and must not wrap round to a
    // huge value. With a step the value is ignored.
    if (step == 0)
        edit.att.SetSpaceAfter(uint16_t(std::clamp(value, 0, 0xFFFF)));
    edit.mask = kParaMaskSpaceAfter;
    CommandDescription d(GetUndoManager(), 6034);
    ApplyParagraphAttribute(edit, 0, step, 0, false);
}

void TCZelOp::SetCharacterSpacing(int value, int step)
{
    TCParaAttChange edit = ReadEdit(*this);
    // Letters and spaces get the same value. With a step each of the two moves from its own old
    // value instead.
    edit.charSpacing = int16_t(value);
    edit.wordSpacing = int16_t(value);
    edit.mask = kParaMaskCharSpacing | kParaMaskWordSpacing;
    CommandDescription d(GetUndoManager(), 6006);
    ApplyParagraphAttribute(edit, 0, step, 0, false);
}

void TCZelOp::SetParagraphBorder(const std::array<uint8_t, 24>& border)
{
    CZelDoc* doc = m_document;
    if (!doc || !m_caret || !m_caret->m_line || RefusesChanges(doc)
        || (m_caret->m_mode != TCCaret::kText && m_caret->m_mode != TCCaret::kBlock))
        return;
    TCCaret& caret = *m_caret;
    const Span s = CaretSpan(caret);
    // A border belongs to whole paragraphs, so the range grows to paragraph ends even for a small
    // block. Selected frames and the defaults are not handled here.
    TCLine* first = s.first->GetParagraphFirstLine();
    TCLine* last = s.last->GetParagraphLastLine();
    if (caret.m_mode == TCCaret::kBlock)
        caret.ToggleSelectionHighlight();
    caret.HideCaret();
    TCUndoManager* undo = GetUndoManager();
    if (UndoOn(undo))
        Push(undo, undo::kParagraphAttr,
            TCUndoManager::CreateParagraphAttrRecord(doc, first, last, 0, last->GetCharCount(), 1, 0));
    TCParaAttArray* paras = doc->GetParaAttArray();
    uint16_t current = 0;
    for (TCLine* l = first; l; l = NextLine(l)) {
        // The new index is worked out at the start of each paragraph and given to all its lines.
        // The test for the first line makes sure that current is set before it is first used.
        if (l->IsParagraphFirst() || l == first) {
            TCParaAtt a = paras->GetAt(l->GetParaAttIndex());
            a.SetBorderBlock(border);
            current = paras->FindOrAdd(a);
        }
        l->SetParaAttIndex(current);
        MarkLineRelayout(l);
        if (l == last)
            break;
    }
    // Composing runs over the changed range only, and the switch is on just for this call.
    SetFullRelayout(true);
    ComposeFromLine(doc, first, last, 0, 0, nullptr, 0);
    SetFullRelayout(false);
    doc->SetModifiedMark(true);
    if (caret.m_mode == TCCaret::kBlock)
        caret.ToggleSelectionHighlight();
    caret.ShowCaret();
}

void TCZelOp::SetFrameParagraphAlignment(TCFrame* frame, int code)
{
    CZelDoc* doc = m_document;
    // Works on the given frame, whatever is selected. It pushes no undo record and does not set
    // the modified mark.
    if (!doc || !frame || !frame->GetFirstLine())
        return;
    TCParaAttArray* paras = doc->GetParaAttArray();
    uint16_t current = 0;
    for (TCLine* l = frame->GetFirstLine(); l; l = frame->GetLineList()->GetNext(l)) {
        if (l->IsParagraphFirst() || l == frame->GetFirstLine()) {
            TCParaAtt a = paras->GetAt(l->GetParaAttIndex());
            // A paragraph that already has the alignment keeps its index, so its lines pass the
            // comparison below and are not marked for a new layout.
            if (a.GetAlignment() != code) {
                a.SetAlignment(code);
                current = paras->FindOrAdd(a);
            } else {
                current = l->GetParaAttIndex();
            }
        }
        if (l->GetParaAttIndex() != current) {
            l->SetParaAttIndex(current);
            MarkLineRelayout(l);
        }
    }
    ReflowLines(doc, frame->GetFirstLine(), nullptr, 0);
    InvalidateFrameArea(doc, frame);
}

void TCZelOp::SetCaretParagraphAttribute(int code)
{
    // For a plain caret only. It changes the one line that the caret is in, not the rest of the
    // paragraph, and marks it for relayout without composing it.
    if (!m_document || !m_caret || m_caret->m_mode != TCCaret::kText || !m_caret->m_line)
        return;
    TCParaAttArray* paras = m_document->GetParaAttArray();
    TCLine* line = m_caret->m_line;
    TCParaAtt a = paras->GetAt(line->GetParaAttIndex());
    if (a.GetAlignment() == code)
        return;
    a.SetAlignment(code);
    line->SetParaAttIndex(paras->FindOrAdd(a));
    MarkLineRelayout(line);
}

void TCZelOp::SetImportLineSpacing(int value, bool previous)
{
    if (!m_document || !m_caret || m_caret->m_mode != TCCaret::kText || !m_caret->m_line)
        return;
    // With previous set, the line before the caret's is changed; at the start of the text there is
    // none and nothing happens.
    TCLine* line = previous ? PrevLine(m_caret->m_line) : m_caret->m_line;
    if (!line)
        return;
    TCParaAttArray* paras = m_document->GetParaAttArray();
    TCParaAtt a = paras->GetAt(line->GetParaAttIndex());
    // Compared with the spacing worked out for this line and not with the stored number, so an
    // equal result leaves the attribute alone, whatever its mode.
    if (a.GetLineSpacing(line, false, paras) == value)
        return;
    // The sign of the value picks the mode: 240 is stored as 240 in mode 2, and -160 as 160 in
    // mode 1, the percent mode. Zero goes to mode 1 as well. The amount is cut to 32767, so 40000
    // does not turn negative in the 16-bit field.
    a.SetLineSpacingMode(value > 0 ? 2 : 1);
    a.SetLineSpacingValue(int16_t(std::min(std::abs(value), 0x7FFF)));
    line->SetParaAttIndex(paras->FindOrAdd(a));
    MarkLineRelayout(line);
}

void TCZelOp::RemapParagraphAttributes(const TCParaAttChange& edit, TCLine* line)
{
    if (!m_document || !line)
        return;
    // Any line of the paragraph will do as the argument, since the walk starts at the paragraph's
    // first line and ends after its last. The lines are only marked; undo and layout are not done
    // here.
    for (TCLine* l = line->GetParagraphFirstLine(); l; l = NextLine(l)) {
        l->SetParaAttIndex(MapParagraphAttrIndex(edit, l->GetParaAttIndex(), 0));
        MarkLineRelayout(l);
        if (l->IsParagraphLast())
            break;
    }
}

void TCZelOp::SetFrameVerticalAlignment(int commandId)
{
    CZelDoc* doc = m_document;
    if (!doc || commandId < 4324 || commandId > 4326 || RefusesChanges(doc))
        return;
    // The three command ids map to 0, 1 and 2, the values kept in bits 2 and 3 of the frame flags.
    const uint32_t v = uint32_t(commandId - 4324);
    std::vector<TCFrame*> targets = SelectedTextFrames(m_selection);
    // Without selected text frames the caret's own frame is the target, except in object mode.
    if (targets.empty() && m_caret && m_caret->m_line && m_caret->m_mode != TCCaret::kObjects)
        if (TCFrame* f = m_caret->m_line->GetFrame())
            targets.push_back(f);
    bool changed = false;
    // The record is created before it is known whether any frame changes. It is either pushed at
    // the end or deleted here; no path may skip both.
    auto* record = static_cast<TCUndoVerticalAlignRecord*>(TCUndoManager::CreateVerticalAlignRecord());
    for (TCFrame* f : targets) {
        if (((f->m_flags >> 2) & 3) == v)
            continue;
        // The old value is stored with the frame's id before the next line overwrites it.
        record->m_entries.push_back({f->m_id, int32_t((f->m_flags >> 2) & 3)});
        // Clears the two bits and puts the new value in: flags 0x15 hold the value 1, and with v =
        // 2 they become 0x19. The other bits stay.
        f->m_flags = (f->m_flags & ~0x0Cu) | (v << 2);
        changed = true;
        // Body text frames take the value but are not laid out again; GetCurrentVerticalAlignment
        // reports that it does not apply to them.
        if (f->m_type != TCFrame::kBodyText) {
            ReflowFrame(doc, f);
            InvalidateFrameArea(doc, f);
        }
    }
    if (!changed) {
        delete record;
        return;
    }
    PushFrameRecord(*this, undo::kVerticalAlign, record);
    doc->SetModifiedMark(true);
    MacroAddAction(8273 + int(v));
}

void TCZelOp::SetTextDirection(int d)
{
    CZelDoc* doc = m_document;
    if (!doc || RefusesChanges(doc))
        return;
    // Here selected frames come first whatever the caret's mode is, then the caret's frame, then
    // the document's default direction.
    const std::vector<TCFrame*> frames = SelectedTextFrames(m_selection);
    if (!frames.empty()) {
        InvalidateSelectedFrames(doc, m_selection);
        for (TCFrame* f : frames) {
            f->m_textDirection = uint8_t(d);
            // Every line is marked, because a turned frame gives each of them a new layout, even
            // where the text is unchanged.
            for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l))
                MarkLineRelayout(l);
            ReflowFrame(doc, f);
        }
        InvalidateSelectedFrames(doc, m_selection);
    } else if (m_caret && m_caret->m_line && (m_caret->m_mode == TCCaret::kText || m_caret->m_mode == TCCaret::kBlock)) {
        SetCaretFrameDirection(d);
    } else {
        // The default direction sits in bits 14 and 15 of the document flags, where IsVerticalText
        // reads it: direction 1 sets 0x4000. Only the low two bits of d fit.
        doc->m_flags = (doc->m_flags & ~0xC000u) | ((uint32_t(d) & 3) << 14);
    }
    doc->SetModifiedMark(true);
}

void TCZelOp::SetCaretFrameDirection(int d)
{
    TCFrame* f = m_caret && m_caret->m_line ? m_caret->m_line->GetFrame() : nullptr;
    if (!f)
        return;
    if (f->m_type == TCFrame::kBodyText) {
        // Body text turns with its pages, from the anchor's page to the caret's.
        auto pageOf = [](TCLine* l) {
            TCFrame* frame = l ? l->GetFrame() : nullptr;
            return frame && frame->m_type == TCFrame::kBodyText ? frame->GetPage() : nullptr;
        };
        TCPage* caretPage = pageOf(m_caret->m_line);
        // Without a block the range is the caret's page alone. If either end is not in body text,
        // its page is null and nothing is turned.
        TCPage* anchorPage = m_caret->m_mode == TCCaret::kBlock ? pageOf(m_caret->m_anchorLine) : caretPage;
        // A block can be drawn backwards, so the page numbers are put in order: an anchor on page
        // 5 and a caret on page 3 turn pages 3 to 5.
        if (caretPage && anchorPage)
            TurnBodyPages(std::min<int>(anchorPage->m_pageNumber, caretPage->m_pageNumber),
                          std::max<int>(anchorPage->m_pageNumber, caretPage->m_pageNumber), d);
        return;
    }
    m_caret->HideCaret();
    f->m_textDirection = uint8_t(d);
    for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNext(l))
        MarkLineRelayout(l);
    ReflowFrame(m_document, f);
    InvalidateFrameArea(m_document, f);
    m_caret->ShowCaret();
}

void TCZelOp::StepCharacterPercent(bool up)
{
    if (!HasTextSelection())
        return;
    TCTextAttChange change;
    GetCharAttribute(change, false);
    // Steps by 10 between -100 and 100, and a step towards zero goes straight to 0. Up: 0 becomes
    // 10, 90 becomes 100, -30 becomes 0, and 91 or more only beeps. Down mirrors this.
    const int v = change.att.GetStepValue();
    int next = 0;
    if (up) {
        if (v < 0)
            next = 0;
        else if (v > 90) {
            fw::Beep();
            return;
        } else
            next = v + 10;
    } else {
        if (v > 0)
            next = 0;
        else if (v < -90) {
            fw::Beep();
            return;
        } else
            next = v - 10;
    }
    change.att.SetStepValue(int16_t(next));
    change.mask = kTextMaskValue22;
    CommandDescription d(GetUndoManager(), up ? 8004 : 8003);
    ApplyCharAttribute(change, 1, 0);
}

// ---- queries ----

bool TCZelOp::HasTextSelection() const { return m_caret && m_caret->m_mode == TCCaret::kBlock && m_caret->m_line; }

// Selected frames without text do not count, since SelectedTextFrames leaves them out.
bool TCZelOp::HasCaretOrSelectedFrames() const
{
    if (m_caret && m_caret->m_line && (m_caret->m_mode == TCCaret::kText || m_caret->m_mode == TCCaret::kBlock))
        return true;
    return !SelectedTextFrames(m_selection).empty();
}

namespace {

// The lines a query looks at and the height its line spacing converts with.
struct QueryScope {
    std::vector<std::pair<TCLine*, TCLine*>> runs; // inclusive
    bool defaults = false;
    int height = 0;
};

// True when the caret is in body text of a document with a form grid that has more than one column
// position. The queries below then give a fixed answer and do not read the paragraph.
bool InFormGridBody(CZelDoc* doc, const TCCaret* caret)
{
    if (!(doc->m_flags & CZelDoc::kFormGrid) || !caret || !caret->m_line)
        return false;
    TCFrame* f = caret->m_line->GetFrame();
    const TCFormInfo* grid = doc->GetFormInfo();
    return f && f->m_type == TCFrame::kBodyText && grid && grid->m_columnPositions.size() > 1;
}

// Chooses between frames, block, caret and defaults in the same order as ApplyParagraphAttribute,
// so that the state shown matches what an edit would change.
QueryScope ScopeOf(TCZelOp& op)
{
    QueryScope q;
    CZelDoc* doc = op.m_document;
    const std::vector<TCFrame*> frames = SelectedTextFrames(op.m_selection);
    const TCCaret* caret = op.m_caret;
    if (!frames.empty() && (!caret || caret->m_mode == TCCaret::kObjects || caret->m_mode == TCCaret::kNone)) {
        // Only the first selected frame is looked at, so frames that differ from one another do
        // not make the answer mixed; differing lines within that frame do.
        TCFrame* f = frames.front();
        q.runs.push_back({f->GetFirstLine(), LastLineOf(f)});
        q.height = LineTextHeight(doc, f->GetFirstLine());
    } else if (caret && caret->m_line && caret->m_mode == TCCaret::kBlock) {
        const Span s = BlockSpan(*caret);
        q.runs.push_back({s.first, s.last});
        q.height = LineTextHeight(doc, s.first);
    } else if (caret && caret->m_line && caret->m_mode == TCCaret::kText) {
        q.runs.push_back({caret->m_line, caret->m_line});
        // A plain caret uses the height of its input attribute, which can differ from the tallest
        // text in the line.
        q.height = caret->GetInputCharHeight();
    } else {
        q.defaults = true;
        q.height = doc->GetTextAttArray()->GetDefault().GetHangulSize();
    }
    return q;
}

// The common value of a field over the scope's lines; kMixed when they differ.
template <class F>
int CommonParaValue(TCZelOp& op, const QueryScope& q, F field, int mixed)
{
    const TCParaAttArray* paras = op.m_document->GetParaAttArray();
    if (q.defaults)
        return field(paras->GetDefault());
    bool first = true;
    int value = 0;
    for (const auto& [from, to] : q.runs)
        for (TCLine* l = from; l; l = NextLine(l)) {
            const int v = field(paras->GetAt(l->GetParaAttIndex()));
            // The first value is marked by a flag and not by a special number, because the field
            // may hold any number.
            if (first) {
                value = v;
                first = false;
            } else if (v != value) {
                return mixed;
            }
            if (l == to)
                break;
        }
    return value;
}

} // namespace

int TCZelOp::GetCurrentAlignment()
{
    if (!m_document)
        return -1;
    // The form grid check comes before the scope and answers code 0. Different alignments give -1
    // here, not kMixed.
    if (InFormGridBody(m_document, m_caret))
        return 0;
    return CommonParaValue(*this, ScopeOf(*this), [](const TCParaAtt& a) { return a.GetAlignment(); }, -1);
}

int TCZelOp::GetCharacterSpacing()
{
    CZelDoc* doc = m_document;
    if (!doc)
        return kMixed;
    const TCTextAttArray* texts = doc->GetTextAttArray();
    const std::vector<TCFrame*> frames = SelectedTextFrames(m_selection);
    const TCCaret* caret = m_caret;
    if (!frames.empty() && (!caret || caret->m_mode == TCCaret::kObjects || caret->m_mode == TCCaret::kNone)) {
        for (TCFrame* f : frames)
            if (f->m_type == TCFrame::kTextBox || f->m_type == TCFrame::kCellText) {
                // The first text box or cell text frame answers for the whole selection, by the
                // first node of its first line. Without such a frame, or without a node, the
                // default spacing is returned.
                const TCCharNode* n = f->GetFirstLine()->GetFirstNode();
                return n ? texts->GetAtOrDefault(n->attr).GetCharSpacing() : texts->GetDefault().GetCharSpacing();
            }
        return texts->GetDefault().GetCharSpacing();
    }
    if (caret && caret->m_line && caret->m_mode == TCCaret::kBlock) {
        const Span s = BlockSpan(*caret);
        bool first = true;
        // This start value is returned only when the block contains no node at all, such as a
        // block over empty lines.
        int value = caret->GetInputAttr().GetCharSpacing();
        for (TCLine* l = s.first; l; l = NextLine(l)) {
            const TCCharNodeArray* nodes = l->GetNodes();
            const int from = l == s.first ? s.firstIndex : 0;
            // Half open as in GetParagraphAttribute: the node at lastIndex no longer belongs to
            // the block.
            const int to = l == s.last ? s.lastIndex : (nodes ? nodes->GetSize() : 0);
            for (int i = from; nodes && i < to && i < nodes->GetSize(); ++i) {
                const int v = texts->GetAtOrDefault((*nodes)[i].attr).GetCharSpacing();
                if (first) {
                    value = v;
                    first = false;
                } else if (v != value) {
                    return kMixed;
                }
            }
            if (l == s.last)
                break;
        }
        return value;
    }
    // For a plain caret the input attribute answers, not the text next to it.
    if (caret && caret->m_line && caret->m_mode == TCCaret::kText)
        return InFormGridBody(doc, caret) ? 0 : caret->GetInputAttr().GetCharSpacing();
    return texts->GetDefault().GetCharSpacing();
}

int TCZelOp::GetLineSpacingMode()
{
    if (!m_document)
        return kMixed;
    // The mode answers kMixed in the grid, unlike the value queries with their 0, and this makes
    // the line spacing label empty.
    if (InFormGridBody(m_document, m_caret))
        return kMixed;
    return CommonParaValue(*this, ScopeOf(*this), [](const TCParaAtt& a) { return a.GetLineSpacingMode(); }, kMixed);
}

int TCZelOp::ConvertLineSpacing(int a, int h, int toMode, int fromMode)
{
    // Rounds to the nearest whole number with halves going up, for negative numbers too: 2.5 gives
    // 3 and -2.5 gives -2.
    auto round = [](double v) { return int(std::floor(v + 0.5)); };
    // A height of 0 would divide by zero in case 1, so the value then goes back unconverted.
    if (toMode == fromMode || h == 0)
        return a;
    // Mode 0 is the space added to the character height h, mode 1 a percentage of h, mode 2 the
    // whole line height. With h = 200, 160 percent is 120 in mode 0 and 320 in mode 2, and 120 in
    // mode 0 leads back to (120 + 200) * 100 / 200 = 160.
    switch (toMode) {
    case 0:
        return fromMode == 1 ? round((a - 100) * h * 0.01) : fromMode == 2 ? a - h : a;
    case 1:
        return fromMode == 0 ? round(double(a + h) * 100 / h) : fromMode == 2 ? round(double(a) * 100 / h) : a;
    case 2:
        return fromMode == 0 ? a + h : fromMode == 1 ? round(a * h * 0.01) : a;
    default:
        return a;
    }
}

int TCZelOp::GetLineSpacingValue(int mode)
{
    if (!m_document)
        return kMixed;
    if (InFormGridBody(m_document, m_caret))
        return 0;
    // Every line is converted with the one height of the scope before the comparison. Lines in
    // different modes can therefore agree: at a height of 200, 160 percent and 320 in mode 2 both
    // give 320 when mode 2 is asked for.
    const QueryScope q = ScopeOf(*this);
    const int h = q.height;
    return CommonParaValue(*this, q,
        [&](const TCParaAtt& a) { return ConvertLineSpacing(a.GetLineSpacingValue(), h, mode, a.GetLineSpacingMode()); },
        kMixed);
}

int TCZelOp::GetSpaceAfter()
{
    if (!m_document)
        return kMixed;
    if (InFormGridBody(m_document, m_caret))
        return 0;
    return CommonParaValue(*this, ScopeOf(*this), [](const TCParaAtt& a) { return int(a.GetSpaceAfter()); }, kMixed);
}

QString TCZelOp::FormatLineSpacingLabel()
{
    const int mode = GetLineSpacingMode();
    if (mode == kMixed)
        return {};
    // Asked in the mode that the lines share, so no conversion takes place and the label shows the
    // stored number.
    const int n = GetLineSpacingValue(mode);
    if (n == kMixed)
        return {};
    if (mode == 1)
        return QStringLiteral("(%1%)").arg(n);
    // Values outside percent mode are in twentieths of a point and are rounded to whole points:
    // 240 gives 12pt, 250 gives 13pt.
    return QStringLiteral("(%1pt)").arg(int(std::floor(n / 20.0 + 0.5)));
}

QString TCZelOp::FormatSpaceAfterLabel()
{
    const int n = GetSpaceAfter();
    // Paragraphs with different spacing give an empty label, while no spacing at all still shows
    // as 0pt.
    if (n == kMixed)
        return {};
    return QStringLiteral("(%1pt)").arg(int(std::floor(n / 20.0 + 0.5)));
}

// Returns the direction number and not just yes or no, looking in the same order in which
// SetTextDirection writes: the first selected frame, the caret's frame, then the document flags.
int TCZelOp::IsVerticalText()
{
    if (!m_document)
        return 0;
    const std::vector<TCFrame*> frames = SelectedTextFrames(m_selection);
    if (!frames.empty())
        return frames.front()->m_textDirection;
    if (m_caret && m_caret->m_line)
        if (TCFrame* f = m_caret->m_line->GetFrame())
            return f->m_textDirection;
    return int((m_document->m_flags >> 14) & 3);
}

int TCZelOp::GetCurrentVerticalAlignment(bool& applies)
{
    applies = true;
    const std::vector<TCFrame*> frames = SelectedTextFrames(m_selection);
    TCFrame* f = frames.empty() ? nullptr : frames.front();
    // The caret's frame is the fallback when no text frame is selected.
    if (!f && m_caret && m_caret->m_line)
        f = m_caret->m_line->GetFrame();
    if (!f) {
        applies = false;
        return 0;
    }
    // In body text the stored value is still returned, but applies tells the caller that it has no
    // effect there. Without any frame the answer is 0 with applies false.
    if (f->m_type == TCFrame::kBodyText)
        applies = false;
    return int((f->m_flags >> 2) & 3);
}
