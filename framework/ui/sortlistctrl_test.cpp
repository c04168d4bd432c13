#include "framework/ui/sortlistctrl.h"

#include <QFile>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QCoreApplication>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using fw::ui::CSortListCtrl;

struct Row {
    const char* name;
    int size;
};
const Row kRows[] = {{"beta", 30}, {"Alpha", 10}, {"gamma", 20}};

// The rows' names from the top of the list.
QStringList Names(const CSortListCtrl& list)
{
    QStringList names;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
        names << list.topLevelItem(i)->text(0);
    return names;
}

void Fill(CSortListCtrl& list)
{
    list.setColumnCount(2);
    list.setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size")});
    for (size_t i = 0; i < std::size(kRows); ++i)
        list.InsertItem({QString::fromLatin1(kRows[i].name), QString::number(kRows[i].size)}, quintptr(i + 1));
    list.SetCompareFunction([](quintptr a, quintptr b, const CSortListCtrl& l) {
        const Row& x = kRows[(l.Ascending() ? a : b) - 1];
        const Row& y = kRows[(l.Ascending() ? b : a) - 1];
        if (l.SortColumn() == 1)
            return x.size - y.size;
        return QString::fromLatin1(x.name).compare(QString::fromLatin1(y.name), Qt::CaseInsensitive);
    });
}

// A click on the header section, as the header reports it.
void ClickSection(CSortListCtrl& list, int column)
{
    emit list.Header().sectionClicked(column);
}

} // namespace

TEST(SortList, ClickingTheSortedColumnAgainTurnsTheOrderAround)
{
    CSortListCtrl list;
    Fill(list);
    list.resize(300, 200);
    list.show();
    QCoreApplication::processEvents();

    ClickSection(list, 1);
    EXPECT_EQ(Names(list), (QStringList{"Alpha", "gamma", "beta"}));
    EXPECT_EQ(list.Header().SortColumn(), 1);
    EXPECT_TRUE(list.Header().Ascending());
    ClickSection(list, 1);
    EXPECT_EQ(Names(list), (QStringList{"beta", "gamma", "Alpha"}));
    EXPECT_FALSE(list.Header().Ascending());
    // Another column starts ascending again; case does not count.
    ClickSection(list, 0);
    EXPECT_EQ(Names(list), (QStringList{"Alpha", "beta", "gamma"}));
    EXPECT_TRUE(list.Ascending());
    // The previous sort column comes back from a programmatic sort; data stays with its row.
    EXPECT_EQ(list.SortByColumn(1, false), 0);
    EXPECT_EQ(Names(list), (QStringList{"beta", "gamma", "Alpha"}));
    EXPECT_EQ(CSortListCtrl::ItemData(list.topLevelItem(0)), quintptr(1));
}

TEST(SortList, WithoutACompareFunctionAClickSortsNothing)
{
    CSortListCtrl list;
    Fill(list);
    list.SetCompareFunction({});
    list.resize(300, 200);
    list.show();
    QCoreApplication::processEvents();
    ClickSection(list, 1);
    EXPECT_EQ(Names(list), (QStringList{"beta", "Alpha", "gamma"}));
    EXPECT_EQ(list.Header().SortColumn(), -1);
}

TEST(SortList, TheHeadersColumnOrderOutlivesTheList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("order.dat");
    {
        CSortListCtrl list;
        Fill(list);
        list.setColumnCount(3);
        list.Header().moveSection(2, 0); // shown: 2, 0, 1
        ASSERT_TRUE(fw::ui::SaveColumnOrder(list.Header(), path));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("\x03\0\0\0\x02\0\0\0\0\0\0\0\x01\0\0\0", 16));
    file.close();

    CSortListCtrl next;
    next.setColumnCount(3);
    ASSERT_TRUE(fw::ui::LoadColumnOrder(next.Header(), path));
    EXPECT_EQ(next.Header().GetOrderArray(), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(next.Header().visualIndex(2), 0);

    // A file that announces more than it holds leaves the header as it is.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray("\x03\0\0\0\x01\0\0\0\x00\0\0\0", 12));
    file.close();
    CSortListCtrl third;
    third.setColumnCount(3);
    EXPECT_FALSE(fw::ui::LoadColumnOrder(third.Header(), path));
    EXPECT_EQ(third.Header().GetOrderArray(), (std::vector<int>{0, 1, 2}));
    EXPECT_FALSE(fw::ui::LoadColumnOrder(third.Header(), dir.filePath("missing.dat")));
}

// The list with its drop handler in reach.
struct DropTarget : CSortListCtrl {
    using CSortListCtrl::dropEvent;
};

TEST(SortList, DroppedFilesGoToTheOwnersCallbackOnlyWhenItIsSet)
{
    DropTarget list;
    list.resize(200, 100);
    QStringList got;
    int owner = 7;
    void* seen = nullptr;
    auto drop = [&](const QStringList& files) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& f : files)
            urls << (f.startsWith('/') ? QUrl::fromLocalFile(f) : QUrl(f));
        data.setUrls(urls);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, {});
        list.dropEvent(&event);
    };
    drop({"/tmp/a.mrt"});
    EXPECT_TRUE(got.isEmpty());
    list.SetDropCallback([&](void* d, const QStringList& files) {
        seen = d;
        got = files;
    }, &owner);
    drop({"/tmp/a.mrt", "https://example.invalid/b.mrt", "/tmp/c.mrt"});
    EXPECT_EQ(seen, &owner);
    EXPECT_EQ(got, (QStringList{"/tmp/a.mrt", "/tmp/c.mrt"}));
}
