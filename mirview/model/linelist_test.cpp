/*
 * Checks the line list by turning it into joined text and comparing that with the expected order.
 * Dump also compares owner pointers, the backward walk and the count, so a comparison tests the
 * links as well as the order. Store and Load pass a list through an in-memory file, which lets the
 * tests cut or alter the bytes between the two. The last test builds pages with frames to follow
 * text from one frame to the next.
 */
#include "model/linelist.h"

#include <vector>

#include <QStringList>

#include <gtest/gtest.h>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "layout/navigation_testdoc.h"
#include "model/modelhooks.h"
#include "outside/docstore/docstore.h"

namespace {

// The caller owns the returned line until it is handed to a list.
TCLine* NewLine(const QString& text)
{
    auto* line = new TCLine;
    line->EnsureNodes()->InsertText(text, 0, 0);
    return line;
}

// The list's lines as "text|text|…", checking that every line names the list as its owner and
// that the backward walk agrees with the forward one.
QString Dump(const TCLineList& list)
{
    QStringList forward, backward;
    for (TCLine* l = list.GetFirst(); l; l = list.GetNext(l)) {
        forward << TestDoc::Text(l);
        EXPECT_EQ(l->GetOwner(), &list);
    }
    // Prepending while walking backward yields reading order again, so a previous link that
    // disagrees with the next links shows up as a difference.
    for (TCLine* l = list.GetLast(); l; l = list.GetPrev(l))
        backward.prepend(TestDoc::Text(l));
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(list.GetCount(), forward.size());
    return forward.join(QLatin1Char('|'));
}

// Appends without clearing, so the tests can refill a list that a move has just emptied.
void Fill(TCLineList& list, std::initializer_list<const char*> texts)
{
    for (const char* t : texts)
        list.AddTail(NewLine(QString::fromUtf8(t)));
}

TEST(LineList, LinkingAndMoving)
{
    TCLineList list;
    EXPECT_EQ(list.GetFirst(), nullptr);
    EXPECT_EQ(list.GetLast(), nullptr);
    TCLine* b = list.InsertBefore(nullptr, NewLine("b")); // empty list: at the tail
    list.AddHead(NewLine("a"));
    // A null position means the tail for InsertAfter, whereas InsertBefore would put the line at
    // the head.
    TCLine* d = list.InsertAfter(nullptr, NewLine("d"));
    list.InsertBefore(d, NewLine("c"));
    list.InsertAfter(d, NewLine("e"));
    EXPECT_EQ(Dump(list), "a|b|c|d|e");
    EXPECT_EQ(list.GetPrev(list.GetFirst()), nullptr);
    EXPECT_EQ(list.GetNext(list.GetLast()), nullptr);
    EXPECT_EQ(list.AddTail(nullptr), nullptr);

    list.RemoveLine(b);
    EXPECT_EQ(b->GetOwner(), &list) << "an unlinked line keeps its owner";
    EXPECT_EQ(Dump(list), "a|c|d|e");
    // RemoveLine gave up ownership, so the test has to delete the line itself.
    delete b;
    list.RemoveAndDelete(d);
    EXPECT_EQ(Dump(list), "a|c|e");

    TCLineList other;
    Fill(other, {"x", "y"});
    // The second line of a|c|e is c, so x and y land between a and c.
    list.InsertListBefore(list.GetLineAt(2), &other);
    EXPECT_EQ(Dump(list), "a|x|y|c|e");
    EXPECT_EQ(other.GetCount(), 0);
    Fill(other, {"p", "q"});
    list.InsertListAfter(list.GetFirst(), &other);
    EXPECT_EQ(Dump(list), "a|p|q|x|y|c|e");
    Fill(other, {"1", "2"});
    list.PrependList(&other);
    Fill(other, {"8", "9"});
    list.AppendList(&other);
    EXPECT_EQ(Dump(list), "1|2|a|p|q|x|y|c|e|8|9");

    list.DeleteAll();
    EXPECT_EQ(Dump(list), "");

    // Into an empty list the lines keep their order (overflow moves text into an empty frame so).
    Fill(other, {"1", "2", "3"});
    list.PrependList(&other);
    EXPECT_EQ(Dump(list), "1|2|3");
}

TEST(LineList, PositionsAndSizes)
{
    TCLineList list;
    Fill(list, {"aa", "b", "cccc"});
    int walked = 0;
    // An n below 1 is treated as 1 and gives the head.
    EXPECT_EQ(TestDoc::Text(list.GetLineAt(0, &walked)), "aa");
    EXPECT_EQ(TestDoc::Text(list.GetLineAt(3, &walked)), "cccc");
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(list.GetLineAt(4, &walked), nullptr);
    // The walk passed three lines before running out, so the count stays at 3 although the 4th was
    // asked for.
    EXPECT_EQ(walked, 3);

    int pos = 0;
    EXPECT_TRUE(list.FindLineIndex(list.GetLast(), &pos));
    EXPECT_EQ(pos, 3);
    TCLine stranger;
    EXPECT_FALSE(list.FindLineIndex(&stranger, &pos));
    EXPECT_EQ(pos, 3) << "reports the lines walked";

    EXPECT_EQ(list.GetStoredSize(), 28 + (76 + 16) + (76 + 8) + (76 + 32));
    TCLineList empty;
    EXPECT_EQ(empty.GetStoredSize(), 28);
    EXPECT_EQ(list.IsValid(), 1);
    list.AddTail(new TCLine);
    EXPECT_EQ(list.IsValid(), 0) << "a line without nodes fails the check";
}

TEST(LineList, InsertLinesAt)
{
    // The three indexes reach the three paths of InsertLinesAt: before the line, a split, and
    // behind the line, where 9 is limited to the length 4.
    struct Case {
        const char* name;
        int index;
        const char* expect;
    } cases[] = {
        {"at the start nothing is split", 0, "x|y|abcd|next"},
        {"inside the line it is split", 2, "ab|x|y|cd|next"},
        {"past the end the lines follow", 9, "abcd|x|y|next"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCLineList list;
        Fill(list, {"abcd", "next"});
        TCLine* line = list.GetFirst();
        line->SetLineFlag(6, 3); // first and last line of its paragraph
        line->SetStyleNumber(9);
        for (TCLine* l = list.GetFirst(); l; l = list.GetNext(l))
            l->SetSpellChecked(true);
        TCLineList other;
        Fill(other, {"x", "y"});
        // Marked beforehand so that the check on the second line means something: in the split and
        // past-the-end cases that line is x.
        other.GetFirst()->SetSpellChecked(true);

        list.InsertLinesAt(line, c.index, &other);
        EXPECT_EQ(Dump(list), QString::fromUtf8(c.expect));
        EXPECT_EQ(other.GetCount(), 0);
        EXPECT_FALSE(line->IsSpellChecked());
        EXPECT_FALSE(list.GetLineAt(2)->IsSpellChecked());
        if (c.index == 2) {
            // After the split the order is ab, x, y, cd, next, so the second half is the fourth
            // line.
            TCLine* second = list.GetLineAt(4);
            EXPECT_EQ(line->GetLineFlag(6), 1) << "the first half is no longer a paragraph's last line";
            EXPECT_EQ(second->GetLineFlag(6), 3) << "the second half keeps both flags";
            EXPECT_EQ(second->GetStyleNumber(), 9);
            EXPECT_EQ(second->GetNodes()->GetGrowBy(), 10);
        } else {
            // Without a split the line keeps its paragraph end, so the flag value is unchanged.
            EXPECT_EQ(line->GetLineFlag(6), 3);
        }
    }

    // These calls must return before anything is split; otherwise index 1 would leave "a" and "b"
    // as separate lines.
    TCLineList list;
    Fill(list, {"ab"});
    TCLineList empty;
    list.InsertLinesAt(list.GetFirst(), 1, &empty);
    list.InsertLinesAt(nullptr, 1, &empty);
    list.InsertLinesAt(list.GetFirst(), 1, nullptr);
    EXPECT_EQ(Dump(list), "ab");
}

std::vector<uint8_t> Store(TCLineList& list)
{
    fw::MemFile file;
    fw::Archive ar(&file, fw::Archive::Store);
    list.Serialize(ar);
    ar.Close();
    return file.Bytes();
}

void Load(TCLineList& list, std::vector<uint8_t> bytes)
{
    fw::MemFile file(std::move(bytes));
    fw::Archive ar(&file, fw::Archive::Load);
    list.Serialize(ar);
}

TEST(LineList, StoreLoadRoundTrip)
{
    TCLineList list;
    Fill(list, {"one", "", "three"});
    list.AddTail(new TCLine); // a line that never held a node
    std::vector<uint8_t> bytes = Store(list);

    TCLineList back;
    Load(back, bytes);
    EXPECT_EQ(Dump(back), "one||three|");
    // The line without nodes dumps just like the empty second line, so this check is what tells a
    // missing node array from an empty one.
    EXPECT_EQ(back.GetLast()->GetNodes(), nullptr);
    // Storing the loaded list again also covers what Dump does not show.
    EXPECT_EQ(Store(back), bytes);
}

TEST(LineList, DamagedCountsFailCleanly)
{
    // Static, so the lambda below can use it without a capture; it therefore outlives the test and
    // is cleared for a repeated run.
    static std::vector<int> messages;
    messages.clear();
    TCModelHooks hooks;
    hooks.showMessage = [](int id, int, unsigned) { messages.push_back(id); };
    ScopedModelHooks scoped(hooks);

    TCLineList list;
    Fill(list, {"a", "b"});
    std::vector<uint8_t> bytes = Store(list);

    // Builds a stream with a chosen count in front of the two real lines. The forged count element
    // has the same length as the real one, so skipping head.size() bytes of the normal output
    // leaves exactly the lines.
    auto withCount = [&](int32_t count) {
        fw::MemFile file;
        fw::Archive ar(&file, fw::Archive::Store);
        ElementPtr e = NewElement(kLineListTag, 4);
        AllocElementParts(e.get());
        fw::PutU32(e->fixed, uint32_t(count));
        TWriteElement(ar, e.get());
        ar.Close();
        std::vector<uint8_t> head = file.Bytes();
        std::vector<uint8_t> rest = Store(list);
        // Keep the two stored lines after the forged count.
        head.insert(head.end(), rest.begin() + ptrdiff_t(head.size()), rest.end());
        return head;
    };

    TCLineList a;
    // Five bytes are too few for the count element, so loading fails before any line is read and
    // shows one message.
    EXPECT_THROW(Load(a, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 5)), fw::UserException);
    EXPECT_EQ(messages, (std::vector<int> {9625}));

    TCLineList b;
    // The element itself reads well here; it is the negative count that is refused, with the same
    // message.
    EXPECT_THROW(Load(b, withCount(-1)), fw::UserException);
    EXPECT_EQ(messages.back(), 9625);

    TCLineList c;
    EXPECT_THROW(Load(c, withCount(0x7FFFFFFF)), fw::UserException) << "runs out of lines, never allocates";
    // Two lines load and the third finds no data, so the message is the one for an unreadable
    // line, not the list's own 9625.
    EXPECT_EQ(messages.back(), 9624);
    EXPECT_EQ(Dump(c), "a|b") << "the lines read so far stay";
}

TEST(LineList, TextChainsCrossLinkedFrames)
{
    TestDoc d;
    TCPage* p1 = d.AddPage();
    TCPage* p2 = d.AddPage();
    TCPage* p3 = d.AddPage();
    // The body frames on the three pages form one chain with an empty frame in the middle, while
    // the text boxes are there to show that their type does not run on.
    TCFrame* body1 = d.AddFrame(p1, TCFrame::kBodyText);
    TCFrame* box = d.AddFrame(p1, TCFrame::kTextBox);
    d.AddFrame(p2, TCFrame::kBodyText); // empty: skipped by the walk
    TCFrame* body3 = d.AddFrame(p3, TCFrame::kBodyText);
    TCFrame* box3 = d.AddFrame(p3, TCFrame::kTextBox);
    TCLine* a = TestDoc::AddLine(body1, "a");
    TCLine* inBox = TestDoc::AddLine(box, "box");
    TCLine* c = TestDoc::AddLine(body3, "c");
    TestDoc::AddLine(box3, "box3");

    EXPECT_EQ(body1->GetLineList()->GetNextLine(a), c);
    EXPECT_EQ(body3->GetLineList()->GetPrevLine(c), a);
    EXPECT_EQ(box->GetLineList()->GetNextLine(inBox), nullptr) << "text boxes end at their own frame";
    EXPECT_EQ(box->GetLineList()->GetPrevLine(inBox), nullptr);
    EXPECT_EQ(body3->GetLineList()->GetNextLine(c), nullptr);
    // These line methods should reach the same ends of the chain as stepping with GetNextLine and
    // GetPrevLine does.
    EXPECT_EQ(a->GetChainLastLine(), c);
    EXPECT_EQ(c->GetChainFirstLine(), a);
    EXPECT_EQ(a->GetDocument(), &d.doc);
    EXPECT_EQ(c->GetPage(), p3);
}

} // namespace
