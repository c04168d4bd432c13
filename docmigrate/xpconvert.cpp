// The XP document made current: document record, pages, frames, frame contents, anchored frames
// and the image store, then the current document saved.
#include "xpconvert.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "version.h"
#include "xprecords.h"

namespace dcmg {

namespace {

// Carries over the leading bytes two record layouts share. A longer source is cut to the new size,
// and a shorter one leaves the rest as FreshCur made it. Only the fixed part is copied, so a
// caller whose record has a tail, such as the strokes in ConvertPage, must move the tail itself.
Element Copy(const Element& from, uint32_t tag, uint32_t size)
{
    Element e = FreshCur(tag, size);
    std::copy_n(from.fixed.begin(), std::min<size_t>(size, from.fixed.size()), e.fixed.begin());
    return e;
}

void AppendUtf16(std::vector<uint8_t>& tail, const QString& s)
{
    const std::vector<uint8_t> b = Utf16Bytes(s);
    tail.insert(tail.end(), b.begin(), b.end());
}

// By elimination the text types are 2, 3, 16, 18, 19 and 20; 23 and above are not text.
// ConvertFrameContents converts a frame's lines only when this holds, otherwise it goes on to the
// other kinds of content.
bool IsTextType(uint8_t type)
{
    switch (type) {
    case 0: case 1: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13:
    case 14: case 15: case 17: case 21: case 22: return false;
    default: return type < 23;
    }
}

// The last node of a converted line, or null.
uint8_t* LastNode(TC2005Line& line)
{
    // Nodes are 8 bytes each. The pointer leads into the line's own vector, so it is dead as soon
    // as that vector is resized.
    std::vector<uint8_t>& n = line.m_nodes.fixed;
    return line.HasNodes() && n.size() >= 8 ? n.data() + n.size() - 8 : nullptr;
}

} // namespace

// Each table covers one unbroken run of XP codes and is indexed by the code less the first of its
// run: 6 gives k1[5], which is 216, and 205 gives k200[5], which is 424. Codes in the gaps between
// runs, 0 among them, come back as 0. A table and its range test must change together, or the
// index leaves the array.
uint32_t XpToCurrent::MapShapeCode(uint32_t code)
{
    static const uint16_t k1[] = {200, 201, 202, 203, 204, 216, 215, 214, 212, 225, 218, 237, 230, 239, 224, 236, 231, 233,
                                  217, 238, 226, 205, 235, 219, 227, 206, 220, 125, 308, 207, 208, 209, 210, 211, 107};
    static const uint16_t k100[] = {300, 305, 310, 315, 311, 316, 129, 307, 312};
    static const uint16_t k200[] = {407, 400, 401, 406, 431, 424, 425, 430, 433, 426,
                                    427, 432, 409, 402, 403, 408, 411, 404, 405, 410};
    static const uint16_t k301[] = {501, 507, 508, 500, 521, 514, 522, 515, 529, 536, 528, 535, 509, 502,
                                    510, 503, 524, 517, 523, 516, 505, 512, 504, 511, 526, 519, 525, 518,
                                    600, 604, 613, 609, 612, 608, 616, 620, 621, 617, 606, 602, 603, 607,
                                    614, 610, 611, 615, 618};
    static const uint16_t k401[] = {303, 308, 317, 304, 309, 319};
    if (code >= 1 && code <= 35)
        return k1[code - 1];
    if (code >= 100 && code <= 108)
        return k100[code - 100];
    if (code >= 200 && code <= 219)
        return k200[code - 200];
    if (code >= 301 && code <= 347)
        return k301[code - 301];
    if (code >= 401 && code <= 406)
        return k401[code - 401];
    return 0;
}

void XpToCurrent::ConvertDocumentRecord()
{
    const Element& x = m_xp.m_record;
    Element r = FreshCur(kTagDocumentRecord, kCurDocumentRecordSize);
    // A converted document has no password: its streams were decoded when read.
    r.SetU32(0, x.U32(0) & ~(kDocFlagPassword | 0x80000000u));
    // From here the fields sit four bytes further on than in the XP record; bytes 4 to 7 of the
    // current record have no XP source and stay as FreshCur left them.
    r.SetU32(8, x.U32(4));
    r.SetU32(12, x.U32(8));
    r.SetU32(16, x.U32(12));
    for (size_t i = 0; i < 20; ++i)
        r.fixed[20 + i] = x.U8(16 + i);
    r.SetU16(40, x.U16(36));
    std::vector<uint8_t> text(260, 0);
    for (size_t i = 0; i < 260; ++i)
        text[i] = x.U8(40 + i);
    // The text widens from 260 bytes to UTF-16 units at 44. Cutting it at 259 units ends it at
    // byte 561 at the latest, so the 260th unit stays untouched and the flag at 564 cannot be
    // overwritten.
    const QString s = DecodeBytes(text.data(), text.size()).left(259);
    for (qsizetype i = 0; i < s.size(); ++i)
        r.SetU16(44 + 2 * size_t(i), s[i].unicode());
    const bool grid = m_xp.HasFormGrid() && m_xp.m_formGrid.m_record.present;
    r.fixed[564] = grid ? 1 : 0;
    m_cur.m_record = std::move(r);
    if (grid) {
        m_cur.m_formGrid.m_record = m_xp.m_formGrid.m_record;
        m_cur.m_formGrid.m_record.tag = 0x13000000;
        m_cur.m_formGrid.m_record.fixed.resize(68, 0);
    }
}

// The fixed part is moved field by field because the name at 4 doubles in width: 21 bytes become
// 21 units, filling 4 to 45, and what follows moves up behind it. The tail holds four items back
// to back with their byte lengths in the fixed part, and is rebuilt item by item.
Element XpToCurrent::ConvertRecordInfo(const Element& x)
{
    Element e = FreshCur(kCurFrameRecInfo, kCurRecInfoSize);
    e.SetU16(0, x.U16(0));
    e.SetU16(2, x.U16(2));
    uint8_t name[21] = {};
    for (size_t i = 0; i < 21; ++i)
        name[i] = x.U8(4 + i);
    const QString s = DecodeBytes(name, 21).left(21);
    for (qsizetype i = 0; i < s.size(); ++i)
        e.SetU16(4 + 2 * size_t(i), s[i].unicode());
    e.fixed[46] = x.U8(25);
    e.SetU16(48, x.U16(26));
    for (size_t i = 0; i < 4; ++i)
        e.fixed[50 + i] = x.U8(28 + i);
    e.SetU32(56, x.U32(32));
    e.SetU16(60, x.U16(36));
    e.fixed[62] = x.U8(38);
    e.fixed[63] = x.U8(39);
    size_t at = 0;
    // Takes the next item from the XP tail. A decoded item gets its length rewritten in UTF-16
    // units, while the raw one keeps its byte length and is filled with zeros if the tail ends
    // early, so length and data agree. The position advances by the declared length, not by what
    // was found, so once the tail has run out the later text items come out empty.
    const auto item = [&](size_t lengthAt, size_t toAt, bool decode) {
        const size_t bytes = x.U16(lengthAt);
        const size_t have = at < x.tail.size() ? std::min(bytes, x.tail.size() - at) : 0;
        if (decode) {
            const QString t = DecodeBytes(x.tail.data() + at, have);
            e.SetU16(toAt, uint16_t(t.size()));
            AppendUtf16(e.tail, t);
        } else {
            e.SetU16(toAt, uint16_t(bytes));
            e.tail.insert(e.tail.end(), x.tail.begin() + ptrdiff_t(at), x.tail.begin() + ptrdiff_t(at + have));
            e.tail.resize(e.tail.size() + (bytes - have), 0);
        }
        at += bytes;
    };
    // The calls must follow the order of the items in the tail, since the position carries over
    // from one to the next. With lengths 10 and 4 the second item starts at 10 and the third at
    // 14.
    item(40, 64, true);
    item(42, 66, false);
    item(44, 68, true);
    item(46, 70, true);
    return e;
}

// Widening the 260-byte name to 260 units pushes the fields after it up by 260 bytes, so XP 264
// becomes 524 and 284 becomes 544. The four values at 544 to 556 are the crop that ConvertFrame
// may still mirror.
void XpToCurrent::ConvertPictureRecord(const TCXpImgObj& from, TC2005ImgObj& to)
{
    const Element& x = from.m_picture;
    Element p = FreshCur(kCurPicture, kCurPictureSize);
    std::vector<uint8_t> name(260, 0);
    for (size_t i = 0; i < 260; ++i)
        name[i] = x.U8(i);
    const QString s = DecodeBytes(name.data(), name.size()).left(259);
    for (qsizetype i = 0; i < s.size(); ++i)
        p.SetU16(2 * size_t(i), s[i].unicode());
    p.SetU32(520, x.U32(260));
    p.SetU16(524, x.U16(264));
    p.SetU16(526, x.U16(266));
    p.SetU32(528, x.U32(268));
    p.SetU32(532, x.U32(272));
    for (size_t i = 0; i < 4; ++i)
        p.SetU16(536 + 2 * i, x.U16(276 + 2 * i));
    for (size_t i = 0; i < 4; ++i)
        p.SetU32(544 + 4 * i, x.U32(284 + 4 * i));
    to.m_picture = std::move(p);
    to.m_animation = {};
    to.m_animationFrames.clear();
    if (from.m_animation.present) {
        to.m_animation = Copy(from.m_animation, 0x11040000, 8);
        for (const Element& f : from.m_animationFrames)
            to.m_animationFrames.push_back(Copy(f, 0x11050000, 28));
    }
}

// Leaves the frame without a shape when the family is not a shape family or the XP frame has none.
// Otherwise it builds the family record, then the template, and leaves the rest to
// ConvertDrawingCommon.
void XpToCurrent::ConvertShape(const TCXpFrame& from, TC2005Frame& to)
{
    const uint32_t family = from.m_record.U32(116);
    to.m_shape.reset();
    if (!TC2005Template::IsShapeFamily(family) || !from.m_shape)
        return;
    auto shape = std::make_unique<TC2005Template>(family);
    const Element& xf = from.m_shape->m_familyRecord;
    const uint32_t tag = TC2005Template::FamilyRecordTag(family);
    Element r = FreshCur(tag, TC2005Template::FamilyRecordSize(family));
    switch (family) {
    case kCurBorderShape:
        // Slots that XP has no value for are set to 0xFFFFFFFF, here and in the other families,
        // rather than left at what FreshCur put there.
        for (size_t i = 0; i < 4; ++i)
            r.SetU32(4 * i, 0xFFFFFFFFu);
        break;
    case kCurPlacard:
        r.SetU32(0, xf.present ? xf.U32(0) : 0);
        for (size_t i = 1; i < 5; ++i)
            r.SetU32(4 * i, 0xFFFFFFFFu);
        break;
    case kCurTagShape:
        // Without an XP family record this one stays as FreshCur made it, unlike the placard,
        // which gets 0 and the four 0xFFFFFFFF slots in any case.
        if (xf.present) {
            r.SetU32(0, xf.U32(0));
            for (size_t i = 1; i < 5; ++i)
                r.SetU32(4 * i, 0xFFFFFFFFu);
        }
        break;
    case kCurStar:
        for (size_t i = 0; i < 4; ++i)
            r.SetU32(4 * i, 0xFFFFFFFFu);
        break;
    case kCurBlockArrow:
        // The block arrow is the one family with several values of its own in XP: the first six
        // u32 carry over, and the eight at 24 to 55 are filled.
        for (size_t i = 0; i < 6; ++i)
            r.SetU32(4 * i, xf.U32(4 * i));
        for (size_t i = 6; i < 14; ++i)
            r.SetU32(4 * i, 0xFFFFFFFFu);
        break;
    default: break;
    }
    // A zero tag stands for a family that has no record of its own, so the fresh element is
    // dropped.
    if (tag)
        shape->m_familyRecord = std::move(r);
    const Element& xt = from.m_shape->m_template;
    Element t = FreshCur(kCurTemplate, kCurTemplateSize);
    // Bytes 4 to 71 carry over as they are, with both bounds guarded for a short XP template. The
    // first four bytes are left out because they hold the shape code, which is numbered
    // differently and goes through MapShapeCode.
    std::copy_n(xt.fixed.begin() + std::min<size_t>(4, xt.fixed.size()), std::min<size_t>(68, xt.fixed.size() > 4 ? xt.fixed.size() - 4 : 0),
                t.fixed.begin() + 4);
    t.SetU32(0, MapShapeCode(xt.U32(0)));
    t.SetU32(72, 0);
    t.tail = xt.tail;
    shape->m_template = std::move(t);
    ConvertDrawingCommon(*from.m_shape, *shape);
    to.m_shape = std::move(shape);
}

// Null entries are dropped, and the count is written last from the list that was built, so it
// matches the frames kept. For groups this recurses through ConvertFrame and ConvertFrameContents.
void XpToCurrent::ConvertFrameList(const TCXpFrameList& from, TC2005FrameList& to, bool pageAnchored)
{
    to.m_record = FreshCur(kCurFrameList, 4);
    to.m_frames.clear();
    for (const auto& f : from.m_frames)
        if (f)
            to.m_frames.push_back(ConvertFrame(*f, pageAnchored));
    to.m_record.SetU32(0, uint32_t(to.m_frames.size()));
}

// The first kind of content that matches wins, in the order group, text, drawing object, OLE item,
// table. The target's record must be filled in before the call, because ConvertTable reads the
// frame's left edge from it and writes the table's final bounds back.
void XpToCurrent::ConvertFrameContents(const TCXpFrame& from, TC2005Frame& to)
{
    const uint8_t type = from.Type();
    if (from.m_group) {
        to.m_group = std::make_unique<TC2005FrameList>();
        ConvertFrameList(*from.m_group, *to.m_group);
    } else if (from.m_lines && IsTextType(type)) {
        to.m_lines = std::make_unique<TC2005LineList>();
        m_text.ConvertText(*from.m_lines, *to.m_lines);
    } else if (from.m_drawObj) {
        if (type == 21) {
            auto linker = std::make_unique<TC2005Linker>();
            if (auto* x = dynamic_cast<const TCXpLinker*>(from.m_drawObj.get()))
                linker->m_linker = Copy(x->m_linker, kCurLinker, 40);
            ConvertDrawingCommon(*from.m_drawObj, *linker);
            to.m_drawObj = std::move(linker);
        } else if (type == 22) {
            auto art = std::make_unique<TC2005Texture>();
            ConvertDrawingCommon(*from.m_drawObj, *art);
            if (auto* x = dynamic_cast<const TCXpTexture*>(from.m_drawObj.get())) {
                const Element& xa = x->m_textArt;
                Element a = FreshCur(kCurTextArt, kCurTextArtSize);
                // The first 52 bytes keep their place. The 32-byte face name becomes 32 units at
                // 52 to 115, so the fields behind it move up by 32: the text length from 84 to
                // 116, the byte at 86 to 118.
                std::copy_n(xa.fixed.begin(), std::min<size_t>(52, xa.fixed.size()), a.fixed.begin());
                uint8_t face[32] = {};
                for (size_t i = 0; i < 32; ++i)
                    face[i] = xa.U8(52 + i);
                const QString f = DecodeBytes(face, 32).left(32);
                for (qsizetype i = 0; i < f.size(); ++i)
                    a.SetU16(52 + 2 * size_t(i), f[i].unicode());
                // The stored length is in bytes and is held to what the tail has. The new one
                // counts UTF-16 units, so it has to come from the decoded text. Tail bytes behind
                // the text are appended unchanged.
                const size_t textBytes = std::min<size_t>(xa.U16(84), xa.tail.size());
                const QString text = DecodeBytes(xa.tail.data(), textBytes);
                a.SetU16(116, uint16_t(text.size()));
                a.fixed[118] = xa.U8(86);
                a.SetU16(119, xa.U16(87));
                a.fixed[121] = xa.U8(89);
                AppendUtf16(a.tail, text);
                a.tail.insert(a.tail.end(), xa.tail.begin() + ptrdiff_t(textBytes), xa.tail.end());
                art->m_textArt = std::move(a);
            }
            to.m_drawObj = std::move(art);
        } else {
            auto obj = std::make_unique<TC2005DrawObj>();
            ConvertDrawingCommon(*from.m_drawObj, *obj);
            to.m_drawObj = std::move(obj);
        }
    } else if (from.m_oleItem) {
        const TCXpOleItem& x = *from.m_oleItem;
        auto item = std::make_unique<TC2005OleItem>();
        item->m_record = Copy(x.m_record, kCurOleItem, 64);
        item->m_kind = x.m_kind == 2 ? 4 : x.m_kind;
        item->m_data = x.m_data;
        // The storage is copied into a compound file of the item's own, so the converted item does
        // not lean on the XP document's storage.
        if (x.m_storage) {
            item->m_storage = fw::CompoundFile::CreateInMemory();
            CopyStorage(*x.m_storage->Root(), *item->m_storage->Root());
        }
        to.m_oleItem = std::move(item);
    } else if (from.m_table) {
        to.m_table = std::make_unique<TC2005Table>();
        ConvertTable(*from.m_table, *to.m_table, to.m_record);
    }
}

// The mapped id comes first because it decides which class is made. Then follow the record, the
// shape, the optional records, the contents, and last the steps that need the finished contents or
// picture record. The result is never null.
std::unique_ptr<TC2005Frame> XpToCurrent::ConvertFrame(const TCXpFrame& from, bool pageAnchored)
{
    const uint32_t id = MapFrameId(from.m_record.U32(112));
    std::unique_ptr<TC2005Frame> to;
    // Bit 0x8000 of the mapped id marks a picture. If the source object is not a picture object
    // after all, the frame still gets a fresh picture record, so the mirroring step further down
    // has one to read.
    if (id & 0x8000) {
        auto picture = std::make_unique<TC2005ImgObj>();
        if (auto* x = dynamic_cast<const TCXpImgObj*>(&from))
            ConvertPictureRecord(*x, *picture);
        else
            picture->m_picture = FreshCur(kCurPicture, kCurPictureSize);
        to = std::move(picture);
    } else {
        to = std::make_unique<TC2005Frame>();
    }
    Element r = Copy(from.m_record, kCurFrame, kCurFrameSize);
    // Frames on master pages carry a negative page number: 3 becomes -3, while 0 and numbers
    // already negative stay. The phase flag is set only while ConvertPageList runs on the master
    // pages, so anchored frames converted afterwards keep the sign they were stored with.
    if (m_text.m_masterPhase && r.I32(0) > 0)
        r.SetU32(0, uint32_t(-r.I32(0)));
    // The values 2 and 3 of byte 14 change places between the formats. Code that tests this byte
    // on a converted frame sees the new meaning: the 2 that DistributeAnchoredFrames looks for was
    // a 3 in XP.
    switch (r.U8(14)) {
    case 2: r.fixed[14] = 3; break;
    case 3: r.fixed[14] = 2; break;
    default: break;
    }
    r.SetU32(112, id);
    if (pageAnchored && r.U8(14) == 0) {
        r.SetU32(16, r.U32(24));
        r.SetU32(20, r.U32(28));
    }
    to->m_record = std::move(r);
    ConvertShape(from, *to);
    // Both the flag byte in the XP record and the record itself are required; either one alone
    // gives no present frame. The record info below follows the same rule.
    if (from.m_record.U8(120) && from.m_presentFrame.present)
        to->m_presentFrame = Copy(from.m_presentFrame, kCurPresentFrame, 24);
    if (from.m_record.U8(121) && from.m_recInfo.present)
        to->m_recInfo = ConvertRecordInfo(from.m_recInfo);
    // Must come after the record has been moved into place, since a table changes its frame's
    // edges there.
    ConvertFrameContents(from, *to);
    if (auto* picture = dynamic_cast<TC2005ImgObj*>(to.get())) {
        // Mirrored pictures keep the crop of the side that shows.
        Element& p = picture->m_picture;
        const uint16_t flags = p.U16(524);
        // Crops run from 0 to 100000. Mirroring swaps the two sides and measures them from the
        // other end: top 20000 and bottom 90000 become 10000 and 80000. Bit 2 does this for top
        // and bottom, bit 1 for left and right. An uncropped pair of 0 and 100000 maps onto
        // itself.
        if ((flags & 2) && (p.U32(548) != 0 || p.U32(556) != 100000)) {
            const uint32_t top = p.U32(548), bottom = p.U32(556);
            p.SetU32(548, 100000 - bottom);
            p.SetU32(556, 100000 - top);
        }
        if (flags & 1) {
            const uint32_t left = p.U32(544), right = p.U32(552);
            p.SetU32(544, 100000 - right);
            p.SetU32(552, 100000 - left);
        }
    }
    // Worked out from the converted frame rather than taken from XP, so it has to wait until the
    // contents are in.
    to->m_record.fixed[122] = to->HasContent() ? 1 : 0;
    return to;
}

namespace {

uint32_t LineWidth(uint32_t type)
{
    static const uint32_t widths[] = {0, 6, 11, 23, 34, 45, 57, 113, 170, 227, 284};
    return type < std::size(widths) ? widths[type] : 0;
}

} // namespace

// Turns a 16-byte XP line into a 20-byte one. The value 0xFFFFFF is put in after the first field,
// the second XP field goes up by one, and the third is an index into the width table: 2 becomes
// 11, and an index past the table gives 0.
void XpToCurrent::ConvertBorderLine(const uint8_t* xp, uint8_t* line)
{
    fw::PutU32(line, fw::GetU32(xp));
    fw::PutU32(line + 4, 0xFFFFFF);
    fw::PutU32(line + 8, fw::GetU32(xp + 4) + 1);
    fw::PutU32(line + 12, LineWidth(fw::GetU32(xp + 8)));
    fw::PutU32(line + 16, fw::GetU32(xp + 12));
}

void XpToCurrent::ConvertCell(const TCXpCell& from, TC2005TableCell& to)
{
    Element x = from.m_cell;
    // Padding to 136 bytes keeps the direct reads of the borders inside the buffer even when the
    // stored record is short.
    x.fixed.resize(136, 0);
    Element c = FreshCur(kCurCell, kCurCellSize);
    c.SetU32(0, x.U32(16));
    // The low bit of byte 104 moves to bit 2. Bits 0 and 1 stay clear here, because ConvertTable
    // later keeps the continuation state in them.
    c.SetU16(4, uint16_t((x.U8(104) & 1) * 4));
    // The four borders go from 40, 56, 72 and 88 to 8, 28, 48 and 68, in the order left, top,
    // right, bottom. The border copies in ConvertTable and JoinSplitTables use these same offsets,
    // XP ones before this call and current ones after it.
    for (size_t i = 0; i < 4; ++i)
        ConvertBorderLine(x.fixed.data() + 40 + 16 * i, c.fixed.data() + 8 + 20 * i);
    const uint32_t diagonal = x.U32(36);
    c.fixed[88] = diagonal >= 1 ? 1 : 0;
    c.SetU32(92, x.U8(128));
    to.m_cell = std::move(c);
    to.m_extra = {};
    if (diagonal >= 1) {
        // Two lines and a kind; XP kind 2 is the first line, 1 the second, 3 both.
        Element e = FreshCur(kCurCellExtra, 44);
        // Both lines get default values first; the one that the kind does not name keeps them.
        for (size_t i = 0; i < 2; ++i) {
            e.SetU32(20 * i + 4, 0xFFFFFF);
            e.SetU32(20 * i + 8, 1);
            e.SetU32(20 * i + 12, 1);
            e.SetU32(20 * i + 16, 2);
        }
        const uint32_t kind = diagonal == 2 ? 1 : diagonal == 1 ? 2 : 3;
        for (size_t i = 0; i < 2; ++i)
            if ((kind == 1 && i == 0) || (kind == 2 && i == 1) || kind == 3)
                ConvertBorderLine(x.fixed.data() + 20, e.fixed.data() + 20 * i);
        e.SetU32(40, kind);
        to.m_extra = std::move(e);
    }
    to.m_formula = {};
    if (x.U8(128)) {
        Element f = FreshCur(kCurFormula, 1024);
        std::vector<uint8_t> bytes = from.m_formula.fixed;
        // The formula takes the first 256 bytes and the display format the second 256. Each is cut
        // to 255 units, so the format starts at unit 256, byte 512, without touching the formula
        // and both keep a last unit free.
        bytes.resize(512, 0);
        const QString formula = DecodeBytes(bytes.data(), 256).left(255);
        // The display format's byte 0x80 is the euro sign, which code page 949 has no code for.
        QString format;
        for (size_t i = 256; i < 512 && bytes[i]; ) {
            if (bytes[i] == 0x80) {
                format += QChar(0x20AC);
                ++i;
                continue;
            }
            size_t j = i;
            // Decodes the run up to the next 0x80 or zero in one piece, so that double-byte
            // characters stay whole. In code page 949 the byte 0x80 is neither a lead nor a trail
            // byte, so stopping there cannot split a pair.
            while (j < 512 && bytes[j] && bytes[j] != 0x80)
                ++j;
            format += DecodeBytes(bytes.data() + i, j - i);
            i = j;
        }
        format = format.left(255);
        for (qsizetype i = 0; i < formula.size(); ++i)
            f.SetU16(2 * size_t(i), formula[i].unicode());
        for (qsizetype i = 0; i < format.size(); ++i)
            f.SetU16(512 + 2 * size_t(i), format[i].unicode());
        to.m_formula = std::move(f);
    }
}

namespace {

// A cell's edges live in the record of its frame, at 24, 28, 32 and 36, so these helpers need a
// cell that already has its frame.
int32_t Left(const TC2005TableCell& c) { return c.m_frame->m_record.I32(24); }
int32_t Top(const TC2005TableCell& c) { return c.m_frame->m_record.I32(28); }
int32_t Right(const TC2005TableCell& c) { return c.m_frame->m_record.I32(32); }
int32_t Bottom(const TC2005TableCell& c) { return c.m_frame->m_record.I32(36); }
void SetEdge(TC2005TableCell& c, size_t offset, int32_t v) { c.m_frame->m_record.SetU32(offset, uint32_t(v)); }
// The low two bits tell how a merged area crosses pages: 1 where it starts and runs off the end, 2
// where it passes through a whole part, 3 where it ends, and 0 otherwise.
uint16_t Continuation(const TC2005TableCell& c) { return c.m_cell.U16(4) & 3; }
void SetContinuation(TC2005TableCell& c, uint16_t bits) { c.m_cell.SetU16(4, uint16_t((c.m_cell.U16(4) & ~3u) | bits)); }
// The cell record stores the height separately from the frame's edges, so it has to be brought
// into line after an edge has been moved.
void HeightFollows(TC2005TableCell& c) { c.m_cell.SetU32(0, uint32_t(Bottom(c) - Top(c))); }

// The first line within 4 of the value (but not on it), or none.
std::optional<int32_t> NearLine(const std::vector<int32_t>& lines, int32_t v)
{
    for (int32_t l : lines)
        if (l != v && std::abs(int64_t(l) - v) <= 4)
            return l;
    return std::nullopt;
}

// Every edge of the table at the old value moves onto the line, as the given pair of edges.
void ReplaceEdge(std::vector<TC2005TableRow>& rows, int32_t old, int32_t line, size_t first, size_t second)
{
    // Moving the edge in the whole table, and on both sides, keeps cells that shared it joined.
    // The old value is passed by value, so the search is not upset when the cell it came from is
    // changed.
    for (TC2005TableRow& row : rows)
        for (TC2005TableCell& c : row.m_cells)
            for (size_t o : {first, second})
                if (c.m_frame->m_record.I32(o) == old)
                    SetEdge(c, o, line);
}

// Snaps the cells' left and right edges onto the lines (a left edge first, else a right edge
// that does not meet the next cell, which that cell's left handles).
void SnapColumns(std::vector<TC2005TableRow>& rows, const std::vector<int32_t>& lines)
{
    for (size_t r = 0; r < rows.size(); ++r)
        for (size_t i = 0; i < rows[r].m_cells.size(); ++i) {
            TC2005TableCell& c = rows[r].m_cells[i];
            if (const auto l = NearLine(lines, Left(c))) {
                ReplaceEdge(rows, Left(c), *l, 24, 32);
                continue;
            }
            // A gap of at most 4 to the next cell counts as meeting it. Such a right edge is left
            // alone here, because snapping the next cell's left edge moves it along when the two
            // are equal.
            const bool meetsNext = i + 1 < rows[r].m_cells.size()
                                   && std::abs(int64_t(Right(c)) - Left(rows[r].m_cells[i + 1])) <= 4;
            if (const auto l = NearLine(lines, Right(c)); l && !meetsNext)
                ReplaceEdge(rows, Right(c), *l, 24, 32);
        }
}

} // namespace

// Works in stages that build on each other: settle the borders of merged areas on copies of the XP
// cells, build the real cells, correct spans and page continuations, work out column and row
// lines, snap the edges, share borders, and finally fit the frame around the cells. An earlier
// part of a split table must be converted before the later one, since its columns are looked up in
// m_splitTables.
void XpToCurrent::ConvertTable(const TCXpTable& from, TC2005Table& to, Element& frameRecord)
{
    const int32_t rows = std::max(from.Rows(), 0), columns = std::max(from.Columns(), 0);
    const auto at = [&](int32_t r, int32_t c) -> size_t { return size_t(r) * size_t(columns) + size_t(c); };
    // The grid is addressed as row times columns plus column, so there must be a cell for each
    // position and a frame for each cell. If not, the table is left with no rows.
    const bool whole = from.m_cells.size() >= size_t(rows) * size_t(columns) && from.m_frames.size() >= from.m_cells.size();
    const uint32_t xpNumber = from.m_record.U32(32);
    // The part of this table on an earlier page: its continuing columns and its column lines.
    bool continued = false;
    std::vector<uint32_t> header;
    std::vector<int32_t> earlierLines;
    // Searched from the back so that the latest part is found. For a table over three pages, the
    // third part then goes by the second and not by the first.
    for (auto it = m_splitTables.rbegin(); it != m_splitTables.rend(); ++it)
        if (it->number == xpNumber) {
            continued = true;
            header = it->continuing;
            earlierLines = it->lines;
            break;
        }
    const auto headerValue = [&](int32_t c) { return size_t(c) < header.size() ? header[size_t(c)] : 0u; };
    // Table number: the stored one less one, or the manager's next.
    Element& manager = m_cur.m_attributes.m_tableManager.m_record;
    if (!manager.present)
        manager = FreshCur(0x15000000, 4);
    // Parts of a split table have the same XP number and so end up with the same current one,
    // which is what JoinSplitTables pairs them by. A stored 5 becomes 4; a stored 0 takes the
    // manager's value and moves the manager on by one.
    int64_t number = int64_t(xpNumber) - 1;
    if (number < 0) {
        number = manager.U32(0);
        manager.SetU32(0, uint32_t(number + 1));
    }
    to.m_record = FreshCur(kCurTable, 16);
    to.m_record.SetU32(0, uint32_t(number));
    to.m_record.SetU32(4, from.m_record.U32(64));
    to.m_record.SetU32(8, (from.m_record.U8(60) & 1) * 4);
    to.m_rows.clear();
    if (!whole) {
        to.m_record.SetU32(12, 0);
        return;
    }
    const auto frameHeight = [](const TCXpFrame& f) { return std::llabs(int64_t(f.m_record.I32(36)) - f.m_record.I32(28)); };
    // Decides which grid positions become cells. State 0 does, and so does state 2, the head of a
    // merged area, unless its frame is at most 4 high and its row span is exactly 1. A covered
    // cell, state 3, counts only in the first row of a continued table, where it stands in for an
    // area begun on an earlier page.
    const auto real = [&](int32_t r, int32_t c) {
        const Element& cell = from.m_cells[at(r, c)].m_cell;
        const uint32_t state = cell.U32(108);
        return state == 0 || (state == 2 && (frameHeight(*from.m_frames[at(r, c)]) > 4 || cell.U32(120) != 1))
               || (r == 0 && state == 3 && continued);
    };
    // Merged areas take the right and bottom borders of the cells they cover; an area that runs
    // past the table's last row continues on the next part, remembered by column.
    std::vector<Element> cells;
    cells.reserve(from.m_cells.size());
    for (const TCXpCell& c : from.m_cells) {
        Element e = c.m_cell;
        e.fixed.resize(136, 0);
        cells.push_back(std::move(e));
    }
    std::vector<uint32_t> continuing(size_t(columns), 0);
    bool anyContinues = false;
    // Bytes 72 to 87 are the right border in the XP cell, and 88 to 103, used below, the bottom
    // one. Both lambdas work on the copies, so this has to be done before ConvertCell reads them.
    const auto takeRight = [&](Element& cell, int32_t r, int64_t c) {
        std::copy_n(cells[at(r, int32_t(c))].fixed.begin() + 72, 16, cell.fixed.begin() + 72);
    };
    const auto takeBottom = [&](Element& cell, int64_t r, int32_t c) {
        std::copy_n(cells[at(int32_t(r), c)].fixed.begin() + 88, 16, cell.fixed.begin() + 88);
    };
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            Element& cell = cells[at(r, c)];
            const uint32_t state = cell.U32(108);
            const int64_t spanC = cell.I32(124), spanR = cell.I32(120);
            if (state == 2) {
                // Spans count the further cells, not the first: column 1 with a span of 2 covers
                // columns 1 to 3, so the right border comes from column 3. It is read in the
                // area's first row, and the bottom border in its first column.
                if (spanC > 0 && c + spanC < columns)
                    takeRight(cell, r, c + spanC);
                if (spanR > 0 && r + spanR < rows) {
                    takeBottom(cell, r + spanR, c);
                } else if (spanR > 0) {
                    // Remembers the value at 4 of the frame that starts the area. The next part
                    // writes it at 8 of the frame that goes on with it.
                    continuing[size_t(c)] = from.m_frames[at(r, c)]->m_record.U32(4);
                    anyContinues = true;
                }
            } else if (state == 3 && r == 0 && continued) {
                // An area that fills this whole part and still goes on hands the same value to the
                // next part, so a middle part does not break the chain.
                if (spanR > 0 && spanR >= rows) {
                    continuing[size_t(c)] = headerValue(c);
                    anyContinues = true;
                } else if (spanR > 0) {
                    takeBottom(cell, spanR, c);
                }
                if (spanC > 0 && c + spanC < columns)
                    takeRight(cell, 0, c + spanC);
            }
        }
    // The real cells, row by row; where each grid position went.
    const uint32_t savedInTable = m_text.m_inTable;
    // Set while the cell frames are converted, since their text goes through the same m_text. The
    // former value is put back afterwards, not zero, so an enclosing table's state survives.
    m_text.m_inTable = 1;
    struct Place {
        int32_t row = -1;
        int32_t cell = -1;
    };
    std::vector<Place> placed(from.m_cells.size());
    std::vector<int32_t> gridRowOf; // current row -> grid row
    for (int32_t r = 0; r < rows; ++r) {
        TC2005TableRow row;
        row.m_record = FreshCur(kCurRow, 4);
        for (int32_t c = 0; c < columns; ++c) {
            if (!real(r, c))
                continue;
            TCXpCell xc = from.m_cells[at(r, c)];
            xc.m_cell = cells[at(r, c)];
            TC2005TableCell cell;
            ConvertCell(xc, cell);
            cell.m_frame = ConvertFrame(*from.m_frames[at(r, c)]);
            // Cell frames carry no shape code, so whatever MapShapeCode found is cleared.
            if (cell.m_frame->m_shape)
                cell.m_frame->m_shape->m_template.SetU32(0, 0);
            const Element& fr = cell.m_frame->m_record;
            const uint32_t height = uint32_t(std::llabs(int64_t(fr.I32(36)) - fr.I32(28)));
            const Element& x = cells[at(r, c)];
            // Raises the cell's stored height to at least that of its frame, but only when the
            // table or the cell has its flag field set.
            if ((from.m_record.U32(60) || x.U32(104)) && cell.m_cell.U32(0) < height)
                cell.m_cell.SetU32(0, height);
            placed[at(r, c)] = {int32_t(to.m_rows.size()), int32_t(row.m_cells.size())};
            row.m_cells.push_back(std::move(cell));
        }
        // A grid row without any real cell gives no row, so later rows move up. From here on, grid
        // positions must be turned into rows and cells through the placed list.
        if (row.m_cells.empty())
            continue;
        row.m_record.SetU32(0, uint32_t(row.m_cells.size()));
        gridRowOf.push_back(r);
        to.m_rows.push_back(std::move(row));
    }
    m_text.m_inTable = savedInTable;
    // Gives null outside the grid and for positions that became no cell. The pointers lead into
    // the row vectors, which no longer grow at this point.
    const auto builtAt = [&](int64_t r, int64_t c) -> TC2005TableCell* {
        if (r < 0 || r >= rows || c < 0 || c >= columns)
            return nullptr;
        const Place p = placed[at(int32_t(r), int32_t(c))];
        return p.row < 0 ? nullptr : &to.m_rows[size_t(p.row)].m_cells[size_t(p.cell)];
    };
    // Row spans and header cells, once every cell frame is in place.
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < columns; ++c) {
            TC2005TableCell* cell = builtAt(r, c);
            if (!cell)
                continue;
            const Element& x = cells[at(r, c)];
            const int64_t spanR = x.I32(120), spanC = x.I32(124);
            if (spanR > 0) {
                cell->m_spanCounter = int32_t(std::llabs(int64_t(x.I32(112))) + spanR);
                // The area ends inside this part, or was already counted from an earlier one, so
                // its bottom can be worked out here. Otherwise it runs past the last row and is
                // only marked as continuing.
                if (r + spanR < rows || x.U32(112) != 0) {
                    const int64_t last = std::min<int64_t>(r + spanR, rows - 1);
                    int32_t bottom = Bottom(*cell);
                    for (int64_t rr = r; rr <= last; ++rr)
                        for (int32_t cc = 0; cc < columns; ++cc) {
                            const TC2005TableCell* other = builtAt(rr, cc);
                            // Only cells whose own span ends on the same last row count. For an
                            // area in row 1 with span 2 the last row is 3, so a cell in row 2 with
                            // span 1 is considered and one in row 2 without a span is not.
                            const int64_t ownSpan = std::max<int64_t>(cells[at(int32_t(rr), cc)].I32(120), 0);
                            if (other && rr + ownSpan == last)
                                bottom = std::max(bottom, Bottom(*other));
                        }
                    if (const TC2005TableCell* below = builtAt(last + 1, c))
                        bottom = std::max(bottom, Top(*below));
                    SetEdge(*cell, 36, bottom);
                    HeightFollows(*cell);
                } else {
                    SetContinuation(*cell, 1);
                }
            }
            if (r == 0 && x.U32(108) == 3 && continued) {
                // The frame of a covered cell does not describe the area, so its edges come from
                // the grid cells: top, left, width and height at 0, 4, 8 and 12. The right edge
                // adds the widths of the spanned columns. The bottom is the end of the last row
                // covered, held to the table's last row: with 5 rows and a span of 2, that is the
                // end of row 2.
                const int32_t left = x.I32(4), top = x.I32(0);
                int64_t right = int64_t(left) + x.I32(8);
                for (int64_t cc = c + 1; cc <= c + spanC && cc < columns; ++cc)
                    right += cells[at(0, int32_t(cc))].I32(8);
                int64_t bottom = int64_t(top) + x.I32(12);
                if (spanR > 0) {
                    const Element& to2 = cells[at(int32_t(std::min<int64_t>(spanR, rows - 1)), c)];
                    bottom = int64_t(to2.I32(0)) + to2.I32(12);
                }
                SetEdge(*cell, 24, left);
                SetEdge(*cell, 28, top);
                SetEdge(*cell, 32, int32_t(right));
                SetEdge(*cell, 36, int32_t(bottom));
                SetContinuation(*cell, spanR >= rows ? 2 : 3);
                // Ties this piece to the frame that began the area on the earlier page; it is 0 if
                // that part left nothing for the column.
                cell->m_frame->m_record.SetU32(8, headerValue(c));
                HeightFollows(*cell);
            }
            const uint32_t height = uint32_t(std::llabs(int64_t(Bottom(*cell)) - Top(*cell)));
            // Brings the stored height into line with the frame once the spans are settled. A
            // height of 0 is kept for plain cells, state 0, and replaced for the others.
            if ((cell->m_cell.U32(0) != 0 && cell->m_cell.U32(0) != height) || (cell->m_cell.U32(0) == 0 && x.U32(108) != 0))
                cell->m_cell.SetU32(0, height);
        }
    to.m_record.SetU32(12, uint32_t(to.m_rows.size()));
    if (to.m_rows.empty())
        return;

    // Column lines: the first row's edges, then right edges of later rows more than 5 away from
    // both neighbouring lines, in order.
    std::vector<int32_t> columnLines;
    columnLines.push_back(Left(to.m_rows[0].m_cells[0]));
    for (const TC2005TableCell& c : to.m_rows[0].m_cells)
        columnLines.push_back(Right(c));
    for (size_t r = 1; r < to.m_rows.size(); ++r)
        for (const TC2005TableCell& c : to.m_rows[r].m_cells) {
            const int32_t e = Right(c);
            if (std::find(columnLines.begin(), columnLines.end(), e) != columnLines.end())
                continue;
            // The lines must stay in ascending order for this search and for the neighbour tests.
            // With lines at 0, 100 and 200, an edge at 105 is dropped because it is only 5 from
            // 100, while one at 150 goes in between.
            const auto pos = std::find_if(columnLines.begin(), columnLines.end(), [e](int32_t l) { return l > e; });
            const bool farFromPrev = pos == columnLines.begin() || std::abs(int64_t(e) - *(pos - 1)) > 5;
            const bool farFromNext = pos == columnLines.end() || std::abs(int64_t(*pos) - e) > 5;
            if (farFromPrev && farFromNext)
                columnLines.insert(pos, e);
        }
    // Row lines: each row's first cell top (a bottom above the next row's line moves it up), tops
    // above the previous line added in order, and the last row's first cell bottom.
    std::vector<int32_t> rowLines;
    for (const TC2005TableRow& row : to.m_rows)
        rowLines.push_back(Top(row.m_cells.front()));
    rowLines.push_back(Bottom(to.m_rows.back().m_cells.front()));
    // Kept apart from the row lines because those are indexed by row, with one more for the
    // table's bottom, and the 4.50 step further down relies on that. The merged and sorted list
    // serves only the snapping.
    std::vector<int32_t> extraRowLines;
    for (size_t r = 0; r < to.m_rows.size(); ++r)
        for (const TC2005TableCell& c : to.m_rows[r].m_cells) {
            if (r + 1 < to.m_rows.size() && Bottom(c) < rowLines[r + 1] && Bottom(c) > rowLines[r])
                rowLines[r + 1] = Bottom(c);
            if (Top(c) < rowLines[r] && std::find(rowLines.begin(), rowLines.end(), Top(c)) == rowLines.end())
                extraRowLines.push_back(Top(c));
        }
    std::vector<int32_t> allRowLines = rowLines;
    allRowLines.insert(allRowLines.end(), extraRowLines.begin(), extraRowLines.end());
    std::sort(allRowLines.begin(), allRowLines.end());

    // Snapping onto the lines; the tops from the second row on.
    SnapColumns(to.m_rows, columnLines);
    for (size_t r = 0; r < to.m_rows.size(); ++r)
        for (TC2005TableCell& c : to.m_rows[r].m_cells) {
            if (r > 0)
                if (const auto l = NearLine(allRowLines, Top(c))) {
                    ReplaceEdge(to.m_rows, Top(c), *l, 28, 36);
                    // Once the top has moved, this cell's bottom is not looked at in this pass; it
                    // may still move with another cell that has the same edge.
                    continue;
                }
            if (const auto l = NearLine(allRowLines, Bottom(c)))
                ReplaceEdge(to.m_rows, Bottom(c), *l, 28, 36);
        }
    // Done after snapping to the table's own lines, so where the two differ by a little the
    // earlier part's columns win and the parts line up across the page break.
    if (!earlierLines.empty())
        SnapColumns(to.m_rows, earlierLines);
    // Documents that came from 4.50: cells spanning rows end on the row line they span to.
    if (m_xp.m_fromFlat45)
        for (int32_t r = 0; r < rows; ++r)
            for (int32_t c = 0; c < columns; ++c) {
                TC2005TableCell* cell = builtAt(r, c);
                const int64_t span = cells[at(r, c)].I32(120);
                if (!cell || span <= 0)
                    continue;
                const size_t line = size_t(placed[at(r, c)].row) + size_t(span) + 1;
                if (line < rowLines.size() && rowLines[line] != Bottom(*cell)) {
                    SetEdge(*cell, 36, rowLines[line]);
                    HeightFollows(*cell);
                }
            }

    // Each row: a first cell close to the table's left starts there; neighbours that meet share
    // the second's left border.
    const int32_t tableLeft = frameRecord.I32(24);
    for (TC2005TableRow& row : to.m_rows) {
        TC2005TableCell& first = row.m_cells.front();
        if (std::abs(int64_t(Left(first)) - tableLeft) <= 4)
            SetEdge(first, 24, tableLeft);
        for (size_t i = 0; i + 1 < row.m_cells.size(); ++i) {
            Element& a = row.m_cells[i].m_cell;
            const Element& b = row.m_cells[i + 1].m_cell;
            // The borders are one shared line on screen, so the left cell's right border at 48
            // takes the right cell's left border at 8. The edges must be equal to the unit, which
            // is why this comes after the snapping.
            if (Right(row.m_cells[i]) == Left(row.m_cells[i + 1])
                && !std::equal(a.fixed.begin() + 48, a.fixed.begin() + 68, b.fixed.begin() + 8))
                std::copy_n(b.fixed.begin() + 8, 20, a.fixed.begin() + 48);
        }
    }

    int64_t left = INT64_MAX, top = INT64_MAX, right = INT64_MIN;
    for (const TC2005TableRow& row : to.m_rows)
        for (const TC2005TableCell& cell : row.m_cells) {
            left = std::min<int64_t>(left, Left(cell));
            top = std::min<int64_t>(top, Top(cell));
            right = std::max<int64_t>(right, Right(cell));
        }
    // The table's bottom is that of the first cell in the last row, not the lowest of the cells.
    // The bounds go into the frame only if the leftmost cell is right of 0; failing that, a table
    // of a single cell lends its frame's edges, and other tables keep the frame as it was.
    const Element& lastFirst = to.m_rows.back().m_cells.front().m_frame->m_record;
    if (left > 0) {
        frameRecord.SetU32(24, uint32_t(left));
        frameRecord.SetU32(28, uint32_t(top));
        frameRecord.SetU32(32, uint32_t(right));
        frameRecord.SetU32(36, lastFirst.U32(36));
    } else if (rows == 1 && to.m_rows.size() == 1 && to.m_rows[0].m_cells.size() == 1) {
        for (size_t o = 24; o < 40; o += 4)
            frameRecord.SetU32(o, lastFirst.U32(o));
    }
    // A table continued on a later page leaves its continuing columns and lines for that part.
    if (anyContinues)
        m_splitTables.push_back({xpNumber, std::move(continuing), std::move(columnLines)});
}

// Completes merged areas that cross a page break, which ConvertTable cannot do as it sees one part
// at a time. Each table is paired with the next one of the same number in the body's anchored
// frames, so three parts are joined as first with second and second with third.
void XpToCurrent::JoinSplitTables()
{
    std::vector<std::unique_ptr<TC2005Frame>>& frames = m_cur.m_anchoredFrames.m_frames;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!frames[i] || frames[i]->Type() != 15 || !frames[i]->m_table)
            continue;
        TC2005Table& first = *frames[i]->m_table;
        TC2005Table* next = nullptr;
        for (size_t j = i + 1; j < frames.size() && !next; ++j)
            if (frames[j] && frames[j]->Type() == 15 && frames[j]->m_table
                && frames[j]->m_table->m_record.U32(0) == first.m_record.U32(0))
                next = frames[j]->m_table.get();
        if (!next || first.m_rows.empty() || next->m_rows.empty())
            continue;
        const size_t lastRow = first.m_rows.size() - 1;
        // The cells are matched by their position in the row, the last row of one part against the
        // first row of the next, and the loop stops at the shorter of the two.
        for (size_t l = 0; l < first.m_rows[lastRow].m_cells.size() && l < next->m_rows[0].m_cells.size(); ++l) {
            TC2005TableCell& cont = next->m_rows[0].m_cells[l];
            if (Continuation(cont) != 3)
                continue;
            // The area's first part: upwards through rows that all hold a cell at l.
            for (size_t r = lastRow + 1; r-- > 0;) {
                if (l >= first.m_rows[r].m_cells.size())
                    break;
                TC2005TableCell& part = first.m_rows[r].m_cells[l];
                if (Continuation(part) != 1)
                    continue;
                // The area's true bottom border is known only where it ends, on the later page, so
                // it is copied back to the cell that begins it.
                if (!std::equal(part.m_cell.fixed.begin() + 68, part.m_cell.fixed.begin() + 88, cont.m_cell.fixed.begin() + 68))
                    std::copy_n(cont.m_cell.fixed.begin() + 68, 20, part.m_cell.fixed.begin() + 68);
                break;
            }
            const int64_t span = cont.m_spanCounter, have = int64_t(next->m_rows.size());
            if (span > have) {
                // The rows of the span that do not fit in the next part lie at the end of this
                // one. With 4 rows here, a span counter of 5 and 3 rows there, the row is 4 - (5 -
                // 3 + 1) = 1, and the cell in row 1 is stretched to the bottom of the last row.
                const int64_t row = int64_t(first.m_rows.size()) - (span - have + 1);
                if (row >= 0 && l < first.m_rows[size_t(row)].m_cells.size()) {
                    TC2005TableCell& c = first.m_rows[size_t(row)].m_cells[l];
                    SetEdge(c, 36, Bottom(first.m_rows[lastRow].m_cells[l]));
                    HeightFollows(c);
                }
            }
        }
    }
}

// Converts the page record and its optional parts first and then the frame lists. The steps after
// that, which look at the text of the converted frames, are for body pages only.
void XpToCurrent::ConvertPage(const TCXpPage& from, TC2005Page& to, const TCXpPage* nextBodyPage)
{
    const Element& x = from.m_record;
    Element r = FreshCur(kCurPage, kCurPageSize);
    std::copy_n(x.fixed.begin(), std::min<size_t>(132, x.fixed.size()), r.fixed.begin());
    constexpr size_t B = 132;
    for (size_t i = 0; i < 16; ++i)
        r.fixed[B + i] = x.U8(B + i);
    // Six, six, 48 and 48 u16 widened to u32.
    for (size_t i = 0; i < 108; ++i)
        r.SetU32(B + 16 + 4 * i, x.U16(B + 16 + 2 * i));
    for (size_t i = 0; i < 48; ++i)
        r.fixed[B + 448 + i] = x.U8(B + 232 + i);
    r.fixed[B + 496] = x.U8(B + 280);
    r.fixed[B + 497] = x.U8(B + 281);
    r.SetU16(B + 498, x.U16(B + 282));
    for (size_t i = 0; i < 4; ++i)
        r.SetU32(B + 500 + 4 * i, x.U32(B + 284 + 4 * i));
    to.m_record = std::move(r);

    to.m_runAround = {};
    if (from.m_runAround.present) {
        Element a = Copy(from.m_runAround, kCurRunAround, 4);
        // Entries are 24 bytes long. The count is held to the whole entries the tail really has,
        // so a stored count that is too high cannot read past its end.
        const size_t n = std::min<size_t>(a.U32(0), from.m_runAround.tail.size() / 24);
        a.tail.assign(from.m_runAround.tail.begin(), from.m_runAround.tail.begin() + ptrdiff_t(n * 24));
        for (size_t i = 0; i < n; ++i)
            a.tail[i * 24 + 23] = 0;
        to.m_runAround = std::move(a);
    }
    to.m_presentPage.reset();
    if (from.m_presentPage) {
        auto p = std::make_unique<TC2005PresentPage>();
        p->m_record = Copy(from.m_presentPage->m_record, kCurPresentPage, 70);
        if (p->m_record.U32(0)) {
            if (p->m_record.U32(4) == 0x800000)
                p->m_record.SetU32(4, 0xFFFFFF);
            if (p->m_record.U32(8) == 0)
                p->m_record.SetU32(8, 0xFFFFFF);
        }
        for (const Element& s : from.m_presentPage->m_strokes) {
            Element c = Copy(s, kCurMouseStroke, 24);
            c.tail = s.tail;
            p->m_strokes.push_back(std::move(c));
        }
        to.m_presentPage = std::move(p);
    }
    for (int i = 0; i < 2; ++i) {
        to.m_headerFooter[i].m_record = Copy(from.m_headerFooter[i].m_record, kCurHeaderFooter, 20);
        if (from.m_headerFooter[i].m_graphic)
            ConvertDrawingCommon(*from.m_headerFooter[i].m_graphic, to.m_headerFooter[i].m_graphic);
    }
    ConvertFrameList(from.m_main, to.m_frames);
    ConvertFrameList(from.m_second, to.m_secondFrames);
    // Converted for the anchors their text names; kept later with the document's lists.
    {
        TC2005FrameList discarded;
        // The converted frames are thrown away at the end of the block; AppendPageAnchoredFrames
        // converts them again once the document's lists exist.
        ConvertFrameList(from.m_anchored, discarded, true);
    }
    to.m_frames.Bind(&to);
    to.m_secondFrames.Bind(&to);
    if (m_text.m_masterPhase)
        return;

    // A page whose text ends in an anchor goes on into the next page's text with a line break,
    // unless that text starts with an anchor too.
    if (!to.m_frames.m_frames.empty() && nextBodyPage) {
        TC2005Frame& last = *to.m_frames.m_frames.back();
        if (last.Type() == 2 && last.m_lines && !last.m_lines->m_lines.empty()) {
            TC2005Line& line = last.m_lines->m_lines.back();
            const uint8_t* node = LastNode(line);
            // A first byte of 3 is an anchor node. The pointer into the nodes is valid only until
            // the resize below, so the attribute number is read from it before that.
            if (node && node[0] == 3) {
                bool nextStartsWithAnchor = false;
                if (!nextBodyPage->m_main.m_frames.empty()) {
                    const TCXpFrame& f = *nextBodyPage->m_main.m_frames.front();
                    if (f.m_lines && !f.m_lines->m_lines.empty() && f.m_lines->m_lines.front().m_nodes.fixed.size() >= 8)
                        nextStartsWithAnchor = f.m_lines->m_lines.front().m_nodes.fixed[0] == 3;
                }
                if (!nextStartsWithAnchor) {
                    const uint16_t att = fw::GetU16(node + 2);
                    std::vector<uint8_t>& n = line.m_nodes.fixed;
                    const size_t at = n.size();
                    n.resize(at + 8, 0);
                    fw::PutU16(n.data() + at + 2, att);
                    // The added node is character 10 with the attribute number of the anchor
                    // before it.
                    fw::PutU32(n.data() + at + 4, 10);
                }
            }
        }
    }
    // A page whose only frame has text without a single line is given one line holding one line
    // break, and the line count is set to match.
    if (to.m_frames.m_frames.size() == 1) {
        TC2005Frame& only = *to.m_frames.m_frames.front();
        if (only.m_lines && only.m_lines->m_lines.empty()) {
            TC2005Line line;
            line.m_line = FreshCur(kCurLine, 28);
            line.m_line.fixed[24] = 1;
            line.m_nodes = FreshCur(kCurCharNodes, 8);
            line.m_nodes.fixed[1] = 2;
            line.m_nodes.SetU32(4, 10);
            only.m_lines->m_lines.push_back(std::move(line));
            only.m_lines->m_record.SetU32(0, 1);
        }
    }
}

// Sets the phase that ConvertFrame and ConvertPage go by and clears it at the end, so that
// anchored frames converted later are not taken for master page frames.
void XpToCurrent::ConvertPageList(const TCXpPageArray& from, TC2005PageArray& to, bool master)
{
    m_text.m_masterPhase = master;
    to.m_pages.clear();
    for (size_t i = 0; i < from.m_pages.size(); ++i) {
        const TCXpPage& page = *from.m_pages[i];
        // The following page matters only while the page's number is below the body page count.
        const TCXpPage* next = nullptr;
        if (!master && int16_t(page.m_record.U16(28)) < int(from.m_pages.size()) && i + 1 < from.m_pages.size())
            next = from.m_pages[i + 1].get();
        // The page is made on the heap before it is converted, so the address ConvertPage gives to
        // Bind stays good when the vector grows.
        auto cur = std::make_unique<TC2005Page>();
        ConvertPage(page, *cur, next);
        to.m_pages.push_back(std::move(cur));
    }
    m_text.m_masterPhase = false;
}

// Gathers the numbers of the anchors in a frame's text, then those in the frames they name, and so
// on down. It can only follow into frames still in the XP list, not into ones already moved out.
// The depth limit ends very deep nesting of groups, which the check for known numbers does not
// cover.
void XpToCurrent::CollectNestedAnchors(const TCXpFrame& frame, AnchorList& nested, int depth)
{
    if (depth > 64)
        return;
    const auto walkNodes = [&](const TCXpLineList& lines) {
        for (const TCXpLine& line : lines.m_lines) {
            const std::vector<uint8_t>& n = line.m_nodes.fixed;
            for (size_t at = 0; at + 8 <= n.size(); at += 8) {
                if (!(n[at] & 0x03))
                    continue;
                const uint32_t number = fw::GetU32(n.data() + at + 4);
                if (nested.Contains(number))
                    continue;
                // Added before going down into the frame, so that a frame whose text names itself,
                // or two that name each other, do not recurse for ever.
                nested.Add(number, 0);
                for (const auto& f : XpAnchored())
                    if (f && f->m_record.U32(4) == number && f->m_record.U8(122)) {
                        CollectNestedAnchors(*f, nested, depth + 1);
                        break;
                    }
            }
        }
    };
    const uint8_t type = frame.Type();
    if (frame.m_group) {
        for (const auto& member : frame.m_group->m_frames)
            if (member)
                CollectNestedAnchors(*member, nested, depth + 1);
    } else if (frame.m_lines && (type == 2 || type == 3 || type == 16 || type == 19 || type == 20)) {
        walkNodes(*frame.m_lines);
    } else if (frame.m_table) {
        for (const auto& cell : frame.m_table->m_frames)
            if (cell && cell->m_lines)
                walkNodes(*cell->m_lines);
    }
}

// Takes the frames that the text refers to out of the XP list, in page order, and converts them.
// Frames reached only through the text of those are converted after them but stay in the list.
void XpToCurrent::MoveReferencedAnchoredFrames(TC2005FrameList& target, bool master)
{
    const size_t pages = master ? m_xp.m_masterPages.m_pages.size() : m_xp.m_bodyPages.m_pages.size();
    const AnchorList& refs = master ? m_text.m_masterAnchors : m_text.m_bodyAnchors;
    const size_t slotCount = XpAnchored().size();
    std::vector<std::unique_ptr<TCXpFrame>> moved;
    for (size_t p = 1; p <= pages && moved.size() < slotCount; ++p) {
        auto& list = XpAnchored();
        for (auto it = list.begin(); it != list.end() && moved.size() < slotCount;) {
            const TCXpFrame& f = **it;
            // Page numbers count from 1 and may be stored negative for master pages, so only the
            // size is compared. A frame on page 0 or past the last page is not picked.
            if (size_t(std::llabs(int64_t(f.m_record.I32(0)))) == p && refs.Contains(f.m_record.U32(4))) {
                moved.push_back(std::move(*it));
                it = list.erase(it);
            } else {
                ++it;
            }
        }
    }
    AnchorList nested;
    // Waits until the moving is done, since the nested frames are looked up in what remains of the
    // list.
    for (const auto& f : moved)
        if (f->m_record.U8(122))
            CollectNestedAnchors(*f, nested, 0);
    for (const auto& f : moved)
        target.m_frames.push_back(ConvertFrame(*f));
    for (const auto& f : XpAnchored())
        if (nested.Contains(f->m_record.U32(4)))
            target.m_frames.push_back(ConvertFrame(*f));
}

// Needs both page lists converted already, because the anchors it tests were collected from their
// text. The master pages come first: their frames leave the XP list, and what remains is then
// measured against the body's anchors.
void XpToCurrent::DistributeAnchoredFrames()
{
    if (!m_xp.m_anchoredFrames.m_record.present)
        return;
    m_cur.m_masterAnchoredFrames.m_frames.clear();
    m_cur.m_anchoredFrames.m_frames.clear();
    if (!m_text.m_masterAnchors.Empty())
        MoveReferencedAnchoredFrames(m_cur.m_masterAnchoredFrames, true);
    if (m_text.m_bodyAnchors.frames.size() < XpAnchored().size()) {
        // Anchored frames that no anchor names have nowhere to show.
        if (!m_text.m_bodyAnchors.Empty())
            MoveReferencedAnchoredFrames(m_cur.m_anchoredFrames, false);
        return;
    }
    for (const auto& f : XpAnchored()) {
        std::unique_ptr<TC2005Frame> c = ConvertFrame(*f);
        const uint32_t id = c->m_record.U32(112);
        // Bits 8 and 9 of the id hold a small field; when it is 1 on a frame whose byte 14 is 2,
        // it is cleared, so 0x102 becomes 2. This happens only here, where all remaining frames
        // are taken over.
        if (((id >> 8) & 3) == 1 && c->m_record.U8(14) == 2)
            c->m_record.SetU32(112, id & ~0x300u);
        m_cur.m_anchoredFrames.m_frames.push_back(std::move(c));
    }
}

// Has to follow DistributeAnchoredFrames, which empties both lists before filling them. Passing
// true makes ConvertFrame copy the left and top edges to 16 and 20 for frames whose byte 14 is 0.
void XpToCurrent::AppendPageAnchoredFrames()
{
    for (const auto& page : m_xp.m_masterPages.m_pages)
        for (const auto& f : page->m_anchored.m_frames)
            m_cur.m_masterAnchoredFrames.m_frames.push_back(ConvertFrame(*f, true));
    for (const auto& page : m_xp.m_bodyPages.m_pages)
        for (const auto& f : page->m_anchored.m_frames)
            m_cur.m_anchoredFrames.m_frames.push_back(ConvertFrame(*f, true));
}

void XpToCurrent::ConvertImageStack()
{
    m_cur.m_images.m_record = Copy(m_xp.m_images.m_record, kCurImageStack, 4);
    m_cur.m_images.m_items.clear();
    for (const Element& x : m_xp.m_images.m_items) {
        Element e = Copy(x, kCurImageItem, kCurImageItemSize);
        // The name leads the tail, with its length in bytes at 52. The new length is in UTF-16
        // units, and whatever follows the name is carried over byte for byte.
        const size_t nameBytes = std::min<size_t>(x.U16(52), x.tail.size());
        if (nameBytes) {
            const QString name = DecodeBytes(x.tail.data(), nameBytes);
            e.SetU16(52, uint16_t(name.size()));
            AppendUtf16(e.tail, name);
        }
        e.tail.insert(e.tail.end(), x.tail.begin() + ptrdiff_t(nameBytes), x.tail.end());
        m_cur.m_images.m_items.push_back(std::move(e));
    }
    m_cur.m_images.m_record.SetU32(0, uint32_t(m_cur.m_images.m_items.size()));
}

// The order matters: both page lists before the anchored frames, whose choice rests on the anchors
// found in the pages' text; the page-anchored frames after those lists are emptied and filled; the
// joining of split tables once the body's anchored frames are all in; and saving last.
void XpToCurrent::Run(const std::function<void(int)>& progress)
{
    const auto report = [&progress](int p) {
        // An empty function is allowed and means no progress is wanted; calling it would throw.
        if (progress)
            progress(p);
    };
    ConvertDocumentRecord();
    report(53);
    ConvertAttributeTables();
    report(56);
    ConvertAttachments();
    report(59);
    ConvertPageList(m_xp.m_masterPages, m_cur.m_masterPages, true);
    report(62);
    ConvertPageList(m_xp.m_bodyPages, m_cur.m_bodyPages, false);
    report(65);
    DistributeAnchoredFrames();
    report(68);
    AppendPageAnchoredFrames();
    report(71);
    ConvertImageStack();
    report(74);
    JoinSplitTables();
    report(75);
    m_cur.Save();
    report(90);
}

} // namespace dcmg
