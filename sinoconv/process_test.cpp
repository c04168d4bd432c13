// The library in programs of their own (mir_sinoconv_host loads it by path): the editing right of
// the short-key dialogs across processes, the user dictionary held by one process, and a library
// without its satellite.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

#include "sinoconv/sinotest.h"

namespace {

using sinotest::Host;

// How long until a line came, in milliseconds (-1 when it did not within the limit).
qint64 TimeUntil(Host& host, const QByteArray& line, int limitMs = 10000)
{
    QElapsedTimer clock;
    clock.start();
    return host.WaitFor(line, limitMs) ? clock.elapsed() : -1;
}

} // namespace

TEST(Processes, AShortKeyDialogEditsOnceEveryOlderOneClosedOrWasKilled)
{
    sinotest::Dictionary dictionary;
    Host first({QStringLiteral("abbr")});
    ASSERT_TRUE(first.WaitFor("edit=1")) << first.Lines().join('\n').constData();
    Host second({QStringLiteral("abbr")});
    ASSERT_TRUE(second.WaitFor("edit=0"));
    Host third({QStringLiteral("abbr")});
    ASSERT_TRUE(third.WaitFor("edit=0"));
    // Well past the editing right's period, the younger ones still only read.
    QTest::qWait(700);
    EXPECT_EQ(second.Last(), QByteArray("edit=0"));
    EXPECT_EQ(third.Last(), QByteArray("edit=0"));

    // The oldest is killed: nothing it left behind keeps the next one waiting.
    first.Process().kill();
    first.Process().waitForFinished();
    const qint64 afterKill = TimeUntil(second, "edit=1");
    std::printf("editing right after the holder was killed: %lld ms\n", static_cast<long long>(afterKill));
    EXPECT_GE(afterKill, 0);
    EXPECT_LT(afterKill, 1000);
    QTest::qWait(300);
    EXPECT_EQ(third.Last(), QByteArray("edit=0")) << "the second one is still open";

    // The second closes: the third edits.
    second.AskToQuit();
    const qint64 afterClose = TimeUntil(third, "edit=1");
    std::printf("editing right after the holder closed: %lld ms\n", static_cast<long long>(afterClose));
    EXPECT_GE(afterClose, 0);
    EXPECT_LT(afterClose, 1000);
    third.Quit();
}

TEST(Processes, WhileAnotherProcessHoldsTheUserWordsTheyAreNotEditedHere)
{
    sinotest::Dictionary dictionary;
    {
        Host holder({QStringLiteral("hold")});
        ASSERT_TRUE(holder.WaitFor("held")) << holder.Lines().join('\n').constData();
        Host words({QStringLiteral("words"), QStringLiteral("가성")});
        // Add, Delete and Re-spell all off.
        ASSERT_TRUE(words.WaitFor("buttons=000")) << words.Lines().join('\n').constData();
        words.Quit();
        // A holder that ends, even killed, lets the next process edit.
        holder.Process().kill();
        holder.Process().waitForFinished();
    }
    Host alone({QStringLiteral("words"), QStringLiteral("가성")});
    // Add on; the first spelling comes from the word table, which is not the user's to change.
    EXPECT_TRUE(alone.WaitFor("buttons=100")) << alone.Lines().join('\n').constData();
    alone.Quit();
}

TEST(Processes, WithoutItsSatelliteTheLibrarySaysSoOnceAndEveryFunctionFails)
{
    sinotest::Dictionary dictionary;
    QTemporaryDir bare;
    for (const char* name : {"libsinoconv.so", "libsatloader.so"})
        ASSERT_TRUE(QFile::copy(sinotest::kBin + u'/' + QLatin1String(name), bare.filePath(QLatin1String(name))));
    Host host({QStringLiteral("probe"), QStringLiteral("가")}, bare.filePath(QStringLiteral("libsinoconv.so")));
    ASSERT_TRUE(host.Process().waitForFinished(30000));
    const QByteArray out = host.Process().readAllStandardOutput();
    const QByteArray err = host.Process().readAllStandardError();
    EXPECT_EQ(out, QByteArray("IsHanguel=0\nHangeulToHanja=0\nHangeulToSortedHanja=-1\nSetHanjaPriority=0\n"));
    EXPECT_EQ(err.count("Error: Couldn't find resource DLLs for sinoconv.Dll\n"), 1) << err.constData();
}
