/*
 * Checks recording, playing and converting enhanced and classic metafiles, mostly by comparing
 * pixels. One drawing routine is run straight onto an image and also into a recorder, and the
 * recorded bytes are then played and compared with the direct result. Other tests read the raw
 * bytes at fixed offsets, or overwrite them there to see how playback and the record walks react.
 * The sampled coordinates and byte offsets depend on what the drawing routine draws, so a change
 * to its shapes, colours or order has to be followed through the tests that sample it.
 */
#include "framework/gdi/metafile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>

#include "framework/gdi/testing.h"
#include "mir_testdirs.h"

using namespace fw;
using fw::gditest::CountColor;
using fw::gditest::CountDifferent;
using fw::gditest::PixelAt;
using fw::gditest::Render;

namespace {

constexpr COLORREF kWhite = 0xFFFFFF, kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);

// A picture that touches most record kinds: objects, shapes, paths, clipping, text, bitmaps.
void Scene(DC& dc)
{
    dc.SelectPen(LogPen::Solid(0, 1));
    dc.SelectBrush(LogBrush::Solid(kRed));
    dc.Rectangle(10, 10, 90, 70);
    LogPen thick;
    thick.style = PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT;
    thick.width = 5;
    thick.color = kBlue;
    dc.SelectPen(thick);
    dc.SelectBrush(LogBrush::Hatched(HS_CROSS, kGreen));
    dc.Ellipse(100, 10, 190, 70);
    dc.SelectPen(LogPen::Null());
    dc.SelectBrush(LogBrush::Solid(RGB(200, 100, 0)));
    const QPoint tri[] = {{20, 140}, {60, 80}, {100, 140}};
    dc.Polygon(tri);
    dc.SelectPen(LogPen::Solid(RGB(0, 128, 0), 3));
    dc.MoveTo(110, 80);
    dc.LineTo(190, 140);
    dc.Pie(120, 80, 180, 140, 180, 110, 150, 80);
    // The save and restore pair confines the narrow clip and the blue brush to the path fill.
    // Without the restore, the bitmap at x 150 and the text at x 100 would fall outside the clip,
    // which ends at x 40.
    dc.SaveDC();
    // The clip cuts the ellipse, which spans x 5 to 75, at x 40. So (20, 110) turns blue while
    // (60, 110) keeps the triangle's orange, and tests sample both points to prove that clipping
    // survived.
    dc.IntersectClipRect(0, 0, 40, 150);
    dc.BeginPath();
    dc.Ellipse(5, 75, 75, 145);
    dc.EndPath();
    dc.SelectBrush(LogBrush::Solid(kBlue));
    dc.FillPath();
    dc.RestoreDC(-1);
    // A single black corner makes the bitmap asymmetric, so a flipped copy differs from the right
    // one. Stretched from 4x4 to 40x20, each source pixel covers 10x5, which leaves (180, 135)
    // well inside the magenta part. QImage takes qRgb values here, whose byte order differs from
    // the COLORREF that RGB builds.
    QImage bmp(4, 4, QImage::Format_RGB32);
    bmp.fill(qRgb(255, 0, 255));
    bmp.setPixel(0, 0, qRgb(0, 0, 0));
    dc.StretchBlt(150, 120, 40, 20, bmp, 0, 0, 4, 4, SRCCOPY);
    LogFont lf;
    // A negative height asks GDI for the character height rather than the cell height.
    lf.height = -20;
    lf.faceName = QStringLiteral("굴림");
    dc.SelectFont(lf);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 128));
    // One advance for each of the three characters, so the text spacing does not depend on the
    // font's own widths.
    const int dx[] = {22, 22, 22};
    dc.ExtTextOut(100, 75, 0, nullptr, QStringLiteral("가나다"), dx);
}

// Recorded at 254 dpi with a frame of exactly 200 x 150 pixels, so playing is pixel for pixel.
std::vector<uint8_t> RecordScene()
{
    // The frame is in hundredths of a millimetre. At 254 dpi a millimetre is 10 pixels, so 2000 by
    // 1500 becomes 200 by 150.
    EmfRecorder rec(QRect(QPoint(0, 0), QPoint(2000, 1500)), 254, QStringLiteral("test scene"));
    Scene(rec);
    return rec.Finish();
}

// Gives an empty vector when the file cannot be opened, so callers have to check for that before
// using the bytes.
std::vector<uint8_t> ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray b = f.readAll();
    return std::vector<uint8_t>(b.begin(), b.end());
}

// Each record's type, walked from the header with the sizes the records give.
std::vector<std::pair<uint32_t, size_t>> Walk(const std::vector<uint8_t>& emf)
{
    // Pairs of record type and byte offset. The offset lets a test find a record by type and then
    // read or damage its fields in place.
    std::vector<std::pair<uint32_t, size_t>> out;
    for (size_t off = 0; off + 8 <= emf.size();) {
        const uint32_t size = GetU32(&emf[off + 4]);
        // A size below the 8 bytes of type and size would stall the walk or misalign it, and one
        // past the end would lead outside the buffer. Either ends the walk with the records found
        // so far.
        if (size < 8 || off + size > emf.size())
            break;
        out.push_back({GetU32(&emf[off]), off});
        off += size;
    }
    return out;
}

} // namespace

// Records one shape, one comment and one escape, then checks the finished bytes field by field,
// without going through the player.
TEST(EmfRecorder, HeaderAndRecordLayout)
{
    EmfRecorder rec(QRect(QPoint(0, 0), QPoint(2000, 1000)), 96);
    rec.Rectangle(1, 2, 30, 40);
    // The print module's comment records are carried as given.
    RecordBuffer c(8 + 5);
    c.U32(0, 0x92600129);
    c.U16(4, 5);
    c.U16(6, 46);
    c.Bytes(8, "hello", 5);
    EXPECT_TRUE(rec.GdiComment(c.bytes()));
    const uint8_t ps[] = {1, 2, 3};
    EXPECT_GT(rec.Escape(POSTSCRIPT_PASSTHROUGH, ps), 0);
    const std::vector<uint8_t> emf = rec.Finish();

    MetafileInfo info;
    ASSERT_TRUE(ReadMetafileInfo(emf, &info));
    EXPECT_TRUE(info.enhanced);
    EXPECT_EQ(info.frame, QRect(QPoint(0, 0), QPoint(2000, 1000)));
    EXPECT_EQ(GetU32(&emf[48]), emf.size());   // nBytes
    const auto recs = Walk(emf);
    // The walk starts at offset 0, so the header counts as a record, as does the closing one.
    EXPECT_EQ(GetU32(&emf[52]), recs.size());  // nRecords
    EXPECT_EQ(recs.back().first, EMR_EOF);

    const auto rect = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.first == EMR_RECTANGLE; });
    // Has to stop the test here, because the next line dereferences the iterator.
    ASSERT_NE(rect, recs.end());
    const uint8_t* r = &emf[rect->second];
    // 8 bytes of type and size plus four 32-bit coordinates make 24. The first coordinate sits at
    // offset 8 and the last at 20, and they are expected just as passed to Rectangle.
    EXPECT_EQ(GetU32(r + 4), 24u);
    EXPECT_EQ(int32_t(GetU32(r + 8)), 1);
    EXPECT_EQ(int32_t(GetU32(r + 20)), 40);

    const auto com = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.first == EMR_GDICOMMENT; });
    ASSERT_NE(com, recs.end());
    const uint8_t* p = &emf[com->second];
    EXPECT_EQ(GetU32(p + 4), 28u);   // 12 + 13 bytes, padded to 4
    EXPECT_EQ(GetU32(p + 8), 13u);
    // Compares the 13 payload bytes from offset 12 to 25 and leaves out the 3 bytes of padding.
    EXPECT_EQ(std::vector<uint8_t>(p + 12, p + 25), c.bytes());

    const auto esc = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.first == EMR_EXTESCAPE; });
    ASSERT_NE(esc, recs.end());
    // The escape's function number is at offset 8 and the length of its data at offset 12.
    EXPECT_EQ(GetU32(&emf[esc->second + 8]), uint32_t(POSTSCRIPT_PASSTHROUGH));
    EXPECT_EQ(GetU32(&emf[esc->second + 12]), 3u);
}

TEST(EmfRecorder, PlaysBackToTheSamePixelsAsDrawingDirectly)
{
    const QImage direct = Render(200, 150, Scene, 254);
    const std::vector<uint8_t> emf = RecordScene();
    QString err;
    const QImage played = Render(200, 150, [&](DC& dc) { EXPECT_TRUE(PlayEmf(dc, emf, QRect(0, 0, 200, 150), &err)) << err.toStdString(); }, 254);
    // The limit is 150 of 30000 pixels. It leaves room for small edge differences, while the exact
    // samples below pin down the shapes themselves.
    EXPECT_LE(CountDifferent(direct, played, 40), 200 * 150 / 200);   // under half a percent
    EXPECT_EQ(PixelAt(played, 50, 40), kRed);
    EXPECT_EQ(PixelAt(played, 20, 110), kBlue);    // the clipped path fill
    EXPECT_EQ(PixelAt(played, 60, 110), RGB(200, 100, 0));
    EXPECT_EQ(PixelAt(played, 180, 135), RGB(255, 0, 255));

    // Played into a rectangle twice as large, the picture scales with it.
    const QImage big = Render(400, 300, [&](DC& dc) { PlayEmf(dc, emf, QRect(0, 0, 400, 300)); }, 254);
    // The sample points are those used above, doubled: (50, 40) becomes (100, 80) and (20, 110)
    // becomes (40, 220).
    EXPECT_EQ(PixelAt(big, 100, 80), kRed);
    EXPECT_EQ(PixelAt(big, 40, 220), kBlue);

    // Playing into a recorder copies the picture.
    EmfRecorder copy(QRect(QPoint(0, 0), QPoint(2000, 1500)), 254);
    // A recorder is itself a drawing target, so the player can draw into it. The copy is compared
    // with the first playback, not with the direct drawing, so only losses of the second pass
    // count.
    ASSERT_TRUE(PlayEmf(copy, emf, QRect(0, 0, 200, 150)));
    const std::vector<uint8_t> again = copy.Finish();
    const QImage replayed = Render(200, 150, [&](DC& dc) { PlayEmf(dc, again, QRect(0, 0, 200, 150)); }, 254);
    EXPECT_LE(CountDifferent(played, replayed, 40), 200 * 150 / 200);
}

TEST(EmfRecorder, CosmeticPensStayOnePixelWhenPlayedLarger)
{
    EmfRecorder rec(QRect(QPoint(0, 0), QPoint(2000, 1500)), 254, QStringLiteral("pens"));
    rec.SelectPen(LogPen::Cosmetic(kRed));
    rec.MoveTo(10, 40);
    rec.LineTo(190, 40);
    rec.SelectPen(LogPen::Solid(kBlue, 1));
    rec.MoveTo(10, 100);
    rec.LineTo(190, 100);
    const std::vector<uint8_t> emf = rec.Finish();
    // Four times as large: the plain width-1 pen grows with the picture, the cosmetic one does not.
    const QImage big = Render(800, 600, [&](DC& dc) { PlayEmf(dc, emf, QRect(0, 0, 800, 600)); }, 254);
    // A column one pixel wide crosses both horizontal lines, so the count of a colour in it is
    // that line's thickness. The picture grows from 200 to 800 pixels, which turns a width of 1
    // into 4.
    EXPECT_EQ(CountColor(big, QRect(400, 0, 1, 600), kRed), 1);
    EXPECT_EQ(CountColor(big, QRect(400, 0, 1, 600), kBlue), 4);
}

TEST(EmfPlayer, DamagedFilesStopCleanly)
{
    const std::vector<uint8_t> good = RecordScene();
    const auto recs = Walk(good);
    // The polygon comes after other shapes in the scene, so damage here strikes once playback has
    // already changed the target's state.
    const size_t poly = std::find_if(recs.begin(), recs.end(), [](auto& r) { return r.first == EMR_POLYGON; })->second;
    // Offsets from the polygon record: its size is at 4, and its point count at 24, after 8 bytes
    // of type and size and 16 of bounds. Half the length plus 3 is odd, so that cut cannot fall on
    // the 4-byte boundary where records end. Cutting at the last record's offset removes just the
    // end record and leaves the others whole.
    struct Case { const char* name; std::function<void(std::vector<uint8_t>&)> damage; } cases[] = {
        {"truncated in a record", [](std::vector<uint8_t>& d) { d.resize(d.size() / 2 + 3); }},
        {"record size zero", [&](std::vector<uint8_t>& d) { PutU32(&d[poly + 4], 0); }},
        {"record size past the end", [&](std::vector<uint8_t>& d) { PutU32(&d[poly + 4], 0x7FFFFFF0); }},
        {"point count past the record", [&](std::vector<uint8_t>& d) { PutU32(&d[poly + 24], 0x10000000); }},
        {"header size past the end", [](std::vector<uint8_t>& d) { PutU32(&d[4], uint32_t(d.size() + 4)); }},
        {"no end record", [&](std::vector<uint8_t>& d) { d.resize(recs.back().second); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that damage does not add up from one case to the next.
        std::vector<uint8_t> bad = good;
        c.damage(bad);
        QString err;
        Render(200, 150, [&](DC& dc) {
            // Played inside the drawing callback, because the target's state has to be checked on
            // the same DC right after the failure.
            EXPECT_FALSE(PlayEmf(dc, bad, QRect(0, 0, 200, 150), &err));
            // The target's own state survives the broken picture.
            EXPECT_EQ(dc.GetMapMode(), MM_TEXT);
            EXPECT_EQ(dc.GetSaveLevel(), 0);
        }, 254);
        EXPECT_FALSE(err.isEmpty());
    }
    // Three bytes are too few for the header of either metafile kind.
    EXPECT_FALSE(PlayMetafile(ScreenDC(), std::vector<uint8_t>{1, 2, 3}, QRect(0, 0, 10, 10)));
}

TEST(EmfPlayer, RecordCallbackCanDropAndChangeRecords)
{
    const std::vector<uint8_t> emf = RecordScene();
    std::vector<uint32_t> seen;
    const QImage img = Render(200, 150, [&](DC& dc) {
        // The callback gets each record before it is played. Returning false skips that record
        // without failing the playback, and edits made through the reference take effect. Types
        // are noted before the filtering, so dropped records are listed too.
        EXPECT_TRUE(PlayEmf(dc, emf, QRect(0, 0, 200, 150), [&](uint32_t type, std::vector<uint8_t>& rec) {
            seen.push_back(type);
            if (type == EMR_RECTANGLE)
                return false;                       // dropped
            // The brush colour is at offset 16, after the type, size, handle and style, of 4 bytes
            // each. Matching on the colour leaves the scene's other brushes alone.
            if (type == EMR_CREATEBRUSHINDIRECT && GetU32(&rec[16]) == RGB(200, 100, 0))
                PutU32(&rec[16], kGreen);           // the triangle's brush changed
            return true;
        }));
    }, 254);
    // The rectangle was the only shape over this point, so the bare background shows once its
    // record is dropped.
    EXPECT_EQ(PixelAt(img, 50, 40), kWhite);
    EXPECT_EQ(PixelAt(img, 60, 110), kGreen);
    EXPECT_NE(std::find(seen.begin(), seen.end(), uint32_t(EMR_STRETCHDIBITS)), seen.end());
}

TEST(EmfRecorder, CodePageTextPlaysBackAsUnicodeWithPerCharacterAdvances)
{
    EmfRecorder rec(QRect(QPoint(0, 0), QPoint(2000, 1000)), 96);
    LogFont lf;
    lf.height = -20;
    lf.charSet = HANGUL_CHARSET;
    lf.faceName = QStringLiteral("굴림");
    rec.SelectFont(lf);
    // 똠 lies only in the Windows Korean extension of the table, so a wrong table shows here.
    QStringEncoder enc("windows-949");
    const QByteArray bytes = enc(QStringLiteral("가a똠"));
    ASSERT_EQ(bytes.size(), 5);
    // One advance per byte, not per character: the Hangul syllables take two bytes each and the
    // letter takes one. Playback should add up the bytes of a character, so 10+10, 7 and 11+11
    // become 20, 7 and 22.
    const int dx[] = {10, 10, 7, 11, 11};
    EXPECT_TRUE(rec.ExtTextOutA(5, 6, 0, nullptr, bytes, dx, QStringLiteral("가a똠")));
    const std::vector<uint8_t> emf = rec.Finish();

    // Logs the drawing calls as text, so the string and its advances can be checked exactly
    // without depending on installed fonts.
    gditest::RecordingDC out;
    ASSERT_TRUE(PlayEmf(out, emf, QRect(0, 0, 200, 100)));
    EXPECT_TRUE(out.Lines().contains(QStringLiteral("ExtTextOut 5 6 0x000000 \"가a똠\" dx=20,7,22"))) << out.Text().toStdString();
}

TEST(WmfPlayer, PlaysAPlaceableFileWrittenOutsideThisCode)
{
    // testdata/metafile/shapes.wmf comes from make_shapes_wmf.py beside it.
    const std::vector<uint8_t> wmf = ReadFile(QStringLiteral(MIR_SOURCE_DIR "/testdata/metafile/shapes.wmf"));
    // Also catches a missing test file, which reads as empty.
    ASSERT_FALSE(wmf.empty());
    auto ph = PlaceableHeader::Read(wmf);
    ASSERT_TRUE(ph);
    EXPECT_EQ(ph->inch, 1440);
    EXPECT_EQ(ph->checksum, PlaceableHeader::Checksum(wmf));
    QString err;
    const QImage img = Render(300, 150, [&](DC& dc) { EXPECT_TRUE(PlayMetafile(dc, wmf, QRect(0, 0, 300, 150), &err)) << err.toStdString(); });
    EXPECT_EQ(PixelAt(img, 30, 30), kRed);
    EXPECT_EQ(PixelAt(img, 75, 110), kGreen);
    EXPECT_EQ(PixelAt(img, 225, 75), kBlue);
    EXPECT_EQ(PixelAt(img, 150, 75), kWhite);
    EXPECT_EQ(PixelAt(img, 292, 8), kWhite);

    // Cut anywhere, it still never reads past its bytes.
    for (size_t n = 0; n < wmf.size(); n += 7) {
        std::vector<uint8_t> cut(wmf.begin(), wmf.begin() + std::ptrdiff_t(n));
        Render(30, 15, [&](DC& dc) { EXPECT_FALSE(PlayWmf(dc, cut, QRect(0, 0, 30, 15))); });
    }
}

TEST(PlaceableHeader, WritesTheChecksumOverTheFirstTenWords)
{
    PlaceableHeader h;
    h.right = 2880;
    h.bottom = 1440;
    RecordBuffer b;
    h.Write(b);
    ASSERT_EQ(b.size(), PlaceableHeader::kSize);
    EXPECT_EQ(GetU32(b.data()), PlaceableHeader::kKey);
    uint16_t x = 0;
    for (size_t i = 0; i < 20; i += 2)
        x ^= GetU16(b.data() + i);
    // The ten words fill bytes 0 to 19, and the checksum follows at 20, outside its own sum.
    EXPECT_EQ(GetU16(b.data() + 20), x);
    EXPECT_EQ(PlaceableHeader::Read(b.bytes())->right, 2880);
}

// An outside renderer draws our recording with the same shapes, when one is installed.
TEST(EmfRecorder, OutsideRendererSeesTheSameShapes)
{
    if (!QFileInfo::exists(QStringLiteral("/usr/lib/libreoffice/program/libsdlo.so")))
        GTEST_SKIP() << "LibreOffice Draw is not installed";
    // At 96 dpi, 40 by 20 millimetres is about 151 by 76 pixels, so the square and the circle side
    // by side fill the frame.
    EmfRecorder rec(QRect(QPoint(0, 0), QPoint(4000, 2000)), 96);
    rec.SelectPen(LogPen::Null());
    rec.SelectBrush(LogBrush::Solid(kRed));
    rec.Rectangle(0, 0, 75, 75);
    rec.SelectBrush(LogBrush::Solid(kBlue));
    rec.Ellipse(76, 0, 151, 75);
    const std::vector<uint8_t> emf = rec.Finish();
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("pic.emf")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(emf.data()), qint64(emf.size()));
    // Closed before the converter starts, so that buffered bytes have reached the disk.
    f.close();
    QProcess p;
    // A profile inside the temporary directory keeps the run apart from the user's settings and
    // from an instance that is already open.
    p.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                                        QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("png"),
                                        QStringLiteral("--outdir"), dir.path(), f.fileName()});
    p.waitForFinished(120000);
    QImage out(dir.filePath(QStringLiteral("pic.png")));
    if (out.isNull())
        GTEST_SKIP() << "LibreOffice did not convert the picture";
    // The converter chooses the output size, so the samples are fractions of it: a quarter across
    // lies in the red square and three quarters across in the blue circle.
    const int w = out.width(), h = out.height();
    EXPECT_EQ(PixelAt(out, w / 4, h / 2), kRed);
    EXPECT_EQ(PixelAt(out, 3 * w / 4, h / 2), kBlue);
}


// The classic-metafile recorder: what it records plays back as drawn, the conversion of an
// enhanced metafile plays back like the enhanced one, and the record walks stop at damage.
TEST(WmfRecorder, RecordsPlaysBackAndConvertsEnhancedMetafiles)
{
    const QImage direct = Render(200, 150, Scene, 254);
    WmfRecorder rec;
    Scene(rec);
    const std::vector<uint8_t> wmf = rec.Finish();
    MetafileInfo info;
    ASSERT_TRUE(ReadMetafileInfo(wmf, &info));
    EXPECT_FALSE(info.enhanced);
    const QImage played = Render(200, 150, [&](DC& dc) {
        dc.SetMapMode(MM_TEXT);
        // Created outside the walk, so one player handles all the records and objects made by
        // earlier ones are still there for later ones.
        WmfRecordPlayer player(dc, 64);
        EXPECT_TRUE(WalkWmfRecords(wmf, [&](uint16_t, RecordView r) { return player.Play(r); }));
    }, 254);
    EXPECT_EQ(PixelAt(played, 50, 40), kRed);
    EXPECT_EQ(PixelAt(played, 60, 110), RGB(200, 100, 0));
    // 1200 of 30000 pixels, or 4 percent, a wider limit than the 150 allowed for enhanced
    // playback.
    EXPECT_LE(CountDifferent(direct, played, 40), 200 * 150 / 25);

    // An enhanced metafile converted: a placeable-free classic metafile whose box is the frame in
    // twips, playing back like the original.
    const std::vector<uint8_t> emf = RecordScene();
    QRect box;
    const std::vector<uint8_t> converted = EmfToWmf(emf, &box);
    ASSERT_FALSE(converted.empty());
    EXPECT_EQ(box.width(), 1135); // 2001 hundredths of a millimetre: (0, 0)–(2000, 1500) inclusive
    const QImage fromEmf = Render(200, 150, [&](DC& dc) { PlayEmf(dc, emf, QRect(0, 0, 200, 150)); }, 254);
    const QImage fromWmf = Render(200, 150, [&](DC& dc) { PlayWmf(dc, converted, QRect(0, 0, 200, 150)); }, 254);
    EXPECT_EQ(PixelAt(fromWmf, 50, 40), kRed);
    EXPECT_LE(CountDifferent(fromEmf, fromWmf, 40), 200 * 150 / 25);

    // A record whose size runs past the data ends the walk with false; the records before it are
    // walked.
    std::vector<uint8_t> damaged = wmf;
    // The first record follows the 18-byte header. Classic records give their size in 16-bit
    // words, hence the doubling to reach the second record, whose size field comes first.
    size_t second = 18 + 2 * GetU32(damaged.data() + 18);
    PutU32(damaged.data() + second, 0x7FFFFFFF);
    int walked = 0;
    // The callback always returns true, so a false result can only come from the damaged size.
    EXPECT_FALSE(WalkWmfRecords(damaged, [&](uint16_t, RecordView) { return ++walked, true; }));
    EXPECT_EQ(walked, 1);
    std::vector<uint8_t> emfDamaged = emf;
    // The size at offset 4 of the header leads to the second record, whose own size is 4 bytes in.
    // A size of 3 is less than the 8 bytes of type and size, so the walk has to end after the
    // header.
    PutU32(emfDamaged.data() + GetU32(emfDamaged.data() + 4) + 4, 3);
    walked = 0;
    EXPECT_FALSE(WalkEmfRecords(emfDamaged, [&](uint32_t, RecordView) { return ++walked, true; }));
    EXPECT_EQ(walked, 1);
}
