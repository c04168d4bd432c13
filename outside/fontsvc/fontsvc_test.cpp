#include "outside/fontsvc/fontsvc.h"

#include <cstring>
#include <memory>

#include <QGuiApplication>
#include <gtest/gtest.h>

// One test runs without any GUI, so this program makes its own application object.
extern const bool kTestMainMakesApplication = false;

namespace {

fw::LogFont FaceOf(const uint8_t* entry)
{
    return fw::LogFont::Read(fw::RecordView(entry, kFontEntrySize));
}

// The GUI starts with the first test that needs it; the headless test ends it; it ends before exit.
struct Gui : ::testing::Environment {
    void TearDown() override { app.reset(); }
    static inline std::unique_ptr<QGuiApplication> app;
};
const auto* const kGui = ::testing::AddGlobalTestEnvironment(new Gui);

void StartGui()
{
    static int argc = 1;
    static char name[] = "fontsvc_test";
    static char* argv[] = {name, nullptr};
    if (!Gui::app)
        Gui::app = std::make_unique<QGuiApplication>(argc, argv);
}

// Without any GUI (ended when a test before made one, and the list forgotten): the model may
// ask for entries headless.
TEST(FontSvc, InstalledFacesWithoutGuiComeFromFontconfig)
{
    Gui::app.reset();
    FsRefreshFontList();
    ASSERT_EQ(qGuiApp, nullptr);
    const uint8_t* e = FsGetFontEntry(u"NanumGothic");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(FaceOf(e).faceName, QStringLiteral("NanumGothic"));
    EXPECT_EQ(FsGetFontEntry(u"No Such Face 77"), nullptr);
}

TEST(FontSvc, EntriesCarryFaceCharsetAndCoverageFlags)
{
    StartGui();
    struct Case {
        const char16_t* face;
        uint8_t charSet;
        uint8_t flags; // byte 92
    };
    // NanumGothic has Hangul and Hanja; DejaVu Sans has neither; 바탕 is a document face that
    // the substitution table maps to an installed Korean font.
    const Case cases[] = {
        {u"NanumGothic", fw::HANGUL_CHARSET, 0},
        {u"DejaVu Sans", fw::ANSI_CHARSET, kFaceCjkFromLatinDefault},
        {u"바탕", fw::HANGUL_CHARSET, 0xFF},
    };
    for (const Case& c : cases) {
        QString face = QString::fromUtf16(c.face);
        SCOPED_TRACE(face.toStdString());
        const uint8_t* e = FsGetFontEntry(c.face);
        ASSERT_NE(e, nullptr);
        fw::LogFont lf = FaceOf(e);
        EXPECT_EQ(lf.faceName, face);
        EXPECT_EQ(lf.charSet, c.charSet);
        EXPECT_EQ(lf.height, 0);
        if (c.flags != 0xFF) {
            EXPECT_EQ(e[92] & (kFaceCjkFromHangulDefault | kFaceCjkFromLatinDefault), c.flags);
        }
        // The same face gives the same entry, which stays where it is.
        EXPECT_EQ(FsGetFontEntry(c.face), e);
    }
    EXPECT_EQ(FsGetFontEntry(u"No Such Face 77"), nullptr);
}

TEST(FontSvc, DefaultsPerLanguage)
{
    StartGui();
    const uint8_t* def = FsGetFontEntry(nullptr);
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(FsGetFontEntry(u""), def);
    EXPECT_EQ(FaceOf(def).faceName, QStringLiteral("바탕"));
    const uint8_t* hangul = FsGetDefaultHangulFontEntry(1042);
    const uint8_t* latin = FsGetDefaultLatinFontEntry(1042);
    ASSERT_NE(hangul, nullptr);
    ASSERT_NE(latin, nullptr);
    EXPECT_EQ(FaceOf(hangul).faceName, QStringLiteral("바탕"));
    EXPECT_EQ(FaceOf(latin).faceName, QStringLiteral("바탕"));
    const uint8_t* english = FsGetDefaultLatinFontEntry(1033);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(FaceOf(english).faceName, QStringLiteral("Times New Roman"));
    EXPECT_EQ(FaceOf(english).charSet, fw::ANSI_CHARSET);
    // A language whose face is not installed still gets an entry: the Korean default.
    const uint8_t* japanese = FsGetDefaultHangulFontEntry(1041);
    ASSERT_NE(japanese, nullptr);
    EXPECT_FALSE(FaceOf(japanese).faceName.isEmpty());
}

TEST(FontSvc, MissingSpecialFontsAreReportedAsMissing)
{
    StartGui();
    // None of the program's special fonts is installed on a stock system.
    EXPECT_EQ(FsHasKind8Font(), 0);
    EXPECT_EQ(FsHasKind9Font(), 0);
    EXPECT_EQ(FsHasComposedSyllableFont(1), 0);
    EXPECT_EQ(FsHasComposedSyllableFont(0), 0);
    EXPECT_FALSE(FsGetSpecialFaceFont(kSpecialFaceKind8).has_value());
    EXPECT_FALSE(FsGetSpecialFaceFont(12345).has_value());
    EXPECT_EQ(FsGetExtHanjaBase(u"바탕"), -1);
    EXPECT_EQ(FsGetExtHanjaBase(nullptr), -1);
}

TEST(FontSvc, RefreshKeepsHandedOutEntriesReadable)
{
    StartGui();
    const uint8_t* before = FsGetFontEntry(u"NanumGothic");
    ASSERT_NE(before, nullptr);
    uint8_t copy[kFontEntrySize];
    std::memcpy(copy, before, kFontEntrySize);
    FsFontsChanged(nullptr);
    FsRefreshFontList();
    const uint8_t* after = FsGetFontEntry(u"NanumGothic");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(std::memcmp(before, copy, kFontEntrySize), 0);
    EXPECT_EQ(std::memcmp(after, copy, kFontEntrySize), 0);
}

} // namespace
