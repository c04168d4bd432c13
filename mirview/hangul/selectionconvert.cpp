// TCZelOp::ConvertSelectionWords: the word before a text caret, or every word of a block from its
// end back to its start, turned into the other keyboard mode's reading as one undo step.
#include <algorithm>

#include <QString>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "hangul/qcorrect.h"
#include "hangul/quickcorrector.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "hangul/hangultext_p.h"
#include "undo/undomanager.h"

namespace {

using hangultext::NextLineOf;
using hangultext::PrevLineOf;

constexpr uint32_t kConversionUndo = 8627;
constexpr int kNoWord = 9055, kTooLong = 9056;
constexpr int kMaxWord = 4000;


// The place before (line, index) one character back; false at the start of the text.
bool StepBack(TCLine*& line, int& index)
{
    if (index > 0) {
        --index;
        return true;
    }
    TCLine* prev = PrevLineOf(line);
    if (!prev)
        return false;
    line = prev;
    // Before the paragraph end of the line before.
    index = line->GetCharCount();
    if (index > 0 && uint16_t(line->GetCharNode(uint16_t(index - 1))->value) == 10)
        --index;
    return true;
}

// (a) is at or before (b) in the text.
bool AtOrBefore(TCLine* a, int ai, TCLine* b, int bi)
{
    if (a == b)
        return ai <= bi;
    for (TCLine* l = PrevLineOf(b); l; l = PrevLineOf(l))
        if (l == a)
            return true;
    return false;
}

} // namespace

int TCZelOp::ConvertSelectionWords(int showMessages, int toggle)
{
    TCCaret* caret = m_caret;
    CZelDoc* doc = caret ? caret->GetDocument() : nullptr;
    if (!doc || !caret->m_line || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock)
        || EditState().inputMethodChoice == 1)
        return 0;
    TCQuickCorrector& corrector = EnsureQuickCorrector();
    const bool block = caret->m_mode == TCCaret::kBlock;
    if (block)
        caret->NormalizeBlock();
    TCLine* anchorLine = block ? caret->m_anchorLine : nullptr;
    const int anchorIndex = block ? caret->m_anchorIndex : 0;
    TCLine* line = caret->m_line;
    int index = caret->m_index;
    TCUndoManager* undo = doc->m_undoManager;
    const int oldGroup = undo ? undo->SetGroupMode(1, kConversionUndo) : 0;
    bool first = true;
    bool converted = false;
    for (;;) {
        QString text;
        std::vector<uint16_t> records;
        TCLine* startLine = nullptr;
        int startIndex = 0;
        const bool collected = TCQuickCorrector::CollectBefore(line, index, kMaxWord, text, records, startLine, startIndex);
        bool last = !block;
        if (block && collected && !AtOrBefore(anchorLine, anchorIndex, startLine, startIndex)) {
            // The word reaches over the block's start: only its part inside the block.
            const int cut = std::clamp(anchorLine == startLine ? anchorIndex - startIndex : 0, 0, int(text.size()));
            text.remove(0, cut);
            records.erase(records.begin(), records.begin() + cut);
            startIndex = anchorIndex;
            startLine = anchorLine;
        }
        if (block && collected)
            last = AtOrBefore(startLine, startIndex, anchorLine, anchorIndex);
        if (!collected || text.isEmpty()) {
            if (first && !block && showMessages)
                ShowResourceMessage(kNoWord, 0, fw::MB_OK);
            if (!block || !StepBack(line, index) || !AtOrBefore(anchorLine, anchorIndex, line, index))
                break;
            first = false;
            continue;
        }
        if (text.size() > kMaxWord) {
            if (first && showMessages)
                ShowResourceMessage(kTooLong, 0, fw::MB_OK);
            break;
        }
        first = false;
        const QString result = ConvertThroughHanconv(text, records.data());
        if (result.isEmpty())
            break;
        // Block conversions are laid out once at the end, so the lines stay where they are.
        if (corrector.ReplaceCollectedText(*this, startLine, startIndex, int(text.size()), result, 0, !block))
            converted = true;
        if (last)
            break;
        line = startLine;
        index = startIndex;
    }
    if (undo)
        undo->SetGroupMode(oldGroup, kConversionUndo);
    if (block) {
        ComposeFromLine(doc, anchorLine, caret->m_line, 2, 4, nullptr, 0);
        caret->SetPosition(anchorLine, anchorIndex, TCCaret::kText);
        doc->UpdateAllViews(nullptr);
    } else if (toggle && converted) {
        corrector.m_skipNextModeChange = true;
        caret->ToggleImeMode();
    }
    return 1;
}
