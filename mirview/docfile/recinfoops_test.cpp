// Record information in a real document with its view: finding records, their text going into
// and out of their frames, the record dialog, the protection check and the outside editor
// library (a stand-in built with the tests) through the view's command.
#include "docfile/recinfoops.h"

#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <gtest/gtest.h>

#include "app/appservices.h"
#include "app/helperlib.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "dialogs/frameinfodlg.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "mir_testdirs.h"
#include "model/framelist.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undomanager.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

// Walks the frame's own line list and appends each node's value cut to 16 bits. Nothing is put
// between lines: the breaks in the result are the code-10 nodes that end paragraphs, so a box made
// from "x" reads back as "x\n". A frame without a first line gives an empty string.
QString FrameText(const TCFrame* f)
{
    QString s;
    TCLineList* lines = f->GetLineList();
    for (TCLine* l = f->GetFirstLine(); l; l = lines->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            s.append(QChar(char16_t(l->GetCharNode(uint16_t(i))->value)));
    return s;
}

// Gives a test its own document with a live view on it, and boxes carrying records on request.
// Tests put text and records in, call the record operations on the document, or send commands
// through the view, and then look at frame, record and undo state.
class RecordInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        doc = viewtest::MakeDocument(1);
        ASSERT_TRUE(doc);
        view = std::make_unique<CZelView>(doc.get());
        view->resize(640, 480);
        view->OnInitialUpdate();
        // The caret is tied to the view's operation object, so this has to wait until the view
        // exists.
        doc->m_caret->SetOwner(view->GetZelOp(), false);
    }
    void TearDown() override
    {
        // The view was built on a pointer to the document, so it has to go first.
        view.reset();
        doc.reset();
        // The program folder and the environment variable outlive the fixture. Without the reset a
        // later test would still be pointed at this test's temporary folder and the answer left in
        // the environment.
        SetProgramFolderForTesting({});
        qunsetenv("MIR_FAKE_SIGNBRIDGE_ANSWER");
    }
    // A text box on the first page in the anchored list, with one paragraph of text and a record.
    TCFrame* AddRecordBox(const QString& name, int number, const QString& text)
    {
        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = doc->NewFrameId();
        // Boxes are 1000 high with a gap of 200 below: the first runs from 1000 to 2000, the
        // second from 2200 to 3200, so they do not overlap.
        box->m_rect = {1000, 1000 + 1200 * boxes, 4000, 2000 + 1200 * boxes};
        ++boxes;
        doc->GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(doc->GetBodyPages()->GetAt(0), 0);
        auto* line = new TCLine;
        // The paragraph end is a character of its own, so "Kim" makes four nodes. It is what
        // appears as "\n" in FrameText.
        line->EnsureNodes()->InsertText(text + QChar(10), 0, 0);
        box->EnsureLineList()->AddTail(line);
        auto rec = std::make_unique<TCFrameRecInfo>();
        rec->SetName(name);
        rec->m_number = int16_t(number);
        // The record's text is left unset here although the frame has text. Tests rely on that to
        // tell a refreshed record from one that was not refreshed.
        box->SetRecordInfo(std::move(rec));
        return box;
    }
    // The stand-in editor library as "signbridge.so" in a program folder of the test's own.
    void InstallEditorLibrary()
    {
        ASSERT_TRUE(program.isValid());
        // The copy gets the name "signbridge.so" in the temporary folder, which becomes the
        // program folder once the copy has succeeded.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MIR_BINARY_DIR "/bin/mir_fakesignbridge.so"),
                                program.filePath(QStringLiteral("signbridge.so"))));
        SetProgramFolderForTesting(program.path() + "/");
    }

    // Declared before the view, so the reverse order of member destruction also ends the view
    // first.
    std::unique_ptr<CZelDoc> doc;
    std::unique_ptr<CZelView> view;
    QTemporaryDir program;
    // Boxes added so far; it moves the next one down the page.
    int boxes = 0;
};

TEST_F(RecordInfo, LookUpsByNumberAndByNameIgnoringCaseWithARefreshFromTheFrame)
{
    TCFrame* a = AddRecordBox(QStringLiteral("Approver"), 4, QStringLiteral("Kim"));
    TCFrame* b = AddRecordBox(QStringLiteral("approver"), 9, QStringLiteral("Lee"));
    // Both names match when case is ignored, so the result also shows that the box added first
    // wins over the later one.
    EXPECT_EQ(FindFrameRecInfoByName(doc.get(), QStringLiteral("APPROVER"), false), RecInfoOf(a)) << "first in order";
    EXPECT_EQ(FindFrameRecInfoByName(doc.get(), QStringLiteral("nobody"), false), nullptr);
    EXPECT_EQ(FindRecInfoByNumber(doc.get(), 9, false), RecInfoOf(b));
    EXPECT_EQ(FindRecInfoByNumber(doc.get(), 5, false), nullptr);
    EXPECT_EQ(FindFrameByRecInfo(doc.get(), RecInfoOf(b)), b);
    // This record belongs to no frame, so looking for its frame has to end in null.
    TCFrameRecInfo stray;
    EXPECT_EQ(FindFrameByRecInfo(doc.get(), &stray), nullptr);
    EXPECT_EQ(GetMaxRecInfoField(doc.get()), 9);

    EXPECT_EQ(RecInfoOf(b)->GetText(), QString()) << "nothing read before a refresh";
    // Passing true reads the frame's text into the record before it is returned. The paragraph end
    // is left out: the frame holds "Lee\n", the record gets "Lee".
    EXPECT_EQ(FindRecInfoByNumber(doc.get(), 9, true)->GetText(), QStringLiteral("Lee"));
    EXPECT_EQ(FindRecInfoByNumber(nullptr, 9, true), nullptr);
}

TEST_F(RecordInfo, ChangedRecordsGoIntoTheirFramesWithSizeColourAndAlignmentAndComeBackOut)
{
    TCFrame* box = AddRecordBox(QStringLiteral("title"), 1, QStringLiteral("old"));
    TCFrame* untouched = AddRecordBox(QStringLiteral("other"), 2, QStringLiteral("kept"));
    TCFrameRecInfo* rec = RecInfoOf(box);
    // The length counts the line break as two characters: 5 for "line1", 2 for "\r\n" and 2 for
    // "l2" make 9.
    ASSERT_EQ(SetRecInfoText(doc.get(), rec, 9, u"line1\r\nl2"), 1);
    ASSERT_EQ(SetRecInfoAttributes(doc.get(), rec, 360, 0x0000FF, 0x44), 1); // centre, centre
    SetRecInfoText(doc.get(), RecInfoOf(untouched), 3, u"new");
    // Clearing the mark by hand leaves this record with "new" while its frame still has "kept", so
    // a push that ignored the mark would show in the frame's text.
    RecInfoOf(untouched)->m_changed = 0;

    EXPECT_EQ(ApplyChangedRecInfos(doc.get()), 1);
    // The "\r\n" in the record becomes a paragraph end in the frame, and the last paragraph gets
    // one too.
    EXPECT_EQ(FrameText(box), QStringLiteral("line1\nl2\n"));
    EXPECT_EQ(FrameText(untouched), QStringLiteral("kept\n")) << "an unchanged record is not pushed";
    // The push clears the mark, so the record is not due again until something changes it.
    EXPECT_EQ(rec->m_changed, 0);
    const TCLine* first = box->GetFirstLine();
    const TCTextAtt& att = doc->GetTextAttArray()->GetAtOrDefault(first->GetCharNode(0)->attr);
    EXPECT_EQ(att.GetHangulSize(), 360);
    // The record has one font size, which goes into both the Hangul and the Latin size.
    EXPECT_EQ(att.GetLatinSize(), 360);
    EXPECT_EQ(att.GetTextColor(), 0x0000FFu);
    // The single alignment value is split on the way in. From 0x44 the paragraph gets alignment 2
    // and bits 2 and 3 of the frame's flags get 1; from 0x12 further down they get 1 and 0.
    EXPECT_EQ(doc->GetParaAttArray()->GetAt(first->GetParaAttIndex()).GetAlignment(), 2);
    EXPECT_EQ((box->m_flags >> 2) & 3, 1u);

    // Size 0 and colour -1 keep what the frame has.
    SetRecInfoAttributes(doc.get(), rec, 0, 0xFFFFFFFF, 0x12); // right, top
    ApplyChangedRecInfos(doc.get());
    // The first line is fetched again after the second push instead of relying on `first` from
    // before it.
    const TCTextAtt& kept = doc->GetTextAttArray()->GetAtOrDefault(box->GetFirstLine()->GetCharNode(0)->attr);
    EXPECT_EQ(kept.GetHangulSize(), 360);
    EXPECT_EQ(kept.GetTextColor(), 0x0000FFu);
    EXPECT_EQ(doc->GetParaAttArray()->GetAt(box->GetFirstLine()->GetParaAttIndex()).GetAlignment(), 1);
    EXPECT_EQ((box->m_flags >> 2) & 3, 0u);

    // Reading the frame back gives the same values.
    rec->m_fontSize = 0;
    rec->m_textColour = 0;
    rec->m_alignment = 0;
    // The three fields were zeroed just above, so the values checked next can come only from the
    // frame.
    UpdateRecInfoFromFrameText(doc.get(), box);
    // The inverse of the push: inner paragraph ends turn back into "\r\n" and the last one is
    // dropped.
    EXPECT_EQ(rec->GetText(), QStringLiteral("line1\r\nl2"));
    EXPECT_EQ(rec->m_fontSize, 360);
    EXPECT_EQ(rec->m_textColour, 0x0000FFu);
    EXPECT_EQ(rec->m_alignment, 0x12);
}

TEST_F(RecordInfo, TheDialogStoresNameProtectionAndSwitchOnOkOnly)
{
    TCFrame* box = AddRecordBox(QStringLiteral("seal"), 1, QStringLiteral("x"));
    TCFrameRecInfo* rec = RecInfoOf(box);
    // Starts from an unmodified document, so the later checks of the mark tell only what the
    // dialog did.
    doc->SetModifiedMark(false);
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<CFrameInfoDlg>(CFrameInfoDlg::kTemplateId, [](CFrameInfoDlg& d) {
            EXPECT_EQ(d.m_name, QStringLiteral("seal"));
            EXPECT_FALSE(d.m_protect);
            EXPECT_TRUE(d.m_option) << "option bit 0 is set after reset";
            d.m_name = QStringLiteral("changed");
            // The name was already changed in the dialog object before Cancel, so finding "seal"
            // in the record afterwards shows that nothing was copied back.
            return fw::IDCANCEL;
        });
        EXPECT_EQ(EditRecInfoName(doc.get(), rec), 0);
    }
    EXPECT_EQ(rec->GetName(), QStringLiteral("seal"));
    EXPECT_FALSE(doc->IsModified());
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<CFrameInfoDlg>(CFrameInfoDlg::kTemplateId, [](CFrameInfoDlg& d) {
            // The scripted answer sets the field directly, without an edit control to limit it.
            // The name has 24 characters, and storing it cuts it to 20, which drops "e ch".
            d.m_name = QStringLiteral("a name of twenty-five ch");
            d.m_protect = true;
            d.m_option = false;
            return fw::IDOK;
        });
        EXPECT_EQ(EditRecInfoName(doc.get(), rec), 1);
        EXPECT_EQ(script.Shown(), std::vector<int>{363});
    }
    EXPECT_EQ(rec->GetName(), QStringLiteral("a name of twenty-fiv"));
    // The protection check ends up as 1 in m_dialogValue, while the other check box is bit 0 of
    // m_optionBits.
    EXPECT_EQ(rec->m_dialogValue, 1);
    EXPECT_EQ(rec->m_optionBits & 1, 0);
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(EditRecInfoName(doc.get(), nullptr), 0);

    // The protection set here stops deletion of the frame's text through the installed check.
    TCLine* line = box->GetFirstLine();
    // With m_dialogValue at 1 the deletion is refused and returns 0. The same call succeeds once
    // the value is 0, taking the "x" and leaving the paragraph end.
    EXPECT_EQ(DeleteTextRange(doc.get(), line, line, 0, 1, 1, true), 0);
    EXPECT_EQ(FrameText(box), QStringLiteral("x\n"));
    rec->m_dialogValue = 0;
    EXPECT_EQ(DeleteTextRange(doc.get(), line, line, 0, 1, 1, true), 1);
    EXPECT_EQ(FrameText(box), QStringLiteral("\n"));
}

TEST_F(RecordInfo, TheRealDialogLimitsTheNameAndReturnsTheChecks)
{
    SetScreenAvailableForTesting(true);
    CFrameInfoDlg d;
    d.m_name = QStringLiteral("first");
    // DoModal blocks in its own event loop, so the timer is queued beforehand and fires inside
    // that loop, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        QWidget* w = QApplication::activeModalWidget();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), QStringLiteral("363"));
        // The dialog's widgets carry their control numbers as object names, which is how they are
        // found here.
        auto* edit = w->findChild<QLineEdit*>(QStringLiteral("10011"));
        auto* protect = w->findChild<QCheckBox*>(QStringLiteral("10071"));
        auto* option = w->findChild<QCheckBox*>(QStringLiteral("10072"));
        ASSERT_TRUE(edit && protect && option);
        EXPECT_EQ(edit->maxLength(), 20);
        // QLineEdit cuts the 26 letters to its maximum length, so the dialog returns them up to
        // "t", the twentieth.
        edit->setText(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
        protect->setChecked(true);
        option->setChecked(true);
        w->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(d.DoModal(), fw::IDOK);
    SetScreenAvailableForTesting(false);
    EXPECT_EQ(d.m_name, QStringLiteral("abcdefghijklmnopqrst"));
    EXPECT_TRUE(d.m_protect);
    EXPECT_TRUE(d.m_option);
}

TEST_F(RecordInfo, TheEditorLibraryThroughTheViewsCommandKeepsRemovesOrCancelsAndUndoes)
{
    TCFrame* box = AddRecordBox(QStringLiteral("chief"), 3, QStringLiteral("x"));
    // Puts the view into the state the command starts from: no caret or mouse mode, and the box as
    // the sole selected frame. It runs before each command so that one step's leftovers do not
    // affect the next.
    const auto select = [&] {
        doc->m_caret->ClearMode();
        view->GetZelOp()->m_mouseMode = 0;
        doc->m_selection->RemoveAll(false);
        doc->m_selection->AddTail(box);
    };
    // No library in the program's folder: nothing changes.
    SetProgramFolderForTesting(program.path() + "/");
    select();
    view->OnCommand(5213);
    EXPECT_EQ(RecInfoOf(box)->GetText(), QString());
    EXPECT_EQ(doc->m_undoManager->GetUndoCount(), 0);

    InstallEditorLibrary();
    struct Step {
        const char* answer;
        bool kept, removed;
    } steps[] = {{"0", false, false}, {"7", false, false}, {"1", true, false}, {"5", false, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.answer);
        qputenv("MIR_FAKE_SIGNBRIDGE_ANSWER", s.answer);
        const int before = doc->m_undoManager->GetUndoCount();
        select();
        view->OnCommand(5213);
        if (s.removed) {
            EXPECT_EQ(box->GetRecordInfo(), nullptr);
        } else {
            ASSERT_NE(RecInfoOf(box), nullptr);
            EXPECT_EQ(RecInfoOf(box)->GetText(), s.kept ? QStringLiteral("signed chief") : QString());
        }
        // An undo step is added only when the record changed, so the count runs 0, 0, 1, 2 over
        // the four answers.
        EXPECT_EQ(doc->m_undoManager->GetUndoCount(), before + ((s.kept || s.removed) ? 1 : 0));
    }
    // One undo brings the removed record back, a second the record from before the edit.
    ASSERT_TRUE(doc->m_undoManager->Undo(view->GetZelOp()));
    // The record is looked up afresh after each undo, because the frame had none after the
    // removal.
    ASSERT_NE(RecInfoOf(box), nullptr);
    EXPECT_EQ(RecInfoOf(box)->GetText(), QStringLiteral("signed chief"));
    ASSERT_TRUE(doc->m_undoManager->Undo(view->GetZelOp()));
    EXPECT_EQ(RecInfoOf(box)->GetText(), QString());
    EXPECT_EQ(RecInfoOf(box)->GetName(), QStringLiteral("chief"));
}

} // namespace
