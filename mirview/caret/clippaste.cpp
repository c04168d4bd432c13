// Pasting a clip: its private tables, frame, field and bookmark ids and pictures rewritten to the
// target document's, and the text paste at the caret that runs those steps in order.
#include "caret/clippaste.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/position.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "drawing/linker.h"
#include "shapes/template.h"
#include "editing/charnode.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/sequencefield.h"
#include "fields/tocfields.h"
#include "framework/records.h"
#include "model/captionset.h"
#include "layout/framecopies.h"
#include "model/fonttable.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "table/table.h"
#include "tableedit/tablemanager.h"
#include "undo/undomanager.h"
#include "undo/undotext.h"

namespace {

// Types whose text is a plain list of lines, which the callers hand to RemapLineAttributes. Groups
// and tables are absent on purpose: the callers test for them separately and descend through the
// members or the cells instead.
bool IsTextFrameType(int type)
{
    switch (type) {
    case 2:
    case 3:
    case 12:
    case 16:
    case 18:
    case 19:
    case 20: return true;
    default: return false;
    }
}

// The picture of a clip frame goes into the target's store (an identical one gains a reference).
void RestorePicture(TCFrame* frame, TCImgStack* from, TCImgStack* into)
{
    // A frame that is no picture leaves here untouched, so the callers pass in whatever frame they
    // have without testing its type first.
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    if (!picture || !into)
        return;
    // The clip's store comes first; without one the picture's current store serves as the source.
    // If that is already the target's store, no item is added and no cached image is dropped, so
    // the key and the reference count stay as they are.
    TCImgStack* source = from ? from : picture->GetImageStack();
    // Effect images cached in the clip's store mean nothing in the target's.
    if (source != into)
        picture->ReleaseCachedImages();
    if (source && source != into)
        if (TCImgItem* item = source->FindItem(picture->m_imageKey))
            if (const int32_t key = into->AddItem(*item, picture->IsEmbedded()))
                picture->m_imageKey = key;
    picture->SetImageStack(into);
}

// The line's last node is a paragraph end that is text.
bool EndsParagraph(const TCLine* line)
{
    const TCCharNode* n = line ? line->GetLastNode() : nullptr;
    return n && IsClipTextNode(n->kind, n->flags) && (n->value & 0xFFFF) == 10;
}

// The line's first node after its bullet prefix is text marked as showing a bullet.
bool BeginsWithBullet(const TCLine* line)
{
    const TCCharNode* n = line ? line->GetCharNode(uint16_t(CountBulletPrefixNodes(line))) : nullptr;
    return n && n->kind == 0 && (n->flags & 8);
}

// The line holds nothing but a paragraph end.
bool HoldsOnlyParagraphEnd(const TCLine* line) { return line && line->GetCharCount() == 1 && EndsParagraph(line); }

// Neighbours in the text, body and cell text going on in the next or previous frame of its chain.
TCLine* PrevInList(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }
TCLine* NextInList(TCLine* line) { return line && line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }

// Attribute index and style number are copied as they stand, with no mapping between tables. Both
// lines must therefore already speak of the target document's tables, which holds for pasted lines
// once RemapLineAttributes has run.
void TakeParagraphValues(TCLine* line, const TCLine* from)
{
    line->SetParaAttIndex(from->GetParaAttIndex());
    line->SetStyleNumber(from->GetStyleNumber());
    MarkLineRelayout(line);
}

// The line that stands after a text that ends its cell piece: the first line of the cell's next
// piece, when the text lies in a piece of a cell cut by a page end.
TCLine* NextPieceLine(CZelDoc* doc, TCLine* line)
{
    TCFrame* frame = line ? line->GetFrame() : nullptr;
    auto* cell = frame && frame->m_type == TCFrame::kCellText ? static_cast<TCTableCell*>(frame->m_tableCell) : nullptr;
    if (!cell || !cell->IsContinued())
        return nullptr;
    // Pieces without a frame or without lines are passed over, so the result is the first real
    // line further on in the same cell, or null when no later piece has one.
    for (TCTableCell* next = TCTableCell::GetNextPiece(doc, cell); next; next = TCTableCell::GetNextPiece(doc, next))
        if (TCLine* first = next->GetFrame() ? next->GetFrame()->GetFirstLine() : nullptr)
            return first;
    return nullptr;
}

// An attached connector, or a shape with connectors attached to it: what others link to.
bool HasFrameLinks(TCFrame* frame)
{
    if (frame->m_type == TCFrame::kConnector)
        if (auto* linker = dynamic_cast<TCLinker*>(frame->PeekContent()))
            return linker->IsAttached();
    if (frame->m_type == TCFrame::kTextBox)
        if (auto* shape = dynamic_cast<TCTemplate*>(frame->GetGrapAtt()))
            return shape->HasAttachments();
    return false;
}

} // namespace

// The target's id of a clip style, added with the styles it is based on when its name is new.
uint16_t MapClipStyle(const TCStyleAttArray& clipStyles, TCStyleAttArray& target, uint16_t id, int depth)
{
    // Styles are matched by name, not by id. If the clip's style 7 has the name of the target's
    // style 3, the result is 3 and the target's own definition wins; the clip's formatting for
    // that name is not brought over.
    const TCStyleAtt* style = clipStyles.FindById(id);
    // A chain of parents cannot be longer than the number of styles, so a greater depth means the
    // chain runs in a circle. Returning 0 ends the recursion and leaves that style without a
    // parent.
    if (!style || depth > clipStyles.GetSize())
        return 0;
    if (TCStyleAtt* same = target.FindByName(style->m_name)) {
        same->m_flags |= TCStyleAtt::kFlagUsed;
        return same->m_id;
    }
    TCStyleAtt copy;
    copy.CopyFrom(*style);
    // The parent is mapped, and if need be added, before the style itself, so the id stored here
    // is already one of the target's. A style naming itself as parent gets 0.
    copy.m_parent = style->m_parent && style->m_parent != id ? MapClipStyle(clipStyles, target, style->m_parent, depth + 1) : 0;
    copy.m_next = 0;
    copy.m_flags |= TCStyleAtt::kFlagUsed;
    return target.AddStyle(copy);
}

// Notes the paragraph, style and character attributes at the caret for paste option 2. It has to
// run before RemapLineAttributes, which gives these values to the pasted lines, and while the
// caret still stands in the untouched text.
bool TCClipData::TakeCaretAttributes(TCCaret& caret)
{
    if (!caret.m_line)
        return false;
    m_caretPara = caret.m_line->GetParaAttIndex();
    m_caretStyle = caret.m_line->GetStyleNumber();
    const TCCharNode* node = caret.m_line->GetCharNode(caret.m_index);
    // At the end of a line there is no node at the caret's index, so the one before it supplies
    // the character attribute. In an empty line there is neither, and index 0 is used.
    if (!node && caret.m_index > 0)
        node = caret.m_line->GetCharNode(uint16_t(caret.m_index - 1));
    m_caretTextAtt = node ? node->attr : 0;
    return true;
}

// Walks the lines from first to the end of their list and rewrites, node by node, what refers to
// the clip's tables. Old and new ids are collected in the clip's maps as the walk goes on;
// references that may point forward are resolved later by the Relink and Remap steps. Frames met
// on the way are entered recursively. It returns false only when a table it needs is missing,
// before any line has been changed.
bool TCClipData::RemapLineAttributes(CZelDoc& target, TCLine* first, bool insideParagraph, bool keepFrames)
{
    TCParaAttArray* paras = target.GetParaAttArray();
    TCTextAttArray* texts = target.GetTextAttArray();
    TCStyleAttArray* styles = target.GetStyleAttArray();
    TCFontArray* fonts = target.GetFontArray();
    TCBulletArray* bullets = target.GetBulletArray();
    if (!paras || !texts || !styles || !fonts || !bullets)
        return false;
    // A drag may do without the clip's own tables; for the other modes they are required, since
    // attributes and styles are looked up in them.
    if (m_mode != kDrag && (!m_paraAtts || !m_textAtts || !m_styles || !m_fonts))
        return false;
    // Within the same document the indexes in the clip already fit and are kept. A serial of 0 or
    // less identifies no document, so such a clip counts as foreign even if the target's serial is
    // equal.
    const bool foreign = m_sourceSerial != target.GetSerial() || m_sourceSerial <= 0;
    const bool destination = m_pasteOption == 2;
    TCFieldArray* targetFields = target.GetFieldArray();
    TCBkMkArray* targetMarks = target.GetTypesetInfo() ? &target.GetTypesetInfo()->GetBookmarks() : nullptr;
    // Pairs of old and new field ids for the fields begun in this call. Being local, they are not
    // seen by the recursive calls for text inside frames, while m_openFields is a member and
    // counts across those calls.
    std::vector<std::pair<uint32_t, uint32_t>> fieldsHere;
    std::vector<uint32_t> droppedBookmarks;
    // One-entry caches: runs of equal indexes map once.
    int lastText = -1;
    uint16_t lastTextResult = 0;
    bool a = insideParagraph;
    for (TCLine* line = first; line; line = line->GetOwner() ? line->GetOwner()->GetNext(line) : nullptr, a = false) {
        bool bulletless = false;
        // With paste option 2 the lines take the caret's paragraph and style, whatever the source.
        // Otherwise only a foreign clip needs mapping, and lines from the same document keep their
        // values.
        if (destination) {
            line->SetParaAttIndex(m_caretPara);
            line->SetStyleNumber(m_caretStyle);
        } else if (foreign) {
            const TCParaAtt& para = m_paraAtts->GetAt(line->GetParaAttIndex());
            line->SetParaAttIndex(paras->FindOrAdd(para));
            if (((para.data()[15] >> 3) & 3) == 1)
                m_attention = 1;
            line->SetStyleNumber(MapClipStyle(*m_styles, *styles, line->GetStyleNumber()));
        }
        if (foreign && line->GetBulletNumber()) {
            // Bullet numbers in lines count from 1 and 0 means none, while the arrays count from
            // 0. Number 3 reads the clip's entry 2; if the target finds or adds it at index 5, the
            // line gets 6.
            const int index = line->GetBulletNumber();
            TCBullet* bullet = m_bullets ? m_bullets->GetAt(index - 1) : nullptr;
            if (bullet) {
                line->SetBulletNumber(uint16_t(bullets->FindOrAdd(*bullet) + 1));
            } else {
                // Without the clip's bullet the line loses its number, and bulletless makes the
                // node loop below clear the bullet flag from its text as well, so that no node
                // claims a bullet the line no longer has.
                line->SetBulletNumber(0);
                bulletless = true;
            }
        }
        TCCharNodeArray* nodes = line->GetNodes();
        // In a drag the nodes are walked only for lines that are unplaced (y of -1), wait for
        // layout or may hold objects. Other dragged lines skip the walk and at most lose their
        // bullet flags in the branch at the end.
        const bool rewrite = m_mode != kDrag || line->GetY() == -1 || line->IsRelayoutPending() || line->MayHoldObjects();
        if (nodes && rewrite) {
            bool recorded = false;
            for (int i = 0; i < nodes->GetSize(); ++i) {
                TCCharNode& n = (*nodes)[i];
                // Character attribute.
                if (destination) {
                    // A node whose flags are exactly 8 keeps its own Hangul and Latin faces on top
                    // of the caret's attributes. Faces are indexes into a font table, so each is
                    // looked up in the clip's table and found or added in the target's. Other
                    // nodes take the caret's attribute whole.
                    if (n.flags == 8 && m_textAtts && m_fonts) {
                        TCTextAtt att = texts->GetAtOrDefault(m_caretTextAtt);
                        const TCTextAtt& own = m_textAtts->GetAtOrDefault(n.attr);
                        if (const TCFontEntry* f = m_fonts->GetAt(own.GetHangulFace()))
                            att.SetHangulFace(uint16_t(fonts->FindOrAddFont(*f)));
                        if (const TCFontEntry* f = m_fonts->GetAt(own.GetLatinFace()))
                            att.SetLatinFace(uint16_t(fonts->FindOrAddFont(*f)));
                        n.attr = texts->FindOrAdd(att);
                    } else {
                        n.attr = m_caretTextAtt;
                    }
                } else if (foreign && m_textAtts && m_fonts) {
                    // The comparison uses the clip's index, read before the node is overwritten.
                    // The starting value of -1 makes the first node go through the mapping.
                    if (n.attr != lastText) {
                        lastText = n.attr;
                        TCTextAtt att = m_textAtts->GetAtOrDefault(n.attr);
                        if (const TCFontEntry* f = m_fonts->GetAt(att.GetHangulFace()))
                            att.SetHangulFace(uint16_t(fonts->FindOrAddFont(*f)));
                        if (const TCFontEntry* f = m_fonts->GetAt(att.GetLatinFace()))
                            att.SetLatinFace(uint16_t(fonts->FindOrAddFont(*f)));
                        lastTextResult = texts->FindOrAdd(att);
                    }
                    n.attr = lastTextResult;
                }
                if (n.IsObject()) {
                    // The text of an index entry is remapped with this set: its object nodes stay
                    // exactly as they are and no frame is looked up.
                    if (keepFrames)
                        continue;
                    int32_t id = int32_t(n.value);
                    // The lookup needs the id the frame carries now. A frame already given a new
                    // id is found only under that one, so the node's old id is mapped first. When
                    // copying again the clip's frames keep their old ids, and mapping would miss
                    // them.
                    if (!m_copyAgain)
                        if (const int32_t mapped = MapId(m_frameIds, id))
                            id = mapped;
                    TCFrame* frame = m_anchoredFrames ? m_anchoredFrames->FindFrameById(id) : nullptr;
                    if (!frame) {
                        // Stepping the index back lets the loop's increment land on the node that
                        // moved into the freed place; without it that node would be skipped. The
                        // other removals in this loop work the same way.
                        nodes->RemoveAt(i--);
                        MarkLineRelayout(line);
                        continue;
                    }
                    TCFrame* placed = frame;
                    // A dragged frame keeps its id and its picture; only its anchor and page are
                    // set further down, and its content is walked.
                    if (m_mode != kDrag) {
                        int32_t fresh = MapId(m_frameIds, frame->m_id);
                        if (!fresh) {
                            fresh = target.NewFrameId();
                            m_frameIds.emplace_back(frame->m_id, fresh);
                        }
                        n.value = uint32_t(fresh);
                        const int32_t old = frame->m_id;
                        frame->m_id = fresh;
                        auto* picture = dynamic_cast<TCImgObj*>(frame);
                        TCImgStack* ownStore = picture ? picture->GetImageStack() : nullptr;
                        const int32_t ownKey = picture ? picture->m_imageKey : 0;
                        RestorePicture(frame, m_imageStore.get(), target.GetImgStack());
                        // The clip's frame lends itself for the copy and is then put back. For
                        // example, frame 12 becomes 40 for a moment, the copy made from it gets
                        // 41, the node is set to 41, and the frame returns to 12 with its own
                        // store and key, ready for another paste.
                        if (m_copyAgain) {
                            TCIdPairArray ids;
                            placed = CopyFrameObject(&target, frame, nullptr, &ids, nullptr);
                            if (placed) {
                                placed->m_id = target.NewFrameId();
                                n.value = uint32_t(placed->m_id);
                                target.GetAnchoredFrameList()->AddFrame(placed, frame->m_zOrder);
                            }
                            // The clip's frame stays the clip's, with its own picture: the
                            // reference the re-storing took goes, the copy holds its own.
                            frame->m_id = old;
                            if (picture) {
                                if (TCImgStack* into = target.GetImgStack(); into && into != ownStore)
                                    into->ReleaseImage(picture->m_imageKey, picture->IsEmbedded(), false);
                                picture->SetImageStack(ownStore);
                                picture->m_imageKey = ownKey;
                            }
                            if (!placed) {
                                n.value = uint32_t(old);
                                continue;
                            }
                        } else {
                            // The frame changes lists here: it leaves the clip's anchored frames
                            // and waits in m_pastedFrames until PasteClipAtCaret hands it to the
                            // document.
                            m_anchoredFrames->RemoveFrame(frame);
                            if (!m_pastedFrames)
                                m_pastedFrames = std::make_unique<TCFrameList>();
                            m_pastedFrames->AddFrame(frame, frame->m_zOrder);
                        }
                    }
                    placed->m_anchorLine = line;
                    // The index stays right for the rest of the walk, because nodes are removed
                    // only at the current position, and that lies behind the anchors already set.
                    placed->m_anchorIndex = uint16_t(i);
                    if (TCPage* page = first->GetPage())
                        placed->SetPage(page, 0);
                    // Text inside a frame is not main text, so the flag is cleared while the
                    // content is walked; that makes the note mark branch below apply there. It is
                    // put back afterwards, because the rest of this line still belongs to the
                    // outer text.
                    const int32_t mainText = m_mainText;
                    m_mainText = 0;
                    if (placed->m_type == TCFrame::kGroup) {
                        if (auto* members = dynamic_cast<TCFrameList*>(placed->GetContent()))
                            RemapFrames(target, *members);
                    } else if (IsTextFrameType(placed->m_type)) {
                        RemapLineAttributes(target, placed->GetFirstLine(), false, false);
                    } else if (placed->m_type == TCFrame::kTable) {
                        RemapTableFrames(target, *placed);
                    }
                    m_mainText = mainText;
                    // Each line's node array is noted once, however many frames it holds, so that
                    // RemapAnchorNodes can visit the object nodes again without walking the whole
                    // text.
                    if (!recorded) {
                        m_anchorNodeArrays.push_back(nodes);
                        recorded = true;
                    }
                } else if (n.kind == 1) {
                    MarkLineRelayout(line);
                    TCBookmark* mark = m_bookmarks ? m_bookmarks->FindById(uint16_t(n.value)) : nullptr;
                    if (!mark || !targetMarks) {
                        nodes->RemoveAt(i--);
                        continue;
                    }
                    if (n.flags & 1) {
                        // The target's bookmark of that name stays. The clip's start mark is
                        // removed, and its id is remembered so that the end mark carrying the same
                        // id is removed too and cannot close the target's bookmark.
                        if (targetMarks->FindByName(mark->m_name)) {
                            droppedBookmarks.push_back(n.value);
                            nodes->RemoveAt(i--);
                            continue;
                        }
                        TCBookmark* made = targetMarks->AddBookmark(mark->m_name);
                        if (!made) {
                            droppedBookmarks.push_back(n.value);
                            nodes->RemoveAt(i--);
                            continue;
                        }
                        m_bookmarkIds.emplace_back(int32_t(n.value), made->m_id);
                        n.value = made->m_id;
                    } else {
                        auto dropped = std::find(droppedBookmarks.begin(), droppedBookmarks.end(), n.value);
                        if (dropped != droppedBookmarks.end()) {
                            // One remembered start answers for one end mark, so the entry is used
                            // up here.
                            droppedBookmarks.erase(dropped);
                            nodes->RemoveAt(i--);
                            continue;
                        }
                        // An end mark whose name the target lacks has nothing to close: it goes.
                        TCBookmark* same = targetMarks->FindByName(mark->m_name);
                        if (!same) {
                            nodes->RemoveAt(i--);
                            continue;
                        }
                        n.value = same->m_id;
                    }
                } else if (n.kind == 4 && (n.flags & 1) && !(n.flags & 0x20)) {
                    // The start of a field: the clip's field is cloned, so the clip keeps its own,
                    // and the clone gets an id above the target's highest and a name unique there.
                    // If there is no field to clone, the new id is 0, which RelinkFieldReferences
                    // passes over.
                    ++m_openFields;
                    TCField* field = m_fields ? m_fields->FindById(n.value) : nullptr;
                    std::unique_ptr<TCField> clone = field && targetFields ? m_fields->CloneField(*field) : nullptr;
                    uint16_t id = 0;
                    if (clone) {
                        clone->SetId(uint32_t(targetFields->GetMaxId() + 1));
                        targetFields->MakeUniqueName(*clone);
                        AdoptFieldSpecifics(target, *clone, foreign);
                        id = targetFields->AddField(clone);
                    }
                    fieldsHere.emplace_back(n.value, id);
                    m_fieldIds.emplace_back(int32_t(n.value), id);
                    n.value = id;
                } else if (n.kind == 4 && !(n.flags & 0x20) && n.flags) {
                    // The remaining marks of a field take the new id of the start met before them.
                    // The search runs backwards, so if two starts had the same old id, the later
                    // one counts.
                    if (m_openFields > 0) {
                        for (auto it = fieldsHere.rbegin(); it != fieldsHere.rend(); ++it)
                            if (it->first == n.value) {
                                n.value = it->second;
                                break;
                            }
                        if (n.flags & 2)
                            --m_openFields;
                    } else if (n.flags & 2) {
                        nodes->RemoveAt(i--);
                        continue;
                    } else {
                        n.kind = 0;
                        n.flags = 0;
                    }
                } else if (n.kind == 2 && !m_mainText && !m_noteMarks) {
                    if (n.flags == 1) {
                        n.flags = 2;
                        n.value &= 0xFFFF;
                    } else if (n.flags == 4) {
                        n.flags = 8;
                    }
                } else if (n.kind == 0 && (a || bulletless)) {
                    // In the first line of a paste that lands inside a paragraph, and in lines
                    // whose bullet was not found, text must not be marked as showing a bullet.
                    n.flags = uint8_t(n.flags & ~8);
                }
            }
        } else if (nodes && a) {
            for (int i = 0; i < nodes->GetSize(); ++i)
                if ((*nodes)[i].kind == 0)
                    (*nodes)[i].flags = uint8_t((*nodes)[i].flags & ~8);
        }
        if (m_sourceOption6 || m_sourceOption0)
            MarkLineRelayout(line);
    }
    return true;
}

// Gives every frame of the list a new id without asking whether it has one, so a list must pass
// through here only once. The pair of ids is recorded before the content is entered, and groups
// are followed down through their members.
bool TCClipData::RemapFrames(CZelDoc& target, TCFrameList& list)
{
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        if (m_mode != kDrag)
            RestorePicture(f, m_imageStore.get(), target.GetImgStack());
        const int32_t fresh = target.NewFrameId();
        m_frameIds.emplace_back(f->m_id, fresh);
        // Only frames with connections are entered in the link map here; RelinkFrameLinks later
        // looks up both the connectors and the frames they are attached to in it.
        if (HasFrameLinks(f))
            m_linkIds.emplace_back(f->m_id, fresh);
        f->m_id = fresh;
        // The caller's main-text flag holds: a page's body frames carry main text.
        if (f->m_type == TCFrame::kGroup) {
            if (auto* members = dynamic_cast<TCFrameList*>(f->GetContent()))
                RemapFrames(target, *members);
        } else if (IsTextFrameType(f->m_type)) {
            RemapLineAttributes(target, f->GetFirstLine(), false, false);
        } else if (f->m_type == TCFrame::kTable) {
            RemapTableFrames(target, *f);
        }
    }
    return true;
}

bool TCClipData::RemapTableFrames(CZelDoc& target, TCFrame& tableFrame)
{
    auto* table = dynamic_cast<CTable*>(tableFrame.GetContent());
    if (!table)
        return false;
    if (TCTableManager* manager = target.GetTableManager()) {
        // Table frames that share a table id go on sharing one. The first of them with id 4 draws
        // a new number, say 9, and records the pair; the next frame with id 4 finds 9 in the map
        // and takes it.
        int32_t id = MapId(m_tableIds, table->m_tableId);
        if (!id) {
            id = manager->NextTableId();
            m_tableIds.emplace_back(table->m_tableId, id);
        }
        table->m_tableId = id;
    }
    for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row))
        for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next) {
            TCFrame* f = cell->GetFrame();
            if (!f)
                continue;
            RestorePicture(f, m_imageStore.get(), target.GetImgStack());
            const int32_t fresh = target.NewFrameId();
            m_frameIds.emplace_back(f->m_id, fresh);
            // The pieces of a cell cut by a page end share the first piece's id: the first piece
            // names the new one, the later pieces (pasted after it) take it up.
            switch (cell->GetPieceState()) {
            case TCTableCell::kFirstPiece:
                // If the first piece's frame 20 becomes 51, the pair 20 to 51 is recorded, and a
                // later piece whose owner id is 20 changes it to 51. The frame's own id is
                // replaced only after this switch, since the old one is still read here.
                m_cellPieceIds.emplace_back(f->m_id, fresh);
                f->m_ownerFrameId = fresh;
                break;
            case TCTableCell::kMiddlePiece:
            case TCTableCell::kLastPiece:
                if (const int32_t shared = MapId(m_cellPieceIds, f->m_ownerFrameId))
                    f->m_ownerFrameId = shared;
                break;
            default: break;
            }
            f->m_id = fresh;
            RemapLineAttributes(target, f->GetFirstLine(), false, false);
        }
    return true;
}

// Adjusts what a cloned field holds beyond its id and name, before it joins the target's array:
// the formatted text of an index entry, and the caption setting of a sequence field. Other kinds
// of field pass unchanged.
void TCClipData::AdoptFieldSpecifics(CZelDoc& target, TCField& clone, bool foreign)
{
    if (auto* item = dynamic_cast<TCField_IndexItem*>(&clone)) {
        // The entry's own formatted text refers to the clip's tables like any pasted line.
        TCIndex* entry = item->GetEntry();
        // Within the same document the entry's attributes already fit. The depth limit is needed
        // because an entry's text may hold index entry fields of its own, each of which leads back
        // here through RemapLineAttributes.
        if (!foreign || !entry || !entry->GetNodes() || m_fieldDepth > kMaxFieldDepth)
            return;
        // RemapLineAttributes works on lines, so the entry's nodes are copied into a temporary
        // line that stands in no list, which makes the walk end after it. The rewritten array is
        // then taken out of the line and given to the entry.
        TCLine holder;
        auto nodes = std::make_unique<TCCharNodeArray>(10);
        for (int i = 0; i < entry->GetNodes()->GetSize(); ++i)
            nodes->Add((*entry->GetNodes())[i]);
        holder.SetNodes(std::move(nodes));
        ++m_fieldDepth;
        RemapLineAttributes(target, &holder, true, true);
        --m_fieldDepth;
        entry->SetNodes(holder.TakeNodes());
    } else if (auto* sequence = dynamic_cast<TCField_Sequence*>(&clone)) {
        // Its caption setting is the target's setting of the same label.
        TCTypesetInfo* typeset = target.GetTypesetInfo();
        // The setting's id is written as four bytes at offset 4, so the parameter block must be at
        // least 8 bytes long.
        if (!typeset || clone.GetParamLength() < 8 || !clone.ParamData())
            return;
        // The name is the label, "_" and a number; the field's own reading of it is used, since a
        // label may itself hold a "_".
        const QString label = sequence->GetLabel().isEmpty() ? clone.GetName() : sequence->GetLabel();
        if (TCCapEnv* setting = typeset->GetCaptions().FindOrAdd(label, true))
            fw::PutU32(clone.ParamData() + 4, setting->m_id);
    }
}

// Points pasted references at the pasted copies of their targets. It has to wait until all the
// clip's text is remapped, since a reference may stand before the field or bookmark it names. A
// target without a mapping did not come along, and the reference keeps the id it had.
void TCClipData::RelinkFieldReferences(TCFieldArray& targetFields)
{
    for (const auto& [old, fresh] : m_fieldIds) {
        TCField* field = fresh > 0 ? targetFields.FindById(uint32_t(fresh)) : nullptr;
        if (!field || !field->IsReference())
            continue;
        if (auto* ref = dynamic_cast<TCField_Ref*>(field)) {
            if (ref->GetParamLength() < TCField_Ref::kParamSize)
                continue;
            // Field ids and bookmark ids are separate number ranges, so the kind of source decides
            // which map is asked. References of other kinds are left alone.
            const int32_t source = ref->GetSource();
            const TCClipIdMap* map = source == TCField_Ref::kSourceField      ? &m_fieldIds
                                     : source == TCField_Ref::kSourceBookmark ? &m_bookmarkIds
                                                                              : nullptr;
            if (map)
                if (const int32_t mapped = MapId(*map, ref->GetTargetId()))
                    ref->SetTargetId(mapped);
        } else if (dynamic_cast<TCField_PageRef*>(field) && field->GetParamLength() >= 12 && field->ParamData()) {
            // The older page reference names a bookmark (kind 0) or an index entry field (kind 1).
            uint8_t* block = field->ParamData();
            // The kind lies at offset 0 and the target id at offset 8, hence the minimum of 12
            // bytes above. For a bookmark only the low 16 bits of the target are looked up. Other
            // kinds yield 0, and the block is not written.
            const uint32_t kind = fw::GetU32(block);
            const int32_t target = int32_t(fw::GetU32(block + 8));
            const int32_t mapped = kind == 0 ? MapId(m_bookmarkIds, target & 0xFFFF) : kind == 1 ? MapId(m_fieldIds, target) : 0;
            if (mapped)
                fw::PutU32(block + 8, uint32_t(mapped));
        }
    }
}

void TCClipData::RemapAttachedFrames(TCFrameList* first, TCFrameList* second)
{
    // Both lists must have their new ids before this runs, because an owner may stand later in the
    // list or in the other one. An owner that is not in the map stays as it is.
    for (TCFrameList* list : {first, second})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (f->m_ownerFrameId)
                if (const int32_t mapped = MapId(m_frameIds, f->m_ownerFrameId))
                    f->m_ownerFrameId = mapped;
}

bool TCClipData::RelinkFrameLinks(TCFrameList* first, TCFrameList* second)
{
    bool changed = false;
    // The lambda receives itself as an argument so that it can descend into groups. Nesting is
    // followed for 32 levels, which also ends the recursion if a group should contain itself.
    const auto relink = [&](TCFrameList* list, const auto& self, int depth) -> void {
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f && depth < 32; f = list->GetNext(f)) {
            if (f->m_type == TCFrame::kGroup)
                self(dynamic_cast<TCFrameList*>(f->GetContent()), self, depth + 1);
            if (auto* shape = f->m_type == TCFrame::kTextBox ? dynamic_cast<TCTemplate*>(f->GetGrapAtt()) : nullptr;
                shape && shape->HasAttachments()) {
                // The shape keeps only the connectors that came along, under their new ids, in
                // the order they were mapped.
                std::vector<TCShapeAttachment> had, kept;
                shape->GetAttachments(had);
                // Going through the map rather than the shape's list gives the order and drops
                // what did not come along. With attachments to connectors 5 and 8 and only 8
                // mapped to 30, the result is one attachment to 30 on its old side. The lookup
                // goes by old ids, so a second run over the same frames would not find the
                // rewritten ones.
                for (const auto& pair : m_linkIds) {
                    auto it = std::find_if(had.begin(), had.end(), [&](const TCShapeAttachment& a) { return a.connectorId == pair.first; });
                    if (it == had.end())
                        continue;
                    kept.push_back({pair.second, it->side});
                    had.erase(it);
                }
                shape->SetAttachments(kept);
                changed = true;
            }
            auto* linker = f->m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(f->PeekContent()) : nullptr;
            if (!linker)
                continue;
            // An end attached to a frame that did not come along is let go.
            for (int32_t* id : {&linker->m_startFrameId, &linker->m_endFrameId})
                if (*id) {
                    // MapId gives 0 for an id it does not know, and 0 is also the value of an end
                    // attached to nothing, so the one assignment covers both the relinked and the
                    // released end.
                    const int32_t mapped = MapId(m_linkIds, *id);
                    *id = mapped;
                    changed = true;
                }
        }
    };
    relink(first, relink, 0);
    relink(second, relink, 0);
    return changed;
}

void TCClipData::RemapAnchorNodes()
{
    // Marks whose frame id is still a clip-side id (frames pasted again) take the new one.
    for (TCCharNodeArray* nodes : m_anchorNodeArrays)
        for (int i = 0; i < nodes->GetSize(); ++i) {
            TCCharNode& n = (*nodes)[i];
            if (!n.IsObject())
                continue;
            // A node that already holds a new id must not be mapped again, because that number can
            // also be another frame's old id. With the pairs 5 to 9 and 9 to 14, a node set to 9
            // would otherwise wrongly become 14.
            const bool isNew = std::any_of(m_frameIds.begin(), m_frameIds.end(), [&](const auto& p) { return p.second == int32_t(n.value); });
            if (!isNew)
                if (const int32_t mapped = MapId(m_frameIds, int32_t(n.value)))
                    n.value = uint32_t(mapped);
        }
    // The list holds bare pointers to arrays owned by the lines, so it is emptied before the lines
    // are spliced into the document.
    m_anchorNodeArrays.clear();
}

// Settles which paragraph values hold where the pasted lines meet the text around them. The lines
// must already stand in the document, since their neighbours are read from the list. It returns 0
// for other kinds of clip or missing lines and 1 otherwise. The out value is set only where the
// last pasted paragraph keeps its own values, and then receives the attribute index of the line
// after.
int TCClipData::UnifySeamParagraphs(TCLine* first, TCLine* last, uint16_t* out)
{
    if ((m_clipKind != kText && m_clipKind != kColumnText && m_clipKind != kPages) || !first || !last)
        return 0;
    TCLine* before = PrevInList(first);
    TCLine* after = NextInList(last);
    // The last pasted paragraph runs on into the line after: it takes that paragraph's values.
    const auto joinLast = [&] {
        if (!after)
            return;
        last->SetFlagByte(0, uint8_t(last->GetFlagByte(0) & ~kLineParaLast));
        // Goes back from the last pasted line to the first line of its paragraph: it stops at a
        // line that ends an earlier paragraph, and never goes beyond the first pasted line.
        for (TCLine* l = last; l; l = l == first ? nullptr : PrevInList(l)) {
            if (l != last && (l->IsParagraphLast() || EndsParagraph(l)))
                break;
            TakeParagraphValues(l, after);
        }
    };
    if (!before) {
        if (EndsParagraph(last) || BeginsWithBullet(last)) {
            if (out && after)
                *out = after->GetParaAttIndex();
        } else {
            joinLast();
        }
        return 1;
    }
    TCLine* seam = nullptr;
    // The seam is the first pasted line that ends a paragraph or opens with a bullet. Without one,
    // the whole paste is part of a single paragraph.
    for (TCLine* l = first; l; l = l == last ? nullptr : NextInList(l))
        if (EndsParagraph(l) || BeginsWithBullet(l)) {
            seam = l;
            break;
        }
    if (!seam) {
        // The paste joins one paragraph: it takes that paragraph's values and outline level.
        TCLine* from = after ? after : NextPieceLine(first->GetDocument(), last);
        if (!from)
            return 1;
        for (TCLine* l = first; l; l = l == last ? nullptr : NextInList(l)) {
            TakeParagraphValues(l, from);
            // The upper four bits come from the neighbouring line and the lower four stay the
            // line's own: 0x23 beside a line with 0x51 becomes 0x53.
            l->SetFlagByte(2, uint8_t((l->GetFlagByte(2) & 0x0F) | (from->GetFlagByte(2) & 0xF0)));
        }
        return 1;
    }
    if (EndsParagraph(before)) {
        // The text before already ends its paragraph, so the first pasted paragraph keeps its own
        // values. If the paste ends its last paragraph too, or consists of that one, neither side
        // needs a change.
        if (seam == last || EndsParagraph(last))
            return 1;
        if (BeginsWithBullet(last) && HoldsOnlyParagraphEnd(after)) {
            // A bulleted last paragraph stays one: its values hold over the empty paragraph end.
            if (out)
                *out = after->GetParaAttIndex();
            return 1;
        }
        joinLast();
        return 1;
    }
    // The paste starts inside a paragraph: that paragraph takes the first pasted one's values.
    for (TCLine* l = before; l; l = l->IsParagraphFirst() ? nullptr : PrevInList(l))
        TakeParagraphValues(l, seam);
    // If the seam is the last line, its values have just been given to the paragraph in front, and
    // joining it to the line after would pull the two apart again.
    if (seam != last && !EndsParagraph(last))
        joinLast();
    return 1;
}

// Pastes a text clip at the caret and returns 1, or 0 when nothing can be pasted. The clip is used
// up: its ids are rewritten, and its frames and lines pass to the document. The order matters: ids
// are mapped while the lines are still the clip's own, then come the splice, the seams, the
// layout, the note texts, the field references and last the undo record, which needs the final end
// position.
int PasteClipAtCaret(TCCaret& caret, TCClipData& clip, int pasteOption)
{
    CZelDoc* doc = caret.GetDocument();
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    if (!doc || !op || (clip.m_clipKind != TCClipData::kText && clip.m_clipKind != TCClipData::kColumnText) || !clip.m_text ||
        !clip.m_text->GetFirst())
        return 0;
    // A selected block is deleted first, and the caret must then be in plain text mode. The line
    // and index are read only after that, since the deletion can move the caret.
    if (caret.m_mode == TCCaret::kBlock && !caret.DeleteSelectionContent(1, 1))
        return 0;
    if (caret.m_mode != TCCaret::kText || !caret.m_line)
        return 0;
    TCLine* line = caret.m_line;
    const int index = caret.m_index;
    TCPositionKey before;
    // The start is kept as a position key and not as a line pointer, because the splice and the
    // layout may move the text to other lines. It is resolved again after the layout and also
    // begins the undo range.
    const bool beforeOk = before.Set(doc, line->GetFrame(), line, index);
    // Note areas and pages the layout makes for the paste go with its undo, their ids too.
    const int32_t idsBefore = doc->m_nextFrameId;
    if (clip.m_anchoredFrames && !clip.m_pastedFrames)
        clip.m_pastedFrames = std::make_unique<TCFrameList>();
    if (pasteOption == 2)
        clip.TakeCaretAttributes(caret);
    TCFrame* frame = line->GetFrame();
    const bool holdsNotes = frame && frame->m_type == TCFrame::kBodyText;
    clip.m_pasteOption = pasteOption;
    clip.m_mainText = holdsNotes ? 1 : 0;
    clip.m_mode = TCClipData::kClipboard;
    clip.m_noteMarks = 0;
    // A paste at the start of a wrapped line still lands inside its paragraph.
    const bool inside = index > 0 || !line->IsParagraphFirst();
    if (!clip.RemapLineAttributes(*doc, clip.m_text->GetFirst(), inside, false))
        return 0;
    if (holdsNotes) {
        // Note texts are not main text, so the flag goes off for them. They are remapped with the
        // same clip, so their fields, bookmarks and frames join the same id maps as the main text.
        clip.m_mainText = 0;
        if (clip.m_footnoteLines)
            clip.RemapLineAttributes(*doc, clip.m_footnoteLines->GetFirst(), false, false);
        if (clip.m_endnoteLines)
            clip.RemapLineAttributes(*doc, clip.m_endnoteLines->GetFirst(), false, false);
    }
    // Here all mapped frames join the link map, including the anchored ones that
    // RemapLineAttributes entered only in m_frameIds. Without them RelinkFrameLinks would release
    // ends attached to such frames.
    clip.m_linkIds.insert(clip.m_linkIds.end(), clip.m_frameIds.begin(), clip.m_frameIds.end());
    clip.RelinkFrameLinks(clip.m_pastedFrames.get(), nullptr);
    if (clip.m_pastedFrames) {
        // Each frame leaves the clip's list before it joins the document's, so it never belongs to
        // both, and the loop ends when the clip's list is empty.
        while (TCFrame* f = clip.m_pastedFrames->GetFirst()) {
            clip.m_pastedFrames->RemoveFrame(f);
            doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        }
    }
    // Before the splice: a line that merges into the caret's line leaves its node array behind.
    clip.RemapAnchorNodes();
    TCLine* firstNew = clip.m_text->GetFirst();
    TCLine* lastNew = clip.m_text->GetLast();
    // One line without a paragraph end (nor a field mark last) merges into the caret's line;
    // otherwise the lines go in whole, keeping their own paragraph values until the seams join.
    const TCCharNode* lastNode = firstNew->GetLastNode();
    // A single line holding a few words merges into the caret's line. The same words followed by a
    // paragraph end, or two lines, go in whole. This is worked out before the splice, while
    // firstNew can still be read as the clip's line.
    const bool merges = firstNew == lastNew && !EndsParagraph(firstNew) && !(lastNode && lastNode->kind == 4 && lastNode->flags);
    // The undo record below stands for the whole paste: the splice itself records nothing.
    if (!op->InsertLines(clip.m_text.get(), 0, 1, 0, 0, 1))
        return 0;
    TCLine* endLine = caret.m_line;
    int endIndex = caret.m_index;
    if (!merges && pasteOption != 2)
        clip.UnifySeamParagraphs(firstNew, lastNew, nullptr);
    // Laid out from the first line of the paste (lines that went in front of the caret's line).
    TCLine* from = index == 0 && !merges && firstNew->GetOwner() == line->GetOwner() ? firstNew : line;
    // Marks the lines from the start of the layout up to the caret's line after the splice; the
    // loop also stops if the text ends first.
    for (TCLine* l = from; l; l = caretedit::NextLine(l)) {
        MarkLineRelayout(l);
        if (l == endLine)
            break;
    }
    ComposeFromLine(doc, from, endLine, 1, 0, nullptr, 0);
    caret.ShowCaret();
    // The layout may have broken the lines anew, so the end of the paste is read from the caret
    // again. The undo range below uses these values.
    endLine = caret.m_line;
    endIndex = caret.m_index;
    TCLine* startLine = nullptr;
    int startIndex = 0;
    if (!beforeOk || !before.Resolve(doc, startLine, startIndex, true) || !startLine) {
        startLine = endLine;
        startIndex = 0;
    }
    if (holdsNotes) {
        if (clip.m_footnoteLines && clip.m_footnoteLines->GetFirst())
            InsertPastedFootnoteTexts(doc, startLine, startIndex, clip.m_footnoteLines.get());
        if (clip.m_endnoteLines && clip.m_endnoteLines->GetFirst())
            InsertPastedEndnoteTexts(doc, startLine, startIndex, clip.m_endnoteLines.get());
        // The inserted texts bring the numbering they had in the clip, so all notes are renumbered
        // across the document before their boxes are laid out.
        RenumberAllFootnotes(doc);
        RenumberAllEndnotes(doc);
        LayOutRenumberedBoxes(doc);
    }
    if (TCFieldArray* fields = doc->GetFieldArray())
        clip.RelinkFieldReferences(*fields);
    if (TCUndoManager* undo = doc->m_undoManager) {
        TCPositionKey after;
        auto record = std::make_unique<TCUndoTextRangeRecord>();
        // Without both ends of the range, no record can describe the paste. The whole undo list is
        // then cleared, since its older records would be applied to text that has changed beneath
        // them.
        if (beforeOk && after.Set(doc, endLine->GetFrame(), endLine, endIndex)) {
            record->m_startKey = before;
            record->m_endKey = after;
            std::unique_ptr<TCUndoRecord> base = std::move(record);
            if (!undo->PushAction(undo::kInsertTextRange, base))
                undo->Clear();
            else if (TCUndoNode* top = undo->GetUndoTop(); top && top->m_continuation == 0)
                top->m_frameIds = std::min(top->m_frameIds, idsBefore);
        } else {
            undo->Clear();
        }
    }
    doc->SetModifiedMark(true);
    doc->UpdateAllViews(nullptr);
    return 1;
}

int PasteClipboard(TCCaret& caret, int pasteOption, QString* error)
{
    CZelDoc* doc = caret.GetDocument();
    if (!doc)
        return 0;
    // The paste uses up the clip it is given, so the program's own clipboard clip is copied first
    // and stays whole for the next paste. A clip read from the clipboard is built for this one
    // call and can be used directly.
    if (TCClipData* own = CurrentClipboardClipData()) {
        TCClipData copy;
        copy.CopyFrom(*own);
        return PasteClipAtCaret(caret, copy, pasteOption);
    }
    std::unique_ptr<TCClipData> read = ReadClipboardClip(doc, error);
    return read ? PasteClipAtCaret(caret, *read, pasteOption) : 0;
}
