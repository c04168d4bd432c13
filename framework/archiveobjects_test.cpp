/*
 * Pins the exact bytes of object references and the exception cause for each kind of damaged
 * reference. One test writes a sequence, compares it with a hand-written layout and reads it back;
 * the other feeds short byte strings straight to ReadObject, so it needs no writer.
 */
#include "framework/archiveobjects.h"

#include <gtest/gtest.h>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/records.h"

using namespace fw;

namespace {

// Runs the callback on a fresh store archive and returns what reached the file.
std::vector<uint8_t> Written(const std::function<void(ObjectArchive&)>& write)
{
    MemFile file;
    Archive ar(&file, Archive::Store);
    ObjectArchive objects(ar);
    write(objects);
    // Close flushes the buffer; without it these small writes would still be missing from
    // file.Bytes().
    ar.Close();
    return file.Bytes();
}

} // namespace

TEST(ObjectArchive, NullNewClassAndBackReferenceLayout)
{
    const std::vector<uint8_t> bytes = Written([](ObjectArchive& o) {
        // A null reference is just the two-byte tag and registers no class, so TCLineList becomes
        // number 1 only with the next call.
        o.WriteObject("TCLineList", false, nullptr);
        o.WriteObject("TCLineList", true, [](Archive& a) { a << int32_t(7); });
        o.WriteObject("TCPage", true, [](Archive& a) { a << uint8_t(1); });
        o.WriteObject("TCLineList", true, [](Archive& a) { a << int32_t(8); });
    });
    // null; new class (tag, schema, name); back-reference 0x8001 to the first class.
    const std::vector<uint8_t> expected = {0, 0,
                                           0xFF, 0xFF, 0, 0, 0, 0x80, 10, 0, 'T', 'C', 'L', 'i', 'n', 'e', 'L', 'i', 's', 't', 7, 0, 0, 0,
                                           0xFF, 0xFF, 0, 0, 0, 0x80, 6, 0, 'T', 'C', 'P', 'a', 'g', 'e', 1,
                                           0x01, 0x80, 8, 0, 0, 0};
    EXPECT_EQ(bytes, expected);

    MemFile file(bytes);
    Archive ar(&file, Archive::Load);
    // A new ObjectArchive starts with an empty class table and rebuilds it from the stream, which
    // is what lets 0x8001 resolve in the last read.
    ObjectArchive in(ar);
    int32_t v = 0;
    uint8_t b = 0;
    EXPECT_FALSE(in.ReadObject("TCLineList", nullptr));
    EXPECT_TRUE(in.ReadObject("TCLineList", [&](Archive& a) { a >> v; }));
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(in.ReadObject("TCPage", [&](Archive& a) { a >> b; }));
    EXPECT_TRUE(in.ReadObject("TCLineList", [&](Archive& a) { a >> v; }));
    EXPECT_EQ(v, 8);
}

TEST(ObjectArchive, BadReferencesThrowTheirCause)
{
    using C = ArchiveException::Cause;
    // Each entry fails at a different check. The overlong name declares 0x7FFF characters and is
    // refused for its length before the missing bytes matter, hence BadClass; the cut name
    // declares 10, passes that check and finds 3, hence EndOfFile. Tag 0x0005 lacks the reference
    // bit and matches neither special tag.
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        C cause;
    } cases[] = {
        {"wrong class", {0xFF, 0xFF, 0, 0, 0, 0x80, 6, 0, 'T', 'C', 'P', 'a', 'g', 'e'}, C::BadClass},
        {"schema not versionable", {0xFF, 0xFF, 1, 0, 0, 0, 2, 0, 'T', 'C'}, C::BadSchema},
        {"empty name", {0xFF, 0xFF, 0, 0, 0, 0x80, 0, 0}, C::BadClass},
        {"name longer than any class", {0xFF, 0xFF, 0, 0, 0, 0x80, 0xFF, 0x7F, 'T'}, C::BadClass},
        {"name cut short", {0xFF, 0xFF, 0, 0, 0, 0x80, 10, 0, 'T', 'C', 'L'}, C::EndOfFile},
        {"back-reference before any class", {0x01, 0x80}, C::BadIndex},
        {"back-reference zero", {0x00, 0x80}, C::BadIndex},
        {"unknown tag", {0x05, 0x00}, C::BadClass},
        {"no tag", {0x05}, C::EndOfFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemFile file(c.bytes);
        Archive ar(&file, Archive::Load);
        ObjectArchive in(ar);
        try {
            // No body is needed because every case throws before the object's bytes would be read.
            in.ReadObject("TCLineList", nullptr);
            ADD_FAILURE() << "no exception";
        } catch (const ArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}
