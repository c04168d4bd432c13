// Text upkeep after frame changes: which text is composed again when selected frames moved, and
// how a text-anchored frame finds its anchor and page.
#include "view/frameupkeep.h"

#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "layout/reflow_testdoc.h"

using namespace flowtest;

namespace {

// A page whose column holds lines a1..a5; the composer records the lines it is asked to lay out.
class UpkeepTest : public ::testing::Test {
protected:
    UpkeepTest() : m_d(2), m_savedSelection(SelectionServices())
    {
        FlowDoc::AddLines(m_d.Body(1), QStringLiteral("a"), 5);
        FlowDoc::AddLines(m_d.Body(2), QStringLiteral("b"), 2);
        ReflowFrame(&m_d.doc, m_d.Body(1));
        FlowServices().composeParagraph = [this](CZelDoc* doc, TCLine* line, int mayPull, int mayCross) {
            m_composed.push_back(FlowDoc::Text(line));
            return FakeCompose(doc, line, mayPull, mayCross);
        };
    }
    ~UpkeepTest() override { SelectionServices() = m_savedSelection; }

    // A picture on page 1 anchored at the line.
    TCFrame* Picture(const QString& anchorLine, uint32_t flags)
    {
        auto* f = new TCFrame;
        f->m_type = TCFrame::kRectangle;
        f->m_id = m_d.doc.NewFrameId();
        f->m_flags = flags;
        f->m_rect = {100, 100, 900, 600};
        m_d.doc.GetBodyAnchoredFrames()->AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(m_d.Page(1), 0);
        f->m_anchorLine = m_d.Find(anchorLine);
        return f;
    }

    FlowDoc m_d;
    TCSelectionServices m_savedSelection;
    QStringList m_composed;
};

TEST_F(UpkeepTest, MovedFramesComposeTheTextTheyAffect)
{
    struct Case {
        const char* name;
        uint32_t flags;
        const char* first; // the first line composed again
    } cases[] = {
        {"a page-anchored picture: from its anchor line on", 0, "a3"},
        {"a picture with a wrap side: the whole page's text", 0x10, "a1"},
        {"a frame laid out in the text: its anchor line", 0x100, "a3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCFrame* picture = Picture(QStringLiteral("a3"), c.flags);
        m_composed.clear();
        ReflowAroundFrames(&m_d.doc, {picture});
        ASSERT_FALSE(m_composed.isEmpty());
        EXPECT_EQ(m_composed.first(), QString::fromLatin1(c.first));
        if (c.flags == 0x100) {
            EXPECT_EQ(m_composed.filter(QStringLiteral("a3")).size(), m_composed.size()) << "nothing after it";
        }
        m_d.doc.GetBodyAnchoredFrames()->DeleteFrame(picture);
    }
    // A frame without an anchor line composes nothing.
    TCFrame* loose = Picture(QStringLiteral("a3"), 0);
    loose->m_anchorLine = nullptr;
    m_composed.clear();
    ReflowAroundFrames(&m_d.doc, {loose});
    EXPECT_TRUE(m_composed.isEmpty());
}

TEST_F(UpkeepTest, TheSelectionIsReadThroughItsSlot)
{
    TCFrame* picture = Picture(QStringLiteral("a4"), 0);
    // The selection set's own type belongs to the selection subsystem; only its address is used.
    int selectionStandIn = 0;
    auto* selection = reinterpret_cast<TCSelectionSet*>(&selectionStandIn);
    SelectionServices().selectedFrames = nullptr;
    ReflowAroundSelectedFrames(&m_d.doc, selection);
    EXPECT_TRUE(m_composed.isEmpty()) << "no selection service: nothing is selected";
    SelectionServices().selectedFrames = [&](TCSelectionSet* s) {
        EXPECT_EQ(s, selection);
        return std::vector<TCFrame*>{picture};
    };
    ReflowAroundSelectedFrames(&m_d.doc, selection);
    ASSERT_FALSE(m_composed.isEmpty());
    EXPECT_EQ(m_composed.first(), QStringLiteral("a4"));
}

TEST_F(UpkeepTest, ATextAnchoredFrameTakesThePageOfItsAnchor)
{
    // Laid out in line b2 on page 2, while the frame still thinks it is on page 1.
    TCFrame* box = Picture(QStringLiteral("a1"), 0x100);
    box->m_anchorLine = nullptr;
    TCLine* b2 = m_d.Find(QStringLiteral("b2"));
    b2->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(box->m_id), 0, 3));
    ASSERT_TRUE(GetAnchorPage(&m_d.doc, box));
    EXPECT_EQ(box->GetPage(), m_d.Page(2));
    EXPECT_EQ(box->m_anchorLine, b2);
    EXPECT_EQ(box->m_anchorIndex, 1);

    // A frame anchored to the page has no anchor in the text to follow.
    TCFrame* picture = Picture(QStringLiteral("a1"), 0);
    EXPECT_FALSE(GetAnchorPage(&m_d.doc, picture));
    EXPECT_EQ(picture->GetPage(), m_d.Page(1));
    EXPECT_EQ(picture->m_anchorLine, m_d.Find(QStringLiteral("a1")));
    // Nor does a text-anchored frame whose node is nowhere.
    TCFrame* lost = Picture(QStringLiteral("a1"), 0x100);
    EXPECT_FALSE(GetAnchorPage(&m_d.doc, lost));
}

} // namespace
