/*
 * Captions an object by wrapping it in a text box, the container, whose text anchors the object
 * and holds the caption line; the document's own anchor node is switched from the object's id to
 * the container's. InsertCaption builds this and RemoveCaption takes it apart for good, while
 * CaptionUndoRecord swaps between the two arrangements by detaching and attaching the container.
 * Two flag bits on each frame tell container (1) from object (2), and each frame links to the
 * other by id. RunCaptionSheet drives insertion from the dialog and then applies numbering
 * settings, so that a caption just inserted is renumbered as well.
 */
#include "fields/captions.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/position.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/inputservices.h"
#include "editing/zelop.h"
#include "fields/captiondialogs.h"
#include "fields/fieldarray.h"
#include "fields/sequencefield.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "layout/lineedit.h"
#include "layout/measure.h"
#include "layout/reflow.h"
#include "model/captionset.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"

namespace {

constexpr unsigned kIdsNoLabel = 21629;
constexpr unsigned kIdsCaptionStyle = 21494;
// The caption state occupies bits 10 and 11 of the frame flags: state 1 is stored as 0x0400, state
// 2 as 0x0800.
constexpr uint32_t kStateMask = 0x0C00;
constexpr int kStateShift = 10;

// Kind 4 is shared by fields and frame anchors, and bit 0x20 marks the anchors. IsStart tests the
// same bit the other way round, so no node passes both.
bool IsAnchorNode(const TCCharNode* n) { return n && (n->kind == 3 || (n->kind == 4 && (n->flags & 0x20))); }
bool IsStart(const TCCharNode* n) { return n && n->kind == 4 && (n->flags & 0x01) && !(n->flags & 0x20); }

// The node in the frame's lines that anchors the frame with the id: its line and index.
bool FindAnchorIn(TCFrame* frame, int32_t id, TCLine*& line, int& index)
{
    // The text itself is searched instead of relying on the anchor fields stored in the frame,
    // which go stale once nodes are inserted before the anchor. The outputs are written only on
    // success.
    for (TCLine* l = frame ? frame->GetFirstLine() : nullptr; l; l = frame->GetLineList()->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsAnchorNode(n) && int32_t(n->value) == id) {
                line = l;
                index = i;
                return true;
            }
    return false;
}

// The anchor node of a frame in the line the frame names; null when it is not there.
TCCharNode* AnchorNodeOf(const TCFrame* frame)
{
    TCLine* l = frame ? frame->m_anchorLine : nullptr;
    TCCharNode* n = l ? l->GetCharNode(frame->m_anchorIndex) : nullptr;
    // Comparing the id guards against a stale line or index: callers overwrite the node's value,
    // and without this test they could redirect another frame's anchor.
    return IsAnchorNode(n) && int32_t(n->value) == frame->m_id ? n : nullptr;
}

// The frame whose text anchors the frame with the id (searched among the anchored frames).
TCFrame* ContainerHolding(CZelDoc* doc, int32_t id)
{
    TCFrameList* list = doc->GetAnchoredFrameList();
    for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
        TCLine* l = nullptr;
        int i = 0;
        if (f->m_type == TCFrame::kTextBox && f->m_id != id && FindAnchorIn(f, id, l, i))
            return f;
    }
    return nullptr;
}

void ComposeFrameText(CZelDoc* doc, TCFrame* frame)
{
    if (frame && frame->GetFirstLine())
        ReflowLines(doc, frame->GetFirstLine(), frame->GetLastLine(), 0);
}

void ComposeAround(CZelDoc* doc, TCLine* line)
{
    if (line)
        ComposeFromLine(doc, line, line, 0, 2, nullptr, 0);
}

// The result is 0 both for the first frame of a list and for a frame in no list; PutAfter reads 0
// as the head of the list.
int32_t FrameBefore(const TCFrame* frame)
{
    TCFrameList* list = frame ? frame->GetOwnerList() : nullptr;
    const TCFrame* prev = list ? list->GetPrev(frame) : nullptr;
    return prev ? prev->m_id : 0;
}

void PutAfter(TCFrameList* list, TCFrame* frame, int32_t before)
{
    if (!list || !frame)
        return;
    // The frame leaves its present list first, so it cannot stand in two places when that list is
    // also the target.
    if (frame->GetOwnerList())
        frame->GetOwnerList()->RemoveFrame(frame);
    TCFrame* prev = before ? list->FindFrameById(before) : nullptr;
    if (prev)
        list->InsertAfter(prev, frame);
    else
        list->AddHead(frame);
}

// The fields whose start marks stand in the frame's text, taken out of the array.
std::vector<std::unique_ptr<TCField>> TakeFrameFields(CZelDoc* doc, TCFrame* frame)
{
    // Ownership passes to the caller: DetachCaptionContainer keeps the fields for a later attach,
    // while RemoveCaption drops the result and so destroys them. Without a field array the result
    // is empty.
    std::vector<std::unique_ptr<TCField>> out;
    TCFieldArray* fields = doc->GetFieldArray();
    for (TCLine* l = frame->GetFirstLine(); l && fields; l = frame->GetLineList()->GetNext(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsStart(n)) {
                uint16_t at = 0;
                // FindById also reports the field's array index, which RemoveAt needs. A start
                // mark whose field is not in the array is passed over.
                if (fields->FindById(n->value, &at))
                    out.push_back(fields->RemoveAt(at));
            }
    return out;
}

int LineWidth(CZelDoc* doc, const TCLine* line)
{
    // The sum runs over every node, the anchor of an object included, so a caption beside its
    // object is measured together with it.
    int w = 0;
    for (int i = 0; i < line->GetCharCount(); ++i)
        w += GetCharNodeAdvance(doc, line, i);
    return w;
}

} // namespace

int GetCaptionState(const TCFrame* frame) { return frame ? int((frame->m_flags & kStateMask) >> kStateShift) : 0; }

// The old bits are cleared before the new ones are set, and the state is cut to two bits so that
// it cannot spill into neighbouring flags.
void SetCaptionState(TCFrame* frame, int state)
{
    if (frame)
        frame->m_flags = (frame->m_flags & ~kStateMask) | (uint32_t(state & 3) << kStateShift);
}

// The link is an id, not a pointer. InsertCaption sets it in both directions, and RemoveCaption
// uses the object's link to tell the captioned object from other frames anchored in the same text.
int32_t GetCaptionLink(const TCFrame* frame) { return frame ? frame->m_ownerFrameId : 0; }
void SetCaptionLink(TCFrame* frame, int32_t id)
{
    if (frame)
        frame->m_ownerFrameId = id;
}

// ---- undo records ----

CaptionUndoRecord::CaptionUndoRecord(CZelDoc* doc, uint32_t action, TCFrame* container, TCFrame* object,
                                     int inlineFlag)
    : m_containerId(container->m_id), m_objectId(object->m_id), m_inline(inlineFlag), m_doc(doc), m_action(action)
{
}

// m_container is set by a detach and cleared by the next attach, so a container standing in the
// document is not deleted along with its record.
CaptionUndoRecord::~CaptionUndoRecord()
{
    // A container the history still holds goes with it.
    if (m_container)
        m_container->Delete();
}

// The copy shows the object before it was captioned, and before is the id of the frame ahead of it
// in the list. With both, a detach restores the object instead of working its state out from the
// container.
void CaptionUndoRecord::SetBareObject(std::unique_ptr<TCFrame> bare, int32_t before)
{
    m_bareObject = std::move(bare);
    m_objectBefore = before;
}

// Undoing an insertion detaches the container and undoing a removal attaches it; Redo is the
// mirror image. m_detached follows removal records only, and only after the swap has succeeded.
int CaptionUndoRecord::Undo(TCZelOp*)
{
    if (m_action == undo::kCaptionInserted)
        return DetachCaptionContainer(*this);
    const int ok = AttachCaptionContainer(*this);
    if (ok)
        m_detached = 0;
    return ok;
}

int CaptionUndoRecord::Redo(TCZelOp*)
{
    if (m_action == undo::kCaptionInserted)
        return AttachCaptionContainer(*this);
    const int ok = DetachCaptionContainer(*this);
    if (ok)
        m_detached = 1;
    return ok;
}

int DetachCaptionContainer(CaptionUndoRecord& r)
{
    CZelDoc* doc = r.m_doc;
    TCFrame* c = doc ? doc->FindFrameById(r.m_containerId) : nullptr;
    TCFrame* d = doc ? doc->FindFrameById(r.m_objectId) : nullptr;
    TCLine* inner = nullptr;
    int innerIndex = 0;
    // All lookups come before the first change, so a 0 here leaves the document as it was. A
    // record already holding a container is refused, since that container is detached already.
    if (!c || !d || r.m_container || !FindAnchorIn(c, d->m_id, inner, innerIndex))
        return 0;
    // This snapshot of the object in its captioned form is what AttachCaptionContainer copies
    // back.
    r.m_captionedObject = std::make_unique<TCFrame>();
    r.m_captionedObject->CopyFrom(*d);
    TCLine* anchorLine = c->m_anchorLine;
    const uint16_t anchorIndex = c->m_anchorIndex;
    // The node stays in the document's line and only its id changes, so the positions of the text
    // around it do not move.
    if (TCCharNode* n = AnchorNodeOf(c))
        n->value = uint32_t(d->m_id);
    r.m_fields = TakeFrameFields(doc, c);
    // The object's node leaves the container's text; the container keeps where it stood.
    inner->GetNodes()->RemoveAt(innerIndex);
    // While detached, the container's anchor fields hold the place in its own text where the
    // object's node stood. AttachCaptionContainer reads them to put the node back.
    c->m_anchorLine = inner;
    c->m_anchorIndex = uint16_t(innerIndex);
    TCFrameList* list = c->GetOwnerList();
    list->RemoveFrame(c);
    c->OnDetachForUndo();
    // From here until the next attach the record owns the container.
    r.m_container = c;
    // The object as it was, in its old place of the list, anchored where the container was.
    if (r.m_bareObject) {
        d->CopyFrom(*r.m_bareObject);
    } else {
        // Without a stored copy the object takes the container's placement bits and moves to its
        // top left corner: an object at left 2100 in a container at 2000 shifts by -100.
        SetCaptionState(d, 0);
        SetCaptionLink(d, 0);
        d->m_flags = (d->m_flags & ~TCFrame::kFlagPlacementMask) | (c->m_flags & TCFrame::kFlagPlacementMask);
        d->OffsetBy(c->m_rect.left - d->m_rect.left, c->m_rect.top - d->m_rect.top);
    }
    d->m_anchorLine = anchorLine;
    d->m_anchorIndex = anchorIndex;
    PutAfter(list, d, r.m_bareObject ? r.m_objectBefore : FrameBefore(c));
    InvalidateFrameArea(doc, c);
    ComposeAround(doc, anchorLine);
    doc->SetModifiedMark(true);
    return 1;
}

int AttachCaptionContainer(CaptionUndoRecord& r)
{
    CZelDoc* doc = r.m_doc;
    TCFrame* d = doc ? doc->FindFrameById(r.m_objectId) : nullptr;
    TCFrame* c = r.m_container;
    TCFrameList* list = d ? d->GetOwnerList() : nullptr;
    // The container's anchor line must still be the inner line left there by the detach; without
    // it there is no place for the object's node.
    if (!c || !d || !list || !c->m_anchorLine)
        return 0;
    TCLine* anchorLine = d->m_anchorLine;
    const uint16_t anchorIndex = d->m_anchorIndex;
    // This has to happen while the object's anchor fields still point into the document's line,
    // because they are redirected to the inner line further down.
    if (TCCharNode* n = AnchorNodeOf(d))
        n->value = uint32_t(c->m_id);
    for (auto& f : r.m_fields)
        doc->GetFieldArray()->PutBack(std::move(f));
    r.m_fields.clear();
    // The inner position is read before the container's anchor fields are overwritten with its
    // place in the document.
    TCLine* inner = c->m_anchorLine;
    const int innerIndex = c->m_anchorIndex;
    // Ownership goes back to the document; if the pointer stayed set, the record's destructor
    // would delete a frame in use.
    r.m_container = nullptr;
    c->OnReattachFromUndo();
    list->RemoveFrame(d);
    list->AddFrame(c, TCFrame::kNoZOrder);
    c->m_anchorLine = anchorLine;
    c->m_anchorIndex = anchorIndex;
    if (r.m_captionedObject)
        d->CopyFrom(*r.m_captionedObject);
    // State and link are set after the copy, so they hold whether or not a snapshot existed and
    // whatever it contained.
    SetCaptionState(d, 2);
    SetCaptionLink(d, c->m_id);
    // The new anchor node borrows the text attribute of the line's first node, or 0 when the line
    // has no nodes.
    inner->GetNodes()->InsertAt(innerIndex, TCCharNode{3, 0, inner->GetCharNode(0) ? inner->GetCharNode(0)->attr : uint16_t(0),
                                                       uint32_t(d->m_id)});
    list->AddFrame(d, TCFrame::kNoZOrder);
    d->m_anchorLine = inner;
    d->m_anchorIndex = uint16_t(innerIndex);
    MarkLineRelayout(inner);
    ComposeFrameText(doc, c);
    InvalidateFrameArea(doc, c);
    ComposeAround(doc, anchorLine);
    doc->SetModifiedMark(true);
    return 1;
}

// This record is for a container already in the document, so its first undo detaches. The removal
// variant below differs in the action, which reverses that direction.
std::unique_ptr<CaptionUndoRecord> MakeInsertCaptionRecord(CZelDoc* doc, TCFrame* container, TCFrame* object,
                                                           int inlineFlag)
{
    if (!doc || !container || !object)
        return nullptr;
    return std::make_unique<CaptionUndoRecord>(doc, undo::kCaptionInserted, container, object, inlineFlag);
}

std::unique_ptr<CaptionUndoRecord> MakeRemoveCaptionRecord(CZelDoc* doc, TCFrame* container, TCFrame* object,
                                                           int inlineFlag)
{
    if (!doc || !container || !object)
        return nullptr;
    return std::make_unique<CaptionUndoRecord>(doc, undo::kCaptionRemoved, container, object, inlineFlag);
}

// ---- removing ----

TCFrame* RemoveCaption(TCZelOp* op, TCFrame* frame, int state)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || !frame)
        return nullptr;
    // The container is deleted outright further down, not kept in a record, so the history is
    // emptied and the removal cannot be undone.
    if (doc->m_undoManager)
        doc->m_undoManager->Clear();
    TCFrame* c = nullptr;
    TCFrame* d = nullptr;
    // The state says which half of the pair the caller passed: 1 the container, 2 the object. For
    // any other value both pointers stay null and the function returns null.
    if (state == 1) {
        c = frame;
        // The first anchored frame of the container's text whose link names the container.
        for (TCLine* l = c->GetFirstLine(); l && !d; l = c->GetLineList()->GetNext(l))
            for (int i = 0; i < l->GetCharCount() && !d; ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); IsAnchorNode(n))
                    if (TCFrame* f = doc->FindFrameById(int32_t(n->value)); f && GetCaptionLink(f) == c->m_id)
                        d = f;
    } else if (state == 2) {
        d = frame;
        c = ContainerHolding(doc, d->m_id);
    }
    TCLine* inner = nullptr;
    int innerIndex = 0;
    if (!c || !d || !FindAnchorIn(c, d->m_id, inner, innerIndex))
        return nullptr;
    inner->GetNodes()->RemoveAt(innerIndex);
    const bool inlineContainer = (c->m_flags & TCFrame::kFlagPlacementMask) != 0;
    // The object of a floating container takes over its position and offsets, so it appears where
    // the container's corner was. In the inline case it keeps its own placement bits and follows
    // the anchor node.
    if (!inlineContainer) {
        d->m_flags &= ~TCFrame::kFlagPlacementMask;
        d->OffsetBy(c->m_rect.left - d->m_rect.left, c->m_rect.top - d->m_rect.top);
        d->m_offsetX = c->m_offsetX;
        d->m_offsetY = c->m_offsetY;
    }
    d->m_zOrder = c->m_zOrder;
    SetCaptionState(d, 0);
    SetCaptionLink(d, 0);
    // The selection is emptied before the container is deleted, so it does not keep a pointer to a
    // dead frame; the freed object is selected afterwards.
    if (TCSelectionSet* sel = op->GetSelection())
        sel->RemoveAll(false);
    TCLine* anchorLine = c->m_anchorLine;
    if (TCCharNode* n = AnchorNodeOf(c)) {
        n->value = uint32_t(d->m_id);
        d->m_anchorLine = anchorLine;
        d->m_anchorIndex = c->m_anchorIndex;
    }
    // The container's fields leave the array with it.
    TakeFrameFields(doc, c);
    InvalidateFrameArea(doc, c);
    c->Delete();
    if (TCSelectionSet* sel = op->GetSelection())
        sel->AddTail(d);
    ComposeAround(doc, anchorLine);
    doc->SetModifiedMark(true);
    return d;
}

// ---- inserting ----

TCFrame* InsertCaption(TCZelOp* op, const QString& label, TCCaptionPosition position, const QString& text)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    TCSelectionSet* sel = op ? op->GetSelection() : nullptr;
    TCFrame* d = sel ? sel->GetFirstFrame() : nullptr;
    if (!doc || !d)
        return nullptr;
    if (TCTableManager* tables = op->GetTableManager();
        tables && InputServices().hasCellBlock && InputServices().hasCellBlock(*tables))
        return nullptr;
    const int state = GetCaptionState(d);
    if (state == 3)
        return nullptr;
    if (state == 1 || state == 2) {
        // An existing caption is replaced, not nested. Whether container or object was selected, d
        // is the bare object afterwards, and the undo history has been cleared.
        d = RemoveCaption(op, d, state);
        if (!d)
            return nullptr;
    }
    TCFrameList* list = doc->GetAnchoredFrameList();
    if (!list)
        return nullptr;
    const int32_t idsBefore = doc->m_nextFrameId;
    // The copy and the list position must be taken before the state, margins and link change
    // below, since undo returns the object to exactly this form.
    auto bare = std::make_unique<TCFrame>();
    bare->CopyFrom(*d);
    const int32_t before = FrameBefore(d);

    // Where the object is anchored.
    const bool isInline = (d->m_flags & TCFrame::kFlagPlacementMask) != 0;
    TCLine* anchorLine = d->m_anchorLine;
    uint16_t anchorIndex = d->m_anchorIndex;
    TCFrame* textBox = nullptr;
    int32_t textBoxWidth = 0;
    // An object inline in a text box may get a container wider than that box; the box's width is
    // kept for the final fitting.
    if (isInline && anchorLine && anchorLine->GetFrame() && anchorLine->GetFrame()->m_type == TCFrame::kTextBox) {
        textBox = anchorLine->GetFrame();
        textBoxWidth = textBox->m_rect.Width();
    }
    TCCharNode* anchorNode = AnchorNodeOf(d);

    TCFrame* c = doc->NewFrame(TCFrame::kTextBox);
    if (!c)
        return nullptr;
    SetCaptionState(d, 2);
    // The container inherits the object's placement bits and so stands in the text as the object
    // did. Bits describing the object itself, such as picture and hyperlink, are left out.
    c->m_flags = (d->m_flags & ~(kStateMask | TCFrame::kFlagSelected | TCFrame::kFlagPicture | TCFrame::kFlagHyperlink)) |
                 TCFrame::kFlagGrowsWithText;
    SetCaptionState(c, 1);
    c->m_textDirection = uint8_t((doc->m_flags & CZelDoc::kTextDirection) >> 14);
    // The margins move to the container and the object keeps none, so the spacing is not applied
    // twice.
    c->m_margins = d->m_margins;
    d->m_margins = TRect{};
    c->m_anchorLine = anchorLine;
    c->m_anchorIndex = anchorIndex;
    c->m_zOrder = d->m_zOrder;
    c->m_offsetX = d->m_offsetX;
    c->m_offsetY = d->m_offsetY;
    c->SetFrameRect(d->GetOuterRect(), true);
    c->SetPage(d->GetPage(), 0);
    SetCaptionLink(c, d->m_id);
    SetCaptionLink(d, c->m_id);

    uint16_t r = 0, a = 0;
    const uint16_t s = doc->FindOrAddStyle(fw::LoadResourceString(kIdsCaptionStyle), &r, &a);
    EnsureFrameText(doc, c, false);
    c->GetFirstLine()->SetParaAttIndex(a);
    const TCTextAtt& styleAtt = doc->GetTextAttArray()->GetAtOrDefault(r);
    // For layout the container is stretched to the paper's width, which gives the caption room
    // before it is measured; the final width is set near the end. A caption above or below adds
    // twice the larger font size: sizes 200 and 180 add 400.
    TRect rect = c->m_rect;
    if (const TCPage* page = c->GetPage())
        rect.right = rect.left + page->m_paper.m_width;
    if (position == TCCaptionPosition::Above || position == TCCaptionPosition::Below)
        rect.bottom += 2 * std::max(styleAtt.GetHangulSize(), styleAtt.GetLatinSize());
    c->SetFrameRect(rect, true);

    // The node pointer was fetched earlier and is used before the text of its line is changed.
    if (anchorNode)
        anchorNode->value = uint32_t(c->m_id);
    list->RemoveFrame(d);
    list->AddFrame(c, TCFrame::kNoZOrder);
    op->InsertFrameAnchor(c->GetFirstLine(), 0, d, false, 0, TCFrame::kNoZOrder);
    ComposeAround(doc, c->GetFirstLine());

    TCUndoManager* undo = doc->m_undoManager;
    const int previous = undo ? undo->SetGroupMode(1, undo::kCaptionInserted) : 0;
    if (undo) {
        std::unique_ptr<CaptionUndoRecord> record = MakeInsertCaptionRecord(doc, c, d, isInline ? 1 : 0);
        record->SetBareObject(std::move(bare), before);
        std::unique_ptr<TCUndoRecord> base = std::move(record);
        if (undo->PushAction(undo::kCaptionInserted, base))
            undo->GetUndoTop()->m_frameIds = idsBefore;
    }
    // The group opened above must be closed on every way out, including the early return when the
    // field cannot be registered.
    const auto closeGroup = [&] {
        if (undo)
            undo->SetGroupMode(previous, undo::kCaptionInserted);
    };

    TCField* field = nullptr;
    TCCapEnv* setting = nullptr;
    // The "no label" choice, or a document without typeset data, gives a caption of plain text
    // with no number field.
    if (label != fw::LoadResourceString(kIdsNoLabel) && doc->GetTypesetInfo()) {
        setting = doc->GetTypesetInfo()->GetCaptions().FindOrAdd(label, true);
        std::unique_ptr<TCField> seq = std::make_unique<TCField_Sequence>(doc, 0, setting->m_id);
        seq->SetName(label);
        TCField* raw = seq.get();
        const uint16_t id = doc->GetFieldArray()->AddField(seq);
        if (!id) {
            AppMessageBox(QStringLiteral("Can not register Field!"), fw::MB_OK);
            closeGroup();
            return c;
        }
        // The final name needs the id that AddField hands out: label "Figure" with id 7 becomes
        // "Figure_7".
        raw->SetName(label + QStringLiteral("_") + QString::number(id));
        field = raw;
    }

    // The caption line.
    TCLineList* lines = c->GetLineList();
    // A caption above or below gets a paragraph of its own, one line ending in a line feed. Left
    // and right captions share the object's line.
    if (position == TCCaptionPosition::Above || position == TCCaptionPosition::Below) {
        auto* fresh = new TCLine;
        fresh->EnsureNodes()->Add(TCCharNode{0, 0, r, 10});
        fresh->SetFlagByte(0, uint8_t(kLineParaFirst | kLineParaLast));
        if (position == TCCaptionPosition::Above)
            lines->AddHead(fresh);
        else
            lines->AddTail(fresh);
    }
    TCLine* line = (position == TCCaptionPosition::Above || position == TCCaptionPosition::Left) ? lines->GetFirst()
                                                                                                 : lines->GetLast();
    line->SetParaAttIndex(a);
    line->SetStyleNumber(s);
    // Index 1 lies behind the object's node, for a caption on the right; in the other cases the
    // field comes first in the line.
    if (field)
        field->InsertAt(line, position == TCCaptionPosition::Right ? 1 : 0, false, r, kUndoRecord);
    if (!text.isEmpty()) {
        // Text goes in before the closing line feed and, on the left, also before the object. With
        // the nodes object and line feed, at is 1, or 0 on the left, where "ab" gives a, b,
        // object, line feed.
        int at = std::max(line->GetCharCount() - 1, 0);
        if (position == TCCaptionPosition::Left)
            at = std::max(at - 1, 0);
        for (QChar ch : text)
            line->GetNodes()->InsertAt(at++, TCCharNode{0, 0, r, ch.unicode()});
        MarkLineRelayout(line);
    }
    // The object's anchor moved with the lines above it.
    TCLine* inner = nullptr;
    int innerIndex = 0;
    if (FindAnchorIn(c, d->m_id, inner, innerIndex)) {
        d->m_anchorLine = inner;
        d->m_anchorIndex = uint16_t(innerIndex);
    }
    // A caption placed between others shifts the numbers after it, so the whole label is
    // renumbered, with undo recorded inside the open group.
    if (field && setting)
        setting->RenumberCaptions(doc, 1);

    // The container is as wide as its widest line and as high as its text.
    ComposeFrameText(doc, c);
    int32_t widest = 0;
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        widest = std::max(widest, LineWidth(doc, l));
    rect = c->m_rect;
    // The extra 20 units leave some slack, and the container is not made narrower than its object.
    // A widest line of 3000 with margins of 100 gives 3220, but an object 4000 wide makes it 4000.
    rect.right = rect.left + std::max<int32_t>(widest + c->m_margins.left + c->m_margins.right + 20, d->m_rect.Width());
    c->SetFrameRect(rect, true);
    ComposeFrameText(doc, c);
    if (TCCaret* caret = op->GetCaret()) {
        TCLine* l = line;
        int at = std::max(l->GetCharCount() - 1, 0);
        // The caret lands behind the caption text: before the line feed, or one node earlier on
        // the left, where the object's anchor stands in between.
        if (position == TCCaptionPosition::Left)
            at = std::max(at - 1, 0);
        caret->SetPosition(l, at, TCCaret::kText);
    }
    // A surrounding text box is widened if the container outgrew it and its whole text is composed
    // again; elsewhere the anchor line is enough.
    if (textBox) {
        TRect box = textBox->m_rect;
        box.right = box.left + std::max(textBoxWidth, c->m_rect.Width());
        textBox->SetFrameRect(box, true);
        ComposeFrameText(doc, textBox);
    } else if (anchorLine) {
        ComposeAround(doc, anchorLine);
    }
    closeGroup();
    InvalidateFrameArea(doc, c);
    doc->SetModifiedMark(true);
    return c;
}

// ---- the sheet's command ----

int& CaptionPositionChoice()
{
    static int position = 1;
    // Callers write through the returned reference, so a bad value is caught on the next call, not
    // when it is stored.
    if (position < 0 || position > 3)
        position = 1;
    return position;
}

int RunCaptionSheet(TCZelOp* op)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || !doc->GetTypesetInfo())
        return 0;
    TCFrame* first = op->GetSelection() ? op->GetSelection()->GetFirstFrame() : nullptr;
    TCCaptionSheetDlg r;
    r.doc = doc;
    r.label = fw::LoadResourceString(first && first->m_type == TCFrame::kTable ? 21480 : 21481);
    r.position = CaptionPositionChoice();
    TCTableManager* tables = op->GetTableManager();
    r.canInsert = first && !(tables && InputServices().hasCellBlock && InputServices().hasCellBlock(*tables));
    r.startPage = first ? 0 : 1;
    const int answer = fw::ui::RunDialog(TCCaptionSheetDlg::kTemplateId, r);
    // The position is remembered before the answer is checked, so it survives a cancelled sheet.
    CaptionPositionChoice() = r.position;
    if (answer != fw::IDOK)
        return 0;
    int changed = 0;
    if (r.insertionOpened && r.canInsert)
        changed |= InsertCaption(op, r.label, TCCaptionPosition(std::clamp(r.position, 0, 3)), r.text) ? 1 : 0;
    if (r.numberingOpened && !r.numberingLabel.isEmpty()) {
        TCCapEnv* s = doc->GetTypesetInfo()->GetCaptions().FindOrAdd(r.numberingLabel, true);
        // Unchanged settings skip the renumbering and leave the document unmodified.
        if (s->m_bracket != r.bracket || s->m_numberStyle != r.numberStyle || s->m_startNumber != r.start ||
            s->m_chapterNumbering != r.chapter || s->m_chapterLevel != r.level || s->m_chapterSeparator != r.separator) {
            s->m_bracket = r.bracket;
            s->m_numberStyle = r.numberStyle;
            s->m_startNumber = r.start;
            s->m_chapterNumbering = r.chapter;
            s->m_chapterLevel = r.level;
            s->m_chapterSeparator = r.separator;
            // Renumbering comes first, so the field update that follows sees the new caption
            // numbers. The 0 keeps it out of the undo history.
            s->RenumberCaptions(doc, 0);
            TCFieldArray::UpdateAllFields(doc);
            doc->SetModifiedMark(true);
            changed = 1;
        }
    }
    return changed;
}
