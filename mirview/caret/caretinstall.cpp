/*
 * Fills the editing services with small adapters, so that code knowing just the table reaches the
 * caret's methods. A call passes its caret in; the adapter narrows the arguments to the method's
 * types and hands back its result. The table keeps no caret, and running this again stores the
 * same functions.
 */
#include "caret/caretinstall.h"

#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "caret/position.h"
#include "editing/editservices.h"

void InstallCaretEditing()
{
    TCEditingServices& s = EditingServices();
    s.columnBlockRange = [](TCCaret& caret, TCLine* line, int& from, int& to) {
        // The caller's from and to stay as they were when the line gives no range.
        uint16_t f = 0, t = 0;
        if (!caret.GetColumnBlockRange(line, f, t))
            return false;
        from = f;
        to = t;
        return true;
    };
    // The swap flag is shared by the carets, so the one passed in is not used.
    s.resetBlockMoveState = [](TCCaret&) { caretedit::ResetBlockSwap(); };
    // The code is cut to 16 bits; packed syllables, which need more, have their own entry below.
    s.insertTypedChar = [](TCCaret& caret, uint32_t code, int kind, int flags) {
        return caret.InsertTypedChar(uint16_t(code), uint8_t(kind), uint8_t(flags), 1, 4) != 0;
    };
    s.caretKeyDown = [](TCCaret& caret, uint32_t key, uint32_t count) { caret.OnKeyDown(key, count); };
    s.caretChar = [](TCCaret& caret, uint32_t code, uint16_t count, int keyboardFlag) {
        caret.OnChar(code, count, keyboardFlag);
    };
    s.insertPackedSyllable = [](TCCaret& caret, uint32_t packed, int kind, int flags) {
        return caret.InsertPackedSyllable(packed, uint8_t(kind), uint8_t(flags), 1);
    };
    s.canEditAtCaret = [](TCCaret& caret, bool showMessages) { return caret.CanEditAtCaret(showMessages ? 1 : 0); };
    s.clearMarkText = [](TCCaret& caret, bool forward, bool undo, bool whole) {
        return caret.ClearMarkText(forward, undo, whole);
    };
    s.deleteSelectionContent = [](TCCaret& caret, bool undo, bool whole) {
        return caret.DeleteSelectionContent(undo, whole);
    };
    s.normalizeBlock = [](TCCaret& caret) { caret.NormalizeBlock(); };
    s.selectMarkedRun = [](TCCaret& caret) { return caret.SelectMarkedRun(); };
    // Read at each call, so a changed option counts from the next quote on.
    s.typographicQuotes = [] { return caretedit::TypingOptions().typographicQuotes; };
    CaretHooks().clearMarkText = [](TCCaret* caret, int undo) { return caret && caret->ClearMarkText(0, undo, 1); };
}
