/*
 * Checks the two notices without a window: the byte views and message lines are read straight from
 * the struct, and the dialogs are answered by a script in the runner. One test goes through the
 * document template, to show that a file it rejects leads to the notice.
 */
#include "app/noticedialogs.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/doctemplate.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"

// The hexadecimal view stops at half of the bytes read while the text may run on: 12 bytes give 6
// in hexadecimal and all 12 as text. Of the 80 bytes in the long case 50 are read, giving 50
// characters and 25 pairs.
TEST(FileContentNotice, ShowsTheFirstHalfOfTheFirstBytesAsTextAndHex)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* text;
        const char* hex;
    } cases[] = {
        {"one byte", QByteArray("A"), "", ""},
        // Two digits a byte, apart: a byte below 0x10 keeps its leading zero.
        {"zero first", QByteArray("\x00\x41\x42\x43", 4), " ABC", "00 41"},
        {"small bytes", QByteArray("\x6f\x00\x0axyz", 6), "o \nxyz", "6f 00 0a"},
        {"plain", QByteArray("hello world!"), "hello world!", "68 65 6c 6c 6f 20"},
        {"long", QByteArray(80, 'x'), "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
         "78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78 78"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(dir.filePath(c.name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        CFileContentDialog d;
        d.m_path = f.fileName();
        d.OnInitDialog();
        EXPECT_EQ(d.m_textView, QString::fromLatin1(c.text));
        EXPECT_EQ(d.m_hexView, QString::fromLatin1(c.hex));
    }
    CFileContentDialog missing;
    missing.m_path = dir.filePath("missing");
    missing.OnInitDialog();
    EXPECT_TRUE(missing.m_textView.isEmpty() && missing.m_hexView.isEmpty());
}

TEST(FileContentNotice, KindsChooseTheirLines)
{
    CFileContentDialog content;
    EXPECT_EQ(content.MessageLines().size(), 13);  // ten strings and three gaps
    CFileKindDialog kind1;
    // Strings 22196 to 22201.
    EXPECT_EQ(kind1.MessageLines().size(), 6);
    CFileKindDialog kind2;
    // String 22202, then 22198 to 22201.
    kind2.m_kind = 2;
    EXPECT_EQ(kind2.MessageLines().size(), 5);
}

// The file carries the same ending as the sample documents, so it is the content that gets it
// turned down.
TEST(FileContentNotice, TheTemplateShowsItForAFileThatIsNoDocument)
{
    InstallDocumentServices();
    QTemporaryDir dir;
    QFile f(dir.filePath("notes.mrt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain words, no document");
    f.close();
    // The script must be in place before the file is opened, as the notice runs inside
    // OpenDocumentFile.
    fw::ui::ScopedDialogScript script;
    // Keeps a copy, because the viewer's own dialog object is gone once the call returns.
    CFileContentDialog seen;
    script.Answer<CFileContentDialog>(CFileContentDialog::kTemplateId, [&](CFileContentDialog& d) {
        seen = d;
        return fw::IDOK;
    });
    TCDocTemplate docs;
    docs.m_quiet = true;
    EXPECT_EQ(docs.OpenDocumentFile(f.fileName()), nullptr);
    ASSERT_EQ(script.Shown(), std::vector<int>{CFileContentDialog::kTemplateId});
    EXPECT_EQ(seen.m_path, f.fileName());
    EXPECT_EQ(seen.m_kind, 1); // plain text is shown as text
    EXPECT_EQ(seen.m_textView, QStringLiteral("plain words, no document"));
}

// The scripted answer depends on the flag, so the two results also show that the runner hands over
// the caller's own struct.
TEST(LockOwnerDialog, AnswersThroughTheRunnerWithTheThirdButton)
{
    fw::ui::ScopedDialogScript script;
    script.Answer<CLockOwnerDialog>(CLockOwnerDialog::kTemplateId, [](CLockOwnerDialog& d) {
        return d.m_thirdButton ? CLockOwnerDialog::kThirdButton : fw::IDOK;
    });
    CLockOwnerDialog with;
    EXPECT_EQ(with.DoModal(), CLockOwnerDialog::kThirdButton);
    CLockOwnerDialog without;
    without.m_thirdButton = false;
    EXPECT_EQ(without.DoModal(), fw::IDOK);
}
