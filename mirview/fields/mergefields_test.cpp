// Merge fields in a laid-out document: values of the current record through the whole-document
// update, the postposition after them, and the data files that cannot be used.
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/mergefields.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/imgobj.h"
#include "mir_testdirs.h"
#include "outside/cnvttxt/cnvttxt.h"

namespace {

const QString kData = QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/");

// Sets the program's merge state for a test and puts it back after.
class ScopedMerge {
public:
    // Insert the fields before making this object: the constructor of TCField_Merge sets the
    // shared record to 0 and would undo the record set here. The old path and record are taken in
    // the initializers, before the body overwrites them.
    ScopedMerge(const QString& path, uint32_t record) : m_path(MergeState().dataPath), m_record(MergeState().record)
    {
        cnvttxt::ForgetSource();
        MergeState().dataPath = path;
        MergeState().record = record;
    }
    ~ScopedMerge()
    {
        MergeState().dataPath = m_path;
        MergeState().record = m_record;
        // The frame belongs to the test's document and must not be remembered past it. Clearing
        // the pointer is enough, because at record 0 UpdatePictureColumn returns on a null frame
        // before it looks at the document or the id.
        MergeState().pictureFrame = nullptr;
        cnvttxt::ForgetSource();
    }
    // Changes the number and nothing else; the fields show the new record after the next
    // UpdateAllFields.
    void Go(uint32_t record) { MergeState().record = record; }

private:
    QString m_path;
    uint32_t m_record;
};

class MergeFieldTest : public formattest::FormatDocTest {
protected:
    // Each text starts with a postposition that follows the field directly. Among them are one
    // that must change for the first record (은), one that already fits (는) and one whose length
    // changes (으로).
    MergeFieldTest() { m_texts = {QStringLiteral("은 왔다"), QStringLiteral("는 왔다"), QStringLiteral("으로 간다")}; }

    // A merge field of the column at the start of the paragraph.
    TCField_Merge* Insert(int paragraph, const QString& column)
    {
        auto made = std::make_unique<TCField_Merge>(doc.get());
        made->SetColumn(column);
        TCField_Merge* raw = made.get();
        std::unique_ptr<TCField> f = std::move(made);
        EXPECT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(paragraph), 0), true, -1, 0), 0);
        // The document owns the field now, so the pointer is good only as long as the document
        // keeps it.
        return raw;
    }
    // Without the marks.
    QString Shown(int paragraph) const
    {
        QString t = Text(paragraph);
        // Field marks come out in the paragraph's text as control characters 1 to 8, which would
        // spoil a plain comparison.
        t.remove(QRegularExpression(QStringLiteral("[\\x01-\\x08]")));
        return t;
    }
};

TEST_F(MergeFieldTest, FieldsShowTheRecordsValuesWithFittedPostpositions)
{
    Insert(0, QStringLiteral("NAME"));
    // The same column in lower case: both spellings must find the same values.
    Insert(1, QStringLiteral("name"));
    Insert(2, QStringLiteral("주소"));
    ScopedMerge merge(kData + QStringLiteral("people_cp949.dbf"), 1);
    fieldstest::MessageLog log;
    TCFieldArray::UpdateAllFields(doc.get());
    // The corrector gets "NAME은 왔다" and answers "김철수는 왔다". The common tail " 왔다" stays, so one
    // character is deleted and one inserted.
    EXPECT_EQ(Shown(0), QStringLiteral("김철수는 왔다"));
    EXPECT_EQ(Shown(1), QStringLiteral("김철수는 왔다"));
    // A postposition that changes its length (으로 after a consonant, 로 after a vowel).
    EXPECT_EQ(Shown(2), QStringLiteral("서울 종로구로 간다"));
    merge.Go(2); // the deleted record between is skipped
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(0), QStringLiteral("홍길동은 왔다"));
    EXPECT_EQ(Shown(1), QStringLiteral("홍길동은 왔다"));
    // The way back: the document now holds "로 간다", none of which is deleted, and 으 is inserted in
    // front of it. The fitting starts from what the last record left, not from the original text.
    EXPECT_EQ(Shown(2), QStringLiteral("부산으로 간다"));
    EXPECT_TRUE(log.Ids().empty());
}

TEST_F(MergeFieldTest, DataFilesThatCannotBeUsedStopTheFieldAfterOneMessage)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath(QStringLiteral("cut.dbf"));
    {
        QFile in(kData + QStringLiteral("people_cp949.dbf"));
        QFile out(cut);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        // Dropping the last 120 bytes leaves a table that ends too early. Both files close at the
        // end of this block, so the copy is complete on disk before it is used.
        out.write(in.readAll().chopped(120));
    }
    const QString missing = dir.filePath(QStringLiteral("none.dbf"));
    // The two messages are built differently: the unreadable file gives the message and then the
    // path, as "msg 21821" has no %s to replace, while the file that is no source gives the path
    // first.
    const struct {
        const char* what;
        QString path;
        QStringList messages;
    } cases[] = {
        {"no data file chosen", QString(), {}},
        {"a file that is not there", missing, {QStringLiteral("msg 21821 ") + missing}},
        {"a truncated table", cut, {cut + QStringLiteral(" msg 167")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case loads the document anew. A field of the case before would otherwise still
        // stand in the paragraph and be updated too.
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(m_dir.filePath(QStringLiteral("built.mrt"))));
        TCField_Merge* field = Insert(0, QStringLiteral("NAME"));
        ScopedMerge merge(c.path, 1);
        fieldstest::MessageLog log;
        fw::ScriptedResponder shown;
        fw::ScopedPromptResponder scope(&shown);
        TCFieldArray::UpdateAllFields(doc.get());
        // The second update must add no message: the first one set m_unavailable, and Update
        // returns on it before calling the converter. With an empty path it returns even earlier.
        TCFieldArray::UpdateAllFields(doc.get());
        QStringList texts;
        for (const fw::PromptRequest& r : shown.Shown())
            texts << r.text;
        EXPECT_EQ(texts, c.messages);
        // Update works on a copy of the result and stores it after the failure check, so a failed
        // field keeps the column name that SetColumn gave it.
        EXPECT_EQ(field->GetResultText(), QStringLiteral("NAME"));
        EXPECT_EQ(Shown(0).left(4), QStringLiteral("NAME"));
    }
}

// The picture column: each record's picture fills the field's frame, a record without a picture
// that may be read leaves it plain, and the end of the run puts the plain frame back.
TEST_F(MergeFieldTest, ThePictureColumnFillsTheFrameForEachRecordAndTheEndPutsItBack)
{
    fieldstest::MessageLog log; // every string reads "msg <id>": the column is "msg 21822"
    QTemporaryDir dir;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(image.save(png));
    const QString csv = dir.filePath(QStringLiteral("pictures.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const QString m = TCField_Merge::PictureMarker();
        // A heading and three rows: the picture, the folder itself, the picture again. The folder
        // exists but is no regular file, so IsMergePicturePath refuses it.
        out.write((QStringLiteral("msg 21822\n") + m + png + QStringLiteral("\n") + m + dir.path() +
                   QStringLiteral("\n") + m + png + QStringLiteral("\n")).toUtf8());
    }
    TCField_Merge* field = Insert(0, QStringLiteral("msg 21822"));
    // A copy, because the frame it comes from is replaced during the steps.
    const TRect rect = Body()->m_rect;
    auto named = std::make_unique<TCFrameRecInfo>();
    named->SetName(QStringLiteral("photo"));
    Body()->SetRecordInfo(std::move(named));
    ScopedMerge merge(csv, 1);
    // The order matters. Record 0 restores the column's name only while a picture frame is
    // remembered, so the step before it must leave a picture in place.
    const struct {
        const char* what;
        uint32_t record;
        bool picture;
        const char* shown;
    } steps[] = {
        {"a picture", 1, true, ""},
        {"a folder, not a picture file", 2, false, ""},
        {"the picture again", 3, true, ""},
        {"the run is over", 0, false, "msg 21822"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        merge.Go(step.record);
        TCFieldArray::UpdateAllFields(doc.get());
        // The frame is asked for again in each step, as an earlier pointer may name a frame that
        // has been swapped out.
        TCFrame* frame = Body();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(bool(frame->m_flags & TCFrame::kFlagPicture), step.picture);
        EXPECT_EQ(dynamic_cast<TCImgObj*>(frame) != nullptr, step.picture);
        EXPECT_EQ(frame->m_rect, rect);
        EXPECT_EQ(Paragraph(0)->GetFrame(), frame) << "the text moved with the frame";
        const auto* record = dynamic_cast<const TCFrameRecInfo*>(frame->GetRecordInfo());
        ASSERT_NE(record, nullptr) << "the frame's record went with it";
        EXPECT_EQ(record->GetName(), u"photo");
        // The value is cleared before the path is judged, so the folder's record shows no text
        // either; only the end of the run brings the column name back.
        EXPECT_EQ(field->GetResultText(), QString::fromUtf8(step.shown));
        EXPECT_EQ(MergeState().pictureFrame, step.picture ? frame : nullptr);
    }
    EXPECT_TRUE(log.Ids().empty());
}

} // namespace
