// Captions over a laid-out document: the container around the object in each position, numbers
// in page order, chapter numbers from numbered headings, number styles, labels holding "_",
// undo and redo of the insertion as bytes, re-captioning, and saving and reopening.
#include <QtEndian>

#include "caret/caret.h"
#include "caret/selectionset.h"
#include "dialogs/bullet.h"
#include "fields/captiondialogs.h"
#include "fields/captions.h"
#include "editing/inputservices.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "fields/generated_testing.h"
#include "fields/sequencefield.h"
#include "fields/bookmark.h"
#include "fields/tocfields.h"
#include "layout/lineedit.h"
#include "model/captionset.h"
#include "model/framelist.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace {

using formattest::NextLine;

// Drives captioning on a laid-out document of 90 short paragraphs and reads the results back as
// text. A test places a box with AddObject, selects and captions it through Caption, then checks
// the container's content with Lines, the shown number with Title and the pairing of the two
// frames by id. Label settings are changed through Setting before the captions that should use
// them. Tests that need several fresh documents drop doc and call SetUp again, after which frame
// pointers from the earlier document are dead.
class CaptionTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        // Some tests call SetUp again by hand, so the list is emptied first; otherwise a second
        // run would hold 180 texts.
        m_texts.clear();
        for (int i = 0; i < 90; ++i)
            m_texts << QStringLiteral("paragraph %1").arg(i);
        formattest::FormatDocTest::SetUp();
        // The number-order and contents tests need an object on a later page, so the text has to
        // fill at least two.
        ASSERT_GE(doc->GetBodyPages()->GetSize(), 2);
    }
    // A floating box anchored at the start of the paragraph, at the given place on its page.
    TCFrame* AddObject(int paragraph, int32_t top, int32_t left = 2000)
    {
        // The paragraph must not be empty, because the anchor character takes its attributes from
        // the paragraph's first character.
        TCLine* l = Paragraph(paragraph);
        TCFrame* f = CreateTextBoxFrame(doc.get(), l->GetPage(), TRect{left, top, left + 1500, top + 800});
        doc->GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        // The frame id in the anchor character ties the text to the box. It goes in at index 0, so
        // a second object in the same paragraph pushes the first one's anchor to index 1.
        l->GetNodes()->InsertAt(0, TCCharNode{3, 0, l->GetCharNode(0)->attr, uint32_t(f->m_id)});
        f->m_anchorLine = l;
        f->m_anchorIndex = 0;
        // Lays the body out again with the new anchor in it, so that pages and positions are
        // current before anything is captioned.
        ReflowFrame(doc.get(), Body());
        return f;
    }
    TCFrame* Caption(TCFrame* object, const QString& label, TCCaptionPosition at = TCCaptionPosition::Below,
                     const QString& text = QStringLiteral("Cap"))
    {
        // InsertCaption works on the first selected frame, so whatever was selected before has to
        // go.
        Op()->GetSelection()->RemoveAll(false);
        Op()->GetSelection()->AddTail(object);
        return InsertCaption(Op(), label, at, text);
    }
    // Gives one string per line of the container's text. In these dumps "@" is an anchored object
    // and braces enclose the shown text of a field, so "@{Figure 1 }Cap" is the object, the
    // sequence field and the caption text in one line.
    QStringList Lines(TCFrame* c) const
    {
        QStringList out;
        for (TCLine* l = c->GetFirstLine(); l; l = c->GetLineList()->GetNext(l))
            out << gentest::Dump(l);
        return out;
    }
    QString Title(TCFrame* c) const
    {
        for (TCLine* l = c->GetFirstLine(); l; l = c->GetLineList()->GetNext(l)) {
            QString text;
            for (int i = 0; i < l->GetCharCount(); ++i)
                if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 4 && (n->flags & 1))
                    if (TCField::ShownText(l, i + 1, text))
                        return text;
        }
        return QStringLiteral("<none>");
    }
    // Hands out the document's own entry for the label, created if it is missing, so a change made
    // here takes effect on later captions.
    TCCapEnv& Setting(const QString& label) { return *doc->GetTypesetInfo()->GetCaptions().FindOrAdd(label, true); }

    gentest::ScopedProgramStrings m_strings;
};

TEST_F(CaptionTest, ContainerHoldsTheObjectAndTheCaptionOnEachSide)
{
    struct Case {
        TCCaptionPosition at;
        QStringList lines;
    };
    // Above and Below put the caption in a paragraph of its own, which makes two lines; Left and
    // Right share one line with the object.
    const Case cases[] = {
        {TCCaptionPosition::Above, {QStringLiteral("{Figure 1 }Cap"), QStringLiteral("@")}},
        {TCCaptionPosition::Below, {QStringLiteral("@"), QStringLiteral("{Figure 1 }Cap")}},
        {TCCaptionPosition::Left, {QStringLiteral("{Figure 1 }Cap@")}},
        {TCCaptionPosition::Right, {QStringLiteral("@{Figure 1 }Cap")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.at));
        // Each position starts from a new document, so the number is 1 every time.
        doc.reset();
        SetUp();
        TCFrame* object = AddObject(3, 3000);
        const int32_t objectId = object->m_id;
        TCFrame* box = Caption(object, QStringLiteral("Figure"), c.at);
        ASSERT_TRUE(box);
        EXPECT_EQ(GetCaptionState(box), 1);
        EXPECT_EQ(GetCaptionState(object), 2);
        EXPECT_EQ(GetCaptionLink(box), objectId);
        EXPECT_EQ(GetCaptionLink(object), box->m_id);
        EXPECT_EQ(Lines(box), c.lines);
        // The body text anchors the container where the object was.
        EXPECT_EQ(gentest::Dump(Paragraph(3)).left(1), QStringLiteral("@"));
        // The anchor character now carries the container's id instead of the object's; the object
        // is anchored inside the container.
        EXPECT_EQ(Paragraph(3)->GetCharNode(0)->value, uint32_t(box->m_id));
    }
}

TEST_F(CaptionTest, NumbersFollowPagesThenTopsThenLefts)
{
    // Made in reverse order: the lower one first, the one on page 2 before them.
    TCFrame* late = AddObject(80, 3000);
    // This box is lower on its page (6000) than the late one is on its own (3000). Sorting by top
    // before page would put the late one ahead of it.
    TCFrame* lower = AddObject(2, 6000);
    TCFrame* upperRight = AddObject(1, 3000, 6000);
    TCFrame* upperLeft = AddObject(1, 3000, 2000);
    // Without a page break between the two, the page part of the order would go untested.
    ASSERT_NE(late->GetPage(), lower->GetPage());
    TCFrame* c1 = Caption(late, QStringLiteral("Figure"));
    TCFrame* c2 = Caption(lower, QStringLiteral("Figure"));
    TCFrame* c3 = Caption(upperRight, QStringLiteral("Figure"));
    TCFrame* c4 = Caption(upperLeft, QStringLiteral("Figure"));
    // Captions were made in the order c1, c2, c3, c4 and come out numbered 4, 3, 2, 1, so every
    // insertion has to renumber the captions already there. c4 and c3 share the top 3000 and are
    // told apart by their lefts, 2000 and 6000.
    EXPECT_EQ(Title(c4), QStringLiteral("Figure 1 "));
    EXPECT_EQ(Title(c3), QStringLiteral("Figure 2 "));
    EXPECT_EQ(Title(c2), QStringLiteral("Figure 3 "));
    EXPECT_EQ(Title(c1), QStringLiteral("Figure 4 "));
}

TEST_F(CaptionTest, ChapterNumbersStyleAndLabels)
{
    // Headings 1 and 2 numbered at level 0 in paragraphs 10 and 40; figures before, between and
    // after them.
    TCBullet bullet;
    auto level = std::make_unique<TCBulletLevel>();
    level->kind = 0;
    bullet.AddLevel(std::move(level));
    // Paragraphs store the array index plus one, so the first entry is number 1.
    const uint16_t number = uint16_t(doc->GetBulletArray()->FindOrAdd(bullet) + 1);
    for (auto [p, n] : {std::pair{10, 1}, std::pair{40, 2}}) {
        Paragraph(p)->SetBulletNumber(number);
        // The heading's value is set directly, so the chapter numbers do not depend on a numbering
        // pass.
        Paragraph(p)->SetNumberingValue(uint16_t(n));
    }
    TCCapEnv& figure = Setting(QStringLiteral("Figure"));
    figure.m_chapterNumbering = 1;
    std::vector<TCFrame*> boxes;
    for (int p : {2, 15, 20, 45, 50}) {
        // The box is placed level with its paragraph, since numbering goes by position on the
        // page. A fixed top could put the figure of paragraph 15 above the heading in paragraph 10
        // and into the wrong chapter.
        TCFrame* object = AddObject(p, Paragraph(p)->GetY() + Paragraph(p)->GetFrame()->m_rect.top);
        boxes.push_back(Caption(object, QStringLiteral("Figure")));
    }
    // Paragraph 2 comes before any heading and gets chapter 0. Paragraphs 15 and 20 follow heading
    // 1, and at heading 2 the count starts over for 45 and 50.
    const QStringList titles = {QStringLiteral("Figure 0-1 "), QStringLiteral("Figure 1-1 "), QStringLiteral("Figure 1-2 "),
                                QStringLiteral("Figure 2-1 "), QStringLiteral("Figure 2-2 ")};
    for (size_t i = 0; i < boxes.size(); ++i)
        EXPECT_EQ(Title(boxes[i]), titles[int(i)]) << i;

    // Start 5 in upper-case Roman; a label whose name holds "_".
    TCCapEnv& table = Setting(QStringLiteral("Table"));
    table.m_startNumber = 5;
    table.m_numberStyle = 1;
    // Chapter numbering was switched on for Figure alone, so this title has no chapter part.
    EXPECT_EQ(Title(Caption(AddObject(60, 3000), QStringLiteral("Table"))), QStringLiteral("Table V "));
    TCFrame* mine = Caption(AddObject(70, 3000), QStringLiteral("My_Fig"));
    EXPECT_EQ(Title(mine), QStringLiteral("My_Fig 1 "));
    // The no-label entry: no field, no number.
    TCFrame* plain = Caption(AddObject(75, 3000), fw::LoadResourceString(21629), TCCaptionPosition::Below, QString());
    // With neither field nor text the caption paragraph still exists, as an empty line below the
    // object.
    EXPECT_EQ(Lines(plain), (QStringList{QStringLiteral("@"), QString()}));
}

TEST_F(CaptionTest, UndoGivesTheBareObjectsBytesAndRedoTheCaptions)
{
    TCFrame* object = AddObject(3, 3000);
    const auto bare = Save();
    TCFrame* box = Caption(object, QStringLiteral("Figure"));
    ASSERT_TRUE(box);
    const TCUndoNode* head = Undo().GetUndoTop();
    // One undo step can span several nodes; the action id is read from the first node that is not
    // a continuation.
    while (head && head->m_continuation)
        head = head->m_next;
    ASSERT_TRUE(head);
    EXPECT_EQ(head->m_action, undo::kCaptionInserted);
    const auto captioned = Save();
    const int32_t boxId = box->m_id;
    ASSERT_EQ(Undo().Undo(Op()), 1);
    {
        // All as before but the frame-id counter, which stays past the container the history
        // holds (its id stays taken).
        formattest::Streams a = Save(), b = bare;
        a.erase(QStringLiteral("Attribute"));
        b.erase(QStringLiteral("Attribute"));
        QByteArray& contents = a[QStringLiteral("Contents")];
        // The counter is four bytes at offset 76, so the stream must hold at least 76 + 4 = 80
        // bytes before it is read.
        ASSERT_GE(contents.size(), 80);
        EXPECT_EQ(qFromLittleEndian<int32_t>(contents.constData() + 76), boxId);
        // The counter is checked on its own above and then overwritten with the old bytes, so that
        // the rest of the stream can be compared whole.
        contents.replace(76, 4, b[QStringLiteral("Contents")].mid(76, 4));
        EXPECT_TRUE(a == b) << formattest::Differences(a, b).toStdString();
    }
    ASSERT_EQ(Undo().Redo(Op()), 1);
    // Redo is held to a stricter rule than undo: all streams must match, with the counter and
    // Attribute included.
    EXPECT_TRUE(Save() == captioned) << formattest::Differences(Save(), captioned).toStdString();

    // Captioning it again replaces the old caption and starts a fresh history.
    TCFrame* object2 = doc->FindFrameById(object->m_id);
    TCFrame* again = Caption(object2, QStringLiteral("Table"), TCCaptionPosition::Above);
    ASSERT_TRUE(again);
    EXPECT_FALSE(doc->FindFrameById(boxId)) << "the old container is gone";
    EXPECT_EQ(Title(again), QStringLiteral("Table 1 "));
    ASSERT_EQ(Undo().Undo(Op()), 1);
    // Removing the old caption emptied the history, so one undo takes back the new caption and
    // nothing older remains.
    EXPECT_FALSE(Undo().CanUndo()) << "the new caption is the only step";
}

TEST_F(CaptionTest, ReCaptioningASelectedContainerReplacesIt)
{
    TCFrame* object = AddObject(3, 3000);
    const int32_t objectId = object->m_id;
    TCFrame* box = Caption(object, QStringLiteral("Figure"), TCCaptionPosition::Above);
    // The id is copied now because captioning again dissolves this container, and box must not be
    // used after that.
    const int32_t boxId = box->m_id;
    // The container itself selected: the object comes out of it and takes the new caption.
    TCFrame* again = Caption(box, QStringLiteral("Table"), TCCaptionPosition::Right, QStringLiteral("T"));
    ASSERT_TRUE(again);
    EXPECT_FALSE(doc->FindFrameById(boxId));
    EXPECT_EQ(GetCaptionLink(again), objectId);
    EXPECT_EQ(Lines(again), QStringList{QStringLiteral("@{Table 1 }T")});
    EXPECT_EQ(Paragraph(3)->GetCharNode(0)->value, uint32_t(again->m_id)) << "the body text anchors the new container";
}

TEST_F(CaptionTest, AContentsInAGrowingTextBoxWidensTheBox)
{
    TCFrame* box = AddObject(3, 3000);
    box->m_flags |= 0x2000;
    const int32_t bodyWidth = Paragraph(3)->GetFrame()->GetOuterWidth(false);
    // The box has to start out narrower than the body, or the equal widths at the end would prove
    // nothing.
    ASSERT_LT(box->m_rect.Width(), bodyWidth);
    fw::ScriptedResponder responder;
    // Queues a No for a prompt during the insertion, so the test does not wait for a user.
    responder.Queue(fw::IDNO);
    fw::ScopedPromptResponder scope(&responder);
    Caret()->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, false, 0, true, true, 1, 3), 1);
    EXPECT_EQ(box->m_rect.Width(), bodyWidth);
}

TEST_F(CaptionTest, ACellBlockBlocksCaptions)
{
    TCFrame* object = AddObject(3, 3000);
    if (!Op()->GetTableManager())
        GTEST_SKIP() << "no table manager";
    TCScopedInputServices saved;
    // Pretends that a cell block is selected, without building a table. The object is still
    // properly selected, so the refusal below can come only from this check.
    InputServices().hasCellBlock = [](TCTableManager&) { return true; };
    EXPECT_EQ(Caption(object, QStringLiteral("Figure")), nullptr);
    EXPECT_EQ(GetCaptionState(object), 0);
    fw::ui::ScopedDialogScript script;
    script.Answer<TCCaptionSheetDlg>(TCCaptionSheetDlg::kTemplateId, [](TCCaptionSheetDlg& r) {
        EXPECT_FALSE(r.canInsert);
        // The script claims the insertion page was used although inserting is not allowed; the
        // command must still return 0 and leave the object alone.
        r.insertionOpened = true;
        return fw::IDOK;
    });
    EXPECT_EQ(RunCaptionSheet(Op()), 0);
    EXPECT_EQ(GetCaptionState(object), 0);
}

TEST_F(CaptionTest, SaveAndReopenKeepContainerLinkAndTitle)
{
    TCFrame* object = AddObject(3, 3000);
    const int32_t objectId = object->m_id;
    TCFrame* box = Caption(object, QStringLiteral("Figure"));
    const int32_t boxId = box->m_id;
    const QString path = m_dir.filePath(QStringLiteral("captioned.mrt"));
    ASSERT_TRUE(doc->SaveToCompoundFile(path));
    // Replacing the document destroys the old one with its frames, so from here on both frames are
    // looked up by their saved ids.
    doc = std::make_unique<CZelDoc>();
    ASSERT_TRUE(doc->LoadFromCompoundFile(path));
    TCFrame* box2 = doc->FindFrameById(boxId);
    TCFrame* object2 = doc->FindFrameById(objectId);
    ASSERT_TRUE(box2 && object2);
    EXPECT_EQ(GetCaptionState(box2), 1);
    EXPECT_EQ(GetCaptionState(object2), 2);
    EXPECT_EQ(GetCaptionLink(box2), objectId);
    EXPECT_EQ(GetCaptionLink(object2), boxId);
    EXPECT_EQ(Title(box2), QStringLiteral("Figure 1 "));
    // Passing false looks the label up without adding it, so the entry must have come from the
    // file.
    ASSERT_TRUE(doc->GetTypesetInfo()->GetCaptions().FindOrAdd(QStringLiteral("Figure"), false));
}

TEST_F(CaptionTest, SheetCommandCaptionsOnEachSideAndKeepsThePositionChoice)
{
    struct Case {
        int position;
        QString first;
    };
    const Case cases[] = {{0, QStringLiteral("{Figure 1 }Above")}, {1, QStringLiteral("@")},
                          {2, QStringLiteral("{Figure 1 }Left@")}, {3, QStringLiteral("@{Figure 1 }Right")}};
    const QStringList texts = {QStringLiteral("Above"), QStringLiteral("Below"), QStringLiteral("Left"),
                               QStringLiteral("Right")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        doc.reset();
        SetUp();
        TCFrame* object = AddObject(3, 3000);
        Op()->GetSelection()->RemoveAll(false);
        Op()->GetSelection()->AddTail(object);
        fw::ui::ScopedDialogScript script;
        int offered = -1;
        QString label;
        // Runs in place of the dialog: what the sheet offers is read from r first, then the user's
        // answers are written into it.
        script.Answer<TCCaptionSheetDlg>(TCCaptionSheetDlg::kTemplateId, [&](TCCaptionSheetDlg& r) {
            offered = r.position;
            label = r.label;
            EXPECT_TRUE(r.canInsert);
            EXPECT_EQ(r.startPage, 0);
            r.insertionOpened = true;
            r.position = c.position;
            r.text = texts[c.position];
            return fw::IDOK;
        });
        // Seeds the remembered choice with a value other than the one picked (0 gives 1, 3 gives
        // 2), so the checks can tell the offered position from the stored one.
        CaptionPositionChoice() = c.position == 0 ? 1 : c.position - 1;
        ASSERT_EQ(RunCaptionSheet(Op()), 1);
        // The script leaves the label alone, so the captions below carry this default, which shows
        // as "Figure".
        EXPECT_EQ(label, fw::LoadResourceString(21481));
        EXPECT_EQ(offered, c.position == 0 ? 1 : c.position - 1) << "the sheet opens on the last choice";
        EXPECT_EQ(CaptionPositionChoice(), c.position);
        // The command returns only a status, so the container is reached through the object's
        // link.
        TCFrame* box = doc->FindFrameById(GetCaptionLink(doc->FindFrameById(object->m_id)));
        ASSERT_TRUE(box);
        EXPECT_EQ(Lines(box).front(), c.first);
        // Below has the object on its first line, so the caption is checked on the last one.
        if (c.position == 1) {
            EXPECT_EQ(Lines(box).back(), QStringLiteral("{Figure 1 }Below"));
        }
    }
    // Without a selected frame the sheet opens on its numbering page, whose OK stores the label's
    // settings and renumbers.
    TCFrame* object = AddObject(20, 3000);
    // The document of the last case is still open with its own Figure caption, so this is the
    // second one.
    TCFrame* box = Caption(object, QStringLiteral("Figure"));
    Op()->GetSelection()->RemoveAll(false);
    fw::ui::ScopedDialogScript script;
    script.Answer<TCCaptionSheetDlg>(TCCaptionSheetDlg::kTemplateId, [&](TCCaptionSheetDlg& r) {
        EXPECT_FALSE(r.canInsert);
        EXPECT_EQ(r.startPage, 1);
        r.numberingOpened = true;
        r.numberingLabel = QStringLiteral("Figure");
        r.bracket = 3;
        r.start = 2;
        return fw::IDOK;
    });
    ASSERT_EQ(RunCaptionSheet(Op()), 1);
    // The earlier caption takes the start value 2 and this one becomes 3. The setting was changed
    // after both were made, so OK has to rewrite existing titles.
    EXPECT_EQ(Title(box), QStringLiteral("[Figure 3] ")) << "start 2, after the one on top";
}

TEST_F(CaptionTest, CaptionContentsListsPageOneFirstAndEqualTopsLeftToRight)
{
    TCFrame* late = AddObject(80, 3000);
    TCFrame* right = AddObject(1, 3000, 6000);
    TCFrame* left = AddObject(1, 3000, 2000);
    // Captioned in the reverse of the expected listing, so an order by creation would fail.
    Caption(late, QStringLiteral("Figure"), TCCaptionPosition::Below, QStringLiteral("Late"));
    Caption(right, QStringLiteral("Figure"), TCCaptionPosition::Below, QStringLiteral("Right"));
    Caption(left, QStringLiteral("Figure"), TCCaptionPosition::Below, QStringLiteral("Left"));
    // A caption of another label, which must appear neither in the contents nor among the
    // bookmarks.
    Caption(AddObject(40, 3000), QStringLiteral("Table"), TCCaptionPosition::Below, QStringLiteral("Other"));
    const uint32_t kind = Setting(QStringLiteral("Figure")).m_id;
    Caret()->SetPosition(Paragraph(89), 0, TCCaret::kText);
    // Passing true together with the setting id makes a contents of that label's captions.
    ASSERT_EQ(InsertTableOfContents(Caret(), nullptr, true, kind, true, true, 1, 0), 1);
    // The options hold the kind's setting id; the name says the mode and the kind.
    TCField_Toc* toc = nullptr;
    for (int i = 0; i < doc->GetFieldArray()->GetSize() && !toc; ++i)
        toc = dynamic_cast<TCField_Toc*>(doc->GetFieldArray()->GetAt(i));
    ASSERT_TRUE(toc);
    EXPECT_EQ(toc->GetLevelsOrCaptionKind(), kind);
    EXPECT_EQ(toc->GetName(), QStringLiteral("Toc_CaptionFigure"));
    QStringList lines;
    for (TCLine* l = Paragraph(89); l; l = NextLine(l)) {
        const QString d = gentest::Dump(l);
        // Keeps the contents entries and drops whatever the dump shows before the title.
        if (d.contains(QStringLiteral("Figure")))
            lines << d.mid(d.indexOf(QStringLiteral("Figure")));
    }
    const int page2 = late->GetPage()->m_pageNumber;
    // The inner braces hold the page number field; the extra closing brace on the last entry ends
    // the contents field itself.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Figure 1 Left\\t{1}"), QStringLiteral("Figure 2 Right\\t{1}"),
                                  QStringLiteral("Figure 3 Late\\t{%1}}").arg(page2)}));
    // Each listed caption got its bookmark, around the caption paragraph.
    int marks = 0;
    TCBkMkArray& bookmarks = doc->GetTypesetInfo()->GetBookmarks();
    for (int i = 0; i < bookmarks.GetSize(); ++i)
        marks += bookmarks.GetAt(i)->m_name.startsWith(QStringLiteral("_Toc")) ? 1 : 0;
    // Three figures are listed, so three bookmarks are expected; the Table caption adds none.
    EXPECT_EQ(marks, 3);
}

} // namespace
