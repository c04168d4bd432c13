#include "imagestore.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/profile_testing.h"
#include "framework/records.h"
#include "xpdocument.h"

namespace {

// A Windows metafile's bits: the 18-byte header, window origin (x 20, y 10), window extent
// (400 × 300), the end record.
std::vector<uint8_t> Metafile(int16_t x = 20, int16_t y = 10, int16_t w = 400, int16_t h = 300)
{
    fw::RecordBuffer b(18);
    b.U16(0, 1), b.U16(2, 9), b.U16(4, 0x300);
    size_t at = 18;
    auto record = [&](uint16_t function, std::initializer_list<int16_t> params) {
        b.U32(at, uint32_t(3 + params.size()));
        b.U16(at + 4, function);
        at += 6;
        for (int16_t p : params)
            b.I16(at, p), at += 2;
    };
    record(0x020B, {y, x});
    record(0x020C, {h, w});
    record(0x0000, {});
    return b.bytes();
}

std::vector<uint8_t> Dib(uint8_t fill)
{
    fw::RecordBuffer b(40 + 4);
    b.U32(0, 40), b.I32(4, 1), b.I32(8, 1), b.U16(12, 1), b.U16(14, 32);
    b.U32(40, 0x01010101u * fill);
    return b.bytes();
}

} // namespace

TEST(ImageStore, MetafileBoundsFromWindowOriginAndExtent)
{
    const auto bits = Metafile();
    EXPECT_EQ(dcmg::MetafileBounds(bits.data(), bits.size()), QRect(QPoint(20, 10), QSize(400, 300)));
    // A negative extent is normalised; a record running past the end stops the scan.
    const auto flipped = Metafile(100, 100, -50, -20);
    EXPECT_EQ(dcmg::MetafileBounds(flipped.data(), flipped.size()), QRect(QPoint(50, 80), QSize(50, 20)));
    auto cut = Metafile();
    fw::PutU32(cut.data() + 18, 0x7FFFFFFF);
    EXPECT_TRUE(dcmg::MetafileBounds(cut.data(), cut.size()).isEmpty());
    EXPECT_TRUE(dcmg::MetafileBounds(cut.data(), 10).isEmpty());
}

TEST(ImageStore, SharingNeedsTheSameNameAndTheSameBytes)
{
    dcmg::TCXpImgStack store;
    const dcmg::ConverterPicture a{dcmg::ConverterPicture::kPackedDib, Dib(1)}, b{dcmg::ConverterPicture::kPackedDib, Dib(2)};
    EXPECT_EQ(dcmg::AddPicture(store, "pic.bmp", &a, true), 1);
    EXPECT_EQ(dcmg::AddPicture(store, "pic.bmp", &a, true), 1);
    ASSERT_EQ(store.m_items.size(), 1u);
    EXPECT_EQ(store.m_items[0].U32(28), 2u); // referenced twice
    EXPECT_EQ(store.m_items[0].U32(32), 2u);
    EXPECT_EQ(store.m_items[0].tail.size(), 7u + 44u); // the name and the data once
    // The same name with other bytes is another picture.
    EXPECT_EQ(dcmg::AddPicture(store, "pic.bmp", &b, true), 2);
    // An empty name never shares.
    EXPECT_EQ(dcmg::AddPicture(store, "", &a, true), 3);
    EXPECT_EQ(dcmg::AddPicture(store, "", &a, true), 4);
    EXPECT_EQ(store.m_record.U32(0), 4u);
    EXPECT_EQ(dcmg::FindPicture(store, "pic.bmp"), 1);
    EXPECT_EQ(dcmg::FindPicture(store, ""), 0);
    // A picture referenced first without its data gets the data when embedded later, with a
    // zero box.
    const dcmg::ConverterPicture wmf{dcmg::ConverterPicture::kWindowsMetafile, Metafile()};
    EXPECT_EQ(dcmg::AddPicture(store, "later.wmf", nullptr, false), 5);
    EXPECT_EQ(dcmg::AddPicture(store, "later.wmf", &wmf, true), 5);
    const auto later = dcmg::PictureAt(store, 5);
    ASSERT_TRUE(later);
    EXPECT_EQ(fw::GetU16(later->data() + 6), 0);
    EXPECT_EQ(fw::GetU16(later->data() + 10), 0);
}

TEST(ImageStore, PicturesHandedOutAsMemoryBlocks)
{
    dcmg::TCXpImgStack store;
    const dcmg::ConverterPicture dib{dcmg::ConverterPicture::kPackedDib, Dib(7)};
    const dcmg::ConverterPicture wmf{dcmg::ConverterPicture::kWindowsMetafile, Metafile()};
    ASSERT_EQ(dcmg::AddPicture(store, "a.bmp", &dib, true), 1);
    ASSERT_EQ(dcmg::AddPicture(store, "b.wmf", &wmf, true), 2);
    EXPECT_EQ(dcmg::PictureAt(store, 1), dib.bytes);
    const auto block = dcmg::PictureAt(store, 2);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size(), 32 + wmf.bytes.size());
    // The placeable header from the layout: key, handle 0, box, 1000 units, zeros.
    fw::RecordBuffer header(32);
    header.U32(0, 0x9AC6CDD7), header.U16(6, 20), header.U16(8, 10), header.U16(10, 420), header.U16(12, 310), header.U16(14, 1000);
    EXPECT_EQ(std::vector<uint8_t>(block->begin(), block->begin() + 32), header.bytes());
    EXPECT_EQ(std::vector<uint8_t>(block->begin() + 32, block->end()), wmf.bytes);
    EXPECT_EQ(store.m_items[1].U32(36), 32u);
    EXPECT_EQ(store.m_items[1].U32(40), wmf.bytes.size());
    EXPECT_EQ(store.m_items[1].U32(44), 9u);
    EXPECT_FALSE(dcmg::PictureAt(store, 3));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("saved.bmp"));
    EXPECT_EQ(dcmg::SavePictureAt(store, 1, path), 1);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.end()), dib.bytes);
    EXPECT_EQ(dcmg::SavePictureAt(store, 9, dir.filePath(QStringLiteral("none"))), 0);
    EXPECT_EQ(dcmg::SavePictureAt(store, 1, path), 0); // never over an existing file
}

TEST(ImageStore, Backgrounds)
{
    fw::TempProfile profile; // the folder lookup reads (and mirrors) the profile
    dcmg::TCXpImgStack store;
    EXPECT_EQ(dcmg::LoadBackground(store, -1), 0);
    EXPECT_TRUE(store.m_items.empty());
    // A background that cannot be read still gets an item, by its name alone.
    const int index = dcmg::LoadBackground(store, 98);
    ASSERT_EQ(index, 1);
    EXPECT_TRUE(QString::fromLatin1(reinterpret_cast<const char*>(store.m_items[0].tail.data()), store.m_items[0].U16(52))
                    .endsWith(QStringLiteral("back99.wmf")));
    EXPECT_FALSE(dcmg::PictureAt(store, 1));
}
