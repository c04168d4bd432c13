// The field array's identity and naming rules, its factories and copies, and the value
// operations of the kinds.
#include "fields/fieldarray.h"

#include <memory>

#include <gtest/gtest.h>

#include "fields/datefields.h"
#include "fields/fieldstest_p.h"
#include "fields/formfields.h"
#include "fields/hyperfields.h"
#include "fields/indexfields.h"
#include "fields/mergefields.h"
#include "fields/tocfields.h"
#include "framework/profile_testing.h"
#include "profilebook/userreginfo.h"

namespace {

std::unique_ptr<TCField> Named(const QString& name)
{
    auto f = std::make_unique<TCField>();
    f->SetName(name);
    return f;
}

// Answers the new id, or 0 when the name is refused. On refusal f still owns the field and
// destroys it on return, so the ownership checks call AddField directly.
uint16_t Add(TCFieldArray& a, const QString& name)
{
    auto f = Named(name);
    return a.AddField(f);
}

// The placeholder, id 0 at index 0, is there from the start, so the first real field gets id 1.
// Once 2 is removed from 1, 2, 3, the next field fills that gap instead of becoming 4.
TEST(FieldArray, AddingFillsTheFirstIdGapAndKeepsIdOrder)
{
    TCFieldArray a(nullptr);
    EXPECT_EQ(a.GetMaxId(), 0);
    EXPECT_EQ(Add(a, QStringLiteral("a")), 1);
    EXPECT_EQ(Add(a, QStringLiteral("b")), 2);
    EXPECT_EQ(Add(a, QStringLiteral("c")), 3);
    std::unique_ptr<TCField> removed = a.RemoveAt(a.IndexOfId(2));
    ASSERT_TRUE(removed);
    EXPECT_EQ(removed->GetName(), QStringLiteral("b"));
    EXPECT_EQ(Add(a, QStringLiteral("d")), 2);
    EXPECT_EQ(a.IndexOfId(2), 2);
    EXPECT_EQ(a.GetMaxId(), 3);
    uint16_t index = 0;
    EXPECT_EQ(a.FindById(3, &index)->GetName(), QStringLiteral("c"));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(a.FindById(9, &index), nullptr);
    // A failed search still writes the index: the entry count, here 4 for the placeholder, a, d
    // and c. IndexOfId answers 0 instead, which is also the placeholder's index.
    EXPECT_EQ(index, 4);
    EXPECT_EQ(a.IndexOfId(9), 0);
}

TEST(FieldArray, TakenAndEmptyNamesAreRefusedAndStayWithTheCaller)
{
    TCFieldArray a(nullptr);
    Add(a, QStringLiteral("x"));
    // The empty name counts as taken because the placeholder holds it. AddField gets the pointer
    // by reference, so a refusal must leave it set; the size of 2 below is the placeholder and x.
    for (const QString& name : {QStringLiteral("x"), QString()}) {
        auto f = Named(name);
        EXPECT_EQ(a.AddField(f), 0);
        EXPECT_TRUE(f);
    }
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(a.FindByName(QStringLiteral("X")), nullptr);
}

TEST(FieldArray, UniqueNamesUseTheStemAndTheEntryCount)
{
    TCFieldArray a(nullptr);
    for (const char* n : {"Name12", "p1", "p2", "p3", "p4", "p5"})
        Add(a, QString::fromUtf8(n));
    // Six names and the placeholder make 7, and that count is the first number tried: Name12 is
    // cut to its stem Name and becomes Name7, which is free.
    ASSERT_EQ(a.GetSize(), 7);
    TCField other;
    // Id 99 is not in the array, so the entry called Name12 counts as another field and forces the
    // rename.
    other.SetId(99);
    other.SetName(QStringLiteral("Name12"));
    a.MakeUniqueName(other);
    EXPECT_EQ(other.GetName(), QStringLiteral("Name7"));

    Add(a, QStringLiteral("Name8")); // 8 entries now: Name8 is taken, so Name9
    other.SetName(QStringLiteral("Name12"));
    a.MakeUniqueName(other);
    EXPECT_EQ(other.GetName(), QStringLiteral("Name9"));

    TCField* self = a.FindByName(QStringLiteral("Name12"));
    a.MakeUniqueName(*self);
    EXPECT_EQ(self->GetName(), QStringLiteral("Name12"));

    // The field other was never added, so the count is still 8: p1 gives the stem p, and p8 is
    // free.
    TCField digits;
    digits.SetId(50);
    digits.SetName(QStringLiteral("p1"));
    a.MakeUniqueName(digits);
    EXPECT_EQ(digits.GetName(), QStringLiteral("p8"));
}

TEST(FieldArray, DialogNumbersMakeTheirKindsWithNames)
{
    fieldstest::MessageLog strings;
    TCFieldArray a(nullptr);
    struct Case {
        uint16_t number;
        uint32_t tag;
        const char* name;
    } cases[] = {
        {0, kFieldTimeDateTag, "TimeDate"}, {1, kFieldInfoTag, "InfoField"}, {14, kFieldInfoTag, "InfoField"},
        {15, kFieldStringTag, "FieldString"}, {16, kFieldCheckTag, "FieldCheck"}, {17, kFieldListTag, "FieldList"},
        {18, kFieldButtonTag, "FieldButton"}, {22, kFieldInfoTag, "InfoField"}, {23, kFieldIndexItemTag, "IndexItem"},
        {24, kFieldIndexTag, "Index"}, {25, kFieldTocTag, "Toc_Chapter"}, {26, kFieldTocTag, "Toc_Caption_msg 21630"},
        {27, kFieldTocTag, "Toc_Caption_msg 21631"}, {59, kFieldUserInfoTag, "UserInfoField"},
    };
    // The fields made here are never added, so no name becomes taken and InfoField comes out
    // without a number for 1, 14 and 22 alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        std::unique_ptr<TCField> f = a.CreateFieldByKind(c.number);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->GetKindTag(), c.tag);
        EXPECT_EQ(f->GetName(), QString::fromUtf8(c.name));
    }
    EXPECT_EQ(a.CreateFieldByKind(60), nullptr);
    auto timeItem = a.CreateFieldByKind(20);
    auto* info = dynamic_cast<TCField_Info*>(timeItem.get());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->GetItem(), 8);
    auto user = a.CreateFieldByKind(30);
    EXPECT_EQ(static_cast<TCField_UserInfo*>(user.get())->GetItem(), 2);
    auto caption = a.CreateFieldByKind(26);
    EXPECT_EQ(static_cast<TCField_Toc*>(caption.get())->GetLeader(), 46);
    EXPECT_EQ(static_cast<TCField_Toc*>(caption.get())->GetLevelsOrCaptionKind(), 0u);

    // Once this field is added its name is taken and the array has 2 entries, so the next check
    // field gets the number 2.
    auto first = a.CreateFieldByKind(16);
    a.AddField(first);
    EXPECT_EQ(a.CreateFieldByKind(16)->GetName(), QStringLiteral("FieldCheck2"));
}

TEST(FieldArray, CloneCopiesRecordsWithIdAndName)
{
    TCFieldArray a(nullptr);
    TCField_List list;
    list.SetId(7);
    list.SetName(QStringLiteral("choices"));
    list.AddItemsToList(QStringLiteral("a|b"));
    list.SetIndexOfList(1);
    // The copy is made by writing and reading records, so the items and the selection must both
    // survive the round trip. Id 7 is kept, not replaced by a free one.
    std::unique_ptr<TCField> copy = a.CloneField(list);
    auto* l = dynamic_cast<TCField_List*>(copy.get());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->GetId(), 7u);
    EXPECT_EQ(l->GetName(), QStringLiteral("choices"));
    EXPECT_EQ(l->m_items.size(), 2u);
    EXPECT_EQ(l->GetIndexOfList(), 1);
}

TEST(FieldKinds, ConstantAnswersFollowTheKind)
{
    TCFieldArray a(nullptr);
    struct Case {
        uint32_t tag;
        int flags; // load flags: 0x80 | 0x40
        int form;
        bool reference;
        bool options;
    } cases[] = {
        {kFieldTag, 0x40, 0, false, false}, {kFieldIndexTag, 0xC0, 0, false, true},
        {kFieldPageRefTag, 0, 0, true, false}, {kFieldHyperTag, 0xC0, 0, false, false},
        {kFieldCheckTag, 0x40, 2, false, true}, {kFieldMergeTag, 0x40, 0, true, false},
        {kFieldStringTag, 0xC0, 1, false, true}, {kFieldListTag, 0, 3, false, true},
        {kFieldButtonTag, 0, 4, false, true}, {kFieldUserInfoTag, 0xC0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::unique_ptr<TCField> f = a.CreateFieldByTag(c.tag);
        // Each case needs its own name: an empty or repeated one would make AddField answer 0, and
        // the checks would then look at the placeholder.
        f->SetName(QString::number(c.tag));
        uint16_t id = a.AddField(f);
        EXPECT_EQ(a.GetLoadFlags(id), c.flags);
        EXPECT_EQ(a.FindById(id)->IsFormField(), c.form);
        EXPECT_EQ(a.FindById(id)->IsReference(), c.reference);
        EXPECT_EQ(a.FindById(id)->HasOptionDialog(), c.options);
    }
    EXPECT_EQ(a.GetLoadFlags(999), -1);
    FieldColorOptions().hyperlink = 0x123456;
    EXPECT_EQ(TCField_Hyper().GetTextColor(), 0x123456u);
    // The colour options are shared by reference, so the defaults go back before the next check
    // and any later test.
    FieldColorOptions() = TCFieldColorOptions();
    EXPECT_EQ(TCField_List().GetShadeColor(), kNoFieldColor);
    TCField_TimeDate clock;
    EXPECT_TRUE(clock.IsAutoUpdate());
    clock.m_fixed = 1;
    EXPECT_FALSE(clock.IsAutoUpdate());
}

TEST(FieldKinds, ListItemOperations)
{
    TCField_List list;
    EXPECT_EQ(list.GetResultText(), QStringLiteral("     "));
    // Adding stops at the first empty piece: a and b go in, while c after the double bar does not.
    // By the same rule "|z" adds nothing further down.
    list.AddItemsToList(QStringLiteral("a|b||c"));
    ASSERT_EQ(list.m_items.size(), 2u);
    // Both -1 and 10 lie outside the list and append, giving a, b, c, e; position 3 then puts d
    // before e.
    list.AddItemToList(-1, QStringLiteral("c"));
    list.AddItemToList(10, QStringLiteral("e"));
    list.AddItemToList(3, QStringLiteral("d"));
    EXPECT_EQ(list.m_items, (std::vector<QString> {"a", "b", "c", "d", "e"}));
    list.AddItemsToList(QStringLiteral("|z"));
    EXPECT_EQ(list.m_items.size(), 5u);

    list.SetIndexOfList(4);
    list.DeleteItem(5); // equal to the count: ignored
    // Removing the selected last item moves the selection from 4 to 3, which is d.
    list.DeleteItem(4);
    EXPECT_EQ(list.GetIndexOfList(), 3);
    EXPECT_EQ(list.SelectionText(), QStringLiteral("d  "));
    list.SetIndexOfList(9);
    EXPECT_EQ(list.SelectionText(), QStringLiteral("a  "));
    list.ResetList();
    EXPECT_EQ(list.GetIndexOfList(), 0);
    EXPECT_EQ(list.GetResultText(), QStringLiteral("     "));
}

TEST(FieldKinds, CheckStringAndContainerResults)
{
    TCField_Check check;
    EXPECT_EQ(check.GetResultText(), QString(QChar(0xFE)));
    check.SetStatusOfCheck(0);
    EXPECT_EQ(check.GetResultText(), QString(QChar(0xA8)));
    EXPECT_EQ(check.GetStatusOfCheck(), 0);

    TCField_String text;
    EXPECT_FALSE(text.m_explicit);
    // Setting a result raises m_explicit, which makes the next TCField_String::Update use this
    // text instead of reading what stands in the document.
    text.SetResultText(QStringLiteral("typed"));
    EXPECT_TRUE(text.m_explicit);

    // With flags 0 the global switch decides. Flag 1 shows the container although the switch is
    // off, flag 2 hides it although the switch is on, and flag 4 leaves out the leading text but
    // keeps the HTML.
    struct Case {
        uint16_t flags;
        bool visible;
        const char* result;
    } cases[] = {
        {0, true, "lead<p>"}, {0, false, ""}, {1, false, "lead<p>"}, {2, true, ""}, {4, true, "<p>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HTMLContainersVisible() = c.visible;
        TCField_HTMLContainer box;
        box.Set(QStringLiteral("<p>"), QStringLiteral("lead"), c.flags);
        EXPECT_EQ(box.GetResultText(), QString::fromUtf8(c.result));
    }
    HTMLContainersVisible() = true;
}

// A user-information field made without an item shows item 0 of the user's information, or
// the default text (three middle dots) while that is empty.
TEST(UserInfoField, WithoutAnItemShowsItemZeroOrTheDefaultText)
{
    fw::TempProfile profile;
    const QString dots(3, QChar(0x00B7));
    EXPECT_EQ(TCField_UserInfo(nullptr).GetResultText(), dots);
    {
        // The inner scope ends the writing object before the next field reads the user
        // information.
        CUserRegInfo info;
        ASSERT_EQ(info.OpenWrite(), 1);
        ASSERT_EQ(info.SetValue(0, QStringLiteral("Kim Minji")), 1);
    }
    TCField_UserInfo plain(nullptr);
    EXPECT_EQ(plain.GetItem(), 0);
    EXPECT_EQ(plain.GetResultText(), QStringLiteral("Kim Minji"));
    EXPECT_EQ(TCField_UserInfo(nullptr, 0).GetResultText(), plain.GetResultText());
}

} // namespace
