/*
 * Exercises picture objects together with the image store that holds their images: stored records,
 * reference counts, effect settings, drawing, cropping, export, linked files, transfer blocks and
 * animation. A test usually builds a tiny DIB in memory, gives it to a store with AddImageData and
 * hands the returned key to a picture; the outcome is then read from the store's counts or from
 * pixels of an off-screen device context. Record tests write through Store into bytes and take
 * those apart again through Load. The fixture's own store serves tests that need no document,
 * while drawing through Draw, saving and linked files go through a MemDoc and its store.
 */
#include "pictures/imgobj.h"

#include <gtest/gtest.h>

#include <cstring>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/services.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/metafile.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "imgdraw.h"
#include "imgfx.h"
#include "model/pagearray.h"
#include "include/imagefilter.h"
#include "layout/glyphrun.h"
#include "model/elementio.h"
#include "model/modeltest_p.h"
#include "pictures/animate.h"
#include "pictures/imageusers.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"

using namespace modeltest;
using fw::gditest::PixelAt;

namespace {

// A 24-bit DIB of w × 1 pixels; pixel i has the colour colours[i] (0x00BBGGRR).
HGLOBALMEM RowDib(const std::vector<uint32_t>& colours)
{
    const int w = int(colours.size());
    // DIB rows are padded to a multiple of four bytes: one pixel takes 3 bytes and gets a stride
    // of 4, two take 6 and get 8, three take 9 and get 12.
    const int stride = (w * 3 + 3) & ~3;
    // Zeroed memory matters here: the header fields not written below, compression among them, and
    // the padding at the end of the row must read as zero.
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, size_t(40 + stride));
    fw::PutU32(h->data, 40);
    fw::PutU32(h->data + 4, uint32_t(w));
    fw::PutU32(h->data + 8, 1);
    fw::PutU16(h->data + 12, 1);
    fw::PutU16(h->data + 14, 24);
    for (int i = 0; i < w; ++i) {
        // A DIB stores blue, green, red, and the colour value has blue in its high byte. So
        // 0x0000FF becomes the bytes 00 00 FF, a red pixel, and 0xFF0000 becomes FF 00 00, a blue
        // one.
        h->data[40 + 3 * i] = uint8_t(colours[size_t(i)] >> 16);
        h->data[41 + 3 * i] = uint8_t(colours[size_t(i)] >> 8);
        h->data[42 + 3 * i] = uint8_t(colours[size_t(i)]);
    }
    return h;
}

using pagetest::SolidDib;

// The mark lands in the red channel of the first pixel, so different marks give images whose bytes
// differ, which the tests that count store items build on.
HGLOBALMEM SmallDib(uint8_t mark) { return RowDib({uint32_t(mark), 0x000000}); }

// A 4-bit DIB whose colour table entry i is table[i].
HGLOBALMEM PaletteDib(const std::vector<uint32_t>& table)
{
    // The header is followed by four bytes for each table entry and one row. A single 4-bit pixel
    // needs half a byte, padded to four; being zero, it points at entry 0.
    HGLOBALMEM h = GlobalMemAlloc(kGmemZeroInit, 40 + 4 * table.size() + 4);
    fw::PutU32(h->data, 40);
    fw::PutU32(h->data + 4, 1);
    fw::PutU32(h->data + 8, 1);
    fw::PutU16(h->data + 12, 1);
    fw::PutU16(h->data + 14, 4);
    // The number of table entries has to be stated, because zero in this field would mean the full
    // 16 entries of a 4-bit DIB, more than the block holds.
    fw::PutU32(h->data + 32, uint32_t(table.size()));
    for (size_t i = 0; i < table.size(); ++i)
        fw::PutU32(h->data + 40 + 4 * i, table[i]);
    return h;
}

// Each test gets a new fixture object, so counts from GetSize start at an empty store and no image
// is carried over from one test to the next.
class PictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
    }
    // As a member it outlives the pictures declared inside a test body, whose destructors still
    // give their references back to it.
    TCImgStack store;
};

// ---- element 0x11030000 --------------------------------------------------------------------

TEST_F(PictureTest, ElementIsWrittenFieldByFieldAndReadBack)
{
    struct Case {
        int pathLength;
        int storedLength;
    };
    // The lengths sit on both sides of the limit of 259 units: 12 and 259 are stored whole, 260
    // loses its last unit and 400 loses 141.
    for (const Case c : {Case{12, 12}, Case{259, 259}, Case{260, 259}, Case{400, 259}}) {
        SCOPED_TRACE(c.pathLength);
        QString path;
        for (int i = 0; i < c.pathLength; ++i)
            path += QChar(u'a' + i % 26);
        TCImgObj p;
        p.m_id = 7;
        p.m_rect = {100, 200, 1540, 1640};
        p.m_path = path;
        // The digits differ from byte to byte, here and in the effect level and the key, so a
        // wrong byte order or two exchanged fields would show up in the comparison.
        p.m_storedValue = 0x01020304;
        p.m_imgFlags = TCImgObj::kFlipV | TCImgObj::kInvert | TCImgObj::kEmbedded | TCImgObj::kFilter;
        p.m_effectLevel = 0x0506;
        p.m_transparent = 0x00A0B0C0;
        p.m_imageKey = 0x0708090A;
        p.m_tone[0] = -11;
        p.m_tone[1] = 22;
        p.m_tone[2] = -127;
        p.m_colorMode = 6;
        p.m_crop = {1000, 2000, 90000, 80000};

        // The element as its table gives it, field by field.
        std::vector<uint8_t> expected(568, 0);
        // Each unit takes two bytes, so even the longest stored path ends at byte 518. Bytes 518
        // and 519 stay zero and end the string before the next field at 520.
        for (int i = 0; i < c.storedLength; ++i)
            fw::PutU16(expected.data() + 2 * i, path[i].unicode());
        fw::PutU32(expected.data() + 520, 0x01020304);
        // Flip vertical 0x0002, invert 0x0008 and filter 0x0100 make 0x010A; with the embedded bit
        // 0x0010 the stored word is 0x011A.
        fw::PutU16(expected.data() + 524, 0x010A | 0x0010);
        fw::PutU16(expected.data() + 526, 0x0506);
        fw::PutU32(expected.data() + 528, 0x00A0B0C0);
        fw::PutU32(expected.data() + 532, 0x0708090A);
        // Negative tones are stored as 16-bit two's complement: -11 becomes 0xFFF5 and -127
        // becomes 0xFF81.
        fw::PutU16(expected.data() + 536, uint16_t(-11));
        fw::PutU16(expected.data() + 538, 22);
        fw::PutU16(expected.data() + 540, uint16_t(-127));
        fw::PutU16(expected.data() + 542, 6);
        // The crop goes in as left, top, right, bottom and ends at byte 560. The last eight bytes
        // of the element are expected to stay zero.
        fw::PutU32(expected.data() + 544, 1000);
        fw::PutU32(expected.data() + 548, 2000);
        fw::PutU32(expected.data() + 552, 90000);
        fw::PutU32(expected.data() + 556, 80000);

        const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { p.StoreRecord(ar); });
        Load(bytes, [&](fw::Archive& ar) {
            ModelElement frame, picture;
            // A picture is stored as two elements in a row, the frame's first and then its own, so
            // they must be read in that order. An ASSERT that fails in the lambda leaves only the
            // lambda, and the test goes on after Load.
            ASSERT_TRUE(ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, frame));
            EXPECT_EQ(frame.View().U32(112) & TCFrame::kFlagPicture, TCFrame::kFlagPicture);
            EXPECT_EQ(frame.View().U8(12), 5);
            ASSERT_TRUE(ReadModelElement(ar, TCImgObj::kTag, TCImgObj::kFixedSize, picture));
            EXPECT_EQ(picture.fixed, expected);
        });

        TCImgObj back;
        Load(bytes, [&](fw::Archive& ar) {
            ModelElement frame;
            ASSERT_TRUE(ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, frame));
            // The caller reads the frame element and passes its bytes in; SerializeRecord itself
            // then takes the picture element from the archive, which must stand right behind the
            // frame's.
            back.SerializeRecord(ar, frame.fixed);
        });
        EXPECT_EQ(back.m_path, path.left(c.storedLength));
        EXPECT_EQ(back.m_imgFlags, p.m_imgFlags);
        EXPECT_EQ(back.m_imageKey, p.m_imageKey);
        EXPECT_EQ(back.m_tone[2], -127);
        EXPECT_EQ(back.m_crop, p.m_crop);
        EXPECT_EQ(back.m_rect, p.m_rect);
        back.m_imageKey = 0; // nothing in a store to give back
        p.m_imageKey = 0;
    }
}

TEST_F(PictureTest, ShortElementFailsTheReadWithItsMessage)
{
    // The log has to exist before the read starts, so that the message of the failed read lands in
    // it.
    MessageLog log;
    TCImgObj p;
    std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { p.StoreRecord(ar); });
    // The cut is made at the tail, where the picture element lies. The frame element in front
    // still reads whole, so the failure comes from SerializeRecord and not from the ASSERT before
    // it.
    bytes.resize(bytes.size() - 20);
    TCImgObj back;
    EXPECT_ANY_THROW(Load(bytes, [&](fw::Archive& ar) {
        ModelElement frame;
        ASSERT_TRUE(ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, frame));
        back.SerializeRecord(ar, frame.fixed);
    }));
    EXPECT_EQ(log.Ids(), std::vector<int>{TCImgObj::kReadFailedMessage});
}

TEST_F(PictureTest, AnimationElementsFollowThePictureAndCountTheirImages)
{
    TCImgObj p;
    p.SetImageStack(&store);
    p.SetImageData(QStringLiteral("anim.gif"), SmallDib(1), true);
    auto anim = std::make_unique<CAnimateImage>();
    anim->m_pause = 33;
    anim->SetFrameCount(2);
    anim->m_store = &store;
    anim->SetFrame(0, store.AddImageData(QStringLiteral("AniGif"), SmallDib(2), true), 1, 2, 3, 4, 5, 0x123456);
    anim->SetFrame(1, store.AddImageData(QStringLiteral("AniGif"), SmallDib(3), true), 6, 7, 8, 9, 10, -1);
    p.SetAnimation(std::move(anim));
    // One item is the picture's own image and two are the frames'. They stay separate items
    // although both frames carry the same name, AniGif.
    EXPECT_EQ(store.GetSize(), 3);

    const std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { p.StoreRecord(ar); });
    Load(bytes, [&](fw::Archive& ar) {
        ModelElement e;
        ASSERT_TRUE(ReadModelElement(ar, TCFrame::kTag, TCFrame::kFixedSize, e));
        ASSERT_TRUE(ReadModelElement(ar, TCImgObj::kTag, TCImgObj::kFixedSize, e));
        // The test never sets this bit itself; handing the picture an animation is enough to have
        // it in the record.
        EXPECT_EQ(e.View().U16(524) & TCImgObj::kAnimated, TCImgObj::kAnimated);
        ASSERT_TRUE(ReadModelElement(ar, CAnimateImage::kTag, 8, e));
        EXPECT_EQ(e.View().I32(0), 33);
        EXPECT_EQ(e.View().I32(4), 2);
        ASSERT_TRUE(ReadModelElement(ar, CAnimateFrame::kTag, 28, e));
        // The record's order differs from the arguments of SetFrame: position, size and delay come
        // first, then the key, then the transparent colour. A real colour is stored with its top
        // bit set, so 0x123456 becomes 0x80123456, while -1 for no colour stays -1 in the second
        // frame.
        const std::vector<int32_t> first{1, 2, 3, 4, 5, p.GetAnimation()->GetFrame(0)->m_key, int32_t(0x80123456)};
        for (size_t i = 0; i < first.size(); ++i) {
            EXPECT_EQ(e.View().I32(4 * i), first[i]) << i;
        }
        ASSERT_TRUE(ReadModelElement(ar, CAnimateFrame::kTag, 28, e));
        EXPECT_EQ(e.View().I32(24), -1);
    });
    // The copy's animation shares the frames' items in the same store; both give them back.
    {
        // With no target given, CopyTo returns a new picture that the caller owns. At the end of
        // this block it is deleted, and the counts must fall from 2 back to 1.
        std::unique_ptr<TCFrame> copy(p.CopyTo(nullptr));
        EXPECT_EQ(store.FindItem(p.GetAnimation()->GetFrame(0)->m_key)->m_refs, 2);
        EXPECT_EQ(store.FindItem(p.m_imageKey)->m_refs, 2);
    }
    EXPECT_EQ(store.FindItem(p.GetAnimation()->GetFrame(0)->m_key)->m_refs, 1);
    // This gives up the picture's own image and those of its frames alike, taking the store from
    // three items to none.
    p.ReleaseAllImages();
    EXPECT_EQ(store.GetSize(), 0);
}

// ---- references, copies, effects cache ----------------------------------------------------

TEST_F(PictureTest, DetachKeepsTheImageForUndoAndCopiesShareIt)
{
    // The picture is made with new because the test deletes it itself and then looks at the store.
    // The reference that AddImageData counted becomes the picture's; the constructor adds none,
    // which is why a single shallow copy brings the count to 2 below.
    auto* p = new TCImgObj(QStringLiteral("x.bmp"), &store, store.AddImageData(QStringLiteral("x.bmp"), RowDib({1, 2, 3}), true), true);
    // Three pixels at 96 per inch: 45 twips wide.
    EXPECT_EQ(p->m_rect, (TRect{0, 0, 45, 15}));
    const int32_t key = p->m_imageKey;
    TCImgObj* shallow = p->CopyShallow();
    EXPECT_EQ(store.FindItem(key)->m_refs, 2);
    EXPECT_EQ(store.FindItem(key)->m_embeddedRefs, 2);
    delete shallow;
    // Detaching moves the reference from the visible to the hidden count instead of dropping it,
    // so the item stays in the store with no visible user and the same key works again after the
    // reattach.
    p->DetachImage();
    EXPECT_EQ(store.FindItem(key)->m_refs, 0);
    EXPECT_EQ(store.FindItem(key)->m_hiddenRefs, 1);
    p->ReattachImage();
    EXPECT_EQ(store.FindItem(key)->m_refs, 1);
    // The undo hooks of a frame are the picture's detach and reattach.
    TCFrame* frame = p;
    frame->OnDetachForUndo();
    EXPECT_EQ(store.FindItem(key)->m_hiddenRefs, 1);
    frame->OnReattachFromUndo();
    EXPECT_EQ(store.FindItem(key)->m_hiddenRefs, 0);
    EXPECT_EQ(store.FindItem(key)->m_refs, 1);
    p->DetachImage();
    delete p; // a hidden picture gives back its hidden reference
    EXPECT_EQ(store.GetSize(), 0);
}

TEST_F(PictureTest, SwappedPropertiesMoveTheImageBetweenVisibleAndHiddenAndComeBack)
{
    TCImgObj p(QStringLiteral("x.bmp"), &store, store.AddImageData(QStringLiteral("x.bmp"), RowDib({1, 2, 3}), true), true);
    const int32_t first = p.m_imageKey;
    p.m_transparent = 0x0000FF;
    p.m_tone[1] = 40;
    p.m_crop = {10, 20, 90000, 80000};
    const TCImgObjState before = p.GetState();
    // A command put another image in and kept the first for undo.
    const int32_t second = store.AddImageData(QStringLiteral("y.bmp"), RowDib({4, 5}), true);
    // This does by hand what a command does: the first image goes from visible to hidden before
    // the picture takes the second key. Without it the first image would still count as visible,
    // and the counts checked after the swap would be off.
    store.HideImage(first, true);
    p.m_imageKey = second;
    p.m_transparent = -1;
    p.m_tone[1] = 0;
    p.m_crop = {};
    // SwapProperties writes the picture's former values into its argument, so the saved state is
    // copied first. After the call the copy describes the picture with the second image.
    TCImgObjState state = before;
    p.SwapProperties(state);
    EXPECT_EQ(p.m_imageKey, first);
    EXPECT_EQ(p.m_transparent, 0x0000FF);
    EXPECT_EQ(p.m_tone[1], 40);
    EXPECT_EQ(p.m_crop, (TRect{10, 20, 90000, 80000}));
    EXPECT_EQ(store.FindItem(first)->m_refs, 1);
    EXPECT_EQ(store.FindItem(first)->m_hiddenRefs, 0);
    EXPECT_EQ(store.FindItem(second)->m_refs, 0);
    EXPECT_EQ(store.FindItem(second)->m_hiddenRefs, 1);
    EXPECT_EQ(state.imageKey, second);
    EXPECT_EQ(state.transparent, -1);
    // And back.
    p.SwapProperties(state);
    EXPECT_EQ(p.m_imageKey, second);
    EXPECT_EQ(store.FindItem(first)->m_hiddenRefs, 1);
    EXPECT_EQ(store.FindItem(second)->m_refs, 1);
    // A picture with its own copy of the image keeps it.
    p.m_privateCopy = 1;
    // Before this call the state holds the colour 0x0000FF and the picture -1. The private copy
    // holds back only the image: the colour is exchanged as usual, while the key stays on the
    // second image.
    p.SwapProperties(state);
    EXPECT_EQ(p.m_imageKey, second);
    EXPECT_EQ(p.m_transparent, 0x0000FF);
    // The first image is still hidden on behalf of the undo state. That state is a plain structure
    // with no destructor to give the reference back, so the test has to do it.
    store.ReleaseImage(first, true, true);
}

TEST_F(PictureTest, AskingAPictureForItsContentLeavesItAPicture)
{
    TCImgObj p(QStringLiteral("x.bmp"), &store, store.AddImageData(QStringLiteral("x.bmp"), RowDib({1, 2, 3}), true), true);
    const uint8_t type = p.m_type;
    // The call goes through the base type, as code that handles frames in general makes it, so it
    // is the virtual override that has to answer.
    EXPECT_EQ(static_cast<TCFrame&>(p).GetContent(), nullptr);
    EXPECT_EQ(p.m_type, type);
    EXPECT_EQ(p.GetGrapAtt(), nullptr);
}

TEST_F(PictureTest, AnimatedPicturesRefuseFlipsTurnsAndShears)
{
    TCImgObj p(QString(), &store, store.AddImageData(QString(), SmallDib(1), true), true);
    // An animation without a frame is enough: the refusal depends on the picture having an
    // animation, not on what is in it. Taking the animation away further down makes the flip work
    // again.
    p.SetAnimation(std::make_unique<CAnimateImage>());
    const TRect before = p.m_rect;
    EXPECT_EQ(p.FlipHorizontal(), 0);
    EXPECT_EQ(p.FlipVertical(), 0);
    EXPECT_EQ(p.Rotate(30, nullptr), 0);
    EXPECT_EQ(p.Shear(0, 1, 2, nullptr), 0);
    EXPECT_EQ(p.m_imgFlags & (TCImgObj::kFlipH | TCImgObj::kFlipV), 0);
    EXPECT_EQ(p.m_rect, before);
    p.SetAnimation(nullptr);
    EXPECT_EQ(p.FlipHorizontal(), 1);
    EXPECT_EQ(p.m_imgFlags & TCImgObj::kFlipH, TCImgObj::kFlipH);
}

TEST_F(PictureTest, TheDialogSampleShowsPixelSizeAtScaleOne)
{
    // Two pixels, red and blue, shown pixel for pixel: at 300 percent each takes three device
    // pixels, in the sample one.
    TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib({0x0000FF, 0xFF0000}), true), true);
    p.m_imgFlags |= TCImgObj::kPixelSize;
    fw::ImageDC screen(12, 4);
    ASSERT_EQ(DrawImageObject(p, &screen, TRect{0, 0, 12, 4}, false, nullptr, 300, true, nullptr), 1);
    // At 300 percent the red pixel covers device pixels 0 to 2 and the blue one 3 to 5, so 1 and 4
    // are the middles of the two.
    EXPECT_EQ(PixelAt(screen.image(), 1, 2), 0x0000FFu);
    EXPECT_EQ(PixelAt(screen.image(), 4, 2), 0xFF0000u);
    fw::ImageDC sample(12, 4);
    ASSERT_EQ(DrawImageObjectNoTemp(p, &sample, TRect{0, 0, 12, 4}, nullptr, true, nullptr), 1);
    EXPECT_EQ(PixelAt(sample.image(), 0, 2), 0x0000FFu);
    EXPECT_EQ(PixelAt(sample.image(), 1, 2), 0xFF0000u);
    // In pixel-size mode the image is repeated across the rectangle and not stretched. At scale 1
    // the second copy of the two-pixel image starts at device pixel 2, which is red again.
    EXPECT_EQ(PixelAt(sample.image(), 2, 2), 0x0000FFu);
}

TEST_F(PictureTest, APictureFillingSomeAutoShapesReachesAboveAndBelowItsFrame)
{
    const int32_t key = store.AddImageData(QString(), SolidDib(4, 4, 0x0000FF), true);
    tagSHAPEPATH outline;
    outline.nMarker = 1;
    // The outline covers the whole 60 by 400 surface, so it never cuts the image off. What the
    // probes below find depends on the destination rectangle and the shape code alone.
    outline.ptPoints = {{0, 0}, {60, 0}, {60, 400}, {0, 400}};
    outline.byTypes = {kPathMove, kPathLine, kPathLine, kPathClose};
    struct Case {
        int32_t code;
        bool grows;
    };
    for (const Case c : {Case{231, true}, Case{239, true}, Case{240, true}, Case{307, true}, Case{312, true},
                         Case{232, false}}) {
        SCOPED_TRACE(c.code);
        tagDRAWSHAPE fill;
        fill.nKind = kShapeAuto;
        fill.nShapeCode = c.code;
        fill.pPath = &outline;
        fw::ImageDC dc(60, 400);
        // The rectangle runs from row 150 to 250. Rows 60 and 340 lie 90 pixels above and below it
        // and are reached only by the codes that grow. Row 20 lies 130 above and must stay free in
        // each case, which bounds the growth as well.
        const tagRECT32 dest{10, 150, 50, 250};
        ASSERT_EQ(store.DrawImage(key, 0, &dc, dest, nullptr, nullptr, &fill), 1);
        EXPECT_EQ(PixelAt(dc.image(), 30, 60) == 0x0000FFu, c.grows);
        EXPECT_EQ(PixelAt(dc.image(), 30, 340) == 0x0000FFu, c.grows);
        EXPECT_EQ(PixelAt(dc.image(), 30, 200), 0x0000FFu);
        EXPECT_NE(PixelAt(dc.image(), 30, 20), 0x0000FFu);
    }
}

TEST_F(PictureTest, EffectImageIsMadeOnceAndDroppedWhenTheLookChanges)
{
    TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib({0x0000FF, 0xFF0000}), true), true);
    p.m_imgFlags |= TCImgObj::kInvert;
    fw::ImageDC dc(20, 10);
    EXPECT_EQ(DrawImageObject(p, &dc, TRect{0, 0, 20, 10}, false, nullptr, 100, true, nullptr), 1);
    // The first draw makes the inverted image, puts it in the store as a second item and remembers
    // its key. The next draw must find that key and use it again, so neither the key nor the
    // number of items may change.
    const int32_t effect = p.m_effectKey;
    ASSERT_GT(effect, 0);
    EXPECT_EQ(store.GetSize(), 2);
    // Inverted: red becomes cyan on the left, blue becomes yellow on the right.
    EXPECT_EQ(PixelAt(dc.image(), 2, 5), 0xFFFF00u);
    EXPECT_EQ(PixelAt(dc.image(), 17, 5), 0x00FFFFu);
    EXPECT_EQ(DrawImageObject(p, &dc, TRect{0, 0, 20, 10}, false, nullptr, 100, true, nullptr), 1);
    EXPECT_EQ(p.m_effectKey, effect);
    EXPECT_EQ(store.GetSize(), 2);
    // A flip changes the look, so the cached effect image is given back: the key returns to -1 and
    // only the original stays in the store.
    EXPECT_EQ(p.FlipHorizontal(), 1);
    EXPECT_EQ(p.m_effectKey, -1);
    EXPECT_EQ(store.GetSize(), 1);
}

// ---- the effect record ---------------------------------------------------------------------

TEST_F(PictureTest, FlipsTurnTheRotationHandedToTheEngine)
{
    struct Case {
        uint16_t flip;
        double expected;
    };
    // The rotation is the corner points': a horizontal flip mirrors them (reading 180), and the
    // reflection gives the engine the picture's own turn back, so an unturned flipped picture hands
    // over none. Turned by 30 degrees after the flip, the corners read 210 (horizontal) or 30
    // (vertical): (54000 - 21000) mod 36000 and (72000 - 3000) mod 36000 are both 330.
    for (const Case c : {Case{0, 30}, Case{TCImgObj::kFlipH, 330}, Case{TCImgObj::kFlipV, 330}}) {
        SCOPED_TRACE(c.flip);
        TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib({1, 2}), true), true);
        p.SetFrameRect({0, 0, 2000, 1000}, true);
        // The flip is made through the method and not by setting the flag bit, since it must also
        // mirror the corner points, from which the rotation is read.
        if (c.flip == TCImgObj::kFlipH)
            p.FlipHorizontal();
        if (c.flip == TCImgObj::kFlipV)
            p.FlipVertical();
        tagIMGEFFECT flat;
        TCImgObj::BuildImageEffect(p, flat);
        EXPECT_EQ(flat.dRotate, 0);
        EXPECT_EQ(flat.bTransform, 0);
        p.Rotate(30, nullptr);
        tagIMGEFFECT e;
        TCImgObj::BuildImageEffect(p, e);
        EXPECT_NEAR(e.dRotate, c.expected, 0.05);
        EXPECT_EQ(e.bTransform, 1);
        EXPECT_EQ(e.nMatchMask, 252);
    }
}

TEST_F(PictureTest, EffectFieldsCarryThePictureSettings)
{
    TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib({1, 2}), true), true);
    // The three tones have different values and signs, so a mix-up between brightness, contrast
    // and sharpness cannot go unnoticed.
    p.m_tone[0] = 10;
    p.m_tone[1] = -20;
    p.m_tone[2] = 30;
    p.m_colorMode = 6;
    p.m_effectLevel = 4;
    p.m_transparent = 0x112233;
    // The bits are added to the flags, not assigned, so the embedded bit from the constructor
    // stays set.
    p.m_imgFlags |= TCImgObj::kMaskRequest | TCImgObj::kFilter | TCImgObj::kInvert;
    tagIMGEFFECT e;
    TCImgObj::BuildImageEffect(p, e);
    EXPECT_EQ(e.nBright, 10);
    EXPECT_EQ(e.nContrast, -20);
    EXPECT_EQ(e.nSharp, 30);
    EXPECT_EQ(e.nColorMode, 6);
    EXPECT_EQ(e.nSoftEdge, 4);
    EXPECT_EQ(e.crTransparent, 0x112233);
    EXPECT_EQ(e.bSemiTransparent, 1);
    EXPECT_EQ(e.bWashOut, 1);
    EXPECT_EQ(e.bInvert, 1);
    // The picture is neither turned nor flipped, and none of the other settings may ask for a
    // transform.
    EXPECT_EQ(e.bTransform, 0);
    EXPECT_EQ(e.dwFlags & kEffectBezier, kEffectBezier);
}

TEST_F(PictureTest, HorizontalFlipMirrorsThePictureAndItsCrop)
{
    // Ten stripes. The crop is the part of the picture as shown: flipped, the picture shows stripes
    // 9 to 0, and 10000..40000 of that is stripes 8, 7, 6, which the engine gets as the crop
    // 60000..90000 of a mirrored draw.
    std::vector<uint32_t> stripes;
    // Stripe i has the red value 20 * i + 10, from 10 for the first to 190 for the last, so a
    // drawn pixel tells which stripe it came from.
    for (int i = 0; i < 10; ++i)
        stripes.push_back(uint32_t(20 * i + 10));
    TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib(stripes), true), true);
    p.SetFrameRect({0, 0, 450, 60}, true);
    p.m_crop = {10000, 0, 40000, 100000};
    ASSERT_EQ(p.FlipHorizontal(), 1);
    fw::ImageDC dc(30, 4);
    ASSERT_EQ(DrawImageObject(p, &dc, TRect{0, 0, 30, 4}, false, nullptr, 100, true, nullptr), 1);
    // The three visible stripes share 30 pixels, ten each, and the probes sit in their middles.
    // Stripe 8 reads 20 * 8 + 10 = 170, stripe 7 reads 150 and stripe 6 reads 130. The tolerance
    // leaves room for scaling.
    EXPECT_NEAR(int(PixelAt(dc.image(), 5, 2) & 0xFF), 170, 2);
    EXPECT_NEAR(int(PixelAt(dc.image(), 15, 2) & 0xFF), 150, 2);
    EXPECT_NEAR(int(PixelAt(dc.image(), 25, 2) & 0xFF), 130, 2);
}

TEST_F(PictureTest, TurnedPictureDrawsTurned)
{
    MemDoc doc;
    TCImgObj p(QString(), doc.GetImgStack(), doc.GetImgStack()->AddImageData(QString(), SolidDib(40, 20, 0x00FF00), true), true);
    // At 15 twips a pixel this is the area 48 to 144 by 48 to 96. Pixel (96, 72) is its middle,
    // and (49, 49) lies just inside the corner that the turn uncovers.
    p.SetFrameRect({720, 720, 2160, 1440}, true);
    ASSERT_EQ(p.Rotate(30, nullptr), 1);
    TCDrawContext ctx;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    fw::ImageDC dc(200, 200);
    p.Draw(&dc, &ctx);
    // The middle is the picture's; a corner of the unturned rectangle is no longer covered.
    EXPECT_EQ(PixelAt(dc.image(), 96, 72), 0x00FF00u);
    EXPECT_EQ(PixelAt(dc.image(), 49, 49), 0xFFFFFFu);
}

// ---- the frame's draw ----------------------------------------------------------------------

TEST_F(PictureTest, MissingOrSwitchedOffPicturesShowThePlaceholderOnScreenAndNothingOnPaper)
{
    MemDoc doc;
    TCImgObj p;
    p.m_path = QStringLiteral("C:\\pictures\\gone.png");
    // A new picture counts as embedded. With the bit cleared it is a linked one whose file cannot
    // be found, which leads to the placeholder.
    p.m_imgFlags &= ~TCImgObj::kEmbedded;
    p.SetImageStack(doc.GetImgStack());
    p.SetFrameRect({0, 0, 1440, 1440}, true);
    TCDrawContext ctx;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    {
        fw::ImageDC dc(120, 120);
        p.Draw(&dc, &ctx);
        EXPECT_NE(PixelAt(dc.image(), 0, 50), 0xFFFFFFu); // the outline
    }
    {
        doc.m_printing = 1;
        fw::ImageDC dc(120, 120);
        p.Draw(&dc, &ctx);
        // On paper nothing at all may be drawn, so the whole surface is counted, not just the
        // places where the outline would be.
        EXPECT_EQ(fw::gditest::CountColor(dc.image(), dc.image().rect(), 0xFFFFFF), 120 * 120);
        doc.m_printing = 0;
    }
}

TEST_F(PictureTest, EmbeddedPictureDrawsItsImageAtTheFramePlace)
{
    MemDoc doc;
    TCImgObj p(QString(), doc.GetImgStack(), doc.GetImgStack()->AddImageData(QString(), RowDib({0x0000FF, 0xFF0000}), true), true);
    p.SetFrameRect({720, 720, 2160, 1440}, true); // 96 × 48 pixels at 48, 48 (96 dpi)
    TCDrawContext ctx;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    fw::ImageDC dc(160, 120);
    p.Draw(&dc, &ctx);
    // The red pixel is stretched over columns 48 to 95 and the blue one over 96 to 143. The last
    // two probes lie left of the frame and below its bottom edge at row 96.
    EXPECT_EQ(PixelAt(dc.image(), 50, 60), 0x0000FFu);
    EXPECT_EQ(PixelAt(dc.image(), 140, 60), 0xFF0000u);
    EXPECT_EQ(PixelAt(dc.image(), 40, 60), 0xFFFFFFu);
    EXPECT_EQ(PixelAt(dc.image(), 100, 100), 0xFFFFFFu);
}

// ---- crop mode, picked colours, export ----------------------------------------------------

TEST_F(PictureTest, CropModeCropsInsteadOfScalingAndStopsAtThePictureEdge)
{
    TCImgObj p(QString(), &store, store.AddImageData(QString(), SolidDib(40, 20, 0x0000FF), true), true);
    p.SetFrameRect({1000, 1000, 2000, 1500}, true);
    // The right half dragged in: the crop keeps the left half, the rectangle shrinks with it.
    TRect half{1000, 1000, 1500, 1500};
    // The rectangle goes from 1000 to 500 wide, so half of the picture stays visible. The crop
    // counts in 100000ths, which puts its right edge at 50000.
    p.SetFrameRectEx(&half, true);
    EXPECT_EQ(p.m_crop, (TRect{0, 0, 50000, 100000}));
    EXPECT_EQ(p.m_rect, half);
    // Dragged out past the picture's right edge: stops at the edge, which is no crop at all.
    TRect wide{1000, 1000, 2600, 1500};
    // Half the picture is 500 wide, so the whole of it is 1000 and its right edge lies at 2000;
    // the requested 2600 is cut back to that. A crop that shows the whole picture is kept as all
    // zeros, not as 0 to 100000.
    p.SetFrameRectEx(&wide, true);
    EXPECT_EQ(p.m_crop, TRect{});
    EXPECT_EQ(p.m_rect, (TRect{1000, 1000, 2000, 1500}));
    // A rectangle turned inside out flips the picture.
    TRect flipped{1800, 1000, 1000, 1500};
    // Left 1800 is greater than right 1000, and such a reversed rectangle stands for a picture
    // dragged across its own edge.
    p.SetFrameRectEx(&flipped, true);
    EXPECT_EQ(p.m_imgFlags & TCImgObj::kFlipH, TCImgObj::kFlipH);
    // Outside crop mode the rectangle is set as it is.
    TRect plain{0, 0, 300, 300};
    p.SetFrameRectEx(&plain, false);
    EXPECT_EQ(p.m_rect, plain);
}

TEST_F(PictureTest, PickedColourBecomesTransparentOnlyForRasterPictures)
{
    TCImgObj p(QString(), &store, store.AddImageData(QString(), RowDib({0x112233, 0x445566}), true), true);
    p.SetFrameRect({0, 0, 200, 100}, true);
    // The frame is 200 wide for two image pixels, so x 150 falls into the second one, 0x445566.
    // The picked value has the same byte order as the one the DIB was built from.
    EXPECT_EQ(p.PickTransparentColor({150, 50}), 1);
    EXPECT_EQ(p.m_transparent, 0x445566);
    EXPECT_EQ(p.PickTransparentColor({250, 50}), 0); // outside the frame
    fw::WmfRecorder wmf;
    wmf.Rectangle(0, 0, 10, 10);
    const std::vector<uint8_t> bytes = wmf.Finish();
    TCImgObj vector(QString(), &store, store.AddImageData(QString(), MakeVectorHolder(bytes.data(), bytes.size(), false, 0, 0, 10, 10, 1440), true), true);
    EXPECT_EQ(vector.PickTransparentColor({5, 5}), 0);
    EXPECT_EQ(vector.m_transparent, -1);
}

TEST_F(PictureTest, ExportWritesAnUnchangedJpegAsItsOwnBytes)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("photo.jpg");
    HGLOBALMEM dib = SolidDib(16, 8, 0x2080C0);
    ASSERT_NE(ProgramImgFX().SaveImage(source, dib), 0);
    // SaveImage only reads the DIB. It still belongs to the test, which has to free it.
    GlobalMemFree(dib);
    TCImgObj p(source, &store, store.LoadImage(source, true), true);
    ASSERT_NE(p.m_imageKey, 0);
    QString target = dir.filePath("copy"); // no extension: ".jpg"
    ASSERT_EQ(p.ExportImage(target), 1);
    // The argument is changed in place, so the caller learns the name under which the file was
    // really written.
    EXPECT_EQ(target, dir.filePath("copy.jpg"));
    QFile a(source), b(target);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    // As a bitmap file the picture is drawn: 16 × 8 pixels at 96 per inch.
    QString png = dir.filePath("copy.bmp");
    ASSERT_EQ(p.ExportImage(png), 1);
    EXPECT_EQ(QImage(png).size(), QSize(16, 8));
}

TEST_F(PictureTest, StoreKeepsTheBytesOfJpegAndTiffFilesByTheirContent)
{
    QTemporaryDir dir;
    struct Case {
        const char* saveAs;
        const char* rename;
        bool kept;
    };
    // Each file gets a misleading extension after saving. The JPEG named .dat and the TIFF named
    // .bin keep their bytes, while the bitmap named .jpg does not, so the content decides and not
    // the name.
    for (const Case c : {Case{"a.jpg", "a.dat", true}, Case{"b.tif", "b.bin", true}, Case{"c.bmp", "c.jpg", false}}) {
        SCOPED_TRACE(c.rename);
        HGLOBALMEM dib = SolidDib(8, 8, 0x406080);
        ASSERT_NE(ProgramImgFX().SaveImage(dir.filePath(c.saveAs), dib), 0);
        GlobalMemFree(dib);
        ASSERT_TRUE(QFile::rename(dir.filePath(c.saveAs), dir.filePath(c.rename)));
        const int32_t key = store.LoadImage(dir.filePath(c.rename), true);
        ASSERT_NE(key, 0);
        EXPECT_EQ(!store.FindItem(key)->m_fileBytes.empty(), c.kept);
        // No picture holds this key, so the reference counted by LoadImage has to be given back
        // here.
        store.ReleaseImage(key, true, false);
    }
}

TEST_F(PictureTest, ViewerArchiveItemsAreWrittenFieldByField)
{
    // Packing prefixes 12 bytes; restored on exit.
    struct PackGuard {
        // The engine hooks are shared by the whole program. The guard saves the full set and its
        // destructor puts it back however the test ends, so later tests do not run with the
        // substitute packer.
        PackGuard() : saved(ImgEngineHooks())
        {
            ImgEngineHooks().pack = [](const std::vector<uint8_t>& in, std::vector<uint8_t>& out) {
                out.assign(12, 0xEE);
                out.insert(out.end(), in.begin(), in.end());
                return true;
            };
        }
        ~PackGuard() { ImgEngineHooks() = saved; }
        TCImgEngineHooks saved;
    } guard;
    const auto expectString = [](std::vector<uint8_t>& e, const QString& s) {
        // The length goes into one byte, so this helper suits only short names such as "pic". An
        // empty name comes out as the four bytes FF FE FF 00.
        e.insert(e.end(), {0xFF, 0xFE, 0xFF, uint8_t(s.size())});
        for (QChar c : s)
            e.insert(e.end(), {uint8_t(c.unicode()), uint8_t(c.unicode() >> 8)});
    };
    const auto u32 = [](std::vector<uint8_t>& e, uint32_t v) {
        e.insert(e.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };

    // A DIB: key, flags 3, name, 40, count and the packed bytes.
    const int32_t key = store.AddImageData(QStringLiteral("pic"), RowDib({0x010203}), true);
    TCImgItem* item = store.FindItem(key);
    const std::vector<uint8_t> got = Store([&](fw::Archive& ar) { item->WriteToArchive(ar); });
    std::vector<uint8_t> expected;
    u32(expected, uint32_t(key));
    u32(expected, 3);
    expectString(expected, QStringLiteral("pic"));
    u32(expected, 40);
    HGLOBALMEM dib = store.GetImage(key);
    u32(expected, uint32_t(12 + GlobalMemSize(dib)));
    expected.insert(expected.end(), 12, 0xEE);
    expected.insert(expected.end(), dib->data, dib->data + GlobalMemSize(dib));
    EXPECT_EQ(got, expected);

    // Kept file bytes: flags 1, then the count and the bytes as they are.
    item->m_fileBytes = {0xFF, 0xD8, 0xFF, 0xD9};
    std::vector<uint8_t> file;
    u32(file, uint32_t(key));
    u32(file, 1);
    expectString(file, QStringLiteral("pic"));
    u32(file, 4);
    file.insert(file.end(), {0xFF, 0xD8, 0xFF, 0xD9});
    EXPECT_EQ(Store([&](fw::Archive& ar) { item->WriteToArchive(ar); }), file);

    // A WMF: 32, the holder (placeable header, size 32 at 28), object type 9, count, packed bits.
    fw::WmfRecorder wmf;
    wmf.Rectangle(0, 0, 10, 10);
    const std::vector<uint8_t> bits = wmf.Finish();
    const int32_t vkey = store.AddImageData(QString(), MakeVectorHolder(bits.data(), bits.size(), false, 0, 0, 200, 100, 1440), true);
    std::vector<uint8_t> meta;
    u32(meta, uint32_t(vkey));
    u32(meta, 3);
    expectString(meta, QString());
    u32(meta, 32);
    // Only the fields that differ from zero are filled in: the right and bottom edges at 10 and 12
    // and the units per inch at 14. Left and top at 6 and 8 stay zero.
    std::vector<uint8_t> holder(32, 0);
    fw::PutU32(holder.data(), kVectorImageKey);
    fw::PutU16(holder.data() + 10, 200);
    fw::PutU16(holder.data() + 12, 100);
    fw::PutU16(holder.data() + 14, 1440);
    uint16_t sum = 0;
    // The checksum of a placeable header is the exclusive or of the ten words in front of it,
    // bytes 0 to 19. It can be worked out only after those fields are filled in.
    for (int i = 0; i < 10; ++i)
        sum ^= fw::GetU16(holder.data() + 2 * i);
    fw::PutU16(holder.data() + 20, sum);
    fw::PutU32(holder.data() + 28, 32);
    meta.insert(meta.end(), holder.begin(), holder.end());
    u32(meta, 9);
    u32(meta, uint32_t(12 + bits.size()));
    meta.insert(meta.end(), 12, 0xEE);
    meta.insert(meta.end(), bits.begin(), bits.end());
    EXPECT_EQ(Store([&](fw::Archive& ar) { store.FindItem(vkey)->WriteToArchive(ar); }), meta);
    // Both keys were added without a picture to own them, so the test gives the references back.
    store.ReleaseImage(key, true, false);
    store.ReleaseImage(vkey, true, false);
}

TEST_F(PictureTest, TransferBlockCarriesThePictureFieldByFieldAndBack)
{
    TCImgObj p(QStringLiteral("C:\\그림\\a.bmp"), &store, store.AddImageData(QString(), RowDib({0x0A0B0C, 0x0D0E0F}), true), true);
    p.m_imgFlags = TCImgObj::kEmbedded | TCImgObj::kInvert;
    p.m_effectLevel = 0x0102;
    p.m_tone[0] = -3;
    p.m_tone[1] = 4;
    p.m_tone[2] = -5;
    p.m_colorMode = 7;
    p.m_transparent = 0x00ABCDEF;
    p.m_crop = {11, 22, 33, 44};
    TCImgItem* item = store.FindItem(p.m_imageKey);
    // The times and the size are set by hand, as an image added from memory has no source file,
    // and their differing bytes would expose exchanged halves or fields.
    item->m_creationTime = 0x1112131415161718ull;
    item->m_lastWriteTime = 0x2122232425262728ull;
    item->m_fileSize = 0x31323334;
    const std::vector<uint8_t> block = p.MakeTransferBlock();
    HGLOBALMEM dib = store.GetImage(p.m_imageKey);
    ASSERT_EQ(block.size(), TCImgObj::kTransferHeadSize + GlobalMemSize(dib));

    std::vector<uint8_t> head(360, 0);
    // The path in code page 949: "C:\그림\a.bmp".
    const uint8_t path[] = {0x43, 0x3a, 0x5c, 0xb1, 0xd7, 0xb8, 0xb2, 0x5c, 0x61, 0x2e, 0x62, 0x6d, 0x70};
    // Everything after the 13 path bytes up to offset 264 stays zero, which also ends the string.
    std::memcpy(head.data() + 4, path, sizeof path);
    fw::PutU16(head.data() + 264, TCImgObj::kEmbedded | TCImgObj::kInvert);
    fw::PutU16(head.data() + 266, 0x0102);
    fw::PutU16(head.data() + 268, uint16_t(-3));
    fw::PutU16(head.data() + 270, 4);
    fw::PutU16(head.data() + 272, uint16_t(-5));
    fw::PutU16(head.data() + 274, 7);
    fw::PutU32(head.data() + 276, 0x00ABCDEF);
    fw::PutU32(head.data() + 280, uint32_t(p.m_imageKey));
    fw::PutU32(head.data() + 284, 11);
    fw::PutU32(head.data() + 288, 22);
    fw::PutU32(head.data() + 292, 33);
    fw::PutU32(head.data() + 296, 44);
    // The two 64-bit times start at 300 and 308, neither a multiple of 8. A structure with
    // ordinary 64-bit members would be padded here and move the fields behind them.
    fw::PutU64(head.data() + 300, 0x1112131415161718ull);
    fw::PutU64(head.data() + 308, 0x2122232425262728ull);
    fw::PutU32(head.data() + 316, 0x31323334);
    fw::PutU32(head.data() + 320, item->m_flags);
    // The last field of the head gives the number of image bytes that follow. Bytes 324 to 355 in
    // front of it are expected to be zero.
    fw::PutU32(head.data() + 356, uint32_t(GlobalMemSize(dib)));
    EXPECT_EQ(std::vector<uint8_t>(block.begin(), block.begin() + 360), head);
    EXPECT_TRUE(std::equal(dib->data, dib->data + GlobalMemSize(dib), block.begin() + 360));

    // Read back into another store: the same picture, image and file information.
    TCImgStack other;
    TCImgObj back;
    back.SetImageStack(&other);
    ASSERT_TRUE(back.ReadTransferBlock(block));
    EXPECT_EQ(back.m_path, p.m_path);
    EXPECT_EQ(back.m_crop, p.m_crop);
    EXPECT_EQ(back.m_tone[2], -5);
    EXPECT_EQ(back.m_transparent, 0x00ABCDEF);
    const TCImgItem* copy = other.FindItem(back.m_imageKey);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->m_lastWriteTime, 0x2122232425262728ull);
    EXPECT_TRUE(ImageHandlesEqual(other.GetImage(back.m_imageKey), dib));
    // A block cut short, or one that says more bytes follow than do, is refused.
    EXPECT_FALSE(back.ReadTransferBlock(std::span<const uint8_t>(block.data(), 359)));
    std::vector<uint8_t> lying = block;
    // The count now claims the size of the whole block, 360 bytes more than really follow the
    // head.
    fw::PutU32(lying.data() + 356, uint32_t(block.size()));
    EXPECT_FALSE(back.ReadTransferBlock(lying));
}

// ---- linked pictures -----------------------------------------------------------------------

TEST_F(PictureTest, LinkedPicturesReadOnlyRegularFilesAndLookBesideTheDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile bmp(dir.filePath("beside.bmp"));
    {
        HGLOBALMEM dib = RowDib({0x00FF00});
        ASSERT_TRUE(ProgramImgFX().SaveImage(bmp.fileName(), dib) != 0);
        GlobalMemFree(dib);
    }
    MemDoc doc;
    // The document only needs a path, since its folder is where a linked picture is looked for; no
    // file letter.mrt is ever made.
    doc.SetPathNameOnly(dir.filePath("letter.mrt"));
    struct Case {
        QString path;
        int loaded;
    };
    // In the first two rows only the file name is of use, as their folders do not exist. The last
    // row ends in a separator and leaves no file name to look for beside the document.
    const Case cases[] = {
        {QStringLiteral("C:\\old\\place\\beside.bmp"), 1}, // a Windows path: found beside the document
        {QStringLiteral("/nowhere/beside.bmp"), 1},
        {dir.filePath("beside.bmp"), 1},
        {dir.path(), 0},             // a folder
        {QStringLiteral("/dev/zero"), 0}, // a device is never read
        {QStringLiteral("C:\\old\\..\\"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        TCImgObj p;
        p.m_imgFlags &= ~TCImgObj::kEmbedded;
        p.m_path = c.path;
        p.SetImageStack(doc.GetImgStack());
        EXPECT_EQ(p.EnsureImageLoaded(&doc), c.loaded);
        EXPECT_EQ(p.m_imageKey != 0, c.loaded == 1);
    }
    // A linked picture read from a file reads back with key 0; its users are not embedded.
    EXPECT_EQ(doc.GetImgStack()->CountEmbeddedItems(), 0);
}

// ---- animation -----------------------------------------------------------------------------

TEST_F(PictureTest, AnimationStepsThroughItsFramesAndPlacesThem)
{
    CAnimateImage a;
    a.SetFrameCount(2);
    a.SetFrame(0, 11, 0, 0, 100, 50, 0, -1);
    a.SetFrame(1, 12, 10, 5, 40, 20, 25, 7);
    // Pause 0 and delay 0: every tick moves on; the 25/100 s frame takes three ticks.
    std::vector<int> positions;
    for (int tick = 0; tick < 8; ++tick) {
        if (a.Step())
            a.NextFrame();
        positions.push_back(a.m_position);
    }
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 2, 2, 0, 1, 2, 2}));
    a.m_position = 1;
    // The first frame is as large as the 100 by 50 image and lies at its origin, so it fills the
    // whole target rectangle.
    EXPECT_EQ(a.GetFrameRect({0, 0, 200, 100}, 100, 50), (TRect{0, 0, 200, 100}));
    a.m_position = 2;
    EXPECT_EQ(a.GetCurrentImageKey(), 12);
    // A real colour comes back with the top bit set, here 7 as 0x80000007, in the same form in
    // which the record stores it.
    EXPECT_EQ(a.GetCurrentTransparentColor(), int32_t(0x80000007));
    // x 10 of a 100-pixel-wide image shown 200 pixels wide starts 20 pixels in.
    EXPECT_EQ(a.GetFrameRect({0, 0, 200, 100}, 100, 50), (TRect{20, 10, 100, 50}));
}

TEST_F(PictureTest, AnimationFramesDrawIntoTheirPlaceOfTheOffScreenBitmap)
{
    // The picture's own image is 20 × 10 red; frame 1 is a blue 10 × 10 picture at x 10.
    TCImgObj p(QString(), &store, store.AddImageData(QString(), SolidDib(20, 10, 0x0000FF), true), true);
    auto animation = std::make_unique<CAnimateImage>();
    animation->m_store = &store;
    animation->m_background = 0x00FF00;
    animation->SetFrameCount(1);
    animation->SetFrame(0, store.AddImageData(QStringLiteral("AniGif"), SolidDib(10, 10, 0xFF0000), true), 10, 0, 10, 10, 0, -1);
    p.SetAnimation(std::move(animation));
    QImage* bitmap = p.PrepareAnimationBitmap(40, 20, true);
    ASSERT_NE(bitmap, nullptr);
    // QImage pixels are compared as qRgb, which takes red first, while the program's colours have
    // blue in the high byte. The frame's 0xFF0000 is therefore expected as qRgb(0, 0, 255) further
    // down.
    EXPECT_EQ(bitmap->pixel(5, 5), qRgb(0, 255, 0)); // the background fill
    EXPECT_EQ(p.PrepareAnimationBitmap(30, 20, false), nullptr); // another size, not recreated
    // The pointer is fetched anew after the refused call, because the animation owns the bitmap
    // and may have made another one.
    bitmap = p.PrepareAnimationBitmap(40, 20, true);
    ASSERT_NE(bitmap, nullptr);
    ASSERT_EQ(p.StepAnimation(), 1);
    p.NextAnimationFrame();
    {
        // The inner scope ends the device context on the bitmap before its pixels are read.
        fw::PainterDC dc(bitmap);
        p.DrawTransparent(&dc, {0, 0, 40, 20});
    }
    // Frame 1 covers the right half; the left half keeps the background.
    EXPECT_EQ(bitmap->pixel(30, 10), qRgb(0, 0, 255));
    EXPECT_EQ(bitmap->pixel(10, 10), qRgb(0, 255, 0));
}

TEST_F(PictureTest, ThePicturesOwnDrawPutsAnAnimationFrameInItsPlace)
{
    // As above, drawn the way painting and the view's animation tick draw a picture.
    MemDoc doc;
    TCImgStack& pictures = *doc.GetImgStack();
    TCImgObj p(QString(), &pictures, pictures.AddImageData(QString(), SolidDib(20, 10, 0x0000FF), true), true);
    auto animation = std::make_unique<CAnimateImage>();
    animation->m_store = &pictures;
    animation->m_background = 0x00FF00;
    animation->SetFrameCount(1);
    animation->SetFrame(0, pictures.AddImageData(QStringLiteral("AniGif"), SolidDib(10, 10, 0xFF0000), true), 10, 0, 10,
                        10, 0, -1);
    p.SetAnimation(std::move(animation));
    p.SetFrameRect({0, 0, 600, 300}, true); // 40 x 20 pixels at 96 per inch
    TCDrawContext ctx;
    ctx.doc = &doc;
    ctx.options.SetOutputDefaults();
    // Each call draws on a new white surface, so nothing of an earlier frame can show through. The
    // two probes lie in the left and the right half of the 40-pixel-wide picture.
    const auto draw = [&] {
        fw::ImageDC dc(60, 40);
        p.Draw(&dc, &ctx);
        return std::pair{PixelAt(dc.image(), 10, 10), PixelAt(dc.image(), 30, 10)};
    };
    EXPECT_EQ(draw(), std::pair(0x0000FFu, 0x0000FFu)); // the picture's own image
    ASSERT_EQ(p.StepAnimation(), 1);
    p.NextAnimationFrame();
    EXPECT_EQ(draw(), std::pair(0x00FF00u, 0xFF0000u)); // background, then frame 1 on the right
    // The animation still stands at frame 1, yet a stopped one shows the picture's own image, so
    // both halves turn red again.
    p.m_imgFlags |= TCImgObj::kAnimationStopped;
    EXPECT_EQ(draw(), std::pair(0x0000FFu, 0x0000FFu));
}

TEST_F(PictureTest, FrameListBuildsTheAnimationOnlyWithItsMagicAndFrames)
{
    const auto makeList = [](uint32_t magic, uint32_t count) {
        HGLOBALMEM block = GlobalMemAlloc(kGmemZeroInit, kFrameListHeadSize + kFrameRecordSize * count);
        fw::PutU32(block->data, magic);
        fw::PutU32(block->data + 4, count);
        fw::PutU32(block->data + 12, 2); // background: entry 2 of the first image's table
        for (uint32_t i = 0; i < count; ++i) {
            uint8_t* r = block->data + kFrameListHeadSize + kFrameRecordSize * i;
            fw::PutU32(r + 16, 10 * (i + 1));
            fw::PutU32(r + 20, uint32_t(-1));
            HGLOBALMEM frame = SmallDib(uint8_t(i + 1));
            // The record holds the memory handle itself, a pointer, at a byte offset; copying it
            // with memcpy works whatever the alignment there.
            std::memcpy(r + kFrameHandleOffset, &frame, sizeof frame);
        }
        return block;
    };
    const auto freeList = [](HGLOBALMEM block) {
        const uint32_t count = fw::GetU32(block->data + 4);
        // The handles can be read only while the block exists, so the frames go first and the
        // block last.
        for (uint32_t i = 0; i < count; ++i) {
            HGLOBALMEM frame;
            std::memcpy(&frame, block->data + kFrameListHeadSize + kFrameRecordSize * i + kFrameHandleOffset, sizeof frame);
            GlobalMemFree(frame);
        }
        GlobalMemFree(block);
    };
    TCImgObj p(QString(), &store, store.AddImageData(QString(), PaletteDib({0, 0x00112233, 0x00445566}), true), true);
    // The two refused lists each fail one condition only: this one has frames but another magic,
    // the next has the right magic but no frames.
    HGLOBALMEM wrong = makeList(0x19650508, 2);
    p.LoadAnimationFrames(wrong, 0);
    EXPECT_FALSE(p.IsAnimated());
    freeList(wrong);
    HGLOBALMEM none = makeList(kFrameListMagic, 0);
    p.LoadAnimationFrames(none, 0);
    EXPECT_FALSE(p.IsAnimated());
    freeList(none);
    HGLOBALMEM two = makeList(kFrameListMagic, 2);
    p.LoadAnimationFrames(two, 40);
    freeList(two); // the store took the frames' images
    ASSERT_TRUE(p.IsAnimated());
    EXPECT_EQ(p.GetAnimation()->GetFrameCount(), 2);
    EXPECT_EQ(p.GetAnimation()->m_pause, 40);
    // Entry 2 of the table is 0x00445566, which lies in memory as 66 55 44: blue, green, red. As a
    // colour with blue in the high byte that is 0x00665544.
    EXPECT_EQ(p.GetAnimation()->m_background, 0x00665544u);
    EXPECT_EQ(store.GetImageName(p.GetAnimation()->GetFrame(1)->m_key), QStringLiteral("AniGif"));
    // Each record gets the delay 10 * (i + 1), so the second frame, index 1, has 20.
    EXPECT_EQ(p.GetAnimation()->GetFrame(1)->m_delay, 20);
    EXPECT_EQ(store.GetSize(), 3);
}

// ---- save-time wishes ----------------------------------------------------------------------

TEST_F(PictureTest, CropOnSaveMovesIntoTheItemOnlyForItsSoleUser)
{
    for (const bool shared : {false, true}) {
        SCOPED_TRACE(shared);
        MemDoc doc;
        TCImgStack& s = *doc.GetImgStack();
        TCImgObj p(QString(), &s, s.AddImageData(QString(), RowDib({1, 2, 3, 4}), true), true);
        // In the shared round the copy is a second user of the same store item; it lives until the
        // end of the round and so through the save.
        std::unique_ptr<TCFrame> other(shared ? p.CopyTo(nullptr) : nullptr);
        p.m_cropOnSave = 1;
        p.m_saveResampleMode = 150;
        p.m_crop = {0, 0, 50000, 100000};
        // The written bytes are not looked at. What counts is the side effect: storing with the
        // document at hand passes the picture's wishes on to its store item.
        Store([&](fw::Archive& ar) { p.StoreRecord(ar); }, &doc);
        const TCImgItem* item = s.FindItem(p.m_imageKey);
        EXPECT_EQ(item->m_resampleMode, 150);
        EXPECT_EQ(item->m_displaySize.right, 4);
        // For a sole user the crop moves: the picture's becomes 0 and the item's 50000. With a
        // second user it stays with the picture, because cutting the shared image would take the
        // hidden part from the other one too. The resample mode and display size are passed on in
        // both rounds.
        EXPECT_EQ(p.m_crop.right, shared ? 50000 : 0);
        EXPECT_EQ(item->m_saveCrop.right, shared ? 0 : 50000);
    }
}

TEST_F(PictureTest, PictureFramesAreImageUsersOfTheDocument)
{
    MemDoc doc;
    TCImgStack& s = *doc.GetImgStack();
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    ASSERT_NE(page, nullptr);
    auto* embedded = new TCImgObj(QString(), &s, s.AddImageData(QString(), SmallDib(1), true), true);
    page->GetBodyFrames().AddFrame(embedded, TCFrame::kNoZOrder);
    auto* missing = new TCImgObj;
    // No item was ever stored under key 99, while a new picture counts as embedded, so its image
    // has to come from the store and cannot be read from a file.
    missing->m_imageKey = 99;
    missing->SetImageStack(&s);
    page->GetBodyFrames().AddFrame(missing, TCFrame::kNoZOrder);
    std::vector<std::pair<int32_t, bool>> users;
    // Collecting is not a pure read: it also gives a new key to an embedded picture whose item is
    // missing. The keys are therefore compared after the call, from the pictures themselves.
    CollectImageUsers(doc, users);
    // The embedded picture whose item is gone gets an empty one instead.
    EXPECT_NE(missing->m_imageKey, 99);
    ASSERT_NE(s.FindItem(missing->m_imageKey), nullptr);
    // The pairs are searched for rather than compared as a list, so the test does not depend on
    // their order or on other users in the document. The second value tells that the user is
    // embedded.
    EXPECT_NE(std::find(users.begin(), users.end(), std::make_pair(embedded->m_imageKey, true)), users.end());
    EXPECT_NE(std::find(users.begin(), users.end(), std::make_pair(missing->m_imageKey, true)), users.end());
}

} // namespace
