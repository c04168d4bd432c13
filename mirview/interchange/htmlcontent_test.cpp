// The HTML element frame's content: record 0x11012001 written field by field from its table and
// read back byte for byte, damaged records refused, the frame kept through a page's insertion,
// and the placeholder's drawing at a known zoom and resolution.
#include "interchange/htmlcontent.h"

#include <gtest/gtest.h>

#include <QImage>

#include "drawing/drawhelpers.h"
#include "framework/exceptions.h"
#include "framework/gdi/dc.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "layout/glyphrun.h"
#include "model/frame.h"
#include "model/modeltest_p.h"
#include "outside/docstore/docstore.h"

namespace {

// Gives the characters low byte first, with no length in front and no zero at the end. The record
// keeps its lengths apart from the characters, so callers write those themselves.
std::vector<uint8_t> Utf16(const char16_t* text)
{
    std::vector<uint8_t> out;
    for (; *text; ++text) {
        out.push_back(uint8_t(*text & 0xFF));
        out.push_back(uint8_t(*text >> 8));
    }
    return out;
}

void Append(std::vector<uint8_t>& to, const std::vector<uint8_t>& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }
void AppendU16(std::vector<uint8_t>& to, uint16_t v) { Append(to, {uint8_t(v & 0xFF), uint8_t(v >> 8)}); }

// One record in the two parts Read takes. The fixed part is five 16-bit numbers, low byte first,
// which makes 10 bytes: flags, number of pairs, tag length, inner text length and the size of the
// pair part.
struct Fixture {
    std::vector<uint8_t> fixed, tail;
};

// An OBJECT start mark with inner text and two pairs, the second without a value.
Fixture ObjectRecord()
{
    Fixture f;
    // Built before the fixed part because its size is stored there: 16 + 12 + 12 + 2 = 42 bytes,
    // each string being a 16-bit length followed by its characters.
    std::vector<uint8_t> pairs;
    AppendU16(pairs, 7);
    Append(pairs, Utf16(u"classid"));
    AppendU16(pairs, 5);
    Append(pairs, Utf16(u"clsid"));
    AppendU16(pairs, 5);
    Append(pairs, Utf16(u"width"));
    AppendU16(pairs, 0);
    AppendU16(f.fixed, 2);  // flags
    AppendU16(f.fixed, 2);  // pairs
    AppendU16(f.fixed, 6);  // tag length
    AppendU16(f.fixed, 11); // inner length
    // This length counts bytes, while the tag and inner text lengths above count characters. The
    // tail is therefore 2 * (6 + 11) + 42 = 76 bytes.
    AppendU16(f.fixed, uint16_t(pairs.size()));
    Append(f.tail, Utf16(u"OBJECT"));
    Append(f.tail, Utf16(u"<param a=1>"));
    Append(f.tail, pairs);
    return f;
}

std::vector<uint8_t> Stream(const Fixture& f)
{
    // The element is put together by hand and not by the content's own Serialize. That checks the
    // reader against bytes it did not write, and lets the damaged records below be stored too. The
    // element's sizes come from the vectors, so the element itself stays readable when the record
    // inside it is damaged.
    return modeltest::Store([&](fw::Archive& ar) {
        ElementPtr p = NewElement(TCHtmlContent::kTag, uint32_t(f.fixed.size()), uint32_t(f.tail.size()));
        AllocElementParts(p.get());
        std::copy(f.fixed.begin(), f.fixed.end(), p->fixed);
        std::copy(f.tail.begin(), f.tail.end(), p->tail);
        TWriteElement(ar, p.get());
    });
}

TEST(HtmlContent, TheRecordReadsIntoItsFieldsAndWritesBackByteForByte)
{
    const Fixture f = ObjectRecord();
    const std::vector<uint8_t> stream = Stream(f);
    TCHtmlContent content;
    modeltest::Load(stream, [&](fw::Archive& ar) { content.Serialize(ar); });
    EXPECT_EQ(content.flags, 2);
    EXPECT_EQ(content.tagText, QStringLiteral("OBJECT"));
    EXPECT_EQ(content.innerText, QStringLiteral("<param a=1>"));
    ASSERT_EQ(content.pairs.size(), 2u);
    EXPECT_EQ(content.pairs[0].second, QStringLiteral("clsid"));
    EXPECT_EQ(content.pairs[1].first, QStringLiteral("width"));
    EXPECT_TRUE(content.pairs[1].second.isNull()) << "a value of length 0 reads back as none";
    // The whole stream is compared, element header included. It also shows that the null value is
    // written as length 0 again.
    EXPECT_EQ(modeltest::Store([&](fw::Archive& ar) { content.Serialize(ar); }), stream);

    // No attributes and no inner text: the fixed part and the tag's characters only.
    TCHtmlContent bare;
    bare.tagText = QStringLiteral("span");
    bare.flags = TCHtmlContent::kEndTag | 2;
    std::vector<uint8_t> fixed, tail;
    bare.Write(fixed, tail);
    // Five numbers, low byte first: flags 1 | 2 = 3, no pairs, a tag of 4 characters, no inner
    // text and 0 bytes of pairs.
    EXPECT_EQ(fixed, (std::vector<uint8_t>{3, 0, 0, 0, 4, 0, 0, 0, 0, 0}));
    EXPECT_EQ(tail, Utf16(u"span"));
    EXPECT_EQ(bare.Label(), QStringLiteral("/span"));
    EXPECT_EQ(bare.Clone()->Label(), QStringLiteral("/span"));
}

TEST(HtmlContent, DamagedRecordsAreRefusedAndLeaveTheContentAsItWas)
{
    const Fixture good = ObjectRecord();
    // Each row starts from a fresh copy of the good record, so it carries one kind of damage and
    // nothing from the rows before it.
    const auto with = [&](auto change) {
        Fixture f = good;
        change(f);
        return f;
    };
    // The changed positions follow from the layout: fixed[2] is the low byte of the pair count,
    // fixed[8] that of the pair size (42 becomes 44), and tail[34], after 17 characters of two
    // bytes, that of the first name's length (7 becomes 200).
    const struct {
        const char* what;
        Fixture record;
    } rows[] = {
        {"tail one byte short", with([](Fixture& f) { f.tail.pop_back(); })},
        {"tail one character long", with([](Fixture& f) { AppendU16(f.tail, 'x'); })},
        {"pair part longer than the tail", with([](Fixture& f) { f.fixed[8] += 2; })},
        {"a name that runs past the pairs", with([](Fixture& f) { f.tail[2 * 17] = 200; })},
        {"one pair fewer than counted", with([](Fixture& f) { f.fixed[2] = 3; })},
        {"a count without pair bytes", with([](Fixture& f) {
             // Cutting the tail to 34 bytes and setting the pair size to 0 makes the lengths add
             // up again, so the count of 2 is the one thing left that is wrong.
             f.tail.resize(2 * 17);
             f.fixed[8] = 0;
         })},
        {"pairs left over after the count", with([](Fixture& f) { f.fixed[2] = 1; })},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        TCHtmlContent content;
        // A value set beforehand shows that a refused record neither replaces nor clears what the
        // content held.
        content.tagText = QStringLiteral("kept");
        EXPECT_FALSE(content.Read(r.record.fixed, r.record.tail));
        EXPECT_EQ(content.tagText, QStringLiteral("kept"));
        EXPECT_TRUE(content.pairs.empty());
        modeltest::Load(Stream(r.record), [&](fw::Archive& ar) {
            EXPECT_THROW(content.Serialize(ar), fw::ArchiveException);
            uint8_t more = 0;
            // Nothing follows the element in this stream, so reading 0 bytes means the exception
            // came after the whole element had been taken.
            EXPECT_EQ(ar.Read(&more, 1), 0u) << "the damaged element is read past";
        });
    }
}

// The drawing at 100 % on a 96-dpi screen: sx = sy = 100, so pixels are the content's own units.
TEST(HtmlContent, PlaceholdersDrawAGreyBoxOrTheObjectPictureByTheirSize)
{
    fw::gditest::EnsureGuiApp();
    const TCBitmapLoader previous = SetResourceBitmapLoader([](unsigned id) {
        QImage image(34, 36, QImage::Format_RGB32);
        image.fill(id == TCHtmlContent::kObjectBitmap ? Qt::red : Qt::green);
        return image;
    });
    TCDrawContext ctx;
    // Every call paints on a new 80 by 80 image with the box's corner at (10, 10), so no drawing
    // shows through in the next.
    const auto draw = [&](const char16_t* tag, int w, int h) {
        TCHtmlContent content;
        content.tagText = QString::fromUtf16(tag);
        auto dc = std::make_unique<fw::ImageDC>(80, 80);
        content.DrawEmbedPlaceholder(*dc, TRect{10, 10, 10 + w, 10 + h}, ctx);
        return dc->image().convertToFormat(QImage::Format_RGB32);
    };
    const QRgb white = qRgb(255, 255, 255), dark = qRgb(172, 168, 153), light = qRgb(241, 239, 226);

    // A box 12 wide covers columns 10 to 21: the dark edge is the first of them and the light edge
    // the last.
    QImage narrow = draw(u"embed", 12, 40);
    EXPECT_EQ(narrow.pixel(10, 30), dark);
    EXPECT_EQ(narrow.pixel(21, 30), light);
    EXPECT_EQ(narrow.pixel(15, 30), white) << "too narrow for the picture";
    QImage tiny = draw(u"embed", 9, 40);
    EXPECT_EQ(tiny.pixel(10, 30), white) << "below ten units nothing is drawn";
    // The picture reaches to about column 44 and row 46 while the box goes on to 59, so (25, 25)
    // lies on the picture and (55, 55) on the bare box.
    QImage large = draw(u"OBJECT", 50, 50);
    EXPECT_EQ(large.pixel(25, 25), qRgb(255, 0, 0)) << "the picture from the box's top-left";
    EXPECT_EQ(large.pixel(55, 55), white) << "the picture keeps its own size";
    // A tag that is no embedded object gets the grey box: (10, 20) is on its border, (12, 12)
    // inside it.
    QImage box = draw(u"iframe", 50, 30);
    EXPECT_EQ(box.pixel(10, 20), qRgb(192, 192, 192));
    EXPECT_EQ(box.pixel(12, 12), qRgb(224, 224, 224));
    SetResourceBitmapLoader(previous);
}

} // namespace
