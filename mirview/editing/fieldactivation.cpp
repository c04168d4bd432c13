// Field activation at the caret (a field becomes active when its mark lies just before the caret
// and stops being active when the caret leaves it), the two special spaces and the replacement
// of a remembered range by an entry of the candidate list.
#include "editing/zelop.h"

#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "layout/reflow.h"
#include "model/line.h"
#include "model/textatt.h"

namespace {

// The field whose mark lies just before the position (0 none).
uint32_t FieldBefore(TCLine* line, int index)
{
    if (!line)
        return 0;
    TCPosition p(line, index);
    return p.IsFieldPos(1);
}

bool IsPlainCaret(const TCCaret* caret) { return caret && caret->m_mode == TCCaret::kText; }

} // namespace

// Takes one of three ways: a mark before the caret activates its field, a block otherwise just
// records the id, and in the remaining cases the field that was active is deactivated. With force,
// the first way is open in any mode. The answer comes from the field's handler, or is 0 when none
// ran.
int TCZelOp::UpdateFieldActivation(int force)
{
    CZelDoc* doc = m_document;
    TCFieldArray* fields = doc ? doc->GetFieldArray() : nullptr;
    if (!doc || !m_caret || !fields)
        return 0;
    TCCaret* caret = m_caret;
    const bool textMode = m_mouseMode == 1;
    const bool controlHeld = (MouseHit().keyState & winmsg::MK_CONTROL) != 0;
    int result = 0;
    if ((textMode && IsPlainCaret(caret)) || force || (textMode && caret->m_mode == TCCaret::kBlock && controlHeld)) {
        const uint32_t id = FieldBefore(caret->m_line, caret->m_index);
        if (id > 0) {
            // Kept before the deselection and the jump to the field's start, so the caret can be
            // put back afterwards.
            TCPosition remembered(caret->m_line, caret->m_index);
            TCField* field = fields->FindById(id);
            if (!field)
                return 0;
            // A field that is already active is not activated again, unless forced or its
            // activation count has reached 2.
            if (caret->m_activeFieldId == id && !force && field->GetActivationCount() < 2)
                return 0;
            if (!IsPlainCaret(caret))
                DeselectAll();
            // The old field's handler runs while its id is still recorded on the caret. Its answer
            // stands only if the new field's start is not found.
            if (caret->m_activeFieldId && caret->m_activeFieldId != id)
                if (TCField* old = fields->FindById(caret->m_activeFieldId))
                    result = old->OnDeActivate(m_view);
            caret->m_activeFieldId = id;
            bool moved = false;
            TCPosition at;
            // OnActivate runs with the caret at the field's start. The position is read back into
            // placed, so a move made by the handler can be told from this one.
            if (at.SetToFieldStart(id, doc)) {
                moved = !at.IsSame(remembered);
                at.MoveCaretHere(caret);
                const TCPosition placed(caret->m_line, caret->m_index);
                result = field->OnActivate(m_view, caret, force);
                // An activation that put the caret somewhere else keeps it there.
                if (IsPlainCaret(caret) && caret->m_line && !TCPosition(caret->m_line, caret->m_index).IsSame(placed)) {
                    remembered = TCPosition(caret->m_line, caret->m_index);
                    moved = false;
                }
            }
            // The handler may have changed the mode; the old position is restored only for a plain
            // text caret.
            if (IsPlainCaret(caret)) {
                if (moved)
                    remembered.MoveCaretHere(caret);
                if (textMode)
                    caret->ShowCaret();
            }
            return result;
        }
    }
    if (caret->m_mode == TCCaret::kBlock && caret->m_line) {
        // Looks one place further back than for a text caret: index 5 asks for the mark before 4,
        // and index 0 stays 0.
        const uint32_t id = FieldBefore(caret->m_line, caret->m_index > 0 ? caret->m_index - 1 : 0);
        if (id != caret->m_activeFieldId)
            caret->m_activeFieldId = id; // recorded, not activated
        return 0;
    }
    if (caret->m_activeFieldId) {
        TCField* field = fields->FindById(caret->m_activeFieldId);
        // Cleared before the handler runs, so a nested call finds no active field to deactivate a
        // second time.
        caret->m_activeFieldId = 0;
        return field ? field->OnDeActivate(m_view) : 0;
    }
    return result;
}

// Brings the recorded id in line with the caret without running any field handler; modes other
// than text and block record 0.
void TCZelOp::SyncActiveField()
{
    if (!m_document || !m_caret)
        return;
    uint32_t id = 0;
    if (m_caret->m_mode == TCCaret::kText)
        id = FieldBefore(m_caret->m_line, m_caret->m_index);
    else if (m_caret->m_mode == TCCaret::kBlock)
        id = FieldBefore(m_caret->m_line, m_caret->m_index > 0 ? m_caret->m_index - 1 : 0);
    if (id != m_caret->m_activeFieldId)
        m_caret->m_activeFieldId = id;
}

namespace {

// The space kind travels on the caret's input attribute: the bit is set, a space is typed, and the
// bit is cleared so that later typing does not carry it. With bit 0x20, a style byte of 0x03
// becomes 0x23 and then 0x03 again.
void TypeSpecialSpace(TCZelOp& op, uint8_t bit)
{
    TCCaret* caret = op.GetCaret();
    if (!IsPlainCaret(caret))
        return;
    const auto withFlags = [&](bool on) {
        TCTextAtt att = caret->GetInputAttr();
        uint8_t bytes[TCTextAtt::kSize];
        std::copy(att.data(), att.data() + TCTextAtt::kSize, bytes);
        // The space-kind bits are style bits (byte 12); layout reads 0x20 as the fixed space.
        bytes[12] = uint8_t(on ? bytes[12] | bit : bytes[12] & ~bit);
        caret->SetInputAttr(TCTextAtt(bytes));
    };
    withFlags(true);
    op.OnChar(0x20, 1);
    // Reads the input attribute afresh, so other changes made to it while typing are kept.
    withFlags(false);
}

} // namespace

void TCZelOp::TypeSpecialSpace1() { TypeSpecialSpace(*this, 0x10); }
void TCZelOp::TypeSpecialSpace2() { TypeSpecialSpace(*this, 0x20); }

// Answers 1 after a replacement, and 0 when the entry, the remembered range or its first node is
// missing or the replacement fails.
int TCZelOp::ReplaceWithCandidate(int n)
{
    TCCandidateList& list = CandidateList();
    QString text;
    if (!m_document || !list.GetString(n, text) || !list.startLine)
        return 0;
    const TCCharNode* first = list.startLine->GetCharNode(uint16_t(list.startIndex));
    if (!first)
        return 0;
    TCCharNodeArray nodes;
    // Every new node takes the attribute of the range's first node, so mixed formatting in the old
    // text becomes uniform.
    for (QChar c : text)
        nodes.Add(TCCharNode{0, 0, first->attr, c.unicode()});
    // The highlight or caret is taken off the screen while the old nodes are still in place.
    if (m_caret) {
        if (m_caret->m_mode == TCCaret::kBlock)
            m_caret->ToggleSelectionHighlight();
        else if (m_caret->m_mode == TCCaret::kText)
            m_caret->HideCaret();
    }
    // The range's length, counted along the text and never more than the list's units.
    int count = 0;
    TCPosition p(list.startLine, list.startIndex);
    const TCPosition end(list.endLine, list.endIndex);
    // Stops at the range's end, at the end of the text or after kUnits steps, so an end that is
    // never met cannot loop forever. From index 2 to 5 on one line, steps of one node give 3.
    while (count < TCCandidateList::kUnits && p.GetLine() && !p.IsSame(end)) {
        if (!p.MoveToNext(1, true, false))
            break;
        ++count;
    }
    if (!ReplaceCharNodes(m_document, list.startLine, list.startIndex, count, &nodes, true, true))
        return 0;
    if (m_caret && m_caret->m_line) {
        // Layout is brought up to date before the caret is shown, and a former block ends as a
        // plain text caret.
        ComposeFromLine(m_document, m_caret->m_line, m_caret->m_line, 0, 6, nullptr, 0);
        m_caret->m_mode = TCCaret::kText;
        m_caret->ShowCaret();
    }
    return 1;
}
