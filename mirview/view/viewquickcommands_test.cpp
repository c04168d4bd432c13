// The view's tool commands of the 7000 range that reach outside the program: the web browser
// (7012) is the default handler of HTML pages under a temporary XDG configuration, started once
// without arguments and never through a shell; printing a list of files (7013) opens each path
// that opens, prints it and closes it, and a cancelled dialog changes nothing; the character map
// (7005) is a library loaded by name from the program's folder: without its entry point nothing
// happens, a window it cannot make is reported, and a chosen character is typed at the caret
// (refused on a read-only document).
#include "view/zelview.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <QApplication>
#include <QToolButton>

#include "app/appservices.h"
#include "caret/caret.h"
#include "docfile/summaryinfo.h"
#include "framework/env_testing.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "print/printjob.h"
#include "view/viewdialogs.h"
#include "view/rangeservices.h"
#include "view/viewdoc_testing.h"
#include "view/viewhosts.h"
#include "mir_testdirs.h"

namespace {

bool WaitForFile(const QString& path, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!QFile::exists(path) && clock.elapsed() < ms)
        QThread::msleep(50);
    return QFile::exists(path);
}

class QuickCommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(doc);
        view = std::make_unique<CZelView>(doc.get());
        view->OnInitialUpdate();
    }
    viewtest::ScopedOptions m_options;
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
};

TEST_F(QuickCommandTest, TheWebBrowserIsTheDefaultHtmlHandlerStartedOnceWithoutArguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed (scripts/deps installs it)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("config"));
    QDir(dir.path()).mkpath(QStringLiteral("data/applications"));
    fw::ScopedEnv config("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
    fw::ScopedEnv data("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    fw::ScopedEnv dirs("XDG_DATA_DIRS", QFile::encodeName(dir.filePath("none")));
    fw::ScopedEnv desktop("XDG_CURRENT_DESKTOP", QByteArray());

    // The handler records its arguments; a field code and shell characters in its Exec line
    // must reach it as nothing and as plain text.
    const QString ran = dir.filePath("ran");
    const QString script = dir.filePath("browser.sh");
    QFile s(script);
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    s.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> \"" + QFile::encodeName(ran) + "\"\n");
    s.close();
    s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile entry(dir.filePath("data/applications/mirtestbrowser.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test browser\nExec=" + QFile::encodeName(script)
                + " %u\n[Desktop Action other]\nExec=/bin/false\n");
    entry.close();
    QFile list(dir.filePath("config/mimeapps.list"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("[Default Applications]\ntext/html=mirtestbrowser.desktop\n");
    list.close();

    ASSERT_TRUE(view->OnCommand(7012));
    ASSERT_TRUE(WaitForFile(ran, 10000)) << "the handler did not start";
    QThread::msleep(300);
    QFile out(ran);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("0\n")) << "once, without arguments";
    out.close();

    // No handler: nothing starts.
    QFile::remove(ran);
    QFile::remove(dir.filePath("config/mimeapps.list"));
    view->OnCommand(7012);
    EXPECT_FALSE(WaitForFile(ran, 1500));
}

// The summary sheet (7011) opens at its second page, with the view's scroll and zoom handed to the
// document's operation object first; OK keeps the texts and marks the document modified.
TEST_F(QuickCommandTest, TheSummarySheetOpensAtItsSecondPageAfterTheViewsStateReachesTheDocument)
{
    TCZelOp& op = *view->GetZelOp();
    ASSERT_NE(doc->GetZelOp(), &op);
    op.m_zoom = 173;
    op.m_scrollY = 4321;
    fw::ui::ScopedDialogScript script;
    int firstPage = -1, zoomSeen = 0;
    script.Answer<TCSummarySheetRecord>(TCSummarySheetRecord::kTemplate, [&](TCSummarySheetRecord& r) {
        firstPage = r.firstPage;
        zoomSeen = doc->GetZelOp()->m_zoom;
        r.values.subject = QStringLiteral("minutes");
        return fw::IDOK;
    });
    view->OnCommand(7011);
    EXPECT_EQ(firstPage, 1);
    EXPECT_EQ(zoomSeen, 173) << "the document's operation object had the view's state before the sheet";
    EXPECT_EQ(doc->GetZelOp()->m_scrollY, 4321);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(QuickCommandTest, ACancelledOrEmptyPrintFileListChangesNothing)
{
    TCPrintState& state = PrintState();
    const int command = state.shellCommand;
    const QString printer = state.shellPrinter;
    for (const bool ok : {false, true}) {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCPrintFilesRecord>(TCPrintFilesRecord::kTemplate, [&](TCPrintFilesRecord&) { return ok ? fw::IDOK : fw::IDCANCEL; });
        view->OnCommand(7013);
        EXPECT_EQ(script.Shown(), std::vector<int>{TCPrintFilesRecord::kTemplate});
        EXPECT_EQ(state.shellCommand, command);
        EXPECT_EQ(state.shellPrinter, printer);
    }
}

// The program's folder and the character map as they were, when the test leaves.
struct ScopedCharacterMap {
    ScopedCharacterMap() { ForgetCharacterMapLibraryForTesting(); }
    ~ScopedCharacterMap()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("SymPickWindow"))
                delete w;
        ForgetCharacterMapLibraryForTesting();
        SetProgramFolderForTesting(QString());
    }
};

QWidget* CharacterMapWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("SymPickWindow") && w->isVisible())
            return w;
    return nullptr;
}

TEST_F(QuickCommandTest, TheCharacterMapTypesTheChosenCharacterOrSaysWhyNot)
{
    ScopedCharacterMap restore;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder responder(&prompts);
    view->GetZelOp()->m_mouseMode = 1;
    TCLine* line = doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    doc->m_caret->SetOwner(view->GetZelOp(), false);
    doc->m_caret->SetPosition(line, 0, TCCaret::kText);

    // No library in the folder, a library without the entry point: nothing at all.
    for (const char* folder : {"/sympick-none/", "/sympick-noexport/"}) {
        SCOPED_TRACE(folder);
        SetProgramFolderForTesting(QStringLiteral(MIR_BINARY_DIR) + QLatin1String(folder));
        ForgetCharacterMapLibraryForTesting();
        view->OnCommand(7005);
        EXPECT_TRUE(prompts.Shown().empty());
        EXPECT_EQ(CharacterMapWindow(), nullptr);
    }
    // A window the library cannot make: message 20569.
    SetProgramFolderForTesting(QStringLiteral(MIR_BINARY_DIR "/sympick-zero/"));
    ForgetCharacterMapLibraryForTesting();
    view->OnCommand(7005);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(20569));

    // The program's own: a choice is typed at the caret, on a writable document only.
    SetProgramFolderForTesting(QStringLiteral(MIR_BINARY_DIR "/bin/"));
    ForgetCharacterMapLibraryForTesting();
    view->OnCommand(7005);
    QWidget* window = CharacterMapWindow();
    ASSERT_NE(window, nullptr);
    auto* arrow = window->findChild<QToolButton*>(QStringLiteral("U+2192"));
    ASSERT_NE(arrow, nullptr);
    const int count = line->GetCharCount();
    doc->m_flags |= CZelDoc::kReadOnly;
    arrow->click();
    EXPECT_EQ(line->GetCharCount(), count) << "refused on a read-only document";
    doc->m_flags &= ~CZelDoc::kReadOnly;
    arrow->click();
    ASSERT_EQ(line->GetCharCount(), count + 1);
    EXPECT_EQ(line->GetCharNode(0)->value, 0x2192u);
}

} // namespace
