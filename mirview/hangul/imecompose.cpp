#include "hangul/imecompose.h"

#include <vector>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "hangul/imefilter.h"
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

// Keys that type a text on the two-set layout.
int KeysOf(const QString& text)
{
    int keys = 0;
    for (QChar c : text)
        keys += KeystrokesForChar(c.unicode());
    return keys;
}

// The records the committed characters take, as replacing the composition in place gives them: a
// syllable over a one-character composition takes the keys that type it, a second character (a
// final consonant that moved on) one key; a longer result is pasted text and takes none.
std::vector<int16_t> CommittedRecords(int composedLength, const QString& commit)
{
    std::vector<int16_t> records(size_t(commit.size()), 0);
    TCKeystrokeRecord& record = KeystrokeRecord();
    if (composedLength == 1 && commit.size() <= 2) {
        records[0] = record.TakeForChar(KeystrokesForChar(commit.at(0).unicode()));
        if (commit.size() == 2)
            records[1] = record.TakeForChar(1);
    }
    return records;
}

// The typed node before the caret takes the record computed for it.
void StampRecord(TCCaret& caret, char16_t c, int16_t record)
{
    TCLine* line = caret.m_line;
    if (caret.m_mode != TCCaret::kText || !line || caret.m_index == 0 || caret.m_index > line->GetCharCount())
        return;
    TCCharNode* node = line->GetCharNode(uint16_t(caret.m_index - 1));
    if (node->kind == 0 && char16_t(node->value) == c)
        node->value = (node->value & kNodeMarkBits) | RecordNodeBits(record) | c;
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

void TCImeComposer::StartAtCaret(TCZelOp& op, bool afterResult)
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
    // After a result the key that moved on is still in the record: it begins the new syllable.
    if (!afterResult) {
        caret.m_typing = 1;
        KeystrokeRecord().Clear();
    }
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
    const bool committed = !commit.isEmpty();
    if (committed) {
        // The result replaces the provisional text and goes in as typed, each character with the
        // keys that composed it.
        const int composed = m_length;
        if (m_length > 0)
            RemoveText(op);
        KeystrokeRecord().hold = 0;
        Forget();
        const std::vector<int16_t> records = CommittedRecords(composed, commit);
        const TCKeystrokeRecord left = KeystrokeRecord();
        for (qsizetype i = 0; i < commit.size(); ++i) {
            const QString one(commit.at(i));
            if (typeCommitted)
                typeCommitted(one);
            else
                InsertText(op, one, kUndoRecord);
            if (op.m_caret)
                StampRecord(*op.m_caret, one.at(0).unicode(), records[size_t(i)]);
        }
        KeystrokeRecord() = left;
        if (!CanCompose(op))
            return true;
    }
    if (preedit.isEmpty()) {
        if (m_length > 0)
            RemoveText(op);
        Forget();
        // No syllable follows: keys left over (a result that took fewer than were counted, a
        // cancel) must not go onto the next character typed, a paragraph end say.
        KeystrokeRecord() = {};
        return true;
    }
    // Every update is one key: Backspace when the composition now takes fewer keys (the input
    // method keeps the key itself, so its state is not to be had).
    const bool backspace = m_length > 0 && KeysOf(preedit) < KeysOf(m_shown);
    if (m_length == 0)
        StartAtCaret(op, committed);
    TCKeystrokeRecord& record = KeystrokeRecord();
    record.hold = 1;
    if (backspace)
        record.StepBack();
    else
        record.Append(IsShiftDown(), IsHangulCapsLockOn());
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
