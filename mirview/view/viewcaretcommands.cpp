// The view's caret commands 7109 to 7119 and the block extensions 4489 to 4496. Each runs on the
// document's caret through the view's operation object; without a document, caret or operation
// object nothing happens.
#include "view/viewcaretcommands.h"

#include <cstdint>
#include <functional>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/ui/command.h"
#include "view/zelview.h"

namespace {

// Fills a command map with handlers that fetch the operation object and the document when a
// command arrives, then either call one of the caret's own moves or extend a block through
// StepCaretShown. They share m_caretKeyFlag on the operation object: 7112 and 7113 read it to
// choose between moving and extending, the other jumps clear it, and 4489 to 4496 leave it alone.
constexpr uint32_t kStepHome = 0x24, kStepEnd = 0x23;
// The move types of commands 4489 to 4496, in order.
constexpr uint32_t kBlockSteps[] = {0x8025, 0x8027, 0x26, 0x28, 0x8024, 0x8023, 0x21, 0x22};

} // namespace

void StepCaretShown(TCCaret& caret, uint32_t type)
{
    // Any other mode, such as kNone, returns before something is hidden, so nothing has to be
    // restored.
    const int mode = caret.m_mode;
    if (mode != TCCaret::kText && mode != TCCaret::kBlock)
        return;
    const TCLine* line = caret.m_line;
    const TCLine* anchor = caret.m_anchorLine;
    const int index = caret.m_index, anchorIndex = caret.m_anchorIndex;
    // The highlight is drawn inverted: the old one is taken off before the step draws the new.
    if (mode == TCCaret::kText)
        caret.HideCaret();
    else
        caret.ToggleSelectionHighlight();
    caret.StepCaret(type, 0);
    // A block also counts as unmoved when its two ends have only changed places: anchor 4 and
    // index 9 on one line, then anchor 9 and index 4, cover the same text. In text mode the anchor
    // is ignored.
    const bool same = caret.m_mode == mode
                      && ((caret.m_line == line && caret.m_index == index && (mode == TCCaret::kText
                           || (caret.m_anchorLine == anchor && caret.m_anchorIndex == anchorIndex)))
                          || (mode == TCCaret::kBlock && caret.m_line == anchor && caret.m_index == anchorIndex
                              && caret.m_anchorLine == line && caret.m_anchorIndex == index));
    // After a real change the new highlight is already drawn, and another toggle would invert it
    // away.
    if (!same)
        return;
    if (mode == TCCaret::kText)
        caret.ShowCaret();
    else
        caret.ToggleSelectionHighlight();
}

void AddCaretCommands(CZelView& view, fw::ui::CommandMap& map)
{
    // clearBlockMode: the command first ends the block-extension mode of command 7127.
    auto caretCommand = [&view](bool clearBlockMode, std::function<void(TCCaret&, TCZelOp&)> action) {
        // The view is held by reference, so it must outlive the map's use of this handler.
        return [&view, clearBlockMode, action = std::move(action)](int) {
            TCZelOp* op = view.GetZelOp();
            CZelDoc* doc = view.GetDocument();
            if (!op || !doc || !doc->m_caret)
                return;
            if (clearBlockMode)
                op->m_caretKeyFlag = 0;
            action(*doc->m_caret, *op);
        };
    };
    map.On(7109, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.EndOfPrevFrame(); }));
    map.On(7110, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.StartOfNextFrame(); }));
    map.On(7111, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.WordEnd(); }));
    // Passing true here would zero the flag before it is read, and the extending branch could
    // never run.
    map.On(7112, caretCommand(false, [](TCCaret& c, TCZelOp& op) {
        if (op.m_caretKeyFlag)
            StepCaretShown(c, kStepHome);
        else
            c.HomeKey();
    }));
    map.On(7113, caretCommand(false, [](TCCaret& c, TCZelOp& op) {
        if (op.m_caretKeyFlag)
            StepCaretShown(c, kStepEnd);
        else
            c.EndKey();
    }));
    map.On(7114, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.StartOfPara(); }));
    map.On(7115, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.EndOfPara(); }));
    map.On(7116, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.TopOfWindow(); }));
    map.On(7117, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.BottomOfWindow(); }));
    map.On(7118, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.StartOfDoc(0); }));
    map.On(7119, caretCommand(true, [](TCCaret& c, TCZelOp&) { c.EndOfDoc(); }));
    map.OnRange(4489, 4496, [&view](int id) {
        TCZelOp* op = view.GetZelOp();
        CZelDoc* doc = view.GetDocument();
        // The id indexes the table, so 4491 takes entry 2, 0x26. Range and table must keep the
        // same length.
        if (op && doc && doc->m_caret)
            StepCaretShown(*doc->m_caret, kBlockSteps[id - 4489]);
    });
}
