/*
 * Drives the set-up page against a live main frame by calling its handlers directly, then checks
 * the radios, the frame, the stored profile values and Qt's effect switches. The fixture supplies
 * an English satellite for the texts, a temporary profile and a responder that answers the theme
 * question from a queue. Two tests open a second page to check that what the first one changed
 * outlives it.
 */
#include "app/toolbarpage.h"

#include <dlfcn.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "satloader.h"
#include "mir_testdirs.h"

namespace {

class SetupPageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_satellite = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0409, "mirview");
        ASSERT_NE(m_satellite, nullptr);
        fw::SetResourceModule(m_satellite);
        // Style and palette belong to the whole application, so they are kept here and put back in
        // TearDown; a change would otherwise carry over into later tests.
        m_style = QApplication::style()->name();
        m_palette = QApplication::palette();
        frame = std::make_unique<CMainFrame>();
    }
    void TearDown() override
    {
        // The frame goes while its satellite is still set and loaded, and the module is cleared
        // before dlclose so that it never names an unloaded library.
        frame.reset();
        fw::SetResourceModule(nullptr);
        dlclose(m_satellite);
        QApplication::setStyle(m_style);
        QApplication::setPalette(m_palette);
    }

    fw::TempProfile profile;
    fw::ScriptedResponder responder;
    // Declared after the responder whose address it takes, so it is destroyed first.
    fw::ScopedPromptResponder scoped{&responder};
    void* m_satellite = nullptr;
    QString m_style;
    QPalette m_palette;
    std::unique_ptr<CMainFrame> frame;
};

} // namespace

TEST_F(SetupPageTest, TheActiveThemeAsksNothingAndAnotherAsksFirst)
{
    CBCGZelToolBarSetupPage page(frame.get());
    EXPECT_EQ(page.CheckedTheme(), 129);
    page.OnTheme(129);
    EXPECT_TRUE(responder.Shown().empty());
    // The answer is queued beforehand because OnTheme asks within the call.
    responder.Queue(fw::IDNO);
    page.OnTheme(131);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(frame->GetMenuTheme(), 129);
    EXPECT_EQ(page.CheckedTheme(), 129);
    // H is theme 131, answered yes.
    responder.Queue(fw::IDYES);
    EXPECT_TRUE(page.OnKey(Qt::Key_H));
    EXPECT_EQ(frame->GetMenuTheme(), 131);
    EXPECT_EQ(frame->ToolbarCount(), 13);
    // The profile holds 2 for theme 131, not the id; the default of -1 makes a missing entry fail.
    EXPECT_EQ(fw::GetProfileInt("ZelBar", "Bar Theme", -1), 2);
}

TEST_F(SetupPageTest, LooksApplyAtOnceAndTheSystemThemeDisablesThemWhenShownAgain)
{
    {
        CBCGZelToolBarSetupPage page(frame.get());
        page.OnLook(1608);
        EXPECT_EQ(fw::GetProfileInt("ZelBar", "AppLook", -1), 2);
        EXPECT_EQ(frame->GetAppLook(), 1608);
        page.OnSystemTheme(true);
        EXPECT_FALSE(page.LookRadiosEnabled());
        EXPECT_EQ(fw::GetProfileInt("ZelBar", "System Theme", -1), 1);
    }
    // The first page is gone, so this one has to find the setting outside it.
    CBCGZelToolBarSetupPage again(frame.get());
    EXPECT_TRUE(again.SystemThemeBox()->isChecked());
    EXPECT_FALSE(again.LookRadiosEnabled());
    again.OnSystemTheme(false);
    EXPECT_TRUE(again.LookRadiosEnabled());
    EXPECT_EQ(frame->GetAppLook(), 1608);
}

TEST_F(SetupPageTest, ClosingAppliesTheAnimationAndShadowsEvenWithNothingElseChanged)
{
    CBCGZelToolBarSetupPage page(frame.get());
    ASSERT_EQ(page.AnimationBox()->count(), 4);
    EXPECT_EQ(page.AnimationBox()->itemText(3), fw::LoadResourceString(21578));
    page.AnimationBox()->setCurrentIndex(3);
    page.ShadowsBox()->setChecked(false);
    // QDialog sends both reject() and accept() through done(), so dismissing the page applies the
    // effects too.
    page.reject();
    EXPECT_EQ(CBCGZelToolBarSetupPage::MenuAnimation(), 3);
    EXPECT_FALSE(CBCGZelToolBarSetupPage::MenuShadows());
    EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));
    CBCGZelToolBarSetupPage other(frame.get());
    EXPECT_EQ(other.AnimationBox()->currentIndex(), 3);
    // Index 0 means no animation: closing turns the application-wide fade effect off again.
    other.AnimationBox()->setCurrentIndex(0);
    other.ShadowsBox()->setChecked(true);
    other.accept();
    EXPECT_FALSE(QApplication::isEffectEnabled(Qt::UI_FadeMenu));
}

TEST_F(SetupPageTest, ThePagesTextsComeFromTheSatelliteOfTheInterfaceLanguage)
{
    void* korean = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", 0x0412, "mirview");
    ASSERT_NE(korean, nullptr);
    // The frame was built under the English satellite; only the page is built after the switch.
    fw::SetResourceModule(korean);
    {
        CBCGZelToolBarSetupPage page(frame.get());
        EXPECT_EQ(page.windowTitle(), QString::fromUtf8("모양"));
        // Finds a button by object name or by its "radioId" property; a button without that
        // property yields 0, which matches neither id asked for here.
        const auto text = [&page](int id) {
            for (QAbstractButton* b : page.findChildren<QAbstractButton*>())
                if (b->objectName() == QString::number(id) || b->property("radioId").toInt() == id)
                    return b->text();
            return QString();
        };
        EXPECT_EQ(text(CBCGZelToolBarSetupPage::kSystemThemeCheck), QString::fromUtf8("시스템 테마 따르기"));
        EXPECT_EQ(text(CBCGZelToolBarSetupPage::kShadowsCheck), QString::fromUtf8("메뉴 그림자"));
        QStringList radios;
        for (QRadioButton* r : page.findChildren<QRadioButton*>())
            radios << r->text();
        // The looks in Korean; the menu themes keep their programs' names.
        EXPECT_TRUE(radios.contains(QString::fromUtf8("파랑")));
        EXPECT_TRUE(radios.contains(QString::fromUtf8("은색")));
        EXPECT_TRUE(radios.contains(QStringLiteral("MS Word 2003")));
        EXPECT_TRUE(radios.contains(QString::fromUtf8("한글 2004")));
        EXPECT_FALSE(radios.contains(QStringLiteral("Blue")));
    }
    // The page has ended with its block, and the English module is back before the Korean library
    // is unloaded.
    fw::SetResourceModule(m_satellite);
    dlclose(korean);
}
