// Objects of a 4.50 document taken to XP and back: drawing objects, pictures, embedded objects,
// frame borders and the slide-show records, and the outside tools' view of what is written.
#include "flatobjects.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "flatupgrade.h"
#include "framework/gdi/dib.h"
#include "framework/records.h"
#include "framework/storage/compoundfile.h"
#include "mir_testdirs.h"
#include "ole1stream.h"
#include "outside/docstore/docstore.h"
#include "xpdocument.h"

using namespace dcmg;

namespace {

struct Converted {
    QTemporaryDir dir;
    TC45Document doc;
    TCXpDocument xp;
    Converted()
    {
        const QString path = dir.filePath(QStringLiteral("rich.mrt"));
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), path});
        EXPECT_TRUE(py.waitForFinished(60000));
        CZel95File file;
        EXPECT_TRUE(file.Open(path + QStringLiteral(".expected"), CZel95File::ModeRead));
        doc.SetFile(&file);
        EXPECT_EQ(doc.Load(), 1);
        doc.SetFile(nullptr);
        Build45ToXp(doc, xp);
    }
    const TC45Object& Original(size_t i) const { return *doc.m_pages[2]->chains[0].at(i); }
    const TCXpFrame& Frame(size_t i) const { return *xp.m_bodyPages.m_pages.at(0)->m_main.m_frames.at(i); }
    // The object made again from the frame, with the original's record.
    std::unique_ptr<TC45Object> Back(const TCXpFrame& f, const TC45Object& original) const
    {
        auto o = std::make_unique<TC45Object>();
        o->record = original.record;
        if (auto* picture = dynamic_cast<const TCXpImgObj*>(&f); picture && f.Type() == 5)
            XpPictureTo45(xp.m_images, *picture, *o);
        else if (f.m_oleItem)
            XpOleTo45(xp.m_images, f, *f.m_oleItem, *o);
        else
            DrawingTo45(f, *o);
        return o;
    }
};

void ExpectNear(const Bytes& a, const Bytes& b, size_t off, int tolerance, const char* what)
{
    EXPECT_LE(std::abs(BI32(a, off) - BI32(b, off)), tolerance) << what << " at " << off << ": " << BI32(a, off) << " vs " << BI32(b, off);
}

} // namespace

TEST(FlatObjects, DrawingObjectsComeBackFromXp)
{
    Converted c;
    // Main chain: 1 group (rectangle, ellipse), 2 line, 3 rectangle, 4 polygon, 5 arc, 6 pie.
    struct Row {
        const TC45Object* original;
        const TCXpFrame* frame;
        uint8_t type;
    };
    const TCXpFrame& group = c.Frame(1);
    ASSERT_EQ(group.m_group->m_frames.size(), 2u);
    const std::vector<Row> rows = {
        {c.Original(1).members[0].get(), group.m_group->m_frames[0].get(), 6}, // the rectangle comes back in the form written
        {c.Original(1).members[1].get(), group.m_group->m_frames[1].get(), 7},
        {&c.Original(2), &c.Frame(2), 4},
        {&c.Original(3), &c.Frame(3), 6},
        {&c.Original(5), &c.Frame(5), 9},
        {&c.Original(6), &c.Frame(6), 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(int(row.original->Type()));
        const auto back = c.Back(*row.frame, *row.original);
        EXPECT_EQ(back->Type(), row.type);
        const Bytes& a = back->payload;
        const Bytes& b = row.original->payload;
        ASSERT_EQ(a.size(), 32u);
        if (row.type != 10)
            for (size_t off = 0; off < 16; off += 4)
                ExpectNear(a, b, off, 1, "geometry");
        EXPECT_EQ(Bytes(a.begin() + 20, a.begin() + 24), Bytes(b.begin() + 20, b.begin() + 24)) << "kind, pattern, fill, arrows";
        EXPECT_EQ(Bytes(a.begin() + 26, a.end()), Bytes(b.begin() + 26, b.end())) << "colours";
        EXPECT_EQ(B16(a, 24), B16(b, 24)) << "corner radius";
    }
    // The pie keeps the angles of its two points about the centre of its box.
    const auto pie = c.Back(c.Frame(6), c.Original(6));
    const Bytes& p = pie->payload;
    const Bytes& o = c.Original(6).payload;
    const double cx = 150, cy = 100;
    for (size_t off : {size_t(0), size_t(8)})
        EXPECT_NEAR(LineAngle(cx, cy, BI32(p, off), BI32(p, off + 4)), LineAngle(cx * 1, cy, BI32(o, off) * 2.0 / 3 + 50, BI32(o, off + 4)), 90)
            << off;
    // The polygon: its points within rounding, its flags and colours.
    const auto polygon = c.Back(c.Frame(4), c.Original(4));
    ASSERT_EQ(polygon->Type(), 8);
    ASSERT_EQ(polygon->data.size(), c.Original(4).data.size());
    for (size_t off = 0; off < polygon->data.size(); off += 4)
        ExpectNear(polygon->data, c.Original(4).data, off, 1, "point");
    EXPECT_EQ(Bytes(polygon->payload.begin() + 10, polygon->payload.end()),
              Bytes(c.Original(4).payload.begin() + 10, c.Original(4).payload.end()));
}

TEST(FlatObjects, PicturesComeBackWithTheirCropAndEffects)
{
    Converted c;
    const auto wmf = c.Back(c.Frame(7), c.Original(7));
    ASSERT_EQ(wmf->Type(), 11);
    EXPECT_TRUE(wmf->metafile);
    EXPECT_EQ(wmf->data, c.Original(7).data);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(wmf->payload.data())), QByteArray("C:\\PIC\\LOGO.wmf"));
    EXPECT_EQ(BI32(wmf->payload, 260), 1);
    for (size_t off = 268; off < 284; off += 4)
        ExpectNear(wmf->payload, c.Original(7).payload, off, 1, "crop");
    EXPECT_EQ(B16(wmf->payload, 284), 96);
    EXPECT_EQ(B16(wmf->payload, 286), 48);
    // Mirror, brightness and contrast, the third value (300 held as 255), colour mode; the
    // rotation stays with the frame.
    std::vector<uint16_t> words;
    for (int i = 0; i < wmf->payload[304]; ++i)
        words.push_back(B16(wmf->payload, 305 + size_t(2 * i)));
    EXPECT_EQ(words, (std::vector<uint16_t>{11, 23, 0, 24, 255, 3}));
    const auto bmp = c.Back(c.Frame(8), c.Original(8));
    ASSERT_EQ(bmp->Type(), 11);
    EXPECT_FALSE(bmp->metafile);
    EXPECT_EQ(bmp->data, c.Original(8).data);
    EXPECT_EQ(bmp->payload[304], 1);
    EXPECT_EQ(B16(bmp->payload, 305), 12);
}

TEST(FlatObjects, AnEmbeddedObjectComesBackAsTheSameStreamAndAnOutsideReaderSeesItsStorage)
{
    Converted c;
    const TCXpFrame& frame = c.Frame(10);
    ASSERT_TRUE(frame.m_oleItem);
    const auto back = c.Back(frame, c.Original(10));
    ASSERT_EQ(back->Type(), 14);
    EXPECT_EQ(back->data, c.Original(10).data);
    EXPECT_EQ(B32(back->payload, 5), c.Original(10).data.size());
    // The XP document as saved: olefile reads the object's storage and its native data.
    const QString path = c.dir.filePath(QStringLiteral("xp.mxp"));
    {
        auto file = fw::CompoundFile::Create(path);
        auto root = file->Root();
        c.xp.SetRootStorage(root.get());
        c.xp.Save();
        c.xp.SetRootStorage(nullptr);
        file->Commit();
    }
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import olefile,sys,struct\n"
                                                   "o=olefile.OleFileIO(sys.argv[1])\n"
                                                   "n=o.openstream(['Embedding 1','\\x01Ole10Native']).read()\n"
                                                   "print(n[4:4+struct.unpack('<I',n[:4])[0]].decode())\n"
                                                   "p=o.openstream(['Embedding 1','\\x02OlePres000']).read()\n"
                                                   "print(struct.unpack('<II',p[28:36]), len(p) - 40)\n"),
              path});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList lines = QString::fromUtf8(py.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 2) << py.readAllStandardError().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("native-bytes-of-the-object"));
    Ole1Object object;
    ASSERT_TRUE(ReadOle1Stream(c.Original(10).data, object));
    EXPECT_EQ(lines[1], QStringLiteral("(2540, 1270) %1").arg(object.presData.size()));

    // Without its native data the object shows its presentation; without that, a grey box.
    TCXpOleItem item;
    item.m_storage = fw::CompoundFile::CreateInMemory();
    {
        auto root = item.m_storage->Root();
        Ole1ToStorage(object, *root);
        root->DestroyElement(QStringLiteral("\x01Ole10Native"));
    }
    TC45Object o;
    XpOleTo45(c.xp.m_images, frame, item, o);
    EXPECT_EQ(o.Type(), 11);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(o.payload.data())), QByteArray("OlePres.wmf"));
    EXPECT_EQ(o.data, object.presData);
    item.m_storage->Root()->DestroyElement(QStringLiteral("\x02OlePres000"));
    TC45Object grey;
    Set32(grey.record, 9, 300), Set32(grey.record, 13, 200);
    XpOleTo45(c.xp.m_images, frame, item, grey);
    EXPECT_EQ(grey.Type(), 5);
    EXPECT_EQ(Bytes(grey.payload.begin() + 26, grey.payload.end()), (Bytes{192, 192, 192, 255, 255, 255}));
    EXPECT_EQ(BI32(grey.payload, 8), 300);
}

TEST(FlatObjects, FrameBordersAndSlideShowRecordsComeBack)
{
    Converted c;
    // The text box (main chain 13), the embedded object (10) and the table (11): border colours,
    // pattern, line and shade colour; the text box also its shade offset.
    for (size_t index : {size_t(13), size_t(10), size_t(11)}) {
        SCOPED_TRACE(index);
        const TC45Object& box = c.Original(index);
        TC45Object back;
        back.record = box.record;
        std::fill(back.record.begin() + 47, back.record.begin() + 52, uint8_t(0));
        back.record[32] = back.record[33] = 0;
        FrameBorderTo45(c.Frame(index), back);
        EXPECT_NE(back.record[49], 0);
        for (size_t off : {size_t(32), size_t(33), size_t(47), size_t(50)})
            EXPECT_EQ(back.record[off], box.record[off]) << off;
        if (box.Type() == 3) {
            EXPECT_EQ(back.record[51], box.record[51]);
        }
    }
    // The presentation page of the body page: transition, picture number, gradient direction.
    TC45Page page;
    PresentPageTo45(page, *c.xp.m_bodyPages.m_pages[0]);
    const Bytes& original = c.doc.m_pages[2]->presentPage;
    ASSERT_EQ(page.presentPage.size(), 580u);
    for (size_t off : {size_t(0), size_t(12), size_t(24)})
        EXPECT_EQ(B32(page.presentPage, off), B32(original, off)) << off;
    // The document's settings: the switch at 0 comes back as a switch.
    const Bytes settings = PresentSettingsTo45(c.xp.m_attributes.m_present);
    EXPECT_EQ(B32(settings, 0), 1u);
    EXPECT_EQ(B32(settings, 16), 0xFFFFFFu);
}

TEST(FlatObjects, OutsideToolsReadThePicturesWritten)
{
    Converted c;
    QTemporaryDir& dir = c.dir;
    // The metafile as the saved 4.50 file holds it: placeable header and bits.
    const QString saved = dir.filePath(QStringLiteral("saved.mrt"));
    {
        CZel95File file;
        ASSERT_TRUE(file.Open(saved, CZel95File::ModeReadWrite | CZel95File::ModeCreate));
        c.doc.SetFile(&file);
        c.doc.Save();
        c.doc.SetFile(nullptr);
        file.Close();
    }
    TC45Document again;
    {
        CZel95File file;
        ASSERT_TRUE(file.Open(saved, CZel95File::ModeRead));
        again.SetFile(&file);
        ASSERT_EQ(again.Load(), 1);
    }
    const TC45Object& wmf = *again.m_pages[2]->chains[0][7];
    const Bytes& bmp = again.m_pages[2]->chains[0][8]->data;
    const auto write = [&dir](const QString& name, const std::vector<uint8_t>& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
        return dir.filePath(name);
    };
    std::vector<uint8_t> placeable(22, 0);
    fw::PutU32(placeable.data(), 0x9AC6CDD7u);
    fw::PutU16(placeable.data() + 10, 96), fw::PutU16(placeable.data() + 12, 48), fw::PutU16(placeable.data() + 14, 1000);
    uint16_t sum = 0;
    for (int i = 0; i < 10; ++i)
        sum ^= fw::GetU16(placeable.data() + 2 * i);
    fw::PutU16(placeable.data() + 20, sum);
    std::vector<uint8_t> file = placeable;
    file.insert(file.end(), wmf.data.begin(), wmf.data.end());
    const QString wmfPath = write(QStringLiteral("logo.wmf"), file);
    QProcess svg;
    svg.start(QStringLiteral("wmf2svg"), {QStringLiteral("-o"), dir.filePath(QStringLiteral("logo.svg")), wmfPath});
    ASSERT_TRUE(svg.waitForFinished(60000));
    EXPECT_EQ(svg.exitCode(), 0) << svg.readAllStandardError().toStdString();
    QFile out(dir.filePath(QStringLiteral("logo.svg")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.readAll().contains("<svg"));

    ConverterPicture picture;
    picture.kind = ConverterPicture::kWindowsMetafile;
    picture.bytes = wmf.data;
    const std::vector<uint8_t> rendered = RenderToBitmap(picture, QRect(0, 0, 1440, 720));
    const auto identify = [](const QString& path) {
        QProcess p;
        p.start(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %wx%h %z"), path});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(identify(write(QStringLiteral("photo.bmp"), fw::DibToBmpFile(bmp))), QStringLiteral("BMP3 4x3 8"));
    EXPECT_EQ(identify(write(QStringLiteral("render.bmp"), fw::DibToBmpFile(rendered))), QStringLiteral("BMP3 96x48 8"));
    EXPECT_EQ(B16(rendered, 14), 8); // 8 bits per pixel
    // Drawn onto white: the red rectangle's middle is red, a corner white.
    const QImage image = fw::DibToImage(rendered);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.pixelColor(0, 0), QColor(255, 255, 255));
    EXPECT_EQ(image.pixelColor(50, 25).red(), 255);
    EXPECT_LT(image.pixelColor(50, 25).green(), 64);
}

TEST(FlatObjects, ARoundedRectangleComesBackAsItsOutline)
{
    // A free-form rectangle of 2880 × 720 twips whose corner radius (720) is more than half its
    // height: the corners are arcs of half the height, as wide as the radius.
    TCXpFrame frame;
    frame.m_record.fixed.assign(124, 0);
    frame.m_record.fixed[12] = 5;
    frame.m_drawObj = std::make_unique<TCXpDrawObj>();
    TCXpDrawObj& g = *frame.m_drawObj;
    g.Reset();
    g.m_grapAtt.SetU32(0, 720);
    g.m_drawObj.fixed[72] = 1;
    g.m_drawObj.SetU32(68, 4);
    for (int32_t v : {0, 0, 2880, 0, 2880, 720, 0, 720}) {
        uint8_t b[4];
        fw::PutU32(b, uint32_t(v));
        g.m_drawObj.tail.insert(g.m_drawObj.tail.end(), b, b + 4);
    }
    TC45Object o;
    DrawingTo45(frame, o);
    ASSERT_EQ(o.Type(), 8);
    std::vector<QPoint> points;
    for (size_t i = 0; i + 8 <= o.data.size(); i += 8)
        points.emplace_back(BI32(o.data, i), BI32(o.data, i + 4));
    ASSERT_GT(points.size(), 8u);
    const QRect box = PointBounds(points);
    EXPECT_NEAR(box.left(), 0, 2);
    EXPECT_NEAR(box.right(), 600, 2);
    EXPECT_NEAR(box.top(), 0, 2);
    EXPECT_NEAR(box.bottom(), 150, 2);
    // No square corner: the top edge keeps well away from the left end, which touches the box
    // only around half the height.
    for (const QPoint& p : points) {
        if (p.y() <= 1) {
            EXPECT_GE(p.x(), 100) << p.x() << "," << p.y();
        }
        if (p.x() <= 1) {
            EXPECT_NEAR(p.y(), 75, 40) << p.x() << "," << p.y();
        }
    }
    EXPECT_EQ(o.payload[12], 1);
    EXPECT_EQ(o.payload[13], 0);
}

TEST(FlatObjects, APictureWithoutReadableDataLeavesNoFileBehind)
{
    // An embedded picture whose store item holds data of no known kind, named after a file
    // that does not exist: its data goes to a file of a private folder, named with the
    // picture's extension cut to letters and digits, and the folder is gone afterwards.
    TCXpImgStack images;
    XpElement item;
    item.tag = kTagImageItem;
    item.present = true;
    item.fixed.assign(56, 0);
    item.SetU32(0, 1);
    const QByteArray name = "C:\\gone\\photo.jp!eg12345678";
    item.SetU16(52, uint16_t(name.size()));
    item.tail.assign(name.begin(), name.end());
    for (char c : QByteArray("raw bytes"))
        item.tail.push_back(uint8_t(c));
    images.m_items.push_back(item);
    TCXpImgObj frame;
    frame.m_record.fixed.assign(124, 0);
    frame.m_picture.fixed.assign(308, 0);
    std::copy(name.begin(), name.end(), frame.m_picture.fixed.begin());
    frame.m_picture.SetU16(264, 0x10);
    frame.m_picture.SetU32(272, 1);
    const QStringList cwdBefore = QDir::current().entryList(QDir::Files);
    TC45Object o;
    XpPictureTo45(images, frame, o);
    ASSERT_EQ(o.Type(), 11);
    const QString stored = QString::fromLocal8Bit(reinterpret_cast<const char*>(o.payload.data()));
    EXPECT_TRUE(stored.startsWith(QDir::tempPath() + QStringLiteral("/zelmig-"))) << stored.toStdString();
    EXPECT_TRUE(stored.endsWith(QStringLiteral(".jpeg1234"))) << stored.toStdString();
    EXPECT_FALSE(QFileInfo::exists(stored));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(stored).absolutePath()));
    EXPECT_EQ(QDir::current().entryList(QDir::Files), cwdBefore);
    EXPECT_EQ(B32(o.payload, 256), 0u);
}
