// Vector images: drawing holders (against libwmf's wmf2gd), turning and shearing them, replaying a
// classic metafile into the classic-metafile recorder, their bounds and content tests, and the
// flattened ellipses the turn uses.
#include <gtest/gtest.h>

#include <map>

#include <QFile>
#include <QTemporaryDir>

#include "dibref.h"
#include "enginetest.h"
#include "flatten.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "vectorholder.h"
#include "mir_testdirs.h"

using namespace enginetest;
using fw::gditest::PixelAt;

namespace {

QByteArray ReadFixture(const char* path)
{
    QFile f(QStringLiteral(MIR_SOURCE_DIR "/testdata/") + QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::span<const uint8_t> AsBytes(const QByteArray& a)
{
    return {reinterpret_cast<const uint8_t*>(a.constData()), size_t(a.size())};
}

// A holder of a placeable classic metafile as the WMF plug-in makes it: the placeable box kept.
HGLOBALMEM WmfHolder(std::span<const uint8_t> file)
{
    const auto ph = fw::PlaceableHeader::Read(file);
    const QRect box = ph ? QRect(ph->left, ph->top, ph->right - ph->left, ph->bottom - ph->top) : QRect();
    return pic::MakeHolder(file, box, ph ? ph->inch : 1440);
}

// wmf2gd's picture of a metafile file at w × h (libwmf fits what the records draw into it).
QImage Wmf2gd(const QTemporaryDir& dir, std::span<const uint8_t> wmf, int w, int h)
{
    const QString in = dir.filePath(QStringLiteral("in.wmf")), out = dir.filePath(QStringLiteral("out.png"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly))
        return QImage();
    f.write(reinterpret_cast<const char*>(wmf.data()), qint64(wmf.size()));
    f.close();
    QFile::remove(out);
    Run(QStringLiteral("wmf2gd"), {QStringLiteral("--maxsize"), QStringLiteral("--maxwidth=%1").arg(w),
                                   QStringLiteral("--maxheight=%1").arg(h), QStringLiteral("-o"), out, in});
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

QImage DrawHolder(HGLOBALMEM holder, int w, int h, const tagDRAWIMAGE* options = nullptr)
{
    return fw::gditest::Render(w, h, [&](fw::DC& dc) {
        const tagRECT32 dest{0, 0, w, h};
        CImgFX fx;
        pic::Locked lock(holder);
        tagVECTORIMAGE v;
        std::memcpy(&v, lock.data(), sizeof v);
        fx.DrawVectorImage(&dc, &v, &dest, nullptr, options);
    });
}

QRect InkBox(const QImage& img, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Pixels whose colours differ by more than tolerance in a channel, counted where mask(x, y).
int CountDifferent(const QImage& a, const QImage& b, int tolerance, const std::function<bool(int, int)>& where = {})
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (where && !where(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            n += std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance ||
                 std::abs(qBlue(p) - qBlue(q)) > tolerance;
        }
    return n;
}

std::vector<uint8_t> MetafileOf(HGLOBALMEM holder)
{
    const auto h = pic::HolderOf(holder);
    return h ? std::vector<uint8_t>(h->bytes.begin(), h->bytes.end()) : std::vector<uint8_t>();
}

} // namespace

TEST(VectorImages, ShapesMatchWmf2gd)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("wmf2gd")), "libwmf-bin");
    QTemporaryDir dir;
    const QByteArray file = ReadFixture("metafile/shapes.wmf");
    ASSERT_FALSE(file.isEmpty());
    Owned holder(WmfHolder(AsBytes(file)));
    const QImage ours = DrawHolder(holder.get(), 288, 144);
    const QImage theirs = Wmf2gd(dir, AsBytes(file), 288, 144);
    ASSERT_EQ(theirs.size(), QSize(288, 144));
    // The box maps the window: the red square from (10, 10) to (134, 134), the ellipse on the right.
    const QRect ink = InkBox(ours, ours.rect());
    EXPECT_EQ(ink.topLeft(), QPoint(10, 10));
    EXPECT_NEAR(ink.right(), 277, 2);
    EXPECT_NEAR(ink.bottom(), 133, 2);
    EXPECT_EQ(PixelAt(ours, 70, 20), fw::COLORREF(0x0000FF));
    EXPECT_EQ(PixelAt(ours, 70, 100), fw::COLORREF(0x00FF00));
    EXPECT_EQ(PixelAt(ours, 210, 72), fw::COLORREF(0xFF0000));
    // libwmf fits the drawn bounds (not the placeable box) into its picture, and its gd back end
    // leaves filled ellipses empty: our drawing's inked part, brought to that size, matches it
    // wherever it painted.
    const QImage fitted = ours.copy(InkBox(ours, ours.rect())).scaled(288, 144);
    const int painted = CountDifferent(theirs, QImage(theirs.size(), theirs.format()), -1,
                                       [&](int x, int y) { return (theirs.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; });
    const int differ = CountDifferent(fitted, theirs, 40, [&](int x, int y) { return (theirs.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF; });
    EXPECT_GT(painted, 15000);
    EXPECT_LT(differ, painted / 50) << differ << " of " << painted;
}

TEST(VectorImages, TextInkWhereWmf2gdPutsIt)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("wmf2gd")), "libwmf-bin");
    QTemporaryDir dir;
    const QByteArray file = ReadFixture("picengine/text.wmf");
    ASSERT_FALSE(file.isEmpty());
    Owned holder(WmfHolder(AsBytes(file)));
    EXPECT_TRUE(CImgFX::IsIncludeText(holder.get()));
    const QImage ours = DrawHolder(holder.get(), 288, 144);
    const QImage theirs = Wmf2gd(dir, AsBytes(file), 288, 144);
    ASSERT_EQ(theirs.size(), QSize(288, 144));
    const QRect bar(0, 0, 100, 144), text(100, 0, 188, 144);
    const QRect oursBar = InkBox(ours, bar), theirsBar = InkBox(theirs, bar);
    EXPECT_NEAR(oursBar.left(), theirsBar.left(), 2);
    EXPECT_NEAR(oursBar.top(), theirsBar.top(), 2);
    EXPECT_NEAR(oursBar.right(), theirsBar.right(), 2);
    EXPECT_NEAR(oursBar.bottom(), theirsBar.bottom(), 2);
    const QRect oursText = InkBox(ours, text), theirsText = InkBox(theirs, text);
    ASSERT_FALSE(oursText.isEmpty());
    EXPECT_NEAR(oursText.left(), theirsText.left(), 3);
    EXPECT_NEAR(oursText.top(), theirsText.top(), 4);
    EXPECT_NEAR(oursText.right(), theirsText.right(), 6);
    EXPECT_NEAR(oursText.bottom(), theirsText.bottom(), 4);
}

TEST(VectorImages, TurnedAQuarterTurnDrawsTheFirstDrawingRotated)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("wmf2gd")) && HaveProgram(QStringLiteral("convert")),
                       "libwmf-bin and ImageMagick");
    QTemporaryDir dir;
    const QByteArray file = ReadFixture("picengine/text.wmf");
    Owned holder(WmfHolder(AsBytes(file)));
    const QImage first = DrawHolder(holder.get(), 288, 144);
    first.save(dir.filePath(QStringLiteral("first.png")));
    enginetest::Run(QStringLiteral("convert"), {dir.filePath(QStringLiteral("first.png")), QStringLiteral("-rotate"), QStringLiteral("-90"),
                                    dir.filePath(QStringLiteral("rotated.png"))});
    const QImage rotated = QImage(dir.filePath(QStringLiteral("rotated.png"))).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(rotated.size(), QSize(144, 288));

    CImgFX fx;
    const QPoint corners[4];
    const auto before = pic::BytesOf(holder.get());
    EXPECT_EQ(fx.ShearImage(holder.get(), corners, 0xFFFFFF, 0, 90), nullptr);
    const auto after = pic::BytesOf(holder.get());
    EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.begin() + 24), std::vector<uint8_t>(before.begin(), before.begin() + 24))
        << "the box stays; only the metafile is replaced";
    const std::vector<uint8_t> turnedWmf = MetafileOf(holder.get());
    ASSERT_FALSE(turnedWmf.empty());
    EXPECT_NE(turnedWmf, std::vector<uint8_t>(file.begin(), file.end()));
    const QImage turned = DrawHolder(holder.get(), 144, 288);
    // The text turns with the picture (its glyphs read upwards) and lands where the rotated
    // drawing has it, within the pixel or two that the rounding of the two mappings allows.
    const int bad = CountDifferent(turned, rotated, 60);
    EXPECT_LT(bad, 144 * 288 / 40) << "differing pixels: " << bad;
    for (const QRect& area : {QRect(0, 0, 144, 188), QRect(0, 188, 144, 100)}) {
        const QRect a = InkBox(turned, area), b = InkBox(rotated, area);
        ASSERT_FALSE(a.isEmpty());
        EXPECT_NEAR(a.left(), b.left(), 3);
        EXPECT_NEAR(a.top(), b.top(), 3);
        EXPECT_NEAR(a.right(), b.right(), 3);
        EXPECT_NEAR(a.bottom(), b.bottom(), 3);
    }
    // libwmf draws the turned metafile's shapes alike (its gd back end squashes turned glyphs, so
    // the text is judged against the rotated drawing above only).
    const QImage theirs = Wmf2gd(dir, turnedWmf, 144, 288);
    ASSERT_EQ(theirs.size(), QSize(144, 288));
    const QRect bar(0, 188, 144, 100);
    EXPECT_NEAR(InkBox(theirs, bar).top(), InkBox(turned, bar).top(), 2);
    EXPECT_NEAR(InkBox(theirs, bar).left(), InkBox(turned, bar).left(), 2);
    EXPECT_NEAR(InkBox(theirs, bar).right(), InkBox(turned, bar).right(), 2);
    EXPECT_NEAR(InkBox(theirs, bar).bottom(), InkBox(turned, bar).bottom(), 2);
}

// The shapes fixture turned a quarter and a half: its rectangle and ellipse become polygons and
// land where ImageMagick's rotation of the first drawing puts them.
TEST(VectorImages, TurnedShapesMatchTheRotatedDrawing)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("convert")), "ImageMagick");
    QTemporaryDir dir;
    const QByteArray file = ReadFixture("metafile/shapes.wmf");
    for (const int angle : {90, 180}) {
        SCOPED_TRACE(angle);
        Owned holder(WmfHolder(AsBytes(file)));
        const QImage first = DrawHolder(holder.get(), 288, 144);
        first.save(dir.filePath(QStringLiteral("first.png")));
        enginetest::Run(QStringLiteral("convert"), {dir.filePath(QStringLiteral("first.png")), QStringLiteral("-rotate"),
                                                    QString::number(-angle), dir.filePath(QStringLiteral("rotated.png"))});
        const QImage rotated = QImage(dir.filePath(QStringLiteral("rotated.png"))).convertToFormat(QImage::Format_RGB32);
        const QPoint corners[4];
        CImgFX().ShearImage(holder.get(), corners, 0xFFFFFF, 0, angle);
        const QImage turned = DrawHolder(holder.get(), rotated.width(), rotated.height());
        // The drawing maps the box onto one pixel less than the destination, so the first drawing
        // is a pixel or two short on its right and bottom, and rotated that margin changes sides:
        // the edges may differ by two pixels (and the flattened ellipse is a polygon).
        EXPECT_LT(CountDifferent(turned, rotated, 60), rotated.width() * rotated.height() / 20);
        EXPECT_EQ(PixelAt(turned, rotated.width() / 2, rotated.height() / 2) != 0xFFFFFF,
                  PixelAt(rotated, rotated.width() / 2, rotated.height() / 2) != 0xFFFFFF);
    }
}

TEST(VectorImages, ReplayedIntoTheClassicRecorderRendersLikeADirectDraw)
{
    ENGINETEST_REQUIRE(HaveProgram(QStringLiteral("wmf2gd")), "libwmf-bin");
    QTemporaryDir dir;
    for (const char* fixture : {"metafile/shapes.wmf", "picengine/text.wmf"}) {
        SCOPED_TRACE(fixture);
        const QByteArray file = ReadFixture(fixture);
        ASSERT_FALSE(file.isEmpty());
        const tagRECT32 dest{0, 0, 288, 144};
        fw::WmfRecorder rec;
        ASSERT_TRUE(CImgFX::PlayMetaFileOwner(&rec, AsBytes(file), &dest));
        // Through DrawVectorImage onto a recording context the same replay runs.
        Owned holder(WmfHolder(AsBytes(file)));
        fw::WmfRecorder rec2;
        tagVECTORIMAGE v;
        std::memcpy(&v, holder.get()->data, sizeof v);
        CImgFX().DrawVectorImage(&rec2, &v, &dest, nullptr, nullptr);
        const QImage direct = Wmf2gd(dir, AsBytes(file), 288, 144);
        for (const std::vector<uint8_t>& replayed : {rec.Finish(), rec2.Finish()}) {
            const QImage via = Wmf2gd(dir, replayed, 288, 144);
            ASSERT_EQ(via.size(), QSize(288, 144));
            if (QByteArray(fixture).contains("shapes")) {
                EXPECT_LT(CountDifferent(direct, via, 60), 288 * 144 / 200);
                continue;
            }
            // libwmf widens text by the metafile's own mapping, so the text is judged by where its
            // ink starts and by its height; the bar exactly.
            const QRect bar(0, 0, 100, 144), text(100, 0, 188, 144);
            const QRect vb = InkBox(via, bar), db = InkBox(direct, bar);
            for (const auto& [x, y] : {std::pair(vb.topLeft(), db.topLeft()), std::pair(vb.bottomRight(), db.bottomRight())}) {
                EXPECT_NEAR(x.x(), y.x(), 1);
                EXPECT_NEAR(x.y(), y.y(), 1);
            }
            const QRect a = InkBox(via, text), b = InkBox(direct, text);
            ASSERT_FALSE(a.isEmpty());
            EXPECT_NEAR(a.left(), b.left(), 2);
            EXPECT_NEAR(a.top(), b.top(), 2);
            EXPECT_NEAR(a.bottom(), b.bottom(), 2);
        }
    }
}

// ---- Bounds and content tests on records written field by field ----

namespace {

// A classic metafile of the given records (each: function and 16-bit parameters).
std::vector<uint8_t> Wmf(const std::vector<std::pair<uint16_t, std::vector<int16_t>>>& records)
{
    std::vector<uint8_t> body;
    for (const auto& [fn, params] : records) {
        const size_t at = body.size();
        body.resize(at + 6 + 2 * params.size());
        fw::PutU32(body.data() + at, uint32_t(3 + params.size()));
        fw::PutU16(body.data() + at + 4, fn);
        for (size_t i = 0; i < params.size(); ++i)
            fw::PutU16(body.data() + at + 6 + 2 * i, uint16_t(params[i]));
    }
    // Header, records, end record.
    std::vector<uint8_t> out(18 + body.size() + 6, 0);
    fw::PutU16(out.data(), 1);
    fw::PutU16(out.data() + 2, 9);
    fw::PutU16(out.data() + 4, 0x300);
    fw::PutU32(out.data() + 6, uint32_t(out.size() / 2));
    fw::PutU16(out.data() + 10, 1);
    fw::PutU32(out.data() + 12, 8);
    std::copy(body.begin(), body.end(), out.begin() + 18);
    fw::PutU32(out.data() + out.size() - 6, 3);
    return out;
}

// An enhanced metafile: the header and records of (type, 32-bit values).
std::vector<uint8_t> Emf(const std::vector<std::pair<uint32_t, std::vector<int32_t>>>& records, int frameRight = 1000,
                         int frameBottom = 500)
{
    std::vector<uint8_t> out = EnhancedMetafile(0, 0, frameRight, frameBottom);
    out.resize(out.size() - 20); // without its end record
    uint32_t count = 1;
    for (const auto& [type, values] : records) {
        const size_t at = out.size();
        out.resize(at + 8 + 4 * values.size());
        fw::PutU32(out.data() + at, type);
        fw::PutU32(out.data() + at + 4, uint32_t(8 + 4 * values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            fw::PutU32(out.data() + at + 8 + 4 * i, uint32_t(values[i]));
        ++count;
    }
    const size_t eof = out.size();
    out.resize(eof + 20);
    fw::PutU32(out.data() + eof, 14);
    fw::PutU32(out.data() + eof + 4, 20);
    fw::PutU32(out.data() + eof + 16, 20);
    fw::PutU32(out.data() + 48, uint32_t(out.size()));
    fw::PutU32(out.data() + 52, count + 1);
    return out;
}

} // namespace

TEST(VectorImages, BoundsTextAndRasterTests)
{
    CImgFX fx;
    auto info = [&](const std::vector<uint8_t>& meta, bool scan, tagRECT32& r, QRect box = QRect(1, 2, 30, 40)) {
        Owned h(pic::MakeHolder(meta, box));
        tagVECTORIMAGE v;
        std::memcpy(&v, h.get()->data, sizeof v);
        return fx.GetVectorImageInfo(&v, &r, scan);
    };
    tagRECT32 r;
    // A classic metafile without scan: the box.
    const auto plain = Wmf({{0x020B, {10, 20}}, {0x020C, {100, 200}}});
    EXPECT_TRUE(info(plain, false, r));
    EXPECT_EQ(r, (tagRECT32{1, 2, 31, 42}));
    // With scan: origin and extent of the records; a positive y extent clears the result.
    EXPECT_FALSE(info(plain, true, r));
    EXPECT_EQ(r, (tagRECT32{20, 10, 220, 110}));
    // The first extent positive, the second negative: the second in the bounds, the result FALSE.
    const auto twice = Wmf({{0x020C, {100, 200}}, {0x020C, {-100, 200}}});
    EXPECT_FALSE(info(twice, true, r));
    EXPECT_EQ(r, (tagRECT32{0, -100, 200, 0}));
    const auto yUp = Wmf({{0x020C, {-100, 200}}});
    EXPECT_TRUE(info(yUp, true, r));
    // An enhanced metafile: the frame without scan; with scan, its first twenty records only.
    const auto emf = Emf({{9, {400, -300}}, {10, {5, 6}}});
    EXPECT_TRUE(info(emf, false, r));
    EXPECT_EQ(r, (tagRECT32{0, 0, 1000, 500}));
    EXPECT_TRUE(info(emf, true, r));
    EXPECT_EQ(r, (tagRECT32{5, -294, 405, 6}));
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> late(19, {18, {1}});
    late.push_back({9, {400, 300}});
    EXPECT_TRUE(info(Emf(late), true, r));
    EXPECT_EQ(r, (tagRECT32{0, 0, 0, 0}));

    // Text and raster records.
    struct Row {
        const char* name;
        std::vector<uint8_t> meta;
        bool text, raster;
    };
    const std::vector<Row> rows = {
        {"classic, shapes only", Wmf({{0x041B, {1, 2, 3, 4}}}), false, false},
        {"classic text out", Wmf({{0x0521, {1, 0x41, 0, 0}}}), true, false},
        {"classic extended text out", Wmf({{0x0A32, {0, 0, 0, 0}}}), true, false},
        {"classic pattern blit", Wmf({{0x061D, {0, 0, 0, 10, 10, 0}}}), false, true},
        {"classic DIB stretch", Wmf({{0x0F43, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}}}), false, true},
        {"enhanced text", Emf({{84, {0, 0, 0, 0}}}), true, false},
        {"enhanced poly text", Emf({{97, {0}}}), true, false},
        {"enhanced DIB pattern brush", Emf({{94, {0}}}), false, true},
        {"enhanced stretched DIB", Emf({{81, {0}}}), false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Owned h(pic::MakeHolder(row.meta));
        EXPECT_EQ(CImgFX::IsIncludeText(h.get()), row.text);
        EXPECT_EQ(fx.IsAvailRotate(h.get()), row.raster);
    }
    Owned dib(Handle(Dib(2, 2, 24, {})));
    EXPECT_FALSE(CImgFX::IsIncludeText(dib.get()));
    EXPECT_FALSE(fx.IsAvailRotate(dib.get()));
    EXPECT_FALSE(fx.IsAvailRotate(nullptr));
}

TEST(VectorImages, DrawingMapsTheBoxIntoTheDestinationWithOneLessExtent)
{
    // A classic metafile filling its window (0, 0)–(100, 50) with a grey brush, drawn into a
    // 100 × 50 destination: the viewport extent is 99 × 49, so the fill ends a pixel short.
    fw::gditest::RecordingDC rec;
    const auto meta = Wmf({{0x020C, {50, 100}}});
    Owned h(pic::MakeHolder(meta, QRect(0, 0, 100, 50)));
    tagVECTORIMAGE v;
    std::memcpy(&v, h.get()->data, sizeof v);
    const tagRECT32 dest{10, 20, 110, 70};
    CImgFX().DrawVectorImage(&rec, &v, &dest, nullptr, nullptr);
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("SetViewportExt 99 49"))) << rec.Text().toStdString();
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("SetViewportOrg 10 20"))) << rec.Text().toStdString();
    // A crop of 25 %…75 % on 100 × 100 lays the picture out at (−50, −50)–(150, 150) under a clip.
    rec.Clear();
    Owned square(pic::MakeHolder(meta, QRect(0, 0, 100, 100)));
    std::memcpy(&v, square.get()->data, sizeof v);
    tagIMGEFFECT crop;
    crop.rcCrop = tagRECT32{25000, 25000, 75000, 75000};
    tagDRAWIMAGE options;
    options.pEffect = &crop;
    const tagRECT32 box{0, 0, 100, 100};
    CImgFX().DrawVectorImage(&rec, &v, &box, nullptr, &options);
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("IntersectClipRect 0 0 100 100"))) << rec.Text().toStdString();
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("SetViewportOrg -50 -50"))) << rec.Text().toStdString();
    EXPECT_TRUE(rec.Lines().contains(QStringLiteral("SetViewportExt 199 199"))) << rec.Text().toStdString();
}

TEST(MetafileShear, SineAndCosineAreTruncatedAndZeroHeightShearsNothing)
{
    // An enhanced MOVETOEX (10000, 0) turned by 60 degrees (y down, so −60 inside): cosine 4999,
    // sine −8660.
    const auto emf = Emf({{27, {10000, 0}}});
    const auto turned = ShearMetaFile(emf, tagRECT32{0, 0, 20000, 10000}, 0, 60, false);
    ASSERT_FALSE(turned.empty());
    std::optional<QPoint> moved;
    fw::WalkEmfRecords(turned, [&](uint32_t type, fw::RecordView r) {
        if (type == 27)
            moved = QPoint(r.I32(8), r.I32(12));
        return true;
    });
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, QPoint(4999, -8660));

    // A classic LINETO (50, 10) sheared with a source height of 0: no shift (the point only
    // mirrors as a y-down picture does), where the multiply-divide error would have moved it.
    const auto wmf = Wmf({{0x0213, {10, 50}}});
    for (const double shear : {0.0, 0.5}) {
        SCOPED_TRACE(shear);
        const auto out = ShearMetaFile(wmf, tagRECT32{0, 0, 100, 0}, shear, 0, false);
        ASSERT_FALSE(out.empty());
        std::optional<QPoint> p;
        fw::WalkWmfRecords(out, [&](uint16_t fn, fw::RecordView r) {
            if (fn == 0x0213)
                p = QPoint(r.I16(8), r.I16(6));
            return true;
        });
        ASSERT_TRUE(p);
        EXPECT_EQ(*p, QPoint(50, -10));
        // An enhanced LINETO (50, 10): no translation follows the transform, so a shift would show.
        const auto emfOut = ShearMetaFile(Emf({{54, {50, 10}}}), tagRECT32{0, 0, 100, 0}, shear, 0, false);
        std::optional<QPoint> q;
        fw::WalkEmfRecords(emfOut, [&](uint32_t type, fw::RecordView r) {
            if (type == 54)
                q = QPoint(r.I32(8), r.I32(12));
            return true;
        });
        ASSERT_TRUE(q);
        EXPECT_EQ(*q, QPoint(50, 10));
    }
    // A quarter turn of (0, 0, 200, 100), y down: the top-right corner goes to (0, 0), the
    // top-left to (0, −200), and the window extent is (100, −200).
    const auto corners = Wmf({{0x0214, {0, 200}}, {0x0213, {0, 0}}, {0x020C, {100, 200}}});
    const auto quarter = ShearMetaFile(corners, tagRECT32{0, 0, 200, 100}, 0, 90, false);
    QStringList seen;
    fw::WalkWmfRecords(quarter, [&](uint16_t fn, fw::RecordView r) {
        if (fn == 0x0213 || fn == 0x0214 || fn == 0x020C)
            seen << QStringLiteral("%1 %2 %3").arg(fn, 4, 16, QLatin1Char('0')).arg(r.I16(8)).arg(r.I16(6));
        return true;
    });
    EXPECT_EQ(seen.join(QStringLiteral(", ")).toStdString(), "0214 0 0, 0213 0 -200, 020c 100 -200");
}

TEST(Flattening, EllipsesArcsAndDirections)
{
    EXPECT_TRUE(pic::EllipsePolygon(tagRECT32{0, 0, 1, 1}).empty());
    const auto ellipse = pic::EllipsePolygon(tagRECT32{0, 0, 200, 100});
    ASSERT_FALSE(ellipse.empty());
    for (const QPoint& p : ellipse) {
        // Every point lies on (or within a pixel or two of) the inscribed ellipse.
        const double ex = (p.x() - 100) / 100.0, ey = (p.y() - 50) / 50.0;
        EXPECT_NEAR(ex * ex + ey * ey, 1.0, 0.06);
    }
    EXPECT_EQ(pic::DirectionAngle(0, 0, 0, 5), 270);
    EXPECT_EQ(pic::DirectionAngle(0, 0, -3, 0), 180);
    EXPECT_EQ(pic::DirectionAngle(0, 0, 0, 0), 0);
    // A slice of at most 30 degrees: start, middle control, end and the centre.
    pic::PointList control;
    pic::ArcControlPolygon(control, 100, 100, 0, 0.5, true);
    ASSERT_EQ(control.size(), 4u);
    EXPECT_EQ(control.front(), QPoint(100, 0));
    EXPECT_EQ(control.back(), QPoint(0, 0));
    // The quarter arc from (0, 0) to (10, −10) runs about (0, −10) from its start to its end.
    const auto quarter = pic::QuarterArcPolyline(QPoint(0, 0), QPoint(10, -10));
    ASSERT_FALSE(quarter.empty());
    EXPECT_EQ(quarter.front(), QPoint(0, 0));
    EXPECT_EQ(quarter.back(), QPoint(10, -10));
    // No segment emits the same point twice in a row.
    const auto seg = pic::QuadraticSegmentPoints(QPoint(0, 0), QPoint(3, 0), QPoint(3, 3));
    for (size_t i = 1; i < seg.size(); ++i)
        EXPECT_NE(seg[i], seg[i - 1]);
}

namespace {

// A recording context that also keeps the last font selected.
class FontKeepingDC : public fw::gditest::RecordingDC {
public:
    fw::LogFont SelectFont(const fw::LogFont& f) override
    {
        last = f;
        return RecordingDC::SelectFont(f);
    }
    fw::LogFont last;
};

// A META_CREATEFONTINDIRECT record: height, width, escapement, the rest zero, a face.
std::pair<uint16_t, std::vector<int16_t>> FontRecord(int16_t height, int16_t width, int16_t escapement)
{
    std::vector<int16_t> p(9 + 16, 0);
    p[0] = height, p[1] = width, p[2] = escapement, p[4] = 400;
    p[9] = int16_t('A' | 'b' << 8);
    return {0x02FB, p};
}

} // namespace

TEST(ScaledReplay, WindowArithmeticFontsAndSavedStates)
{
    struct Row {
        const char* name;
        std::vector<std::pair<uint16_t, std::vector<int16_t>>> records;
        tagRECT32 dest;
        std::string lines;
    };
    const std::vector<Row> rows = {
        {"no window records: one to one at the destination's corner",
         {{0x0214, {6, 5}}, {0x0213, {-20, -10}}},
         {10, 20, 110, 70},
         "MoveTo 15 26\nLineTo 0 0"},
        {"a window of 1000 × 500 into 200 × 100",
         {{0x020C, {500, 1000}}, {0x0213, {500, 1000}}, {0x0213, {250, 500}}},
         {10, 20, 210, 120},
         "LineTo 210 120\nLineTo 110 70"},
        // (The record player keeps restores within the metafile's own saves, so the target's
        // state is not popped.)
        {"a restore with nothing saved keeps the state",
         {{0x020C, {500, 1000}}, {0x0127, {-1}}, {0x0213, {500, 1000}}},
         {0, 0, 200, 100},
         "LineTo 200 100"},
        {"a saved state comes back",
         {{0x001E, {}}, {0x020C, {500, 1000}}, {0x0127, {-1}}, {0x0213, {50, 100}}},
         {0, 0, 200, 100},
         "SaveDC\nRestoreDC -1\nLineTo 100 50"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fw::gditest::RecordingDC rec;
        CImgFX::PlayMetaFileOwner(&rec, Wmf(r.records), &r.dest);
        EXPECT_EQ(rec.Text().toStdString(), r.lines);
    }
    // A font of height −24 and width 0 under a scale of one half: −12 high, −6 wide, its
    // escapement kept.
    FontKeepingDC dc;
    const tagRECT32 half{0, 0, 200, 100};
    CImgFX::PlayMetaFileOwner(&dc, Wmf({{0x020C, {200, 400}}, FontRecord(-24, 0, 450), {0x012D, {0}}}), &half);
    EXPECT_EQ(dc.last.height, -12);
    EXPECT_EQ(dc.last.width, -6);
    EXPECT_EQ(dc.last.escapement, 450);
    EXPECT_EQ(dc.last.faceName, QStringLiteral("Ab"));
}

TEST(MetafileShear, RecordsKeptReplacedAndDropped)
{
    // Classic: chords, bitmaps and clip rectangles go; rectangles and ellipses become polygons;
    // fonts turn with the picture.
    const auto wmf = Wmf({{0x020C, {100, 200}},
                          {0x0830, {0, 0, 0, 0, 50, 100, 0, 0}},
                          {0x0B41, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
                          {0x0415, {10, 10, 0, 0}},
                          {0x041B, {50, 100, 0, 0}},
                          {0x0418, {50, 100, 0, 0}},
                          FontRecord(-12, 0, 0),
                          {0x012D, {0}}});
    const auto turned = ShearMetaFile(wmf, tagRECT32{0, 0, 200, 100}, 0, 30, false);
    std::map<uint16_t, int> seen;
    int escapement = 0;
    fw::WalkWmfRecords(turned, [&](uint16_t fn, fw::RecordView r) {
        ++seen[fn];
        if (fn == 0x02FB)
            escapement = r.I16(10);
        return true;
    });
    EXPECT_EQ(seen.count(0x0830), 0u);
    EXPECT_EQ(seen.count(0x0B41), 0u);
    EXPECT_EQ(seen.count(0x0415), 0u);
    EXPECT_EQ(seen.count(0x041B), 0u);
    EXPECT_EQ(seen.count(0x0418), 0u);
    EXPECT_EQ(seen[0x0324], 2) << "the rectangle and the ellipse as polygons";
    EXPECT_EQ(escapement, 300);
    // Enhanced: a parallelogram blit is kept as it is; a rectangle becomes a polygon.
    const auto emf = Emf({{79, {0, 0, 0, 0}}, {43, {0, 0, 100, 50}}});
    const auto turnedEmf = ShearMetaFile(emf, tagRECT32{0, 0, 100, 50}, 0, 30, false);
    std::map<uint32_t, int> types;
    fw::WalkEmfRecords(turnedEmf, [&](uint32_t type, fw::RecordView) {
        ++types[type];
        return true;
    });
    EXPECT_EQ(types[79], 1);
    EXPECT_EQ(types.count(43), 0u);
    EXPECT_GE(types[3] + types[86], 1);
}

// Turned text replayed into a rectangle reads the way the same metafile drawn directly does.
TEST(ScaledReplay, TurnedTextReadsTheSameWayAsDrawnDirectly)
{
    const QByteArray file = ReadFixture("picengine/text.wmf");
    Owned holder(WmfHolder(AsBytes(file)));
    const QPoint corners[4];
    CImgFX fx;
    fx.ShearImage(holder.get(), corners, 0xFFFFFF, 0, 90);
    const std::vector<uint8_t> turned = MetafileOf(holder.get());
    const QImage direct = DrawHolder(holder.get(), 144, 288);
    const QImage replayed = fw::gditest::Render(144, 288, [&](fw::DC& dc) {
        const tagRECT32 dest{0, 0, 144, 288};
        CImgFX::PlayMetaFileOwner(&dc, turned, &dest);
    });
    const QRect text(0, 0, 144, 188);
    const QRect a = InkBox(replayed, text), b = InkBox(direct, text);
    ASSERT_FALSE(a.isEmpty());
    EXPECT_NEAR(a.left(), b.left(), 3);
    EXPECT_NEAR(a.top(), b.top(), 3);
    EXPECT_NEAR(a.right(), b.right(), 3);
    EXPECT_NEAR(a.bottom(), b.bottom(), 3);
    EXPECT_LT(CountDifferent(direct, replayed, 60), 144 * 288 / 40);
}
