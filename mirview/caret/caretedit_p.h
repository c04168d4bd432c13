// Small helpers the caret's editing files share (deleting, typing, moving, breaks): node classes,
// the text chain, the program-wide typing options and the relayout after an edit. Internal to
// mirview/caret.
#pragma once

#include <cstdint>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"

class TCTextAttSource;
class TCUndoManager;

namespace caretedit {

inline int Count(const TCLine* line) { return line ? line->GetCharCount() : 0; }
inline TCCharNode* NodeAt(const TCLine* line, int index)
{
    return line && index >= 0 && index < Count(line) ? line->GetCharNode(uint16_t(index)) : nullptr;
}
// The line before and after in the text chain (linked frames included).
inline TCLine* PrevLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }
inline TCLine* NextLine(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// Kind 0 or 7, or field text (kind 4 with flag 4 and without 0x20).
inline bool IsPlainText(const TCCharNode* n)
{
    return n && (n->kind == 0 || n->kind == 7 || (n->kind == 4 && (n->flags & 0x04) && !(n->flags & 0x20)));
}
inline uint16_t Code(const TCCharNode* n) { return n ? uint16_t(n->value) : 0; }
inline bool IsPlainEnd(const TCCharNode* n) { return IsPlainText(n) && (Code(n) == 10 || Code(n) == 11); }
inline bool IsParagraphEndNode(const TCCharNode* n) { return IsPlainText(n) && Code(n) == 10; }
// The line ends in a mark: a plain paragraph end or line break last, or the paragraph's last line.
inline bool EndsInMark(const TCLine* line)
{
    return line && (line->IsParagraphLast() || IsPlainEnd(NodeAt(line, Count(line) - 1)));
}
// The last index a caret may take on the line: before a closing mark.
inline int LastIndex(const TCLine* line) { return Count(line) - (EndsInMark(line) && Count(line) > 0 ? 1 : 0); }

// A table cut over pages marks its lines when they are laid out (second flag byte): 0x02 the
// line's first node continues the table of the line before, 0x04 its last node's table goes on
// in the next line. Such lines make up a continued-table region.
inline bool ContinuesTableFromPrev(const TCLine* line) { return line && (line->GetFlagByte(1) & 0x02); }
inline bool ContinuesTableIntoNext(const TCLine* line) { return line && (line->GetFlagByte(1) & 0x04); }
inline bool InContinuedTableRegion(const TCLine* line) { return ContinuesTableFromPrev(line) || ContinuesTableIntoNext(line); }

// The document's character attributes as the node tests read them.
const TCTextAttSource* TextAtts(CZelDoc* doc);

inline bool IsReadOnly(const CZelDoc* doc) { return doc && (doc->m_flags & CZelDoc::kReadOnly); }
// The edit refusal test of deletions and typing.
bool EditRefused(const CZelDoc* doc);
// The document's undo manager when it records (null otherwise).
TCUndoManager* RecordingUndo(CZelDoc* doc);

// Options the typing rules read: the Insert key's overwrite switch, the automatic outline level
// (0 off, 1 on, 2 always), bullet continuation on Enter and typographic quotes. Program-wide.
struct TCTypingOptions {
    bool overwrite = false;
    int autoOutline = 0;
    bool continueBullets = true;
    bool typographicQuotes = false;
};
TCTypingOptions& TypingOptions();

// The keyboard's script byte (CharsetFromKeyboardLayout, or the value a test set).
uint8_t KeyboardScript();

// Lays out the lines from first to last again with the view of the caret's owner, then shows the
// caret and scrolls it into view.
void ComposeAfterEdit(TCCaret& caret, TCLine* first, TCLine* last, int mode, int flags);
// Scrolls the caret into view through the view's dispatch (nothing when it is not there).
void EnsureVisible(TCCaret& caret, int key);
// Forgets the x offset that Up and Down keep, and the block extension's swap.
void ResetRememberedX();
void ResetBlockSwap();
// Records a macro action of a move (nothing while no macro records).
void RecordMove(int action, int parameter);

} // namespace caretedit

// Sets the keyboard's script for a scope (tests); restores the previous one on exit.
class TCScopedKeyboardScript {
public:
    explicit TCScopedKeyboardScript(int script);
    ~TCScopedKeyboardScript();
    TCScopedKeyboardScript(const TCScopedKeyboardScript&) = delete;
    TCScopedKeyboardScript& operator=(const TCScopedKeyboardScript&) = delete;

private:
    int m_previous;
};
