// gx2filter against pictures whose intended pixels a fixture script states.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "filtertest.h"
#include "framework/env_testing.h"
#include "mir_testdirs.h"

using namespace filtertest;

namespace {

// Loads scripted GX2 pictures through the built module and checks depth, resolution and pixels
// against the script's own .ppm files. The fixture gives each test its own module and a temporary
// folder that SetUp fills with pictures. Tests then load them whole, or cut and alter copies that
// must give null. The table test stands outside the fixture, since it needs no pictures.
class Gx2Filter : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m.Ok()) << m.Error();
        ASSERT_TRUE(RunTool("/usr/bin/python3", {MIR_SOURCE_DIR "/testdata/filters/gx2/make_fixtures.py", dir.path()}));
    }
    FilterModule m{"gx2filter"};
    QTemporaryDir dir;
};

TEST_F(Gx2Filter, FixturesDecodeToTheirIntendedPixels)
{
    const struct { const char* name; int bits; } cases[] = {{"repeat8", 8}, {"planes4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HGLOBALMEM h = m.LoadFile(dir.filePath(QString(c.name) + ".gx2"));
        ASSERT_NE(h, nullptr);
        // The header lies at the start of the packed DIB and is read here while the handle is
        // still held, before TakeDib is given it.
        const auto* info = reinterpret_cast<const DibInfoHeader*>(h->data);
        EXPECT_EQ(info->biBitCount, c.bits);
        EXPECT_EQ(info->biXPelsPerMeter, 72); // copied as the file states it
        EXPECT_EQ(Compare(TakeDib(h), ReadReference(dir.filePath(QString(c.name) + ".ppm"))), "");
    }
}

TEST_F(Gx2Filter, LeavesNoTemporaryFileBehind)
{
    // A temporary folder of the test's own: other test programs running at the same time make
    // their files in the shared one.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const fw::ScopedEnv tmpdir("TMPDIR", QFile::encodeName(temp.path()));
    // Confirms that Qt has picked up the new TMPDIR; otherwise an empty folder below would prove
    // nothing.
    ASSERT_EQ(QDir::tempPath(), temp.path());
    GlobalMemFree(m.LoadFile(dir.filePath("planes4.gx2")));
    EXPECT_EQ(QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
}

TEST_F(Gx2Filter, DamagedInputGivesNoImage)
{
    const QByteArray whole = ReadAll(dir.filePath("repeat8.gx2"));
    QByteArray wideBits = whole;
    wideBits[6] = 24; // 24 bits in one plane has no defined row layout
    // The cuts follow the decoder's reading order: 15 bytes miss the 16-byte header, 16 leave
    // nothing after it, and 100 cannot hold the 768-byte table of an 8-bit picture.
    const struct { const char* what; QByteArray bytes; } cases[] = {
        {"short header", whole.left(15)},
        {"no flags byte", whole.left(16)},
        {"short colour table", whole.left(100)},
        {"cut in the pixel stream", whole.left(whole.size() - 2)},
        {"24 bits in one plane", wideBits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteAll(dir.filePath("bad.gx2"), c.bytes));
        EXPECT_EQ(m.LoadFile(dir.filePath("bad.gx2")), nullptr);
    }
}

TEST(Gx2FilterTable, SlotsAndTexts)
{
    FilterModule m("gx2filter");
    ASSERT_TRUE(m.Ok()) << m.Error();
    EXPECT_EQ(m.Extensions(), ".gx2");
    EXPECT_EQ(m.Description(), "GX2 format");
    EXPECT_EQ(m.Table()->FilterOption(0, 0, 0, 0), 0);
    EXPECT_EQ(m.Table()->QuerySaveFormat, nullptr);
    // This slot holds a function that can be called and gives null, unlike QuerySaveFormat, where
    // the slot itself is null.
    EXPECT_EQ(m.Table()->LoadImageAtOffset(-1, 0, nullptr), nullptr);
    EXPECT_EQ(m.LoadMemory(QByteArray(40, 1)), nullptr);
}

}  // namespace
