#include "framework/print/printerdc.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "framework/gdi/testing.h"

namespace {

QString PdfInfo(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-l"), QStringLiteral("99"), path});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString PdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

TEST(PrinterDC, MeasuresLikeAPrinterAndTurnsPagesOnReset)
{
    fw::gditest::EnsureGuiApp();
    auto dc = fw::PrinterDC::Create(QString(), nullptr);
    ASSERT_TRUE(dc);
    EXPECT_TRUE(dc->IsPrinting());
    EXPECT_EQ(dc->GetDeviceCaps(fw::TECHNOLOGY), fw::DT_RASPRINTER);
    EXPECT_EQ(dc->GetDeviceCaps(fw::LOGPIXELSX), 600);
    // A4 as PDF pages carry it (595 by 842 points) at 600 dots per inch; PDF output has no
    // unprintable margin and makes no copies itself.
    EXPECT_EQ(dc->GetDeviceCaps(fw::PHYSICALWIDTH), 4958);
    EXPECT_EQ(dc->GetDeviceCaps(fw::PHYSICALHEIGHT), 7017);
    EXPECT_EQ(dc->GetDeviceCaps(fw::HORZRES), 4958);
    EXPECT_EQ(dc->GetDeviceCaps(fw::PHYSICALOFFSETX), 0);
    EXPECT_EQ(dc->Mode().fields & (fw::DM_COPIES | fw::DM_COLLATE), 0u);
    // No scheduler destination of a made-up name (nor a path) gives a context.
    EXPECT_FALSE(fw::PrinterDC::Create(QStringLiteral("/tmp/not-a-printer"), nullptr));

    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("two.pdf"));
    EXPECT_EQ(dc->StartPage(), fw::SP_ERROR);  // outside a document
    ASSERT_EQ(dc->StartDoc(QStringLiteral("two pages"), out), 1);
    ASSERT_GT(dc->StartPage(), 0);
    dc->TextOut(100, 100, QStringLiteral("first sheet"));
    ASSERT_GT(dc->EndPage(), 0);
    fw::DevMode wide = dc->Mode();
    wide.orientation = fw::DMORIENT_LANDSCAPE;
    ASSERT_TRUE(dc->ResetDC(wide));
    EXPECT_EQ(dc->GetDeviceCaps(fw::HORZRES), 7017);
    ASSERT_GT(dc->StartPage(), 0);
    dc->TextOut(100, 100, QStringLiteral("second sheet"));
    ASSERT_GT(dc->EndPage(), 0);
    // Nothing at the target until the document ends.
    EXPECT_FALSE(QFile::exists(out));
    ASSERT_GT(dc->EndDoc(), 0);
    const QString info = PdfInfo(out);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)?"))))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)?"))))
        << info.toStdString();
    const QString text = PdfText(out);
    EXPECT_LT(text.indexOf(QLatin1String("first sheet")), text.indexOf(QLatin1String("second sheet")));
    EXPECT_GE(text.indexOf(QLatin1String("first sheet")), 0);
    // Only the document is left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("two.pdf")});
}

TEST(PrinterDC, AnAbortedOrEmptyDocumentLeavesTheTargetAsItWas)
{
    fw::gditest::EnsureGuiApp();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("kept.pdf"));
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    for (bool abort : {true, false}) {
        SCOPED_TRACE(abort);
        auto dc = fw::PrinterDC::Create(QString(), nullptr);
        ASSERT_EQ(dc->StartDoc(QStringLiteral("x"), out), 1);
        if (abort) {
            ASSERT_GT(dc->StartPage(), 0);
            dc->TextOut(10, 10, QStringLiteral("lost"));
            dc->AbortDoc();
        } else {
            EXPECT_EQ(dc->EndDoc(), fw::SP_ERROR);  // no page: nothing to deliver
        }
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("old"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    }
}

// What a device mode asks of a queue: only the choices whose fields it sets, as the standard
// keywords; a bin past DMBIN_USER names an entry of the queue's own list.
TEST(PrinterDC, TheModesChoicesBecomeTheJobsStandardOptions)
{
    const QStringList queueSources{QStringLiteral("tray-1"), QStringLiteral("tray-2"), QStringLiteral("by-pass-tray")};
    fw::DevMode m;
    fw::print::JobOptions o = fw::PrinterDC::JobOptionsOf(m, queueSources);
    EXPECT_TRUE(o.colorMode.isEmpty() && o.sides.isEmpty() && o.mediaSource.isEmpty());
    struct Case {
        int16_t color, duplex, bin;
        const char *colorMode, *sides, *source;
    } cases[] = {
        {fw::DMCOLOR_MONOCHROME, fw::DMDUP_VERTICAL, fw::DMBIN_LOWER, "monochrome", "two-sided-long-edge", "bottom"},
        {fw::DMCOLOR_COLOR, fw::DMDUP_HORIZONTAL, fw::DMBIN_MANUAL, "color", "two-sided-short-edge", "manual"},
        {fw::DMCOLOR_COLOR, fw::DMDUP_SIMPLEX, fw::DMBIN_AUTO, "color", "one-sided", "auto"},
        {fw::DMCOLOR_COLOR, fw::DMDUP_SIMPLEX, int16_t(fw::DMBIN_USER + 1), "color", "one-sided", "tray-2"},
        // Values a mode may carry that no option names: nothing is sent for them.
        {7, 9, int16_t(fw::DMBIN_USER + 5), "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bin);
        m.color = c.color;
        m.duplex = c.duplex;
        m.defaultSource = c.bin;
        m.fields = fw::DM_COLOR | fw::DM_DUPLEX | fw::DM_DEFAULTSOURCE;
        o = fw::PrinterDC::JobOptionsOf(m, queueSources);
        EXPECT_EQ(o.colorMode, QLatin1String(c.colorMode));
        EXPECT_EQ(o.sides, QLatin1String(c.sides));
        EXPECT_EQ(o.mediaSource, QLatin1String(c.source));
        // The way back, as the properties dialog reads the queue's names.
        if (*c.source) {
            EXPECT_EQ(fw::DevMode::SourceOf(QLatin1String(c.source), queueSources), c.bin);
        }
    }
    EXPECT_EQ(fw::DevMode::SourceOf(QStringLiteral("by-pass-tray"), queueSources), fw::DMBIN_USER + 2);
    EXPECT_EQ(fw::DevMode::SourceOf(QStringLiteral("roll-9"), queueSources), 0);
    EXPECT_EQ(fw::DevMode::ColorOf(QStringLiteral("process-monochrome")), fw::DMCOLOR_MONOCHROME);
    EXPECT_EQ(fw::DevMode::DuplexOf(QStringLiteral("two-sided-short-edge")), fw::DMDUP_HORIZONTAL);
}
