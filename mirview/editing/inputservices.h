// Input dispatch: the program-wide state of mouse and keyboard input (the one mouse hit record's
// companions: the capture and loading guards, the last clicked view, the repeated-deletion flag,
// the candidate list) and the entry points of the subsystems that take input after the operation
// object has routed it (tables, objects, guide lines, context panels, the macro log, notes). Each
// owner installs its entries at start-up; an unset entry does not take the input and answers as
// noted beside it. Tests restore the table with TCScopedInputServices.
//
// User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include <QPoint>
#include <QString>
#include <QStringList>

namespace fw {
class DC;
}
class CZelDoc;
class TCCaret;
class TCFrame;
class TCTableManager;
class TCZelOp;
struct TCMouseHit;

// Windows message numbers, key-state bits and virtual keys the dispatch keeps (numbers, as the
// program has always used them).
namespace winmsg {
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_INPUTLANGCHANGE = 0x0051;
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
inline constexpr uint32_t WM_IME_STARTCOMPOSITION = 0x010D;
inline constexpr uint32_t WM_IME_ENDCOMPOSITION = 0x010E;
inline constexpr uint32_t WM_IME_COMPOSITION = 0x010F;
inline constexpr uint32_t WM_IME_SETCONTEXT = 0x0281;
inline constexpr uint32_t WM_IME_COMPOSITIONFULL = 0x0284;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_USER = 0x0400;

inline constexpr uint32_t MK_LBUTTON = 0x0001;
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;
// Not a Windows key-state bit: the view adds it while Alt is held (column blocks).
inline constexpr uint32_t MK_ALT = 0x0100;

inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_DELETE = 0x2E;
} // namespace winmsg

struct TCInputServices {
    // ---- tables ----
    // The table manager's key handler; non-zero when it took the key (unset: not taken).
    std::function<int(TCTableManager&, uint32_t key, uint32_t flags)> tableKeyDown;
    // The table cell's character handler (Backspace and Tab in a cell); non-zero when taken.
    std::function<int(TCTableManager&, uint32_t ch, TCCaret& caret)> tableCellChar;
    // A cell block is selected (unset: none).
    std::function<bool(TCTableManager&)> hasCellBlock;
    // Clears the text of the selected cells: with the undo manager recording when undo is on,
    // directly otherwise; refits the cells and redraws.
    std::function<void(TCZelOp&, bool withUndo)> clearCellBlock;
    // Stops a running mouse resize of table edges.
    std::function<void(TCTableManager&)> cancelResize;
    // The table manager's mouse handler for a text-mode event (kind as DragSelection's); 0 when
    // the table keeps the event, non-zero when the text may take it (unset: 1).
    std::function<int(TCTableManager&, fw::DC* dc, int kind, QPoint device, uint32_t keys)> tableMouse;
    // Ends quick calculation after a release; true when it did.
    std::function<bool(TCZelOp&)> finishQuickCalc;

    // ---- objects ----
    // The object loop of a press in arrow mode and the creation loop of the drawing modes.
    std::function<void(TCZelOp&, TCMouseHit&)> objectMouse;
    std::function<void(TCZelOp&, TCMouseHit&)> createObjectByDrag;
    // Drags a page guide line.
    std::function<void(TCZelOp&, TCMouseHit&)> dragGuideLine;
    // Deletes the selected frames (unset: nothing).
    std::function<void(TCZelOp&, int mode)> deleteSelectedFrames;

    // ---- dragging the selection out (drag state 5) ----
    // A move, release or click of a press inside the selection (unset: a release or click puts
    // the caret at the point).
    std::function<void(TCZelOp&, fw::DC* dc, int kind, QPoint device, uint32_t keys)> dragSelectionOut;

    // ---- completing a selection ----
    // The context tool panels follow the selection.
    std::function<void(TCZelOp&)> updateContextPanels;
    // A mouse selection is complete (pending selection scope, highlighter colour, find dialog).
    std::function<void(TCZelOp&)> selectionCompleted;

    // ---- notes ----
    // Opens the note whose reference stands at the caret; true when it did.
    std::function<bool(TCCaret&)> openNoteAtCaret;

    // ---- Korean input ----
    // The keyboard language changed (language id and the caller's argument).
    std::function<void(TCZelOp&, int language, int arg)> setInputLanguage;
    // An input-method composition under way goes into the text as it stands (a press elsewhere
    // ends it).
    std::function<void(TCZelOp&)> completeImeComposition;
};

TCInputServices& InputServices();

class TCScopedInputServices {
public:
    TCScopedInputServices() : m_saved(InputServices()) {}
    ~TCScopedInputServices() { InputServices() = m_saved; }
    TCScopedInputServices(const TCScopedInputServices&) = delete;
    TCScopedInputServices& operator=(const TCScopedInputServices&) = delete;

private:
    TCInputServices m_saved;
};

// Program-wide input state, one instance.
struct TCInputState {
    // A modal mouse loop or a text drag holds the mouse (keys and characters are swallowed).
    bool mouseCaptured = false;
    // A machine translation runs: views ignore mouse and keyboard.
    bool translating = false;
    // A macro script runs: nothing is recorded.
    bool scriptRunning = false;
    // A view hands a key, character or input-method message to the engine.
    bool inputDispatch = false;
    // The view that received the last left press (an opaque identity).
    const void* lastClickedView = nullptr;
    // The drawing mode chosen last.
    int16_t lastDrawMode = 0;
    // Further deletions of a repeated deletion follow (the caret is shown after the last).
    bool repeatDeleting = false;
    // The next release in a text drag counts as a click (set by the input-method handler).
    bool dragRestart = false;
    // The column-block switch (view command 7129): a drag in text selects a column block as with
    // Alt held.
    bool columnBlockSwitch = false;
    // A press started a column block with Alt: the frame swallows the next Alt release so that
    // it does not open the menu bar.
    bool altUsed = false;
};

TCInputState& InputState();

// The candidate list: zero-terminated UTF-16 strings one after another in 250 code units, and the
// text range they would replace.
struct TCCandidateList {
    static constexpr int kUnits = 250;
    std::array<char16_t, kUnits> text{};
    class TCLine* startLine = nullptr;
    int startIndex = 0;
    class TCLine* endLine = nullptr;
    int endIndex = 0;

    void Clear() { *this = TCCandidateList(); }
    // Stores the strings one after another; false when they do not fit.
    bool SetStrings(const QStringList& strings);
    // The n-th string; false when the list holds no such string within its units.
    bool GetString(int n, QString& out) const;
};

TCCandidateList& CandidateList();
