/*
 * Checks archive byte layout, buffering and direction against an in-memory file, and the bounds
 * checks of record views. The archives use the 16-byte minimum buffer where boundaries matter, so
 * that values regularly straddle a refill.
 */
#include "framework/archive.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/records.h"

using namespace fw;

TEST(Archive, ValuesRoundTripLittleEndianAcrossBufferBoundaries)
{
    MemFile file;
    {
        Archive ar(&file, Archive::Store, 16);
        // Each round writes 4 + 2 + 1 + 8 = 15 bytes, so the fill level shifts against the 16-byte
        // buffer every time.
        for (int i = 0; i < 100; ++i)
            ar << int32_t(-i) << uint16_t(i * 3) << uint8_t(i) << double(i) / 3;
        std::vector<uint8_t> big(40, 0xAB);
        // At 40 bytes this exceeds the buffer and takes the direct path, after the pending bytes
        // are flushed.
        ar.Write(big.data(), big.size());
        ar.Close();
    }
    EXPECT_EQ(file.GetLength(), 100u * 15 + 40);
    EXPECT_EQ(file.Bytes()[0], 0);
    EXPECT_EQ(GetU16(file.Data() + 4), 0);
    // The second record starts at 15 and its uint16_t follows the int32_t, holding 1 * 3.
    EXPECT_EQ(GetU16(file.Data() + 15 + 4), 3);

    file.Seek(0, SeekFrom::Begin);
    Archive ar(&file, Archive::Load, 16);
    for (int i = 0; i < 100; ++i) {
        int32_t a; uint16_t b; uint8_t c; double d;
        ar >> a >> b >> c >> d;
        ASSERT_EQ(a, -i);
        ASSERT_EQ(b, i * 3);
        ASSERT_EQ(c, i);
        ASSERT_EQ(d, double(i) / 3);
    }
    std::vector<uint8_t> big(40);
    ar.ReadExact(big.data(), big.size());
    EXPECT_EQ(big[39], 0xAB);
    uint8_t more;
    EXPECT_THROW(ar >> more, ArchiveException);
}

TEST(Archive, DirectionIsEnforced)
{
    MemFile file;
    Archive store(&file, Archive::Store);
    uint8_t v = 0;
    EXPECT_THROW(store >> v, ArchiveException);
    Archive load(&file, Archive::Load);
    EXPECT_THROW(load << v, ArchiveException);
}

TEST(Records, ViewRefusesAccessPastTheEnd)
{
    RecordBuffer b(6);
    b.U32(0, 0x11010100);
    b.Utf16z(4, QStringLiteral("가나"), 1);
    RecordView v = b.View();
    EXPECT_EQ(v.U32(0), 0x11010100u);
    EXPECT_EQ(v.Utf16z(4, 1), QStringLiteral("가"));
    // Four bytes from offset 4 would end at 8 in a 6-byte view; an empty view starting exactly at
    // 6 is still allowed.
    EXPECT_THROW(v.U32(4), RecordError);
    EXPECT_THROW(v.Sub(7, 0), RecordError);
    EXPECT_NO_THROW(v.Sub(6, 0));
}
