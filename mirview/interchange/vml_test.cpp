// VML both ways: the path, points and length languages; drawings written into exported HTML as
// VML with their stand-in pictures, checked by outside tools; exported and hand-written VML read
// back into drawing frames through the program's own open path.
#include <cstdlib>
#include <map>

#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QRandomGenerator>
#include <QUrl>

#include <gtest/gtest.h>

#include "app/services.h"
#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/clipboardclip.h"
#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "drawing/drawobj.h"
#include "editing/charnode.h"
#include "editing/frameorder.h"
#include "editing/shapecreate.h"
#include "editing/zelop.h"
#include "framework/clipboard.h"
#include "framework/prompt.h"
#include "interchange/htmlinsert.h"
#include "interchange/htmlpaste.h"
#include "interchange/htmlwriter.h"
#include "interchange/vmlpath.h"
#include "interchange/vmlreader.h"
#include "model/frame.h"
#include "model/framecopy.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "imgfx.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages.h"
#include "shapes/template.h"

using automationtest::AppHost;
using namespace Qt::StringLiterals;

namespace {

// A file that cannot be opened gives the same empty array as an empty file. No error is reported
// here, so a missing export shows up in the caller's next check on the content.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Standard output and standard error are merged, so the text a caller prints on failure includes
// the tool's own error message. A program that cannot be started, or that crashes, gives -1, which
// no caller takes for the 0 it expects. When the start fails, *output is left as the caller had
// it.
int RunTool(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    p.waitForFinished(60000);
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The points are turned into one string so that a whole list is compared in a single check and a
// failure prints both lists. There is no separator between points: {1,2} and {3,4} give
// "(1,2)(3,4)", and an empty list gives an empty string.
std::string Points(const std::vector<TPoint>& pts)
{
    std::string s;
    for (const TPoint& p : pts)
        s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

// Each row gives a path and the state the parser should end in: its points and its four flags. A
// fresh parser is used for each row, so nothing carries over from one path to the next.
TEST(VmlPath, CommandsNumbersAndFlags)
{
    // The order of the four flags in a row is closed, curved, arc, arcByBox. A path with an arc
    // command ends with just one of the last two set, and the other paths leave both false. The
    // rows also fix how relative numbers count. For r each pair starts from the point before it,
    // so from 10,10 the pairs 5,5 and 1,1 give 15,15 and 16,16. For v the three pairs all start
    // from the current point, so 1,1 then 2,2 then 3,3 give 11,11, 12,12 and 13,13.
    struct Case {
        const char* path;
        std::string points;
        bool closed, curved, arc, arcByBox;
    } cases[] = {
        {"m0,0l21600,0,21600,21600,0,21600xe", "(0,0)(21600,0)(21600,21600)(0,21600)", true, false, false, false},
        // The comma after a blank is an empty value: m gets 10, 0 and 20.
        {"m 10 ,20", "(10,0)", false, false, false, false},
        // A path ending in a comma passes one more 0.
        {"m5,", "(5,0)", false, false, false, false},
        {"M 1\t2\r\nL 3 4 E", "(1,2)(3,4)", false, false, false, false},
        {"m0,0c10,0,20,10,30,30c40,40,50,50,60,60e", "(0,0)(10,0)(20,10)(30,30)(40,40)(50,50)(60,60)", false, true, false,
         false},
        {"m10,10r5,5,1,1e", "(10,10)(15,15)(16,16)", false, false, false, false},
        {"m10,10v1,1,2,2,3,3e", "(10,10)(11,11)(12,12)(13,13)", false, true, false, false},
        {"m0,0qx21600,21600e", "(0,0)(21600,21600)", false, false, true, false},
        // Once an arc is read, later commands are ignored.
        {"m0,0qy5,5,9,9l7,7e", "(0,0)(5,5)", false, false, true, false},
        {"m3,3ar0,0,100,80,0,40,100,40l50,40xe", "(0,0)(100,80)(0,40)(100,40)", false, false, false, true},
        {"at0,0,10,10,1,2,3,4", "(1,2)(3,4)", false, false, true, false},
        // A command right after a command drops the first unapplied; 10.5 is two numbers.
        {"m1,2lx", "(1,2)", true, false, false, false},
        {"m10.5e", "(10,5)", false, false, false, false},
        {"", "", false, false, false, false},
        {"l", "", false, false, false, false},
        {"m-5,+e", "(-5,0)", false, false, false, false},
    };
    for (const Case& c : cases) {
        // The path is attached to each failure message, because the checks below read the same for
        // all the rows.
        SCOPED_TRACE(c.path);
        CVmlPathParser p;
        p.Parse(QString::fromLatin1(c.path));
        EXPECT_EQ(Points(p.points), c.points);
        EXPECT_EQ(p.closed, c.closed);
        EXPECT_EQ(p.curved, c.curved);
        EXPECT_EQ(p.arc, c.arc);
        EXPECT_EQ(p.arcByBox, c.arcByBox);
    }
    // Scaling into a rectangle; a coordinate size of 0 counts as 1 (no division by zero).
    CVmlPathParser p;
    // The first two arguments are the width and height of the target, the next two its left and
    // top, and the last two the coordinate size. Point 100,50 in a space of 100 by 100 becomes 10
    // + 1000 * 100 / 100 = 1010 and 20 + 500 * 50 / 100 = 270.
    p.Parse(u"m0,0l100,50e");
    p.ScaleToRect(1000, 500, 10, 20, 100, 100);
    EXPECT_EQ(Points(p.points), "(10,20)(1010,270)");
    // Scaling changes the stored points in place, so this call starts from the result of the one
    // before. The coordinate sizes 0 and -3 both act as 1: 10 * 2 / 1 = 20 and 270 * 2 / 1 = 540.
    // Swapping the two calls would change both expected lists.
    p.ScaleToRect(2, 2, 0, 0, 0, -3);
    EXPECT_EQ(Points(p.points), "(20,40)(2020,540)");
}

TEST(VmlPath, PointsLengthsArrowsAndTheShapeTypeTable)
{
    std::vector<TPoint> pts;
    // Each number carries its own unit. A point is 20 twips, so 10pt is 200, and a bare number is
    // a pixel of 15 twips, so 30 is 450. Commas and blanks separate numbers alike.
    ParseVmlPoints(u"10pt,20pt 30,40", pts);
    EXPECT_EQ(Points(pts), "(200,400)(450,600)");
    // A token longer than any fixed buffer is still one number.
    pts.clear();
    // Three numbers make one point, and the 7 without a partner is dropped. Only y is checked,
    // since the x of 31 digits is far outside the range of an int; the check is that the 2pt after
    // it is still read as its own number, 40.
    ParseVmlPoints(QStringLiteral("1") + QString(30, u'0') + QStringLiteral(" 2pt 7"), pts);
    ASSERT_EQ(pts.size(), 1u);
    EXPECT_EQ(pts[0].y, 40);

    // The expected values pin down the rounding. The number is cut to a whole one before its unit
    // is applied, so 2.9pt is 2 * 20 = 40 and not 58. An inch counts as 1417 twips, not as 96
    // pixels of 15, which would be 1440. A bare 7 stays 7 when inShape is set and is 7 pixels, 105
    // twips, when it is not.
    struct Length {
        const char* text;
        bool inShape;
        int twips;
    } lengths[] = {{"10px", true, 150}, {"3pt", true, 60}, {"1in", true, 1417}, {"10mm", true, 566},
                   {"2.9pt", true, 40}, {"1pc", true, 240},  {"7", true, 7},      {"7", false, 105}};
    for (const Length& l : lengths)
        EXPECT_EQ(ParseVmlLength(QString::fromLatin1(l.text), l.inShape, nullptr, true, true, false), l.twips) << l.text;
    // A group of coordinate size 1000 and 2000 twips wide: 500 lands 1000 twips in.
    VmlGroupSpace g;
    g.left = 300;
    g.right = 2300;
    g.top = 0;
    g.bottom = 1000;
    // The last three arguments choose the axis, whether the value is a position, and whether the
    // group's own corner is added. Across, 500 of 1000 units over 2000 twips is 1000, and with the
    // corner at 300 it is 1300. On the other axis the group is 1000 twips tall, so 500 stays 500.
    EXPECT_EQ(ParseVmlLength(u"500", true, &g, true, true, false), 1000);
    EXPECT_EQ(ParseVmlLength(u"500", true, &g, true, true, true), 1300);
    EXPECT_EQ(ParseVmlLength(u"500", true, &g, false, false, false), 500);
    // With an origin of 100 a position of 600 is (600 - 100) * 2 = 1000, while a width of 600 is
    // 600 * 2 = 1200. Taking the origin off a size as well would shrink every member of a group
    // whose origin is not zero.
    g.originX = 100;
    EXPECT_EQ(ParseVmlLength(u"600", true, &g, true, true, false), 1000) << "a position counts from the origin";
    EXPECT_EQ(ParseVmlLength(u"600", true, &g, true, false, false), 1200) << "a size does not";
    g.coordWidth = 0;
    EXPECT_EQ(ParseVmlLength(u"3", true, &g, true, false, false), 6000) << "a coordinate size of 0 counts as 1";

    // The names are matched with regard to case: "Block" gives 0, the same as an empty name.
    EXPECT_EQ(ParseArrowName(u"block"), 1);
    EXPECT_EQ(ParseArrowName(u"oval"), 5);
    EXPECT_EQ(ParseArrowName(u"Block"), 0);
    EXPECT_EQ(ParseArrowName(u""), 0);

    // Our auto-shapes name their drawing shape type so that the table gives their code back,
    // but for the two numbers that share a code with 1 and 2.
    int checked = 0;
    // Each shape type number goes through the table to our code, and a bare template object with
    // that code must name the same number again. Numbers the table does not know give 0 and are
    // passed over.
    for (int n = 0; n < 300; ++n) {
        const int code = MapVmlShapeTypeToShapeCode(n);
        if (!code)
            continue;
        ++checked;
        TCTemplate probe;
        probe.m_shapeCode = code;
        TCTemplate* shape = &probe;
        // These two share their code with another number, and the way back can give just one
        // number per code. The check is therefore turned round: the answer must be something other
        // than n.
        if (n == 109 || n == 176) {
            EXPECT_NE(shape->GetOfficeShapeType(), n);
            continue;
        }
        EXPECT_EQ(shape->GetOfficeShapeType(), n) << "code " << code;
    }
    // The count keeps the loop from passing on nothing. If the table gave 0 for every number, no
    // check inside the loop would run. A new entry in the table below 300 has to raise this
    // figure.
    EXPECT_EQ(checked, 123);
    EXPECT_EQ(MapVmlShapeTypeToShapeCode(14), 0);
    // The table has no code for 202. The reader handles that text box type apart from the table,
    // as the hand-written markup further down shows, where a shape of type 202 becomes a frame
    // with code 200.
    EXPECT_EQ(MapVmlShapeTypeToShapeCode(202), 0);
}

// The frames of a document's body pages, floating and in-line, groups with their members.
std::vector<TCFrame*> Frames(CZelDoc* doc, bool members = false)
{
    // The result is in page order and then in list order, which the z-index test relies on when it
    // compares positions in it. With members set, each group is followed directly by its members,
    // but a group inside a group is not opened. The pointers still belong to the document, so a
    // list taken before a frame is replaced is out of date afterwards.
    std::vector<TCFrame*> out;
    for (int i = 0; doc->GetBodyPages() && i < doc->GetBodyPages()->GetSize(); ++i) {
        TCFrameList* list = doc->GetBodyPages()->GetAt(i)->GetAnchoredFrameList();
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f)) {
            out.push_back(f);
            if (members && f->GetGroupList())
                for (TCFrame* m = f->GetGroupList()->GetFirst(); m; m = f->GetGroupList()->GetNext(m))
                    out.push_back(m);
        }
    }
    return out;
}

// Nodes that are not text are skipped, so the result holds no marks for pictures or paragraph
// ends, and the text of successive lines runs together. Callers therefore look for a word in it
// instead of comparing the whole string.
QString FrameText(TCFrame* f)
{
    QString all;
    for (TCLine* l = f->GetFirstLine(); l; l = l->GetOwner()->GetNext(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsText())
                all.append(QChar(n->TextCode()));
    return all;
}

// A frame without graphic attributes of its own gives -1. That is the case to expect for a line or
// polygon, whose attributes sit in its content object instead.
int CodeOf(TCFrame* f) { return f->GetGrapAtt() ? f->GetGrapAtt()->GetShapeCode() : -1; }

// The test framework makes a new fixture object for each test, so each test has its own AppHost,
// and it is in place before the test body runs. Documents go through a real file on disk because
// reading by path is what is being tested, including the pictures found relative to that path.
class VmlDocument : public ::testing::Test {
protected:
    // The name may contain a folder, which is made first. EXPECT is used because the ASSERT macros
    // return without a value and cannot stand in a function that returns one; callers check the
    // returned pointer with ASSERT instead.
    CZelDoc* Open(const QByteArray& html, const QString& name)
    {
        const QString path = m_host.File(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
        // The file has to be closed before it is opened as a document, or bytes still held in the
        // write buffer would be missing from what the program reads.
        f.close();
        return TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    }
    AppHost m_host;
};

struct Made {
    TCFrame* frame;
    std::string what;
};

// The test makes one frame of each kind, gives each its own colours, exports the document, checks
// the markup and the picture files, then opens the export and looks for each frame again by place,
// size and colour. The steps depend on each other: the colours are given only after the group is
// made, and the positions are noted before the export.
TEST_F(VmlDocument, DrawingsAreWrittenAsVmlWithPicturesAndReadBackAsTheirFrames)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    ASSERT_TRUE(pic.save(m_host.File(QStringLiteral("pic.png"))));
    CZelDoc* doc = Open("<html><body><p>shapes <img src=\"pic.png\"></p><p>end</p></body></html>", QStringLiteral("in.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<Made> made;
    auto place = [&](TCFrame* f, const char* what) {
        EXPECT_TRUE(f) << what;
        // A failed creation has been reported by the line above; returning here keeps the lambda
        // from using a null frame.
        if (!f)
            return f;
        // Anchored in the first paragraph, floating where it was drawn.
        const TRect at = f->m_rect;
        op->InsertFrameAnchor(doc->GetFirstBodyLine(), 0, f, false, 0, TCFrame::kNoZOrder);
        f->m_flags &= ~TCFrame::kFlagPlacementMask;
        // The rectangle was noted before anchoring and is set again once the placement bits are
        // clear. The frame so ends up at the coordinates it was drawn at, whatever the anchoring
        // did to them, and the comparison after reading back depends on those coordinates.
        f->SetFrameRect(at, true);
        made.push_back({f, what});
        return f;
    };
    auto pts = [](std::initializer_list<TPoint> l) { return std::vector<TPoint>(l); };
    // The line runs from its lower right end to its upper left end on purpose. The markup can keep
    // that direction only through flip:x y, and the frame read back must again have its first
    // point to the right of and below its second.
    auto p = pts({{4000, 3000}, {2000, 2000}});
    TCFrame* line = place(CreateDoubleArrowLineShape(*op, page, p, look), "line");
    p = pts({{1000, 4000}, {2500, 5000}});
    TCFrame* rect = place(CreateRectangleShape(*op, page, p, look), "rect");
    // Colours are stored with red in the lowest byte, so the brush's 0x0000FF is red and the pen's
    // 0xFF0000 is blue. The markup puts red first, which is why the blue pen is looked for as
    // #0000ff further down.
    if (auto* d = dynamic_cast<TCDrawObj*>(rect->GetContent())) {
        d->m_brush.m_fillKind = 1;
        d->m_brush.m_pattern = 5;
        d->m_brush.m_foreColor = 0x0000FF;
        d->m_pen.m_color = 0xFF0000;
    }
    p = pts({{3000, 4000}, {4500, 5000}});
    place(CreateRoundRectShape(*op, page, p, look), "roundrect");
    p = pts({{5000, 4000}, {6500, 5000}});
    place(CreateEllipseShape(*op, page, p, look), "ellipse");
    p = pts({{1000, 6000}, {2500, 7500}});
    place(CreateArcShape(*op, page, p, look), "arc");
    p = pts({{4000, 6000}, {3500, 6500}, {3500, 6000}});
    place(CreatePieShape(*op, page, p, look), "pie");
    p = pts({{5000, 6000}, {6000, 6200}, {5500, 7000}});
    // The two flags after the points are closed and curved. The polygon is closed and straight,
    // the next shape open and curved, so the two between them cover both kinds of path.
    place(CreatePolygonShape(*op, page, p, true, false, look), "polygon");
    p = pts({{7000, 6000}, {7500, 6800}, {8000, 6100}, {8500, 7000}});
    place(CreatePolygonShape(*op, page, p, false, true, look), "curve");
    p = pts({{1000, 8000}, {3000, 9500}});
    place(CreateLinkerShape(*op, page, p, look), "connector");
    const int codes[] = {301, 304, 500};
    for (int i = 0; i < 3; ++i) {
        // Each shape is 1500 twips wide and the step is 1700, which leaves 200 twips between
        // neighbours: they start at 3500, 5200 and 6900. The frames must not share a rectangle, as
        // they are found again by it.
        p = pts({{3500 + 1700 * i, 8000}, {5000 + 1700 * i, 9000}});
        place(CreateAutoShape(*op, page, p, look, codes[i], defaults), "auto-shape");
    }
    // A group of two.
    p = pts({{1000, 10000}, {2000, 10800}});
    TCFrame* g1 = place(CreateEllipseShape(*op, page, p, look), "member");
    p = pts({{2500, 10200}, {3500, 11000}});
    TCFrame* g2 = place(CreateRectangleShape(*op, page, p, look), "member");
    made.pop_back();
    made.pop_back();
    TCFrame* group = GroupFramesAtCaret(*op, {g1, g2});
    ASSERT_TRUE(group);
    made.push_back({group, "group"});
    // A text box whose outline is an auto-shape, holding text.
    p = pts({{5000, 10000}, {8000, 11500}});
    TCFrame* box = place(CreateAutoShape(*op, page, p, look, 207, defaults), "text box");
    ASSERT_TRUE(box && box->GetFirstLine());
    // The new text takes the attributes of the node that is already in the line, so the box must
    // have at least one node in its first line before anything is typed.
    box->GetFirstLine()->GetNodes()->InsertText(QStringLiteral("inside"), box->GetFirstLine()->GetCharNode(0)->attr, 0);
    // The imported picture, cropped to its left half.
    TCImgObj* picture = nullptr;
    for (TCFrame* f : Frames(doc))
        if (auto* i = dynamic_cast<TCImgObj*>(f))
            picture = i;
    ASSERT_TRUE(picture);
    // The four values are the edges left, top, right and bottom of the visible part, in parts of
    // 100000. The visible part runs from 20 to 60 percent of the width and over the full height.
    picture->m_crop = {20000, 0, 60000, 100000};

    // Each shape its own outline and fill colours, to find again.
    struct Look {
        // What to look for after reading back. The value 0xFFFFFFFF in pen or fill means that this
        // colour is not compared; it cannot be mistaken for a real colour, since the colours used
        // here leave the top byte zero.
        TRect rect;
        uint32_t pen, fill;
        std::string what;
    };
    std::vector<Look> looks;
    for (size_t i = 0; i < made.size(); ++i) {
        TCFrame* f = made[i].frame;
        // Auto-shapes hold their attributes in the frame, the other drawn shapes in their content
        // object. A frame with neither has no colours to set and is left out of the comparison.
        TCGrapAtt* att = f->GetGrapAtt() ? f->GetGrapAtt() : dynamic_cast<TCDrawObj*>(f->GetContent());
        if (!att)
            continue;
        // The steps are small enough that no byte runs over. There are 14 entries, so the last
        // index is 13: the pen's green byte reaches 13 * 3 = 39 and the fill's red byte 13 * 5 =
        // 65. Each frame so has a pen and a fill that no other frame has.
        const uint32_t pen = 0x000020u + uint32_t(i) * 0x000300u, fill = 0x400000u + uint32_t(i) * 0x000005u;
        // The hatched rectangle keeps its own pattern and colours, because the pattern file and
        // the tile read back are checked against them. It is entered with those fixed values.
        if (f == rect) {
            looks.push_back({f->m_rect, 0xFF0000u, 0x0000FFu, made[i].what});
            continue;
        }
        att->m_pen.m_color = pen;
        if (f->m_type != TCFrame::kLine) {
            att->m_brush.m_fillKind = 1;
            att->m_brush.m_pattern = 2;
            att->m_brush.m_foreColor = fill;
        }
        looks.push_back({f->m_rect, pen, f->m_type == TCFrame::kLine ? 0xFFFFFFFFu : fill, made[i].what});
    }
    // The members are entered for their places and sizes; their colours are not compared.
    for (TCFrame* m = group->GetGroupList()->GetFirst(); m; m = group->GetGroupList()->GetNext(m))
        looks.push_back({m->m_rect, 0xFFFFFFFFu, 0xFFFFFFFFu, "member"});

    const QString path = m_host.File(QStringLiteral("out/shapes.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QByteArray html = ReadAll(path);
    if (getenv("VML_DUMP"))
        QFile::copy(path, QStringLiteral("/tmp/vml_dump.htm"));
    // The rows of the markup.
    EXPECT_TRUE(html.contains(";flip:x y\"")) << "a line drawn up and left";
    EXPECT_TRUE(html.contains("<v:stroke startarrow=")) << (getenv("VML_DUMP") ? html.toStdString() : "");
    EXPECT_TRUE(html.contains("<v:rect ")) << "a drawn rectangle";
    EXPECT_TRUE(html.contains("<v:roundrect "));
    EXPECT_TRUE(html.contains("<v:oval "));
    EXPECT_TRUE(html.contains("qx21600,21600e") || html.contains("qy"));
    EXPECT_TRUE(html.contains(" path=\"ar0,0,"));
    EXPECT_TRUE(html.contains("xe\"")) << "the closed polygon";
    EXPECT_TRUE(html.contains("o:spt=\"54\"") && html.contains("o:spt=\"58\"") && html.contains("o:spt=\"13\""));
    // The crop values are fractions of the picture cut off at each edge, and the figures fit a
    // scale of 65535. On the left 20000 of 100000 gives 13107. The right edge is at 60000, so
    // 40000 is cut off, which gives 26214.
    EXPECT_TRUE(html.contains("o:spt=\"75\"") && html.contains("cropleft=\"13107f\"") && html.contains("cropright=\"26214f\""));
    EXPECT_FALSE(html.contains("croptop")) << "an edge not cropped writes nothing";
    EXPECT_TRUE(html.contains("<v:textbox"));
    EXPECT_TRUE(html.contains("inside"));
    EXPECT_TRUE(html.contains("type=pattern src=\"./shapes.files/img"));
    EXPECT_TRUE(html.contains("strokecolor=#0000ff")) << "red first";
    EXPECT_FALSE(html.contains("_tesk"));
    // Shape types are named with our own prefix and the shape's number, and used by that name.
    static const QRegularExpression typeId(QStringLiteral("<v:shapetype id=\"_zel(\\d+)\""));
    const QRegularExpressionMatch firstType = typeId.match(QString::fromUtf8(html));
    ASSERT_TRUE(firstType.hasMatch());
    EXPECT_TRUE(html.contains((QStringLiteral(" type=#_zel") + firstType.captured(1)).toUtf8()));
    EXPECT_FALSE(html.contains("opacity"));
    // Conditional comments and fallbacks outside the group only.
    const qsizetype groupAt = html.indexOf("<v:group");
    ASSERT_GE(groupAt, 0);
    const QByteArray inside = html.mid(groupAt, html.indexOf("</v:group>", groupAt) - groupAt);
    EXPECT_FALSE(inside.contains("<!--[if")) << inside.toStdString();
    EXPECT_FALSE(inside.contains("<img"));
    // The first member starts at the group's own corner, 1000,10000 on the page, so it is written
    // at 0,0 with its 1000 by 800 twips.
    EXPECT_TRUE(inside.contains("position:absolute;left:0;top:0;width:1000;height:800")) << "twips in the group";
    const int conditional = int(html.count("<!--[if gte vml 1]>"));
    // The list has 14 entries, and the imported picture, which is not on it, makes 15.
    EXPECT_EQ(conditional, int(made.size()) + 1) << "every frame but the group's members, and the picture";

    // html5lib finds a fallback picture for each; identify reads each GIF at its frame's size
    // and each pattern BMP at 8 by 8.
    QByteArray out;
    // An HTML parser takes everything between the conditional comment marks for a plain comment.
    // The img elements it still finds are therefore the ones a browser without VML would show.
    // Each is printed as a row of source, width and height.
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("import html5lib,sys\n"
                                  "t=html5lib.parse(open(sys.argv[1],encoding='utf-8').read(),namespaceHTMLElements=False)\n"
                                  "for i in t.iter('img'):\n"
                                  " print(i.get('src'),i.get('width'),i.get('height'))\n"),
                   path},
                  &out),
              0)
        << out.toStdString();
    int gifs = 0;
    for (const QByteArray& row : out.split('\n')) {
        const QList<QByteArray> f = row.split(' ');
        if (f.size() != 3 || !f[0].endsWith(".gif"))
            continue;
        ++gifs;
        QByteArray id;
        const QString file = m_host.File(QStringLiteral("out/") + QString::fromUtf8(f[0]));
        ASSERT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%m %w %h"), file}, &id), 0)
            << id.toStdString();
        // The picture is drawn at the frame's size rounded; the img gives it truncated.
        const QList<QByteArray> m = id.trimmed().split(' ');
        ASSERT_EQ(m.size(), 3) << id.toStdString();
        EXPECT_EQ(m[0], "GIF");
        EXPECT_NEAR(m[1].toInt(), f[1].toInt(), 1) << row.toStdString();
        EXPECT_NEAR(m[2].toInt(), f[2].toInt(), 1) << row.toStdString();
    }
    EXPECT_EQ(gifs, int(made.size()) + 1);
    // A single pattern file is expected: the hatched rectangle has one, and the other filled
    // shapes, which were given pattern 2, need none.
    const QStringList bmps = QDir(m_host.File(QStringLiteral("out/shapes.files"))).entryList({QStringLiteral("*.bmp")});
    ASSERT_EQ(bmps.size(), 1);
    QByteArray id;
    ASSERT_EQ(RunTool(QStringLiteral("identify"),
                  {QStringLiteral("-format"), QStringLiteral("%m %w %h %k"), m_host.File(QStringLiteral("out/shapes.files/")) + bmps[0]},
                  &id),
              0);
    EXPECT_EQ(id.trimmed(), "BMP3 8 8 2");
    // Brush pattern 5 is the table's fifth entry, each row inverted, the first row stored last.
    const QByteArray bmp = ReadAll(m_host.File(QStringLiteral("out/shapes.files/")) + bmps[0]);
    // The size is the file header, the info header, two palette entries of four bytes and eight
    // rows. A row of eight pixels at one bit each is one byte, padded to four. The pixel rows
    // therefore start at byte 14 + 40 + 8 = 62.
    ASSERT_EQ(bmp.size(), 14 + 40 + 8 + 32);
    const uint8_t* table = PatternRows(4);
    ASSERT_TRUE(table);
    // Stored row 0 is the bottom row of the picture and so is compared with table row 7. Each
    // stored row takes four bytes, of which just the first carries pixels.
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(uint8_t(bmp[62 + 4 * k]), uint8_t(~table[7 - k])) << "stored row " << k;
    EXPECT_TRUE(line);

    // Read back: each frame as the markup makes it.
    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    // The export must open as a document of its own. Were the first document handed back, the
    // comparisons that follow would check the frames that were drawn and not the ones that were
    // read.
    ASSERT_NE(back, doc);
    if (const char* look = getenv("VML_PAGE_PNG")) {
        // Page 1 of the page read back, as the page-image export draws it, for a person to look at.
        HGLOBALMEM page1 = MakePageImage(*back, 1, QStringLiteral("page.bmp"), 5, 150);
        ASSERT_TRUE(page1);
        EXPECT_TRUE(ProgramImgFX().GetGoodBitmap(page1).save(QString::fromLocal8Bit(look)));
        FreeImageHandle(page1);
    }
    // Several frames share a type, so a plain map would keep one code for each type and lose the
    // others.
    std::multimap<int, int> kinds; // type -> shape code
    for (TCFrame* f : Frames(back))
        kinds.emplace(f->m_type, CodeOf(f));
    std::string got;
    for (const auto& [t, c] : kinds)
        got += std::to_string(t) + "/" + std::to_string(c) + " ";
    // The code -2 stands for any code. It cannot be -1, because CodeOf gives that for a frame
    // without attributes of its own.
    const auto has = [&](int type, int code) {
        auto [a, b] = kinds.equal_range(type);
        for (auto i = a; i != b; ++i)
            if (code == -2 || i->second == code)
                return true;
        return false;
    };
    EXPECT_TRUE(has(TCFrame::kLine, -2)) << got;
    EXPECT_TRUE(has(TCFrame::kArc, -2)) << got;
    EXPECT_TRUE(has(TCFrame::kPie, -2)) << got;
    EXPECT_TRUE(has(TCFrame::kPolygon, -2)) << got;
    EXPECT_TRUE(has(TCFrame::kConnector, -2)) << got;
    EXPECT_TRUE(has(TCFrame::kGroup, -2)) << got;
    // Drawn rectangles, rounded rectangles and ellipses come back as text box frames with the
    // codes 200, 207 and 107. Their kind is kept in the code, not in the frame type.
    for (int code : {200, 207, 107, 301, 304, 500})
        EXPECT_TRUE(has(TCFrame::kTextBox, code)) << code << ": " << got;
    bool cropped = false, text = false;
    for (TCFrame* f : Frames(back, true)) {
        // A crop goes through the markup as whole fractions and may come back slightly changed, so
        // a range of 1000 on either side is allowed.
        if (auto* i = dynamic_cast<TCImgObj*>(f); i && i->m_crop.left > 19000 && i->m_crop.left < 21000)
            cropped = i->m_crop.right > 59000 && i->m_crop.right < 61000;
        if (f->m_type == TCFrame::kTextBox && CodeOf(f) == 207)
            text = text || FrameText(f).contains(QStringLiteral("inside"));
        if (f->m_type == TCFrame::kLine) {
            auto* d = dynamic_cast<TCDrawObj*>(f->GetContent());
            ASSERT_TRUE(d);
            const std::vector<TPoint>& lp = d->GetPoints();
            ASSERT_EQ(lp.size(), 2u);
            EXPECT_GT(lp[0].x, lp[1].x) << "the flip keeps the direction";
            EXPECT_GT(lp[0].y, lp[1].y);
            EXPECT_NEAR(f->m_rect.right - f->m_rect.left, 2000, 15);
            EXPECT_NEAR(f->m_rect.bottom - f->m_rect.top, 1000, 15);
        }
    }
    EXPECT_TRUE(cropped);
    EXPECT_TRUE(text);
    // Every frame where it was, at its size, in its colours; the group with both members.
    const std::vector<TCFrame*> all = Frames(back, true);
    for (const Look& l : looks) {
        SCOPED_TRACE(l.what);
        TCFrame* found = nullptr;
        for (TCFrame* f : all) {
            const TRect& r = f->m_rect;
            // Fifteen twips is one pixel, the unit in which places and sizes outside a group are
            // written. A smaller tolerance would fail on rounding alone.
            if (std::abs(r.left - l.rect.left) <= 15 && std::abs(r.top - l.rect.top) <= 15 && std::abs(r.right - l.rect.right) <= 15
                && std::abs(r.bottom - l.rect.bottom) <= 15)
                found = f;
        }
        // All the frames read back are listed in the message, as a missing frame is most often
        // there at a slightly different place.
        std::string near;
        for (TCFrame* f : all)
            near += std::to_string(f->m_type) + "@" + std::to_string(f->m_rect.left) + "," + std::to_string(f->m_rect.top) + "-"
                    + std::to_string(f->m_rect.right) + "," + std::to_string(f->m_rect.bottom) + " ";
        ASSERT_TRUE(found) << l.rect.left << "," << l.rect.top << "-" << l.rect.right << "," << l.rect.bottom << " among " << near;
        const TCGrapAtt* att = found->GetGrapAtt() ? found->GetGrapAtt() : dynamic_cast<TCDrawObj*>(found->GetContent());
        ASSERT_TRUE(att);
        if (l.pen != 0xFFFFFFFFu) {
            EXPECT_EQ(att->m_pen.m_color, l.pen);
        }
        if (l.fill != 0xFFFFFFFFu) {
            EXPECT_EQ(att->m_brush.m_foreColor, l.fill);
        }
    }
    // The hatched rectangle is filled with its pattern picture again, tiled, in its two colours:
    // the brush's where the pattern draws, white (no second colour) elsewhere.
    int hatched = 0;
    for (TCFrame* f : all) {
        auto* i = dynamic_cast<TCImgObj*>(f);
        // The pixel-size flag marks a picture that is repeated at its own size. The cropped
        // picture is a picture object too but does not carry the flag.
        if (!i || !(i->m_imgFlags & TCImgObj::kPixelSize))
            continue;
        ++hatched;
        const QImage tile = ProgramImgFX().GetGoodBitmap(i->GetImageStack()->GetImage(i->m_imageKey));
        ASSERT_EQ(tile.size(), QSize(8, 8));
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // The highest bit of a table row is its leftmost pixel, and a set bit means
                // background. A QImage pixel has red in its high byte, so the brush colour
                // 0x0000FF is compared as 0xFF0000.
                const bool background = (table[y] >> (7 - x)) & 1;
                EXPECT_EQ(tile.pixel(x, y) & 0xFFFFFF, background ? 0xFFFFFFu : 0xFF0000u) << x << "," << y;
            }
    }
    EXPECT_EQ(hatched, 1);
    int groups = 0;
    for (TCFrame* f : Frames(back))
        if (f->m_type == TCFrame::kGroup) {
            ++groups;
            ASSERT_TRUE(f->GetGroupList());
            EXPECT_EQ(f->GetGroupList()->GetCount(), 2);
        }
    EXPECT_EQ(groups, 1);
}

// Anchored in the first paragraph, floating where it was drawn.
TCFrame* Float(CZelDoc* doc, TCFrame* f)
{
    if (!f)
        return f;
    const TRect at = f->m_rect;
    doc->GetZelOp()->InsertFrameAnchor(doc->GetFirstBodyLine(), 0, f, false, 0, TCFrame::kNoZOrder);
    f->m_flags &= ~TCFrame::kFlagPlacementMask;
    f->SetFrameRect(at, true);
    return f;
}

// The shape filled with the picture file, as the merge's picture column does it.
TCFrame* FillWith(CZelDoc* doc, TCFrame* frame, const QString& picture)
{
    TCFrame* copy = SetFrameFillImage(frame, nullptr, picture, doc->GetImgStack());
    if (!copy)
        return nullptr;
    // Without the attributes the new frame would have no shape code and so no outline to fill.
    // They are moved from the old frame, not copied, and this has to happen before that frame is
    // replaced.
    if (!copy->GetGrapAtt())
        copy->SetGrapAtt(frame->TakeGrapAtt());
    copy->SetImageFillFlag(true);
    ReplaceFrame(nullptr, frame, copy, true);
    return copy;
}

// Fills that readers of the markup cannot draw go out as pictures: a gradient drawn at the
// shape's size, a picture fill as its picture (a tiled one as one tile), text art as a picture
// of itself; arrowheads carry their size. Read back, each such shape is filled with its picture.
TEST_F(VmlDocument, FillsGoOutAsPicturesAndComeBackPictureFilled)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    const QString picPath = m_host.File(QStringLiteral("tile.png"));
    ASSERT_TRUE(pic.save(picPath));
    CZelDoc* doc = Open("<html><body><p>fills</p><p>end</p></body></html>", QStringLiteral("fills.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<TPoint> p{{1000, 1000}, {2500, 1750}};
    TCFrame* gradient = Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults));
    ASSERT_TRUE(gradient && gradient->GetGrapAtt());
    TCDBrush& brush = gradient->GetGrapAtt()->m_brush;
    // Kind 2 is drawn as a gradient between the two brush colours, here from red to blue.
    brush.m_fillKind = 2;
    brush.m_foreColor = 0x0000FF;
    brush.m_backColor = 0xFF0000;
    p = {{3000, 1000}, {4500, 2000}};
    TCFrame* filled = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), picPath);
    p = {{5000, 1000}, {6500, 2000}};
    TCFrame* tiled = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), picPath);
    ASSERT_TRUE(filled && tiled && (filled->m_flags & TCFrame::kFlagPicture));
    // With this flag the same picture is repeated at its own 40 by 20 pixels instead of being
    // stretched over the shape. This is the one difference between the two picture-filled shapes.
    static_cast<TCImgObj*>(tiled)->m_imgFlags |= TCImgObj::kPixelSize;
    p = {{1000, 3000}, {2500, 3000}, {2500, 4000}, {1000, 4000}};
    const std::vector<uint8_t> types{6, 2, 2, 1};
    TCFrame* art = Float(doc, CreateTextArtShape(*op, page, p, types, look, false));
    ASSERT_TRUE(art);
    if (auto* d = dynamic_cast<TCDrawObj*>(art->GetContent())) {
        d->m_brush.m_fillKind = 2;
        d->m_brush.m_foreColor = 0x00FFFF;
        d->m_brush.m_backColor = 0x000000;
    }
    p = {{3000, 3000}, {5000, 4000}};
    ASSERT_TRUE(Float(doc, CreateDoubleArrowLineShape(*op, page, p, look)));

    const QString path = m_host.File(QStringLiteral("fills/out.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QString html = QString::fromUtf8(ReadAll(path));
    EXPECT_TRUE(html.contains(u" startarrowwidth=medium startarrowlength=medium endarrowwidth=medium "
                              u"endarrowlength=medium q:arrowsize=4"))
        << "a head of the usual size for its line";
    // Each fill picture is one file named twice; the tile is the picture once, at its own size.
    struct Fill {
        QString source, type;
    };
    std::vector<Fill> fills;
    // The line break and the tabs are part of the pattern, so a change in how the writer lays out
    // this tag makes the test find no fills at all. The two references are captured apart to be
    // compared with each other.
    static const QRegularExpression fillTag(QStringLiteral("<v:fill src=\"([^\"]+)\"\r\n\t\to:href=\"([^\"]+)\" type=\"(\\w+)\"/>"));
    for (auto m = fillTag.globalMatch(html); m.hasNext();) {
        const QRegularExpressionMatch one = m.next();
        EXPECT_EQ(one.captured(1), one.captured(2));
        fills.push_back({one.captured(1), one.captured(3)});
    }
    // The four are the gradient, the stretched picture, the tiled picture and the text art.
    ASSERT_EQ(fills.size(), 4u) << html.toStdString();
    std::map<QString, int> sizes; // "type WxH" -> count
    QImage gradientImage;
    for (const Fill& f : fills) {
        QByteArray id;
        const QString file = m_host.File(QStringLiteral("fills/") + f.source);
        ASSERT_EQ(RunTool(QStringLiteral("identify"), {QStringLiteral("-format"), QStringLiteral("%w %h"), file}, &id), 0)
            << id.toStdString();
        ++sizes[f.type + u' ' + QString::fromUtf8(id.trimmed())];
        // The gradient shape is 1500 by 750 twips, which at 15 twips a pixel is 100 by 50. No
        // other fill has that size, so the size is enough to pick out its file.
        if (id.trimmed() == "100 50")
            gradientImage.load(file);
    }
    std::string got;
    for (const auto& [k, n] : sizes)
        got += k.toStdString() + " x" + std::to_string(n) + "; ";
    EXPECT_EQ(sizes[QStringLiteral("tile 40 20")], 1) << got;
    EXPECT_EQ(sizes[QStringLiteral("frame 100 50")], 1) << "the gradient at the ellipse's size: " << got;
    EXPECT_EQ(sizes[QStringLiteral("frame 100 66")], 1) << "the picture at its frame's size: " << got;
    // The frames are 1000 twips tall, and 1000 / 15 is 66.67 pixels. The stretched picture comes
    // out at 66. Since that size may occur just once and the two sizes together must count 2, the
    // text art has to be the one that is 67 high.
    EXPECT_EQ(sizes[QStringLiteral("frame 100 66")] + sizes[QStringLiteral("frame 100 67")], 2) << "and the text art: " << got;
    // A gradient, not a flat fill: it runs from one colour to the other.
    ASSERT_FALSE(gradientImage.isNull());
    QSet<QRgb> colours;
    // Every fourth pixel in both directions is enough. A flat fill would give one colour here,
    // while a gradient gives a new one at nearly every step.
    for (int x = 0; x < gradientImage.width(); x += 4)
        for (int y = 0; y < gradientImage.height(); y += 4)
            colours.insert(gradientImage.pixel(x, y));
    EXPECT_GT(colours.size(), 8);

    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    int pictureFilled = 0, tiles = 0, ellipses = 0;
    for (TCFrame* f : Frames(back)) {
        auto* i = dynamic_cast<TCImgObj*>(f);
        if (!i || !(f->m_flags & TCFrame::kFlagPicture))
            continue;
        ++pictureFilled;
        EXPECT_TRUE(i->m_imageKey) << "the picture came with it";
        tiles += (i->m_imgFlags & TCImgObj::kPixelSize) ? 1 : 0;
        // The picture-filled shape with the ellipse's code is the one that went out as a gradient.
        // It keeps its outline, but its gradient has become a picture.
        ellipses += CodeOf(f) == 107;
        EXPECT_EQ(f->m_type, TCFrame::kTextBox) << "still an auto-shape";
    }
    EXPECT_EQ(pictureFilled, 4);
    EXPECT_EQ(tiles, 1);
    EXPECT_EQ(ellipses, 1);
}

// A cropped picture fill comes back with the piece it showed: an oval (whose v:imagedata readers
// ignore) as a frame fill of that piece, a rectangle as the cropped picture.
TEST_F(VmlDocument, CroppedPictureFillsComeBackWithTheirPicture)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    // The two halves have different colours so that the test can tell the visible piece from the
    // whole picture by looking at a single pixel.
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            pic.setPixel(x, y, qRgb(0, 0, 255));
    const QString picPath = m_host.File(QStringLiteral("halves.png"));
    ASSERT_TRUE(pic.save(picPath));
    CZelDoc* doc = Open("<html><body><p>crop</p><p>end</p></body></html>", QStringLiteral("cropfill.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<TPoint> p{{1000, 1000}, {3000, 2000}};
    TCFrame* oval = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults)), picPath);
    p = {{4000, 1000}, {6000, 2000}};
    TCFrame* rect = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), picPath);
    ASSERT_TRUE(oval && rect);
    // Both show the blue right half only.
    static_cast<TCImgObj*>(oval)->m_crop = {50000, 0, 100000, 100000};
    static_cast<TCImgObj*>(rect)->m_crop = {50000, 0, 100000, 100000};

    const QString path = m_host.File(QStringLiteral("cropfill/out.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QString html = QString::fromUtf8(ReadAll(path));
    // The inner group steps forward one character at a time and stops before the first closing
    // tag, so it cannot run on into another oval. The dot has to match line breaks because the
    // writer spreads the tags over several lines. Without a match the captured text is empty and
    // the next check fails.
    static const QRegularExpression ovalTag(QStringLiteral("<v:oval [^>]*>((?:(?!</v:oval>).)*)</v:oval>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QString ovalBody = ovalTag.match(html).captured(1);
    EXPECT_TRUE(ovalBody.contains(u"type=\"frame\"")) << html.toStdString();
    EXPECT_FALSE(ovalBody.contains(u"imagedata"));
    // The crop of 50000 is written as 32767, half of 65535 cut to a whole number. It may not come
    // back as exactly 50000, so the rectangle is looked for within a range further down.
    EXPECT_TRUE(html.contains(u"cropleft=\"32767f\"")) << "the rectangle keeps its crop values";

    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    int ovals = 0, rects = 0;
    for (TCFrame* f : Frames(back)) {
        auto* i = dynamic_cast<TCImgObj*>(f);
        if (!i)
            continue;
        ASSERT_TRUE(i->m_imageKey && i->GetImageStack());
        const QImage got = ProgramImgFX().GetGoodBitmap(i->GetImageStack()->GetImage(i->m_imageKey));
        ASSERT_FALSE(got.isNull());
        if (CodeOf(f) == 107 && (f->m_flags & TCFrame::kFlagPicture)) {
            ++ovals;
            // The piece shown, stretched over the frame: blue from side to side, no green.
            const int mid = got.height() / 2;
            // The sample at one eighth of the width is the telling one. In the whole picture that
            // place is green; it is blue only if the right half alone was written as the fill.
            for (const int x : {got.width() / 8, got.width() / 2, got.width() * 7 / 8}) {
                const QRgb c = got.pixel(x, mid);
                EXPECT_TRUE(qBlue(c) > 200 && qGreen(c) < 60) << x << ": " << std::hex << c;
            }
        } else if (i->m_crop.left > 49000 && i->m_crop.left < 51000) {
            // Here it is the other way round: the stored picture still has its green left half,
            // and only the crop values hide it.
            ++rects;
            EXPECT_GT(qGreen(got.pixel(got.width() / 8, got.height() / 2)), 200) << "the whole picture, cropped";
        }
    }
    EXPECT_EQ(ovals, 1);
    EXPECT_EQ(rects, 1);
}

// A v:fill naming a picture fills its shape with it (tiled for a tile fill), one whose picture
// cannot be had leaves the shape as it was; z-index orders the drawing; a group's members count
// from the group's own corner.
TEST_F(VmlDocument, FillPicturesZIndexAndTheGroupCornerAreRead)
{
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::yellow);
    ASSERT_TRUE(pic.save(m_host.File(QStringLiteral("tile.png"))));
    CZelDoc* doc = Open("<html xmlns:v=\"urn:schemas-microsoft-com:vml\"><body><p>start "
                        "<v:rect style=\"position:absolute;left:10;top:10;width:40;height:40;z-index:5\" fillcolor=\"red\"></v:rect>"
                        "<v:rect style=\"position:absolute;left:20;top:20;width:40;height:40;z-index:2\" fillcolor=\"blue\"></v:rect>"
                        "<v:oval style=\"position:absolute;left:100;top:0;width:40;height:30\"><v:fill src=\"tile.png\" type=\"tile\"/></v:oval>"
                        "<v:roundrect style=\"position:absolute;left:150;top:0;width:40;height:30\" fillcolor=\"green\">"
                        "<v:fill src=\"missing.png\" type=\"frame\"/></v:roundrect>"
                        "<v:group style=\"position:absolute;left:200;top:100;width:100;height:100\" coordsize=\"100,100\">"
                        "<v:rect style=\"left:0;top:0;width:50;height:50\"></v:rect>"
                        "<v:rect style=\"left:50;top:50;width:50;height:50\"></v:rect></v:group>"
                        " end</p></body></html>",
                        QStringLiteral("fillread.html"));
    ASSERT_TRUE(doc);
    // Shape positions are measured from the frame that holds the first line of text, because that
    // is where the markup counts them from.
    const TRect host = doc->GetFirstBodyLine()->GetFrame()->m_rect;
    const std::vector<TCFrame*> frames = Frames(doc);
    std::string got;
    for (TCFrame* f : frames)
        got += std::to_string(f->m_type) + "/" + std::to_string(CodeOf(f)) + " ";
    // The five are two rectangles, the oval, the rounded rectangle and the group. The members are
    // not listed, which also keeps their rectangles from being mixed up with the red and the blue
    // one in the loop below.
    ASSERT_EQ(frames.size(), 5u) << got;
    int red = -1, blue = -1;
    TCFrame* oval = nullptr;
    TCFrame* round = nullptr;
    TCFrame* group = nullptr;
    for (size_t i = 0; i < frames.size(); ++i) {
        TCFrame* f = frames[i];
        const TCGrapAtt* att = f->GetGrapAtt();
        if (CodeOf(f) == 200 && att && att->m_brush.m_foreColor == 0x0000FF)
            red = int(i);
        if (CodeOf(f) == 200 && att && att->m_brush.m_foreColor == 0xFF0000)
            blue = int(i);
        if (CodeOf(f) == 107)
            oval = f;
        if (CodeOf(f) == 207)
            round = f;
        if (f->m_type == TCFrame::kGroup)
            group = f;
    }
    ASSERT_GE(red, 0) << got;
    ASSERT_GE(blue, 0) << got;
    // The position in the list is the drawing order. Blue has z-index 2 and red 5, so blue must
    // come first, although red stands first in the markup.
    EXPECT_LT(blue, red) << "the lower z-index is drawn first though it came later";

    ASSERT_TRUE(oval) << got;
    auto* filled = dynamic_cast<TCImgObj*>(oval);
    ASSERT_TRUE(filled) << "the oval is filled with the picture";
    EXPECT_TRUE(filled->m_flags & TCFrame::kFlagPicture);
    EXPECT_TRUE(filled->m_imgFlags & TCImgObj::kPixelSize) << "tiled";
    EXPECT_TRUE(filled->m_imageKey);
    // 100 pixels at 15 twips are 1500 twips, and the width of 40 pixels is 600.
    EXPECT_EQ(oval->m_rect.left - host.left, 1500);
    EXPECT_NEAR(oval->m_rect.right - oval->m_rect.left, 600, 15);

    ASSERT_TRUE(round) << got;
    EXPECT_FALSE(dynamic_cast<TCImgObj*>(round)) << "no picture: the shape stays";
    ASSERT_TRUE(round->GetGrapAtt());
    // The colour name green is 0x008000, half strength. The shape still has the colour from its
    // own attribute although its fill picture could not be loaded.
    EXPECT_EQ(round->GetGrapAtt()->m_brush.m_foreColor, 0x008000u);

    ASSERT_TRUE(group && group->GetGroupList()) << got;
    EXPECT_EQ(group->GetGroupList()->GetCount(), 2);
    // The group stands 200 pixels to the right and 100 down, which is 3000 and 1500 twips from the
    // host frame's corner.
    EXPECT_EQ(group->m_rect.left - host.left, 3000);
    EXPECT_EQ(group->m_rect.top - host.top, 1500);
    EXPECT_NEAR(group->m_rect.right - group->m_rect.left, 1500, 15);
}

// A shape filled with a picture shows the picture over its whole outline on the page: every
// pixel of a rectangle, and an ellipse's middle but not the corners of its box.
TEST_F(VmlDocument, PictureFilledShapesAreFilledToTheirOutlineOnThePage)
{
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::red);
    const QString picPath = m_host.File(QStringLiteral("red.png"));
    ASSERT_TRUE(pic.save(picPath));
    CZelDoc* doc = Open("<html><body><p>fill</p></body></html>", QStringLiteral("fillpage.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    const TRect host = doc->GetFirstBodyLine()->GetFrame()->m_rect;
    std::vector<TPoint> p{{host.left + 60, host.top + 300}, {host.left + 960, host.top + 900}};
    TCFrame* rect = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), picPath);
    p = {{host.left + 60, host.top + 1200}, {host.left + 960, host.top + 1800}};
    TCFrame* oval = FillWith(doc, Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults)), picPath);
    ASSERT_TRUE(rect && oval);

    constexpr int dpi = 150;
    HGLOBALMEM handle = MakePageImage(*doc, 1, QStringLiteral("page.bmp"), 5, dpi);
    ASSERT_TRUE(handle);
    // The handle is given back straight after this, and the pixels are read later. That works only
    // with an image that holds its own pixels, so the conversion must not be replaced by one that
    // merely points into the handle's memory.
    const QImage shot = ProgramImgFX().GetGoodBitmap(handle);
    FreeImageHandle(handle);
    if (const char* lookAt = getenv("VML_FILL_PNG"))
        shot.save(QString::fromLocal8Bit(lookAt));
    ASSERT_FALSE(shot.isNull());
    // The product is formed in 64 bits so that a large position cannot overflow before the
    // division. At 150 dots an inch the width of 900 twips is 93.75 pixels. Each edge is converted
    // on its own and cut to a whole pixel.
    const auto px = [](int32_t twips) { return int(int64_t(twips) * dpi / 1440); };
    const auto red = [&](int x, int y) {
        const QRgb c = shot.pixel(x, y);
        return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
    };
    // Two pixels of slack on each side for the outline pen and rounding.
    const auto box = [&](const TRect& r) { return QRect(QPoint(px(r.left), px(r.top)), QPoint(px(r.right), px(r.bottom))); };
    const QRect r = box(rect->m_rect);
    // The loop reads up to three pixels beyond the rectangle, and reading a pixel outside the
    // image is not valid. The wider box must therefore lie on the page.
    ASSERT_TRUE(shot.rect().contains(r.adjusted(-3, -3, 3, 3))) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    int unfilled = 0, spilled = 0;
    for (int y = r.top() - 3; y <= r.bottom() + 3; ++y)
        for (int x = r.left() - 3; x <= r.right() + 3; ++x) {
            // Pixels within two of an edge are neither inner nor outer and are not judged. Since
            // the loop goes three pixels out, the outer area is a ring one pixel wide.
            const bool inner = x > r.left() + 2 && x < r.right() - 2 && y > r.top() + 2 && y < r.bottom() - 2;
            const bool outer = x < r.left() - 2 || x > r.right() + 2 || y < r.top() - 2 || y > r.bottom() + 2;
            unfilled += inner && !red(x, y);
            spilled += outer && red(x, y);
        }
    EXPECT_EQ(unfilled, 0) << "rectangle pixels the picture left out";
    EXPECT_EQ(spilled, 0);

    const QRect e = box(oval->m_rect);
    ASSERT_TRUE(shot.rect().contains(e));
    EXPECT_TRUE(red(e.center().x(), e.center().y()));
    EXPECT_TRUE(red(e.left() + 5, e.center().y()));
    EXPECT_TRUE(red(e.right() - 5, e.center().y()));
    EXPECT_TRUE(red(e.center().x(), e.top() + 5));
    // The points tested lie four pixels inside each corner of the box. An ellipse that touches the
    // box at the middle of its sides does not reach them, so red there would mean that the picture
    // filled the box and not the outline.
    for (const QPoint corner : {e.topLeft(), e.topRight(), e.bottomLeft(), e.bottomRight()})
        EXPECT_FALSE(red(corner.x() + (corner.x() == e.left() ? 4 : -4), corner.y() + (corner.y() == e.top() ? 4 : -4)))
            << corner.x() << "," << corner.y();
}

// Written pictures are referred to in the form the export is asked for: the usual folder path,
// a caller's prefix, content ids, and full paths (as file addresses where a reader of the markup
// needs one) in the clipboard's rendering.
TEST_F(VmlDocument, PictureReferencesTakeTheFormTheExportAsksFor)
{
    CZelDoc* doc = Open("<html><body><p>refs</p></body></html>", QStringLiteral("refs.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<TPoint> p{{1000, 1000}, {2500, 1750}};
    TCFrame* gradient = Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults));
    p = {{3000, 1000}, {4500, 1750}};
    TCFrame* hatched = Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults));
    ASSERT_TRUE(gradient && gradient->GetGrapAtt() && hatched && hatched->GetGrapAtt());
    TCDBrush& fade = gradient->GetGrapAtt()->m_brush;
    fade.m_fillKind = 2;
    fade.m_foreColor = 0x0000FF;
    fade.m_backColor = 0xFF0000;
    TCDBrush& hatch = hatched->GetGrapAtt()->m_brush;
    hatch.m_fillKind = 1;
    hatch.m_pattern = 5;
    hatch.m_foreColor = 0x0000FF;

    static const QRegularExpression fillSrc(QStringLiteral("<v:fill src=\"([^\"]*)\"\r\n\t\to:href=\"([^\"]*)\""));
    static const QRegularExpression patternSrc(QStringLiteral("type=pattern src=\"([^\"]*)\""));
    static const QRegularExpression fallbackSrc(QStringLiteral("<img width=\\d+ height=\\d+\r\nsrc=\"([^\"]*)\""));
    // A row gives the export settings and the patterns for the two kinds of picture file: the
    // gradient is written as a GIF, the hatch pattern as a BMP. In the last row a prefix is set as
    // well, to show that content ids win over it.
    struct Form {
        const char* name;
        QString prefix;
        bool contentIds;
        const char *fill, *pattern;
    } forms[] = {
        {"folder", {}, false, R"(^\./refs\.files/img\d{4}\.gif$)", R"(^\./refs\.files/img\d{4}\.bmp$)"},
        {"prefix", QStringLiteral("http://pictures.example/doc/"), false, R"(^http://pictures\.example/doc/img\d{4}\.gif$)",
         R"(^http://pictures\.example/doc/img\d{4}\.bmp$)"},
        {"content id", QStringLiteral("http://ignored/"), true, R"(^cid:img\d{4}\.gif$)", R"(^cid:img\d{4}\.bmp$)"},
    };
    const QString path = m_host.File(QStringLiteral("refs/refs.htm"));
    QDir().mkpath(QFileInfo(path).path());
    for (const Form& f : forms) {
        SCOPED_TRACE(f.name);
        // A new exporter for each row keeps one row's settings out of the next. The settings have
        // to be in place before the export, as the references are written during it.
        CHtmlExport exporter;
        exporter.State().referencePrefix = f.prefix;
        exporter.State().contentIdReferences = f.contentIds;
        ASSERT_TRUE(exporter.ExportToFile(path, op));
        const QString html = QString::fromUtf8(ReadAll(path));
        const QRegularExpressionMatch fill = fillSrc.match(html), pattern = patternSrc.match(html);
        ASSERT_TRUE(fill.hasMatch() && pattern.hasMatch()) << html.toStdString();
        EXPECT_TRUE(QRegularExpression(QLatin1String(f.fill)).match(fill.captured(1)).hasMatch()) << fill.captured(1).toStdString();
        EXPECT_EQ(fill.captured(2), fill.captured(1));
        EXPECT_TRUE(QRegularExpression(QLatin1String(f.pattern)).match(pattern.captured(1)).hasMatch())
            << pattern.captured(1).toStdString();
    }

    // The clipboard's rendering of the two shapes: full paths into its own folder; file
    // addresses for the fill picture and the stand-in picture, the pattern's path as it is.
    doc->m_selection->AddTail(gradient);
    doc->m_selection->AddTail(hatched);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyObjectSelection(*doc));
    // The selection is emptied before the clip is rendered, so the shapes in the result must come
    // from the clip and not from what is selected in the document.
    doc->m_selection->RemoveAll(false);
    const QString html = QString::fromUtf8(HtmlOfBlock(RenderHtmlFormat(clip, op)));
    const QRegularExpressionMatch fill = fillSrc.match(html), pattern = patternSrc.match(html), fallback = fallbackSrc.match(html);
    ASSERT_TRUE(fill.hasMatch() && pattern.hasMatch() && fallback.hasMatch()) << html.toStdString();
    static const QRegularExpression fileAddress(QStringLiteral(R"(^file:///\S+/zeltemp\.files/img\d{4}\.gif$)"));
    EXPECT_TRUE(fileAddress.match(fill.captured(1)).hasMatch()) << fill.captured(1).toStdString();
    EXPECT_EQ(fill.captured(2), fill.captured(1));
    EXPECT_TRUE(fileAddress.match(fallback.captured(1)).hasMatch()) << fallback.captured(1).toStdString();
    // The pattern reference must begin with a slash: it is a plain path, without the file address
    // form that the other two references have.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^/\S+/zeltemp\.files/img\d{4}\.bmp$)")).match(pattern.captured(1)).hasMatch())
        << pattern.captured(1).toStdString();
    EXPECT_FALSE(html.contains(u"./zeltemp.files/"));
}

// The clipboard's HTML refers to its pictures by path: they are there while the clip is on offer,
// whatever the document exports meanwhile, and go with their folder once another clip replaces it.
TEST_F(VmlDocument, ClipboardHtmlPicturesLastWhileTheClipIsOffered)
{
    CZelDoc* doc = Open("<html><body><p>clip</p></body></html>", QStringLiteral("clip.html"));
    ASSERT_TRUE(doc && doc->m_caret);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<TPoint> p{{1000, 1000}, {2500, 1750}};
    TCFrame* gradient = Float(doc, CreateAutoShape(*op, page, p, *doc->GetGrapAtt(), 107, defaults));
    ASSERT_TRUE(gradient && gradient->GetGrapAtt());
    TCDBrush& fade = gradient->GetGrapAtt()->m_brush;
    fade.m_fillKind = 2;
    fade.m_foreColor = 0x0000FF;
    fade.m_backColor = 0xFF0000;

    static const QRegularExpression fillSrc(QStringLiteral("<v:fill src=\"([^\"]*)\""));
    // Copies the shape and reads the clipboard's text/html as a peer would; the picture's path.
    const auto copy = [&] {
        doc->m_selection->RemoveAll(false);
        doc->m_selection->AddTail(gradient);
        doc->m_caret->m_mode = TCCaret::kObjects;
        EXPECT_TRUE(AddSelectionData(*doc->m_caret, false));
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        const QString html = data ? QString::fromUtf8(data->data(QStringLiteral("text/html"))) : QString();
        const QRegularExpressionMatch m = fillSrc.match(html);
        EXPECT_TRUE(m.hasMatch()) << html.toStdString();
        return QUrl(m.captured(1)).toLocalFile();
    };
    const QString first = copy();
    ASSERT_FALSE(first.isEmpty());
    // The picture lies in zeltemp.files, which lies in a folder belonging to this clip alone. The
    // checks after the second copy go up from here to that outer folder, because it has to
    // disappear too.
    const QDir clipFolder = QFileInfo(first).dir();
    ASSERT_EQ(clipFolder.dirName(), QStringLiteral("zeltemp.files"));
    // Loading the picture checks more than that the file exists: it must also be complete enough
    // to decode.
    EXPECT_FALSE(QImage(first).isNull()) << first.toStdString();

    // Another HTML rendering by the same document cleans up only after itself.
    TCClipData other;
    doc->m_selection->RemoveAll(false);
    doc->m_selection->AddTail(gradient);
    ASSERT_TRUE(other.CopyObjectSelection(*doc));
    EXPECT_FALSE(RenderHtmlFormat(other, op).isEmpty());
    // The list of pictures that the operation object keeps is empty once the rendering is done,
    // yet the files of the clip on offer are still there. The two must be tracked separately, or
    // any later export would delete what the clipboard refers to.
    EXPECT_TRUE(op->m_html.pictures.isEmpty());
    EXPECT_FALSE(QImage(first).isNull());

    // Replaced by a new copy: the old clip's pictures, its file and its folders go; the new one's
    // are there.
    const QString second = copy();
    ASSERT_FALSE(second.isEmpty());
    // The folders must differ. If the new clip reused the old one's folder, removing the old clip
    // would take the new pictures with it.
    EXPECT_NE(QFileInfo(second).path(), QFileInfo(first).path());
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(clipFolder.path()).path())) << "the clip's own folder";
    EXPECT_FALSE(QImage(second).isNull());

    // Off the clipboard altogether.
    fw::ClearClipboardClip();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(QFileInfo(second).path()).path()));
    doc->m_selection->RemoveAll(false);
}

// A frame's wrap kind goes out as w:wrap (square), a relative position with a spacer paragraph
// as tall as the shape (above and below), and a group's q:ra; read back, the frames wrap so again.
TEST_F(VmlDocument, WrapKindsAreWrittenAndReadBack)
{
    CZelDoc* doc = Open("<html><body><p>wrap</p><p>end</p></body></html>", QStringLiteral("wrap.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    // The wrap kind is a small number held in a few bits of the frame's flags. In this test 1 is
    // square, 2 is above and below, and 0 is no wrap. The setter clears the bits first, so that an
    // earlier kind does not mix with the new one.
    const auto wrapOf = [](const TCFrame* f) { return int((f->m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift); };
    const auto setWrap = [](TCFrame* f, int wrap) {
        f->m_flags = (f->m_flags & ~frameflags::kWrapSide) | (uint32_t(wrap) << frameflags::kWrapShift);
        return f;
    };
    // Heights 1000 and 100 twips: six 150-twip lines and 100 over, or under one line.
    std::vector<TPoint> p{{1000, 1000}, {2500, 2000}};
    TCFrame* tall = setWrap(Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), 2);
    p = {{3000, 1000}, {4500, 1100}};
    TCFrame* flat = setWrap(Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults)), 2);
    p = {{5000, 1000}, {6500, 1750}};
    TCFrame* square = setWrap(Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults)), 1);
    p = {{1000, 3000}, {2000, 3800}};
    TCFrame* g1 = Float(doc, CreateEllipseShape(*op, page, p, look));
    p = {{2500, 3200}, {3500, 4000}};
    TCFrame* g2 = Float(doc, CreateRectangleShape(*op, page, p, look));
    ASSERT_TRUE(tall && flat && square && g1 && g2);
    ASSERT_EQ(tall->m_rect.bottom - tall->m_rect.top, 1000);
    ASSERT_EQ(flat->m_rect.bottom - flat->m_rect.top, 100);
    TCFrame* group = GroupFramesAtCaret(*op, {g1, g2});
    ASSERT_TRUE(group);
    setWrap(group, 2);

    const QString path = m_host.File(QStringLiteral("wrap/out.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QString html = QString::fromUtf8(ReadAll(path));
    const auto count = [&](const QString& text) { return html.count(text); };
    EXPECT_EQ(count(QStringLiteral("style=\"position:relative;left:0;margin-left:")), 2) << html.toStdString();
    // A spacer line is 10 pixels, 150 twips. The height of 1000 holds six of them, which are five
    // breaks and the last line's blank, and the 100 twips left over become a top margin of 6
    // pixels. The flat shape of 100 twips is less than one line, so it gets a single line of 6
    // pixels and no margin.
    EXPECT_EQ(count(QStringLiteral("<![endif]>\r\n<p style=\"line-height:10px;margin-top:6px;margin-bottom:0px\">"
                                   "<br><br><br><br><br>&nbsp;</p>")),
              1);
    EXPECT_EQ(count(QStringLiteral("<![endif]>\r\n<p style=\"line-height:6px;margin-top:0px;margin-bottom:0px\">&nbsp;</p>")), 1);
    EXPECT_EQ(count(QStringLiteral("<w:wrap type=\"square\"/></v:oval>")), 1);
    // Counting the bare tag as well shows that the square wrap is the only one written this way;
    // the relative shapes and the group express theirs by other means.
    EXPECT_EQ(count(QStringLiteral("<w:wrap")), 1);
    EXPECT_EQ(count(QStringLiteral(" q:ra=full")), 1);
    EXPECT_EQ(count(QStringLiteral(" q:ra=")), 1) << "members inside the group carry none";

    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    std::map<std::string, int> wraps; // "kind wrap" -> count
    for (TCFrame* f : Frames(back)) {
        const std::string kind = f->m_type == TCFrame::kGroup ? "group" : CodeOf(f) == 107 ? "oval" : "other";
        ++wraps[kind + " " + std::to_string(wrapOf(f))];
    }
    std::string got;
    for (const auto& [k, n] : wraps)
        got += k + " x" + std::to_string(n) + "; ";
    EXPECT_EQ(wraps["oval 1"], 1) << got;
    EXPECT_EQ(wraps["group 2"], 1) << got;
    EXPECT_EQ(wraps["other 2"], 2) << got;
    // Looking up a name that is not in the map enters it with 0, so kinds that did not occur count
    // as none. The message text was built before this and does not show these entries.
    EXPECT_EQ(wraps["other 1"] + wraps["other 0"] + wraps["oval 0"] + wraps["oval 2"] + wraps["group 0"], 0) << got;
}

// Hand-written markup: w:wrap's type without regard to case and only inside a shape, a relative
// position wrapping above and below, q:ra on a group, and nothing given meaning no wrap.
TEST_F(VmlDocument, WrapKindsAreReadFromTheMarkup)
{
    // The wrap column is the number expected in the frame's flags, and group says whether the one
    // frame found must be a group. In the group row q:ra=part gives 1, while the export test above
    // writes full for 2.
    struct Case {
        const char* name;
        const char* markup;
        int wrap;
        bool group;
    } cases[] = {
        {"square", R"(<v:rect style="position:absolute;left:10;top:10;width:40;height:20"><w:wrap type="SQUARE"/></v:rect>)", 1, false},
        {"above and below", R"(<v:rect style="position:absolute;left:10;top:10;width:40;height:20"><w:wrap type="topandbottom"/></v:rect>)", 2, false},
        {"relative", R"(<v:rect style="position:relative;left:10;top:10;width:40;height:20"></v:rect>)", 2, false},
        {"none", R"(<v:rect style="position:absolute;left:10;top:10;width:40;height:20"></v:rect>)", 0, false},
        {"outside a shape", R"(<w:wrap type="square"/><v:rect style="position:absolute;left:10;top:10;width:40;height:20"></v:rect>)", 0, false},
        {"other type", R"(<v:rect style="position:absolute;left:10;top:10;width:40;height:20"><w:wrap type="tight"/></v:rect>)", 0, false},
        {"group q:ra", R"(<v:group style="position:absolute;left:0;top:0;width:200;height:100" coordsize="200,100" q:ra=part>)"
                       R"(<v:rect style="position:absolute;left:0;top:0;width:50;height:50"></v:rect>)"
                       R"(<v:oval style="position:absolute;left:100;top:0;width:50;height:50"></v:oval></v:group>)", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray html = QByteArray("<html xmlns:v=\"urn:schemas-microsoft-com:vml\"><body><p>a ") + c.markup
                                + QByteArray("</p></body></html>");
        // The difference of the two addresses is the row's index, so each row gets its own file.
        // This needs the loop variable to be a reference; a copy would have an unrelated address.
        CZelDoc* doc = Open(html, QStringLiteral("hand-%1.html").arg(&c - cases));
        ASSERT_TRUE(doc);
        const std::vector<TCFrame*> frames = Frames(doc);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0]->m_type == TCFrame::kGroup, c.group);
        EXPECT_EQ(int((frames[0]->m_flags & frameflags::kWrapSide) >> frameflags::kWrapShift), c.wrap);
    }
}

// The frame with the id, among the body pages' frames and group members.
TCFrame* FrameOfId(CZelDoc* doc, int32_t id)
{
    // Members are searched as well, because a shape inside a group can have an id of its own. Null
    // means that no frame on the body pages has that id.
    for (TCFrame* f : Frames(doc, true))
        if (f->m_id == id)
            return f;
    return nullptr;
}

// Elements with ids leave the frame each made in the insertion's record (a shape a fill picture
// replaced names its replacement; a paste starts the record again), and shapes count from the
// line the markup stood on, not only the corner of its frame.
TEST_F(VmlDocument, ElementIdsNameTheirFramesAndShapesStartFromTheCaretLine)
{
    QImage pic(20, 10, QImage::Format_RGB32);
    pic.fill(Qt::yellow);
    ASSERT_TRUE(pic.save(m_host.File(QStringLiteral("tile.png"))));
    const char* rect = "<v:rect id=\"%1\" style=\"position:absolute;left:10;top:10;width:40;height:20\"></v:rect>";
    const QString first = QString::fromLatin1(rect).arg(u"top"), lower = QString::fromLatin1(rect).arg(u"low");
    const QString html = QStringLiteral("<html xmlns:v=\"urn:schemas-microsoft-com:vml\"><body><p>one ") + first
                         + QStringLiteral("</p><p>two</p><p>three</p><p>four ") + lower
                         + QStringLiteral("<v:oval id=\"filled\" style=\"position:absolute;left:100;top:0;width:40;height:30\">"
                                          "<v:fill src=\"tile.png\" type=\"tile\"/></v:oval>"
                                          "<v:group id=\"grp\" style=\"position:absolute;left:200;top:0;width:100;height:100\" "
                                          "coordsize=\"100,100\"><v:rect id=\"member\" style=\"left:0;top:0;width:50;height:50\">"
                                          "</v:rect><v:rect style=\"left:50;top:50;width:50;height:50\"></v:rect></v:group>"
                                          "<v:polyline id=\"zig\" points=\"0,0 10,10 20,0\" style=\"position:absolute\"></v:polyline>"
                                          " end</p></body></html>");
    CZelDoc* doc = Open(html.toUtf8(), QStringLiteral("ids.html"));
    ASSERT_TRUE(doc);
    std::map<QString, TCFrame*> named;
    std::string got;
    // The record holds pairs of the element's id and the number of its frame. It is read right
    // after opening, before anything else is inserted, because the next insertion starts it
    // afresh.
    for (const auto& [id, frameId] : HtmlInsertion().vmlFrameIds) {
        named[id] = FrameOfId(doc, frameId);
        got += id.toStdString() + " ";
    }
    // The second rectangle in the group has no id and leaves no entry, so seven shapes beside the
    // group element's own give fewer names than frames: the six listed below.
    EXPECT_EQ(HtmlInsertion().vmlFrameIds.size(), 6u) << got;
    for (const char* id : {"top", "low", "filled", "grp", "member", "zig"})
        EXPECT_TRUE(named[QString::fromLatin1(id)]) << id << " names a frame of the document; ids: " << got;
    // Asking the map for a missing name gives a null pointer. This check stands before the first
    // use of the frames for that reason.
    ASSERT_TRUE(named[u"filled"_s] && named[u"grp"_s] && named[u"member"_s] && named[u"zig"_s] && named[u"top"_s] && named[u"low"_s]);
    EXPECT_TRUE(dynamic_cast<TCImgObj*>(named[u"filled"_s])) << "the picture-filled frame that took the oval's place";
    EXPECT_EQ(named[u"grp"_s]->m_type, TCFrame::kGroup);
    // The member must belong to the list of the very frame that the group's id names, not merely
    // to some group.
    EXPECT_EQ(named[u"member"_s]->GetOwnerList(), named[u"grp"_s]->GetGroupList());
    EXPECT_EQ(named[u"zig"_s]->m_type, TCFrame::kPolygon);

    // The same style places the fourth paragraph's rectangle lower by that line's offset.
    TCLine* line = doc->GetFirstBodyLine();
    TCFrame* host = line->GetFrame();
    // The style says 10 pixels from the top and left, which is 150 twips, and the first line adds
    // nothing to it.
    EXPECT_EQ(named[u"top"_s]->m_rect.top - host->m_rect.top, 150);
    EXPECT_EQ(named[u"top"_s]->m_rect.left - host->m_rect.left, 150);
    EXPECT_EQ(named[u"low"_s]->m_rect.left, named[u"top"_s]->m_rect.left);
    EXPECT_GT(named[u"low"_s]->m_rect.top - named[u"top"_s]->m_rect.top, 3 * 200) << "three lines of text lie between";

    // A paste on the third line, laid out: its shape starts from that line's top.
    TCLine* third = line->GetOwner()->GetNext(line->GetOwner()->GetNext(line));
    ASSERT_TRUE(third);
    // A line's Y is its baseline, so its ascent is taken off to get its top edge. The check that
    // follows makes sure that the line lies below the frame's top; otherwise the line offset would
    // not be tested at all.
    const int32_t lineTop = third->GetY() - third->GetAscent();
    ASSERT_GT(lineTop, 0);
    doc->m_caret->SetPosition(third, 0, TCCaret::kText);
    // What is pasted is a bare element, without a surrounding page or a declaration of the v
    // prefix, and it has to be read all the same.
    ASSERT_EQ(PasteHtmlClip(*doc->GetZelOp(), QString::fromLatin1(rect).arg(u"pasted").toUtf8()), 1);
    ASSERT_EQ(HtmlInsertion().vmlFrameIds.size(), 1u) << "a paste keeps its own ids";
    TCFrame* pasted = FrameOfId(doc, HtmlInsertion().vmlFrameIds[0].second);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(HtmlInsertion().vmlFrameIds[0].first, u"pasted"_s);
    EXPECT_EQ(pasted->m_rect.top - host->m_rect.top, lineTop + 150);
}

// A tag an import kept whole goes back out as it came, its values escaped; a container's lone
// start mark does not.
TEST_F(VmlDocument, KeptObjectTagsAreWrittenBack)
{
    // The data value is a test of escaping both ways. It holds an escaped quote, which must not
    // end the value when written back, and a bare ampersand, which must come out escaped.
    CZelDoc* doc = Open("<html><body><p>before <object classid=\"clsid:1\" data=\"x&quot;y.swf?a=1&b=2\" width=40 height=30>"
                        "<param name=a value=1></object> after</p></body></html>",
                        QStringLiteral("obj.html"));
    ASSERT_TRUE(doc);
    const QString path = m_host.File(QStringLiteral("obj/out.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QByteArray html = ReadAll(path);
    const qsizetype at = html.indexOf("<object");
    ASSERT_GE(at, 0) << html.toStdString();
    // The slice ends at the first closing bracket, which is the end of the tag because none of its
    // values contains one.
    const QByteArray tag = html.mid(at, html.indexOf('>', at) - at);
    EXPECT_TRUE(tag.contains("classid=\"clsid:1\"")) << tag.toStdString();
    EXPECT_TRUE(tag.contains("data=\"x&quot;y.swf?a=1&amp;b=2\"")) << tag.toStdString();
    EXPECT_TRUE(tag.contains("width=40 height=30")) << tag.toStdString();
    EXPECT_LT(html.indexOf("before"), at);
    EXPECT_GT(html.indexOf("after"), at);
    // One opening and one closing tag: the element is neither written twice nor left open.
    EXPECT_EQ(html.count("<object"), 1);
    EXPECT_EQ(html.count("</object>"), 1);
    // Read back, it is a kept object again.
    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    int kept = 0;
    for (TCFrame* f : Frames(back))
        kept += f->m_type == TCFrame::kHtmlPlaceholder;
    EXPECT_EQ(kept, 1);
}

// Pictures that VML names come in by the page's own rules: one outside the page's folder only
// when the user allows it (asked once for the page); refused, each element makes what it would
// without a picture.
TEST_F(VmlDocument, VmlPicturesOutsideThePagesFolderNeedTheUsersLeave)
{
    QDir(m_host.File(QString())).mkpath(QStringLiteral("site"));
    QImage pic(40, 20, QImage::Format_RGB32);
    pic.fill(Qt::green);
    ASSERT_TRUE(pic.save(m_host.File(QStringLiteral("outside.png"))));
    // The page lies in the folder site and names a picture one level up. Three kinds of element
    // ask for the same picture: a picture in a shape, a fill, and a picture element on its own.
    const QByteArray page =
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\"><body><p>x "
        "<v:rect style=\"position:absolute;width:40px;height:20px\"><v:imagedata src=\"../outside.png\"/></v:rect>"
        "<v:oval style=\"position:absolute;left:60px;width:40px;height:20px\"><v:fill src=\"../outside.png\" type=\"frame\"/></v:oval>"
        "<v:image src=\"../outside.png\" style=\"position:absolute;left:120px;width:40px;height:20px\"/>"
        " y</p></body></html>";
    struct Case {
        const char* name;
        int answer;
        int pictures, plainRects, plainOvals;
    } cases[] = {
        {"refused", fw::IDNO, 0, 1, 1},
        {"allowed", fw::IDYES, 3, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fw::ScriptedResponder answers;
        // The responder has to be in place with its answer queued before the page is opened, as
        // the question is asked during the import.
        fw::ScopedPromptResponder scoped(&answers);
        answers.Queue(c.answer);
        CZelDoc* doc = Open(page, QStringLiteral("site/vml%1.html").arg(n++));
        ASSERT_TRUE(doc);
        // Three references to the picture lead to one question, so a single queued answer is
        // enough.
        EXPECT_EQ(int(answers.Shown().size()), 1);
        int pictures = 0, rects = 0, ovals = 0;
        for (TCFrame* f : Frames(doc)) {
            if (auto* i = dynamic_cast<TCImgObj*>(f)) {
                pictures += i->m_imageKey != 0;
                continue;
            }
            rects += CodeOf(f) == 200;
            ovals += CodeOf(f) == 107;
        }
        EXPECT_EQ(pictures, c.pictures);
        EXPECT_EQ(rects, c.plainRects);
        EXPECT_EQ(ovals, c.plainOvals);
    }
}

// Hand-written VML (no Linux program writes it) with the readers' edge cases.
TEST_F(VmlDocument, HandWrittenVmlBecomesFramesAndBadShapesAreDropped)
{
    // The offsets, units and odd values are chosen so that each reading rule has its own number in
    // the checks below. The shape with type 999 is the one that must vanish without disturbing the
    // shapes after it.
    CZelDoc* doc = Open(
        "<html xmlns:v=\"urn:schemas-microsoft-com:vml\"><body><p>start "
        "<v:shapetype id=\"tb\" coordsize=\"21600,21600\" o:spt=\"202\" path=\"m,l,21600r21600,l21600,xe\"></v:shapetype>"
        "<v:shape id=\"a\" type=\"#tb\" style=\"position:absolute;margin-left:10px;margin-top:5px;width:100px;height:40px\">"
        "<v:textbox>boxed words</v:textbox></v:shape>"
        "<v:shape style=\"position:absolute;width:50px;height:50px\" o:spt=\"999\"></v:shape>"
        "<v:shape style=\"position:absolute;width:60px;height:30px\" coordsize=\"21600,21600\" "
        "path=\"m0,0l21600,0,21600,21600,0,21600xe\" fillcolor=\"#00ff00\"><v:fill type=\"gradient\" focus=\"-50%\" "
        "color2=\"#0000ff\"></v:fill><v:shadow on=\"t\" color=\"red\" offset=\"2pt,3pt\"/></v:shape>"
        "<v:shape style=\"position:absolute;width:60px;height:30px\" coordsize=\"0,0\" path=\"m 10 ,20 l 30,40e\"></v:shape>"
        "<v:line from=\"10,10\" to=\"110,60\" strokeweight=\".5pt\" strokecolor=\"blue\" "
        "style=\"position:absolute;margin-left:40px;flip:x y\"><v:stroke dashstyle=\"dash\" linestyle=\"thickthin\" "
        "endarrow=\"block\"></v:stroke></v:line>"
        "<v:polyline points=\"0,0 30pt,0 30pt,15pt\" strokecolor=\"red\" style=\"position:absolute\"></v:polyline>"
        "<v:group style=\"position:absolute;width:2000pt;height:1000pt\" coordsize=\"1000,1000\">"
        "<v:rect style=\"left:500;top:0;width:100;height:100\"></v:rect>"
        "<v:oval style=\"left:0;top:500;width:100;height:100\"></v:oval></v:group>"
        " end</p></body></html>",
        QStringLiteral("hand.html"));
    ASSERT_TRUE(doc);
    std::vector<TCFrame*> frames = Frames(doc);
    std::string got;
    for (TCFrame* f : frames)
        got += std::to_string(f->m_type) + "/" + std::to_string(CodeOf(f)) + " ";
    // The text box shape type (202) gives a rectangle auto-shape holding the text; the unknown
    // shape type makes nothing; the path becomes a closed polygon of four points; the path in
    // a coordinate space of 0 by 0 still makes a frame.
    ASSERT_EQ(frames.size(), 6u) << got;
    TCFrame* box = nullptr;
    std::vector<TCFrame*> polygons;
    TCFrame* line = nullptr;
    TCFrame* group = nullptr;
    for (TCFrame* f : frames) {
        if (f->m_type == TCFrame::kTextBox && CodeOf(f) == 200)
            box = f;
        if (f->m_type == TCFrame::kPolygon)
            polygons.push_back(f);
        if (f->m_type == TCFrame::kLine)
            line = f;
        if (f->m_type == TCFrame::kGroup)
            group = f;
    }
    ASSERT_TRUE(box) << got;

    EXPECT_TRUE(FrameText(box).contains(QStringLiteral("boxed words"))) << FrameText(box).toStdString();
    EXPECT_NEAR(box->m_rect.right - box->m_rect.left, 1500, 15);
    EXPECT_NEAR(box->m_rect.bottom - box->m_rect.top, 600, 15);
    // They come in the order of the markup: the closed path, the path in the empty coordinate
    // space, and the polyline. The indexes used below depend on that order.
    ASSERT_EQ(polygons.size(), 3u) << got;
    auto* square = dynamic_cast<TCDrawObj*>(polygons[0]->GetContent());
    ASSERT_TRUE(square);
    EXPECT_EQ(square->GetPoints().size(), 4u);
    EXPECT_TRUE(square->GetFlagA()) << "closed";
    EXPECT_EQ(square->m_brush.m_fillKind, 4) << "a focus of -50 is read as 50";
    EXPECT_EQ(square->m_brush.m_backColor, 0xFF0000u);
    EXPECT_EQ(square->m_shade.m_shown, 1);
    // The shadow offsets of 2pt and 3pt are 40 and 60 twips.
    EXPECT_EQ(square->m_shade.m_offsetX, 40);
    EXPECT_EQ(square->m_shade.m_offsetY, 60);
    // The polyline: an open polygon of its three points, in twips.
    auto* poly = dynamic_cast<TCDrawObj*>(polygons[2]->GetContent());
    ASSERT_TRUE(poly);
    EXPECT_EQ(poly->GetPoints().size(), 3u);
    EXPECT_FALSE(poly->GetFlagA());
    EXPECT_EQ(poly->m_pen.m_color, 0x0000FFu);
    EXPECT_NEAR(polygons[2]->m_rect.right - polygons[2]->m_rect.left, 600, 15);
    EXPECT_NEAR(polygons[2]->m_rect.bottom - polygons[2]->m_rect.top, 300, 15);
    ASSERT_TRUE(line) << got;
    auto* l = dynamic_cast<TCDrawObj*>(line->GetContent());
    ASSERT_TRUE(l);
    EXPECT_EQ(l->m_pen.m_style, 7) << "linestyle wins over dashstyle";
    EXPECT_EQ(l->m_pen.m_color, 0xFF0000u);
    EXPECT_EQ(l->m_extra2, 1) << "block end arrow";
    // The ends are 100 pixels apart across, which is 1500 twips. The left margin of 40 pixels in
    // the style does not change this.
    EXPECT_NEAR(line->m_rect.right - line->m_rect.left, 1500, 15) << "margins do not move a line's points";
    ASSERT_TRUE(group && group->GetGroupList()) << got;
    std::vector<TCFrame*> members;
    for (TCFrame* m = group->GetGroupList()->GetFirst(); m; m = group->GetGroupList()->GetNext(m))
        members.push_back(m);
    ASSERT_EQ(members.size(), 2u);
    // 500 of 1000 across 2000 pt (40000 twips) is 20000 twips in.
    TCFrame* r = CodeOf(members[0]) == 200 ? members[0] : members[1];
    TCFrame* o = r == members[0] ? members[1] : members[0];
    EXPECT_EQ(r->m_rect.left - group->m_rect.left, 20000);
    // Down the page the group is 1000 pt, 20000 twips, so 500 of 1000 units is 10000. The two axes
    // have different scales, and mixing them up would show here.
    EXPECT_EQ(o->m_rect.top - group->m_rect.top, 10000);
    EXPECT_NEAR(r->m_rect.right - r->m_rect.left, 4000, 15);
}

} // namespace

// A shape behind the text and the vertical alignment of its text are written into its style
// (underbasic, valign) and read back from it.
TEST_F(VmlDocument, ShapesBehindTheTextAndTheirTextAlignmentComeBack)
{
    CZelDoc* doc = Open("<html><body><p>over</p><p>end</p></body></html>", QStringLiteral("behind.html"));
    ASSERT_TRUE(doc);
    TCZelOp* op = doc->GetZelOp();
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    const TCGrapAtt& look = *doc->GetGrapAtt();
    const std::array<int32_t, 8> defaults{-1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<TPoint> p{{1000, 1000}, {2500, 2000}};
    TCFrame* behind = Float(doc, CreateAutoShape(*op, page, p, look, 200, defaults));
    p = {{3000, 1000}, {4500, 2000}};
    TCFrame* plain = Float(doc, CreateAutoShape(*op, page, p, look, 107, defaults));
    ASSERT_TRUE(behind && plain);
    // Bits 2 and 3 of the flags hold the vertical alignment of the text, so the mask is 0xC and
    // the alignment 2 is stored as 2 << 2 = 8. The old value is cleared first. The second shape
    // has both settings off and shows that they do not spread from one shape to the next.
    behind->m_flags = (behind->m_flags & ~uint32_t(0xC)) | TCFrame::kFlagBehindText | (2u << 2);
    plain->m_flags &= ~(TCFrame::kFlagBehindText | uint32_t(0xC));
    const QString path = m_host.File(QStringLiteral("behind/out.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QString html = QString::fromUtf8(ReadAll(path));
    // On the shape and on the layer that places it.
    EXPECT_EQ(html.count(QStringLiteral("underbasic:on")), 2) << html.toStdString();
    CZelDoc* back = TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    ASSERT_TRUE(back);
    int seen = 0;
    for (TCFrame* f : Frames(back)) {
        if (CodeOf(f) == 200) {
            EXPECT_TRUE(f->m_flags & TCFrame::kFlagBehindText);
            EXPECT_EQ((f->m_flags >> 2) & 3, 2u);
            ++seen;
        } else if (CodeOf(f) == 107) {
            EXPECT_FALSE(f->m_flags & TCFrame::kFlagBehindText);
            ++seen;
        }
    }
    // Both shapes must have been met; without this count the checks in the loop would pass if
    // neither came back.
    EXPECT_EQ(seen, 2) << html.toStdString();
}
