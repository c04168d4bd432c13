// Frames holding drawing objects and auto-shapes: each kind is stored, read back as the class its
// frame type or family tag names, and stored again to the same bytes.
#include <functional>
#include <typeinfo>

#include <gtest/gtest.h>

#include "drawing/drawbasic.h"
#include "drawing/drawfactory.h"
#include "drawing/drawtest_p.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "include/outlinetext.h"
#include "model/frame.h"
#include "model/modelprompt.h"
#include "shapes/blockarrow.h"
#include "shapes/border.h"
#include "shapes/placard.h"
#include "shapes/star.h"
#include "shapes/tag.h"

namespace {

// Builds frames with telling attributes, stores them through an archive, loads the bytes into a
// new frame and stores that one again, so that equal bytes stand for a round trip without loss.
// The frame's own Serialize runs in both directions, and the factories registered by the fixture
// decide which class is made on loading. Those factories and the message hook are global, so the
// fixture saves them before each test and puts them back afterwards. The other two tests cover the
// object made for a drawing frame without content, and the chaining of the content factory to the
// one set before it.
std::vector<uint8_t> StoreFrame(TCFrame& f)
{
    return drawtest::Store([&](fw::Archive& ar) { f.Serialize(ar); });
}

void LoadFrame(const std::vector<uint8_t>& bytes, TCFrame& f)
{
    drawtest::Load(bytes, [&](fw::Archive& ar) { f.Serialize(ar); });
}

// Attributes that differ from every default, so a field lost on the way shows in the bytes.
void Decorate(TCDrawObj& o)
{
    // The two colours differ from each other as well, so a reader that swaps them also changes the
    // bytes of the second store.
    o.SetPen(3, 27, 0x112233, 0x445566, 1, 2);
    o.SetBrush(8, 0x0000FF, 0x00FF00, 2);
    o.m_brush.m_colors = {0x10, 0x20, 0x30};
    o.SetShade(0x777777, 3, 40, -40, 1);
    // The size agrees with the rectangle NewFrame sets: 4000 - 1000 is 3000 wide and 3500 - 2000
    // is 1500 high. The corners below span the same box.
    o.SetFrameRect({0, 0, 3000, 1500});
    o.SetSecondRect({5, 6, 7, 8});
    o.SetCorners({{0, 0}, {3000, 0}, {3000, 1500}, {0, 1500}});
    o.m_mirrored = 1;
}

std::unique_ptr<TCFrame> NewFrame(int type)
{
    auto f = std::make_unique<TCFrame>();
    f->m_type = uint8_t(type);
    f->m_id = 40 + type;
    f->m_rect = {1000, 2000, 4000, 3500};
    return f;
}

std::unique_ptr<TCFrame> ShapeFrame(uint32_t familyTag, int code)
{
    auto f = NewFrame(TCFrame::kTextBox);
    std::unique_ptr<TCTemplate> shape = CreateAutoShapeByFamily(familyTag);
    Decorate(*shape);
    shape->CreateShape({0, 0, 3000, 1500}, code);
    // These assignments follow CreateShape, so the stored outlines, sites and margins are the
    // fixed values given here, whatever the shape laid out for its code. Each outline has one type
    // entry per point.
    shape->m_outline = {{{0, 0}, {3000, 750}, {0, 1500}}, {6, 2, 1}};
    shape->m_second = {{{10, 10}, {20, 20}}, {6, 1}};
    shape->m_third = {{{1, 2}}, {6}};
    shape->m_sitePoints = {{1500, 0}, {3000, 750}};
    shape->m_siteSides[0] = 1;
    shape->m_siteSides[1] = 2;
    shape->AddAttachment(61, 2);
    shape->m_textMargins = {11, 12, 13, 14};
    shape->m_extraValue = -9;
    shape->m_cyclePatterns = 1;
    // An auto-shape becomes the frame's graphic attributes and not its content, which is why the
    // cases built here set the shape flag.
    f->SetGrapAtt(std::move(shape));
    return f;
}

struct Case {
    const char* name;
    // Called inside the loop, so that a failure while building is reported under the case's trace
    // name.
    std::function<std::unique_ptr<TCFrame>()> make;
    // The class the content (or, for shapes, the graphic attributes) must come back as.
    const std::type_info& cls;
    // Picks where the loaded object is looked for: the graphic attributes when true, the content
    // when false.
    bool shape;
};

} // namespace

class DrawingRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to be taken before the registration, or TearDown would put the drawing
        // factories back instead of the earlier ones.
        m_saved = FrameFactories();
        RegisterDrawingFactories();
        m_oldHook = SetModelMessageHook([this](int id, const std::vector<int>&) { messages.push_back(id); });
    }
    void TearDown() override
    {
        FrameFactories() = m_saved;
        // The hook holds this fixture's address, so it must be gone before the fixture is
        // destroyed.
        SetModelMessageHook(std::move(m_oldHook));
    }
    // Collects the id of every message raised during a test. It is not emptied between cases, so a
    // message from one case also fails the check in those after it.
    std::vector<int> messages;

private:
    TCFrameFactories m_saved;
    ModelMessageHook m_oldHook;
};

TEST_F(DrawingRecords, EachKindStoresLoadsAsItsClassAndStoresAgainToTheSameBytes)
{
    const Case cases[] = {
        {"text box with its border",
         [] {
             auto f = ShapeFrame(TCTemplate::kBorderTag, 200);
             f->EnsureLineList();
             return f;
         },
         typeid(TCBorder), true},
        {"separator line",
         [] {
             auto f = NewFrame(TCFrame::kLine);
             auto line = std::make_unique<TCDrawLine>();
             Decorate(*line);
             line->SetPoints({{0, 0}, {3000, 0}});
             f->SetContent(std::move(line));
             return f;
         },
         typeid(TCDrawLine), false},
        {"polygon with arrowheads",
         [] {
             auto f = NewFrame(TCFrame::kPolygon);
             auto poly = std::make_unique<TCDrawPoly>();
             Decorate(*poly);
             // The last point lies above the frame's origin, so a negative coordinate makes the
             // trip too.
             poly->SetPoints({{0, 0}, {1500, 1500}, {3000, 0}, {2000, -700}});
             poly->SetArrowStyles(3, 12);
             poly->SetEndArrowSize(90, 70);
             poly->m_startArrow.m_tipX = 5;
             poly->SetStateFlag(1);
             f->SetContent(std::move(poly));
             return f;
         },
         typeid(TCDrawPoly), false},
        {"connector",
         [] {
             auto f = NewFrame(TCFrame::kConnector);
             auto link = std::make_unique<TCLinker>();
             Decorate(*link);
             link->SetPoints({{0, 0}, {0, 700}, {3000, 700}, {3000, 1500}});
             link->m_startFrameId = 77;
             link->m_endFrameId = 78;
             link->SetSide(1, 0);
             link->SetSide(4, link->GetLastHandleIndex());
             link->m_startStub = {0, 250};
             link->m_middleOffset = {-3, 4};
             link->m_endStub = {0, -250};
             link->SetMark();
             link->SetArrowStyles(0, 1);
             f->SetContent(std::move(link));
             return f;
         },
         typeid(TCLinker), false},
        {"text art",
         [] {
             auto f = NewFrame(TCFrame::kTextArt);
             auto art = std::make_unique<TCTexture>();
             Decorate(*art);
             // Four points go with four type entries. The text and the font name set below hold
             // Korean letters, so a loss of characters outside ASCII would show in the bytes.
             art->SetOutline({{100, 100}, {900, 100}, {900, 600}, {500, 650}}, {6, 2, 4, 3}, false);
             fw::LogFont font;
             font.height = -1000;
             font.weight = 700;
             font.faceName = QString::fromUtf8("바탕");
             tagCharOption options;
             options.shape = 7;
             options.align = 2;
             options.charGap = -30;
             options.lineGap = 45;
             options.user[1] = 1;
             art->SetTextAndFont(QString::fromUtf8("글맵시 art"), &font, 11, 12, &options);
             f->SetContent(std::move(art));
             return f;
         },
         typeid(TCTexture), false},
        {"plain auto-shape", [] { return ShapeFrame(TCTemplate::kBaseTag, 0); }, typeid(TCTemplate), true},
        {"placard", [] { return ShapeFrame(TCTemplate::kPlacardTag, 300); }, typeid(TCPlacard), true},
        {"star", [] { return ShapeFrame(TCTemplate::kStarTag, 308); }, typeid(TCStar), true},
        {"tag", [] { return ShapeFrame(TCTemplate::kTagTag, 402); }, typeid(TCTag), true},
        {"block arrow", [] { return ShapeFrame(TCTemplate::kBlockArrowTag, 532); }, typeid(TCBlockArrow), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<TCFrame> frame = c.make();
        const std::vector<uint8_t> first = StoreFrame(*frame);
        TCFrame back;
        LoadFrame(first, back);
        EXPECT_TRUE(messages.empty());
        if (c.shape) {
            // An assertion and not an expectation, because the next line dereferences the pointer.
            ASSERT_NE(back.GetGrapAtt(), nullptr);
            // Applied to a reference of a polymorphic type, typeid yields the class of the object
            // itself, so a shape loaded as its base class fails here.
            const TCGrapAtt& att = *back.GetGrapAtt();
            EXPECT_EQ(typeid(att), c.cls);
            EXPECT_EQ(back.GetGrapAtt()->GetShapeTag(), frame->GetGrapAtt()->GetShapeTag());
        } else {
            ASSERT_NE(back.PeekContent(), nullptr);
            const TCFrameContent& content = *back.PeekContent();
            EXPECT_EQ(typeid(content), c.cls);
            EXPECT_EQ(back.PeekContent()->IsValid(), 1);
        }
        // The check that catches a field read wrongly or left at its default, without naming the
        // fields one by one.
        EXPECT_EQ(StoreFrame(back), first);
    }
}

TEST_F(DrawingRecords, ADrawingFrameWithoutObjectBecomesAnInvisibleRoundedRectangle)
{
    TCFrame f;
    f.m_type = TCFrame::kLine;
    f.SetFrameRect({100, 200, 700, 500});
    auto* shape = dynamic_cast<TCDrawRoundRect*>(f.GetContent());
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(f.m_type, TCFrame::kRoundRect);
    // The object's rectangle starts at its own origin: 700 - 100 gives 600 and 500 - 200 gives
    // 300.
    EXPECT_EQ(shape->GetFrameRect(), (TRect{0, 0, 600, 300}));
    EXPECT_EQ(shape->GetCornerRadius(), 0);
    EXPECT_EQ(shape->m_pen.m_style, 0);
    EXPECT_TRUE(shape->IsNoFill());

    TCFrame empty;
    empty.m_type = TCFrame::kEllipse;
    // Left and right are both 100, so the width is 0. The type changes all the same, as the last
    // check shows.
    empty.SetFrameRect({100, 200, 100, 500});
    EXPECT_EQ(empty.GetContent(), nullptr) << "an empty rectangle gets no object";
    EXPECT_EQ(empty.m_type, TCFrame::kRoundRect);
}

TEST_F(DrawingRecords, ContentFactoryKeepsTheTypesOfOtherSubsystems)
{
    FrameFactories().content = [](int type) -> std::unique_ptr<TCFrameContent> {
        return type == TCFrame::kTable ? std::make_unique<TCDrawLine>() : nullptr;
    };
    // Has to come after the assignment above, so that the registration finds that factory in place
    // and can pass on types it does not make itself.
    RegisterDrawingFactories();
    TCFrame f;
    EXPECT_NE(f.CreateContent(TCFrame::kTable), nullptr);
    // Neither the drawing factory nor the one before it makes this type, so the request must end
    // in null and not in some default object.
    EXPECT_EQ(f.CreateContent(TCFrame::kOleItem), nullptr);
    const std::pair<int, const std::type_info*> kinds[] = {
        {TCFrame::kLine, &typeid(TCDrawLine)},         {TCFrame::kRectangle, &typeid(TCDrawRectangle)},
        {TCFrame::kRoundRect, &typeid(TCDrawRoundRect)}, {TCFrame::kEllipse, &typeid(TCDrawEllipse)},
        {TCFrame::kPolygon, &typeid(TCDrawPoly)},       {TCFrame::kArc, &typeid(TCDrawArc)},
        {TCFrame::kPie, &typeid(TCDrawPie)},            {TCFrame::kConnector, &typeid(TCLinker)},
        {TCFrame::kTextArt, &typeid(TCTexture)},
    };
    for (auto [type, cls] : kinds) {
        SCOPED_TRACE(type);
        std::unique_ptr<TCFrameContent> c = f.CreateContent(type);
        ASSERT_NE(c, nullptr);
        const TCFrameContent& content = *c;
        EXPECT_EQ(typeid(content), *cls);
    }
}
