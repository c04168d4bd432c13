/*
 * Exercises the storage and the in-memory rules of drawing objects, connectors and text art
 * through GoogleTest. The record tests write an object into bytes and read them into another one,
 * or build damaged bytes by hand and expect the read to throw after reporting one message id. The
 * remaining tests call setters, clones and queries directly and compare the results with worked
 * values. Helpers such as Store, Load, RoundTrip and Messages come from the drawtest namespace,
 * and the tests share no objects with one another.
 */
#include "drawing/drawobj.h"

#include <gtest/gtest.h>

#include "drawing/drawbasic.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "drawing/drawtest_p.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "model/elementio.h"
#include "model/modelprompt.h"

using namespace drawtest;

namespace {

// The graphic-attribute elements that open every drawing object, then a drawing-object element
// with the given fixed part and tail.
std::vector<uint8_t> DrawingElement(uint16_t kind, uint32_t count, size_t tailBytes)
{
    // The order must match what TCDrawObj::Serialize reads: graphic attributes, the drawing-object
    // element, then both arrowheads. Kind sits at offset 0 and the point count at offset 68. The
    // count is written as given and never derived from the tail, which lets a caller make the two
    // disagree.
    return Store([&](fw::Archive& ar) {
        TCGrapAtt att;
        att.Serialize(ar);
        fw::RecordBuffer r(TCDrawObj::kFixedSize);
        r.U16(0, kind);
        r.U32(68, count);
        std::vector<uint8_t> tail(tailBytes, 0);
        WriteModelElement(ar, TCDrawObj::kTag, r, tail);
        // One default arrow written twice fills the start and the end slot, so a valid element
        // reads through to its end.
        TCDArrow arrow;
        arrow.Serialize(ar);
        arrow.Serialize(ar);
    });
}

} // namespace

TEST(DrawObjRecord, BasicObjectsReadBackTheirGeometryAndFlags)
{
    TCDrawArc arc;
    // Every value set here differs from the member's default, so a field dropped by the write or
    // the read shows up as a mismatch.
    arc.SetPoints({{0, 0}, {500, -20}, {1000, 1000}, {500, 500}});
    arc.SetCorners({{10, 0}, {1000, 10}, {990, 1000}, {0, 990}});
    arc.SetFrameRect({-1, -2, 1000, 1000});
    arc.SetSecondRect({1, 2, 3, 4});
    arc.SetFlagA(1);
    arc.SetFlagB(1);
    arc.SetStateFlag(1);
    arc.m_rotation = 33.0;
    arc.m_mirrored = 1;
    auto back = RoundTrip<TCDrawArc>(arc);
    EXPECT_EQ(back->GetKind(), TCDrawObj::kArc);
    EXPECT_EQ(back->GetPoints(), arc.GetPoints());
    EXPECT_EQ(back->GetCorners(), arc.GetCorners());
    EXPECT_EQ(back->GetFrameRect(), arc.GetFrameRect());
    EXPECT_EQ(back->GetSecondRect(), arc.GetSecondRect());
    EXPECT_EQ(back->GetFlagA(), 1);
    EXPECT_EQ(back->GetFlagB(), 1);
    EXPECT_EQ(back->GetStateFlag(), 1);
    EXPECT_EQ(back->m_mirrored, 1);
    // The angle is not stored: the rotated corners carry the turn.
    EXPECT_EQ(back->m_rotation, 0.0);
}

TEST(DrawObjRecord, RectanglesLoseTheirRoundingRoundedRectanglesKeepIt)
{
    TCDrawRectangle rect;
    // Both classes get the same radius, so the different results come from how each class stores
    // it and not from the input.
    rect.SetCornerRadius(300);
    TCDrawRoundRect round;
    round.SetCornerRadius(300);
    EXPECT_EQ(RoundTrip<TCDrawRectangle>(rect)->GetCornerRadius(), 0);
    EXPECT_EQ(RoundTrip<TCDrawRoundRect>(round)->GetCornerRadius(), 300);
}

TEST(DrawObjRecord, AnObjectWithoutPointsWritesNoTail)
{
    TCDrawEllipse none;
    TCDrawEllipse one;
    one.SetPoints({{1, 2}});
    const size_t without = Store([&](fw::Archive& ar) { none.Serialize(ar); }).size();
    const size_t with = Store([&](fw::Archive& ar) { one.Serialize(ar); }).size();
    // A point takes 8 bytes, two 32-bit coordinates. The stream is held only to a lower bound,
    // while the record size below must grow by exactly 8.
    EXPECT_GE(with, without + 8);
    EXPECT_TRUE(RoundTrip<TCDrawEllipse>(none)->GetPoints().empty());
    EXPECT_EQ(none.GetRecordSize() + 8, one.GetRecordSize());
}

TEST(DrawObjRecord, ArrowStylesFollowTheArrowheadsOnRead)
{
    TCDrawPoly poly;
    // The styles live both in the graphic attributes (m_extra1, m_extra2) and in the arrowheads.
    // GetArrowStyles and the arrowheads have to agree again after a read.
    poly.SetArrowStyles(4, 9);
    poly.SetStartArrowSize(120, 80);
    auto back = RoundTrip<TCDrawPoly>(poly);
    int32_t start = 0, end = 0, len = 0, width = 0;
    back->GetArrowStyles(start, end);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(end, 9);
    back->GetStartArrowSize(len, width);
    EXPECT_EQ(len, 120);
    EXPECT_EQ(width, 80);
    EXPECT_EQ(back->m_startArrow.m_sizeSet, 1);
}

TEST(DrawObjRecord, DamagedElementsFailTheReadWithTheirMessage)
{
    struct Row {
        const char* name;
        uint16_t kind;
        uint32_t count;
        size_t tail;
    };
    // A valid tail is count * 8 bytes. Three points need 24 and one needs 8, so neither fits 16.
    // 0x20000001 * 8 is 0x100000008, which cut to 32 bits is 8 and would match the tail, so the
    // size check must not wrap. The last row has a consistent empty tail, leaving the kind as the
    // only reason to fail.
    const Row rows[] = {
        {"more points than the tail holds", 6, 3, 16},
        {"fewer points than the tail holds", 6, 1, 16},
        {"a count that would overflow the tail size", 6, 0x20000001, 8},
        {"kind past the last class", 10, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Messages log;
        TCDrawPoly poly;
        // A point held before the read shows that a refused element leaves the old points in
        // place.
        poly.SetPoints({{7, 7}});
        EXPECT_THROW(Load(DrawingElement(r.kind, r.count, r.tail), [&](fw::Archive& ar) { poly.Serialize(ar); }),
                     fw::UserException);
        EXPECT_EQ(log.ids, std::vector<int>{TCDrawObj::kReadFailedMessage});
        EXPECT_EQ(poly.GetPoints(), (std::vector<TPoint>{{7, 7}}));
    }
    // The counterpart that must load: two points at 8 bytes each match the 16-byte tail, which
    // shows that the rows above fail for their own defect and not because of the hand-built
    // element.
    Messages log;
    TCDrawPoly poly;
    EXPECT_NO_THROW(Load(DrawingElement(6, 2, 16), [&](fw::Archive& ar) { poly.Serialize(ar); }));
    EXPECT_EQ(poly.GetPoints().size(), 2u);
}

TEST(DrawObj, CloneCopiesAttributesAndGeometryButNotPlacementState)
{
    TCDrawPoly poly;
    poly.SetPen(2, 30, 0x123456, 0x654321, 1, 3);
    poly.SetArrowStyles(1, 2);
    poly.SetPoints({{0, 0}, {10, 20}, {30, 5}});
    poly.SetCorners({{0, 0}, {30, 0}, {30, 20}, {0, 20}});
    poly.SetFrameRect({0, 0, 30, 20});
    poly.SetFlagA(1);
    poly.SetSecondRect({1, 1, 2, 2});
    // These members are set to non-default values to prove that the clone leaves them out; the
    // checks at the end expect the defaults of a new object.
    poly.m_rotationCentre = {5, 5};
    poly.m_mirrored = 1;
    poly.m_zoom = 250;
    std::unique_ptr<TCDrawObj> copy = poly.Clone();
    ASSERT_NE(dynamic_cast<TCDrawPoly*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetPoints(), poly.GetPoints());
    // Equal points at a different address: the clone owns its array, so editing one object cannot
    // change the other.
    EXPECT_NE(copy->GetPoints().data(), poly.GetPoints().data());
    EXPECT_EQ(copy->GetCorners(), poly.GetCorners());
    EXPECT_EQ(copy->GetFrameRect(), poly.GetFrameRect());
    EXPECT_EQ(copy->GetFlagA(), 1);
    EXPECT_EQ(copy->GetEndArrow(), 2);
    EXPECT_EQ(copy->m_pen.m_width, 30);
    // The second rectangle and the mirror flag are stored on file but not copied by CopyFrom, so a
    // clone and a round trip give different results here.
    EXPECT_EQ(copy->GetSecondRect(), TRect{});
    EXPECT_EQ(copy->m_rotationCentre, TPoint{});
    EXPECT_EQ(copy->m_mirrored, 0);
    EXPECT_EQ(copy->m_zoom, 100);
}

TEST(DrawObj, AttributeSettersFollowTheirRules)
{
    TCDrawLine o;
    // Three and five corners are both refused, and the corners keep their initial zeros.
    EXPECT_FALSE(o.SetCorners({{1, 1}, {2, 2}, {3, 3}}));
    EXPECT_FALSE(o.SetCorners({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}));
    EXPECT_EQ(o.GetCorners(), std::vector<TPoint>(4));

    // Each row is width, half width, odd part. The half truncates toward zero and the odd part
    // keeps the sign, so 2 * half + odd gives the width back: 2 * 3 + 1 = 7 and 2 * -3 - 1 = -7.
    const int widths[][3] = {{1, 1, 0}, {7, 3, 1}, {-7, -3, -1}, {8, 4, 0}};
    for (auto& w : widths) {
        o.SetPen(1, w[0], 0, 0, 2, 0);
        EXPECT_EQ(o.m_pen.m_halfWidth, w[1]) << w[0];
        EXPECT_EQ(o.m_pen.m_oddWidth, w[2]) << w[0];
    }

    int32_t style, width, endShape;
    uint32_t colour, back;
    uint8_t pattern;
    // Each row is style, width set, width reported. GetPen returns the effective width: styles 0,
    // 7 and 9 give 0, 5 and 9 whatever was set, while style 3 gives the 30 that was set.
    const int effective[][3] = {{0, 30, 0}, {7, 30, 5}, {9, 30, 9}, {3, 30, 30}};
    for (auto& e : effective) {
        o.SetPen(e[0], e[1], 0, 0, 2, 0);
        o.GetPen(style, width, colour, back, pattern, endShape);
        EXPECT_EQ(width, e[2]) << "style " << e[0];
    }

    // The stored fill kind is not simply the first argument: 18 with pattern 2 is held as 2, and 1
    // with pattern 0 as 0.
    o.SetBrush(18, 1, 2, 2);
    EXPECT_EQ(o.m_brush.m_fillKind, 2);
    EXPECT_TRUE(o.m_brush.IsMultiColour());
    o.SetBrush(1, 1, 2, 0);
    EXPECT_EQ(o.m_brush.m_fillKind, 0);
    EXPECT_FALSE(o.m_brush.IsMultiColour());
    EXPECT_EQ(o.GetFillBackColor(), 2u);
    o.SetNoFill(true);
    EXPECT_TRUE(o.IsNoFill());

    EXPECT_FALSE(TCDrawObj::IsValidKind(-1));
    EXPECT_FALSE(TCDrawObj::IsValidKind(10));
    EXPECT_TRUE(TCDrawObj::IsValidKind(9));
}

TEST(DrawObj, MetafilesTakePlainGdiOnlyForSolidLinesWithoutArrowheads)
{
    fw::EmfRecorder emf;
    fw::DC screen;
    TCDrawLine line;
    line.SetPen(1, 6, 0, 0, 2, 0);
    EXPECT_TRUE(line.CanDrawOnDC(emf));
    // The arrowhead alone rules out the metafile; the screen still accepts the same line. Further
    // down, style 0 is refused even on the screen.
    line.SetEndArrowStyle(1);
    EXPECT_FALSE(line.CanDrawOnDC(emf));
    EXPECT_TRUE(line.CanDrawOnDC(screen));
    line.SetArrowStyles(0, 0);
    line.SetPen(2, 6, 0, 0, 2, 0);
    EXPECT_FALSE(line.CanDrawOnDC(emf));
    line.SetPen(0, 6, 0, 0, 2, 0);
    EXPECT_FALSE(line.CanDrawOnDC(screen));
}

TEST(LinkerRecord, RoundTripKeepsRouteEndsAndStubs)
{
    TCLinker link;
    link.SetPoints({{0, 0}, {0, 300}, {900, 300}, {900, 600}});
    link.m_startFrameId = 5;
    link.m_endFrameId = 0x80000001; // ids are unsigned on file
    link.SetSide(2, 0);
    // 65539 is 0x10003, and its low 16 bits are 3, the side expected after the read. Index 0
    // addresses the start side and the last handle index the end side.
    link.SetSide(65539, link.GetLastHandleIndex());
    link.m_middleOffset = {-7, 9};
    link.SetMark();
    auto back = RoundTrip<TCLinker>(link);
    EXPECT_EQ(back->GetPoints(), link.GetPoints());
    EXPECT_EQ(back->m_startFrameId, 5);
    EXPECT_EQ(back->m_endFrameId, int32_t(0x80000001));
    EXPECT_EQ(back->m_startSide, 2);
    EXPECT_EQ(back->m_endSide, 3); // 16 bits on file
    EXPECT_EQ(back->m_middleOffset, (TPoint{-7, 9}));
    EXPECT_EQ(back->m_mark, 1);
    EXPECT_EQ(back->GetKind(), TCDrawObj::kConnector);
}

TEST(Linker, HandlesSidesAndEnds)
{
    TCLinker link;
    link.SetPoints({{0, 0}, {900, 0}});
    EXPECT_EQ(link.GetHandlePoints(), link.GetPoints());
    EXPECT_EQ(link.GetLastHandleIndex(), 1);

    // Four points give three handles: both ends and the midpoint of the middle segment, where (0 +
    // 901) / 2 truncates to 450.
    link.SetPoints({{0, 0}, {0, 301}, {901, 301}, {901, 600}});
    EXPECT_EQ(link.GetHandlePoints(), (std::vector<TPoint>{{0, 0}, {450, 301}, {901, 600}}));
    EXPECT_EQ(link.GetSegmentDirection(1), 2);
    EXPECT_EQ(link.SetEndFrameId(9, 1), 0);
    EXPECT_EQ(link.SetEndFrameId(9, 3), 1);
    EXPECT_EQ(link.m_endFrameId, 9);
    EXPECT_EQ(link.IsAttached(), 1);
    EXPECT_EQ(link.IsFullyAttached(), 0);

    link.SetStateFlag(1);
    link.SetSide(3, 0); // already 3
    EXPECT_EQ(link.GetStateFlag(), 1);
    // A real change of side clears the state flag; setting the same side again, as above, must
    // leave it alone.
    link.SetSide(1, 0);
    EXPECT_EQ(link.GetStateFlag(), 0);

    // Both ends now refer to frame 9, so a single ForgetFrame has to release both for IsAttached
    // to become 0.
    link.m_startFrameId = 9;
    EXPECT_EQ(link.ForgetFrame(9), 9);
    EXPECT_EQ(link.IsAttached(), 0);

    auto copy = link.Clone();
    auto* c = dynamic_cast<TCLinker*>(copy.get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_startSide, 1);
}

TEST(TextureRecord, EmptyTextStoresOnlyTypeBytes)
{
    TCTexture art;
    art.SetOutline({{0, 0}, {10, 0}, {10, 10}}, {6, 2, 3}, false);
    auto back = RoundTrip<TCTexture>(art);
    EXPECT_TRUE(back->m_text.isEmpty());
    EXPECT_EQ(back->GetTypeBytes(), (std::vector<uint8_t>{6, 2, 3}));
    EXPECT_EQ(back->m_outlineOnly, 1);
}

TEST(TextureRecord, TextBeyondSixteenBitsIsCutConsistently)
{
    TCTexture art;
    // 70000 units exceed what a 16-bit count can hold. Stored uncut, the count would wrap to 4464
    // and no longer match the text in the tail, so the setter cuts the text, and a round trip cuts
    // it too when the member was assigned directly.
    art.SetTextAndFont(QString(70000, QChar(u'가')), nullptr, 0, 0, nullptr);
    EXPECT_EQ(art.m_text.size(), TCTexture::kMaxTextUnits);
    art.m_text = QString(70000, QChar(u'나')); // set past the setter
    auto back = RoundTrip<TCTexture>(art);
    EXPECT_EQ(back->m_text.size(), TCTexture::kMaxTextUnits);
}

TEST(TextureRecord, ATailThatDoesNotMatchTextAndPointsFailsTheRead)
{
    // A plain TCDrawObj with the text-art kind writes only the base part, so the texture element
    // after it can be built by hand with a wrong tail.
    TCDrawObj outline;
    outline.m_kind = TCDrawObj::kTextArt;
    outline.SetPoints({{0, 0}, {1, 1}});
    // One 2-byte code unit plus one type byte for each of the two points makes 4, so the sizes
    // tried are one short, one over and empty.
    for (size_t tail : {size_t(3), size_t(5), size_t(0)}) {
        SCOPED_TRACE(tail);
        const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) {
            outline.Serialize(ar);
            fw::RecordBuffer r(TCTexture::kTextureFixedSize);
            r.U16(116, 1); // one code unit of text and two type bytes make a tail of 4
            WriteModelElement(ar, TCTexture::kTextureTag, r, std::vector<uint8_t>(tail, 6));
        });
        Messages log;
        TCTexture art;
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { art.Serialize(ar); }), fw::UserException);
        EXPECT_EQ(log.ids, std::vector<int>{TCTexture::kTextureReadFailedMessage});
    }
}

TEST(Texture, NewOutlineMovesToTheOriginAndAReplacementKeepsTheBox)
{
    TCTexture art;
    // The smallest x and y, 100 and 200, are subtracted from all points, leaving a 200 by 100 box
    // at the origin.
    art.SetOutline({{100, 200}, {300, 200}, {300, 300}}, {6, 2, 3}, false);
    EXPECT_EQ(art.GetFrameRect(), (TRect{0, 0, 200, 100}));
    EXPECT_EQ(art.GetPoints(), (std::vector<TPoint>{{0, 0}, {200, 0}, {200, 100}}));
    // With false and a box already present, the new outline is scaled into it: 400 by 400 becomes
    // 200 by 100, so (400, 400) lands on (200, 100). The last call passes true, and the box takes
    // the new outline's own size.
    art.SetOutline({{0, 0}, {400, 0}, {400, 400}, {0, 400}}, {6, 2, 2, 3}, false);
    EXPECT_EQ(art.GetFrameRect(), (TRect{0, 0, 200, 100}));
    EXPECT_EQ(art.GetPoints(), (std::vector<TPoint>{{0, 0}, {200, 0}, {200, 100}, {0, 100}}));
    EXPECT_EQ(art.GetTypeBytes().size(), 4u);
    art.SetOutline({{0, 0}, {400, 0}, {400, 400}}, {6, 2, 3}, true);
    EXPECT_EQ(art.GetFrameRect(), (TRect{0, 0, 400, 400}));
}
