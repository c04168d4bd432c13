// Mouse input in the editing engine on a document laid out by the real composer, shown through
// the image view: the press-and-drag classifier, the handle size, hit kinds, drag selection with
// its automatic scrolling, Shift+click, word and paragraph clicks, field activation, the candidate
// list and keeping the caret visible.
#include "editing/zelop.h"

#include <gtest/gtest.h>

#include "app/dispoptions.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "editing/editservices.h"
#include "editing/imageview_testing.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "editing/mouseselect.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/navigation_testdoc.h"
#include "model/framelist.h"
#include "view/viewdoc_testing.h"

namespace {

using namespace winmsg;

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(2);
        ASSERT_TRUE(m_doc);
        m_op = m_doc->GetZelOp();
        m_view = std::make_unique<TCImageView>(*m_op, 800, 600);
        m_op->m_mouseMode = 1;
        m_op->FindPagesOnScreen();
        m_body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
        ASSERT_TRUE(m_body);
        m_caret = m_doc->m_caret;
        // The new document's own empty paragraph waits for layout; lay it out now so that the
        // points the tests take stay where they are.
        for (TCLine* l = m_body->GetLineList()->GetFirst(); l; l = m_body->GetLineList()->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(m_doc.get(), l, 1, 1);
    }
    void TearDown() override
    {
        SelectGesture() = TCSelectGesture();
        m_view.reset();
        m_doc.reset();
    }
    // Line n of the body text; line 0 is the new document's empty paragraph.
    TCLine* Line(int n) const
    {
        TCLine* l = m_body->GetLineList()->GetFirst();
        for (int i = 0; i < n && l; ++i)
            l = m_body->GetLineList()->GetNext(l);
        return l;
    }
    // The device point of index i on the line's middle.
    QPoint At(TCLine* line, int i) const
    {
        int x = GetCharOffsetInLine(m_doc.get(), line, i), y = line->GetY() - line->GetAscent() / 2;
        m_op->FrameToDeviceXY(line->GetFrame(), x, y);
        return {x, y};
    }
    void Mouse(int kind, QPoint p, uint32_t keys = 0)
    {
        fw::DC* dc = m_op->GetViewDC();
        m_op->DragSelection(dc, kind, p.x(), p.y(), keys);
        m_op->ReleaseViewDC(dc);
    }
    void Click(QPoint p, uint32_t keys = 0)
    {
        Mouse(TCMouseHit::kPressed, p, keys);
        Mouse(TCMouseHit::kClicked, p, keys);
    }
    std::pair<TCLine*, int> Anchor() const { return {m_caret->m_anchorLine, m_caret->m_anchorIndex}; }
    std::pair<TCLine*, int> CaretEnd() const { return {m_caret->m_line, m_caret->m_index}; }

    TCScopedEditingServices m_editing;
    TCScopedInputServices m_input;
    std::unique_ptr<CZelDoc> m_doc;
    TCZelOp* m_op = nullptr;
    std::unique_ptr<TCImageView> m_view;
    TCFrame* m_body = nullptr;
    TCCaret* m_caret = nullptr;
};

TEST(MouseClassifier, ThreeSamplesGiveTheClickStates)
{
    struct Case {
        const char* name;
        std::vector<std::pair<bool, int>> samples; // button down, client x
        std::vector<int> states;
    };
    const Case cases[] = {
        {"press, release", {{true, 10}, {false, 10}}, {1, 4}},
        {"press, still, release", {{true, 10}, {true, 10}, {false, 10}}, {1, 6, 4}},
        {"press, move, release", {{true, 10}, {true, 11}, {false, 11}}, {1, 5, 3}},
        {"press, move, back, release", {{true, 10}, {true, 11}, {true, 10}, {false, 10}}, {1, 5, 5, 3}},
        {"idle", {{false, 10}, {false, 12}}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCMouseHit::ResetClassifier();
        TCMouseHit hit;
        std::vector<int> states;
        for (auto [down, x] : c.samples) {
            hit.client = QPoint(x, 5);
            states.push_back(hit.TrackButton(down));
        }
        EXPECT_EQ(states, c.states);
    }
}

TEST_F(MouseTest, TheHandleIsFivePixelsInPageUnitsThatFollowTheZoom)
{
    TCMouseHit hit;
    hit.device = At(Line(1), 2);
    const std::pair<int, int> cases[] = {{100, 75}, {200, 38}, {10, 750}};
    for (auto [zoom, units] : cases) {
        SCOPED_TRACE(zoom);
        m_op->m_zoom = int16_t(zoom);
        m_op->HitTestPoint(hit);
        EXPECT_EQ(LastHandleSize().pixels, 5);
        // At 10 % the tolerance is 750 units; kept to 8 bits it would be 238.
        EXPECT_EQ(LastHandleSize().pageUnits, units);
    }
}

TEST_F(MouseTest, HitKindsOfTextFieldsOverflowAndTheDesk)
{
    TCLine* line = Line(1);
    TCMouseHit hit;
    hit.device = At(line, 3);
    EXPECT_TRUE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 24);
    EXPECT_EQ(hit.frame, m_body);

    // A field mark just before the point.
    auto field = std::make_unique<TCField>();
    field->SetName(QStringLiteral("f"));
    const uint16_t id = m_doc->GetFieldArray()->AddField(field);
    ASSERT_GT(id, 0);
    line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 1), 1);
    line->GetNodes()->InsertAt(3, MakeCharNode(id, 0, 4, 2), 1);
    line->SetFlagByte(2, 0x01);
    ComposeParagraph(m_doc.get(), line, 1, 1);
    hit.device = At(line, 3);
    EXPECT_TRUE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 26);

    // Off every page: nothing.
    hit.device = QPoint(-400, 5);
    EXPECT_FALSE(m_op->HitTestPoint(hit));
    EXPECT_EQ(hit.hitKind, 0);

    // Vertical text.
    m_body->m_textDirection = 1;
    hit.device = At(Line(3), 3);
    m_op->HitTestPoint(hit);
    EXPECT_EQ(hit.hitKind, 25);
    m_body->m_textDirection = 0;
}

TEST_F(MouseTest, TheOverflowBoxIsThereOnlyWhileTheTextOverflows)
{
    // The body frame stands in for a text box whose last line has no room.
    m_body->m_type = TCFrame::kTextBox;
    DisplayOptionBits options;
    options.SetWord(m_op->m_optionBits);
    options.Set(16, 1);
    m_op->m_optionBits = options.GetWord();
    int right = m_body->m_rect.Width(), bottom = m_body->m_rect.Height();
    m_op->FrameToDeviceXY(m_body, right, bottom);
    TCMouseHit hit;
    hit.device = QPoint(right - 6, bottom - 6);
    TCLine* last = m_body->GetLineList()->GetLast();
    const int32_t y = last->GetY();
    m_op->HitTestPoint(hit);
    EXPECT_NE(hit.hitKind, 33);
    last->SetY(-1);
    m_op->HitTestPoint(hit);
    EXPECT_EQ(hit.hitKind, 33);
    last->SetY(y);
    m_body->m_type = TCFrame::kBodyText;
}

TEST_F(MouseTest, ADragEndingPastTheParagraphMarkSelectsUpToIt)
{
    TCLine* line = Line(2);
    Mouse(TCMouseHit::kPressed, At(line, 0));
    EXPECT_EQ(SelectGesture().dragState, 2);
    QPoint past = At(line, line->GetCharCount() - 1);
    past.rx() += 200;
    Mouse(TCMouseHit::kDragging, past);
    EXPECT_EQ(SelectGesture().dragState, 4);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
    Mouse(TCMouseHit::kDragReleased, past);
    EXPECT_EQ(SelectGesture().dragState, 0);
    EXPECT_EQ(Anchor(), std::make_pair(line, 0));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, line->GetCharCount() - 1));
}

TEST_F(MouseTest, HoldingTheButtonBelowTheWindowScrollsFasterFurtherAway)
{
    Mouse(TCMouseHit::kPressed, At(Line(1), 1));
    Mouse(TCMouseHit::kDragging, At(Line(1), 4));
    const int bottom = 600 - m_view->DocToClientPoint(QPoint(0, 0)).y();
    // Within the 30-pixel margin, then 1..20, 21..31 and 32..43 pixels below it.
    const std::pair<int, int> cases[] = {{10, 50}, {30 + 5, 22}, {30 + 25, 10}, {30 + 40, 5}};
    for (auto [below, wait] : cases) {
        SCOPED_TRACE(below);
        m_view->scrolled = QPoint();
        Mouse(TCMouseHit::kDragging, QPoint(200, bottom + below));
        EXPECT_EQ(SelectGesture().repeatDelay, wait);
        EXPECT_GT(m_view->scrolled.y(), 0);
    }
    Mouse(TCMouseHit::kDragging, At(Line(2), 2));
    EXPECT_EQ(SelectGesture().repeatDelay, 0);
}

TEST_F(MouseTest, ShiftClickExtendsTheSelection)
{
    TCLine* a = Line(1);
    TCLine* b = Line(3);
    Click(At(a, 5));
    EXPECT_EQ(m_caret->m_mode, TCCaret::kText);
    EXPECT_EQ(CaretEnd(), std::make_pair(a, 5));
    Mouse(TCMouseHit::kPressed, At(b, 3), MK_SHIFT);
    EXPECT_EQ(SelectGesture().dragState, 4);
    Mouse(TCMouseHit::kClicked, At(b, 3), MK_SHIFT);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kBlock);
    EXPECT_EQ(Anchor(), std::make_pair(a, 5));
    EXPECT_EQ(CaretEnd(), std::make_pair(b, 3));
}

TEST_F(MouseTest, DoubleClickSelectsTheWordAndATripleClickTheParagraph)
{
    // "Paragraph 1: the quick brown fox …": the word "quick" is indexes 17..22.
    TCLine* line = Line(1);
    Click(At(line, 19));
    fw::DC* dc = m_op->GetViewDC();
    m_op->ClickText(dc, At(line, 19), 0);
    EXPECT_EQ(Anchor(), std::make_pair(line, 17));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, 22));
    m_op->ClickText(dc, At(line, 19), 1);
    EXPECT_EQ(Anchor(), std::make_pair(line, 0));
    EXPECT_EQ(CaretEnd(), std::make_pair(line, int(line->GetCharCount())));
    // The text's last paragraph leaves its final mark out.
    TCLine* last = m_doc->GetBodyPages()->GetAt(m_doc->GetPageCount() - 1)->GetFirstFrame()->GetLineList()->GetLast();
    m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = int16_t(m_doc->GetPageCount());
    Click(At(last, 4));
    m_op->ClickText(dc, At(last, 4), 1);
    EXPECT_EQ(CaretEnd(), std::make_pair(last, last->GetCharCount() - 1));
    // A double click where no word is (the empty first paragraph) leaves a plain caret.
    m_op->m_firstPageOnScreen = m_op->m_lastPageOnScreen = 1;
    Click(At(Line(0), 0));
    m_op->ClickText(dc, At(Line(0), 0), 0);
    EXPECT_EQ(m_caret->m_mode, TCCaret::kText);
    m_op->ReleaseViewDC(dc);
}

// A field that counts its activations and deactivations.
class CountingField : public TCField {
public:
    int OnActivate(TCViewInterface* view, TCCaret* caret, int force) override
    {
        ++activations;
        return TCField::OnActivate(view, caret, force);
    }
    int OnDeActivate(TCViewInterface* view) override
    {
        ++deactivations;
        return TCField::OnDeActivate(view);
    }
    int activations = 0;
    int deactivations = 0;
};

TEST_F(MouseTest, CrossingAFieldActivatesItOnceAndASelectionOnlyRecordsIt)
{
    TCLine* line = Line(1);
    auto owned = std::make_unique<CountingField>();
    CountingField* field = owned.get();
    field->SetName(QStringLiteral("count"));
    std::unique_ptr<TCField> base = std::move(owned);
    const uint16_t id = m_doc->GetFieldArray()->AddField(base);
    ASSERT_GT(id, 0);
    // "Pa" [start] "r" [end] "agraph …"
    line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 1), 1);
    line->GetNodes()->InsertAt(4, MakeCharNode(id, 0, 4, 2), 1);
    m_caret->SetPosition(line, 3, TCCaret::kText);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->activations, 1);
    EXPECT_EQ(m_caret->m_activeFieldId, id);
    // The caret stays where it was.
    EXPECT_EQ(CaretEnd(), std::make_pair(line, 3));
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->activations, 1);
    // Leaving it deactivates it once.
    m_caret->SetPosition(line, 8, TCCaret::kText);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(field->deactivations, 1);
    EXPECT_EQ(m_caret->m_activeFieldId, 0u);
    // A block ending just after the start mark records the field without activating it.
    m_caret->SetAnchor(line, 0);
    m_caret->SetPosition(line, 4, TCCaret::kBlock);
    m_op->UpdateFieldActivation(0);
    EXPECT_EQ(m_caret->m_activeFieldId, id);
    EXPECT_EQ(field->activations, 1);
}

TEST_F(MouseTest, ACandidatePastTheListReplacesNothing)
{
    TCLine* line = Line(1);
    CandidateList().Clear();
    ASSERT_TRUE(CandidateList().SetStrings({QStringLiteral("AB"), QStringLiteral("CD")}));
    CandidateList().startLine = line;
    CandidateList().startIndex = 0;
    CandidateList().endLine = line;
    CandidateList().endIndex = 2;
    const QString before = TestDoc::Text(line);
    EXPECT_EQ(m_op->ReplaceWithCandidate(2), 0);
    EXPECT_EQ(TestDoc::Text(line), before);
    // A list without terminators has no entry at all.
    CandidateList().text.fill(u'x');
    EXPECT_EQ(m_op->ReplaceWithCandidate(0), 0);
    EXPECT_EQ(TestDoc::Text(line), before);
    ASSERT_TRUE(CandidateList().SetStrings({QStringLiteral("AB"), QStringLiteral("CD")}));
    EXPECT_EQ(m_op->ReplaceWithCandidate(1), 1);
    EXPECT_TRUE(TestDoc::Text(line).startsWith(QStringLiteral("CDragraph")));
    CandidateList().Clear();
}

} // namespace
