// The caret and position methods: where the caret is and what is selected, the selected text, and
// moves by line and column, into table cells, by structure, like the navigation keys and from page
// to page.
#include "automation/caretmethods.h"

#include "app/mainframe.h"
#include "automation/families.h"
#include "automation/methodhelpers.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/opendocs.h"
#include "model/docwalker.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "tableedit/tablemanager.h"
#include "view/zelview.h"

using namespace automation;

namespace {

// KeyMove hands these same codes to OnKeyDown or to StepCaret, depending on the caller's flags.
constexpr uint32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;
constexpr uint32_t kKeyHome = 36, kKeyEnd = 35, kKeyPageUp = 33, kKeyPageDown = 34;
// Or-ed onto a key code for StepCaret: Left becomes 37 | 0x8000 = 32805. The key codes all lie
// below this bit, so it never changes them.
constexpr uint32_t kShiftVariant = 0x8000;

// A null line or one without an owner gives null, so the loops over a chain need no checks of
// their own.
TCLine* NextInChain(const TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// A null frame is switched on as -1 and falls to the default, so MoveCaret and MoveCaretFrame use
// this as their null check too.
bool IsTextBearing(const TCFrame* frame)
{
    switch (frame ? frame->m_type : -1) {
    case TCFrame::kBodyText:
    case TCFrame::kTextBox:
    case TCFrame::kOtherText:
    case TCFrame::kCellText:
    case 18:
    case 19:
    case 20: return true;
    default: return false;
    }
}

// A line break stands in the text as code 11; in these node kinds it reads as a line end.
bool BreakReadsAsLineEnd(const TCCharNode& node) { return node.kind == 0 || node.kind == 7 || node.kind == 4; }

// What a frame holds as text, and how many paragraphs it adds: every line of a text box, every
// cell of a table row by row.
class FrameTextWalker : public TCDocWalker {
public:
    explicit FrameTextWalker(CZelDoc* doc) { m_document = doc; }
    void OnLineBegin(TCLine* line) override
    {
        // Counting first lines counts a paragraph once, however many lines it wraps over.
        if (line && line->IsParagraphFirst())
            ++m_paragraphs;
    }
    int OnCharNode(TCLine*, int, TCCharNode* node, TCPositionKey*) override
    {
        // Code 11 becomes a line feed (10) only in the kinds BreakReadsAsLineEnd names; in other
        // kinds it stays 11.
        if (node && node->IsText())
            m_text += QChar(node->TextCode() == 11 && BreakReadsAsLineEnd(*node) ? 10 : node->TextCode());
        return 0;
    }
    bool Walk(TCFrame* frame)
    {
        // A walk that throws reports false, and both users then drop what was gathered so far
        // instead of returning half a frame.
        try {
            WalkFrame(frame);
            return true;
        } catch (...) {
            return false;
        }
    }
    QString m_text;
    int m_paragraphs = 0;
};

// The frame a line stands for in the text: a text box it anchors, or the table it alone holds.
TCFrame* InTextFrameOf(CZelDoc* doc, TCLine* line)
{
    if (!line)
        return nullptr;
    // The anchor is tested first, so a line that meets both conditions gives its text box.
    if (line->HasTextBoxAnchor())
        return line->GetFirstInTextOrTextBoxFrame();
    if (line->HoldsOnlyTable())
        return line->FindTableFrame(doc, false, false);
    return nullptr;
}

QString FrameText(CZelDoc* doc, TCFrame* frame)
{
    FrameTextWalker w(doc);
    return frame && w.Walk(frame) ? w.m_text : QString();
}

int FrameParagraphs(CZelDoc* doc, TCFrame* frame)
{
    // Null is accepted, so the result of InTextFrameOf can be passed in unchecked; frames other
    // than text boxes and tables add nothing.
    if (!frame || (frame->m_type != TCFrame::kTextBox && frame->m_type != TCFrame::kTable))
        return 0;
    FrameTextWalker w(doc);
    // One paragraph is taken off: a text box with three adds 2, one with a single paragraph adds
    // 0. The maximum keeps a frame without any from giving -1.
    return w.Walk(frame) ? std::max(0, w.m_paragraphs - 1) : 0;
}

// The text nodes of a line from `from` up to `to` (exclusive); breaks as the walk's place says.
void AppendNodes(QString& out, const TCLine* line, int from, int to, bool lastLine)
{
    // Both ends are limited here, so callers may pass raw indexes; when from is not below to,
    // nothing is added.
    for (int i = std::max(0, from); i < to && i < line->GetCharCount(); ++i) {
        const TCCharNode* node = line->GetCharNode(uint16_t(i));
        if (!node || !node->IsText())
            continue;
        uint16_t code = node->TextCode();
        if (code == 11 && BreakReadsAsLineEnd(*node)) {
            // On the last line a break is dropped rather than turned into a line feed: "ab" and a
            // break give "ab" there, but "ab" and a line feed further up.
            if (lastLine)
                continue;
            code = 10;
        }
        out += QChar(code);
    }
}


// Bit 1 of the flags picks the route: without it the key goes to the operation object as a press,
// with it the caret is stepped directly.
QVariant KeyMove(QVariantList& a, uint32_t key, bool shiftVariant)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    const int32_t flags = I4(a, 1);
    if (!(flags & 1)) {
        r.op->OnKeyDown(key, 1);
        return Bool(true);
    }
    // Stepping needs a text caret or a block to start from; the key press route above has no such
    // condition.
    if (!r.caret || (r.caret->m_mode != TCCaret::kText && r.caret->m_mode != TCCaret::kBlock))
        return Bool(false);
    // Bit 2 counts only together with bit 1 and for keys that have a variant: flags 3 send 37 |
    // 0x8000 for Left but plain 38 for Up.
    r.caret->StepCaret(key | (shiftVariant && (flags & 2) ? kShiftVariant : 0), 0);
    return Bool(true);
}

// A move by structure: the caret operation runs once the caret exists.
template <void (TCCaret::*Move)()>
QVariant StructureMove(TC_IF&, QVariantList& a)
{
    // Move is fixed at compile time, so each instance is an ordinary function with the signature
    // the method table needs.
    const Resolved r = Resolve(I4(a, 0));
    if (!r.caret)
        return Bool(false);
    (r.caret->*Move)();
    return Bool(true);
}

// End of a line: its node count, before the paragraph end of the last line of a paragraph.
int LineEndIndex(const TCLine* line)
{
    // The paragraph end is a node itself: "abc" as a last line counts 4 and gives 3, while a line
    // that wraps gives its full count. An empty line stays at 0.
    const int count = line->GetCharCount();
    return line->IsParagraphLast() && count > 0 ? count - 1 : count;
}

// The number picks the target: 0 and 1 are the start and end of the caret's line, 2 the start of
// the first line in its chain, anything else the end of the last.
QVariant InLineMove(QVariantList& a, int which)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.caret || r.caret->m_mode == TCCaret::kNone || !r.caret->m_line)
        return Bool(false);
    TCLine* line = r.caret->m_line;
    int index = 0;
    switch (which) {
    case 0: break;
    case 1: index = LineEndIndex(line); break;
    // A line without an owner has no chain to search and serves as its own first line.
    case 2: line = line->GetOwner() ? line->GetOwner()->GetFirst() : line; break;
    default:
        line = line->GetOwner() ? line->GetOwner()->GetLast() : line;
        index = LineEndIndex(line);
        break;
    }
    if (!line)
        return Bool(false);
    // The target was worked out before this call, so it does not depend on what clearing leaves in
    // the caret. A marked block gives way to a plain text caret.
    r.caret->ClearMode();
    r.caret->SetPosition(line, index, TCCaret::kText);
    r.caret->ShowCaret();
    return Bool(true);
}

QVariant GoToPageBy(QVariantList& a, int delta)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return Bool(false);
    // Limited to 0 before the narrowing: -1 as uint16_t would be page 65535.
    r.op->GoToPage(uint16_t(std::max(0, r.op->GetCurrentPageNumber(true) + delta)));
    return Bool(true);
}

} // namespace

bool PlaceCaretByColumn(CZelView* view, TCFrame* frame, int32_t lineNumber, int column, bool followingLine)
{
    TCZelOp* op = view ? view->GetZelOp() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    if (!caret || !frame)
        return false;
    TCLine* line = GetFrameLineByNumber(frame, std::max(1, lineNumber));
    if (!line)
        return false;
    // Columns count from 1 and indexes from 0: column 3 gives index 2, and columns 0 and -4 both
    // give 0.
    int index = std::max(0, column - 1);
    if (index > line->GetCharCount()) {
        // The last line of a paragraph has no continuation, so the caret stays on it even with
        // followingLine. Otherwise it lands at the end of the next line, however far the column
        // overshot.
        TCLine* next = followingLine && !line->IsParagraphLast() ? NextInChain(line) : nullptr;
        if (next) {
            line = next;
            index = line->GetCharCount();
        } else {
            index = line->GetCharCount();
        }
    }
    // Steps back before the paragraph end: with "abc" as a whole paragraph, column 99 is first cut
    // to 4 and ends as 3. The test for 0 keeps an empty line from giving -1.
    if (index != 0 && index == line->GetCharCount() && line->IsParagraphLast())
        --index;
    // Selecting a frame can leave the operation in another mouse mode, so text mode is restored
    // before the caret is placed.
    if (op->m_mouseMode != 1)
        view->SetTextMode(1);
    caret->SetPosition(line, index, TCCaret::kText, true, true);
    caret->ShowCaret();
    return true;
}

// A block is read forward along the chain, so its anchor must stand before the caret; on a single
// line an anchor index above the caret's gives no text.
QString SelectedTextOf(CZelDoc* doc, const TCCaret& caret)
{
    QString out;
    TCLine* anchor = caret.m_anchorLine;
    TCLine* end = caret.m_line;
    if (!anchor || !end)
        return out;
    if (caret.m_mode != TCCaret::kBlock) {
        // A bare caret: only what lies between its two indexes on its own line.
        if (anchor != end)
            return out;
        // The two indexes of a bare caret may stand in either order: anchor 3 and caret 1 give
        // nodes 1 and 2.
        const int from = std::min<int>(caret.m_anchorIndex, caret.m_index);
        const int to = std::max<int>(caret.m_anchorIndex, caret.m_index);
        AppendNodes(out, end, from, to, true);
        return out;
    }
    bool first = true;
    for (TCLine* line = anchor; line; line = NextInChain(line)) {
        if (line == end) {
            if (first)
                if (TCFrame* f = InTextFrameOf(doc, line))
                    out += FrameText(doc, f);
            AppendNodes(out, line, first ? caret.m_anchorIndex : 0, caret.m_index, true);
            return out;
        }
        // The frame's text goes in ahead of the line's own nodes.
        if (TCFrame* f = InTextFrameOf(doc, line))
            out += FrameText(doc, f);
        // Only the first line starts at the anchor index. With "abcdef" over "ghijkl", anchor
        // index 2 and caret index 4, this takes the first line from "c" on, and the caret's line
        // then adds "ghij".
        AppendNodes(out, line, first ? caret.m_anchorIndex : 0, line->GetCharCount(), false);
        first = false;
    }
    // The anchor's chain ended before the caret line: what it held is the answer.
    return out;
}

// Without a block, or with one that lacks an end, the whole document is counted.
int ParagraphCountOf(CZelDoc* doc, const TCCaret& caret)
{
    if (caret.m_mode == TCCaret::kBlock && caret.m_anchorLine && caret.m_line) {
        if (caret.m_anchorLine == caret.m_line)
            return 1;
        int n = 0;
        // The walk stops before the caret's line, which is not counted: a block from one
        // single-line paragraph into the next gives 1.
        for (TCLine* line = caret.m_anchorLine; line && line != caret.m_line; line = NextInChain(line)) {
            n += line->IsParagraphFirst() ? 1 : 0;
            n += FrameParagraphs(doc, InTextFrameOf(doc, line));
        }
        // A block that begins on a continued line may meet no paragraph start at all; it still
        // touches one paragraph.
        return n == 0 ? 1 : n;
    }
    int n = 0;
    for (TCLine* line = doc ? doc->GetFirstBodyLine() : nullptr; line; line = NextInChain(line))
        n += line->IsParagraphFirst() ? 1 : 0;
    // Frames of every type are passed in; FrameParagraphs gives 0 for all but text boxes and
    // tables.
    if (TCFrameList* anchored = doc ? doc->GetAnchoredFrameList() : nullptr)
        for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f))
            n += FrameParagraphs(doc, f);
    return n;
}

namespace {

QVariant MoveCaretBasic(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    // The column stays on the given line here, whereas MoveCaret lets it run on into a continued
    // one.
    return Bool(r.doc && PlaceCaretByColumn(r.view, GetFirstBodyFrame(r.doc), I4(a, 1), I2(a, 2), false));
}

QVariant MoveCaret(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    TCFrame* frame = r.doc ? FindDocumentFrame(r.doc, I4(a, 1)) : nullptr;
    if (!IsTextBearing(frame))
        return Bool(false);
    return Bool(PlaceCaretByColumn(r.view, frame, I4(a, 2), I2(a, 3), true));
}

QVariant MoveCaretFrame(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.caret || I4(a, 1) == 0)
        return Bool(false);
    TCFrame* frame = FindDocumentFrame(r.doc, I4(a, 1));
    if (!IsTextBearing(frame))
        return Bool(false);
    const bool atStart = I4(a, 2) != 0;
    TCLine* line = atStart ? frame->GetFirstLine() : frame->GetLastLine();
    // An empty last line is refused because its end index would be -1; the start of an empty line
    // is a valid place.
    if (!line || (!atStart && line->GetCharCount() == 0))
        return Bool(false);
    r.caret->SetPosition(line, atStart ? 0 : line->GetCharCount() - 1, TCCaret::kText);
    return Bool(true);
}

// The caret goes to the start of the line; nothing is typed (a fixed text there would change the
// document for a call that only places the caret).
QVariant LineColPos(TC_IF&, QVariantList& a)
{
    const Resolved r = Resolve(I4(a, 0));
    // The line number counts within the frame the caret stands in now, so inside a table cell it
    // means a line of that cell.
    TCFrame* frame = r.caret && r.caret->m_line ? r.caret->m_line->GetFrame() : nullptr;
    TCLine* line = frame ? GetFrameLineByNumber(frame, std::max(1, I4(a, 1))) : nullptr;
    if (!line)
        return Bool(false);
    r.caret->SetPosition(line, 0);
    r.caret->ShowCaret();
    return Bool(true);
}

// Gives 0 when the document id leads to no operation object, -1 for a negative position or no
// table manager, and otherwise the table manager's own answer.
QVariant MoveToCell(QVariantList& a, bool startRowsOnly)
{
    const Resolved r = Resolve(I4(a, 0));
    if (!r.op)
        return 0;
    TCTableManager* tables = r.op->GetTableManager();
    if (!tables || I2(a, 1) < 0 || I2(a, 2) < 0)
        return -1;
    return tables->MoveCaretToCell(I2(a, 1), I2(a, 2), startRowsOnly);
}

QVariant MoveCaretToCell2(TC_IF&, QVariantList& a)
{
    const int id = MoveToCell(a, false).toInt();
    // Resolved after the move, because the caret's line now leads to the cell's frame, in which
    // the line and column are counted. The id is returned even if that second placement fails.
    const Resolved r = Resolve(I4(a, 0));
    if (id > 0 && r.caret && r.caret->m_mode == TCCaret::kText && r.caret->m_line)
        PlaceCaretByColumn(r.view, r.caret->m_line->GetFrame(), I4(a, 3), I2(a, 4), false);
    return Long(id);
}

QVariant GotoPage(TC_IF&, QVariantList& a)
{
    const int32_t id = I4(a, 0);
    // Only positive ids pass, so -1 for the active document, which other methods take, is refused
    // here.
    if (!GetActiveZelDoc() || id <= 0)
        return Bool(false);
    CZelDoc* doc = FindOpenDocumentBySerial(uint32_t(id), false);
    if (!doc)
        return Bool(false);
    // The first lookup only finds the document; the second, with true, runs when it is not the one
    // that -1 stands for, and Resolve follows once that is done.
    if (doc != TC_IF::DocumentFromDocId(-1))
        FindOpenDocumentBySerial(uint32_t(id), true);
    const Resolved r = Resolve(id);
    if (!r.op)
        return Bool(false);
    // A negative page becomes 0 before the cast, which would otherwise wrap it to a high number.
    r.op->GoToPage(uint16_t(std::max<int>(0, I2(a, 1))));
    return Bool(true);
}

// Each name leads to a handler of one signature. Lambdas supply the extra argument where several
// names share a body, such as the key code and whether the key has a Shift variant.
const TCFamilyMethod kMethods[] = {
    {"BlockIsMarked",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         return Bool(r.caret && r.caret->m_mode == TCCaret::kBlock);
     }},
    {"IsCaret",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         return Bool(r.caret && r.caret->m_mode != TCCaret::kNone);
     }},
    {"DocLineCount",
     [](TC_IF&, QVariantList& a) {
         const Resolved r = Resolve(I4(a, 0));
         return Short(r.caret ? ParagraphCountOf(r.doc, *r.caret) : 0);
     }},
    {"DocGetLine",
     [](TC_IF&, QVariantList& a) -> QVariant {
         const Resolved r = Resolve(I4(a, 0));
         // Both arms are strings, so the lambda must state QVariant as its return type to match
         // the other handlers.
         return r.caret ? SelectedTextOf(r.doc, *r.caret) : QString();
     }},
    {"MoveCaretBasic", MoveCaretBasic},
    {"MoveCaret", MoveCaret},
    {"MoveCaretFrame", MoveCaretFrame},
    {"LineColPos", LineColPos},
    {"MoveCaretToCell", [](TC_IF&, QVariantList& a) { return Short(MoveToCell(a, false).toInt()); }},
    {"MoveCaretToCellForRTF", [](TC_IF&, QVariantList& a) { return Short(MoveToCell(a, true).toInt()); }},
    {"MoveCaretToCell2", MoveCaretToCell2},
    {"StartOfDoc",
     [](TC_IF&, QVariantList& a) {
         // Written out because StartOfDoc takes an argument, while StructureMove accepts only
         // operations without one.
         const Resolved r = Resolve(I4(a, 0));
         if (!r.caret)
             return Bool(false);
         r.caret->StartOfDoc(0);
         return Bool(true);
     }},
    {"EndOfDoc", StructureMove<&TCCaret::EndOfDoc>},
    {"PrevWord", StructureMove<&TCCaret::PrevWord>},
    {"NextWord", StructureMove<&TCCaret::NextWord>},
    {"StartOfPara", StructureMove<&TCCaret::StartOfPara>},
    {"EndOfPara", StructureMove<&TCCaret::EndOfPara>},
    {"StartOfLine", [](TC_IF&, QVariantList& a) { return InLineMove(a, 0); }},
    {"EndOfLine", [](TC_IF&, QVariantList& a) { return InLineMove(a, 1); }},
    {"StartRow", [](TC_IF&, QVariantList& a) { return InLineMove(a, 2); }},
    {"EndRow", [](TC_IF&, QVariantList& a) { return InLineMove(a, 3); }},
    {"Left", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyLeft, true); }},
    {"Right", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyRight, true); }},
    {"Up", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyUp, false); }},
    {"Down", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyDown, false); }},
    {"HomeKey", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyHome, true); }},
    {"EndKey", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyEnd, true); }},
    {"PageUp", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyPageUp, false); }},
    {"PageDown", [](TC_IF&, QVariantList& a) { return KeyMove(a, kKeyPageDown, false); }},
    {"GotoPage", GotoPage},
    {"PreviousPage", [](TC_IF&, QVariantList& a) { return GoToPageBy(a, -1); }},
    {"NextPage", [](TC_IF&, QVariantList& a) { return GoToPageBy(a, 1); }},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const TCFamilyMethod> CaretFamilyMethods() { return kMethods; }
