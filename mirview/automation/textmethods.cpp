// The dispatch of the methods built here: the entries without behaviour of their own, the
// object's own method, and the text input and editing methods.
#include "automation/tcif.h"

#include <unordered_map>

#include <QMetaObject>

#include "automation/families.h"

#include "app/mainframe.h"
#include "caret/caret.h"
#include "caret/findreplace.h"
#include "docfile/mergedata.h"
#include "docfile/zeldoc.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "layout/opendocs.h"
#include "layout/textwrap.h"
#include "model/frame.h"
#include "model/line.h"
#include "table/cellrange.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

// The three edit commands are passed by SendViewCommand to the view's OnCommand.
constexpr int kEditCopy = 57634;
constexpr int kEditCut = 57635;
constexpr int kEditPaste = 57637;
// Goes to the main frame, not to a view, and is posted by AfterStringInsertion.
constexpr int kRedrawActiveDocument = 5007;
// Description id given to the undo group that InsertExtChar opens.
constexpr uint32_t kSpecialCharGroup = 8622;
// The m_type of a frame that holds a cell's text; string insertion refits the cell only for this
// type.
constexpr int kCellTextFrame = 16;
// A key code for OnKeyDown, while the backspace below is a character for OnChar; the two are not
// interchangeable.
constexpr uint32_t kVkDelete = 46;
constexpr uint32_t kBackspace = 8;

using Handler = QVariant (*)(TC_IF&, QVariantList&);

// Call has already checked the count and converted the types, so these readers test neither.
int32_t I4(const QVariantList& a, int i) { return a.at(i).toInt(); }
// Loses nothing for a parameter of type I2, as ConvertArgument has refused values outside 16 bits.
int16_t I2(const QVariantList& a, int i) { return int16_t(a.at(i).toInt()); }
// Truth values travel as the integers 1 and 0, the same type that FailureValue gives a Bool
// result.
QVariant Bool(bool v) { return QVariant::fromValue<int>(v ? 1 : 0); }

// The entries without behaviour of their own answer what they always answer.
QVariant False(TC_IF&, QVariantList&) { return Bool(false); }
// Reports success although nothing is done, so a script that tests the result carries on.
QVariant True(TC_IF&, QVariantList&) { return Bool(true); }
// A null QString still makes a valid QVariant, so Call passes it on as the result.
QVariant Empty(TC_IF&, QVariantList&) { return QString(); }
// An invalid value suits entries without a result; for an entry with one, Call would put the
// failure value in its place.
QVariant Nothing(TC_IF&, QVariantList&) { return {}; }

// The keys are views of string literals, which last as long as the program. A key must equal the
// entry's name in the dispatch table exactly, or Run passes the call on to the family slot.
const std::unordered_map<std::string_view, Handler>& BuiltMethods()
{
    static const std::unordered_map<std::string_view, Handler> methods = [] {
        std::unordered_map<std::string_view, Handler> m = {
        {"TableNameEx", Empty},
        // On: companion data files are written in their Unicode layout, in this run and the next.
        {"SetApproveUnicode", [](TC_IF&, QVariantList& a) { TCMergeData::SetApproveUnicode(I4(a, 0) != 0); return QVariant(); }},
        {"DeleteWord", False},
        {"Paragraph", False},
        {"TextBorderClean", False},
        {"FindReplace", False},
        {"AddEvent", False},
        {"RemoveEvent", True},
        {"HyperlinkFrame", True},
        {"PutStyleSheet", True},
        {"SetTableName", False},
        {"GetTableName", False},
        {"GetTableNameEx", Empty},
        {"SetTableNameEx", Nothing},
        {"SortTable", False},
        {"SetConnectPoint", [](TC_IF& o, QVariantList&) { return Bool(o.SetConnectPoint()); }},
        {"InsertChar", [](TC_IF& o, QVariantList& a) { return Bool(o.InsertChar(I4(a, 0), I2(a, 1))); }},
        {"InsertExtChar",
         [](TC_IF& o, QVariantList& a) { return Bool(o.InsertExtChar(I4(a, 0), I4(a, 1), I2(a, 2), I2(a, 3))); }},
        {"ReplaceString", [](TC_IF& o, QVariantList& a) { return Bool(o.ReplaceString(I4(a, 0), a.at(1).toString())); }},
        {"InsertString", [](TC_IF& o, QVariantList& a) { return Bool(o.InsertString(I4(a, 0), a.at(1).toString())); }},
        {"InsertPageBreak", [](TC_IF& o, QVariantList& a) { return Bool(o.InsertPageBreak(I4(a, 0))); }},
        {"InsertColumnBreak", [](TC_IF& o, QVariantList& a) { return Bool(o.InsertColumnBreak(I4(a, 0))); }},
        {"DeleteChar", [](TC_IF& o, QVariantList& a) { return Bool(o.DeleteChar(I4(a, 0))); }},
        {"DeleteBackward", [](TC_IF& o, QVariantList& a) { return Bool(o.DeleteBackward(I4(a, 0))); }},
        {"DeleteLine", [](TC_IF& o, QVariantList& a) { return Bool(o.DeleteLine(I4(a, 0))); }},
        {"DeletePrevWord", [](TC_IF& o, QVariantList& a) { return Bool(o.DeletePrevWord(I4(a, 0))); }},
        {"DeleteNextWord", [](TC_IF& o, QVariantList& a) { return Bool(o.DeleteNextWord(I4(a, 0))); }},
        {"ClearMarkText", [](TC_IF& o, QVariantList& a) { return Bool(o.ClearMarkText(I4(a, 0))); }},
        {"ClearFrame", [](TC_IF& o, QVariantList& a) { return Bool(o.ClearFrame(I4(a, 0))); }},
        {"ClearCellText", [](TC_IF& o, QVariantList& a) { return Bool(o.ClearCellText(I4(a, 0), I2(a, 1), I2(a, 2))); }},
        {"Find",
         [](TC_IF&, QVariantList& a) {
             // The program's engine from the caret; the third flag changes nothing, and the match is
             // not selected in the view.
             TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
             // With no document to search the answer is 0, and the engine is not touched.
             if (!op)
                 return QVariant::fromValue<int>(0);
             TCFindReplace& engine = ProgramFindEngine(op);
             // The range is taken anew from the caret for each call, so a repeated Find searches
             // from wherever the caret then stands.
             engine.InitRangeFromCaret(op->GetCaret());
             engine.SetSearchText(a.at(1).toString());
             // Both flags are cleared before they are set, so a choice made in an earlier search
             // does not linger; the other option bits stay. Flags 1 and 0 give match case without
             // whole words.
             engine.m_options = (engine.m_options & ~(TCFindReplace::kMatchCase | TCFindReplace::kWholeWords)) |
                                (a.at(2).toInt() ? TCFindReplace::kMatchCase : 0u) | (a.at(3).toInt() ? TCFindReplace::kWholeWords : 0u);
             return QVariant::fromValue<int>(engine.FindNext());
         }},
        {"Copy", [](TC_IF& o, QVariantList& a) { return Bool(o.SendViewCommand(I4(a, 0), kEditCopy)); }},
        {"Cut", [](TC_IF& o, QVariantList& a) { return Bool(o.SendViewCommand(I4(a, 0), kEditCut)); }},
        {"Paste", [](TC_IF& o, QVariantList& a) { return Bool(o.SendViewCommand(I4(a, 0), kEditPaste)); }},
        // Enabling clears what disabling set (else nothing would ever clear it).
        {"DisableInput", [](TC_IF& o, QVariantList& a) { return Bool(o.SetInputDisabled(I4(a, 0), true)); }},
        {"EnableInput", [](TC_IF& o, QVariantList& a) { return Bool(o.SetInputDisabled(I4(a, 0), false)); }},
        {"VerticalInput", [](TC_IF& o, QVariantList& a) { return Bool(o.VerticalInput(I4(a, 0))); }},
        {"SetVerticalInput", [](TC_IF& o, QVariantList& a) { return Bool(o.SetVerticalInput(I4(a, 0), I2(a, 1))); }},
        {"TextMode", [](TC_IF& o, QVariantList& a) { return Bool(o.TextMode(I4(a, 0))); }},
        {"ArrowMode", [](TC_IF& o, QVariantList& a) { return Bool(o.ArrowMode(I4(a, 0))); }},
        {"DrawMode", [](TC_IF& o, QVariantList& a) { return Bool(o.DrawMode(I4(a, 0))); }},
        {"HanEngMisConv", [](TC_IF& o, QVariantList& a) { return Bool(o.HanEngMisConv(I4(a, 0))); }},
        {"DisplayMessage",
         [](TC_IF& o, QVariantList& a) {
             // Answers a short, not the int that the neighbouring methods return through Bool.
             return QVariant::fromValue<short>(o.DisplayMessage(I4(a, 0), a.at(1).toString(), a.at(2).toString(), I2(a, 3)));
         }},
        };
        return m;
    }();
    return methods;
}

// After string insertion: a cell's height follows its text, and every view of the active
// document is redrawn.
void AfterStringInsertion(TCZelOp& op)
{
    // The caret is read here, after the insertion, because the new text may have moved it to
    // another line. It may also stand on no line.
    TCCaret* caret = op.GetCaret();
    TCFrame* frame = caret && caret->m_line ? caret->m_line->GetFrame() : nullptr;
    // The fit service is optional; while it is unset, the cell's height is left alone.
    if (frame && frame->m_type == kCellTextFrame && TextWrapServices().queueCellForFit)
        TextWrapServices().queueCellForFit(op.m_document, frame);
    // The redraw is queued, so it runs from the event loop and not inside the insertion. With the
    // main frame as its context object, Qt drops the call if the window is destroyed first.
    if (auto* main = dynamic_cast<CMainFrame*>(GetMdiHost()))
        QMetaObject::invokeMethod(
            main, [main] { main->OnCommand(kRedrawActiveDocument); }, Qt::QueuedConnection);
}

} // namespace

// An id outside the table is not built. CheckDispatchWiring relies on this answer to find entries
// that are missing or listed twice.
bool TC_IF::IsBuilt(int dispid)
{
    const TCDispatchEntry* e = DispatchEntry(dispid);
    return e && (BuiltMethods().count(e->name) > 0 || IsFamilyMethod(dispid));
}

QVariant TC_IF::Run(const TCDispatchEntry& entry, QVariantList& args)
{
    const auto& built = BuiltMethods();
    // The table of this file comes first, so a name found here never reaches a family slot.
    if (auto it = built.find(entry.name); it != built.end())
        return it->second(*this, args);
    // Both tests are needed: the family may have no slot, and a slot may be empty, where calling
    // an empty std::function would throw.
    if (TCMethodFamily* slot = AutomationFamilySlot(entry.family); slot && *slot)
        return (*slot)(*this, entry.dispid, args);
    // An entry that nobody has built still answers with a value of its own type.
    return FailureValue(entry);
}

int32_t TC_IF::InsertChar(int32_t id, int16_t code)
{
    TCZelOp* op = ZelOpFromDocId(id);
    // A zero code is refused before it reaches the engine.
    if (!op || code == 0)
        return 0;
    // Codes above 32767 arrive as negative numbers in a 16-bit argument: the unit 44032 comes as
    // -21504, and the cast restores it. Without the cast, widening would spread the sign over the
    // upper bits.
    return op->InsertChar(uint16_t(code), 0, 0) ? 1 : 0;
}

int32_t TC_IF::InsertExtChar(int32_t id, int32_t code, int16_t a, int16_t b)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op || code == 0)
        return 0;
    // The special-character tool's codes make the insertion one undo step.
    TCUndoManager* undo = op->GetUndoManager();
    // Only this pair of values is grouped: a = 8 with b = 5 is, a = 0 with b = 1 is not. Without
    // an undo manager the character goes in ungrouped.
    const bool group = (a == 0 || a == 8) && b == 5 && undo;
    TCCaret* caret = op->GetCaret();
    int previousMode = 0;
    if (group) {
        if (caret && caret->m_mode == TCCaret::kBlock) {
            // With a block selected the former group mode is kept, to be put back at the end. In
            // the other branch the fields are set directly and 0 is restored.
            previousMode = undo->SetGroupMode(1, kSpecialCharGroup);
        } else {
            undo->m_groupMode = 1;
            undo->m_groupDescriptionId = kSpecialCharGroup;
        }
    }
    op->InsertChar(uint32_t(code), a, b);
    if (group) {
        // The group fields are set again before closing, so SetGroupMode starts from an open group
        // without a description, whatever the insertion left in them.
        undo->m_groupMode = 1;
        undo->m_groupDescriptionId = 0;
        undo->SetGroupMode(previousMode, 0);
    }
    // Success means that an engine was found; unlike InsertChar, this method does not pass on what
    // the insertion answered.
    return 1;
}

int32_t TC_IF::ReplaceString(int32_t id, const QString& text)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // The caret must stand on a line, a condition that InsertString does not make.
    if (!caret || !caret->m_line)
        return 0;
    // The length counts UTF-16 units, not characters, and the pointer is good only while text
    // lives. A selected block is not dropped first, as InsertString does, and the undo history is
    // kept.
    op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 1, 1, 0,
                     caret->GetInputAttr().GetLanguage(), 0, nullptr);
    AfterStringInsertion(*op);
    return 1;
}

int32_t TC_IF::InsertString(int32_t id, const QString& text)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op)
        return 0;
    // A block is dropped, its text kept: the new text goes to the end of the caret line.
    TCCaret* caret = op->GetCaret();
    if (caret && caret->m_mode == TCCaret::kBlock && caret->m_line) {
        caret->HideCaret();
        // The position is one less than the character count, so a count of 4 gives 3; an empty
        // line gives 0 and not -1. Setting text mode is what drops the block.
        caret->SetPosition(caret->m_line, std::max(0, caret->m_line->GetCharCount() - 1), TCCaret::kText);
        caret->ShowCaret();
    }
    // Read after the block is dropped, so it belongs to the caret as it will insert. Without a
    // caret the value is 0.
    const uint8_t charset = caret ? caret->GetInputAttr().GetLanguage() : 0;
    op->InsertString(reinterpret_cast<const char16_t*>(text.utf16()), int(text.size()), 1, 1, 0, charset, 0, nullptr);
    AfterStringInsertion(*op);
    // Comes after the insertion, so that the steps it recorded are cleared as well.
    ClearUndoHistory(op->m_document, op);
    return 1;
}

int32_t TC_IF::InsertPageBreak(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // A selected block is refused here, not replaced by the break.
    if (!caret || caret->m_mode != TCCaret::kText)
        return 0;
    // The caret's own answer is returned, so 0 can also mean that it refused the break.
    return caret->InsertPageBreak() ? 1 : 0;
}

int32_t TC_IF::InsertColumnBreak(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // The same condition as for a page break: a caret in text mode, with no block.
    if (!caret || caret->m_mode != TCCaret::kText)
        return 0;
    return caret->InsertColumnBreak() ? 1 : 0;
}

int32_t TC_IF::DeleteChar(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op)
        return 0;
    // Takes the path of a pressed Delete key, so what gets deleted is decided by the key handling.
    op->OnKeyDown(kVkDelete, 1);
    // Says that the key was delivered, not that something was deleted; at the end of a text it is
    // still 1.
    return 1;
}

int32_t TC_IF::DeleteBackward(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op)
        return 0;
    // Backspace goes in as a typed character, unlike Delete above.
    op->OnChar(kBackspace, 1);
    return 1;
}

int32_t TC_IF::DeleteLine(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    // A document can have an engine without a caret, so both are tested before the caret is used.
    if (!op || !op->GetCaret())
        return 0;
    op->GetCaret()->DeleteLine(1);
    return 1;
}

int32_t TC_IF::DeletePrevWord(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op || !op->GetCaret())
        return 0;
    op->GetCaret()->DeletePrevWord();
    // The caret's answer is not looked at: 1 means that the request was made.
    return 1;
}

int32_t TC_IF::DeleteNextWord(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op || !op->GetCaret())
        return 0;
    op->GetCaret()->DeleteNextWord();
    return 1;
}

// Takes away the selection and leaves the text in place.
int32_t TC_IF::ClearMarkText(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return 0;
    // Remembered before the selection is dropped, since DeselectAll may change where the caret
    // stands.
    TCLine* line = caret->m_line;
    op->DeselectAll();
    // The caret goes to the start of its line, not back to where the block began.
    if (line)
        caret->SetPosition(line, 0, TCCaret::kText);
    // Done even without a line, so that the caret does not stay hidden after the deselection.
    caret->ShowCaret();
    return 1;
}

int32_t TC_IF::ClearFrame(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return 0;
    TCTableManager* tables = op->GetTableManager();
    const TCEditingServices& edit = EditingServices();
    const TCInputServices& input = InputServices();
    // An unset service counts as no active table, so the call fails instead of deleting on a
    // guess.
    if (!tables || !edit.hasActiveTable || !edit.hasActiveTable(*tables))
        return 0;
    // Selected cells belong to ClearCellText. Here an unset service counts as no cell block and
    // lets the call go on.
    if (input.hasCellBlock && input.hasCellBlock(*tables))
        return 0;
    if (input.deleteSelectedFrames)
        input.deleteSelectedFrames(*op, 0);
    // Also the answer when the deletion service is unset and nothing was removed.
    return 1;
}

// Row and column are ignored: the cells cleared are those of the current cell block.
int32_t TC_IF::ClearCellText(int32_t id, int16_t, int16_t)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    // The caret must be in mode kNone, the opposite of ClearFrame, which wants text or block mode.
    if (!caret || caret->m_mode != TCCaret::kNone)
        return 0;
    TCTableManager* tables = op->GetTableManager();
    if (!tables || !EditingServices().hasActiveTable || !EditingServices().hasActiveTable(*tables))
        return 0;
    // Here an unset service refuses the call, as a cell block is what the deletion needs.
    if (!InputServices().hasCellBlock || !InputServices().hasCellBlock(*tables))
        return 0;
    op->DeleteSelectedObjects(0, 1);
    return 1;
}

int32_t TC_IF::SendViewCommand(int32_t id, int command)
{
    CZelView* view = ViewFromDocId(id);
    if (!view)
        return 0;
    // The view's handlers do the work and refuse what they refuse; the outcome is not known here.
    view->OnCommand(command);
    return 1;
}

int32_t TC_IF::SetInputDisabled(int32_t id, bool disabled)
{
    CZelView* view = ViewFromDocId(id);
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    // The flag belongs to the document, yet a view with an engine is required, so a document
    // without a window is refused.
    if (!doc || !view->GetZelOp())
        return 0;
    // A single bit is set or cleared and the rest of m_flags2 is kept. Calls are not counted:
    // after two DisableInput calls one EnableInput is enough.
    if (disabled)
        doc->m_flags2 |= CZelDoc::kOwnReadOnly;
    else
        doc->m_flags2 &= ~CZelDoc::kOwnReadOnly;
    return 1;
}

int32_t TC_IF::VerticalInput(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op)
        return 0;
    // A switch, not a setting: a second call brings the first direction back.
    op->SetTextDirection(op->IsVerticalText() ? 0 : 1);
    return 1;
}

int32_t TC_IF::SetVerticalInput(int32_t id, int16_t code)
{
    TCZelOp* op = ZelOpFromDocId(id);
    if (!op)
        return 0;
    // The code is handed on unchecked; it is up to the engine which values mean something.
    op->SetVerticalInput(code);
    return 1;
}

int32_t TC_IF::TextMode(int32_t id)
{
    CZelView* view = ViewFromDocId(id);
    // A view without an engine is refused, so the mode is not changed where no editing is
    // possible.
    if (!view || !view->GetZelOp())
        return 0;
    view->SetTextMode(1);
    return 1;
}

int32_t TC_IF::ArrowMode(int32_t id)
{
    CZelView* view = ViewFromDocId(id);
    if (!view || !view->GetZelOp())
        return 0;
    view->SetArrowMode();
    return 1;
}

int32_t TC_IF::DrawMode(int32_t id)
{
    CZelView* view = ViewFromDocId(id);
    if (!view || !view->GetZelOp())
        return 0;
    view->SetDrawMode(9);
    return 1;
}

int32_t TC_IF::HanEngMisConv(int32_t id)
{
    TCZelOp* op = ZelOpFromDocId(id);
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!caret || (caret->m_mode != TCCaret::kText && caret->m_mode != TCCaret::kBlock))
        return 0;
    // 0 covers both a caret in the wrong mode and a conversion that the engine reports as not
    // done.
    return op->ConvertSelectionWords(1, 0) ? 1 : 0;
}

int16_t TC_IF::DisplayMessage(int32_t, const QString& text, const QString& caption, int16_t type)
{
    // The box is the script's own: the bulk switches are lowered while it is up. The owner
    // handle names a window of another process and is not used.
    TCEditState& s = EditState();
    // The guards need names: they last until the function returns and so cover the whole time the
    // prompt is up, while an unnamed temporary would end at its own semicolon.
    TCScopedEditFlag program(s.programEdit, false);
    TCScopedEditFlag bulk(s.bulkLoad, false);
    TCScopedEditFlag tableBulk(s.tableBulk, false);
    TCScopedEditFlag tableHold(s.tableHold, false);
    // The cast to 16 bits keeps a negative type from filling the upper bits: -1 is passed as
    // 65535, not as 4294967295.
    fw::Prompt(text, caption, unsigned(uint16_t(type)));
    // The button pressed is not reported; the answer is 0 whatever the user chose.
    return 0;
}
