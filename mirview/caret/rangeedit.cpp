// Range text edits: replacing characters while keeping their attributes, and the case commands.
#include "caret/position.h"

#include <cwctype>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "layout/breakrules.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/linelist.h"
#include "undo/undomanager.h"

namespace {

constexpr uint32_t kReplaceGroup = 34406;

int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }
TCLine* Next(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// One step forward in the text chain; false at its end.
bool Step(TCPosition& p)
{
    TCLine* line = p.GetLine();
    if (!line)
        return false;
    if (p.GetIndex() < Count(line))
        return p.Set(line, p.GetIndex() + 1);
    TCLine* next = Next(line);
    return next && p.Set(next, 0);
}

TCCharNode* After(const TCPosition& p) { return p.GetLine() && p.GetIndex() < Count(p.GetLine()) ? p.GetLine()->GetCharNode(uint16_t(p.GetIndex())) : nullptr; }

uint16_t Upper(uint16_t c) { return c >= 0xFF41 && c <= 0xFF5A ? uint16_t(c - 32) : uint16_t(std::towupper(c)); }
uint16_t Lower(uint16_t c) { return c >= 0xFF21 && c <= 0xFF3A ? uint16_t(c + 32) : uint16_t(std::towlower(c)); }

} // namespace

bool TCRange::InsertWordString(const char16_t* str, int skip, int replace, int length, bool countAll, bool enterFrames)
{
    CZelDoc* doc = GetDocument();
    if (!doc || !str || !m_start.GetLine())
        return false;
    TCPositionKey key;
    const bool keyed = key.Set(doc, m_start.GetLine()->GetFrame(), m_start.GetLine(), m_start.GetIndex()) != 0;
    TCLine* firstLine = m_start.GetLine();
    TCLine* lastLine = m_end.GetLine() ? m_end.GetLine() : firstLine;
    TCPosition at(m_start);
    for (int i = 0; i < skip; ++i) {
        if (at.IsSame(m_end) || at.MoveToNextCharacter(enterFrames) == kStepNone)
            return false;
    }
    TCCharNode templ;
    if (const TCCharNode* n = After(at))
        templ = *n;
    else if (at.GetIndex() > 0)
        templ = *at.GetLine()->GetCharNode(uint16_t(at.GetIndex() - 1));
    else
        return false;
    TCUndoManager* undo = doc->m_undoManager;
    const int previousGroup = undo ? undo->SetGroupMode(1, kReplaceGroup) : 0;
    int remaining = replace - skip;
    bool ok = true;
    for (int k = 0; k < length && str[k] != 0 && ok; ++k) {
        const char16_t c = str[k];
        for (int guard = 0; guard < 1 << 20 && ok; ++guard) {
            if (remaining < 1) {
                TCCharNode n = templ;
                n.value = c;
                ok = at.InsertNode(n, kUndoRecord) && Step(at);
                break;
            }
            TCCharNode* n = After(at);
            if (!n) {
                ok = Step(at);
                continue;
            }
            if (n->IsText()) {
                if (n->TextCode() != c) {
                    TCCharNode copy = *n;
                    copy.value = (copy.value & 0xFFFF0000u) | c;
                    ok = at.DeleteNode(kUndoRecord) && at.InsertNode(copy, kUndoRecord);
                }
                ok = ok && Step(at);
                --remaining;
                break;
            }
            if (countAll)
                --remaining;
            ok = Step(at);
        }
    }
    for (int guard = 0; remaining > 0 && ok && guard < 1 << 22; ++guard) {
        TCCharNode* n = After(at);
        if (!n) {
            ok = Step(at);
            continue;
        }
        if (n->IsText()) {
            ok = at.DeleteNode(kUndoRecord);
            --remaining;
        } else {
            if (countAll)
                --remaining;
            ok = Step(at);
        }
    }
    if (undo)
        undo->SetGroupMode(previousGroup, kReplaceGroup);
    for (TCLine* l = firstLine; l; l = Next(l)) {
        MarkLineRelayout(l);
        if (l == lastLine)
            break;
    }
    ComposeFromLine(doc, firstLine, lastLine, 2, 0, nullptr, 0);
    TCLine* line = nullptr;
    int index = 0;
    if (keyed && key.Resolve(doc, line, index, true) && line)
        m_start.Set(line, index);
    m_end = m_start;
    return true;
}

bool TCRange::ReplaceText(const char16_t* str, int length, bool countAll, bool enterFrames)
{
    // Every character of the range counts, however many (the counting service stops at 65,000).
    int count = 0;
    if (GetState() == 2) {
        TCPosition p(m_start);
        while (!p.IsSame(m_end)) {
            const TCCharNode* n = After(p);
            if (n && (countAll || n->IsText()))
                ++count;
            if (p.MoveToNextCharacter(enterFrames) == kStepNone)
                break;
        }
    }
    return InsertWordString(str, 0, count, length, countAll, enterFrames);
}

bool TCRange::ChangeCase(TCCaret* caret, int command)
{
    if (!caret || caret->m_mode == TCCaret::kNone || command < 4104 || command > 4108)
        return false;
    SetFromCaret(caret);
    caret->HideCaret();
    if (caret->m_mode == TCCaret::kText)
        ExpandToWords(false);
    if (command == 4104)
        ExpandToParagraphs();
    if (command == 4107)
        ExpandToWords(true);
    CZelDoc* doc = GetDocument();
    if (!doc || GetState() != 2)
        return false;
    if (TCUndoManager* undo = doc->m_undoManager; undo && undo->m_recording) {
        std::unique_ptr<TCUndoRecord> record(TCUndoManager::CreateCharValuesRecord(doc, m_start.GetLine(), m_end.GetLine(),
            m_start.GetIndex(), m_end.GetIndex()));
        if (!record || undo->PushAction(undo::kCharValues, record) != 1)
            undo->Clear();
    }
    TCPosition p(m_start);
    uint16_t previous = 32;
    bool capitalise = false;
    for (int guard = 0; !p.IsSame(m_end) && guard < 1 << 22; ++guard) {
        TCCharNode* n = After(p);
        if (n && n->IsText() && !n->IsMarked(doc) && !(n->kind == 0 && (n->flags & 0x08))) {
            const uint16_t c = n->TextCode();
            uint16_t out = c;
            if (c < 256) {
                switch (command) {
                case 4104:
                    if (p.GetIndex() == 0 && p.GetLine()->IsParagraphFirst())
                        capitalise = true;
                    if (c == '.') {
                        capitalise = true;
                    } else if (capitalise) {
                        if (c >= 'a' && c <= 'z') {
                            out = Upper(c);
                            capitalise = false;
                        } else if (c != ' ' && c != '\t') {
                            capitalise = false;
                        }
                    }
                    break;
                case 4105: out = Upper(c); break;
                case 4106: out = Lower(c); break;
                case 4107:
                    if (IsLineBreakChar(previous, n->flags, false))
                        out = Upper(c);
                    else if ((previous >= 'A' && previous <= 'Z') || (previous >= 'a' && previous <= 'z'))
                        out = Lower(c);
                    else
                        out = Upper(c);
                    break;
                default: out = std::iswupper(c) ? Lower(c) : Upper(c); break;
                }
                if (out != c)
                    n->value = (n->value & 0xFFFF0000u) | out;
            }
            previous = c;
        }
        if (p.MoveToNextCharacter(false) == kStepNone)
            break;
    }
    ApplyToCaret(caret);
    RelayoutAndShow(caret->m_owner, false);
    return true;
}
