/*
 * Checks what a paste does to ids, attribute indexes, fields, bookmarks, frames, pictures and
 * paragraph formatting. The usual path is to build text and marks in the source document, turn
 * them into a clip with CopyAll, paste at TargetCaret into a second document, and read that
 * document's nodes and tables back, often as a string from Nodes. Three tests call the clip's
 * remap functions directly without a paste, and one goes through the system clipboard. The source
 * must be complete before CopyAll runs. A paste uses up the clip's text, so a test that pastes
 * twice makes a working copy for each paste.
 */
#include "caret/clippaste.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/satellite_testing.h"
#include "caret/caretedit_testdoc.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "dialogs/bullet.h"
#include "drawing/linker.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/indexentry.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/sequencefield.h"
#include "model/captionset.h"
#include "shapes/template.h"
#include "table/table_testing.h"
#include "framework/clipboard.h"
#include "model/framelist.h"
#include "model/paraatt.h"
#include "model/typeset.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"

namespace {

// Characters of a line chain by node kind: text as itself, other nodes as [kind.flags:value].
QString Nodes(const TCLine* first)
{
    // Follows the chain across line breaks without marking them, so a wrapped paragraph prints as
    // one run and ¶ stands for a node of value 10, not for the end of a line.
    QString out;
    for (const TCLine* l = first; l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            // Field result characters (kind 4, flags 4) print like plain text, so an expected
            // string shows that such a character is present but not which of the two kinds it has.
            // The test for 10 covers both kinds: a plain 10 goes on to the ¶ branch, a result
            // character of 10 to the bracketed form.
            if ((n->kind == 0 || (n->kind == 4 && n->flags == 4)) && n->value != 10)
                out += QChar(char16_t(n->value));
            else if (n->kind == 0)
                out += QStringLiteral("¶");
            else
                out += QStringLiteral("[%1.%2:%3]").arg(n->kind).arg(n->flags).arg(n->value);
        }
    return out;
}

} // namespace

// Adds an empty second document to the base fixture's source document, so that ids and attribute
// indexes have two separate sets of tables to be moved between.
class ClipPasteTest : public CaretEditTest {
protected:
    void SetUp() override
    {
        CaretEditTest::SetUp();
        target = std::make_unique<CZelDoc>();
        // A fatal failure here makes the test framework skip the test body, so the tests can use
        // the target without checking it again.
        ASSERT_TRUE(target->OnNewDocument());
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the second document goes while everything the
        // base fixture set up still stands.
        target.reset();
        CaretEditTest::TearDown();
    }
    // Copies the whole body except its last paragraph end. For "ab" the line holds a, b and the
    // end, so the selection stops at offset 2 and the clip is "ab" with no ¶ of its own; its last
    // paragraph therefore runs into whatever follows the caret.
    std::unique_ptr<TCClipData> CopyAll()
    {
        // Placing the caret at 0 moves it to the first line, which then serves as the anchor of
        // the selection.
        PlaceAt(0);
        TCLine* anchor = Caret().m_line;
        TCLine* last = Body()->GetFirstLine();
        while (Next(last))
            last = Next(last);
        Caret().SetSelection(anchor, 0, last, last->GetCharCount() - 1);
        auto clip = std::make_unique<TCClipData>();
        // The non-fatal check is needed here, because the fatal ASSERT macros only compile in
        // functions that return void.
        EXPECT_TRUE(clip->CopyTextSelection(Caret()));
        return clip;
    }
    // Looks the line up afresh on each call; tests call it again after a paste instead of relying
    // on a pointer taken before.
    TCLine* TargetFirst() const { return target->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(); }
    TCCaret& TargetCaret() const { return *target->m_caret; }

    std::unique_ptr<CZelDoc> target;
};

// Bookmark, field and attribute numbers mean something only within one document, so a paste into
// another one has to translate them and rewrite the nodes that carry them.
TEST_F(ClipPasteTest, AnotherDocumentGetsItsOwnIndexesAndIds)
{
    SetText(QStringLiteral("abc"));
    TCCharNodeArray* nodes = Body()->GetFirstLine()->GetNodes();
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("here"));
    // The arguments are value, attribute index, kind and flags. For bookmarks (kind 1) and fields
    // (kind 4) flags 1 is the start mark and 2 the end mark, with the id as the value.
    nodes->InsertAt(1, MakeCharNode(mark->m_id, m_att, 1, 1));
    nodes->InsertAt(3, MakeCharNode(mark->m_id, m_att, 1, 2));
    // A field in the source whose id the target already uses.
    std::unique_ptr<TCField> field = doc->GetFieldArray()->CreateFieldByTag(0);
    field->SetName(QStringLiteral("F"));
    const uint16_t fieldId = doc->GetFieldArray()->AddField(field);
    ASSERT_NE(fieldId, 0);
    // Positions count the nodes already put in: after the two bookmark marks the line is a [ b ]
    // c, so index 4 is just before c and the field's three nodes end up between the bookmark and
    // c.
    nodes->InsertAt(4, MakeCharNode(fieldId, m_att, 4, 1));
    nodes->InsertAt(5, MakeCharNode(u'r', m_att, 4, 4));
    nodes->InsertAt(6, MakeCharNode(fieldId, m_att, 4, 2));
    // The marks went straight into the node array, so the line's flag is set by hand, as in the
    // other tests that put marks or objects into a source line.
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();
    ASSERT_TRUE(clip->m_fields && clip->m_bookmarks);

    // The same name is taken in the target beforehand, so the pasted field can keep neither its id
    // nor its name.
    std::unique_ptr<TCField> taken = target->GetFieldArray()->CreateFieldByTag(0);
    taken->SetName(QStringLiteral("F"));
    const uint16_t takenId = target->GetFieldArray()->AddField(taken);
    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);

    TCLine* line = TargetFirst();
    // The source's attribute is found or added in the target, with its face re-bound there.
    const TCCharNode* a = line->GetCharNode(0);
    ASSERT_EQ(a->value, u'a');
    const TCTextAtt& att = target->GetTextAttArray()->GetAtOrDefault(a->attr);
    EXPECT_EQ(target->GetFontArray()->GetAt(att.GetLatinFace())->GetFaceName(), QStringLiteral("Courier New"));
    // A new field with a new id and a name of its own; its marks follow.
    ASSERT_EQ(target->GetFieldArray()->GetSize(), 3);
    TCField* pasted = target->GetFieldArray()->GetAt(2);
    EXPECT_NE(pasted->GetId(), takenId);
    EXPECT_NE(pasted->GetName(), QStringLiteral("F"));
    const TCBookmark* made = target->GetTypesetInfo()->GetBookmarks().FindByName(QStringLiteral("here"));
    ASSERT_TRUE(made);
    // The closing ¶ is the target's own, since the clip ends without one. Both marks of a pair
    // must carry the same new id, or the range would be torn apart.
    EXPECT_EQ(Nodes(line).toStdString(), QStringLiteral("a[1.1:%1]b[1.2:%1][4.1:%2]r[4.2:%2]c¶").arg(made->m_id).arg(pasted->GetId()).toStdString());
}

// Pasting back into the source document needs no translation: the attribute table must not grow
// and the nodes keep their index.
TEST_F(ClipPasteTest, SameDocumentKeepsEveryIndex)
{
    SetText(QStringLiteral("xy\nz"));
    Body()->GetFirstLine()->SetParaAttIndex(0);
    std::unique_ptr<TCClipData> clip = CopyAll();
    const int texts = doc->GetTextAttArray()->GetCount();
    PlaceAt(0);
    ASSERT_EQ(PasteClipAtCaret(Caret(), *clip), 1);
    EXPECT_EQ(doc->GetTextAttArray()->GetCount(), texts);
    // The clip is "xy¶z" without a final end, so its z joins the old first paragraph and gives
    // "zxy" in the middle.
    EXPECT_EQ(Text(), QStringLiteral("xy\nzxy\nz\n"));
    EXPECT_EQ(Body()->GetFirstLine()->GetCharNode(0)->attr, m_att);
}

// A bookmark name is unique in a document. When the target has it already, its own bookmark wins
// and the pasted text arrives without the start and end marks.
TEST_F(ClipPasteTest, ExistingBookmarkNameLosesBothMarks)
{
    SetText(QStringLiteral("ab"));
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("same"));
    TCCharNodeArray* nodes = Body()->GetFirstLine()->GetNodes();
    nodes->InsertAt(0, MakeCharNode(mark->m_id, m_att, 1, 1));
    // With the start mark already at 0, index 2 lies between a and b, so the bookmark spans just
    // the a.
    nodes->InsertAt(2, MakeCharNode(mark->m_id, m_att, 1, 2));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();
    TCBookmark* own = target->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("same"));
    const uint16_t ownId = own->m_id;
    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
    EXPECT_EQ(Nodes(TargetFirst()), QStringLiteral("ab¶"));
    // Size and id together show that the target's bookmark was neither doubled nor replaced.
    ASSERT_EQ(target->GetTypesetInfo()->GetBookmarks().GetSize(), 1);
    EXPECT_EQ(target->GetTypesetInfo()->GetBookmarks().GetAt(0)->m_id, ownId);
}

TEST_F(ClipPasteTest, OrphanMarksAreDroppedNotTurnedIntoSpaces)
{
    // A clip from elsewhere: a bookmark end whose start was dropped, a field end with no field
    // open, a frame the clip lacks.
    TCClipData clip;
    clip.m_clipKind = TCClipData::kText;
    clip.CopyDocumentAttributes(*doc);
    // A serial of -1 stands for no open document, so the clip is treated as coming from elsewhere
    // although its attributes were copied from doc.
    clip.m_sourceSerial = -1;
    clip.m_bookmarks = std::make_unique<TCBkMkArray>();
    // The clip knows the bookmark, but its line holds just an end mark for it; being listed is not
    // enough to keep a mark that has no partner.
    clip.m_bookmarks->AddBookmark(QStringLiteral("gone"));
    clip.m_text = std::make_unique<TCLineList>();
    auto* line = new TCLine;
    TCCharNodeArray* nodes = line->EnsureNodes();
    for (const TCCharNode& n : {MakeCharNode(u'a', 0, 0), MakeCharNode(1, 0, 1, 2), MakeCharNode(5, 0, 4, 2), MakeCharNode(u'q', 0, 4, 4),
                                MakeCharNode(77, 0, 3), MakeCharNode(u'b', 0, 0), MakeCharNode(10, 0, 0)})
        nodes->Add(n);
    line->SetLineFlag(1, 1);
    line->SetLineFlag(6, 3);
    clip.m_text->AddTail(line);
    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), clip), 1);
    // The result text of a field that never opened stays as plain text.
    EXPECT_EQ(Nodes(TargetFirst()), QStringLiteral("aqb¶¶"));
}

// Calls the line remap directly, since the outcome hangs on m_mainText, which is set by hand here
// to compare both cases on the same reference node.
TEST_F(ClipPasteTest, NoteReferenceOutsideMainTextBecomesNumberMark)
{
    TCClipData clip;
    clip.m_clipKind = TCClipData::kText;
    clip.CopyDocumentAttributes(*doc);
    clip.m_sourceSerial = doc->GetSerial();
    clip.m_text = std::make_unique<TCLineList>();
    auto* line = new TCLine;
    line->EnsureNodes()->Add(MakeCharNode(0x00020003, 0, 2, 1));
    line->GetNodes()->Add(MakeCharNode(7, 0, 2, 4));
    line->GetNodes()->Add(MakeCharNode(10, 0, 0));
    clip.m_text->AddTail(line);
    clip.m_mainText = 0;
    clip.m_mode = TCClipData::kClipboard;
    ASSERT_TRUE(clip.RemapLineAttributes(*target, line, false, false));
    // Outside main text the reference changes from flags 1 to 2 and keeps the low 16 bits of its
    // value: 0x00020003 becomes 3. The second node goes from flags 4 to 8 with its value 7
    // unchanged.
    EXPECT_EQ(Nodes(line), QStringLiteral("[2.2:3][2.8:7]¶"));
    // In main text they stay references.
    line->GetNodes()->RemoveAll();
    line->GetNodes()->Add(MakeCharNode(0x00020003, 0, 2, 1));
    clip.m_mainText = 1;
    ASSERT_TRUE(clip.RemapLineAttributes(*target, line, false, false));
    // 131075 is 2 * 65536 + 3, the whole value 0x00020003: both halves survive in main text.
    EXPECT_EQ(Nodes(line), QStringLiteral("[2.1:131075]"));
}

// With pasteOption 2 a plain node takes the caret's attribute as a whole, while a node with flags
// 8 keeps its font face and takes the rest from the caret.
TEST_F(ClipPasteTest, DestinationFormattingKeepsOnlyFontsOfFlaggedNodes)
{
    SetText(QStringLiteral("ab"));
    Body()->GetFirstLine()->GetNodes()->operator[](1).flags = 8;
    std::unique_ptr<TCClipData> clip = CopyAll();
    // The target's caret attribute: another size, the default faces.
    TCTextAtt caretAtt = *target->GetDefaultTextAtt();
    // One changed byte is enough to give the caret an attribute of its own, so its index cannot be
    // mistaken for the default's.
    caretAtt.data()[10] = uint8_t(caretAtt.data()[10] + 1);
    const uint16_t caretIndex = target->GetTextAttArray()->FindOrAdd(caretAtt);
    TCLine* t = TargetFirst();
    // The caret stands before z: z's attribute is the caret's.
    t->GetNodes()->InsertAt(0, MakeCharNode(u'y', 0, 0));
    t->GetNodes()->InsertAt(1, MakeCharNode(u'z', caretIndex, 0));
    TargetCaret().SetPosition(t, 1, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip, 2), 1);
    // The paste goes in between y and z, giving y a b z, so the pasted nodes are at 1 and 2.
    const TCCharNode* a = TargetFirst()->GetCharNode(1);
    const TCCharNode* b = TargetFirst()->GetCharNode(2);
    ASSERT_EQ(a->value, u'a');
    EXPECT_EQ(a->attr, caretIndex);
    const TCTextAtt& bAtt = target->GetTextAttArray()->GetAtOrDefault(b->attr);
    // b mixes the source's face with the caret's size byte. That combination equals neither of the
    // two attributes, so it needs an entry of its own in the target's table.
    EXPECT_NE(b->attr, caretIndex);
    EXPECT_EQ(target->GetFontArray()->GetAt(bAtt.GetLatinFace())->GetFaceName(), QStringLiteral("Courier New"));
    EXPECT_EQ(bAtt.data()[10], caretAtt.data()[10]);
}

// Flags 8 on a paragraph's first node marks its bullet. Pasted behind z, the a no longer begins a
// paragraph and must lose the mark, while c still begins one and keeps it.
TEST_F(ClipPasteTest, MergedFirstParagraphDropsItsBulletMark)
{
    SetText(QStringLiteral("ab\ncd"));
    for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
        l->GetNodes()->operator[](0).flags = 8;
    std::unique_ptr<TCClipData> clip = CopyAll();
    TCLine* t = TargetFirst();
    t->GetNodes()->InsertAt(0, MakeCharNode(u'z', 0, 0));
    TargetCaret().SetPosition(t, 1, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
    // Collects the flags of a and c in text order, so the expected {0, 8} reads as a cleared, c
    // kept.
    std::vector<int> flags;
    for (const TCLine* l = TargetFirst(); l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->value == u'a' || l->GetCharNode(uint16_t(i))->value == u'c')
                flags.push_back(l->GetCharNode(uint16_t(i))->flags);
    EXPECT_EQ(flags, (std::vector<int> {0, 8}));
}

// Frames and pictures are treated differently: every paste needs a frame with its own id, but
// equal picture data is stored once and counted by its users.
TEST_F(ClipPasteTest, TwoPastesOfOneClipGetTwoFramesAndOnePicture)
{
    SetText(QStringLiteral("ab"));
    TCImgStack& store = *doc->GetImgStack();
    auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(4, 4, 0x0000FF), true), true);
    picture->m_id = doc->NewFrameId();
    picture->SetFrameRect({0, 0, 720, 720}, true);
    doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
    // An object is anchored by a node of kind 3 whose value is the frame's id. Copying the text
    // finds the frame through that node, and pasting has to write the new id into it.
    Body()->GetFirstLine()->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(picture->m_id), m_att, 3));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();
    ASSERT_TRUE(clip->m_anchoredFrames);
    ASSERT_EQ(clip->m_imageStore->GetSize(), 1);
    // The clip's frame holds the clip's picture: the document's picture keeps its one user.
    EXPECT_EQ(store.GetAt(0)->m_refs, 1);
    // In the plain text form the object becomes a space, and no line end follows because the clip
    // has none.
    EXPECT_EQ(clip->RenderUnicodeText(), QStringLiteral("a b"));

    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    for (int i = 0; i < 2; ++i) {
        // Each round pastes from a fresh copy, because the paste moves the clip's contents into
        // the target and would leave nothing for the second round.
        TCClipData copy;
        copy.CopyFrom(*clip);
        ASSERT_EQ(PasteClipAtCaret(TargetCaret(), copy), 1);
    }
    std::vector<int32_t> ids;
    for (const TCLine* l = TargetFirst(); l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->IsObject())
                ids.push_back(int32_t(l->GetCharNode(uint16_t(i))->value));
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    for (int32_t id : ids)
        EXPECT_TRUE(target->GetAnchoredFrameList()->FindFrameById(id)) << id;
    ASSERT_EQ(target->GetImgStack()->GetSize(), 1);
    // Two references on the one stored picture stand for the two pasted frames; a lower count
    // would let the picture go while a frame still shows it.
    EXPECT_EQ(target->GetImgStack()->GetAt(0)->m_refs, 2);
    // The clipboard clip keeps its own frame and picture.
    EXPECT_EQ(clip->m_anchoredFrames->GetCount(), 1);
}

// A failed read must be noticed before the document is touched, so after each bad clip the text is
// compared as well as the result and the message.
TEST_F(ClipPasteTest, UnreadableClipboardClipLeavesTheDocumentAlone)
{
    // The message is compared as English text, so the strings must not depend on the language of
    // the machine.
    ScopedEnglishStrings strings;
    SetText(QStringLiteral("keep"));
    std::unique_ptr<TCClipData> clip = CopyAll();
    const QByteArray bytes = WriteClipBytes(*clip);
    const QString mime = fw::ClipboardFormatMime(PrivateClipFormat());
    // One sample is a good clip cut short by three bytes, the other a short made-up one. The
    // second needs its length of 11 spelled out because it contains zero bytes, where a length
    // taken from the literal would stop.
    for (const QByteArray& bad : {bytes.left(bytes.size() - 3), QByteArray("\x02\xFF\xFF\x00\x00\x00\x80\x02\x00XY", 11)}) {
        // The clipboard takes ownership of the mime data, so each round makes a new object and
        // does not delete it.
        auto* data = new QMimeData;
        data->setData(mime, bad);
        QGuiApplication::clipboard()->setMimeData(data);
        PlaceAt(2);
        QString error;
        EXPECT_EQ(PasteClipboard(Caret(), 0, &error), 0);
        EXPECT_EQ(error, QStringLiteral("Unexpected file format."));
        EXPECT_EQ(Text(), QStringLiteral("keep\n"));
    }
    // The good bytes paste.
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    QString error;
    EXPECT_EQ(PasteClipboard(Caret(), 0, &error), 1);
    // The caret still stands at offset 2 from the last failed round, so "keep" goes in between
    // "ke" and "ep".
    EXPECT_EQ(Text(), QStringLiteral("kekeepep\n"));
    // The clipboard is shared by the whole process; clearing it keeps this clip out of later
    // tests.
    QGuiApplication::clipboard()->clear();
}

// Frames refer to each other by id, so once the pasted frames have new ids the references among
// them must be rewritten, and a reference to a frame that did not come along must be let go.
TEST_F(ClipPasteTest, ConnectorsAndShapesFollowEachOthersNewIdsAndLetGoOfWhatStayedBehind)
{
    SetText(QStringLiteral("ab"));
    auto* shape = new TCFrame;
    shape->m_type = TCFrame::kRectangle;
    shape->m_id = doc->NewFrameId();
    shape->SetFrameRect({0, 0, 720, 720}, true);
    doc->GetAnchoredFrameList()->AddFrame(shape, TCFrame::kNoZOrder);
    auto* outside = new TCFrame;
    outside->m_type = TCFrame::kRectangle;
    outside->m_id = doc->NewFrameId();
    outside->SetFrameRect({2000, 0, 2720, 720}, true);
    doc->GetAnchoredFrameList()->AddFrame(outside, TCFrame::kNoZOrder);
    auto* connector = new TCFrame;
    connector->m_type = TCFrame::kConnector;
    connector->m_id = doc->NewFrameId();
    connector->SetFrameRect({720, 0, 2000, 720}, true);
    auto link = std::make_unique<TCLinker>();
    // The points are relative to the connector's frame: it runs from x 720 to 2000, which gives
    // the width of 1280.
    link->SetPoints({{0, 0}, {1280, 0}});
    link->m_startFrameId = shape->m_id;
    // The far end is tied to the shape that gets no node in the text and so is not copied.
    link->m_endFrameId = outside->m_id;
    connector->SetContent(std::move(link));
    doc->GetAnchoredFrameList()->AddFrame(connector, TCFrame::kNoZOrder);
    // A text box with a border shape lists the connector and one that stays behind.
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_id = doc->NewFrameId();
    box->SetFrameRect({0, 2000, 720, 2720}, true);
    box->EnsureLineList();
    auto border = std::make_unique<TCTemplate>();
    // One attachment names a frame that is copied, the other an id that belongs to no frame in
    // this test; the second number of each pair has to come through unchanged.
    border->SetAttachments({{connector->m_id, 2}, {4242, 1}});
    box->SetGrapAtt(std::move(border));
    doc->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
    // a [shape] [connector] [box] b; the other shape stays behind.
    TCCharNodeArray* nodes = Body()->GetFirstLine()->GetNodes();
    nodes->InsertAt(1, MakeCharNode(uint32_t(shape->m_id), m_att, 3));
    nodes->InsertAt(2, MakeCharNode(uint32_t(connector->m_id), m_att, 3));
    nodes->InsertAt(3, MakeCharNode(uint32_t(box->m_id), m_att, 3));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();
    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
    TCFrame* pastedShape = nullptr;
    TCFrame* pastedConnector = nullptr;
    TCFrame* pastedBox = nullptr;
    // The clip holds one frame of each of these kinds, so the type is enough to tell the pasted
    // frames apart.
    for (TCFrame* f = target->GetAnchoredFrameList()->GetFirst(); f; f = target->GetAnchoredFrameList()->GetNext(f)) {
        if (f->m_type == TCFrame::kRectangle)
            pastedShape = f;
        if (f->m_type == TCFrame::kConnector)
            pastedConnector = f;
        if (f->m_type == TCFrame::kTextBox)
            pastedBox = f;
    }
    ASSERT_TRUE(pastedShape && pastedConnector && pastedBox);
    auto* pastedLink = dynamic_cast<TCLinker*>(pastedConnector->PeekContent());
    ASSERT_TRUE(pastedLink);
    EXPECT_EQ(pastedLink->m_startFrameId, pastedShape->m_id);
    // An id of 0 means not connected. Keeping the old number could tie the connector to an
    // unrelated frame of the target that happens to use it.
    EXPECT_EQ(pastedLink->m_endFrameId, 0);
    // The box lists the pasted connector under its new id, and only it.
    auto* pastedBorder = dynamic_cast<TCTemplate*>(pastedBox->GetGrapAtt());
    ASSERT_TRUE(pastedBorder);
    std::vector<TCShapeAttachment> listed;
    pastedBorder->GetAttachments(listed);
    EXPECT_EQ(listed, (std::vector<TCShapeAttachment> {{pastedConnector->m_id, 2}}));
}

// A paste into the middle of x|y makes two paragraphs out of one. The first takes the pasted
// paragraph's values, the second keeps the target's, since the clip's last paragraph has no end of
// its own to bring its values along.
TEST_F(ClipPasteTest, SeamsTakeTheFormattingThePartsGive)
{
    // Source paragraphs with a paragraph attribute of their own.
    SetText(QStringLiteral("p1\np2"));
    TCParaAtt indented = doc->GetParaAttArray()->GetAt(0);
    indented.data()[4] = uint8_t(indented.data()[4] + 7);
    const uint16_t own = doc->GetParaAttArray()->FindOrAdd(indented);
    for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
        l->SetParaAttIndex(own);
    std::unique_ptr<TCClipData> clip = CopyAll(); // "p1¶p2": the second paragraph has no end
    TCLine* t = TargetFirst();
    t->GetNodes()->InsertAt(0, MakeCharNode(u'x', 0, 0));
    t->GetNodes()->InsertAt(1, MakeCharNode(u'y', 0, 0));
    // Read before the paste, because the same line carries the pasted paragraph's values
    // afterwards.
    const uint16_t targetPara = t->GetParaAttIndex();
    TargetCaret().SetPosition(t, 1, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
    // x p1 ¶ — the paragraph the paste started inside takes the first pasted paragraph's values.
    TCLine* first = TargetFirst();
    const TCParaAtt& got = target->GetParaAttArray()->GetAt(first->GetParaAttIndex());
    EXPECT_EQ(got.data()[4], indented.data()[4]);
    // p2 y ¶ — the last pasted paragraph runs into the target's and takes its values.
    TCLine* second = caretedit::NextLine(first);
    // Skips lines that merely continue the first paragraph, so the check does not depend on where
    // the text wraps.
    while (second && !second->IsParagraphFirst())
        second = caretedit::NextLine(second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetParaAttIndex(), targetPara);
    EXPECT_EQ(Nodes(TargetFirst()), QStringLiteral("xp1¶p2y¶"));
}

TEST_F(ClipPasteTest, PastedFieldsReferToWhatCameAlongAndTakeTheTargetsSettings)
{
    SetText(QStringLiteral("abc"));
    TCLine* source = Body()->GetFirstLine();
    TCCharNodeArray* nodes = source->GetNodes();
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("here"));
    nodes->InsertAt(1, MakeCharNode(mark->m_id, m_att, 1, 1));
    nodes->InsertAt(3, MakeCharNode(mark->m_id, m_att, 1, 2));
    // The line is now a [ b ] c, so 4 is just before c; each call of put moves on by three, which
    // keeps the fields in the order of the calls.
    int at = 4;
    // Each field goes in with its start mark, one result character and its end mark.
    const auto put = [&](std::unique_ptr<TCField> field, const QString& name) {
        field->SetName(name);
        const uint16_t id = doc->GetFieldArray()->AddField(field);
        EXPECT_NE(id, 0);
        nodes->InsertAt(at++, MakeCharNode(id, m_att, 4, 1));
        nodes->InsertAt(at++, MakeCharNode(u'r', m_att, 4, 4));
        nodes->InsertAt(at++, MakeCharNode(id, m_att, 4, 2));
        return int32_t(id);
    };
    const int32_t plain = put(doc->GetFieldArray()->CreateFieldByTag(0), QStringLiteral("F"));
    put(std::make_unique<TCField_Ref>(doc.get(), TCField_Ref::kSourceBookmark, 5, 0, mark->m_id), QStringLiteral("Ref1"));
    put(std::make_unique<TCField_Ref>(doc.get(), TCField_Ref::kSourceField, 5, 0, plain), QStringLiteral("Ref2"));
    // No field in the source has the id 999, so nothing in the clip can give this reference a new
    // number.
    put(std::make_unique<TCField_Ref>(doc.get(), TCField_Ref::kSourceField, 5, 0, 999), QStringLiteral("Ref3"));
    TCCapEnv* figure = doc->GetTypesetInfo()->GetCaptions().FindOrAdd(QStringLiteral("Figure"), true);
    put(std::make_unique<TCField_Sequence>(doc.get(), 0, figure->m_id), QStringLiteral("Figure_1"));
    auto item = std::make_unique<TCField_IndexItem>(doc.get());
    auto entryNodes = std::make_unique<TCCharNodeArray>(10);
    // The entry carries nodes outside the line, with a source attribute index and flags 8, so
    // remapping the line alone would miss them.
    entryNodes->Add(MakeCharNode(u'e', m_att, 0, 8));
    item->SetEntry(std::move(entryNodes), QStringLiteral("e"), QString(), QString());
    put(std::move(item), QStringLiteral("IndexItem"));
    source->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();

    // The target already uses the ids and has other caption settings.
    target->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mine"));
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<TCField> own = target->GetFieldArray()->CreateFieldByTag(0);
        own->SetName(QStringLiteral("Own%1").arg(i));
        ASSERT_NE(target->GetFieldArray()->AddField(own), 0);
    }
    // Two other labels come first, so that Figure gets a different id in the target than in the
    // source.
    target->GetTypesetInfo()->GetCaptions().FindOrAdd(QStringLiteral("Table"), true);
    target->GetTypesetInfo()->GetCaptions().FindOrAdd(QStringLiteral("Photo"), true);
    TargetCaret().SetPosition(TargetFirst(), 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);

    const TCBookmark* here = target->GetTypesetInfo()->GetBookmarks().FindByName(QStringLiteral("here"));
    ASSERT_TRUE(here);
    // Without a changed id the checks below would also succeed for references that were not
    // translated at all.
    ASSERT_NE(here->m_id, mark->m_id) << "the fixture must move the ids";
    TCField* pastedPlain = nullptr;
    std::vector<TCField_Ref*> refs;
    TCField_Sequence* sequence = nullptr;
    TCField_IndexItem* entry = nullptr;
    TCFieldArray* fields = target->GetFieldArray();
    // Index 4 skips the leading slot and the target's three own fields, leaving the pasted ones.
    // They come in the order they were put in, so refs[0] to refs[2] are Ref1 to Ref3.
    for (int i = 4; i < fields->GetSize(); ++i) {
        TCField* f = fields->GetAt(i);
        ASSERT_TRUE(f);
        if (auto* r = dynamic_cast<TCField_Ref*>(f))
            refs.push_back(r);
        else if (auto* q = dynamic_cast<TCField_Sequence*>(f))
            sequence = q;
        else if (auto* e = dynamic_cast<TCField_IndexItem*>(f))
            entry = e;
        else
            pastedPlain = f;
    }
    ASSERT_TRUE(pastedPlain && sequence && entry);
    ASSERT_NE(int32_t(pastedPlain->GetId()), plain);
    ASSERT_EQ(refs.size(), 3u);
    EXPECT_EQ(refs[0]->GetTargetId(), here->m_id);
    EXPECT_EQ(refs[1]->GetTargetId(), int32_t(pastedPlain->GetId()));
    EXPECT_EQ(refs[2]->GetTargetId(), 999) << "a reference to something left behind is left";
    // The sequence number counts under the target's setting of its label.
    const TCCapEnv* targetFigure = target->GetTypesetInfo()->GetCaptions().FindOrAdd(QStringLiteral("Figure"), false);
    ASSERT_TRUE(targetFigure);
    EXPECT_NE(targetFigure->m_id, figure->m_id);
    EXPECT_EQ(sequence->GetCaptionSettingId(), targetFigure->m_id);
    // The index entry's own text uses the target's attribute table, without a bullet mark.
    ASSERT_TRUE(entry->GetEntry()->GetNodes());
    const TCCharNode& e = (*entry->GetEntry()->GetNodes())[0];
    const TCTextAtt& att = target->GetTextAttArray()->GetAtOrDefault(e.attr);
    EXPECT_EQ(target->GetFontArray()->GetAt(att.GetLatinFace())->GetFaceName(), QStringLiteral("Courier New"));
    EXPECT_EQ(e.flags, 0);
}

// The pieces of a cell cut across two tables are tied together by one shared id, which is the
// frame id of the first piece. When that frame gets a new id, both pieces must follow it or they
// no longer belong together.
TEST_F(ClipPasteTest, SplitCellsShareTheNewIdOfTheirFirstPiece)
{
    SetText(QStringLiteral("x"));
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrameList pieces;
    pieces.AddFrame(tabletest::MakeTableFrame(*doc, page, 1, 2, 0, 0, 1000, 400).release(), TCFrame::kNoZOrder);
    pieces.AddFrame(tabletest::MakeTableFrame(*doc, page, 1, 2, 0, 0, 1000, 400).release(), TCFrame::kNoZOrder);
    TCTableCell* cut = tabletest::CellAt(TableOfFrame(pieces.GetFirst()), 0, 1);
    TCTableCell* rest = tabletest::CellAt(TableOfFrame(pieces.GetLast()), 0, 1);
    cut->SetPieceState(TCTableCell::kFirstPiece);
    cut->GetFrame()->m_ownerFrameId = cut->GetFrame()->m_id;
    rest->SetPieceState(TCTableCell::kLastPiece);
    rest->GetFrame()->m_ownerFrameId = cut->GetFrame()->m_id;
    // Kept before the remap, which changes the frame ids in place.
    const int32_t oldShared = cut->GetFrame()->m_id;
    TCClipData clip;
    clip.m_clipKind = TCClipData::kObjects;
    clip.m_mode = TCClipData::kClipboard;
    clip.CopyDocumentAttributes(*doc);
    clip.m_sourceSerial = doc->GetSerial();
    ASSERT_TRUE(clip.RemapFrames(*target, pieces));
    EXPECT_NE(cut->GetFrame()->m_id, oldShared);
    EXPECT_EQ(cut->GetSplitId(), cut->GetFrame()->m_id);
    EXPECT_EQ(rest->GetSplitId(), cut->GetFrame()->m_id);
    // A whole cell keeps no shared id.
    EXPECT_EQ(tabletest::CellAt(TableOfFrame(pieces.GetLast()), 0, 0)->GetSplitId(), 0);
}

// Which paragraph values the last pasted paragraph ends with, by where the paste lands.
TEST_F(ClipPasteTest, SeamsOfABulletedLastParagraph)
{
    // caretOffset counts across the whole target text, paragraph ends included: in "x\n" offset 2
    // is the start of the empty paragraph after x.
    struct Case {
        const char* name;
        const char* targetText;
        int caretOffset;
        bool bulletOnLast;
        bool lastKeepsOwn;
    };
    const Case cases[] = {
        {"before an empty paragraph, bulleted: stays its own", "x\n", 2, true, true},
        {"before an empty paragraph, plain: joins it", "x\n", 2, false, false},
        {"at the document's start, bulleted: stays its own", "yz", 0, true, true},
        {"at the document's start, plain: joins the text after", "yz", 0, false, false},
        {"inside a paragraph, plain: joins the text after", "yz", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetText(QStringLiteral("p1\np2"));
        TCParaAtt indented = doc->GetParaAttArray()->GetAt(0);
        indented.data()[4] = uint8_t(indented.data()[4] + 9);
        const uint16_t own = doc->GetParaAttArray()->FindOrAdd(indented);
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            l->SetParaAttIndex(own);
        if (c.bulletOnLast)
            Next(Body()->GetFirstLine())->GetNodes()->operator[](0).flags = 8;
        std::unique_ptr<TCClipData> clip = CopyAll(); // "p1¶p2": the second paragraph has no end
        // Every case starts from a fresh document, so nothing pasted by the previous case can
        // influence the seam.
        target = std::make_unique<CZelDoc>();
        ASSERT_TRUE(target->OnNewDocument());
        TCLine* t = TargetFirst();
        const QString text = QString::fromUtf8(c.targetText);
        int i = 0;
        for (const QString& para : text.split(QLatin1Char('\n'))) {
            for (QChar ch : para)
                t->GetNodes()->InsertAt(i++, MakeCharNode(ch.unicode(), 0, 0));
            // The last paragraph gets no end node, because the new document's line already closes
            // with one.
            if (para != text.split(QLatin1Char('\n')).last())
                t->GetNodes()->InsertAt(i++, MakeCharNode(10, 0, 0));
        }
        // The text went into a single line; the reflow gives the second paragraph a line of its
        // own, which the walk to the caret below relies on.
        ReflowFrame(target.get(), TargetFirst()->GetFrame());
        TCLine* at = TargetFirst();
        int offset = c.caretOffset;
        // For "x\n" the first line has 2 characters, so offset 2 becomes offset 0 of the next
        // line; for "yz" offsets 0 and 1 stay in the first line.
        while (offset >= at->GetCharCount() && caretedit::NextLine(at)) {
            offset -= at->GetCharCount();
            at = caretedit::NextLine(at);
        }
        TargetCaret().SetPosition(at, offset, TCCaret::kText);
        ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
        const TCLine* p2 = nullptr;
        for (const TCLine* l = TargetFirst(); l && !p2; l = caretedit::NextLine(l))
            for (int k = 0; k + 1 < l->GetCharCount(); ++k)
                if (l->GetCharNode(uint16_t(k))->value == u'p' && l->GetCharNode(uint16_t(k + 1))->value == u'2')
                    p2 = l;
        ASSERT_TRUE(p2);
        // Compares the changed byte and not the index, since the source and the target number
        // their paragraph attributes separately.
        const bool keptOwn = target->GetParaAttArray()->GetAt(p2->GetParaAttIndex()).data()[4] == indented.data()[4];
        EXPECT_EQ(keptOwn, c.lastKeepsOwn) << Nodes(TargetFirst()).toStdString();
    }
}

// With m_copyAgain set, a remap must hand the target copies of the clip's frames, so that the clip
// can be used again with its frame, id and picture as they were.
TEST_F(ClipPasteTest, CopyAgainLeavesTheClipsFrameAndPictureItsOwn)
{
    SetText(QStringLiteral("ab"));
    TCImgStack& store = *doc->GetImgStack();
    auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), pagetest::SolidDib(4, 4, 0x00FF00), true), true);
    picture->m_id = doc->NewFrameId();
    picture->SetFrameRect({0, 0, 720, 720}, true);
    doc->GetAnchoredFrameList()->AddFrame(picture, TCFrame::kNoZOrder);
    Body()->GetFirstLine()->GetNodes()->InsertAt(1, MakeCharNode(uint32_t(picture->m_id), m_att, 3));
    Body()->GetFirstLine()->SetLineFlag(1, 1);
    std::unique_ptr<TCClipData> clip = CopyAll();
    ASSERT_TRUE(clip->m_anchoredFrames);
    auto* own = dynamic_cast<TCImgObj*>(clip->m_anchoredFrames->GetFirst());
    ASSERT_TRUE(own);
    const int32_t ownId = own->m_id, ownKey = own->m_imageKey;
    // One clip remapped twice with copies of its line, as a caller pasting it several times does.
    clip->m_copyAgain = 1;
    clip->m_mode = TCClipData::kClipboard;
    std::vector<int32_t> ids;
    for (int i = 0; i < 2; ++i) {
        TCLine line(*clip->m_text->GetFirst());
        // The copied line gets a node array of its own, because the remap writes new ids into the
        // nodes and the second round has to start from the clip's original ones.
        auto nodes = std::make_unique<TCCharNodeArray>(10);
        for (int k = 0; k < clip->m_text->GetFirst()->GetCharCount(); ++k)
            nodes->Add(*clip->m_text->GetFirst()->GetCharNode(uint16_t(k)));
        line.SetNodes(std::move(nodes));
        ASSERT_TRUE(clip->RemapLineAttributes(*target, &line, false, false));
        // The line is local and ends with this round, so the clip's record of anchor arrays is
        // emptied and the target's frames are unhooked from it; otherwise they would point at a
        // destroyed line.
        clip->m_anchorNodeArrays.clear();
        for (TCFrame* f = target->GetAnchoredFrameList()->GetFirst(); f; f = target->GetAnchoredFrameList()->GetNext(f))
            if (f->m_anchorLine == &line)
                f->m_anchorLine = nullptr;
        for (int k = 0; k < line.GetCharCount(); ++k)
            if (line.GetCharNode(uint16_t(k))->IsObject())
                ids.push_back(int32_t(line.GetCharNode(uint16_t(k))->value));
    }
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    for (int32_t id : ids)
        EXPECT_TRUE(target->GetAnchoredFrameList()->FindFrameById(id)) << id;
    ASSERT_EQ(target->GetImgStack()->GetSize(), 1);
    EXPECT_EQ(target->GetImgStack()->GetAt(0)->m_refs, 2);
    // The clip's frame is still there as it was, its picture in the clip's own store.
    EXPECT_EQ(clip->m_anchoredFrames->GetFirst(), own);
    EXPECT_EQ(own->m_id, ownId);
    EXPECT_EQ(own->GetImageStack(), clip->m_imageStore.get());
    EXPECT_EQ(own->m_imageKey, ownKey);
    EXPECT_TRUE(clip->m_imageStore->FindItem(ownKey));
}

// Offset 0 of a line is not always the start of a paragraph. At the start of a wrapped line the
// paste still lands inside the paragraph, so a loses its bullet mark just as it does in the middle
// of a line.
TEST_F(ClipPasteTest, APasteAtTheStartOfAWrappedLineMergesItsFirstParagraph)
{
    SetText(QStringLiteral("ab\ncd"));
    for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
        l->GetNodes()->operator[](0).flags = 8;
    std::unique_ptr<TCClipData> clip = CopyAll();
    // A target paragraph long enough to wrap; the paste goes at the start of its second line.
    TCLine* t = TargetFirst();
    t->GetNodes()->InsertText(QString(300, QLatin1Char('w')), 0, 0);
    MarkLineRelayout(t);
    ReflowFrame(target.get(), t->GetFrame());
    TCLine* wrapped = caretedit::NextLine(TargetFirst());
    // If the 300 characters fitted on one line there would be no second line to paste into, so the
    // test stops here.
    ASSERT_TRUE(wrapped && !wrapped->IsParagraphFirst()) << "the fixture must wrap";
    TargetCaret().SetPosition(wrapped, 0, TCCaret::kText);
    ASSERT_EQ(PasteClipAtCaret(TargetCaret(), *clip), 1);
    std::vector<int> flags;
    for (const TCLine* l = TargetFirst(); l; l = caretedit::NextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->value == u'a' || l->GetCharNode(uint16_t(i))->value == u'c')
                flags.push_back(l->GetCharNode(uint16_t(i))->flags);
    EXPECT_EQ(flags, (std::vector<int> {0, 8}));
}
