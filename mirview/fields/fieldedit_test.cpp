// Fields in the text of a laid-out document opened from a file: the marks and results each kind
// puts in, updates of one field and of the whole document, saving and reopening, and undo.
#include <cstdio>

#include <QDateTime>
#include <QElapsedTimer>

#include "caret/position.h"
#include "editing/charedit.h"
#include "editing/editservices.h"
#include "editing/format_testdoc.h"
#include "fields/datefields.h"
#include "fields/fieldstest_p.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/mergefields.h"
#include "layout/fieldtext.h"
#include "print/printjob.h"

namespace {

using formattest::FormatDocTest;

// The field clock fixed for the test's length, with the ISO date pattern for format 0.
class FixedClock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at))
    {
        Set(m_at);
        fw::SetResourceLookup([](unsigned id) -> const char* { return id == 21855 ? "%Y-%m-%d" : nullptr; });
    }
    ~FixedClock()
    {
        SetFieldClock(nullptr);
        fw::SetResourceLookup(nullptr);
    }
    void Set(const QDateTime& at)
    {
        m_at = at;
        SetFieldClock([this] { return m_at; });
    }

private:
    QDateTime m_at;
};

struct Node {
    uint8_t kind, flags;
    uint32_t value;
};

class FieldEditTest : public FormatDocTest {
protected:
    TCFieldArray& Fields() const { return *doc->GetFieldArray(); }

    uint16_t Insert(std::unique_ptr<TCField> f, int paragraph, int index)
    {
        return Fields().InsertField(f, TCPosition(Paragraph(paragraph), index), true, -1, 0);
    }
    // The nodes of paragraph n's first line from index on, up to count.
    std::vector<Node> Nodes(int paragraph, int from, int count) const
    {
        std::vector<Node> out;
        TCLine* l = Paragraph(paragraph);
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
        if (!TCFieldArray::FindFieldPosition(doc.get(), name, p) || !TCField::ShownText(p.GetLine(), p.GetIndex(), text))
            return QStringLiteral("<none>");
        return text;
    }
    void Reopen()
    {
        const QString path = m_dir.filePath(QStringLiteral("reopen%1.mrt").arg(++m_saves));
        ASSERT_TRUE(doc->SaveToCompoundFile(path));
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(path));
        Op()->m_mouseMode = 1;
    }
};

bool operator==(const Node& a, const Node& b) { return a.kind == b.kind && a.flags == b.flags && a.value == b.value; }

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
        std::function<std::unique_ptr<TCField>(CZelDoc*)> make;
        uint8_t bits;
        QString result;
    };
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
        doc.reset();
        SetUp();
        const uint16_t id = Insert(c.make(doc.get()), 1, 2);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Nodes(1, 2, int(c.result.size()) + 2), Marked(id, c.bits, c.result));
        EXPECT_EQ(Nodes(1, 0, 2), (std::vector<Node>{{0, 0, 'b'}, {0, 0, 'r'}}));
        // One undo step takes the marks and the field away again; redo brings both back.
        ExpectUndoCycle(s0);
        EXPECT_EQ(Fields().GetSize(), 1);
        ASSERT_EQ(Undo().Redo(Op()), 1);
        EXPECT_EQ(Fields().GetSize(), 2);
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
    EXPECT_EQ(Nodes(0, 1, 3), Marked(id, 0x40, QString(QChar(0xFE))));
    const uint16_t box = CharAtt(0, 1).GetLatinFace();
    ASSERT_TRUE(doc->GetFontArray()->GetAt(box));
    EXPECT_EQ(doc->GetFontArray()->GetAt(box)->GetFaceName(), QStringLiteral("WingDings"));
    EXPECT_EQ(CharAtt(0, 2).GetLatinFace(), box);
    // The end mark keeps the text's own face.
    EXPECT_NE(CharAtt(0, 3).GetLatinFace(), box);

    raw->SetStatusOfCheck(0);
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(0), 2), id, kUndoRecord), 1);
    EXPECT_EQ(Nodes(0, 1, 3), Marked(id, 0x40, QString(QChar(0xA8))));
    EXPECT_EQ(CharAtt(0, 2).GetLatinFace(), box);
}

TEST_F(FieldEditTest, UpdateReplacesEverythingBetweenTheFieldsOwnMarksAndRefusesReadOnly)
{
    auto outer = std::make_unique<TCField_Button>(doc.get());
    TCField_Button* raw = outer.get();
    raw->m_caption = QStringLiteral("x");
    raw->SetResultText(QStringLiteral("ab"));
    const uint16_t outerId = Insert(std::move(outer), 2, 1);
    // A field nested in the outer one's result (between 'a' and 'b').
    auto inner = std::make_unique<TCField_Button>(doc.get());
    inner->SetResultText(QStringLiteral("in"));
    const uint16_t innerId = Insert(std::move(inner), 2, 3);
    ASSERT_NE(innerId, 0);
    EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("ainb"));

    doc->m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(raw->Update(Op(), Paragraph(2), 2, kUndoNone), 0);
    EXPECT_EQ(Shown(raw->GetName()), QStringLiteral("ainb"));
    doc->m_flags &= ~CZelDoc::kReadOnly;

    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(2), 2), outerId, kUndoRecord), 1);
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
    ASSERT_NE(Insert(std::move(emptied), 2, 0), 0);
    // The first update keeps the texts the fields were given and reads the text from then on.
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(QStringLiteral("emptied")), QStringLiteral("Seoul"));
    // The user empties one text field's content between its marks.
    TCPosition p;
    ASSERT_TRUE(TCFieldArray::FindFieldPosition(doc.get(), QStringLiteral("emptied"), p));
    ASSERT_EQ(DeleteChars(doc.get(), p.GetLine(), p.GetIndex(), 5, 1, kUndoRecord), 1);
    EXPECT_EQ(Shown(QStringLiteral("emptied")), QString());

    clock.Set(QDateTime(QDate(2026, 12, 18), QTime(9, 0)));
    PlaceCaret(1, 13); // after "2025-03-02" and two marks and "b"
    ASSERT_GT(Undo().CanUndo(), 0);
    TCFieldArray::UpdateAllFields(doc.get());
    EXPECT_EQ(Shown(QStringLiteral("today")), QStringLiteral("2026-12-18"));
    EXPECT_EQ(Shown(QStringLiteral("fixed")), QStringLiteral("2025-03-02"));
    EXPECT_EQ(Shown(QStringLiteral("typed")), QStringLiteral("Kim"));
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
        ASSERT_NE(Insert(std::move(f), 0, 0), 0);
    }
    clock.Set(QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    EXPECT_EQ(TCFieldArray::UpdateFieldByName(doc.get(), QStringLiteral("two")), 0);
    EXPECT_EQ(Shown(QStringLiteral("two")), QStringLiteral("2026-01-05"));
    EXPECT_EQ(Shown(QStringLiteral("one")), QStringLiteral("2025-03-02"));
    TCPosition p;
    EXPECT_FALSE(TCFieldArray::FindFieldPosition(doc.get(), QStringLiteral("three"), p));
}

TEST_F(FieldEditTest, PageReferenceShowsItsPageAndAMissingTargetShowsTheMissingText)
{
    fieldstest::MessageLog log;
    const uint16_t page = Insert(std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, -1), 0, 0);
    ASSERT_NE(page, 0);
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(0), 1), page, kUndoNone), 1);
    EXPECT_EQ(Nodes(0, 0, 3), Marked(page, 0x40, QStringLiteral("1")));
    const uint16_t missing = Insert(std::make_unique<TCField_Ref>(doc.get(), 0, 0, 0, 999), 1, 0);
    ASSERT_EQ(Fields().UpdateFieldAt(TCPosition(Paragraph(1), 1), missing, kUndoNone), 1);
    TCLine* l = Paragraph(1);
    QString shown;
    ASSERT_TRUE(TCField::ShownText(l, 1, shown));
    EXPECT_EQ(shown, QStringLiteral("msg 9693"));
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
    ASSERT_TRUE(second && !second->IsParagraphFirst());
    const int firstCount = first->GetCharCount();
    // What the link will span: the first line's last three characters and the second's first two.
    QString expected;
    for (int i = firstCount - 3; i < firstCount; ++i)
        expected += QChar(char16_t(first->GetCharNode(uint16_t(i))->value));
    for (int i = 0; i < 2; ++i)
        expected += QChar(char16_t(second->GetCharNode(uint16_t(i))->value));
    expected.replace(QChar(0xA0), QLatin1Char(' '));
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(doc.get());
    auto* raw = static_cast<TCField_Hyper*>(link.get());
    const uint16_t id = InsertImportedField(doc.get(), link, first, firstCount - 3);
    ASSERT_NE(id, 0);
    EXPECT_EQ(raw->GetName(), QStringLiteral("FIELD1"));
    ASSERT_TRUE(raw->FinishImport(doc.get(), second, 2));
    EXPECT_EQ(raw->m_shownText, expected);
    EXPECT_EQ(raw->GetResultText(), raw->m_shownText);
    EXPECT_EQ(first->GetCharNode(uint16_t(firstCount - 3))->flags, 0xC1);
    EXPECT_EQ(first->GetCharNode(uint16_t(firstCount - 2))->flags, 0xC4);
    EXPECT_EQ(second->GetCharNode(1)->flags, 0xC4);
    EXPECT_EQ(second->GetCharNode(2)->flags, 0xC2);
    EXPECT_FALSE(HasHyperOfKind5(Fields()));
    raw->m_linkKind = TCField_Hyper::kPageTop;
    EXPECT_TRUE(HasHyperOfKind5(Fields()));
    // A taken name gets the import's numbered form.
    std::unique_ptr<TCField> again = std::make_unique<TCField_Hyper>(doc.get());
    again->SetName(QStringLiteral("FIELD1"));
    ASSERT_NE(InsertImportedField(doc.get(), again, Paragraph(1), 0), 0);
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
        ASSERT_NE(Fields().InsertField(ref, TCPosition(Paragraph(i), 0), false, -1, 0), 0);
    }
    ReflowFrame(doc.get(), Body());
    const int pages = doc->GetBodyPageCount();
    QElapsedTimer t;
    t.start();
    TCFieldArray::UpdateAllFields(doc.get());
    const qint64 ms = t.elapsed();
    std::printf("[bench] UpdateAllFields: %d page references over %d pages: %lld ms\n", 2000, pages, (long long)ms);
    QString last;
    ASSERT_TRUE(TCField::ShownText(Paragraph(1999), 1, last));
    EXPECT_EQ(last.toInt(), pages);
}

TEST(FieldInfo, NeverSavedPathAndDescriptions)
{
    fw::gditest::EnsureGuiApp();
    InstallDocumentServices();
    fieldstest::MessageLog log;
    CZelDoc d;
    ASSERT_TRUE(d.OnNewDocument());
    EXPECT_EQ(TCField_Info(&d, 1).GetResultText(), QStringLiteral("msg 2100"));
    EXPECT_EQ(TCField_Info(&d).GetResultText(), QString());
    std::unique_ptr<TCField> list = std::make_unique<TCField_List>(&d);
    list->SetName(QStringLiteral("Colors"));
    std::unique_ptr<TCField> link = std::make_unique<TCField_Hyper>(&d, TCField_Hyper::kWeb, QStringLiteral("x"),
                                                                    QStringLiteral("https://a.example/"), QString(),
                                                                    QString());
    TCFieldArray& fields = *d.GetFieldArray();
    const uint16_t listId = fields.AddField(list);
    link->SetName(QStringLiteral("L"));
    const uint16_t linkId = fields.AddField(link);
    EXPECT_EQ(fields.DescribeField(listId), QStringLiteral("msg 9682[Colors]"));
    EXPECT_EQ(fields.DescribeField(linkId), QStringLiteral("https://a.example/"));
    EXPECT_EQ(fields.DescribeField(0), QStringLiteral("msg 9672"));
    EXPECT_EQ(fields.DescribeField(77), QString());
}

TEST(FieldHyper, AddressesAndNoteAuthors)
{
    TCField_Hyper file(nullptr, TCField_Hyper::kDocument, QStringLiteral("a"),
                       QStringLiteral("file:///home/kim/docs/a.mrt"), QString(), QStringLiteral("top"));
    EXPECT_EQ(file.m_address, QStringLiteral("/home/kim/docs/a.mrt"));
    TCField_Hyper drive(nullptr, TCField_Hyper::kDocument, QString(), QStringLiteral("file:///C:/docs/a.mrt"), QString(),
                        QString());
    EXPECT_EQ(drive.m_address, QStringLiteral("C:\\docs\\a.mrt"));
    EXPECT_EQ(file.m_target, QStringLiteral("top"));
    EXPECT_EQ(file.GetResultText(), QStringLiteral("a"));
    TCField_Hyper web(nullptr, TCField_Hyper::kWeb, QString(), QStringLiteral("file:///x"), QString(), QString());
    EXPECT_EQ(web.m_address, QStringLiteral("file:///x"));
    TCField_Hyper note(nullptr, TCField_Hyper::kNote, QStringLiteral("n"), QStringLiteral("text"), QString(),
                       QStringLiteral("ignored"));
    EXPECT_TRUE(note.m_target.startsWith(QLatin1Char('[')) && note.m_target.endsWith(QLatin1Char(']')));
    EXPECT_GT(note.m_target.size(), 2);
}

} // namespace
