/*
 * Drives the character-node primitives against a two-line document and checks the resulting text,
 * the line flags, the caret and what the undo hooks were told. The hooks live in one shared table
 * behind CharEditHooks(), so a test that swaps entries must put the table back before it ends, or
 * later tests would run with its fakes. UndoLog does this on destruction, while the
 * protected-frame test does it by hand. Where a test sets the document's undo manager or caret, it
 * also sets the pointer back to null.
 */
#include "editing/charedit.h"

#include <gtest/gtest.h>

#include "caret/position_testcaret.h"
#include "layout/navigation_testdoc.h"

namespace {

// Records what the primitives tell the undo manager.
struct UndoLog {
    // These are static because the hooks are plain function pointers: only lambdas without
    // captures convert to them, and those can reach nothing but static state. Two logs alive at
    // once would therefore share and reset the same counters.
    static inline int clears = 0;
    static inline bool replaying = false;
    static inline std::vector<std::vector<int>> typing; // index, count, action
    static inline std::vector<std::vector<int>> replaces; // index, removed, inserted
    static inline bool acceptReplace = true;

    // Copied by the member initializer, which runs before the constructor body changes the table,
    // so the destructor restores the entries as they were.
    TCCharEditHooks saved = CharEditHooks();
    // Only the address matters: it gives a non-null manager pointer. There is no TCUndoManager
    // behind it, so a hook installed here must not dereference its manager argument.
    int managerStandIn = 0;

    UndoLog()
    {
        clears = 0;
        replaying = false;
        typing.clear();
        replaces.clear();
        acceptReplace = true;
        TCCharEditHooks& h = CharEditHooks();
        h.isReplaying = [] { return replaying; };
        // Left empty so that a test chooses its own recorder after constructing the log; the saved
        // table still undoes that choice.
        h.recordDeleteChar = nullptr;
        h.clearHistory = [](TCUndoManager*) { ++clears; };
        h.recordTyping = [](TCUndoManager*, CZelDoc*, TCFrame*, TCLine*, int index, int count, int action) {
            typing.push_back({index, count, action});
        };
        h.pushReplace = [](TCUndoManager*, CZelDoc*, TCLine*, int index, TCCharNodeArray* removed, int removedCount,
                            int inserted) {
            // Refusing leaves the removed nodes untouched, since the hook owns them only when it
            // answers true.
            if (!acceptReplace)
                return false;
            EXPECT_EQ(removed->GetSize(), removedCount);
            // Accepting takes ownership, so the array is freed here, after its size has been
            // compared with the reported count.
            delete removed;
            replaces.push_back({index, removedCount, inserted});
            return true;
        };
    }
    ~UndoLog() { CharEditHooks() = saved; }
    TCUndoManager* Manager() { return reinterpret_cast<TCUndoManager*>(&managerStandIn); }
};

// Both lines stand in one body frame, so an operation that runs out of nodes in the first line can
// continue into the second.
struct TextDoc : TestDoc {
    TCFrame* body = nullptr;
    TCLine* first = nullptr;
    TCLine* second = nullptr;

    TextDoc(const char* a, const char* b)
    {
        body = AddFrame(AddPage(), TCFrame::kBodyText);
        first = AddLine(body, a, true, false);
        second = AddLine(body, b, false, true);
    }
};

TEST(CharEdit, InsertingPastTheEndPadsWithZeroNodes)
{
    TextDoc d("ab", "c\n");
    // The line holds 2 nodes and the index is 4, so positions 2 and 3 are filled first and the new
    // node makes the count 5.
    ASSERT_EQ(InsertCharCode(&d.doc, d.first, 4, 'x', 3, 2), 1);
    ASSERT_EQ(d.first->GetCharCount(), 5);
    EXPECT_EQ(*d.first->GetCharNode(2), TCCharNode {});
    EXPECT_EQ(*d.first->GetCharNode(3), TCCharNode {});
    EXPECT_EQ(*d.first->GetCharNode(4), (TCCharNode {0, 0, 3, 'x'}));
    EXPECT_TRUE(d.first->IsRelayoutPending());
    EXPECT_TRUE(d.doc.IsModified());
    EXPECT_EQ(InsertCharCode(nullptr, d.first, 0, 'x', 0, 2), 0);
    TCLine bare;
    EXPECT_EQ(InsertCharCode(&d.doc, &bare, 0, 'y', 0, 2), 1); // the line gets its array
    EXPECT_EQ(bare.GetCharCount(), 1);
}

TEST(CharEdit, UndoModesOfASingleInsertion)
{
    struct Row {
        const char* name;
        int mode;
        bool replaying;
        uint8_t nodeFlags;
        int clears;
        int action; // 0: nothing recorded
    };
    const Row rows[] = {
        {"mode 0 clears the history", 0, false, 0, 1, 0},
        {"mode 1 records typing", 1, false, 0, 0, kUndoTyping},
        {"mode 1 with flags 5 records overwrite typing", 1, false, 5, 0, kUndoTypingOverwrite},
        {"mode 1 during a replay clears instead", 1, true, 0, 1, 0},
        {"mode 2 leaves it to the caller", 2, false, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TextDoc d("ab", "c\n");
        UndoLog log;
        d.doc.m_undoManager = log.Manager();
        UndoLog::replaying = r.replaying;
        ASSERT_EQ(InsertCharNode(&d.doc, d.first, 1, MakeCharNode('z', 0, 0), r.mode, r.nodeFlags), 1);
        EXPECT_EQ(UndoLog::clears, r.clears);
        if (r.action) {
            ASSERT_EQ(UndoLog::typing.size(), 1u);
            EXPECT_EQ(UndoLog::typing[0], (std::vector<int> {1, 1, r.action}));
        } else {
            EXPECT_TRUE(UndoLog::typing.empty());
        }
        EXPECT_EQ(TestDoc::Text(d.first), QString("azb"));
        // Locals are destroyed in reverse order, so the log goes before the document, which would
        // otherwise still point into it.
        d.doc.m_undoManager = nullptr;
    }
}

TEST(CharEdit, UndoModesOfADeletion)
{
    struct Row {
        const char* name;
        int mode;
        bool replaying;
        int recorder; // -1 none, 0 refusing, 1 recording (and deleting)
        int clears;
    };
    const Row rows[] = {
        {"recorded", 1, false, 1, 0},
        {"the record failed: the characters go and so does the history", 1, false, 0, 1},
        {"mode 0 clears the history", 0, false, -1, 1},
        {"mode 1 during a replay clears instead", 1, true, 1, 1},
        {"mode 2 leaves it to the caller", 2, false, 1, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TextDoc d("abcd", "e\n");
        UndoLog log;
        d.doc.m_undoManager = log.Manager();
        UndoLog::replaying = r.replaying;
        static int recorded = 0;
        recorded = 0;
        // The unary plus turns each lambda into a function pointer; without it the two closure
        // types have no common type for the conditional.
        if (r.recorder >= 0)
            CharEditHooks().recordDeleteChar = r.recorder
                ? +[](TCUndoManager*, CZelDoc*, TCLine* line, int index, int count, int) {
                      ++recorded;
                      TCCharNodeArray taken;
                      // A successful recorder removes the nodes itself. If the primitive deleted
                      // them again, the text would no longer come out as "ad".
                      return CopyCharNodes(line, index, count, &taken, true) != 0;
                  }
                : +[](TCUndoManager*, CZelDoc*, TCLine*, int, int, int) {
                      ++recorded;
                      // Nothing has been removed at this point, so DeleteChars has to take the
                      // characters out itself, and the row expects one clearing of the history.
                      return false;
                  };
        ASSERT_EQ(DeleteChars(&d.doc, d.first, 1, 2, 1, r.mode), 1);
        EXPECT_EQ(TestDoc::Text(d.first), QString("ad"));
        EXPECT_EQ(UndoLog::clears, r.clears);
        // The recorder is consulted once in mode 1 outside a replay, even when it refuses, and not
        // at all in the other rows.
        EXPECT_EQ(recorded, r.mode == 1 && !r.replaying && r.recorder >= 0 ? 1 : 0);
        d.doc.m_undoManager = nullptr;
    }
}

TEST(CharEdit, DeletionRunsOnIntoTheNextLine)
{
    TextDoc d("0123456789", "abcdefghijklmnopqrs\n");
    // Both flags start out true, so that finding them false afterwards shows the deletion reset
    // them.
    d.first->SetSpellChecked(true);
    d.second->SetSpellChecked(true);
    // Of the 5 characters, 2 come from the first line ("89") and 3 from the second ("abc").
    ASSERT_EQ(DeleteChars(&d.doc, d.first, 8, 5, 0, 2), 1);
    EXPECT_EQ(TestDoc::Text(d.first), QString("01234567"));
    EXPECT_EQ(TestDoc::Text(d.second), QString("defghijklmnopqrs\n"));
    EXPECT_TRUE(d.first->IsRelayoutPending());
    EXPECT_TRUE(d.second->IsRelayoutPending());
    // The background spell check goes over both again.
    EXPECT_FALSE(d.first->IsSpellChecked());
    EXPECT_FALSE(d.second->IsSpellChecked());
}

TEST(CharEdit, ADeletionPastTheEndOfTheTextRemovesNothing)
{
    TextDoc d("0123", "ab\n");
    // From index 2 the text holds 2 + 3 = 5 nodes, counting the line feed, which is fewer than the
    // 10 asked for.
    EXPECT_EQ(DeleteChars(&d.doc, d.first, 2, 10, 0, 2), 0);
    EXPECT_EQ(TestDoc::Text(d.first), QString("0123"));
    EXPECT_EQ(TestDoc::Text(d.second), QString("ab\n"));
    TCCharNodeArray out;
    EXPECT_EQ(CopyCharNodes(d.first, 9, 1, &out, true), 0); // index past the line
    EXPECT_EQ(CopyCharNodes(d.first, 0, 0, &out, true), 0);
    EXPECT_EQ(out.GetSize(), 0);
    // A copy without removal leaves the text as it was.
    ASSERT_EQ(CopyCharNodes(d.first, 3, 3, &out, false), 1);
    // One node comes from the first line ("3") and two from the second ("ab").
    EXPECT_EQ(out.GetSize(), 3);
    EXPECT_EQ(TestDoc::Text(d.first), QString("0123"));
}

TEST(CharEdit, ReplacingAcrossLinesRecordsOneReplaceAndMovesTheCaret)
{
    TextDoc d("abcd", "efg\n");
    UndoLog log;
    FakeCaret caret;
    ScopedFakeCaret hooks(caret);
    d.doc.m_undoManager = log.Manager();
    d.doc.m_caret = caret.Handle();
    TCCharNodeArray with;
    with.Add(MakeCharNode('X', 0, 0));
    with.Add(MakeCharNode('Y', 0, 0));
    // The 3 removed nodes are "cd" and "e"; both new ones go into the first line, so the caret
    // lands at 2 + 2 = 4.
    ASSERT_EQ(ReplaceCharNodes(&d.doc, d.first, 2, 3, &with, true, true), 1);
    EXPECT_EQ(TestDoc::Text(d.first), QString("abXY"));
    EXPECT_EQ(TestDoc::Text(d.second), QString("fg\n"));
    ASSERT_EQ(UndoLog::replaces.size(), 1u);
    EXPECT_EQ(UndoLog::replaces[0], (std::vector<int> {2, 3, 2}));
    EXPECT_EQ(caret.line, d.first);
    EXPECT_EQ(caret.index, 4);

    // A refused record frees the nodes and clears the history instead.
    UndoLog::acceptReplace = false;
    // Null nodes make this a plain deletion of the "a".
    ASSERT_EQ(ReplaceCharNodes(&d.doc, d.first, 0, 1, nullptr, true, false), 1);
    EXPECT_EQ(TestDoc::Text(d.first), QString("bXY"));
    EXPECT_EQ(UndoLog::clears, 1);
    // Asking for more than the text holds fails and keeps the text.
    EXPECT_EQ(ReplaceCharNodes(&d.doc, d.first, 0, 50, &with, true, false), 0);
    EXPECT_EQ(TestDoc::Text(d.first), QString("bXY"));
    d.doc.m_caret = nullptr;
    d.doc.m_undoManager = nullptr;
    // The missing caret alone makes this fail: neither undo nor a caret move is requested.
    EXPECT_EQ(ReplaceCharNodes(&d.doc, d.first, 0, 1, nullptr, false, false), 0); // no caret
}

TEST(CharEdit, InsertingAnArrayTakesOrCopiesIt)
{
    TextDoc d("ab", "c\n");
    // Allocated on the heap because the call consumes the array; the pointer must not be used
    // after the insertion.
    auto* nodes = new TCCharNodeArray;
    nodes->Add(MakeCharNode('1', 0, 0));
    nodes->Add(MakeCharNode('2', 0, 0));
    ASSERT_EQ(InsertCharNodes(&d.doc, d.first, 1, nodes, 2), 1);
    EXPECT_EQ(TestDoc::Text(d.first), QString("a12b"));
    TCLine bare;
    auto* taken = new TCCharNodeArray;
    taken->Add(MakeCharNode('q', 0, 0));
    ASSERT_EQ(InsertCharNodes(&d.doc, &bare, 0, taken, 2), 1);
    // The bare line had no array, so it keeps this very object instead of a copy.
    EXPECT_EQ(bare.GetNodes(), taken);
    EXPECT_EQ(InsertCharNodes(&d.doc, d.first, 0, new TCCharNodeArray, 2), 0);
}

TEST(CharEdit, AProtectedFrameKeepsItsText)
{
    TextDoc d("abcd", "efg\n");
    TCCharEditHooks saved = CharEditHooks();
    // Static for the hook's sake, and set to zero on entry so that a repeated run in the same
    // process starts afresh.
    static int copies = 0;
    copies = 0;
    CharEditHooks().isFrameProtected = [](TCFrame*) { return true; };
    // Moves no text: it counts the call and reports success.
    CharEditHooks().copyLineRange = [](TCLine*, int, TCLine*, int, TCLineList*) { return ++copies > 0; };
    EXPECT_EQ(DeleteTextRange(&d.doc, d.first, d.second, 1, 2, 0, true), 0);
    // The protection check comes before the range is touched, so the copy hook has not been
    // reached.
    EXPECT_EQ(copies, 0);
    EXPECT_EQ(DeleteTextRange(&d.doc, d.first, d.first, 1, 1, 0, false), 0); // an empty range
    EXPECT_EQ(DeleteTextRange(&d.doc, d.first, d.second, 1, 2, 0, false), 1);
    // Still 1 after three calls: the protected and the empty range were both turned down before
    // the copy.
    EXPECT_EQ(copies, 1);
    // Reached even when a check above fails, because EXPECT carries on; an ASSERT would return
    // early and leave the fakes installed.
    CharEditHooks() = saved;
}

} // namespace
