/*
 * Checks what the notices write to the profile and which link they carry, with scripted answers in
 * place of windows. DoModal() prepares the notice, then the answer registered for its template id
 * receives it and plays the user: it may set the box, and it calls OnOK() or returns Cancel.
 * Profile and script are set up before the notice runs, and the profile is read back afterwards.
 */
#include "dialogs/infonotices.h"

#include <QDate>

#include <gtest/gtest.h>

#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"

namespace {

struct NoticeCase {
    const char* name;
    int templateId;
    const char* section;
    const char* show;
    const char* day;  // null: the notice keeps no day
};

// The names are spelled out here rather than taken from the notices, so renaming a value in a
// constructor, which would lose the choices users have stored, fails the test.
const NoticeCase kNotices[] = {
    {"pasted content", 836, "InfoMsg", "ShowPasteMsg", "ShowPasteMsgDay"},
    {"older format", 839, "InfoMsg", "ShowOldZelOpenMsg", "ShowOldZelOpenMsgDay"},
    {"linked frames", 926, "InfoMsgLinkConnect", "ShowMsg", nullptr},
};

// The answers below do not ask for Message(), so 4000 and 4001 only fill the argument.
int ShowNotice(int templateId)
{
    switch (templateId) {
    case 836: return PasteNoticeDialog(4000).DoModal();
    case 839: return OldVersionNoticeDialog(4001).DoModal();
    default: return LinkConnectNoticeDialog().DoModal();
    }
}

} // namespace

TEST(InfoNotices, TickingTheBoxSwitchesTheNoticeOffAndLeavingItKeepsTodaysDate)
{
    for (const NoticeCase& c : kNotices) {
        SCOPED_TRACE(c.name);
        for (bool off : {true, false}) {
            // A new profile for each round keeps a value written by the previous one from
            // satisfying the checks.
            fw::TempProfile profile;
            if (c.day)
                fw::WriteProfileString(c.section, c.day, "kept");
            fw::ui::ScopedDialogScript script;
            script.Answer<TCInfoNotice>(c.templateId, [off](TCInfoNotice& d) {
                // Every notice starts with the box cleared.
                EXPECT_FALSE(d.m_bOff);
                d.m_bOff = off;
                // The answer stands in for the OK button, so it has to call OnOK() itself;
                // returning IDOK alone would write nothing.
                return d.OnOK();
            });
            EXPECT_EQ(ShowNotice(c.templateId), fw::IDOK);
            ASSERT_EQ(script.Shown(), std::vector<int>{c.templateId});
            // The default of -1 tells a missing value from a stored 0.
            EXPECT_EQ(fw::GetProfileInt(c.section, c.show, -1), off ? 0 : 1);
            if (c.day) {
                const QDate today = QDate::currentDate();
                // Year/month/day without leading zeros, only when the notice stays on.
                const QString expected = off ? QString("kept") : QString("%1/%2/%3").arg(today.year()).arg(today.month()).arg(today.day());
                EXPECT_EQ(fw::GetProfileString(c.section, c.day), expected);
            }
        }
    }
}

TEST(InfoNotices, CancelWritesNothing)
{
    fw::TempProfile profile;
    fw::ui::ScopedDialogScript script;
    script.Answer<TCInfoNotice>(836, [](TCInfoNotice& d) {
        // The box is ticked before cancelling, so the test would notice if the choice were stored
        // anywhere but in OnOK().
        d.m_bOff = true;
        return int(fw::IDCANCEL);
    });
    EXPECT_EQ(PasteNoticeDialog(4000).DoModal(), fw::IDCANCEL);
    EXPECT_EQ(fw::GetProfileInt("InfoMsg", "ShowPasteMsg", -1), -1);
}

TEST(InfoNotices, TheLinkLeadsToTheLanguagesNoticePageOnTheInstalledSite)
{
    fw::TempProfile profile;
    // The trailing slash is deliberate: the expected addresses contain a single one at that place,
    // which proves the trimming. Language 1031 has no folder and gets the root with its slash.
    fw::WriteProfileString("Maker Pages", "Site", "https://site.test/base/");
    const struct {
        unsigned short language;
        const char* url;
    } cases[] = {
        {1042, "https://site.test/base/kr/html/notice_line_align.html"},
        {1041, "https://site.test/base/jp/html/notice_line_align.html"},
        {2052, "https://site.test/base/ch/html/notice_line_align.html"},
        {1033, "https://site.test/base/en/html/notice_line_align.html"},
        {1031, "https://site.test/base/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoticePageUrl(c.language), c.url) << c.language;
    // The pasted-content and older-format notices carry the link; the linked-frames one none.
    fw::ui::ScopedDialogScript script;
    // The starting text makes an answer that never ran fail both checks; an empty start would let
    // the linked-frames check pass.
    QString pasteLink = "unset", linkedLink = "unset";
    script.Answer<TCInfoNotice>(836, [&](TCInfoNotice& d) {
        pasteLink = d.m_linkUrl;
        return int(fw::IDCANCEL);
    });
    script.Answer<TCInfoNotice>(926, [&](TCInfoNotice& d) {
        linkedLink = d.m_linkUrl;
        return int(fw::IDCANCEL);
    });
    PasteNoticeDialog(4000).DoModal();
    LinkConnectNoticeDialog().DoModal();
    // The language comes from the running program and is not set here, so either a language's page
    // or the site's root is accepted.
    EXPECT_TRUE(pasteLink.endsWith("/html/notice_line_align.html") || pasteLink == "https://site.test/base/") << pasteLink.toStdString();
    EXPECT_TRUE(linkedLink.isEmpty());
}
