// The undo manager's stacks: limits, groups, descriptions, deferred clearing, failed replays and
// the dispatch by action id.
#include "undo/undomanager.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "app/satellite.h"
#include "app/services.h"
#include "caret/caret.h"
#include "editing/editservices.h"
#include "editing/zelop.h"
#include "framework/strings.h"
#include "docfile/olefile_testing.h"
#include "framework/archive.h"
#include "layout/navigation_testdoc.h"
#include "model/framecontent.h"
#include "undo/undotext.h"

namespace {

// A record whose replay nobody looks at: pushed under the marker id 8560, which needs no routine.
struct Plain : TCUndoRecord {
    // The counter is optional: with a null pointer the record dies uncounted, which suits tests
    // that look only at the stacks' sizes.
    explicit Plain(int* deleted = nullptr) : m_deleted(deleted) {}
    ~Plain() override
    {
        if (m_deleted)
            ++*m_deleted;
    }
    // Points at a counter in the test. The tests declare that counter before the manager, so it
    // outlives the records that the manager's destructor still has to delete.
    int* m_deleted;
};

// Returns PushAction's own result, 1 when the entry was taken. PushAction receives the pointer by
// reference and empties it only on success, so a refused record is deleted here with the local
// pointer.
int Push(TCUndoManager& m, uint32_t action, int* deleted = nullptr)
{
    std::unique_ptr<TCUndoRecord> r = std::make_unique<Plain>(deleted);
    return m.PushAction(action, r);
}

// An embedded item's stand-in: it writes a few bytes of its own.
struct OleStandIn : TCFrameContent {
    void Serialize(fw::Archive& ar) override
    {
        // Loading reads nothing back. The value goes out least significant byte first, as 31 45 4c
        // 4f, and the scratch file test compares exactly these bytes.
        if (ar.IsStoring())
            ar << uint32_t(0x4F4C4531);
    }
};

// The stacks are linked from the newest entry to the oldest through m_next, so the bottom is the
// entry that the limit removes first. An empty stack gives null.
TCUndoNode* Bottom(TCUndoNode* top)
{
    while (top && top->m_next)
        top = top->m_next;
    return top;
}

// Strings the descriptions come from, installed for the test's lifetime.
class ScriptedStrings {
public:
    ScriptedStrings()
    {
        // An action id maps to the string id 25800 above it: 8201 gives 34001 and 8218 gives
        // 34018. Any id not listed here returns null, and the description then falls back to
        // "UnDo/ReDo".
        fw::SetResourceLookup([](unsigned id) -> const char* {
            switch (id) {
            case 34001: return "First action";
            case 34018: return "Typing";
            case 20210: return "Insert Endnote";
            case 4341: return "Prompt of the command\nCommand tip";
            case 4507: return "Whole prompt";
            default: return nullptr;
            }
        });
    }
    // The lookup is shared by the whole process, so it has to be taken out again or later tests
    // would go on reading these strings.
    ~ScriptedStrings() { fw::SetResourceLookup(nullptr); }
};

} // namespace

TEST(UndoManager, DescriptionsComeFromTheActionIdOrTheOverrides)
{
    ScriptedStrings strings;
    TCUndoManager m;
    struct Row {
        const char* name;
        uint32_t action;
        int idOverride; // 0: none
        int command;    // 0: none
        const char* description;
    } rows[] = {
        {"8201 reads string 34001", 8201, 0, 0, "First action"},
        {"an id without a string", 8202, 0, 0, "UnDo/ReDo"},
        {"an override outside 8201-8644 is a string id", 8218, 20210, 0, "Insert Endnote"},
        {"an override inside the range maps like an action", 8560, 8218, 0, "Typing"},
        {"a command prompt after its last line feed", 8560, 0, 4341, "Command tip"},
        {"a command prompt without a line feed", 8560, 0, 4507, "Whole prompt"},
        {"an empty command prompt", 8560, 0, 4600, "UnDo/ReDo"},
        {"the id override wins over the command", 8560, 20210, 4341, "Insert Endnote"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // All four fields are written for each row, so an override set for one row cannot leak
        // into the next. An id of 0 only means that its flag stays off.
        m.m_descriptionOverride = r.idOverride != 0;
        m.m_descriptionOverrideId = uint32_t(r.idOverride);
        m.m_commandOverride = r.command != 0;
        m.m_commandOverrideId = r.command;
        ASSERT_EQ(Push(m, r.action), 1);
        EXPECT_EQ(m.GetUndoTop()->m_description.toStdString(), r.description);
    }
    // This replaces the text of the entry already on top, whatever the action id or the overrides
    // had given it.
    EXPECT_EQ(m.SetTopDescription(QStringLiteral("Mine")), 1);
    EXPECT_EQ(m.GetUndoTop()->m_description, QStringLiteral("Mine"));
}

TEST(UndoManager, BothSatellitesDescribeEveryTextAction)
{
    for (unsigned short language : {0x0409, 0x0412}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(LoadSatelliteResources(language));
        for (uint32_t action : {8218u, 8219u, 8222u, 8225u, 8229u, 8478u, 8479u, 8513u, 8514u, 8517u, 8524u, 8548u,
                 8552u, 8554u, 8555u, 8556u, 8639u, 8641u}) {
            // A fresh string for each action, so a description found for one id cannot hide that
            // the next id has none.
            QString text;
            TCUndoNode::SetDescription(action, text);
            EXPECT_NE(text, QStringLiteral("UnDo/ReDo")) << action;
        }
    }
    fw::SetResourceLookup(nullptr);
}

TEST(UndoManager, TheOldestEntryGoesAtTheLimitAndTheRestOfItsGroupKeepsItsDescription)
{
    ScriptedStrings strings;
    int deleted = 0;
    TCUndoManager m; // the document's limit, 512
    // SetGroupMode returns the mode it replaces: 0 here, since no group was open, and 1 when the
    // group is closed below.
    EXPECT_EQ(m.SetGroupMode(1, 8201), 0);
    ASSERT_EQ(Push(m, 8560, &deleted), 1);
    ASSERT_EQ(Push(m, 8560, &deleted), 1);
    EXPECT_EQ(m.SetGroupMode(0, 0), 1);
    // Inside a group only the first entry carries the description; the later ones have a
    // continuation of 1 and an empty text.
    EXPECT_EQ(Bottom(m.GetUndoTop())->m_description, QStringLiteral("First action"));
    EXPECT_EQ(m.GetUndoTop()->m_continuation, 1);
    EXPECT_TRUE(m.GetUndoTop()->m_description.isEmpty());
    // The group already holds two entries, so i runs from 2 to 511 and adds 510 more, which fills
    // the stack to exactly 512 without deleting anything.
    for (int i = 2; i < 512; ++i)
        ASSERT_EQ(Push(m, 8560, &deleted), 1);
    EXPECT_EQ(m.GetUndoCount(), 512);
    EXPECT_EQ(deleted, 0);

    // The push over the limit deletes the group's first entry. The second one is now the oldest,
    // so it must become the start of what is left: its continuation drops to 0 and it takes over
    // the description, else the menu would show an empty text for it.
    ASSERT_EQ(Push(m, 8560, &deleted), 1); // the 513th
    EXPECT_EQ(m.GetUndoCount(), 512);
    EXPECT_EQ(deleted, 1);
    TCUndoNode* bottom = Bottom(m.GetUndoTop());
    EXPECT_EQ(bottom->m_continuation, 0);
    EXPECT_EQ(bottom->m_description, QStringLiteral("First action"));
}

TEST(UndoManager, TheRedoStackNeverHoldsMoreThan512)
{
    // The constructor's argument limits the undo stack only; the redo stack keeps its own limit of
    // 512 even when the undo stack may hold more.
    TCUndoManager m(700);
    for (int i = 0; i < 700; ++i)
        ASSERT_EQ(Push(m, 8560), 1);
    EXPECT_EQ(m.GetUndoCount(), 700);
    int undone = 0;
    // Undo returns 0 once the stack is empty, which ends the loop. Passing no engine works because
    // the marker id 8560 runs no replay routine.
    while (m.Undo(nullptr))
        ++undone;
    EXPECT_EQ(undone, 700);
    EXPECT_EQ(m.GetUndoCount(), 0);
    // Of the 700 entries undone, 188 found no room on the redo stack and are gone for good, so
    // only 512 can be redone below.
    EXPECT_EQ(m.GetRedoCount(), 512);
    int redone = 0;
    while (m.Redo(nullptr))
        ++redone;
    EXPECT_EQ(redone, 512);
    // A push after undos empties the redo stack.
    EXPECT_EQ(m.Undo(nullptr), 1);
    ASSERT_EQ(Push(m, 8560), 1);
    EXPECT_EQ(m.GetRedoCount(), 0);
    EXPECT_EQ(m.CanRedo(), 0);
}

TEST(UndoManager, RecordingOffAndEmptyStacksChangeNothing)
{
    int deleted = 0;
    TCUndoManager m;
    EXPECT_EQ(m.Undo(nullptr), 0);
    EXPECT_EQ(m.Redo(nullptr), 0);
    ASSERT_EQ(Push(m, 8560, &deleted), 1);
    // With recording off the manager is frozen: nothing can be undone, pushed, cleared or dropped,
    // and the entry already on the stack survives all these calls.
    m.m_recording = 0;
    EXPECT_EQ(m.CanUndo(), 0);
    EXPECT_EQ(m.Undo(nullptr), 0);
    auto record = std::unique_ptr<TCUndoRecord>(std::make_unique<Plain>());
    EXPECT_EQ(m.PushAction(8560, record), 0);
    EXPECT_NE(record, nullptr); // the caller keeps it
    m.Clear();
    m.DropTopAction();
    EXPECT_EQ(m.GetUndoCount(), 1);
    // Switching recording on again needs the flag's own value, and the entry pushed before is then
    // available as if nothing had happened.
    m.m_recording = undo::kRecording;
    EXPECT_EQ(m.CanUndo(), 1);
    ASSERT_EQ(Push(m, 8560, &deleted), 1);
    EXPECT_EQ(m.Undo(nullptr), 1);
    m.DropTopAction(); // the undo stack's top; the redo stack keeps its entry
    EXPECT_EQ(m.GetUndoCount(), 0);
    EXPECT_EQ(m.GetRedoCount(), 1);
    // Only the dropped entry was deleted. The undone one lives on the redo stack, and the record
    // refused earlier has no counter.
    EXPECT_EQ(deleted, 1);
}

TEST(UndoManager, AnIdWithoutARoutineFailsAndTheMarkerSucceeds)
{
    EXPECT_EQ(FindUndoDispatch(8283), nullptr);
    // The marker has no row in the dispatch table, just like 8283, yet its replay succeeds below.
    // A missing row alone therefore does not decide between failure and success; the manager
    // treats 8560 specially.
    EXPECT_EQ(FindUndoDispatch(8560), nullptr);
    ASSERT_NE(FindUndoDispatch(8222), nullptr);
    // The undo routine of 8222 is the one that redoes typing, so the two directions are crossed
    // for this id.
    EXPECT_EQ(FindUndoDispatch(8222)->undo, &TCUndoManager::RedoTyping);
    TCUndoManager m;
    ASSERT_EQ(Push(m, 8283), 1);
    EXPECT_EQ(m.Undo(nullptr), 0);
    EXPECT_EQ(m.GetUndoCount(), 1); // the entry stays where it was
    EXPECT_EQ(m.GetRedoCount(), 0);
    // The marker lies above the entry that cannot be replayed, so it can be undone and redone
    // without reaching that entry.
    ASSERT_EQ(Push(m, 8560), 1);
    EXPECT_EQ(m.Undo(nullptr), 1);
    EXPECT_EQ(m.Redo(nullptr), 1);
}

namespace {

// A document of one body frame with three lines, whose caret records tell which replay ran when.
class CaretGroup : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        TCPage* page = d.AddPage();
        body = d.AddFrame(page, TCFrame::kBodyText);
        for (const char* text : {"first\n", "second\n", "third\n"})
            lines.push_back(TestDoc::AddLine(body, QString::fromLatin1(text), true, true));
        d.doc.m_caret->SetPosition(lines[2], 3, TCCaret::kText, false, false);
    }

    // A caret record of (line, index).
    std::unique_ptr<TCUndoRecord> At(int line, int index)
    {
        auto r = std::make_unique<TCUndoCaretRecord>();
        r->m_mode = TCCaret::kText;
        // Set returns 0 when it cannot make a key for the place, so a wrong line or index shows up
        // here and not later in a replay.
        EXPECT_NE(r->m_caretKey.Set(&d.doc, body, lines[line], index), 0);
        return r;
    }

    // The cast is unchecked, so Line and Index may be used only on entries pushed with a caret
    // record, as At makes them.
    static int Line(const TCUndoNode* node) { return static_cast<TCUndoCaretRecord*>(node->m_record.get())->m_caretKey.lineIndex; }
    static int Index(const TCUndoNode* node) { return static_cast<TCUndoCaretRecord*>(node->m_record.get())->m_caretKey.charIndex; }

    TestDoc d;
    TCFrame* body = nullptr;
    std::vector<TCLine*> lines;
};

} // namespace

TEST_F(CaretGroup, AGroupUndoesLastFirstAndRedoesFirstFirstInOneCall)
{
    TCUndoManager& m = *d.doc.m_undoManager;
    // Each call hands back the mode before it, 0 for the outer one and 1 for the inner one.
    // Restoring them in reverse order keeps the group open until the outer call ends it.
    const int outer = m.SetGroupMode(1, 8558);
    const int inner = m.SetGroupMode(1, 8201); // nested: one group, the outer description
    for (int i = 0; i < 3; ++i) {
        auto r = At(i, i + 1); // A (0,1), B (1,2), C (2,3)
        ASSERT_EQ(m.PushAction(8558, r), 1);
    }
    m.SetGroupMode(inner, 0);
    m.SetGroupMode(outer, 0);
    ASSERT_EQ(m.GetUndoCount(), 3);

    TCZelOp* op = d.doc.GetZelOp();
    ASSERT_EQ(m.Undo(op), 1);
    EXPECT_EQ(m.GetUndoCount(), 0);
    ASSERT_EQ(m.GetRedoCount(), 3);
    // Each replay kept the caret it found: C found the start (2,3), B found C's place, A B's.
    const TCUndoNode* a = m.GetRedoTop();
    // The group's first entry is on top of the redo stack after the undo and still has
    // continuation 0, so Redo starts with A and goes on through B and C.
    EXPECT_EQ(a->m_continuation, 0);
    EXPECT_EQ(std::make_pair(Line(a), Index(a)), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(Line(a->m_next), Index(a->m_next)), std::make_pair(2, 3));
    EXPECT_EQ(std::make_pair(Line(a->m_next->m_next), Index(a->m_next->m_next)), std::make_pair(2, 3));
    EXPECT_EQ(d.doc.m_caret->m_line, lines[0]);
    EXPECT_EQ(d.doc.m_caret->m_index, 1);

    ASSERT_EQ(m.Redo(op), 1);
    EXPECT_EQ(m.GetRedoCount(), 0);
    ASSERT_EQ(m.GetUndoCount(), 3);
    // A ran first (it now holds A's own place), C last: the caret is back at the start.
    const TCUndoNode* c = m.GetUndoTop();
    const TCUndoNode* first = c->m_next->m_next;
    EXPECT_EQ(first->m_continuation, 0);
    EXPECT_EQ(std::make_pair(Line(first), Index(first)), std::make_pair(0, 1));
    EXPECT_EQ(d.doc.m_caret->m_line, lines[2]);
    EXPECT_EQ(d.doc.m_caret->m_index, 3);
}

TEST_F(CaretGroup, AClearDuringAReplayIsDeferredAndTheReplayFails)
{
    TCUndoManager& m = *d.doc.m_undoManager;
    for (int i = 0; i < 2; ++i) {
        auto r = At(i, 1);
        ASSERT_EQ(m.PushAction(8558, r), 1);
    }
    // Something the replay calls empties the history: nothing may go while the replay runs.
    TCEditingServices saved = EditingServices();
    // This slot is called while the caret record is being replayed, which gives the test a moment
    // to clear the history from inside. The count stays at 2 and CanUndo already answers 0.
    EditingServices().endResize = [this](TCTableManager&) {
        d.doc.m_undoManager->Clear();
        EXPECT_EQ(d.doc.m_undoManager->GetUndoCount(), 2);
        EXPECT_EQ(d.doc.m_undoManager->CanUndo(), 0);
    };
    // The slot works on the engine's table manager, so one has to exist for the replay to get
    // there.
    ASSERT_NE(d.doc.GetZelOp()->GetTableManager(), nullptr);
    EXPECT_EQ(m.Undo(d.doc.GetZelOp()), 0);
    EditingServices() = saved;
    // The pending flag lasts only for the replay: Undo resets it and reports 0, leaving the actual
    // clearing to its caller.
    EXPECT_EQ(m.m_clearPending, 0);
    EXPECT_EQ(m.GetUndoCount(), 2); // the entry stays where it was; the caller clears
    EXPECT_EQ(m.GetRedoCount(), 0);
    m.Clear();
    EXPECT_EQ(m.GetUndoCount(), 0);
}

TEST(UndoManager, AFailureInsideAGroupIsReported)
{
    TCUndoManager m;
    const int previous = m.SetGroupMode(1, 0);
    ASSERT_EQ(Push(m, 8283), 1); // the group's first push: no routine, its replay fails
    ASSERT_EQ(Push(m, 8560), 1);
    ASSERT_EQ(Push(m, 8560), 1);
    m.SetGroupMode(previous, 0);
    // The two later pushes replay; the failure at the group's start reaches the caller, who
    // clears the history.
    EXPECT_EQ(m.Undo(nullptr), 0);
    // The failed entry stays on the undo stack while the two markers have already moved over, so
    // the group is split and the history can no longer be trusted to replay in order.
    EXPECT_EQ(m.GetUndoCount(), 1);
    EXPECT_EQ(m.GetRedoCount(), 2);
}

TEST(UndoManager, TheScratchFileIsPrivateGoesWithTheManagerAndStaleOnesAreSwept)
{
    const QString folder = TCUndoManager::ScratchFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // A file left by a process that has ended (no process has id 0x7ffffff0 here).
    const QString stale = folder + QStringLiteral("/undo-2147483632-1.cfb");
    {
        QFile f(stale);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString ours = folder + QStringLiteral("/undo-%1-999.cfb").arg(QCoreApplication::applicationPid());
    {
        QFile f(ours);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // At least one, since the shared folder may hold leftovers of other ended processes too.
    EXPECT_GE(TCUndoManager::SweepStaleScratchFiles(), 1);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(ours)); // a running process keeps its files
    QFile::remove(ours);

    InstallDocumentServices();
    QString path;
    {
        // The document and its undo manager live only in this block. The path is kept outside so
        // that the file's removal can be checked after both are gone.
        TestDoc d;
        TCFrame* ole = d.AddFrame(d.AddPage(), TCFrame::kOleItem, d.doc.GetBodyAnchoredFrames());
        ole->SetContent(std::make_unique<OleStandIn>());
        ASSERT_NE(ole->GetContent(), nullptr);
        TCUndoManager& m = *d.doc.m_undoManager;
        // Detaching hands the embedded item to the manager, which keeps it so that the frame can
        // come back; SaveKeptItems then writes it to the scratch file.
        m.DetachFrame(ole);
        ASSERT_NE(m.GetKeptOleItems(), nullptr);
        ASSERT_EQ(m.GetKeptOleItems()->size(), 1u);
        ASSERT_TRUE(m.SaveKeptItems());
        path = m.GetScratchPath();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(path.startsWith(folder));
        struct stat st {};
        ASSERT_EQ(stat(QFile::encodeName(path).constData(), &st), 0);
        // Read and write for the owner and nothing for others, since the file holds content of the
        // document.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_NE(m.GetScratchStorage(), nullptr);
        // A compound file another reader takes, holding the item's bytes.
        if (olefiletest::Available()) {
            EXPECT_EQ(olefiletest::Run("import olefile,sys\n"
                                       "o=olefile.OleFileIO(sys.argv[1])\n"
                                       "print(o.listdir(), o.openstream('Item1').read().hex())\n",
                          path)
                          .trimmed()
                          .toStdString(),
                "[['Item1']] 31454c4f");
        }
        m.ReattachFrame(ole);
        EXPECT_TRUE(m.GetKeptOleItems()->empty());
        // Detached again so that the manager is still keeping an item when it is destroyed, and
        // the file must go all the same.
        m.DetachFrame(ole);
    }
    EXPECT_FALSE(QFile::exists(path));
}
