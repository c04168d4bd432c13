/*
 * Checks the style table through its public calls: adding, updating and deleting styles, resolving
 * inherited attributes, building the default table, storing and reading it, style-sheet files and
 * merging. The fixture installs a string lookup before each test and removes it afterwards, so
 * built-in names are predictable: "Builtin 0" to "Builtin 29", and "Plain" for the default style.
 * Most tests make loose styles with Named and hand them to a table, which stores copies and
 * assigns ids from 1 upward; later lines rely on that order of adding. The storage tests work on
 * raw bytes and patch them at fixed offsets, so they also pin down the record layout.
 */
#include "model/style.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "dialogs/bullet.h"
#include "framework/exceptions.h"
#include "framework/strings.h"
#include "model/modelhooks.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

// Satellite strings the style table reads: thirty built-in names and the default name.
const char* StyleStrings(unsigned id)
{
    // The returned pointer must stay valid after the call, hence the static buffer. The next
    // lookup of a built-in name overwrites it, so a caller has to copy the text before asking
    // again.
    static std::string text;
    if (id >= 21597 && id <= 21626) {
        text = "Builtin " + std::to_string(id - 21597);
        return text.c_str();
    }
    if (id == 21628)
        return "Plain";
    if (id == 21627)
        return "New %d";
    if (id == 21916)
        return "default.sty";
    return nullptr;
}

class Styles : public ::testing::Test {
protected:
    void SetUp() override { fw::SetResourceLookup(StyleStrings); }
    void TearDown() override { fw::SetResourceLookup(nullptr); }

    // A style with a name and a parent, not in any table yet (id 0, so no parent counts as its own).
    static std::unique_ptr<TCStyleAtt> Named(const QString& name, uint16_t parent = 0)
    {
        auto s = std::make_unique<TCStyleAtt>();
        s->m_id = 0;
        s->m_name = name;
        s->m_parent = parent;
        return s;
    }
    MessageLog log;
    ScopedModelHooks quiet{TCModelHooks{.showMessage = [](int, int, unsigned) {}}};
};

// The tags of the elements in a stream, in order.
std::vector<uint32_t> Tags(const std::vector<uint8_t>& bytes, size_t from = 0)
{
    // An element header is 12 bytes: the tag, the fixed size at +4 and the tail size at +8. The
    // next header follows both parts, so a table element with 4 fixed bytes and no tail puts the
    // first style at 12 + 4 = 16.
    std::vector<uint32_t> tags;
    fw::RecordView v(bytes);
    // Stops when fewer than 12 bytes remain, so a header is not read past the end of the stream.
    for (size_t at = from; at + 12 <= bytes.size();) {
        tags.push_back(v.U32(at));
        at += 12 + size_t(v.U32(at + 4)) + v.U32(at + 8);
    }
    return tags;
}

} // namespace

TEST_F(Styles, AddStyleTakesTheFirstFreeId)
{
    // The ids already in the table, the id the new style must get, and the slot it must land in.
    // With 1, 2, 4 the gap at 3 is filled at index 2, before the style with id 4; with 2, 3 the
    // new style gets id 1 and goes to the front.
    struct Case {
        std::vector<uint16_t> ids;
        uint16_t newId;
        int index;
    };
    for (const Case& c : {Case{{1, 2, 4}, 3, 2}, Case{{1, 2, 3}, 4, 3}, Case{{2, 3}, 1, 0}, Case{{}, 1, 0}}) {
        SCOPED_TRACE(c.ids.size());
        TCStyleAttArray table;
        // Added with ids 1, 2 ... in order, then given the ids the case wants.
        for (uint16_t id : c.ids)
            table.AddStyle(*Named(QString("s%1").arg(id)));
        // AddStyle hands out 1, 2, 3 without gaps, so gaps can only be made by writing the ids
        // afterwards. They stay ascending, matching the order of the slots.
        for (size_t i = 0; i < c.ids.size(); ++i)
            table.GetAt(int(i))->m_id = c.ids[i];
        // The source has id 0, so its parent does not look like itself yet. It only becomes a
        // self-reference once the copy has received its id, and must be dropped at that point.
        EXPECT_EQ(table.AddStyle(*Named("new", c.newId)), c.newId);
        EXPECT_EQ(table.GetAt(c.index)->m_name, "new");
        EXPECT_EQ(table.GetAt(c.index)->m_parent, 0) << "a parent equal to the new id is dropped";
    }
}

TEST_F(Styles, SameNameIsRefusedOrUpdatedInPlace)
{
    TCStyleAttArray table;
    auto a = Named("body");
    a->m_next = 5;
    ASSERT_EQ(table.AddStyle(*a), 1);
    ASSERT_EQ(table.AddStyle(*Named("other")), 2);
    auto again = Named("body");
    again->m_next = 9;
    // A return of 0 means refused. It cannot be mistaken for a style, as ids start at 1, and the
    // stored style keeps its next style 5.
    EXPECT_EQ(table.AddStyle(*again), 0);
    EXPECT_EQ(table.FindById(1)->m_next, 5);
    // The update goes to the existing id 1, so the parent 1 given here would make the style its
    // own parent and has to come out as 0. Flags and next style are taken from the argument.
    again->m_flags = 4;
    again->m_parent = 1;
    EXPECT_EQ(table.AddOrUpdateStyle(*again), 1);
    EXPECT_EQ(table.FindById(1)->m_next, 9);
    EXPECT_EQ(table.FindById(1)->m_flags, 4);
    EXPECT_EQ(table.FindById(1)->m_parent, 0);
    EXPECT_EQ(table.GetSize(), 2);

    // The pattern is "New %d", and the number moves on while the name is taken: once "New 1" is in
    // the table the answer is "New 2".
    EXPECT_EQ(table.MakeNewStyleName(), "New 1");
    table.AddStyle(*Named("New 1"));
    EXPECT_EQ(table.MakeNewStyleName(), "New 2");

    // Style 2 refers to the style being deleted. A leftover reference would matter, because the
    // freed id 1 is the first free one and would go to the next style added, which would then
    // become the parent by accident.
    table.FindById(2)->m_parent = 1;
    EXPECT_EQ(table.DeleteStyle(1), 1);
    table.ClearParentRefs(1);
    EXPECT_EQ(table.DeleteStyle(1), 0);
    EXPECT_EQ(table.FindById(2)->m_parent, 0);
}

TEST_F(Styles, OwnFieldsWinOverParentsAndGrandparents)
{
    TCStyleAttArray table;
    auto grand = Named("grand");
    grand->m_para.att.SetLeftIndent(100);
    grand->m_para.att.SetRightIndent(300);
    grand->m_para.mask = kParaMaskLeftIndent | kParaMaskRightIndent;
    grand->m_textAtt.SetStyle(TCTextAtt::kStyleItalic);
    grand->m_textMask = kTextMaskItalic;
    table.AddStyle(*grand);
    // Parents are named by the ids that the order of adding produces: grand is 1, parent is 2,
    // child is 3.
    auto parent = Named("parent", 1);
    parent->m_para.att.SetLeftIndent(200);
    parent->m_para.mask = kParaMaskLeftIndent;
    table.AddStyle(*parent);
    auto child = Named("child", 2);
    table.AddStyle(*child);

    // The child sets nothing itself. The left indent is 200 from the parent, which hides the
    // grandparent's 100; the right indent of 300 is set only by the grandparent; the mask is the
    // union of both.
    TCParaAttChange out;
    table.ResolveParaAttribute(*table.FindById(3), out);
    EXPECT_EQ(out.att.GetLeftIndent(), 200);
    EXPECT_EQ(out.att.GetRightIndent(), 300);
    EXPECT_EQ(out.mask, uint32_t(kParaMaskLeftIndent | kParaMaskRightIndent));

    table.FindById(3)->m_para.att.SetLeftIndent(50);
    table.FindById(3)->m_para.mask = kParaMaskLeftIndent;
    table.ResolveParaAttribute(*table.FindById(3), out);
    EXPECT_EQ(out.att.GetLeftIndent(), 50);

    // Italic is set only two levels up, so this value shows that the character walk also goes past
    // the direct parent.
    TCTextAtt text;
    uint32_t mask = 0;
    table.ResolveCharAttribute(*table.FindById(3), text, mask);
    EXPECT_EQ(text.GetStyle() & TCTextAtt::kStyleItalic, TCTextAtt::kStyleItalic);
    EXPECT_EQ(mask, uint32_t(kTextMaskItalic));
}

// Parent ids read from a file may form circles; both walks must end and apply each style once.
TEST_F(Styles, ParentCyclesEnd)
{
    struct Case {
        const char* what;
        std::vector<uint16_t> parents; // parent of style id 1, 2, 3 ...
    };
    // Read as chains from style 1: 1, 2, 1 for the first case; 1, 2, 3, 2 for the second, where
    // the start is never met again, so comparing with the start alone would not end the walk; and
    // 1, 2, 2 for the third.
    for (const Case& c : {Case{"two-style circle", {2, 1}}, Case{"circle not through the start", {2, 3, 2}},
                          Case{"self-parent ancestor", {2, 2}}}) {
        SCOPED_TRACE(c.what);
        TCStyleAttArray table;
        // Values grow with the id: spacing 10, 20, 30 and size 100, 200, 300. Style 1 has empty
        // masks, so whatever is resolved must come from an ancestor, and 20 or 200 shows that
        // style 2, the nearest, won over style 3.
        for (size_t i = 0; i < c.parents.size(); ++i) {
            auto s = Named(QString("s%1").arg(i + 1));
            s->m_para.att.SetSpaceBefore(uint16_t(10 * (i + 1)));
            s->m_para.mask = i == 0 ? 0u : uint32_t(kParaMaskSpaceBefore);
            s->m_textAtt.SetHangulSize(uint16_t(100 * (i + 1)));
            s->m_textMask = i == 0 ? 0u : uint32_t(kTextMaskHangulSize);
            table.AddStyle(*s);
        }
        // Parents are written after adding, because the copy made by AddStyle drops a parent equal
        // to its own id and the self-parent case would be lost.
        for (size_t i = 0; i < c.parents.size(); ++i)
            table.GetAt(int(i))->m_parent = c.parents[i];
        TCParaAttChange para;
        table.ResolveParaAttribute(*table.GetAt(0), para);
        TCTextAtt text;
        uint32_t mask = 0;
        table.ResolveCharAttribute(*table.GetAt(0), text, mask);
        EXPECT_EQ(text.GetHangulSize(), 200) << "the parent's size, applied once";
        // The two walks differ here: for an ancestor that names itself, the character walk still
        // takes its size of 200, while the paragraph walk leaves it out and the mask stays 0.
        if (std::string(c.what) == "self-parent ancestor")
            EXPECT_EQ(para.mask, 0u) << "an ancestor naming itself is not applied";
        else
            EXPECT_EQ(para.att.GetSpaceBefore(), 20);
        // No style has id 99, so the search cannot end by a match and has to notice the circle
        // itself.
        EXPECT_EQ(table.GetAt(0)->MarkChainUsed(table, 99), 0);
    }
}

// The built-in names come from the interface language's strings: another source of strings
// (another language) names them anew.
TEST_F(Styles, BuiltInNamesFollowTheSourceOfStrings)
{
    TCStyleAttArray table;
    table.Build(nullptr);
    ASSERT_NE(table.FindByName("Builtin 24"), nullptr);
    fw::SetResourceLookup([](unsigned id) -> const char* {
        static std::string text;
        if (id >= 21597 && id <= 21626) {
            text = "Other " + std::to_string(id - 21597);
            return text.c_str();
        }
        return StyleStrings(id);
    });
    // Building again on the same table starts afresh: names from the first lookup must be gone,
    // not kept beside the new ones.
    table.Build(nullptr);
    EXPECT_NE(table.FindByName("Other 24"), nullptr);
    EXPECT_EQ(table.FindByName("Builtin 24"), nullptr);
    EXPECT_TRUE(IsBuiltInStyleName("Other 3"));
}

TEST_F(Styles, BuiltInStylesAreAdded)
{
    TCStyleAttArray table;
    table.Build(nullptr);
    // One default style plus the thirty built-ins.
    ASSERT_EQ(table.GetSize(), 31);
    const TCStyleAtt* plain = table.FindById(1);
    EXPECT_EQ(plain->m_name, "Plain");
    EXPECT_EQ(plain->m_textMask, 0xFFFFFFFFu);
    const TCStyleAtt* title = table.FindByName("Builtin 24");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->m_textAtt.GetHangulSize(), 720);
    EXPECT_EQ(title->m_para.att.GetAlignment(), 2);
    EXPECT_EQ(title->m_textAtt.GetStyle(), TCTextAtt::kStyleBold);
    EXPECT_EQ(title->m_next, 1);
    // Flag 1 alone means the style goes into sheets but is neither shown nor saved with a
    // document, as 1 & 6 is 0. "Builtin 0" has 3 and so is in use from the start.
    EXPECT_EQ(title->m_flags, 1);
    EXPECT_EQ(table.FindByName("Builtin 0")->m_flags, 3);
    EXPECT_EQ(table.FindByName("Builtin 11")->m_para.att.GetFirstIndent(), 1200);
    const TCStyleAtt* tabbed = table.FindByName("Builtin 22");
    EXPECT_EQ(tabbed->m_para.att.GetTabCount(), 2);
    EXPECT_EQ(tabbed->m_para.att.GetTabAlign(0), 2);
    EXPECT_EQ(table.FindByName("Builtin 21")->m_para.att.GetTabCount(), 0);
    EXPECT_TRUE(IsBuiltInStyleName("Builtin 3"));
    EXPECT_FALSE(IsBuiltInStyleName("builtin 3"));
    EXPECT_FALSE(IsBuiltInStyleName(""));

    // A second table made from the user's defaults copies them and marks the headlines used.
    TCStyleAttArray copy;
    // Clears the used bit everywhere, so that any used bit found in the copy was set by Build.
    for (int i = 0; i < table.GetSize(); ++i)
        table.GetAt(i)->m_flags &= ~TCStyleAtt::kFlagUsed;
    copy.Build(&table);
    // The defaults already hold all thirty names, so nothing is added. "Builtin 2" is the last of
    // the three names marked used, "Builtin 3" the first that is not.
    EXPECT_EQ(copy.GetSize(), 31);
    EXPECT_TRUE(copy.FindById(1)->m_flags & TCStyleAtt::kFlagUsed);
    EXPECT_TRUE(copy.FindByName("Builtin 2")->m_flags & TCStyleAtt::kFlagUsed);
    EXPECT_FALSE(copy.FindByName("Builtin 3")->m_flags & TCStyleAtt::kFlagUsed);
}

TEST_F(Styles, TableRoundTripsByteExactAndWritesOnlyItsMode)
{
    TCStyleAttArray table;
    table.Build(nullptr);
    auto mine = Named("Mine", 1);
    mine->m_hangulFace = "Batang";
    mine->m_latinFace = "Times";
    mine->m_option = 7;
    mine->m_extra16 = 0x1234;
    mine->m_extra8 = 0x56;
    // 4 & 6 is not 0, so this style is saved with the document although it is not marked used.
    mine->m_flags = TCStyleAtt::kFlagUserRead;
    TCBullet bullet;
    bullet.BuildBuiltIn(1, 1042);
    mine->SetBullet(&bullet);
    const uint16_t mineId = table.AddStyle(*mine);
    auto hidden = Named("Hidden");
    hidden->m_flags = TCStyleAtt::kFlagSheet; // shares no bit with the document's mode 6
    table.AddStyle(*hidden);

    table.SetSaveMode(TCStyleAttArray::kSaveDocument);
    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { table.Serialize(ar); });
    const std::vector<uint32_t> tags = Tags(bytes);
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[0], TCStyleAttArray::kTag);
    // The table element takes 16 bytes, so the first style's header starts there and its fixed
    // size is at +4.
    EXPECT_EQ(fw::RecordView(bytes).U32(16 + 4), 164u) << "a style element's fixed size";

    TCStyleAttArray back;
    back.SetSaveMode(2);
    Load(bytes, [&](fw::Archive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.FindByName("Hidden"), nullptr);
    const TCStyleAtt* read = back.FindById(mineId);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->m_latinFace, "Times");
    EXPECT_EQ(read->m_extra16, 0x1234);
    ASSERT_NE(read->GetBullet(), nullptr);
    EXPECT_EQ(read->m_flags & TCStyleAtt::kFlagUserRead, TCStyleAtt::kFlagUserRead);
    EXPECT_EQ(back.FindByName("Builtin 0")->m_flags & TCStyleAtt::kFlagUserRead, 0);

    // The mode decides which styles are written, so it must be the same 6 as in the first save
    // before the bytes can be compared.
    back.SetSaveMode(TCStyleAttArray::kSaveDocument);
    EXPECT_EQ(Store([&](fw::Archive& ar) { back.Serialize(ar); }), bytes);
}

TEST_F(Styles, DamagedRecordsFailTheRead)
{
    TCStyleAttArray table;
    table.AddStyle(*Named("a"));
    table.AddStyle(*Named("bb"));
    const std::vector<uint8_t> good = Store([&](fw::Archive& ar) { table.Serialize(ar); });

    struct Case {
        const char* what;
        // Offset 12 is the style count. With 3 for two stored styles, the table element itself
        // reads well and the failure comes at the missing third style, hence the style message
        // 9706. Offset 4 is the table element's own fixed size, so 8 instead of 4 fails earlier,
        // with 9702.
        size_t offset;
        uint32_t value;
        int message;
    };
    // Offsets: table element 12 + 4, first style header at 16, its fixed part at 28.
    for (const Case& c : {Case{"count beyond the styles present", 12, 3, 9706},
                          Case{"count near 2^32", 12, 0xFFFFFFFF, 9706},
                          Case{"name longer than the tail", 28 + 2, 40, 9706},
                          Case{"table element of another size", 4, 8, 9702}}) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        // The name length is patched as a single byte; a four-byte write would also change the
        // fields after it, and the read might fail for another reason.
        if (c.offset == 28 + 2)
            bad[c.offset] = uint8_t(c.value);
        else
            fw::PutU32(bad.data() + c.offset, c.value);
        // Emptied for each case, so that the last message cannot be one left by the case before.
        log.shown.clear();
        TCStyleAttArray back;
        EXPECT_THROW(Load(bad, [&](fw::Archive& ar) { back.Serialize(ar); }), fw::UserException);
        ASSERT_FALSE(log.shown.empty());
        EXPECT_EQ(log.shown.back().first, c.message);
    }
}

TEST_F(Styles, StyleSheetFileRoundTripsAndChecksItsHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The closing slash is needed: StyleSheetPath keeps a path only up to its last slash, as the
    // "/x/y/file.mrt" check below shows, so the directory's own name would otherwise be taken for
    // a file name.
    const QString folder = dir.path() + "/";
    TCStyleAttArray table;
    table.Build(nullptr);
    auto user = Named("Mine");
    user->m_flags = TCStyleAtt::kFlagUserRead | TCStyleAtt::kFlagUsed;
    table.AddStyle(*user);
    auto docOnly = Named("DocOnly");
    docOnly->m_flags = TCStyleAtt::kFlagUsed; // mode 5 leaves it out
    table.AddStyle(*docOnly);

    ASSERT_TRUE(table.SaveStyleSheet("one.sty", folder));
    QFile one(folder + "one.sty");
    ASSERT_TRUE(one.open(QIODevice::ReadOnly));
    const QByteArray first = one.readAll();
    one.close();
    ASSERT_GE(first.size(), 40);
    // The signature has 31 characters; nine zero bytes fill the header up to 40.
    EXPECT_EQ(first.left(40), QByteArray("ORVANTA ZelMar Style Sheet 9.00") + QByteArray(9, '\0'));

    TCStyleAttArray back;
    ASSERT_TRUE(back.LoadStyleSheet("one.sty", folder));
    EXPECT_EQ(back.GetSaveMode(), TCStyleAttArray::kLoadSheet);
    EXPECT_EQ(back.FindByName("DocOnly"), nullptr);
    ASSERT_NE(back.FindByName("Mine"), nullptr);
    for (int i = 0; i < back.GetSize(); ++i)
        EXPECT_FALSE(back.GetAt(i)->m_flags & TCStyleAtt::kFlagUsed) << i;
    // The loaded table has lost its used bits while the first one had some, yet both files must be
    // equal, so the used bit makes no difference to a sheet's contents.
    ASSERT_TRUE(back.SaveStyleSheet("two.sty", folder));
    QFile two(folder + "two.sty");
    ASSERT_TRUE(two.open(QIODevice::ReadOnly));
    EXPECT_EQ(two.readAll(), first);

    // The default file name comes from the satellite, the folder part of a path is kept.
    EXPECT_EQ(TCStyleAttArray::StyleSheetPath("", "/x/y/file.mrt"), "/x/y/default.sty");
    EXPECT_FALSE(back.LoadStyleSheet("missing.sty", folder));
}

TEST_F(Styles, SavingASheetReplacesTheFileWholeInsteadOfRewritingIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path() + "/";
    TCStyleAttArray first;
    ASSERT_TRUE(first.SaveStyleSheet("sheet.sty", folder));
    // Opened before the second save and kept open, so the handle still belongs to the old file
    // when the new one takes over its name.
    QFile old(folder + "sheet.sty");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    const qint64 oldSize = old.size();

    // A reader that has the old sheet open keeps reading the old sheet whole: the new one is a
    // new file renamed over it, never the old one cut short and written again.
    TCStyleAttArray second;
    // Three styles make the new sheet larger than the one saved from an empty table, so the sizes
    // tell the two files apart.
    for (const char* name : {"One", "Two", "Three"})
        second.AddStyle(*Named(name));
    ASSERT_TRUE(second.SaveStyleSheet("sheet.sty", folder));
    const QByteArray seen = old.readAll();
    EXPECT_EQ(seen.size(), oldSize);
    EXPECT_EQ(seen.left(31), QByteArray("ORVANTA ZelMar Style Sheet 9.00"));
    EXPECT_GT(QFileInfo(folder + "sheet.sty").size(), oldSize);
    // Hidden files are listed too, so a temporary file left behind by the save would show up here.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"sheet.sty"});
}

TEST_F(Styles, ForeignOrDamagedSheetKeepsTheStyles)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/";
    TCStyleAttArray source;
    auto a = Named("FromSheet");
    a->m_flags = TCStyleAtt::kFlagSheet;
    source.AddStyle(*a);
    ASSERT_TRUE(source.SaveStyleSheet("good.sty", folder));
    QFile f(folder + "good.sty");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();

    auto write = [&](const char* name, const QByteArray& bytes) {
        QFile out(folder + name);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    };
    // The signature is compared with regard to case, so lower-case letters alone make the sheet
    // foreign.
    QByteArray lower = good;
    lower.replace(0, 7, "orvanta");
    write("lower.sty", lower);
    QByteArray tailBytes = good;
    tailBytes[35] = 'x'; // bytes 32 to 39 are not compared
    write("tail.sty", tailBytes);
    // The header is intact here, and the read fails only inside the last record. Styles read up to
    // then must not have replaced the table's own.
    write("cut.sty", good.left(good.size() - 3));

    struct Case {
        const char* file;
        bool ok;
    };
    for (const Case& c : {Case{"lower.sty", false}, Case{"cut.sty", false}, Case{"tail.sty", true}}) {
        SCOPED_TRACE(c.file);
        TCStyleAttArray table;
        auto own = Named("Own");
        // Flags 3 include the used bit, so the check at the end shows that it is cleared even when
        // loading fails and the style itself stays.
        own->m_flags = 3;
        table.AddStyle(*own);
        EXPECT_EQ(table.LoadStyleSheet(c.file, folder), c.ok);
        EXPECT_EQ(table.FindByName("FromSheet") != nullptr, c.ok);
        EXPECT_EQ(table.FindByName("Own") != nullptr, !c.ok);
        for (int i = 0; i < table.GetSize(); ++i)
            EXPECT_FALSE(table.GetAt(i)->m_flags & TCStyleAtt::kFlagUsed);
    }
}

// A document read back merges its stored styles into the table it already has.
TEST_F(Styles, MergeByIdKeepsStoredIdsAndByNameSkipsKnownNames)
{
    TCStyleAttArray doc;
    doc.AddStyle(*Named("Body"));  // id 1
    doc.AddStyle(*Named("Quote")); // id 2
    TCStyleAttArray stored;
    auto body = Named("Body");
    body->m_next = 7;
    stored.AddStyle(*body);               // id 1, same id as the document's
    stored.AddStyle(*Named("Gap"));       // id 2
    stored.AddStyle(*Named("Stored"));    // id 3
    stored.GetAt(2)->m_id = 5;            // a gap before it, as after deletions

    TCStyleAttArray byName;
    byName.AddStyle(*Named("Body"));
    byName.MergeTable(nullptr, stored, false);
    EXPECT_EQ(byName.FindByName("Body")->m_next, 0) << "a known name is skipped";
    // Merging by name gives new ids: "Body" holds 1 and "Gap" took 2, so "Stored" gets the first
    // free id 3 and not its stored 5.
    EXPECT_EQ(byName.FindByName("Stored")->m_id, 3);

    // By id, "Body" and "Gap" overwrite the styles with ids 1 and 2, so "Quote" disappears. No
    // style has id 5, so "Stored" is added and then given its old id back, leaving 1, 2, 5.
    doc.MergeTable(nullptr, stored, true);
    EXPECT_EQ(doc.FindById(1)->m_next, 7);
    EXPECT_EQ(doc.FindById(2)->m_name, "Gap") << "copied over the style with the same id";
    ASSERT_NE(doc.FindByName("Stored"), nullptr);
    EXPECT_EQ(doc.FindByName("Stored")->m_id, 5);
    // Ids must stay strictly ascending after the merge, since AddStyle places a new style in the
    // slot that belongs to its id.
    for (int i = 1; i < doc.GetSize(); ++i)
        EXPECT_LT(doc.GetAt(i - 1)->m_id, doc.GetAt(i)->m_id);
}
