// The caret: its window caret drawn into a QImage through the view interface, the input
// attribute it picks, selections, the input-method state and the services for commands.
#include "caret/caret.h"

#include <optional>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/appenv_testing.h"
#include "app/services.h"
#include "caret/position.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/imageview_testing.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "layout/invalidate.h"
#include "layout/navigation_testdoc.h"
#include "model/paraatt.h"
#include "model/textatt.h"

namespace {

// Gives each test a document with one page and one body frame, 8000 by 14000 units, placed by the
// document's own operation object. Lines are built by hand and get a real layout when a test calls
// Compose, so a test that never does works on character nodes alone.
class CaretTest : public ::testing::Test {
protected:
    CaretTest()
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        m_page = m_t.AddPage();
        m_frame = m_t.AddFrame(m_page, TCFrame::kBodyText);
        m_frame->SetFrameRect({1000, 1000, 9000, 15000});
        m_op->PlacePages(m_t.doc.GetBodyPages(), 1);
    }
    // Both scripts get the same size, so a test can tell attributes apart by the Latin size alone.
    // The result is the index in the document's attribute array that a character node stores.
    uint16_t Att(uint16_t size, uint16_t style = 0)
    {
        TCTextAtt att;
        att.SetHangulSize(size);
        att.SetLatinSize(size);
        att.SetStyle(style);
        return m_t.doc.GetTextAttArray()->FindOrAdd(att);
    }
    // A line of the text, each character with its attribute; it ends its paragraph when the text
    // ends with a line feed.
    TCLine* AddLine(const QString& text, const std::vector<uint16_t>& atts, bool paragraphStart = true)
    {
        // The last entry of atts serves all remaining characters: "ab\n" with one entry uses it
        // three times, while "aB\n" with three entries uses one each. So atts must hold at least
        // one entry, or the index would be computed from -1.
        auto* line = new TCLine;
        TCCharNodeArray* nodes = line->EnsureNodes();
        for (int i = 0; i < text.size(); ++i)
            nodes->Add(MakeCharNode(text[i].unicode(), atts[size_t(std::min<int>(i, int(atts.size()) - 1))], 0));
        // Bit 0x40 opens a paragraph and 0x80 ends it. "ab\n" gets 0xC0. A paragraph wrapped over
        // two lines is built as "abcdef" with true (0x40), then "ghijkl\n" with false (0x80).
        line->SetFlagByte(0, uint8_t((paragraphStart ? 0x40 : 0) | (text.endsWith('\n') ? 0x80 : 0)));
        // A Y of 0 counts as laid out. With -1 the caret refuses to show, so tests that skip
        // Compose still need this value.
        line->SetY(0);
        // Bit 0x01 asks for a new layout; Compose passes over lines that are not pending.
        line->SetFlagByte(2, 0x01);
        m_frame->GetLineList()->AddTail(line);
        return line;
    }
    // Composes each paragraph whose line is still pending. The next line is fetched after the
    // composer has run, so lines it puts behind the current one are looked at too.
    void Compose()
    {
        TCLineList* list = m_frame->GetLineList();
        for (TCLine* l = list->GetFirst(); l; l = list->GetNext(l))
            if (l->IsRelayoutPending())
                ComposeParagraph(&m_t.doc, l, 1, 1);
    }
    TCCaret& Caret() { return *m_t.doc.m_caret; }

    // This member must stay ahead of m_op, whose initialiser reads the document's operation
    // object; members are initialised in the order of their declaration.
    TestDoc m_t;
    TCPage* m_page = nullptr;
    TCFrame* m_frame = nullptr;
    TCZelOp* m_op = m_t.doc.GetZelOp();
};

// The window caret's rectangle for the line-spacing kinds (0, 0x08, 0x10: the paragraph's table
// line option 0, 1, 2) and the caret placements of paragraph byte 1, drawn as red on white.
TEST_F(CaretTest, GeometryForSpacingKindsAndPlacementsShowsRedOnWhite)
{
    TCImageView view(*m_op, 800, 1100);
    // The caret will stand before the small character while the big one sets the line's ascent.
    // Without that difference in height, placements 0, 2 and 3 would all give the same rectangle.
    const uint16_t small = Att(200), big = Att(480);
    TCLine* line = AddLine(QStringLiteral("aB\n"), {small, big, small});
    struct Case {
        int kind, placement;
    } cases[] = {{0, 0}, {1, 0}, {2, 0}, {0, 2}, {0, 3}, {2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " placement " << c.placement);
        TCParaAtt para;
        // The three kinds differ in the share of the spacing extra they add: half, none or all. If
        // there were no extra, they could not be told apart.
        para.SetLineSpacingMode(0);
        para.SetLineSpacingValue(300);
        para.SetTableLineOption(c.kind);
        para.SetVerticalAlign(uint8_t(c.placement));
        line->SetParaAttIndex(m_t.doc.GetParaAttArray()->FindOrAdd(para));
        // The line was composed in the previous round with another paragraph attribute. Unless it
        // is marked pending again, Compose would leave that old layout in place.
        line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 0x01));
        Compose();
        // The page has to be white before the caret is drawn, because drawing combines the caret's
        // bitmap with the pixels already there.
        view.Image().fill(Qt::white);
        Caret().SetPosition(line, 0, TCCaret::kText, true, false);
        Caret().ShowCaret();
        ASSERT_TRUE(view.CaretShown());

        const int h = line->GetAscent(), size = 200;
        ASSERT_GT(h, size) << "the tall character makes the line taller than the caret";
        const int extra = GetLineSpacingExtra(&m_t.doc, line, true);
        // The expected top is worked out here independently of the caret's code. Y is the line's
        // base, and the caret's foot stands on it for placement 0. With an ascent of 400, say,
        // placement 2 starts (200 + 400) / 2 = 300 above the base and ends 100 above it, centred;
        // placement 3 starts 400 above, at the line's top.
        int e = line->GetY() + (c.kind == 0 ? extra / 2 : c.kind == 2 ? extra : 0);
        e -= c.placement == 2 ? (size + h) / 2 : c.placement == 3 ? h : size;
        const QRect want(m_op->FrameXToDevice(m_frame, GetCharOffsetInLine(&m_t.doc, line, 0)),
                         m_op->FrameYToDevice(m_frame, e), 2, m_op->DocToDeviceY(size) + 1);
        EXPECT_EQ(view.CaretRect(), want);
        EXPECT_FALSE(view.CaretSolid());
        // Colours are stored with red in the low byte, and the bitmap is the page colour XOR red:
        // 0xFFFFFF ^ 0x0000FF = 0xFFFF00. Drawing it over white by XOR gives red.
        EXPECT_EQ(view.CaretColour(), 0xFFFF00u) << "the bitmap for a white page";
        EXPECT_EQ(view.Image().pixelColor(want.topLeft()), QColor(Qt::red));
        // QRect's bottomRight is the last pixel inside the rectangle, so this pixel is still red
        // and the one to its right, checked below, is already page.
        EXPECT_EQ(view.Image().pixelColor(want.bottomRight()), QColor(Qt::red));
        EXPECT_EQ(view.Image().pixelColor(want.topLeft() - QPoint(0, 1)), QColor(Qt::white));
        EXPECT_EQ(view.Image().pixelColor(want.bottomRight() + QPoint(1, 0)), QColor(Qt::white));
        Caret().HideCaret();
        EXPECT_EQ(view.Image().pixelColor(want.topLeft()), QColor(Qt::white));
    }
}

TEST_F(CaretTest, OnARedPageTheBitmapIsBlackAndNoCaretStandsOnAnUnlaidLine)
{
    TCAppEnv env;
    env.SetOptionU32(1272, 0x0000FF);
    // Held in an optional so that the option can be withdrawn halfway through the test. It is
    // declared after env, so it is also destroyed before the environment it refers to.
    std::optional<ScopedAppEnv> options(std::in_place, &env);
    TCImageView view(*m_op, 800, 1100, 0x0000FF);
    TCLine* line = AddLine(QStringLiteral("ab\n"), {Att(200)});
    Compose();
    Caret().SetPosition(line, 1, TCCaret::kText, true, false);
    Caret().ShowCaret();
    // The page is red already: 0x0000FF ^ 0x0000FF = 0. A black bitmap leaves the pixels as they
    // are, so the caret's place still reads red.
    EXPECT_EQ(view.CaretColour(), 0u);
    EXPECT_EQ(view.Image().pixelColor(view.CaretRect().topLeft()), QColor(Qt::red));
    Caret().HideCaret();
    options.reset();

    line->SetY(-1);
    // The count shows that no window caret was made at all, which CaretShown alone could not tell
    // from one made and then hidden.
    const int made = view.caretsMade;
    Caret().ShowCaret();
    EXPECT_FALSE(view.CaretShown());
    EXPECT_EQ(view.caretsMade, made);
    Caret().ComputeGeometry();
    EXPECT_EQ(Caret().m_caretWidth, 0);
    EXPECT_EQ(Caret().m_caretHeight, 0);
}

TEST_F(CaretTest, NativeInputMakesASolidCaretAndTheToggleFlipsTheState)
{
    TCImageView view(*m_op, 800, 1100);
    TCLine* line = AddLine(QStringLiteral("ab\n"), {Att(200)});
    Compose();
    Caret().SetPosition(line, 1, TCCaret::kText, true, false);
    // The input state is reached without the document, so it may carry over from another test.
    // Both values are set to a known start before the toggle flips them.
    EditState().imeNative = false;
    EditState().nativeMode = 0;
    Caret().ToggleImeMode();
    EXPECT_TRUE(TCCaret::IsImeNativeMode());
    EXPECT_EQ(EditState().nativeMode, 1);
    EXPECT_EQ(Caret().m_nativeInput & 1, 1);
    // ShowCaret was not called here: the toggle itself puts the caret up in its new form.
    EXPECT_TRUE(view.CaretShown());
    EXPECT_TRUE(view.CaretSolid());
    const QRect r = view.CaretRect();
    EXPECT_EQ(view.Image().pixelColor(r.topLeft()), QColor(Qt::black)) << "a solid caret inverts";
    Caret().ToggleImeMode();
    EXPECT_FALSE(TCCaret::IsImeNativeMode());
    EXPECT_FALSE(view.CaretSolid());
    Caret().HideCaret();
    EditState().statusRefresh = false;
}

// The sizes 200, 300 and 500 and the bold style mark where the picked attribute came from. The
// lines stand in one list, so a caret at index 0 has a previous line to look back to.
TEST_F(CaretTest, InputAttributeIsPickedFromTheTextAroundTheCaret)
{
    const uint16_t plain = Att(200), bold = Att(200, TCTextAtt::kStyleBold), big = Att(300), huge = Att(500);
    TCLine* first = AddLine(QStringLiteral("ab "), {plain, plain, big}, true);
    TCLine* second = AddLine(QStringLiteral(" cd\n"), {huge}, false);
    TCLine* boldEnd = AddLine(QStringLiteral("xy\n"), {plain, bold, plain});
    TCLine* next = AddLine(QStringLiteral("zw word\n"), {big, plain});
    TCLine* words = AddLine(QStringLiteral("a bc\n"), {plain, plain, huge, huge, plain});
    struct Case {
        const char* name;
        TCLine* line;
        int index;
        uint16_t want;
    } cases[] = {
        {"end of a line ending in a space: the space, not the next line's word", first, 3, big},
        {"index 0 of a wrapped line before a space: the previous line's last node", second, 0, big},
        {"index 0 of a line before a letter: the letter", next, 0, big},
        {"index 0 after a paragraph with a bold end: the paragraph's own first character", next, 0, big},
        {"before a word after a space: the word's attribute", words, 2, huge},
        {"after a plain character: that character", boldEnd, 2, bold},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Caret().SetPosition(c.line, c.index, TCCaret::kText, true, false);
        EXPECT_EQ(Caret().GetInputAttr().GetLatinSize(), m_t.doc.GetTextAttArray()->GetAtOrDefault(c.want).GetLatinSize());
        // The last case depends on this check: the y before the caret is bold and the line feed
        // after it is plain, but both have size 200.
        EXPECT_EQ(Caret().GetInputAttr().GetStyle(), m_t.doc.GetTextAttArray()->GetAtOrDefault(c.want).GetStyle());
    }
    // Marks and the mark byte never reach typed text.
    TCTextAtt marked = m_t.doc.GetTextAttArray()->GetAtOrDefault(plain);
    // The raw bytes are set directly, and the node before the caret then carries them. The pick
    // must return them cleared, both flag values and the style's 0x30 bits, or typed text would
    // inherit the marks.
    marked.data()[16] = 0x04;
    marked.data()[26] = 0x0F;
    marked.data()[12] |= 0x30;
    words->GetNodes()->At(0)->attr = m_t.doc.GetTextAttArray()->FindOrAdd(marked);
    Caret().SetPosition(words, 1, TCCaret::kText, true, false);
    EXPECT_EQ(Caret().GetInputAttr().GetFlags(), 0);
    EXPECT_EQ(Caret().GetInputAttr().GetMarkFlags(), 0);
    EXPECT_EQ(Caret().GetInputAttr().GetStyle() & 0x30, 0);
    // Generated numbering and anchors are stepped over.
    TCLine* numbered = AddLine(QStringLiteral("1.x\n"), {huge, huge, plain});
    // Flag 0x08 marks the "1." as generated. The node before index 2 has size 500, so the expected
    // 200 shows that the pick passed over it to the x.
    numbered->GetNodes()->At(0)->flags = 0x08;
    numbered->GetNodes()->At(1)->flags = 0x08;
    Caret().SetPosition(numbered, 2, TCCaret::kText, true, false);
    EXPECT_EQ(Caret().GetInputAttr().GetLatinSize(), 200) << "after numbering text: the character at the caret";
}

TEST_F(CaretTest, TypedQuotesOpenAndClose)
{
    TCScopedEditingServices keep;
    TCLine* line = AddLine(QStringLiteral("\n"), {Att(200)});
    Caret().SetPosition(line, 0, TCCaret::kText, false, false);
    EXPECT_EQ(Caret().MapTypedQuote('"'), '"') << "the option is off";
    EditingServices().typographicQuotes = [] { return true; };
    // Maps a character, then stores it and moves the caret past it, because the next mapping
    // depends on the text before the caret. After an opening quote and w the quote closes; typed
    // again right after that closing quote, it opens.
    auto type = [&](uint16_t ch) {
        const uint16_t mapped = Caret().MapTypedQuote(ch);
        line->GetNodes()->InsertAt(Caret().m_index, MakeCharNode(mapped, 0, 0));
        ++Caret().m_index;
        return mapped;
    };
    EXPECT_EQ(type('"'), 0x201C);
    type('w');
    EXPECT_EQ(type('"'), 0x201D);
    EXPECT_EQ(type('"'), 0x201C);
    EXPECT_EQ(Caret().MapTypedQuote('\''), 0x2018);
    EXPECT_EQ(Caret().MapTypedQuote('['), 0x300C);
    EXPECT_EQ(Caret().MapTypedQuote('}'), 0x300F);
    EXPECT_EQ(Caret().MapTypedQuote('x'), 'x');
}

TEST_F(CaretTest, StatusPositionCountsLinesOfTheFrameAndColumnsFromOne)
{
    const uint16_t a = Att(200);
    AddLine(QStringLiteral("one\n"), {a});
    AddLine(QStringLiteral("two\n"), {a});
    TCLine* third = AddLine(QStringLiteral("three\n"), {a});
    int line = 0, column = 0;
    Caret().Reset();
    EXPECT_TRUE(Caret().GetStatusPosition(line, column));
    EXPECT_EQ(line, 0);
    Caret().SetPosition(third, 4, TCCaret::kText, false, false);
    EXPECT_TRUE(Caret().GetStatusPosition(line, column));
    EXPECT_EQ(line, 3);
    EXPECT_EQ(column, 5);
    // The line number found is also kept in the caret.
    EXPECT_EQ(Caret().m_lineNumber, 3u);
}

TEST_F(CaretTest, SelectionsAndTheirEnds)
{
    // Scrolling into view lays lines out on demand; these hand-made lines stay as they are.
    TCScopedEditingServices keep;
    EditingServices().ensureCaretVisible = nullptr;
    const uint16_t a = Att(200);
    TCLine* l1 = AddLine(QStringLiteral("first\n"), {a});
    TCLine* l2 = AddLine(QStringLiteral("sec ond\n"), {a});
    // Index 6 is behind the line feed of "first\n", so the two ends are different positions with
    // no character between them.
    Caret().SetSelection(l1, 6, l2, 0);
    EXPECT_EQ(Caret().m_mode, TCCaret::kBlock);
    EXPECT_FALSE(Caret().HasNonEmptySelection()) << "the end of a line against the next line's start";
    Caret().SetSelection(l1, 2, l2, 3);
    EXPECT_TRUE(Caret().HasNonEmptySelection());
    QString text;
    Caret().GetSelectionText(text);
    // The line feed that ends the paragraph comes out as a carriage return and line feed. The
    // single-word check that follows does not count it as a gap between words, unlike the space in
    // the next selection.
    EXPECT_EQ(text, QStringLiteral("rst\r\nsec"));
    EXPECT_TRUE(Caret().IsSingleWordSelection());
    Caret().SetSelection(l2, 0, l2, 7);
    EXPECT_FALSE(Caret().IsSingleWordSelection()) << "two words";
    TCLine* longLine = AddLine(QString(140, 'x') + '\n', {a});
    Caret().SetSelection(longLine, 0, longLine, 130);
    EXPECT_FALSE(Caret().IsSingleWordSelection()) << "longer than 129 characters";
    Caret().SetSelection(longLine, 0, longLine, 129);
    EXPECT_TRUE(Caret().IsSingleWordSelection());
    Caret().SetSelection(l2, 0, l2, 3);
    EXPECT_EQ(Caret().ClearMode(), TCCaret::kBlock);
    EXPECT_EQ(Caret().m_mode, TCCaret::kNone);
    // Clearing the mode keeps the caret's place: the remembered number is that of l2, the frame's
    // second line.
    EXPECT_EQ(Caret().m_lineNumber, 2u);

    // Select all from a caret inside endnotes: from the run of note lines to the chain's end.
    l2->SetNoteNumber(1);
    longLine->SetNoteNumber(1);
    // Note numbers now run none, 1, 1, 2 over the four lines. From note 2 the selection reaches
    // back across the change of number to l2 and stops at l1, which has none. It ends at index 8
    // of "note two\n", before the closing line feed.
    TCLine* l3 = AddLine(QStringLiteral("note two\n"), {a});
    l3->SetNoteNumber(2);
    Caret().SetPosition(l3, 1, TCCaret::kText, false, false);
    EXPECT_EQ(Caret().SelectAll(), TCCaret::kBlock);
    EXPECT_EQ(Caret().m_anchorLine, l2);
    EXPECT_EQ(Caret().m_line, l3);
    EXPECT_EQ(Caret().m_index, l3->GetCharCount() - 1);
}

TEST_F(CaretTest, ANewDocumentPutsTheCaretAtTheStartOfItsBodyText)
{
    CZelDoc doc;
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    ASSERT_NE(page, nullptr);
    if (!page->GetFirstFrame())
        page->CreateBodyFrames();
    TCFrame* body = page->GetFirstFrame();
    ASSERT_NE(body, nullptr);
    body->EnsureLineList();
    // The body needs a line before the defaults are applied, since that call places the caret in
    // it.
    TestDoc::AddLine(body, QStringLiteral("\n"), true, true);
    doc.ApplyApplicationDefaults();
    EXPECT_EQ(doc.m_caret->m_mode, TCCaret::kText);
    EXPECT_EQ(doc.m_caret->m_line, body->GetFirstLine());
    EXPECT_EQ(doc.m_caret->m_index, 0);
    EXPECT_EQ(doc.m_caret->m_owner, doc.GetZelOp());
    EXPECT_EQ(doc.GetZelOp()->GetSelection(), doc.m_selection);
}

TEST_F(CaretTest, ProtectedNodesAreSteppedOver)
{
    TCLine* line = AddLine(QStringLiteral("ab\n"), {Att(200)});
    // A bookmark mark and a field start stand between a and b.
    line->GetNodes()->InsertAt(1, MakeCharNode(5, 0, 1, 1));
    // Inserting at 1 and then at 2 gives the order a, mark, field start, b, line feed. Stepping
    // forward from 1 stops at 3, before the b, whereas stepping back from 3 also takes the letter
    // and ends at 0.
    line->GetNodes()->InsertAt(2, MakeCharNode(7, 0, 4, 1));
    Caret().SetPosition(line, 1, TCCaret::kText, false, false);
    EXPECT_TRUE(Caret().IsProtectedAt(0));
    Caret().StepForwardProtected(true);
    EXPECT_EQ(Caret().m_index, 3);
    Caret().StepBackwardProtected(true);
    EXPECT_EQ(Caret().m_index, 0) << "back over the mark, the field start and the letter";
    Caret().StepForwardProtected(false);
    EXPECT_EQ(Caret().m_index, 1);
}

TEST_F(CaretTest, ColumnBlockCopiesEndEachLineWithAParagraphEnd)
{
    TCScopedEditingServices keep;
    EditingServices().ensureCaretVisible = nullptr;
    const uint16_t a = Att(200);
    TCLine* l1 = AddLine(QStringLiteral("abcdef"), {a}, true);
    TCLine* l2 = AddLine(QStringLiteral("ghijkl\n"), {a}, false);
    // Stands in for working the columns out from x coordinates, so these lines need no layout. The
    // end is exclusive: 1 to 3 of "abcdef" is "bc".
    EditingServices().columnBlockRange = [](TCCaret&, TCLine*, int& from, int& to) {
        from = 1;
        to = 3;
        return true;
    };
    Caret().SetSelection(l1, 1, l2, 3);
    Caret().m_column = 1;
    TCLineList copies;
    Caret().CopySelectedLines(copies);
    ASSERT_EQ(copies.GetCount(), 2);
    EXPECT_EQ(TestDoc::Text(copies.GetFirst()), QStringLiteral("bc\n"));
    EXPECT_EQ(TestDoc::Text(copies.GetLast()), QStringLiteral("hi\n"));
    // The source line opens its paragraph and does not end it; the copy has it the other way
    // round, because each row of a column block becomes a paragraph end of its own.
    EXPECT_TRUE(copies.GetFirst()->IsParagraphLast());
    EXPECT_FALSE(copies.GetFirst()->IsParagraphFirst());
    // A plain block: the anchor line's end, the caret line's start.
    Caret().m_column = 0;
    TCLineList plain;
    Caret().CopySelectedLines(plain);
    ASSERT_EQ(plain.GetCount(), 2);
    EXPECT_EQ(TestDoc::Text(plain.GetFirst()), QStringLiteral("bcdef"));
    EXPECT_EQ(TestDoc::Text(plain.GetLast()), QStringLiteral("ghi"));
    Caret().ClearMode();
}

// A dialog over text in the lower half of the screen moves above it, with the pointer.
TEST_F(CaretTest, AWindowCoveringTheSelectionMovesAboveIt)
{
    class Dialog : public TCMovableWindow {
    public:
        QRect GetScreenRect() const override { return rect; }
        void MoveTo(QPoint p) override { rect.moveTopLeft(p); }
        QSize GetScreenSize() const override { return {1000, 800}; }
        QPoint GetCursorPos() const override { return cursor; }
        void SetCursorPos(QPoint p) override { cursor = p; }
        QRect rect;
        QPoint cursor{500, 700};
    } dialog;
    TCImageView view(*m_op, 1000, 800);
    TCLine* line = AddLine(QStringLiteral("selected text\n"), {Att(200)});
    Compose();
    m_op->m_scrollY = -9000; // the text lands in the lower half of the window
    m_op->m_mappingOriginY = 0;
    m_frame->SetFrameRect({1000, 9000, 9000, 15000});
    Compose();
    Caret().SetSelection(line, 0, line, 8);
    TRect text;
    ASSERT_TRUE(GetCharRangeRect(&m_t.doc, m_frame, line, 0, 8, text));
    m_op->PageToDeviceRect(m_page, &text);
    ASSERT_GT(text.top, 400);
    // The dialog starts 20 pixels above the text and is 200 high, so it covers the selection.
    dialog.rect = QRect(text.left, text.top - 20, 300, 200);
    ASSERT_TRUE(Caret().MoveWindowOutOfSelection(dialog));
    // QRect's bottom is the last row inside, hence the + 1; the dialog ends 5 pixels above the
    // text.
    EXPECT_EQ(dialog.rect.bottom() + 1, text.top - 5);
    // The pointer moves by the same distance as the dialog. The top goes from text.top - 20 to
    // text.top - 205, a shift of -185, so the pointer goes from y 700 to 515.
    EXPECT_EQ(dialog.cursor, QPoint(500, 700) + QPoint(0, text.top - 5 - 200 - (text.top - 20)));
    // A window clear of the text stays.
    const QRect clear = dialog.rect;
    // True does not mean that the window moved: it is also the answer when nothing had to be done.
    EXPECT_TRUE(Caret().MoveWindowOutOfSelection(dialog));
    EXPECT_EQ(dialog.rect, clear);
    Caret().ClearMode();
}

// A new document's caret stands in its empty first paragraph; loading a file replaces that page,
// and the caret lets go of it instead of keeping a line that is gone.
TEST_F(CaretTest, LoadingLetsTheCaretGoOfTheReplacedPage)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("plain.mrt");
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.SaveToCompoundFile(path));
    }
    CZelDoc reopened;
    ASSERT_EQ(reopened.m_caret->m_mode, TCCaret::kText) << "a new document puts its caret in its text";
    ASSERT_TRUE(reopened.LoadFromCompoundFile(path));
    TCCaret& caret = *reopened.m_caret;
    // Either outcome is accepted, no line or a line of the loaded text. A line of the replaced
    // page would fail here, because its frame's page is not the document's first page.
    if (caret.m_line) {
        // Whatever line it holds is one of the loaded document's.
        TCFrame* frame = caret.m_line->GetFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(reopened.GetBodyPages()->IndexOf(frame->GetPage()), 0);
    }
    // An empty selection and its clearing make the caret work on the loaded text, so it must not
    // reach for a line it remembered from before the load.
    caret.SetSelection(reopened.GetFirstBodyLine(), 0, reopened.GetFirstBodyLine(), 0);
    caret.ClearMode();
    EXPECT_EQ(caret.m_mode, TCCaret::kNone);
}

} // namespace
