// The selection methods: the document window, a text range by line and character numbers, a
// frame by its id, the whole text, a table by its id, and the frame that holds the caret.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "app/mainframe.h"
#include "automation/families.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "layout/navigation.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/line.h"
#include "tableedit/tablemanager.h"
#include "view/zelview.h"

using namespace automation;

// Declared ahead of the unnamed namespace because the method table calls it before its definition.
int32_t GetCaretFrameId(TCZelOp* op, TCCaret* caret);

namespace {

constexpr int kSelectAllCommand = 57642;
constexpr int kTextMode = 1;
constexpr int kArrowMode = 0;

// Null when there is no host window or it is of another class; SelectDocument checks for that.
CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(GetMdiHost()); }

// Answers true whether or not a document matched, so the caller cannot learn from the result that
// a name was unknown.
QVariant SelectDocument(TC_IF&, QVariantList& a)
{
    const QString name = Str(a, 0);
    CMainFrame* frame = Frame();
    if (!frame)
        return Bool(true);
    // From the active window on through the following ones.
    const QList<QMdiSubWindow*> windows = frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    // Without an active window indexOf gives -1, which becomes 0. With three windows and the last
    // one active, the order is 2, 0, 1.
    const qsizetype start = std::max<qsizetype>(0, windows.indexOf(frame->MdiArea()->activeSubWindow()));
    for (qsizetype k = 0; k < windows.size(); ++k) {
        auto* child = dynamic_cast<CChildFrame*>(windows[(start + k) % windows.size()]);
        CZelDoc* doc = child ? child->GetDocument() : nullptr;
        if (!doc)
            continue;
        // A document without a path is matched by its title, one with a path only by the whole
        // path.
        const QString key = doc->GetPathName().isEmpty() ? doc->GetTitle() : doc->GetPathName();
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            frame->MdiArea()->setActiveSubWindow(child);
            break;
        }
    }
    return Bool(true);
}

// A character number of a line as an index: limited to the line, never past a paragraph end.
int IndexOfCharNumber(const TCLine* line, int number)
{
    // On a line of 10 characters, number 4 gives index 3 and number 20 gives 10, or 9 if the line
    // ends its paragraph. An empty line stays at 0 instead of dropping to -1.
    const int count = line->GetCharCount();
    int index = std::min(std::max(1, number) - 1, count);
    if (index != 0 && index == count && line->IsParagraphLast())
        --index;
    return index;
}

QVariant TextMark(TC_IF&, QVariantList& a)
{
    int line1 = std::max(1, I4(a, 2)), char1 = std::max(1, int(I2(a, 3)));
    int line2 = std::max(1, I4(a, 4)), char2 = std::max(1, int(I2(a, 5)));
    if (line2 < line1) {
        std::swap(line1, line2);
        std::swap(char1, char2);
    } else if (line1 == line2 && char2 < char1) {
        std::swap(char1, char2);
    }
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    TCZelOp* op = view ? view->GetZelOp() : nullptr;
    TCCaret* caret = op ? op->GetCaret() : nullptr;
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    if (!caret || !doc)
        return Bool(false);
    if (op->m_mouseMode != kTextMode)
        view->SetTextMode(1);
    // An id of 0 or less, or one that is not found, falls back to the frame of the caret's line,
    // provided the caret has a mode.
    TCFrame* frame = I4(a, 1) > 0 ? FindDocumentFrame(doc, I4(a, 1)) : nullptr;
    if (!frame && caret->m_mode != TCCaret::kNone && caret->m_line)
        frame = caret->m_line->GetFrame();
    if (!frame)
        return Bool(false);
    TCLine* first = GetFrameLineByNumber(frame, line1);
    TCLine* second = GetFrameLineByNumber(frame, line2);
    if (!first || !second)
        return Bool(false);
    const int index1 = IndexOfCharNumber(first, char1);
    const int index2 = IndexOfCharNumber(second, char2);
    // Comes after both lines are found, so a bad line number returns before the old selection is
    // dropped.
    op->DeselectAll();
    // Different numbers can meet here through the limiting: 15 and 20 on a short line give the
    // same index. The caret is placed there, but false says that no block was made.
    if (first == second && index1 == index2) {
        caret->SetPosition(first, index1, TCCaret::kText);
        caret->ShowCaret();
        return Bool(false);
    }
    // The caret takes the later end and the anchor the earlier one, whichever way round the caller
    // gave them.
    caret->SetPosition(second, index2, TCCaret::kBlock);
    caret->SetAnchor(first, index1);
    op->PaintTextSelection(nullptr, first, second, index1, index2);
    return Bool(true);
}

// Mode 0 makes the frame the only selection, 2 takes it out, 3 empties the selection, and other
// values add it. The frame has to exist in each case, even in mode 3.
QVariant SelectFrame(TC_IF&, QVariantList& a)
{
    const int mode = I2(a, 2);
    // This is the active view, which need not be the one the call's document id names.
    if (mode == 0 || mode == 3)
        if (CZelView* active = TC_IF::ViewFromDocId(-1); active && active->GetZelOp())
            active->SetArrowMode();
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    TCZelOp* op = view ? view->GetZelOp() : nullptr;
    CZelDoc* doc = view ? view->GetDocument() : nullptr;
    TCSelectionSet* set = op ? op->GetSelection() : nullptr;
    if (!op || !doc || !set)
        return Bool(false);
    if (op->m_mouseMode != kArrowMode)
        view->SetArrowMode();
    TCPosition anchor;
    TCFrame* frame = FindDocumentFrameEx(doc, I4(a, 1), anchor, TCZelOp::kFullSearch);
    if (!frame)
        return Bool(false);
    if (mode != 2 && set->FindNode(frame))
        return Bool(false);
    // For a frame with a float mode bit, the lookup's anchor tells where it hangs in the text, and
    // the caret goes there in object mode.
    if ((frame->m_flags & frameflags::kFloatModeMask) && anchor.GetLine())
        if (TCCaret* caret = op->GetCaret())
            caret->SetPosition(anchor.GetLine(), anchor.GetIndex(), TCCaret::kObjects);
    switch (mode) {
    case 0:
        set->RemoveAll(false);
        set->AddTail(frame);
        // Membership in the set and the kSelected flag have to change together, here and in the
        // other branches that touch a single frame.
        frame->m_flags |= frameflags::kSelected;
        break;
    case 2:
        if (TCSelectionNode* node = set->FindNode(frame)) {
            // Unlink only takes the node out of the set; freeing it is left to this code.
            set->Unlink(node);
            delete node;
            frame->m_flags &= ~frameflags::kSelected;
        }
        break;
    case 3: set->RemoveAll(false); break;
    default:
        set->AddTail(frame);
        frame->m_flags |= frameflags::kSelected;
        break;
    }
    view->viewport()->update();
    return Bool(true);
}

QVariant SelectAll(TC_IF&, QVariantList& a)
{
    if (CZelView* view = TC_IF::ViewFromDocId(I4(a, 0)))
        view->OnCommand(kSelectAllCommand);
    return Bool(true);
}

QVariant SelectTable(TC_IF&, QVariantList& a)
{
    CZelView* view = TC_IF::ViewFromDocId(I4(a, 0));
    if (!view || !view->GetZelOp())
        return Bool(false);
    view->SetTextMode(1);
    TCTableManager* tables = view->GetZelOp()->GetTableManager();
    return Bool(tables && tables->SelectTableById(I4(a, 1), 0, 1) == 1);
}

const TCFamilyMethod kMethods[] = {
    {"SelectDocument", SelectDocument},
    {"GetFrameID",
     [](TC_IF&, QVariantList& a) {
         TCZelOp* op = TC_IF::ZelOpFromDocId(I4(a, 0));
         // 0 means there is no such document, while -1 from the helper means no frame could be
         // named.
         return Long(op ? GetCaretFrameId(op, op->GetCaret()) : 0);
     }},
    {"TextMark", TextMark},
    {"SelectFrame", SelectFrame},
    {"SelectAll", SelectAll},
    {"SelectTable", SelectTable},
};

} // namespace

int32_t GetCaretFrameId(TCZelOp* op, TCCaret* caret)
{
    if (!caret)
        return -1;
    // Without a caret mode the first selected frame counts; in text and object mode it is the
    // frame of the caret's line. A block falls to the default and answers -1.
    switch (caret->m_mode) {
    case TCCaret::kNone: {
        TCSelectionSet* set = op ? op->GetSelection() : nullptr;
        TCFrame* first = set ? set->GetFirstFrame() : nullptr;
        return first ? first->m_id : -1;
    }
    case TCCaret::kText:
    case TCCaret::kObjects: {
        TCFrame* frame = caret->m_line ? caret->m_line->GetFrame() : nullptr;
        return frame ? frame->m_id : -1;
    }
    default: return -1;
    }
}

std::span<const TCFamilyMethod> SelectionFamilyMethods() { return kMethods; }
