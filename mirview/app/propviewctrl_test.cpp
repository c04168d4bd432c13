/*
 * Writes small document files into temporary folders, loads them into the pane and checks the
 * summary texts, messages, picture sizes and painted pixels that result. WriteDocumentWithSummary
 * supplies the well-formed compound files, with or without a picture from TwoToOneMetafile, while
 * the old-format tests lay raw bytes at fixed offsets. The fitting arithmetic is checked on its
 * own first, and the pane test then expects the same rectangle for a picture of the same shape.
 */
#include "app/propviewctrl.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "docfile/summaryinfo.h"
#include "docmigrate.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "framework/strings.h"

namespace {

// A classic metafile of three records: window origin (10, 20), window extent 200 x 100, end.
std::vector<uint8_t> TwoToOneMetafile()
{
    // The parts are the 18-byte header, two records of 10 bytes and an end record of 6, 44 bytes
    // in all. Fields not written below stay zero, and the format needs that for the end record's
    // function.
    std::vector<uint8_t> b(18 + 10 + 10 + 6, 0);
    fw::PutU16(&b[0], 1);
    fw::PutU16(&b[2], 9);
    fw::PutU16(&b[4], 0x0300);
    // Metafile sizes count 16-bit words, so 44 bytes are stored as 22; the 5 at offset 12 is the
    // largest record, 10 bytes.
    fw::PutU32(&b[6], uint32_t(b.size() / 2));
    fw::PutU32(&b[12], 5);
    // Writes one ten-byte record. The format stores parameters in reverse order, so y comes before
    // x; swapping them would make the picture 100 x 200.
    auto record = [&](size_t at, uint16_t function, int16_t y, int16_t x) {
        fw::PutU32(&b[at], 5);
        fw::PutU16(&b[at + 4], function);
        fw::PutU16(&b[at + 6], uint16_t(y));
        fw::PutU16(&b[at + 8], uint16_t(x));
    };
    record(18, 0x020B, 20, 10);  // window origin
    record(28, 0x020C, 100, 200); // window extent
    fw::PutU32(&b[38], 3);        // end of file
    return b;
}

// The ASSERT lines leave only this helper, not the test that called it, so a failure here is
// followed by further ones there.
void WriteDocumentWithSummary(const QString& path, bool withPicture)
{
    auto file = fw::CompoundFile::Create(path);
    ASSERT_TRUE(file);
    auto root = file->Root();
    TCSummaryInfo summary(QStringLiteral("Kim"));
    summary.SetTitle(QStringLiteral("Quarterly report"));
    summary.SetSubject(QStringLiteral("Sales"));
    summary.SetComments(QStringLiteral("Draft two"));
    summary.SetPageCount(12);
    summary.SetAppName(QStringLiteral("Mireth"));
    TCThumbnailPicture picture;
    picture.metafileBits = TwoToOneMetafile();
    // The picture is declared at function level, so the pointer stays valid through the write
    // below.
    summary.SetThumbnail(withPicture ? &picture : nullptr);
    ASSERT_TRUE(summary.WriteToStorage(*root));
    file->Commit();
}

} // namespace

TEST(FitRectangle, ScalesByTheSmallerRatioAndCentres)
{
    // The first case has ratios 100/200 and 100/100; the smaller, 0.5, gives 100 x 50 at y = (100
    // - 50) / 2 = 25. In the second the spare width is 75, and half of it is cut to 37. The last
    // would be 0.01 high and is raised to 1, at y = 99 / 2 = 49. The third shows that the
    // rectangle's own position (5, 5) has no effect.
    struct Case {
        QRect bounds, rect, expected;
    } cases[] = {
        {{0, 0, 100, 100}, {0, 0, 200, 100}, {0, 25, 100, 50}},   // wide picture: fills the width
        {{0, 0, 100, 100}, {0, 0, 50, 200}, {37, 0, 25, 100}},    // tall picture: offsets truncated
        {{10, 20, 300, 150}, {5, 5, 30, 15}, {10, 20, 300, 150}}, // same shape, grown
        {{0, 0, 100, 100}, {0, 0, 10000, 1}, {0, 49, 100, 1}},    // never thinner than one unit
    };
    for (const Case& c : cases) {
        QRect r = c.rect;
        FitRectangle(c.bounds, r);
        EXPECT_EQ(r, c.expected) << c.rect.width() << "x" << c.rect.height();
    }
}

TEST(PreviewControl, ReadsTheSummaryAndFitsATwoToOnePictureIntoASquarePane)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("report.mrt");
    WriteDocumentWithSummary(path, true);
    CPropViewCtrl pane;
    pane.LoadFile(path);
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kTitle), "Quarterly report");
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kSubject), "Sales");
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kAuthor), "Kim");
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kComments), "Draft two");
    // The page count was set as a number and comes back as text.
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kPageCount), "12");
    EXPECT_EQ(pane.AppName(), "Mireth");
    ASSERT_TRUE(pane.HasPicture());
    EXPECT_EQ(pane.PicturePlace(QRect(0, 0, 100, 100)), QRect(0, 25, 100, 50));

    // Drawn: the pane's colour above and below the picture's place.
    QImage image(100, 100, QImage::Format_RGB32);
    // Red marks what Draw leaves unpainted. The picture covers rows 25 to 74, so rows 10 and 90
    // test the margins and row 50 the picture's place.
    image.fill(Qt::red);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        pane.Draw(painter, image.rect());
    }
    EXPECT_EQ(image.pixelColor(50, 10), pane.palette().base().color());
    EXPECT_EQ(image.pixelColor(50, 90), pane.palette().base().color());
    EXPECT_NE(image.pixelColor(50, 50), QColor(Qt::red));

    // A quoted path (as some shells pass it) changes nothing.
    pane.LoadFile('"' + path + '"');
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kTitle), "Quarterly report");
}

TEST(PreviewControl, FilesWithoutASummaryGiveTheirMessages)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.txt");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(1024, 'a'));
    f.close();
    const QString bare = dir.filePath("bare.mrt");
    // Committed with nothing in it, this is a valid compound file that lacks only the summary.
    fw::CompoundFile::Create(bare)->Commit();
    struct Case {
        const char* name;
        QString path;
        int message;
    } cases[] = {
        {"no compound file", text, 9733},
        {"missing file", dir.filePath("gone.mrt"), 9721},
        {"no summary stream", bare, 9721},
    };
    CPropViewCtrl pane;
    WriteDocumentWithSummary(dir.filePath("first.mrt"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A good file is loaded before each case, so a title left over from it would show: the
        // text must go from filled to empty.
        pane.LoadFile(dir.filePath("first.mrt"));
        ASSERT_EQ(pane.Summary(CPropViewCtrl::kTitle), "Quarterly report");
        EXPECT_FALSE(pane.HasPicture());
        pane.LoadFile(c.path);
        EXPECT_EQ(pane.MessageId(), c.message);
        EXPECT_EQ(pane.Message(), fw::LoadResourceString(unsigned(c.message)));
        EXPECT_TRUE(pane.Summary(CPropViewCtrl::kTitle).isEmpty());
        EXPECT_FALSE(pane.HasPicture());
    }
}

TEST(PreviewControl, OldFormatPreviewsAreReadOnlyWhereTheFileHoldsThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.mrt");
    // Writes a file of zeros with the comment at 384, the picture length at 990 and picture bytes
    // from 999 on.
    auto write = [&](uint32_t length, qint64 size) {
        QByteArray bytes(size, '\0');
        const QByteArray comment("Old comment");
        bytes.replace(384, comment.size(), comment);
        // The length takes bytes 990 to 993; a file of 992 bytes ends inside it and gets none.
        if (size >= 994)
            fw::PutU32(reinterpret_cast<uint8_t*>(bytes.data()) + 990, length);
        for (qint64 i = 999; i < size; ++i)
            bytes[i] = char(i & 0x7F);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // A file of 1200 bytes has 201 after offset 999, so 100 fit and 500 do not. With 4000 bytes
    // there are 3001, enough for 2153, so that case is refused by the limit alone.
    struct Case {
        const char* name;
        uint32_t length;
        qint64 size;
        size_t expected;
    } cases[] = {
        {"whole", 100, 1200, 100},
        {"longer than the file holds", 500, 1200, 0},
        {"beyond the limit", 2153, 4000, 0},
        {"zero", 0, 1200, 0},
        {"file ends before the length", 100, 992, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.length, c.size);
        std::vector<uint8_t> picture;
        QString comments;
        // The result is true and the comment is read in every case; a picture that cannot be read
        // only leaves the vector empty.
        EXPECT_TRUE(CPropViewCtrl::ReadOldFormatPreview(path, 6, &picture, &comments));
        EXPECT_EQ(picture.size(), c.expected);
        if (c.expected) {
            // Each byte follows from its offset, so the first must be 103 (999 - 7 x 128); a read
            // starting one byte off would give another value.
            EXPECT_EQ(picture[0], uint8_t(999 & 0x7F));
        }
        EXPECT_EQ(comments, "Old comment");
    }
    EXPECT_FALSE(CPropViewCtrl::ReadOldFormatPreview(path, 7, nullptr, nullptr));
}

TEST(PreviewControl, TheConverterNamesTheVersionOfOldFiles)
{
    QTemporaryDir dir;
    // A 4.50 file: its signature, then the comment text of its preview at 384.
    QByteArray bytes(1200, '\0');
    // The length is 35 characters of text plus the two control bytes.
    const QByteArray signature("ORVANTA Zelmirth 4.50 Document File\x07\x1A", 37);
    bytes.replace(0, signature.size(), signature);
    bytes.replace(384, 11, "Old comment");
    const QString old = dir.filePath("old.m45");
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    CPropViewCtrl pane;
    pane.LoadFile(old);
    EXPECT_EQ(pane.Summary(CPropViewCtrl::kComments), "Old comment");
    // An XP compound file shows the version's name from the converter.
    const QString xp = dir.filePath("xp.mxp");
    {
        // The block releases the file object before the pane opens the same path.
        auto file = fw::CompoundFile::Create(xp);
        const QByteArray five("ORVANTA Zelmirth 5.00 Document File\x07\x1A", 37);
        file->Root()->CreateStream("Contents")->Write(five.constData(), size_t(five.size()));
        file->Commit();
    }
    pane.LoadFile(xp);
    // One element more than the size passed, so a zero still ends the name if all 260 are filled.
    char16_t name[261] = {};
    ASSERT_EQ(GetZelVersion(7, name, 260), 1);
    EXPECT_EQ(pane.Message(), QString::fromUtf16(name));
    EXPECT_FALSE(pane.Message().isEmpty());
    // Id 0 tells a version name from the texts that explain a failure.
    EXPECT_EQ(pane.MessageId(), 0);
}
