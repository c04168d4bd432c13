// A document with pictures that other programs made (ImageMagick writes them when the test runs)
// inserted, changed, saved, reopened and drawn: a second save is byte-identical, a cropped and
// resampled JPEG is stored cut and scaled (identify reads it) while a shared one stays whole, the
// animated GIF steps through its frames, and the drawn pixels match what convert makes of the
// sources.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "caret/caret.h"
#include "editing/zelop.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "imgfx.h"
#include "model/framelist.h"
#include "pictures/animate.h"
#include "pictures/imageusers.h"
#include "pictures/pageimages.h"
#include "pictures/pageimages_testdoc.h"
#include "pictures/pictureinsert.h"

namespace {

bool RunTool(const QString& program, const QStringList& args, QString* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    return true;
}

QByteArray FileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The picture of a source file among the document's pictures.
TCImgObj* PictureOf(CZelDoc& doc, const QString& fileName)
{
    TCImgObj* found = nullptr;
    ForEachPicture(doc, [&](TCImgObj& p) {
        if (!found && p.m_path.endsWith(fileName))
            found = &p;
    });
    return found;
}

class PictureDocument : public ::testing::Test, public pagetest::PageDoc {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
            GTEST_SKIP() << "ImageMagick is not installed";
        ASSERT_TRUE(m_dir.isValid());
        Make(1, false);
    }
    QString Path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Writes a source picture with convert.
    void Convert(const QStringList& args, const char* name)
    {
        ASSERT_TRUE(RunTool(QStringLiteral("convert"), args + QStringList{Path(name)})) << name;
    }

    QTemporaryDir m_dir;
};

TEST_F(PictureDocument, PicturesOfOtherProgramsSurviveSaveAndReopenAndDrawAsTheirSources)
{
    Convert({"-size", "400x300", "gradient:red-blue"}, "photo.jpg");
    Convert({"-size", "400x300", "gradient:green-yellow"}, "shared.jpg");
    Convert({"-size", "40x30", "xc:rgba(255,0,0,0.5)", "-define", "png:color-type=6"}, "alpha.png");
    Convert({"-delay", "20", "-size", "20x20", "xc:red", "xc:lime", "xc:blue"}, "anim.gif");
    Convert({"-size", "40x30", "xc:gray60", "-type", "palette", "-colors", "16"}, "grey.bmp");
    Convert({"-size", "40x30", "xc:lime", "-depth", "8", "-compress", "lzw"}, "lzw.tif");
    Convert({"-size", "40x30", "xc:yellow"}, "yellow.pcx");
    for (const char* name : {"photo.jpg", "anim.gif", "alpha.png", "grey.bmp", "lzw.tif", "yellow.pcx"}) {
        ASSERT_TRUE(QFile::exists(Path(name))) << name;
    }
    {
        fw::EmfRecorder emf(QRect(0, 0, 2540, 2540));
        emf.SelectBrush(fw::LogBrush::Solid(0x00FFFF));
        emf.Rectangle(0, 0, 96, 96);
        const std::vector<uint8_t> bytes = emf.Finish();
        QFile f(Path("square.emf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    }

    {
        // A classic metafile with its placeable header: a magenta square, 1440 units per inch.
        fw::WmfRecorder wmf;
        wmf.SelectBrush(fw::LogBrush::Solid(0xFF00FF));
        wmf.SelectPen(fw::LogPen::Null());
        wmf.Rectangle(0, 0, 1441, 1441);
        const std::vector<uint8_t> bits = wmf.Finish();
        std::vector<uint8_t> file(22, 0);
        fw::PutU32(file.data(), 0x9AC6CDD7u);
        fw::PutU16(file.data() + 10, 1440);
        fw::PutU16(file.data() + 12, 1440);
        fw::PutU16(file.data() + 14, 1440);
        uint16_t sum = 0;
        for (int i = 0; i < 10; ++i)
            sum ^= fw::GetU16(file.data() + 2 * i);
        fw::PutU16(file.data() + 20, sum);
        file.insert(file.end(), bits.begin(), bits.end());
        QFile f(Path("square.wmf"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    }

    TCZelOp& op = *Doc().GetZelOp();
    op.GetCaret()->ClearMode();
    const QStringList files{Path("photo.jpg"), Path("shared.jpg"), Path("shared.jpg"), Path("alpha.png"),
                            Path("anim.gif"),  Path("grey.bmp"),   Path("lzw.tif"),    Path("yellow.pcx"),
                            Path("square.emf"), Path("square.wmf")};
    ASSERT_EQ(op.InsertPictures(files, 10, 10, nullptr), int(files.size()));

    // The photograph is shown one inch wide and asks to be cut to its top-left quarter and stored
    // at 96 dots per inch; the shared picture asks the same but has two users.
    TCImgObj* photo = PictureOf(Doc(), "photo.jpg");
    ASSERT_NE(photo, nullptr);
    photo->SetFrameRect({1440, 1440, 2880, 2520}, true);
    photo->m_crop = {0, 0, 50000, 50000};
    photo->m_cropOnSave = 1;
    photo->m_saveResampleMode = 96;
    TCImgObj* shared = PictureOf(Doc(), "shared.jpg");
    ASSERT_NE(shared, nullptr);
    shared->m_crop = {0, 0, 50000, 50000};
    shared->m_cropOnSave = 1;
    shared->m_saveResampleMode = 96;
    PictureOf(Doc(), "grey.bmp")->FlipHorizontal();
    PictureOf(Doc(), "lzw.tif")->Rotate(30, nullptr);
    PictureOf(Doc(), "alpha.png")->m_colorMode = 0;
    ASSERT_TRUE(PictureOf(Doc(), "anim.gif")->IsAnimated());
    // The metafile square is put where no other picture covers its middle.
    PictureOf(Doc(), "square.wmf")->SetFrameRect({1000, 12000, 2440, 13440}, true);
    // The grey picture's colour is transparent: what lies below shows through.
    TCImgObj* grey = PictureOf(Doc(), "grey.bmp");
    ASSERT_EQ(grey->PickTransparentColor({(grey->m_rect.left + grey->m_rect.right) / 2, (grey->m_rect.top + grey->m_rect.bottom) / 2}), 1);
    // A linked picture: only its path is stored, and it is read again when drawn.
    auto* linked = new TCImgObj;
    linked->m_path = Path("linked.pcx");
    linked->m_imgFlags = 0;
    linked->m_id = Doc().NewFrameId();
    linked->SetImageStack(Doc().GetImgStack());
    linked->SetFrameRect({8000, 1000, 9440, 2440}, true);
    m_d->Page(1)->GetBodyFrames().AddFrame(linked, TCFrame::kNoZOrder);
    linked->SetPage(m_d->Page(1), 0);
    Convert({"-size", "40x40", "xc:cyan"}, "linked.pcx");

    const QString first = Path("first.mrt"), second = Path("second.mrt"), third = Path("third.mrt");
    ASSERT_TRUE(Doc().SaveToCompoundFile(first));
    // For looking at the document in the program: MIR_KEEP_PICTURE_DOC names a folder that gets
    // the document and its linked picture.
    if (const QString keep = qEnvironmentVariable("MIR_KEEP_PICTURE_DOC"); !keep.isEmpty()) {
        QDir().mkpath(keep);
        for (const QString& name : {QStringLiteral("first.mrt"), QStringLiteral("linked.pcx")}) {
            QFile::remove(QDir(keep).filePath(name));
            QFile::copy(m_dir.filePath(name), QDir(keep).filePath(name));
        }
    }
    CZelDoc reopened;
    ASSERT_TRUE(reopened.LoadFromCompoundFile(first));
    ASSERT_TRUE(reopened.SaveToCompoundFile(second));
    CZelDoc again;
    ASSERT_TRUE(again.LoadFromCompoundFile(second));
    ASSERT_TRUE(again.SaveToCompoundFile(third));
    EXPECT_EQ(FileBytes(third), FileBytes(second));

    // The stored photograph is its top-left quarter at the size it is shown (96 × 72); the shared
    // one is whole.
    const auto storedSize = [&](const char* name) {
        const TCImgObj* p = PictureOf(again, name);
        const TCImgItem* item = p ? again.GetImgStack()->FindItem(p->m_imageKey) : nullptr;
        if (!item || item->m_fileBytes.empty())
            return QString();
        const QString out = Path("stored.jpg");
        QFile f(out);
        f.open(QIODevice::WriteOnly);
        f.write(reinterpret_cast<const char*>(item->m_fileBytes.data()), qsizetype(item->m_fileBytes.size()));
        f.close();
        QString size;
        RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%wx%h"), out}, &size);
        return size;
    };
    EXPECT_EQ(storedSize("photo.jpg"), QStringLiteral("96x72"));
    EXPECT_EQ(storedSize("shared.jpg"), QStringLiteral("400x300"));
    EXPECT_EQ(PictureOf(again, "photo.jpg")->m_crop, TRect{});
    EXPECT_EQ(PictureOf(again, "shared.jpg")->m_crop, (TRect{0, 0, 50000, 50000}));

    // The GIF steps through its frames on the timer's ticks: each frame lasts 20/100 s.
    TCImgObj* gif = PictureOf(again, "anim.gif");
    ASSERT_NE(gif, nullptr);
    ASSERT_TRUE(gif->IsAnimated());
    ASSERT_EQ(gif->GetAnimation()->GetFrameCount(), 2);
    std::vector<int32_t> keys;
    for (int tick = 0; tick < 8; ++tick) {
        if (gif->StepAnimation())
            gif->NextAnimationFrame();
        keys.push_back(gif->CurrentImageKey());
    }
    const int32_t own = gif->m_imageKey, f1 = gif->GetAnimation()->GetFrame(0)->m_key,
                  f2 = gif->GetAnimation()->GetFrame(1)->m_key;
    EXPECT_EQ(keys, (std::vector<int32_t>{own, f1, f1, f2, f2, own, own, f1}));

    // Drawn at 150 dots per inch, each picture's middle is its source's colour as convert
    // flattens it over white.
    HGLOBALMEM page = MakePageImage(again, 1, QStringLiteral("page.bmp"), 5, 150);
    ASSERT_NE(page, nullptr);
    const QImage image = ProgramImgFX().GetGoodBitmap(page);
    FreeImageHandle(page);
    const auto middle = [&](const char* name) {
        const TCImgObj* p = PictureOf(again, name);
        const QPoint c((p->m_rect.left + p->m_rect.right) / 2 * 150 / 1440, (p->m_rect.top + p->m_rect.bottom) / 2 * 150 / 1440);
        return fw::gditest::PixelAt(image, c.x(), c.y());
    };
    const auto sourceColour = [&](const char* name, const char* flatten) {
        QString out;
        RunTool(QStringLiteral("convert"), {Path(name) + QStringLiteral("[0]"), QStringLiteral("-background"),
                                        QStringLiteral("white"), QStringLiteral("-flatten"), QStringLiteral("-gravity"),
                                        QStringLiteral("center"), QStringLiteral("-crop"), QStringLiteral("1x1+0+0"),
                                        QStringLiteral("-depth"), QStringLiteral("8"), QString::fromUtf8(flatten)},
            &out);
        // "txt:" output: "0,0: (r,g,b) ..."
        const QStringList parts = out.section(u'(', 1, 1).section(u')', 0, 0).split(u',');
        return parts.size() >= 3 ? qRgb(parts[0].toInt(), parts[1].toInt(), parts[2].toInt()) : QRgb(0);
    };
    for (const char* name : {"alpha.png", "lzw.tif", "yellow.pcx", "linked.pcx"}) {
        SCOPED_TRACE(name);
        const QRgb expected = sourceColour(name, "txt:-");
        const uint32_t got = middle(name); // 0x00BBGGRR
        EXPECT_NEAR(int(got & 0xFF), qRed(expected), 8);
        EXPECT_NEAR(int((got >> 8) & 0xFF), qGreen(expected), 8);
        EXPECT_NEAR(int((got >> 16) & 0xFF), qBlue(expected), 8);
    }
    EXPECT_EQ(middle("square.emf"), 0x00FFFFu);
    EXPECT_EQ(middle("square.wmf"), 0xFF00FFu);
    const uint32_t below = middle("grey.bmp");
    EXPECT_FALSE(std::abs(int(below & 0xFF) - 153) < 20 && std::abs(int((below >> 8) & 0xFF) - 153) < 20 &&
                 std::abs(int((below >> 16) & 0xFF) - 153) < 20)
        << std::hex << below;
    // The linked picture's file is not in the document.
    EXPECT_EQ(again.GetImgStack()->FindItem(PictureOf(again, "linked.pcx")->m_imageKey)->m_embeddedRefs, 0);
}

} // namespace
