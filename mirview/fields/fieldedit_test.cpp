// Fields in the text of a laid-out document opened from a file: the marks and results each kind
// puts in, updates of one field and of the whole document, saving and reopening, and undo.
#include <cstdio>
#include <optional>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QTimer>

#include <sys/stat.h>

#include "caret/position.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/format_testdoc.h"
#include "fields/bookmark.h"
#include "fields/datefields.h"
#include "fields/fieldstest_p.h"
#include "fields/fieldarray.h"
#include "fields/fieldcollect.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "framework/gdi/testing.h"
#include "layout/fieldtext.h"
#include "layout/glyphrun.h"
#include "layout/reflow.h"
#include "model/framelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pictures/cntritem.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "print/printjob.h"

namespace {

using formattest::FormatDocTest;

// The field clock fixed for the test's length, with the ISO date pattern for format 0.
class FixedClock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at))
    {
        Set(m_at);
        // Only the one pattern id has a text here; every other resource lookup gets null while the
        // clock is alive.
        fw::SetResourceLookup([](unsigned id) -> const char* { return id == 21855 ? "%Y-%m-%d" : nullptr; });
    }
    // The installed clock function captures this object, so it has to be taken out before the
    // object goes. The resource lookup is reset with it.
    ~FixedClock()
    {
        SetFieldClock(nullptr);
        fw::SetResourceLookup(nullptr);
    }
    void Set(const QDateTime& at)
    {
        m_at = at;
        // The function reads m_at at each call through the captured pointer, so the object has to
        // stay at the same address while its clock is installed.
        SetFieldClock([this] { return m_at; });
    }

private:
    QDateTime m_at;
};

// A node without its attribute, so that comparisons look at structure and characters only.
// Formatting is checked separately where it matters.
struct Node {
    uint8_t kind, flags;
    uint32_t value;
};

class FieldEditTest : public FormatDocTest {
protected:
    TCFieldArray& Fields() const { return *doc->GetFieldArray(); }

    // Inserts with layout and with the neighbour's formatting (attr -1). The answer is the field's
    // id, or 0 when the insertion was refused.
    uint16_t Insert(std::unique_ptr<TCField> f, int paragraph, int index)
    {
        return Fields().InsertField(f, TCPosition(Paragraph(paragraph), index), true, -1, 0);
    }
    // The nodes of paragraph n's first line from index on, up to count.
    std::vector<Node> Nodes(int paragraph, int from, int count) const
    {
        std::vector<Node> out;
        TCLine* l = Paragraph(paragraph);
        // Stopping at the end of the line turns a result that is too short into a shorter vector,
        // which then fails the comparison instead of reading past the line.
        for (int i = from; i < from + count && i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            out.push_back({n->kind, n->flags, n->value});
        }
        return out;
    }
    // What the field with that name shows between its marks.
    QString Shown(const QString& name) const
    {
        TCPosition p;
        QString text;
        // The position found is the one just after the start mark, which is what ShownText
        // expects. The odd text returned on failure cannot be confused with an empty result.
        if (!TCFieldArray::FindFieldPosition(doc.get(), name, p) || !TCField::ShownText(p.GetLine(), p.GetIndex(), text))
            return QStringLiteral("<none>");
        return text;
    }
    // Saves to a new file name each time and replaces the document by one read back from it.
    // Pointers to fields, lines or frames of the old document are dead afterwards, so tests look
    // them up again by id.
    void Reopen()
    {
        const QString path = m_dir.filePath(QStringLiteral("reopen%1.mrt").arg(++m_saves));
        ASSERT_TRUE(doc->SaveToCompoundFile(path));
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(path));
        Op()->m_mouseMode = 1;
    }
};

// Lets whole node vectors be compared with EXPECT_EQ.
bool operator==(const Node& a, const Node& b) { return a.kind == b.kind && a.flags == b.flags && a.value == b.value; }

// Builds the expected node sequence of one field: id 5 with bits 0x40 and result "1" gives (4,
// 0x41, 5), (4, 0x44, '1'), (4, 0x42, 5).
std::vector<Node> Marked(uint32_t id, uint8_t bits, const QString& result)
{
    std::vector<Node> out{{4, uint8_t(0x01 | bits), id}};
    for (QChar c : result)
        out.push_back({4, uint8_t(0x04 | bits), c.unicode()});
    out.push_back({4, uint8_t(0x02 | bits), id});
    return out;
}

TEST_F(FieldEditTest, EachKindPutsItsMarksAndResultIntoTheText)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(15, 30)));
    struct Case {
        const char* name;
        // A factory instead of a finished field, because the document is created anew for each
        // case and the field is constructed with a pointer to it.
        std::function<std::unique_ptr<TCField>(CZelDoc*)> make;
        uint8_t bits;
        QString result;
    };
    // Bits are what the kind adds to its mark and result flags. An empty result, as for date
    // format 13, means that the two marks stand side by side.
    const std::vector<Case> cases = {
        {"date", [](CZelDoc* d) { auto f = std::make_unique<TCField_TimeDate>(d); f->Set(0, 0); return f; }, 0x40,
         QStringLiteral("2025-03-02")},
        {"date format 13", [](CZelDoc* d) { auto f = std::make_unique<TCField_TimeDate>(d); f->Set(13, 0); return f; },
         0x40, QString()},
        {"web link",
         [](CZelDoc* d) {
             return std::make_unique<TCField_Hyper>(d, TCField_Hyper::kWeb, QStringLiteral("site"),
                                                    QStringLiteral("https://example.org/"), QString(), QString());
         },
         0xC0, QStringLiteral("site")},
        {"list",
         [](CZelDoc* d) {
             auto f = std::make_unique<TCField_List>(d);
             f->AddItemsToList(QStringLiteral("a|b|c"));
             // The index counts from 0, so 2 picks "c" out of "a|b|c", and the shown text has two
             // blanks behind it.
             f->SetIndexOfList(2);
             f->SetResultText(f->SelectionText());
             return f;
         },
         0x00, QStringLiteral("c  ")},
        {"button",
         [](CZelDoc* d) {
             auto f = std::make_unique<TCField_Button>(d);
             f->m_caption = QStringLiteral("Go");
             f->SetResultText(QStringLiteral(" Go "));
             return f;
         },
         0x00, QStringLiteral(" Go ")},
        {"html container",
         [](CZelDoc* d) {
             auto f = std::make_unique<TCField_HTMLContainer>(d);
             f->Set(QStringLiteral("<i>"), QStringLiteral("L"), 0);
             return f;
         },
         0x40, QStringLiteral("L<i>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh document, so ids, undo history and the saved baseline s0
        // do not carry over from the case before.
        doc.reset();
        SetUp();
        const uint16_t id = Insert(c.make(doc.get()), 1, 2);
        ASSERT_NE(id, 0);
        // The count is the result's length plus the two marks; an empty result therefore reads
        // exactly two nodes.
        EXPECT_EQ(Nodes(1, 2, int(c.result.size()) + 2), Marked(id, c.bits, c.result));
        // The two characters in front of the insertion point must be unchanged, which shows that
        // the marks went in at index 2 and replaced nothing.
        EXPECT_EQ(Nodes(1, 0, 2), (std::vector<Node>{{0, 0, 'b'}, {0, 0, 'r'}}));
        // One undo step takes the marks and the field away again; redo brings both back.
        ExpectUndoCycle(s0);
        // One entry remains because the array already holds one before the insertion, so the
        // inserted field makes it two.
        EXPECT_EQ(Fields().GetSize(), 1);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(Fields().GetSize(), 2);
        // Saved after the redo, so the comparison covers a field that has been out of the array
        // and back, as well as writing and reading it.
        const auto before = Save();
        Reopen();
        EXPECT_TRUE(Save() == before) << formattest::Differences(Save(), before).toStdString();
        EXPECT_EQ(Nodes(1, 2, int(c.result.size()) + 2), Marked(id, c.bits, c.result));
    }
}

TEST_F(FieldEditTest, CheckBoxStartMarkTakesTheBoxFace)
{
    auto check = std::make_unique<TCField_Check>(doc.get());
    TCField_Check* raw = check.get();
    const uint16_t id = Insert(std::move(check), 0, 1);
    ASSERT_NE(id, 0);
    // A new check box starts out checked and shows character 0xFE; the unchecked box further down
    // is 0xA8.
    EXPECT_EQ(Nodes(0, 1, 3), Marked(id, 0x40, QString(QChar(0xFE))));
    // The start mark at index 1 and the box character at index 2 must share the symbol face, since
    // the character code only looks like a box in that font.
    const uint16_t box = CharAtt(0, 1).GetLatinFace();
    ASSERT_TRUE(doc->GetFontArray()->GetAt(box));
    EXPECT_EQ(doc->GetFontArray()->GetAt(box)->GetFaceName(), QStringLiteral("WingDings"));
    EXPECT_EQ(CharAtt(0, 2).GetLatinFace(), box);
    // The end mark keeps the text's own face.
    EXPECT_NE(CharAtt(0, 3).GetLatinFace(), box);

    raw->SetStatusOfCheck(0);
    // The start mark is at index 1, so the update is given index 2, just after it.
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(0), 2), id, kUndoRecord), 1);
    EXPECT_EQ(Nodes(0, 1, 3), Marked(id, 0x40, QString(QChar(0xA8))));
    // The fresh result has to take the box face again, although the old box character was deleted
    // before it went in.
    EXPECT_EQ(CharAtt(0, 2).GetLatinFace(), box);
}

TEST_F(FieldEditTest, UpdateReplacesEverythingBetweenTheFieldsOwnMarksAndRefusesReadOnly)
{
    auto outer = std::make_unique<TCField_Button>(doc.get());
    TCField_Button* raw = outer.get();
    raw->m_caption = QStringLiteral("x");
    raw->SetResultText(QStringLiteral("ab"));
    // Inserted at index 1 of "charlie", the field gives c, start mark, a, b, end mark, so 'a' is
    // at index 2 and 'b' at index 3. That is why the inner field goes in at 3.
    const uint16_t outerId = Insert(std::move(outer), 2, 1);
    // A field nested in the outer one's result (between 'a' and 'b').
    auto inner = std::make_unique<TCField_Button>(doc.get());
    inner->SetResultText(QStringLiteral("in"));
    const uint16_t innerId = Insert(std::move(inner), 2, 3);
    ASSERT_NE(innerId, 0);
    // The walk has to pass over the inner end mark and stop only at the outer one. The inner
    // result counts as part of the outer one, but no mark shows up in the text.
    EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("ainb"));

    doc->m_flags |= CZelDoc::kReadOnly;
    // Called on the field directly to see its answer, because UpdateFieldAt answers 1 whenever a
    // field stands at the position.
    EXPECT_EQ(raw->Update(Op(), Paragraph(2), 2, kUndoNone), 0);
    EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("ainb"));
    doc->m_flags &= ~CZelDoc::kReadOnly;

    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(2), 2), outerId, kUndoRecord), 1);
    // The update computes " x " from the caption and drops the "ab" given by hand. Five nodes are
    // the two marks and three characters, so the nested field's marks went with the old result.
    EXPECT_EQ(Nodes(2, 1, 5), Marked(outerId, 0, QStringLiteral(" x ")));
    EXPECT_EQ(Text(2), QStringLiteral("c\u0001 x \u0001harlie")); // marks show their id
    // Not at a start mark: nothing to update.
    EXPECT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(2), 0), outerId, kUndoRecord), 0);
}

TEST_F(FieldEditTest, UpdateAllFieldsRecomputesWhatFollowsTheClockAndKeepsTheRest)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    auto date = std::make_unique<TCField_TimeDate>(doc.get());
    date->Set(0, 0);
    date->SetName(QStringLiteral("today"));
    auto fixed = std::make_unique<TCField_TimeDate>(doc.get());
    // The second argument 1 makes a date that keeps the day of its insertion, while 0 follows the
    // clock.
    fixed->Set(0, 1);
    fixed->SetName(QStringLiteral("fixed"));
    auto typed = std::make_unique<TCField_String>(doc.get());
    typed->m_prompt = QStringLiteral("name?");
    typed->SetResultText(QStringLiteral("Kim"));
    typed->SetName(QStringLiteral("typed"));
    auto emptied = std::make_unique<TCField_String>(doc.get());
    emptied->m_prompt = QStringLiteral("city?");
    emptied->SetResultText(QStringLiteral("Seoul"));
    emptied->SetName(QStringLiteral("emptied"));
    ASSERT_NE(Insert(std::move(date), 0, 0), 0);
    ASSERT_NE(Insert(std::move(fixed), 1, 0), 0);
    ASSERT_NE(Insert(std::move(typed), 2, 0), 0);
    // Also inserted at index 0 of paragraph 2, so this field stands in front of the "typed" one.
    ASSERT_NE(Insert(std::move(emptied), 2, 0), 0);
    // The first update keeps the texts the fields were given and reads the text from then on.
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(QStringLiteral("emptied")), QStringLiteral("Seoul"));
    // The user empties one text field's content between its marks.
    TCPosition p;
    ASSERT_TRUE(TCFieldArray::FindFieldPosition(doc.get(), QStringLiteral("emptied"), p));
    // The position is just after the start mark, so five characters remove exactly "Seoul" and
    // leave both marks in place.
    ASSERT_EQ(DeleteChars(doc.get(), p.GetLine(), p.GetIndex(), 5, 1, kUndoRecord), 1);
    EXPECT_EQ(Shown(QStringLiteral("emptied")), QString());

    clock.Set(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
    // The caret sits behind the "fixed" field, whose result is rewritten with the same length. It
    // must come out of the update on the same line and index.
    PlaceCaret(1, 13); // after "2025-03-02" and two marks and "b"
    // There has to be something to undo here, or the empty stacks checked after the update would
    // prove nothing.
    ASSERT_GT(Undo().CanUndo(), 0);
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2026-12-18"));
    EXPECT_EQ(Shown(QStringLiteral("fixed")), QStringLiteral("2025-03-02"));
    EXPECT_EQ(Shown(QStringLiteral("typed")), QStringLiteral("Kim"));
    // A text field whose content was emptied falls back to its prompt, while "typed" keeps the
    // text that was entered.
    EXPECT_EQ(Shown(QStringLiteral("emptied")), QStringLiteral("city?"));
    EXPECT_EQ(Caret()->m_line, Paragraph(1));
    EXPECT_EQ(Caret()->m_index, 13);
    EXPECT_EQ(Caret()->m_mode, TCCaret::kText);
    // No undo records: both stacks are empty afterwards.
    EXPECT_EQ(Undo().CanUndo(), 0);
    EXPECT_EQ(Undo().CanRedo(), 0);

    // A read-only document is left alone.
    clock.Set(QDateTime(QDate(2027, 1, 1), QTime(9, 0)));
    doc->m_flags |= CZelDoc::kReadOnly;
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2026-12-18"));
    doc->m_flags &= ~CZelDoc::kReadOnly;

    // The save and print slots run the same walk.
    ASSERT_TRUE(CZelDoc::GetServices().updateAllFields);
    ASSERT_TRUE(PrintServices().updateAllFields);
    doc->UpdateFieldValues();
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2027-01-01"));
    clock.Set(QDateTime(QDate(2028, 2, 29), QTime(9, 0)));
    PrintServices().updateAllFields(*doc);
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2028-02-29"));
    Reopen();
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2028-02-29"));
}

TEST_F(FieldEditTest, UpdateByNameTouchesOnlyThatField)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    for (const char* name : {"one", "two"}) {
        auto f = std::make_unique<TCField_TimeDate>(doc.get());
        f->Set(0, 0);
        f->SetName(QString::fromLatin1(name));
        // Both go in at index 0 of the same paragraph, so "two" ends up in front of "one". The
        // update has to pick its field by name and not by place.
        ASSERT_NE(Insert(std::move(f), 0, 0), 0);
    }
    clock.Set(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    // The answer is 0 even though the field was updated, as the next check shows, so it must not
    // be read as a failure.
    EXPECT_EQ(TCFieldArray::UpdateFieldByName(doc.get(), QStringLiteral("two")), 0);
    EXPECT_EQ(Shown(QStringLiteral("two")), QStringLiteral("2026-01-05"));
    EXPECT_EQ(Shown(QStringLiteral("one")), QStringLiteral("2025-03-02"));
    TCPosition p;
    EXPECT_FALSE(TCFieldArray::FindFieldPosition(doc.get(), QStringLiteral("three"), p));
}

TEST_F(FieldEditTest, PageReferenceShowsItsPageAndAMissingTargetShowsTheMissingText)
{
    // While the log is alive, resource strings read as "msg" and their number, which is why the
    // missing text below is "msg 9693".
    fieldstest::MessageLog log;
    const uint16_t page = Insert(std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, -1), 0, 0);
    ASSERT_NE(page, 0);
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(0), 1), page, kUndoNone), 1);
    EXPECT_EQ(Nodes(0, 0, 3), Marked(page, 0x40, QStringLiteral("1")));
    // Nothing has the id 999, so this reference has no target to find. The reference above has the
    // target -1 and shows the page it stands on.
    const uint16_t missing = Insert(std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, 999), 1, 0);
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(1), 1), missing, kUndoNone), 1);
    TCLine* l = Paragraph(1);
    QString shown;
    ASSERT_TRUE(TCField::ShownText(l, 1, shown));
    EXPECT_EQ(shown, QStringLiteral("msg 9693"));
}

// A link with a picture: the frame goes into the text in front of the shown text, its anchor a
// result node, and stays one picture through updates and a save.
TEST_F(FieldEditTest, LinkPictureAnchorsInFrontOfTheTextAndSurvivesUpdatesAndSaves)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QString path = m_dir.filePath(QStringLiteral("pic.bmp"));
    ASSERT_TRUE(image.save(path, "BMP"));
    auto link = std::make_unique<TCField_Hyper>(doc.get(), TCField_Hyper::kWeb, QStringLiteral("go"),
                                                QStringLiteral("https://example.org/"), path, QString());
    // The array takes over the object itself, so the plain pointer stays valid after the
    // insertion, until the document is replaced.
    TCField_Hyper* raw = link.get();
    const uint16_t id = Insert(std::move(link), 1, 2);
    ASSERT_NE(id, 0);
    TCImgObj* frame = raw->PictureFrame();
    ASSERT_NE(frame, nullptr);
    const uint32_t frameId = uint32_t(frame->m_id);
    EXPECT_EQ(doc->FindFrameById(int32_t(frameId)), frame);
    EXPECT_FALSE(frame->IsFloating());
    EXPECT_EQ(doc->GetImgStack()->GetImageName(frame->m_imageKey), path);
    std::vector<Node> expected = Marked(id, 0xC0, QStringLiteral("go"));
    // The anchor sits directly behind the start mark. Its flags 0xE4 are the link's bits 0xC0 with
    // 0x20 and 0x04, and its value is the frame id instead of a character.
    expected.insert(expected.begin() + 1, Node{4, 0xE4, frameId});
    EXPECT_EQ(Nodes(1, 2, 5), expected);
    EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("go"));

    // An update shows one picture again: the same frame, or a fresh one when the text's removal
    // took the old one with it (then nothing of the old one is left).
    uint32_t shownId = frameId;
    // With and without undo records, since the removal of the old result may treat the anchored
    // frame differently in the two modes.
    for (int undo : {kUndoNone, kUndoRecord}) {
        SCOPED_TRACE(undo);
        ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(1), 3), id, undo), 1);
        TCImgObj* now = raw->PictureFrame();
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(doc->FindFrameById(now->m_id), now);
        EXPECT_FALSE(now->IsFloating());
        // A changed id means a new frame was made, and then the old id must not lead to any frame.
        if (uint32_t(now->m_id) != shownId) {
            EXPECT_EQ(doc->FindFrameById(int32_t(shownId)), nullptr);
        }
        // The second pass starts from what the first one left, so the expected anchor follows the
        // current frame id.
        shownId = uint32_t(now->m_id);
        expected[1].value = shownId;
        EXPECT_EQ(Nodes(1, 2, 5), expected);
        EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("go"));
    }
    const auto before = Save();
    Reopen();
    EXPECT_TRUE(Save() == before) << formattest::Differences(Save(), before).toStdString();
    EXPECT_EQ(Nodes(1, 2, 5), expected);
    // The reopened document has its own field objects. The link is found by its id, and the cast
    // confirms that it was read back as a link.
    auto* reread = dynamic_cast<TCField_Hyper*>(Fields().FindById(id));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->m_pictureFrameId, shownId);
    EXPECT_EQ(reread->m_picturePath, path);
    ASSERT_NE(reread->PictureFrame(), nullptr);
}

// Inserting a link with a picture is one undo step: undo gives the document's earlier bytes back,
// redo the later ones, frame and its anchor as the link's result node included. The document's
// frame counter is the one thing undo leaves raised (the undone frame keeps its id for the redo,
// as for any inserted picture), so the undone document is saved with the counter as it was.
TEST_F(FieldEditTest, UndoAndRedoOfALinkWithAPictureRoundTripTheSavedBytes)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = m_dir.filePath(QStringLiteral("undo.bmp"));
    ASSERT_TRUE(image.save(path, "BMP"));
    // Taken before the link exists, because building it with a picture already uses up a frame id.
    const int32_t idsBefore = doc->m_nextFrameId;
    auto link = std::make_unique<TCField_Hyper>(doc.get(), TCField_Hyper::kWeb, QStringLiteral("go"),
                                                QStringLiteral("https://example.org/"), path, QString());
    TCField_Hyper* raw = link.get();
    const uint16_t id = Insert(std::move(link), 1, 2);
    ASSERT_NE(id, 0);
    ASSERT_NE(raw->PictureFrame(), nullptr);
    const int32_t frameId = raw->PictureFrame()->m_id;
    std::vector<Node> expected = Marked(id, 0xC0, QStringLiteral("go"));
    expected.insert(expected.begin() + 1, Node{4, 0xE4, uint32_t(frameId)});
    ASSERT_EQ(Nodes(1, 2, 5), expected);
    const auto after = Save();
    // The counter is lowered only while saving and then restored, so that the redo finds it as the
    // insertion left it. The "Attribute" entry is dropped here and from the baseline, which leaves
    // it out of the comparison.
    const auto savedUndone = [&] {
        const int32_t counter = doc->m_nextFrameId;
        // The counter still equals the undone frame's id, so a frame created now would not be
        // given that id again.
        EXPECT_EQ(counter, frameId);
        doc->m_nextFrameId = idsBefore;
        auto out = Save();
        doc->m_nextFrameId = counter;
        out.erase(QStringLiteral("Attribute"));
        return out;
    };
    auto start = s0;
    start.erase(QStringLiteral("Attribute"));
    // The second round undoes what the first redo restored, which shows that the records can hand
    // the field and the frame back and forth more than once.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(Undo().Undo(Op()), 1);
        EXPECT_EQ(doc->FindFrameById(frameId), nullptr);
        EXPECT_EQ(Fields().GetSize(), 1);
        const auto undone = savedUndone();
        EXPECT_TRUE(undone == start) << formattest::Differences(undone, start).toStdString();
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(Nodes(1, 2, 5), expected);
        ASSERT_NE(doc->FindFrameById(frameId), nullptr);
        EXPECT_FALSE(doc->FindFrameById(frameId)->IsFloating());
        auto* back = dynamic_cast<TCField_Hyper*>(Fields().FindById(id));
        ASSERT_NE(back, nullptr);
        // The field keeps only the frame's id, so after a redo it must find the frame that came
        // back under the same id.
        EXPECT_EQ(back->PictureFrame(), doc->FindFrameById(frameId));
        EXPECT_TRUE(Save() == after) << formattest::Differences(Save(), after).toStdString();
    }
    // The state written here was last reached through a redo, and it must still read back to the
    // bytes saved right after the insertion.
    Reopen();
    EXPECT_TRUE(Save() == after) << formattest::Differences(Save(), after).toStdString();
    EXPECT_EQ(Nodes(1, 2, 5), expected);
}

// What a document's link names as its picture is read only when it is a regular local file of
// bounded size; anything else shows the placeholder and the file is never opened (a pipe would
// hang the program, a device or a huge file fill its memory).
TEST_F(FieldEditTest, LinkPicturesReadOnlyBoundedRegularFiles)
{
    const QString good = m_dir.filePath(QStringLiteral("good.bmp"));
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(good, "BMP"));
    const QString fifo = m_dir.filePath(QStringLiteral("pipe.bmp"));
    // Opening a pipe for reading blocks until a writer appears, so a test that hangs here means
    // the file type was not checked before opening.
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString huge = m_dir.filePath(QStringLiteral("huge.bmp"));
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Exactly one byte over the limit. The file is only extended and not written, so it takes
        // hardly any disk space.
        ASSERT_TRUE(f.resize(kLinkPictureMaxBytes + 1)); // sparse
    }
    struct Case {
        QString path;
        bool read;
    };
    // Besides the good picture, the pipe and the oversized file, the list has a device that never
    // ends, a directory and a name that does not exist.
    for (const Case& c : {Case{good, true}, Case{fifo, false}, Case{huge, false}, Case{QStringLiteral("/dev/zero"), false},
                          Case{m_dir.path(), false}, Case{m_dir.filePath(QStringLiteral("none.bmp")), false}}) {
        SCOPED_TRACE(c.path.toStdString());
        // The link never enters the array or the text; asking it for its frame is enough to make
        // it look at the picture path.
        TCField_Hyper link(doc.get(), TCField_Hyper::kWeb, QStringLiteral("x"), QString(), c.path, QString());
        TCImgObj* frame = link.PictureFrame();
        const QString shows = frame ? doc->GetImgStack()->GetImageName(frame->m_imageKey) : QString();
        if (c.read) {
            EXPECT_EQ(shows, c.path);
        } else {
            // A refused path must not be known to the image stack under its own name. The link may
            // then have no frame at all or one with the placeholder image.
            EXPECT_EQ(doc->GetImgStack()->FindByFile(c.path), 0);
            EXPECT_TRUE(!frame || shows == TCImgStack::kBrokenImageName) << shows.toStdString();
        }
    }
}

// A reference activated (forced) goes to its source: a bookmark's text, or just before the
// target field; unforced, or without a source, nothing moves.
TEST_F(FieldEditTest, ReferenceActivationGoesToItsSource)
{
    auto button = std::make_unique<TCField_Button>(doc.get());
    button->SetResultText(QStringLiteral("b"));
    const uint16_t target = Insert(std::move(button), 2, 3);
    ASSERT_NE(target, 0);
    TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
    // The bookmark is set at paragraph 1, index 2, so its start mark takes that index and the
    // marked text begins at 3.
    PlaceCaret(1, 2);
    TCBookmark* mark = marks.AddBookmark(QStringLiteral("there"));
    ASSERT_NE(mark, nullptr);
    ASSERT_EQ(InsertBookmarkMarks(mark->m_id, Op()), 1);
    struct Case {
        const char* name;
        int32_t source, target;
        int force, answer;
        int paragraph, index; // where the caret ends; -1: where it was
    };
    // The bookmark case ends at index 3, behind the bookmark's start mark, and the field case at
    // index 3, on the field's own start mark. A missing field still answers 1 although the caret
    // stays, while a missing bookmark answers 0.
    const Case cases[] = {
        {"bookmark", TCField_Ref::kSourceBookmark, mark->m_id, 1, 1, 1, 3},
        {"field", TCField_Ref::kSourceField, target, 1, 1, 2, 3},
        {"unforced", TCField_Ref::kSourceBookmark, mark->m_id, 0, 0, -1, 0},
        {"missing bookmark", TCField_Ref::kSourceBookmark, 999, 1, 0, -1, 0},
        {"missing field", TCField_Ref::kSourceField, 999, 1, 1, -1, 0},
        {"no source", TCField_Ref::kSourceNone, 0, 1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from paragraph 0, index 1, which is also the place expected when
        // nothing moves.
        PlaceCaret(0, 1);
        TCField_Ref ref(doc.get(), c.source, 0, 0, c.target);
        EXPECT_EQ(ref.OnActivate(nullptr, Caret(), c.force), c.answer);
        EXPECT_EQ(Caret()->m_line, Paragraph(c.paragraph < 0 ? 0 : c.paragraph));
        EXPECT_EQ(Caret()->m_index, c.paragraph < 0 ? 1 : c.index);
    }
    // Just before the field means at its start mark.
    PlaceCaret(0, 1);
    TCField_Ref(doc.get(), TCField_Ref::kSourceField, 0, 0, target).OnActivate(nullptr, Caret(), 1);
    const TCCharNode* at = Caret()->m_line->GetCharNode(uint16_t(Caret()->m_index));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->kind, 4);
    EXPECT_EQ(at->value, target);
}

// What automation lists: the fields in text order (not array order) and the frames holding an
// embedded object; past the end nothing.
TEST_F(FieldEditTest, CollectWalkListsFieldsInTextOrderAndEmbeddedObjects)
{
    const auto button = [&](const char* name) {
        auto f = std::make_unique<TCField_Button>(doc.get());
        f->SetName(QString::fromLatin1(name));
        return f;
    };
    // Inserted first but placed further down in the text, so array order and text order differ and
    // the walker has to follow the text.
    const uint16_t late = Insert(button("late"), 2, 1);
    const uint16_t early = Insert(button("early"), 0, 1);
    ASSERT_TRUE(late && early);
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrame* object = doc->NewFrame(TCFrame::kOleItem);
    ASSERT_NE(object, nullptr);
    // The frame needs an object as its content and a place among the page's body frames before the
    // walker can list it.
    object->SetContent(std::make_unique<CZelCntrItem>());
    page->GetBodyFrames().AddFrame(object, TCFrame::kNoZOrder);

    TCFieldCollectWalker walker(doc.get());
    // The array holds three entries at this point, the one it starts with and the two buttons.
    // Only the two with marks in the text are counted.
    ASSERT_EQ(walker.FieldCount(), 2);
    QString name;
    uint32_t id = 0;
    ASSERT_TRUE(walker.FieldAt(0, name, id));
    EXPECT_EQ(name, QStringLiteral("early"));
    EXPECT_EQ(id, early);
    ASSERT_TRUE(walker.FieldAt(1, name, id));
    EXPECT_EQ(name, QStringLiteral("late"));
    // Past the end the name is also cleared, so the "late" from the call before cannot be mistaken
    // for an answer.
    EXPECT_FALSE(walker.FieldAt(2, name, id));
    EXPECT_TRUE(name.isEmpty());
    ASSERT_EQ(walker.FrameCount(), 1);
    EXPECT_EQ(walker.FrameAt(0), object);
    EXPECT_EQ(walker.ObjectAt(0), object->GetContent());
    // Indexes beyond the end and below zero both answer null.
    EXPECT_EQ(walker.FrameAt(1), nullptr);
    EXPECT_EQ(walker.ObjectAt(-1), nullptr);
}

// A field that came in with pasted content is named like an inserted one; a link takes the pasted
// frame as its picture and the frame becomes a link picture.
TEST_F(FieldEditTest, PastedFieldsAreNamedAndALinkTakesItsFrame)
{
    // A frame on the stack with an id of its own choice is enough here, because the link stores
    // only the id.
    TCFrame frame;
    frame.m_id = 77;
    std::unique_ptr<TCField> none = std::make_unique<TCField_Hyper>(doc.get());
    // A link with neither a name nor a frame is turned away, and the array keeps its single entry.
    EXPECT_EQ(RegisterPastedField(doc.get(), none, nullptr), 0);
    EXPECT_EQ(Fields().GetSize(), 1);
    std::unique_ptr<TCField> check = std::make_unique<TCField_Check>(doc.get());
    check->SetName(QStringLiteral("Dup"));
    ASSERT_NE(RegisterPastedField(doc.get(), check, &frame), 0);
    EXPECT_FALSE(frame.m_flags & TCFrame::kFlagHyperlink) << "marked by every pasted field, not only links";
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(doc.get());
    link->SetName(QStringLiteral("Dup"));
    auto* raw = static_cast<TCField_Hyper*>(link.get());
    ASSERT_NE(RegisterPastedField(doc.get(), link, &frame), 0);
    // The name "Dup" is already taken by the check box, so the array size, 2 at this moment, is
    // put behind it.
    EXPECT_EQ(raw->GetName(), QStringLiteral("Dup2"));
    EXPECT_EQ(raw->m_pictureFrameId, 77u);
    EXPECT_TRUE(frame.m_flags & TCFrame::kFlagHyperlink);
    EXPECT_EQ(Fields().GetSize(), 3);
}

// A laid-out document of several pages with one field of each kind on its first page: the first
// page drawn to a PDF reads the results in order; a page reference follows its bookmark from page
// 3 to page 4 when text pushes it on and shows the missing-target text once the bookmark goes;
// saved and reopened, the bytes are the same.
class ThreePageFieldTest : public FieldEditTest {
protected:
    ThreePageFieldTest()
    {
        // The texts are set in the constructor because the fixture lays out the document from them
        // later, in SetUp.
        m_texts.clear();
        for (int i = 0; i < 200; ++i)
            m_texts << QStringLiteral("line %1").arg(i);
    }
    // No value means that the PDF tool could not be run, which is different from a page without
    // text.
    std::optional<QString> PdfText(int page)
    {
        TCDrawContext ctx;
        ctx.doc = doc.get();
        ctx.options.SetOutputDefaults();
        // The drawing resolution has to agree with the 300 passed to the PDF helper, or the page
        // would be drawn at the wrong scale.
        ctx.dpiX = ctx.dpiY = 300;
        TCPage* p = doc->GetBodyPages()->GetAt(page);
        return fw::gditest::PdfPageText([&](fw::DC& dc) { p->Draw(&dc, &ctx, true, true); }, 300, true);
    }
};

TEST_F(ThreePageFieldTest, ResultsPrintInOrderAndAPageReferenceFollowsItsBookmark)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    // The bookmark starts on page 3 and is pushed on later, so there must be a page 4 to receive
    // it.
    ASSERT_GE(doc->GetBodyPageCount(), 4);
    // The last paragraph that starts on page 3 holds the bookmark.
    int target = -1;
    // Paragraph answers null past the last one. The paragraph that starts lowest on page 3 is
    // chosen because a single extra line above is enough to move it to the next page.
    for (int i = 0; Paragraph(i); ++i)
        if (TCPosition(Paragraph(i), 0).GetPageNumber(true) == 3)
            target = i;
    ASSERT_GT(target, 0);
    PlaceCaret(target, 1);
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("far"));
    ASSERT_NE(mark, nullptr);
    // The id is copied because the bookmark object belongs to the document that Reopen replaces.
    const uint16_t markId = mark->m_id;
    ASSERT_EQ(InsertBookmarkMarks(markId, Op()), 1);

    auto date = std::make_unique<TCField_TimeDate>(doc.get());
    date->Set(0, 0);
    ASSERT_NE(Insert(std::move(date), 0, 0), 0);
    auto list = std::make_unique<TCField_List>(doc.get());
    list->AddItemsToList(QStringLiteral("a|b|c"));
    list->SetIndexOfList(2);
    list->SetResultText(list->SelectionText());
    ASSERT_NE(Insert(std::move(list), 1, 0), 0);
    const uint16_t ref = Insert(std::make_unique<TCField_Ref>(doc.get(), TCField_Ref::kSourceBookmark, 0, 0, markId), 2, 0);
    ASSERT_NE(ref, 0);
    // A link as the HTML import brings it: the start mark, the text as plain text, the close.
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(doc.get(), TCField_Hyper::kWeb, QString(),
                                                                    QStringLiteral("https://example.org/"), QString(), QString());
    auto* linkRaw = static_cast<TCField_Hyper*>(link.get());
    ASSERT_NE(InsertImportedField(doc.get(), link, Paragraph(3), 0), 0);
    const QString site = QStringLiteral("site");
    // The start mark takes index 0, so letter i goes to 1 + i and the link is closed at index 5,
    // right behind "site".
    for (int i = 0; i < site.size(); ++i)
        ASSERT_EQ(InsertCharCode(doc.get(), Paragraph(3), 1 + i, site[i].unicode(), Paragraph(3)->GetCharNode(0)->attr, kUndoNone), 1);
    ASSERT_TRUE(linkRaw->FinishImport(doc.get(), Paragraph(3), 1 + int(site.size())));
    // The results are brought up to date first and the text is laid out afterwards, since new
    // results can change the length of lines.
    TCFieldArray::UpdateAllFields(doc.get());
    ReflowFrame(doc.get(), Body());
    EXPECT_EQ(Shown(Fields().FindById(ref)->GetName()), QStringLiteral("3"));

    const std::optional<QString> pdf = PdfText(0);
    // Leaving the test here also leaves out the reopening and the moved bookmark, so those run
    // only where the tool is present.
    if (!pdf)
        GTEST_SKIP() << "pdftotext not installed";
    // Spacing is the PDF tool's: compared without blanks.
    QString text = *pdf;
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    qsizetype at = 0;
    for (const char* e : {"2025-03-02line0", "cline1", "3line2", "siteline3", "line4"}) {
        // Each search starts where the last match began, so a text that is present but in the
        // wrong order is reported as missing.
        const qsizetype found = text.indexOf(QLatin1String(e), at);
        EXPECT_GE(found, at) << e << " in\n" << pdf->toStdString();
        // A failed search gives -1. Taking the larger value keeps the old starting point, so the
        // remaining texts are still checked sensibly.
        at = std::max(at, found);
    }

    const auto before = Save();
    Reopen();
    EXPECT_TRUE(Save() == before) << formattest::Differences(Save(), before).toStdString();

    // A new paragraph at the top pushes the bookmark onto page 4.
    PlaceCaret(4, 0);
    const QString enter = QStringLiteral("\n");
    Op()->InsertString(reinterpret_cast<const char16_t*>(enter.utf16()), 1, 1, 1, 0, 0, 0, nullptr);
    ReflowFrame(doc.get(), Body());
    TCRange range;
    // The bookmark is found by its id in the reopened document, and its page is checked before the
    // reference is. A wrong result below then points at the field and not at the layout.
    ASSERT_TRUE(FindBookmarkRange(doc.get(), markId, range));
    ASSERT_EQ(range.m_start.GetPageNumber(true), 4);
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(Fields().FindById(ref)->GetName()), QStringLiteral("4"));
    // Without its bookmark the reference shows the missing-target text.
    RemoveBookmarkMarks(Op(), markId);
    TCFieldArray::UpdateAllFields(doc.get());
    // Compared with what the resource lookup gives at this moment instead of a fixed text, so the
    // check does not depend on which lookup is installed.
    EXPECT_EQ(Shown(Fields().FindById(ref)->GetName()), fw::LoadResourceString(9693));
}

// The whole-document update lets queued events run between fields (timers, repaints); a close
// posted meanwhile waits for the walk's end and then runs.
TEST_F(FieldEditTest, ACloseFromWithinTheWalkRunsAfterIt)
{
    FixedClock clock(QDateTime(QDate(2025, 3, 2), QTime(9, 0)));
    // Three fields, so that there is a gap between two of them in which queued events can run.
    for (int p = 0; p < 3; ++p) {
        auto date = std::make_unique<TCField_TimeDate>(doc.get());
        date->Set(0, 0);
        ASSERT_NE(Insert(std::move(date), p, 0), 0);
    }
    struct Window : QObject {
        bool* walking = nullptr;
        int closes = 0, closesWhileWalking = 0;
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::Close) {
                ++closes;
                // Counts only closes that arrive while the flag is set; the bool adds 0 or 1.
                closesWhileWalking += *walking;
            }
            return QObject::event(e);
        }
    } window;
    bool walking = false, postedWhileWalking = false;
    window.walking = &walking;
    // A zero timer fires the next time events are processed. Nothing in the test does so before
    // the update, so it has to fire inside the walk.
    QTimer::singleShot(0, &window, [&] {
        postedWhileWalking = walking;
        // The event is posted and not sent, so it waits in the queue, which takes ownership of it.
        QCoreApplication::postEvent(&window, new QCloseEvent);
    });
    clock.Set(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    walking = true;
    TCFieldArray::UpdateAllFields(doc.get());
    walking = false;
    ASSERT_TRUE(postedWhileWalking) << "the walk let the timer run";
    // The close is still waiting when the walk returns, and the last field already shows the new
    // date, so the walk was not cut short.
    EXPECT_EQ(window.closes, 0);
    EXPECT_EQ(Shown(Fields().GetAt(Fields().GetSize() - 1)->GetName()), QStringLiteral("2026-01-05"));
    // Delivers the waiting close by hand, as the test runs no event loop. By now the walking flag
    // is down, so the close counts as a late one.
    QCoreApplication::sendPostedEvents(&window);
    EXPECT_EQ(window.closes, 1);
    EXPECT_EQ(window.closesWhileWalking, 0);
}

// A paragraph long enough to wrap onto a second line.
class ImportedLinkTest : public FieldEditTest {
protected:
    ImportedLinkTest() { m_texts = {QString(200, QLatin1Char('w')) + QStringLiteral("\u00A0tail"), QStringLiteral("x")}; }
};

TEST_F(ImportedLinkTest, ClosingALinkOverTwoLinesTakesTheTextOfBoth)
{
    TCLine* first = Paragraph(0);
    TCLine* second = formattest::NextLine(first);
    // The second line must continue the same paragraph, or the link would not be crossing a line
    // break inside one.
    ASSERT_TRUE(second && !second->IsParagraphFirst());
    const int firstCount = first->GetCharCount();
    // What the link will span: the first line's last three characters and the second's first two.
    QString expected;
    // Read before the start mark goes in, because the insertion shifts these characters by one.
    for (int i = firstCount - 3; i < firstCount; ++i)
        expected += QChar(char16_t(first->GetCharNode(uint16_t(i))->value));
    for (int i = 0; i < 2; ++i)
        expected += QChar(char16_t(second->GetCharNode(uint16_t(i))->value));
    // The link keeps its shown text with plain blanks, so a no-break space within the span is
    // expected as an ordinary one.
    expected.replace(QChar(0xA0), QLatin1Char(' '));
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(doc.get());
    auto* raw = static_cast<TCField_Hyper*>(link.get());
    // The start mark takes index firstCount - 3 and pushes the three linked characters one place
    // to the right.
    const uint16_t id = InsertImportedField(doc.get(), link, first, firstCount - 3);
    ASSERT_NE(id, 0);
    EXPECT_EQ(raw->GetName(), QStringLiteral("FIELD1"));
    ASSERT_TRUE(raw->FinishImport(doc.get(), second, 2));
    EXPECT_EQ(raw->m_shownText, expected);
    EXPECT_EQ(raw->GetResultText(), raw->m_shownText);
    // Closing the link turns plain characters into result nodes on both lines: 0xC1 is the start
    // mark, 0xC4 a result character and 0xC2 the end mark behind the second line's two characters.
    EXPECT_EQ(first->GetCharNode(uint16_t(firstCount - 3))->flags, 0xC1);
    EXPECT_EQ(first->GetCharNode(uint16_t(firstCount - 2))->flags, 0xC4);
    EXPECT_EQ(second->GetCharNode(1)->flags, 0xC4);
    EXPECT_EQ(second->GetCharNode(2)->flags, 0xC2);
    EXPECT_FALSE(HasHyperOfKind5(Fields()));
    // The array is asked again after only the kind has changed, so the answer must come from the
    // links' current kind.
    raw->m_linkKind = TCField_Hyper::kPageTop;
    EXPECT_TRUE(HasHyperOfKind5(Fields()));
    // A taken name gets the import's numbered form.
    std::unique_ptr<TCField> again = std::make_unique<TCField_Hyper>(doc.get());
    again->SetName(QStringLiteral("FIELD1"));
    ASSERT_NE(InsertImportedField(doc.get(), again, Paragraph(1), 0), 0);
    // The import adds an underscore and a four-digit number to a taken name, unlike the bare
    // number that InsertField puts behind one.
    EXPECT_TRUE(Fields().FindByName(QStringLiteral("FIELD1_0002")));
}

// Benchmark, not timed: MIR_BENCH=1 reports the whole-document update of 2,000 page references
// over about 200 pages.
class FieldBenchTest : public FieldEditTest {
protected:
    FieldBenchTest()
    {
        m_texts.clear();
        for (int i = 0; i < 2000; ++i)
            m_texts << QStringLiteral("paragraph %1 ").arg(i) + QString(300, QLatin1Char('x'));
    }
    // The variable is tested before the base SetUp, so ordinary runs skip without laying out some
    // 200 pages.
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("MIR_BENCH"))
            GTEST_SKIP() << "benchmark: set MIR_BENCH=1";
        FieldEditTest::SetUp();
    }
};

TEST_F(FieldBenchTest, UpdateAllFieldsOverTwoThousandPageReferences)
{
    for (int i = 0; i < 2000; ++i) {
        std::unique_ptr<TCField> ref = std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, -1);
        // Inserted without layout, followed by one reflow of the whole body. Composing after each
        // of the 2000 insertions would take far longer than the part being measured.
        ASSERT_NE(Fields().InsertField(ref, TCPosition(Paragraph(i), 0), false, -1, 0), 0);
    }
    ReflowFrame(doc.get(), Body());
    const int pages = doc->GetBodyPageCount();
    QElapsedTimer t;
    t.start();
    TCFieldArray::UpdateAllFields(doc.get());
    // Read before the checks and the output, so the time covers the update alone.
    const qint64 ms = t.elapsed();
    std::printf("[bench] UpdateAllFields: %d page references over %d pages: %lld ms\n", 2000, pages, (long long)ms);
    QString last;
    ASSERT_TRUE(TCField::ShownText(Paragraph(1999), 1, last));
    // The last paragraph is on the last page, so its reference must show the page count. This
    // confirms that the walk reached the end of the text.
    EXPECT_EQ(last.toInt(), pages);
}

TEST(FieldInfo, NeverSavedPathAndDescriptions)
{
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    fieldstest::MessageLog log;
    CZelDoc d;
    ASSERT_TRUE(d.OnNewDocument());
    // A document that was never saved has no path to show, so the field gives a message text
    // instead. Without the second argument the result is empty.
    EXPECT_EQ(TCField_Info(&d, 1).GetResultText(), QStringLiteral("msg 2100"));
    EXPECT_EQ(TCField_Info(&d).GetResultText(), QString());
    std::unique_ptr<TCField> list = std::make_unique<TCField_List>(&d);
    list->SetName(QStringLiteral("Colors"));
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(&d, TCField_Hyper::kWeb, QStringLiteral("x"),
                                                                    QStringLiteral("https://a.example/"), QString(),
                                                                    QString());
    TCFieldArray& fields = *d.GetFieldArray();
    // These fields are only added to the array and have no marks in the text; describing a field
    // needs nothing more.
    const uint16_t listId = fields.AddField(list);
    link->SetName(QStringLiteral("L"));
    const uint16_t linkId = fields.AddField(link);
    // A list is described by its kind's text with the name in brackets, a link by its address. Id
    // 0 gets a general text and an unknown id an empty one.
    EXPECT_EQ(fields.DescribeField(listId), QStringLiteral("msg 9682[Colors]"));
    EXPECT_EQ(fields.DescribeField(linkId), QStringLiteral("https://a.example/"));
    EXPECT_EQ(fields.DescribeField(0), QStringLiteral("msg 9672"));
    EXPECT_EQ(fields.DescribeField(77), QString());
}

TEST(FieldHyper, AddressesAndNoteAuthors)
{
    // The links here are built without a document, so their constructor must work with a null one.
    TCField_Hyper file(nullptr, TCField_Hyper::kDocument, QStringLiteral("a"),
                       QStringLiteral("file:///home/kim/docs/a.mrt"), QString(), QStringLiteral("top"));
    EXPECT_EQ(file.m_address, QStringLiteral("/home/kim/docs/a.mrt"));
    // With a drive letter the slash in front of it goes as well and the others become backslashes,
    // so the address reads as a Windows path.
    TCField_Hyper drive(nullptr, TCField_Hyper::kDocument, QString(), QStringLiteral("file:///C:/docs/a.mrt"), QString(),
                        QString());
    EXPECT_EQ(drive.m_address, QStringLiteral("C:\\docs\\a.mrt"));
    EXPECT_EQ(file.m_target, QStringLiteral("top"));
    EXPECT_EQ(file.GetResultText(), QStringLiteral("a"));
    // Only document links are turned into local paths; a web link keeps the same prefix as it was
    // given.
    TCField_Hyper web(nullptr, TCField_Hyper::kWeb, QString(), QStringLiteral("file:///x"), QString(), QString());
    EXPECT_EQ(web.m_address, QStringLiteral("file:///x"));
    // A note does not keep the target it is given but puts a bracketed text in its place. A size
    // above 2 means that there is something between the brackets.
    TCField_Hyper note(nullptr, TCField_Hyper::kNote, QStringLiteral("n"), QStringLiteral("text"), QString(),
                       QStringLiteral("ignored"));
    EXPECT_TRUE(note.m_target.startsWith(QLatin1Char('[')) && note.m_target.endsWith(QLatin1Char(']')));
    EXPECT_GT(note.m_target.size(), 2);
}

} // namespace
