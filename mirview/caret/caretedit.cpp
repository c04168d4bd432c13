/*
 * Answers what an edit asks before it starts (may it run, does undo record, which script does the
 * keyboard use) and does what follows a change: relayout, scrolling and macro recording. The
 * attribute and scroll hooks are tested before they are called, so those helpers also work while
 * the hooks are unset. The script override is shared file state, which TCScopedKeyboardScript sets
 * and puts back.
 */
#include "caret/caretedit_p.h"

#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/macrorecord.h"
#include "layout/reflow.h"
#include "model/modelhooks.h"
#include "layout/scripttests.h"
#include "undo/undomanager.h"

namespace caretedit {

namespace {
// -1: ask the keyboard layout.
int g_keyboardScript = -1;
} // namespace

bool EditRefused(const CZelDoc* doc)
{
    // programEdit lifts the read-only refusal alone; quickFormula refuses even then.
    return (IsReadOnly(doc) && !EditState().programEdit) || EditState().quickFormula;
}

const TCTextAttSource* TextAtts(CZelDoc* doc)
{
    return doc && ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
}

TCUndoManager* RecordingUndo(CZelDoc* doc)
{
    TCUndoManager* undo = doc ? doc->m_undoManager : nullptr;
    return undo && undo->m_recording != 0 ? undo : nullptr;
}

TCTypingOptions& TypingOptions()
{
    static TCTypingOptions options;
    return options;
}

// An override is cut to a byte: 4 gives 4, and 260 would give 4 as well.
uint8_t KeyboardScript() { return g_keyboardScript >= 0 ? uint8_t(g_keyboardScript) : CharsetFromKeyboardLayout(); }

void ComposeAfterEdit(TCCaret& caret, TCLine* first, TCLine* last, int mode, int flags)
{
    CZelDoc* doc = caret.GetDocument();
    // Without a last line the range is the first line alone.
    if (doc && first)
        ComposeFromLine(doc, first, last ? last : first, mode, flags, nullptr, 0);
}

void EnsureVisible(TCCaret& caret, int key)
{
    if (caret.m_owner && caret.m_line && EditingServices().ensureCaretVisible)
        EditingServices().ensureCaretVisible(*caret.m_owner, caret.m_line, caret.m_index, key, 1);
}

void RecordMove(int action, int parameter)
{
    // The caret keys' operations (Left, Right, Up, Down, Home, End, PageUp, PageDown) take
    // the move mode; the others record no block.
    switch (action) {
    case 8243: MacroRecordLeft(parameter); break;
    case 8244: MacroRecordRight(parameter); break;
    case 8245: MacroRecordUp(parameter); break;
    case 8246: MacroRecordDown(parameter); break;
    case 8351: MacroRecordHomeKey(parameter); break;
    case 8352: MacroRecordEndKey(parameter); break;
    case 8379: MacroRecordPageUp(parameter); break;
    case 8380: MacroRecordPageDown(parameter); break;
    default: MacroAddAction(action); break;
    }
}

} // namespace caretedit

// Scopes must end in reverse order: an outer one that ended first would leave its own script set
// once the inner one ended.
TCScopedKeyboardScript::TCScopedKeyboardScript(int script) : m_previous(caretedit::g_keyboardScript)
{
    caretedit::g_keyboardScript = script;
}

TCScopedKeyboardScript::~TCScopedKeyboardScript() { caretedit::g_keyboardScript = m_previous; }
