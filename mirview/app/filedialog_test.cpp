/*
 * Drives the file dialog in two ways: directly through CFileDialogEx and PromptFileNames, and
 * through the open and save commands of the application. A ScopedDialogScript answers for template
 * 1536 in place of the screen, so a test can inspect the record the caller filled in and then
 * supply the chosen files and the result. The last two tests build a main frame around the shared
 * application object, which is set up with InitCore before the frame exists and ended with
 * ExitInstance after the frame is gone.
 */
#include "app/filedialog.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/mainframe.h"
#include "app/recovery.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"
#include "view/zelview.h"
#include "mir_testdirs.h"

namespace {
const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
}

TEST(FileDialog, RunsThroughTheDialogRunnerAndCancelsWithoutADisplay)
{
    fw::TempProfile profile;
    InstallDocumentServices();
    // Without a script, and without a display, the registered dialog answers Cancel at once.
    CFileDialogEx plain(true, "mrt", {}, CFileDialogEx::OFN_ALLOWMULTISELECT, "\nDocuments (*.mrt)\n*.mrt");
    EXPECT_EQ(plain.DoModal(), fw::IDCANCEL);
    EXPECT_TRUE(plain.GetFileNames().isEmpty());

    QTemporaryDir dir;
    const QString a = dir.filePath("a.mrt"), b = dir.filePath("b.mrt");
    // Open mode passes OFN_FILEMUSTEXIST, so DoModal would turn the scripted IDOK into a cancel if
    // either file were missing from the disk.
    for (const QString& f : {a, b}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    fw::ui::ScopedDialogScript script;
    // Overwritten by each scripted dialog, so it holds the record of the latest one, copied before
    // the answer is put in.
    TCFileDialogRecord seen;
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        seen = r;
        r.files = {a, b};
        return fw::IDOK;
    });
    EXPECT_EQ(PromptFileNames(1), (QStringList{a, b}));
    EXPECT_TRUE(seen.open);
    EXPECT_TRUE(seen.multiple);
    // The "(*)" comes from type 26 in the open list: its filter string is 0, so PromptFileNames
    // appends its own "All Files (*)" entry.
    EXPECT_TRUE(seen.filter.contains("(*)")) << seen.filter.toStdString();
    // The folder of the first file is where the next open dialog starts.
    EXPECT_EQ(fw::GetProfileString("Initial Document Open-Save Directory", "Open Directory"), QFileInfo(a).absolutePath());
    // Asked again because the first record was filled before that choice stored its folder; a
    // second dialog is needed to see the folder read back.
    PromptFileNames(1);
    EXPECT_EQ(seen.folder, QFileInfo(a).absolutePath());
    // Save mode: one name, no multiple choice.
    PromptFileNames(8);
    EXPECT_FALSE(seen.open);
    EXPECT_FALSE(seen.multiple);
    // Two open questions and one save; the plain dialog above ran before the script existed and is
    // not counted.
    EXPECT_EQ(script.Shown().size(), 3u);
}

TEST(FileDialog, AFileThatMustExistButDoesNotCancels)
{
    fw::ui::ScopedDialogScript script;
    // The script itself answers IDOK, so the cancel expected below can come only from DoModal's
    // own check that the file exists.
    script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [](TCFileDialogRecord& r) {
        r.files = {"/no/such/file.mrt"};
        return fw::IDOK;
    });
    CFileDialogEx dialog(true, "mrt", {}, CFileDialogEx::OFN_FILEMUSTEXIST, {});
    EXPECT_EQ(dialog.DoModal(), fw::IDCANCEL);
}

TEST(FileDialog, TheOpenCommandOpensEveryChosenFileAndASaveWithoutANameAsksForOne)
{
    fw::TempProfile profile;
    InstallDocumentServices();
    QTemporaryDir dir;
    const QString one = dir.filePath("one.mrt"), two = dir.filePath("two.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, one) && QFile::copy(kWelcome, two));
    CZelApp& app = TheApp();
    app.InitCore({"mirview"});
    {
        CMainFrame frame;
        // The hook holds a reference to the frame, while the application object outlives this
        // block; it is therefore reset before the frame is destroyed.
        app.m_onDocumentOpened = [&frame](CZelDoc* doc) { frame.AddDocumentWindow(doc); };
        fw::ui::ScopedDialogScript script;
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
            // One answer serves both directions: the open command gets two existing files, the
            // later save gets a name that is not on the disk yet.
            r.files = r.open ? QStringList{one, two} : QStringList{dir.filePath("named.mrt")};
            return fw::IDOK;
        });
        EXPECT_TRUE(frame.OnCommand(CMainFrame::kIdFileOpen));
        ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 2);
        for (int i = 0; i < 2; ++i)
            EXPECT_NE(app.GetDocTemplate()->GetDocument(i)->m_flags & 0x800, 0u);

        CZelDoc* fresh = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
        ASSERT_NE(fresh, nullptr);
        // The document was opened from an empty path and DoSave gets an empty name too, so the
        // target must come from the scripted save dialog.
        EXPECT_TRUE(fresh->DoSave(QString(), true));
        EXPECT_TRUE(QFile::exists(dir.filePath("named.mrt")));
        app.m_onDocumentOpened = nullptr;
        frame.CloseAllChildren();
    }
    app.ExitInstance();
}

// The view's open command: the dialog offers the copy box already set and gives back the type
// chosen; kept set, the file opens as an untitled copy; cleared, as itself.
TEST(FileDialog, TheViewsOpenCommandOffersTheCopyBoxSet)
{
    fw::TempProfile profile;
    InstallDocumentServices();
    QTemporaryDir dir;
    const QString one = dir.filePath("one.mrt");
    ASSERT_TRUE(QFile::copy(kWelcome, one));
    // QFile::copy carries the permissions over, so a read-only sample would otherwise give a
    // read-only file here.
    QFile::setPermissions(one, QFile::ReadOwner | QFile::WriteOwner);
    CZelApp& app = TheApp();
    app.InitCore({"mirview"});
    {
        CMainFrame frame;
        app.m_onDocumentOpened = [&frame](CZelDoc* doc) { frame.AddDocumentWindow(doc); };
        CZelDoc* untitled = app.GetDocTemplate()->OpenDocumentFile(QString(), true);
        ASSERT_NE(untitled, nullptr);
        // Touched, so that opening a file does not replace it.
        untitled->SetModifiedMark(true);
        frame.AddDocumentWindow(untitled);
        CZelView* view = frame.GetActiveView();
        ASSERT_NE(view, nullptr);
        fw::ui::ScopedDialogScript script;
        // Captured by reference: changing it between the two commands changes what the same script
        // answers next.
        bool keepCopy = true;
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
            EXPECT_TRUE(r.open && r.multiple && r.offerCopy && r.copyOption);
            r.copyOption = keepCopy;
            r.files = {one};
            r.filterIndex = 0; // the documents
            return fw::IDOK;
        });
        ASSERT_TRUE(view->OnCommand(4001));
        // The untitled document stays at index 0 and the opened copy joins it at index 1.
        ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 2);
        CZelDoc* copy = app.GetDocTemplate()->GetDocument(1);
        EXPECT_TRUE(copy->GetPathName().isEmpty());
        EXPECT_EQ(copy->GetTitle(), CopyTitle(one));
        // No document may be found under the file's path, since the copy is not tied to the file
        // it was read from.
        EXPECT_EQ(app.FindDocumentByPathName(QFileInfo(one).absoluteFilePath()), nullptr);
        // Filter index 0 is the first entry of the open list, whose type is 0.
        EXPECT_EQ(app.m_rememberedImportType, 0);

        keepCopy = false;
        ASSERT_TRUE(view->OnCommand(4001));
        // Untitled document, copy and now the file itself: the earlier copy does not stop the same
        // file from being opened under its own path.
        ASSERT_EQ(app.GetDocTemplate()->GetDocumentCount(), 3);
        EXPECT_NE(app.FindDocumentByPathName(QFileInfo(one).absoluteFilePath()), nullptr);
        EXPECT_EQ(script.Shown().size(), 2u);
        app.m_onDocumentOpened = nullptr;
        for (int i = 0; i < app.GetDocTemplate()->GetDocumentCount(); ++i)
            app.GetDocTemplate()->GetDocument(i)->SetModifiedMark(false);
        frame.CloseAllChildren();
    }
    app.ExitInstance();
}
