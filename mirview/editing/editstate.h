// The program-wide edit state: the flags the view, the loaders and the table manager raise while
// they hand work to the editing engine (keyboard dispatch, bulk load, program edits, quick
// formulas), the input-method choice and the native-mode byte, and the few screen-feedback states
// that exist once per program (the drop caret, a selection drag, the pending selection-cursor
// scope). One place, read by the editing engine and the caret. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

class TCLine;
class TCZelOp;

struct TCEditState {
    // Set by the view only while it hands a keyboard or input-method message to the engine;
    // keyboard-only rules (Tab outline levels, quick correction, continuation) apply then.
    bool keyboardDispatch = false;
    // Set while a document is read, imported or converted: edits record no undo.
    bool bulkLoad = false;
    // Set while the program itself edits a document (loading, conversion, import, web-layout
    // switching, HTML insertion, undo replay): edits pass the read-only test, the caret is not
    // shown and new objects are not clamped to the paper.
    bool programEdit = false;
    // Raised with the two above by a bulk import, and held by other bulk table work: table
    // operations then leave out their follow-up steps (re-fitting, recalculation, redraw).
    bool tableBulk = false;
    bool tableHold = false;
    // Set while the table manager enters a quick formula in a cell: edits are refused.
    bool quickFormula = false;
    // 0 the system's input method, 1 the built-in Korean automaton, 2-5 further choices.
    int inputMethodChoice = 0;
    // Hangul input on.
    uint8_t nativeMode = 0;
    // The input method's conversion state as this program keeps it (Qt reports none).
    bool imeNative = false;
    // The screen's resolution in dots per inch; new operation objects take it.
    int screenDpiX = 96;
    int screenDpiY = 96;
    // The status bar's indicators want refreshing.
    bool statusRefresh = false;
    // Held while the web-layout switch runs, and while the web page width reflows.
    bool webLayoutSwitching = false;
    bool webWidthReflowing = false;

    // The operation object that owns the pending selection-cursor scope; null when none.
    TCZelOp* selectionScopeOwner = nullptr;

    // The dotted drop caret of a text drag: at most one, in one view.
    struct DropCaret {
        bool drawn = false;
        TCZelOp* op = nullptr;
        TCLine* line = nullptr;
        int index = 0;
    } dropCaret;

    // A drag that extends the text selection, and the end painted last.
    struct SelectionDrag {
        bool extending = false;
        TCLine* endLine = nullptr;
        int endIndex = 0;
    } drag;

    // Whether a key, character or mouse-button message waits in the user-interface thread's queue
    // (keysOnly: keyboard and interim-character messages only). Installed by the view; unset,
    // nothing ever waits (headless).
    bool (*inputPending)(bool keysOnly) = nullptr;
};

TCEditState& EditState();

// Sets a flag of the edit state for a scope and puts the old value back.
class TCScopedEditFlag {
public:
    TCScopedEditFlag(bool& flag, bool value) : m_flag(flag), m_old(flag) { flag = value; }
    ~TCScopedEditFlag() { m_flag = m_old; }
    TCScopedEditFlag(const TCScopedEditFlag&) = delete;
    TCScopedEditFlag& operator=(const TCScopedEditFlag&) = delete;

private:
    bool& m_flag;
    bool m_old;
};
