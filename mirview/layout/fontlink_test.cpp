/*
 * Exercises the system font link directly and then through GetRunFont, against faces installed on
 * the test machine. The fixture starts with no service registered, so linking takes effect once a
 * test passes m_link to SetFontLinkService. The second test compares the run font with what
 * MapFont returned, so no particular Korean face is assumed.
 */
#include "layout/fontlink.h"

#include <gtest/gtest.h>

#include "layout/fontlink_testing.h"

#include "docfile/zeldoc.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "model/fonttable.h"

namespace {

class FontLinkTest : public ::testing::Test {
protected:
    FontLinkTest() { fw::gditest::EnsureGuiApp(); }

    static fw::LogFont Face(const QString& name)
    {
        fw::LogFont lf;
        lf.height = -200;
        lf.faceName = name;
        return lf;
    }

    // Declared before m_link and so destroyed after it; its destructor puts the earlier service
    // back, and the registered pointer does not outlast the test.
    ScopedFontLinkService m_restore{nullptr};
    TCSystemFontLink m_link;
};

TEST_F(FontLinkTest, CodePagesOfCharactersAndFonts)
{
    EXPECT_EQ(m_link.GetCharCodePages(0xAC00), 0x80000u);
    EXPECT_EQ(m_link.GetCharCodePages(0x05D0), 0x20u);
    EXPECT_TRUE(m_link.GetCharCodePages('a') & 0x80000u) << "ASCII is in every code page";
    // Zero is a valid answer: the character belongs to no code page.
    EXPECT_EQ(m_link.GetCharCodePages(0x2603), 0u);

    fw::DC& dc = fw::ScreenDC();
    const uint32_t korean = m_link.GetFontCodePages(dc, Face(QStringLiteral("NanumGothic")));
    EXPECT_TRUE(korean & 0x80000u);
    const uint32_t western = m_link.GetFontCodePages(dc, Face(QStringLiteral("DejaVu Sans")));
    EXPECT_TRUE(western & 0x20u) << "Hebrew";
    EXPECT_FALSE(western & 0x80000u);
}

TEST_F(FontLinkTest, MapsAFaceForTheMissingCodePageAndRunFontsUseIt)
{
    fw::DC& dc = fw::ScreenDC();
    const std::optional<fw::LogFont> mapped = m_link.MapFont(dc, 0x80000u, 0xAC00);
    ASSERT_TRUE(mapped);
    EXPECT_TRUE(m_link.GetFontCodePages(dc, Face(mapped->faceName)) & 0x80000u);
    // 129 is the Hangul character set, matching code-page bit 0x80000.
    EXPECT_EQ(mapped->charSet, 129);
    EXPECT_EQ(m_link.MapFont(dc, 0x80000u, 0)->faceName, mapped->faceName) << "the same choice every time";

    // A Latin-only face asked for Hangul gets the linked face, at the requested height.
    CZelDoc doc;
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(QStringLiteral("DejaVu Sans"));
    entry.SetLogFont(lf);
    uint16_t face = uint16_t(doc.GetFontArray()->FindOrAddFont(entry));
    SetFontLinkService(&m_link);
    TCFontHandle font = GetRunFont(&doc, nullptr, face, 300, 0, 0, 0, m_link.GetCharCodePages(0xAC00));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->faceName, mapped->faceName);
    // A requested height of 300 becomes -300, since negative LogFont heights measure the character
    // rather than the cell.
    EXPECT_EQ(font->height, -300);
    // Without code pages nothing is linked.
    TCFontHandle plain = GetRunFont(&doc, nullptr, face, 300, 0, 0, 0, 0);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->faceName, QStringLiteral("DejaVu Sans"));
}

} // namespace
