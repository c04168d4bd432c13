// The upkeep after an open: the web page, anchors of frames that are gone, letting go of a
// converted copy, and the notices the user may hide.
#include <QDate>

#include <optional>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/clipboard.h"
#include "framework/gdi/muldiv.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "layout/reflow_testdoc.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// Records the notices the document asks to show, and restores the service.
struct NoticeLog {
    std::vector<int> shown;
    // Member initializers run before the constructor body, so this holds the earlier service by
    // the time the body replaces it.
    std::function<void(int)> saved = CZelDoc::GetServices().showNotice;
    NoticeLog()
    {
        // The lambda keeps a pointer to this log, so the log has to stay at its address until the
        // destructor puts the earlier service back.
        CZelDoc::GetServices().showNotice = [this](int id) { shown.push_back(id); };
    }
    ~NoticeLog() { CZelDoc::GetServices().showNotice = saved; }
};

// Writes year, month and day without padding, in the order ShowHideableNotice reads them back
// after splitting at the slashes.
QString DaysAgo(int days)
{
    const QDate d = QDate::currentDate().addDays(-days);
    return QStringLiteral("%1/%2/%3").arg(d.year()).arg(d.month()).arg(d.day());
}

} // namespace

TEST(HideableNotices, ShownUnlessSwitchedOffOrHiddenThisWeek)
{
    struct Case {
        const char* name;
        int id;
        int show;          // the profile's show value; -1: none written
        const char* day;   // null: none written; "d<n>": n days ago
        bool switchOff;
        bool shown;
    } cases[] = {
        {"converted, fresh profile", 22181, -1, nullptr, false, true},
        {"pasted, fresh profile", 22175, -1, nullptr, false, true},
        {"switched off for good", 22181, 0, nullptr, false, false},
        {"hidden 6 days ago", 22181, 1, "d6", false, false},
        {"hidden 7 days ago", 22181, 1, "d7", false, true},
        {"pasted, hidden today", 22175, 1, "d0", false, false},
        {"a day that does not read", 22175, 1, "soon", false, true},
        {"notice switch at 0", 22181, -1, nullptr, true, false},
        {"another id", 22182, -1, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::TempProfile profile;
        // Id 22182 also gets the converted notice's value name, which does no harm:
        // ShowHideableNotice returns on an unknown id before it reads the profile.
        const QString value = c.id == 22175 ? QStringLiteral("ShowPasteMsg") : QStringLiteral("ShowOldZelOpenMsg");
        // With -1 nothing is written, so the default of 1 passed to GetProfileInt decides.
        if (c.show >= 0)
            fw::WriteProfileInt(QStringLiteral("InfoMsg"), value, c.show);
        // "d6" becomes the date six days back, and 6 < 7 holds the notice; "d7" gives 7 and lets
        // it through. "soon" is written as it stands, splits into one part instead of three and so
        // yields an invalid date, which hides nothing.
        if (c.day)
            fw::WriteProfileString(QStringLiteral("InfoMsg"), value + QStringLiteral("Day"),
                                   c.day[0] == 'd' ? DaysAgo(QString::fromLatin1(c.day + 1).toInt()) : QString::fromLatin1(c.day));
        NoticeLog log;
        CZelDoc doc;
        {
            // The inner block ends the switch-off before the checks below. In that case
            // ShowHideableNotice returns early and does not set the switch itself, so the 1
            // expected afterwards has to come from the end of this object.
            std::optional<TCNoticeSwitchOff> off;
            if (c.switchOff)
                off.emplace();
            doc.ShowHideableNotice(c.id);
        }
        EXPECT_EQ(log.shown, c.shown ? std::vector<int>{c.id} : std::vector<int>{});
        EXPECT_EQ(CZelDoc::NoticeSwitch(), 1);
    }
}

TEST(WebPage, ADocumentGetsExactlyOneWebPage)
{
    CZelDoc doc;
    doc.GetWebPages()->DeleteAllPages();
    ASSERT_EQ(doc.GetWebPages()->GetAt(0), nullptr);
    doc.EnsureWebPage();
    // The second call finds a page at index 0 and returns at once; without that check the size
    // below would be 2.
    doc.EnsureWebPage();
    ASSERT_EQ(doc.GetWebPages()->GetSize(), 1);
    TCPage* page = doc.GetWebPages()->GetAt(0);
    EXPECT_EQ(page->GetOwner(), doc.GetWebPages());
    EXPECT_EQ(page->m_paper.m_height, fw::MulDiv(297, 14400, 254) * 1000);
    EXPECT_EQ(page->m_layout.m_top, 113);
    EXPECT_EQ(page->m_layout.m_left, 113);
    EXPECT_EQ(page->m_layout.m_right, 113);
    EXPECT_EQ(page->m_layout.m_bottom, 113);
    EXPECT_NE(page->GetFirstFrame(), nullptr);
}

TEST(DanglingAnchors, AnchorsOfFramesThatAreGoneLeaveConvertedText)
{
    for (bool converted : {true, false}) {
        SCOPED_TRACE(converted);
        flowtest::FlowDoc t;
        TCFrame* body = t.Body(1);
        TCLine* line = flowtest::FlowDoc::AddLine(body, QStringLiteral("ab"));
        // A frame that exists, anchored after 'a', and one that is gone after it.
        auto* kept = new TCFrame;
        kept->m_id = t.doc.NewFrameId();
        kept->m_type = 3;
        t.doc.GetBodyAnchoredFrames()->AddFrame(kept, 0);
        TCCharNodeArray* nodes = line->GetNodes();
        nodes->InsertAt(1, TCCharNode{3, 0, 0, uint32_t(kept->m_id)});
        nodes->InsertAt(2, TCCharNode{3, 0, 0, 4711});
        // Kind 4 counts as an anchor only with flag 0x20 set. The nodes are now 'a', kept, 4711,
        // 4712, 'b', 10.
        nodes->InsertAt(3, TCCharNode{4, 0x20, 0, 4712});
        // One position per node, because removing an anchor also erases the position at the same
        // index.
        line->XPositions().assign(size_t(nodes->GetSize()), 0);
        // Lines without this bit are skipped in the search for anchors.
        line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | 0x01));
        if (converted)
            t.doc.m_flags2 |= CZelDoc::kConvertedOldLayout;
        // Any value but -1 would do: it tells a reset from an early return that touched nothing.
        t.doc.m_pendingLayoutPage = 3;
        // Mode 10 stops after the reflow, before floating frames are anchored again.
        t.doc.RemoveDanglingFrameAnchors(10);
        TCLine* first = t.doc.GetFirstBodyLine();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->GetNodes(), nullptr);
        std::vector<uint32_t> values;
        for (int i = 0; i < first->GetNodes()->GetSize(); ++i)
            values.push_back((*first->GetNodes())[i].value);
        if (converted) {
            // The search runs from the last node down, so index 3 goes first, then 2, and the kept
            // frame's anchor at 1 is found by its id and stays.
            EXPECT_EQ(values, (std::vector<uint32_t>{'a', uint32_t(kept->m_id), 'b', 10}));
            EXPECT_EQ(first->XPositions().size(), values.size());
            EXPECT_EQ(t.doc.m_pendingLayoutPage, -1);
        } else {
            EXPECT_EQ(values.size(), 6u);
            EXPECT_EQ(t.doc.m_pendingLayoutPage, 3);
        }
    }
}

namespace {

struct PendingClip : fw::ClipSource {
    int serial;
    // The counter lives in the test, since the clip itself is handed over to the clipboard.
    int* rendered;
    PendingClip(int s, int* r) : serial(s), rendered(r) {}
    std::vector<unsigned> Formats() const override { return {}; }
    QByteArray Render(unsigned) override { return {}; }
    int PendingDocumentSerial() const override { return serial; }
    void RenderPending() override
    {
        ++*rendered;
        // A serial of 0 matches no document, as DetachFromConvertedFile also requires its own
        // serial to be nonzero.
        serial = 0;
    }
};

} // namespace

TEST(ConvertedCopy, DetachingRendersAPendingClipOfTheDocumentAndLeavesNoPath)
{
    CZelDoc doc;
    doc.SetPathNameOnly(QStringLiteral("/tmp/converted-copy.zel"));
    int rendered = 0;
    // A clip of another document stays as it is.
    fw::SetClipboardClip(std::make_unique<PendingClip>(doc.GetSerial() + 1000, &rendered));
    doc.DetachFromConvertedFile(QStringLiteral("/home/u/old.mxp"));
    EXPECT_EQ(rendered, 0);
    fw::SetClipboardClip(std::make_unique<PendingClip>(doc.GetSerial(), &rendered));
    doc.DetachFromConvertedFile(QStringLiteral("/home/u/old.mxp"));
    EXPECT_EQ(rendered, 1);
    fw::ClearClipboardClip();
    EXPECT_TRUE(doc.GetPathName().isEmpty());
    // No other open document has this path, so the title is the whole path without a number added.
    EXPECT_EQ(doc.GetTitle(), QStringLiteral("/home/u/old.mxp"));
}

TEST(DanglingAnchors, FloatingFramesAreAnchoredAgainExceptOnCrowdedPages)
{
    // Headless there is no text under a frame to anchor it at: a frame taken out of its anchor
    // stays without one. A page of 100 floating frames is left as it is.
    for (int frames : {1, 100}) {
        SCOPED_TRACE(frames);
        flowtest::FlowDoc t;
        TCLine* line = flowtest::FlowDoc::AddLine(t.Body(1), QStringLiteral("x"));
        std::vector<TCFrame*> floating;
        for (int i = 0; i < frames; ++i) {
            auto* f = new TCFrame;
            f->m_id = t.doc.NewFrameId();
            f->m_type = 3;
            // Only floating frames that have a page are counted and anchored again.
            f->SetPage(t.Page(1), 0);
            t.doc.GetBodyAnchoredFrames()->AddFrame(f, 0);
            line->GetNodes()->InsertAt(0, TCCharNode{3, 0, 0, uint32_t(f->m_id)});
            floating.push_back(f);
        }
        line->XPositions().assign(size_t(line->GetNodes()->GetSize()), 0);
        line->SetFlagByte(0, uint8_t(line->GetFlagByte(0) | 0x01));
        for (int i = 0; i < frames; ++i) {
            floating[size_t(i)]->m_anchorLine = line;
            // Each anchor was inserted at index 0 and pushed the earlier ones back: with 100
            // frames, frame 0 stands at 99 and frame 99 at 0. The indexes are final only after the
            // last insertion, hence the second loop.
            floating[size_t(i)]->m_anchorIndex = uint16_t(frames - 1 - i);
        }
        t.doc.m_flags2 |= CZelDoc::kConvertedOldLayout;
        t.doc.RemoveDanglingFrameAnchors(7);
        EXPECT_EQ(t.doc.m_reanchorGuard, 0);
        TCLine* first = t.doc.GetFirstBodyLine();
        ASSERT_NE(first, nullptr);
        int anchors = 0;
        for (int i = 0; first->GetNodes() && i < first->GetNodes()->GetSize(); ++i)
            anchors += (*first->GetNodes())[i].kind == 3;
        // A count of 1 is below the limit of 100, so that anchor is taken out; a count of 100 is
        // not, so all 100 stay.
        EXPECT_EQ(anchors, frames == 100 ? 100 : 0);
    }
}
