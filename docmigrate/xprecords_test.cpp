// XP page streams laid out field by field from the record tables, read into the holders and
// written back.
#include "xprecords.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "docmigrate.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

namespace {

// Writes elements with distinct filler bytes; the fields that steer the reader are set by the
// caller.
class Gen {
public:
    explicit Gen(fw::Archive& ar) : m_ar(ar) {}
    // The callbacks run after the filler is in place, so the fields they set win over it. Any flag
    // or count that a caller leaves alone holds filler and would steer the reader at random.
    void El(uint32_t tag, uint32_t fixedSize, uint32_t tailSize, const std::function<void(fw::RecordBuffer&)>& set = {},
            const std::function<void(uint8_t*)>& setTail = {})
    {
        fw::RecordBuffer fixed(fixedSize);
        // The values depend on both the element and the position: the first element's bytes start
        // 14, 21, 28. A field moved or an element swapped on the way through a holder thus shows
        // up in a byte comparison.
        for (uint32_t i = 0; i < fixedSize; ++i)
            fixed.data()[i] = uint8_t(m_seed * 13 + i * 7 + 1);
        if (set)
            set(fixed);
        ElementPtr e = NewElement(tag, fixedSize, tailSize);
        AllocElementParts(e.get());
        std::copy(fixed.bytes().begin(), fixed.bytes().begin() + fixedSize, e->fixed);
        for (uint32_t i = 0; i < tailSize; ++i)
            e->tail[i] = uint8_t(m_seed * 5 + i + 3);
        if (setTail)
            setTail(e->tail);
        TWriteElement(m_ar, e.get());
        // Gives the next element another filler. As a new Gen starts at 1, the same calls produce
        // the same bytes.
        ++m_seed;
    }
    // The drawing-object common part: brush tail of 2 values, 3 points.
    void DrawObj(uint32_t points = 3)
    {
        El(0x11010400, 4, 0);
        El(0x11010500, 20, 0);
        // The count of 2 at byte 16 and the tail of 2 * 4 bytes belong together; the reader
        // refuses the brush if the tail is shorter.
        El(0x11010600, 32, 8, [](auto& r) { r.U32(16, 2); });
        El(0x11010700, 12, 0);
        // 8 tail bytes for each point counted at 68. A text art record written after this needs
        // one outline byte for each of these points.
        El(0x11010900, 76, points * 8, [points](auto& r) { r.U32(68, points); });
        El(0x11010800, 28, 0);
        El(0x11010800, 28, 0);
    }
    // A frame record: type, flags, shape family, whether presentation frame, record info and
    // content follow.
    void Frame(uint8_t type, bool picture, uint32_t family, bool present, bool recInfo, bool content)
    {
        // The three flags at 120 to 122 must match what is written after the record. The shape,
        // presentation frame and record info follow below, but the content is left to the caller.
        El(0x11010000, 124, 0, [&](auto& r) {
            r.U8(12, type);
            r.U8(113, picture ? 0x80 : 0x00);
            r.U32(116, family);
            r.U8(120, present);
            r.U8(121, recInfo);
            r.U8(122, content);
        });
        // A shape is itself a drawing object, so the common part comes before its template.
        if (family) {
            DrawObj();
            // The loop sets the six counts to 1, 0, 1, 0, 1, 2, which makes two items of 9 bytes
            // and three of 8, the 42 bytes of the tail.
            El(0x11010b00, 72, 2 * 9 + 3 * 8, [](auto& r) {
                for (int i = 0; i < 6; ++i)
                    r.U32(4 + 4 * i, i == 0 || i == 2 ? 1 : i == 4 ? 1 : i == 5 ? 2 : 0);
            });
            // These two families have a 4-byte record and the block arrow one of 24 bytes. For
            // another family, such as the star, nothing follows the template.
            if (family == 0x11010b02 || family == 0x11010b03)
                El(family, 4, 0);
            if (family == 0x11010b05)
                El(family, 24, 0);
        }
        if (present)
            El(0x11060000, 24, 0);
        // The four sizes 2, 3, 0 and 1 add up to the tail of 6 bytes.
        if (recInfo)
            El(0x11012200, 48, 6, [](auto& r) { r.U16(40, 2), r.U16(42, 3), r.U16(44, 0), r.U16(46, 1); });
    }
    // Two lines, one with three nodes and one without, so both values of the flag at byte 24 are
    // read.
    void TextFrame(uint8_t type = 2)
    {
        Frame(type, false, 0, false, true, true);
        El(0x11010200, 4, 0, [](auto& r) { r.U32(0, 2); });
        El(0x11010100, 28, 0, [](auto& r) { r.U8(24, 1); });
        El(0x11010101, 3 * 8, 0);
        El(0x11010100, 28, 0, [](auto& r) { r.U8(24, 0); });
    }
    void PictureFrame()
    {
        // Type 11 has no content holder; the picture is announced by the bit in byte 113, so the
        // content flag stays off.
        Frame(11, true, 0, true, false, false);
        El(0x11030000, 308, 0, [](auto& r) {
            // Contains bit 0x40, so the animation and its two frames must follow.
            r.U16(264, 0x41);
            // The writer clears these bytes, so filler in them would make the round trip differ.
            for (int i = 300; i < 308; ++i)
                r.U8(size_t(i), 0);
        });
        El(0x11040000, 8, 0, [](auto& r) { r.U32(4, 2); });
        El(0x11050000, 28, 0);
        El(0x11050000, 28, 0);
    }
    // With cells set to false only the table record is written, which gives a stream that claims a
    // grid it does not hold.
    void TableFrame(int32_t rows, int32_t columns, bool cells = true)
    {
        Frame(15, false, 0, false, false, true);
        El(0x11011900, 68, 0, [&](auto& r) { r.I32(36, rows), r.I32(40, columns); });
        // Nothing follows a negative count, just as the reader expects nothing there.
        if (rows < 0 || columns < 0 || !cells)
            return;
        for (int64_t i = 0; i < int64_t(rows) * columns; ++i) {
            // The first cell has a formula and one further record, the others neither, so both
            // cases of the cell's flag and count are covered.
            const bool formula = i == 0;
            El(0x11011901, 136, 0, [&](auto& r) { r.U8(128, formula), r.U32(132, formula ? 1 : 0); });
            if (formula) {
                El(0x11011902, 512, 0);
                El(0x11011903, 12, 0);
            }
            // The second cell holds a picture frame, which makes the table's reader choose the
            // frame class for a cell too.
            if (i == 1)
                PictureFrame();
            else
                TextFrame(3);
        }
    }
    // The frames are passed as functions because their elements go straight to the archive and
    // must come after the record with the count.
    void FrameList(const std::vector<std::function<void()>>& frames)
    {
        El(0x11020000, 4, 0, [&](auto& r) { r.U32(0, uint32_t(frames.size())); });
        for (const auto& f : frames)
            f();
    }
    void HeaderFooter()
    {
        El(0x11011300, 20, 0);
        DrawObj();
    }
    // A whole page with every record kind.
    void Page()
    {
        El(0x11000000, 436, 0, [](auto& r) { r.U8(432, 1), r.U8(433, 1), r.U8(434, 0), r.U8(435, 0); });
        El(0x11011700, 4, 2 * 24, [](auto& r) { r.U32(0, 2); });
        // The fixed part is the 68 settings and "Title" with its terminator, 74 bytes. The 1 at 36
        // announces one stroke, and the 1 at 40 says that there is text.
        El(0x16000000, 68 + 6, 0, [](auto& r) {
            r.U32(36, 1);
            r.U32(40, 1);
            const char text[] = "Title";
            for (int i = 0; i < 6; ++i)
                r.U8(size_t(68 + i), uint8_t(text[i]));
        });
        // A stroke has no set size; these 40 bytes must come back at the same length.
        El(0x11011802, 24 + 8 * 2, 0);
        HeaderFooter();
        HeaderFooter();
        FrameList({[this] { Frame(5, false, 0x11010b02, true, true, true), DrawObj(); }});
        // The round-trip test looks the frames up by index: text, table, then the group with a
        // linker, a text art and an embedded object.
        FrameList({[this] { TextFrame(); }, [this] { TableFrame(1, 2); },
                   [this] {
                       Frame(1, false, 0, false, false, true);
                       FrameList({[this] { Frame(21, false, 0, false, false, true), DrawObj(), El(0x11010a00, 40, 0); },
                                  [this] {
                                      Frame(22, false, 0, false, false, true);
                                      DrawObj(4);
                                      // Four points were written above, so the tail is 5 text
                                      // bytes and 4 outline bytes. Bytes 90 and 91 are zero
                                      // because the writer clears them.
                                      El(0x11010c00, 92, 5 + 4, [](auto& r) { r.U16(84, 5), r.U8(90, 0), r.U8(91, 0); });
                                  },
                                  [this] {
                                      Frame(14, false, 0, false, false, true);
                                      // The tail starts with kind 1 and size 6, and the 6 filler
                                      // bytes after them are the data. No root storage is
                                      // published in these tests, so no storage of that item is
                                      // looked for.
                                      El(0x11011400, 64, 8 + 6, {}, [](uint8_t* t) {
                                          fw::PutU32(t, 1);
                                          fw::PutU32(t + 4, 6);
                                      });
                                  }});
                   }});
        FrameList({[this] { Frame(4, false, 0x11010b04, false, false, true), DrawObj(); },
                   [this] { Frame(6, false, 0x11010b05, false, false, true), DrawObj(); },
                   [this] { PictureFrame(); }});
    }

private:
    fw::Archive& m_ar;
    uint32_t m_seed = 1;
};

// Each call has its own Gen, so the filler starts afresh and two streams with the same leading
// elements can be compared byte for byte.
std::vector<uint8_t> Make(const std::function<void(Gen&)>& body)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    Gen g(ar);
    body(g);
    ar.Close();
    return file.Bytes();
}

// Loads the holder from the bytes and stores that same holder again. It stays with the caller, who
// can then look at what was read; an exception from loading goes on to the test.
template <typename Holder>
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& bytes, Holder& holder)
{
    fw::MemFile in(bytes);
    {
        fw::Archive ar(&in, fw::Archive::Load);
        holder.Serialize(ar);
    }
    fw::MemFile out;
    fw::Archive ar(&out, fw::Archive::Store);
    holder.Serialize(ar);
    ar.Close();
    return out.Bytes();
}

} // namespace

TEST(XpRecords, PageStreamWithEveryRecordKindRoundTrips)
{
    const std::vector<uint8_t> bytes = Make([](Gen& g) { g.Page(); });
    dcmg::TCXpPage page;
    // Full equality is possible because the stream already has the XP sizes, true counts and zeros
    // where the writer puts them. Streams that the reader changes are tested separately below.
    EXPECT_EQ(RoundTrip(bytes, page), bytes);

    // What the reader made of it.
    EXPECT_FALSE(page.m_damaged);
    // Two run-around entries of 24 bytes.
    EXPECT_EQ(page.m_runAround.tail.size(), 48u);
    ASSERT_TRUE(page.m_presentPage);
    EXPECT_EQ(page.m_presentPage->m_text, QByteArray("Title"));
    EXPECT_EQ(page.m_presentPage->m_strokes.size(), 1u);
    ASSERT_EQ(page.m_anchored.m_frames.size(), 1u);
    const auto& shaped = *page.m_anchored.m_frames[0];
    ASSERT_TRUE(shaped.m_shape);
    EXPECT_EQ(shaped.m_shape->m_familyRecord.tag, 0x11010b02u);
    EXPECT_TRUE(shaped.m_drawObj);
    EXPECT_EQ(shaped.m_recInfo.tail.size(), 6u);

    ASSERT_EQ(page.m_main.m_frames.size(), 3u);
    const auto& text = *page.m_main.m_frames[0];
    ASSERT_TRUE(text.m_lines);
    ASSERT_EQ(text.m_lines->m_lines.size(), 2u);
    // Three nodes of 8 bytes; the second line below has its flag off and must hold no node record.
    EXPECT_EQ(text.m_lines->m_lines[0].m_nodes.fixed.size(), 24u);
    EXPECT_FALSE(text.m_lines->m_lines[1].m_nodes.present);
    const auto& table = *page.m_main.m_frames[1];
    ASSERT_TRUE(table.m_table);
    ASSERT_EQ(table.m_table->m_cells.size(), 2u);
    EXPECT_TRUE(table.m_table->m_cells[0].m_formula.present);
    EXPECT_EQ(table.m_table->m_cells[0].m_xpRecords.size(), 1u);
    // A picture inside a table cell is still a picture frame.
    auto* cellPicture = dynamic_cast<dcmg::TCXpImgObj*>(table.m_table->m_frames[1].get());
    ASSERT_NE(cellPicture, nullptr);
    EXPECT_EQ(cellPicture->m_animationFrames.size(), 2u);
    const auto& group = *page.m_main.m_frames[2];
    ASSERT_TRUE(group.m_group);
    ASSERT_EQ(group.m_group->m_frames.size(), 3u);
    // The frame keeps linkers and text art in the same pointer as plain drawing objects, so only
    // the dynamic type shows that the right class was made.
    EXPECT_NE(dynamic_cast<dcmg::TCXpLinker*>(group.m_group->m_frames[0]->m_drawObj.get()), nullptr);
    auto* art = dynamic_cast<dcmg::TCXpTexture*>(group.m_group->m_frames[1]->m_drawObj.get());
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->m_textArt.U16(84), 5);
    ASSERT_TRUE(group.m_group->m_frames[2]->m_oleItem);
    // Kind and data come from the tail's header; the 8 header bytes are not part of the 6 data
    // bytes.
    EXPECT_EQ(group.m_group->m_frames[2]->m_oleItem->m_kind, 1u);
    EXPECT_EQ(group.m_group->m_frames[2]->m_oleItem->m_data.size(), 6u);

    ASSERT_EQ(page.m_second.m_frames.size(), 3u);
    // The star keeps only its template; the block arrow has its own record.
    EXPECT_FALSE(page.m_second.m_frames[0]->m_shape->m_familyRecord.present);
    EXPECT_EQ(page.m_second.m_frames[1]->m_shape->m_familyRecord.fixed.size(), 24u);
    EXPECT_NE(dynamic_cast<dcmg::TCXpImgObj*>(page.m_second.m_frames[2].get()), nullptr);
}

TEST(XpRecords, NormalisationsOfTheReader)
{
    // A table whose grid has a negative count leaves its list, which counts one frame less.
    {
        const auto bytes = Make([](Gen& g) { g.FrameList({[&g] { g.TextFrame(); }, [&g] { g.TableFrame(-1, 3); }}); });
        dcmg::TCXpFrameList list;
        const auto written = RoundTrip(bytes, list);
        ASSERT_EQ(list.m_frames.size(), 1u);
        // The text frame comes first in both streams and so gets the same filler. The expected
        // bytes are those of a list that never had the table, with a count of 1.
        EXPECT_EQ(written, Make([](Gen& g) { g.FrameList({[&g] { g.TextFrame(); }}); }));
    }
    // A line list record stored short reads zero-padded and is written at its XP size.
    {
        fw::MemFile file;
        {
            fw::Archive ar(&file, fw::Archive::Store);
            // Only 2 of the record's 4 bytes are stored. The padded count is expected to be 0, so
            // no lines are read.
            ElementPtr e = NewElement(0x11010200, 2);
            AllocElementParts(e.get());
            TWriteElement(ar, e.get());
            ar.Close();
        }
        dcmg::TCXpLineList lines;
        const auto written = RoundTrip(file.Bytes(), lines);
        EXPECT_EQ(lines.m_record.fixed.size(), 4u);
        EXPECT_TRUE(lines.m_lines.empty());
        // The field at byte 4 of the written stream must show the full size of 4, not the 2 that
        // were stored.
        EXPECT_EQ(fw::GetU32(written.data() + 4), 4u);
    }
    // A text art's stored text length is not trusted: the tail tells it.
    {
        const auto bytes = Make([](Gen& g) {
            g.DrawObj(4);
            // The field claims 200, but a tail of 11 bytes less 4 outline bytes leaves a text of
            // 7.
            g.El(0x11010c00, 92, 7 + 4, [](auto& r) { r.U16(84, 200), r.U8(90, 0), r.U8(91, 0); });
        });
        dcmg::TCXpTexture art;
        const auto written = RoundTrip(bytes, art);
        EXPECT_EQ(art.m_textArt.U16(84), 7);
        // Only the sizes are compared, since the length field itself has changed from 200 to 7.
        EXPECT_EQ(written.size(), bytes.size());
    }
    // An older presentation page of 50 bytes holds its text at byte 44; written in today's form.
    {
        const auto bytes = Make([](Gen& g) {
            // The text fills bytes 44 to 47 with its terminator, and filler follows in the last
            // two bytes. The text must end at the zero, not at the end of the record.
            g.El(0x16000000, 50, 0, [](auto& r) {
                r.U32(36, 0);
                const char text[] = "Old";
                for (int i = 0; i < 4; ++i)
                    r.U8(size_t(44 + i), uint8_t(text[i]));
            });
        });
        dcmg::TCXpPresentPage present;
        const auto written = RoundTrip(bytes, present);
        EXPECT_EQ(present.m_text, QByteArray("Old"));
        // 68 settings bytes, then "Old" and its terminator.
        EXPECT_EQ(fw::GetU32(written.data() + 4), 68u + 4u);
    }
}

TEST(XpRecords, DamageIsAnErrorNeverACrash)
{
    // Tells whether the holder could be read. Only fw::UserException counts as a proper refusal;
    // another exception would leave the lambda and fail the test.
    auto reads = [](const std::vector<uint8_t>& bytes, auto holder) {
        fw::MemFile in(bytes);
        fw::Archive ar(&in, fw::Archive::Load);
        try {
            holder.Serialize(ar);
            return true;
        } catch (const fw::UserException&) {
            return false;
        }
    };
    // A text art whose tail is shorter than its outline bytes fails the record.
    EXPECT_FALSE(reads(Make([](Gen& g) {
                           g.DrawObj(4);
                           // Four points need four outline bytes, so a tail of 3 is one too short
                           // even for an empty text.
                           g.El(0x11010c00, 92, 3);
                       }),
                       dcmg::TCXpTexture()));
    // A frame list that claims more frames than the stream holds.
    EXPECT_FALSE(reads(Make([](Gen& g) { g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 0xFFFFFFFF); }); }), dcmg::TCXpFrameList()));
    // A table grid far larger than the stream.
    EXPECT_FALSE(reads(Make([](Gen& g) { g.TableFrame(0x7FFFFFFF, 0x7FFFFFFF, false); }), dcmg::TCXpFrameList()));
    // Every cut of a whole page stream fails cleanly, or (inside the second frame list, when the
    // user does not keep the page) marks the page damaged.
    const auto page = Make([](Gen& g) { g.Page(); });
    // The services are shared by the program, so they are saved here and put back after the loop.
    TCDocMigrateServices saved = DocMigrateServices();
    // Answers in place of a dialog. With Cancel, damage in the second list sets m_damaged and is
    // not quietly accepted.
    DocMigrateServices().messageBox = [](const QString&, const QString&, unsigned) { return fw::IDCANCEL; };
    // The cuts lie 97 bytes apart, from the empty stream on, and the full length is never used.
    for (size_t cut = 0; cut < page.size(); cut += 97) {
        fw::MemFile in(std::vector<uint8_t>(page.begin(), page.begin() + ptrdiff_t(cut)));
        fw::Archive ar(&in, fw::Archive::Load);
        dcmg::TCXpPage p;
        bool whole = true;
        try {
            p.Serialize(ar);
        } catch (const fw::UserException&) {
            whole = false;
        }
        // Both an exception and a set m_damaged are right; the failure is a cut stream that passes
        // as whole. The cut is printed to find the place.
        EXPECT_FALSE(whole && !p.m_damaged) << cut;
    }
    DocMigrateServices() = saved;
}

TEST(XpRecords, DamagedSecondFrameListAsksWhetherToKeepThePage)
{
    // A page whose second list is cut short.
    const auto firstLists = Make([](Gen& g) {
        // With both flags off, the header and footer follow the page record directly.
        g.El(0x11000000, 436, 0, [](auto& r) { r.U8(432, 0), r.U8(433, 0); });
        g.HeaderFooter();
        g.HeaderFooter();
        g.FrameList({});
        g.FrameList({});
        // Two frames are announced and the stream ends, so the damage lies in the second list and
        // nowhere before it.
        g.El(0x11020000, 4, 0, [](auto& r) { r.U32(0, 2); });
    });
    for (int answer : {fw::IDOK, fw::IDCANCEL}) {
        // Static, because the message box lambda captures nothing and can still reach them. They
        // outlive a pass of the loop, so both are set again for each answer.
        static int s_answer;
        static int s_asked;
        s_answer = answer;
        s_asked = 0;
        TCDocMigrateServices saved = DocMigrateServices();
        DocMigrateServices().messageBox = [](const QString&, const QString&, unsigned) { return ++s_asked, s_answer; };
        fw::MemFile in(firstLists);
        fw::Archive ar(&in, fw::Archive::Load);
        dcmg::TCXpPage page;
        page.Serialize(ar);
        DocMigrateServices() = saved;
        // One damaged list leads to exactly one question, whichever answer is given.
        EXPECT_EQ(s_asked, 1);
        EXPECT_EQ(page.m_damaged, answer == fw::IDCANCEL);
        // Holds for both answers: OK replaces the list with an empty one, and with Cancel no frame
        // had been read before the stream ended.
        EXPECT_TRUE(page.m_second.m_frames.empty());
    }
}

TEST(XpRecords, DrawingObjectDefaults)
{
    // No stream is involved; the values must come from Reset alone, including the part inherited
    // from TCXpGrapAtt.
    dcmg::TCXpDrawObj d;
    d.Reset();
    EXPECT_EQ(d.m_grapAtt.U32(0), 200u);
    EXPECT_EQ(d.m_pen.U32(0), 5u);
    EXPECT_EQ(d.m_pen.U32(8), 0xFFFFFFu);
    EXPECT_EQ(d.m_pen.U16(12), 1);
    EXPECT_EQ(d.m_pen.U8(16), 2);
    EXPECT_EQ(d.m_brush.U32(4), 50u);
    EXPECT_EQ(d.m_brush.U32(8), 50u);
    EXPECT_EQ(d.m_brush.U32(20), 0xFFFFFFu);
    EXPECT_EQ(d.m_brush.U8(30), 2);
    EXPECT_EQ(d.m_shade.U32(0), 0x808080u);
    EXPECT_EQ(d.m_shade.U8(8), 2);
    for (const auto& a : d.m_arrows) {
        EXPECT_EQ(a.U32(16), 50u);
        EXPECT_EQ(a.U32(20), 40u);
    }
    // All zero also means a point count of 0 at byte 68, so a new object is written without point
    // data.
    EXPECT_EQ(d.m_drawObj.fixed, std::vector<uint8_t>(76, 0));
}
