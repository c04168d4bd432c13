/*
 * Unit tests for the document object: which page array and anchored frame list it works on, how
 * frames are looked up by id, what a reset keeps, and how note settings, fonts, styles, redraw and
 * the base location behave. Every test builds its own documents, so no contents carry over from
 * one to the next. Many write m_flags directly, because the mode bits there steer the getters.
 * Anchored frames are put in by AddFrame with fixed ids, and the tests then compare pointers to
 * see which list answered.
 */
#include "docfile/zeldoc.h"

#include "docfile/zeldoc_testing.h"
#include <gtest/gtest.h>

#include "fields/bookmark.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "model/fonttable.h"
#include "model/typeset.h"

namespace {

// A frame with an id, put into a list.
TCFrame* AddFrame(TCFrameList& list, int32_t id, uint32_t flags = 0)
{
    // The id comes from the caller and not from the document's counter, so two lists can hold the
    // same id, as the lookup test needs with 9.
    auto* f = new TCFrame;
    f->m_id = id;
    f->m_type = TCFrame::kRectangle;
    f->m_flags = flags;
    list.AddFrame(f, 0);
    return f;
}

} // namespace

// The two mode bits act separately: web layout decides the page array even when master mode is
// also set, while master mode alone decides the anchored list.
TEST(ZelDoc, FlagsChooseThePagesAndAnchoredListBeingEdited)
{
    CZelDoc doc;
    // The web array already has one page, so inserting at 1 and 2 gives three. That sets its count
    // apart from the single page in the body and master arrays.
    doc.GetWebPages()->InsertPage(1, std::make_unique<TCPage>(doc.GetWebPages()));
    doc.GetWebPages()->InsertPage(2, std::make_unique<TCPage>(doc.GetWebPages()));
    struct Case {
        uint32_t flags;
        TCPageArray* pages;
        TCFrameList* anchored;
        int pageCount;
    };
    for (const Case& c : {Case{0, doc.GetBodyPages(), doc.GetBodyAnchoredFrames(), 1},
                          Case{CZelDoc::kMasterPageMode, doc.GetMasterPages(), doc.GetMasterAnchoredFrames(), 1},
                          Case{CZelDoc::kWebLayout, doc.GetWebPages(), doc.GetBodyAnchoredFrames(), 3},
                          Case{CZelDoc::kWebLayout | CZelDoc::kMasterPageMode, doc.GetWebPages(),
                               doc.GetMasterAnchoredFrames(), 3}}) {
        SCOPED_TRACE(c.flags);
        doc.m_flags = c.flags | CZelDoc::kReadOnly; // other bits do not matter
        EXPECT_EQ(doc.GetPageArray(), c.pages);
        EXPECT_EQ(doc.GetAnchoredFrameList(), c.anchored);
        EXPECT_EQ(doc.GetPageCount(), c.pageCount);
        // The body count stays 1 in web layout, where GetPageCount gives 3, so the two calls are
        // not interchangeable.
        EXPECT_EQ(doc.GetBodyPageCount(), 1);
    }
    EXPECT_TRUE(doc.IsMasterPage(doc.GetMasterPages()->GetAt(0)));
    EXPECT_FALSE(doc.IsMasterPage(doc.GetBodyPages()->GetAt(0)));
    EXPECT_FALSE(doc.IsMasterPage(nullptr));
}

TEST(ZelDoc, DocumentsAreNumberedAndModifiedOnlyThroughTheMark)
{
    CZelDoc a;
    CZelDoc b;
    // Serials are consecutive only because nothing else creates a document between a and b.
    EXPECT_EQ(b.GetSerial(), a.GetSerial() + 1);
    EXPECT_NE(a.GetGuid(), b.GetGuid());
    // SetModifiedFlag has no effect on IsModified in either direction; only SetModifiedMark
    // changes the state here.
    a.SetModifiedFlag(true);
    EXPECT_FALSE(a.IsModified());
    a.SetModifiedMark(true);
    a.SetModifiedFlag(false);
    EXPECT_TRUE(a.IsModified());
}

TEST(ZelDoc, NewFramesTakeIdsThatAreNeverReused)
{
    PlainZelDoc doc;
    std::unique_ptr<TCFrame> first(doc.NewFrame(TCFrame::kTextBox));
    std::unique_ptr<TCFrame> second(doc.NewFrame(TCFrame::kRectangle));
    EXPECT_EQ(first->m_id, 1);
    EXPECT_EQ(first->m_type, TCFrame::kTextBox);
    EXPECT_EQ(second->m_id, 2);
    // The field holds the last id handed out, not the next free one: it is raised before use, so
    // 41 yields 42 and a new document starts at 1.
    doc.m_nextFrameId = 41; // as read from a document record
    std::unique_ptr<TCFrame> third(doc.NewFrame(TCFrame::kRectangle));
    EXPECT_EQ(third->m_id, 42);
}

TEST(ZelDoc, AnchoredFramesAreFoundFromTheLinesPageThenTheOtherList)
{
    CZelDoc doc;
    TCFrame* body = AddFrame(*doc.GetBodyAnchoredFrames(), 5, TCFrame::kFlagPicture);
    TCFrame* master = AddFrame(*doc.GetMasterAnchoredFrames(), 6, TCFrame::kFlagPicture);
    // Id 9 exists in both lists, so the frame returned shows which list was searched first.
    TCFrame* bodyTwin = AddFrame(*doc.GetBodyAnchoredFrames(), 9);
    TCFrame* masterTwin = AddFrame(*doc.GetMasterAnchoredFrames(), 9);

    EXPECT_EQ(doc.FindFrameById(5, nullptr), body);
    EXPECT_EQ(doc.FindFrameById(6, nullptr), master);
    EXPECT_EQ(doc.FindFrameById(9, nullptr), bodyTwin);
    doc.m_flags = CZelDoc::kMasterPageMode;
    EXPECT_EQ(doc.FindFrameById(9, nullptr), masterTwin);
    // Master mode has to be off again here, so that the master twin found below can only come from
    // the line's page and not from the flags.
    doc.m_flags = 0;

    // A line on a master page looks in the master list first.
    TCPage* masterPage = doc.GetMasterPages()->GetAt(0);
    TCFrame* text = masterPage->CreateBodyFrames();
    ASSERT_NE(text, nullptr);
    TCLine* line = text->EnsureLineList()->AddTail(new TCLine);
    ASSERT_EQ(line->GetPage(), masterPage);
    EXPECT_EQ(doc.FindFrameById(9, line), masterTwin);
    EXPECT_EQ(doc.FindFrameById(5, line), body);
    // Frames of page frame lists are not anchored frames.
    EXPECT_EQ(doc.FindFrameById(text->m_id, line), nullptr);

    std::vector<TCFrame*> pictures;
    EXPECT_EQ(doc.CollectImageFilledFrames(pictures), 2);
    // Master frames come before body frames even though master mode is off, and the twins are left
    // out because they lack the picture flag.
    EXPECT_EQ(pictures, (std::vector<TCFrame*>{master, body}));
}

TEST(ZelDoc, ResetKeepsTheMasterAnchoredListEmptied)
{
    CZelDoc doc;
    TCFrameList* masterList = doc.GetMasterAnchoredFrames();
    AddFrame(*masterList, 3);
    doc.GetTypesetInfo()->GetFootnote().m_noteCount = 2;
    doc.m_flags = CZelDoc::kMasterPageMode;
    doc.ResetContents();
    // The list object itself survives the reset, so pointers to it stay valid, but the frames in
    // it are gone.
    EXPECT_EQ(doc.GetMasterAnchoredFrames(), masterList);
    EXPECT_TRUE(masterList->IsEmpty());
    EXPECT_NE(doc.GetBodyPages(), nullptr);
    EXPECT_EQ(doc.GetBodyPages()->GetSize(), 1);
    // The number style getter reads m_noteCount, set to 2 above, so 0 shows that the note settings
    // were reset as well.
    EXPECT_EQ(doc.GetFootnoteNumberStyle(), 0);
    EXPECT_EQ(doc.m_flags, 0u);
}

TEST(ZelDoc, NoteSettingsAndExtraContent)
{
    CZelDoc doc;
    EXPECT_FALSE(doc.HasExtraContent());
    TCNote& foot = doc.GetTypesetInfo()->GetFootnote();
    foot.m_gap = 99;
    foot.m_scope = 0;
    doc.GetTypesetInfo()->GetEndnote().m_noteCount = 3;
    EXPECT_EQ(doc.GetFootnoteAreaSpacing(), 99);
    EXPECT_EQ(doc.GetFootnoteNumberFormat(), 0);
    EXPECT_EQ(doc.GetEndnoteNumberStyle(), 3);
    EXPECT_TRUE(doc.HasExtraContent());
    doc.SetTypesetOption(7);
    EXPECT_EQ(doc.GetTypesetOption(), 7);

    // A second document is used because the first already reports extra content; here a bookmark
    // alone has to be enough.
    CZelDoc marked;
    marked.GetTypesetInfo()->GetBookmarks().AddBookmark("here");
    EXPECT_TRUE(marked.HasExtraContent());
    ASSERT_GT(doc.GetFontArray()->GetCount(), 0);
    // Cut to 16 bits, 0x10000 becomes 0 and names the first font. An index past the end of the
    // table, such as 500 below, gives a null string.
    EXPECT_EQ(doc.GetFontName(0x10000), doc.GetFontArray()->GetAt(0)->GetFaceName()) << "the index is 16 bits";
    EXPECT_TRUE(doc.GetFontName(500).isNull());
}

TEST(ZelDoc, DefaultAttributesAndStylesGoThroughTheTables)
{
    CZelDoc doc;
    TCParaAtt para;
    para.SetLeftIndent(321);
    doc.SetDefaultParaAtt(para);
    EXPECT_EQ(doc.GetDefaultParaAtt()->GetLeftIndent(), 321);
    TCTextAtt text;
    text.SetHangulSize(555);
    doc.SetDefaultTextAtt(text);
    EXPECT_EQ(doc.GetDefaultTextAtt()->GetHangulSize(), 555);

    // Both start at 0xFFFF so that the checks below can tell whether the call filled them in.
    uint16_t textIndex = 0xFFFF, paraIndex = 0xFFFF;
    const uint16_t id = doc.FindOrAddStyle("Quote", &textIndex, &paraIndex);
    ASSERT_NE(id, 0);
    const TCStyleAtt* style = doc.GetStyleAttArray()->FindById(id);
    EXPECT_EQ(style->m_textMask, 0x0Cu);
    EXPECT_EQ(style->m_para.mask, 0x2120u);
    EXPECT_TRUE(style->m_flags & TCStyleAtt::kFlagUsed);
    EXPECT_NE(textIndex, 0xFFFF);
    EXPECT_NE(paraIndex, 0xFFFF);
    uint16_t again = 0;
    // A second call with the same name returns the existing id and text index. Either index
    // pointer may be null, as the last one is here, when the caller does not need it.
    EXPECT_EQ(doc.FindOrAddStyle("Quote", &again, nullptr), id);
    EXPECT_EQ(again, textIndex);
}

TEST(ZelDoc, RedrawSuspension)
{
    struct Views : fw::Document::Listener {
        void OnUpdate(Listener*, intptr_t, const fw::UpdateHint&) override { ++updates; }
        int updates = 0;
    } views;
    CZelDoc doc;
    doc.AddListener(&views);
    // The argument reads the opposite way to the name: 0 suspends redrawing and 1 resumes it.
    // Listeners hear nothing on suspending and get one update on resuming.
    doc.SetRedrawSuspended(0);
    EXPECT_TRUE(doc.m_flags & CZelDoc::kRedrawSuspended);
    EXPECT_EQ(views.updates, 0);
    doc.SetRedrawSuspended(1);
    EXPECT_FALSE(doc.m_flags & CZelDoc::kRedrawSuspended);
    EXPECT_EQ(views.updates, 1);
    doc.RemoveListener(&views);
}

// The address is trimmed, backslashes become slashes, and everything after the last slash is
// dropped, so C:\docs\a.htm gives C:/docs/ with the root C:/. The scheme is matched without regard
// to case but keeps its spelling, and a bare host gains a closing slash.
TEST(ZelDoc, BaseLocationKeepsTheFolderPart)
{
    struct Case {
        const char* address;
        const char* base;
        int kind;
        const char* root;
    };
    for (const Case& c : {Case{"  http://host/dir/page.htm ", "http://host/dir/", CZelDoc::kBaseHttp, "http://host/"},
                          Case{"HTTPS://host", "HTTPS://host/", CZelDoc::kBaseHttps, "HTTPS://host/"},
                          Case{"ftp://files/a/b", "ftp://files/a/", CZelDoc::kBaseFtp, "ftp://files/"},
                          Case{"/home/me/doc.html", "/home/me/", CZelDoc::kBaseFile, "/"},
                          Case{"C:\\docs\\a.htm", "C:/docs/", CZelDoc::kBaseFile, "C:/"}}) {
        SCOPED_TRACE(c.address);
        CZelDoc doc;
        const QString address = c.address;
        doc.SetBaseLocation(&address);
        QString base;
        int kind = 0;
        doc.GetBaseLocation(base, kind);
        EXPECT_EQ(base, c.base);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(doc.GetBaseRoot(), c.root);
        // A null address leaves the stored base as it was; it does not clear it.
        doc.SetBaseLocation(nullptr);
        doc.GetBaseLocation(base, kind);
        EXPECT_EQ(base, c.base);
    }
}
