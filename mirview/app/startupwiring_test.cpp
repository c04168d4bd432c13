// The program's real start-up, run headless: every slot is filled or on the unfilled-slot list,
// and what the filled slots do shows in new and loaded documents. The start-up wires the whole
// process, so each case runs it in a process of its own and no other test sees its wiring.
#include "app/startup.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/dispoptions.h"
#include "app/slotregistry.h"
#include "dialogs/hyperlinkdialogs.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "hangul/qcorrect.h"
#include "hangul/quickcorrector.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "pictures/imgstack.h"
#include "spell/spellsession.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// The one QApplication of the process, made here when the test program has none.
void EnsureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "startupwiring_test";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv); // lives until the process ends
}

// In the copy of the test program: the start-up, then the checks; their failures go to stderr,
// where the parent shows them, and decide the exit code.
[[noreturn]] void StartAndCheck(const std::function<void()>& checks)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        EnsureApplication();
        [&] {
            ASSERT_TRUE(StartUpServices()) << "the satellite did not load";
            checks();
        }();
    }
    for (int i = 0; i < failures.size(); ++i) {
        const ::testing::TestPartResult& f = failures.GetTestPartResult(i);
        std::fprintf(stderr, "%s:%d: %s\n", f.file_name() ? f.file_name() : "?", f.line_number(), f.message());
    }
    std::fflush(stderr);
    std::_Exit(failures.size() == 0 ? 0 : 1);
}

// Runs the checks after the real start-up in a fresh copy of this test program (it re-runs the
// test up to this call), so the wiring never reaches another test.
void InStartedProcess(const std::function<void()>& checks)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartAndCheck(checks), ::testing::ExitedWithCode(0), "");
}

void StoreLanguage(unsigned language)
{
    ASSERT_TRUE(fw::ProfileWrite(fw::ProfileRoot::User, QString(fw::kAppProfileKey) + "\\Resource Language", "ID",
                                 fw::ProfileValue::Dword(language)));
}

std::vector<uint8_t> Store(TCCharNodeArray& nodes)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    nodes.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

void Load(TCCharNodeArray& nodes, std::vector<uint8_t> bytes, CZelDoc& doc)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load, 4096, &doc);
    nodes.Serialize(ar);
}

} // namespace

TEST(StartUpWiring, EverySlotIsFilledOrOnTheUnfilledList)
{
    fw::TempProfile profile;
    InStartedProcess([] {
        EXPECT_THAT(CheckSlotWiring(), ElementsAre());

        // The check is real: one slot emptied is reported by name.
        TCModelHooks cleared = ModelHooks();
        cleared.uiLanguage = nullptr;
        std::vector<std::string> problems;
        {
            ScopedModelHooks guard(cleared);
            problems = CheckSlotWiring();
        }
        EXPECT_THAT(problems, ElementsAre(HasSubstr("ModelHooks().uiLanguage")));
        EXPECT_THAT(CheckSlotWiring(), ElementsAre());
    });
}

TEST(StartUpWiring, LanguageMarksOldCodesAndMessagesReachDocuments)
{
    struct Case {
        unsigned language;
        uint8_t script;    // byte 39 of the default character attribute
        uint8_t paperCode; // 0 A4, 4 Letter
        int32_t paperWidth, paperHeight;
        const char* message;
    } cases[] = {
        {1042, 1, 0, 11906, 16838, "내부 오류가 발생했습니다 (코드 7006)."},
        {1033, 4, 4, 12246, 15817, "An internal error occurred (code 7006)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        fw::TempProfile profile;
        StoreLanguage(c.language);
        InStartedProcess([&c] {
            ASSERT_NE(GetAppEnv(), nullptr);
            EXPECT_EQ(GetAppEnv()->GetOptionU16(1898), c.language);

            CZelDoc doc;
            EXPECT_EQ(doc.GetDefaultTextAtt()->data()[39], c.script);
            const TCPaperSize& paper = doc.GetBodyPages()->GetAt(0)->m_paper;
            EXPECT_EQ(paper.m_code, c.paperCode);
            EXPECT_EQ(paper.m_width, c.paperWidth);
            EXPECT_EQ(paper.m_height, c.paperHeight);

            // A node whose attribute marks its run reads as marked: plain text leaves it out.
            TCTextAtt marked = *doc.GetDefaultTextAtt();
            marked.data()[26] = 0x02;
            const uint16_t markedIndex = doc.GetTextAttArray()->FindOrAdd(marked);
            TCCharNodeArray nodes;
            nodes.InsertText(QStringLiteral("ab"), 0, 0);
            nodes.InsertText(QStringLiteral("X"), markedIndex, 1);
            ASSERT_TRUE(ModelHooks().textAtts);
            EXPECT_TRUE(nodes[1].IsMarked(ModelHooks().textAtts(&doc)));
            QString text;
            nodes.GetText(&doc, text, 0, nodes.GetSize(), true, false, true, true);
            EXPECT_EQ(text, QStringLiteral("ab"));

            // Nodes of a document below format level 10 hold code page 949 codes.
            TCCharNodeArray old;
            old.Add(MakeCharNode(0xB0A1, 0, 0));
            old.Add(MakeCharNode('x', 0, 0));
            const std::vector<uint8_t> bytes = Store(old);
            doc.m_nodeFormatLevel = 9;
            TCCharNodeArray loaded;
            Load(loaded, bytes, doc);
            ASSERT_EQ(loaded.GetSize(), 2);
            EXPECT_EQ(loaded[0].value, 0xAC00u);
            EXPECT_EQ(loaded[1].value, uint32_t('x'));
            doc.m_nodeFormatLevel = 10;
            Load(loaded, bytes, doc);
            EXPECT_EQ(loaded[0].value, 0xB0A1u) << "current documents are read as they are";

            // A record reader's message with an argument reaches the prompt, formatted.
            fw::ScriptedResponder responder;
            fw::ScopedPromptResponder scoped(&responder);
            ShowModelMessage(130, {7006});
            ASSERT_EQ(responder.Shown().size(), 1u);
            EXPECT_EQ(responder.Shown()[0].text, QString::fromUtf8(c.message));
        });
    }
}

TEST(StartUpWiring, TheSatellitesBitmapsLoadInEveryLanguage)
{
    for (unsigned language : {1042u, 1033u}) {
        SCOPED_TRACE(language);
        fw::TempProfile profile;
        StoreLanguage(language);
        InStartedProcess([] {
            // The broken-picture stand-in and the overflow mark: sizes and a pixel of each drawing.
            const QImage broken = LoadResourceBitmap(TCImgStack::kBrokenImageResource);
            ASSERT_EQ(broken.size(), QSize(32, 32));
            EXPECT_EQ(broken.pixel(0, 0), qRgb(96, 96, 96));      // frame
            EXPECT_EQ(broken.pixel(6, 6), qRgb(204, 0, 0));       // the cross
            EXPECT_EQ(broken.pixel(14, 5), qRgb(160, 200, 240));  // sky
            EXPECT_EQ(broken.pixel(5, 26), qRgb(64, 144, 64));    // hill
            const QImage overflow = LoadResourceBitmap(281);
            ASSERT_EQ(overflow.size(), QSize(12, 12));
            EXPECT_EQ(overflow.pixel(0, 0), qRgb(204, 0, 0));
            EXPECT_EQ(overflow.pixel(2, 2), qRgb(255, 255, 255));
            EXPECT_EQ(overflow.pixel(5, 4), qRgb(204, 0, 0));
            EXPECT_TRUE(LoadResourceBitmap(4).isNull()) << "no bitmap of that number";
            // The link tip's glyph (two rings on the tip's yellow), drawn at the band's corner.
            const QImage glyph = LoadResourceBitmap(LinkTipWindow::kGlyphBitmap);
            ASSERT_EQ(glyph.size(), QSize(16, 16));
            EXPECT_EQ(glyph.pixel(0, 0), qRgb(255, 255, 153));
            EXPECT_EQ(glyph.pixel(1, 7), qRgb(0, 0, 160));
            EXPECT_EQ(glyph.pixel(3, 7), qRgb(255, 255, 153));
            LinkTipWindow tip;
            QImage shown(tip.size(), QImage::Format_RGB32);
            tip.render(&shown);
            for (const QPoint p : {QPoint(1, 7), QPoint(6, 7), QPoint(14, 7), QPoint(5, 4), QPoint(3, 7)})
                EXPECT_EQ(shown.pixel(p + QPoint(1, 1)), glyph.pixel(p)) << p.x() << "," << p.y();
            EXPECT_EQ(glyph.pixel(5, 4), qRgb(0, 0, 160));
            // The picture store takes the stand-in for a picture that cannot be shown.
            TCImgStack store;
            EXPECT_NE(store.LoadImage(TCImgStack::kBrokenImageResource, true), 0);
        });
    }
}

TEST(StartUpWiring, SavedOptionsReachFieldsCellsAndOpenedDocuments)
{
    fw::TempProfile profile;
    {
        // The settings file a user's earlier run left (its name is the satellite's string 21918).
        TCAppEnv saved;
        saved.SetOptionU32(1288, 0x112233); // field shading
        saved.SetOptionU32(1292, 0x445566); // field text
        saved.SetOptionU32(1296, 0x778899); // hyperlink text
        saved.SetOptionU8(626, 0);          // paragraph marks hidden
        saved.SetOptionU8(631, 0);          // headers hidden
        saved.TableDefaults()[20] = 2;      // a new cell's alignment
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/mirview";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(saved.SaveToFile(folder + "/AppEnv.dat"));
    }
    InStartedProcess([] {
        const TCFieldColorOptions& colours = FieldColorOptions();
        EXPECT_EQ(colours.shade, 0x112233u);
        EXPECT_EQ(colours.text, 0x445566u);
        EXPECT_EQ(colours.hyperlink, 0x778899u);

        // A document's stored view options give way to the user's for marks and headers only.
        TCZelOp stored;
        DisplayOptionBits all;
        all.SetWord(0xFFFFFFFF);
        stored.m_optionBits = all.GetWord();
        fw::MemFile file;
        {
            fw::Archive ar(&file, fw::Archive::Store);
            stored.Serialize(ar);
            ar.Close();
        }
        fw::MemFile again(file.Bytes());
        fw::Archive in(&again, fw::Archive::Load);
        TCZelOp read;
        read.Serialize(in);
        DisplayOptionBits bits;
        bits.SetWord(read.m_optionBits);
        EXPECT_EQ(bits.Get(4), 0) << "paragraph marks";
        EXPECT_EQ(bits.Get(7), 0) << "headers";
        EXPECT_EQ(bits.Get(8), 1) << "footers, as the options";
        EXPECT_EQ(bits.Get(2), 1) << "snapping to guides is the document's own";
        EXPECT_EQ(bits.Get(14), 15) << "the fit mode is the document's own";

        CZelDoc doc;
        TCFrame cell;
        cell.m_type = TCFrame::kCellText;
        ASSERT_EQ(EnsureFrameText(&doc, &cell, false), 1);
        ASSERT_NE(cell.GetFirstLine(), nullptr);
        EXPECT_EQ(doc.GetParaAttArray()->GetAt(cell.GetFirstLine()->GetParaAttIndex()).GetAlignment(), 2);
    });
}

// Background spelling switched off in the correction table (as the spelling options save it)
// stays off at the next start, and on when the table has it on.
TEST(StartUpWiring, BackgroundSpellingStartsAsTheCorrectionTableLeftIt)
{
    for (const uint8_t background : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(background));
        fw::TempProfile profile;
        TCQCRT table;
        table.backgroundSpelling = background;
        const QString path = UserCorrectionTablePath();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_GT(file.write(table.Write()), 0);
        file.close();
        InStartedProcess([background] {
            EXPECT_EQ(BackgroundSpellSession() != nullptr, background != 0);
            EXPECT_EQ(SpellingOptions().background, background != 0);
        });
    }
}
