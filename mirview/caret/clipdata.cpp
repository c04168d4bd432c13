/*
 * Builds, stores, reads back, copies and merges the content of a clip: lines, frames, note texts
 * and the tables their indices point into. CopyTextSelection takes lines from the caret, lets
 * CopyLinesAndFrames pull in and renumber what their nodes refer to, then copies the document's
 * tables. Serialize writes and reads the parts in one order that depends on m_clipKind. AppendClip
 * translates another clip's indices to this clip's tables before it moves the lines over. CopyFrom
 * borrows the tables and image store of another clip, so that clip has to outlive the copy.
 */
#include "caret/clipdata.h"

#include <algorithm>

#include "caret/caret.h"
#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/notes.h"
#include "editing/zelop.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/archive.h"
#include "framework/archiveobjects.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "layout/framecopies.h"
#include "model/bulletquery.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "table/table.h"

// Kind 0 counts whatever its flags are; kind 4 needs bit 4 set and bit 0x20 clear. Kind 4 with
// flags 0x05 passes, with 0x25 it does not.
bool IsClipTextNode(uint8_t kind, uint8_t flags) { return kind == 0 || (kind == 4 && (flags & 4) && !(flags & 0x20)); }

TCClipData::TCClipData() = default;

TCClipData::~TCClipData()
{
    // Borrowed parts are released first; otherwise the member pointers would delete objects that
    // the other clip still owns. The image store is not reset in this body, so an owned one goes
    // after the frames, with the members.
    if (m_sharesParts)
        DetachSharedParts();
    // Pictures let go of their images in the clip's store: frames and pages go first.
    m_pastedFrames.reset();
    m_anchoredFrames.reset();
    m_objects.reset();
    m_pages.reset();
    m_text.reset();
    m_footnoteLines.reset();
    m_endnoteLines.reset();
    m_oleItems.clear();
}

// The first pair with the old id wins, and 0 means not found. With pairs (7, 2) and (9, 3), 9
// gives 3 and 8 gives 0.
int32_t TCClipData::MapId(const TCClipIdMap& map, int32_t old)
{
    for (const auto& [from, to] : map)
        if (from == old)
            return to;
    return 0;
}

namespace {

// Frame lists travel in z order and come back numbered by position.
void PutInZOrder(TCFrameList* list)
{
    if (list)
        list->SortByZOrder();
}

// A null or empty list gives false, which lets Serialize store without a document.
bool HoldsEmbeddedItem(TCFrameList* list)
{
    if (!list)
        return false;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
        if (f->m_type == 14)
            return true;
    return false;
}

// A null part is written as absent under its name, so the reader meets the same sequence of
// records whatever the clip holds.
template <typename T>
void WritePart(fw::ObjectArchive& objects, const char* name, T* part)
{
    objects.WriteObject(name, part != nullptr, [part](fw::Archive& ar) { part->Serialize(ar); });
}

// The old part goes first, and the new one is built in a local pointer. If its Serialize throws,
// the half-read object is freed and part stays null; an absent record leaves it null too.
template <typename T, typename Make>
void ReadPart(fw::ObjectArchive& objects, const char* name, std::unique_ptr<T>& part, Make make)
{
    part.reset();
    std::unique_ptr<T> read;
    if (objects.ReadObject(name, [&](fw::Archive& ar) {
            read = make();
            read->Serialize(ar);
        }))
        part = std::move(read);
}

// A line of a note's text with its nodes, numbered for the clip.
TCLine* CopyNoteLine(const TCLine& source, int32_t number)
{
    auto* line = new TCLine(source);
    auto nodes = std::make_unique<TCCharNodeArray>(10);
    if (const TCCharNodeArray* from = source.GetNodes())
        for (int i = 0; i < from->GetSize(); ++i)
            nodes->Add((*from)[i]);
    line->SetNodes(std::move(nodes));
    line->SetNoteNumber(uint16_t(number));
    return line;
}

// Points the pictures of the frames (group members and cell frames too) at a store.
void BindPictures(TCFrameList* list, TCImgStack* store, int depth = 0)
{
    if (!list || depth > 32)
        return;
    for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f)) {
        if (auto* picture = dynamic_cast<TCImgObj*>(f))
            picture->SetImageStack(store);
        if (f->m_type == TCFrame::kGroup)
            BindPictures(dynamic_cast<TCFrameList*>(f->GetContent()), store, depth + 1);
        if (auto* table = f->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(f->GetContent()) : nullptr)
            for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row))
                for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next)
                    if (auto* picture = dynamic_cast<TCImgObj*>(cell->GetFrame()))
                        picture->SetImageStack(store);
    }
}

} // namespace

// The order of the records is the format. A part added to the storing half needs its twin at the
// same place in the loading half, under the same name, or the records after it no longer match.
void TCClipData::Serialize(fw::Archive& ar)
{
    fw::ObjectArchive objects(ar);
    if (ar.IsStoring()) {
        // An embedded item's record needs its document; nothing else does.
        fw::Document* keep = ar.GetDocument();
        // The document is swapped for the time of writing and put back at the end. m_sourceDoc may
        // be null here too, once the clip has let go of its document.
        ar.SetDocument(HoldsEmbeddedItem(m_objects.get()) || HoldsEmbeddedItem(m_anchoredFrames.get()) ? m_sourceDoc : nullptr);
        // The kind comes first because the loading half needs it to choose which lists follow the
        // tables.
        ar << m_clipKind;
        uint8_t styleMode = 0;
        if (m_styles) {
            // The save mode belongs to the style table, so it is set for the write alone and
            // restored right after the tables.
            styleMode = m_styles->GetSaveMode();
            m_styles->SetSaveMode(TCStyleAttArray::kSaveDocument);
        }
        PutInZOrder(m_anchoredFrames.get());
        PutInZOrder(m_objects.get());
        WritePart(objects, "TCParaAttArray", m_paraAtts.get());
        WritePart(objects, "TCTextAttArray", m_textAtts.get());
        WritePart(objects, "TCStyleAttArray", m_styles.get());
        WritePart(objects, "TCFontArray", m_fonts.get());
        WritePart(objects, "TCFieldArray", m_fields.get());
        WritePart(objects, "TCBkMkArray", m_bookmarks.get());
        WritePart(objects, "TCFrameList", m_anchoredFrames.get());
        WritePart(objects, "TCBulletArray", m_bullets.get());
        if (m_styles)
            m_styles->SetSaveMode(styleMode);
        // Object and cell clips carry a frame list where text clips carry lines; the two note
        // lists follow in both. Any other kind except pages has nothing between the tables and the
        // image store.
        switch (m_clipKind) {
        case kObjects:
        case kTableCells:
            WritePart(objects, "TCFrameList", m_objects.get());
            WritePart(objects, "TCLineList", m_footnoteLines.get());
            WritePart(objects, "TCLineList", m_endnoteLines.get());
            break;
        case kText:
        case kColumnText:
        case kDraggedFrame:
            WritePart(objects, "TCLineList", m_text.get());
            WritePart(objects, "TCLineList", m_footnoteLines.get());
            WritePart(objects, "TCLineList", m_endnoteLines.get());
            break;
        case kPages: {
            // A missing page array is written as a count of 0, so the reader still finds a number
            // here.
            const int32_t count = m_pages ? m_pages->GetSize() : 0;
            ar << count;
            for (int i = 0; i < count; ++i)
                WritePart(objects, "TCPage", m_pages->GetAt(i));
            break;
        }
        default: break;
        }
        WritePart(objects, "TCImgStack", m_imageStore.get());
        ar << m_sourceOption6 << m_sourceOption0;
        ar.SetDocument(keep);
        return;
    }

    // Reading: the parts are replaced by what the archive holds, each checked for its class.
    CZelDoc* target = dynamic_cast<CZelDoc*>(ar.GetDocument());
    ar >> m_clipKind;
    ReadPart(objects, "TCParaAttArray", m_paraAtts, [] { return std::make_unique<TCParaAttArray>(); });
    ReadPart(objects, "TCTextAttArray", m_textAtts, [] { return std::make_unique<TCTextAttArray>(); });
    ReadPart(objects, "TCStyleAttArray", m_styles, [] { return std::make_unique<TCStyleAttArray>(); });
    ReadPart(objects, "TCFontArray", m_fonts, [] { return std::make_unique<TCFontArray>(); });
    ReadPart(objects, "TCFieldArray", m_fields, [] { return std::make_unique<TCFieldArray>(); });
    ReadPart(objects, "TCBkMkArray", m_bookmarks, [] { return std::make_unique<TCBkMkArray>(); });
    ReadPart(objects, "TCFrameList", m_anchoredFrames, [] { return std::make_unique<TCFrameList>(); });
    ReadPart(objects, "TCBulletArray", m_bullets, [] { return std::make_unique<TCBulletArray>(); });
    auto lines = [] { return std::make_unique<TCLineList>(); };
    switch (m_clipKind) {
    case kObjects:
    case kTableCells:
        ReadPart(objects, "TCFrameList", m_objects, [] { return std::make_unique<TCFrameList>(); });
        ReadPart(objects, "TCLineList", m_footnoteLines, lines);
        ReadPart(objects, "TCLineList", m_endnoteLines, lines);
        break;
    case kText:
    case kColumnText:
    case kDraggedFrame:
        ReadPart(objects, "TCLineList", m_text, lines);
        ReadPart(objects, "TCLineList", m_footnoteLines, lines);
        ReadPart(objects, "TCLineList", m_endnoteLines, lines);
        break;
    case kPages: {
        int32_t count = 0;
        ar >> count;
        // Thrown as a framework exception, which ReadClipBytes turns into null and the archive
        // message.
        if (count < 0)
            throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
        // Pages are made one at a time as their bytes come: a large count only runs out of data.
        auto pages = std::make_unique<TCPageArray>(target);
        // Starts from no pages, so the array holds just the pages that come from the archive.
        pages->DeleteAllPages();
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<TCPage> page;
            if (!objects.ReadObject("TCPage", [&](fw::Archive& a) {
                    page = std::make_unique<TCPage>();
                    page->Serialize(a);
                }))
                continue;
            page->SetOwner(pages.get());
            pages->InsertPage(pages->GetSize(), std::move(page));
        }
        m_pages = std::move(pages);
        m_pageCount = m_pages->GetSize();
        break;
    }
    default: break;
    }
    ReadPart(objects, "TCImgStack", m_imageStore, [] { return std::make_unique<TCImgStack>(); });
    ar >> m_sourceOption6 >> m_sourceOption0;
    // Styles are marked as used because the storing mask goes by use; the ones that came with the
    // clip should still be there if it is stored again.
    if (m_styles)
        for (int i = 0; i < m_styles->GetSize(); ++i)
            if (TCStyleAtt* s = m_styles->GetAt(i))
                s->m_flags |= TCStyleAtt::kFlagUsed;
    for (TCFrameList* list : {m_anchoredFrames.get(), m_objects.get()})
        if (list)
            list->RenumberZOrder();
    // The pictures' keys are the clip's own store's, not the target document's.
    BindPictures(m_anchoredFrames.get(), m_imageStore.get());
    BindPictures(m_objects.get(), m_imageStore.get());
    // This can come only after the image store has been read, since the store is the last part in
    // the archive and the pages were made before it.
    if (m_pages)
        for (int i = 0; i < m_pages->GetSize(); ++i)
            if (TCPage* page = m_pages->GetAt(i)) {
                BindPictures(&page->GetBodyFrames(), m_imageStore.get());
                BindPictures(&page->GetLayoutFrames(), m_imageStore.get());
            }
}

// Fills this clip from a block selection. A false result can leave it half filled, so the caller
// has to drop it. The order is fixed: the main text first, which collects the notes it refers to,
// then the notes themselves, then the tables.
bool TCClipData::CopyTextSelection(TCCaret& caret, bool columnKind)
{
    if (caret.m_mode != TCCaret::kBlock)
        return false;
    CZelDoc* doc = caret.GetDocument();
    if (!doc)
        return false;
    auto text = std::make_unique<TCLineList>();
    caret.CopySelectedLines(*text);
    if (!text->GetFirst())
        return false;
    // Main text lines carry note number 0; a number above 0 marks a line of a note, and AppendClip
    // shifts just those.
    for (TCLine* l = text->GetFirst(); l; l = text->GetNext(l))
        l->SetNoteNumber(0);
    m_clipKind = columnKind ? kColumnText : kText;
    m_text = std::move(text);
    m_fields = std::make_unique<TCFieldArray>(doc);
    m_bookmarks = std::make_unique<TCBkMkArray>();
    // These containers are made before the walk because CopyLinesAndFrames skips what has no
    // container. The empty ones are dropped again further down.
    m_anchoredFrames = std::make_unique<TCFrameList>();
    m_footnoteLines = std::make_unique<TCLineList>();
    m_endnoteLines = std::make_unique<TCLineList>();
    m_imageStore = std::make_unique<TCImgStack>();
    m_mainText = 1;
    m_mode = kClipboard;
    m_noteMarks = 0;
    m_sourceDoc = doc;
    TCZelOp* op = doc->GetZelOp();
    if (CopyLinesAndFrames(op, *m_text) != 0)
        return false;
    // The note texts: their number marks numbered as the references, what they anchor or refer
    // to copied too.
    m_mainText = 0;
    if (!m_footnoteLines->GetFirst())
        m_footnoteLines.reset();
    else if (CopyLinesAndFrames(op, *m_footnoteLines) != 0)
        return false;
    if (m_endnoteLines->GetFirst() && CopyLinesAndFrames(op, *m_endnoteLines) != 0)
        return false;
    if (!m_endnoteLines->GetFirst()) {
        m_endnoteLines.reset();
    } else if (TCLine* last = m_endnoteLines->GetLast()) {
        // Applies when the last endnote line closes with a text node of value 10: bit 2 of its
        // flags is cleared and the other bits stay, so 0x0A becomes 0x08.
        if (TCCharNode* end = last->GetLastNode(); end && IsClipTextNode(end->kind, end->flags) && end->value == 10)
            end->flags = uint8_t(end->flags & ~2);
    }
    if (m_anchoredFrames->IsEmpty())
        m_anchoredFrames.reset();
    else
        m_anchoredFrames->SetPage(nullptr, nullptr, 0);
    // A size of 1 means no copied field: slot 0 does not count as one, and AppendClip starts at 1
    // for the same reason.
    if (m_fields->GetSize() <= 1)
        m_fields.reset();
    if (m_bookmarks->GetSize() == 0)
        m_bookmarks.reset();
    // Comes after the walk, because the walk sets m_bulletsUsed, which decides whether the bullet
    // table is copied.
    CopyDocumentAttributes(*doc);
    m_sourceSerial = doc->GetSerial();
    // Bits 6 and 0 of the document's m_flags2, each kept as 0 or 1: 0x41 gives 1 and 1, 0x40 gives
    // 1 and 0.
    m_sourceOption6 = (doc->m_flags2 >> 6) & 1;
    m_sourceOption0 = doc->m_flags2 & 1;
    return true;
}

// Walks the nodes of copied lines, replaces references into the document by references into the
// clip, and copies what they refer to. It changes the lines in place, so they must be copies.
// CopyTextSelection takes a result other than 0 as failure.
int TCClipData::CopyLinesAndFrames(TCZelOp* op, TCLineList& lines)
{
    CZelDoc* doc = op ? op->GetDocument() : nullptr;
    if (!doc || doc->GetZelOp() != op)
        return 0;
    m_nextFootnote = 1;
    m_nextEndnote = 1;
    int32_t footnoteMarks = 1, endnoteMarks = 1;
    // Kept across lines, so a bookmark may start on one line and end on a later one.
    std::vector<uint32_t> bookmarkStarts;
    TCFieldArray* docFields = doc->GetFieldArray();
    TCBkMkArray* docBookmarks = doc->GetTypesetInfo() ? &doc->GetTypesetInfo()->GetBookmarks() : nullptr;
    for (TCLine* line = lines.GetFirst(); line; line = lines.GetNext(line)) {
        TCCharNodeArray* nodes = line->GetNodes();
        if (!nodes)
            continue;
        // One hit is enough, so the test stops once m_bulletsUsed is set. It looks at the first
        // node behind the bullet prefix; the size check covers a line that is nothing but prefix.
        if (m_mode != kDrag && !m_bullets && !m_bulletsUsed) {
            const int prefix = CountBulletPrefixNodes(line);
            if (prefix < nodes->GetSize() && (*nodes)[prefix].kind == 0 && ((*nodes)[prefix].flags & 8))
                m_bulletsUsed = 1;
        }
        // Every line is read: the line flags that tell which lines hold marks are the layout's,
        // and a reference missed here would lose its note's text.
        for (int i = 0; i < nodes->GetSize(); ++i) {
            TCCharNode& n = (*nodes)[i];
            if (n.IsObject()) {
                if (!m_anchoredFrames)
                    continue;
                TCFrame* f = doc->FindFrameById(int32_t(n.value), line);
                if (!f)
                    continue;
                TCFrame* c = CopyFrameObject(doc, f, this, m_mode == kDocumentClip ? nullptr : &m_frameIds, nullptr);
                if (!c)
                    return 0;
                m_anchoredFrames->AddFrame(c, f->m_zOrder);
                // The node now names the copy, not the document's frame, and the copy points back
                // at its line and node. Index i stays right: nodes before it have already been
                // removed where needed, and later removals do not move it.
                n.value = uint32_t(c->m_id);
                c->m_anchorLine = line;
                c->m_anchorIndex = uint16_t(i);
            } else if (n.kind == 2 && (m_footnoteLines || m_endnoteLines)) {
                const int old = int(n.value & 0xFFFF);
                // References are followed in the main text only: a note's own text is copied once.
                if (n.flags == 1 && m_footnoteLines && m_mainText) {
                    // References are renumbered from 1 in the order they are met, and the number
                    // is kept in both halves of the value. If the first one refers to footnote 7,
                    // its value becomes 0x00010001 and the lines of footnote 7 are copied with
                    // note number 1.
                    const int32_t number = m_nextFootnote++;
                    n.value = (uint32_t(number) & 0xFFFF) | (uint32_t(number) << 16);
                    // A note may have several lines: the walk goes on through the owning list
                    // while the old number stays the same.
                    for (TCLine* t = FindNoteText(doc, kNoteKindFootnote, old); t && t->GetNoteNumber() == old;
                         t = t->GetOwner() ? t->GetOwner()->GetNext(t) : nullptr) {
                        m_footnoteLines->AddTail(CopyNoteLine(*t, number));
                    }
                } else if (n.flags == 4 && m_endnoteLines && m_mainText) {
                    const int32_t number = m_nextEndnote++;
                    n.value = uint32_t(number);
                    for (TCLine* t = FindNoteText(doc, kNoteKindEndnote, old); t && t->GetNoteNumber() == old;
                         t = t->GetOwner() ? t->GetOwner()->GetNext(t) : nullptr) {
                        m_endnoteLines->AddTail(CopyNoteLine(*t, number));
                    }
                } else if (n.flags == 2) {
                    // Marks inside the note texts are counted separately, also from 1, so the
                    // first mark meets the first reference as long as both come in the same order.
                    const int32_t number = footnoteMarks++;
                    n.value = (uint32_t(number) & 0xFFFF) | (uint32_t(number) << 16);
                } else if (n.flags == 8) {
                    const int32_t number = endnoteMarks++;
                    // Unlike a footnote mark, an endnote mark keeps its upper 16 bits: 0x00050009
                    // as the first mark becomes 0x00050001.
                    n.value = (n.value & 0xFFFF0000u) | (uint32_t(number) & 0xFFFF);
                }
            } else if (n.kind == 4 && (n.flags & 1) && !(n.flags & 0x20)) {
                if (!m_fields || !docFields)
                    continue;
                // An unknown field id or a failed clone adds nothing, and the node stays in the
                // line.
                if (TCField* field = docFields->FindById(n.value))
                    if (std::unique_ptr<TCField> clone = docFields->CloneField(*field))
                        m_fields->PutBack(std::move(clone));
            } else if (n.kind == 1) {
                if (m_mode == kDrag) {
                    // Stepping i back makes the loop look next at the node that moved into the
                    // gap. The reference n is no longer valid after the removal, hence the
                    // immediate continue.
                    nodes->RemoveAt(i--);
                    continue;
                }
                if (n.flags & 1) {
                    bookmarkStarts.push_back(n.value);
                } else if (n.flags & 2) {
                    auto started = std::find(bookmarkStarts.begin(), bookmarkStarts.end(), n.value);
                    // An end mark whose start lies before the selection is taken out of the line.
                    // If the copy begins inside bookmark 5, its end finds no 5 in bookmarkStarts.
                    // Page clips keep the mark.
                    if (started == bookmarkStarts.end()) {
                        if (m_clipKind != kPages)
                            nodes->RemoveAt(i--);
                        continue;
                    }
                    // Takes out one start, so one end mark settles one start even when an id
                    // occurs twice.
                    bookmarkStarts.erase(started);
                    TCBookmark* b = docBookmarks ? docBookmarks->FindById(uint16_t(n.value)) : nullptr;
                    if (b && m_bookmarks) {
                        auto copy = std::make_unique<TCBookmark>();
                        copy->m_id = b->m_id;
                        copy->m_name = b->m_name;
                        copy->m_start = b->m_start;
                        copy->m_end = b->m_end;
                        m_bookmarks->Append(std::move(copy));
                    }
                }
            }
        }
    }
    return 0;
}

namespace {

// A whole copy of a table through its own records.
template <typename T>
std::unique_ptr<T> CopyTable(T& source)
{
    // Going through the archive gives the clip tables of its own, so later changes to the
    // document's tables do not reach it. A failed copy gives null, and the clip then goes without
    // that table.
    auto copy = std::make_unique<T>();
    if (!CopyThroughArchive([&](fw::Archive& out) { source.Serialize(out); }, [&](fw::Archive& in) { copy->Serialize(in); }))
        return nullptr;
    return copy;
}

} // namespace

void TCClipData::CopyDocumentAttributes(CZelDoc& doc)
{
    if (doc.GetParaAttArray())
        m_paraAtts = CopyTable(*doc.GetParaAttArray());
    if (doc.GetTextAttArray())
        m_textAtts = CopyTable(*doc.GetTextAttArray());
    if (doc.GetFontArray())
        m_fonts = CopyTable(*doc.GetFontArray());
    if (TCStyleAttArray* styles = doc.GetStyleAttArray()) {
        // Every style travels; the clip's write mask later picks the used ones.
        const uint8_t mode = styles->GetSaveMode();
        styles->SetSaveMode(0xFF);
        m_styles = CopyTable(*styles);
        // The table belongs to the document, so its save mode has to be put back or the document's
        // own next save would use 0xFF.
        styles->SetSaveMode(mode);
    }
    if (m_bulletsUsed && doc.GetBulletArray())
        m_bullets = CopyTable(*doc.GetBulletArray());
}

// Makes a second clip with its own lines, frames and pages but with the tables and image store of
// the other one. Borrowed parts must not be reset or replaced while m_sharesParts is set, because
// they are the other clip's objects.
bool TCClipData::CopyFrom(const TCClipData& other)
{
    // Without this, a second call would delete the parts borrowed by the first.
    DetachSharedParts();
    m_clipKind = other.m_clipKind;
    m_sourceSerial = other.m_sourceSerial;
    m_sourceDoc = other.m_sourceDoc;
    m_paraAtts.reset(other.m_paraAtts.get());
    m_textAtts.reset(other.m_textAtts.get());
    m_styles.reset(other.m_styles.get());
    m_fonts.reset(other.m_fonts.get());
    m_fields.reset(other.m_fields.get());
    m_bookmarks.reset(other.m_bookmarks.get());
    m_bullets.reset(other.m_bullets.get());
    m_imageStore.reset(other.m_imageStore.get());
    // Set before the copying below starts: if one of those copies throws, the destructor still
    // releases the borrowed parts.
    m_sharesParts = true;
    m_text = CopyLineList(other.m_text.get());
    m_footnoteLines = CopyLineList(other.m_footnoteLines.get());
    m_endnoteLines = CopyLineList(other.m_endnoteLines.get());
    m_anchoredFrames = other.m_anchoredFrames ? CopyFrameList(other.m_anchoredFrames.get()) : nullptr;
    m_objects = other.m_objects ? CopyFrameList(other.m_objects.get()) : nullptr;
    m_pages = other.m_pages ? CopyPageArray(other.m_pages.get()) : nullptr;
    m_pageCount = other.m_pageCount;
    m_boundToSource = other.m_boundToSource;
    m_sourceOption6 = other.m_sourceOption6;
    m_sourceOption0 = other.m_sourceOption0;
    m_objectPage = other.m_objectPage;
    return true;
}

// Lets go of the parts without deleting them. The list has to match the parts borrowed in
// CopyFrom: one missing here would be deleted by both clips.
void TCClipData::DetachSharedParts()
{
    (void)m_paraAtts.release();
    (void)m_textAtts.release();
    (void)m_styles.release();
    (void)m_fonts.release();
    (void)m_fields.release();
    (void)m_bookmarks.release();
    (void)m_bullets.release();
    (void)m_imageStore.release();
    m_sharesParts = false;
}

int64_t TCClipData::TextLength() const
{
    int64_t n = 0;
    if (m_text)
        for (TCLine* l = m_text->GetFirst(); l; l = m_text->GetNext(l))
            n += l->GetCharCount();
    return n;
}

bool TCClipData::HoldsObjects() const { return m_objects && !m_objects->IsEmpty(); }

// Any object makes a clip large, as does text from 100001 characters on; 100000 is still small.
bool TCClipData::IsLarge() const { return HoldsObjects() || TextLength() >= 100001; }

// Either the pointer or the serial is enough to recognise the source. False means that the clip
// belongs to another document and is unchanged.
bool TCClipData::RenderAtDocumentClose(CZelDoc& doc)
{
    if (m_sourceDoc != &doc && m_sourceSerial != doc.GetSerial())
        return false;
    // The clip's renderings read only its own parts, so nothing of the document is needed after
    // this: it lets go of it.
    m_boundToSource = 0;
    m_sourceSerial = -1;
    m_sourceDoc = nullptr;
    return true;
}

namespace {

// The highest number in the list, or 0 for a missing or empty one, so a clip without notes shifts
// nothing.
uint16_t LastNoteNumber(const TCLineList* lines)
{
    uint16_t n = 0;
    if (lines)
        for (TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l))
            n = std::max(n, l->GetNoteNumber());
    return n;
}

// When the target has no list, the whole list changes owner and from becomes null. Otherwise the
// lines move one by one, each leaving its old list before it joins the new one, and from stays as
// an empty list.
void MoveLines(std::unique_ptr<TCLineList>& from, std::unique_ptr<TCLineList>& to)
{
    if (!from)
        return;
    if (!to) {
        to = std::move(from);
        return;
    }
    while (TCLine* l = from->GetFirst()) {
        from->RemoveLine(l);
        to->AddTail(l);
    }
}

} // namespace

// Merges the other clip behind this one and uses it up: its lines and anchored frames move over,
// while fields and bookmarks are copied. The indices are translated first, while the other clip
// still holds its lists and tables. This clip has to be text or column text, or nothing changes.
bool TCClipData::AppendClip(TCClipData& other)
{
    if (m_clipKind != kText && m_clipKind != kColumnText)
        return false;
    // Taken before any line moves. With footnotes 1 to 3 here the shift is 3, so the other clip's
    // footnote 1 becomes 4.
    const uint16_t footShift = LastNoteNumber(m_footnoteLines.get());
    const uint16_t endShift = LastNoteNumber(m_endnoteLines.get());
    // Clips that let go of their document share the serial -1, so equality alone would take two
    // strangers for one source; hence the test for a positive serial.
    const bool sameSource = other.m_sourceSerial == m_sourceSerial && m_sourceSerial > 0;
    // The lines of a chain refer to this clip's tables afterwards; note references follow the
    // shifted numbers.
    auto adoptChain = [&](TCLine* first, int noteShift) {
        for (TCLine* l = first; l; l = l->GetOwner() ? l->GetOwner()->GetNext(l) : nullptr) {
            // A shift of -1 means lines without note numbers of their own. References in their
            // nodes are still shifted below.
            if (noteShift >= 0 && l->GetNoteNumber())
                l->SetNoteNumber(uint16_t(l->GetNoteNumber() + noteShift));
            if (!sameSource && other.m_paraAtts && m_paraAtts)
                l->SetParaAttIndex(m_paraAtts->FindOrAdd(other.m_paraAtts->GetAt(l->GetParaAttIndex())));
            if (!sameSource && other.m_styles && m_styles)
                l->SetStyleNumber(MapClipStyle(*other.m_styles, *m_styles, l->GetStyleNumber()));
            if (!sameSource && l->GetBulletNumber()) {
                // Bullet numbers start at 1 and 0 means none, so number 3 reads entry 2, and the
                // index found here gets 1 added. A bullet that the other clip cannot supply
                // becomes 0.
                const TCBullet* bullet = other.m_bullets ? other.m_bullets->GetAt(l->GetBulletNumber() - 1) : nullptr;
                if (bullet && !m_bullets)
                    m_bullets = std::make_unique<TCBulletArray>();
                l->SetBulletNumber(bullet ? uint16_t(m_bullets->FindOrAdd(*bullet) + 1) : 0);
            }
            TCCharNodeArray* nodes = l->GetNodes();
            for (int i = 0; nodes && i < nodes->GetSize(); ++i) {
                TCCharNode& n = (*nodes)[i];
                if (n.kind == 2 && n.flags == 1) {
                    // Both halves of a footnote value carry the number: 0x00010001 with a shift of
                    // 3 becomes 0x00040004. An endnote value changes in its lower half only.
                    const uint32_t number = (n.value & 0xFFFF) + footShift;
                    n.value = (number & 0xFFFF) | (number << 16);
                } else if (n.kind == 2 && n.flags == 4) {
                    n.value = (n.value & 0xFFFF0000u) | (((n.value & 0xFFFF) + endShift) & 0xFFFF);
                }
                if (!sameSource && other.m_textAtts && m_textAtts && other.m_fonts && m_fonts) {
                    // Works on a copy of the attribute. The two faces are translated before
                    // FindOrAdd, because a face number means something only within its own font
                    // table.
                    TCTextAtt att = other.m_textAtts->GetAtOrDefault(n.attr);
                    if (const TCFontEntry* f = other.m_fonts->GetAt(att.GetHangulFace()))
                        att.SetHangulFace(uint16_t(m_fonts->FindOrAddFont(*f)));
                    if (const TCFontEntry* f = other.m_fonts->GetAt(att.GetLatinFace()))
                        att.SetLatinFace(uint16_t(m_fonts->FindOrAddFont(*f)));
                    n.attr = m_textAtts->FindOrAdd(att);
                }
            }
        }
    };
    auto adopt = [&](TCLineList* lines, bool notes) {
        // The list's address tells footnotes from endnotes, so this has to run before MoveLines
        // empties the pointers.
        if (lines)
            adoptChain(lines->GetFirst(), notes ? (lines == other.m_footnoteLines.get() ? footShift : endShift) : -1);
    };
    // Inside the appended frames the same: their own text, a group's members, each cell's text;
    // their pictures move into this clip's store.
    auto adoptFrame = [&](TCFrame* f, const auto& self, int depth) -> void {
        if (!f || depth > 32)
            return;
        if (auto* picture = dynamic_cast<TCImgObj*>(f)) {
            if (!m_imageStore)
                m_imageStore = std::make_unique<TCImgStack>();
            TCImgStack* from = picture->GetImageStack();
            if (from && from != m_imageStore.get())
                if (TCImgItem* item = from->FindItem(picture->m_imageKey))
                    if (const int32_t key = m_imageStore->AddItem(*item, picture->IsEmbedded())) {
                        // The frame's reference moves with it: the old store counts its own users only.
                        from->ReleaseImage(picture->m_imageKey, picture->IsEmbedded(), false);
                        picture->m_imageKey = key;
                    }
            picture->SetImageStack(m_imageStore.get());
        }
        if (f->m_type == TCFrame::kGroup) {
            if (auto* members = dynamic_cast<TCFrameList*>(f->GetContent()))
                for (TCFrame* m = members->GetFirst(); m; m = members->GetNext(m))
                    self(m, self, depth + 1);
        } else if (auto* table = f->m_type == TCFrame::kTable ? dynamic_cast<CTable*>(f->GetContent()) : nullptr) {
            for (TCTableRow* row = table->GetFirstRow(); row; row = table->GetRows().GetNextRow(row))
                for (TCTableCell* cell = row->GetFirstCell(); cell; cell = cell->m_next)
                    self(cell->GetFrame(), self, depth + 1);
        } else if (f->IsTextBearing()) {
            adoptChain(f->GetFirstLine(), -1);
        }
    };
    adopt(other.m_text.get(), false);
    adopt(other.m_footnoteLines.get(), true);
    adopt(other.m_endnoteLines.get(), true);
    if (other.m_anchoredFrames)
        for (TCFrame* f = other.m_anchoredFrames->GetFirst(); f; f = other.m_anchoredFrames->GetNext(f))
            adoptFrame(f, adoptFrame, 0);
    if (!sameSource) {
        // A mixed clip has no single source any more. Without m_sourceDoc, ClipboardClip offers
        // HTML and RTF only if they were rendered earlier.
        m_sourceSerial = -1;
        m_sourceDoc = nullptr;
    }
    // Comes after the translation: once the lines are in this clip's lists, the old and new ones
    // can no longer be told apart.
    MoveLines(other.m_text, m_text);
    MoveLines(other.m_footnoteLines, m_footnoteLines);
    MoveLines(other.m_endnoteLines, m_endnoteLines);
    if (other.m_anchoredFrames) {
        if (!m_anchoredFrames)
            m_anchoredFrames = std::move(other.m_anchoredFrames);
        else
            m_anchoredFrames->AppendList(*other.m_anchoredFrames);
    }
    if (other.m_bookmarks) {
        if (!m_bookmarks)
            m_bookmarks = std::make_unique<TCBkMkArray>();
        for (int i = 0; i < other.m_bookmarks->GetSize(); ++i)
            if (TCBookmark* b = other.m_bookmarks->GetAt(i); b && !m_bookmarks->FindByName(b->m_name)) {
                auto copy = std::make_unique<TCBookmark>();
                copy->m_id = b->m_id;
                copy->m_name = b->m_name;
                m_bookmarks->Append(std::move(copy));
            }
    }
    if (other.m_fields && other.m_fields->GetSize() > 1) {
        if (!m_fields)
            m_fields = std::make_unique<TCFieldArray>(m_sourceDoc);
        for (int i = 1; i < other.m_fields->GetSize(); ++i)
            if (TCField* f = other.m_fields->GetAt(i))
                if (std::unique_ptr<TCField> clone = other.m_fields->CloneField(*f))
                    m_fields->PutBack(std::move(clone));
    }
    return true;
}
