// The companion data file of named frames through the program's own save and open: what a save
// writes (read back here by the file's table), what an open puts into the frames, and the files
// that must stay as they are.
#include "docfile/mergedata.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "automation/dispatchtable.h"
#include "automation/tcif.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "framework/codepage.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "layout/reflow.h"
#include "layout/navigation_testdoc.h"
#include "mir_testdirs.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "docfile/olefile_testing.h"

namespace {

// One item as Parse found it. bytes holds the raw data of either kind; text is filled for text
// items.
struct Item {
    QString name;
    bool binary = false;
    QString text;
    QByteArray bytes;
};

// The file as its table lays it out, read independently of the program's reader.
struct Companion {
    bool older = false;
    uint32_t trailingOffset = 0;
    int count = 0;
    std::vector<Item> items;
    QByteArray trailing;
    qsizetype size = 0;
};

QString UntilNul(const QByteArray& bytes)
{
    const qsizetype nul = bytes.indexOf('\0');
    return fw::AnsiToUnicode(nul < 0 ? bytes : bytes.left(nul));
}

// Walks the file from its signature and returns nothing for an unknown signature or an item that
// runs past the end. The size fields and the trailing offset are checked on the way with
// EXPECT_EQ, so a test that merely parses a file also tests these.
std::optional<Companion> Parse(const QByteArray& b)
{
    Companion c;
    c.size = b.size();
    const auto* p = reinterpret_cast<const uint8_t*>(b.constData());
    qsizetype at;
    if (b.startsWith(QByteArray("SINGLE MERGE FILE\x07\x1A", 20)))
        c.older = true, at = 20;
    else if (b.startsWith(QByteArray("UNICODE SINGLE MERGE FILE", 26)))
        at = 26;
    else
        return std::nullopt;
    c.trailingOffset = fw::GetU32(p + at);
    c.count = int16_t(fw::GetU16(p + at + 4));
    at += 6;
    // The binary flag follows three leading bytes and the 21-character name: 3 + 21 = 24 in bytes,
    // 3 + 42 = 45 in 16-bit units. The data length stands three bytes after the flag.
    const int header = c.older ? 29 : 50, bin = c.older ? 24 : 45;
    for (int i = 0; i < c.count; ++i) {
        if (at + header > b.size())
            return std::nullopt;
        Item it;
        if (c.older) {
            it.name = UntilNul(b.mid(at + 3, 21));
        } else {
            for (int u = 0; u < 21 && fw::GetU16(p + at + 3 + 2 * u); ++u)
                it.name += QChar(fw::GetU16(p + at + 3 + 2 * u));
        }
        it.binary = p[at + bin] == 1;
        const int length = fw::GetU16(p + at + bin + 3);
        // The leading size field counts header and data together: alpha with its NUL in the older
        // layout is 29 + 6 = 35.
        EXPECT_EQ(fw::GetU16(p + at), header + length);
        at += header;
        if (at + length > b.size())
            return std::nullopt;
        it.bytes = b.mid(at, length);
        // The length covers the closing NUL, which is taken off: 12 bytes are 6 units, of which
        // alpha has 5.
        if (!it.binary)
            it.text = c.older ? UntilNul(it.bytes)
                              : QString::fromUtf16(reinterpret_cast<const char16_t*>(it.bytes.constData()), length / 2 - 1);
        at += length;
        c.items.push_back(it);
    }
    // Whatever is left after the last item is the block, so the stored offset has to equal the
    // position reached.
    c.trailing = b.mid(at);
    EXPECT_EQ(qsizetype(c.trailingOffset), at);
    return c;
}

// A file that cannot be opened reads as empty, for which Parse returns nothing.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Gives each test a fresh directory with a report.mrt and a report.mgr path, a template to make
// documents and a record of the messages shown. Tests save or reopen through the document and
// compare what lies in the two files.
class CompanionFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("report.mrt"));
        mgr = dir.filePath(QStringLiteral("report.mgr"));
        // Message texts become msg and their number, from which Shown gets the ids back.
        fw::SetResourceLookup(&Lookup);
        // The option is one value for the whole process, so it is put back before and after each
        // test.
        TCMergeData::ApproveUnicode() = false;
    }
    void TearDown() override
    {
        fw::SetResourceLookup(nullptr);
        TCMergeData::ApproveUnicode() = false;
    }
    static const char* Lookup(unsigned id)
    {
        // Static, so the returned pointer outlives the call; the next call overwrites the text.
        static std::string text;
        text = "msg " + std::to_string(id);
        return text.c_str();
    }
    // Ids of the messages shown since mark. The number starts at character 4 and ends at the next
    // space or the end of the text, so msg 516 gives 516.
    std::vector<int> Shown() const
    {
        std::vector<int> ids;
        for (size_t i = mark; i < prompts.Shown().size(); ++i)
            if (const fw::PromptRequest& r = prompts.Shown()[i]; true)
                ids.push_back(r.text.mid(4, r.text.indexOf(u' ', 4) < 0 ? -1 : r.text.indexOf(u' ', 4) - 4).toInt());
        return ids;
    }

    // A new document with a text box per (name, text); an empty name leaves the box plain.
    CZelDoc* NewDocument(const std::vector<std::pair<QString, QString>>& boxes)
    {
        CZelDoc* doc = templ.OpenDocumentFile(QString());
        EXPECT_NE(doc, nullptr);
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        // Each box is 720 high and starts 1000 below the previous one, at 1440, 2440 and so on, so
        // they do not overlap.
        int y = 1440;
        for (const auto& [name, text] : boxes) {
            auto* frame = new TCFrame;
            frame->m_type = TCFrame::kTextBox;
            frame->m_id = doc->NewFrameId();
            frame->m_rect = {1440, y, 4320, y + 720};
            y += 1000;
            page->GetBodyFrames().AddFrame(frame, TCFrame::kNoZOrder);
            frame->SetPage(page, 0);
            frame->EnsureLineList();
            // The newline is the paragraph's end; BoxTexts takes it off again.
            TestDoc::AddLine(frame, text + QStringLiteral("\n"), true, true);
            if (!name.isEmpty()) {
                // The record starts with its name alone; CollectItems brings in the text at the
                // save.
                auto rec = std::make_unique<TCFrameRecInfo>();
                rec->SetName(name);
                frame->SetRecordInfo(std::move(rec));
            }
        }
        return doc;
    }
    // The texts of the document's text boxes, in list order.
    static QStringList BoxTexts(CZelDoc* doc)
    {
        QStringList out;
        TCPage* page = doc->GetBodyPages()->GetAt(0);
        for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
            if (f->m_type == TCFrame::kTextBox)
                out << TestDoc::Text(f->GetFirstLine()).chopped(1);
        return out;
    }
    // Opens path with a template of its own, kept in opened until the fixture ends, so several
    // opened documents can be compared in one test.
    CZelDoc* Reopen()
    {
        TCDocTemplate* t = new TCDocTemplate;
        opened.emplace_back(t);
        return t->OpenDocumentFile(path);
    }
    // Writes mgr with a Python script, so that what the program reads here was not made by its own
    // writer. trailingHex is the trailing block in hex, and pairs alternates name and text.
    void WriteOlder(const QString& trailingHex, const QStringList& pairs)
    {
        QProcess py;
        py.start(QStringLiteral("/usr/bin/python3"),
                 QStringList{QStringLiteral(MIR_SOURCE_DIR "/testdata/mergedata/make_companion.py"), mgr, trailingHex} + pairs);
        ASSERT_TRUE(py.waitForFinished(30000));
        ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    }

    QTemporaryDir dir;
    QString path, mgr;
    TCDocTemplate templ;
    std::vector<std::unique_ptr<TCDocTemplate>> opened;
    // Declared before promptScope, which is given its address: members are destroyed in reverse
    // order, so the scope goes first.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder promptScope{&prompts};
    size_t mark = 0; // messages before it were shown by earlier steps
};

// Follows the texts out and back: two named boxes with a plain one between them, so an item's
// place in the file differs from its box's place in the document.
TEST_F(CompanionFile, SaveWritesTheNamedFramesAndOpenShowsTheFilesTexts)
{
    CZelDoc* doc = NewDocument({{QStringLiteral("first"), QStringLiteral("alpha")},
                                {QString(), QStringLiteral("plain")},
                                {QStringLiteral("second"), QStringLiteral("beta")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    std::optional<Companion> c = Parse(ReadAll(mgr));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->older); // every text fits the Korean code page
    EXPECT_EQ(c->count, 2);
    // No block yet: the offset points at the end of the file.
    EXPECT_EQ(qsizetype(c->trailingOffset), c->size);
    ASSERT_EQ(c->items.size(), 2u);
    EXPECT_EQ(c->items[0].name, u"first");
    EXPECT_EQ(c->items[0].text, u"alpha");
    EXPECT_EQ(c->items[1].name, u"second");
    EXPECT_EQ(c->items[1].text, u"beta");

    // Edited outside, in the other order, with Hangul and a trailing block.
    WriteOlder(QStringLiteral("00ff1a2b"), {QStringLiteral("second"), QStringLiteral("둘째"), QStringLiteral("first"),
                                            QStringLiteral("첫째")});
    CZelDoc* reopened = Reopen();
    ASSERT_NE(reopened, nullptr);
    // Each text has found its box by name although the file lists second first, and the plain box,
    // having no record, is unchanged.
    EXPECT_EQ(BoxTexts(reopened), (QStringList{QStringLiteral("첫째"), QStringLiteral("plain"), QStringLiteral("둘째")}));
    TCPage* page = reopened->GetBodyPages()->GetAt(0);
    TCFrame* box = page->GetBodyFrames().GetFirst();
    while (box && box->m_type != TCFrame::kTextBox)
        box = page->GetBodyFrames().GetNext(box);
    ASSERT_NE(box, nullptr);
    auto* rec = dynamic_cast<TCFrameRecInfo*>(box->GetRecordInfo());
    ASSERT_NE(rec, nullptr);
    // These come from the item's header bytes, so the match has copied more than the text.
    EXPECT_EQ(rec->m_changed, 1);
    EXPECT_EQ(rec->m_dialogValue, 2);
    EXPECT_EQ(rec->m_optionBits, 3);
    EXPECT_TRUE(Shown().empty());
}

// A named box's size, colour and alignments go out with its record and come back with the text:
// a box whose record never saw them keeps its look on reopen, an edited text takes it, and a
// reopened document saves the same streams again.
TEST_F(CompanionFile, TheBoxsLookTravelsWithItsRecordThroughSaveAndOpen)
{
    // The first box gets a look of its own and the second keeps the defaults, so a mix-up between
    // the two would show.
    CZelDoc* doc = NewDocument({{QStringLiteral("styled"), QStringLiteral("alpha")}, {QStringLiteral("plain"), QStringLiteral("beta")}});
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrame* styled = page->GetBodyFrames().GetFirst();
    while (styled && styled->m_type != TCFrame::kTextBox)
        styled = page->GetBodyFrames().GetNext(styled);
    ASSERT_NE(styled, nullptr);
    constexpr uint32_t kRed = 0x0000FF;
    // Attributes are shared through an array: a changed copy of entry 0 is added and the
    // characters are pointed at its index, which leaves the other box's entry alone.
    TCTextAtt att = doc->GetTextAttArray()->GetAtOrDefault(0);
    att.SetHangulSize(1500);
    att.SetLatinSize(1500);
    att.SetTextColor(kRed);
    const uint16_t attIndex = doc->GetTextAttArray()->FindOrAdd(att);
    TCLine* line = styled->GetFirstLine();
    for (int i = 0; i < line->GetCharCount(); ++i)
        line->GetCharNode(uint16_t(i))->attr = attIndex;
    TCParaAtt para = doc->GetParaAttArray()->GetAt(line->GetParaAttIndex());
    para.SetAlignment(1);
    line->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(para));
    // Bits 2 and 3 of m_flags hold the vertical place: ~0xC clears them and 2 << 2 sets 8.
    styled->m_flags = (styled->m_flags & ~0xCu) | (2u << 2); // bottom
    // Laid out as an open lays out a box that takes its record's text.
    for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
        if (f->m_type == TCFrame::kTextBox)
            ReflowFrame(doc, f);
    ASSERT_TRUE(doc->DoSave(path, true));

    // What the reopened box and record show, the box found by its record's name.
    struct Look {
        QString text;
        uint16_t size = 0;
        uint32_t colour = 0, recordColour = 0;
        // Stays -1 when no record of the name is found; no value expected below equals that.
        int alignment = -1;
        uint32_t vertical = 0;
        int16_t recordSize = 0;
        uint8_t recordAlignment = 0;
    };
    // Lets the first character and the first line stand for the whole box, and reads the record's
    // own copy beside them, so that the two can be compared.
    const auto lookOf = [](CZelDoc* d, const char* name) {
        Look out;
        TCPage* p = d->GetBodyPages()->GetAt(0);
        for (TCFrame* f = p->GetBodyFrames().GetFirst(); f; f = p->GetBodyFrames().GetNext(f)) {
            auto* rec = dynamic_cast<TCFrameRecInfo*>(f->GetRecordInfo());
            if (!rec || rec->GetName() != QLatin1String(name))
                continue;
            TCLine* first = f->GetFirstLine();
            out.text = TestDoc::Text(first).chopped(1);
            const TCTextAtt& a = d->GetTextAttArray()->GetAtOrDefault(first->GetCharNode(0)->attr);
            out.size = a.GetHangulSize();
            out.colour = a.GetTextColor();
            out.alignment = d->GetParaAttArray()->GetAt(first->GetParaAttIndex()).GetAlignment();
            out.vertical = (f->m_flags >> 2) & 3;
            out.recordSize = rec->m_fontSize;
            out.recordColour = rec->m_textColour;
            out.recordAlignment = rec->m_alignment;
        }
        return out;
    };
    CZelDoc* reopened = Reopen();
    ASSERT_NE(reopened, nullptr);
    Look look = lookOf(reopened, "styled");
    EXPECT_EQ(look.text, u"alpha");
    EXPECT_EQ(look.size, 1500);
    EXPECT_EQ(look.colour, kRed);
    EXPECT_EQ(look.alignment, 1);
    EXPECT_EQ(look.vertical, 2u);
    // Saved with the record: size, colour, centred (0x2) and bottom (0x20).
    EXPECT_EQ(look.recordSize, 1500);
    EXPECT_EQ(look.recordColour, kRed);
    // One bit for each direction: 0x02 | 0x20 = 0x22.
    EXPECT_EQ(look.recordAlignment, 0x22);
    const Look plain = lookOf(reopened, "plain");
    EXPECT_EQ(plain.text, u"beta");
    EXPECT_EQ(plain.colour, doc->GetTextAttArray()->GetAtOrDefault(0).GetTextColor());
    EXPECT_EQ(plain.recordAlignment, 0x11);

    // Nothing changed in between: saving the reopened document writes the same streams.
    const QString again = dir.filePath(QStringLiteral("again.mrt"));
    ASSERT_TRUE(reopened->DoSave(again, true));
    // The comparison of streams needs a helper that may be absent; the companion files below are
    // compared in any case.
    if (olefiletest::Available()) {
        // The summary holds the time of the save.
        const auto withoutSummary = [](const QString& p) {
            QStringList lines = olefiletest::StreamDigests(p).split(u'\n');
            lines.removeIf([](const QString& l) { return l.contains(QStringLiteral("SummaryInformation")); });
            return lines.join(u'\n').toStdString();
        };
        EXPECT_EQ(withoutSummary(again), withoutSummary(path));
    }
    // Byte for byte the same, as the companion file stores neither its own name nor a time.
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("again.mgr"))), ReadAll(mgr));

    // A text edited in the companion file is shown in the box's look.
    WriteOlder(QString(), {QStringLiteral("styled"), QStringLiteral("감마"), QStringLiteral("plain"), QStringLiteral("delta")});
    // The companion file brings text but no size or colour, so the look seen here comes from what
    // the document itself holds.
    CZelDoc* edited = Reopen();
    ASSERT_NE(edited, nullptr);
    look = lookOf(edited, "styled");
    EXPECT_EQ(look.text, u"감마");
    EXPECT_EQ(look.size, 1500);
    EXPECT_EQ(look.colour, kRed);
    EXPECT_EQ(look.alignment, 1);
    EXPECT_EQ(lookOf(edited, "plain").text, u"delta");
    EXPECT_TRUE(Shown().empty());

    // A record whose look differs from its box's (saved here without companion data, as by a
    // writer that keeps them apart): the open sets the box's text in the record's look.
    CZelDoc* other = NewDocument({{QStringLiteral("styled"), QStringLiteral("alpha")}});
    TCPage* otherPage = other->GetBodyPages()->GetAt(0);
    for (TCFrame* f = otherPage->GetBodyFrames().GetFirst(); f; f = otherPage->GetBodyFrames().GetNext(f))
        if (auto* rec = dynamic_cast<TCFrameRecInfo*>(f->GetRecordInfo())) {
            // The box itself keeps its default look, so 2000, red and 0x24 can reach the text from
            // the record alone.
            rec->m_fontSize = 2000;
            rec->m_textColour = kRed;
            rec->m_alignment = 0x24; // right, bottom
        }
    // With this set the save writes no companion file, so CollectItems does not update the record
    // from the box and the values above stay.
    other->m_noMergeData = 1;
    // WriteOlder and Reopen work on these two members, so both are turned to the new document.
    path = dir.filePath(QStringLiteral("other.mrt"));
    mgr = dir.filePath(QStringLiteral("other.mgr"));
    ASSERT_TRUE(other->DoSave(path, true));
    ASSERT_FALSE(QFile::exists(mgr));
    WriteOlder(QString(), {QStringLiteral("styled"), QStringLiteral("omega")});
    look = lookOf(Reopen(), "styled");
    EXPECT_EQ(look.text, u"omega");
    EXPECT_EQ(look.size, 2000);
    EXPECT_EQ(look.colour, kRed);
    // 0x24 splits into 0x04, right, read back as alignment 2, and 0x20, bottom, read back as
    // vertical 2.
    EXPECT_EQ(look.alignment, 2);
    EXPECT_EQ(look.vertical, 2u);
}

// The automation method switches the layout of the following saves, and the user's profile
// keeps the choice for the next start.
TEST_F(CompanionFile, TheApproveUnicodeMethodPicksTheLayoutOfTheNextSave)
{
    fw::TempProfile profile;
    CZelDoc* doc = NewDocument({{QStringLiteral("first"), QStringLiteral("alpha")}});
    const TCDispatchEntry* method = DispatchEntryByName("SetApproveUnicode");
    ASSERT_NE(method, nullptr);
    TC_IF automation;
    // On comes first because the option starts off: each turn then has to change something.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        QVariantList results;
        EXPECT_EQ(automation.Call(method->dispid, QVariantList{on ? 1 : 0}, results), TCCallStatus::Ok);
        EXPECT_EQ(TCMergeData::ApproveUnicode(), on);
        // The default of -1 tells a missing entry from a stored 0.
        EXPECT_EQ(fw::GetProfileInt(QString::fromLatin1(TCMergeData::kApproveUnicodeSection),
                                    QString::fromLatin1(TCMergeData::kApproveUnicodeEntry), -1),
                  on ? 1 : 0);
        // Turned the wrong way on purpose: the load has to fetch the value from the profile, not
        // find it still in memory.
        TCMergeData::ApproveUnicode() = !on;
        TCMergeData::LoadApproveUnicode();
        EXPECT_EQ(TCMergeData::ApproveUnicode(), on);
        ASSERT_TRUE(doc->DoSave(path, true));
        std::optional<Companion> c = Parse(ReadAll(mgr));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->older, !on);
        ASSERT_EQ(c->items.size(), 1u);
        EXPECT_EQ(c->items[0].text, u"alpha");
    }
}

// A started program takes the switch from the profile: its conversion of a document writes the
// companion file in the layout the profile names, and in the older one when the profile is silent.
TEST_F(CompanionFile, TheProgramStartsWithTheProfilesApproveUnicodeSwitch)
{
    fw::TempProfile profile;
    CZelDoc* doc = NewDocument({{QStringLiteral("first"), QStringLiteral("alpha")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    // The case without an entry has to run first: the profile lasts through the loop and the later
    // cases write to it.
    const struct {
        const char* what;
        int stored; // -1: no entry
        bool older;
    } cases[] = {{"no entry", -1, true}, {"on", 1, false}, {"off", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.stored >= 0) {
            ASSERT_TRUE(fw::WriteProfileInt(QString::fromLatin1(TCMergeData::kApproveUnicodeSection),
                                            QString::fromLatin1(TCMergeData::kApproveUnicodeEntry), c.stored));
        }
        const QString out = dir.filePath(QStringLiteral("out.mrt"));
        const QString outMgr = TCMergeData::CompanionPath(out);
        // Output of the previous case is removed, so a run that writes nothing cannot pass with
        // it.
        QFile::remove(out);
        QFile::remove(outMgr);
        QProcess p;
        // A separate process starts with the option off and has to learn it from the profile; the
        // option in this process plays no part.
        p.start(QStringLiteral(MIR_BINARY_DIR "/bin/mirview"), {QStringLiteral("/A"), path, out});
        ASSERT_TRUE(p.waitForFinished(300000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        std::optional<Companion> written = Parse(ReadAll(outMgr));
        ASSERT_TRUE(written);
        EXPECT_EQ(written->older, c.older);
        ASSERT_EQ(written->items.size(), 1u);
        EXPECT_EQ(written->items[0].text, u"alpha");
    }
}

TEST_F(CompanionFile, ItemsMatchByPositionWhenTheNamesAgreeElseByTheirExactName)
{
    // file alternates names and texts as WriteOlder takes them; shown is what boxes a and b then
    // hold, x being the text they were saved with.
    const struct {
        const char* what;
        QStringList file;
        QStringList shown;
        std::vector<int> messages;
    } cases[] = {
        {"same order", {"a", "A1", "b", "B1"}, {"A1", "B1"}, {}},
        {"other order", {"b", "B1", "a", "A1"}, {"A1", "B1"}, {}},
        // The second frame's positional item is named a: the first item named b is taken.
        {"shared names", {"a", "A1", "a", "A2", "b", "B1", "b", "B2"}, {"A1", "B1"}, {}},
        // Letter case counts: the second frame finds nothing and matching stops there.
        {"case differs", {"a", "A1", "B", "B1"}, {"A1", "x"}, {TCMergeData::kIdsNoMatchingItem}},
    };
    CZelDoc* doc = NewDocument({{QStringLiteral("a"), QStringLiteral("x")}, {QStringLiteral("b"), QStringLiteral("x")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    // Opening must not write to the document, so its bytes are compared after each case.
    const QByteArray saved = ReadAll(path);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Messages of earlier cases stay in prompts; moving mark leaves them out.
        mark = prompts.Shown().size();
        WriteOlder(QString(), c.file);
        CZelDoc* reopened = Reopen();
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(BoxTexts(reopened), c.shown);
        EXPECT_EQ(Shown(), c.messages);
        EXPECT_EQ(ReadAll(path), saved);
    }
}

TEST_F(CompanionFile, TheTrailingBlockSurvivesSavesAndALayoutChange)
{
    // 307 bytes, among them 00, ff, 1a and a line end, which a reader treating the block as text
    // would change or stop at.
    const QByteArray junk = QByteArray::fromHex("0001feff1a0d0a") + QByteArray(300, 'j');
    // The file is there before the document's first save and the document was not opened from it,
    // so the block can only survive by being read at the save.
    WriteOlder(QString::fromLatin1(junk.toHex()), {QStringLiteral("n"), QStringLiteral("old")});
    CZelDoc* doc = NewDocument({{QStringLiteral("n"), QStringLiteral("text")}});
    // The saves run on one file in turn. Going to the current layout moves the block, as the
    // signature grows from 20 to 26 bytes and the header from 29 to 50; the last save must find it
    // in a current file and bring it back.
    const struct {
        const char* what;
        QString text;
        bool older;
    } saves[] = {
        {"older layout", QStringLiteral("한글 text"), true},
        {"again", QStringLiteral("한글 text"), true},
        // Thai has no code in the Korean code page: this save writes the current layout.
        {"current layout", QStringLiteral("ภาษาไทย"), false},
        {"back to the older", QStringLiteral("plain"), true},
    };
    for (const auto& s : saves) {
        SCOPED_TRACE(s.what);
        TCFrame* box = doc->GetBodyPages()->GetAt(0)->GetBodyFrames().GetFirst();
        while (box && box->m_type != TCFrame::kTextBox)
            box = doc->GetBodyPages()->GetAt(0)->GetBodyFrames().GetNext(box);
        ASSERT_NE(box, nullptr);
        box->GetLineList()->DeleteAll();
        TestDoc::AddLine(box, s.text + QStringLiteral("\n"), true, true);
        doc->SetModifiedMark();
        ASSERT_TRUE(doc->DoSave(path, true));
        std::optional<Companion> c = Parse(ReadAll(mgr));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->older, s.older);
        ASSERT_EQ(c->items.size(), 1u);
        EXPECT_EQ(c->items[0].text, s.text);
        EXPECT_EQ(c->trailing, junk);
    }
}

TEST_F(CompanionFile, AThaiTextSurvivesSaveAndReopen)
{
    CZelDoc* doc = NewDocument({{QStringLiteral("thai"), QStringLiteral("x")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    std::optional<Companion> first = Parse(ReadAll(mgr));
    ASSERT_TRUE(first);
    // Written by the table: a current-layout file with a Thai text.
    QByteArray file("UNICODE SINGLE MERGE FILE", 26);
    const QString thai = QStringLiteral("ภาษาไทย");
    // The bytes left at 0 include the binary flag at 45, which makes this a text item.
    QByteArray item(50, '\0');
    const QString name = QStringLiteral("thai");
    for (int i = 0; i < name.size(); ++i)
        fw::PutU16(reinterpret_cast<uint8_t*>(item.data()) + 3 + 2 * i, name[i].unicode());
    // Seven units and the NUL make (7 + 1) * 2 = 16 bytes, so the size field holds 66; the length
    // goes to 45 + 3 = 48.
    const int length = int(thai.size() + 1) * 2;
    fw::PutU16(reinterpret_cast<uint8_t*>(item.data()), uint16_t(50 + length));
    fw::PutU16(reinterpret_cast<uint8_t*>(item.data()) + 48, uint16_t(length));
    QByteArray data(length, '\0');
    std::memcpy(data.data(), thai.utf16(), size_t(thai.size()) * 2);
    QByteArray head(6, '\0');
    // The offset is the end of the item, 26 + 6 + 50 + 16 = 98, which is also the file's length.
    fw::PutU32(reinterpret_cast<uint8_t*>(head.data()), uint32_t(26 + 6 + 50 + length));
    fw::PutU16(reinterpret_cast<uint8_t*>(head.data()) + 4, 1);
    file += head + item + data;
    {
        QFile f(mgr);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    CZelDoc* reopened = Reopen();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(BoxTexts(reopened), QStringList{thai});
    // Saved again, it stays Thai (the current layout, as the older one would lose it).
    ASSERT_TRUE(reopened->DoSave(path, true));
    std::optional<Companion> again = Parse(ReadAll(mgr));
    ASSERT_TRUE(again);
    EXPECT_FALSE(again->older);
    ASSERT_EQ(again->items.size(), 1u);
    EXPECT_EQ(again->items[0].text, thai);
}

TEST_F(CompanionFile, ABinaryItemLeavesTheFramesTextAndBothBitsWriteOnlyTheBytes)
{
    CZelDoc* doc = NewDocument({{QStringLiteral("pic"), QStringLiteral("caption")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    // Nine bytes, the last of them 0, so a copy that stopped at a NUL would be noticed.
    const QByteArray bytes = QByteArray::fromHex("89504e470d0a1a0a00");
    QByteArray file("UNICODE SINGLE MERGE FILE", 26);
    QByteArray item(50, '\0');
    auto* h = reinterpret_cast<uint8_t*>(item.data());
    fw::PutU16(h, uint16_t(50 + bytes.size()));
    fw::PutU16(h + 3, u'p');
    fw::PutU16(h + 5, u'i');
    fw::PutU16(h + 7, u'c');
    h[45] = 1;
    fw::PutU16(h + 48, uint16_t(bytes.size()));
    QByteArray head(6, '\0');
    fw::PutU32(reinterpret_cast<uint8_t*>(head.data()), uint32_t(26 + 6 + 50 + bytes.size()));
    fw::PutU16(reinterpret_cast<uint8_t*>(head.data()) + 4, 1);
    file += head + item + bytes;
    {
        QFile f(mgr);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(file);
    }
    CZelDoc* reopened = Reopen();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(BoxTexts(reopened), QStringList{QStringLiteral("caption")});
    // Saved again, the record holds the frame's text beside its bytes: only the bytes go out.
    ASSERT_TRUE(reopened->DoSave(path, true));
    std::optional<Companion> c = Parse(ReadAll(mgr));
    ASSERT_TRUE(c);
    ASSERT_EQ(c->items.size(), 1u);
    EXPECT_TRUE(c->items[0].binary);
    EXPECT_EQ(c->items[0].bytes, bytes);
}

TEST_F(CompanionFile, FilesThatAreNoCompanionLeaveTheDocumentAsLoaded)
{
    CZelDoc* doc = NewDocument({{QStringLiteral("n"), QStringLiteral("kept")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    // An older-layout file with one item; the cases below damage a copy of it or replace it.
    const QByteArray good = ReadAll(mgr);
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<int> messages;
    } cases[] = {
        {"no signature", QByteArray("NOT A MERGE FILE AT ALL, REALLY"), {TCMergeData::kIdsUnknownFormat}},
        {"empty", QByteArray(), {TCMergeData::kIdsUnknownFormat}},
        {"an item cut short", good.left(good.size() - 2), {TCMergeData::kIdsItemShort}},
        {"a count beyond the items", [&] {
             QByteArray b = good;
             // Byte 24 is the low byte of the count, after 20 of signature and 4 of offset: 0x40
             // announces 64 items where there is one.
             b[24] = char(0x40);
             return b;
         }(), {TCMergeData::kIdsItemShort}},
        // Read as holding no items: nothing matches the frame.
        {"a negative count", [&] {
             QByteArray b = good;
             // The high byte turns the count 1 into 0x8001, which is -32767 as a signed number, so
             // the read succeeds with no items.
             b[25] = char(0x80);
             return b;
         }(), {TCMergeData::kIdsNoMatchingItem}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mark = prompts.Shown().size();
        {
            QFile f(mgr);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
        }
        CZelDoc* reopened = Reopen();
        ASSERT_NE(reopened, nullptr);
        // The document's own text shows, since either the read or the match fails before the frame
        // is touched.
        EXPECT_EQ(BoxTexts(reopened), QStringList{QStringLiteral("kept")});
        EXPECT_EQ(Shown(), c.messages);
    }
}

TEST_F(CompanionFile, ADocumentWithoutNamedFramesTouchesNoCompanionFile)
{
    CZelDoc* doc = NewDocument({{QString(), QStringLiteral("plain")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    EXPECT_FALSE(QFile::exists(mgr));
    // One that is there (of another document of that name) is neither read, changed nor removed.
    QFile f(mgr);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Not a signature, so a message would appear if the file were read.
    f.write("junk");
    f.close();
    doc->SetModifiedMark();
    ASSERT_TRUE(doc->DoSave(path, true));
    ASSERT_NE(Reopen(), nullptr);
    EXPECT_EQ(ReadAll(mgr), QByteArray("junk"));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(CompanionFile, AFailedWriteKeepsTheOldFileAndTheDocumentIsSaved)
{
    CZelDoc* doc = NewDocument({{QStringLiteral("n"), QStringLiteral("short")}});
    ASSERT_TRUE(doc->DoSave(path, true));
    const QByteArray oldMgr = ReadAll(mgr);
    ASSERT_FALSE(oldMgr.isEmpty());
    // A long repetitive text deflates to little in the document and is written raw beside it.
    TCFrame* box = doc->GetBodyPages()->GetAt(0)->GetBodyFrames().GetFirst();
    while (box && box->m_type != TCFrame::kTextBox)
        box = doc->GetBodyPages()->GetAt(0)->GetBodyFrames().GetNext(box);
    ASSERT_NE(box, nullptr);
    box->GetLineList()->DeleteAll();
    // 30000 Hangul take 60000 bytes in code page 949, and the whole file 20 + 6 + 29 + 60001 =
    // 60056. The data fits its 16-bit length, so it is the size limit that makes the write fail.
    TestDoc::AddLine(box, QString(30000, u'가') + QStringLiteral("\n"), true, true);
    doc->SetModifiedMark();
    const qint64 docBefore = QFileInfo(path).size();
    // The limit has to let the document through and stop the companion file: twice the document's
    // present size, at least 40000, yet under 60000.
    const qint64 limit = std::max<qint64>(docBefore * 2, 40000);
    ASSERT_LT(limit, 60000) << "the document grew too large for the limit to tell the two files apart";
    // The limit holds for a whole process, so the save runs in a child and the test goes on
    // without it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default the signal for an oversized file ends the process; ignored, it lets the write
        // fail with an error the program can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{rlim_t(limit), rlim_t(limit)};
        setrlimit(RLIMIT_FSIZE, &lim);
        const bool saved = doc->DoSave(path, true);
        const bool said = !prompts.Shown().empty() && prompts.Shown().back().text.startsWith(QStringLiteral("msg 22760"));
        // _exit skips the destructors: the child's copy of dir would otherwise remove the
        // directory the parent still checks.
        _exit(saved && said ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not succeed, or the failed companion file was not said";
    EXPECT_EQ(ReadAll(mgr), oldMgr);
    CZelDoc* reopened = Reopen();
    ASSERT_NE(reopened, nullptr);
    // The document holds the long text; the old companion file puts its own back on opening.
    EXPECT_EQ(BoxTexts(reopened), QStringList{QStringLiteral("short")});
    // No temporary file of the failed write is left.
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        EXPECT_TRUE(name == u"report.mrt" || name == u"report.mgr" || !name.contains(u"report.mgr")) << name.toStdString();
}

} // namespace
