// The approval-record methods through the in-process dispatch on the active document of the
// program's own main frame.
#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "docfile/approvalfields.h"
#include "docfile/drafts.h"
#include "editing/charnode.h"
#include "docfile/recinfoops.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "app/services.h"
#include "imgfx.h"
#include "pictures/imgstack.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "print/pagelayout.h"
#include "table/table.h"
#include "table/table_testing.h"
#include "model/textatt.h"
#include "view/pagedraw.h"
#include "view/zelview.h"

namespace {

using automationtest::AppHost;

// Joins the lines with nothing in between, because paragraph ends are characters of the text
// themselves. A box holding "new" therefore reads as "new\n". Each node's value is taken as one
// UTF-16 unit, whatever its kind, so this suits frames with plain text.
QString FrameText(const TCFrame* f)
{
    QString s;
    for (TCLine* l = f->GetFirstLine(); l; l = f->GetLineList()->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            s.append(QChar(char16_t(l->GetCharNode(uint16_t(i))->value)));
    return s;
}

// Each test gets its own application host and one new document, which SetUp makes the active one.
// The tests fill it with AddBox, call the methods by name through the dispatch, and then look at
// the document's frames and records directly.
class ApprovalRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = AppHost::CallInt("NewDoc", {});
        // A call that did not run answers -999, so this catches a failed dispatch as well as a
        // refused document.
        ASSERT_GT(id, 0);
        // Handles the events waiting after the window was opened, before the active document is
        // asked for.
        QApplication::processEvents();
        doc = host.Document(id);
        ASSERT_NE(doc, nullptr);
        // The approval methods take no document id, so every test depends on this document being
        // the active one.
        ASSERT_EQ(TC_IF::DocumentFromDocId(-1), doc);
    }
    TCFrame* AddBox(const QString& name, int serial, const QString& text)
    {
        // Allocated bare, because the document's frame list takes the box over at AddFrame. Tests
        // keep the returned pointer only to look at the box.
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        // Boxes stand below each other without touching: the first reaches from 1000 to 2000, the
        // second from 2200 to 3200.
        box->m_rect = {1000, 1000 + 1200 * boxes, 4000, 2000 + 1200 * boxes};
        ++boxes;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        auto* line = new TCLine;
        // The character 10 is the paragraph end. It makes the line one character longer than the
        // text, and it is what remains when a record is cleared.
        line->EnsureNodes()->InsertText(text + QChar(10), 0, 0);
        box->EnsureLineList()->AddTail(line);
        // An empty name gives a plain box without a record, for tests that need a frame the
        // methods must skip or turn into a record frame.
        if (!name.isEmpty()) {
            auto rec = std::make_unique<TCFrameRecInfo>();
            rec->SetName(name);
            rec->m_number = int16_t(serial);
            SetRecInfoText(doc, rec.get(), int(text.size()), reinterpret_cast<const char16_t*>(text.utf16()));
            // The box already shows this text, so the record must not count as changed. Otherwise
            // the first method that writes changed records would write this box too.
            rec->m_changed = 0;
            box->SetRecordInfo(std::move(rec));
        }
        return box;
    }

    // Built before SetUp runs and destroyed with the fixture. The document pointer below is not
    // owned and must not be used after the host is gone.
    AppHost host;
    int id = 0;
    CZelDoc* doc = nullptr;
    int boxes = 0;
};

TEST_F(ApprovalRecords, ExactNamesForTheFrameLookUpAnyCaseForAttributesAndSerialsFollowTheLargest)
{
    // The two spaces at the end are there for the trimming and non-trimming readers further down.
    TCFrame* chief = AddBox(QStringLiteral("Chief"), 7, QStringLiteral("Park  "));
    AddBox(QString(), 0, QStringLiteral("plain"));
    const struct {
        const char* name;
        int exists;
    } lookups[] = {{"Chief", 1}, {"chief", 0}, {"CHIEF", 0}, {"nobody", 0}};
    for (const auto& l : lookups) {
        SCOPED_TRACE(l.name);
        // Only the exact spelling finds the record. The other spellings answer 0 and give an empty
        // text.
        EXPECT_EQ(AppHost::CallInt("IsExistRecord", {QString::fromLatin1(l.name)}), l.exists);
        EXPECT_EQ(AppHost::CallInt("IsExistRecordValue", {QString::fromLatin1(l.name)}), l.exists);
        EXPECT_EQ(AppHost::Call("GetRecordTextByName", {QString::fromLatin1(l.name)}).toString(),
                  l.exists ? QStringLiteral("Park  ") : QString());
    }
    EXPECT_EQ(AppHost::Call("GetRecordTextByNameEx", {QStringLiteral("Chief"), 1}).toString(), QStringLiteral("Park"));
    EXPECT_EQ(AppHost::Call("GetRecordTextByNameEx", {QStringLiteral("Chief"), 0}).toString(), QStringLiteral("Park  "));

    // Not case-sensitive: the lower-case name reaches the record.
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("chief"), 12, 1, 0, 5}), 1);
    // The pointer stays good over the following calls, because SetRecordAttribute changes the
    // record in place.
    const TCFrameRecInfo* rec = RecInfoOf(chief);
    EXPECT_EQ(rec->m_number, 12);
    EXPECT_EQ(rec->m_dialogValue, 1);
    EXPECT_EQ(rec->m_optionBits & 1, 0);
    EXPECT_EQ(rec->m_keptByte2, 5);
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("nobody"), 1, 0, 0, 0}), 0);
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("CHIEF"), -1, 0, 1, 0}), 1);
    EXPECT_EQ(rec->m_number, 12) << "negative: the largest serial";
    rec = nullptr;

    // A new approval field in the caret's text box takes the largest serial + 1.
    EXPECT_EQ(AppHost::CallInt("SetRecordAttribute", {QStringLiteral("Chief"), 7, 0, 1, 0}), 1);
    TCFrame* box = AddBox(QString(), 0, QStringLiteral("sign here"));
    // CretateApproveField takes no frame argument. It uses the box that holds the caret.
    doc->m_caret->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    EXPECT_EQ(AppHost::CallInt("CretateApproveField", {QStringLiteral("Deputy")}), 1);
    ASSERT_NE(RecInfoOf(box), nullptr);
    EXPECT_EQ(RecInfoOf(box)->GetName(), QStringLiteral("Deputy"));
    // Chief was set back to 7 just before and is the only other record, so the new number is 7 + 1
    // = 8.
    EXPECT_EQ(RecInfoOf(box)->m_number, 8);
    // Chief and Deputy. The box "plain" has no record and is not counted.
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 2);
    EXPECT_EQ(AppHost::CallInt("IsFormData", {}), 1);
    // The caret in the body text: no record frame.
    doc->m_caret->SetPosition(doc->GetFirstBodyLine(), 0, TCCaret::kText);
    // Refused, because the caret's line no longer belongs to a text box or a cell.
    EXPECT_EQ(AppHost::CallInt("CretateApproveField", {QStringLiteral("Other")}), 0);
}

TEST_F(ApprovalRecords, SettingATextWritesTheFrameOrOnlyTheRecordAndKeepsTheReadOnlyMark)
{
    TCFrame* box = AddBox(QStringLiteral("title"), 1, QStringLiteral("old"));
    // Both rounds run on the same box. The second starts with "record only" in the record and
    // "new" in the frame, so the first call has to bring them together again, this time in a
    // read-only document.
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly);
        doc->m_flags = readOnly ? (doc->m_flags | CZelDoc::kReadOnly) : (doc->m_flags & ~CZelDoc::kReadOnly);
        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("title"), 0, QStringLiteral("new")}), 1);
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n"));
        // The change mark is gone once the frame has been written.
        EXPECT_EQ(RecInfoOf(box)->m_changed, 0);
        EXPECT_EQ((doc->m_flags & CZelDoc::kReadOnly) != 0, readOnly) << "the mark is put back";

        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("title"), -1, QStringLiteral("record only")}), 1);
        EXPECT_EQ(RecInfoOf(box)->GetText(), QStringLiteral("record only"));
        // The record has moved on to "record only", but the frame still shows the text of the call
        // before.
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n"));
        AppHost::Call("UpdateDocument", {});
        EXPECT_EQ(FrameText(box), QStringLiteral("new\n")) << "a later update leaves the frame";
        // A capital T is another name to the exact look-up. This takes the early way out, which
        // has to put the read-only mark back too.
        EXPECT_EQ(AppHost::CallInt("SetRecordTextByName", {QStringLiteral("Title"), 0, QStringLiteral("x")}), 0);
        EXPECT_EQ((doc->m_flags & CZelDoc::kReadOnly) != 0, readOnly);
    }
}

TEST_F(ApprovalRecords, ClearingEmptiesEveryRecordFrameAndRemovingLeavesTheFrames)
{
    TCFrame* a = AddBox(QStringLiteral("a"), 1, QStringLiteral("first"));
    TCFrame* b = AddBox(QStringLiteral("b"), 2, QStringLiteral("second"));
    // A table whose second cell is a record frame counts with the boxes.
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    // One row with two cells. The frame is still owned by the test until it is released into the
    // document's list below.
    std::unique_ptr<TCFrame> table = tabletest::MakeTableFrame(*doc, page, 1, 2, 1000, 8000, 1500, 600,
                                                               {QStringLiteral("x"), QStringLiteral("cell")});
    // The cell after the first one, so the walk has to go on along the row to find the record.
    TCFrame* cell = TableOfFrame(table.get())->GetFirstCell()->m_next->GetFrame();
    auto rec = std::make_unique<TCFrameRecInfo>();
    rec->SetName(QStringLiteral("c"));
    cell->SetRecordInfo(std::move(rec));
    // From here the document owns the table. The record was set first, while the test still held
    // the frame.
    doc->GetBodyAnchoredFrames()->AddFrame(table.release(), TCFrame::kNoZOrder);
    // The two boxes and the one cell. The table frame and its first cell carry no record.
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 3);
    EXPECT_EQ(AppHost::CallInt("IsExistRecord", {QStringLiteral("c")}), 1);

    // The method takes no argument, and the 0 passed here is ignored.
    EXPECT_EQ(AppHost::CallInt("ClearAllRecords", {0}), 1);
    // The paragraph end stays, so an emptied frame still has one line with one character.
    EXPECT_EQ(FrameText(a), QStringLiteral("\n"));
    EXPECT_EQ(FrameText(b), QStringLiteral("\n"));
    // Text and picture are both emptied, and neither of the two low content bits may be left.
    EXPECT_EQ(RecInfoOf(a)->m_contentFlags & 3, 0);
    EXPECT_EQ(AppHost::CallInt("IsExistRecordValue", {QStringLiteral("a")}), 0);

    EXPECT_EQ(AppHost::CallInt("RemoveApproveFieldAll", {}), 1);
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 0);
    EXPECT_EQ(AppHost::CallInt("IsFormData", {}), 0);
    EXPECT_EQ(AppHost::CallInt("RemoveApproveFieldAll", {}), 0) << "nothing left to remove";
    // Only the records were dropped: the box is still in the document's own list.
    EXPECT_EQ(a->GetOwnerList(), doc->GetBodyAnchoredFrames()) << "the frames stay";
}

TEST_F(ApprovalRecords, TheCaretFrameBecomesARecordFrameAndFormFlagsReachATablesCells)
{
    TCFrame* box = AddBox(QString(), 0, QStringLiteral("text"));
    // Set beforehand so that the check below shows the call clearing both bits. They would
    // otherwise be zero anyway.
    box->m_flags |= 0x3000;
    doc->m_caret->SetPosition(box->GetFirstLine(), 0, TCCaret::kText);
    // The values after the name are 4 for the number, 2 for the dialog value, an unread 0, and 3
    // for the kept byte.
    EXPECT_EQ(AppHost::CallInt("ChangeToRecordFrame", {QStringLiteral("a name longer than twenty"), 4, 2, 0, 3}), 1);
    const TCFrameRecInfo* rec = RecInfoOf(box);
    ASSERT_NE(rec, nullptr);
    // The first twenty characters, spaces included.
    EXPECT_EQ(rec->GetName(), QStringLiteral("a name longer than t"));
    EXPECT_EQ(rec->m_number, 4);
    EXPECT_EQ(rec->m_dialogValue, 2);
    EXPECT_EQ(rec->m_keptByte2, 3);
    EXPECT_EQ(box->m_insets, (TRect{100, 100, 100, 100}));
    EXPECT_EQ(box->m_flags & 0x3000, 0u);
    // The box has a record by now, so the negative serial is stored as it is and the largest
    // number is not looked up.
    EXPECT_EQ(AppHost::CallInt("ChangeToRecordFrame", {QStringLiteral("again"), -2, 0, 0, 0}), 1);
    EXPECT_EQ(uint16_t(RecInfoOf(box)->m_number), 0xFFFE) << "an existing record keeps the low 16 bits";

    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("again"), 1}), 1);
    // 0x200001 is 0x1 and 0x200000 together, the two form marks. Both must be on after the first
    // call and both off after the second.
    EXPECT_EQ(box->m_flags & 0x200001, 0x200001u);
    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("again"), 0}), 1);
    EXPECT_EQ(box->m_flags & 0x200001, 0u);
    EXPECT_EQ(AppHost::CallInt("SetRecordFrameToForm", {QStringLiteral("missing"), 1}), 0);
}

// The names of the field boxes from the right, and their columns' left edges.
std::vector<std::pair<QString, int32_t>> Fields(CZelDoc* doc)
{
    // The list runs from the right end of the page to the left, so index 0 is the rightmost field.
    // Each column has three boxes, and the middle one carries the plain name.
    ApprovalColumnList list;
    CollectApprovalColumns(list, doc, 1);
    std::vector<std::pair<QString, int32_t>> out;
    for (const auto& c : list)
        out.emplace_back(RecInfoOf(c->body())->GetName(), c->body()->m_rect.left);
    return out;
}

TEST_F(ApprovalRecords, FieldsAreAddedByPositionUpToTheLeftMarginAndRemovedByExactName)
{
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    // The columns are built leftwards from here, the right edge of the text area: the paper's
    // width less the right margin.
    const int32_t right = page->m_paper.m_width - page->m_layout.GetMargin(1);
    const int32_t top = page->m_layout.GetMargin(7);
    const auto call = [](const char* name, int position) {
        AppHost::Call("AddApproveField", {QString::fromLatin1(name), position});
    };
    // The row grows as B, then B C, then A B C, and at last A AB B C. A position counts the fields
    // that stay to the left of the new one.
    call("B", -1);
    call("C", 5);  // beyond the count: the right end
    call("A", 0);  // the left end
    call("AB", 1); // one field left of it
    using F = std::vector<std::pair<QString, int32_t>>;
    // Read from the right, so the order is C, B, AB, A. Each column is 850 wide: the first starts
    // at right - 850, the fourth at right - 3400.
    EXPECT_EQ(Fields(doc), (F{{"C", right - 850}, {"B", right - 1700}, {"AB", right - 2550}, {"A", right - 3400}}));
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 12) << "three boxes a field";
    // The three boxes of a column by their table: title strip, field box, bottom strip.
    ApprovalColumnList list;
    ASSERT_EQ(CollectApprovalColumns(list, doc, 1), 4);
    // The title strip is 354 high and the field box begins where it ends. The bottom strip does
    // not follow the field box but covers its lowest 354, from 1063 to 1417 below the top.
    EXPECT_EQ(list[0]->head()->m_rect, (TRect{right - 850, top, right, top + 354}));
    EXPECT_EQ(list[0]->body()->m_rect, (TRect{right - 850, top + 354, right, top + 1417}));
    EXPECT_EQ(list[0]->foot()->m_rect, (TRect{right - 850, top + 1417 - 354, right, top + 1417}));
    // The strips carry the field's name with a prefix, "*" for the title and "@*" for the bottom.
    // That is why the exact name "C" means the field box alone.
    EXPECT_EQ(RecInfoOf(list[0]->head())->GetName(), QStringLiteral("*C"));
    EXPECT_EQ(RecInfoOf(list[0]->foot())->GetName(), QStringLiteral("@*C"));
    EXPECT_TRUE(doc->IsModified());

    // Columns go on until the next would start left of the left margin.
    const int room = (right - page->m_layout.GetMargin(0)) / 850;
    for (int i = 0; i < room; ++i)
        call("more", -1);
    const F all = Fields(doc);
    EXPECT_EQ(int(all.size()), room);
    // The leftmost column still starts at or right of the left margin.
    EXPECT_GE(all.back().second, page->m_layout.GetMargin(0));

    // Removal: an unknown name or a case change removes nothing and answers 0; a removal closes
    // the gap from the left.
    EXPECT_EQ(AppHost::CallInt("RemoveApproveField", {QStringLiteral("c")}), 0);
    // No field has this number, so the method answers before any removal is tried.
    EXPECT_EQ(AppHost::CallInt("RemoveApproveFieldIndex", {4321}), 0);
    EXPECT_EQ(int(Fields(doc).size()), room);
    doc->m_flags |= CZelDoc::kReadOnly;
    // Taken just before the removal, to compare each remaining field with its earlier place.
    const F before = Fields(doc);
    EXPECT_EQ(AppHost::CallInt("RemoveApproveField", {QStringLiteral("C")}), 1) << "read-only still removes";
    EXPECT_NE(doc->m_flags & CZelDoc::kReadOnly, 0u);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    const F after = Fields(doc);
    ASSERT_EQ(after.size(), before.size() - 1);
    // The later fields went in at the right end, so "C" stands among them: those to its right
    // stay, those to its left move one column right.
    size_t removed = 0;
    while (removed < before.size() && before[removed].first != u"C")
        ++removed;
    // The fields named "more" went in at the right end, so from the right they come first,
    // followed by C, B, AB and A. C is thus the fourth from the end of the list.
    ASSERT_EQ(removed, before.size() - 4);
    for (size_t i = 0; i < after.size(); ++i) {
        if (i < removed) {
            EXPECT_EQ(after[i], before[i]) << i;
        } else {
            // Everything left of the gap moves by one entry and one column width: B, which stood
            // 850 left of C, now starts where C did.
            EXPECT_EQ(after[i], (std::pair<QString, int32_t>{before[i + 1].first, before[i + 1].second + 850})) << i;
        }
    }
    // The title and bottom strips go with their field, so the count is again exactly three for
    // each one left.
    EXPECT_EQ(AppHost::CallInt("GetApproveFieldCount", {}), 3 * int(after.size()));
}

TEST_F(ApprovalRecords, ABitmapFileBecomesTheRecordsPictureWithoutItsFileHeaderAndADamagedOneIsRefused)
{
    // The record starts with neither text nor picture.
    TCFrame* seal = AddBox(QStringLiteral("seal"), 1, QString());
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("seal.bmp"));
    // The bitmap is made by ImageMagick's convert program, which must be installed where the tests
    // run. The exit code 0 is required before the file is used.
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"), {QStringLiteral("-size"), QStringLiteral("96x48"),
                                                             QStringLiteral("gradient:red-blue"), QStringLiteral("BMP3:") + bmp}),
              0);
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    // At least a 14-byte file header, a 40-byte info header and 96 * 48 pixels of 3 bytes: 14 + 40
    // + 13824 = 13878. A row of 288 bytes needs no padding.
    ASSERT_GT(bytes.size(), 14 + 40 + 96 * 48 * 3 - 1);

    // Takes the message boxes in place of a user and records them. It is declared before the scope
    // that points to it, so it is destroyed after it.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    EXPECT_EQ(AppHost::CallInt("SetRecordImageFromFile", {QStringLiteral("seal"), bmp}), 1);
    const TCFrameRecInfo* rec = RecInfoOf(seal);
    // The record holds the file from the info header on, so it is 14 bytes shorter than the file.
    ASSERT_EQ(int(rec->m_pictureSize), bytes.size() - 14);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->m_picture.data()), rec->m_pictureSize), bytes.mid(14));
    EXPECT_NE(rec->m_contentFlags & TCFrameRecInfo::kHasPicture, 0);
    EXPECT_EQ(rec->m_changed, 0) << "written into its frame";
    // A successful load shows no message.
    EXPECT_TRUE(prompts.Shown().empty());

    // A file cut short, a missing file: message 168 and the picture as it was.
    const QString cut = dir.filePath(QStringLiteral("cut.bmp"));
    QFile out(cut);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Half of the file: the headers are complete but pixels are missing, so the loader has to
    // compare the sizes and cannot go by the header alone.
    out.write(bytes.left(bytes.size() / 2));
    out.close();
    for (const QString& path : {cut, dir.filePath(QStringLiteral("none.bmp"))}) {
        // The responder keeps all messages, so the number before each call shows that exactly one
        // was added.
        const size_t shown = prompts.Shown().size();
        EXPECT_EQ(AppHost::CallInt("SetRecordImageFromFile", {QStringLiteral("seal"), path}), 0);
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown().back().text, fw::LoadResourceString(168));
        // The load fails before the record is touched, so the picture from the first call is still
        // there.
        EXPECT_EQ(int(RecInfoOf(seal)->m_pictureSize), bytes.size() - 14);
    }
    EXPECT_EQ(AppHost::CallInt("SetRecordImageFromFile", {QStringLiteral("nobody"), bmp}), 0);
}

TEST_F(ApprovalRecords, RecordFramesAreDeletedByNameAndTheirTextTakesSizeAndColourFromTheCaller)
{
    TCFrame* keep = AddBox(QStringLiteral("keep"), 1, QStringLiteral("stays"));
    TCFrame* gone = AddBox(QStringLiteral("Gone"), 2, QStringLiteral("goes"));
    doc->m_flags |= CZelDoc::kReadOnly;
    // The unknown name answers 0 and leaves both boxes.
    EXPECT_EQ(AppHost::CallInt("DeleteRecordFrame", {QStringLiteral("nobody")}), 0);
    EXPECT_EQ(AppHost::CallInt("DeleteRecordFrame", {QStringLiteral("gone")}), 1) << "found in any case";
    // The mark is lifted for the deletion only and has to be back when the call returns.
    EXPECT_NE(doc->m_flags & CZelDoc::kReadOnly, 0u);
    doc->m_flags &= ~CZelDoc::kReadOnly;
    // The deleted box is looked for by its address alone. Its pointer must not be followed any
    // more.
    std::vector<TCFrame*> left;
    for (TCFrame* f = doc->GetBodyAnchoredFrames()->GetFirst(); f; f = doc->GetBodyAnchoredFrames()->GetNext(f))
        left.push_back(f);
    EXPECT_EQ(std::count(left.begin(), left.end(), keep), 1);
    EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0);

    TCLine* line = keep->GetFirstLine();
    // The selection covers the five letters of "stays". The method formats this selection and uses
    // the name only to decide whether to go on.
    doc->m_caret->SetSelection(line, 0, line, 5);
    EXPECT_EQ(AppHost::CallInt("SetRecordTextAttributeByName", {QStringLiteral("Keep"), 360, 0x0000FF, 0}), 0)
        << "the frame look-up is exact";
    EXPECT_EQ(AppHost::CallInt("SetRecordTextAttributeByName", {QStringLiteral("keep"), 360, 0x0000FF, 0}), 1);
    // Character 1 lies inside the selection. Its node holds an index into the document's attribute
    // array, where the new size and colour are found.
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(keep->GetFirstLine()->GetCharNode(1)->attr);
    EXPECT_EQ(att.GetHangulSize(), 360);
    // The value comes back as it was passed: the method splits it into three bytes and the colour
    // method joins them in the same order.
    EXPECT_EQ(att.GetTextColor() & 0xFFFFFF, 0x0000FFu);
}

TEST_F(ApprovalRecords, ShowingRecordNamesSetsTheFlagTheViewsToggleSets)
{
    ScopedDrawState state;
    AppHost::Call("ShowRecordName", {1});
    EXPECT_TRUE(DrawState().recordInfoDisplay);
    CZelView* view = TC_IF::ViewFromDocId(-1);
    ASSERT_NE(view, nullptr);
    // The view's own toggle turns off what the method turned on, which shows that both work on the
    // same flag.
    view->OnCommand(5215);
    EXPECT_FALSE(DrawState().recordInfoDisplay);
    AppHost::Call("ShowRecordName", {1});
    // Turned on first, so that the 0 has something to turn off.
    AppHost::Call("ShowRecordName", {0});
    EXPECT_FALSE(DrawState().recordInfoDisplay);
}

TEST_F(ApprovalRecords, ARecordFrameIsSavedAsAPictureOfItsSizeAt96Dpi)
{
    TCFrame* box = AddBox(QStringLiteral("stamp"), 1, QStringLiteral("WWWW"));
    // There are 1440 twips to an inch. At 96 dpi 2880 twips give 192 pixels and 1440 twips give
    // 96.
    box->m_rect = {1440, 1440, 1440 + 2880, 1440 + 1440}; // 2 by 1 inches
    QTemporaryDir dir;
    // The same frame is written in two formats, told apart by the file's extension.
    for (const char* file : {"stamp.bmp", "stamp.pcx"}) {
        SCOPED_TRACE(file);
        const QString path = dir.filePath(QString::fromLatin1(file));
        // The name is stored in lower case, so this also shows that the look-up ignores case.
        EXPECT_NE(AppHost::CallInt("SaveRecordFrameToImage", {QStringLiteral("STAMP"), path}), 0);
        // Read back through the image engine (Qt reads no PCX).
        HGLOBALMEM handle = ProgramImgFX().GetImage(path);
        const QImage image = handle ? ProgramImgFX().GetGoodBitmap(handle) : QImage();
        FreeImageHandle(handle);
        ASSERT_FALSE(image.isNull());
        // Two pixels either way leave room for rounding.
        EXPECT_NEAR(image.width(), 192, 2);
        EXPECT_NEAR(image.height(), 96, 2);
        // The point at three quarters of both sides, about 144 by 72, lies clear of the short text
        // at the top left, so it shows the background.
        EXPECT_EQ(image.pixelColor(image.width() * 3 / 4, image.height() * 3 / 4).rgb() & 0xFFFFFF, 0xFFFFFFu)
            << "white behind";
    }
    EXPECT_EQ(AppHost::CallInt("SaveRecordFrameToImage", {QStringLiteral("nobody"), dir.filePath("x.bmp")}), 0);
    // A refused call must not leave an empty file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.bmp")));
}

// The end of a record frame's first line, less half the size of its last character.
int32_t TextEnd(CZelDoc* doc, const TCFrame* base)
{
    const TCLine* line = base->GetFirstLine();
    // The last node is the paragraph end that AddBox puts after the text, so its position marks
    // where the visible text stops.
    const int last = line->GetCharCount() - 1;
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(line->GetCharNode(uint16_t(last))->attr);
    // The line's positions count from the frame's left edge, which is added to get a place on the
    // page. The larger of the two sizes is halved, because a character can use either.
    return base->m_rect.left + line->XPositions().at(size_t(last)) - std::max(att.GetHangulSize(), att.GetLatinSize()) / 2;
}

TEST_F(ApprovalRecords, ASealFromABitmapIsSizedByItAndCentredOnTheEndOfTheBaseText)
{
    TCFrame* base = AddBox(QStringLiteral("signer"), 1, QStringLiteral("Kim Chulsoo"));
    // Wide enough that the text ends well inside the box and the seal can be centred on that
    // point.
    base->m_rect = {3000, 5000, 9000, 6000};
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("seal.bmp"));
    // 96 by 48 pixels are 1 by 0.5 inch at 96 dpi, so the seal should measure 1440 by 720 twips.
    ASSERT_EQ(QProcess::execute(QStringLiteral("convert"),
                                {QStringLiteral("-size"), QStringLiteral("96x48"), QStringLiteral("xc:red"), QStringLiteral("BMP3:") + bmp}),
              0);
    QFile file(bmp);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // Only the two names and the path change between the calls. The other arguments stay fixed,
    // and some are checked in the record afterwards.
    const auto seal = [&](const QString& baseName, const QString& sealName, const QString& path) {
        return AppHost::CallInt("MakeOfficialSealFromFileEx",
                                {baseName, sealName, 0, 0, 2, QStringLiteral("seal"), 240, 0xFF, 0x44, path, -1, -1, 1});
    };
    doc->m_flags |= CZelDoc::kReadOnly;
    // The base record is named in another case and the document is read-only. Neither may stop the
    // seal.
    ASSERT_EQ(seal(QStringLiteral("SIGNER"), QStringLiteral("Seal"), bmp), 1);
    EXPECT_NE(doc->m_flags & CZelDoc::kReadOnly, 0u) << "put back";
    doc->m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(prompts.Shown().empty());
    TCFrame* frame = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, QStringLiteral("seal"), false));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->m_rect.Width(), 1440);
    EXPECT_EQ(frame->m_rect.Height(), 720);
    EXPECT_EQ(frame->m_rect.top, 1000);
    // The middle of the seal, not its left edge, stands at the end of the text.
    EXPECT_EQ((frame->m_rect.left + frame->m_rect.right) / 2, TextEnd(doc, base));
    EXPECT_EQ(frame->m_flags & 1, 1u);
    const TCFrameRecInfo* rec = RecInfoOf(frame);
    // As with SetRecordImageFromFile, the record holds the file without its first 14 bytes.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rec->m_picture.data()), rec->m_pictureSize), bytes.mid(14));
    // The 2 passed as the fifth argument arrives here, and the 240 after the seal's text becomes
    // the font size.
    EXPECT_EQ(rec->m_keptByte2, 2);
    EXPECT_EQ(rec->m_fontSize, 240);

    // Moved away, the seal comes back to the end of the base text; the names in any case.
    frame->SetFrameRect({100, 1000, 1540, 1720}, true);
    EXPECT_EQ(AppHost::CallInt("RearrangeStampRecordEx", {QStringLiteral("Signer"), QStringLiteral("SEAL")}), 1);
    EXPECT_EQ((frame->m_rect.left + frame->m_rect.right) / 2, TextEnd(doc, base));
    EXPECT_EQ(frame->m_rect.Width(), 1440);
    // Both records are needed: with the seal missing the answer is 0.
    EXPECT_EQ(AppHost::CallInt("RearrangeStampRecord", {QStringLiteral("signer"), QStringLiteral("missing")}), 0);

    // Without a bitmap: a 1000-twip square before it is arranged.
    ASSERT_EQ(seal(QStringLiteral("signer"), QStringLiteral("plain"), QString()), 1);
    TCFrame* plain = FindFrameByRecInfo(doc, FindFrameRecInfoByName(doc, QStringLiteral("plain"), false));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_rect.Width(), 1000);
    EXPECT_EQ(plain->m_rect.top, 1000);

    // A missing base record or bitmap: its message, 0, and the read-only mark as it was.
    const struct {
        QString base, path, message;
    } refusals[] = {
        {QStringLiteral("nobody"), bmp, QStringLiteral("\uAD00\uC778\uC744 \uC815\uB82C\uD560 \uB808\uCF54\uB4DC\uB97C \uCC3E\uC744 \uC218 \uC5C6\uC2B5\uB2C8\uB2E4.")},
        {QStringLiteral("signer"), dir.filePath(QStringLiteral("none.bmp")), fw::LoadResourceString(168)},
    };
    // Either refusal shows its own message, answers 0, leaves the read-only mark on and must not
    // leave a half-made seal record behind.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.path.toStdString());
        doc->m_flags |= CZelDoc::kReadOnly;
        const size_t shown = prompts.Shown().size();
        EXPECT_EQ(seal(r.base, QStringLiteral("other"), r.path), 0);
        ASSERT_EQ(prompts.Shown().size(), shown + 1);
        EXPECT_EQ(prompts.Shown().back().text, r.message);
        EXPECT_NE(doc->m_flags & CZelDoc::kReadOnly, 0u);
        // Checked in any case of the name, so no spelling of the refused seal can have stayed.
        EXPECT_EQ(FindFrameRecInfoByName(doc, QStringLiteral("other"), false), nullptr);
    }
    doc->m_flags &= ~CZelDoc::kReadOnly;

    // Placed inside the text at index 3, so that going to the start is a visible move.
    doc->m_caret->SetPosition(base->GetFirstLine(), 3, TCCaret::kText);
    EXPECT_EQ(AppHost::CallInt("ScrollToStartOfBasicFrame", {}), 1);
    EXPECT_EQ(doc->m_caret->m_line, base->GetFirstLine()) << "the start of the caret's own text";
    EXPECT_EQ(doc->m_caret->m_index, 0);
}

// A body line of the document's body text with the text and a paragraph end.
TCLine* AddBodyLine(CZelDoc* doc, const QString& text)
{
    // Goes to the end of the first body frame on the first page and is not laid out. However many
    // lines are added, they stay on that page until a method composes the text.
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(text + QChar(10), 0, 0);
    doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetLineList()->AddTail(line);
    return line;
}

// A draft heading (four rows, two columns) anchored alone in a new body line, its cells' records
// named as a heading numbered n.
CTable* AddHeading(CZelDoc* doc, int n, int tableId)
{
    // The heading's line holds nothing but the table's anchor and a paragraph end.
    TCLine* line = new TCLine;
    line->EnsureNodes();
    line->SetLineFlag(1, 1);
    doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetLineList()->AddTail(line);
    // Four rows of two cells. The table id also sets the height on the page, so headings with
    // different ids do not share a place.
    std::unique_ptr<TCFrame> frame = tabletest::MakeTableFrame(*doc, doc->GetBodyPages()->GetAt(0), 4, 2, 1000,
                                                               1000 * tableId, 1500, 300, {});
    frame->m_flags |= 0x100;
    CTable* table = TableOfFrame(frame.get());
    table->m_tableId = tableId;
    const QString num = QString::number(n);
    // The number stands inside the name in the top left cell and at the end of the names in the
    // second column of the other rows. All four must agree for one heading, and renumbering has to
    // change them together.
    const QString names[4][2] = {{QStringLiteral("\uC81C") + num + QStringLiteral("\uC548"), {}},
                                 {{}, QStringLiteral("\uC218\uC2E0") + num},
                                 {{}, QStringLiteral("\uCC38\uC870") + num},
                                 {{}, QStringLiteral("\uC81C\uBAA9") + num}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            if (!names[r][c].isEmpty()) {
                auto rec = std::make_unique<TCFrameRecInfo>();
                rec->SetName(names[r][c]);
                tabletest::CellAt(table, r, c)->GetFrame()->SetRecordInfo(std::move(rec));
            }
    // Line and table point to each other: this node holds the frame's id, and the frame gets the
    // line and the index 0 below. Both must be set, or the table is not anchored in the text.
    TCCharNode anchor;
    anchor.kind = 3;
    anchor.value = uint32_t(frame->m_id);
    line->EnsureNodes()->Add(anchor);
    // Put in at index 1, after the anchor, which has to stay at index 0.
    line->EnsureNodes()->InsertText(QStringLiteral("\n"), 0, 1);
    frame->m_anchorLine = line;
    frame->m_anchorIndex = 0;
    // Last, because the list owns the frame afterwards. The table returned lives as long as that
    // frame.
    doc->GetBodyAnchoredFrames()->AddFrame(frame.release(), TCFrame::kNoZOrder);
    return table;
}

// An empty string when the cell has no record, so a missing record shows up as a differing name.
QString CellName(CTable* table, int r, int c)
{
    const TCFrameRecInfo* rec = RecInfoOf(tabletest::CellAt(table, r, c)->GetFrame());
    return rec ? rec->GetName() : QString();
}

TEST_F(ApprovalRecords, DraftHeadingsAreRenumberedFromTwoAndADeletedDraftTakesItsTextAndSenderBoxes)
{
    AddBodyLine(doc, QStringLiteral("first draft"));
    // The body now reads: first draft, heading 2, second draft, heading 4, third draft. The first
    // draft has no heading of its own, which is why the numbers begin at 2.
    CTable* two = AddHeading(doc, 2, 51);
    AddBodyLine(doc, QStringLiteral("second draft"));
    CTable* four = AddHeading(doc, 4, 52);
    AddBodyLine(doc, QStringLiteral("third draft"));
    // The name ends in the number of the draft it belongs to, so it has to go when draft 2 is
    // deleted.
    AddBox(QStringLiteral("\uBC1C\uC2E0\uBA85\uC758#2"), 0, QStringLiteral("sender"));
    ASSERT_EQ(FindDraftHeadings(doc).size(), 2u);

    // Heading 2 already has the right number. Only heading 4 changes, to 3, and the answer is 1.
    EXPECT_EQ(RenumberProposalTitles(doc), 1);
    EXPECT_EQ(CellName(two, 0, 0), QStringLiteral("\uC81C2\uC548"));
    EXPECT_EQ(CellName(four, 0, 0), QStringLiteral("\uC81C3\uC548"));
    EXPECT_EQ(CellName(four, 1, 1), QStringLiteral("\uC218\uC2E03"));
    EXPECT_EQ(CellName(four, 2, 1), QStringLiteral("\uCC38\uC8703"));
    EXPECT_EQ(CellName(four, 3, 1), QStringLiteral("\uC81C\uBAA93"));
    // The cell beside the title shows the new name in brackets, so the visible text is rewritten
    // along with the records.
    EXPECT_EQ(FrameText(tabletest::CellAt(four, 0, 1)->GetFrame()), QStringLiteral("(\uC81C3\uC548)\n"));
    EXPECT_EQ(RenumberProposalTitles(doc), 0) << "nothing left to rename";
    // A heading's name needs digits in the middle. With nothing or a letter there it is not taken
    // for one.
    EXPECT_FALSE(IsDraftHeadingName(QStringLiteral("\uC81C\uC548")));
    EXPECT_FALSE(IsDraftHeadingName(QStringLiteral("\uC81Cx\uC548")));

    // The headings count from 1 and there are two, so 0 and 3 are both out of range and nothing is
    // deleted.
    EXPECT_EQ(AppHost::CallInt("DeleteNthKian", {0}), 0);
    EXPECT_EQ(AppHost::CallInt("DeleteNthKian", {3}), 0);
    // Deletes the first heading with the text up to the next one, here "second draft".
    EXPECT_EQ(AppHost::CallInt("DeleteNthKian", {1}), 1);
    const std::vector<DraftHeading> left = FindDraftHeadings(doc);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(TableOfFrame(left[0].table), four);
    // The remaining heading moves up again, from 3 to 2, without a separate call to renumber.
    EXPECT_EQ(CellName(four, 0, 0), QStringLiteral("\uC81C2\uC548"));
    // Collected from all body lines, but only from nodes of kind 0. An anchor's value is a frame
    // id and would add a stray character.
    QString body;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->kind == 0)
                body.append(QChar(char16_t(l->GetCharNode(uint16_t(i))->value)));
    EXPECT_TRUE(body.contains(QStringLiteral("first draft")));
    EXPECT_FALSE(body.contains(QStringLiteral("second draft")));
    EXPECT_TRUE(body.contains(QStringLiteral("third draft")));
    // The sender box of the deleted draft is gone too. The look-up ignores case, so no variant of
    // the name was left.
    EXPECT_EQ(FindFrameRecInfoByName(doc, QStringLiteral("\uBC1C\uC2E0\uBA85\uC758#2"), false), nullptr);
}

TEST_F(ApprovalRecords, RearrangingTheEndLaysOutTextThatWasNeverComposed)
{
    // Paragraphs put into the body text without a layout: one page holds them all until then.
    for (int i = 0; i < 200; ++i) {
        // The number makes each paragraph different, and 200 of them are far more than one page
        // can show.
        TCLine* line = AddBodyLine(doc, QStringLiteral("Paragraph %1 of a long enforcement page.").arg(i));
        line->SetFlagByte(2, 0x01);
    }
    // Nothing has been composed yet. Without this check the growth below could have come from
    // adding the lines.
    ASSERT_EQ(doc->GetBodyPages()->GetSize(), 1);
    EXPECT_EQ(AppHost::CallInt("RearrangeEndStampRecord", {0}), 1);
    // The call has to lay out the whole text before it can arrange anything at its end.
    EXPECT_GT(doc->GetBodyPages()->GetSize(), 2);
    // Kept to compare with the second call, which finds the text already composed and must not add
    // or drop a page.
    const int pages = doc->GetBodyPages()->GetSize();
    EXPECT_EQ(AppHost::CallInt("RearrangeEndStampRecord", {0}), 1);
    EXPECT_EQ(doc->GetBodyPages()->GetSize(), pages) << "a settled layout stays";
}

} // namespace
