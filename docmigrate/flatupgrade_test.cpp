// The 4.50 upgrade's routines and records: geometry, colours, names, code tables, the attribute
// conversions and the text nodes of a small document built in memory.
#include "flatupgrade.h"

#include <gtest/gtest.h>

#include <cstring>

#include "framework/records.h"
#include "xpdocument.h"

using namespace dcmg;

TEST(FlatUpgradeRoutines, GeometryColoursNamesAndCodes)
{
    const std::vector<QPoint> ellipse = EllipsePoints(100, 100);
    ASSERT_EQ(ellipse.size(), 12u);
    EXPECT_EQ(ellipse[0], QPoint(99, -27)); // k = 103: 103 cos 15°, −103 sin 15°
    // y grows downwards, so a line to a point below runs at 270° and one to a point above at 90°.
    EXPECT_EQ(LineAngle(0, 0, 0, 10), 270);
    EXPECT_EQ(LineAngle(0, 10, 0, 0), 90);
    EXPECT_EQ(LineAngle(0, 0, 10, 0), 0);
    EXPECT_EQ(LineAngle(0, 0, -10, 0), 180);
    EXPECT_EQ(NearestTableColour(0xFF0000), 7);
    EXPECT_EQ(NearestTableColour(200 | 200 << 8 | 200 << 16), 2);
    EXPECT_EQ(NearestTableColour(128 | 128 << 8 | 128 << 16), 9);
    EXPECT_EQ(NearestTableColour(0xFFFFFF), 0);
    EXPECT_EQ(TableColour(16), 1u);
    EXPECT_EQ(MillimetresToLineWidth(11.3386f), 57);
    EXPECT_NEAR(LineWidthToMillimetres(57), 11.3386, 1e-4);
    EXPECT_EQ(LineWidthToMillimetres(50), 9.0f);
    // The last dot of the whole path decides, so a name without one loses part of its folder:
    // C:\a.b\report becomes C:\a.old. The new extension is cut at its own last dot too, and a path
    // with no dot gets one appended.
    const struct {
        const char* path;
        const char* extension;
        const char* result;
    } names[] = {{"C:\\a.b\\report", "old", "C:\\a.old"}, {"report.mrt", "x.m70", "report.m70"}, {"report", "old", "report.old"}};
    for (const auto& row : names) {
        QString path = QString::fromLatin1(row.path);
        EXPECT_EQ(ReplaceExtension(path, QString::fromLatin1(row.extension)), 1);
        EXPECT_EQ(path, QString::fromLatin1(row.result));
    }
    QString empty;
    EXPECT_EQ(ReplaceExtension(empty, QStringLiteral("old")), 0);
    EXPECT_EQ(GetExtension(QStringLiteral(".profile")), QString());
    EXPECT_EQ(GetExtension(QStringLiteral("a.b.mrt")), QStringLiteral("mrt"));
    EXPECT_EQ(Cp949ToCodes(QByteArray("A\r\nB")), (std::vector<uint16_t>{65, 10, 66}));
    // The literal is split because \xA1a would be read as one hex escape. B0 A1 joins to 0xB0A1,
    // while the closing B0 has no second byte and stays a code of its own.
    EXPECT_EQ(Cp949ToCodes(QByteArray("\xB0\xA1" "a\xB0")), (std::vector<uint16_t>{0xB0A1, 'a', 0xB0}));
    // Border width classes, by the thresholds 0, 1, 2, 4, 6, 9, …, 56.
    const std::pair<int, int> classes[] = {{56, 10}, {4, 3}, {5, 3}, {-3, 0}, {0, 0}, {100, 10}};
    // 5 lies between the thresholds 4 and 6 and takes the class of the lower one; negative widths
    // give 0 and widths above 56 stay at 10.
    for (auto [width, cls] : classes)
        EXPECT_EQ(CellLineWidthClass(width), cls) << width;
    EXPECT_EQ(GradientTo45Xp(30), 1);
    EXPECT_EQ(GradientTo45Xp(0), 1);
    EXPECT_EQ(GradientTo45Xp(17), 0);
    EXPECT_EQ(TransitionToXp(34), 59);
    EXPECT_EQ(TransitionToXp(40), 1);
    EXPECT_EQ(DisplayCode(3), 1);
}

TEST(FlatUpgradeRoutines, ShapesBecomeXpAttributes)
{
    Bytes para(39, 0);
    const auto tabs = [&para](std::initializer_list<int> t) {
        int i = 0;
        for (int v : t)
            Set16(para, 11 + size_t(2 * i++), uint16_t(v));
    };
    // Evenly spaced tabs are the default width only.
    tabs({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000});
    XpElement e = ConvertParagraphShape45(para);
    // Positions scale by 19.2: the common step 100 becomes the default width 1920 at 66, and the
    // explicit list from 16 on stays empty.
    EXPECT_EQ(e.U16(66), 1920);
    EXPECT_EQ(e.U16(16), 0);
    // A change of spacing makes the positions before it explicit.
    tabs({100, 200, 300, 500, 700, 900, 1100, 1300, 1500, 1700});
    e = ConvertParagraphShape45(para);
    // The step grows from 100 to 200 after 300, so 100, 200 and 300 are listed as 1920, 3840 and
    // 5760, and the new step gives the default 200 × 19.2 = 3840.
    EXPECT_EQ(e.U16(16), 1920);
    EXPECT_EQ(e.U16(18), 3840);
    EXPECT_EQ(e.U16(20), 5760);
    EXPECT_EQ(e.U16(22), 0);
    EXPECT_EQ(e.U16(66), 3840);
    // Alignment codes.
    const std::pair<uint8_t, uint8_t> aligns[] = {{0, 0x40}, {4, 0x44}, {5, 3}, {6, 0xC3}, {7, 0}};
    for (auto [from, to] : aligns) {
        para[0] = from;
        EXPECT_EQ(ConvertParagraphShape45(para).U8(0), to) << int(from);
    }
    Bytes shape(25, 0);
    Set16(shape, 0, 3);
    Set16(shape, 4, 10);
    shape[15] = 1, shape[16] = 2, shape[17] = 3;
    const XpElement t = ConvertCharShape45(shape);
    // The word 3 comes out two higher, and 10 becomes 192 (× 19.2) in both fields. Bytes 15 to 17
    // form the colour with byte 15 lowest.
    EXPECT_EQ(t.U16(0), 5);
    EXPECT_EQ(t.U16(6), 192);
    EXPECT_EQ(t.U16(8), 192);
    EXPECT_EQ(t.U32(28), 0x030201u);
}

namespace {

// A document of one master page and one body page whose text object holds the given cells.
std::unique_ptr<TC45Document> OnePageDocument(const std::vector<std::array<uint16_t, 3>>& cells, Bytes hypertext = {})
{
    auto doc = std::make_unique<TC45Document>();
    Set16(doc->m_header, 270, 1);
    Set16(doc->m_header, 272, 1);
    doc->m_header[281] = 1;
    // Slot 0 takes the master page and slot 2 the body page; slot 1 stays empty, so the upgrade
    // has to pass over a missing page.
    doc->m_pages.resize(3);
    for (int slot : {0, 2}) {
        auto page = std::make_unique<TC45Page>();
        page->slot = slot;
        Set16(page->record, 0, uint16_t(slot == 0 ? 10000 : 1));
        const float w = 210, h = 297;
        std::memcpy(page->record.data() + 3, &w, 4);
        std::memcpy(page->record.data() + 7, &h, 4);
        doc->m_pages[size_t(slot)] = std::move(page);
    }
    auto text = std::make_unique<TC45Object>();
    text->record[0] = 2;
    Set32(text->record, 59, 1);
    text->hasPayload = true;
    text->page = doc->m_pages[2].get();
    TC45Paragraph p;
    for (const auto& c : cells) {
        // A cell is 7 bytes: kind at 0, code at 1, attribute at 5; bytes 3 and 4 stay zero.
        uint8_t cell[7] = {uint8_t(c[0])};
        fw::PutU16(cell + 1, c[1]);
        fw::PutU16(cell + 5, c[2]);
        p.text.cells.insert(p.text.cells.end(), cell, cell + 7);
        // The extras run parallel to the cells, so a cell without extra data still gets an empty
        // entry; leaving it out would shift the later entries against their cells.
        p.text.extras.emplace_back();
        if (c[0] == 10)
            p.text.extras.back().hypertext = hypertext;
    }
    text->paragraphs.push_back(std::move(p));
    doc->m_pages[2]->chains[0].push_back(std::move(text));
    return doc;
}

struct Node {
    uint8_t kind, flags;
    uint16_t att;
    uint32_t code;
    bool operator==(const Node&) const = default;
};

// Joins the nodes of the first frame on the first body page across its lines, so the expected
// lists do not depend on where lines break. A node is 8 bytes: kind, flags, 16-bit attribute,
// 32-bit code.
std::vector<Node> NodesOf(const TCXpDocument& xp)
{
    std::vector<Node> nodes;
    const auto& frame = *xp.m_bodyPages.m_pages.at(0)->m_main.m_frames.at(0);
    for (const auto& line : frame.m_lines->m_lines)
        for (size_t i = 0; i + 8 <= line.m_nodes.fixed.size(); i += 8) {
            const uint8_t* n = line.m_nodes.fixed.data() + i;
            nodes.push_back({n[0], n[1], fw::GetU16(n + 2), fw::GetU32(n + 4)});
        }
    return nodes;
}

} // namespace

TEST(FlatUpgradeRoutines, CellsBecomeXpNodes)
{
    // The record starts with a kind byte; abc at 1 and x at 521 give the lengths 3 and 1 checked
    // below, and the zeros elsewhere give the two empty texts.
    Bytes hypertext(835, 0);
    hypertext[0] = 0;
    std::memcpy(hypertext.data() + 1, "abc", 3);
    std::memcpy(hypertext.data() + 521, "x", 1);
    auto doc = OnePageDocument({{0, 0x3021, 1}, {0, 0xB0A1, 2}, {1, 0x8000, 3}, {1, 0x8100, 0}, {9, 0x889F, 0}, {10, 0, 4}},
                               hypertext);
    TCXpDocument xp;
    Build45ToXp(*doc, xp);
    // Six cells give ten nodes. The codes 0x3021 and 0x889F move to the upper half of a kind 5
    // node, both kind 1 cells become code 10 with different flags, and the hyperlink cell spreads
    // over an opening node, one node per letter and a closing node, which share its attribute 4.
    EXPECT_EQ(NodesOf(xp), (std::vector<Node>{{5, 2, 1, 0x30210000},
                                              {0, 0, 2, 0xB0A1},
                                              {0, 2, 3, 10},
                                              {0, 1, 0, 10},
                                              {5, 1, 0, 0x889F0000},
                                              {4, 0xC1, 4, 1},
                                              {4, 0xC4, 4, 'a'},
                                              {4, 0xC4, 4, 'b'},
                                              {4, 0xC4, 4, 'c'},
                                              {4, 0xC2, 4, 0}}));
    // The hyperlink field: kind record lengths 3, 0, 1, 0 and its name.
    ASSERT_EQ(xp.m_attributes.m_fields.m_fields.size(), 1u);
    const TCXpField& field = xp.m_attributes.m_fields.m_fields[0];
    EXPECT_EQ(field.m_kind.U16(4), 3);
    EXPECT_EQ(field.m_kind.U16(6), 0);
    EXPECT_EQ(field.m_kind.U16(8), 1);
    EXPECT_EQ(field.m_kind.U16(10), 0);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(field.m_record.tail.data()), field.m_record.U16(16)), QByteArray("HyperText1"));
    // A 210 × 297 mm page.
    EXPECT_EQ(xp.m_bodyPages.m_pages[0]->m_record.I32(0), 11905);
    // 297 × 1440 / 25.4 = 16837.8 is stored as 16837: the fraction is dropped, as it is for the
    // width (11905.5).
    EXPECT_EQ(xp.m_bodyPages.m_pages[0]->m_record.I32(4), 16837);
    EXPECT_EQ(xp.m_masterPages.m_pages.size(), 1u);
    // An empty paragraph gets one space.
    auto blank = OnePageDocument({});
    TCXpDocument xp2;
    Build45ToXp(*blank, xp2);
    EXPECT_EQ(NodesOf(xp2), (std::vector<Node>{{0, 0, 0, 32}}));
}

TEST(FlatUpgradeRoutines, FramesTurnAndMirrorTheirCorners)
{
    TCXpFrame f;
    f.m_record.fixed.assign(124, 0);
    const auto corners = [&f] {
        std::vector<QPoint> v;
        for (size_t off = 72; off <= 96; off += 8)
            v.emplace_back(f.m_record.I32(off), f.m_record.I32(off + 4));
        return v;
    };
    // The box is four 32-bit values from 24 and the corners are x, y pairs from 72, clockwise from
    // the top left. Both are written so that they agree before a turn.
    const auto set = [&f](int l, int t, int r, int b) {
        const int v[12] = {l, t, r, b};
        for (int i = 0; i < 4; ++i)
            f.m_record.SetU32(24 + size_t(4 * i), uint32_t(v[i]));
        const int pts[8] = {l, t, r, t, r, b, l, b};
        for (int i = 0; i < 8; ++i)
            f.m_record.SetU32(72 + size_t(4 * i), uint32_t(pts[i]));
    };
    set(0, 0, 100, 50);
    // With false nothing may move: a flip here would be undone by the next call, and the corners
    // below would come out unmirrored.
    EXPECT_EQ(f.FlipHorizontal(false), 0);
    EXPECT_EQ(f.FlipHorizontal(true), 1);
    // The even width 100 mirrors about l + r + 1, so x becomes 101 − x: 0 goes to 101 and 100 to
    // 1.
    EXPECT_EQ(corners(), (std::vector<QPoint>{{101, 0}, {1, 0}, {1, 50}, {101, 50}}));
    set(0, 0, 100, 51); // an odd height mirrors about t + b − 1
    f.FlipVertical(true);
    EXPECT_EQ(corners(), (std::vector<QPoint>{{0, 50}, {100, 50}, {100, -1}, {0, -1}}));
    set(0, 0, 100, 100);
    // A positive angle turns clockwise on the screen: the top left corner lands on the top right.
    // The square maps onto itself about its centre, give or take one unit of rounding.
    f.Rotate(90);
    const std::vector<QPoint> turned = corners();
    const QPoint expected[4] = {{100, 0}, {100, 100}, {0, 100}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(turned[size_t(i)].x() - expected[i].x()), 1) << i;
        EXPECT_LE(std::abs(turned[size_t(i)].y() - expected[i].y()), 1) << i;
    }
}
