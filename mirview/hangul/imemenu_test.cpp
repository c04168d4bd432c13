// The status bar's input-method menu: the satellite's items without the two placeholders, the
// session's layouts, the checks of the current kind and layout, and the chosen command run.
#include "hangul/imemenu.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include "app/keyboardlayouts.h"
#include "editing/editstate.h"
#include "framework/gdi/testing.h"
#include "framework/strings.h"
#include "satloader.h"
#include "view/viewdoc_testing.h"
#include "view/viewime.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {

// Runs the menu without a window: a recording runner keeps the items and the point it was given
// and answers with m_answer.
class ImeMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        // The English satellite holds menu 715.
        m_satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_NE(m_satellite, nullptr);
        fw::SetResourceModule(m_satellite);
        m_doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(m_doc);
        m_view = std::make_unique<CZelView>(m_doc.get());
        m_view->OnInitialUpdate();
        // The layout list and the input choice are shared by the whole program, so they are saved
        // here and put back in TearDown.
        m_layouts = KeyboardLayouts();
        m_choice = EditState().inputMethodChoice;
        // The runner captures the fixture, so it must be taken out again before the fixture dies.
        // m_answer is read at each call, so a test can change it between two showings.
        m_previous = InstallPopupRunner([this](const std::vector<TCPopupItem>& items, QPoint at) {
            m_shown = items;
            m_at = at;
            return m_answer;
        });
    }
    void TearDown() override
    {
        InstallPopupRunner(m_previous);
        KeyboardLayouts() = m_layouts;
        EditState().inputMethodChoice = m_choice;
        // The view was built on the document and goes first. The resource module is then reset
        // before dlclose, so it does not point into an unloaded library.
        m_view.reset();
        m_doc.reset();
        fw::SetResourceModule(nullptr);
        if (m_satellite)
            dlclose(m_satellite);
    }
    // Gives the first item with the command, or null. The pointer leads into m_shown and is
    // invalid once another menu has been shown.
    const TCPopupItem* Item(int command) const
    {
        for (const TCPopupItem& item : m_shown)
            if (item.command == command)
                return &item;
        return nullptr;
    }

    void* m_satellite = nullptr;
    std::unique_ptr<CZelDoc> m_doc;
    std::unique_ptr<CZelView> m_view;
    std::vector<TCKeyboardLayout> m_layouts;
    int m_choice = 0;
    TCPopupRunner m_previous;
    std::vector<TCPopupItem> m_shown;
    QPoint m_at;
    int m_answer = 0;
};

TEST_F(ImeMenuTest, OffersTheInputKindsAndLayoutsWithTheCurrentOnesChecked)
{
    KeyboardLayouts() = {{1033, QStringLiteral("us"), QStringLiteral("English (US)"), 0},
        {1042, QStringLiteral("kr"), QStringLiteral("Korean"), 1}};
    // The second layout has this language, and its command is 8570 + 1 = 8571, so that item should
    // carry the check.
    m_view->Ime().keyboardLanguage = 1042;
    InputKindState().SetKind(0);
    // This command is not among the items shown. The menu code passes on any answer but 0 without
    // looking it up in the list, so the view still runs it.
    m_answer = 8552;
    ShowInputMethodMenu(*m_view, QRect(300, 580, 60, 20));
    EXPECT_EQ(m_at, QPoint(300, 580));
    // Kinds, separator, 725, then the layouts after a separator; the placeholders are gone.
    std::vector<int> commands;
    for (const TCPopupItem& item : m_shown)
        commands.push_back(item.command);
    EXPECT_EQ(commands, (std::vector<int>{8550, 8551, 0, 725, 0, 8570, 8571}));
    // The lines below dereference these items, so a missing one has to stop the test here.
    ASSERT_TRUE(Item(8550) && Item(8551) && Item(725) && Item(8571));
    EXPECT_EQ(Item(8550)->text, QStringLiteral("System input method"));
    EXPECT_TRUE(Item(8550)->checked);
    EXPECT_FALSE(Item(8551)->checked);
    // The test leaves this setting alone and compares with its present value.
    EXPECT_EQ(Item(725)->checked, UsesImeHanjaList());
    EXPECT_FALSE(Item(8570)->checked);
    EXPECT_TRUE(Item(8571)->checked);
    EXPECT_EQ(Item(8571)->text, QStringLiteral("Korean"));
    // The chosen command ran on the view; nothing chosen changes nothing.
    EXPECT_EQ(InputKindState().Kind(), 2);
    m_answer = 0;
    // The kind is now 2, for which the menu has no item, so the check on 8550 is gone and 8551
    // gets none.
    ShowInputMethodMenu(*m_view, QRect());
    EXPECT_FALSE(Item(8550)->checked);
    EXPECT_EQ(InputKindState().Kind(), 2);
}

TEST_F(ImeMenuTest, WithoutLayoutsTheMenuEndsAtTheSatellitesItems)
{
    // With no layouts the separator before them is dropped too, so the list does not end in an
    // empty group.
    KeyboardLayouts().clear();
    ShowInputMethodMenu(*m_view, QRect());
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.back().command, 725);
}

} // namespace
