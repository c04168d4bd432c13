// The form fields' property dialogs: the list editing, the list window driven through its
// controls, and each field's OnOption applying what its dialog answered.
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include "dialogs/formfielddialogs.h"
#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/formdialogs.h"
#include "fields/formfields.h"
#include "framework/gdi/testing.h"
#include "framework/ui/dialogrunner.h"

namespace {

// Controls carry their template id in decimal as object name, so a lookup needs both the id and
// the right widget type. findChild gives null when either is off, and most callers use the result
// unchecked.
template <class W>
W* Child(QWidget& window, int id)
{
    return window.findChild<W*>(QString::number(id));
}

// The steps share one record and each starts from the state the step before it left, so they can't
// be reordered or dropped singly.
TEST(ListFieldDialog, EditsItemsAroundTheSelection)
{
    // One edit with the items and the selected index expected after it; what goes into the failure
    // message.
    struct Step {
        const char* what;
        std::function<void(TCListFieldDlg&)> run;
        QStringList items;
        int selected;
    };
    TCListFieldDlg r;
    // Add inserts behind the selection and selects the new item: with a and c and index 0
    // selected, b lands at index 1. Setting d.selected inside a step stands in for the user's
    // click on a row. Delete moves the selection one back, so deleting index 1 selects 0 and
    // deleting index 0 leaves -1, which Replace then ignores.
    const Step steps[] = {
        {"add to an empty list", [](TCListFieldDlg& d) { d.Add(QStringLiteral("a")); }, {"a"}, 0},
        {"add after the selection", [](TCListFieldDlg& d) { d.Add(QStringLiteral("c")); }, {"a", "c"}, 1},
        {"add in between", [](TCListFieldDlg& d) { d.selected = 0; d.Add(QStringLiteral("b")); }, {"a", "b", "c"}, 1},
        {"empty text adds nothing", [](TCListFieldDlg& d) { d.Add(QString()); }, {"a", "b", "c"}, 1},
        {"replace", [](TCListFieldDlg& d) { d.Replace(QStringLiteral("B")); }, {"a", "B", "c"}, 1},
        {"move down", [](TCListFieldDlg& d) { d.MoveDown(); }, {"a", "c", "B"}, 2},
        {"not past the end", [](TCListFieldDlg& d) { d.MoveDown(); }, {"a", "c", "B"}, 2},
        {"move up", [](TCListFieldDlg& d) { d.selected = 1; d.MoveUp(); }, {"c", "a", "B"}, 0},
        {"not past the top", [](TCListFieldDlg& d) { d.MoveUp(); }, {"c", "a", "B"}, 0},
        {"delete the first selects none", [](TCListFieldDlg& d) { d.Delete(); }, {"a", "B"}, -1},
        {"replace without a selection", [](TCListFieldDlg& d) { d.Replace(QStringLiteral("x")); }, {"a", "B"}, -1},
        {"delete selects the one before", [](TCListFieldDlg& d) { d.selected = 1; d.Delete(); }, {"a"}, 0},
    };
    for (const Step& s : steps) {
        s.run(r);
        EXPECT_EQ(r.items, s.items) << s.what;
        EXPECT_EQ(r.selected, s.selected) << s.what;
    }
    // Catches the prompts as message ids. One item is left here, so the first CanClose passes
    // silently; after Delete the list is empty and the second call refuses, which is why exactly
    // one id is expected.
    fieldstest::MessageLog log;
    EXPECT_TRUE(r.CanClose());
    r.Delete();
    EXPECT_FALSE(r.CanClose());
    EXPECT_EQ(log.Ids(), std::vector<int>{9692});
}

// The control ids used here are 1000 for the text, 1007 for the list, 1289 to add, 1290 to
// replace, 1008 to move up, 1010 to delete and 1 for OK.
TEST(ListFieldDialog, WindowControlsEditTheListAndOkRefusesAnEmptyOne)
{
    // Qt needs its application object before the first widget is made.
    fw::gditest::EnsureGuiApp();
    fieldstest::MessageLog log;
    TCListFieldDlg r;
    r.items = QStringList{QStringLiteral("red")};
    r.selected = 0;
    r.name = QStringLiteral("Colors");
    // The window works on r itself by reference, so each click can be checked in the record at
    // once, without closing the window.
    CListFieldWindow window(r);
    auto* text = Child<QLineEdit>(window, 1000);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), QStringLiteral("red"));
    text->setText(QStringLiteral("green"));
    Child<QPushButton>(window, 1289)->click();
    EXPECT_EQ(r.items, (QStringList{"red", "green"}));
    EXPECT_EQ(Child<QListWidget>(window, 1007)->currentRow(), 1);
    // After an add the new text is selected as a whole, so typing the next item overwrites it.
    EXPECT_EQ(text->selectedText(), QStringLiteral("green"));
    Child<QPushButton>(window, 1008)->click(); // move up
    EXPECT_EQ(r.items, (QStringList{"green", "red"}));
    // With no text there is nothing to add or to put in place of an item, so both buttons go off.
    text->clear();
    EXPECT_FALSE(Child<QPushButton>(window, 1289)->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(window, 1290)->isEnabled());
    Child<QPushButton>(window, 1010)->click(); // the first deleted: nothing selected
    // Deleting index 0 left nothing selected; without choosing the remaining row the second delete
    // would have no item to work on.
    Child<QListWidget>(window, 1007)->setCurrentRow(0);
    Child<QPushButton>(window, 1010)->click();
    EXPECT_TRUE(r.items.isEmpty());
    Child<QPushButton>(window, 1)->click(); // OK on an empty list stays open
    // A dialog that was never finished has result 0, while an accepted one has 1, so 0 shows that
    // OK was refused.
    EXPECT_EQ(window.result(), 0);
    EXPECT_EQ(log.Ids(), std::vector<int>{9692});

    // Under a real X server the window is also shot for a look (MIR_FORM_DIALOG_SHOT=path).
    const QString shot = qEnvironmentVariable("MIR_FORM_DIALOG_SHOT");
    if (!shot.isEmpty()) {
        r.items = QStringList{QStringLiteral("red"), QStringLiteral("green"), QStringLiteral("blue")};
        r.selected = 1;
        CListFieldWindow shown(r);
        shown.show();
        // The grab has to run inside exec's event loop, after the window had 800 ms to appear and
        // paint. QProcess::execute blocks until the picture is written; reject then ends exec,
        // without which the test would hang.
        QTimer::singleShot(800, &shown, [&] {
            QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), shot});
            shown.reject();
        });
        shown.exec();
        EXPECT_TRUE(QFile::exists(shot));
    }
}

// Gives each test a new document and a way to put fields of a given kind into it.
class FormFieldOption : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        // A fatal failure in SetUp keeps the test body from running on a document that was not set
        // up.
        ASSERT_TRUE(doc.OnNewDocument());
    }
    template <class F>
    F* Add(const QString& name)
    {
        // AddField takes a reference to a pointer of the base type, so the variable must be
        // declared as one. The raw pointer is taken before the call because the field may have
        // been moved out of f afterwards.
        std::unique_ptr<TCField> f = std::make_unique<F>(&doc);
        f->SetName(name);
        F* raw = static_cast<F*>(f.get());
        EXPECT_NE(doc.GetFieldArray()->AddField(f), 0);
        return raw;
    }
    CZelDoc doc;
};

TEST_F(FormFieldOption, EachKindAppliesItsDialogAndCancelChangesNothing)
{
    auto* text = Add<TCField_String>(QStringLiteral("t"));
    // The prompt and the result text are equal, the state of a field that has not been filled in
    // yet.
    text->m_prompt = QStringLiteral("name?");
    text->SetResultText(QStringLiteral("name?"));
    auto* check = Add<TCField_Check>(QStringLiteral("c"));
    auto* list = Add<TCField_List>(QStringLiteral("l"));
    list->AddItemsToList(QStringLiteral("a|b"));
    // Chooses "b", the second item; the dialog later leaves one item, which puts this index out of
    // range.
    list->SetIndexOfList(1);
    auto* button = Add<TCField_Button>(QStringLiteral("b"));
    const QString caption = button->m_caption;
    // Occupies the name that the text field's dialog will ask for.
    Add<TCField>(QStringLiteral("taken"));

    // Each answer runs in place of a window: it gets the record the field filled in, edits it as a
    // user would, and returns the button pressed.
    fw::ui::ScopedDialogScript script;
    script.Answer<TCStringFieldDlg>(TCStringFieldDlg::kTemplateId, [](TCStringFieldDlg& r) {
        EXPECT_EQ(r.content, QString()); // the prompt shows as an empty content
        r.content.clear();
        r.prompt = QStringLiteral("city?");
        r.name = QStringLiteral("taken");
        r.deactivateScript = QStringLiteral("$Table/abc");
        return int(fw::IDOK);
    });
    script.Answer<TCCheckFieldDlg>(TCCheckFieldDlg::kTemplateId, [](TCCheckFieldDlg& r) {
        EXPECT_TRUE(r.checked);
        r.checked = false;
        return int(fw::IDOK);
    });
    script.Answer<TCListFieldDlg>(TCListFieldDlg::kTemplateId, [](TCListFieldDlg& r) {
        EXPECT_EQ(r.items, (QStringList{"a", "b"}));
        r.items = QStringList{QStringLiteral("only")};
        return int(fw::IDOK);
    });
    // The caption is changed in the record and then cancelled, so the check on the button shows
    // that a cancelled record is not copied back.
    script.Answer<TCButtonFieldDlg>(TCButtonFieldDlg::kTemplateId, [](TCButtonFieldDlg& r) {
        r.caption = QStringLiteral("Send");
        return int(fw::IDCANCEL);
    });
    EXPECT_EQ(text->OnOption(), 1);
    EXPECT_EQ(text->GetResultText(), QStringLiteral("city?"));
    EXPECT_TRUE(text->m_explicit);
    // The wanted name belongs to another field, so the field gets one that begins with it but
    // differs.
    EXPECT_NE(text->GetName(), QStringLiteral("taken"));
    EXPECT_TRUE(text->GetName().startsWith(QStringLiteral("taken")));
    EXPECT_EQ(text->GetThirdText(), QStringLiteral("$Table/abc"));
    EXPECT_EQ(check->OnOption(), 1);
    // An unchecked box has the single character 0xA8 as its result text.
    EXPECT_EQ(check->GetResultText(), QString(QChar(0xA8)));
    EXPECT_EQ(list->OnOption(), 1);
    EXPECT_EQ(list->GetIndexOfList(), 0); // the selection past the new items goes back to 0
    EXPECT_EQ(list->GetResultText(), QStringLiteral("only  "));
    EXPECT_EQ(button->OnOption(), 0);
    EXPECT_EQ(button->m_caption, caption);

    // On a read-only document OnOption returns 0 without opening its dialog; the count of shown
    // dialogs therefore stays at the four from above.
    doc.m_flags |= CZelDoc::kReadOnly;
    EXPECT_EQ(check->OnOption(), 0);
    EXPECT_EQ(script.Shown().size(), 4u);
}

} // namespace
