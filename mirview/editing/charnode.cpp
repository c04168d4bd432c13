/*
 * Keeps the text of a line as an array of 8-byte nodes in which characters, bookmarks, footnote
 * references and anchored frames stand side by side, told apart by kind and flags. Node tests look
 * at the node itself or follow its attribute index to a record in the document's attribute table;
 * the array functions edit, copy, extract and store runs of nodes. Loading has a fixed order:
 * bytes become nodes, nodes of missing bookmarks are dropped, then codes of older documents are
 * converted. Position keys reduce a frame, line and character to plain numbers and later search
 * for the place again. Each hook is tested before it is called, so a missing one selects a
 * default.
 */
#include "editing/charnode.h"

#include <algorithm>
#include <cstring>

#include <iconv.h>

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "layout/navigation.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "outside/docstore/docstore.h"
#include "tableedit/framelookup.h"

namespace {

constexpr int kMsgNodeArrayUnreadable = 9039;
// The storage library reads only fixed parts of a size known in advance, and a node array's size
// is known only from the element itself; so the node bytes travel as the element's tail, whose
// size the library checks against the bytes left in the stream.

// Offsets into the 40-byte character attribute record.
constexpr int kAttPositionMode = 11; // bits 4-5
constexpr int kAttStyleIndex = 24;
// Bits 0 and 1 say that the character is marked, and bit 1 alone answers the continuation test.
// Bits 2 and 3 count only while bit 0 or 1 is set too.
constexpr int kAttMarkByte = 26;
constexpr int kAttCharset = 39;

const uint8_t* AttRecord(const TCTextAttSource* atts, uint16_t index)
{
    return atts ? atts->GetTextAttRecord(index) : nullptr;
}

// A null document or a missing hook ends in a null table, which the mark tests then read as "not
// marked".
const TCTextAttSource* DocAtts(fw::Document* doc)
{
    return doc && ModelHooks().textAtts ? ModelHooks().textAtts(doc) : nullptr;
}

uint8_t MarkByte(const TCTextAttSource* atts, uint16_t index)
{
    const uint8_t* r = AttRecord(atts, index);
    return r ? r[kAttMarkByte] : 0;
}

// Field values 0 and 1 pass, 2 and 3 do not: a byte of 0x1F masks to 0x10 and passes, 0x25 masks
// to 0x20 and fails. Without a record the answer is true, which marks nothing by itself because
// MarkByte gives 0 in the same case.
bool InlinePosition(const TCTextAttSource* atts, uint16_t index)
{
    const uint8_t* r = AttRecord(atts, index);
    if (!r)
        return true;
    uint8_t mode = r[kAttPositionMode] & 0x30;
    return mode == 0 || mode == 0x10;
}

bool IsSpellMarkable(uint16_t code)
{
    return (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0x3130 && code <= 0x318F) || (code >= 'A' && code <= 'Z')
        || (code >= 'a' && code <= 'z') || code == ' ';
}

} // namespace

bool TCCharNode::IsText() const
{
    switch (kind) {
    case 0:
    case 5:
    case 7:
    case 8:
    case 9:
        return true;
    case 4:
        return (flags & 0x04) && !(flags & 0x20);
    default:
        return false;
    }
}

// Flag 0x20 splits kind 4 so that no node is both text and object. A kind 4 node with neither 0x04
// nor 0x20 is neither of them.
bool TCCharNode::IsObject() const { return kind == 3 || (kind == 4 && (flags & 0x20)); }

// Does not check that the node is text. With the value 0x00310041 a kind 5 node gives 0x0031 and
// any other kind 0x0041.
uint16_t TCCharNode::TextCode() const { return kind == 5 ? uint16_t(value >> 16) : uint16_t(value); }

// A null node counts as a break, so a caller that runs off the text finds the end of the word
// there. Kinds 5 to 8 never break a word; the other kinds that do not carry a plain character,
// such as frames and bookmarks, always do.
bool TCCharNode::IsWordBreak(const TCCharNode* node, bool spacesOnly)
{
    if (!node)
        return true;
    bool charLike = node->kind == 0 || (node->kind == 4 && (node->flags & 0x04) && !(node->flags & 0x20));
    if (charLike) {
        uint16_t code = uint16_t(node->value);
        if (spacesOnly)
            return code == 9 || code == 10 || code == 11 || code == 32;
        if (ModelHooks().isLineBreakChar)
            return ModelHooks().isLineBreakChar(code, node->flags, false);
        // Without the break rules only the fixed break characters count.
        return (code >= 9 && code <= 12) || code == 32 || (code >= 129 && code <= 151);
    }
    if (node->kind >= 5 && node->kind <= 8)
        return false;
    return true;
}

// Bit 27 lies above the 16-bit character code, so reading the low half gives the same character
// with or without the mark. Comparing whole nodes with operator== does see the difference.
void TCCharNode::SetSpellMark(bool on)
{
    if (kind != 0 || !IsSpellMarkable(uint16_t(value)))
        return;
    if (on)
        value |= 1u << 27;
    else
        value &= ~(1u << 27);
}

bool TCCharNode::HasSpellMark() const { return kind == 0 && (value & (1u << 27)); }

bool TCCharNode::IsMarked(const TCTextAttSource* atts) const { return MarkByte(atts, attr) & 0x03; }
// A mark byte of 0x05 is a head; 0x04 is not, since the head bit means nothing without bit 0 or 1.
bool TCCharNode::IsMarkHead(const TCTextAttSource* atts) const
{
    uint8_t m = MarkByte(atts, attr);
    return (m & 0x03) && (m & 0x04);
}
bool TCCharNode::IsMarkContinuation(const TCTextAttSource* atts) const { return MarkByte(atts, attr) & 0x02; }
bool TCCharNode::HasMarkBit3(const TCTextAttSource* atts) const
{
    uint8_t m = MarkByte(atts, attr);
    return (m & 0x03) && (m & 0x08);
}
// Needs bit 1, while IsMarkedInline accepts bit 0 as well: an inline character with mark byte 0x01
// passes only the latter. GetText uses this test to leave characters out.
bool TCCharNode::IsMarkedPlain(const TCTextAttSource* atts) const
{
    return (MarkByte(atts, attr) & 0x02) && InlinePosition(atts, attr);
}
bool TCCharNode::IsMarkedInline(const TCTextAttSource* atts) const
{
    return (MarkByte(atts, attr) & 0x03) && InlinePosition(atts, attr);
}

// The document versions fetch the attribute table on every call. A loop over many nodes does
// better to fetch it once and pass it on, as GetText does.
bool TCCharNode::IsMarked(fw::Document* doc) const { return IsMarked(DocAtts(doc)); }
bool TCCharNode::IsMarkHead(fw::Document* doc) const { return IsMarkHead(DocAtts(doc)); }
bool TCCharNode::IsMarkContinuation(fw::Document* doc) const { return IsMarkContinuation(DocAtts(doc)); }
bool TCCharNode::HasMarkBit3(fw::Document* doc) const { return HasMarkBit3(DocAtts(doc)); }
bool TCCharNode::IsMarkedPlain(fw::Document* doc) const { return IsMarkedPlain(DocAtts(doc)); }
bool TCCharNode::IsMarkedInline(fw::Document* doc) const { return IsMarkedInline(DocAtts(doc)); }

uint16_t TCCharNode::GetStyleIndex(const TCTextAttSource* atts) const
{
    const uint8_t* r = AttRecord(atts, attr);
    return r ? fw::GetU16(r + kAttStyleIndex) : 0;
}

// The character code is tried first, so Hebrew and Arabic letters need no table. Tab and paragraph
// end are refused before the attribute is read; otherwise they would count as right-to-left
// whenever their attribute has such a character set.
bool TCCharNode::IsRightToLeft(const TCTextAttSource* atts) const
{
    if (kind != 0)
        return false;
    uint16_t code = uint16_t(value);
    if (code >= 0x0590 && code <= 0x06FF)
        return true;
    if (code == 9 || code == 10)
        return false;
    const uint8_t* r = AttRecord(atts, attr);
    if (!r)
        return false;
    uint8_t cs = r[kAttCharset];
    return cs == 5 || cs == 177 || cs == 178;
}

// The node's kind is not tested, and the value of a character would be looked up as if it were a
// frame id. Ask IsObject first, as GetText does.
TCFrame* TCCharNode::GetAnchoredFrame(const TCCharNode* node, CZelDoc* doc)
{
    return node && doc ? doc->FindFrameById(int32_t(node->value)) : nullptr;
}

// Changes only the value; kind and flags must make the node an object for IsObject to recognise
// it.
void TCCharNode::AttachFrame(TCCharNode* node, CZelDoc* doc, TCFrame* frame)
{
    if (!node || !doc || !frame)
        return;
    if (TCFrameList* list = doc->GetAnchoredFrameList())
        list->AddFrame(frame, -99999);
    node->value = uint32_t(frame->m_id);
}

void TCCharNode::SetValueHigh(TCCharNode* node, uint16_t high)
{
    if (node)
        node->value = (node->value & 0xFFFFu) | (uint32_t(high) << 16);
}

// Each call overwrites the node the previous one returned, so two results held by reference are
// the same node. Note that value and attribute come first here, unlike the field order of
// TCCharNode.
const TCCharNode& MakeCharNode(uint32_t value, uint16_t attr, uint8_t kind, uint8_t flags)
{
    static TCCharNode shared;
    shared = TCCharNode {kind, flags, attr, value};
    return shared;
}

// ---- TCCharNodeArray ----

void TCCharNodeArray::SetSize(int newSize, int growBy)
{
    // Stops only debug builds; in a release build a negative size goes on to the branch that frees
    // the storage.
    Q_ASSERT_X(newSize >= 0, "TCCharNodeArray::SetSize", "negative size");
    if (growBy >= 0)
        m_growBy = growBy;
    if (newSize <= 0) {
        m_data.reset();
        m_count = m_capacity = 0;
        return;
    }
    if (!m_data) {
        m_data.reset(new TCCharNode[size_t(newSize)]());
        m_count = m_capacity = newSize;
        return;
    }
    if (newSize <= m_capacity) {
        // Slots beyond the count may still hold old nodes, because RemoveAt and the bookmark
        // filter lower the count without clearing. They are reset before they become visible
        // again.
        for (int i = m_count; i < newSize; ++i)
            m_data[i] = TCCharNode {};
        m_count = newSize;
        return;
    }
    // A step of 0 means an eighth of the count, kept between 4 and 1024: 80 nodes grow by 10, 16
    // nodes by 4.
    int grow = m_growBy ? m_growBy : std::clamp(m_count / 8, 4, 1024);
    // With a step of 10 and a capacity of 20, asking for 21 nodes allocates 30 and asking for 50
    // allocates exactly 50. Pointers and references into the array are invalid after this branch.
    int newCapacity = std::max(m_capacity + grow, newSize);
    std::unique_ptr<TCCharNode[]> data(new TCCharNode[size_t(newCapacity)]());
    std::copy(m_data.get(), m_data.get() + m_count, data.get());
    m_data = std::move(data);
    m_count = newSize;
    m_capacity = newCapacity;
}

int TCCharNodeArray::Add(const TCCharNode& node)
{
    TCCharNode copy = node; // node may live in this array
    SetSize(m_count + 1);
    m_data[m_count - 1] = copy;
    return m_count - 1;
}

void TCCharNodeArray::InsertAt(int index, const TCCharNode& node, int count)
{
    if (count <= 0)
        return;
    TCCharNode copy = node;
    int old = m_count;
    index = std::clamp(index, 0, old);
    SetSize(old + count);
    // The tail moves from its last node backwards because source and target may overlap. With 5
    // nodes, index 2 and count 3, nodes 2 to 4 go to 5 to 7 and the fill then covers 2 to 4.
    std::move_backward(m_data.get() + index, m_data.get() + old, m_data.get() + old + count);
    std::fill(m_data.get() + index, m_data.get() + index + count, copy);
}

// Closes the gap in place and keeps the capacity, even when the last node goes; only SetSize(0)
// gives the storage back.
void TCCharNodeArray::RemoveAt(int index, int count)
{
    if (index < 0 || count <= 0 || index >= m_count)
        return;
    count = std::min(count, m_count - index);
    std::move(m_data.get() + index + count, m_data.get() + m_count, m_data.get() + index);
    m_count -= count;
}

// The result 0 covers both the end of the array and a node that is not text. Index -1 is allowed
// and gives the first node's character.
uint16_t TCCharNodeArray::GetCharAfter(int index) const
{
    const TCCharNode* n = At(index + 1);
    return n && n->IsText() ? n->TextCode() : 0;
}

// Position 1 reads node 0 and position m_count reads the last node.
uint16_t TCCharNodeArray::GetCharBefore(int position) const
{
    if (position <= 0)
        return 0;
    const TCCharNode* n = At(position - 1);
    return n && n->IsText() ? n->TextCode() : 0;
}

// Flags must match exactly, not just contain the given bits. A range that reaches past the array
// is refused with -1 rather than shortened.
int TCCharNodeArray::FindNode(int from, int to, uint8_t kind, uint8_t flags) const
{
    if (from < 0 || from > m_count || to > m_count)
        return -1;
    for (int i = from; i < to; ++i)
        if (m_data[i].kind == kind && m_data[i].flags == flags)
            return i;
    return -1;
}

// Judges the two neighbours, not the node at index. In "a-b" the hyphen is no boundary, in "a- "
// it is, because a space (32) lies below the range 33 to 143. The first and last nodes are always
// boundaries.
bool TCCharNodeArray::IsRunBoundary(int index) const
{
    if (index <= 0 || index >= m_count - 1)
        return true;
    auto plain = [](const TCCharNode& n) {
        uint16_t c = uint16_t(n.value);
        return n.kind == 0 && n.flags == 0 && c >= 33 && c <= 143;
    };
    return !(plain(m_data[index - 1]) && plain(m_data[index + 1]));
}

// Relies on numbers rising along the line: a direct reference simply becomes the last one, while a
// frame can only raise it. References 3 and 4 followed by a frame holding 5 to 6 give 3 and 6. A
// first of 0 means nothing was found yet.
void TCCharNodeArray::GetFootnoteRefRange(fw::Document* doc, TCLine* line, int& first, int& last) const
{
    first = last = 0;
    for (int i = 0; i < m_count; ++i) {
        const TCCharNode& n = m_data[i];
        if (n.kind == 2 && n.flags == 1) {
            int number = int(n.value & 0xFFFF);
            if (!first)
                first = number;
            last = number;
        } else if (n.IsObject() && doc && ModelHooks().frameFootnoteRefRange) {
            int f = 0, l = 0;
            if (ModelHooks().frameFootnoteRefRange(doc, n.value, &f, &l)) {
                if (!first)
                    first = f;
                if (l > last)
                    last = l;
            }
        }
    }
}

// An empty range returns before the target is touched, so its old nodes stay even when append is
// false. Otherwise append false replaces the whole content, as the array is resized to just the
// copied nodes.
int TCCharNodeArray::CopyRange(const TCCharNodeArray* source, int from, int to, bool append)
{
    if (!source || from >= to)
        return 0;
    from = std::max(from, 0);
    to = std::min(to, source->m_count);
    if (from >= to)
        return 0;
    int n = to - from;
    if (source == this) {
        // Copying out of ourselves: take the nodes first, the resize may move them.
        std::unique_ptr<TCCharNode[]> tmp(new TCCharNode[size_t(n)]);
        std::copy(m_data.get() + from, m_data.get() + to, tmp.get());
        int at = append ? m_count : 0;
        SetSize(at + n);
        std::copy(tmp.get(), tmp.get() + n, m_data.get() + at);
        return n;
    }
    int at = append ? m_count : 0;
    SetSize(at + n);
    std::copy(source->m_data.get() + from, source->m_data.get() + to, m_data.get() + at);
    return n;
}

// Appends to text without clearing it. A node adds one character or none, so offsets in the result
// match node indexes only if no node was left out.
void TCCharNodeArray::GetText(fw::Document* doc, QString& text, int from, int to, bool keepTabs, bool keepMarked,
    bool keepLineBreaks, bool skipSymbolTest) const
{
    from = std::max(from, 0);
    to = std::min(to, m_count);
    const TCTextAttSource* atts = DocAtts(doc);
    // Attribute indexes have 16 bits, so -1 matches none and the first test fetches a face name.
    // After that the name is fetched only when the attribute changes, not for each character of a
    // run.
    int lastAttr = -1;
    bool symbolFace = false;
    for (int i = from; i < to; ++i) {
        const TCCharNode& n = m_data[i];
        if (n.IsText()) {
            if (!keepMarked && n.IsMarkedPlain(atts))
                continue;
            uint16_t code = uint16_t(n.value);
            if (code == 9 && !keepTabs)
                code = ' ';
            else if (code == 11 && !keepLineBreaks)
                code = ' ';
            else if (code <= 255 && !skipSymbolTest && atts) {
                if (n.attr != lastAttr) {
                    lastAttr = n.attr;
                    QString face = atts->GetHangulFaceName(n.attr);
                    symbolFace = face.contains(QLatin1String("Wingding")) || face.contains(QLatin1String("Webding"));
                }
                // In a symbol font a code up to 255 stands for a picture, so the letter with that
                // code would be misleading as text.
                if (symbolFace)
                    code = ' ';
            }
            text.append(QChar(code));
        } else if (n.kind == 1 && n.flags) {
            continue;
        } else if (n.IsObject()) {
            // The anchoring of the frame decides; a frame not laid out as a character adds nothing.
            TCFrame* frame = TCCharNode::GetAnchoredFrame(&n, dynamic_cast<CZelDoc*>(doc));
            if (frame && frame->GetPlacementMode() != 0)
                text.append(QChar(' '));
        } else if (n.kind == 4 && n.flags) {
            // Kind 4 nodes with flag 0x04 or 0x20 were taken by the branches above, so only those
            // with other flags arrive here.
            continue;
        } else {
            // What remains, such as a footnote reference, leaves one space and so keeps the words
            // on either side apart.
            text.append(QChar(' '));
        }
    }
}

// Works in UTF-16 units, so a character outside the basic plane becomes two nodes. Each unit is a
// separate InsertAt that shifts the tail again.
void TCCharNodeArray::InsertText(const QString& text, uint16_t attr, int index)
{
    index = std::clamp(index, 0, m_count);
    for (qsizetype i = 0; i < text.size(); ++i)
        InsertAt(index + int(i), TCCharNode {0, 0, attr, text[i].unicode()});
}

// The public entry is not virtual; a derived array changes its storage by overriding
// SerializeNodes.
void TCCharNodeArray::Serialize(fw::Archive& ar) { SerializeNodes(ar); }

void TCCharNodeArray::SerializeNodes(fw::Archive& ar)
{
    // The nodes are the element's fixed part, 8 bytes each; builds before this one wrote them
    // as its tail with a fixed part of 0, which is read as well.
    if (ar.IsStoring()) {
        ElementPtr e = NewElement(kCharNodeArrayTag, uint32_t(m_count) * 8);
        AllocElementParts(e.get());
        for (int i = 0; i < m_count; ++i) {
            // Kind is at byte 0, flags at 1, attribute at 2 and value at 4, so node 3 starts at
            // byte 24. The loading half below reads the same offsets, and both must change
            // together.
            uint8_t* p = e->fixed + size_t(i) * 8;
            p[0] = m_data[i].kind;
            p[1] = m_data[i].flags;
            fw::PutU16(p + 2, m_data[i].attr);
            fw::PutU32(p + 4, m_data[i].value);
        }
        TWriteElement(ar, e.get());
        return;
    }

    // A line indexes its nodes with 16 bits, so more than that is a damaged element.
    constexpr uint32_t kMaxBytes = 0xFFFFu * 8;
    ElementPtr e = NewElement(kCharNodeArrayTag, 0);
    // A part that claims a size but has no bytes is refused as well as one that is too long. The
    // array has not been changed at this point, so it keeps its former nodes when the exception
    // leaves.
    if (!TReadElementAnySize(ar, e.get(), kMaxBytes) || (e->fixedSize && !e->fixed) || (e->tailSize && !e->tail)
        || e->tailSize > kMaxBytes) {
        ModelShowMessage(kMsgNodeArrayUnreadable);
        throw fw::UserException();
    }
    const uint8_t* bytes = e->fixedSize ? e->fixed : e->tail;
    const uint32_t size = e->fixedSize ? e->fixedSize : e->tailSize;
    // A size that is not a multiple of 8 is never written; its odd bytes are ignored.
    fw::RecordView rec(bytes, size);
    int count = int(size / 8);
    SetSize(count);
    for (int i = 0; i < count; ++i) {
        size_t off = size_t(i) * 8;
        m_data[i] = TCCharNode {rec.U8(off), rec.U8(off + 1), rec.U16(off + 2), rec.U32(off + 4)};
    }

    // Bookmarks and code conversion depend on the document; without one the nodes stay exactly as
    // read.
    fw::Document* doc = ar.GetDocument();
    if (!doc)
        return;
    if (ModelHooks().bookmarkExists) {
        // Compacts in place: w never passes i, so no unread node is overwritten. For a character,
        // a dead bookmark and a character, the third node moves to slot 1 and the count becomes 2.
        int w = 0;
        for (int i = 0; i < m_count; ++i) {
            const TCCharNode& n = m_data[i];
            if (n.kind == 1 && !ModelHooks().bookmarkExists(doc, uint16_t(n.value)))
                continue;
            m_data[w++] = n;
        }
        m_count = w;
    }
    auto* zel = dynamic_cast<CZelDoc*>(doc);
    // Must run only once on freshly read nodes, since a second pass would treat Unicode values as
    // CP949 codes. Only the low half is replaced; the high half, with the spell mark of a
    // character or the shown code of kind 5, is kept.
    if (zel && zel->m_nodeFormatLevel < 10 && ModelHooks().cp949CodeToUnicode) {
        for (int i = 0; i < m_count; ++i) {
            TCCharNode& n = m_data[i];
            if (n.IsText()) {
                uint32_t u = ModelHooks().cp949CodeToUnicode(n.value & 0xFFFF) & 0xFFFF;
                n.value = (n.value & 0xFFFF0000u) | u;
            }
        }
    }
}

// ---- code functions ----

bool IsTextNodeAt(const TCCharNodeArray* array, int index, int mode)
{
    const TCCharNode* n = array ? array->At(index) : nullptr;
    if (!n)
        return false;
    // Differs from IsText: kind 4 passes whatever its flags, and kinds 7, 8 and 9 fail.
    if (n->kind == 0 || n->kind == 4)
        return true;
    return n->kind == 5 && mode == 1 && n->flags == 2;
}

// In mode 1 whatever is not text reads as a space, an index outside the array included; other
// modes give 0 there.
uint16_t GetNodeCharCode(const TCCharNodeArray* array, int index, int mode)
{
    if (IsTextNodeAt(array, index, mode))
        return array->At(index)->TextCode();
    return mode == 1 ? 32 : 0;
}

uint16_t GetTextNodeAttrIndex(const TCLine* line, int index)
{
    // The range is checked before the index is narrowed to 16 bits; 65536 would otherwise wrap to
    // 0 and read the first node.
    const TCCharNode* n = line && index >= 0 && index <= 0xFFFF ? line->GetCharNode(uint16_t(index)) : nullptr;
    return n && n->IsText() ? n->attr : 0;
}

uint16_t WideCharToCodePageChar(uint16_t ch)
{
    // 1042 is Korean, also assumed when the hook is missing. Only Japanese (1041) and Simplified
    // Chinese (2052) choose another code page.
    int lang = ModelHooks().uiLanguage ? ModelHooks().uiLanguage() : 1042;
    const char* codePage = "CP949";
    if (lang == 1041)
        codePage = "CP932";
    else if (lang == 2052)
        codePage = "CP936";
    iconv_t cd = iconv_open(codePage, "UTF-16LE");
    if (cd == iconv_t(-1))
        return 0;
    // The low byte goes first to match the UTF-16LE given to iconv_open, whatever the byte order
    // of the machine.
    char in[2] = {char(ch & 0xFF), char(ch >> 8)};
    char out[8] = {};
    char* inp = in;
    char* outp = out;
    size_t inLeft = 2, outLeft = sizeof out;
    size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    size_t written = sizeof out - outLeft;
    // A character that the code page lacks gives 0, as does a converter that cannot be opened.
    if (r == size_t(-1) || written == 0)
        return 0;
    uint8_t b0 = uint8_t(out[0]);
    uint8_t b1 = written > 1 ? uint8_t(out[1]) : 0;
    // A single-byte result sits in the high byte: "A" gives 0x4100, not 0x41. In CP949 the
    // syllable U+AC00 gives 0xB0A1.
    return uint16_t((b0 << 8) | b1);
}

// ---- TCPositionKey ----

void TCPositionKey::Init(uint8_t type, uint8_t anchoring, uint16_t page, int32_t id, int32_t note, int32_t line, int32_t ch)
{
    frameType = type;
    anchorMode = anchoring;
    pageNumber = page;
    frameId = id;
    noteNumber = note;
    lineIndex = line;
    charIndex = ch;
}

// Page and character are left out, so two places in the same paragraph of the same text compare
// equal. For frame types 2 and 16 the frame id is not compared either.
bool TCPositionKey::IsEqual(const TCPositionKey& other) const
{
    if (frameType != other.frameType || anchorMode != other.anchorMode || noteNumber != other.noteNumber
        || lineIndex != other.lineIndex)
        return false;
    if (frameType == 2 || frameType == 16)
        return true;
    return frameId == other.frameId;
}

// Places this key relative to the other one, with the frame id always compared. With span 5 and
// the other key at 10, character 10 gives 1, 15 gives 2, 11 to 14 give 3, 5 gives 4 and anything
// else 0.
int TCPositionKey::CompareOffset(const TCPositionKey& other, int span) const
{
    if (span >= 30000 || frameType != other.frameType || anchorMode != other.anchorMode || frameId != other.frameId
        || noteNumber != other.noteNumber || lineIndex != other.lineIndex)
        return 0;
    int b = charIndex, c = other.charIndex;
    if (b == c)
        return 1;
    if (b == c + span)
        return 2;
    if (b > c && b < c + span)
        return 3;
    if (b == c - span)
        return 4;
    return 0;
}

int TCPositionKey::Set(CZelDoc* doc, TCFrame* frame, TCLine* line, int ch)
{
    if (!doc || !frame || !line)
        return 0;
    int paragraphs = 0, chars = 0;
    if (!GetPositionIndexes(doc, frame, line, ch, paragraphs, chars))
        return 0;
    // Page numbers count from 1, and 1 also stands for a frame whose page cannot be determined.
    uint16_t page = 1;
    if (TCPage* p = frame->GetPage())
        if (TCPageArray* array = p->GetOwner())
            if (int i = array->IndexOf(p); i >= 0)
                page = uint16_t(i + 1);
    Init(frame->m_type, uint8_t(frame->GetPlacementMode()), page, frame->m_id, line->GetNoteNumber(), paragraphs, chars);
    return 1;
}

// The frame type decides where the text begins, and the stored counts are then walked from that
// first line. Page and anchoring play no part, so a frame that has moved to another page is still
// found by its id.
int TCPositionKey::Resolve(CZelDoc* doc, TCLine*& line, int& index, bool clamp) const
{
    if (!doc || !frameType)
        return 0;
    TCLine* start = nullptr;
    if (frameType == 2) {
        start = GetDocumentFirstLine(doc);
    } else if (frameType == 18) {
        start = ModelHooks().findNoteText ? ModelHooks().findNoteText(doc, noteNumber) : nullptr;
    } else {
        // A cell's frame is not among the document's frames: it is looked for in the tables.
        TCFrame* frame = frameType == 16 ? FindFrameOrCellById(doc, frameId) : doc->FindFrameById(frameId);
        // The id may now belong to nothing, or to a frame that holds no text; both end the search
        // with line and index untouched.
        if (!frame || !frame->IsTextBearing())
            return 0;
        start = frameType == 16 ? FindFirstTextLine(frame) : frame->GetFirstLine();
    }
    if (!start)
        return 0;
    return ResolvePositionIndexes(line, index, start, lineIndex, charIndex, clamp);
}
