// Loading and saving: pictures written by other programs decode to what Pillow reads, saved
// pictures read back in Pillow, plug-ins are chosen by extension or content, and a failed save
// says why.
#include <dlfcn.h>

#include <cerrno>
#include <cstring>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "dibref.h"
#include "enginetest.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "imgfx.h"
#include "vectorholder.h"

using namespace enginetest;

namespace {

class Engine : public CImgFX {
public:
    Engine() { InitImageLibrary(); }
    using CImgFX::MakeSaveableImage;
};

// Pillow's fixtures, made once for the suite.
class ImageFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        if (HavePillow())
            s_made = !Pil({QStringLiteral("make"), s_dir->path()}).isNull();
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    void SetUp() override { ENGINETEST_REQUIRE(s_made, "Pillow (python3-pil)"); }
    static QString Path(const char* name) { return s_dir->filePath(QLatin1String(name)); }
    static QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static HGLOBALMEM Block(const QByteArray& bytes)
    {
        HGLOBALMEM h = GlobalMemAlloc(0, size_t(bytes.size()));
        std::memcpy(h->data, bytes.constData(), size_t(bytes.size()));
        return h;
    }

    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_made = false;
};

} // namespace

TEST_F(ImageFiles, OtherProgramsPicturesDecodeAsPillowReadsThem)
{
    Engine fx;
    struct Case {
        const char* file;
        int tolerance;
        bool memory; // the decoder reads encoded bytes from memory too
    };
    const Case cases[] = {
        {"rgb16.png", 1, true}, {"pal.png", 0, true},   {"bgra32.bmp", 0, true}, {"anim.gif", 0, true},
        {"lzw.tif", 0, true},   {"pic.pcx", 0, false},  {"photo.jpg", 12, true}, {"bmp-named.dat", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = Path(c.file);
        const QImage want = PilPicture(path, s_dir->path());
        ASSERT_FALSE(want.isNull());
        Owned fromFile(fx.GetImage(path));
        ASSERT_TRUE(fromFile);
        const int bits = Field16(fromFile.get(), 14);
        EXPECT_TRUE(bits == 1 || bits == 4 || bits == 8 || bits == 24) << bits; // never 16 or 32
        EXPECT_LE(MaxDifference(Picture(fromFile.get()), want), c.tolerance);
        HGLOBALMEM bytes = Block(Read(path));
        Owned fromMemory(fx.GetImage(bytes, QString::fromLatin1(c.file)));
        GlobalMemFree(bytes);
        if (c.memory) {
            EXPECT_EQ(MaxDifference(Picture(fromMemory.get()), Picture(fromFile.get())), 0);
        } else if (QString::fromLatin1(c.file).endsWith(".pcx")) {
            EXPECT_FALSE(fromMemory); // the PCX plug-in reads files only
        }
    }
}

TEST_F(ImageFiles, AlphaGoesOverWhite)
{
    ENGINETEST_REQUIRE(HaveProgram("convert"), "ImageMagick");
    Engine fx;
    const QString flat = s_dir->filePath("flat.ppm");
    ASSERT_FALSE(enginetest::Run("convert", {Path("rgba.png"), "-background", "white", "-flatten", flat}).isNull());
    Owned img(fx.GetImage(Path("rgba.png")));
    ASSERT_TRUE(img);
    EXPECT_EQ(Field16(img.get(), 14), 24);
    EXPECT_LE(MaxDifference(Picture(img.get()), QImage(flat).convertToFormat(QImage::Format_RGB32)), 1);
}

TEST_F(ImageFiles, AnimatedGifHandsOverItsFrames)
{
    Engine fx;
    tagIMAGECALLBACK cb;
    cb.requestFrames = 1;
    Owned first(fx.GetImage(Path("anim.gif"), QString(), &cb));
    ASSERT_TRUE(first);
    ASSERT_NE(cb.frames, nullptr);
    EXPECT_EQ(cb.pause, 7); // the first image's 70 ms
    EXPECT_EQ(cb.transparentColor, -1);
    fw::RecordView list(cb.frames->data, cb.frames->size);
    EXPECT_EQ(list.U32(0), kFrameListMagic);
    ASSERT_EQ(list.U32(4), 2u);
    ASSERT_EQ(cb.frames->size, kFrameListHeadSize + 2 * kFrameRecordSize);
    const int delays[2] = {12, 4};
    for (int i = 0; i < 2; ++i) {
        const size_t r = kFrameListHeadSize + kFrameRecordSize * size_t(i);
        EXPECT_EQ(list.I32(r), 0);
        EXPECT_EQ(list.I32(r + 8), 23);
        EXPECT_EQ(list.I32(r + 12), 17);
        EXPECT_EQ(list.I32(r + 16), delays[i]);
        const uint64_t handle = list.U64(r + kFrameHandleOffset);
        Owned frame(reinterpret_cast<HGLOBALMEM>(uintptr_t(handle)));
        EXPECT_EQ(MaxDifference(Picture(frame.get()), PilPicture(Path("anim.gif"), s_dir->path(), i + 1)), 0);
    }
    GlobalMemFree(cb.frames);
    // Without the request, no list.
    tagIMAGECALLBACK plain;
    Owned again(fx.GetImage(Path("anim.gif"), QString(), &plain));
    EXPECT_EQ(plain.frames, nullptr);
}

TEST_F(ImageFiles, PluginsByExtensionOrContent)
{
    Engine fx;
    // A 32-bit BMP whose name the codecs do not take goes to the BMP plug-in by content and
    // arrives in 24 bits.
    const QString hidden = s_dir->filePath("bgra32.dat");
    QFile::copy(Path("bgra32.bmp"), hidden);
    Owned wide(fx.GetImage(hidden));
    ASSERT_TRUE(wide);
    EXPECT_EQ(Field16(wide.get(), 14), 24);
    EXPECT_EQ(MaxDifference(Picture(wide.get()), PilPicture(hidden, s_dir->path())), 0);
    // A given extension chooses the plug-in without looking at the content.
    EXPECT_EQ(fx.GetImage(hidden, QStringLiteral(".png")), nullptr);
    // No plug-in and no dot: nothing.
    const QString bare = s_dir->filePath("nodot");
    QFile f(bare);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(80, 'z'));
    f.close();
    EXPECT_EQ(fx.GetImage(bare), nullptr);
    // A BMP whose rows are cut short is refused before its claimed size is allocated.
    const QString cut = s_dir->filePath("cut.bmp");
    QFile::copy(Path("bgra32.bmp"), cut);
    QFile::resize(cut, 200);
    EXPECT_EQ(fx.GetImage(cut), nullptr);
    // 71 bytes are never recognised by content.
    const QString shortFile = s_dir->filePath("short.dat");
    QFile::copy(Path("bmp-named.dat"), shortFile);
    QFile::resize(shortFile, 71);
    EXPECT_EQ(fx.GetImage(shortFile), nullptr);
    // Plug-ins load from the program's folder only, by a plain file name.
    EXPECT_EQ(LoadImageFilterLibrary("../bin/libbmpfilter.so"), nullptr);
    EXPECT_EQ(LoadImageFilterLibrary("libc.so.6"), nullptr);
    void* ok = LoadImageFilterLibrary("libbmpfilter.so");
    EXPECT_NE(ok, nullptr);
    if (ok)
        dlclose(ok);
}

TEST_F(ImageFiles, SavedPicturesReadBackInPillow)
{
    ENGINETEST_REQUIRE(HaveProgram("identify"), "ImageMagick");
    Engine fx;
    Owned source(fx.GetImage(Path("lzw.tif")));
    ASSERT_TRUE(source);
    const QImage want = Picture(source.get());
    for (const char* name : {"out.bmp", "out.pcx", "out.tif"}) {
        SCOPED_TRACE(name);
        const QString path = s_dir->filePath(name);
        ASSERT_NE(fx.SaveImage(path, source.get()), 0);
        EXPECT_EQ(MaxDifference(PilPicture(path, s_dir->path()), want), 0);
    }
    // JPEG is lossy: a smooth picture comes back alike within a few steps.
    QImage smooth(64, 48, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            smooth.setPixel(x, y, qRgb(x * 4, y * 5, 128 + x - y));
    Owned gradient(Handle24(smooth));
    const QString jpg = s_dir->filePath("out.jpg");
    ASSERT_NE(fx.SaveImage(jpg, gradient.get()), 0);
    EXPECT_LE(MeanDifference(PilPicture(jpg, s_dir->path()), smooth), 2.0);
    EXPECT_LE(MaxDifference(PilPicture(jpg, s_dir->path()), smooth), 12);
    EXPECT_EQ(enginetest::Run("identify", {"-format", "%Q", s_dir->filePath("out.jpg")}).trimmed(), "90");
}

TEST_F(ImageFiles, FailedSavesSayWhyAndLeaveNoFile)
{
    Engine fx;
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    ScopedEnginePrompt route;
    Owned source(Handle24(QImage(Path("photo.jpg"))));
    EXPECT_EQ(fx.SaveImage(s_dir->filePath("out.abc"), source.get()), 0);
    EXPECT_EQ(fx.SaveImage(s_dir->filePath("nodot"), source.get()), 0);
    EXPECT_TRUE(responder.Shown().empty());
    EXPECT_FALSE(QFile::exists(s_dir->filePath("out.abc")));

    const QString missing = s_dir->filePath("no/such/folder/out.bmp");
    EXPECT_EQ(fx.SaveImage(missing, source.get()), 0);
    EXPECT_EQ(fx.GetLastPluginError(), ENOENT);
    ASSERT_EQ(responder.Shown().size(), 1u);
    EXPECT_EQ(responder.Shown()[0].text, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_EQ(responder.Shown()[0].type & fw::MB_ICONMASK, fw::MB_ICONERROR);
    EXPECT_FALSE(QFile::exists(missing));
    // GIF has no writer: a quiet failure.
    EXPECT_EQ(fx.SaveImage(s_dir->filePath("out.gif"), source.get()), 0);
    EXPECT_EQ(responder.Shown().size(), 1u);
}

TEST_F(ImageFiles, SavingConvertsWhatThePluginAsksFor)
{
    Engine fx;
    // An icon: the BMP plug-in asks for 8 bits at 64 × 64.
    Owned big(Handle24(QImage(Path("photo.jpg")).scaled(100, 100)));
    const QString icon = s_dir->filePath("out.ico");
    ASSERT_NE(fx.SaveImage(icon, big.get()), 0);
    EXPECT_EQ(Pil({"info", icon, "0"}).split(' ').value(1), "64");
    Owned back(fx.GetImage(icon));
    ASSERT_TRUE(back);
    EXPECT_EQ(Field32(back.get(), 4), 64u);

    DibInfoHeader req;
    std::memset(static_cast<void*>(&req), 0, sizeof req);
    req.biBitCount = 8;
    Owned eight(Handle(Dib(4, 4, 8, std::vector<uint32_t>(256, 0))));
    EXPECT_EQ(fx.MakeSaveableImage(eight.get(), &req), nullptr); // written as it is
    req.biBitCount = 4;
    Owned four(fx.MakeSaveableImage(big.get(), &req));
    ASSERT_TRUE(four);
    EXPECT_EQ(Field16(four.get(), 14), 4);
    req.biBitCount = 0;
    req.biWidth = 10;
    req.biHeight = 5;
    Owned resized(fx.MakeSaveableImage(big.get(), &req));
    ASSERT_TRUE(resized);
    EXPECT_EQ(Field32(resized.get(), 4), 10u);
    EXPECT_EQ(Field32(resized.get(), 8), 5u);
    EXPECT_EQ(Field16(resized.get(), 14), 24);
}

TEST_F(ImageFiles, MetafilesAndDrawingsThroughTheOutsidePlugins)
{
    Engine fx;
    // A classic metafile saved and read back with its box.
    const std::vector<uint8_t> wmf = ClassicMetafile();
    Owned holder(pic::MakeHolder(wmf, QRect(0, 0, 2880, 1440), 1440));
    const QString path = s_dir->filePath("pic.wmf");
    ASSERT_NE(fx.SaveImage(path, holder.get()), 0);
    Owned back(fx.GetImage(path));
    ASSERT_TRUE(back);
    tagZELIMGINFO info;
    ASSERT_EQ(CImgFX::GetImageInfo(&info, back.get()), 1);
    EXPECT_EQ(info.width, 144);
    EXPECT_EQ(info.height, 72);
    const auto h = pic::HolderOf(back.get());
    ASSERT_TRUE(h);
    EXPECT_TRUE(std::equal(h->bytes.begin(), h->bytes.end(), wmf.begin(), wmf.end()));
    // A classic metafile is not written as an enhanced one.
    EXPECT_EQ(fx.SaveImage(s_dir->filePath("pic.emf"), holder.get()), 0);
    // An enhanced one is written as a classic one too: a placeable file whose box is its frame in
    // twips (2540 × 1270 hundredths of a millimetre: 1440 × 720), holding the drawing.
    fw::EmfRecorder rec(QRect(0, 0, 2540, 1270));
    rec.FillRect(QRect(0, 0, 48, 24), fw::LogBrush::Solid(0x0000FF));
    Owned enhanced(pic::MakeHolder(rec.Finish()));
    const QString converted = s_dir->filePath("enhanced.wmf");
    ASSERT_NE(fx.SaveImage(converted, enhanced.get()), 0);
    QFile file(converted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    ASSERT_GE(saved.size(), 40);
    const auto* sb = reinterpret_cast<const uint8_t*>(saved.constData());
    EXPECT_EQ(fw::GetU32(sb), 0x9AC6CDD7u);
    EXPECT_EQ(fw::GetU16(sb + 10) - fw::GetU16(sb + 6), 1440);
    EXPECT_EQ(fw::GetU16(sb + 12) - fw::GetU16(sb + 8), 720);
    EXPECT_EQ(fw::GetU16(sb + 14), 1440);
    EXPECT_EQ(fw::GetU16(sb + 22), 1) << "a classic metafile header follows";
    Owned reread(fx.GetImage(converted));
    ASSERT_TRUE(reread);
    const QImage shown = fw::gditest::Render(48, 24, [&](fw::DC& dc) {
        const tagRECT32 dest{0, 0, 48, 24};
        fx.DrawImage(&dc, reread.get(), &dest, nullptr, nullptr);
    });
    // The fill covers the frame's upper-left quarter (48 × 24 pixels at 96 dpi of 1 × ½ inch).
    EXPECT_EQ(fw::gditest::PixelAt(shown, 10, 5), fw::COLORREF(0x0000FF));
    EXPECT_EQ(fw::gditest::PixelAt(shown, 36, 18), fw::COLORREF(0xFFFFFF));

    // DXF goes to the program's DXF plug-in; formats without a reader fail.
    const QString dxf = s_dir->filePath("line.dxf");
    QFile f(dxf);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n0.0\r\n 20\r\n0.0\r\n 11\r\n100.0\r\n 21\r\n"
            "50.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n");
    f.close();
    Owned drawing(fx.GetImage(dxf));
    ASSERT_TRUE(drawing);
    EXPECT_FALSE(pic::IsDibBlock(drawing.get()));
    const QString cgm = s_dir->filePath("pic.cgm");
    QFile::copy(dxf, cgm);
    EXPECT_EQ(fx.GetImage(cgm), nullptr);
}

TEST_F(ImageFiles, HeapCopiesAreDibsOnly)
{
    Engine fx;
    HGLOBALMEM bmp = Block(Read(Path("bgra32.bmp")));
    const PackedDib dib = fx.GetImagePtr(bmp, "picture.bmp");
    GlobalMemFree(bmp);
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib.Header()->biBitCount, 24);
    EXPECT_EQ(MaxDifference(Picture(dib.Bytes()), PilPicture(Path("bgra32.bmp"), s_dir->path())), 0);
    // A vector holder's copy would point at a metafile freed with the handle: none is made.
    const std::vector<uint8_t> wmf = ClassicMetafile();
    HGLOBALMEM bytes = Block(QByteArray(reinterpret_cast<const char*>(wmf.data()), qsizetype(wmf.size())));
    EXPECT_FALSE(fx.GetImagePtr(bytes, "picture.wmf"));
    Owned holder(fx.GetImage(bytes, "picture.wmf"));
    EXPECT_TRUE(holder); // the metafile itself reads
    GlobalMemFree(bytes);
}
