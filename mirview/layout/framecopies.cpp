/*
 * Deep-copies frames, line lists, pages and page arrays, for a clip, inside the document or for
 * undo. Frames take one of two routes: CopyFrameObject rewrites ids inside text through
 * CopyLinesForClip, while CopyFrameAttachments copies text node for node, ids included.
 * CopyPageForClip uses both, with body frames going through CopyFrameToClip and layout frames
 * through CopyFrameObject; without a clip both lists take the undo route. Groups recurse through
 * CopyListWith. The clip is shared state: its note counters and its field, bookmark and picture
 * stores fill as copying proceeds, so the order of calls decides the numbers given out.
 */
#include "layout/framecopies.h"

#include <algorithm>
#include <cstring>

#include "caret/clipdata.h"
#include "docfile/zeldoc.h"
#include "drawing/linker.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "shapes/template.h"
#include "table/table.h"
#include "tableedit/tableservices.h"

namespace {

// A null clip means a copy inside the document and counts like mode 2: the copy needs an id of its
// own. In the other modes a copy can keep its source's id.
bool KeepsIds(const TCClipData* clip) { return clip && clip->m_mode != 2; }

// Content that copies itself only through its record (embedded items, HTML placeholders): written
// to memory and read back into a new content of the frame type.
std::unique_ptr<TCFrameContent> CopyContentThroughRecord(TCFrameContent& source, int type)
{
    if (!FrameFactories().content)
        return nullptr;
    std::unique_ptr<TCFrameContent> copy = FrameFactories().content(type);
    if (!copy)
        return nullptr;
    // Serialize has to read back what it wrote. If the round trip fails, the half-read copy is
    // destroyed and the caller gets null.
    if (!CopyThroughArchive([&](fw::Archive& out) { source.Serialize(out); },
                            [&](fw::Archive& in) { copy->Serialize(in); }))
        return nullptr;
    copy->ShareUnrecordedFrom(source);
    return copy;
}

// A drawing object (shapes, connectors and text art included) copied by its own clone.
std::unique_ptr<TCFrameContent> CloneDrawingContent(TCFrameContent* source)
{
    auto* att = dynamic_cast<TCGrapAtt*>(source);
    if (!att)
        return nullptr;
    std::unique_ptr<TCGrapAtt> twin = CloneGrapAtt(att);
    auto* content = dynamic_cast<TCFrameContent*>(twin.get());
    // The clone is owned through one base and returned through another. It is released only after
    // the cast has succeeded, so a failed cast still destroys it.
    if (!content)
        return nullptr;
    (void)twin.release();
    return std::unique_ptr<TCFrameContent>(content);
}

std::unique_ptr<TCCharNodeArray> CopyNodes(const TCCharNodeArray* nodes)
{
    if (!nodes)
        return nullptr;
    auto copy = std::make_unique<TCCharNodeArray>(nodes->GetGrowBy());
    copy->SetSize(nodes->GetSize());
    // Nodes are copied as raw bytes, so TCCharNode must stay trivially copyable. An empty array
    // skips the call, as its data pointer may be null.
    if (nodes->GetSize())
        std::memcpy(copy->GetData(), nodes->GetData(), sizeof(TCCharNode) * size_t(nodes->GetSize()));
    return copy;
}

// The copy gets a node array of its own, which lets CopyLinesForClip renumber ids and remove marks
// without touching the source text.
TCLine* CopyLine(const TCLine* source)
{
    auto* line = new TCLine(*source);
    line->SetNodes(CopyNodes(source->GetNodes()));
    return line;
}

// Moves a picture copy from its present image store to the clip's. The key is valid only within
// one store, so key and store have to change together.
void RekeyIntoClip(TCFrame* copy, TCClipData* clip)
{
    auto* picture = dynamic_cast<TCImgObj*>(copy);
    if (!picture || !clip || !clip->m_imageStore)
        return;
    TCImgStack* from = picture->GetImageStack();
    // A picture already on the clip's store keeps its key. Otherwise the old key is released
    // before the new one overwrites it, and a 0 from AddItem releases nothing.
    if (from && from != clip->m_imageStore.get())
        if (TCImgItem* item = from->FindItem(picture->m_imageKey))
            if (const int32_t key = clip->m_imageStore->AddItem(*item, picture->IsEmbedded())) {
                // The copy's reference goes with it: the document's store counts its own users only.
                from->ReleaseImage(picture->m_imageKey, picture->IsEmbedded(), false);
                picture->m_imageKey = key;
            }
    picture->SetImageStack(clip->m_imageStore.get());
}

// Tells whether a copied connector or text box is attached to other frames. It looks at the copy,
// so content and drawing attributes must be set before the call.
bool ReportsLink(TCFrame* copy)
{
    if (copy->m_type == TCFrame::kConnector)
        if (auto* linker = dynamic_cast<TCLinker*>(copy->PeekContent()))
            return linker->IsAttached();
    if (copy->m_type == TCFrame::kTextBox)
        if (auto* shape = dynamic_cast<TCTemplate*>(copy->GetGrapAtt()))
            return shape->HasAttachments();
    return false;
}

// Shared loop of the list copies; copyOne decides how a single frame is copied. A null list gives
// null, an empty one an empty list, and a frame whose copy fails is left out.
std::unique_ptr<TCFrameList> CopyListWith(TCFrameList* list, const std::function<TCFrame*(TCFrame*)>& copyOne)
{
    if (!list)
        return nullptr;
    auto copy = std::make_unique<TCFrameList>();
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        f->m_anchorLine = nullptr;
        if (TCFrame* c = copyOne(f))
            copy->AddFrame(c, TCFrame::kNoZOrder);
    }
    return copy;
}

} // namespace

// Copies one frame with its content. When new ids are given out, ids collects old and new id of
// frames that have an owner, and links those of attached connectors and text boxes, so the caller
// can redirect references once the whole set is copied. Either array may be null.
TCFrame* CopyFrameObject(CZelDoc* doc, TCFrame* frame, TCClipData* clip, TCIdPairArray* ids, TCIdPairArray* links)
{
    if (!doc || !frame)
        return nullptr;
    const bool picture = (frame->m_flags & TCFrame::kFlagPicture) != 0;
    TCFrame* copy = KeepsIds(clip) && picture ? CopyFrameForUndo(frame, nullptr) : frame->CopyTo(nullptr);
    if (!copy)
        return nullptr;
    copy->m_tableCell = nullptr;
    if (!KeepsIds(clip)) {
        copy->m_id = doc->NewFrameId();
        if (frame->m_ownerFrameId && ids)
            ids->emplace_back(frame->m_id, copy->m_id);
    }
    // Has to follow the id assignment above, because the presentation settings are made for the
    // copy's final id.
    copy->SetPresentation(CopyPresentationSettings(frame->GetPresentation(), copy->m_id));
    copy->SetRecordInfo(CopyRecordInfo(frame->GetRecordInfo()));
    copy->SetGrapAtt(CloneGrapAtt(frame->GetGrapAtt()));
    TCFrameContent* content = frame->m_type == TCFrame::kTable ? frame->PeekContent() : frame->GetContent();
    switch (frame->m_type) {
    case TCFrame::kGroup:
        // Members share the group's ids and links arrays, so pairs from any nesting depth end up
        // in the same place.
        copy->SetContent(CopyFrameListWithIds(doc, frame->GetGroupList(), clip, ids, links));
        break;
    case TCFrame::kBodyText: case TCFrame::kTextBox: case TCFrame::kCellText: case TCFrame::kFootnoteArea:
    case TCFrame::kHeader: case TCFrame::kFooter: {
        std::unique_ptr<TCLineList> lines = CopyLinesForClip(doc, frame->GetLineList(), clip, ids);
        // Worked out before the move below, which leaves lines empty.
        const bool strip = lines && !KeepsIds(clip);
        copy->SetContent(std::move(lines));
        // Bookmark marks do not travel into a copy inside the document: a name exists once.
        if (strip)
            StripBookmarkMarks(copy);
        break;
    }
    case TCFrame::kOleItem:
        if (content) {
            // Outside mode 2, and unless m_copyOleItems is set, the item is also collected in the
            // clip's own list. The frame then gets a second, separate copy, except in mode 3,
            // where the clip's list holds the only one.
            if (clip && clip->m_mode != 2 && !clip->m_copyOleItems) {
                if (std::unique_ptr<TCFrameContent> item = CopyContentThroughRecord(*content, TCFrame::kOleItem))
                    clip->m_oleItems.push_back(std::move(item));
                if (clip->m_mode != 3)
                    copy->SetContent(CopyContentThroughRecord(*content, TCFrame::kOleItem));
            } else {
                copy->SetContent(CopyContentThroughRecord(*content, TCFrame::kOleItem));
            }
        }
        break;
    case TCFrame::kTable:
        if (auto* table = dynamic_cast<CTable*>(content); table && TableManagerServices().copyTableForClip)
            copy->SetContent(TableManagerServices().copyTableForClip(doc, table, clip));
        break;
    case TCFrame::kHtmlPlaceholder:
        if (content)
            copy->SetContent(CopyContentThroughRecord(*content, TCFrame::kHtmlPlaceholder));
        break;
    default:
        if (TCFrame::IsDrawingType(frame->m_type))
            copy->SetContent(CloneDrawingContent(content));
        break;
    }
    if (links && !KeepsIds(clip) && ReportsLink(copy))
        links->emplace_back(frame->m_id, copy->m_id);
    // Comes last because it changes the key and store of the finished copy. A picture copied
    // inside the document skips it and stays on its store.
    if (picture && KeepsIds(clip))
        RekeyIntoClip(copy, clip);
    return copy;
}

// Unlike CopyFrameObject, this leaves object, field and note ids in the text as they are, since it
// copies lines through CopyFrameAttachments.
TCFrame* CopyFrameToClip(CZelDoc* doc, TCFrame* frame, TCClipData* clip)
{
    if (!doc || !frame)
        return nullptr;
    TCFrame* copy = CopyFrameForUndo(frame, nullptr);
    if (!copy)
        return nullptr;
    copy->m_tableCell = nullptr;
    if (!KeepsIds(clip))
        copy->m_id = doc->NewFrameId();
    // Groups are handled here because CopyFrameAttachments would duplicate the members without the
    // clip, and they would get neither new ids in mode 2 nor pictures moved to the clip's store.
    if (frame->m_type == TCFrame::kGroup) {
        copy->SetPresentation(CopyPresentationSettings(frame->GetPresentation(), copy->m_id));
        copy->SetRecordInfo(CopyRecordInfo(frame->GetRecordInfo()));
        copy->SetGrapAtt(CloneGrapAtt(frame->GetGrapAtt()));
        copy->SetContent(CopyFrameListToClip(doc, frame->GetGroupList(), clip));
    } else {
        CopyFrameAttachments(copy, frame);
    }
    if ((frame->m_flags & TCFrame::kFlagPicture) && KeepsIds(clip))
        RekeyIntoClip(copy, clip);
    return copy;
}

std::unique_ptr<TCFrameList> CopyFrameListWithIds(CZelDoc* doc, TCFrameList* list, TCClipData* clip, TCIdPairArray* ids,
                                                  TCIdPairArray* links)
{
    return CopyListWith(list, [&](TCFrame* f) { return CopyFrameObject(doc, f, clip, ids, links); });
}

std::unique_ptr<TCFrameList> CopyFrameListToClip(CZelDoc* doc, TCFrameList* list, TCClipData* clip)
{
    return CopyListWith(list, [&](TCFrame* f) { return CopyFrameToClip(doc, f, clip); });
}

// Needs no document and assigns no new id; a caller that puts the copy beside its source has to
// see to the id itself.
TCFrame* DuplicateFrame(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    TCFrame* copy = frame->CopyTo(nullptr);
    copy->m_tableCell = nullptr;
    CopyFrameAttachments(copy, frame);
    return copy;
}

TCFrame* DuplicateFrameForUndo(TCFrame* frame)
{
    if (!frame)
        return nullptr;
    TCFrame* copy = CopyFrameForUndo(frame, nullptr);
    copy->m_tableCell = nullptr;
    CopyFrameAttachments(copy, frame);
    return copy;
}

// Fills a bare frame copy with duplicates of what the source holds, chosen by frame type. The
// copy's id must be final, as the presentation settings take it. Tables stay without content if
// the table service is not set.
void CopyFrameAttachments(TCFrame* copy, const TCFrame* source)
{
    if (!copy || !source)
        return;
    auto* from = const_cast<TCFrame*>(source);
    copy->SetPresentation(CopyPresentationSettings(from->GetPresentation(), copy->m_id));
    copy->SetRecordInfo(CopyRecordInfo(from->GetRecordInfo()));
    copy->SetGrapAtt(CloneGrapAtt(from->GetGrapAtt()));
    if (from->m_type == TCFrame::kGroup) {
        copy->SetContent(CopyFrameList(from->GetGroupList()));
    } else if (from->IsTextBearing()) {
        copy->SetContent(CopyLineList(from->EnsureLineList()));
    } else if (from->m_type == TCFrame::kTable) {
        if (auto* table = dynamic_cast<CTable*>(from->PeekContent()); table && TableManagerServices().cloneTableContent)
            copy->SetContent(TableManagerServices().cloneTableContent(table));
    } else if (from->m_type == TCFrame::kHtmlPlaceholder || from->m_type == TCFrame::kOleItem) {
        if (TCFrameContent* content = from->PeekContent())
            copy->SetContent(CopyContentThroughRecord(*content, from->m_type));
    } else if (TCFrame::IsDrawingType(from->m_type)) {
        copy->SetContent(CloneDrawingContent(from->GetContent()));
    }
}

std::unique_ptr<TCFrameList> CopyFrameList(TCFrameList* list)
{
    return CopyListWith(list, [](TCFrame* f) { return DuplicateFrame(f); });
}

std::unique_ptr<TCFrameList> CopyFrameListForUndo(TCFrameList* list)
{
    return CopyListWith(list, [](TCFrame* f) { return DuplicateFrameForUndo(f); });
}

// Copies nodes unchanged, so object and field nodes in the copy still name the source's frames and
// fields. Use CopyLinesForClip where the copy needs its own.
std::unique_ptr<TCLineList> CopyLineList(const TCLineList* lines)
{
    if (!lines)
        return nullptr;
    auto copy = std::make_unique<TCLineList>();
    for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
        copy->AddTail(CopyLine(l));
    return copy;
}

// Copies lines and then rewrites the nodes that refer to something outside the text: anchored
// frames, fields, bookmarks and notes. What they refer to is copied into the clip, or for frames
// and fields into the document when there is no clip.
std::unique_ptr<TCLineList> CopyLinesForClip(CZelDoc* doc, const TCLineList* lines, TCClipData* clip, TCIdPairArray* ids)
{
    if (!lines)
        return nullptr;
    auto copy = std::make_unique<TCLineList>();
    // Field ids renumbered in this copy, by old id.
    std::vector<std::pair<uint32_t, uint32_t>> fieldIds;
    // Bookmarks begun but not yet ended; kept across lines, so a bookmark may span several.
    std::vector<uint32_t> bookmarkStarts;
    for (TCLine* source = lines->GetFirst(); source; source = lines->GetNext(source)) {
        TCLine* line = copy->AddTail(CopyLine(source));
        TCCharNodeArray* nodes = line->GetNodes();
        // Looks at the first kind 0 node of each line and no further; one with flag 8 marks the
        // whole clip, after which the test is skipped.
        if (clip && clip->m_mode != 2 && !clip->m_numberingChars && nodes)
            for (int i = 0; i < nodes->GetSize(); ++i)
                if ((*nodes)[i].kind == 0) {
                    if ((*nodes)[i].flags & 8)
                        clip->m_numberingChars = true;
                    break;
                }
        // A line with no position yet or with layout pending is copied as it stands, its
        // references untouched; so is every line when there is no document.
        if (!nodes || source->GetY() == -1 || source->IsRelayoutPending() || !doc)
            continue;
        for (int i = 0; i < nodes->GetSize(); ++i) {
            TCCharNode& n = (*nodes)[i];
            if (n.IsObject()) {
                if (clip && clip->m_noAnchoredFrames)
                    continue;
                TCFrame* f = doc->FindFrameById(int32_t(n.value), source);
                TCFrame* c = f ? CopyFrameObject(doc, f, clip, ids, nullptr) : nullptr;
                if (!c) {
                    // A space takes the place of an object that could not be copied, so the node
                    // count and the positions after it do not change.
                    n = MakeCharNode(32, n.attr, 0);
                    continue;
                }
                // The copy goes to the clip's anchored frames if the clip has that list, otherwise
                // next to its source in the same owner list.
                if (clip && clip->m_anchoredFrames) {
                    clip->m_anchoredFrames->AddFrame(c, TCFrame::kNoZOrder);
                } else if (TCFrameList* owner = f->GetOwnerList()) {
                    owner->AddFrame(c, TCFrame::kNoZOrder);
                }
                c->m_anchorLine = line;
                // This index stays right even if an unmatched bookmark end is removed later in the
                // line, since removals happen behind it.
                c->m_anchorIndex = uint16_t(i);
                n.value = uint32_t(c->m_id);
            } else if (n.kind == 4 && n.flags && !(n.flags & 0x20)) {
                TCFieldArray* fields = doc->GetFieldArray();
                if (!fields)
                    continue;
                // A field start clones the field and takes the clone's id. Old and new id are
                // remembered for the end node: field 5 added as 12 gives the pair 5 and 12, and
                // the end node holding 5 becomes 12.
                if (n.flags & 1) {
                    TCField* field = fields->FindById(n.value);
                    if (!field)
                        continue;
                    std::unique_ptr<TCField> clone = fields->CloneField(*field);
                    if (!clone)
                        continue;
                    if (clip && clip->m_fields) {
                        uint16_t id = clip->m_fields->AddField(clone);
                        if (id)
                            fieldIds.emplace_back(n.value, id), n.value = id;
                    } else if (!clip) {
                        // The source field remains in the same array, so the clone needs a
                        // different name before it is added.
                        fields->MakeUniqueName(*clone);
                        if (const uint16_t id = fields->AddField(clone)) {
                            fieldIds.emplace_back(n.value, id);
                            n.value = id;
                        }
                    }
                } else if (n.flags == 2) {
                    // An end whose start was not renumbered in these lines finds no pair and keeps
                    // its id.
                    for (const auto& [from, to] : fieldIds)
                        if (from == n.value) {
                            n.value = to;
                            break;
                        }
                }
            } else if (n.kind == 1 && n.flags && clip && clip->m_bookmarks && clip->m_mode != 2) {
                if (n.flags == 1) {
                    bookmarkStarts.push_back(n.value);
                } else if (n.flags == 2) {
                    auto started = std::find(bookmarkStarts.begin(), bookmarkStarts.end(), n.value);
                    if (started == bookmarkStarts.end()) {
                        // The bookmark began outside the copied lines, so its end mark is dropped.
                        // Stepping i back makes the loop visit the node that slid into this slot:
                        // removing at 3 sets i to 2, and the increment returns it to 3.
                        nodes->RemoveAt(i--);
                        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
                        continue;
                    }
                    bookmarkStarts.erase(started);
                    TCTypesetInfo* info = doc->GetTypesetInfo();
                    // The record is copied at the end mark, so a bookmark reaches the clip only
                    // when both of its marks were found.
                    if (TCBookmark* b = info ? info->GetBookmarks().FindById(uint16_t(n.value)) : nullptr) {
                        auto copied = std::make_unique<TCBookmark>();
                        copied->m_id = b->m_id;
                        copied->m_name = b->m_name;
                        clip->m_bookmarks->Append(std::move(copied));
                    }
                }
            } else if (n.kind == 2 && (n.flags == 1 || n.flags == 4) && clip && clip->m_mode != 3) {
                const bool footnote = n.flags == 1;
                int32_t& next = footnote ? clip->m_nextFootnote : clip->m_nextEndnote;
                // Read before the node is overwritten, because the note's text is still filed
                // under the old number.
                const int oldNumber = int(n.value & 0xFFFF);
                // Numbered from 1 in the clip, the counter naming the next number.
                const int32_t number = next++;
                // A footnote carries its number in both halves, so note 3 becomes 0x00030003; an
                // endnote holds the plain number.
                n.value = footnote ? (uint32_t(number) & 0xFFFF) | (uint32_t(number) << 16) : uint32_t(number);
                TCLineList* target = footnote ? clip->m_footnoteLines.get() : clip->m_endnoteLines.get();
                TCLine* text = FindNoteText(doc, footnote ? kNoteKindFootnote : kNoteKindEndnote, oldNumber);
                // A note may run over several lines: following lines are taken while they carry
                // the old number and stamped with the new one. Without a target list the reference
                // is renumbered but no text is copied.
                for (TCLine* t = text; t && target && t->GetNoteNumber() == oldNumber;
                     t = t->GetOwner() ? t->GetOwner()->GetNext(t) : nullptr) {
                    TCLine* noteCopy = target->AddTail(CopyLine(t));
                    noteCopy->SetNoteNumber(uint16_t(number));
                }
            }
        }
    }
    return copy;
}

// With a clip, doc is needed for new ids and for looking up what the text refers to. With a null
// clip the undo copies are used and doc may be null, as CopyPage relies on.
std::unique_ptr<TCPage> CopyPageForClip(CZelDoc* doc, TCPage* page, TCClipData* clip, int pageIndex)
{
    if (!page)
        return nullptr;
    auto copy = std::make_unique<TCPage>();
    copy->m_paper = page->m_paper;
    copy->m_layout = page->m_layout;
    copy->m_pageNumber = page->m_pageNumber;
    copy->m_masterPageNumber = page->m_masterPageNumber;
    copy->m_pageFlags = page->m_pageFlags;
    copy->m_hGuideCount = page->m_hGuideCount;
    copy->m_vGuideCount = page->m_vGuideCount;
    std::copy(std::begin(page->m_hGuides), std::end(page->m_hGuides), std::begin(copy->m_hGuides));
    std::copy(std::begin(page->m_vGuides), std::end(page->m_vGuides), std::begin(copy->m_vGuides));
    const TCPageFactories& make = PageFactories();
    if (page->m_header)
        copy->m_header = CopyModelAttachment(*page->m_header, make.headerFooter);
    if (page->m_footer)
        copy->m_footer = CopyModelAttachment(*page->m_footer, make.headerFooter);
    if (page->m_wrapArray)
        copy->m_wrapArray = CopyModelAttachment(*page->m_wrapArray, make.wrapArray);
    if (page->m_showSettings)
        copy->m_showSettings = CopyModelAttachment(*page->m_showSettings, make.showSettings);
    if (clip) {
        copy->AttachBodyFrames(CopyFrameListToClip(doc, &page->GetBodyFrames(), clip));
        copy->AttachLayoutFrames(CopyFrameListWithIds(doc, &page->GetLayoutFrames(), clip, nullptr, nullptr));
    } else {
        copy->AttachBodyFrames(CopyFrameListForUndo(&page->GetBodyFrames()));
        copy->AttachLayoutFrames(CopyFrameListForUndo(&page->GetLayoutFrames()));
    }
    // The frames were copied without a page, so both lists are pointed at the new one once they
    // are attached.
    copy->GetBodyFrames().SetPage(copy.get(), nullptr, 0);
    copy->GetLayoutFrames().SetPage(copy.get(), nullptr, 0);
    if (clip && clip->m_anchoredFrames)
        if (TCFrameList* anchored = page->GetAnchoredFrameList())
            for (TCFrame* f = anchored->GetFirst(); f; f = anchored->GetNext(f)) {
                // Picks up floating frames of this page that no text line anchors. A frame copied
                // earlier keeps its id outside mode 2, so finding that id in the clip prevents a
                // second copy.
                if (!f->IsFloating() || f->m_anchorLine || f->GetPage() != page
                    || clip->m_anchoredFrames->FindFrameById(f->m_id))
                    continue;
                if (TCFrame* c = CopyFrameToClip(doc, f, clip)) {
                    c->SetPage(copy.get(), 0);
                    // Set after SetPage, so the caller's page index is the value that stays.
                    c->m_page = pageIndex;
                    clip->m_anchoredFrames->AddFrame(c, TCFrame::kNoZOrder);
                }
            }
    return copy;
}

std::unique_ptr<TCPage> CopyPage(TCPage* page)
{
    return CopyPageForClip(nullptr, page, nullptr, 0);
}

std::unique_ptr<TCPageArray> CopyPageArray(TCPageArray* pages)
{
    if (!pages)
        return nullptr;
    auto copy = std::make_unique<TCPageArray>(pages->GetDocument());
    // A new array starts with an empty page of its own: the copy holds only the copied ones.
    copy->DeleteAllPages();
    for (int i = 0; i < pages->GetSize(); ++i)
        if (std::unique_ptr<TCPage> page = CopyPage(pages->GetAt(i))) {
            // Numbers follow the source index, so index 0 becomes page 1. Number and owner are set
            // before the move, which empties the local pointer.
            page->m_pageNumber = uint16_t(i + 1);
            page->SetOwner(copy.get());
            copy->InsertPage(copy->GetSize(), std::move(page));
        }
    return copy;
}
