// Presentation templates: placeholder kinds of text boxes, the per-user description cache (built
// only for new or changed templates, damaged caches rebuilt and never followed), display names,
// and the commands that use them (4610, 4611) through the view's command route.
#include <algorithm>
#include <cstdio>
#include <tuple>
#include <utility>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/appenv.h"
#include "automation/apphost_testing.h"
#include "caret/clipdata.h"
#include "caret/documentclip.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "fields/generated_testing.h"
#include "framework/profile_testing.h"
#include "framework/ui/dialogrunner.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "framework/gdi/muldiv.h"
#include "layout/reflow_testdoc.h"
#include "model/line.h"
#include "model/modelhooks.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentcommands.h"
#include "present/presentstyles.h"
#include "view/zelview.h"

namespace {

// A text box on page 1 whose text begins with a field of the name.
TCFrame* AddFieldBox(CZelDoc& doc, const QString& fieldName, const TRect& rect)
{
    // The order matters here: the box gets its type, id and rectangle, joins the page's body
    // frames and is told its page, and has its line list before AddLine puts the one line into it.
    TCPage* page = doc.GetBodyPages()->GetAt(0);
    auto* box = new TCFrame;
    box->m_type = TCFrame::kTextBox;
    box->m_id = doc.NewFrameId();
    box->SetFrameRect(rect, true);
    page->GetBodyFrames().AddFrame(box, TCFrame::kNoZOrder);
    box->SetPage(page, 0);
    box->EnsureLineList();
    TCLine* line = flowtest::FlowDoc::AddLine(box, QString(), true, true);
    std::unique_ptr<TCField> field = doc.GetFieldArray()->CreateFieldByTag(0);
    field->SetName(fieldName);
    const uint16_t id = doc.GetFieldArray()->AddField(field);
    // Nodes 0 and 2 carry the same field id and differ just in their last argument, 1 and 2, so
    // they enclose the 'x' at index 1. Inserting at index 0 puts the field at the very start of
    // the text, where GetPlaceholderKind must find its name.
    line->GetNodes()->InsertAt(0, MakeCharNode(id, 0, 4, 1));
    line->GetNodes()->InsertAt(1, MakeCharNode(u'x', 0, 0, 0));
    line->GetNodes()->InsertAt(2, MakeCharNode(id, 0, 4, 2));
    return box;
}

// Templates in the style folder, each built by `make`; the opener counts and closes them.
class PresentStylesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is asked for here and not in an initializer of the fixture, because SetUp
        // runs after all members are built, when the temporary profile is already in force.
        m_folder = PresentTemplateFolder(PresentTemplateKind::Style);
        ASSERT_TRUE(QDir().mkpath(m_folder));
        m_opener.open = [this](const QString& path) -> CZelDoc* {
            m_opened.push_back(QFileInfo(path).fileName());
            m_maker.Make(1, false);
            AddFieldBox(m_maker.Doc(), QStringLiteral("$Table"), {1440, 1440, 7200, 4320});
            return &m_maker.Doc();
        };
        // The document handed out is the fixture's own m_maker, reused by the next open, so
        // closing has nothing to release.
        m_opener.close = [](CZelDoc*) {};
    }
    void Template(const QString& name)
    {
        // The content is a dummy, since the opener above does not read it; the loader needs just a
        // file with a name and a last-write time.
        QFile f(QDir(m_folder).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("template");
    }
    std::vector<TCPresentDescription> Load()
    {
        // The log is emptied first, so m_opened afterwards tells what this one load opened, not
        // the sum of earlier loads.
        m_opened.clear();
        return LoadPresentDescriptions(PresentTemplateKind::Style, m_opener);
    }
    QByteArray Cache() const
    {
        // A cache that cannot be opened comes back as an empty array, which then fails the
        // caller's checks on its bytes.
        QFile f(PresentCachePath(PresentTemplateKind::Style));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void WriteCache(const QByteArray& bytes)
    {
        // WriteOnly truncates the file, so no tail of an earlier, longer cache stays behind the
        // new bytes.
        QFile f(PresentCachePath(PresentTemplateKind::Style));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Members are built in this order and destroyed in reverse: the temporary profile and the
    // program strings exist before m_maker and outlast it. Keep them first.
    fw::TempProfile m_profile;
    gentest::ScopedProgramStrings m_strings;
    pagetest::PageDoc m_maker;
    QString m_folder;
    TCTemplateOpener m_opener;
    QStringList m_opened;
};

} // namespace

TEST_F(PresentStylesTest, TextBoxesBecomePlaceholdersByTheirFirstFieldsName)
{
    m_maker.Make(1, false);
    CZelDoc& doc = m_maker.Doc();
    // The rows include the ways to end at kind 1: "$Foo" has the dollar sign but no known name,
    // and "Table" has a known name without the dollar sign. "$Organization chart" must give 8 and
    // not the 4 of "$Chart", although it contains that word.
    const struct {
        const char* name;
        int kind;
    } cases[] = {{"$Table", 2}, {"$Organization chart", 8}, {"$Foo", 1}, {"$Image 1", 3}, {"$Chart", 4},
                 {"$3DBox", 7}, {"$OLE", 10}, {"Table", 1}};
    for (const auto& c : cases) {
        TCFrame* box = AddFieldBox(doc, QString::fromUtf8(c.name), {1440, 1440, 4320, 2880});
        EXPECT_EQ(GetPlaceholderKind(&doc, box), c.kind) << c.name;
    }
    TCPresentDescription d;
    ASSERT_TRUE(BuildPresentDescription(PresentTemplateKind::Style, doc, d));
    ASSERT_EQ(d.pages.size(), 1u);
    const TCPresentPageLayout& page = d.pages[0];
    // The layout stores the paper's width, and entry rectangles are fractions of it; margins play
    // no part.
    EXPECT_EQ(page.paperWidth, uint32_t(doc.GetBodyPages()->GetAt(0)->m_paper.m_width));
    // The fixture's text box (no field) and picture, then the eight boxes above.
    ASSERT_EQ(page.entries.size(), 10u);
    // Entries follow the order in which the frames were added: index 0 is the fixture's text box,
    // and index 2 is the first row of the table above, so 2, 3 and 4 must show the kinds 2, 8 and
    // 1.
    EXPECT_EQ(page.entries[0].kind, 1u);
    EXPECT_EQ(page.entries[2].kind, 2u);
    EXPECT_EQ(page.entries[3].kind, 8u);
    EXPECT_EQ(page.entries[4].kind, 1u);
    // Worked through for a paper 12000 units wide: 1440 * 10000 / 12000 = 1200, that is 12 percent
    // of the width from the left edge.
    EXPECT_EQ(page.entries[2].left, fw::MulDiv(1440, 10000, int(page.paperWidth)));
}

TEST_F(PresentStylesTest, CacheRebuildsOnlyNewOrChangedTemplatesAndDropsDeletedOnes)
{
    Template(QStringLiteral("a.frm"));
    Template(QStringLiteral("b.frm"));
    Template(QStringLiteral("c.frm"));
    std::vector<TCPresentDescription> first = Load();
    EXPECT_EQ(m_opened.size(), 3);
    ASSERT_EQ(first.size(), 3u);
    // Index 1 is b.frm because the descriptions come in file name order; the later checks by index
    // rely on this too.
    EXPECT_EQ(first[1].path, QDir(m_folder).filePath(QStringLiteral("b.frm")));
    ASSERT_EQ(first[0].pages.size(), 1u);
    EXPECT_EQ(first[0].pages[0].entries.back().kind, 2u);

    // The cache: the archive string "Present Style Cache\n", version 256, three descriptions.
    const QByteArray cache = Cache();
    // An archive string starts with the bytes FF FE FF and its length in characters, here 0x14 =
    // 20, followed by two bytes for each character. The text therefore fills bytes 4 to 43, and
    // the version starts at 44.
    const QByteArray signature = QByteArray("\xFF\xFE\xFF\x14", 4);
    ASSERT_TRUE(cache.startsWith(signature));
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(cache.constData() + 4), 20), QStringLiteral("Present Style Cache\n"));
    // Both numbers are little-endian: 00 01 00 00 is 256 and 03 00 00 00 is 3. The length 8 is
    // passed explicitly because the literal holds zero bytes, at the first of which a plain C
    // string would end.
    EXPECT_EQ(cache.mid(44, 8), QByteArray("\x00\x01\x00\x00\x03\x00\x00\x00", 8));

    std::vector<TCPresentDescription> second = Load();
    EXPECT_TRUE(m_opened.isEmpty()) << "a second start opens no template";
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[2].pages[0].entries.size(), first[2].pages[0].entries.size());

    // Setting a file time needs an open file, and ReadWrite leaves the content alone where
    // WriteOnly would empty it. The time is put 60 seconds ahead so that it differs from the
    // cached one even where the file system stores coarse times.
    QFile b(QDir(m_folder).filePath(QStringLiteral("b.frm")));
    ASSERT_TRUE(b.open(QIODevice::ReadWrite));
    ASSERT_TRUE(b.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    b.close();
    ASSERT_TRUE(QFile::remove(QDir(m_folder).filePath(QStringLiteral("c.frm"))));
    // Expected here: a.frm from the cache, b.frm rebuilt for its new time, c.frm dropped, so two
    // descriptions and one opening.
    std::vector<TCPresentDescription> third = Load();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("b.frm")}) << "only the touched template";
    EXPECT_EQ(third.size(), 2u);
    // This load also proves that the new time of b.frm was saved; with the old time still in the
    // cache, the template would be opened again.
    Load();
    EXPECT_TRUE(m_opened.isEmpty()) << "the deletion was written to the cache";
}

TEST_F(PresentStylesTest, DamagedCachesAreRebuiltAndTheirNamesNeverFollowed)
{
    Template(QStringLiteral("a.frm"));
    Load();
    const QByteArray stored = Cache();
    const std::vector<uint8_t> good(stored.begin(), stored.end());
    std::vector<TCPresentDescription> read;
    // The untouched bytes must read well first; otherwise the refusals below would prove nothing
    // about the damage done to them.
    ASSERT_TRUE(ReadPresentCache(PresentTemplateKind::Style, good, m_folder, read));
    ASSERT_EQ(read.size(), 1u);

    // Takes its bytes by value, so each case damages a copy. A refusal counts just when the output
    // is empty too: descriptions read before the damage was met must not leak out.
    auto damaged = [&](std::vector<uint8_t> bytes) {
        std::vector<TCPresentDescription> out;
        return !ReadPresentCache(PresentTemplateKind::Style, bytes, m_folder, out) && out.empty();
    };
    std::vector<uint8_t> count = good;
    // The count starts at 48, after the 44 bytes of signature string and the 4 of the version.
    // Changing its low byte turns 1 into 255.
    count[48] = 0xFF;  // the description count, far past the bytes
    EXPECT_TRUE(damaged(count));
    std::vector<uint8_t> entries = good;
    // The sum is 74: 52 bytes up to the first description, 4 of string prefix, 10 for the five
    // characters of "a.frm" and 8 for the time.
    const size_t n = 52 + 4 + 2 * 5 + 8;  // after the name "a.frm" and the two time halves
    entries[n] = 0xF0;
    EXPECT_TRUE(damaged(entries)) << "an entry count past the bytes";
    EXPECT_TRUE(damaged({good.begin(), good.end() - 3})) << "cut short";
    TCPresentDescription outside;
    // Both a foreign folder and ".." are in this path; what the writer stores must still read
    // back, as the last check of this group shows.
    outside.path = QStringLiteral("/elsewhere/../x.frm");
    outside.pages.resize(1);
    std::vector<uint8_t> escaping = WritePresentCache(PresentTemplateKind::Style, {outside});
    // The writer keeps file names only; put a name with ".." in by hand.
    std::vector<uint8_t> named = good;
    // The name's characters start at 56 (52 plus the 4-byte prefix) and take two bytes each, so
    // the three low bytes at 56, 58 and 60 turn "a.frm" into "../rm". Its length stays 5, which
    // leaves the name as the sole reason for refusal.
    named[56] = '.', named[58] = '.', named[60] = '/';
    EXPECT_TRUE(damaged(named));
    EXPECT_FALSE(damaged(escaping)) << "written as its bare file name";

    // The loader rebuilds silently from the templates.
    WriteCache(QByteArray(reinterpret_cast<const char*>(named.data()), qsizetype(named.size())));
    // The cache on disk is now the one with "../rm". A description rebuilt from a.frm, with a path
    // inside the folder, shows that the name was not used.
    const auto rebuilt = Load();
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("a.frm")});
    ASSERT_EQ(rebuilt.size(), 1u);
    EXPECT_EQ(rebuilt[0].path, QDir(m_folder).filePath(QStringLiteral("a.frm")));
}

TEST_F(PresentStylesTest, DisplayNamesComeFromTheLanguageTableInTheAnsiCodePage)
{
    QFile table(QDir(TRegGetSysGroupFormPath(1)).filePath(QStringLiteral("PresentStyle.dat")));
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    // The table is written in the Korean code page, so a reader that took its bytes for UTF-8
    // would fail the first case.
    QStringEncoder encode("windows-949");
    table.write(encode(QStringLiteral("[Korean]\r\nplain=보고서\r\n[English]\r\nplain=Report\r\n")));
    table.close();
    // Static, so that the lambda given to the hook can read it without a capture.
    static int language = 0;
    // The hook is global to the process; the destructor puts the earlier one back however the test
    // ends, so later tests see their own language.
    struct Restore {
        decltype(ModelHooks().uiLanguage) saved = ModelHooks().uiLanguage;
        ~Restore() { ModelHooks().uiLanguage = saved; }
    } restore;
    ModelHooks().uiLanguage = [] { return language; };
    // The third language has no section in the table, so the cut file name itself must be shown.
    const struct {
        int language;
        const char* shown;
    } cases[] = {{1042, "보고서"}, {1033, "Report"}, {1031, "plain"}};
    for (const auto& c : cases) {
        language = c.language;
        // The name is both input and output, so each round starts from a fresh path. It has two
        // dots on purpose: a cut at the last one would give "plain.v2", which the table does not
        // list.
        QString name = QStringLiteral("/forms/plain.v2.frm");
        GetTemplateDisplayName(PresentTemplateKind::Style, name);
        EXPECT_EQ(name, QString::fromUtf8(c.shown)) << c.language;
    }
}

TEST(PresentTemplateCommands, NewPresentationsAreNamedAfterTheirTemplateAndFormsReplaceAnEmptyPage)
{
    automationtest::AppHost host;
    gentest::ScopedProgramStrings strings;
    // A one-page template with a chart placeholder, in both template folders.
    pagetest::PageDoc maker;
    maker.Make(1, false);
    AddFieldBox(maker.Doc(), QStringLiteral("$Chart"), {1440, 1440, 7200, 4320});
    // The form's own frames: a floating and an in-text text box and a floating line.
    for (const auto& [type, placement] : {std::pair{TCFrame::kTextBox, 0u}, std::pair{TCFrame::kTextBox, 0x100u},
                                          std::pair{TCFrame::kLine, 0u}}) {
        auto* f = new TCFrame;
        f->m_type = type;
        f->m_id = maker.Doc().NewFrameId();
        // The flag value 0 makes the frame floating and 0x100 puts it in the text; the latter
        // comes back as placement mode 1 in the list compared at the end.
        f->m_flags = placement;
        f->SetFrameRect({1440, 6000, 4320, 7440}, true);
        if (type == TCFrame::kTextBox)
            f->EnsureLineList();
        f->SetPage(maker.Doc().GetBodyPages()->GetAt(0), 0);
        maker.Doc().GetAnchoredFrameList()->AddFrame(f, TCFrame::kNoZOrder);
        if (placement) {  // anchored in the body text like a character
            // An in-text frame is tied to its line from both sides: a node holding the frame's id
            // stands in the line, and the frame's anchor names that line.
            TCLine* line = maker.Doc().GetFirstBodyLine();
            line->GetNodes()->InsertAt(0, MakeCharNode(uint32_t(f->m_id), 0, 3, 0));
            f->SetAnchor(line, 0);
        }
    }
    for (PresentTemplateKind kind : {PresentTemplateKind::Style, PresentTemplateKind::Wizard}) {
        ASSERT_TRUE(QDir().mkpath(PresentTemplateFolder(kind)));
        // These are real saved documents, unlike the dummies of the fixture above, because the
        // program's own opener reads them here.
        ASSERT_TRUE(maker.Doc().SaveToCompoundFile(QDir(PresentTemplateFolder(kind)).filePath(QStringLiteral("talk.frm"))));
    }
    CZelDoc* target = TheApp().NewDocument();
    ASSERT_TRUE(target);
    // An untouched new document would give way to the next one opened.
    target->SetModifiedMark(true);
    auto* view = static_cast<CZelView*>(nullptr);
    CZelView own(target);
    own.OnInitialUpdate();
    view = &own;

    fw::ui::ScopedDialogScript script;
    // The script answers in the dialog's place. The real dialog loads the descriptions as it is
    // made, so the answer has to load them itself before it can choose index 0; with none found it
    // chooses -1.
    script.Answer<TCPresentWizardRecord>(TCPresentWizardRecord::kTemplateId, [](TCPresentWizardRecord& r) {
        r.descriptions = LoadPresentDescriptions(PresentTemplateKind::Wizard, ProgramTemplateOpener());
        r.result = r.descriptions.empty() ? -1 : 0;
        return fw::IDOK;
    });
    const int before = host.Template().GetDocumentCount();
    // The same template is opened twice, so the second document meets a title already taken: the
    // first becomes talk.mrt, the second gets a number after "talk".
    view->OnCommand(4610);
    view->OnCommand(4610);
    ASSERT_EQ(host.Template().GetDocumentCount(), before + 2);
    EXPECT_TRUE(FindOpenDocumentByPath(QStringLiteral("talk.mrt"), false));
    QStringList titles;
    for (int i = 0; i < host.Template().GetDocumentCount(); ++i)
        titles << host.Template().GetDocument(i)->GetTitle();
    // The pattern is anchored and asks for at least one digit, so talk.mrt itself does not match
    // and exactly one title may.
    EXPECT_EQ(titles.filter(QRegularExpression(QStringLiteral("^talk\\d+\\.mrt$"))).size(), 1) << titles.join(',').toStdString();

    // The form goes in before the empty page, which then goes.
    script.Answer<TCPresentStyleRecord>(TCPresentStyleRecord::kTemplateId, [](TCPresentStyleRecord& r) {
        r.descriptions = LoadPresentDescriptions(PresentTemplateKind::Style, ProgramTemplateOpener());
        r.result = r.descriptions.empty() ? -1 : 0;
        return fw::IDOK;
    });
    // The replacement of the empty page depends on this starting state: one page, with nothing on
    // it yet.
    ASSERT_EQ(target->GetBodyPages()->GetSize(), 1);
    // The user's pending pages clip survives the form's trip through the clip store.
    struct PendingClipScope {
        std::unique_ptr<TCClipData> saved = TakePendingDocumentClip();
        ~PendingClipScope() { RestorePendingDocumentClip(std::move(saved)); }
    } pendingScope;
    CopyPagesToDocumentClip(target, 1, 1);
    TCClipData* userClip = PendingDocumentClip();
    ASSERT_TRUE(userClip);
    view->OnCommand(4611);
    // The pointer is compared, not the content: the very same clip must return. This is an ASSERT
    // because the next two lines read through userClip, which could be gone if another clip had
    // taken its place.
    ASSERT_EQ(PendingDocumentClip(), userClip) << "the clip set aside is given back";
    EXPECT_EQ(userClip->m_sourceDoc, target);
    EXPECT_EQ(userClip->m_pageCount, 1);
    // One page before, one inserted from the form, the empty one removed: 1 + 1 - 1 = 1.
    EXPECT_EQ(target->GetBodyPages()->GetSize(), 1);
    // Only the floating text box went to the back layer (each kind of frame listed once).
    std::vector<std::tuple<int, int, bool>> carried;  // type, placement, back layer
    TCFrameList* anchored = target->GetAnchoredFrameList();
    for (TCFrame* f = anchored ? anchored->GetFirst() : nullptr; f; f = anchored->GetNext(f))
        carried.emplace_back(f->m_type, f->GetPlacementMode(), (f->m_flags & TCFrame::kFlagBehindText) != 0);
    // Sorting comes first because unique drops just equal neighbours.
    std::sort(carried.begin(), carried.end());
    carried.erase(std::unique(carried.begin(), carried.end()), carried.end());
    EXPECT_EQ(carried, (std::vector<std::tuple<int, int, bool>>{{TCFrame::kTextBox, 0, true}, {TCFrame::kTextBox, 1, false},
                                                                 {TCFrame::kLine, 0, false}}));
    bool chart = false;
    TCPage* first = target->GetBodyPages()->GetAt(0);
    // The box is looked for in both lists of the page; the anchored one is a pointer and may be
    // null. Kind 4 is what "$Chart" gives.
    for (TCFrameList* list : {&first->GetBodyFrames(), first->GetAnchoredFrameList()})
        for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
            chart = chart || (f->GetPage() == first && GetPlaceholderKind(target, f) == 4);
    EXPECT_TRUE(chart) << "the form's page is the document's page now";
}

// First and second wizard start over 50 templates (the second from the cache); measures only with
// MIR_BENCH=1.
TEST(PresentTemplateBench, FirstAndSecondWizardStartOverFiftyTemplates)
{
    if (qgetenv("MIR_BENCH") != "1")
        GTEST_SKIP() << "set MIR_BENCH=1 to run";
    automationtest::AppHost host;
    gentest::ScopedProgramStrings strings;
    pagetest::PageDoc maker;
    // Three pages, because a wizard description covers the pages of its template while a style
    // stops at page 1.
    maker.Make(3, false);
    AddFieldBox(maker.Doc(), QStringLiteral("$Table"), {1440, 1440, 7200, 4320});
    const QString folder = PresentTemplateFolder(PresentTemplateKind::Wizard);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(maker.Doc().SaveToCompoundFile(QDir(folder).filePath(QStringLiteral("t%1.frm").arg(i))));
    // The counter runs from the program's start, so the test must work with the difference.
    const int before = PresentTemplatesOpened();
    QElapsedTimer timer;
    timer.start();
    const auto first = LoadPresentDescriptions(PresentTemplateKind::Wizard, ProgramTemplateOpener());
    // restart returns the time passed and begins again at zero, so the second figure does not
    // include the first.
    const qint64 firstMs = timer.restart();
    const auto second = LoadPresentDescriptions(PresentTemplateKind::Wizard, ProgramTemplateOpener());
    const qint64 secondMs = timer.elapsed();
    EXPECT_EQ(first.size(), 50u);
    EXPECT_EQ(second.size(), 50u);
    // A difference of 50 over two loads means that the second load opened none. The times are
    // merely printed, as they depend on the machine.
    EXPECT_EQ(PresentTemplatesOpened() - before, 50);
    std::printf("wizard start over 50 templates of 3 pages: first %lld ms, second %lld ms\n", static_cast<long long>(firstMs),
                static_cast<long long>(secondMs));
}
