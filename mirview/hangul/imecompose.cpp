#include "hangul/imecompose.h"

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "hangul/koreanautomaton.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "hangul/hangultext_p.h"

namespace {

using hangultext::NextLineOf;
using hangultext::PrevLineOf;

// Composition characters are the caller's to record: none is recorded while they are provisional.
constexpr int kProvisional = 2;


// The line and index of a character offset counted from the anchor's first character.
bool PositionOf(TCLine* anchor, int offset, TCLine*& line, int& index)
{
    for (TCLine* l = anchor; l; l = NextLineOf(l)) {
        const int n = l->GetCharCount();
        if (offset < n || (offset == n && !NextLineOf(l))) {
            line = l;
            index = offset;
            return true;
        }
        offset -= n;
    }
    return false;
}

} // namespace

TCImeComposer& ImeComposer()
{
    static TCImeComposer composer;
    return composer;
}

void CompleteImeComposition(TCZelOp& op) { ImeComposer().Complete(op); }

void TCImeComposer::Forget()
{
    m_anchor = nullptr;
    m_length = 0;
    m_shown.clear();
}

bool TCImeComposer::CanCompose(TCZelOp& op) const
{
    TCCaret* caret = op.m_caret;
    if (!caret || !caret->GetDocument() || !caret->m_line)
        return false;
    if (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock)
        return false;
    // A frame whose record information is locked takes no text.
    TCFrame* frame = caret->m_line->GetFrame();
    return !(frame && CharEditHooks().isFrameProtected && CharEditHooks().isFrameProtected(frame));
}

void TCImeComposer::StartAtCaret(TCZelOp& op)
{
    TCCaret& caret = *op.m_caret;
    TCLine* line = caret.m_mode == TCCaret::kBlock && caret.m_anchorLine ? caret.m_anchorLine : caret.m_line;
    // The line before stays when re-wrapping moves the caret's line start.
    if (line && !line->IsParagraphFirst() && PrevLineOf(line))
        line = PrevLineOf(line);
    m_anchor = line;
    m_start = caret.GetCaretOffset(line);
    m_length = 0;
    m_shown.clear();
    KeystrokeRecord().Clear();
}

void TCImeComposer::RemoveText(TCZelOp& op)
{
    TCCaret& caret = *op.m_caret;
    CZelDoc* doc = caret.GetDocument();
    TCLine* line = nullptr;
    int index = 0;
    caret.HideCaret();
    // From the last character back, so the earlier offsets stay where they were.
    for (int i = m_length - 1; i >= 0; --i)
        if (PositionOf(m_anchor, m_start + i, line, index))
            DeleteChars(doc, line, index, 1, 0, kProvisional);
    m_length = 0;
    m_shown.clear();
    if (PositionOf(m_anchor, m_start, line, index)) {
        ComposeFromLine(doc, m_anchor, line, 2, 4, nullptr, 0);
        if (PositionOf(m_anchor, m_start, line, index))
            caret.SetPosition(line, index, TCCaret::kText);
    }
    caret.ShowCaret();
}

void TCImeComposer::InsertText(TCZelOp& op, const QString& text, int undoMode)
{
    TCCaret& caret = *op.m_caret;
    for (QChar c : text)
        caret.InsertTypedChar(c.unicode(), 0, 0, undoMode, 4);
}

bool TCImeComposer::OnInputMethod(TCZelOp& op, const QString& commit, const QString& preedit, int cursor,
    const std::function<void(const QString&)>& typeCommitted)
{
    if (!CanCompose(op)) {
        Forget();
        return false;
    }
    TCCaret& caret = *op.m_caret;
    if (m_caret != &caret)
        Forget();
    m_caret = &caret;
    if (!commit.isEmpty()) {
        // The result replaces the provisional text and goes in as typed.
        if (m_length > 0)
            RemoveText(op);
        KeystrokeRecord().hold = 0;
        Forget();
        if (typeCommitted)
            typeCommitted(commit);
        else
            InsertText(op, commit, kUndoRecord);
        if (!CanCompose(op))
            return true;
    }
    if (preedit.isEmpty()) {
        if (m_length > 0)
            RemoveText(op);
        Forget();
        return true;
    }
    if (m_length == 0)
        StartAtCaret(op);
    KeystrokeRecord().hold = 1;
    if (m_length > 0 && m_shown.size() == 1 && preedit.size() == 1 && m_shown.at(0).unicode() > 0xFF
        && preedit.at(0).unicode() > 0xFF) {
        // A Korean syllable growing key by key is replaced in place.
        caret.ReplaceCharBeforeCaret(preedit.at(0).unicode(), 0, kProvisional);
    } else {
        if (m_length > 0)
            RemoveText(op);
        InsertText(op, preedit, kProvisional);
    }
    m_length = int(preedit.size());
    m_shown = preedit;
    // The caret follows the input method's cursor inside the composition.
    if (cursor >= 0 && cursor < m_length && caret.m_line) {
        TCLine* line = nullptr;
        int index = 0;
        if (PositionOf(m_anchor, m_start + cursor, line, index))
            caret.SetPosition(line, index);
        caret.ShowCaret();
    }
    return true;
}

void TCImeComposer::Complete(TCZelOp& op)
{
    if (m_length == 0 || op.m_caret != m_caret) {
        Forget();
        return;
    }
    const QString shown = m_shown;
    OnInputMethod(op, shown, QString(), -1);
}
