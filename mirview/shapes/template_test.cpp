/*
 * Checks auto-shapes in three ways: by storing them to bytes and reading them back, by running the
 * shape-code cycle and the connector list, and by comparing built geometry with exact integers for
 * small frames. The record tests also feed cut or inconsistent bytes and expect one message id and
 * an exception. Geometry tests start with CreateShape, because the handles and text box of a code
 * are worked out from the frame it sets. Where a test needs particular field values it writes the
 * members directly, which leaves them as set instead of rebuilding them. Every test makes its own
 * objects, so the order of the tests does not matter.
 */
#include "shapes/template.h"

#include <cmath>

#include <gtest/gtest.h>

#include "drawing/drawtest_p.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "model/elementio.h"
#include "model/modelprompt.h"
#include "shapes/blockarrow.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/star.h"
#include "shapes/tag.h"

using namespace drawtest;

namespace {

// A shape that counts the steps of the shape-code cycle.
class CountingShape : public TCTemplate {
public:
    // Each override appends one letter, so the final string gives both the order and the number of
    // the steps. This one also adds a point, which would pile up from cycle to cycle if the
    // handles were not emptied first.
    void InitAdjustHandles() override { m_handlePoints.push_back({1, 1}); order += "h"; }
    void BuildOutline() override { order += "o"; }
    void BuildSecondPath() override { order += "s"; }
    void BuildSites() override { order += "c"; }
    std::string order;
};

} // namespace

TEST(ShapeRecord, PathsHandlesSitesAndAttachmentsRoundTrip)
{
    TCTemplate shape;
    shape.CreateShape({0, 0, 800, 400}, 0);
    // Written straight to the member: going through SetShapeCode would run the build steps, and
    // the base's BuildSites empties the site list.
    shape.m_shapeCode = 120;
    shape.m_outline = {{{0, 0}, {800, 200}, {0, 400}}, {6, 4, 1}};
    // The second path stays empty between two filled ones, so the read must keep a zero count in
    // its place and not shift the third path into it.
    shape.m_third = {{{5, 5}, {6, 6}}, {6, 1}};
    shape.m_handlePoints = {{100, 100}};
    shape.m_sitePoints = {{400, 0}, {800, 200}, {400, 400}, {0, 200}};
    // 65536 + 3 is 0x10003; only its low 16 bits are stored, so it comes back as 3.
    const int32_t sides[4] = {1, 2, 65536 + 3, 4};
    std::copy(sides, sides + 4, shape.m_siteSides);
    shape.AddAttachment(31, 2);
    shape.AddAttachment(32, 4);
    shape.m_textMargins = {1, 2, 3, 4};
    shape.m_extraValue = 17;
    shape.m_cyclePatterns = 1;
    auto back = RoundTrip<TCTemplate>(shape);
    EXPECT_EQ(back->GetShapeCode(), 120);
    EXPECT_EQ(back->m_outline, shape.m_outline);
    EXPECT_TRUE(back->m_second.points.empty());
    EXPECT_EQ(back->m_third, shape.m_third);
    EXPECT_EQ(back->m_handlePoints, shape.m_handlePoints);
    EXPECT_EQ(back->m_sitePoints, shape.m_sitePoints);
    EXPECT_EQ(back->GetSiteSide(2), 3); // 16 bits on file
    // The index wraps modulo 4: 5 becomes 1, and the side at index 1 is 2.
    EXPECT_EQ(back->GetSiteSide(5), 2);
    EXPECT_EQ(back->m_attachments, shape.m_attachments);
    EXPECT_EQ(back->GetTextRect({}), (TRect{0, 0, 800, 400}));
    EXPECT_EQ(back->GetSecondRect(), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(back->m_extraValue, 17);
    EXPECT_EQ(back->m_cyclePatterns, 1);
    EXPECT_EQ(back->GetKind(), TCDrawObj::kAutoShape);
    EXPECT_TRUE(back->IsValidKind());
}

TEST(ShapeRecord, DamagedCountsFailTheReadAndKeepTheShape)
{
    TCDrawObj drawing;
    drawing.m_kind = TCDrawObj::kAutoShape;
    // counts[0] is the number of outline points and counts[4] the number of sites; tail is the
    // number of zero bytes that really follow the fixed part.
    struct Row {
        const char* name;
        int32_t counts[6];
        size_t tail;
    };
    // A path point takes nine bytes, eight for its coordinates and one for its type. Four points
    // need 36 bytes but 27 follow; one point needs 9 but 10 follow, so surplus bytes fail as well.
    // 0x1C71C71D points need 2^32 + 5 bytes, which 32-bit arithmetic would wrap to 5, and
    // 0x20000000 sites of eight bytes would wrap to 0, so the sizes have to be summed in a wider
    // type.
    const Row rows[] = {
        {"outline longer than the tail", {4, 0, 0, 0, 0, 0}, 27},
        {"negative site count", {0, 0, 0, 0, -1, 0}, 0},
        {"tail longer than the counts", {1, 0, 0, 0, 0, 0}, 10},
        {"counts whose sizes overflow 32 bits", {0x1C71C71D, 0, 0, 0, 0x20000000, 0}, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) {
            // The drawing-object records come first because the shape reads them before its own
            // element; only the element after them is damaged.
            drawing.Serialize(ar);
            fw::RecordBuffer f(TCTemplate::kShapeFixedSize);
            f.I32(0, 101);
            // The six counts lie at offsets 4, 8 and so on up to 24.
            for (int i = 0; i < 6; ++i)
                f.I32(4 + 4 * size_t(i), r.counts[i]);
            WriteModelElement(ar, TCTemplate::kBaseTag, f, std::vector<uint8_t>(r.tail, 0));
        });
        // Made anew for each row and before the load, so the list holds just the messages of this
        // one read.
        Messages log;
        TCTemplate shape;
        // Values unlike the defaults of 0 and an empty list, so a shape that was reset by the
        // failed read can be told from one left alone.
        shape.m_shapeCode = 7;
        shape.m_handlePoints = {{3, 3}};
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { shape.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.ids, std::vector<int>{TCTemplate::kShapeReadFailedMessage});
        EXPECT_EQ(shape.m_shapeCode, 7);
        EXPECT_EQ(shape.m_handlePoints, (std::vector<TPoint>{{3, 3}}));
    }
}

TEST(ShapeRecord, EachFamilyStoresItsValuesAndFailsWithItsMessage)
{
    auto border = std::make_unique<TCBorder>();
    std::fill(border->m_adjustValues, border->m_adjustValues + 8, 5);
    auto placard = std::make_unique<TCPlacard>();
    placard->m_wingSize = 44;
    placard->m_adjustValues[3] = 9;
    auto star = std::make_unique<TCStar>();
    star->m_adjustValues[0] = 8;
    auto tag = std::make_unique<TCTag>();
    tag->m_tipIndex = 6;
    tag->m_adjustValues[1] = 2;
    auto arrow = std::make_unique<TCBlockArrow>();
    for (int i = 0; i < 14; ++i)
        arrow->m_adjust[i] = 100 + i;
    struct Row {
        TCTemplate* shape;
        uint32_t elementTag;
        int message;
    };
    // The star's element carries the placard's tag 0x11010b02 and its failure uses the border's
    // message 467, so neither number alone identifies a family.
    const Row rows[] = {
        {border.get(), 0x11010b01, 467}, {placard.get(), 0x11010b02, 472}, {star.get(), 0x11010b02, 467},
        {tag.get(), 0x11010b03, 474},    {arrow.get(), 0x11010b05, 468},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.elementTag);
        const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { r.shape->Serialize(ar); });
        // The object is chosen by the shape's family tag, not by the element tag, which could not
        // tell a star from a placard.
        std::unique_ptr<TCTemplate> back = CreateAutoShapeByFamily(r.shape->GetShapeTag());
        Load(bytes, [&](fw::Archive& ar) { back->Serialize(ar); });
        // Storing the copy again and comparing bytes covers every stored value without naming the
        // members of each family.
        EXPECT_EQ(Store([&](fw::Archive& ar) { back->Serialize(ar); }), bytes);

        // The base alone, without the family's element.
        const std::vector<uint8_t> cut = Store([&](fw::Archive& ar) { r.shape->TCTemplate::Serialize(ar); });
        Messages log;
        std::unique_ptr<TCTemplate> damaged = CreateAutoShapeByFamily(r.shape->GetShapeTag());
        // The base part reads without complaint and the family's element is then absent, so the
        // family's own message must be the only one logged.
        EXPECT_THROW(Load(cut, [&](fw::Archive& ar) { damaged->Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.ids, std::vector<int>{r.message});
    }
    EXPECT_EQ(dynamic_cast<TCBlockArrow&>(*RoundTrip<TCBlockArrow>(*arrow)).m_adjust[13], 113);
    EXPECT_EQ(RoundTrip<TCPlacard>(*placard)->m_wingSize, 44);
    EXPECT_EQ(RoundTrip<TCTag>(*tag)->m_tipIndex, 6);
}

TEST(ShapeRecord, StarAndPlacardElementsShareATagAndEachReadsItsOwn)
{
    TCPlacard placard;
    placard.m_wingSize = 12;
    placard.m_adjustValues[0] = 1;
    TCStar star;
    star.m_adjustValues[3] = 4;
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) {
        placard.Serialize(ar);
        star.Serialize(ar);
    });
    TCPlacard p;
    TCStar s;
    // Both shapes lie in one stream, so they must be read in the order they were written; each
    // read has to stop exactly at the end of its own element.
    Load(bytes, [&](fw::Archive& ar) {
        p.Serialize(ar);
        s.Serialize(ar);
    });
    EXPECT_EQ(p.m_wingSize, 12);
    EXPECT_EQ(p.m_adjustValues[0], 1);
    EXPECT_EQ(s.m_adjustValues[3], 4);
    // Reading an element tagged 0x11010b02 must not turn the star's family tag into the placard's.
    EXPECT_EQ(s.GetShapeTag(), TCTemplate::kStarTag);
}

TEST(Shape, ShapeCodeCycleRunsInOrderAndSkipsTheSameCode)
{
    CountingShape shape;
    shape.AttachConnector(5, 2);
    shape.SetShapeCode(120, 0);
    // Handles, outline, second path, sites.
    EXPECT_EQ(shape.order, "hosc");
    EXPECT_TRUE(shape.HasAttachments());
    // The code is already 120, so the call returns before any step, even with the reset flag set.
    shape.SetShapeCode(120, 1);
    EXPECT_EQ(shape.order, "hosc");
    shape.SetShapeCode(-1, 1);
    EXPECT_EQ(shape.order, "hoschosc");
    EXPECT_EQ(shape.GetShapeCode(), -1);
    EXPECT_FALSE(shape.HasAttachments());
    EXPECT_EQ(shape.m_handlePoints.size(), 1u); // cleared before each set-up
}

// The two ways of listing a connector differ: AddAttachment ignores sides outside 1 to 4, while
// AttachConnector lists the connector whatever the remainder is.
TEST(Shape, AttachmentsKeepOnlyValidSides)
{
    TCTemplate shape;
    EXPECT_EQ(shape.AttachConnector(7, 4), 1);
    EXPECT_EQ(shape.GetAttachedSide(7), 0);
    shape.AddAttachment(8, 5);
    // Connector 7 is listed although its side is 4 % 4 = 0, and connector 8 was turned away with
    // side 5, which leaves one entry.
    EXPECT_EQ(shape.m_attachments.size(), 1u);
    shape.AddAttachment(8, 3);
    shape.AttachConnector(9, -6);
    // The remainder keeps the sign of the value: -6 % 4 is -2, not 2.
    EXPECT_EQ(shape.GetAttachedSide(9), -2);
    shape.m_sitePoints = {{1, 0}, {2, 0}, {3, 0}};
    // Connector 8 is listed at side 3. The lookup finds the index whose side code is 3, here 2,
    // and gives the site at that index, (3, 0).
    shape.m_siteSides[2] = 3;
    TPoint p;
    EXPECT_TRUE(shape.GetConnectorSitePoint(8, p));
    EXPECT_EQ(p, (TPoint{3, 0}));
    shape.DetachConnector(7);
    EXPECT_EQ(shape.m_attachments.front().connectorId, 8);
}

TEST(Shape, CopiesTakeTheBaseButNotTheFamilyTagOrPatterns)
{
    TCBorder source;
    // In a frame 100 wide, 800 of 4000 grid units come to 20, which gives the text box from 20 to
    // 80 expected below.
    source.CreateShape({0, 0, 100, 100}, 128);
    source.m_textMargins = {1, 1, 1, 1};
    source.m_cyclePatterns = 1;
    source.m_previewMode = 1;
    TCTemplate plain;
    plain.CopyFrom(source);
    EXPECT_EQ(plain.GetShapeTag(), TCTemplate::kBaseTag);
    EXPECT_EQ(plain.m_cyclePatterns, 0);
    EXPECT_EQ(plain.GetSecondRect(), (TRect{1, 1, 1, 1}));
    // The circular arrow's text box is inset by its band (800 of 4000 grid units).
    EXPECT_EQ(plain.GetTextRect({}), (TRect{20, 20, 80, 80}));

    std::unique_ptr<TCTemplate> copy = source.CreateFamilyCopy();
    auto* border = dynamic_cast<TCBorder*>(copy.get());
    ASSERT_NE(border, nullptr);
    // The family copy has the border's adjust values, but the preview mode starts again at 0.
    EXPECT_EQ(border->m_adjustValues[6], 800);
    EXPECT_EQ(border->m_previewMode, 0);

    TCTemplate nowhere;
    nowhere.m_shapeCode = 150;
    EXPECT_EQ(nowhere.CreateFamilyCopy(), nullptr);

    TCPlacard placard;
    placard.m_adjustValues[0] = 3;
    placard.m_wingSize = 5;
    // A cloned placard or tag has its adjust values back at -1 and keeps its other member, the
    // wing size or tip index. The block arrow below keeps its adjust values too.
    auto clone = placard.Clone();
    EXPECT_EQ(dynamic_cast<TCPlacard&>(*clone).m_adjustValues[0], -1);
    EXPECT_EQ(dynamic_cast<TCPlacard&>(*clone).m_wingSize, 5);
    TCTag tag;
    tag.m_tipIndex = 4;
    tag.m_adjustValues[2] = 1;
    auto tagClone = tag.Clone();
    EXPECT_EQ(dynamic_cast<TCTag&>(*tagClone).m_tipIndex, 4);
    EXPECT_EQ(dynamic_cast<TCTag&>(*tagClone).m_adjustValues[2], -1);
    TCBlockArrow arrow;
    arrow.m_adjust[9] = 50;
    EXPECT_EQ(dynamic_cast<TCBlockArrow&>(*arrow.Clone()).m_adjust[9], 50);
}

TEST(Shape, ConvertForCodeReplacesTheObjectOnlyAcrossGroups)
{
    TCBorder box;
    box.CreateShape({0, 0, 500, 500}, 120);
    box.SetPen(1, 33, 0, 0, 2, 0);
    std::unique_ptr<TCTemplate> swapped = box.ConvertForCode({0, 0, 600, 300}, 230);
    ASSERT_NE(swapped, nullptr); // 0-128 and 200-241 are different groups
    EXPECT_EQ(swapped->GetShapeTag(), TCTemplate::kBorderTag);
    EXPECT_EQ(swapped->GetShapeCode(), 230);
    EXPECT_EQ(swapped->m_pen.m_width, 33);
    EXPECT_EQ(swapped->GetFrameRect(), (TRect{0, 0, 600, 300}));
    // 230 and 231 are in the same group, so the object is reshaped in place and there is nothing
    // for the caller to swap in.
    EXPECT_EQ(swapped->ConvertForCode({0, 0, 600, 300}, 231), nullptr);
    EXPECT_EQ(swapped->GetShapeCode(), 231);
    std::unique_ptr<TCTemplate> star = swapped->ConvertForCode({0, 0, 800, 800}, 308);
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->GetShapeTag(), TCTemplate::kStarTag);
    EXPECT_EQ(star->m_handlePoints, (std::vector<TPoint>{{400, 200}}));
}

TEST(Shape, TextInsetsAddMarginsAndStayPositive)
{
    TCTag tag;
    tag.CreateShape({0, 0, 4000, 2000}, 400); // body box shrunk at the bottom by a quarter
    tag.SetTextMargins(10, 20, -30, 40);
    // The text box is (0, 0, 4000, 1500) in a 4000 by 2000 frame. Left is 0 + 10, top 0 + 20,
    // right 0 - 30 held at 0, and bottom 500 + 40 = 540.
    EXPECT_EQ(tag.GetTextInsets(), (TRect{10, 20, 0, 540}));
}

TEST(Shape, FamiliesByTagAndByCode)
{
    // Code ranges are not contiguous per family: 318 is a border between the placard 316 and the
    // star 319, and 572 has no family although 571 and 621 are block arrows.
    const std::pair<int, uint32_t> codes[] = {
        {0, 0x11010b01},   {128, 0x11010b01}, {318, 0x11010b01}, {241, 0x11010b01}, {129, 0x11010b02},
        {316, 0x11010b02}, {400, 0x11010b03}, {319, 0x11010b04}, {571, 0x11010b05}, {621, 0x11010b05},
    };
    for (auto [code, tag] : codes) {
        SCOPED_TRACE(code);
        std::unique_ptr<TCTemplate> s = CreateAutoShapeForCode(code);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->GetShapeTag(), tag);
        EXPECT_TRUE(s->IsValidKind());
    }
    EXPECT_EQ(CreateAutoShapeForCode(572), nullptr);
    EXPECT_EQ(CreateAutoShapeByFamily(0x11010b06), nullptr);
    TCTemplate odd;
    odd.m_familyTag = 0x11010b07;
    EXPECT_FALSE(odd.IsValidKind());
}

TEST(Shape, ArcAndInterchangeHelpers)
{
    TCShapePath path;
    // Equal start and end angles give a full turn, here in quarter steps. The first point lies at
    // 45 degrees, half a step in, and y is negative above the centre: 1000 * 0.7071 is cut to 707.
    TCTemplate::AppendArc(path, 0, 0, 1000, 1, 1, 0, 0, 3.14159265358979 / 2);
    ASSERT_EQ(path.points.size(), 4u);
    EXPECT_EQ(path.points[0], (TPoint{707, -707}));
    EXPECT_EQ(path.points[2], (TPoint{-707, 707}));
    EXPECT_EQ(path.types, (std::vector<uint8_t>(4, 4)));
    TCShapePath back;
    TCTemplate::AppendArcClockwise(back, 0, 0, 1000, 1, 1, 0, 0, 3.14159265358979 / 2);
    EXPECT_EQ(back.points.size(), 4u);

    TCTemplate shape;
    const int types[][2] = {{303, 187}, {308, 12}, {317, -1}, {100, 5}, {129, 65}, {619, 83}, {0, -1}};
    for (auto& t : types) {
        shape.m_shapeCode = t[0];
        EXPECT_EQ(shape.GetOfficeShapeType(), t[1]) << t[0];
    }
    // 70.71 is cut towards zero on both axes, so the negative side gives -70 and not -71.
    EXPECT_EQ(PointAtAngle({0, 0}, 100, DegreesToRadians(45)), (TPoint{70, -70}));
    EXPECT_EQ(PointAtAngle({0, 0}, 100, DegreesToRadians(225)), (TPoint{-70, 70}));
    // An exact comparison of doubles: it holds only while the conversion uses these same shortened
    // constants. A fuller value of pi would change the last digits and fail here.
    EXPECT_EQ(DegreesToRadians(90), 90 * 6.283185307 * 0.002777777777777778);
}

TEST(ShapeFamilies, DefaultAdjustValuesAndHandles)
{
    TCBorder border;
    EXPECT_EQ(border.m_adjustValues[0], -1);
    border.CreateShape({0, 0, 1000, 1000}, 128);
    border.ResetAdjustValues();
    border.m_adjustValues[0] = 1;
    border.SetShapeCode(127, 0);
    // The 1 set beforehand survives the cycle, code 127 fills slots 2 to 5, and slot 6 no longer
    // holds the 800 that code 128 put there.
    EXPECT_EQ(std::vector<int32_t>(border.m_adjustValues, border.m_adjustValues + 8),
              (std::vector<int32_t>{1, -1, 0, 180, 400, 400, -1, -1}));
    EXPECT_EQ(border.HasAdjustHandles(), 0);

    struct PlacardRow {
        int code;
        TRect rect;
        int32_t wing;
        std::vector<TPoint> handles;
    };
    // 305 and 306 are 300 and 301 turned upside down: each handle's y becomes 1000 - y, so 900
    // turns into 100 and 550 into 450, while x and the wing size stay. The third handle's x equals
    // the wing size, 125.
    const PlacardRow placards[] = {
        {300, {0, 0, 1000, 1000}, 125, {{250, 0}, {500, 900}, {125, 550}}},
        {305, {0, 0, 1000, 1000}, 125, {{250, 1000}, {500, 100}, {125, 450}}},
        {301, {0, 0, 1000, 1000}, 125, {{250, 0}, {500, 800}, {125, 500}}},
        {306, {0, 0, 1000, 1000}, 125, {{250, 1000}, {500, 200}, {125, 500}}},
        {302, {0, 0, 2000, 500}, 0, {{1000, 50}}},
        {307, {0, 0, 1000, 1000}, 100, {{0, 50}}},
    };
    for (const PlacardRow& r : placards) {
        SCOPED_TRACE(r.code);
        TCPlacard p;
        p.CreateShape(r.rect, r.code);
        EXPECT_EQ(p.m_wingSize, r.wing);
        EXPECT_EQ(p.m_handlePoints, r.handles);
    }

    TCStar star;
    star.CreateShape({0, 0, 800, 800}, 308);
    EXPECT_EQ(star.m_handlePoints, (std::vector<TPoint>{{400, 200}}));

    TCTag tag;
    tag.CreateShape({0, 0, 4000, 2000}, 400);
    EXPECT_EQ(tag.GetTextRect({}), (TRect{0, 0, 4000, 1500}));
    EXPECT_EQ(tag.m_handlePoints, (std::vector<TPoint>{{1777, 2000}}));
    // The frame from CreateShape still applies. With this code the body starts a quarter of the
    // width in, at 1000, and the handle follows to that x.
    tag.SetShapeCode(419, 1);
    EXPECT_EQ(tag.GetTextRect({}), (TRect{1000, 0, 4000, 1500}));
    EXPECT_EQ(tag.m_handlePoints, (std::vector<TPoint>{{1000, 2000}}));
    tag.SetShapeCode(437, 1);
    // A code without handles must also remove those of the code before it.
    EXPECT_TRUE(tag.m_handlePoints.empty());

    TCBlockArrow arrow;
    EXPECT_EQ(arrow.m_adjust[6], -1);
    arrow.m_adjust[0] = 30;
    arrow.m_adjust[8] = 30;
    arrow.ResetAdjustValues();
    EXPECT_EQ(arrow.m_adjust[0], 30);
    // The reset is partial: slot 0 keeps the 30 it was given, while slot 8 goes back to -1.
    EXPECT_EQ(arrow.m_adjust[8], -1);
}
