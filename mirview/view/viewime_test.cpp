// The view's input-method side with a fake input context: code pages by keyboard language, the
// Japanese and Chinese conversion modes and their pane texts, the built-in automaton switched by
// 7014 and back, the keyboard pane, and the composition underlines on a recording device context.
#include "view/viewime.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "caret/caret.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/command.h"
#include "layout/composer.h"
#include "layout/measure.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "satloader.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

// An in-memory input context: what the view sets can be read straight from the public fields, and
// a test changes the same fields to play the input method acting on its own.
class FakeContext : public TCImeContext {
public:
    bool GetConversionStatus(uint32_t& c, uint32_t& s) override
    {
        c = conversion;
        s = sentence;
        // Success is reported on each call, so these tests never exercise a failing read of the
        // conversion status.
        return true;
    }
    void SetConversionStatus(uint32_t c, uint32_t s) override
    {
        conversion = c;
        sentence = s;
    }
    bool GetOpenStatus() override { return open; }
    void SetOpenStatus(bool o) override { open = o; }
    uint32_t conversion = 0;
    uint32_t sentence = 0;
    bool open = false;
};

// The provider is a plain function pointer and cannot capture the fixture, so the current fake is
// reached through this global. While it is null the view finds no context.
FakeContext* g_context = nullptr;
TCImeContext* Provide(CZelView&) { return g_context; }
// Answers 1 for the main and the alternative fonts alike, so command 7014 is free to switch to the
// automaton unless a test installs another check.
int FontsPresent(int) { return 1; }

// Each test gets its own document, view and fake context. The provider, the font check and the
// EditState fields are shared by the whole program, so SetUp saves them and TearDown puts them
// back; otherwise one test's input kind would leak into the next.
class ImeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because Qt cannot create a widget before the application object exists.
        fw::gditest::EnsureGuiApp();
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->resize(400, 300);
        m_view->OnInitialUpdate();
        // The global is set before the provider that returns it is installed. The view's initial
        // update above still ran with the previous provider, so the fake starts each test
        // untouched by it.
        g_context = &m_context;
        m_oldProvider = InstallImeContextProvider(&Provide);
        m_oldFonts = InstallComposedFontCheck(&FontsPresent);
        m_kind = EditState().inputMethodChoice;
        m_native = EditState().nativeMode;
        m_imeNative = EditState().imeNative;
    }
    void TearDown() override
    {
        InstallImeContextProvider(m_oldProvider);
        InstallComposedFontCheck(m_oldFonts);
        EditState().inputMethodChoice = m_kind;
        EditState().nativeMode = m_native;
        EditState().imeNative = m_imeNative;
        g_context = nullptr;
        // The view goes before the document, because it was built on a raw pointer to it.
        m_view.reset();
        m_doc.reset();
    }
    TCViewIme& Ime() { return m_view->Ime(); }
    // Asks for a pane's text through the view's command update, so a test sees the handler's
    // result and not only the fields behind it.
    QString Pane(int id)
    {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        return ui.GetText();
    }

    FakeContext m_context;
    fw::ScriptedResponder m_responder;
    // Has to stay below m_responder: members are initialized in the order of declaration, and this
    // one takes the other's address.
    fw::ScopedPromptResponder m_prompts{&m_responder};
    TCImeContextProvider m_oldProvider = nullptr;
    TCComposedFontCheck m_oldFonts = nullptr;
    int m_kind = 0;
    uint8_t m_native = 0;
    bool m_imeNative = false;
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
};

// Both functions under test are static, so no view, document or input context is needed.
TEST(ImeLanguage, CodePagesByKeyboardLanguage)
{
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x41E, 874},  // Thai
        {0x401, 1256}, // Arabic
        {0x429, 1256}, // Farsi
        {0x404, 950},  // Chinese, sublanguage 1
        {0x804, 936},  // Chinese, sublanguage 2
        {0x40D, 1255}, // Hebrew
        {0x411, 932},  // Japanese
        {0x412, 949},  // Korean
        {0x409, 949},  // anything else: the system's own
    };
    for (auto [language, codePage] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(TCViewIme::CodePageOf(language), codePage);
    }
    // The two lookups chain: the Taiwan locale gives 0x404, which the table above turns into code
    // page 950.
    EXPECT_EQ(TCViewIme::LanguageOfLocale(QLocale(QLocale::Korean, QLocale::SouthKorea)), 0x412u);
    EXPECT_EQ(TCViewIme::LanguageOfLocale(QLocale(QLocale::Chinese, QLocale::Taiwan)), 0x404u);
}

TEST_F(ImeTest, AJapaneseLayoutStartsInHiraganaAndOpensTheInputMethod)
{
    // 1041 is 0x411, the Japanese row of the code-page table, hence page 932.
    Ime().OnInputLanguageChanged(1041, 0);
    EXPECT_EQ(Ime().codePage, 932u);
    Ime().OnImeModeChanged();
    EXPECT_EQ(Ime().imeModeState, 0);
    // 9 is kNative (0x1) with kFullShape (0x8), the first entry of kModeRows. The fake began at 0
    // and closed, so both the mode and the open state were written by the view.
    EXPECT_EQ(m_context.conversion, 9u);
    EXPECT_TRUE(m_context.open);
    EXPECT_EQ(Pane(8512), QStringLiteral("Hiragana"));
    // Direct input by command, then the input method closed: state 3 stays.
    m_view->OnCommand(8874);
    EXPECT_EQ(Ime().imeModeState, 3);
    // The flag is cleared behind the view's back and the notification sent by hand, as when the
    // user closes the input method itself.
    m_context.open = false;
    Ime().OnImeOpenStatusChanged();
    EXPECT_EQ(Ime().imeModeState, 3);
    EXPECT_EQ(Pane(8512), QStringLiteral("Direct INP"));
    // The plain Japanese keyboard has no input method.
    Ime().currentLayout = 0x04110411;
    EXPECT_EQ(Pane(8512), QStringLiteral("IME Input"));
}

TEST_F(ImeTest, ChineseModeCommandsSetShapesAndPunctuation)
{
    Ime().OnInputLanguageChanged(2052, 0);
    // A Chinese layout of sublanguage 2 opens the input method in native mode.
    EXPECT_EQ(m_context.conversion & ime::kNative, ime::kNative);
    Ime().OnImeModeChanged();
    // Remembered to show that the shape command 8873 changes the full-shape bit and leaves the
    // mode state alone.
    const int state = Ime().imeModeState;
    m_view->OnCommand(8873);
    EXPECT_EQ(m_context.conversion & ime::kFullShape, ime::kFullShape);
    EXPECT_EQ(Ime().imeModeState, state);
    m_view->OnCommand(8876); // symbols: Chinese punctuation
    Ime().OnImeModeChanged();
    // The text has three parts: mode, shape and punctuation. The three commands below change one
    // each, which turns CH-D-CP into EN-S-EP.
    EXPECT_EQ(Pane(8512), QStringLiteral("CH-D-CP"));
    m_view->OnCommand(8871); // English
    m_view->OnCommand(8874); // half-width
    m_view->OnCommand(8875); // English punctuation
    Ime().OnImeModeChanged();
    EXPECT_EQ(Pane(8512), QStringLiteral("EN-S-EP"));
}

TEST_F(ImeTest, AModeNotificationReachesTheCaretThroughTheViewsMessages)
{
    // The dispatcher posts the view WM_USER+3 after a conversion-mode change; the caret then takes
    // the input method's mode and the word typed so far counts as ended.
    TCCaret* caret = m_view->GetCaret();
    ASSERT_NE(caret, nullptr);
    caret->SetPosition(m_doc->GetFirstBodyLine(), 3, TCCaret::kText);
    Ime().OnInputLanguageChanged(1042, 0);
    for (const bool native : {true, false}) {
        SCOPED_TRACE(native);
        EditState().imeNative = native;
        // Each round starts the caret and the edit state at the opposite of the expected value, so
        // a handler that does nothing cannot pass on a leftover.
        caret->m_nativeInput = native ? 0 : 1;
        caret->m_typing = 1;
        EditState().nativeMode = native ? 0 : 1;
        // Preset to a value the handler does not return, so the 0 below proves that the result was
        // written.
        intptr_t result = -1;
        EXPECT_TRUE(m_view->OnWndMsg(0x400 + 3, 0, 0, &result));
        EXPECT_EQ(result, 0);
        // Only bit 0 carries the input method's mode. Bit 0x2 of the same field is flipped
        // separately when the view enters text mode.
        EXPECT_EQ(caret->m_nativeInput & 1, native ? 1 : 0);
        EXPECT_EQ(EditState().nativeMode, native ? 1 : 0);
        EXPECT_EQ(caret->m_typing, 0);
    }
}

TEST_F(ImeTest, Command7014SwitchesToTheAutomatonAndBack)
{
    void* satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
    ASSERT_NE(satellite, nullptr);
    fw::SetResourceModule(satellite);
    // Undoes the program-wide resource module even if an assertion leaves the test early. The
    // module is unset before the library is closed, so no lookup can reach an unloaded one.
    struct Unload {
        void* s;
        ~Unload()
        {
            fw::SetResourceModule(nullptr);
            dlclose(s);
        }
    } unload{satellite};
    Ime().OnInputLanguageChanged(1042, 0);
    EditState().inputMethodChoice = 0;
    m_view->OnCommand(7014);
    EXPECT_EQ(EditState().inputMethodChoice, 1);
    EXPECT_FALSE(m_view->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(Pane(8508), QStringLiteral("Hangul (built-in)"));
    m_view->OnCommand(7014);
    EXPECT_EQ(EditState().inputMethodChoice, 0);
    EXPECT_TRUE(m_view->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_EQ(Pane(8508), QStringLiteral("Hangul"));
    // Without the composed-syllable fonts: message 21534 and no switch.
    InstallComposedFontCheck([](int) { return 0; });
    m_view->OnCommand(7014);
    EXPECT_EQ(EditState().inputMethodChoice, 0);
    // A fatal check, because the next line indexes the first message shown.
    ASSERT_EQ(m_responder.Shown().size(), 1u);
    EXPECT_EQ(m_responder.Shown()[0].type & fw::MB_ICONMASK, fw::MB_ICONINFORMATION);
}

TEST_F(ImeTest, CompositionUnderlinesByLanguage)
{
    TCFrame* body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body->GetLineList()->GetNext(body->GetLineList()->GetFirst());
    TCComposition& c = Ime().composition;
    c.composing = true;
    c.length = 6;
    c.firstLine = line;
    c.startIndex = 2;
    c.attributes = {0, 0, 1, 1, 1, 0};
    // The offsets cut the six characters into [0,2), [2,5) and [5,6), with attributes 0, 1 and 0.
    // That makes three lines: dotted, solid, dotted.
    c.clauses = {0, 2, 5, 6};
    fw::gditest::RecordingDC dc;
    // Japanese: one run per clause: input dotted 1 wide, the converted target solid 2 wide.
    Ime().keyboardLanguage = 1041;
    Ime().DrawCompositionUnderlines(&dc);
    const QString japanese = dc.Text();
    EXPECT_EQ(japanese.count(QStringLiteral("LineTo")), 3) << qPrintable(japanese);
    EXPECT_TRUE(japanese.contains(QStringLiteral("style=0x000002 width=1"))) << qPrintable(japanese);
    EXPECT_TRUE(japanese.contains(QStringLiteral("style=0x000000 width=2"))) << qPrintable(japanese);
    // Korean: none.
    dc.Clear();
    Ime().keyboardLanguage = 1042;
    Ime().DrawCompositionUnderlines(&dc);
    EXPECT_FALSE(dc.Text().contains(QStringLiteral("LineTo")));
    // Others: one dotted run over the whole composition.
    dc.Clear();
    Ime().keyboardLanguage = 0x409;
    Ime().DrawCompositionUnderlines(&dc);
    EXPECT_EQ(dc.Text().count(QStringLiteral("LineTo")), 1) << qPrintable(dc.Text());
    // Emptied so that the view is not torn down with a composition still under way on a line of
    // the document.
    c = TCComposition();
}

TEST_F(ImeTest, TheCandidateWindowGoesUnderTheCaretOrTheJapaneseCursorCharacter)
{
    const QRect caret(10, 20, 2, 16);
    const std::pair<uint32_t, QRect> plain[] = {
        {1042, QRect(10, 20, 2, 18)}, // 2 pixels below the caret
        {0x804, caret},               // Chinese: the input method's own placement
        {0x404, caret},
        {1041, QRect(10, 20, 2, 18)}, // Japanese without a composition
    };
    for (auto [language, expected] : plain) {
        SCOPED_TRACE(language);
        Ime().keyboardLanguage = language;
        EXPECT_EQ(Ime().CandidateRect(caret), expected);
    }
    // A Japanese composition: the character at its cursor, 2 pixels lower.
    TCFrame* body = m_doc->GetBodyPages()->GetAt(0)->GetFirstFrame();
    TCLine* line = body->GetLineList()->GetNext(body->GetLineList()->GetFirst());
    TCComposition& c = Ime().composition;
    c.composing = true;
    c.length = 4;
    c.cursor = 2;
    c.firstLine = line;
    // Start 3 plus cursor 2 is index 5 in the line, so the expected box reaches from the edge of
    // character 5 to that of character 6.
    c.startIndex = 3;
    TCZelOp& op = *m_view->GetZelOp();
    // Works out the expected point independently: the character's offset within the line, then
    // frame to device units, then to client pixels.
    const auto client = [&](int index, int y) {
        int x = GetCharOffsetInLine(m_doc.get(), line, index);
        op.FrameToDeviceXY(line->GetFrame(), x, y);
        return m_view->DocToClientPoint(QPoint(x, y));
    };
    const QRect r = Ime().CandidateRect(caret);
    EXPECT_EQ(r.left(), client(5, 0).x());
    // QRect::right() is left + width - 1, so the box includes the pixel column where the next
    // character begins.
    EXPECT_EQ(r.right(), client(6, 0).x());
    EXPECT_EQ(r.top(), client(5, line->GetY() - line->GetAscent()).y());
    EXPECT_GT(r.bottom(), client(5, line->GetY()).y() + 2);
    // The view passes its own caret here, not the one above. The answers still agree because the
    // box of a Japanese composition comes from the composition.
    EXPECT_EQ(static_cast<QWidget*>(m_view.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect(), r) << "what the input method is told";
    // A cursor past the composition: under the caret again.
    c.cursor = 5;
    EXPECT_EQ(Ime().CandidateRect(caret), QRect(10, 20, 2, 18));
    c = TCComposition();
}

TEST_F(ImeTest, TheAutomatonKeepsTheInputContextAwayWhileTheViewHasTheFocus)
{
    // The kind is written directly instead of through 7014, so the attribute can only change
    // through the focus handling.
    EditState().inputMethodChoice = 1;
    m_view->OnSetFocus();
    EXPECT_FALSE(m_view->testAttribute(Qt::WA_InputMethodEnabled));
    EditState().inputMethodChoice = 0;
    m_view->OnSetFocus();
    EXPECT_TRUE(m_view->testAttribute(Qt::WA_InputMethodEnabled));
}

} // namespace
