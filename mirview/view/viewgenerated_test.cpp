// The view's generated-text commands reach their bodies: each runs its dialog (scripted) and
// changes the document the way its body does.
#include <gtest/gtest.h>

#include "caret/caret.h"
#include "fields/captiondialogs.h"
#include "fields/fieldarray.h"
#include "fields/generated_testing.h"
#include "fields/indexdialogs.h"
#include "fields/indexfields.h"
#include "fields/tocfields.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "view/viewdoc_testing.h"
#include "view/zelview.h"

namespace {

// Fields of the kind whose start marks stand in the body text.
int CountKind(CZelDoc& doc, uint32_t tag)
{
    // Counts marks in the text, not entries in the field array: a field whose start mark has left
    // the body no longer counts. A mark whose id finds no field is skipped.
    int n = 0;
    for (TCLine* l = doc.GetFirstBodyLine(); l; l = l->GetOwner()->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (const TCCharNode* c = l->GetCharNode(uint16_t(i)); c->kind == 4 && (c->flags & 1) && !(c->flags & 0x20))
                if (const TCField* f = doc.GetFieldArray()->FindById(c->value); f && f->GetKindTag() == tag)
                    ++n;
    return n;
}

TEST(GeneratedTextCommands, EachCommandRunsItsDialogAndBody)
{
    fw::gditest::EnsureGuiApp();
    gentest::ScopedProgramStrings strings;
    auto doc = viewtest::MakeDocument(2);
    ASSERT_TRUE(doc);
    auto view = std::make_unique<CZelView>(doc.get());
    view->resize(640, 480);
    view->OnInitialUpdate();
    view->GetZelOp()->m_mouseMode = 1;
    TCCaret& caret = *doc->m_caret;
    // The caret belongs to the document, so it has to be tied to this view's operation object
    // before the commands use it.
    caret.SetOwner(view->GetZelOp(), false);
    TCLine* first = doc->GetFirstBodyLine();
    // Stands before the line's last character: index 4 in a line of five.
    caret.SetPosition(first, first->GetCharCount() - 1, TCCaret::kText);

    // Answers are keyed by template id and must be in place before the first command runs.
    fw::ui::ScopedDialogScript script;
    script.Answer<TCIndexEntryDlg>(TCIndexEntryDlg::kTemplateId, [](TCIndexEntryDlg& r) {
        r.main = QStringLiteral("entry");
        return fw::IDOK;
    });
    script.Answer<TCIndexDlg>(TCIndexDlg::kTemplateId, [](TCIndexDlg& r) {
        r.group = 1;
        return fw::IDOK;
    });
    script.Answer<TCTocDlg>(TCTocDlg::kTemplateId, [](TCTocDlg& r) {
        EXPECT_EQ(r.lockedMode, -1);
        return fw::IDOK;
    });
    // Cancelled, so this command is checked only by its dialog having been shown and by the state
    // it opened with.
    script.Answer<TCCaptionSheetDlg>(TCCaptionSheetDlg::kTemplateId, [](TCCaptionSheetDlg& r) {
        EXPECT_FALSE(r.canInsert);
        return fw::IDCANCEL;
    });
    fw::ScriptedResponder responder;
    responder.Queue(fw::IDNO);
    fw::ScopedPromptResponder scope(&responder);

    // A true result shows that the number is bound; the count then shows that the body changed the
    // document.
    ASSERT_TRUE(view->OnCommand(4253));
    EXPECT_EQ(CountKind(*doc, kFieldIndexItemTag), 1);
    ASSERT_TRUE(view->OnCommand(4254));
    EXPECT_EQ(CountKind(*doc, kFieldIndexTag), 1);
    ASSERT_TRUE(view->OnCommand(4252));
    EXPECT_EQ(CountKind(*doc, kFieldTocTag), 1);
    // The caret goes into the contents (its one message line) and the update rebuilds it.
    TCLine* tocLine = nullptr;
    // Finds the contents by their message text, stopping at the first line that holds it.
    for (TCLine* l = doc->GetFirstBodyLine(); l && !tocLine; l = l->GetOwner()->GetNextLine(l))
        if (gentest::Dump(l).contains(fw::LoadResourceString(21461)))
            tocLine = l;
    ASSERT_TRUE(tocLine);
    caret.SetPosition(tocLine, 3, TCCaret::kText);
    responder.Queue(fw::IDNO);
    ASSERT_TRUE(view->OnCommand(4155));
    // Zero would mean the old contents went without a replacement, two that the new one was added
    // beside it.
    EXPECT_EQ(CountKind(*doc, kFieldTocTag), 1) << "the old contents went, a new one came";
    ASSERT_TRUE(view->OnCommand(4502));
    // Five commands but four dialogs, in order: the update shows none.
    EXPECT_EQ(script.Shown(), (std::vector<int>{TCIndexEntryDlg::kTemplateId, TCIndexDlg::kTemplateId,
                                                TCTocDlg::kTemplateId, TCCaptionSheetDlg::kTemplateId}));
    // Destroys the view while the script and the prompt responder are still installed. Left to the
    // end of the scope it would outlive both, as they are declared after it.
    view.reset();
}

} // namespace
