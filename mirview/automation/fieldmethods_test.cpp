// The field methods called by name: form fields inserted at the caret, read and changed by name,
// the field list a script walks, and the values kept through a save.
#include <gtest/gtest.h>

#include <algorithm>

#include <QTemporaryDir>

#include "automation/apphost_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/formdialogs.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "framework/ui/dialogrunner.h"
#include "caret/caret.h"
#include "editing/charnode.h"
#include "editing/macrohooks_testing.h"
#include "automation/macrolog.h"
#include "model/line.h"
#include "framework/records.h"
#include "model/style.h"
#include "undo/undomanager.h"
#include "view/zelview.h"

namespace {

using automationtest::Host;

// The tests read element 1 of `out` after FI_GetFieldName, where the method has put the field's
// id; that id comes back through the argument list and not as the result.
QVariant Call(const char* name, const QVariantList& args, QVariantList* out = nullptr)
{
    return automationtest::AppHost::Call(name, args, out);
}
int CallInt(const char* name, const QVariantList& args) { return automationtest::AppHost::CallInt(name, args); }
// A result that holds no text turns into an empty QString, so a missing field and an empty answer
// look the same to the tests.
QString CallText(const char* name, const QVariantList& args) { return Call(name, args).toString(); }

// A document holding the four form fields and a date field, in that order.
class FieldMethods : public ::testing::Test {
protected:
    // The order of the insertions matters: the collected list is later compared entry by entry
    // with text, check, list, button and the date. A failed ASSERT in here makes gtest skip the
    // test body, so the tests use `doc` and the names without checking them again.
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        // Borrowed, not owned by the fixture. TheCollectedListAndItsEnd closes this document
        // itself and must not use the pointer after that.
        doc = host.Document(id);
        // The method returns the name the field really got, which can differ from the one asked
        // for when that is taken; the tests therefore look fields up by the returned name.
        text = CallText("FieldInsertStringField", {id, QStringLiteral("text")});
        check = CallText("FieldInsertCheckField", {id, QStringLiteral("check")});
        list = CallText("FieldInsertListField", {id, QStringLiteral("list")});
        button = CallText("FieldInsertButtonField", {id, QStringLiteral("button")});
        ASSERT_EQ(CallInt("InsertTimeDate", {id, true}), 1);
        ASSERT_EQ(QStringList({text, check, list, button}), QStringList({"text", "check", "list", "button"}));
    }
    // Null when the name is missing or belongs to another kind of field. The field is looked up on
    // each call, so no pointer is kept across changes to the array.
    TCField_List* List() const { return dynamic_cast<TCField_List*>(doc->GetFieldArray()->FindByName(list)); }
    // Needs an earlier FI_GetFieldInfo; without one the count is 0 and the result is an empty
    // list. The 0 passed as second argument only fills the place where the field's id is returned.
    QStringList Collected()
    {
        QStringList names;
        const int n = CallInt("FI_GetFieldCount", {});
        for (int i = 0; i < n; ++i)
            names << CallText("FI_GetFieldName", {i, 0});
        return names;
    }
    // Declared first, so it is built before the other members and destroyed after them.
    Host host;
    int id = 0;
    CZelDoc* doc = nullptr;
    QString text, check, list, button;
};

} // namespace

// Calls the methods by name and checks each setter through the matching getter, or in the field
// object where no getter is used. Later steps build on earlier ones: the list selection needs the
// three items added just before it.
TEST_F(FieldMethods, ByNameGettersAndSetters)
{
    EXPECT_TRUE(doc->m_undoManager && doc->m_undoManager->CanUndo()) << "insertions stay undoable";
    EXPECT_NE(CallText("FieldInsertStringField", {id, QStringLiteral("text")}), QStringLiteral("text"))
        << "a taken name is made unique";
    // The answer is a kind number, not a yes or no: 3 for the list, 2 for the check field, 0 for a
    // field that is no form field.
    EXPECT_EQ(CallInt("FieldIsFormField", {id, list}), 3);
    EXPECT_EQ(CallInt("FieldIsFormField", {id, check}), 2);
    // The date field must really exist here, or the zeros expected below could come from a name
    // that was not found.
    const QString date = doc->GetFieldArray()->FindByName(QStringLiteral("TimeDate")) ? QStringLiteral("TimeDate") : QString();
    ASSERT_FALSE(date.isEmpty());
    EXPECT_EQ(CallInt("FieldIsFormField", {id, date}), 0);
    EXPECT_EQ(CallInt("FieldHasOptionDialog", {id, date}), 0);
    EXPECT_EQ(CallInt("FieldHasOptionDialog", {id, button}), 1);
    EXPECT_EQ(CallInt("FieldGetFieldType", {id, list}), 0x1101030E);
    EXPECT_EQ(CallInt("FieldGetFieldType", {id, QStringLiteral("none")}), 0);

    // The text is split at the bars and reading ends at the first empty item: "a|b||c" gives a and
    // b, and c is dropped.
    CallInt("FieldAddItemsToList", {id, list, QStringLiteral("a|b||c")});
    EXPECT_EQ(List()->m_items, (std::vector<QString>{"a", "b"})) << "stops at the empty item";
    // With two items present, index 99 puts z at index 2, the index selected next.
    CallInt("FieldAddItemToList", {id, list, 99, QStringLiteral("z")});
    EXPECT_EQ(List()->m_items.back(), QStringLiteral("z")) << "an index past the end appends";
    CallInt("FieldSetIndexOfList", {id, list, 2});
    EXPECT_EQ(CallInt("FieldGetIndexOfList", {id, list}), 2);

    // Set to both states in turn, so the test does not depend on the state a new check field
    // starts in.
    CallInt("FieldSetStatusOfCheck", {id, check, false});
    EXPECT_EQ(CallInt("FieldGetStatusOfCheck", {id, check}), 0);
    CallInt("FieldSetStatusOfCheck", {id, check, true});
    EXPECT_EQ(CallInt("FieldGetStatusOfCheck", {id, check}), 1);
    // Read beforehand, so the check needs no assumption about what a new text field contains.
    const QString shown = CallText("FieldGetContentsOfString", {id, text});
    CallInt("FieldSetStatusOfCheck", {id, text, true});
    EXPECT_EQ(CallText("FieldGetContentsOfString", {id, text}), shown) << "a text field ignores it";
    CallInt("FieldSetContentsOfString", {id, text, QStringLiteral("hello")});
    EXPECT_EQ(CallText("FieldGetContentsOfString", {id, text}), QStringLiteral("hello"));

    // Unknown documents and names answer as fields without the value do.
    EXPECT_EQ(CallInt("FieldGetStatusOfCheck", {999999, check}), 0);
    // A missing list answers -1 because 0 is a valid index; a missing check field answers 0, the
    // same as an unchecked one.
    EXPECT_EQ(CallInt("FieldGetIndexOfList", {999999, list}), -1);
    EXPECT_EQ(CallInt("FieldGetIndexOfList", {id, QStringLiteral("none")}), -1);

    // Renaming goes by the numeric id, and the id survives it: "push" is found under the same
    // number. From here on the member `button` no longer names a field.
    const int fieldId = CallInt("GetFieldID", {id, button});
    ASSERT_GT(fieldId, 0);
    EXPECT_EQ(CallInt("SetFieldName", {id, fieldId, QStringLiteral("push")}), 1);
    EXPECT_EQ(CallInt("GetFieldID", {id, QStringLiteral("push")}), fieldId);
    EXPECT_EQ(CallInt("SetFieldName", {id, 9999, QStringLiteral("x")}), 0);
    // Of the two macro names, the second is the one kept as the field's third text.
    EXPECT_EQ(CallInt("FieldSetMacro", {id, list, QStringLiteral("m1"), QStringLiteral("m2")}), 1);
    EXPECT_EQ(doc->GetFieldArray()->FindByName(list)->GetThirdText(), QStringLiteral("m2"));
}

// Follows the list through its whole life: absent, collected, read inside and outside its range,
// released, then collected again and lost with its document. The calls that read it take no
// document id, so they all share the one list collected last.
TEST_F(FieldMethods, TheCollectedListAndItsEnd)
{
    EXPECT_EQ(CallInt("FI_GetFieldCount", {}), 0) << "no list yet";
    ASSERT_EQ(CallInt("FI_GetFieldInfo", {id}), 1);
    EXPECT_EQ(Collected(), (QStringList{text, check, list, button, QStringLiteral("TimeDate")}));
    QVariantList out;
    // Five fields take the indices 0 to 4, so -1 and 5 lie just outside on either side. The 77
    // passed in must come back as 0, which shows that the id is overwritten and not left as it
    // was.
    for (int index : {-1, 5}) {
        EXPECT_EQ(Call("FI_GetFieldName", {index, 77}, &out).toString(), QString());
        EXPECT_EQ(out.value(1).toInt(), 0) << index;
    }
    // Index 2 is the list field, after text at 0 and check at 1.
    Call("FI_GetFieldName", {2, 0}, &out);
    EXPECT_EQ(out.value(1).toInt(), CallInt("GetFieldID", {id, list}));
    EXPECT_EQ(CallInt("FI_GetChartCount", {}), 0);
    EXPECT_EQ(CallInt("FI_RefreshChartData", {0}), 0);
    // Release answers 1 only when there was a list to drop, so the second call below gives 0.
    EXPECT_EQ(CallInt("FI_ReleaseFieldInfo", {}), 1);
    EXPECT_EQ(CallInt("FI_GetFieldCount", {}), 0);
    EXPECT_EQ(CallInt("FI_ReleaseFieldInfo", {}), 0) << "nothing left to release";

    // The list points into its document: a closed document takes it away.
    ASSERT_EQ(CallInt("FI_GetFieldInfo", {id}), 1);
    // The windows go first and the document after them; `doc` is not used past the next line.
    host.Frame().DeleteDocumentWindows(doc);
    host.App().GetDocTemplate()->CloseDocument(doc);
    EXPECT_EQ(CallInt("FI_GetFieldCount", {}), 0);
    EXPECT_EQ(CallText("FI_GetFieldName", {0, 0}), QString());
}

// Sets a value on three kinds of field, saves, and reads the values back from a second document
// opened from the file.
TEST_F(FieldMethods, ValuesSurviveSaveAndReopen)
{
    CallInt("FieldAddItemsToList", {id, list, QStringLiteral("a|b")});
    CallInt("FieldSetIndexOfList", {id, list, 1});
    CallInt("FieldSetStatusOfCheck", {id, check, false});
    CallInt("FieldSetContentsOfString", {id, text, QStringLiteral("kept")});
    // The folder and the saved file are removed when this local goes out of scope, before the
    // fixture's host is destroyed.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fields.mrt"));
    ASSERT_TRUE(doc->OnSaveDocument(path));
    // The first document stays open, so both now hold fields with the same names. Only the
    // document id passed to the getters tells them apart.
    CZelDoc* again = host.App().GetDocTemplate()->OpenDocumentFile(path);
    ASSERT_NE(again, nullptr);
    // The template is called directly here and not through an automation method, so the test adds
    // the window itself and takes the id from the document's serial.
    host.Frame().AddDocumentWindow(again);
    const int other = again->GetSerial();
    EXPECT_EQ(CallInt("FieldGetIndexOfList", {other, list}), 1);
    EXPECT_EQ(CallInt("FieldGetStatusOfCheck", {other, check}), 0);
    EXPECT_EQ(CallText("FieldGetContentsOfString", {other, text}), QStringLiteral("kept"));
    // The items are read from the field object, since the getters used above return only the
    // selected index.
    auto* reread = dynamic_cast<TCField_List*>(again->GetFieldArray()->FindByName(list));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->m_items, (std::vector<QString>{"a", "b"}));
}

// Checks that the character and its font change make up one undo step, and that a zoom number
// outside the accepted range leaves the view alone.
TEST_F(FieldMethods, CharacterMapZoomAndSwitches)
{
    // The insertions made in SetUp are undoable too; without this the count below would include
    // them and not be 1.
    doc->m_undoManager->Clear();
    ASSERT_EQ(CallInt("InsertCharacterMap", {id, QStringLiteral("Wingdings"), QStringLiteral("Batang"), 3, 0x4A}), 1);
    EXPECT_EQ(doc->m_undoManager->CanUndo(), 1);
    doc->m_undoManager->Undo(TC_IF::ZelOpFromDocId(id));
    EXPECT_EQ(doc->m_undoManager->CanUndo(), 0) << "one step, the font changes with it";

    CZelView* view = TC_IF::ViewFromDocId(id);
    // The argument is the number of a preset, not a percentage: 7 gives 200 and 4 gives 100.
    EXPECT_EQ(CallInt("SetZoomType", {id, 7}), 1);
    EXPECT_EQ(view->ZoomX(), 200);
    // 0 and 16 are both refused. The view stands at 200 by then, so an unwanted change would show.
    EXPECT_EQ(CallInt("SetZoomType", {id, 0}), 0);
    EXPECT_EQ(CallInt("SetZoomType", {id, 16}), 0);
    EXPECT_EQ(view->ZoomX(), 200) << "nothing changed";
    EXPECT_EQ(CallInt("SetZoomType", {id, 4}), 1);
    EXPECT_EQ(view->ZoomX(), 100);
}

// A style defined by its fields lands at the places of its attribute records.
TEST_F(FieldMethods, StyleSheetFieldByField)
{
    TCStyleAttArray* styles = doc->GetStyleAttArray();
    ASSERT_NE(styles, nullptr);
    // The method takes 25 arguments: five here and twenty from the loop, indices 5 to 24.
    // Positions 20 and 21 are the two font names and so need strings where the others take 0.
    QVariantList base{id, false, QStringLiteral("Base"), QString(), QString()};
    for (int i = 5; i <= 24; ++i)
        base << (i == 20 || i == 21 ? QVariant(QString()) : QVariant(0));
    ASSERT_EQ(CallInt("InsertStyleSheet", base), 1);
    const TCStyleAtt* first = styles->FindByName(QStringLiteral("Base"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_option, 1);
    // The numbers from 160 on all differ, so two arguments stored in each other's place would show
    // up below.
    const QVariantList args{id, true, QStringLiteral("Mine"), QStringLiteral("Base"), QString(),
                            0x03, true, false, 160, 200, 300, -100, 400, 500, 30, 90, 12, 0x00FFEE, 0x0000AA, 0x0004,
                            QStringLiteral("Batang"), QStringLiteral("Dotum"), 1100, 0x11, 0x22};
    ASSERT_EQ(CallInt("InsertStyleSheet", args), 1);
    const TCStyleAtt* s = styles->FindByName(QStringLiteral("Mine"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_option, 0) << "the kind flag is kept inverted";
    // Position 3 names the next style and is stored as that style's id; the empty parent name at
    // position 4 is stored as 0.
    EXPECT_EQ(s->m_next, first->m_id);
    EXPECT_EQ(s->m_parent, 0);
    // The attributes are written out as records and checked by byte offset, so the test covers the
    // stored layout and not only the members.
    fw::RecordBuffer para(TCParaAtt::kSize), text(TCTextAtt::kSize);
    s->m_para.att.Write(para, 0);
    s->m_textAtt.Write(text, 0);
    const fw::RecordView p = para.View(), t = text.View();
    // The mask leaves out bits 4 and 5, which are not checked. The 0x03 argument gives the low
    // bits and the true after it adds 0x80, together 0x83; the false keeps bit 6 clear.
    EXPECT_EQ(p.U8(0) & 0xCF, 0x83) << "low bits, bit 7 set, bit 6 clear";
    EXPECT_EQ(int16_t(p.U16(8)), 160);
    EXPECT_EQ(int16_t(p.U16(10)), 200);
    EXPECT_EQ(int16_t(p.U16(12)), 300);
    // The cast to int16_t matters here: the record view returns unsigned values, and -100 would
    // read as 65436.
    EXPECT_EQ(int16_t(p.U16(2)), -100);
    EXPECT_EQ(int16_t(p.U16(4)), 400);
    EXPECT_EQ(int16_t(p.U16(6)), 500);
    EXPECT_EQ(t.U16(20), 30);
    // One argument fills two places: 90 goes to bytes 14 and 15, just as the size 1100 goes to
    // offsets 6 and 8.
    EXPECT_EQ(t.U8(14), 90);
    EXPECT_EQ(t.U8(15), 90);
    EXPECT_EQ(t.U16(18), 12);
    EXPECT_EQ(t.U32(32), 0x00FFEEu);
    EXPECT_EQ(t.U32(28), 0x0000AAu);
    EXPECT_EQ(t.U16(12), 4);
    EXPECT_EQ(t.U16(6), 1100);
    EXPECT_EQ(t.U16(8), 1100);
    EXPECT_EQ(s->m_hangulFace, QStringLiteral("Batang"));
    EXPECT_EQ(s->m_latinFace, QStringLiteral("Dotum"));
    EXPECT_EQ(s->m_textMask, 0x11u);
    EXPECT_EQ(s->m_para.mask, 0x22u);

    // Again under the same name: the values change, the id stays; its own name as the next style
    // becomes no next style.
    const uint16_t styleId = s->m_id;
    QVariantList again = args;
    again[3] = QStringLiteral("Mine");
    again[22] = 900;
    ASSERT_EQ(CallInt("InsertStyleSheet", again), 1);
    // Looked up anew, with the id saved before the call, so nothing here depends on `s` after the
    // style was redefined.
    const TCStyleAtt* t2 = styles->FindByName(QStringLiteral("Mine"));
    EXPECT_EQ(t2->m_id, styleId);
    EXPECT_EQ(t2->m_next, 0);
    EXPECT_EQ(t2->m_textAtt.GetHangulSize(), 900);
}

// The option dialog runs as the program's dialogs do; the client's window handle plays no part.
TEST_F(FieldMethods, OptionDialogThroughTheDialogRunner)
{
    fw::ui::ScopedDialogScript script;
    // Stands in for the user: flips the box and closes with OK, so the field must end up in the
    // opposite state whatever it was before.
    script.Answer<TCCheckFieldDlg>(TCCheckFieldDlg::kTemplateId, [](TCCheckFieldDlg& r) {
        r.checked = !r.checked;
        return fw::IDOK;
    });
    const int before = CallInt("FieldGetStatusOfCheck", {id, check});
    Call("FieldOnOption", {id, check, 12345});
    ASSERT_EQ(script.Shown(), (std::vector<int>{TCCheckFieldDlg::kTemplateId}));
    EXPECT_NE(CallInt("FieldGetStatusOfCheck", {id, check}), before);
    // The script keeps counting from the first dialog, so a size of 1 means that this call added
    // none.
    Call("FieldOnOption", {id, QStringLiteral("TimeDate"), 0});
    EXPECT_EQ(script.Shown().size(), 1u) << "a field without options shows nothing";
}

// Fields inserted at the caret: undoable, the caret after the field's end.
TEST_F(FieldMethods, InsertionsAtTheCaret)
{
    TCFieldArray* fields = doc->GetFieldArray();
    // The fixture has already put five fields in, so the five insertions below are counted from
    // here.
    const int count = fields->GetSize();
    EXPECT_EQ(CallInt("InsertTimeDate", {id, false}), 1);
    EXPECT_EQ(CallInt("InsertHyperText", {id, 1, QStringLiteral("shown"), QStringLiteral("http://a.example/"),
                                          QString(), QString()}), 1);
    EXPECT_EQ(CallInt("InsertPageNumber", {id, true}), 1);
    EXPECT_EQ(CallInt("InsertReference", {id, 0, 0, 0, 1}), 1);
    EXPECT_EQ(CallInt("InsertHTMLContainer", {id, QStringLiteral("<b>x</b>"), QString(), 0}), 1);
    EXPECT_EQ(fields->GetSize(), count + 5);
    TCCaret* caret = TC_IF::ZelOpFromDocId(id)->GetCaret();
    // An index of 0 has no character before it, and the cast would turn -1 into 65535.
    const TCCharNode* before = caret->m_index > 0 ? caret->m_line->GetCharNode(uint16_t(caret->m_index - 1)) : nullptr;
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->kind, 4);
    EXPECT_NE(before->flags & 0x02, 0) << "the caret stands after the last field's end mark";
    const int steps = doc->m_undoManager->CanUndo();
    EXPECT_GT(steps, 0);
    EXPECT_EQ(CallInt("InsertTimeDate", {999999, false}), 0);
}

// A field whose text wraps the caret's paragraph onto new lines: the caret still ends right after
// that field's end mark.
TEST_F(FieldMethods, TheCaretFollowsAFieldThatBreaksItsParagraphAnew)
{
    TCZelOp* op = TC_IF::ZelOpFromDocId(id);
    TCCaret* caret = op->GetCaret();
    const QString words = QStringLiteral("words ").repeated(80);
    // The 80 repeats make 480 characters, enough to wrap over several lines. The call gets a
    // pointer into `words`, which must outlive it.
    op->InsertString(reinterpret_cast<const char16_t*>(words.utf16()), int(words.size()), 0, 1, 0, 0, 0, nullptr);
    // Counts from 1 and gives null when the frame has fewer lines. It starts from the caret's
    // current line each time, because breaking the paragraph anew can change the lines.
    auto lineOf = [&](int n) {
        TCLine* l = caret->m_line->GetFrame()->GetFirstLine();
        for (int i = 1; i < n && l; ++i)
            l = l->GetNextRaw();
        return l;
    };
    // Stops at the frame's last line by comparing pointers and does not rely on the raw link being
    // null there.
    auto lineCount = [&] {
        int n = 0;
        TCLine* last = caret->m_line->GetFrame()->GetLastLine();
        for (TCLine* l = lineOf(1); l; l = l == last ? nullptr : l->GetNextRaw())
            ++n;
        return n;
    };
    // Finds the field through the id stored in the end mark just before the caret; null when the
    // caret stands anywhere else.
    auto fieldBeforeCaret = [&]() -> TCField* {
        const TCCharNode* n = caret->m_index > 0 ? caret->m_line->GetCharNode(uint16_t(caret->m_index - 1)) : nullptr;
        return n && n->kind == 4 && (n->flags & 0x02) ? doc->GetFieldArray()->FindById(n->value) : nullptr;
    };
    ASSERT_GE(lineCount(), 3);
    const QString shown = QStringLiteral("shown ").repeated(40);
    struct Case {
        const char* method;
        QVariantList args;
        bool (*kind)(TCField*);
    };
    const Case cases[] = {
        {"InsertHyperText", {id, 1, shown, QStringLiteral("http://a.example/"), QString(), QString()},
         [](TCField* f) { return dynamic_cast<TCField_Hyper*>(f) != nullptr; }},
        {"InsertHTMLContainer", {id, QStringLiteral("<b>x</b>"), shown, 0},
         [](TCField* f) { return dynamic_cast<TCField_HTMLContainer*>(f) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        // Places the caret inside the paragraph, with text before and after it. This is repeated
        // for each case because the insertion before it moved the caret.
        caret->SetPosition(lineOf(2), 3, TCCaret::kText);
        // Counted again in each case, since the first field has already lengthened the paragraph.
        const int lines = lineCount();
        ASSERT_EQ(CallInt(c.method, c.args), 1);
        EXPECT_GT(lineCount(), lines) << "the paragraph was broken anew";
        TCField* f = fieldBeforeCaret();
        ASSERT_NE(f, nullptr) << "the caret stands after an end mark";
        EXPECT_TRUE(c.kind(f));
    }
}

// Updating every field is recorded as its own action, with the document and nothing else; a
// read-only document neither updates nor records.
TEST_F(FieldMethods, UpdatingEveryFieldIsRecorded)
{
    const TCMacroRecorder* recorder = MacroRecorderOf(8454);
    ASSERT_NE(recorder, nullptr);
    EXPECT_STREQ(recorder->name, "UpdateAllField");
    EXPECT_TRUE(recorder->documentId);
    EXPECT_EQ(std::string_view(recorder->layout), "");

    // Must exist before the call it is to record; it gathers the ids from both calls below.
    TCMacroCapture capture;
    Call("UpdateAllField", {id});
    const auto count8454 = [&] {
        const std::vector<int> ids = capture.Ids();
        return std::count(ids.begin(), ids.end(), 8454);
    };
    EXPECT_EQ(count8454(), 1);
    // Set only around the second call and cleared again. The total then stays at 1, from the first
    // call alone.
    doc->m_flags2 |= CZelDoc::kOwnReadOnly;
    Call("UpdateAllField", {id});
    doc->m_flags2 &= ~CZelDoc::kOwnReadOnly;
    EXPECT_EQ(count8454(), 1) << "refused, not recorded";
}
