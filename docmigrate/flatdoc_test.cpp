// The flat 4.50 document: reading and writing the whole file against fixtures written from the
// format's tables by testdata/flat45/make_flat45.py, and the layout violations a reader refuses.
#include "flatdoc.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "framework/records.h"
#include "mir_testdirs.h"
#include "outside/docstore/docstore.h"

using namespace dcmg;

namespace {

// Gives an empty array when the file can't be opened, which looks the same as an empty file, so a
// caller that compares contents has to check for emptiness first.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT ends only this helper, not the test that called it, and needs the helper to return
// void.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    // Truncation matters because the damage cases reuse one path: a shorter file would otherwise
    // keep the tail of the one before it.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Runs the generator; the fixture is at path, its expected rewrite at path + ".expected".
QString MakeFixture(const QTemporaryDir& dir, const QString& variant)
{
    const QString path = dir.filePath(variant + QStringLiteral(".mrt"));
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), path,
                                                  QStringLiteral("--variant=") + variant});
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value; after a failure the path is still returned and the caller's load or comparison
    // fails in turn.
    EXPECT_TRUE(py.waitForFinished(60000));
    EXPECT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    return path;
}

// Has the generator script judge a written file, a check that doesn't go through the reader under
// test. The result is its trimmed standard output, "ok" for a good file, or empty when it printed
// nothing.
QString Check(const QString& path)
{
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral(MIR_SOURCE_DIR "/testdata/flat45/make_flat45.py"), QStringLiteral("--check"), path});
    EXPECT_TRUE(py.waitForFinished(60000));
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// Loads path into doc (1, 0 for a refused password; throws on a violation).
int Load(TC45Document& doc, const QString& path)
{
    CZel95File file;
    // A failed open throws, because the return value 0 already means a refused password.
    if (!file.Open(path, CZel95File::ModeRead))
        throw fw::UserException();
    doc.SetFile(&file);
    const int result = doc.Load();
    // The file is local to this call while the document outlives it, so the pointer is dropped
    // before returning.
    doc.SetFile(nullptr);
    return result;
}

void Save(TC45Document& doc, const QString& path)
{
    CZel95File file;
    ASSERT_TRUE(file.Open(path, CZel95File::ModeReadWrite | CZel95File::ModeCreate));
    doc.SetFile(&file);
    doc.Save();
    doc.SetFile(nullptr);
    // Closed here so that the caller can read the finished bytes back by path at once.
    file.Close();
}

// Slots 0 and 1 belong to the master pages even when slot 1 is null, so the first body page is at
// 2. With fewer slots, at() throws instead of reading past the end.
const TC45Page& BodyPage(const TC45Document& doc) { return *doc.m_pages.at(2); }

} // namespace

TEST(FlatDocument, LoadThenSaveGivesTheFileBackWithItsSlotsNormalised)
{
    QTemporaryDir dir;
    for (const QString& variant : {QStringLiteral("rich"), QStringLiteral("one-master"), QStringLiteral("negative")}) {
        SCOPED_TRACE(variant.toStdString());
        const QString raw = MakeFixture(dir, variant);
        const QByteArray expected = ReadAll(raw + QStringLiteral(".expected"));
        // Without this, a missing expected file would surface only as a confusing size mismatch
        // further down.
        ASSERT_FALSE(expected.isEmpty());
        // An older writer's file comes back in our form; our form comes back byte for byte.
        for (const QString& source : {raw, raw + QStringLiteral(".expected")}) {
            TC45Document doc;
            ASSERT_EQ(Load(doc, source), 1);
            const QString out = dir.filePath(QStringLiteral("out.mrt"));
            Save(doc, out);
            const QByteArray written = ReadAll(out);
            // Must come before the loop, which indexes both arrays by the length of the written
            // one.
            ASSERT_EQ(written.size(), expected.size());
            // Comparing byte by byte reports the first differing offset, which can be looked up in
            // the format, instead of dumping two whole files.
            for (qsizetype i = 0; i < written.size(); ++i)
                ASSERT_EQ(uint8_t(written[i]), uint8_t(expected[i])) << "first difference at " << i;
            EXPECT_EQ(Check(out), QStringLiteral("ok"));
        }
    }
}

TEST(FlatDocument, TheRichFixtureReadsAsItsTablesSay)
{
    QTemporaryDir dir;
    const QString raw = MakeFixture(dir, QStringLiteral("rich"));
    TC45Document doc;
    ASSERT_EQ(Load(doc, raw), 1);
    // Two master slots plus the two body pages: the slot count is N + 2.
    ASSERT_EQ(doc.m_pages.size(), 4u);
    ASSERT_TRUE(doc.m_pages[1]); // two master pages
    const TC45Page& page = BodyPage(doc);
    ASSERT_TRUE(page.attached);
    ASSERT_EQ(page.chains[0].size(), 18u);
    EXPECT_EQ(page.presentPage.size(), 580u);
    // Two entries of 19 bytes.
    EXPECT_EQ(page.entries.size(), 38u);
    // Headers and footers are plain pointers to objects that the chains own, so the test compares
    // addresses, not contents.
    EXPECT_EQ(page.footers[0], page.chains[0][15].get());

    // The body text: every cell kind, the numbers given on load, the repaired invalid kind.
    const TC45Object& text = *page.chains[0][0];
    ASSERT_EQ(text.paragraphs.size(), 3u);
    const TC45CellText& cells = text.paragraphs[0].text;
    ASSERT_EQ(cells.Count(), 18u);
    // The numbering restarts at 1 for the record's start value: 7 - 5 + 1 = 3.
    EXPECT_EQ(B16(text.paragraphs[0].record, 33), 3u); // 7 rebased on the numbering record's 5
    EXPECT_EQ(cells.Code(8), 1u);                        // footnotes 1, 2; endnote 1
    EXPECT_EQ(cells.Code(9), 2u);
    EXPECT_EQ(cells.Code(10), 1u);
    EXPECT_EQ(cells.Kind(16), 0u);
    EXPECT_EQ(cells.Code(16), 10u);
    EXPECT_EQ(cells.Shape(16), 0u);
    // Spaces of the odd size 11 share one new shape of size 10; the symbol of "돋움체" takes "돋움".
    ASSERT_EQ(doc.m_charShapes.size(), 4u);
    // The file's own shapes keep indexes 0 to 2 and the added one is appended as 3. Both space
    // cells point to it, so it was made once and shared.
    EXPECT_EQ(cells.Shape(1), 3u);
    EXPECT_EQ(cells.Shape(3), 3u);
    EXPECT_EQ(B16(doc.m_charShapes[3], 4), 10u);
    EXPECT_EQ(B16(doc.m_charShapes[cells.Shape(4)], 0), 1u);
    // Anchored objects by id: the rectangle of the kind-2 cell and the hypertext's ellipse.
    const TC45Object* anchored = doc.AnchoredObject(cells.Word(6));
    ASSERT_TRUE(anchored);
    EXPECT_EQ(anchored->Type(), 5);
    ASSERT_EQ(cells.extras[12].hypertext.size(), 835u);
    // The id fills the last four bytes of the record: 831 + 4 = 835.
    const TC45Object* linked = doc.AnchoredObject(B32(cells.extras[12].hypertext, 831));
    ASSERT_TRUE(linked);
    EXPECT_EQ(linked->Type(), 7);
    ASSERT_TRUE(cells.extras[7].note);
    EXPECT_EQ(cells.extras[7].note->strings[0], QByteArray("abc"));
    // The 6-byte record followed by 4 bytes of data.
    EXPECT_EQ(cells.extras[11].dataBlock.size(), 10u);

    // Payloads: group members, polygon points, the metafile without its placeable header, the
    // bitmap without its file header, the OLE stream, the table's cells, the chart's picture.
    EXPECT_EQ(page.chains[0][1]->members.size(), 2u);
    EXPECT_EQ(page.chains[0][4]->data.size(), 24u);
    const TC45Object& wmf = *page.chains[0][7];
    EXPECT_TRUE(wmf.metafile);
    EXPECT_EQ(B16(wmf.data, 0), 1u); // the metafile header itself
    const TC45Object& bmp = *page.chains[0][8];
    EXPECT_FALSE(bmp.metafile);
    // A bitmap info header starts with its own size, 40, so finding it at offset 0 shows that the
    // file header before it is gone.
    EXPECT_EQ(B32(bmp.data, 0), 40u);
    EXPECT_EQ(B32(page.chains[0][10]->data, 0), 0x0501u);
    const TC45Object& table = *page.chains[0][11];
    ASSERT_EQ(table.cells.size(), 4u);
    EXPECT_EQ(table.cells[2].extension.size(), 103u);
    for (const auto& c : table.cells)
        EXPECT_EQ(c.text->Type(), 16);
    EXPECT_EQ(B16(page.chains[0][12]->data, 0), 1u);
    // The frame information of the trailer replaced the inline forms, in page order.
    ASSERT_EQ(doc.m_frameInfos.size(), 2u);
    EXPECT_EQ(doc.m_frameInfos[0]->texts[0], QByteArray("first"));
    EXPECT_EQ(B16(doc.m_frameInfos[0]->record, 2), 0x0203u);
    // Ids count from 1 in reading order and the attribute byte moved to byte 58.
    EXPECT_EQ(page.attached->Attribute(), 1);
    // The attached object is read before the chains, so its id is the smaller one.
    EXPECT_GT(text.Id(), page.attached->Id());
}

TEST(FlatDocument, OneMasterPageAndNegativePageCounts)
{
    QTemporaryDir dir;
    {
        TC45Document doc;
        ASSERT_EQ(Load(doc, MakeFixture(dir, QStringLiteral("one-master"))), 1);
        ASSERT_EQ(doc.m_pages.size(), 4u);
        // The absent second master page keeps its slot as a null pointer, with 0 in the page
        // table, so body pages don't move. Code that walks the slots has to allow for the null.
        EXPECT_FALSE(doc.m_pages[1]);
        EXPECT_EQ(doc.m_pageTable[1], 0u);
    }
    {
        // Last page 3, first 5: N = -1, the master page alone.
        TC45Document doc;
        // N is last - first + 1 = 3 - 5 + 1 = -1, which leaves N + 2 = 1 slot.
        ASSERT_EQ(Load(doc, MakeFixture(dir, QStringLiteral("negative"))), 1);
        EXPECT_EQ(doc.m_pages.size(), 1u);
    }
}

TEST(FlatDocument, ABodyInBlocksReadsBackTheSameRecords)
{
    QTemporaryDir dir;
    const QString raw = MakeFixture(dir, QStringLiteral("rich"));
    const QByteArray expected = ReadAll(raw + QStringLiteral(".expected"));
    TC45Document doc;
    ASSERT_EQ(Load(doc, raw), 1);
    // This header byte selects the form in which Save writes the body: 1 for blocks, 0 for plain.
    doc.m_header[958] = 1;
    const QString packed = dir.filePath(QStringLiteral("packed.mrt"));
    Save(doc, packed);
    // Signature and header end at 37 + 962 = 999, so a comparison from 1500 leaves out the changed
    // flag byte itself and shows that the body is really stored differently.
    EXPECT_NE(ReadAll(packed).mid(1500), expected.mid(1500));
    TC45Document again;
    ASSERT_EQ(Load(again, packed), 1);
    // The flag came back from the packed file as 1 and has to be cleared, or Save would write
    // blocks again and the result couldn't match the plain file.
    again.m_header[958] = 0;
    const QString plain = dir.filePath(QStringLiteral("plain.mrt"));
    Save(again, plain);
    EXPECT_EQ(ReadAll(plain), expected);
}

TEST(FlatDocument, LayoutViolationsFailTheLoad)
{
    QTemporaryDir dir;
    const QString raw = MakeFixture(dir, QStringLiteral("rich")) + QStringLiteral(".expected");
    const QByteArray good = ReadAll(raw);
    // A clean load supplies the page offsets, so the damage lands on known records without fixed
    // file positions.
    TC45Document probe;
    ASSERT_EQ(Load(probe, raw), 1);
    const uint32_t page2 = probe.m_pageTable[2];
    // Skips the 4 bytes before the page record, the record itself (567), the present page (580)
    // and two 19-byte entries (38). This holds only for a page that has all of these, as the rich
    // fixture's does.
    const uint32_t firstObject = page2 + 4 + 567 + 580 + 38; // the attached object
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    // The two type cases also raise the object's checksum byte, at 58 in the file, by as much as
    // the type byte grows: from 2 to 12 adds 10, from 2 to 21 adds 19. The 8-bit sum stays valid,
    // so the load has to fail on the type and not on the checksum.
    const std::vector<Case> cases = {
        {"marker", [&](QByteArray& b) { b[qsizetype(page2 + 2)] = 9; }},
        {"page checksum", [&](QByteArray& b) { b[qsizetype(page2 + 4 + 100)] ^= 1; }},
        {"object checksum", [&](QByteArray& b) { b[qsizetype(firstObject + 2)] ^= 1; }},
        {"type 12", [&](QByteArray& b) { b[qsizetype(firstObject)] = 12, b[qsizetype(firstObject + 58)] += 10; }},
        {"type 21", [&](QByteArray& b) { b[qsizetype(firstObject)] = 21, b[qsizetype(firstObject + 58)] += 19; }},
        {"alignment 4", [&](QByteArray& b) { b[qsizetype(firstObject + 63 + 24)] = 4; }},
        {"truncated", [&](QByteArray& b) { b.truncate(b.size() - 40); }},
        {"page table past the end", [&](QByteArray& b) { fw::PutU32(reinterpret_cast<uint8_t*>(b.data()) + 37 + 962 + 12, 0x7FFFFFF0); }},
        {"huge page count", [&](QByteArray& b) { fw::PutU16(reinterpret_cast<uint8_t*>(b.data()) + 37 + 272, 0xFFFF); }},
        {"empty", [&](QByteArray& b) { b.clear(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that only one kind of damage is present at a time.
        QByteArray bad = good;
        c.damage(bad);
        const QString path = dir.filePath(QStringLiteral("bad.mrt"));
        WriteAll(path, bad);
        TC45Document doc;
        // The base class is expected because a violation may surface as fw::UserException or as
        // one of the file's own exceptions.
        EXPECT_THROW(Load(doc, path), fw::Exception);
    }
}

TEST(FlatDocument, PageIndexOfNumbersBodyAndMasterPages)
{
    TC45Document doc;
    // Sets the first page number to 5; no file is needed, as the index comes from the header and
    // the page's own number.
    Set16(doc.m_header, 270, 5);
    TC45Page page;
    // Body pages count from 1 at the first page number: 7 - 5 + 1 = 3. Numbers from 10000 up are
    // master pages and give negative indexes, with 10000 and 10001 both giving -1. Null gives 0,
    // which none of these pages uses.
    const std::pair<int16_t, int> rows[] = {{5, 1}, {7, 3}, {10000, -1}, {10001, -1}, {10002, -2}};
    for (auto [number, index] : rows) {
        Set16(page.record, 0, uint16_t(number));
        EXPECT_EQ(doc.PageIndexOf(&page), index) << number;
    }
    EXPECT_EQ(doc.PageIndexOf(nullptr), 0);
}

TEST(FlatDocument, AProtectedBodyReadsWithItsKeyAndAnUnkeyedOneAfterARestart)
{
    QTemporaryDir dir;
    const QString plain = MakeFixture(dir, QStringLiteral("rich")) + QStringLiteral(".expected");
    TC45Document reference;
    ASSERT_EQ(Load(reference, plain), 1);
    // The key is the 8-bit sum of the password's characters: 646 wraps to 646 - 512 = 134.
    const uint8_t key = uint8_t('s' + 'e' + 'c' + 'r' + 'e' + 't');
    for (const QString& variant : {QStringLiteral("protected"), QStringLiteral("protected-plain")}) {
        SCOPED_TRACE(variant.toStdString());
        const QString path = MakeFixture(dir, variant);
        int asked = 0;
        TC45Document doc;
        doc.m_askPassword = [&](const uint8_t* stored, uint8_t* k) {
            ++asked;
            EXPECT_NE(stored[0], 0);
            *k = key;
            return true;
        };
        ASSERT_EQ(Load(doc, path), 1);
        // Reading an unkeyed body starts over after the key has been given, and that restart must
        // not ask for the password again.
        EXPECT_EQ(asked, 1);
        // A body that turned out not to be keyed leaves the key at 0, although the callback
        // supplied one.
        EXPECT_EQ(doc.m_key, variant == QStringLiteral("protected") ? key : 0);
        EXPECT_EQ(doc.m_paraShapes, reference.m_paraShapes);
        EXPECT_EQ(doc.m_charShapes, reference.m_charShapes);
        ASSERT_EQ(doc.m_pages.size(), reference.m_pages.size());
        EXPECT_EQ(doc.m_pages[2]->chains[0].size(), reference.m_pages[2]->chains[0].size());
        EXPECT_EQ(doc.m_pages[2]->chains[0][0]->paragraphs[0].text.cells, reference.m_pages[2]->chains[0][0]->paragraphs[0].text.cells);
    }
    // Refused: nothing read, the header cleared.
    TC45Document refused;
    // A refusal is an ordinary outcome, reported as 0 and not as an exception.
    refused.m_askPassword = [](const uint8_t*, uint8_t*) { return false; };
    EXPECT_EQ(Load(refused, MakeFixture(dir, QStringLiteral("protected"))), 0);
    EXPECT_TRUE(std::all_of(refused.m_header.begin(), refused.m_header.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(refused.m_pages.empty());
}

TEST(FlatDocument, OneMasterPageOfAFormLayoutDrawsNoPageFrameLines)
{
    QTemporaryDir dir;
    for (const QString& variant : {QStringLiteral("form1"), QStringLiteral("form4")}) {
        SCOPED_TRACE(variant.toStdString());
        TC45Document doc;
        ASSERT_EQ(Load(doc, MakeFixture(dir, variant)), 1);
        // The master page's line lends its pen colour to the page frame; kind 1 drops the whole
        // second chain, kind 4 only its lines.
        EXPECT_EQ(doc.m_pageFrameColour, (std::array<uint8_t, 3>{9, 8, 7}));
        const auto& chain = doc.m_pages[0]->chains[1];
        if (variant == QStringLiteral("form1")) {
            EXPECT_TRUE(chain.empty());
        } else {
            ASSERT_EQ(chain.size(), 1u);
            EXPECT_EQ(chain[0]->Type(), 7);
        }
        // The main list keeps its object for both kinds; only the page-anchored list is thinned
        // out.
        EXPECT_EQ(doc.m_pages[0]->chains[0].size(), 1u);
    }
}
