/*
 * Builds, stores, loads and walks one laid-out line of text. Storing writes a fixed 28-byte record
 * and then, if there is one, the node array; loading reads them in that order and then brings old
 * nodes up to date when the archive has a document. The flag word packs four bytes that the flag
 * codes, the paragraph walks and storage all share. Walks go through the owning list, so a line
 * without an owner has no neighbours.
 */
#include "model/line.h"

#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"
#include "layout/navigation.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/linelist.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "outside/docstore/docstore.h"
#include "outside/fontsvc/fontsvc.h"

namespace {

constexpr int kErrGetLineFlag = 333;
constexpr int kErrSetLineFlag = 334;
constexpr int kMsgLineUnreadable = 9624;
constexpr int kMsgKind8FontMissing = 21519;
constexpr int kMsgKind9FontMissing = 21520;
constexpr int kAppTitleString = 57344;
constexpr unsigned kIconInformation = 0x40;
constexpr uint32_t kSpellCheckMark = 1u << 31;

bool g_kind8Checked = false;
bool g_kind9Checked = false;

// Asks the font services once per run whether a special font is there; tells the user when not.
void CheckSpecialFont(bool& checked, int ordinal, int message)
{
    if (checked)
        return;
    checked = true;
    int available = 0;
    // A hook, when set, answers in place of the font services. Without one, ordinal 22 asks about
    // the kind-8 font and any other ordinal about the kind-9 font.
    if (ModelHooks().specialFontAvailable)
        available = ModelHooks().specialFontAvailable(ordinal);
    else
        available = ordinal == 22 ? FsHasKind8Font() : FsHasKind9Font();
    if (available == 0)
        ModelShowMessage(message, kAppTitleString, kIconInformation);
}

} // namespace

// ---- old special codes ----

bool ConvertOldSpecialCode(uint16_t code, uint32_t& result)
{
    int lead = code >> 8;
    int trail = (code & 0xFF) - 0xA1;
    int rowLength = lead >= 0xB0 && lead <= 0xC0 ? 94 : lead == 0xC1 ? 77 : lead == 0xC2 ? 38 : 0;
    // A low byte under 0xA1 makes trail negative, and a lead byte outside 0xB0 to 0xC2 has row
    // length 0, so both end here. The result is left untouched on failure.
    if (trail < 0 || trail >= rowLength)
        return false;
    // Rows are 94 entries apart even where a row is shorter. 0xB1A1 is entry 94 and gives
    // 0x01013E5E; 0xC1E8 has trail 71 and gives 0x2460; 0xC2C0 is entry 18 * 94 + 31 = 1723 and
    // gives 0x800044BB.
    int entry = (lead - 0xB0) * 94 + trail;
    // Most entries are composed codes in one run. The last six of row 0xC1 are plain symbols
    // (circled digits one to six) and the last seven of row 0xC2 carry 0x8000 in the high half.
    if (lead == 0xC1 && trail >= 71)
        result = 0x2460u + uint32_t(trail - 71);
    else if (lead == 0xC2 && trail >= 31)
        result = 0x80000000u | uint32_t(0x3E00 + entry);
    else
        result = 0x01013E00u + uint32_t(entry);
    return true;
}

// ---- construction ----

TCLine::TCLine() = default;

// Only notes the owner. The line is not linked into the list yet: its next and previous pointers
// still point to itself.
TCLine::TCLine(TCLineList* owner) : m_owner(owner) {}

// The copy has no owner and its work value starts at 0. The flag word is copied whole, so a copy
// of a line waiting for relayout can carry the commit mark while its positions are empty.
TCLine::TCLine(const TCLine& other)
    : m_paraAtt(other.m_paraAtt), m_style(other.m_style), m_y(other.m_y), m_ascent(other.m_ascent),
      m_descent(other.m_descent), m_flags(other.m_flags), m_noteNumber(other.m_noteNumber),
      m_numberingValue(other.m_numberingValue), m_bulletNumber(other.m_bulletNumber),
      m_layoutValue(other.m_layoutValue)
{
    // Positions are only worth copying from a committed line that is not waiting for relayout.
    if ((other.GetFlagByte(2) & 0x04) && !other.IsRelayoutPending())
        m_x = other.m_x;
}

TCLine::~TCLine() = default;

bool TCLine::IsValid() const { return m_owner && m_nodes; }

// The line must come from new, and no pointer to it may be used afterwards. Without an owner it is
// simply deleted.
void TCLine::DeleteThroughOwner()
{
    if (m_owner)
        m_owner->RemoveLine(this);
    delete this;
}

TCFrame* TCLine::GetFrame() const { return m_owner ? m_owner->GetOwnerFrame() : nullptr; }

TCPage* TCLine::GetPage() const
{
    TCFrame* frame = GetFrame();
    return frame ? frame->GetPage() : nullptr;
}

// Climbs from list to frame, page, page array and document. A gap at any step gives null, so
// callers must expect null for a line that is not placed yet.
CZelDoc* TCLine::GetDocument() const
{
    TCPage* page = GetPage();
    TCPageArray* array = page ? page->GetOwner() : nullptr;
    return array ? array->GetDocument() : nullptr;
}

// ---- nodes ----

TCCharNodeArray* TCLine::EnsureNodes()
{
    if (!m_nodes)
        m_nodes = std::make_unique<TCCharNodeArray>(10);
    return m_nodes.get();
}

TCCharNode* TCLine::GetCharNode(uint16_t index) const { return m_nodes ? m_nodes->At(index) : nullptr; }

uint16_t TCLine::GetCharCount() const { return m_nodes ? uint16_t(m_nodes->GetSize()) : 0; }

TCCharNode* TCLine::GetFirstNode() const { return m_nodes ? m_nodes->At(0) : nullptr; }

TCCharNode* TCLine::GetLastNode() const { return m_nodes ? m_nodes->At(m_nodes->GetSize() - 1) : nullptr; }

TCCharNode* TCLine::GetFirstTextNode() const
{
    if (!m_nodes)
        return nullptr;
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if ((*m_nodes)[i].IsText())
            return m_nodes->At(i);
    // With no text node the first node is returned, so a result that is not null does not prove
    // the line has text. GetSecondTextNode returns null in that case.
    return m_nodes->At(0);
}

TCCharNode* TCLine::GetSecondTextNode() const
{
    if (!m_nodes)
        return nullptr;
    bool seen = false;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        if (!(*m_nodes)[i].IsText())
            continue;
        if (seen)
            return m_nodes->At(i);
        seen = true;
    }
    return nullptr;
}

// Wants kind 0 with no flags at all; the value is not looked at. It falls back to the first node
// as GetFirstTextNode does.
TCCharNode* TCLine::GetFirstPlainChar() const
{
    if (!m_nodes)
        return nullptr;
    for (int i = 0; i < m_nodes->GetSize(); ++i)
        if ((*m_nodes)[i].kind == 0 && (*m_nodes)[i].flags == 0)
            return m_nodes->At(i);
    return m_nodes->At(0);
}

uint16_t TCLine::GetCharBefore(int position) const { return m_nodes ? m_nodes->GetCharBefore(position) : 0; }

void TCLine::ClearLinks()
{
    m_sourceLinks.clear();
    m_resultLinks.clear();
}

// ---- flags ----

int TCLine::GetLineFlag(int code) const
{
    // Codes 1 to 4 are single bits of byte 0, and 5 and 6 are two-bit fields there. Code 6 covers
    // the paragraph marks: 1 is first, 2 is last, 3 is both. Code 7 is all of byte 1. The outline
    // level and the spell-check mark have no code and are reached through their own accessors.
    uint8_t b0 = GetFlagByte(0);
    switch (code) {
    case 1: return b0 & 0x01;
    case 2: return (b0 >> 1) & 1;
    case 3: return (b0 >> 2) & 1;
    case 4: return (b0 >> 3) & 1;
    case 5: return (b0 >> 4) & 3;
    case 6: return (b0 >> 6) & 3;
    case 7: return GetFlagByte(1);
    case 8: return GetFlagByte(2) & 1;
    case 9: return (GetFlagByte(2) >> 1) & 1;
    case 10: return (GetFlagByte(2) >> 2) & 1;
    case 11: return (GetFlagByte(2) >> 3) & 1;
    case 12: return GetFlagByte(3) & 1;
    case 13: return (GetFlagByte(3) >> 1) & 1;
    default:
        ModelShowErrorCode(kErrGetLineFlag);
        return 0;
    }
}

// Returns the whole changed byte, not the flag or its former value. An unknown code leaves the
// flags alone and returns 0. Single-bit codes take any nonzero value as 1, while codes 5, 6 and 7
// keep the low bits of the value.
int TCLine::SetLineFlag(int code, int value)
{
    auto setBits = [this](int byte, int shift, int mask, int v) {
        uint8_t b = GetFlagByte(byte);
        // The field is cleared before the new value goes in, so old bits do not mix with it.
        // Setting code 6 to 2 in byte 0x44 clears 0xC0, leaving 0x04, and gives 0x84.
        b = uint8_t((b & ~(mask << shift)) | ((v & mask) << shift));
        SetFlagByte(byte, b);
        return int(b);
    };
    int bit = value ? 1 : 0;
    switch (code) {
    case 1: return setBits(0, 0, 1, bit);
    case 2: return setBits(0, 1, 1, bit);
    case 3: return setBits(0, 2, 1, bit);
    case 4: return setBits(0, 3, 1, bit);
    case 5: return setBits(0, 4, 3, value);
    case 6: return setBits(0, 6, 3, value);
    case 7: return setBits(1, 0, 0xFF, value);
    case 8: return setBits(2, 0, 1, bit);
    case 9: return setBits(2, 1, 1, bit);
    case 10: return setBits(2, 2, 1, bit);
    case 11: return setBits(2, 3, 1, bit);
    case 12: return setBits(3, 0, 1, bit);
    case 13: return setBits(3, 1, 1, bit);
    default:
        ModelShowErrorCode(kErrSetLineFlag);
        return 0;
    }
}

// ---- storage ----

void TCLine::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The commit mark and the spell-check mark describe this session only.
        uint8_t committed = GetFlagByte(2) & 0x04;
        SetFlagByte(2, GetFlagByte(2) & ~0x04);
        SetSpellChecked(false);

        ElementPtr e = NewElement(kLineTag, kLineRecordSize);
        AllocElementParts(e.get());
        // These offsets must match the ones read further down. Fields fill bytes 0 to 27 without
        // gaps, and changing one side alone makes stored lines unreadable or wrong.
        uint8_t* p = e->fixed;
        fw::PutU32(p + 0, uint32_t(m_y));
        fw::PutU32(p + 4, uint32_t(m_ascent));
        fw::PutU32(p + 8, uint32_t(m_descent));
        fw::PutU32(p + 12, m_flags);
        fw::PutU16(p + 16, m_paraAtt);
        fw::PutU16(p + 18, m_style);
        fw::PutU16(p + 20, m_noteNumber);
        fw::PutU16(p + 22, m_numberingValue);
        p[24] = m_nodes ? 1 : 0;
        p[25] = uint8_t(m_layoutValue);
        fw::PutU16(p + 26, m_bulletNumber);
        // The commit mark may return only after the flag word has been written above, or it would
        // be stored. The spell-check mark stays off, so storing does change the line.
        SetFlagByte(2, GetFlagByte(2) | committed);
        TWriteElement(ar, e.get());
        // The array follows the record in the stream, and byte 24 tells the reader whether to
        // expect it.
        if (m_nodes)
            m_nodes->Serialize(ar);
        return;
    }

    ElementPtr e = NewElement(kLineTag, kLineRecordSize);
    // A failed read, another record size or a missing fixed part all end the load. The message is
    // shown first, then the exception leaves through the caller.
    if (!TReadElement(ar, e.get()) || e->fixedSize != kLineRecordSize || !e->fixed) {
        ModelShowMessage(kMsgLineUnreadable);
        throw fw::UserException();
    }
    fw::RecordView rec(e->fixed, e->fixedSize);
    m_y = rec.I32(0);
    m_ascent = rec.I32(4);
    m_descent = rec.I32(8);
    m_flags = rec.U32(12);
    m_paraAtt = rec.U16(16);
    m_style = rec.U16(18);
    m_noteNumber = rec.U16(20);
    m_numberingValue = rec.U16(22);
    bool hasNodes = rec.U8(24) != 0;
    m_layoutValue = rec.U8(25);
    m_bulletNumber = rec.U16(26);
    SetSpellChecked(false);
    e.reset();

    if (hasNodes)
        EnsureNodes()->Serialize(ar);

    // Without a document the nodes stay as stored, and so do those of a clip being loaded. A
    // document that is not a CZelDoc still gets the fixups.
    if (fw::Document* doc = ar.GetDocument()) {
        auto* zel = dynamic_cast<CZelDoc*>(doc);
        if (!(zel && zel->m_clipLoading))
            LoadFixups(doc);
    }
}

// Rewrites nodes in place. A converted kind-5 node becomes kind 0 or 7, so a later pass does not
// convert it again.
void TCLine::LoadFixups(fw::Document* doc)
{
    if (!m_nodes)
        return;
    for (int i = 0; i < m_nodes->GetSize(); ++i) {
        TCCharNode& n = (*m_nodes)[i];
        if (n.kind == 0)
            n.value &= ~kSpellCheckMark;
        if (n.kind == 4 && (n.flags & 0x03)) {
            // Without a field array there is nothing to check the reference against; keep it.
            if (ModelHooks().fieldLoadFlags) {
                // A negative answer sets the reference to 0 and keeps the flags. Otherwise only
                // the top two bits of the answer are added: flags 0x01 with answer 0x80 become
                // 0x81.
                int f = ModelHooks().fieldLoadFlags(doc, n.value);
                if (f < 0)
                    n.value = 0;
                else
                    n.flags |= uint8_t(f & 0xC0);
            }
        } else if (n.kind == 5 && n.flags == 4) {
            // The old code sits in the high half of the value, and the attribute survives in every
            // outcome. Plain symbols and results with high half 0x8000 become kind 0; composed
            // codes such as 0x01013E00 become kind 7 with flag 1.
            uint32_t r = 0;
            if (!ConvertOldSpecialCode(uint16_t(n.value >> 16), r))
                n = TCCharNode {0, 0, n.attr, 0xA4D4};
            else if (r < 0x10000 || (r >> 16) == 0x8000)
                n = TCCharNode {0, 0, n.attr, r};
            else
                n = TCCharNode {7, 1, n.attr, r};
        } else if (n.kind == 8) {
            CheckSpecialFont(g_kind8Checked, 22, kMsgKind8FontMissing);
        } else if (n.kind == 9 && n.flags) {
            CheckSpecialFont(g_kind9Checked, 23, kMsgKind9FontMissing);
        }
    }
}

void TCLine::ResetSpecialFontNotices() { g_kind8Checked = g_kind9Checked = false; }

// Three nodes give 76 + 24 = 100. An empty array still gives 76; only a missing one gives 52.
int TCLine::GetStoredSize() const { return m_nodes ? 76 + 8 * m_nodes->GetSize() : 52; }

// ---- navigation ----

namespace {
// The neighbour comes from the list, which can go on into a linked frame. It does not follow the
// raw circular links, so walks can end on null.
TCLine* NextAcross(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetNextLine(line) : nullptr; }
TCLine* PrevAcross(const TCLine* line) { return line->GetOwner() ? line->GetOwner()->GetPrevLine(line) : nullptr; }
} // namespace

TCLine* TCLine::GetChainFirstLine()
{
    TCLine* line = this;
    while (TCLine* prev = PrevAcross(line))
        line = prev;
    return line;
}

TCLine* TCLine::GetChainLastLine()
{
    TCLine* line = this;
    while (TCLine* next = NextAcross(line))
        line = next;
    return line;
}

TCLine* TCLine::GetLastLineInList()
{
    TCLine* line = this;
    if (!m_owner)
        return line;
    // GetNext stays inside this list, unlike the chain walks above, so the starting line's owner
    // serves for every step.
    while (TCLine* next = m_owner->GetNext(line))
        line = next;
    return line;
}

// When no line back to the start of the chain carries the first mark, the chain's first line is
// returned, never null.
TCLine* TCLine::GetParagraphFirstLine()
{
    TCLine* line = this;
    while (!line->IsParagraphFirst()) {
        TCLine* prev = PrevAcross(line);
        if (!prev)
            break;
        line = prev;
    }
    return line;
}

TCLine* TCLine::GetParagraphLastLine()
{
    TCLine* line = this;
    while (!line->IsParagraphLast()) {
        TCLine* next = NextAcross(line);
        if (!next)
            break;
        line = next;
    }
    return line;
}

TCLine* TCLine::GetParagraphHeadInFrame()
{
    TCLine* line = this;
    for (;;) {
        // While an HTML clip is being written, the hook supplies the previous line, and list order
        // and relayout marks play no part.
        if (ModelHooks().htmlClipWriting && ModelHooks().htmlClipWriting()) {
            if (line->IsParagraphFirst())
                return line;
            TCLine* prev = ModelHooks().htmlClipPrevLine ? ModelHooks().htmlClipPrevLine(line) : nullptr;
            if (!prev)
                return line;
            line = prev;
            continue;
        }
        TCLineList* owner = line->GetOwner();
        // A line without an owner counts as first. That makes the function return before it uses
        // owner further down.
        bool firstInList = !owner || owner->GetFirst() == line;
        // A waiting line ends the walk unless the line before it opens the list. If the third line
        // is waiting, it is returned itself; if the second is, and it does not start a paragraph,
        // the walk takes one more step to the first.
        if (line->IsRelayoutPending()) {
            if (firstInList)
                return line;
            TCLine* prev = PrevAcross(line);
            if (prev && prev->GetOwner() && prev->GetOwner()->GetFirst() != prev)
                return line;
        }
        if (line->IsParagraphFirst() || firstInList)
            return line;
        TCLine* prev = owner->GetPrev(line);
        if (!prev)
            return line;
        line = prev;
    }
}

// The search starts behind this line, so a line that itself starts a paragraph is not returned.
TCLine* TCLine::GetNextParagraphLine()
{
    for (TCLine* line = NextAcross(this); line; line = NextAcross(line))
        if (line->IsParagraphFirst())
            return line;
    return nullptr;
}

int TCLine::GetParagraphNodeCount()
{
    TCLine* first = GetParagraphFirstLine();
    TCLine* last = GetParagraphLastLine();
    int count = 0;
    for (TCLine* line = first; line; line = NextAcross(line)) {
        count += line->GetCharCount();
        if (line == last)
            break;
    }
    return count;
}

// The index is added without a check against the target's node count. With 5 nodes here and the
// target next, index 2 gives 7; if this line is the target, the index comes back as it is.
int TCLine::CountNodesTo(const TCLine* target, int index)
{
    int count = 0;
    for (TCLine* line = this; line; line = NextAcross(line)) {
        if (line == target)
            return count + index;
        count += line->GetCharCount();
    }
    return -1;
}

TCLine* TCLine::FindLineAtNodeCount(int n, bool paragraphBounded, int& index)
{
    int counted = 0;
    TCLine* line = this;
    for (;;) {
        int c = line->GetCharCount();
        // n counts from 0. With lines of 5 and 4 nodes, n = 6 passes the first line and gives
        // index 1 on the second.
        if (counted + c >= n + 1) {
            index = n - counted;
            return line;
        }
        counted += c;
        // When n falls exactly on the end of a line inside the paragraph, the bounded form answers
        // with the index after that line's last node. With 5 nodes and n = 5 that is index 5 here;
        // the unbounded form goes on to index 0 of the next line that has nodes.
        if (paragraphBounded && counted == n && !line->IsParagraphLast()) {
            index = c;
            return line;
        }
        TCLine* next = NextAcross(line);
        if (!next) {
            // The chain ended early, so its last node is the nearest position, or index 0 on an
            // empty line.
            index = c > 0 ? c - 1 : 0;
            return line;
        }
        line = next;
    }
}

// Counts by walking from the document's start, so the cost grows with the line's position.
// FindDocumentLineByNumber is the reverse.
int TCLine::GetLineNumber()
{
    TCLine* first = GetDocumentFirstLine(GetDocument());
    int number = 1;
    for (TCLine* line = first; line; line = NextAcross(line), ++number)
        if (line == this)
            return number;
    return 0;
}

// The walk begins with this line, so a line follows itself. A null target gives false.
bool TCLine::FollowsInChain(const TCLine* target)
{
    for (TCLine* line = this; line; line = PrevAcross(line))
        if (line == target)
            return true;
    return false;
}

TCLine* FindDocumentLineByNumber(CZelDoc* doc, int number)
{
    if (number < 1)
        return nullptr;
    TCLine* line = GetDocumentFirstLine(doc);
    // Running off the chain leaves line null and stops the loop, so a number past the end gives
    // null.
    for (int i = 1; line && i < number; ++i)
        line = NextAcross(line);
    return line;
}
