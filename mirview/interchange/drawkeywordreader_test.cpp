/*
 * Sends drawing objects through CRtfWriter and back through CDrawKeywordReader, then compares the
 * parsed values and the rebuilt objects with the sources. The fixture opens a new document, hangs
 * objects on the first line of its body, writes the RTF and cuts each private drawing group out
 * into a file of its own. Objects must be anchored before the groups are taken, since the groups
 * are cut from one finished write. The other tests hand the reader short texts written by hand, to
 * pin down its error codes, its limits on counts and its scanning rules.
 */
#include "interchange/drawkeywordreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "drawing/drawbasic.h"
#include "drawing/drawobj.h"
#include "drawing/linker.h"
#include "drawing/texture.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "include/outlinetext.h"
#include "pictures/dib_testing.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "interchange/rtfwriter.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "shapes/blockarrow.h"
#include "shapes/placard.h"
#include "shapes/tag.h"
#include "shapes/template.h"

namespace {

// Each test gets a new document and temporary folder. The document is set up before any object is
// anchored, because Anchor needs the page and line that SetUp finds.
class DrawKeywordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        ASSERT_TRUE(doc.OnNewDocument());
        line = doc.GetBodyPages()->GetAt(0)->GetFirstFrame()->GetFirstLine();
        // A fatal failure in SetUp keeps the test body from running, so the tests use the line
        // without checking it again.
        ASSERT_TRUE(line);
    }

    // A frame of the type holding the object, anchored at the start of the first body line.
    TCFrame* Anchor(int type, std::unique_ptr<TCDrawObj> obj, bool asGraphic = false)
    {
        TCFrame* frame = doc.NewFrame(type);
        // 2000 wide and 1500 high, the same extent as most of the objects the tests put into it.
        frame->m_rect = {1000, 1000, 3000, 2500};
        frame->SetPage(doc.GetBodyPages()->GetAt(0), 0);
        // The place chosen here decides where a test looks for the object later: the auto shapes
        // go in as graphic attribute and are read with GetGrapAtt, the connector as content and is
        // read with GetContent.
        if (asGraphic)
            frame->SetGrapAtt(std::move(obj));
        else
            frame->SetContent(std::move(obj));
        doc.GetBodyAnchoredFrames()->AddFrame(frame, TCFrame::kNoZOrder);
        TCCharNode anchor;
        // The character node ties the frame to the text: its value is the frame's id, so the frame
        // must have its id before this point.
        anchor.kind = 3;
        anchor.value = uint32_t(frame->m_id);
        // Inserting at 0 puts the newest anchor first. The round-trip test counts its sources
        // backwards because of this, so a change of position here must be matched there.
        line->EnsureNodes()->InsertAt(0, anchor);
        return frame;
    }

    // Pen, brush, shade and arrows of their own for each object.
    static void Dress(TCDrawObj& obj, int n)
    {
        // The width and the foreground colour differ for each n, so a group matched with the wrong
        // source shows up. For n = 4 the call gets 1 + 4 % 3 = 2, width 24, 4 % 5 = 4 and 4 % 2 =
        // 0.
        obj.SetPen(1 + n % 3, 20 + n, 0x102030u + uint32_t(n), 0x405060, uint8_t(n % 5), n % 2);
        obj.SetBrush(1, 0x0000FFu + uint32_t(n), 0x00FF00, uint8_t(2 + n % 4));
        obj.m_brush.m_angle = 45 + n;
        obj.m_brush.m_colors = {0x112233u, 0x445566u + uint32_t(n)};
        // One offset is positive and the other negative (30 and -40 for n = 0), so both the sign
        // and the order of the two must survive the trip.
        obj.SetShade(0x777777, uint8_t(1), int16_t(30 + n), int16_t(-40 - n), 1);
        obj.SetArrowStyles(n % 3, (n + 1) % 3);
    }

    // The private groups of the document's RTF, each as a file for the reader.
    std::vector<QString> Groups()
    {
        const QString path = m_dir.filePath(QStringLiteral("d.rtf"));
        CRtfWriter writer(&doc);
        EXPECT_EQ(writer.WriteDocument(path), 1);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray rtf = f.readAll();
        std::vector<QString> out;
        // The search goes on one byte after the last match, not after its end, so the group's
        // length has no part in finding the next one.
        for (qsizetype at = rtf.indexOf("{\\zel{"); at >= 0; at = rtf.indexOf("{\\zel{", at + 1)) {
            int depth = 0;
            qsizetype end = at;
            for (; end < rtf.size(); ++end) {
                // A backslash takes the next byte with it, so an escaped brace in the text does
                // not change the depth.
                if (rtf[end] == '\\') {
                    ++end;
                    continue;
                }
                // The first brace of the match brings the depth to 1 and the second to 2. The loop
                // stops on the brace that brings it back to 0, which is why the cut below takes
                // end - at + 1 bytes.
                if (rtf[end] == '{')
                    ++depth;
                else if (rtf[end] == '}' && --depth == 0)
                    break;
            }
            const QString file = m_dir.filePath(QStringLiteral("g%1.txt").arg(out.size()));
            // The file object ends with each pass of the loop, which flushes and closes the file
            // before a reader opens it.
            QFile g(file);
            EXPECT_TRUE(g.open(QIODevice::WriteOnly));
            g.write(rtf.mid(at, end - at + 1));
            out.push_back(file);
        }
        return out;
    }

    // Puts hand-written text into a new file and returns its path. The count goes up before it is
    // used, so names start at k1.txt and no two calls in a test share one. The file is closed on
    // return, so a reader can be built straight from the result.
    QString WriteFile(const QByteArray& text)
    {
        const QString file = m_dir.filePath(QStringLiteral("k%1.txt").arg(++m_files));
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return file;
    }

    CZelDoc doc;
    // Borrowed from the document's first frame, not owned here.
    TCLine* line = nullptr;
    QTemporaryDir m_dir;
    int m_files = 0;
};

// Covers the basic figures, three auto shapes, a connector and text art in one document, so that
// the groups must also stay apart from each other.
TEST_F(DrawKeywordTest, DrawingObjectsComeBackFromTheirGroups)
{
    struct Source {
        int frameType;
        TCDrawObj* obj;
    };
    std::vector<Source> sources;
    // The raw pointer is taken before the move, because obj is empty afterwards. The number given
    // to Dress is the size before the push, so the first object gets 0.
    auto add = [&](int type, std::unique_ptr<TCDrawObj> obj, bool graphic = false) {
        Dress(*obj, int(sources.size()));
        TCDrawObj* raw = obj.get();
        Anchor(type, std::move(obj), graphic);
        sources.push_back({type, raw});
    };
    auto lineObj = std::make_unique<TCDrawLine>();
    lineObj->SetAsLine({0, 0}, {2000, 1500});
    add(4, std::move(lineObj));
    auto rect = std::make_unique<TCDrawRectangle>();
    rect->SetAsRectangle({0, 0}, {2000, 1500});
    add(5, std::move(rect));
    auto round = std::make_unique<TCDrawRoundRect>();
    round->SetAsRoundRect({0, 0}, {2000, 1500}, 300);
    add(6, std::move(round));
    auto poly = std::make_unique<TCDrawPoly>();
    // The last point has a negative x, so signed coordinates are covered too.
    poly->SetAsPoly({{0, 0}, {2000, 100}, {1500, 1500}, {-30, 900}});
    add(8, std::move(poly));
    auto arc = std::make_unique<TCDrawArc>();
    arc->SetAsArc({0, 0}, {2000, 1500});
    add(9, std::move(arc));
    auto pie = std::make_unique<TCDrawPie>();
    pie->SetAsPie({0, 0}, {2000, 1500}, {1000, 750});
    add(10, std::move(pie));
    for (int code : {300, 400, 500}) {
        std::unique_ptr<TCTemplate> shape = CreateAutoShapeForCode(code);
        ASSERT_TRUE(shape) << code;
        shape->CreateShape({0, 0, 2000, 1500}, code);
        add(3, std::move(shape), true);
    }
    auto link = std::make_unique<TCLinker>();
    link->SetPoints({{0, 0}, {1000, 0}, {1000, 800}, {2000, 800}});
    // The sides and the three offsets all differ, so values that change places on the way are
    // noticed.
    link->m_startSide = 1;
    link->m_endSide = 2;
    link->m_startStub = {10, 20};
    link->m_middleOffset = {30, 40};
    link->m_endStub = {50, 60};
    add(21, std::move(link));
    auto art = std::make_unique<TCTexture>();
    fw::LogFont lf;
    lf.height = -240;
    lf.weight = 700;
    lf.charSet = 129;
    lf.faceName = QStringLiteral("Batang");
    tagCharOption options;
    options.shape = 3;
    options.align = 2;
    // Korean and Latin characters together check that the text is not limited to one byte per
    // character.
    art->SetTextAndFont(QStringLiteral("한글 art"), &lf, 0x0000FF, 0xFFFFFF, &options);
    add(22, std::move(art));

    const std::vector<QString> groups = Groups();
    // Must stop the test on a mismatch, since the loop below uses the group's index to reach into
    // sources.
    ASSERT_EQ(groups.size(), sources.size());
    // The anchors were put at the line's start one before the other: the groups come in reverse.
    for (size_t i = 0; i < sources.size(); ++i) {
        // With 11 sources, group 0 belongs to sources[10], the text art, and group 10 to
        // sources[0], the line.
        const TCDrawObj& src = *sources[sources.size() - 1 - i].obj;
        SCOPED_TRACE(testing::Message() << "object kind " << src.GetKind() << " file " << groups[i].toStdString());
        CDrawKeywordReader reader(groups[i]);
        reader.Parse();
        EXPECT_TRUE(reader.Errors().empty());
        EXPECT_EQ(reader.m_kind, src.GetKind());
        int32_t style = 0, width = 0, endShape = 0;
        uint32_t fore = 0, back = 0;
        uint8_t pattern = 0;
        src.GetPen(style, width, fore, back, pattern, endShape);
        EXPECT_EQ(reader.m_penStyle, style);
        EXPECT_EQ(reader.m_penWidth, width);
        EXPECT_EQ(reader.m_penFore, fore);
        EXPECT_EQ(reader.m_penBack, back);
        EXPECT_EQ(reader.m_penPattern, pattern);
        EXPECT_EQ(reader.m_endLineShape, endShape);
        int32_t kind = 0;
        // Overwrites the fore, back and pattern that GetPen filled, so the pen checks have to stay
        // above this call.
        src.GetBrush(kind, fore, back, pattern);
        EXPECT_EQ(reader.m_brushStyle, kind);
        EXPECT_EQ(reader.m_brushFore, fore);
        EXPECT_EQ(reader.m_brushBack, back);
        EXPECT_EQ(reader.m_brushPattern, pattern);
        EXPECT_EQ(reader.m_brushAngle, src.m_brush.m_angle);
        EXPECT_EQ(reader.m_spectrum, src.m_brush.m_colors);
        uint32_t shade = 0;
        uint8_t shadeKind = 0;
        int16_t sx = 0, sy = 0;
        int32_t shown = 0;
        src.GetShade(shade, shadeKind, sx, sy, shown);
        EXPECT_EQ(reader.m_shadeColour, shade);
        EXPECT_EQ(reader.m_shadePattern, shadeKind);
        EXPECT_EQ(reader.m_shadeSide, sx);
        EXPECT_EQ(reader.m_shadeCeil, sy);
        EXPECT_EQ(reader.m_shadeView, shown);
        const std::vector<TPoint>& points = src.GetPoints();
        EXPECT_EQ(reader.m_points, points);
        EXPECT_EQ(reader.m_corners, src.GetCorners());
        EXPECT_EQ(reader.m_roundValue, src.GetCornerRadius());
        // The object the reader makes equals the source in the same values.
        std::unique_ptr<TCFrame> frame = reader.CreateFrame(&doc);
        ASSERT_TRUE(frame);
        // The frame type is not always kept: the plain rectangle is of kind 1 and was anchored in
        // a frame of type 5, yet comes back in one of type 6.
        EXPECT_EQ(frame->m_type, src.GetKind() == 1 ? 6 : sources[sources.size() - 1 - i].frameType);
        if (auto* text = dynamic_cast<const TCTexture*>(&src)) {
            fw::LogFont font;
            int32_t c1 = 0, c2 = 0;
            tagCharOption o;
            EXPECT_EQ(reader.m_text, text->GetTextAndFont(&font, &c1, &c2, &o));
            EXPECT_EQ(reader.m_text, QStringLiteral("한글 art"));
            EXPECT_EQ(reader.m_font.height, font.height);
            EXPECT_EQ(reader.m_font.weight, font.weight);
            EXPECT_EQ(reader.m_shape, o.shape);
        }
        if (auto* shape = dynamic_cast<const TCTemplate*>(&src)) {
            EXPECT_EQ(reader.m_shapeCode, shape->GetShapeCode());
            // The shape comes back with the source's paths, handles, sites and text box.
            auto* made = dynamic_cast<TCTemplate*>(frame->GetGrapAtt());
            ASSERT_TRUE(made);
            // Without this, two empty outlines would pass the comparison that follows.
            EXPECT_FALSE(shape->m_outline.points.empty());
            EXPECT_EQ(made->m_outline, shape->m_outline);
            EXPECT_EQ(made->m_second, shape->m_second);
            EXPECT_EQ(made->m_third, shape->m_third);
            EXPECT_EQ(made->GetHandlePoints(), shape->GetHandlePoints());
            EXPECT_EQ(made->GetSites(), shape->GetSites());
            EXPECT_EQ(made->GetTextRect({}), shape->GetTextRect({}));
            EXPECT_EQ(made->GetSecondRect(), shape->GetSecondRect());
            if (auto* placard = dynamic_cast<const TCPlacard*>(shape)) {
                ASSERT_TRUE(dynamic_cast<TCPlacard*>(made));
                EXPECT_EQ(dynamic_cast<TCPlacard*>(made)->m_wingSize, placard->m_wingSize);
            }
            if (auto* tag = dynamic_cast<const TCTag*>(shape)) {
                ASSERT_TRUE(dynamic_cast<TCTag*>(made));
                EXPECT_EQ(dynamic_cast<TCTag*>(made)->m_tipIndex, tag->m_tipIndex);
            }
            if (auto* arrow = dynamic_cast<const TCBlockArrow*>(shape)) {
                auto* back = dynamic_cast<TCBlockArrow*>(made);
                ASSERT_TRUE(back);
                for (int k = 0; k < 6; ++k)
                    EXPECT_EQ(back->m_adjust[k], arrow->m_adjust[k]) << k;
            }
        }
        if (auto* link = dynamic_cast<const TCLinker*>(&src)) {
            EXPECT_EQ(reader.m_srcStyle, link->m_startSide);
            EXPECT_EQ(reader.m_dstStyle, link->m_endSide);
            // The offsets come in the order start stub, middle, end stub, so index 1 is the middle
            // one. The size is asserted first because of that index.
            ASSERT_EQ(reader.m_pointOffsets.size(), 3u);
            EXPECT_EQ(reader.m_pointOffsets[1], link->m_middleOffset);
            auto* made = dynamic_cast<TCLinker*>(frame->GetContent());
            ASSERT_TRUE(made);
            EXPECT_EQ(made->m_endStub, link->m_endStub);
            EXPECT_EQ(made->m_startFrameId, 0) << "the connector's frames are not taken";
        }
    }
}

// Here the frame itself is the picture object and the rectangle is its content, so the group has
// to carry both the picture settings and the drawing object.
TEST_F(DrawKeywordTest, APictureFillsSettingsTravelWithoutItsBytes)
{
    TCImgStack* store = doc.GetImgStack();
    const int32_t key = store->AddImageData(QString(), TestDib(7), true);
    // Anchor makes its frame with NewFrame and cannot take this one, so its steps are repeated by
    // hand, including the id that the anchor node needs.
    auto* picture = new TCImgObj(QStringLiteral("/tmp/그림.bmp"), store, key, true);
    picture->m_type = TCFrame::kRectangle;
    picture->m_id = doc.NewFrameId();
    picture->m_flags |= TCFrame::kFlagPicture;
    // Four different values, so that sides read in the wrong order are caught.
    picture->m_crop = {11, 22, 33, 44};
    picture->m_tone[0] = -3;
    picture->m_rect = {1000, 1000, 3000, 2500};
    picture->SetPage(doc.GetBodyPages()->GetAt(0), 0);
    auto rect = std::make_unique<TCDrawRectangle>();
    rect->SetAsRectangle({0, 0}, {2000, 1500});
    picture->SetContent(std::move(rect));
    doc.GetBodyAnchoredFrames()->AddFrame(picture, TCFrame::kNoZOrder);
    TCCharNode anchor;
    anchor.kind = 3;
    anchor.value = uint32_t(picture->m_id);
    line->EnsureNodes()->InsertAt(0, anchor);

    const std::vector<QString> groups = Groups();
    ASSERT_EQ(groups.size(), 1u);
    CDrawKeywordReader reader(groups[0]);
    reader.Parse();
    ASSERT_TRUE(reader.m_picture);
    const TCDrawPictureSettings& p = *reader.m_picture;
    EXPECT_EQ(p.crop.left, 11);
    EXPECT_EQ(p.crop.top, 22);
    EXPECT_EQ(p.crop.right, 33);
    EXPECT_EQ(p.crop.bottom, 44);
    // The first tone entry arrives as brightness, with its sign.
    EXPECT_EQ(p.brightness, -3);
    EXPECT_EQ(p.pictureId, key);
    EXPECT_EQ(p.vectorFlag, 0);
    // The data size arrives in the size member; the bytes never travel.
    EXPECT_EQ(p.size, 48);
    EXPECT_EQ(p.dataSize, 48);
    // Also true for an empty vector, so this holds whether or not the reader makes room for the
    // data.
    EXPECT_TRUE(std::all_of(p.data.begin(), p.data.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(reader.m_kind, 1);
}

TEST_F(DrawKeywordTest, DamagedFilesFailWithTheirCodesAndAllocateNothingFromACount)
{
    // The reader shows a message for each error, and the responder receives it in the test. It is
    // declared before the scope object so that it outlives it.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // The code tells which element was due when reading stopped. In the last case x is followed by
    // type where y should stand, giving kBadTripleY. In the wrong text keyword case a size of 2 is
    // followed by one \v and then a colour, giving kBadValue.
    const struct {
        const char* name;
        QByteArray text;
        int code;
    } cases[] = {
        {"huge point count", "{\\tp \\tdbasevectorpointcnt2000000000 \\tdbasevectorpointx1 }", CDrawKeywordReader::kBadPair},
        {"negative count", "{\\tp \\tdspectrumcolorsize-5 \\tdspectrumcolor1 }", CDrawKeywordReader::kBadValue},
        {"wrong array keyword", "{\\tp \\tdbasevectorcnt2 \\tdbasevectorvectorx1 \\tdbasevectorpointy2 }",
         CDrawKeywordReader::kBadPair},
        {"wrong text keyword", "{\\tp \\tdtttextsize2 \\v65 \\tdttcolor1 }", CDrawKeywordReader::kBadValue},
        {"triple cut short", "{\\tp \\tdtemplatelinevectorsize1 \\tdtemplatelinevectorarrayx1 \\tdtemplatelinevectortype1 }",
         CDrawKeywordReader::kBadTripleY},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDrawKeywordReader reader(WriteFile(c.text));
        reader.Parse();
        // Exactly one: the elements left over after a failed array must not raise errors of their
        // own.
        ASSERT_EQ(reader.Errors().size(), 1u);
        EXPECT_EQ(reader.Errors()[0], c.code);
        EXPECT_TRUE(reader.m_points.empty());
        // In the wrong array keyword case an x was already read, and it must not leave a
        // half-filled corner behind.
        EXPECT_TRUE(reader.m_corners.empty());
        EXPECT_TRUE(reader.m_spectrum.empty());
    }
    // A picture group's size gives no more room than the bytes left could fill; a cut "\'"
    // reads nothing past the end.
    CDrawKeywordReader picture(WriteFile("{\\timg2000000000 \\timgid7 }\\'"));
    picture.Parse();
    ASSERT_TRUE(picture.m_picture);
    // The impossible size does not end the group: the settings after it are still read.
    EXPECT_EQ(picture.m_picture->pictureId, 7);
    // The whole text is only 29 bytes long, against the 2000000000 it asks for.
    EXPECT_LT(picture.m_picture->data.size(), 64u);
}

TEST_F(DrawKeywordTest, ScannerRules)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // Negative values, a keyword without a value, the text after the starting group, text split
    // over lines, escapes.
    CDrawKeywordReader reader(WriteFile("{\\tp \\tdarrowstart-7 \\tdframedirection \\tdstylemain\r\n5 "
                                        "\\tdtttextsize2 \\v54620\\v65 \\tdbasevectorcnt0 \\tdroundvalue99999999999 "
                                        "\\tdshadeview-99999999999 }\\tdarrowend9 "));
    reader.Parse();
    EXPECT_TRUE(reader.Errors().empty());
    EXPECT_EQ(reader.m_startArrow, -7);
    // The default is 1, so 0 shows that a keyword without a value is applied as zero and not
    // skipped.
    EXPECT_EQ(reader.m_direction, 0);
    // Each \v holds one character code in decimal: 54620 is U+D55C and 65 is the letter A.
    EXPECT_EQ(reader.m_text, QStringLiteral("한A"));
    // The default is -1, so 0 shows that an empty array was read, and without an error.
    EXPECT_EQ(reader.m_cornerCount, 0);
    EXPECT_TRUE(reader.m_corners.empty());
    EXPECT_EQ(reader.m_endArrow, 0) << "read past the closing brace";
    // Numbers beyond 32 bits stop at the limits.
    EXPECT_EQ(reader.m_roundValue, INT32_MAX);
    // Wrapping to 32 bits would give 1215752191 for 99999999999 and -1215752191 for its negative,
    // both of which look like ordinary values.
    EXPECT_EQ(reader.m_shadeView, INT32_MIN);
    // A line end ends the keyword: its value is empty.
    EXPECT_EQ(reader.m_kind, 0);
    // A kind outside 0..9 makes nothing.
    CDrawKeywordReader odd(WriteFile("{\\tdstylemain12 }"));
    // Parsing accepts the 12. The kind is only turned down when an object or a frame is asked for,
    // and both calls then give null.
    odd.Parse();
    EXPECT_FALSE(odd.CreateDrawObject());
    EXPECT_FALSE(odd.CreateFrame(&doc));

    // A file that is not there: its message, nothing parsed.
    CDrawKeywordReader missing(m_dir.filePath(QStringLiteral("none.txt")));
    EXPECT_FALSE(missing.HasText());
    // The message comes from the constructor, as Parse is not called on this reader. The count of
    // one also shows that the two readers before it raised no message.
    EXPECT_EQ(prompts.Shown().size(), 1u);
}

} // namespace
