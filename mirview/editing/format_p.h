// Internal helpers shared by the formatting operations of the editing engine (character and
// paragraph attributes, bullets): walking the text chain, the refusal tests, the undo override
// brackets. Not for other subsystems.
#pragma once

#include <cstdint>

#include "caret/caret.h"
#include "caret/posorder.h"
#include "editing/charedit.h"
#include "docfile/zeldoc.h"
#include "editing/editstate.h"
#include "model/frame.h"
#include "model/line.h"
#include "layout/textwrap.h"
#include "model/linelist.h"
#include "undo/undomanager.h"

namespace fmt_p {

using WaitCursor = TCWaitCursorScope;

inline TCLine* NextLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }
inline TCLine* PrevLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr; }

// Frames that carry text: body, text box, other text, cell, note areas, header, footer.
inline bool IsTextFrameType(int type)
{
    return type == TCFrame::kBodyText || type == TCFrame::kTextBox || type == TCFrame::kOtherText
           || type == TCFrame::kCellText || (type >= TCFrame::kFootnoteArea && type <= TCFrame::kFootnoteArea + 2);
}

// A read-only document refuses changes, unless the program itself is editing it.
inline bool RefusesChanges(const CZelDoc* doc)
{
    return !doc || ((doc->m_flags & CZelDoc::kReadOnly) && !EditState().programEdit && !EditState().bulkLoad);
}

inline bool UndoOn(const TCUndoManager* undo) { return undo && undo->m_recording && !EditState().bulkLoad; }

// Pushes a record when there is one; drops it otherwise.
inline void Push(TCUndoManager* undo, uint32_t action, TCUndoRecord* record)
{
    std::unique_ptr<TCUndoRecord> owned(record);
    if (undo && owned)
        undo->PushAction(action, owned);
}

// Describes the records pushed in its scope by a command's prompt, while undo is on.
class CommandDescription {
public:
    CommandDescription(TCUndoManager* undo, int commandId) : m_undo(UndoOn(undo) ? undo : nullptr)
    {
        if (m_undo) {
            m_undo->m_commandOverride = 1;
            m_undo->m_commandOverrideId = commandId;
        }
    }
    ~CommandDescription()
    {
        if (m_undo) {
            m_undo->m_commandOverride = 0;
            m_undo->m_commandOverrideId = 0;
        }
    }
    CommandDescription(const CommandDescription&) = delete;
    CommandDescription& operator=(const CommandDescription&) = delete;

private:
    TCUndoManager* m_undo;
};

// Describes them by an action's own string.
class ActionDescription {
public:
    ActionDescription(TCUndoManager* undo, uint32_t actionId) : m_undo(UndoOn(undo) ? undo : nullptr)
    {
        if (m_undo) {
            m_undo->m_descriptionOverride = 1;
            m_undo->m_descriptionOverrideId = actionId;
        }
    }
    ~ActionDescription()
    {
        if (m_undo) {
            m_undo->m_descriptionOverride = 0;
            m_undo->m_descriptionOverrideId = 0;
        }
    }
    ActionDescription(const ActionDescription&) = delete;
    ActionDescription& operator=(const ActionDescription&) = delete;

private:
    TCUndoManager* m_undo;
};

// One undo group for a scope; the previous group state comes back at its end.
class UndoGroup {
public:
    UndoGroup(TCUndoManager* undo, uint32_t descriptionId) : m_undo(undo)
    {
        if (m_undo)
            m_previous = m_undo->SetGroupMode(1, descriptionId);
    }
    ~UndoGroup()
    {
        if (m_undo)
            m_undo->SetGroupMode(m_previous, 0);
    }
    UndoGroup(const UndoGroup&) = delete;
    UndoGroup& operator=(const UndoGroup&) = delete;

private:
    TCUndoManager* m_undo;
    int m_previous = 0;
};

// The ends of a block in text order.
struct Span {
    TCLine* first = nullptr;
    int firstIndex = 0;
    TCLine* last = nullptr;
    int lastIndex = 0;
};
inline Span BlockSpan(const TCCaret& caret)
{
    Span s{caret.m_anchorLine ? caret.m_anchorLine : caret.m_line, caret.m_anchorLine ? caret.m_anchorIndex : caret.m_index,
           caret.m_line, caret.m_index};
    if (s.first && s.last)
        OrderPositions(s.first, s.firstIndex, s.last, s.lastIndex);
    return s;
}
// The block in text order, or the caret's place alone when there is no block.
inline Span CaretSpan(const TCCaret& caret)
{
    return caret.m_mode == TCCaret::kBlock ? BlockSpan(caret) : Span{caret.m_line, caret.m_index, caret.m_line, caret.m_index};
}

} // namespace fmt_p
