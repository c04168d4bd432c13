/*
 * Calls automation methods by name through AppHost and checks their answers against the document,
 * caret and window objects behind them. The fixture opens a document, types "query text" into it
 * and keeps its id with direct pointers to the editing operator and the document. A test then
 * sends that id with its calls and compares the result, or the values written back into out, with
 * what the pointers show. Besides plain queries the tests cover outline styles, scripts,
 * program-wide flags, methods not built yet and the walk over headings.
 */
#include <QApplication>
#include <QDBusObjectPath>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include "app/satellite_testing.h"
#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "dialogs/bullet.h"
#include "editing/editstate.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/scriptlist.h"
#include "model/style.h"
#include "view/zelview.h"

namespace {

using automationtest::AppHost;

class Queries : public ::testing::Test {
protected:
    // NewDoc has to come first, since the id it returns is the key for the insertion and for both
    // pointer lookups. A fatal assertion here keeps the test body from running, so the bodies use
    // op and doc without null checks.
    void SetUp() override
    {
        id = AppHost::CallInt("NewDoc", {});
        ASSERT_GT(id, 0);
        QApplication::processEvents();
        ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("query text")}), 1);
        op = TC_IF::ZelOpFromDocId(id);
        ASSERT_NE(op, nullptr);
        doc = host.Document(id);
    }
    AppHost host;
    int id = 0;
    TCZelOp* op = nullptr;
    CZelDoc* doc = nullptr;
};

// Three caret states in turn: a plain caret, a block, and no caret mode at all. Each state takes
// some answers away, and the failure value differs by method: -1 for the numeric queries, 0 for
// GetFontName.
TEST_F(Queries, WhatTheCaretShows)
{
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 1, 1}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentColumnNumber", {id}), 1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentFontSize", {id}), op->GetCaret()->GetInputCharHeight());
    // Index 0 of out is not a written-back value; the Latin face name comes back at 1 and the
    // Hangul one at 2.
    QVariantList out;
    ASSERT_EQ(AppHost::Call("GetFontName", {id, QString(), QString()}, &out).toInt(), 1);
    EXPECT_EQ(out.value(1).toString(), doc->GetFontName(op->GetCaret()->GetInputAttr().GetLatinFace()));
    EXPECT_EQ(out.value(2).toString(), doc->GetFontName(op->GetCaret()->GetInputAttr().GetHangulFace()));
    // The frame that holds the caret's line is the yardstick for the width, position and id
    // answers below.
    TCFrame* frame = op->GetCaret()->m_line->GetFrame();
    EXPECT_EQ(AppHost::CallInt("GetCurrentFrameWidth", {id}), frame->m_rect.right - frame->m_rect.left);
    ASSERT_EQ(AppHost::Call("GetCurParagraphPos", {id, 0, 0}, &out).toInt(), 1);
    EXPECT_EQ(out.value(1).toInt(), frame->m_rect.left);
    ASSERT_EQ(AppHost::Call("GetCurrentParagraphNumber", {id, 0, 0, 0, 0, 0, 0, 0}, &out).toInt(), 1);
    EXPECT_EQ(out.value(4).toInt(), frame->m_id);
    EXPECT_EQ(out.value(3).toInt(), 1) << "page 1";
    EXPECT_EQ(AppHost::CallInt("IsAnchored", {id}), 0);
    EXPECT_EQ(AppHost::CallInt("IsCellMarked", {id}), 0);
    // A block: no font queries, frame queries still answer.
    ASSERT_EQ(AppHost::CallInt("TextMark", {id, 0, 1, 1, 1, 4}), 1);
    // The frame id 0 in the TextMark call makes it take the caret's own frame. Characters 1 and 4
    // become indices 0 and 3, so the two ends differ and a block results.
    EXPECT_EQ(AppHost::CallInt("GetCaretStatus", {id}), 2);
    EXPECT_EQ(AppHost::CallInt("GetCurrentFontSize", {id}), -1);
    // Emptied so that the strings checked next can only come from this call, not from the
    // successful one above.
    out.clear();
    EXPECT_EQ(AppHost::Call("GetFontName", {id, QStringLiteral("kept"), QStringLiteral("kept")}, &out).toInt(), 0);
    EXPECT_EQ(out.value(1).toString(), "kept") << "written only on success";
    EXPECT_GT(AppHost::CallInt("GetCurrentFrameHeight", {id}), 0);
    // Without a mode the caret stands for no line, so line, column and frame width all answer -1.
    op->GetCaret()->ClearMode();
    EXPECT_EQ(AppHost::CallInt("GetCurrentLineNumber", {id}), -1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentColumnNumber", {id}), -1);
    EXPECT_EQ(AppHost::CallInt("GetCurrentFrameWidth", {id}), -1);
}

// Gives one paragraph a number and an outline level, adds the style named for that level, and
// expects the call to put the style on the paragraph and mark the document as modified.
TEST_F(Queries, ArtificialContentsStylesGoToTheNumberedParagraphs)
{
    // The caret's paragraph numbered at outline level 2.
    TCBullet bullet;
    // Three levels, so that the outline level index 1 set on the line below exists in the bullet.
    for (int k = 0; k < 3; ++k) {
        auto level = std::make_unique<TCBulletLevel>();
        level->kind = 0;
        bullet.AddLevel(std::move(level));
    }
    TCLine* line = op->GetCaret()->m_line;
    ASSERT_NE(line, nullptr);
    // The line stores the bullet's array index plus one: index 0 is stored as 1.
    line->SetBulletNumber(uint16_t(doc->GetBulletArray()->FindOrAdd(bullet) + 1));
    // Outline levels count from 0 on the line, so 1 is the second level and pairs with string
    // 21596 + 2.
    line->SetOutlineLevel(1);
    ScopedEnglishStrings strings;
    TCStyleAtt outline;
    outline.m_name = fw::LoadResourceString(21596 + 2);
    ASSERT_FALSE(outline.m_name.isEmpty());
    doc->GetStyleAttArray()->AddStyle(outline);
    // Looked up again by name because the id to compare is that of the entry in the array; the
    // local copy was given only a name.
    const TCStyleAtt* heading = doc->GetStyleAttArray()->FindByName(outline.m_name);
    ASSERT_NE(heading, nullptr);
    // If the line already had this style, the check after the call would prove nothing. The
    // modified mark is cleared for the same reason.
    ASSERT_NE(line->GetStyleNumber(), heading->m_id);
    doc->SetModifiedMark(false);
    EXPECT_EQ(AppHost::CallInt("SetArtificialTOCStyle", {id + 1000}), 0) << "no such document";
    EXPECT_EQ(AppHost::CallInt("SetArtificialTOCStyle", {id}), 1);
    EXPECT_EQ(line->GetStyleNumber(), heading->m_id);
    EXPECT_TRUE(doc->IsModified());
}

TEST_F(Queries, TheMainWindow)
{
    CMainFrame& frame = host.Frame();
    EXPECT_EQ(AppHost::CallInt("GetWinRect", {7}), 65535);
    AppHost::Call("MoveWindow", {40, 30, 640, 480, 1});
    // Read only after MoveWindow, and taken from the frame geometry, which includes the window's
    // border and title bar.
    const QRect r = frame.frameGeometry();
    EXPECT_EQ(AppHost::CallInt("GetWinRect", {2}), r.left());
    EXPECT_EQ(AppHost::CallInt("GetWinRect", {1}), r.top());
    EXPECT_EQ(AppHost::CallInt("GetWinRect", {5}), r.width());
    // Selector 4 is top plus height, not QRect::bottom(), which is one less: a top of 30 and a
    // height of 480 give 510, while bottom() gives 509.
    EXPECT_EQ(AppHost::CallInt("GetWinRect", {4}), r.top() + r.height());
    EXPECT_EQ(AppHost::CallInt("GetWindowStatus", {}), 0) << "hidden";
    // A minimise request once a document is open does nothing.
    EXPECT_EQ(AppHost::CallInt("ShowWindow", {-1}), 1);
    EXPECT_FALSE(frame.isMinimized());
    ASSERT_EQ(AppHost::CallInt("ShowWindow", {3}), 1);
    // Lets the window system's events for the new state arrive before the status is read.
    QApplication::processEvents();
    EXPECT_EQ(AppHost::CallInt("GetWindowStatus", {}), 3);
    ASSERT_EQ(AppHost::CallInt("ShowWindow", {0}), 1);
    EXPECT_EQ(AppHost::CallInt("GetWindowStatus", {}), 0);
    // Display updates of the view, off and on again.
    ASSERT_EQ(AppHost::CallInt("UpdateDisplay", {id, 0}), 1);
    EXPECT_FALSE(TC_IF::ViewFromDocId(id)->updatesEnabled());
    ASSERT_EQ(AppHost::CallInt("UpdateDisplay", {id, 1}), 1);
    EXPECT_TRUE(TC_IF::ViewFromDocId(id)->updatesEnabled());
    // No show runs.
    EXPECT_EQ(AppHost::CallInt("PresentationNextPage", {}), 0);
    EXPECT_EQ(AppHost::CallInt("PresentationGotoPage", {1}), 0);
    // With no show there is no object to hand out, and the answer is the root path.
    EXPECT_EQ(AppHost::Call("GetPresentationDispatch", {}).value<QDBusObjectPath>().path(), "/");
}

TEST_F(Queries, ScriptsOfTheDocument)
{
    // Collects the message of the failing AddScript, so that it can be counted instead of waiting
    // for a user.
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    const QString source = host.File("macro.sbl");
    {
        // The inner block closes the file, which flushes the text to disk before AddScript reads
        // it.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Sub Main\nEnd Sub\n");
    }
    EXPECT_EQ(AppHost::CallInt("GetScriptCount", {id}), 0);
    EXPECT_EQ(AppHost::CallInt("GetFirstScript", {id}), 0);
    ASSERT_EQ(AppHost::CallInt("AddScript", {id, QStringLiteral("one"), QStringLiteral("first"), source, QStringLiteral("B")}), 1);
    ASSERT_EQ(AppHost::CallInt("AddScript", {id, QStringLiteral("two"), QStringLiteral("second"), source, QStringLiteral("B")}), 1);
    // none.sbl was never written, so the call answers 0, shows one prompt and leaves the count at
    // 2.
    EXPECT_EQ(AppHost::CallInt("AddScript", {id, QStringLiteral("bad"), QString(), host.File("none.sbl"), QString()}), 0);
    EXPECT_EQ(prompts.Shown().size(), 1u) << "an unreadable script is said so";
    EXPECT_EQ(AppHost::CallInt("GetScriptCount", {id}), 2);
    QStringList names;
    QVariantList out;
    // GetNextScript describes the script at pos and returns the position of the one after it, 0
    // after the last. The name is the third argument but comes back at index 1 of out, the
    // description at index 2.
    for (int pos = AppHost::CallInt("GetFirstScript", {id}); pos != 0;) {
        pos = AppHost::Call("GetNextScript", {id, pos, QString(), QString(), QString()}, &out).toInt();
        names << out.value(1).toString() + ":" + out.value(2).toString();
    }
    EXPECT_EQ(names, (QStringList{"one:first", "two:second"}));
    ASSERT_EQ(AppHost::CallInt("RemoveScript", {id, QStringLiteral("one")}), 1);
    EXPECT_EQ(AppHost::CallInt("GetScriptCount", {id}), 1);
    // An unknown document answers -1, which keeps it apart from a document with 0 scripts.
    EXPECT_EQ(AppHost::CallInt("GetScriptCount", {565656}), -1);
}

TEST_F(Queries, ProgramWideSwitches)
{
    TCEditState& s = EditState();
    // These flags belong to the whole program, not to the document. Each guard is given the flag's
    // present value, so nothing changes here and the calls below do not leak into other tests.
    const TCScopedEditFlag keepUndo(s.bulkLoad, s.bulkLoad);
    const TCScopedEditFlag keepHold(s.tableHold, s.tableHold);
    AppHost::Call("SetProtectUndo", {id, 1});
    EXPECT_TRUE(s.bulkLoad);
    AppHost::Call("SetProtectUndo", {id, 0});
    EXPECT_FALSE(s.bulkLoad);
    // Switched on twice but off once: the hold is a plain flag, not a counter, and a single 0
    // releases it.
    AppHost::Call("SetPauseTableArrange", {id, 1});
    AppHost::Call("SetPauseTableArrange", {id, 1});
    EXPECT_TRUE(s.tableHold);
    AppHost::Call("SetPauseTableArrange", {id, 0});
    EXPECT_FALSE(s.tableHold);
}

} // namespace

namespace {

// With a document open, every method whose operation is not built yet answers the failure value
// of its entry and changes nothing.
TEST_F(Queries, UnbuiltMethodsAnswerTheirFailureValues)
{
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped(&prompts);
    // An empty list would let the loop below pass without checking a single method.
    ASSERT_GT(UnbuiltMethods().size(), 0u);
    const QString before = AppHost::Call("DocGetLine", {id}).toString();
    for (const TCUnbuiltMethod& m : UnbuiltMethods()) {
        const TCDispatchEntry* e = DispatchEntry(m.dispid);
        ASSERT_NE(e, nullptr);
        SCOPED_TRACE(std::string(e->name));
        QVariantList args;
        // Builds one argument per declared parameter, of the declared type, so that the call is
        // not turned away for its arguments.
        for (int i = 0; i < e->paramCount; ++i) {
            switch (e->params[size_t(i)].type) {
            case TCVarType::Str: args << QStringLiteral("x"); break;
            case TCVarType::Unknown: args << QByteArray(64, '\1'); break;
            case TCVarType::Dispatch: args << QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))); break;
            // Where the entry's form takes a document, the first number is the open document's id;
            // other numbers are 1.
            default: args << (i == 0 && e->form != TCDocForm::None ? id : 1); break;
            }
        }
        QVariantList out;
        ASSERT_EQ(TC_IF::Program().Call(e->dispid, args, out), TCCallStatus::Ok);
        if (e->result == TCVarType::None)
            continue;
        ASSERT_FALSE(out.isEmpty());
        const QVariant expected = TC_IF::FailureValue(*e);
        // Compared both as number and as text: 0 and an empty string are both 0 as numbers, but
        // "0" and "" as text.
        EXPECT_EQ(out.front().toInt(), expected.toInt());
        EXPECT_EQ(out.front().toString(), expected.toString());
    }
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_EQ(host.Document(id)->GetPageCount(), 1);
}

} // namespace

namespace {

// The headings of a document one by one, each marked with a bookmark of its own; a new walk
// first takes the marks of the earlier ones out.
TEST_F(Queries, TheChapterWalkMarksEachHeading)
{
    // The satellite's name of the level-2 heading style (only that one: the built-in style names
    // stay as the satellite has them).
    static fw::SatelliteLookup previous = nullptr;
    // Kept in a static because a lambda used as a plain function pointer cannot capture; this one
    // can still read the static.
    previous = fw::ResourceLookup();
    void* module = fw::ResourceModule();
    fw::SetResourceLookup([](unsigned id) -> const char* { return id == 21598 ? "Heading Two" : previous ? previous(id) : nullptr; });
    // Also runs when an assertion leaves the test early, so later tests never see the replaced
    // name.
    const QScopeGuard restore([module] {
        if (module)
            fw::SetResourceModule(module);
        else
            fw::SetResourceLookup(previous);
    });
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("\nThe heading")}), 1);
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("\nbody after it")}), 1);
    TCStyleAtt heading;
    heading.m_name = fw::LoadResourceString(21598); // level 2
    ASSERT_FALSE(heading.m_name.isEmpty());
    heading.m_id = 0;
    doc->GetStyleAttArray()->AddStyle(heading);
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 1}), 1);
    AppHost::Call("SetStyleSheet", {id, heading.m_name});
    op->LayoutUpToPage(0);
    // Column 5 is index 4, the position the marks are later expected to shift and then give back.
    ASSERT_EQ(AppHost::CallInt("MoveCaretBasic", {id, 2, 5}), 1);
    TCCaret* caret = op->GetCaret();
    const TCLine* headingLine = caret->m_line;

    QVariantList out;
    EXPECT_EQ(AppHost::Call("GetFirstChapter", {0, 0, QStringLiteral("no such document"), 0}, &out).toInt(), 0);
    ASSERT_EQ(AppHost::Call("GetFirstChapter", {0, 0, doc->GetTitle(), 0}, &out).toInt(), 1);
    // The walk is carried by the caller: this position and the document handle have to be passed
    // to GetNextChapter.
    const int start = out.value(1).toInt();
    const int docHandle = out.value(2).toInt();
    ASSERT_GT(start, 0);
    ASSERT_EQ(AppHost::Call("GetNextChapter", {0, start, docHandle, QString(), 0, QString()}, &out).toInt(), 1);
    EXPECT_EQ(out.value(3).toString(), "The heading");
    EXPECT_EQ(out.value(4).toInt(), 2);
    const QString first = out.value(5).toString();
    EXPECT_TRUE(first.startsWith("_TocChView")) << qPrintable(first);
    const int after = out.value(1).toInt();
    EXPECT_GT(after, start);
    // The marks sit around the heading; the caret stays on its character.
    EXPECT_EQ(headingLine->GetCharNode(0)->kind, 1);
    // The mark put in front of the heading takes up one index, so the caret moves from 4 to 5 to
    // stay on the same character.
    EXPECT_EQ(caret->m_index, 5);
    // Once more over the same heading: the next id; then nothing more to find.
    ASSERT_EQ(AppHost::Call("GetNextChapter", {0, start, docHandle, QString(), 0, QString()}, &out).toInt(), 1);
    // "_TocChView" is 10 characters long, so mid(10) is the number: after "_TocChView3" the next
    // name must be "_TocChView4".
    EXPECT_EQ(out.value(5).toString(), "_TocChView" + QString::number(first.mid(10).toInt() + 1));
    // Reaching the end is still a success: the result is 1, with position 0, level 0 and an empty
    // name.
    ASSERT_EQ(AppHost::Call("GetNextChapter", {0, after, docHandle, QString(), 0, QString()}, &out).toInt(), 1);
    EXPECT_EQ(out.value(1).toInt(), 0);
    EXPECT_EQ(out.value(4).toInt(), 0);
    EXPECT_EQ(out.value(5).toString(), "");
    // A new walk takes the earlier marks out.
    ASSERT_EQ(AppHost::Call("GetFirstChapter", {0, 0, doc->GetTitle(), 0}, &out).toInt(), 1);
    EXPECT_NE(headingLine->GetCharNode(0)->kind, 1);
    EXPECT_EQ(caret->m_index, 4);
    // An unknown document handle answers 0, unlike the finished walk above, which answers 1.
    EXPECT_EQ(AppHost::Call("GetNextChapter", {0, start, 999999, QString(), 0, QString()}, &out).toInt(), 0);
}

} // namespace
