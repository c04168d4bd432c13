// The whole document through open → save → open: one document holding every kind of record the
// model carries today comes back with identical streams (read by olefile, not by our own reader),
// and saving the reopened document twice gives the same bytes.
#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/appenv.h"
#include "app/services.h"
#include "docfile/olefile_testing.h"
#include "docfile/zeldoc.h"
#include "doctools/attach.h"
#include "drawing/drawbasic.h"
#include "fields/bookmark.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "framework/globalmem.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "interchange/htmlcontent.h"
#include "layout/navigation_testdoc.h"
#include "model/framerecinfo.h"
#include "model/modelprompt.h"
#include "model/pagenumbering.h"
#include "model/style.h"
#include "model/typeset.h"
#include "pictures/animate.h"
#include "pictures/cntritem.h"
#include "pictures/dib_testing.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "shapes/template.h"
#include "table/table_testing.h"

namespace {

// Text in which a stream's path is followed by its size, as in "Embedding 5/CONTENTS 6600 ". Tests
// can look for one stream by its beginning, or compare two whole files with a single equality.
QString OlefileStreams(const QString& path) { return olefiletest::StreamDigests(path); }

// A file that cannot be opened gives an empty array. The callers assert that the save succeeded
// first, so two unreadable files do not pass as equal.
QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a rich document and records the ids of model messages raised while it is saved and
// loaded. The files go into a temporary folder of the test's own.
class RoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid());
        // The hook captures this fixture, so TearDown has to put the previous one back before the
        // fixture is destroyed.
        previousHook = SetModelMessageHook([this](int id, const std::vector<int>&) { shown.push_back(id); });
    }
    void TearDown() override { SetModelMessageHook(previousHook); }

    // Text with a field and a bookmark, a footnote area, header settings, a user style, a drawing
    // object, an auto-shape, an embedded object with its picture and storage, a background picture, a presentation page with a picture, the
    // show-wide background picture, an animated picture, a linked picture and an attached file.
    void Build(TestDoc& d)
    {
        CZelDoc& doc = d.doc;
        TCPage* page = d.AddPage();
        page->CreateBodyFrames();
        // The page has no first frame to rely on until CreateBodyFrames has run, so the two calls
        // keep this order.
        TCFrame* body = page->GetFirstFrame();
        body->EnsureLineList();
        // Latin and Hangul stand in the same paragraph, so both kinds of text go through the file.
        TestDoc::AddLine(body, QStringLiteral("Dear \uD55C\uAE00 reader,\n"), true, true);

        auto link = std::make_unique<TCField_Hyper>();
        link->m_linkKind = TCField_Hyper::kWeb;
        link->m_address = QStringLiteral("http://example.org/");
        link->SetName(QStringLiteral("home"));
        // AddField is given a named pointer of the base type, so the hyperlink field is filled in
        // through its own type first and moved into a base pointer afterwards.
        std::unique_ptr<TCField> field = std::move(link);
        ASSERT_NE(doc.GetFieldArray()->AddField(field), 0);
        ASSERT_NE(doc.GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("start")), nullptr);
        doc.GetTypesetInfo()->GetFootnote().m_noteCount = 3;

        TCFrame* notes = d.AddFrame(page, TCFrame::kFootnoteArea, &page->GetLayoutFrames());
        // The note area refers to the body frame by id rather than by pointer, so the link depends
        // on frame ids being kept in the file.
        notes->m_ownerFrameId = body->m_id;
        TestDoc::AddLine(notes, QStringLiteral("1 A note.\n"), true, true);
        // The header is held through a base type, so the cast is checked before the gap is written
        // through it.
        ASSERT_NE(dynamic_cast<TCHeaderFooter*>(page->m_header.get()), nullptr);
        dynamic_cast<TCHeaderFooter*>(page->m_header.get())->m_gap = 99;

        uint16_t textIndex = 0, paraIndex = 0;
        // A non-zero result means that the style exists; the two indices it hands out are not
        // needed here.
        ASSERT_NE(doc.FindOrAddStyle(QStringLiteral("Letterhead"), &textIndex, &paraIndex), 0);

        TCFrame* line = d.AddFrame(page, TCFrame::kLine, doc.GetBodyAnchoredFrames());
        line->m_rect = {1000, 2000, 4000, 2000};
        auto stroke = std::make_unique<TCDrawLine>();
        // The points are relative to the frame: its rectangle runs from 1000 to 4000, so the
        // stroke goes from 0 to 3000 with no height.
        stroke->SetPoints({{0, 0}, {3000, 0}});
        line->SetContent(std::move(stroke));

        TCFrame* star = d.AddFrame(page, TCFrame::kTextBox, doc.GetBodyAnchoredFrames());
        star->m_rect = {1000, 3000, 4000, 4500};
        std::unique_ptr<TCTemplate> shape = CreateAutoShapeByFamily(TCTemplate::kStarTag);
        // The shape's box starts at zero and has the frame's size: 4000 - 1000 = 3000 wide and
        // 4500 - 3000 = 1500 high.
        shape->CreateShape({0, 0, 3000, 1500}, 308);
        star->SetGrapAtt(std::move(shape));

        // An embedded object: a kind-1 item with its cached picture and a storage of its own.
        TCFrame* object = d.AddFrame(page, TCFrame::kOleItem, doc.GetBodyAnchoredFrames());
        object->m_rect = {5000, 2000, 8000, 4000};
        auto item = std::make_unique<CZelCntrItem>();
        // The number has to agree with the storage name "Embedding 5" created below, where the
        // item's data is read from.
        item->m_itemNumber = 5;
        item->m_kind = CZelCntrItem::kKindMetafile;
        item->SetDocRect(object->m_rect);
        // The same size as the rectangle in another unit: 3000 by 2000 twips at 2540 hundredths of
        // a millimetre to 1440 twips gives 5291.7 and 3527.8, rounded to 5292 and 3528.
        item->SetObjectExtentField({5292, 3528});
        item->m_cacheBits = {1, 0, 9, 0, 0, 3, 12, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0, 3, 0, 0, 0, 0, 0};
        {
            // A compound file in memory plays the container the object came from. It is gone at
            // the end of this block, so the item must have what it needs from it by then.
            auto memory = fw::CompoundFile::CreateInMemory();
            auto root = memory->Root();
            auto storage = root->CreateStorage(QStringLiteral("Embedding 5"));
            storage->SetClass({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
            // 22 characters repeated 300 times make the 6600 bytes that the stream list is checked
            // for later. That is above the 4096 bytes below which a compound file normally puts a
            // stream in its mini stream, while the 3-byte stream below is under that limit, so
            // both ways of storing are covered.
            const QByteArray data = QByteArray("the object's own data ").repeated(300);
            storage->CreateStream(QStringLiteral("CONTENTS"))->Write(data.constData(), size_t(data.size()));
            storage->CreateStorage(QStringLiteral("ObjectPool"))->CreateStream(QStringLiteral("\001Ole"))->Write("ole", 3);
            ASSERT_TRUE(item->ReadItem(*root));
        }
        object->SetContent(std::move(item));

        TCImgStack& store = *doc.GetImgStack();
        // The first of six different pictures put into the stack: this one, one for the
        // presentation page, one for the whole show, the picture object's own and two animation
        // frames. The reopened document is expected to have exactly these six.
        doc.m_backgroundKey = store.AddImageData({}, TestDib(1), true);
        doc.m_flags |= 0x100000;
        auto show = std::make_unique<CPresentPage>();
        show->m_pictureKey = store.AddImageData({}, TestDib(2), true);
        show->m_memo = QStringLiteral("speaker notes");
        page->m_showSettings = std::move(show);
        // Sets the picture background and clears the gradient one, leaving the other flags as they
        // were.
        doc.GetPresentObj()->m_flags =
            (doc.GetPresentObj()->m_flags | CPresentObj::kShowBackground) & ~CPresentObj::kGradientBackground;
        doc.GetPresentObj()->m_backgroundKey = uint32_t(store.AddImageData({}, TestDib(3), true));

        // A flipped, cropped picture with a two-frame animation, and a linked picture whose file
        // is not stored.
        auto* picture = new TCImgObj(QStringLiteral("C:\\pictures\\wave.gif"), &store,
                                     store.AddImageData({}, TestDib(4), true), true);
        // The two picture frames are made without the test document's AddFrame, so the id, the
        // place in a frame list and the page are given by hand.
        picture->m_id = doc.NewFrameId();
        picture->OffsetBy(1500, 5000);
        picture->m_crop = {100, 200, 99000, 98000};
        picture->m_tone[1] = 12;
        auto animation = std::make_unique<CAnimateImage>();
        // The animation's frames are keys into the same stack as the picture's own image, so it is
        // given that stack.
        animation->m_store = &store;
        animation->m_pause = 25;
        // The count comes first, so that frames 0 and 1 exist when they are filled in.
        animation->SetFrameCount(2);
        animation->SetFrame(0, store.AddImageData(QStringLiteral("AniGif"), TestDib(5), true), 0, 0, 2, 1, 10, -1);
        animation->SetFrame(1, store.AddImageData(QStringLiteral("AniGif"), TestDib(6), true), 1, 0, 1, 1, 20, 3);
        picture->SetAnimation(std::move(animation));
        page->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
        picture->SetPage(page, 0);
        auto* linked = new TCImgObj;
        linked->m_id = doc.NewFrameId();
        // No file of this name is written, and no image data goes into the stack for it. The frame
        // carries just the path, which is why it does not raise the picture count.
        linked->m_path = dir.filePath("linked.png");
        linked->m_imgFlags = TCImgObj::kFlipH;
        linked->SetImageStack(&store);
        linked->SetFrameRect({2000, 7000, 3000, 8000}, true);
        doc.GetBodyAnchoredFrames()->AddFrame(linked, TCFrame::kNoZOrder);
        linked->SetPage(page, 0);

        // A table with a diagonal, a formula and Korean text in its cells.
        std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(
            doc, page, 2, 3, 1000, 9000, 1500, 600,
            {QStringLiteral("\uD488\uBAA9"), QStringLiteral("12"), QStringLiteral("=B1*2")});
        // The cells are chained in order, so two steps on from the first one is the third cell of
        // the first row. That is the cell whose text is the formula, and the reopened table is
        // asked for it as cell 2 of its first row.
        TCTableCell* cell = TableOfFrame(table.get())->GetFirstCell();
        TCCellDiagonal diagonal;
        diagonal.m_flags = TCCellDiagonal::kFalling;
        cell->SetDiagonal(&diagonal);
        cell->m_next->m_next->SetFormulaAndFormat(QStringLiteral("=B1*2"), QStringLiteral("#,##0"));
        // Record information on a cell (name only) and on a text box (text, picture and both strings).
        auto cellRecord = std::make_unique<TCFrameRecInfo>();
        cellRecord->SetName(QStringLiteral("\uACB0\uC7AC"));
        cellRecord->m_number = 3;
        // This record sits on a cell of a table that goes into the page's own body frames, while
        // the form below is in the document's anchored list. The search for the first record frame
        // walks the anchored list, so it finds the form and not this cell.
        cell->GetFrame()->SetRecordInfo(std::move(cellRecord));
        TCFrame* form = d.AddFrame(page, TCFrame::kTextBox, doc.GetBodyAnchoredFrames());
        form->m_rect = {9500, 1000, 11000, 2000};
        TestDoc::AddLine(form, QStringLiteral("approved\n"), true, true);
        auto formRecord = std::make_unique<TCFrameRecInfo>();
        formRecord->SetName(QStringLiteral("approver"));
        formRecord->m_number = 7;
        formRecord->m_dialogValue = 1;
        // The length 8 covers "approved" alone; the frame's line has the same text followed by its
        // paragraph end.
        SetRecInfoText(&doc, formRecord.get(), 8, u"approved");
        // The byte vector is a temporary that lives until the end of this statement, so its
        // pointer is of no use after the call returns.
        SetRecInfoPicture(&doc, formRecord.get(), 3, std::vector<uint8_t>{1, 2, 3}.data());
        // Length and bytes are separate fields and are set by hand here, so they have to agree: 2
        // for the two characters, and 1 for the single one below.
        formRecord->m_secondLength = 2;
        formRecord->m_second = {'s', '2'};
        formRecord->m_thirdLength = 1;
        formRecord->m_third = {'t'};
        form->SetRecordInfo(std::move(formRecord));
        // The table frame was held by the smart pointer while its cells were being filled; from
        // here on the frame list has it.
        page->GetBodyFrames().AddFrame(table.release(), TCFrame::kNoZOrder);

        // An HTML element frame: an embedded object's tag kept with its attributes and inner text.
        TCFrame* embedded = d.AddFrame(page, TCFrame::kHtmlPlaceholder, doc.GetBodyAnchoredFrames());
        embedded->m_rect = {6000, 7000, 9000, 8500};
        auto html = std::make_unique<TCHtmlContent>();
        html->tagText = QStringLiteral("OBJECT");
        html->innerText = QStringLiteral("<param name=\"src\" value=\"\uD55C.swf\">");
        // The second attribute has a name and a null value. The reload check asks for null and not
        // just for an empty string, so the file has to keep that difference.
        html->pairs = {{QStringLiteral("classid"), QStringLiteral("clsid:1")}, {QStringLiteral("width"), QString()}};
        embedded->SetContent(std::move(html));

        QFile attached(dir.filePath("minutes.txt"));
        ASSERT_TRUE(attached.open(QIODevice::WriteOnly));
        attached.write(attachedBytes);
        attached.close();
        auto entry = std::make_unique<TCAttachFile>();
        entry->m_state = TCAttachFile::kAttached;
        // The entry has just the path of the file on disk, so the file must still be there when
        // the document is saved. The test removes it only after the first save.
        entry->m_name = attached.fileName();
        doc.GetAttachArray()->Add(std::move(entry));
    }

    QTemporaryDir dir;
    // Ids of the model messages raised so far, in order. A clean run leaves it empty.
    std::vector<int> shown;
    ModelMessageHook previousHook;
    // 23 bytes repeated 300 times, 6900 in all. The extracted attachment is compared with this.
    const QByteArray attachedBytes = QByteArray("minutes of the meeting\n").repeated(300);
};

// Saves a built document as the first file, reloads it, and saves the reloaded one twice. Model
// values are checked after the first load, stream contents between the first and second file, and
// raw bytes between the second and third. A last load of the second file shows that the attachment
// got through both saves.
TEST_F(RoundTrip, EveryRecordKindSurvivesOpenSaveOpen)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    const QString first = dir.filePath("first.mrt"), second = dir.filePath("second.mrt"),
                  third = dir.filePath("third.mrt");
    {
        // The source document lives in its own block, so it is gone before the file is loaded and
        // the checks cannot lean on its state.
        TestDoc d;
        Build(d);
        ASSERT_TRUE(d.doc.SaveToCompoundFile(first));
    }
    QFile::remove(dir.filePath("minutes.txt")); // from now on only the document holds it

    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    EXPECT_EQ(reopened.GetImgStack()->GetSize(), 6);
    CTable* table = nullptr;
    // The table was added to the page's body frames, so it is searched for there and not in the
    // anchored list.
    for (TCFrame* f = reopened.GetBodyPages()->GetAt(0)->GetBodyFrames().GetFirst(); f;
         f = reopened.GetBodyPages()->GetAt(0)->GetBodyFrames().GetNext(f))
        if (CTable* t = TableOfFrame(f))
            table = t;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetRowCount(), 2);
    EXPECT_NE(table->GetFirstCell()->GetDiagonal(), nullptr);
    EXPECT_EQ(table->GetFirstRow()->GetCellAt(2)->GetFormula()->GetFormula(), QStringLiteral("=B1*2"));
    ASSERT_EQ(reopened.GetItems().size(), 1u);
    const TCHtmlContent* html = nullptr;
    for (TCFrame* f = reopened.GetBodyAnchoredFrames()->GetFirst(); f; f = reopened.GetBodyAnchoredFrames()->GetNext(f))
        if (f->m_type == TCFrame::kHtmlPlaceholder)
            html = dynamic_cast<const TCHtmlContent*>(f->PeekContent());
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->innerText, QStringLiteral("<param name=\"src\" value=\"\uD55C.swf\">"));
    ASSERT_EQ(html->pairs.size(), 2u);
    EXPECT_TRUE(html->pairs[1].second.isNull());
    // Both records come back with their texts, picture and strings.
    const auto* signerRecord = dynamic_cast<const TCFrameRecInfo*>(table->GetFirstCell()->GetFrame()->GetRecordInfo());
    // The form is the one record frame in the anchored list, so the document's first record frame
    // has to be it. The cell's record is reached through the table instead.
    const TCFrameRecInfo* approverRecord = dynamic_cast<const TCFrameRecInfo*>(
        reopened.GetFirstRecordFrame() ? reopened.GetFirstRecordFrame()->GetRecordInfo() : nullptr);
    // Both casts are checked together before the references below are bound to what they point at.
    ASSERT_TRUE(signerRecord && approverRecord);
    const TCFrameRecInfo& signer = *signerRecord;
    const TCFrameRecInfo& approver = *approverRecord;
    EXPECT_EQ(signer.m_number, 3);
    EXPECT_EQ(signer.GetName(), QStringLiteral("\uACB0\uC7AC"));
    EXPECT_EQ(approver.GetName(), QStringLiteral("approver"));
    EXPECT_EQ(approver.GetText(), QStringLiteral("approved"));
    EXPECT_EQ(approver.m_dialogValue, 1);
    // The record was given 3 picture bytes, yet its size after the reload is expected to be 4.
    EXPECT_EQ(approver.m_pictureSize, 4);
    EXPECT_EQ(approver.m_third.front(), 't');
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    const QString streams = OlefileStreams(first);
    // The space after the name closes it, so "File1 " would not be satisfied by a name such as
    // "File10".
    EXPECT_TRUE(streams.contains(QStringLiteral("AttachFiles/File1 "))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("Embedding 5/CONTENTS 6600 "))) << streams.toStdString();
    EXPECT_TRUE(streams.contains(QStringLiteral("Embedding 5/ObjectPool/\001Ole 3 "))) << streams.toStdString();
    EXPECT_EQ(OlefileStreams(second).toStdString(), streams.toStdString());
    // Saved again, the reopened document gives the same bytes.
    ASSERT_TRUE(reopened.SaveToCompoundFile(third));
    // Bytes are compared only between two saves of the same reopened document. The first file,
    // written from the built document, is held to equal stream contents and not to an equal
    // layout.
    EXPECT_EQ(FileBytes(third), FileBytes(second));

    CZelDoc last;
    // The text file was deleted before the first load, so whatever this document can extract has
    // come through two saves.
    ASSERT_TRUE(last.LoadFromCompoundFile(second));
    ASSERT_EQ(last.GetAttachArray()->GetSize(), 1u);
    const QString extracted = dir.filePath("extracted.txt");
    auto cf = fw::CompoundFile::Open(second);
    auto root = cf->Root();
    // The attachment is read from the storage passed in, so the compound file and its root have to
    // stay open during the call.
    last.GetAttachArray()->ExtractTo(*last.GetAttachArray()->GetAt(0), extracted, root.get());
    EXPECT_EQ(FileBytes(extracted), attachedBytes);
    EXPECT_EQ(last.GetImgStack()->GetSize(), 6);
    EXPECT_TRUE(shown.empty());
}

// Options whose new-document defaults differ from the built-in ones in every part a new
// document takes: paper, facing pages, the two page layouts and a user style. Installed for the
// object's lifetime.
class NewDocumentOptions {
public:
    // The environment in force is remembered before the body runs, because its last step replaces
    // it. The new one is installed when its values are complete.
    NewDocumentOptions() : m_previous(GetAppEnv())
    {
        TCPaperSize paper;
        paper.SetPaperSize(10320, 14580);
        env.SetDefaultPaperSize(&paper);
        TCPagination facing;
        facing.m_optionA = 1;
        env.SetDefaultPagination(&facing);
        // The two layouts mirror each other: 1500 left and 900 right on odd pages, 900 and 1500 on
        // even ones. The odd one also sets a top margin and the even one a bottom margin, so a
        // mix-up of the two shows in a comparison.
        odd.m_left = 1500;
        odd.m_right = 900;
        odd.m_top = 1000;
        even.m_left = 900;
        even.m_right = 1500;
        even.m_bottom = 1100;
        env.SetDefaultPageLayout1(odd);
        env.SetDefaultPageLayout2(even);
        TCStyleAtt memo;
        memo.m_name = QStringLiteral("Memo");
        env.GetStyleAttArray()->AddStyle(memo);
        env.m_face2 = QStringLiteral("DejaVu Sans");
        SetAppEnv(&env);
    }
    ~NewDocumentOptions() { SetAppEnv(m_previous); }
    // The global setting points at this object's own env, and the destructor puts the previous one
    // back. A copy would restore a second time and have an env that was not installed.
    NewDocumentOptions(const NewDocumentOptions&) = delete;
    NewDocumentOptions& operator=(const NewDocumentOptions&) = delete;

    TCAppEnv env;
    TCPageLayout odd, even;

private:
    TCAppEnv* m_previous;
};

// The ids of every frame on the first pages of the three page arrays.
std::vector<int32_t> FirstPageFrameIds(const CZelDoc& doc)
{
    // Collects from each page of the arrays in the order body, master, web, so the result also
    // tells in which order ids were handed out. With facing pages that is one body page, two
    // master pages and one web page: 1, 2, 3, 4.
    std::vector<int32_t> ids;
    for (TCPageArray* array : {doc.GetBodyPages(), doc.GetMasterPages(), doc.GetWebPages()})
        for (int i = 0; i < array->GetSize(); ++i)
            for (TCFrame* f = array->GetAt(i)->GetFirstFrame(); f; f = array->GetAt(i)->GetBodyFrames().GetNext(f))
                ids.push_back(f->m_id);
    return ids;
}

TEST(NewDocument, TakesTheOptionsPagesAndStylesAndEveryFirstPageHasItsFrames)
{
    InstallDocumentServices();
    // Has to exist before OnNewDocument runs, since that is when the options are taken over.
    NewDocumentOptions options;
    CZelDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());

    // Facing pages: two master pages, the odd-page layout first.
    ASSERT_EQ(doc.GetMasterPages()->GetSize(), 2);
    ASSERT_EQ(doc.GetBodyPages()->GetSize(), 1);
    ASSERT_EQ(doc.GetWebPages()->GetSize(), 1);
    EXPECT_EQ(doc.GetMasterPages()->GetAt(0)->m_layout, options.odd);
    EXPECT_EQ(doc.GetMasterPages()->GetAt(1)->m_layout, options.even);
    TCPage* body = doc.GetBodyPages()->GetAt(0);
    // The body page takes the layout of the first master page, the odd one.
    EXPECT_EQ(body->m_layout, options.odd);
    for (TCPage* page : {body, doc.GetMasterPages()->GetAt(0), doc.GetMasterPages()->GetAt(1)}) {
        EXPECT_EQ(page->m_paper.m_width, 10320);
        EXPECT_EQ(page->m_paper.m_height, 14580);
    }
    // The web page: the default paper a thousand A4 heights long, margins of 113 twips.
    TCPage* web = doc.GetWebPages()->GetAt(0);
    EXPECT_EQ(web->m_paper.m_width, 10320);
    // 16838 times 1000.
    EXPECT_EQ(web->m_paper.m_height, 16838000);
    for (int side : {0, 1, 7, 8})
        EXPECT_EQ(web->m_layout.GetMargin(unsigned(side)), 113) << side;
    // Both margins come off: 2 × 113 = 226, which leaves 16837774 of the height here and 10094 of
    // the width below.
    EXPECT_EQ(web->m_layout.m_regionSize[0], 16838000 - 226);
    EXPECT_EQ(web->m_layout.m_columnWidth[0][0], 10320 - 226);

    // Every first page has its frames, each with its own id; the body text is one empty paragraph.
    EXPECT_EQ(FirstPageFrameIds(doc), std::vector<int32_t>({1, 2, 3, 4}));
    // The counter stands at the last id given out and not at the next free one: after four frames
    // it is 4.
    EXPECT_EQ(doc.m_nextFrameId, 4);
    TCLine* line = body->GetFirstLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(body->GetFirstFrame()->GetLineList()->GetNext(line), nullptr);
    // The empty paragraph still has one character, its end mark of value 10. The web page differs:
    // it has a frame but no line at all.
    ASSERT_EQ(line->GetCharCount(), 1);
    EXPECT_EQ(line->GetCharNode(0)->value, 10u);
    EXPECT_TRUE(line->IsParagraphFirst() && line->IsParagraphLast());
    EXPECT_EQ(web->GetFirstLine(), nullptr);
    // The user's style set and Latin face are the new document's.
    EXPECT_NE(doc.GetStyleAttArray()->FindByName(QStringLiteral("Memo")), nullptr);
    // The face set as m_face2 in the options is the one that the default text attributes use for
    // Latin text.
    EXPECT_EQ(doc.GetFontName(doc.GetDefaultTextAtt()->GetLatinFace()), QStringLiteral("DejaVu Sans"));

    // Without options (nothing loaded them) the built-in pages still get their frames.
    SetAppEnv(nullptr);
    // The environment was just set to null, so this document falls back on built-in values: a
    // single master page, hence three frames, and no "Memo" style. The options object still puts
    // the earlier environment back when it ends.
    CZelDoc plain;
    ASSERT_TRUE(plain.OnNewDocument());
    EXPECT_EQ(plain.GetMasterPages()->GetSize(), 1);
    EXPECT_EQ(FirstPageFrameIds(plain), std::vector<int32_t>({1, 2, 3}));
    ASSERT_NE(plain.GetBodyPages()->GetAt(0)->GetFirstLine(), nullptr);
    EXPECT_EQ(plain.GetStyleAttArray()->FindByName(QStringLiteral("Memo")), nullptr);
}

TEST_F(RoundTrip, ANewDocumentSavesAndReopensWithIdenticalStreams)
{
    if (!olefiletest::Available())
        GTEST_SKIP() << "python3 with olefile is not installed";
    // Stays alive through the saves and loads, so the reopened documents are made under the same
    // options as the new one.
    NewDocumentOptions options;
    const QString first = dir.filePath("new.mrt"), second = dir.filePath("again.mrt"), third = dir.filePath("third.mrt");
    {
        CZelDoc doc;
        ASSERT_TRUE(doc.OnNewDocument());
        ASSERT_TRUE(doc.SaveToCompoundFile(first));
    }
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    EXPECT_EQ(reopened.GetMasterPages()->GetSize(), 2);
    // The ids come back from the file with the same values and in the same order as in a fresh
    // document with these options.
    EXPECT_EQ(FirstPageFrameIds(reopened), std::vector<int32_t>({1, 2, 3, 4}));
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    const QString streams = OlefileStreams(first);
    // The web page is expected to have a stream of its own, and the space again ends the name.
    EXPECT_TRUE(streams.contains(QStringLiteral("WebPAGE0 "))) << streams.toStdString();
    EXPECT_EQ(OlefileStreams(second).toStdString(), streams.toStdString());
    ASSERT_TRUE(reopened.SaveToCompoundFile(third));
    // As in the test above, the bytes are compared between two saves of one reopened document.
    EXPECT_EQ(FileBytes(third), FileBytes(second));
    EXPECT_TRUE(shown.empty());
}

} // namespace
