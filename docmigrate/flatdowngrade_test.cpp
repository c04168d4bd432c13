// 7.0 documents written down as flat 4.50 files: the shapes' unit rules, the header and pages a
// 4.50 reader and the format's checker accept, and the document read back up again.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "curdocument.h"
#include "docmigrate.h"
#include "flatdoc.h"
#include "flatdowngrade.h"
#include "flatupgrade.h"
#include "framework/records.h"
#include "framework/profile_testing.h"
#include "mir_testdirs.h"
#include "version.h"
#include "outside/docstore/docstore.h"
#include "xpfixture_testing.h"

extern "C" void DocMigrateFaultInSaveForTesting(int on);

using namespace dcmg;

namespace {

std::u16string U16(const QString& s) { return s.toStdU16String(); }

QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

QString Check(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), QStringLiteral("--check"), path});
    EXPECT_TRUE(py.waitForFinished(60000));
    return QString::fromUtf8(py.readAllStandardOutput() + py.readAllStandardError()).trimmed();
}

int Load(TC45Document& doc, const QString& path)
{
    CZel95File file;
    if (!file.Open(path, CZel95File::ModeRead))
        throw fw::UserException();
    doc.SetFile(&file);
    const int result = doc.Load();
    doc.SetFile(nullptr);
    return result;
}

// The printable characters of the body pages' texts, in order.
QString BodyText(const QString& path)
{
    auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    TC2005Document doc;
    doc.SetRootStorage(root.get());
    doc.Load();
    QString out;
    for (const auto& page : doc.m_bodyPages.m_pages)
        for (const auto& f : page->m_frames.m_frames)
            if (f->m_lines)
                for (const TC2005Line& line : f->m_lines->m_lines) {
                    const std::vector<uint8_t>& n = line.m_nodes.fixed.empty() ? line.m_nodes.tail : line.m_nodes.fixed;
                    for (size_t at = 0; at + 8 <= n.size(); at += 8)
                        if (n[at] == 0 && fw::GetU32(n.data() + at + 4) >= 0x20)
                            out += QChar(char16_t(fw::GetU32(n.data() + at + 4)));
                }
    return out;
}

XpElement Entry(size_t size)
{
    XpElement e;
    e.fixed.assign(size, 0);
    e.present = true;
    return e;
}

} // namespace

TEST(FlatDowngrade, ParagraphShapesTakeDefaultTabsAndLineWidthsTheirTable)
{
    XpElement para = Entry(96);
    para.SetU16(16, 300);
    para.SetU16(18, 900);
    para.SetU16(20, 1440);
    const Bytes p = XpTo45::ParaShape(para);
    // Three stops, then seven more every 600 twips from the first multiple after the last.
    const int16_t expected[10] = {16, 47, 75, 94, 125, 156, 188, 219, 250, 281};
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(BI16(p, 11 + 2 * i), expected[i]) << i;
    EXPECT_EQ(XpLineWidthTo45(11), 0);
    EXPECT_EQ(XpLineWidthTo45(10), 56);
    EXPECT_EQ(XpLineWidthTo45(3), 4);
}

TEST(FlatDowngrade, ADocumentGoesDownTo450AndReadsBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fw::TempProfile profile;
    xpfixture::Answers answers({}, fw::IDOK);
    const QString current = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
    const QString xp = dir.filePath(QStringLiteral("step.m70")), flat = dir.filePath(QStringLiteral("report.mrt")),
                  back = dir.filePath(QStringLiteral("back.zel"));
    ASSERT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(xp).c_str()), 1);
    ASSERT_EQ(ConvertZel97toZel95(U16(xp).c_str(), U16(flat).c_str()), 1);
    EXPECT_EQ(GetZelFileVersion(U16(flat).c_str()), 6);
    // The body is compressed: the checker takes the header, our reader the whole file.
    EXPECT_TRUE(Check(flat).startsWith(QStringLiteral("ok"))) << Check(flat).toStdString();

    TC45Document doc;
    ASSERT_EQ(Load(doc, flat), 1);
    // The header: the file's own name only, an A4 portrait first page.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(doc.m_header.data())), QByteArray("report.mrt"));
    EXPECT_NEAR(BF32(doc.m_header, 261), 210.0f, 0.05f);
    EXPECT_NEAR(BF32(doc.m_header, 265), 297.0f, 0.05f);
    EXPECT_EQ(doc.m_header[269], 1);
    // The last paragraph end of the body text is the document's end mark.
    const TC45Object* lastText = nullptr;
    for (size_t s = doc.m_pages.size(); s-- > 2 && !lastText;)
        for (size_t i = doc.m_pages[s]->chains[0].size(); i-- > 0 && !lastText;)
            if (doc.m_pages[s]->chains[0][i]->Type() == 2 && !doc.m_pages[s]->chains[0][i]->paragraphs.empty())
                lastText = doc.m_pages[s]->chains[0][i].get();
    ASSERT_NE(lastText, nullptr);
    const TC45CellText& cells = lastText->paragraphs.back().text;
    ASSERT_GT(cells.Count(), 0u);
    EXPECT_EQ(cells.Kind(cells.Count() - 1), 1);
    EXPECT_EQ(cells.Code(cells.Count() - 1), 0x8000); // code 128 in the high byte

    // The same document with a plain body: the checker walks every page and object record.
    {
        const QString plain = dir.filePath(QStringLiteral("plain.mrt"));
        doc.m_header[958] = 0;
        CZel95File file;
        ASSERT_TRUE(file.Open(plain, CZel95File::ModeReadWrite | CZel95File::ModeCreate));
        doc.SetFile(&file);
        doc.Save();
        doc.SetFile(nullptr);
        file.Close();
        EXPECT_EQ(Check(plain), QStringLiteral("ok"));
    }

    // And up again: the 4.50 road opens it with the text it had.
    ASSERT_EQ(ConvertMrtToZel2005(U16(flat).c_str(), U16(back).c_str()), 1);
    EXPECT_EQ(GetZelFileVersion(U16(back).c_str()), 10);
    const QString before = BodyText(current), after = BodyText(back);
    EXPECT_GT(before.size(), 100);
    EXPECT_EQ(after, before);
}

TEST(FlatDowngrade, TheDriverRefusesWhatItCannotWriteAndLeavesTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fw::TempProfile profile;
    xpfixture::Answers answers({}, fw::IDOK);
    const QString current = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
    const QString xp = dir.filePath(QStringLiteral("step.m70")), flat = dir.filePath(QStringLiteral("kept.mrt"));
    ASSERT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(xp).c_str()), 1);
    {
        QFile f(flat);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old bytes");
    }
    const QStringList before = Entries(dir.path());
    DocMigrateFaultInSaveForTesting(1);
    EXPECT_EQ(ConvertZel97toZel95(U16(xp).c_str(), U16(flat).c_str()), -10);
    DocMigrateFaultInSaveForTesting(0);
    EXPECT_EQ(Entries(dir.path()), before);
    QFile f(flat);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old bytes"));
    // Only 7.0 documents go down: a current one is refused, and an empty destination.
    EXPECT_EQ(ConvertZel97toZel95(U16(current).c_str(), U16(dir.filePath(QStringLiteral("x.mrt"))).c_str()), -10);
    EXPECT_EQ(ConvertZel97toZel95(U16(xp).c_str(), u""), -13);

    // An 8.0 document is refused before anything is read.
    const QString eight = dir.filePath(QStringLiteral("eight.mxp"));
    ASSERT_TRUE(QFile::copy(xp, eight));
    {
        auto file = fw::CompoundFile::Open(eight, fw::CompoundFile::Access::ReadWrite);
        auto root = file->Root();
        auto contents = root->OpenStream(QStringLiteral("Contents"));
        contents->Write(Signature(8), kSignatureLength);
        contents.reset();
        file->Commit();
    }
    ASSERT_EQ(GetZelFileVersion(U16(eight).c_str()), 8);
    EXPECT_EQ(ConvertZel97toZel95(U16(eight).c_str(), U16(dir.filePath(QStringLiteral("e.mrt"))).c_str()), -10);

    // A protected 7.0 document whose password is refused: -100, nothing written.
    static const uint8_t key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const QString locked = dir.filePath(QStringLiteral("locked.mxp"));
    xpfixture::WriteDocument(locked, {.key = key, .check = 0x5A});
    {
        xpfixture::Answers refused({}, fw::IDOK);
        EXPECT_EQ(ConvertZel97toZel95(U16(locked).c_str(), U16(dir.filePath(QStringLiteral("l.mrt"))).c_str()), -100);
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("e.mrt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("l.mrt"))));
}

TEST(FlatDowngrade, AnchorsBeforeAParagraphEndLoseItWhenTheDocumentHasAnAnchoredTable)
{
    const auto fresh = [](uint32_t tag, size_t size) {
        XpElement e = Entry(size);
        e.tag = tag;
        return e;
    };
    const auto frame = [&](uint8_t type, uint32_t id) {
        auto f = std::make_unique<TCXpFrame>();
        f->m_record = fresh(kTagFrame, 124);
        f->m_record.fixed[12] = type;
        f->m_record.SetU32(4, id);
        f->m_record.SetU32(32, 1440);
        f->m_record.SetU32(36, 1440);
        return f;
    };
    const auto line = [&](std::initializer_list<std::pair<uint8_t, uint32_t>> nodes) {
        TCXpLine l;
        l.m_line = fresh(kTagLine, 28);
        l.m_line.fixed[24] = 1;
        l.m_nodes = fresh(kTagCharNodes, 0);
        for (auto [kind, value] : nodes) {
            uint8_t n[8] = {kind, 0, 0, 0};
            fw::PutU32(n + 4, value);
            l.m_nodes.fixed.insert(l.m_nodes.fixed.end(), n, n + 8);
        }
        return l;
    };
    for (bool withTable : {true, false}) {
        TCXpDocument xp;
        auto page = std::make_unique<TCXpPage>();
        page->m_record = fresh(kTagPage, 436);
        page->m_record.SetU32(0, 11906);
        page->m_record.SetU32(4, 16838);
        auto text = frame(2, 1);
        text->m_lines = std::make_unique<TCXpLineList>();
        text->m_lines->m_record = fresh(kTagLineList, 4);
        // An anchor and its paragraph end; then a last paragraph that also ends in an anchor.
        text->m_lines->m_lines.push_back(line({{3, 77}, {0, 10}}));
        text->m_lines->m_lines.push_back(line({{0, 'a'}, {3, 77}, {0, 10}}));
        page->m_main.m_frames.push_back(std::move(text));
        xp.m_bodyPages.m_pages.push_back(std::move(page));
        xp.m_anchoredFrames.m_frames.push_back(frame(5, 77));
        if (withTable)
            xp.m_anchoredFrames.m_frames.push_back(frame(15, 99));
        TC45Document doc;
        XpTo45(xp, doc, QStringLiteral("a.mrt")).Run();
        ASSERT_EQ(doc.m_pages.size(), 3u);
        const auto& paragraphs = doc.m_pages[2]->chains[0].at(0)->paragraphs;
        ASSERT_EQ(paragraphs.size(), 2u);
        EXPECT_EQ(paragraphs[0].text.Count(), withTable ? 1u : 2u) << withTable;
        EXPECT_EQ(paragraphs[0].text.Kind(0), 2);
        // The document's last paragraph keeps its end, which is the end mark.
        ASSERT_EQ(paragraphs[1].text.Count(), 3u);
        EXPECT_EQ(paragraphs[1].text.Kind(2), 1);
        EXPECT_EQ(paragraphs[1].text.Code(2), 0x8000);
        EXPECT_EQ(doc.m_anchored.size(), 1u); // the table without a grid has no 4.50 form
    }
}

TEST(FlatDowngrade, ATextBoxHoldingABitmapBecomesTheEmbeddedBitmapAndReadsBack)
{
    const auto fresh = [](uint32_t tag, size_t size) {
        XpElement e = Entry(size);
        e.tag = tag;
        return e;
    };
    // A 3 × 2 bitmap of 24 bits a pixel, rows padded to 12 bytes.
    QByteArray bitmap(40 + 2 * 12, '\0');
    fw::PutU32(reinterpret_cast<uint8_t*>(bitmap.data()), 40);
    fw::PutU32(reinterpret_cast<uint8_t*>(bitmap.data()) + 4, 3);
    fw::PutU32(reinterpret_cast<uint8_t*>(bitmap.data()) + 8, 2);
    bitmap[12] = 1;
    bitmap[14] = 24;
    for (int i = 40; i < bitmap.size(); ++i)
        bitmap[i] = char(i * 7);
    const QByteArray caption("caption");
    // Two text boxes with frame information: the second text a bitmap or a plain text (which
    // must stay a text box).
    const auto box = [&](uint32_t id, bool holdsBitmap) {
        auto f = std::make_unique<TCXpFrame>();
        f->m_record = fresh(kTagFrame, 124);
        f->m_record.fixed[12] = 3;
        f->m_record.SetU32(4, id);
        f->m_record.SetU32(24, 1440 * id);
        f->m_record.SetU32(28, 1440);
        f->m_record.SetU32(32, 1440 * id + 2880);
        f->m_record.SetU32(36, 2880);
        f->m_record.fixed[121] = 1;
        XpElement& ri = f->m_recInfo = fresh(kTagFrameRecInfo, 48);
        ri.SetU16(0, 72);
        ri.fixed[25] = 3; // a second text; the same flag the reader sets for a bitmap
        const QByteArray second = holdsBitmap ? bitmap : QByteArray("note");
        ri.SetU16(40, uint16_t(caption.size()));
        ri.SetU16(42, uint16_t(second.size()));
        ri.tail.assign(caption.begin(), caption.end());
        ri.tail.insert(ri.tail.end(), second.begin(), second.end());
        f->m_lines = std::make_unique<TCXpLineList>();
        f->m_lines->m_record = fresh(kTagLineList, 4);
        TCXpLine l;
        l.m_line = fresh(kTagLine, 28);
        l.m_line.fixed[24] = 1;
        l.m_nodes = fresh(kTagCharNodes, 16);
        fw::PutU32(l.m_nodes.fixed.data() + 4, 'x');
        fw::PutU32(l.m_nodes.fixed.data() + 12, 10);
        f->m_lines->m_lines.push_back(std::move(l));
        return f;
    };
    TCXpDocument xp;
    auto page = std::make_unique<TCXpPage>();
    page->m_record = fresh(kTagPage, 436);
    page->m_record.SetU32(0, 11906);
    page->m_record.SetU32(4, 16838);
    page->m_main.m_frames.push_back(box(1, true));
    page->m_main.m_frames.push_back(box(2, false));
    xp.m_bodyPages.m_pages.push_back(std::move(page));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString flat = dir.filePath(QStringLiteral("box.mrt"));
    {
        TC45Document doc;
        XpTo45(xp, doc, QStringLiteral("box.mrt")).Run();
        // A plain body, so that the checker walks every object (and the reader takes a document
        // without a second master page).
        doc.m_header[958] = 0;
        CZel95File file;
        ASSERT_TRUE(file.Open(flat, CZel95File::ModeReadWrite | CZel95File::ModeCreate));
        doc.SetFile(&file);
        doc.Save();
        doc.SetFile(nullptr);
    }
    EXPECT_EQ(Check(flat), QStringLiteral("ok"));

    TC45Document doc;
    ASSERT_EQ(Load(doc, flat), 1);
    ASSERT_EQ(doc.m_pages.size(), 3u);
    const auto& chain = doc.m_pages[2]->chains[0];
    ASSERT_EQ(chain.size(), 2u);
    const TC45Object& picture = *chain[0];
    ASSERT_EQ(picture.Type(), 13);
    EXPECT_TRUE(picture.HasFrameInfo());
    EXPECT_TRUE(picture.paragraphs.empty());
    ASSERT_EQ(picture.payload.size(), 44u);
    EXPECT_EQ(B32(picture.payload, 0), uint32_t(bitmap.size()));
    EXPECT_EQ(B32(picture.payload, 4), 0u); // no crop
    EXPECT_EQ(B16(picture.payload, 28), 3);
    EXPECT_EQ(B16(picture.payload, 30), 2);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(picture.data.data()), qsizetype(picture.data.size())), bitmap);
    EXPECT_EQ(chain[1]->Type(), 3);
    EXPECT_FALSE(chain[1]->paragraphs.empty());

    // Forward again: the bitmap is the frame information's second text of a text box once more.
    TCXpDocument up;
    Build45ToXp(doc, up);
    ASSERT_EQ(up.m_bodyPages.m_pages.size(), 1u);
    const auto& frames = up.m_bodyPages.m_pages[0]->m_main.m_frames;
    ASSERT_EQ(frames.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const XpElement& ri = frames[i]->m_recInfo;
        EXPECT_EQ(frames[i]->Type(), 3) << i;
        ASSERT_TRUE(ri.present) << i;
        EXPECT_EQ(ri.U8(25), 3) << i;
        const size_t first = ri.U16(40), second = ri.U16(42);
        ASSERT_GE(ri.tail.size(), first + second) << i;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ri.tail.data()), qsizetype(first)), caption) << i;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(ri.tail.data()) + first, qsizetype(second)),
                  i == 0 ? bitmap : QByteArray("note"))
            << i;
    }
}

namespace {

XpElement Fresh(uint32_t tag, size_t size)
{
    XpElement e = Entry(size);
    e.tag = tag;
    return e;
}

// A text frame of one line "x" with the rectangle given in twips.
std::unique_ptr<TCXpFrame> TextFrame(uint8_t type, uint32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    auto f = std::make_unique<TCXpFrame>();
    f->m_record = Fresh(kTagFrame, 124);
    f->m_record.fixed[12] = type;
    f->m_record.SetU32(4, id);
    f->m_record.SetU32(24, uint32_t(left));
    f->m_record.SetU32(28, uint32_t(top));
    f->m_record.SetU32(32, uint32_t(right));
    f->m_record.SetU32(36, uint32_t(bottom));
    f->m_lines = std::make_unique<TCXpLineList>();
    f->m_lines->m_record = Fresh(kTagLineList, 4);
    TCXpLine l;
    l.m_line = Fresh(kTagLine, 28);
    l.m_line.fixed[24] = 1;
    l.m_nodes = Fresh(kTagCharNodes, 16);
    fw::PutU32(l.m_nodes.fixed.data() + 4, 'x');
    fw::PutU32(l.m_nodes.fixed.data() + 12, 10);
    f->m_lines->m_lines.push_back(std::move(l));
    return f;
}

} // namespace

// An A4 page with margins 2000/1500/1000/1200 twips, one column holding one body frame, a header
// 500 from the top and 700 tall, a footer 400 from the bottom and 600 tall. In mode 1 the header
// and footer lie on the body's edges, reach into it and push the column's frame away; in any
// other mode they keep their own rectangles, inside the margins, and the body stays.
TEST(FlatDowngrade, HeadersAndFootersTakeTheirAreaByModeAndPushTheColumnsAway)
{
    struct Case {
        uint8_t mode;
        int32_t header[4], footer[4]; // areas, 1/300 inch
        uint16_t top, bottom, column;  // page margins and column height after the shift
        int32_t bodyTop, bodyBottom;   // the column frame, 1/300 inch
    };
    const Case cases[] = {
        {1, {208, 417, 2230, 563}, {208, 3070, 2230, 3195}, 35 + 13, 26 + 11, 235 - 13 - 11, 417 + 154, 3195 - 130},
        {0, {208, 104, 2230, 250}, {208, 3300, 2230, 3425}, 35, 26, 235, 417, 3195},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TCXpDocument xp;
        auto page = std::make_unique<TCXpPage>();
        XpElement& r = page->m_record = Fresh(kTagPage, 436);
        r.SetU32(0, 11906);
        r.SetU32(4, 16838);
        r.SetU16(132, 2000);
        r.SetU16(134, 1500);
        r.SetU16(136, 1000);
        r.SetU16(138, 1200);
        r.fixed[132 + 8] = 1;   // one column in use, of one frame
        r.fixed[132 + 14] = c.mode;
        r.SetU16(132 + 16, 13338); // the column's height
        r.fixed[132 + 232] = 1; // the column's frame: the first of the main list
        for (int k = 0; k < 2; ++k) {
            page->m_headerFooter[k].m_record = Fresh(kTagHeaderFooter, 20);
            page->m_headerFooter[k].m_record.SetU32(0, k == 0 ? 500 : 400);
            page->m_headerFooter[k].m_record.SetU32(4, k == 0 ? 700 : 600);
        }
        page->m_main.m_frames.push_back(TextFrame(2, 1, 1000, 2000, 10706, 15338));
        page->m_second.m_frames.push_back(TextFrame(19, 2, 1000, 500, 10706, 1200));
        page->m_second.m_frames.push_back(TextFrame(20, 3, 1000, 15838, 10706, 16438));
        xp.m_bodyPages.m_pages.push_back(std::move(page));

        TC45Document doc;
        XpTo45(xp, doc, QStringLiteral("areas.mrt")).Run();
        ASSERT_EQ(doc.m_pages.size(), 3u);
        const TC45Page& out = *doc.m_pages[2];
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(BI32(out.record, 485 + 4 * size_t(i)), c.header[i]) << i;
            EXPECT_EQ(BI32(out.record, 501 + 4 * size_t(i)), c.footer[i]) << i;
        }
        EXPECT_EQ(B16(out.record, 14), c.top);
        EXPECT_EQ(B16(out.record, 16), c.bottom);
        EXPECT_EQ(B16(out.record, 28), c.column);
        ASSERT_EQ(out.chains[0].size(), 1u);
        EXPECT_EQ(BI32(out.chains[0][0]->record, 5), c.bodyTop);
        EXPECT_EQ(BI32(out.chains[0][0]->record, 13), c.bodyBottom);
        // Each header and footer object comes with two empty copies of no width, all at its area.
        ASSERT_EQ(out.chains[1].size(), 6u);
        for (size_t i = 0; i < 6; ++i) {
            const Bytes& o = out.chains[1][i]->record;
            const int32_t* area = i < 3 ? c.header : c.footer;
            EXPECT_EQ(o[0], i < 3 ? 19 : 20) << i;
            EXPECT_EQ(BI32(o, 1), area[0]) << i;
            EXPECT_EQ(BI32(o, 5), area[1]) << i;
            EXPECT_EQ(BI32(o, 9), i % 3 == 0 ? area[2] : area[0]) << i;
            EXPECT_EQ(BI32(o, 13), area[3]) << i;
        }
    }
}
