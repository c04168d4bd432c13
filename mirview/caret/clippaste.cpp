// Pasting a clip: its private tables, frame, field and bookmark ids and pictures rewritten to the
// target document's, and the text paste at the caret that runs those steps in order.
#include "caret/clippaste.h"

#include <algorithm>

#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/position.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "drawing/linker.h"
#include "editing/charnode.h"
#include "editing/notetexts.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "layout/framecopies.h"
#include "model/fonttable.h"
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
    auto* picture = dynamic_cast<TCImgObj*>(frame);
    if (!picture || !into)
        return;
    TCImgStack* source = from ? from : picture->GetImageStack();
    if (source && source != into)
        if (TCImgItem* item = source->FindItem(picture->m_imageKey))
            if (const int32_t key = into->AddItem(*item, picture->IsEmbedded()))
                picture->m_imageKey = key;
    picture->SetImageStack(into);
}

} // namespace

// The target's id of a clip style, added with the styles it is based on when its name is new.
uint16_t MapClipStyle(const TCStyleAttArray& clipStyles, TCStyleAttArray& target, uint16_t id, int depth)
{
    const TCStyleAtt* style = clipStyles.FindById(id);
    if (!style || depth > clipStyles.GetSize())
        return 0;
    if (TCStyleAtt* same = target.FindByName(style->m_name)) {
        same->m_flags |= TCStyleAtt::kFlagUsed;
        return same->m_id;
    }
    TCStyleAtt copy;
    copy.CopyFrom(*style);
    copy.m_parent = style->m_parent && style->m_parent != id ? MapClipStyle(clipStyles, target, style->m_parent, depth + 1) : 0;
    copy.m_next = 0;
    copy.m_flags |= TCStyleAtt::kFlagUsed;
    return target.AddStyle(copy);
}

bool TCClipData::TakeCaretAttributes(TCCaret& caret)
{
    if (!caret.m_line)
        return false;
    m_caretPara = caret.m_line->GetParaAttIndex();
    m_caretStyle = caret.m_line->GetStyleNumber();
    const TCCharNode* node = caret.m_line->GetCharNode(caret.m_index);
    if (!node && caret.m_index > 0)
        node = caret.m_line->GetCharNode(uint16_t(caret.m_index - 1));
    m_caretTextAtt = node ? node->attr : 0;
    return true;
}

bool TCClipData::RemapLineAttributes(CZelDoc& target, TCLine* first, bool insideParagraph, bool keepFrames)
{
    TCParaAttArray* paras = target.GetParaAttArray();
    TCTextAttArray* texts = target.GetTextAttArray();
    TCStyleAttArray* styles = target.GetStyleAttArray();
    TCFontArray* fonts = target.GetFontArray();
    TCBulletArray* bullets = target.GetBulletArray();
    if (!paras || !texts || !styles || !fonts || !bullets)
        return false;
    if (m_mode != kDrag && (!m_paraAtts || !m_textAtts || !m_styles || !m_fonts))
        return false;
    const bool foreign = m_sourceSerial != target.GetSerial() || m_sourceSerial <= 0;
    const bool destination = m_pasteOption == 2;
    TCFieldArray* targetFields = target.GetFieldArray();
    TCBkMkArray* targetMarks = target.GetTypesetInfo() ? &target.GetTypesetInfo()->GetBookmarks() : nullptr;
    std::vector<std::pair<uint32_t, uint32_t>> fieldsHere;
    std::vector<uint32_t> droppedBookmarks;
    // One-entry caches: runs of equal indexes map once.
    int lastText = -1;
    uint16_t lastTextResult = 0;
    bool a = insideParagraph;
    for (TCLine* line = first; line; line = line->GetOwner() ? line->GetOwner()->GetNext(line) : nullptr, a = false) {
        bool bulletless = false;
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
            const int index = line->GetBulletNumber();
            TCBullet* bullet = m_bullets ? m_bullets->GetAt(index - 1) : nullptr;
            if (bullet) {
                line->SetBulletNumber(uint16_t(bullets->FindOrAdd(*bullet) + 1));
            } else {
                line->SetBulletNumber(0);
                bulletless = true;
            }
        }
        TCCharNodeArray* nodes = line->GetNodes();
        const bool rewrite = m_mode != kDrag || line->GetY() == -1 || line->IsRelayoutPending() || line->MayHoldObjects();
        if (nodes && rewrite) {
            bool recorded = false;
            for (int i = 0; i < nodes->GetSize(); ++i) {
                TCCharNode& n = (*nodes)[i];
                // Character attribute.
                if (destination) {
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
                    if (keepFrames)
                        continue;
                    int32_t id = int32_t(n.value);
                    if (!m_copyAgain)
                        if (const int32_t mapped = MapId(m_frameIds, id))
                            id = mapped;
                    TCFrame* frame = m_anchoredFrames ? m_anchoredFrames->FindFrameById(id) : nullptr;
                    if (!frame) {
                        nodes->RemoveAt(i--);
                        MarkLineRelayout(line);
                        continue;
                    }
                    TCFrame* placed = frame;
                    if (m_mode != kDrag) {
                        int32_t fresh = MapId(m_frameIds, frame->m_id);
                        if (!fresh) {
                            fresh = target.NewFrameId();
                            m_frameIds.emplace_back(frame->m_id, fresh);
                        }
                        n.value = uint32_t(fresh);
                        const int32_t old = frame->m_id;
                        frame->m_id = fresh;
                        RestorePicture(frame, m_imageStore.get(), target.GetImgStack());
                        if (m_copyAgain) {
                            TCIdPairArray ids;
                            placed = CopyFrameObject(&target, frame, nullptr, &ids, nullptr);
                            if (placed) {
                                placed->m_id = target.NewFrameId();
                                n.value = uint32_t(placed->m_id);
                                target.GetAnchoredFrameList()->AddFrame(placed, frame->m_zOrder);
                            }
                            frame->m_id = old;
                            if (!placed) {
                                n.value = uint32_t(old);
                                continue;
                            }
                        } else {
                            m_anchoredFrames->RemoveFrame(frame);
                            if (!m_pastedFrames)
                                m_pastedFrames = std::make_unique<TCFrameList>();
                            m_pastedFrames->AddFrame(frame, frame->m_zOrder);
                        }
                    }
                    placed->m_anchorLine = line;
                    placed->m_anchorIndex = uint16_t(i);
                    if (TCPage* page = first->GetPage())
                        placed->SetPage(page, 0);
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
                    ++m_openFields;
                    TCField* field = m_fields ? m_fields->FindById(n.value) : nullptr;
                    std::unique_ptr<TCField> clone = field && targetFields ? m_fields->CloneField(*field) : nullptr;
                    uint16_t id = 0;
                    if (clone) {
                        clone->SetId(uint32_t(targetFields->GetMaxId() + 1));
                        targetFields->MakeUniqueName(*clone);
                        id = targetFields->AddField(clone);
                    }
                    fieldsHere.emplace_back(n.value, id);
                    m_fieldIds.emplace_back(int32_t(n.value), id);
                    n.value = id;
                } else if (n.kind == 4 && !(n.flags & 0x20) && n.flags) {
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

bool TCClipData::RemapFrames(CZelDoc& target, TCFrameList& list)
{
    for (TCFrame* f = list.GetFirst(); f; f = list.GetNext(f)) {
        if (m_mode != kDrag)
            RestorePicture(f, m_imageStore.get(), target.GetImgStack());
        const int32_t fresh = target.NewFrameId();
        m_frameIds.emplace_back(f->m_id, fresh);
        if (f->m_type == TCFrame::kConnector || f->m_type == TCFrame::kTextBox)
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
            f->m_id = fresh;
            RemapLineAttributes(target, f->GetFirstLine(), false, false);
        }
    return true;
}

void TCClipData::RelinkFieldReferences(TCFieldArray& targetFields)
{
    // Reference fields name their targets by name, which the paste kept unique; nothing refers to
    // a pasted field by id.
    (void)targetFields;
}

void TCClipData::RemapAttachedFrames(TCFrameList* first, TCFrameList* second)
{
    for (TCFrameList* list : {first, second})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            if (f->m_ownerFrameId)
                if (const int32_t mapped = MapId(m_frameIds, f->m_ownerFrameId))
                    f->m_ownerFrameId = mapped;
}

bool TCClipData::RelinkFrameLinks(TCFrameList* first, TCFrameList* second)
{
    bool changed = false;
    const auto relink = [&](TCFrameList* list, const auto& self, int depth) -> void {
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f && depth < 32; f = list->GetNext(f)) {
            if (f->m_type == TCFrame::kGroup)
                self(dynamic_cast<TCFrameList*>(f->GetContent()), self, depth + 1);
            auto* linker = f->m_type == TCFrame::kConnector ? dynamic_cast<TCLinker*>(f->PeekContent()) : nullptr;
            if (!linker)
                continue;
            // An end attached to a frame that did not come along is let go.
            for (int32_t* id : {&linker->m_startFrameId, &linker->m_endFrameId})
                if (*id) {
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
            const bool isNew = std::any_of(m_frameIds.begin(), m_frameIds.end(), [&](const auto& p) { return p.second == int32_t(n.value); });
            if (!isNew)
                if (const int32_t mapped = MapId(m_frameIds, int32_t(n.value)))
                    n.value = uint32_t(mapped);
        }
    m_anchorNodeArrays.clear();
}

int PasteClipAtCaret(TCCaret& caret, TCClipData& clip, int pasteOption)
{
    CZelDoc* doc = caret.GetDocument();
    TCZelOp* op = doc ? doc->GetZelOp() : nullptr;
    if (!doc || !op || (clip.m_clipKind != TCClipData::kText && clip.m_clipKind != TCClipData::kColumnText) || !clip.m_text ||
        !clip.m_text->GetFirst())
        return 0;
    if (caret.m_mode == TCCaret::kBlock && !caret.DeleteSelectionContent(1, 1))
        return 0;
    if (caret.m_mode != TCCaret::kText || !caret.m_line)
        return 0;
    TCLine* line = caret.m_line;
    const int index = caret.m_index;
    TCPositionKey before;
    const bool beforeOk = before.Set(doc, line->GetFrame(), line, index);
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
    const bool inside = index > 0;
    if (!clip.RemapLineAttributes(*doc, clip.m_text->GetFirst(), inside, false))
        return 0;
    if (holdsNotes) {
        clip.m_mainText = 0;
        if (clip.m_footnoteLines)
            clip.RemapLineAttributes(*doc, clip.m_footnoteLines->GetFirst(), false, false);
        if (clip.m_endnoteLines)
            clip.RemapLineAttributes(*doc, clip.m_endnoteLines->GetFirst(), false, false);
    }
    clip.m_linkIds.insert(clip.m_linkIds.end(), clip.m_frameIds.begin(), clip.m_frameIds.end());
    clip.RelinkFrameLinks(clip.m_pastedFrames.get(), nullptr);
    if (clip.m_pastedFrames) {
        while (TCFrame* f = clip.m_pastedFrames->GetFirst()) {
            clip.m_pastedFrames->RemoveFrame(f);
            doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        }
    }
    // The seams. Without a paragraph end the pasted text joins the paragraph at the caret and
    // takes its values; with one, the paragraph the paste starts inside takes the values of the
    // first pasted paragraph, and a last pasted paragraph without its end takes the values of the
    // paragraph it runs into.
    bool seamFirst = false;
    uint16_t firstPara = 0, firstStyle = 0;
    if (pasteOption != 2) {
        const auto endsParagraph = [](const TCLine* l) {
            const TCCharNode* n = l->GetLastNode();
            return n && IsClipTextNode(n->kind, n->flags) && (n->value & 0xFFFF) == 10;
        };
        TCLine* lastEnd = nullptr;
        for (TCLine* l = clip.m_text->GetFirst(); l; l = clip.m_text->GetNext(l))
            if (endsParagraph(l))
                lastEnd = l;
        if (!lastEnd) {
            for (TCLine* l = clip.m_text->GetFirst(); l; l = clip.m_text->GetNext(l)) {
                l->SetParaAttIndex(line->GetParaAttIndex());
                l->SetStyleNumber(line->GetStyleNumber());
            }
        } else {
            seamFirst = inside;
            firstPara = clip.m_text->GetFirst()->GetParaAttIndex();
            firstStyle = clip.m_text->GetFirst()->GetStyleNumber();
            for (TCLine* l = clip.m_text->GetNext(lastEnd); l; l = clip.m_text->GetNext(l)) {
                l->SetParaAttIndex(line->GetParaAttIndex());
                l->SetStyleNumber(line->GetStyleNumber());
            }
        }
    }
    // Before the splice: a line that merges into the caret's line leaves its node array behind.
    clip.RemapAnchorNodes();
    TCLine* endLine = nullptr;
    int endIndex = 0;
    // The undo record below stands for the whole paste: the splice itself records nothing.
    if (!op->InsertLines(clip.m_text.get(), 1, 1, 0, 0, 1))
        return 0;
    endLine = caret.m_line;
    endIndex = caret.m_index;
    if (seamFirst) {
        // The caret's line keeps the text before the caret: its paragraph back to its start.
        for (TCLine* l = line; l; l = l->IsParagraphFirst() ? nullptr : (l->GetOwner() ? l->GetOwner()->GetPrevLine(l) : nullptr)) {
            l->SetParaAttIndex(firstPara);
            l->SetStyleNumber(firstStyle);
            MarkLineRelayout(l);
        }
    }
    if (holdsNotes) {
        // The first pasted line may have merged into the caret's line (and be gone): the notes
        // are placed from where the paste began, found again by its key.
        TCLine* noteLine = nullptr;
        int noteIndex = 0;
        if (!beforeOk || !before.Resolve(doc, noteLine, noteIndex, true) || !noteLine) {
            noteLine = endLine;
            noteIndex = 0;
        }
        if (clip.m_footnoteLines && clip.m_footnoteLines->GetFirst())
            InsertPastedFootnoteTexts(doc, noteLine, noteIndex, clip.m_footnoteLines.get());
        if (clip.m_endnoteLines && clip.m_endnoteLines->GetFirst())
            InsertPastedEndnoteTexts(doc, noteLine, noteIndex, clip.m_endnoteLines.get());
        RenumberAllFootnotes(doc);
        RenumberAllEndnotes(doc);
    }
    if (TCFieldArray* fields = doc->GetFieldArray())
        clip.RelinkFieldReferences(*fields);
    if (TCUndoManager* undo = doc->m_undoManager) {
        TCPositionKey after;
        auto record = std::make_unique<TCUndoTextRangeRecord>();
        if (beforeOk && after.Set(doc, endLine->GetFrame(), endLine, endIndex)) {
            record->m_startKey = before;
            record->m_endKey = after;
            std::unique_ptr<TCUndoRecord> base = std::move(record);
            if (!undo->PushAction(undo::kInsertTextRange, base))
                undo->Clear();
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
    if (TCClipData* own = CurrentClipboardClipData()) {
        TCClipData copy;
        copy.CopyFrom(*own);
        return PasteClipAtCaret(caret, copy, pasteOption);
    }
    std::unique_ptr<TCClipData> read = ReadClipboardClip(doc, error);
    return read ? PasteClipAtCaret(caret, *read, pasteOption) : 0;
}
