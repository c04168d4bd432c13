// Current documents saved down to the 7.0 layout: the record mappings that the reading side
// must turn back, whole documents there and back again, and the driver's results and files.
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "curdocument.h"
#include "curtoxp.h"
#include "hanja.h"
#include "framework/codepage.h"
#include "framework/profile_testing.h"
#include "mir_testdirs.h"
#include "pathstore.h"
#include "xpconvert.h"
#include "xpfixture_testing.h"
#include "xptext.h"

// Switches a fault in the save step on (1) or off (0). The state outlives the call, so whoever
// turns it on must turn it off again; FaultInSave below does that by scope.
extern "C" void DocMigrateFaultInSaveForTesting(int on);

using namespace xpfixture;
using namespace dcmg;

namespace {

// The result is a temporary, so U16(path).c_str() is valid only to the end of the call it is an
// argument of. Don't keep the pointer in a variable.
std::u16string U16(const QString& s) { return s.toStdU16String(); }

// Names in QDir's default name order, so two listings can be compared directly. Hidden entries are
// included so that a leftover temporary or lock file shows up as a difference.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

extern "C" void DocMigrateFaultInDestinationForTesting(int on);

// Keeps the destination fault on for one scope. The destructor also runs when an ASSERT leaves the
// test early, so a failed test cannot pass the fault on to the next one. Guards don't nest: the
// inner one's end switches the fault off for the outer one too.
struct FaultInDestination {
    FaultInDestination() { DocMigrateFaultInDestinationForTesting(1); }
    ~FaultInDestination() { DocMigrateFaultInDestinationForTesting(0); }
};

// The same by scope for the save fault. Keep it in its own block, since conversions after it in
// the same test must write normally.
struct FaultInSave {
    FaultInSave() { DocMigrateFaultInSaveForTesting(1); }
    ~FaultInSave() { DocMigrateFaultInSaveForTesting(0); }
};

// The characters of the lines, in order.
void CollectLines(const TC2005LineList& lines, QString& out)
{
    for (const TC2005Line& line : lines.m_lines) {
        // The nodes may sit in the fixed or the tail part of the record; the tail is read when the
        // fixed part is empty.
        const std::vector<uint8_t>& n = line.m_nodes.fixed.empty() ? line.m_nodes.tail : line.m_nodes.fixed;
        // A node is 8 bytes: its kind in byte 0 and a 32-bit value from byte 4. Kind 0 is a
        // character, so anchors and other kinds add nothing to the text. A trailing piece shorter
        // than 8 bytes is ignored: 20 bytes give the nodes at 0 and 8.
        for (size_t at = 0; at + 8 <= n.size(); at += 8)
            if (n[at] == 0)
                out += QChar(char16_t(fw::GetU32(n.data() + at + 4)));
    }
}

// Every character of the frames' texts, groups and table cells included, in list order.
void CollectText(const TC2005FrameList& list, QString& out)
{
    for (const auto& f : list.m_frames) {
        if (f->m_lines)
            CollectLines(*f->m_lines, out);
        // Groups hold a frame list of their own, so the same function descends into them at the
        // point where the group stands, which keeps the text in list order.
        if (f->m_group)
            CollectText(*f->m_group, out);
        // Cells are taken row by row, and a cell without a frame or without lines is passed over.
        // Just the lines of a cell's frame are read here; a group or table inside a cell is not
        // followed.
        if (f->m_table)
            for (const auto& row : f->m_table->m_rows)
                for (const auto& cell : row.m_cells)
                    if (cell.m_frame && cell.m_frame->m_lines)
                        CollectLines(*cell.m_frame->m_lines, out);
    }
}

// What a round trip is measured by. The text keeps its order, so a moved paragraph shows; the two
// vectors are sorted before use and compare as collections, without regard to where each frame
// stood.
struct Summary {
    QString text;
    std::vector<uint32_t> frameTypes, shapeCodes;
    size_t bodyPages = 0, masterPages = 0, fonts = 0, styles = 0, fields = 0, tables = 0;
};

void Walk(const TC2005FrameList& list, Summary& s)
{
    for (const auto& f : list.m_frames) {
        s.frameTypes.push_back(f->Type());
        // The shape code is the first 32-bit word of the template. It is recorded as stored, so a
        // code that came back as another one shows up in the comparison.
        if (f->m_shape)
            s.shapeCodes.push_back(f->m_shape->m_template.U32(0));
        if (f->m_table)
            ++s.tables;
        // Frames in a group count beside the group itself, so a group that lost a member changes
        // the totals. Frames of table cells are not walked; for tables the count has to do.
        if (f->m_group)
            Walk(*f->m_group, s);
    }
}

// Loads a current document and reduces it to the values compared. The storage objects are declared
// before the document because it works through a bare pointer to the root.
Summary Summarize(const QString& path)
{
    auto file = fw::CompoundFile::Open(path, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    TC2005Document doc;
    doc.SetRootStorage(root.get());
    doc.Load();
    Summary s;
    s.bodyPages = doc.m_bodyPages.m_pages.size();
    s.masterPages = doc.m_masterPages.m_pages.size();
    s.fonts = doc.m_attributes.m_fonts.U32(0);
    s.styles = doc.m_attributes.m_styles.m_styles.size();
    // The array's placeholder of the base kind has no XP form.
    s.fields = size_t(std::count_if(doc.m_attributes.m_fields.m_fields.begin(), doc.m_attributes.m_fields.m_fields.end(),
                                    [](const TC2005Field& f) { return f.KindTag() != 0x11010301; }));
    for (const auto& page : doc.m_bodyPages.m_pages) {
        CollectText(page->m_frames, s.text);
        Walk(page->m_frames, s);
    }
    // The document's own anchored frames add their types and shape codes, while their text is left
    // out of the collected text.
    Walk(doc.m_anchoredFrames, s);
    // Sorting makes the comparison independent of the list or position in which a frame came back.
    std::sort(s.frameTypes.begin(), s.frameTypes.end());
    std::sort(s.shapeCodes.begin(), s.shapeCodes.end());
    return s;
}

} // namespace

TEST(CurrentToXp, ShapeCodesGoDownAndComeBackAsThemselves)
{
    // Spot values of the table, then both tables composed: every current code with an XP code
    // comes back as itself, except XP codes two current codes share.
    const std::pair<uint32_t, uint32_t> cases[] = {{213, 0}, {205, 22}, {107, 35}, {129, 106}, {128, 0}, {620, 336}, {999, 0}};
    // Zero is the answer for a code that has no XP counterpart. It may lie right beside one that
    // has: 129 goes to 106, while 128 gives 0, as does 999, which is far outside the mapped codes.
    for (auto [cur, xp] : cases)
        EXPECT_EQ(CurrentToXp::MapShapeCode(cur), xp) << cur;
    int mapped = 0;
    for (uint32_t code = 0; code < 1000; ++code) {
        const uint32_t xp = CurrentToXp::MapShapeCode(code);
        if (!xp)
            continue;
        ++mapped;
        // 308 is the XP code with more than one current code behind it. The way back can give just
        // one of them, so its codes are counted but not required to return as themselves.
        if (xp != 308) {
            EXPECT_EQ(XpToCurrent::MapShapeCode(xp), code) << code;
        }
    }
    // Pins the number of mapped codes, those going to 308 included. An entry added to or lost from
    // the table changes it even if the remaining pairs still agree with each other.
    EXPECT_EQ(mapped, 116);
    // The opposite direction starts from the XP codes, at 1 because 0 means no code. 29 and 402 do
    // have to map to something to matter here, but are not required to come back as themselves.
    for (uint32_t xp = 1; xp < 500; ++xp)
        if (const uint32_t cur = XpToCurrent::MapShapeCode(xp); cur && xp != 29 && xp != 402) {
            EXPECT_EQ(CurrentToXp::MapShapeCode(cur), xp) << xp;
        }
}

TEST(CurrentToXp, TextIsCutAtCharactersAndLinesKeepTheirWidthClass)
{
    const QByteArray hangul = EncodeText(QString::fromUtf8("가나다"));
    ASSERT_EQ(hangul.size(), 6);
    // Each Hangul syllable takes two bytes in the Korean code page. A limit of 5 falls between the
    // bytes of the third syllable, so the cut goes back to 4 and no lone lead byte remains.
    EXPECT_EQ(CutAtCharacter(hangul, 5), hangul.left(4));
    // With two single-byte letters in front, byte 3 is the first half of a syllable, so the result
    // stops after "ab". Character boundaries have to be found from the start of the text; an even
    // or odd position says nothing.
    EXPECT_EQ(CutAtCharacter(QByteArray("ab") + hangul, 3), QByteArray("ab"));
    // A character the code page lacks becomes one question mark, so the text around it survives.
    // The Thai letter is absent from the default page and from 936 alike, and the Japanese one has
    // its two-byte code in 932.
    EXPECT_EQ(EncodeText(QString::fromUtf8("a\u0E01b")), QByteArray("a?b"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("\u0E01"), 936), QByteArray("?"));
    EXPECT_EQ(EncodeText(QString::fromUtf8("あ"), 932), QByteArray("\x82\xA0"));
    // The pairs sit on both sides of class limits: 6 and 7 part classes 1 and 2, 23 and 24 part 3
    // and 4, 227 and 228 part 9 and 10. Zero and negative widths give class 0.
    const std::pair<int32_t, uint32_t> widths[] = {{-3, 0}, {0, 0}, {1, 1}, {6, 1}, {7, 2}, {23, 3}, {24, 4}, {227, 9}, {228, 10}};
    for (auto [w, c] : widths)
        EXPECT_EQ(CurrentToXp::LineWidthClass(w), c) << w;
}

TEST(CurrentToXp, ADocumentGoesDownAndComesBackWithItsTextAndFrames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fw::TempProfile profile;
    // The program's own sample document (text, styles, frames of several kinds).
    const QString current = QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt");
    const QString down = dir.filePath(QStringLiteral("down.mxp")), back = dir.filePath(QStringLiteral("back.zel"));
    // The source's bytes are kept to show that converting leaves the file it reads untouched.
    const QByteArray before = ReadAll(current);
    Answers answers({}, fw::IDOK);
    ASSERT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(down).c_str()), 1);
    EXPECT_EQ(ReadAll(current), before);
    // 7 is the code version detection gives the XP layout, so the output is recognised by its own
    // header and not by its extension.
    EXPECT_EQ(GetZelFileVersion(U16(down).c_str()), 7);
    ASSERT_EQ(ConvertMrtToZel2005(U16(down).c_str(), U16(back).c_str()), 1);
    // Exactly the two results may be in the folder. A temporary file, lock or backup left behind
    // by either conversion would appear here.
    EXPECT_EQ(Entries(dir.path()), (QStringList{QStringLiteral("back.zel"), QStringLiteral("down.mxp")}));

    const Summary a = Summarize(current), b = Summarize(back);
    // Guards against an empty success: if loading gave no text, the comparisons below would agree
    // on nothing. The next check requires at least one Hangul syllable, so the two-byte code page
    // path is really used.
    EXPECT_GT(a.text.size(), 100);
    EXPECT_TRUE(std::any_of(a.text.begin(), a.text.end(), [](QChar c) { return c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3; }));
    EXPECT_EQ(b.text, a.text);
    EXPECT_EQ(b.bodyPages, a.bodyPages);
    EXPECT_EQ(b.masterPages, a.masterPages);
    EXPECT_EQ(b.styles, a.styles);
    EXPECT_EQ(b.fields, a.fields);
    EXPECT_EQ(b.frameTypes, a.frameTypes);
    EXPECT_EQ(b.shapeCodes, a.shapeCodes);
    EXPECT_EQ(b.tables, a.tables);

    // The XP file read and written again by the XP holders gives the same streams.
    auto file = fw::CompoundFile::Open(down, fw::CompoundFile::Access::Read);
    auto root = file->Root();
    TCXpDocument xp;
    xp.SetRootStorage(root.get());
    ASSERT_EQ(xp.Load(), 1);
    auto copy = fw::CompoundFile::CreateInMemory();
    auto copyRoot = copy->Root();
    // The loaded document is pointed at an empty storage before saving, so that Save fills the
    // copy and not the file it came from.
    xp.SetRootStorage(copyRoot.get());
    // Attachments still have to come from the original root, as the new storage holds none when
    // saving begins.
    xp.SetAttachmentSource(root.get());
    xp.Save();
    // Equal bytes show that loading and saving lose nothing in these streams, including values
    // that the holders merely carry along.
    for (const QString& name : {QStringLiteral("Contents"), QStringLiteral("Attribute"), QStringLiteral("PAGE0"),
                                QStringLiteral("MasterPAGE0"), QStringLiteral("Anchored Frame"), QStringLiteral("Image Stack")})
        EXPECT_EQ(StreamBytes(*copyRoot, name), StreamBytes(*root, name)) << name.toStdString();

    // The summary information is the source's, byte for byte.
    {
        auto source = fw::CompoundFile::Open(current, fw::CompoundFile::Access::Read);
        auto sourceRoot = source->Root();
        // The stream's standard name begins with the control character 5. The hex escape ends at
        // the S because that is no hex digit.
        const QString summary = QStringLiteral("\x05SummaryInformation");
        // Checked first, so that a stream absent from both files cannot pass as equal.
        ASSERT_TRUE(sourceRoot->Exists(summary));
        EXPECT_EQ(StreamBytes(*root, summary), StreamBytes(*sourceRoot, summary));
    }

    // An outside reader sees the XP stream set: no web pages, no master anchored frames.
    QProcess py;
    // The arguments after the script become argv[1], the XP file, and argv[2], the current one.
    // The script prints two lines: the sorted stream paths, and whether the summary attributes
    // read the same in both files.
    py.start(QStringLiteral("/usr/bin/python3"),
             {QStringLiteral("-c"), QStringLiteral("import olefile,sys\n"
                                                   "o=olefile.OleFileIO(sys.argv[1])\n"
                                                   "print(sorted('/'.join(e) for e in o.listdir(streams=True, storages=False)))\n"
                                                   "m=olefile.OleFileIO(sys.argv[2]).get_metadata()\n"
                                                   "n=o.get_metadata()\n"
                                                   "print(all(getattr(m,a)==getattr(n,a) for a in m.SUMMARY_ATTRIBS))\n"),
              down, current});
    ASSERT_TRUE(py.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(py.readAllStandardOutput()).trimmed().split(QLatin1Char('\n'));
    // A Python error, such as olefile not being installed, leaves fewer lines on standard output;
    // its traceback is then shown with the failure.
    ASSERT_EQ(out.size(), 2) << py.readAllStandardError().toStdString();
    const QString streams = out[0];
    EXPECT_EQ(out[1], QStringLiteral("True"));
    // Python prints the names in quotes. Searching with the opening quote keeps MasterPAGE0 from
    // passing for PAGE0, while the web page search goes without quotes to find any number after
    // it.
    EXPECT_TRUE(streams.contains(QStringLiteral("'PAGE0'"))) << streams.toStdString();
    EXPECT_FALSE(streams.contains(QStringLiteral("WebPAGE"))) << streams.toStdString();
    EXPECT_FALSE(streams.contains(QStringLiteral("Master Anchored Frame"))) << streams.toStdString();
}

TEST(CurrentToXp, TheDriverReplacesAFileOnlyWithACompleteResultAfterItsBackup)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    fw::TempProfile profile;
    const QString backups = dir.filePath(QStringLiteral("backups"));
    // Backups go to a folder inside the temporary one. It is not made here, yet the first backup
    // must arrive in it.
    TRegSetBackupPath(backups);
    const QString xpSource = dir.filePath(QStringLiteral("source.mxp")), current = dir.filePath(QStringLiteral("current.zel"));
    WriteDocument(xpSource, {});
    Answers answers({}, fw::IDOK);
    ASSERT_EQ(ConvertMrtToZel2005(U16(xpSource).c_str(), U16(current).c_str()), 1);

    // Over an older document: its backup first; over a text file none.
    const QString report = dir.filePath(QStringLiteral("report.mrt"));
    ASSERT_TRUE(QFile::copy(xpSource, report));
    ASSERT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(report).c_str()), 1);
    // The backup is named after the file replaced but ends in .mxp, although the file was
    // report.mrt. Its content is compared with the XP source because the report itself has been
    // overwritten by now.
    EXPECT_EQ(ReadAll(backups + QStringLiteral("/report.mxp")), ReadAll(xpSource));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        // The block closes the file, so the words are on disk before the conversion looks at them.
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("plain words\n");
    }
    ASSERT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(text).c_str()), 1);
    // Still the one backup from before: the text file was replaced without leaving a copy.
    EXPECT_EQ(Entries(backups), QStringList{QStringLiteral("report.mxp")});

    // A fault while writing leaves the old file as it was and nothing beside it.
    const QByteArray before = ReadAll(report);
    const QStringList entries = Entries(dir.path());
    {
        FaultInSave fault;
        EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(report).c_str()), -10);
    }
    EXPECT_EQ(ReadAll(report), before);
    EXPECT_EQ(Entries(dir.path()), entries);

    // Result codes.
    EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), u""), -13);
    EXPECT_EQ(ConvertZel2005ToZelXp(U16(xpSource).c_str(), U16(dir.filePath(QStringLiteral("x.mxp"))).c_str()), -10);
    EXPECT_EQ(ConvertZel2005ToZelXp(U16(dir.filePath(QStringLiteral("missing.zel"))).c_str(), U16(report).c_str()), -1);
    EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(dir.filePath(QStringLiteral("none/a.mxp"))).c_str()), -11);
    {
        // A folder the destination cannot be made in (tests may run with every right): with the
        // lock file of another holder there, -12.
        const QString locked = dir.filePath(QStringLiteral("z~hop~$report.mrt"));
        QFile lock(locked);
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        FaultInDestination fault;
        EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(report).c_str()), -12);
        // The same fault without a lock for notes.txt gives the general destination error. The
        // pair shows that it is the lock file that turns -11 into -12.
        EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(text).c_str()), -11);
        QFile::remove(locked);
    }
    EXPECT_EQ(ReadAll(report), before);

    // A document in web-page mode is not converted.
    {
        // This block edits the document in place. It must end before the conversion, which opens
        // the same file by its path.
        auto file = fw::CompoundFile::Open(current, fw::CompoundFile::Access::ReadWrite);
        auto root = file->Root();
        TC2005Document doc;
        doc.SetRootStorage(root.get());
        doc.Load();
        // The flag is added to the first word of the document record with OR, so the other flags
        // stay as loaded.
        doc.m_record.SetU32(0, doc.m_record.U32(0) | kCurDocFlagWebPage);
        doc.Save();
        // Writes the change through to the file. Without it the conversion would read the document
        // as it was before the flag was set.
        file->Commit();
    }
    EXPECT_EQ(ConvertZel2005ToZelXp(U16(current).c_str(), U16(dir.filePath(QStringLiteral("web.mxp"))).c_str()), -16);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("web.mxp"))));
    EXPECT_EQ(ConvertZel97toZel95(U16(current).c_str(), u""), -13);
}


namespace {

// A frame with its rectangle at bytes 24 to 39 in the order left, top, right, bottom. It starts as
// a cell frame, type 16 in byte 12; callers that need a table (15) or a text box (3) overwrite
// that byte afterwards.
std::unique_ptr<TC2005Frame> CellFrame(int32_t l, int32_t t, int32_t r, int32_t b)
{
    auto f = std::make_unique<TC2005Frame>();
    f->m_record = FreshCur(kCurFrame, kCurFrameSize);
    f->m_record.fixed[12] = 16;
    f->m_record.SetU32(24, uint32_t(l));
    f->m_record.SetU32(28, uint32_t(t));
    f->m_record.SetU32(32, uint32_t(r));
    f->m_record.SetU32(36, uint32_t(b));
    return f;
}

// A cell with its frame, and a formula record when either text is given. The cell's tops and lefts
// are absolute, not relative to the table, and adjoining cells must repeat the same edge value for
// the grid to come out regular.
TC2005TableCell Cell(int32_t l, int32_t t, int32_t r, int32_t b, const QString& formula = {}, const QString& format = {})
{
    TC2005TableCell c;
    c.m_cell = FreshCur(kCurCell, kCurCellSize);
    // A bottom border of width 7 (class 2), style 2 (1 in XP).
    c.m_cell.SetU32(68 + 8, 2);
    c.m_cell.SetU32(68 + 12, 7);
    c.m_frame = CellFrame(l, t, r, b);
    if (!formula.isEmpty() || !format.isEmpty()) {
        // Marks the cell as having a formula record. Leave it in step with m_formula: a cell with
        // a format alone needs both as well.
        c.m_cell.fixed[92] = 1;
        // 1024 bytes in two halves of 256 UTF-16 units, the formula first and the format from byte
        // 512. Nothing checks the length, so a longer formula would run into the format.
        c.m_formula = FreshCur(kCurFormula, 1024);
        for (qsizetype i = 0; i < formula.size(); ++i)
            c.m_formula.SetU16(2 * size_t(i), formula[i].unicode());
        for (qsizetype i = 0; i < format.size(); ++i)
            c.m_formula.SetU16(512 + 2 * size_t(i), format[i].unicode());
    }
    return c;
}

} // namespace

TEST(CurrentToXp, ATableBecomesARegularGridWithItsSpansFormulasAndFormats)
{
    // Row 0: one cell over both columns; row 1: two cells with formulas and formats.
    TC2005Document cur;
    auto page = std::make_unique<TC2005Page>();
    auto frame = CellFrame(0, 0, 2000, 1000);
    frame->m_record.fixed[12] = 15;
    frame->m_table = std::make_unique<TC2005Table>();
    TC2005Table& t = *frame->m_table;
    t.m_record = FreshCur(kCurTable, 16);
    t.m_record.SetU32(0, 4);
    t.m_record.SetU32(12, 2);
    t.m_rows.resize(2);
    // This cell spans 0 to 2000. The column edge at 1000 comes from the row below, so the
    // converter has to cut the cell along an edge that its own row does not contain.
    t.m_rows[0].m_cells.push_back(Cell(0, 0, 2000, 500));
    t.m_rows[1].m_cells.push_back(Cell(0, 500, 1000, 1000, QStringLiteral("=A1+1"), QStringLiteral("\"/\"* #,##0")));
    t.m_rows[1].m_cells.push_back(Cell(1000, 500, 2000, 1000, QString(), QString::fromUtf8("€#,##0")));
    // After the move the frame variable is empty, but the reference t still refers to the table,
    // which is owned through a pointer and does not change its address.
    page->m_frames.m_frames.push_back(std::move(frame));
    cur.m_bodyPages.m_pages.push_back(std::move(page));

    TCXpDocument xp;
    CurrentToXp(cur, xp).Convert();
    ASSERT_EQ(xp.m_bodyPages.m_pages.size(), 1u);
    const auto& frames = xp.m_bodyPages.m_pages[0]->m_main.m_frames;
    ASSERT_EQ(frames.size(), 1u);
    ASSERT_TRUE(frames[0]->m_table);
    const TCXpTable& x = *frames[0]->m_table;
    EXPECT_EQ(x.m_record.U32(32), 5u); // the table number plus one
    // Three source cells become four grid cells, stored row by row: index 2 is the first cell of
    // the second row.
    ASSERT_EQ(x.Rows(), 2);
    ASSERT_EQ(x.Columns(), 2);
    ASSERT_EQ(x.m_cells.size(), 4u);
    // Geometry (top, left, width, height) and spans (role, rows and columns still covered, offsets).
    struct Expect {
        int32_t top, left, width, height;
        uint32_t role, rowsLeft, columnsLeft;
        int32_t rowOffset, columnOffset;
    };
    // The spanning cell keeps the width of its own column, 1000 and not 2000, and says that one
    // more column is covered. The covered cell has role 1 and the offset -1, which leads back to
    // the cell that owns it. Plain cells have role 0 and no offsets.
    const Expect expected[4] = {{0, 0, 1000, 500, 2, 0, 1, 0, 0},
                                {0, 1000, 1000, 500, 1, 0, 0, 0, -1},
                                {500, 0, 1000, 500, 0, 0, 0, 0, 0},
                                {500, 1000, 1000, 500, 0, 0, 0, 0, 0}};
    for (size_t i = 0; i < 4; ++i) {
        const XpElement& c = x.m_cells[i].m_cell;
        const Expect& e = expected[i];
        EXPECT_EQ(c.I32(0), e.top) << i;
        EXPECT_EQ(c.I32(4), e.left) << i;
        EXPECT_EQ(c.I32(8), e.width) << i;
        EXPECT_EQ(c.I32(12), e.height) << i;
        EXPECT_EQ(c.U32(108), e.role) << i;
        EXPECT_EQ(c.U32(120), e.rowsLeft) << i;
        EXPECT_EQ(c.U32(124), e.columnsLeft) << i;
        EXPECT_EQ(c.I32(112), e.rowOffset) << i;
        EXPECT_EQ(c.I32(116), e.columnOffset) << i;
        // The bottom border: style less one, width class.
        EXPECT_EQ(c.U32(88 + 4), 1u) << i;
        EXPECT_EQ(c.U32(88 + 8), 2u) << i;
        // Every grid cell ends in a paragraph end, an empty one in a line of its own.
        const TCXpFrame& f = *x.m_frames[i];
        ASSERT_TRUE(f.m_lines) << i;
        ASSERT_FALSE(f.m_lines->m_lines.empty()) << i;
        // The value is the last four bytes of the last node; 10 is the paragraph end.
        const std::vector<uint8_t>& n = f.m_lines->m_lines.back().m_nodes.fixed;
        ASSERT_GE(n.size(), 8u);
        EXPECT_EQ(fw::GetU32(n.data() + n.size() - 4), 10u) << i;
    }
    // Formulas and formats: the slash format written as the Korean currency form, the euro as 0x80.
    const XpElement& f1 = x.m_cells[2].m_formula;
    // Read as a C string up to its first zero byte. In XP the halves are 256 single bytes each, so
    // the format begins at 256 where the current record has it at 512.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f1.fixed.data())), QByteArray("=A1+1"));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f1.fixed.data() + 256)), QByteArray("\xA1\xCD#,##0;-\xA1\xCD#,##0"));
    const XpElement& f2 = x.m_cells[3].m_formula;
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(f2.fixed.data() + 256)), QByteArray("\x80#,##0"));
}

TEST(CurrentToXp, FontsShiftByOneUnlessTheFirstIsBatangAndSizedValuesScale)
{
    // A font entry of 96 bytes with the name in UTF-16 from byte 28. The zeros around it end the
    // name, which leaves room for at most 33 units.
    const auto face = [](const QString& name) {
        std::vector<uint8_t> entry(96, 0);
        for (qsizetype i = 0; i < name.size(); ++i)
            fw::PutU16(entry.data() + 28 + 2 * size_t(i), name[i].unicode());
        return entry;
    };
    // The two names stand for the same typeface, but just the Hangul one counts as the expected
    // first font. With the English one a font is put in front.
    for (const QString& first : {QString::fromUtf8("바탕"), QStringLiteral("Batang")}) {
        TC2005Document cur;
        Element& fonts = cur.m_attributes.m_fonts;
        fonts = FreshCur(0x11011600, 4);
        fonts.SetU32(0, 2);
        for (const QString& name : {first, QStringLiteral("Arial")}) {
            const std::vector<uint8_t> e = face(name);
            fonts.tail.insert(fonts.tail.end(), e.begin(), e.end());
        }
        // The words at 0 and 2 are font indexes, here 1 for Arial and 0 for the first font. They
        // are chosen to differ, so a shift applied to just one of them would show.
        Element att = FreshCur(0x11011201, 40);
        att.SetU16(0, 1);
        att.SetU16(2, 0);
        att.SetU16(6, 250);                       // 12.5 points
        att.SetU16(18, uint16_t(int16_t(-30)));   // percent of the size
        att.SetU16(20, 41);
        cur.m_attributes.m_textAtts.m_record = FreshCur(0x11011200, 44);
        cur.m_attributes.m_textAtts.m_items.push_back(att);
        TCXpDocument xp;
        CurrentToXp conversion(cur, xp);
        conversion.Convert();
        const bool shifted = first != QString::fromUtf8("바탕");
        EXPECT_EQ(conversion.PrependedDefaultFont(), shifted);
        EXPECT_EQ(xp.m_attributes.m_fonts.Count(), shifted ? 3u : 2u);
        const QByteArray face0(reinterpret_cast<const char*>(xp.m_attributes.m_fonts.m_record.tail.data() + 28));
        EXPECT_EQ(face0, fw::UnicodeToAnsi(QString::fromUtf8("바탕")));
        ASSERT_EQ(xp.m_attributes.m_textAtts.m_items.size(), 1u);
        const XpElement& x = xp.m_attributes.m_textAtts.m_items[0];
        // With a font put in front, 1 becomes 2 and 0 becomes 1, so both still name the same
        // faces. Without it they must stay as they are.
        EXPECT_EQ(x.U16(0), shifted ? 2 : 1);
        EXPECT_EQ(x.U16(2), shifted ? 1 : 0);
        // −30 % of 250 is −75; 41 % of 250 is 102.5, rounded away from zero.
        EXPECT_EQ(int16_t(x.U16(18)), -75);
        EXPECT_EQ(int16_t(x.U16(20)), 103);
    }
}

TEST(CurrentToXp, ExtendedHanjaCarryTheirPlaneAndRangeCodesAndReadBack)
{
    // The sample document with extended Hanja added to its first line of text: one the reading
    // index serves (code like a plane code), one the group starts serve (low byte 0xFF, or above
    // 0x80FF), chosen from the pair table.
    auto file = fw::CompoundFile::Open(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), fw::CompoundFile::Access::Read);
    ASSERT_TRUE(file);
    auto root = file->Root();
    TC2005Document cur;
    cur.SetRootStorage(root.get());
    cur.Load();
    // Points into the document's own lines. It stays valid because the lines themselves are not
    // added to or removed afterwards, just the nodes of this one.
    TC2005Line* line = nullptr;
    for (const auto& page : cur.m_bodyPages.m_pages)
        for (const auto& f : page->m_frames.m_frames)
            if (!line && f->m_lines)
                for (TC2005Line& l : f->m_lines->m_lines)
                    if (!line && l.HasNodes() && l.m_nodes.fixed.size() >= 8 && l.m_nodes.fixed[0] == 0)
                        line = &l;
    ASSERT_NE(line, nullptr);
    const auto reading = ExtendedReadingStarts();
    const int grouped = reading.back();
    std::vector<int> picked;
    // One pass upward, so the first pick has the lower index. Characters that stand in the table
    // more than once are passed over unless t is the index the lookup gives, since the converter
    // would otherwise arrive at a different entry from the one expected here.
    for (int t = 0; t < grouped && picked.size() < 2; ++t) {
        const uint16_t c = ExtendedHanjaCharacter(t);
        const bool likePlane = (c >> 8) >= 0x11 && (c >> 8) <= 0x80 && (c & 0xFF) > 0x10 && (c & 0xFF) < 0xFF;
        uint16_t first = 0;
        IsExtendedHanja(c, &first);
        if (c >= 0x4E00 && c <= 0x9FAF && first == t && (picked.empty() ? likePlane : !likePlane && t >= ExtendedGroupStarts()[1]))
            picked.push_back(t);
    }
    ASSERT_EQ(picked.size(), 2u) << "the pair table has no character of one of the two kinds";
    // The added characters borrow the attribute of the line's first character, so they refer to
    // one the document really has.
    const uint16_t att = fw::GetU16(line->m_nodes.fixed.data() + 2);
    std::vector<uint8_t> added;
    for (int t : picked) {
        uint8_t node[8] = {0, 0};
        fw::PutU16(node + 2, att);
        fw::PutU32(node + 4, ExtendedHanjaCharacter(t));
        added.insert(added.end(), node, node + 8);
    }
    line->m_nodes.fixed.insert(line->m_nodes.fixed.begin(), added.begin(), added.end());

    TCXpDocument xp;
    CurrentToXp(cur, xp).Convert();
    // The converted nodes of kind 5, flags 2, in the order written.
    std::vector<uint32_t> values;
    for (const auto& page : xp.m_bodyPages.m_pages)
        for (const TCXpFrameList* list : {&page->m_anchored, &page->m_main, &page->m_second})
            for (const auto& f : list->m_frames)
                if (f->m_lines)
                    for (const TCXpLine& l : f->m_lines->m_lines) {
                        const std::vector<uint8_t>& n = l.m_nodes.fixed.empty() ? l.m_nodes.tail : l.m_nodes.fixed;
                        for (size_t at = 0; at + 8 <= n.size(); at += 8)
                            if (n[at] == 5 && n[at + 1] == 2)
                                values.push_back(fw::GetU32(n.data() + at + 4));
                    }
    // Exactly the two added characters. The sample must contain no extended Hanja of its own, or
    // this count and the order below would be off.
    ASSERT_EQ(values.size(), 2u);
    // Worked from the tables: the reading group e of the index gives its syllable's code in code
    // page 949; for the other character, the first index of its group.
    const size_t e = size_t(std::upper_bound(reading.begin(), reading.end(), picked[0]) - reading.begin()) - 1;
    const size_t g = size_t(std::upper_bound(reading.begin(), reading.end(), picked[1]) - reading.begin()) - 1;
    // The plane code fills the upper 16 bits. The lower half counts syllables from 0xB0A1 with 94
    // to a lead byte: for e = 100 the lead is 0xB1 and the trail 0xA7, so 0xB1A7.
    EXPECT_EQ(values[0], uint32_t(ExtendedPlaneCode(picked[0])) << 16 | ((0xB0 + e / 94) << 8 | (0xA1 + e % 94)));
    EXPECT_EQ(values[1], uint32_t(ExtendedPlaneCode(picked[1])) << 16 | reading[g]);
    EXPECT_NE(values[0] & 0xFFFF, 0u);
    EXPECT_NE(values[1] & 0xFFFF, 0u);

    // The reader takes the character from the plane code whatever the range code.
    TC2005Document back;
    // The reader works on the attribute tables of an otherwise empty document, so the characters
    // must be found from the node values alone.
    XpTextConverter reader(back.m_attributes.m_textAtts, back.m_attributes.m_fonts);
    Element nodes = FreshCur(kCurCharNodes, 16), out;
    for (size_t i = 0; i < 2; ++i) {
        nodes.fixed[i * 8] = 5;
        nodes.fixed[i * 8 + 1] = 2;
        nodes.SetU32(i * 8 + 4, values[i]);
    }
    reader.ConvertCharNodes(nodes, out);
    ASSERT_EQ(out.fixed.size(), 16u);
    EXPECT_EQ(out.U32(4), ExtendedHanjaCharacter(picked[0]));
    EXPECT_EQ(out.U32(12), ExtendedHanjaCharacter(picked[1]));
}

TEST(CurrentToXp, FramesPlacedOnThePageMoveIntoItWithTheirWrapEntries)
{
    // The sample document with anchored text boxes: two named from its first line, one placed on
    // the page (mode 0, wrap kinds 1 and 2), one that runs with the text (mode 1).
    auto file = fw::CompoundFile::Open(QStringLiteral(MIR_SOURCE_DIR "/testdata/sample/welcome.mrt"), fw::CompoundFile::Access::Read);
    ASSERT_TRUE(file);
    auto root = file->Root();
    TC2005Document cur;
    cur.SetRootStorage(root.get());
    cur.Load();
    TC2005Line* line = nullptr;
    // The page is remembered with the line, because the converted page is looked up under the same
    // index.
    size_t pageOfLine = 0;
    for (size_t p = 0; p < cur.m_bodyPages.m_pages.size() && !line; ++p)
        for (const auto& f : cur.m_bodyPages.m_pages[p]->m_frames.m_frames)
            if (!line && f->m_lines)
                for (TC2005Line& l : f->m_lines->m_lines)
                    if (!line && l.HasNodes() && l.m_nodes.fixed.size() >= 8 && l.m_nodes.fixed[0] == 0)
                        line = &l, pageOfLine = p;
    ASSERT_NE(line, nullptr);
    // A text box with its number at byte 4 and the anchoring bits at 112: wrap kinds in bits 4 and
    // 6 upward, the mode from bit 8. The first box below gets 16 + 128 = 144, the second 256.
    const auto anchoredBox = [](uint32_t id, uint32_t flags) {
        auto f = CellFrame(1440, 2880, 4320, 5760);
        f->m_record.fixed[12] = 3;
        f->m_record.SetU32(4, id);
        f->m_record.SetU32(112, flags);
        return f;
    };
    cur.m_anchoredFrames.m_frames.push_back(anchoredBox(9001, 1u << 4 | 2u << 6));
    cur.m_anchoredFrames.m_frames.push_back(anchoredBox(9002, 1u << 8));
    // And one anchored to the page itself (its number negated, no anchoring bits): no wrap entry.
    cur.m_anchoredFrames.m_frames.push_back(anchoredBox(9003, 0));
    // The owner word holds the page's number negated, so page 1 would be stored as 0xFFFFFFFF.
    // This frame gets no anchor in the text; the owner word alone ties it to the page.
    cur.m_anchoredFrames.m_frames.back()->m_record.SetU32(0, uint32_t(-int32_t(cur.m_bodyPages.m_pages[pageOfLine]->m_record.U16(28))));
    std::vector<uint8_t> anchors(16, 0);
    anchors[0] = anchors[8] = 3;
    fw::PutU32(anchors.data() + 4, 9001);
    fw::PutU32(anchors.data() + 12, 9002);
    line->m_nodes.fixed.insert(line->m_nodes.fixed.begin(), anchors.begin(), anchors.end());

    TCXpDocument xp;
    CurrentToXp(cur, xp).Convert();
    ASSERT_GT(xp.m_bodyPages.m_pages.size(), pageOfLine);
    const TCXpPage& page = *xp.m_bodyPages.m_pages[pageOfLine];
    const auto ids = [](const TCXpFrameList& list) {
        std::vector<uint32_t> v;
        for (const auto& f : list.m_frames)
            v.push_back(f->m_record.U32(4));
        return v;
    };
    const std::vector<uint32_t> onPage = ids(page.m_anchored), inDocument = ids(xp.m_anchoredFrames);
    // Counting in both lists shows that a frame is moved and not copied: each number has to appear
    // once in one list and not at all in the other.
    EXPECT_EQ(std::count(onPage.begin(), onPage.end(), 9001u), 1);
    EXPECT_EQ(std::count(onPage.begin(), onPage.end(), 9002u), 0);
    EXPECT_EQ(std::count(inDocument.begin(), inDocument.end(), 9001u), 0);
    EXPECT_EQ(std::count(inDocument.begin(), inDocument.end(), 9002u), 1);
    EXPECT_EQ(std::count(onPage.begin(), onPage.end(), 9003u), 1);
    EXPECT_EQ(std::count(inDocument.begin(), inDocument.end(), 9003u), 0);

    // The page's wrap list names the moved frame with its rectangle and wrap kinds.
    ASSERT_TRUE(page.m_runAround.present);
    // The page record carries a flag for the wrap list. It has to agree with the list's presence,
    // as its count has to agree with the 24-byte entries that follow.
    EXPECT_EQ(page.m_record.U8(432), 1);
    const std::vector<uint8_t>& wraps = page.m_runAround.tail;
    ASSERT_EQ(page.m_runAround.U32(0), wraps.size() / 24);
    const uint8_t* wrap = nullptr;
    for (size_t at = 0; at + 24 <= wraps.size(); at += 24)
        if (fw::GetU32(wraps.data() + at) == 9001)
            wrap = wraps.data() + at;
    ASSERT_NE(wrap, nullptr);
    for (size_t at = 0; at + 24 <= wraps.size(); at += 24)
        EXPECT_NE(fw::GetU32(wraps.data() + at), 9003u);
    EXPECT_EQ(int32_t(fw::GetU32(wrap + 4)), 1440);
    EXPECT_EQ(int32_t(fw::GetU32(wrap + 8)), 2880);
    EXPECT_EQ(int32_t(fw::GetU32(wrap + 12)), 4320);
    EXPECT_EQ(int32_t(fw::GetU32(wrap + 16)), 5760);
    // The two kinds packed into the flags, 1 and 2, are a byte each in the entry.
    EXPECT_EQ(wrap[20], 1);
    EXPECT_EQ(wrap[21], 2);

    // The text keeps the anchor of the frame that runs with it and drops the other's.
    std::vector<uint32_t> kept;
    // The line may have landed in any of the page's three lists, so the anchors are gathered from
    // all of them.
    for (const TCXpFrameList* list : {&page.m_anchored, &page.m_main, &page.m_second})
        for (const auto& f : list->m_frames)
            if (f->m_lines)
                for (const TCXpLine& l : f->m_lines->m_lines) {
                    const std::vector<uint8_t>& n = l.m_nodes.fixed.empty() ? l.m_nodes.tail : l.m_nodes.fixed;
                    for (size_t at = 0; at + 8 <= n.size(); at += 8)
                        if (n[at] == 3)
                            kept.push_back(fw::GetU32(n.data() + at + 4));
                }
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 9001u), 0);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 9002u), 1);
}
