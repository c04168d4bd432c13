/*
 * Runs the tips record without its window, over a temporary profile and a program folder that
 * holds only what the test writes. Records that must store their place sit in inner scopes,
 * because the destructor does the storing and the checks read the profile afterwards. The dialog
 * run is answered by a script, and the last test reads the tips files in the build's own folder
 * instead.
 */
#include "app/tipdialog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appservices.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "mir_testdirs.h"

namespace {

// The English tips file in a program folder of the test's own, written in UTF-16 LE with or
// without the byte-order mark.
class TipsTest : public ::testing::Test {
protected:
    // TipsFilePath puts no separator before the file name, so the folder ends in a slash.
    void SetUp() override { SetProgramFolderForTesting(m_dir.path() + "/"); }
    void TearDown() override { SetProgramFolderForTesting({}); }

    void WriteTips(const QString& text, bool mark = true)
    {
        QFile f(m_dir.filePath("tips0409.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (mark)
            f.write("\xFF\xFE", 2);
        // utf16() gives the units in the machine's byte order, which is UTF-16 LE on a
        // little-endian machine.
        f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    }

    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(TipsTest, StepsThroughTheLinesAndKeepsItsPlace)
{
    WriteTips("  First tip \r\n\r\nSecond tip\nThird tip");
    {
        TipDialog tips(1033);
        EXPECT_TRUE(tips.m_bStartUp);
        QString out;
        // The blank second line is passed over, and the fourth step wraps round to the start.
        const char* expected[] = {"First tip", "Second tip", "Third tip", "First tip"};
        for (const char* e : expected) {
            tips.NextTip(out);
            EXPECT_EQ(out, QString("\r\n ") + e);
        }
    }
    // The place survives the dialog; a place in the middle of a line shows that whole line.
    EXPECT_EQ(fw::GetProfileInt("Tip", "FilePos", -1), 14);
    // The first line with its CR LF takes 14 characters, so the wrapped first tip left the place
    // at 14. "Second tip" covers 16 to 25, which puts 18 inside it; the file is untouched, so its
    // stamp still matches and 18 is used.
    fw::WriteProfileInt("Tip", "FilePos", 18);
    TipDialog again(1033);
    QString out;
    again.NextTip(out);
    EXPECT_EQ(out, "\r\n Second tip");
}

TEST_F(TipsTest, ANewFileStartsAtItsFirstLine)
{
    WriteTips("One\nTwo\n");
    {
        TipDialog tips(1033);
        QString out;
        tips.NextTip(out);
        tips.NextTip(out);
        EXPECT_EQ(out, "\r\n Two");
    }
    QFile f(m_dir.filePath("tips0409.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // The content stays the same; the changed time alone makes it another file to the constructor.
    f.setFileTime(QDateTime::currentDateTime().addDays(-3), QFileDevice::FileModificationTime);
    f.close();
    TipDialog tips(1033);
    QString out;
    tips.NextTip(out);
    EXPECT_EQ(out, "\r\n One");
}

TEST_F(TipsTest, FilesWithoutTipsShowTheNoTipTextAndDoNotLoop)
{
    // The first and last cases leave m_text empty. The middle one does not: its three line feeds
    // allow four tries, which all come out blank.
    struct Case {
        const char* name;
        QString text;
        bool mark;
    } cases[] = {
        {"no byte-order mark", "A tip\nAnother", false},
        {"blank lines only", " \r\n\n   \n", true},
        {"the mark alone", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTips(c.text, c.mark);
        TipDialog tips(1033);
        QString out;
        tips.NextTip(out);
        EXPECT_EQ(out, "\r\n " + fw::LoadResourceString(110));
    }
    // No file at all: the tip text says so, and no place is stored.
    QFile::remove(m_dir.filePath("tips0409.txt"));
    // The 5 must survive, as a record without tips writes no place.
    fw::WriteProfileInt("Tip", "FilePos", 5);
    {
        TipDialog tips(1033);
        EXPECT_TRUE(tips.m_text.isEmpty());
        EXPECT_EQ(tips.m_tipText, fw::LoadResourceString(109));
    }
    EXPECT_EQ(fw::GetProfileInt("Tip", "FilePos", -1), 5);
}

TEST_F(TipsTest, TheFileFollowsTheLanguageAndOKStoresTheStartUpBox)
{
    EXPECT_TRUE(TipDialog::TipsFilePath(1042).endsWith("/tips0412.txt"));
    EXPECT_TRUE(TipDialog::TipsFilePath(2052).endsWith("/tips0804.txt"));
    EXPECT_TRUE(TipDialog::TipsFilePath(1041).endsWith("/tips0411.txt"));
    EXPECT_TRUE(TipDialog::TipsFilePath(1033).endsWith("/tips0409.txt"));

    WriteTips("Only tip\n");
    fw::ui::ScopedDialogScript script;
    // The script runs in place of the window, after DoModal has filled in the heading and first
    // tip. What it returns becomes DoModal's result, here 1 for OK.
    script.Answer<TipDialog>(TipDialog::kTemplateId, [](TipDialog& d) {
        EXPECT_EQ(d.m_tipText, "\r\n Only tip");
        EXPECT_EQ(d.m_heading, fw::LoadResourceString(108));
        d.m_bStartUp = false;
        return d.OnOK();
    });
    TipDialog tips(1033);
    EXPECT_EQ(tips.DoModal(), 1);
    // A cleared box is stored as 1.
    EXPECT_EQ(fw::GetProfileInt("Tip", "StartUp", -1), 1);
}

TEST(ShippedTips, EachLanguagesFileBesideTheProgramGivesTips)
{
    fw::TempProfile profile;
    SetProgramFolderForTesting(QStringLiteral(MIR_BINARY_DIR "/bin/"));
    for (unsigned short language : {1033, 1042}) {
        SCOPED_TRACE(language);
        TipDialog tips(language);
        ASSERT_FALSE(tips.m_text.isEmpty());
        QString first, out;
        tips.NextTip(first);
        EXPECT_GT(first.size(), 20);
        // Every line is a tip: the dialog goes round the file and comes back to the first.
        const int lines = int(tips.m_text.trimmed().count(QLatin1Char('\n'))) + 1;
        // Starting from one tip, as many steps as there are lines pass all the others and end on
        // it again. A blank line in between would be skipped and the round would overshoot,
        // failing the last comparison.
        for (int i = 0; i < lines; ++i) {
            tips.NextTip(out);
            EXPECT_NE(out, QStringLiteral("\r\n ") + fw::LoadResourceString(110));
        }
        EXPECT_EQ(out, first);
    }
    SetProgramFolderForTesting({});
}
