// The link history and following links: the history's rules, its profile section across an exit
// and a start, relative paths, and clicks on link fields reaching the desktop's browser and mail
// program (recording stand-ins on PATH) only for web and mail addresses, after a confirmation.
#include <functional>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "app/appstate.h"
#include "app/hyperhistory.h"
#include "app/releasewatch.h"
#include "app/satellite_testing.h"
#include "app/services.h"
#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "fields/bookmark.h"
#include "framework/env_testing.h"
#include "framework/profile_testing.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/typeset.h"
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "editing/inputservices.h"
#include "editing/mousehit.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "present/zelscreen.h"
#include "view/zelview.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"

namespace {

// Entry positions matter throughout: the steps leave four entries at indexes 0 to 3, and each
// expectation depends on which entry is current after the calls before it. Inserting a call in the
// middle shifts the later numbers.
TEST(HyperlinkHistory, VisitsAppendsAndSteps)
{
    HyperlinkHistory h;
    h.Visit(QStringLiteral("/d/a.mrt"), QStringLiteral("A"), 1, QString());
    h.Visit(QStringLiteral("/d/a.mrt"), QStringLiteral("A"), 1, QString()); // same address and bookmark
    EXPECT_EQ(h.Count(), 1);
    h.Visit(QStringLiteral("/d/a.mrt"), QStringLiteral("A"), 1, QStringLiteral("b1")); // another bookmark
    EXPECT_EQ(h.Count(), 2);
    h.Visit(QStringLiteral("https://x.example/"), QStringLiteral("X"), 2, QString());
    // The blanks around the address must not stop it being taken as mail. The count stays 3 and
    // the web entry at index 2 stays current.
    h.Visit(QStringLiteral(" mailto:k@x.example "), QString(), 4, QString()); // mail is not kept
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.Current(), 2);
    // Back returns the index it moved to, so from 2 it yields 1, then 0. At the oldest entry it
    // yields -1 and leaves entry 0 current, which the next visit relies on.
    EXPECT_EQ(h.Back(), 1);
    EXPECT_EQ(h.Back(), 0);
    EXPECT_EQ(h.Back(), -1);
    EXPECT_EQ(h.Current(), 0);
    // Following the link to the next entry keeps the forward history (the visit is appended at
    // the end); another link drops it.
    h.Visit(QStringLiteral("/d/a.mrt"), QStringLiteral("A"), 1, QStringLiteral("b1"));
    // Entry 0 was current and entry 1 has the visited address, so entries 1 and 2 survive and the
    // visit lands at index 3. The bookmark differs from that of entry 0, so the visit does not
    // count as a repeat of the current entry.
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(h.Current(), 3);
    EXPECT_EQ(h.Back(), 2);
    // Entry 2 is current and entry 3 holds /d/a.mrt, not /d/c.mrt. Entry 3 is therefore dropped
    // and the new one takes its index, which keeps the count at 4.
    h.Visit(QStringLiteral("/d/c.mrt"), QStringLiteral("C"), 1, QString());
    EXPECT_EQ(h.Count(), 4);
    EXPECT_EQ(h.At(2).address, QStringLiteral("https://x.example/"));
    EXPECT_EQ(h.At(3).address, QStringLiteral("/d/c.mrt"));
    EXPECT_EQ(h.Forward(), -1);
    // With an empty address the title decides. Entries 0 and 1 are both titled "A", and the lower
    // index is returned.
    EXPECT_EQ(h.Find(QString(), QStringLiteral("A")), 0);
    // The same address appears twice because entries 0 and 1 differ only in their bookmark; the
    // list is not reduced to distinct addresses.
    EXPECT_EQ(h.FillList(1), (QStringList{QStringLiteral("/d/a.mrt"), QStringLiteral("/d/a.mrt"), QStringLiteral("/d/c.mrt")}));
}

TEST(HyperlinkHistory, ResolvesRelativePaths)
{
    struct Case {
        const char *base, *path, *out;
        bool ok;
    };
    // The base's last component is cut off and the path joined to what remains, so a base ending
    // in a slash counts as a folder. The base decides the separator: "sub\\b.mrt" gets forward
    // slashes under /home but keeps its backslashes under C:\\docs. A path that is already
    // absolute, in either style, passes unchanged. An empty base fails and leaves the path alone,
    // while a base without a folder, such as "untitled", succeeds with the path as it was.
    const Case cases[] = {
        {"/home/kim/docs/a.mrt", "sub/b.mrt", "/home/kim/docs/sub/b.mrt", true},
        {"/home/kim/docs/a.mrt", "sub\\b.mrt", "/home/kim/docs/sub/b.mrt", true},
        {"/home/kim/docs/", "b.mrt", "/home/kim/docs/b.mrt", true},
        {"C:\\docs\\a.mrt", "sub\\b.mrt", "C:\\docs\\sub\\b.mrt", true},
        {"C:\\docs\\a.mrt", "/abs/b.mrt", "/abs/b.mrt", true},
        {"/x/a.mrt", "D:\\b.mrt", "D:\\b.mrt", true},
        {"", "b.mrt", "b.mrt", false},
        {"untitled", "b.mrt", "b.mrt", true},
    };
    for (const Case& c : cases) {
        // The path is both input and result of the call, so each case needs its own copy to be
        // rewritten.
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(HyperlinkHistory::ResolveRelativePath(QString::fromUtf8(c.base), path), c.ok) << c.base << " " << c.path;
        EXPECT_EQ(path, QString::fromUtf8(c.out)) << c.base << " " << c.path;
    }
}

TEST(HyperlinkHistory, KeepsTheNewestThirtyAcrossAnExitAndAStart)
{
    // Declared before the environment override, so the override ends before the folder is deleted.
    QTemporaryDir config;
    fw::ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
    TCAppState& state = TCAppState::Instance();
    // The application state is one shared object that other tests may have started. Its condition
    // is noted here and it is released first, so that the following Start reads its profile from
    // the temporary folder.
    const bool wasStarted = state.IsInitialized();
    state.Release();
    state.Start();
    ASSERT_TRUE(AppHyperlinkHistory());
    // Visits 0 to 34 are five more than the thirty kept. The oldest five go, so after the restart
    // index 0 holds /d/5.mrt and index 29 holds the title T34.
    for (int i = 0; i < 35; ++i)
        AppHyperlinkHistory()->Visit(QStringLiteral("/d/%1.mrt").arg(i), QStringLiteral("T%1").arg(i), 1, QString());
    // Release writes the history to the profile and clears the global pointer. The pointer must be
    // fetched again after the next Start, as the one used above is no longer valid.
    state.Release();
    EXPECT_EQ(AppHyperlinkHistory(), nullptr);
    state.Start();
    ASSERT_TRUE(AppHyperlinkHistory());
    ASSERT_EQ(AppHyperlinkHistory()->Count(), 30);
    EXPECT_EQ(AppHyperlinkHistory()->At(0).address, QStringLiteral("/d/5.mrt"));
    EXPECT_EQ(AppHyperlinkHistory()->At(29).title, QStringLiteral("T34"));
    EXPECT_EQ(AppHyperlinkHistory()->At(29).kind, 1);
    state.Release();
    if (wasStarted)
        state.Start();
    else
        state.Release();
}

TEST(HyperlinkMail, PartsArePercentEncoded)
{
    EXPECT_EQ(BuildMailtoUrl(QStringLiteral("kim@x.example")), QStringLiteral("mailto:kim@x.example"));
    // The scheme is recognised in any letter case and written in lower case, without being
    // doubled.
    EXPECT_EQ(BuildMailtoUrl(QStringLiteral("MAILTO:kim@x.example")), QStringLiteral("mailto:kim@x.example"));
    // The "?", "&" and "=" that divide the parts stay as they are, while blanks and shell
    // characters such as ";", "$" and the parentheses are encoded. An existing escape is not
    // encoded again: "1%262" is the escape %26 followed by a 2, and it must not become "1%25262".
    EXPECT_EQ(BuildMailtoUrl(QStringLiteral("mailto:a b@x.example?subject=Hi there;$(id)&body=1%262")),
              QStringLiteral("mailto:a%20b@x.example?subject=Hi%20there%3B%24%28id%29&body=1%262"));
    // Characters outside ASCII are encoded byte by byte from their UTF-8 form; U+AE40 gives the
    // three bytes EA, B9 and 80.
    EXPECT_EQ(BuildMailtoUrl(QStringLiteral("\uAE40@x.example")), QStringLiteral("mailto:%EA%B9%80@x.example"));
}

// A document with link fields, a PATH whose xdg-open and xdg-email record their arguments, and a
// prompt responder that confirms.
class LinkFollowTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        ASSERT_TRUE(m_bin.isValid());
        m_log = m_bin.filePath(QStringLiteral("started.log"));
        for (const char* name : {"xdg-open", "xdg-email"}) {
            QFile f(m_bin.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The script appends one line per start, its own name followed by its arguments joined
            // with blanks. QString::arg replaces only the numbered mark with the log's path, so
            // the two %s reach the shell's printf untouched.
            f.write(QStringLiteral("#!/bin/sh\nprintf '%s %s\\n' \"$(basename \"$0\")\" \"$*\" >> '%1'\n").arg(m_log).toUtf8());
            f.close();
            // The execute permission is needed for the scripts to be started as programs from the
            // PATH.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_path = std::make_unique<fw::ScopedEnv>("PATH", (m_bin.path() + QStringLiteral(":/usr/bin:/bin")).toUtf8());
        // The link services and the slide show's opener are program-wide, so both are copied
        // before InstallHyperlinkServices replaces them; TearDown puts the copies back.
        m_saved = HyperlinkServices();
        m_showOpener = CZelScreen::LinkOpener();
        InstallHyperlinkServices();
        m_keys = MouseHit().keyState;
    }
    void TearDown() override
    {
        // The program-wide settings are restored and the changed PATH ended before the base
        // fixture takes the document down.
        MouseHit().keyState = m_keys;
        HyperlinkServices() = m_saved;
        CZelScreen::LinkOpener() = m_showOpener;
        m_path.reset();
        FormatDocTest::TearDown();
    }
    // Puts a link into paragraph 0 and clicks it (the caret lands just after its start mark).
    int Click(uint32_t kind, const QString& address, int mouseMode, bool control)
    {
        std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(doc.get(), kind, QStringLiteral("L"), address, QString(), QString());
        const uint16_t id = doc->GetFieldArray()->InsertField(link, TCPosition(Paragraph(0), 0), true, -1, 0);
        EXPECT_NE(id, 0);
        // Mode 1 is text mode, where only the Control key makes a click follow a link. The key
        // state is set on the shared mouse input because the activation takes no key argument.
        Op()->m_mouseMode = int16_t(mouseMode);
        MouseHit().keyState = control ? winmsg::MK_CONTROL : 0;
        // The field's start mark takes index 0 of the paragraph, so index 1 is the first place
        // inside the link.
        PlaceCaret(0, 1);
        // Activation must begin with no field recorded as active, whatever the insertion or the
        // caret placement left there.
        Caret()->m_activeFieldId = 0;
        // Outside text mode the click activates the field itself (forced).
        return Op()->UpdateFieldActivation(mouseMode == 1 ? 0 : 1);
    }
    // What the stand-ins recorded, once they had time to start.
    QStringList Started(int expected)
    {
        // The desktop programs run as separate processes, so their log lines can appear some time
        // after the click has returned. The log is therefore read again at short intervals.
        QElapsedTimer t;
        t.start();
        QStringList lines;
        do {
            QFile f(m_log);
            lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                                : QStringList();
            // With expected above 0 the wait ends as soon as that many lines are there. With 0 the
            // size test holds at once, so the half second is what gives an unwanted start time to
            // show up.
            if (lines.size() >= expected && (expected > 0 || t.elapsed() > 500))
                break;
            QThread::msleep(20);
        } while (t.elapsed() < 5000);
        // After five seconds the lines found so far are returned, so a failing comparison shows
        // what was recorded instead of hanging.
        return lines;
    }

    // Holds the two scripts and their log, and is removed with the fixture.
    QTemporaryDir m_bin;
    QString m_log;
    // Held by pointer so that SetUp can begin the override after the scripts exist and TearDown
    // can end it at a chosen moment.
    std::unique_ptr<fw::ScopedEnv> m_path;
    TCHyperlinkServices m_saved;
    std::function<void(QWidget*, const QString&, int)> m_showOpener;
    uint32_t m_keys = 0;
};

// A slide show's web links (mode 2) go the way of a followed link: to the browser after the
// confirmation, and only for web addresses.
TEST_F(LinkFollowTest, AShowsWebLinkOpensAfterTheConfirmationAndOtherSchemesStartNothing)
{
    // Calling an empty std::function throws, so the test stops here when no opener was installed.
    ASSERT_TRUE(CZelScreen::LinkOpener()) << "installed with the link services";
    struct Case {
        const char* address;
        QStringList started;
    } cases[] = {
        {"https://x.example/show?a=1&amp;b=2", {QStringLiteral("xdg-open https://x.example/show?a=1&b=2")}},
        {"javascript:alert(1)", {}},
        {"file:///etc/passwd", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The log grows across cases; without removing it, the line of the first case would be
        // counted against the later ones.
        QFile::remove(m_log);
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scope(&responder);
        CZelScreen::LinkOpener()(nullptr, QString::fromUtf8(c.address), 2);
        EXPECT_EQ(Started(int(c.started.size())), c.started);
        // The prompt must show the address with "&amp;" already read as "&", so that the user
        // confirms the same text the browser receives.
        if (!c.started.isEmpty()) {
            ASSERT_EQ(responder.Shown().size(), 1u) << "the confirmation";
            EXPECT_TRUE(responder.Shown()[0].text.contains(QStringLiteral("https://x.example/show?a=1&b=2")));
        }
    }
}

// Open address (4196) offers the web addresses of the history and opens the one picked.
TEST_F(LinkFollowTest, OpenAddressOffersTheRecentWebAddressesAndOpensThePickedOne)
{
    // A local history stands in for the program's own, so the pointer must be set back before this
    // object goes out of scope.
    HyperlinkHistory history;
    history.Append(QStringLiteral("/tmp/a.mrt"), QStringLiteral("A"), 1, QString());
    history.Append(QStringLiteral("https://a.example/"), QString(), 2, QString());
    HyperlinkHistory* before = AppHyperlinkHistory();
    SetAppHyperlinkHistory(&history);
    fw::ui::ScopedDialogScript script;
    QStringList offered;
    // The callback runs in place of the dialog: it receives the record with its history already
    // filled, sets the address as a user's pick would, and returns the button. The document entry
    // at index 0 of the history must not be offered, so value(0) is the web address.
    script.Answer<TCLinkHistoryDlg>(TCLinkHistoryDlg::kTemplateId, [&](TCLinkHistoryDlg& r) {
        offered = r.history;
        r.address = r.history.value(0);
        return int(fw::IDOK);
    });
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    RunLinkCommand(doc.get(), 4196);
    SetAppHyperlinkHistory(before);
    EXPECT_EQ(script.Shown(), std::vector<int>{TCLinkHistoryDlg::kTemplateId});
    EXPECT_EQ(offered, QStringList{QStringLiteral("https://a.example/")});
    EXPECT_EQ(Started(1), QStringList{QStringLiteral("xdg-open https://a.example/")});
}

// The view's web-address command (4003) offers the web history in dialog 384, takes a bare
// address for a web page, remembers it and opens it; Cancel or an empty address does nothing.
TEST_F(LinkFollowTest, TheWebAddressCommandOpensTheTypedAddressAndRemembersIt)
{
    const struct {
        const char* typed;
        int answer;
        const char* visited; // null: nothing started or remembered
        const char* started;
    } cases[] = {
        {"www.example.org/a", fw::IDOK, "http://www.example.org/a", "xdg-open http://www.example.org/a"},
        {"HTTP://x.example/", fw::IDOK, "HTTP://x.example/", "xdg-open http://x.example/"},
        {"https://s.example/", fw::IDOK, "https://s.example/", "xdg-open https://s.example/"},
        {"mailto:kim@example.org", fw::IDOK, "mailto:kim@example.org", "xdg-email mailto:kim@example.org"},
        {"  ", fw::IDOK, nullptr, nullptr},
        {"c.example", fw::IDCANCEL, nullptr, nullptr},
    };
    CZelView view(doc.get());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QFile::remove(m_log);
        // Each case starts from a fresh history of one document and one web entry, so the counts
        // below are 3 after a visit and 2 without one.
        HyperlinkHistory history;
        history.Append(QStringLiteral("/tmp/a.mrt"), QStringLiteral("A"), 1, QString());
        history.Append(QStringLiteral("https://old.example/"), QString(), 2, QString());
        HyperlinkHistory* before = AppHyperlinkHistory();
        SetAppHyperlinkHistory(&history);
        fw::ui::ScopedDialogScript script;
        QStringList offered;
        script.Answer<TCAddressDlg>(TCAddressDlg::kTemplateId, [&](TCAddressDlg& r) {
            offered = r.history;
            r.address = QString::fromUtf8(c.typed);
            return c.answer;
        });
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scope(&responder);
        // The command counts as handled even when the dialog is cancelled or the address is blank.
        EXPECT_TRUE(view.OnCommand(4003));
        // Restored before the checks, since a failing ASSERT below leaves the test at once and the
        // global pointer would be left on a destroyed local history.
        SetAppHyperlinkHistory(before);
        EXPECT_EQ(script.Shown(), std::vector<int>{TCAddressDlg::kTemplateId});
        EXPECT_EQ(offered, QStringList{QStringLiteral("https://old.example/")});
        if (c.visited) {
            EXPECT_EQ(Started(1), QStringList{QString::fromUtf8(c.started)});
            ASSERT_EQ(history.Count(), 3);
            EXPECT_EQ(history.At(2).address, QString::fromUtf8(c.visited));
            // The command records its address as web whatever the scheme, so the mailto: case is
            // remembered too, unlike a visit of kind 4.
            EXPECT_EQ(history.At(2).kind, 2);
        } else {
            // Nothing should start here, so there is no line to wait for; the pause lets a wrongly
            // started script create the log before its absence is checked.
            QThread::msleep(200);
            EXPECT_FALSE(QFile::exists(m_log));
            EXPECT_EQ(history.Count(), 2);
        }
    }
}

TEST_F(LinkFollowTest, ControlClickedWebLinkOpensOnceAfterTheConfirmation)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    // The result 1 means the link was followed; the cases that follow nothing expect 0.
    EXPECT_EQ(Click(TCField_Hyper::kWeb, QStringLiteral("https://x.example/q?a=1&amp;b=2"), 1, true), 1);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_TRUE(responder.Shown()[0].text.contains(QStringLiteral("https://x.example/q?a=1&b=2")));
    EXPECT_EQ(Started(1), QStringList{QStringLiteral("xdg-open https://x.example/q?a=1&b=2")});
}

TEST_F(LinkFollowTest, WithoutABrowserToStartTheUserIsTold)
{
    ScopedEnglishStrings strings;
    // No xdg-open anywhere on the PATH.
    ASSERT_TRUE(QFile::remove(m_bin.filePath(QStringLiteral("xdg-open"))));
    // Narrower than the fixture's PATH: without the system folders an installed xdg-open cannot be
    // found either. It is a local, so it ends before TearDown ends the fixture's own override.
    const fw::ScopedEnv path("PATH", m_bin.path().toUtf8());
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    Click(TCField_Hyper::kWeb, QStringLiteral("https://x.example/"), 1, true);
    QStringList texts;
    for (const fw::PromptRequest& r : responder.Shown())
        texts << r.text;
    // One confirmation and two messages are expected, in that order. The check is an ASSERT
    // because the lines below index all three.
    ASSERT_EQ(texts.size(), 3) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("https://x.example/"))) << "the confirmation";
    EXPECT_EQ(texts[1], fw::LoadResourceString(9717));
    EXPECT_EQ(texts[2], fw::LoadResourceString(9708));
    // A string missing from the resources could load as empty and still compare equal above, so
    // both texts are also checked for content.
    EXPECT_FALSE(texts[1].isEmpty());
    EXPECT_FALSE(texts[2].isEmpty());
}

TEST_F(LinkFollowTest, TextModeWithoutControlFollowsNothing)
{
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    // The same click as with Control, but in text mode it only places the caret: no prompt appears
    // and nothing starts.
    EXPECT_EQ(Click(TCField_Hyper::kWeb, QStringLiteral("https://x.example/"), 1, false), 0);
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_TRUE(Started(0).isEmpty());
}

TEST_F(LinkFollowTest, OtherSchemesStartNothingAndBeep)
{
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "smb://host/share", "ftp://x.example/"}) {
        SCOPED_TRACE(address);
        fw::ScriptedResponder responder;
        fw::ScopedPromptResponder scope(&responder);
        // Mode 0 is not text mode, so the click is forced onto the link without Control. The
        // result is still 0, because the scheme is refused before any question is asked.
        EXPECT_EQ(Click(TCField_Hyper::kWeb, QString::fromLatin1(address), 0, false), 0);
        EXPECT_GE(responder.Beeps(), 1);
        // Only the failure message, never a confirmation to open.
        for (const fw::PromptRequest& r : responder.Shown())
            EXPECT_FALSE(r.text.contains(QString::fromLatin1(address)));
    }
    // One wait after the loop covers all four addresses, as the log is not cleared between them.
    EXPECT_TRUE(Started(0).isEmpty());
}

TEST_F(LinkFollowTest, MailLinkReachesTheMailProgramAndDeclinedStartsNothing)
{
    {
        fw::ScriptedResponder responder;
        // The queued answer is used for the next prompt; a responder with nothing queued confirms,
        // as the second click relies on.
        responder.Queue(fw::IDNO);
        fw::ScopedPromptResponder scope(&responder);
        Click(TCField_Hyper::kMail, QStringLiteral("mailto:kim@x.example?subject=a b"), 0, false);
        EXPECT_EQ(responder.Shown().size(), 1u);
    }
    // Checked before the second click, because both clicks write to the same log and a later line
    // could not be told apart.
    EXPECT_TRUE(Started(0).isEmpty());
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    Click(TCField_Hyper::kMail, QStringLiteral("mailto:kim@x.example?subject=a b"), 0, false);
    EXPECT_EQ(Started(1), QStringList{QStringLiteral("xdg-email mailto:kim@x.example?subject=a%20b")});
}

// A document of the sample's text with a bookmark "here" around its first three characters.
bool WriteWithBookmark(const QString& path)
{
    CZelDoc d;
    if (!d.OnNewDocument())
        return false;
    TCLine* line = d.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
    // The new document's own nodes are removed first so that the text begins at index 0; the line
    // feed appended to it ends the paragraph.
    line->GetNodes()->RemoveAll();
    line->GetNodes()->InsertText(QStringLiteral("target text") + QChar(10), 0, 0);
    TCBookmark* b = d.GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("here"));
    // The end mark goes in first, at index 3 after "tar". Inserting the start mark at 0 then moves
    // it to 4, leaving the three letters at 1 to 3. In the other order the end mark would need a
    // different index.
    line->GetNodes()->InsertAt(3, TCCharNode{1, 2, 0, b->m_id});
    line->GetNodes()->InsertAt(0, TCCharNode{1, 1, 0, b->m_id});
    line->SetLineFlag(2, 1);
    return d.SaveToCompoundFile(path);
}

TEST(HyperlinkOpen, RelativeAndForeignDocumentLinksOpenThroughTheProgramAtTheirBookmark)
{
    fw::TempProfile profile;
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    ASSERT_TRUE(WriteWithBookmark(dir.filePath(QStringLiteral("sub/b.mrt"))));
    ASSERT_TRUE(WriteWithBookmark(dir.filePath(QStringLiteral("c.mrt"))));
    ASSERT_TRUE(WriteWithBookmark(dir.filePath(QStringLiteral("a.mrt"))));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    // The document services, the watchers and the program's core are set up before the first
    // document is opened, since OpenLinkTarget opens files through the program.
    InstallDocumentServices();
    ReleaseWatchers::Instance().Restart();
    TheApp().InitCore({"mirview"});
    CZelDoc* from = TheApp().OpenDocumentOfType(dir.filePath(QStringLiteral("a.mrt")), 0, false, 0, 1);
    ASSERT_NE(from, nullptr);

    CZelDoc* b = OpenLinkTarget(from, QStringLiteral("sub/b.mrt"), QString(), 1, QStringLiteral("here"));
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, from);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(b->GetPathName()).canonicalFilePath(),
              QFileInfo(dir.filePath(QStringLiteral("sub/b.mrt"))).canonicalFilePath());
    ASSERT_TRUE(b->m_caret);
    EXPECT_EQ(b->m_caret->m_mode, TCCaret::kBlock); // "tar" selected
    // The start mark is at 0 and "tar" at 1 to 3, so the caret at the end of the block stands at
    // 4, on the end mark.
    EXPECT_EQ(b->m_caret->m_index, 4);
    // A path from another machine is looked for under its own name beside the document.
    CZelDoc* c = OpenLinkTarget(from, QStringLiteral("D:\\shared\\c.mrt"), QString(), 1, QString());
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->GetPathName().endsWith(QStringLiteral("/c.mrt")));
    // An open document is found again rather than opened twice.
    EXPECT_EQ(OpenLinkTarget(from, b->GetPathName(), QString(), 1, QString()), b);
    // A missing file opens nothing.
    EXPECT_EQ(OpenLinkTarget(from, QStringLiteral("nowhere.mrt"), QString(), 1, QString()), nullptr);
    // The documents opened above belong to the program, so their pointers are not used after this
    // call.
    TheApp().ExitInstance();
}

// Favourites through the view commands: the first addition makes the favourites document in the
// per-user folder, each adds a link to the document at its end, saved; opening them finds the open
// document. A favourites file that exists but does not open is reported and never overwritten.
TEST(HyperlinkFavorites, AddingMakesTheDocumentOnceAndAppendsSavedLinks)
{
    fw::TempProfile profile;
    QTemporaryDir dir, config;
    fw::ScopedEnv env("XDG_CONFIG_HOME", config.path().toUtf8());
    ASSERT_TRUE(WriteWithBookmark(dir.filePath(QStringLiteral("a.mrt"))));
    ASSERT_TRUE(WriteWithBookmark(dir.filePath(QStringLiteral("c.mrt"))));
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    // The application state deletes the history at its exit.
    HyperlinkHistory* previous = AppHyperlinkHistory();
    SetAppHyperlinkHistory(new HyperlinkHistory);
    InstallDocumentServices();
    ReleaseWatchers::Instance().Restart();
    TheApp().InitCore({"mirview"});
    const QString favorites = FavoritesPath();
    // An ASSERT, because the steps below overwrite and remove the file at this path; they must not
    // go on if it lies outside the temporary folder.
    ASSERT_TRUE(favorites.startsWith(config.path()));

    // A file that is there but is no document: the addition stops, the file stays as it was.
    {
        // The inner block closes the file, so its text is on disk before the command reads it.
        QFile f(favorites);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a document");
    }
    CZelDoc* a = TheApp().OpenDocumentOfType(dir.filePath(QStringLiteral("a.mrt")), 0, false, 0, 1);
    ASSERT_NE(a, nullptr);
    // Opening the document may already have shown prompts, so only an increase over this count
    // shows that the command reported the failure.
    const size_t shown = responder.Shown().size();
    RunLinkCommand(a, 4194);
    EXPECT_GT(responder.Shown().size(), shown);
    QFile kept(favorites);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("not a document"));
    kept.close();
    // With the unreadable file gone, the next addition takes the path that creates the favourites
    // document.
    ASSERT_TRUE(QFile::remove(favorites));

    CZelDoc* c = TheApp().OpenDocumentOfType(dir.filePath(QStringLiteral("c.mrt")), 0, false, 0, 1);
    ASSERT_NE(c, nullptr);
    // The first call creates and saves the document; the second must find it open and add its link
    // after the first.
    RunLinkCommand(a, 4194);
    RunLinkCommand(c, 4194);

    ASSERT_TRUE(QFileInfo(favorites).isFile());
    CZelDoc* open = OpenFavorites();
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->GetPathName(), favorites);
    EXPECT_EQ(OpenFavorites(), open); // found open, not opened twice
    // What was saved: the two links in the order they were added, to each document's path.
    CZelDoc saved;
    // The file is read into a separate document, so the links checked are those written to disk
    // and not merely those of the open document.
    ASSERT_TRUE(saved.LoadFromCompoundFile(favorites));
    QStringList addresses;
    for (int i = 0; i < saved.GetFieldArray()->GetSize(); ++i)
        if (auto* link = dynamic_cast<TCField_Hyper*>(saved.GetFieldArray()->GetAt(i))) {
            EXPECT_EQ(link->m_linkKind, TCField_Hyper::kDocument);
            addresses << link->m_address;
        }
    EXPECT_EQ(addresses, (QStringList{a->GetPathName(), c->GetPathName()}));
    // Leaving the program comes before the earlier history is put back. In the reverse order the
    // exit would delete that history instead of the one made for this test.
    TheApp().ExitInstance();
    SetAppHyperlinkHistory(previous);
}

} // namespace

