/*
 * Stores script lists to bytes in memory, loads them back and compares, feeds in damaged records,
 * and asks the list to resolve, remove and save entries by name. The shared fixture holds one
 * entry of each kind, and its embedded script is read from a real file in a temporary folder. A
 * failed read arrives as fw::UserException, while the message ids it showed are gathered in a log
 * that is set up before the load. Resolving an embedded script leaves a file behind, which the
 * tests delete themselves.
 */
#include "model/scriptlist.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "framework/exceptions.h"
#include "model/modeltest_p.h"

namespace {

// Uses EXPECT because a fatal ASSERT cannot stand in a function that returns a value. The file is
// closed when f goes out of scope, so the caller can read it at once.
QString WriteFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// A file that cannot be opened gives the same result as an empty one, so comparing with no bytes
// does not show that the file exists.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<uint8_t> StoreList(TCScriptList& list)
{
    return modeltest::Store([&](fw::Archive& ar) { list.Serialize(ar); });
}

// A list of three: an embedded script, an outside file and a procedure.
struct Fixture {
    QTemporaryDir dir;
    TCScriptList list;
    Fixture()
    {
        // The length is given because the text holds zero bytes: 17 characters of script and two
        // zeros make 19, whereas a plain C string would end at 17.
        const QString src = WriteFile(dir, "a.sbl", QByteArray("Sub Main\nEnd Sub\n\0\0", 19));
        // Kind 0 takes src as a file to read; kinds 1 and 2 below take that argument as the path
        // or procedure name itself.
        list.AddScript(QStringLiteral("Embedded"), QStringLiteral("free"), src, QStringLiteral("T"), 0);
        list.AddScript(QStringLiteral("Outside"), QString(), QStringLiteral("/x/y.sbl"), QString(), 1);
        list.AddScript(QStringLiteral("Proc"), QStringLiteral("p"), QStringLiteral("DoIt"), QString(), 2);
    }
};

} // namespace

TEST(ScriptList, RoundTripIsByteExact)
{
    Fixture fx;
    const std::vector<uint8_t> first = StoreList(fx.list);
    TCScriptList back;
    modeltest::Load(first, [&](fw::Archive& ar) { back.Serialize(ar); });
    ASSERT_EQ(back.GetCount(), 3);
    // Comparing the bytes of a second store also covers the fields that have no check of their own
    // below.
    EXPECT_EQ(StoreList(back), first);

    // GetNextItem moves pos on by reference, so the calls below must follow the order in which the
    // entries were added.
    int pos = back.GetFirstPosition();
    TCScriptItem* item = back.GetNextItem(pos);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->m_name, QStringLiteral("Embedded"));
    EXPECT_EQ(item->m_freeText, QStringLiteral("free"));
    EXPECT_EQ(item->GetContent().size(), 19u);
    item = back.GetNextItem(pos);
    EXPECT_EQ(item->m_typeText, QStringLiteral("E"));
    EXPECT_EQ(back.GetPathAt(1), QStringLiteral("/x/y.sbl"));
    item = back.GetNextItem(pos);
    EXPECT_EQ(item->m_typeText, QStringLiteral("S"));
    EXPECT_EQ(pos, -1);
}

TEST(ScriptList, EmptyListIsCountZeroWithoutTailOrItems)
{
    TCScriptList list;
    const std::vector<uint8_t> bytes = StoreList(list);
    modeltest::Load(bytes, [&](fw::Archive& ar) {
        ModelElement e;
        ASSERT_TRUE(ReadModelElement(ar, TCScriptList::kTag, TCScriptList::kFixedSize, e));
        EXPECT_EQ(e.View().I32(0), 0);
        EXPECT_TRUE(e.tail.empty());
        // Nothing may follow the list record, so asking for an item record has to fail.
        ModelElement next;
        EXPECT_FALSE(ReadModelElement(ar, TCScriptItem::kTag, TCScriptItem::kFixedSize, next));
    });
}

// Damaged lengths in either record end the read with the record's message, never a crash.
TEST(ScriptList, DamagedLengthsFailCleanly)
{
    Fixture fx;
    const std::vector<uint8_t> good = StoreList(fx.list);
    struct Case {
        const char* what;
        std::function<void(fw::Archive&)> write;
        // 0 means the read has to succeed without a message.
        int message;
    };
    // The count is written independently of the tail, so the two can disagree. The closure
    // captures by value because it runs after this call has returned.
    auto listRecord = [](int32_t count, std::vector<uint8_t> tail) {
        return [count, tail](fw::Archive& ar) {
            fw::RecordBuffer f(4);
            f.I32(0, count);
            WriteModelElement(ar, TCScriptList::kTag, f, tail);
        };
    };
    auto itemAfter = [](std::function<void(fw::Archive&)> list, uint16_t nameLen, uint32_t contentLen,
                        std::vector<uint8_t> tail) {
        return [=](fw::Archive& ar) {
            list(ar);
            fw::RecordBuffer f(12);
            f.U16(0, nameLen);
            f.U32(8, contentLen);
            WriteModelElement(ar, TCScriptItem::kTag, f, tail);
        };
    };
    // One well-formed entry: a 16-bit length of 2 bytes, low byte first, a second length of 0,
    // then the letter A as one UTF-16 unit.
    const std::vector<uint8_t> oneName = {2, 0, 0, 0, 'A', 0};
    // The item cases need a valid list record in front, or the read would already end with 9612.
    // In the last one the name takes 2 of the 4 tail bytes, which leaves 2 for a content length of
    // 0xFFFFFFF0.
    const Case cases[] = {
        {"count larger than the tail", listRecord(1000000, {}), 9612},
        {"name past the tail", listRecord(1, {40, 0, 0, 0, 'A', 0}), 9612},
        {"odd name length", listRecord(1, {1, 0, 0, 0, 'A', 0}), 9612},
        {"negative count reads nothing", listRecord(-5, {}), 0},
        {"item record missing", listRecord(1, oneName), 9613},
        {"item name past its tail", itemAfter(listRecord(1, oneName), 8, 0, {'A', 0}), 9613},
        {"item content past its tail", itemAfter(listRecord(1, oneName), 2, 0xFFFFFFF0u, {'A', 0, 1, 2}), 9613},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes = modeltest::Store(c.write);
        modeltest::MessageLog log;
        TCScriptList list;
        bool threw = false;
        try {
            modeltest::Load(bytes, [&](fw::Archive& ar) { list.Serialize(ar); });
        } catch (const fw::UserException&) {
            threw = true;
        }
        EXPECT_EQ(threw, c.message != 0);
        EXPECT_EQ(log.Ids(), c.message ? std::vector<int>{c.message} : std::vector<int>{});
        // Holds for the failing cases too: a list whose names were read but whose items were not
        // ends up without entries.
        EXPECT_EQ(list.GetCount(), 0);
    }
    // A truncated stream fails the same way.
    for (size_t cut : {size_t(3), good.size() / 2, good.size() - 1}) {
        // The cuts leave 3 bytes, half of the stream, and all but its last byte, so losing a
        // single byte must be enough to fail.
        modeltest::MessageLog log;
        std::vector<uint8_t> shortBytes(good.begin(), good.begin() + ptrdiff_t(cut));
        TCScriptList list;
        EXPECT_THROW(modeltest::Load(shortBytes, [&](fw::Archive& ar) { list.Serialize(ar); }), fw::UserException);
    }
}

TEST(ScriptList, SharedNamesActOnTheFirstAdded)
{
    QTemporaryDir dir;
    TCScriptList list;
    list.AddScript(QStringLiteral("N"), QString(), QStringLiteral("first"), QString(), 2);
    // A name that is already present is accepted, so the count rises to 2.
    EXPECT_EQ(list.AddScript(QStringLiteral("N"), QString(), QStringLiteral("second"), QString(), 2), 2);
    QString path;
    int kind = -1;
    ASSERT_TRUE(list.ResolveScript(QStringLiteral("N"), path, kind));
    EXPECT_EQ(path, QStringLiteral("first"));
    EXPECT_EQ(list.RemoveScript(QStringLiteral("N")), 1);
    ASSERT_TRUE(list.ResolveScript(QStringLiteral("N"), path, kind));
    EXPECT_EQ(path, QStringLiteral("second"));
    // Letter case counts: n finds nothing although an entry N is still listed.
    EXPECT_EQ(list.RemoveScript(QStringLiteral("n")), -1);
    EXPECT_FALSE(list.SaveScriptToFile(QStringLiteral("N"), dir.filePath(QStringLiteral("x"))));
}

TEST(ScriptList, ResolveReservedNamesAndKinds)
{
    Fixture fx;
    // A reserved name wins over a listed one: $Table resolves below to the built-in procedure and
    // not to this entry.
    fx.list.AddScript(QStringLiteral("$Table"), QString(), QStringLiteral("listed"), QString(), 2);
    // A caller's type text that already holds "E" makes a kind-0 item resolve as an outside file.
    fx.list.AddScript(QStringLiteral("Typed"), QString(), fx.dir.filePath(QStringLiteral("none")),
                      QStringLiteral("xE"), 0);
    // Reserved names are matched with letter case, so $image comes from the list, while $Image7
    // below shows that more text may follow the reserved part.
    fx.list.AddScript(QStringLiteral("$image"), QString(), QStringLiteral("lower"), QString(), 2);
    struct Case {
        const char* name;
        const char* path;
        int kind;
    } cases[] = {
        {"$Image7", "MakeImageByPresentation", 2},
        {"$Table", "MakeTableByPresentation", 2},
        {"$3Dx", "Make3DByPresentation", 2},
        {"$Ole", "MakeOleObjectByPresentation", 2},
        {"$NextField", "MoveToNextField", 2},
        {"$image", "lower", 2},
        {"Outside", "/x/y.sbl", 1},
        {"Proc", "DoIt", 2},
        {"Typed", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString path;
        int kind = -1;
        ASSERT_TRUE(fx.list.ResolveScript(QString::fromLatin1(c.name), path, kind));
        EXPECT_EQ(path, QString::fromLatin1(c.path));
        EXPECT_EQ(kind, c.kind);
    }
    // The marker values show that a failed lookup writes to neither output.
    QString path = QStringLiteral("untouched");
    int kind = 9;
    EXPECT_FALSE(fx.list.ResolveScript(QStringLiteral("Missing"), path, kind));
    EXPECT_EQ(path, QStringLiteral("untouched"));
    EXPECT_EQ(kind, 9);
    ASSERT_TRUE(fx.list.ResolveScript(QStringLiteral("$Organization"), path, kind));
    EXPECT_TRUE(path.endsWith(QStringLiteral("WizOrg2K.SBL::?")));
    EXPECT_EQ(kind, 1);
}

TEST(ScriptList, EmbeddedScriptGoesToAFreshTemporaryFileWithoutTrailingZeros)
{
    Fixture fx;
    QString path;
    int kind = -1;
    ASSERT_TRUE(fx.list.ResolveScript(QStringLiteral("Embedded"), path, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_TRUE(path.startsWith(QDir::tempPath()));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".SBL")));
    EXPECT_EQ(ReadFile(path), QByteArray("Sub Main\nEnd Sub\n"));
    QString again;
    ASSERT_TRUE(fx.list.ResolveScript(QStringLiteral("Embedded"), again, kind));
    // Two resolves of one script must not share a file, or deleting the first would take away the
    // second.
    EXPECT_NE(again, path);
    QFile::remove(path);
    QFile::remove(again);

    // An item whose source could not be read has no content and saves nothing.
    fx.list.AddScript(QStringLiteral("Gone"), QString(), fx.dir.filePath(QStringLiteral("missing")), QString(), 0);
    // Resolving succeeds even without content; only SaveScriptToFile below refuses such an item.
    ASSERT_TRUE(fx.list.ResolveScript(QStringLiteral("Gone"), path, kind));
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(ReadFile(path), QByteArray());
    QFile::remove(path);
    EXPECT_FALSE(fx.list.SaveScriptToFile(QStringLiteral("Gone"), fx.dir.filePath(QStringLiteral("g"))));
}

TEST(ScriptList, OverlongTextIsRefused)
{
    TCScriptList list;
    // 32768 units take 65536 bytes, one more than a 16-bit length can hold; the limit of 32767
    // units takes 65534.
    const QString longName(TCScriptList::kMaxTextUnits + 1, QLatin1Char('x'));
    EXPECT_EQ(list.AddScript(longName, QString(), QStringLiteral("p"), QString(), 2), -1);
    EXPECT_EQ(list.GetCount(), 0);
}
