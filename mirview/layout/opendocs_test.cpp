/*
 * Checks the open-document searches against a fake main frame, and the file name, temporary file
 * and profile list functions directly. The fixture fills three children, installs its host before
 * each of its tests and puts the previous one back afterwards. The fake keeps its children in one
 * vector, so window order is vector order.
 */
#include "layout/opendocs.h"

#include <vector>

#include <QFileInfo>

#include <gtest/gtest.h>

#include "docfile/zeldoc.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"

// The children of the fake main frame: one document each (or none), in window order.
class TCMdiChild {
public:
    // Not owned; null plays a child window without a document.
    CZelDoc* doc = nullptr;
    uint32_t serial = 0;
};

namespace {

// Records the last child it was told to activate without changing active, so a test can tell a
// search that activates from one that does not.
class FakeHost : public TCMdiHost {
public:
    std::vector<TCMdiChild> children;
    // Index into children; a value past the end stands for no active child.
    int active = 0;
    TCMdiChild* activated = nullptr;
    CZelDoc* lastView = nullptr;

    TCMdiChild* GetActiveChild() override
    {
        return active < int(children.size()) ? &children[size_t(active)] : nullptr;
    }
    TCMdiChild* GetNextSibling(TCMdiChild* child) override
    {
        // The pointer difference is the child's index, so child must point into this vector. The
        // walk does not wrap: started at index 1, it sees 1 and 2 but not 0.
        size_t i = size_t(child - children.data()) + 1;
        return i < children.size() ? &children[i] : nullptr;
    }
    CZelDoc* GetChildDocument(TCMdiChild* child) override { return child->doc; }
    void ActivateChild(TCMdiChild* child) override { activated = child; }
    CZelDoc* GetLastActiveViewDocument() override { return lastView; }
    uint32_t GetDocumentSerial(CZelDoc* doc) override
    {
        for (const TCMdiChild& c : children)
            if (c.doc == doc)
                return c.serial;
        return 0;
    }
};

struct HostFixture : testing::Test {
    CZelDoc saved, unsaved, other;
    FakeHost host;
    TCMdiHost* previous = nullptr;

    void SetUp() override
    {
        saved.SetPathNameOnly(QStringLiteral("/home/u/Report.mrt"));
        saved.SetTitle(QStringLiteral("Report.mrt"));
        unsaved.SetTitle(QStringLiteral("Untitled1"));
        other.SetPathNameOnly(QStringLiteral("/tmp/b.mrt"));
        // The serials differ from the indexes 0 to 2, so mixing the two up would fail a test.
        host.children = {{&saved, 11}, {&unsaved, 12}, {&other, 13}};
        previous = SetMdiHost(&host);
    }
    // Without this, the global pointer would keep the address of a destroyed fixture member.
    void TearDown() override { SetMdiHost(previous); }
};

TEST_F(HostFixture, FindsOpenDocuments)
{
    EXPECT_EQ(FindOpenDocumentByPath(QStringLiteral("/HOME/u/report.MRT"), false), &saved) << "case does not matter";
    // The search above passed false for activate, so nothing has been recorded yet.
    EXPECT_EQ(host.activated, nullptr);
    EXPECT_EQ(FindOpenDocumentByPath(QStringLiteral("untitled1"), true), &unsaved) << "unsaved: by title";
    EXPECT_EQ(host.activated, &host.children[1]);
    EXPECT_EQ(FindOpenDocumentByPath(QStringLiteral("Report.mrt"), false), nullptr) << "a saved one is found by path";
    EXPECT_EQ(FindOpenDocumentBySerial(13, false), &other);
    EXPECT_EQ(GetOpenDocumentSerial(QStringLiteral("/tmp/b.mrt")), 13u);
    EXPECT_EQ(GetOpenDocumentSerial(QStringLiteral("/tmp/none.mrt")), 0u);
    EXPECT_EQ(FindOpenDocumentByName(QStringLiteral("/somewhere/UNTITLED1")), 1);
    EXPECT_EQ(FindOpenDocumentByName(QStringLiteral("/somewhere/Report.mrt")), 0) << "only documents without a path";

    // A child without a document ends the walk.
    host.children[1].doc = nullptr;
    // Serial 13 belongs to the third child, which lies behind the emptied second one.
    EXPECT_EQ(FindOpenDocumentBySerial(13, false), nullptr);

    TCMdiChild* child = GetFirstMdiChild();
    EXPECT_EQ(NextMdiChildDocument(child), &saved);
    // The step to the sibling does not depend on that sibling having a document.
    EXPECT_EQ(child, &host.children[1]);
}

TEST_F(HostFixture, ActiveDocument)
{
    host.active = 2;
    EXPECT_EQ(GetActiveZelDoc(), &other);
    // Index 9 lies past the three children, and lastView is still null, so both sources come up
    // empty.
    host.active = 9;
    EXPECT_EQ(GetActiveZelDoc(), nullptr);
    host.lastView = &unsaved;
    EXPECT_EQ(GetActiveZelDoc(), &unsaved) << "falls back to the last active view";
    // lastView stays set, so the null below shows that the host itself is no longer asked.
    SetMdiHost(nullptr);
    EXPECT_EQ(GetActiveZelDoc(), nullptr);
}

TEST(FileNames, Extensions)
{
    // The cases cover appending where there is no extension, replacing just the last of several,
    // taking the extension out of a full name, and an empty extension, which removes the full stop
    // as well.
    struct Case {
        const char *path, *name, *result;
    } cases[] = {
        {"report", "mrt", "report.mrt"},
        {"a.b.old", "mrt", "a.b.mrt"},
        {"a.b.old", "x.y.mrt", "a.b.mrt"},
        {".profile", "mrt", ".profile.mrt"},
        {"doc.txt", "", "doc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(ChangeFileExtension(path, QString::fromUtf8(c.name)), 1);
        EXPECT_EQ(path, QString::fromUtf8(c.result));
    }
    QString empty;
    EXPECT_EQ(ChangeFileExtension(empty, QStringLiteral("mrt")), 0);

    EXPECT_EQ(GetFileExtension(QStringLiteral("a.b.mrt")), "mrt");
    EXPECT_EQ(GetFileExtension(QStringLiteral(".hidden")), "") << "a leading full stop is no extension";
    EXPECT_EQ(GetFileExtension(QStringLiteral("noext")), "");
    EXPECT_EQ(GetFileExtension(QString()), "");
}

TEST(FileNames, CopyNameAndUrls)
{
    // Room for seven units and the terminator: "a.mrt" fits with its 5, while "longname.mrt" is
    // cut from 12 to 7.
    char16_t buf[8];
    EXPECT_EQ(CopyFileNameFromPath(QStringLiteral("C:\\docs\\a.mrt"), buf, 8), 1);
    EXPECT_EQ(std::u16string(buf), u"a.mrt");
    EXPECT_EQ(CopyFileNameFromPath(QStringLiteral("/home/u/longname.mrt"), buf, 8), 1);
    EXPECT_EQ(std::u16string(buf), u"longnam") << "cut to length - 1 and terminated";
    // A path that ends in a separator has an empty name; the buffer is still terminated, which
    // wipes out the earlier text.
    EXPECT_EQ(CopyFileNameFromPath(QStringLiteral("/home/u/"), buf, 8), 0);
    EXPECT_EQ(buf[0], 0);

    // The %20 comes through undecoded, while the drive mark and the slashes change.
    EXPECT_EQ(FileUrlToPath(QStringLiteral("file:///C|/My%20Docs/a.mrt")), "C:\\My%20Docs\\a.mrt");
    EXPECT_EQ(FileUrlToPath(QStringLiteral("file:///d:/x/y.htm")), "d:\\x\\y.htm");
    EXPECT_EQ(FileUrlToPath(QStringLiteral("file:///home/u/a.mrt")), "/home/u/a.mrt") << "a Unix path stays one";
    EXPECT_EQ(FileUrlToPath(QStringLiteral("http://x/y")), "http://x/y");
}

TEST(FileNames, TempFileName)
{
    QString a, b;
    ASSERT_EQ(MakeTempFileName(a), 1);
    ASSERT_EQ(MakeTempFileName(b), 1);
    // The first file still exists when the second name is made, so the two cannot be equal.
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(QLatin1String("zel")));
    // The name is held by a file of our own, so no other process can take it in between.
    for (const QString& name : {a, b}) {
        QFileInfo info(name);
        EXPECT_TRUE(info.exists()) << name.toStdString();
        EXPECT_EQ(info.size(), 0);
        // The mask leaves out the owner's bits; an empty result means group and others can neither
        // read nor write.
        EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                                        QFileDevice::WriteOther),
                  QFileDevice::Permissions());
        QFile::remove(name);
    }
}

TEST(ProfileLists, RoundTripAndMissingCount)
{
    fw::TempProfile profile;
    QStringList list {QStringLiteral("a"), QStringLiteral("b")};
    LoadProfileList(list, QStringLiteral("Empty Section"));
    EXPECT_EQ(list.size(), 2) << "no ItemCount: nothing appended";

    // The empty third string shows that an empty entry keeps its place in the count and comes back
    // on loading.
    SaveProfileList({QStringLiteral("first"), QStringLiteral("second"), QString()}, QStringLiteral("Find List"));
    // The default of -1 tells a missing count from a stored one.
    EXPECT_EQ(fw::GetProfileInt(QStringLiteral("Find List"), QStringLiteral("ItemCount"), -1), 3);
    EXPECT_EQ(fw::GetProfileString(QStringLiteral("Find List"), QStringLiteral("1")), "second");
    QStringList loaded {QStringLiteral("kept")};
    LoadProfileList(loaded, QStringLiteral("Find List"));
    EXPECT_EQ(loaded, (QStringList {QStringLiteral("kept"), QStringLiteral("first"), QStringLiteral("second"), QString()}));
}

} // namespace
