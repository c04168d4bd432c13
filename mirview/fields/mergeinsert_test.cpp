// Inserting merge fields through the view command's handler with a scripted dialog, and the lists
// of data field names: the program's list is read, the user's copy is written.
#include "fields/mergeinsert.h"

#include <QFile>
#include <QRegularExpression>

#include "app/appservices.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/mergefields.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"

namespace {

// The bytes are copied, so the result outlives the local string. The size counts UTF-16 units,
// hence the doubling: "2\n" with the mark is three units and gives six bytes.
QByteArray Utf16(const QString& text, bool bom)
{
    const QString all = bom ? QString(QChar(0xFEFF)) + text : text;
    return QByteArray(reinterpret_cast<const char*>(all.utf16()), all.size() * 2);
}

// The assertion returns from this helper alone and needs a void function to do so; after a failed
// open the calling test still goes on.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(MergeFieldList, FilesAreReadWithOrWithoutAMarkUpToTheirCount)
{
    QTemporaryDir dir;
    // The count limits lines, not names: of "a", "", "c", "d" with count 3 the reader takes the
    // first three, drops the empty one and never reaches "d". A first line that is no number
    // leaves nothing to read.
    const struct {
        const char* what;
        QByteArray bytes;
        QStringList names;
    } cases[] = {
        {"no byte-order mark: from the first byte", Utf16(QStringLiteral("2\nName\nAddress\n"), false), {"Name", "Address"}},
        {"with the mark", Utf16(QStringLiteral("2\nName\nAddress\n"), true), {"Name", "Address"}},
        {"count 3 of five names", Utf16(QStringLiteral("3\na\nb\nc\nd\ne\n"), true), {"a", "b", "c"}},
        {"empty lines count but are skipped", Utf16(QStringLiteral("3\na\n\nc\nd\n"), true), {"a", "c"}},
        {"no count", Utf16(QStringLiteral("a\nb\n"), true), {}},
        {"empty file", QByteArray(), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One path serves every case, and WriteFile truncates, so nothing of a longer earlier case
        // is left behind.
        const QString path = dir.filePath(QStringLiteral("list.ini"));
        WriteFile(path, c.bytes);
        EXPECT_EQ(ReadMergeFieldList(path), c.names);
    }
    EXPECT_TRUE(ReadMergeFieldList(dir.filePath(QStringLiteral("none.ini"))).isEmpty());
    // Written back: the mark, the count and one name a line, as the reader takes it.
    const QString out = dir.filePath(QStringLiteral("out.ini"));
    // The Korean name would come back damaged if the writer narrowed its text to eight bits.
    ASSERT_TRUE(WriteMergeFieldList(out, {QStringLiteral("a"), QStringLiteral("주소")}));
    EXPECT_EQ(ReadAll(out), Utf16(QStringLiteral("2\na\n주소\n"), true));
}

TEST(MergeFieldList, OnlyAnEqualNameKeepsANewOneOut)
{
    // "Add" is the beginning of "Address", so a comparison by prefix would refuse it. "address"
    // differs from the held name only in case and is refused, as is an empty name. A new name goes
    // to the end.
    QStringList names{QStringLiteral("Address")};
    EXPECT_TRUE(RememberMergeFieldName(names, QStringLiteral("Add")));
    EXPECT_FALSE(RememberMergeFieldName(names, QStringLiteral("address")));
    EXPECT_FALSE(RememberMergeFieldName(names, QString()));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Address"), QStringLiteral("Add")}));
}

// Each test starts with a program list whose count, 3, is smaller than its five names. The dialog
// must therefore offer Name, Address and City, while Zip and Phone stay beyond the count.
class MergeInsertTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        ASSERT_TRUE(program.isValid());
        SetProgramFolderForTesting(program.path() + u'/');
        programList = program.filePath(MergeFieldListName(0));
        WriteFile(programList, Utf16(QStringLiteral("3\nName\nAddress\nCity\nZip\nPhone\n"), false));
        // Kept so that a test can show the program's list is still the same byte for byte after a
        // name was remembered.
        programBytes = ReadAll(programList);
    }
    void TearDown() override
    {
        // The program folder is set for the whole process, so it must be put back, or later tests
        // would look in a temporary folder that is gone.
        SetProgramFolderForTesting(QString());
        FormatDocTest::TearDown();
    }
    // Runs the command's handler, the dialog answering name with OK; the names it offered.
    QStringList RunWith(const QString& name)
    {
        QStringList offered;
        fw::ui::ScopedDialogScript script;
        script.Answer<TCMergeFieldDlg>(TCMergeFieldDlg::kTemplateId, [&](TCMergeFieldDlg& r) {
            offered = r.names;
            // Read before the answer overwrites it: at this point the record still holds the
            // handler's own proposal.
            proposed = r.name;
            r.name = name;
            return int(fw::IDOK);
        });
        OnInsertMergeField(Op());
        // Copied into the fixture because the script ends with this function. When no dialog came
        // up, this list and the offered names are both empty.
        shown = script.Shown();
        return offered;
    }
    // In the field array's order; the pointers belong to the document.
    std::vector<TCField_Merge*> MergeFields() const
    {
        std::vector<TCField_Merge*> out;
        for (int i = 0; i < doc->GetFieldArray()->GetSize(); ++i)
            if (auto* m = dynamic_cast<TCField_Merge*>(doc->GetFieldArray()->GetAt(i)))
                out.push_back(m);
        return out;
    }

    fw::TempProfile profile;
    QTemporaryDir program;
    QString programList;
    QByteArray programBytes;
    QString proposed;
    std::vector<int> shown;
};

TEST_F(MergeInsertTest, ANewNameIsRememberedInTheUsersCopyAndInserted)
{
    PlaceCaret(0, 2);
    EXPECT_EQ(RunWith(QStringLiteral("Add")), (QStringList{QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City")}));
    ASSERT_EQ(MergeFields().size(), 1u);
    EXPECT_EQ(MergeFields()[0]->m_column, u"Add");
    EXPECT_EQ(MergeFields()[0]->GetName(), u"MergeField");
    EXPECT_EQ(Text(0), QStringLiteral("al\u0001Add\u0001pha"));
    // The caret waits after the field.
    EXPECT_EQ(Caret()->m_line, Paragraph(0));
    // Two letters stand before the field, which takes a start mark, three letters and an end mark:
    // 2 + 5 = 7.
    EXPECT_EQ(Caret()->m_index, 7);
    EXPECT_EQ(ReadMergeFieldList(UserMergeFieldListPath()),
              (QStringList{QStringLiteral("Name"), QStringLiteral("Address"), QStringLiteral("City"), QStringLiteral("Add")}));
    EXPECT_EQ(ReadAll(programList), programBytes);

    // The same name again: the list stays, a second field gets a name of its own.
    PlaceCaret(1, 0);
    // The four names offered show that the user's copy is now read in place of the program's
    // three. "add" equals the held "Add" apart from case, so the list does not grow.
    EXPECT_EQ(RunWith(QStringLiteral("add")).size(), 4);
    EXPECT_EQ(ReadMergeFieldList(UserMergeFieldListPath()).size(), 4);
    ASSERT_EQ(MergeFields().size(), 2u);
    // Only the form of the name is checked, the base followed by digits, so the numbering may
    // start anywhere.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^MergeField\\d+$")).match(MergeFields()[1]->GetName()).hasMatch())
        << MergeFields()[1]->GetName().toStdString();
}

TEST_F(MergeInsertTest, ACaretInsideAFieldGetsTheMessageAndNoDialog)
{
    PlaceCaret(0, 2);
    RunWith(QStringLiteral("Name"));
    ASSERT_EQ(MergeFields().size(), 1u);
    fieldstest::MessageLog log;
    // Paragraph 0 is now "al", a mark, "Name", a mark and "pha"; index 4 lies between "N" and "a".
    PlaceCaret(0, 4); // between the field's result characters
    RunWith(QStringLiteral("City"));
    EXPECT_EQ(log.Ids(), std::vector<int>{int(kIdsCaretInField)});
    // Each RunWith replaces this list, so it speaks for the second call alone.
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(MergeFields().size(), 1u);
}

TEST_F(MergeInsertTest, ATextBlockIsProposedAndReplaced)
{
    // The end index is exclusive: 1 up to 4 of "charlie" is "har".
    Select(2, 1, 2, 4); // "har"
    RunWith(QStringLiteral("Zip"));
    EXPECT_EQ(proposed, u"har");
    EXPECT_EQ(Text(2), QStringLiteral("c\u0001Zip\u0001lie"));
}

TEST_F(MergeInsertTest, CancelAndAnEmptyNameInsertNothing)
{
    PlaceCaret(0, 0);
    RunWith(QString());
    {
        fw::ui::ScopedDialogScript script; // unanswered: Cancel
        OnInsertMergeField(Op());
    }
    EXPECT_TRUE(MergeFields().empty());
    EXPECT_EQ(Text(0), u"alpha");
    // Reading the program's list for the dialog must not create the user's copy; only a remembered
    // name does.
    EXPECT_FALSE(QFile::exists(UserMergeFieldListPath()));
}

} // namespace
