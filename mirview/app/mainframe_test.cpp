#include "app/mainframe.h"

#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/zeldoc.h"
#include "framework/clipboard.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "view/viewhosts.h"
#include "view/zelview.h"

namespace {

const QString kWelcome = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(QFile::copy(kWelcome, dir.filePath("welcome.mrt")));
        app.InitCore({"mirview"});
        frame = std::make_unique<CMainFrame>();
        app.SetMainFrame(frame.get());
        app.m_onDocumentOpened = [this](CZelDoc* doc) { frame->AddDocumentWindow(doc); };
    }
    void TearDown() override
    {
        app.m_onDocumentOpened = nullptr;
        frame->CloseAllChildren();
        frame.reset();
        app.ExitInstance();
        SetAppEnv(previousEnv);
    }

    fw::TempProfile profile;
    QTemporaryDir dir;
    CZelApp app;
    std::unique_ptr<CMainFrame> frame;
    TCAppEnv* previousEnv = GetAppEnv();
};

// A clip of text or objects for the exit question.
class SizedClip : public fw::ClipSource {
public:
    SizedClip(bool frames, qint64 length, bool* freed) : m_frames(frames), m_length(length), m_freed(freed) {}
    ~SizedClip() override { *m_freed = true; }
    std::vector<unsigned> Formats() const override { return {fw::CF_UNICODETEXT}; }
    QByteArray Render(unsigned) override { return "x"; }
    bool HoldsFrames() const override { return m_frames; }
    qint64 TextLength() const override { return m_length; }

private:
    bool m_frames;
    qint64 m_length;
    bool* m_freed;
};

} // namespace

TEST_F(FrameTest, AnOpenedDocumentGetsOneChildWithItsViewAndTitle)
{
    CZelDoc* doc = app.OpenDocumentFile(dir.filePath("welcome.mrt"));
    ASSERT_NE(doc, nullptr);
    const QList<QMdiSubWindow*> children = frame->MdiArea()->subWindowList();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.front()->windowTitle(), QStringLiteral("welcome.mrt"));
    CZelView* view = frame->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetDocument(), doc);
    // The layout finds the document through the frame.
    EXPECT_EQ(GetActiveZelDoc(), doc);
}

TEST_F(FrameTest, IdleWorkWaitsWhileADocumentIsRead)
{
    ASSERT_NE(app.OpenDocumentFile(dir.filePath("welcome.mrt")), nullptr);
    ViewGlobals().deferredRepaint = QRect(1, 1, 10, 10);
    ViewGlobals().deferredArmed = true;
    g_bDocumentLoading = true;
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_TRUE(ViewGlobals().deferredArmed);
    g_bDocumentLoading = false;
    EXPECT_FALSE(app.OnIdle(0));
    EXPECT_FALSE(ViewGlobals().deferredArmed);
}

TEST_F(FrameTest, ALargeClipAtExitIsKeptDroppedOrKeepsTheProgramOpen)
{
    TCAppEnv env;
    env.SetOptionU32(1372, 1);
    SetAppEnv(&env);
    struct Case {
        const char* name;
        bool frames;
        qint64 length;
        int answer;
        bool asked;
        bool closes;
        bool freed;
    } cases[] = {
        {"objects, cancel", true, 0, fw::IDCANCEL, true, false, false},
        {"objects, no", true, 0, fw::IDNO, true, true, true},
        {"long text, yes", false, 100001, fw::IDYES, true, true, false},
        {"exactly 100000 characters", false, 100000, fw::IDNO, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool freed = false;
        fw::SetClipboardClip(std::make_unique<SizedClip>(c.frames, c.length, &freed));
        fw::ScriptedResponder script;
        script.Queue(c.answer);
        fw::ScopedPromptResponder scoped(&script);
        EXPECT_EQ(app.SaveAllModified(), c.closes);
        EXPECT_EQ(script.Shown().size(), c.asked ? 1u : 0u);
        EXPECT_EQ(freed, c.freed);
        fw::ClearClipboardClip();
    }
    // With the option off nothing is asked.
    env.SetOptionU32(1372, 0);
    bool freed = false;
    fw::SetClipboardClip(std::make_unique<SizedClip>(true, 0, &freed));
    fw::ScriptedResponder script;
    fw::ScopedPromptResponder scoped(&script);
    EXPECT_TRUE(app.SaveAllModified());
    EXPECT_TRUE(script.Shown().empty());
    fw::ClearClipboardClip();
}
