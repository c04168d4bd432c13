// Byte layouts of the stored records: each fixture is written field by field from the record's
// table, every field with a value of its own, read into the model and written back; the elements
// that come out must be the fixture's, byte for byte. A field read from the wrong offset, or
// dropped, or written back from another member, shows as the first offset that differs.
#include <cstring>

#include <gtest/gtest.h>

#include "drawing/darrow.h"
#include "framework/records.h"
#include "model/frame.h"
#include "model/modeltest_p.h"
#include "model/pagearray.h"
#include "model/style.h"
#include "outside/docstore/docstore.h"

namespace {

using modeltest::Load;
using modeltest::Store;

struct Element {
    uint32_t tag;
    std::vector<uint8_t> fixed;
    std::vector<uint8_t> tail = {};
};

std::vector<uint8_t> Bytes(const fw::RecordBuffer& r) { return {r.data(), r.data() + r.size()}; }

std::vector<uint8_t> Utf16(const char16_t* text)
{
    std::vector<uint8_t> out;
    for (; *text; ++text) {
        out.push_back(uint8_t(*text & 0xFF));
        out.push_back(uint8_t(*text >> 8));
    }
    return out;
}

// The fixture's elements as the storage library frames them in a stream.
std::vector<uint8_t> StreamOf(const std::vector<Element>& elements)
{
    return Store([&](fw::Archive& ar) {
        for (const Element& e : elements) {
            ElementPtr p = NewElement(e.tag, uint32_t(e.fixed.size()), uint32_t(e.tail.size()));
            AllocElementParts(p.get());
            std::memcpy(p->fixed, e.fixed.data(), e.fixed.size());
            if (!e.tail.empty())
                std::memcpy(p->tail, e.tail.data(), e.tail.size());
            TWriteElement(ar, p.get());
        }
    });
}

// -1, or the first offset at which two byte strings differ (their common length when one is
// shorter).
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i])
            return long(i);
    return a.size() == b.size() ? -1 : long(n);
}

// The written stream holds the fixture's elements, in order, and nothing after them.
void ExpectElements(const std::vector<uint8_t>& written, const std::vector<Element>& fixture)
{
    Load(written, [&](fw::Archive& ar) {
        for (size_t i = 0; i < fixture.size(); ++i) {
            const Element& want = fixture[i];
            ElementPtr got = NewElement(want.tag, uint32_t(want.fixed.size()));
            ASSERT_TRUE(TReadElement(ar, got.get())) << "element " << i << " tag " << std::hex << want.tag;
            const std::vector<uint8_t> fixed(got->fixed, got->fixed + got->fixedSize);
            const std::vector<uint8_t> tail(got->tail, got->tail + (got->tail ? got->tailSize : 0));
            EXPECT_EQ(FirstDifference(fixed, want.fixed), -1) << "element " << i << " tag " << std::hex << want.tag;
            EXPECT_EQ(FirstDifference(tail, want.tail), -1) << "tail of element " << i;
        }
        uint8_t more = 0;
        EXPECT_EQ(ar.Read(&more, 1), 0u) << "the record wrote more than its elements";
    });
}

// The 516-byte page layout at an offset: every field, every slot, a value of its own.
void PutPageLayout(fw::RecordBuffer& r, size_t o)
{
    r.U16(o + 0, 1001); // top
    r.U16(o + 2, 1002); // bottom
    r.U16(o + 4, 1003); // left
    r.U16(o + 6, 1004); // right
    const uint8_t counts[6] = {3, 2, 8, 1, 0, 5}; // a slot after the first 0 is carried as it is
    for (int j = 0; j < 6; ++j)
        r.U8(o + 8 + j, counts[j]);
    r.U8(o + 14, 1);    // vertical
    r.U8(o + 15, 0x5C); // reserved, kept as read
    for (int j = 0; j < 6; ++j) {
        r.I32(o + 16 + 4 * j, 20000 + j); // region sizes
        r.I32(o + 40 + 4 * j, 21000 + j); // region gaps
        for (int k = 0; k < 8; ++k) {
            r.I32(o + 64 + 4 * (8 * j + k), 30000 + 8 * j + k);  // column widths
            r.I32(o + 256 + 4 * (8 * j + k), 40000 + 8 * j + k); // column gaps
            r.U8(o + 448 + 8 * j + k, uint8_t(1 + 8 * j + k));   // flow numbers
        }
    }
    r.U8(o + 496, 7);          // column line style
    r.U8(o + 497, 9);          // region line style
    r.U16(o + 498, 0xBEEF);    // reserved, kept as read
    r.I32(o + 500, 61);        // column line width
    r.I32(o + 504, 62);        // region line width
    r.I32(o + 508, 0x112233);  // column line colour
    r.I32(o + 512, -1);        // region line colour: none
}

// A text box on body page 3 with no attached objects.
Element FrameFixture()
{
    fw::RecordBuffer f(124);
    f.I32(0, 3);       // page reference: body page 3
    f.I32(4, 4321);    // frame id
    f.I32(8, 77);      // owner frame id
    f.U8(12, 3);       // type: text box
    f.U8(13, 1);       // text direction
    f.U8(14, 2);       // positioning basis
    f.U8(15, 0x5E);    // reserved byte
    f.I32(16, 1201);   // offset x
    f.I32(20, -1202);  // offset y
    for (int i = 0; i < 4; ++i) {
        f.I32(24 + 4 * i, 1301 + i); // rectangle
        f.I32(40 + 4 * i, 1401 + i); // outer margins
        f.I32(56 + 4 * i, 1501 + i); // text insets
    }
    for (int i = 0; i < 8; ++i)
        f.I32(72 + 4 * i, 1601 + i); // corner points
    f.F64(104, 12.5);               // rotation angle
    f.U32(112, 0x00A00402);         // flags word (no picture bit)
    f.U32(116, 0);                  // no graphic-attribute object
    // 120..123: no presentation settings, record information or content; zero
    return {TCFrame::kTag, Bytes(f)};
}

TEST(RecordLayout, APageWithItsLayoutAndAFrameComeBackByteForByte)
{
    modeltest::ScopedFactories factories; // header and footer settings stand-ins
    fw::RecordBuffer p(652);
    p.I32(0, 11111);     // paper width
    p.I32(4, 22222);     // paper height
    p.U8(8, 5);          // paper code
    p.U8(9, 1);          // landscape
    p.U16(10, 0x0A0B);   // paper extra
    for (int i = 0; i < 4; ++i)
        p.I32(12 + 4 * i, 101 + i); // edge distances
    p.U16(28, 3);        // page number
    p.U16(30, 2);        // master page number
    p.U32(32, 0x00050001); // page flags
    p.I32(36, 4);        // horizontal guides: count, then ten positions
    p.I32(80, 2);        // vertical guides
    for (int i = 0; i < 10; ++i) {
        p.I32(40 + 4 * i, 1101 + i);
        p.I32(84 + 4 * i, 2201 + i);
    }
    p.U32(124, 0xA1A2A3A4);
    p.U32(128, 0xB1B2B3B4);
    PutPageLayout(p, 132);
    p.U8(648, 0); // no wrap array
    p.U8(649, 0); // no show settings
    fw::RecordBuffer header(4), footer(4), bodyCount(4), layoutCount(4);
    header.U32(0, 31);
    footer.U32(0, 32);
    bodyCount.I32(0, 1);
    layoutCount.I32(0, 0);
    const std::vector<Element> fixture = {
        {TCPage::kTag, Bytes(p)},
        {modeltest::TestAttachment::kTag, Bytes(header)},
        {modeltest::TestAttachment::kTag, Bytes(footer)},
        {TCFrameList::kCountTag, Bytes(bodyCount)},
        FrameFixture(),
        {TCFrameList::kCountTag, Bytes(layoutCount)},
    };

    // The page is read as the document's third body page, which its frame names.
    modeltest::MemDoc doc;
    TCPageArray* pages = doc.GetBodyPages();
    while (pages->GetSize() < 3)
        pages->InsertPage(pages->GetSize(), std::make_unique<TCPage>(pages));
    TCPage* page = pages->GetAt(2);
    Load(StreamOf(fixture), [&](fw::Archive& ar) { page->Serialize(ar); }, &doc);
    EXPECT_EQ(page->m_layout.m_columnWidth[2][7], 30023); // read where the table puts it
    ASSERT_NE(page->GetFirstFrame(), nullptr);
    EXPECT_EQ(page->GetFirstFrame()->m_id, 4321);
    ExpectElements(Store([&](fw::Archive& ar) { page->Serialize(ar); }, &doc), fixture);
}

TEST(RecordLayout, AStyleComesBackByteForByte)
{
    fw::RecordBuffer s(164);
    s.U16(0, 7); // id
    s.U16(2, 4); // name length: "Memo"
    s.U16(4, 2); // Hangul face length
    s.U16(6, 5); // Latin face length: "Arial"
    for (size_t i = 0; i < 40; ++i)
        s.U8(8 + i, uint8_t(0x30 + i)); // character attribute image (no face reads as 0xFFFF)
    for (size_t i = 0; i < 92; ++i)
        s.U8(48 + i, uint8_t(0x80 + i)); // paragraph attribute image; its record's last 4 bytes zero
    s.U32(144, 0x00C0FFEE); // character change mask
    s.U32(148, 0x00BADA55); // paragraph change mask
    s.U16(152, 5);          // parent style id
    s.U16(154, 9);          // next style id
    s.U16(156, 0x1234);     // the further u16
    s.U8(158, 0);           // no bullet follows
    s.U8(159, 0x42);        // option byte
    s.U8(160, 0x43);        // the further u8
    std::vector<uint8_t> names = Utf16(u"Memo");
    for (const char16_t* t : {u"\uBC14\uD0D5", u"Arial"}) {
        const std::vector<uint8_t> more = Utf16(t);
        names.insert(names.end(), more.begin(), more.end());
    }
    fw::RecordBuffer table(4);
    table.U32(0, 1);
    const std::vector<Element> fixture = {{TCStyleAttArray::kTag, Bytes(table)}, {TCStyleAtt::kTag, Bytes(s), names}};

    TCStyleAttArray styles;
    styles.SetSaveMode(TCStyleAttArray::kSaveDocument);
    Load(StreamOf(fixture), [&](fw::Archive& ar) { styles.Serialize(ar); });
    ASSERT_EQ(styles.GetSize(), 1);
    EXPECT_EQ(styles.GetAt(0)->m_latinFace, QStringLiteral("Arial"));
    ExpectElements(Store([&](fw::Archive& ar) { styles.Serialize(ar); }), fixture);
}

TEST(RecordLayout, GraphicAttributesWithPenBrushAndShadeComeBackByteForByte)
{
    fw::RecordBuffer rounding(4);
    rounding.I32(0, 291);
    fw::RecordBuffer pen(24);
    pen.U32(0, 17);          // width
    pen.U32(4, 0x00102030);  // line colour
    pen.U32(8, 0x00405060);  // background colour
    pen.U16(14, 7);          // style
    pen.U16(16, 3);          // end shape
    pen.U8(18, 0x0B);        // pattern
    fw::RecordBuffer brush(36);
    brush.I32(0, 135);          // gradient angle
    brush.I32(4, 25);           // centre x
    brush.I32(8, 75);           // centre y
    brush.U16(12, 64);          // step setting
    brush.U8(14, 0x02);         // flags: multi-colour
    brush.U8(15, 0x5A);         // reserved
    brush.U32(16, 3);           // stored colours
    brush.U32(20, 0x00AABBCC);  // foreground
    brush.U32(24, 0x00DDEEFF);  // background
    brush.U8(28, 0x7F);         // opacity
    brush.U16(30, 18);          // fill kind
    brush.U8(32, 0x21);         // pattern
    fw::RecordBuffer colours(12);
    for (int i = 0; i < 3; ++i)
        colours.U32(4 * i, 0x00010203u + 0x00030303u * uint32_t(i));
    fw::RecordBuffer shade(16);
    shade.U32(0, 0x00123456); // colour
    shade.I16(6, -7);         // x offset
    shade.I16(8, 300);        // y offset
    shade.U8(10, 3);          // kind
    shade.U8(11, 1);          // shown
    const std::vector<Element> fixture = {
        {TCGrapAtt::kTag, Bytes(rounding)},
        {0x11010500, Bytes(pen)},
        {0x11010600, Bytes(brush), Bytes(colours)},
        {0x11010700, Bytes(shade)},
    };

    TCGrapAtt att;
    Load(StreamOf(fixture), [&](fw::Archive& ar) { att.Serialize(ar); });
    EXPECT_EQ(att.GetFillForeColor(), 0x00AABBCCu);
    ExpectElements(Store([&](fw::Archive& ar) { att.Serialize(ar); }), fixture);
}

TEST(RecordLayout, AnArrowheadComesBackByteForByte)
{
    fw::RecordBuffer a(28);
    a.I32(0, -1500); // tip x
    a.I32(4, 2500);  // tip y
    a.I32(8, 3);     // direction x
    a.I32(12, -4);   // direction y
    a.I32(16, 180);  // length
    a.I32(20, 120);  // width
    a.U16(24, 11);   // style
    a.U8(26, 1);     // size-set flag
    const std::vector<Element> fixture = {{TCDArrow::kTag, Bytes(a)}};

    TCDArrow arrow;
    Load(StreamOf(fixture), [&](fw::Archive& ar) { arrow.Serialize(ar); });
    EXPECT_EQ(arrow.m_style, 11);
    ExpectElements(Store([&](fw::Archive& ar) { arrow.Serialize(ar); }), fixture);
}

} // namespace
