// The placeholder fields' built-in commands through the field code's entry point: the table
// command with a stand-in for the view's new-table dialog and the arguments that set the cells'
// face and size, and the caret walk of "MoveToNextField" over the document's fields.
#include <gtest/gtest.h>

#include <QStringList>

#include "automation/apphost_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/macrolist/fieldcommands.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "layout/lineedit.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

constexpr int kSelectTable = 223, kSelectWholeCellRange = 243, kFont = 54, kFontSize = 55;

// Builds a document with one placeholder box and replaces the outer steps with recorders that
// append to calls, so a test can compare what ran and in what order. Members such as tableId and
// cellsSelectable steer the recorders' answers.
class FieldCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const int id = m_host.NewDocument();
        doc = m_host.Document(id);
        ASSERT_NE(doc, nullptr);
        // Run goes through this hook, so without it no test here could reach the commands.
        ASSERT_TRUE(FieldScriptServices().runProcedure) << "the start-up installs the built-in commands";
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        box = CreateTextBoxFrame(doc, page, TRect{4000, 1000, 6000, 3000});
        ASSERT_NE(box, nullptr);
        // The box has to be on the page's list before a command runs, since the commands look the
        // frame up in the document by id.
        page->GetAnchoredFrameList()->AddFrame(box, TCFrame::kNoZOrder);
        // 0xE5 & 0x1F is 5, the "bits 5" the tests expect; the 0xE0 part checks that the other
        // bits are masked off.
        box->m_reserved = 0xE5; // placeholder bits 0x05 under other bits

        // Both records are shared by the whole process, so they are copied before being changed
        // and put back in TearDown.
        m_savedInsertions = FieldInsertionServices();
        m_savedFamilies = AutomationFamilies();
        // Captures the fixture, so tableId is read when the command runs and a test may change it
        // between runs. The box is logged by a fixed word, as its id is not known in advance.
        FieldInsertionServices().insertTableForFrame = [this](CZelView&, int32_t frameId, const TRect& r, uint8_t bits) {
            calls << QStringLiteral("table %1 %2,%3,%4,%5 bits %6")
                         .arg(frameId == box->m_id ? QStringLiteral("box") : QString::number(frameId))
                         .arg(r.left).arg(r.top).arg(r.right).arg(r.bottom).arg(bits);
            return tableId;
        };
        // The cell range and the table selection are stand-ins; the face and size are recorded.
        TCAutomationFamilies& f = AutomationFamilies();
        // Only the table selection is faked. Other methods of the family still reach the saved
        // handler, which commands such as the caret move may depend on; without a saved handler
        // the answer is 0.
        f.selection = [this](TC_IF& o, int dispid, QVariantList& args) -> QVariant {
            if (dispid != kSelectTable)
                return m_savedFamilies.selection ? m_savedFamilies.selection(o, dispid, args) : QVariant(0);
            calls << QStringLiteral("select table %1").arg(args.value(1).toInt());
            return 1;
        };
        f.tablestruct = [this](TC_IF& o, int dispid, QVariantList& args) -> QVariant {
            if (dispid != kSelectWholeCellRange)
                return m_savedFamilies.tablestruct ? m_savedFamilies.tablestruct(o, dispid, args) : QVariant(0);
            calls << QStringLiteral("all cells");
            // A 0 here makes the command give up before the font calls.
            return cellsSelectable ? 1 : 0;
        };
        // Face and size each leave an entry of their own, so a test can tell a call that was
        // skipped from one made with the value 0.
        f.attribute = [this](TC_IF& o, int dispid, QVariantList& args) -> QVariant {
            if (dispid == kFont)
                calls << QStringLiteral("face %1 %2").arg(args.value(1).toString()).arg(args.value(2).toInt());
            else if (dispid == kFontSize)
                calls << QStringLiteral("size %1").arg(args.value(1).toInt());
            else
                return m_savedFamilies.attribute ? m_savedFamilies.attribute(o, dispid, args) : QVariant(0);
            return 1;
        };
    }
    void TearDown() override
    {
        FieldInsertionServices() = m_savedInsertions;
        AutomationFamilies() = m_savedFamilies;
    }
    // Enters by the hook the field code uses, so the installation at start-up is tested along with
    // the command itself.
    void Run(const QString& command, const QString& argument, uint32_t fieldId, int32_t frameId)
    {
        FieldScriptServices().runProcedure(doc, command, argument, nullptr, fieldId, frameId);
    }
    TCLine* BodyLine() const { return doc->GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine(); }
    uint32_t AddField(int index)
    {
        // InsertField takes the pointer by reference, which is why it needs a named variable. The
        // id it returns is 0 on failure.
        std::unique_ptr<TCField> f = std::make_unique<TCField_String>(doc);
        return doc->GetFieldArray()->InsertField(f, TCPosition(BodyLine(), index), true, -1, 0);
    }
    // Where the caret stands: the index of its line.
    QString CaretAt() const
    {
        TCZelOp* op = TC_IF::ZelOpFromDocId(-1);
        TCCaret* caret = op ? op->GetCaret() : nullptr;
        return caret ? QStringLiteral("%1").arg(caret->m_index) : QStringLiteral("none");
    }
    // The field's start mark: the command hands the index past the mark to MoveCaret as the
    // column, which counts from 1, so the caret stands at the mark.
    QString AtMark(uint32_t fieldId) const
    {
        // Works out the expected index from the document, so the tests need not know how many
        // positions a field's marks take up.
        TCPosition p;
        return p.SetToFieldStart(fieldId, doc) ? QString::number(p.GetIndex()) : QStringLiteral("none");
    }

    automationtest::Host m_host;
    CZelDoc* doc = nullptr;
    TCFrame* box = nullptr;
    int32_t tableId = 77;
    bool cellsSelectable = true;
    QStringList calls;
    TCFieldInsertionServices m_savedInsertions;
    TCAutomationFamilies m_savedFamilies;
};

TEST_F(FieldCommandsTest, TheTableCommandSetsTheFaceAndSizeTheArgumentNames)
{
    const QString table = QStringLiteral("table box 4000,1000,6000,3000 bits 5");
    const QString selected = QStringLiteral("select table 77");
    const QString cells = QStringLiteral("all cells");
    // Each argument is listed with the full sequence of calls. An empty part drops its call, while
    // a size that does not start with a digit is still sent, as 0; an empty argument ends after
    // the table is made, with no selection at all.
    struct Case {
        const char* argument;
        QStringList expected;
    } cases[] = {
        {"굴림/12", {table, selected, cells, QStringLiteral("face 굴림 0"), QStringLiteral("size 240")}},
        {"굴림", {table, selected, cells, QStringLiteral("face 굴림 0")}},
        {"/12", {table, selected, cells, QStringLiteral("size 240")}},
        {"굴림/", {table, selected, cells, QStringLiteral("face 굴림 0")}},
        {"굴림/12/x", {table, selected, cells, QStringLiteral("face 굴림 0"), QStringLiteral("size 240")}},
        {"Batang/x9", {table, selected, cells, QStringLiteral("face Batang 0"), QStringLiteral("size 0")}},
        {"", {table}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Cleared for each case, so that the comparison covers one run only.
        calls.clear();
        Run(QStringLiteral("MakeTableByPresentation"), QString::fromUtf8(c.argument), 1, box->m_id);
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(FieldCommandsTest, NoTableOrNoCellRangeLeavesTheFontAlone)
{
    // With an id of 0 the font step is never reached, so the insertion is the single entry.
    tableId = 0; // the new-table dialog was cancelled
    Run(QStringLiteral("MakeTableByPresentation"), QStringLiteral("굴림/12"), 1, box->m_id);
    EXPECT_EQ(calls, QStringList{QStringLiteral("table box 4000,1000,6000,3000 bits 5")});
    tableId = 77;
    cellsSelectable = false;
    calls.clear();
    Run(QStringLiteral("MakeTableByPresentation"), QStringLiteral("굴림/12"), 1, box->m_id);
    // The three entries are the table, its selection and the refused cell range; neither face nor
    // size follows.
    EXPECT_EQ(calls.size(), 3);
    EXPECT_FALSE(calls.join(' ').contains(QStringLiteral("face")));
}

TEST_F(FieldCommandsTest, NamesAreTrimmedButMatchedExactlyAndNeedTheFrame)
{
    // Trimming takes off both blanks and tabs. Case and the full name have to match, and the last
    // row passes an id that belongs to no frame.
    struct Case {
        const char* command;
        bool ownFrame;
        bool runs;
    } cases[] = {
        {"  MakeTableByPresentation \t", true, true},
        {"maketablebypresentation", true, false},
        {"MakeTable", true, false},
        {"MakeTableByPresentation", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        calls.clear();
        Run(QString::fromUtf8(c.command), QString(), 1, c.ownFrame ? box->m_id : 987654);
        EXPECT_EQ(!calls.isEmpty(), c.runs);
    }
    // Without the view's insertions the placeholders stay.
    FieldInsertionServices() = TCFieldInsertionServices{};
    // The image command is left out because it does not use these callbacks: it would open the
    // file dialog instead.
    for (const char* command : {"MakeTableByPresentation", "MakeChartByPresentation", "Make3DByPresentation",
                                "MakeOleObjectByPresentation"}) {
        Run(QLatin1String(command), QString(), 1, box->m_id);
        // Looking the box up by id shows that it is still in the document, not merely that the
        // pointer is unchanged.
        EXPECT_EQ(FindDocumentFrame(doc, box->m_id), box) << command;
    }
}

TEST_F(FieldCommandsTest, MoveToNextFieldWrapsStaysAndIgnoresAnUnknownField)
{
    ASSERT_EQ(automationtest::AppHost::CallInt("InsertString", {-1, QStringLiteral("abcdefgh")}), 1);
    // Fields are added from left to right, so the index of each earlier one stays as it was.
    const uint32_t only = AddField(2);
    ASSERT_NE(only, 0u);
    // The walk finds the field, sees none after it, starts again from the top and meets the same
    // field.
    Run(QStringLiteral(" MoveToNextField "), QString(), only, box->m_id);
    EXPECT_EQ(CaretAt(), AtMark(only)) << "the only field: the caret stays at it";

    const uint32_t second = AddField(6);
    const uint32_t third = AddField(9);
    ASSERT_TRUE(second && third);
    Run(QStringLiteral("MoveToNextField"), QString(), only, box->m_id);
    EXPECT_EQ(CaretAt(), AtMark(second));
    // Nothing follows the third field, so the search starts over and stops at the first.
    Run(QStringLiteral("MoveToNextField"), QString(), third, box->m_id);
    EXPECT_EQ(CaretAt(), AtMark(only)) << "past the last field: the first";

    // The caret now stands at the first field. An unknown field, an unknown frame and a name in
    // the wrong case each have to leave it there; had either of the last two runs worked, it would
    // be at the third field.
    const QString before = CaretAt();
    Run(QStringLiteral("MoveToNextField"), QString(), 55555, box->m_id);
    Run(QStringLiteral("MoveToNextField"), QString(), second, 987654);
    Run(QStringLiteral("movetonextfield"), QString(), second, box->m_id);
    EXPECT_EQ(CaretAt(), before);
}

} // namespace
