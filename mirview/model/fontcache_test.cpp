/*
 * Checks the font cache against real device measurements, then its single fill of the width table,
 * its error codes, its trimming and its key comparison. The fixture's hook stores internal error
 * codes in g_lastError, which SetUp resets, so a test can also prove that no error was raised.
 */
#include "model/fontcache.h"

#include <gtest/gtest.h>

#include "framework/gdi/testing.h"
#include "model/modelhooks.h"

namespace {

int g_lastError = 0;

class FontCacheTest : public testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        g_lastError = 0;
    }
    // Internal errors are recorded instead of shown.
    ScopedModelHooks m_hooks{{.showErrorCode = [](int code) { g_lastError = code; }}};
};

TCLogFont Font(int height, const QString& face = QStringLiteral("DejaVu Sans"))
{
    TCLogFont lf;
    // A negative LOGFONT height asks for the character height rather than the cell height.
    lf.SetHeight(-height);
    lf.SetWeight(400);
    lf.SetFaceName(face);
    return lf;
}

TEST_F(FontCacheTest, WidthsMatchDirectMeasurement)
{
    TCFontCache cache;
    const TCLogFont lf = Font(200);
    ASSERT_EQ(cache.FindByLogFont(lf), nullptr);
    TCFontHandle font = cache.Add(lf);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(cache.FindByLogFont(lf), font);

    fw::DC& dc = fw::ScreenDC();
    const fw::LogFont before = dc.GetFont();
    for (uint32_t code : {0x20u, 0x41u, 0x57u, 0x69u, 0xE9u}) {
        SCOPED_TRACE(code);
        dc.SelectFont(lf.ToLogFont());
        std::vector<int> direct;
        ASSERT_TRUE(dc.GetCharWidth32(code, code, &direct));
        // The earlier font goes back before the cache measures, so the cache has to select its own
        // font to get the same width.
        dc.SelectFont(before);
        EXPECT_EQ(cache.GetCharWidth(&dc, font, code), direct[0]);
        EXPECT_GT(direct[0], 0);
    }
    EXPECT_EQ(dc.GetFont(), before) << "the measuring context gets its font back";
    EXPECT_EQ(g_lastError, 0);
}

TEST_F(FontCacheTest, FillsTheWidthTableOnce)
{
    TCFontCache cache;
    TCFontHandle font = cache.Add(Font(240));
    fw::gditest::RecordingDC dc;
    const uint16_t w = cache.GetCharWidth(&dc, font, 0x41);
    EXPECT_GT(w, 0);
    EXPECT_FALSE(dc.Lines().isEmpty()) << "the first request selects the font to measure";
    dc.Clear();
    EXPECT_EQ(cache.GetCharWidth(&dc, font, 0x41), w);
    // Code 0x42 was never asked for before, but the first request measured all 256 codes in one
    // pass.
    EXPECT_EQ(cache.GetCharWidth(&dc, font, 0x42), cache.FindByFont(font)->GetWidths()[0x42]);
    EXPECT_TRUE(dc.Lines().isEmpty()) << "later requests make no device calls";
    // Codes from 256 on return 0 before the entry is looked up, so no error is recorded.
    EXPECT_EQ(cache.GetCharWidth(&dc, font, 0x3131), 0);
    EXPECT_EQ(g_lastError, 0);
}

TEST_F(FontCacheTest, UnknownFontOrContextReportsInternalErrors)
{
    TCFontCache cache;
    // Look-ups by font compare addresses, so an object that no cache entry owns is unknown
    // whatever it contains.
    fw::LogFont stranger;
    EXPECT_EQ(cache.GetCharWidth(&fw::ScreenDC(), &stranger, 0x41), 0);
    EXPECT_EQ(g_lastError, 1202);
    TCFontHandle font = cache.Add(Font(200));
    EXPECT_EQ(cache.GetCharWidth(nullptr, font, 0x41), 0);
    EXPECT_EQ(g_lastError, 1201);
    EXPECT_TRUE(cache.FindByFont(font)->GetWidths().empty());
}

TEST_F(FontCacheTest, KeepsAboutTwentyFontsNewestFirst)
{
    TCFontCache cache;
    for (int i = 0; i < 25; ++i) {
        const TCLogFont lf = Font(100 + i);
        if (!cache.FindByLogFont(lf))
            cache.Add(lf);
        // The limit is 21 because the look-up trims to 20 and the Add that follows puts one more
        // on top.
        EXPECT_LE(cache.GetCount(), 21);
    }
    EXPECT_EQ(cache.GetAt(0)->GetLogFont(), Font(124));
    // The heights run from 100 to 124, so index 20 holds 124 - 20 = 104; the fonts of heights 100
    // to 103 have been trimmed.
    EXPECT_EQ(cache.GetAt(20)->GetLogFont(), Font(104));
    // An emptied cache is rebuilt by later look-ups.
    cache.Clear();
    EXPECT_EQ(cache.FindByLogFont(Font(124)), nullptr);
    EXPECT_NE(cache.Add(Font(124)), nullptr);
    EXPECT_NE(cache.FindByLogFont(Font(124)), nullptr);
}

TEST_F(FontCacheTest, KeysCompareAllNinetyTwoBytes)
{
    TCFontCache cache;
    const TCLogFont a = Font(200);
    TCLogFont b = a;
    // This is byte 28 + 40 = 68, in unit 20 of the face field, while "DejaVu Sans" fills only 11
    // units. Both records give the same face name but are different keys.
    b.data()[TCLogFont::kFaceOffset + 2 * 20] = 0x33; // after the face's terminator
    TCFontHandle fa = cache.Add(a);
    EXPECT_EQ(cache.FindByLogFont(b), nullptr);
    TCFontHandle fb = cache.Add(b);
    EXPECT_NE(fa, fb);
    EXPECT_EQ(cache.FindByLogFont(a), fa);
    EXPECT_EQ(cache.FindByLogFont(b), fb);
    EXPECT_EQ(cache.FindByFont(fa)->GetLogFont(), a);
}

} // namespace
