// The page browser driven as a user drives it: a saved document of four pages opened in the
// program, command 4257 on its view, clicks and drags on the cards, the dialog's buttons, and
// the document's pages afterwards.
#include "dialogs/docbrowserdlg.h"

#include <functional>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "app/appservices.h"
#include "app/satellite_testing.h"
#include "automation/apphost_testing.h"
#include "editing/zelop.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "view/zelview.h"

namespace {

using automationtest::AppHost;

// A document of `pages` pages whose first lines read "P1" … "Pn", saved and opened again.
int OpenFourPages(AppHost& host, int pages = 4)
{
    const QString path = host.File(QStringLiteral("pages.mrt"));
    const int made = AppHost::CallInt("NewDoc", {});
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            AppHost::CallInt("InsertPageBreak", {made});
        AppHost::CallInt("InsertString", {made, QStringLiteral("P%1").arg(p)});
    }
    TC_IF::ZelOpFromDocId(made)->LayoutUpToPage(0);
    AppHost::CallInt("SaveAsDoc", {made, path});
    // The new document is closed before it is opened again, so the tests work on pages read back
    // from the file and not on the ones just typed.
    EXPECT_EQ(AppHost::CallInt("CloseDoc", {made}), 1);
    EXPECT_EQ(host.Template().GetDocumentCount(), 0);
    QApplication::processEvents();
    const int id = AppHost::CallInt("OpenDoc", {path});
    QApplication::processEvents();
    return id;
}

// Reads each body page's first line, so the result follows the pages' text and not their numbers.
// A page without a first line gives "?" and still keeps its place in the string.
QString PageOrder(CZelDoc* doc)
{
    QStringList order;
    TCPageArray* pages = doc->GetBodyPages();
    for (int i = 0; i < pages->GetSize(); ++i) {
        const TCLine* line = pages->GetAt(i)->GetFirstLine();
        order << (line ? line->CopyText().trimmed() : QStringLiteral("?"));
    }
    return order.join(u' ');
}

// The numbers are the pages' places in the document when the browser opened, not the cards'
// positions: "2 3 1 4" means the third card shows page 1.
QString CardOrder(CDocBrowserDlg& dlg)
{
    QStringList order;
    for (int page : dlg.Pages()->Order())
        order << QString::number(page);
    return order.join(u' ');
}

// Qt reports in buttons() the state after the event, so a release carries no held button while a
// press or a move carries the left one. sendEvent delivers at once, so the dialog has reacted when
// this returns.
void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton, buttons, mods);
    QApplication::sendEvent(w, &e);
}

// Presses on card `from`, moves to `to` (a point) and releases there.
void Drag(CDocBrowserDlg& dlg, int from, QPoint to)
{
    // The card must be on the screen, as CardRect is empty for one scrolled away. Callers work out
    // `to` before the press, from the layout as it stood before the drop.
    Send(dlg.Grid(), QEvent::MouseButtonPress, dlg.CardRect(from).center());
    Send(dlg.Grid(), QEvent::MouseMove, to);
    Send(dlg.Grid(), QEvent::MouseButtonRelease, to);
}

// Buttons are found by their object name, the control id in decimal, so "1706" is Undo. click() on
// a disabled button does nothing, so a test may click one that has nothing to do.
void Click(CDocBrowserDlg& dlg, int control)
{
    dlg.findChild<QPushButton*>(QString::number(control))->click();
}

// Runs command 4257 on the document's view; `drive` works the dialog while it is open.
void RunBrowser(int id, const std::function<void(CDocBrowserDlg&)>& drive)
{
    // The guard below puts the setting back however the function is left, so a failing test does
    // not pass it on to the next one.
    SetScreenAvailableForTesting(true);
    struct NoScreen {
        ~NoScreen() { SetScreenAvailableForTesting(false); }
    } noScreen;
    bool driven = false;
    // The timer is set before the command because OnCommand does not return while the dialog is
    // open; it fires inside the dialog's own event loop. Capturing by reference works since the
    // locals outlive that loop.
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<CDocBrowserDlg*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves just the lambda, not the test; `driven` then stays false and the
        // check after the command reports it as well.
        ASSERT_NE(dlg, nullptr);
        driven = true;
        drive(*dlg);
        // When `drive` leaves the dialog open, or a failed ASSERT cuts it short, the dialog is
        // rejected here. Otherwise its loop would go on and the test would hang. A test that wants
        // its moves carried out must therefore close the dialog itself.
        if (dlg->isVisible())
            dlg->reject();
    });
    TC_IF::ViewFromDocId(id)->OnCommand(4257);
    EXPECT_TRUE(driven);
}

TEST(DocBrowser, DragsUndoAndRedoBuildTheOrderThatTheViewCarriesOut)
{
    // English strings are needed because the prompt's wording is compared further down.
    ScopedEnglishStrings strings;
    AppHost host;
    const int id = OpenFourPages(host);
    ASSERT_GT(id, 0);
    CZelDoc* doc = host.Document(id);
    ASSERT_EQ(PageOrder(doc), "P1 P2 P3 P4");
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // The answers are used in order: No for the first click on Close, Yes for the second.
    prompts.Queue(fw::IDNO);
    prompts.Queue(fw::IDYES);

    RunBrowser(id, [&](CDocBrowserDlg& dlg) {
        ASSERT_NE(dlg.Pages(), nullptr);
        ASSERT_EQ(CardOrder(dlg), "1 2 3 4");
        EXPECT_FALSE(dlg.CardRect(3).isNull()) << "all four cards are drawn";
        // The reference points into m_cells, so it is read before the first drag rearranges the
        // cards.
        const QImage& thumb = dlg.Pages()->m_cells[0].m_picture;
        ASSERT_FALSE(thumb.isNull()) << "thumbnails are made when drawn";
        int inked = 0;
        for (int y = 0; y < thumb.height(); ++y)
            for (int x = 0; x < thumb.width(); ++x)
                inked += qGray(thumb.pixel(x, y)) < 250;
        EXPECT_GT(inked, 0) << "the page's text shows in its thumbnail";

        // Page 1 after the third card.
        Drag(dlg, 0, dlg.CardRect(2).center());
        // Card 0 leaves the front and lands after card 2: 1 2 3 4 becomes 2 3 1 4.
        EXPECT_EQ(CardOrder(dlg), "2 3 1 4");

        // The card just before the selected one is no target, and dropping there changes nothing.
        Send(dlg.Grid(), QEvent::MouseButtonPress, dlg.CardRect(3).center());
        Send(dlg.Grid(), QEvent::MouseMove, dlg.CardRect(2).center());
        // Page 4 put after the third card would stand where it already is, so no target is offered
        // and the release records no move.
        EXPECT_EQ(dlg.Target(), -1);
        Send(dlg.Grid(), QEvent::MouseButtonRelease, dlg.CardRect(2).center());
        EXPECT_EQ(CardOrder(dlg), "2 3 1 4");

        // Page 2 to the end; undo, redo.
        Drag(dlg, 0, dlg.CardRect(3).center());
        // The first card is page 2 by now, not page 1: drags go by position, and 2 3 1 4 becomes 3
        // 1 4 2.
        EXPECT_EQ(CardOrder(dlg), "3 1 4 2");
        Click(dlg, CDocBrowserDlg::kUndo);
        EXPECT_EQ(CardOrder(dlg), "2 3 1 4");
        Click(dlg, CDocBrowserDlg::kRedo);
        EXPECT_EQ(CardOrder(dlg), "3 1 4 2");
        // Undo, redo and undo again leave the order at 2 3 1 4 with one move waiting on the redo
        // stack, which the next drag has to clear.
        Click(dlg, CDocBrowserDlg::kUndo);

        // The row's left margin puts page 4 before the row's first card; a new move empties redo.
        ASSERT_EQ(dlg.Pages()->m_redo.size(), 1u);
        // A point 8 pixels from the grid's left edge lies beside the cards, at the height of the
        // first row. It is the way to reach the place before the first card, since a drop on a
        // card puts the page after it.
        Drag(dlg, 3, QPoint(8, dlg.CardRect(0).center().y()));
        EXPECT_EQ(CardOrder(dlg), "4 2 3 1");
        EXPECT_TRUE(dlg.Pages()->m_redo.empty());
        Click(dlg, CDocBrowserDlg::kRedo);
        EXPECT_EQ(CardOrder(dlg), "4 2 3 1");
        // Two moves remain: page 1 after the third card, and page 4 to the front. The refused drop
        // was never recorded, and undoing page 2's move took it out of the list.
        ASSERT_EQ(dlg.Moves().size(), 2u);

        // Cards per row stop at 1 and 5.
        for (int i = 0; i < 6; ++i)
            Click(dlg, CDocBrowserDlg::kFewer);
        // Going from 5 to 1 takes four clicks; the other two show that the count holds at its
        // limit. The way back up works the same.
        EXPECT_EQ(dlg.CardsPerRow(), 1);
        for (int i = 0; i < 6; ++i)
            Click(dlg, CDocBrowserDlg::kMore);
        EXPECT_EQ(dlg.CardsPerRow(), 5);

        // The changed order asks first; No keeps the browser open, Yes ends it with OK.
        Click(dlg, CDocBrowserDlg::kClose);
        EXPECT_TRUE(dlg.isVisible());
        Click(dlg, CDocBrowserDlg::kClose);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    });
    // Both prompts come from the Close button, so carrying out the moves raised no message of its
    // own.
    ASSERT_EQ(prompts.Shown().size(), 2u);
    EXPECT_TRUE(prompts.Shown()[0].text.contains(QStringLiteral("order of the pages has changed")));
    // The document's pages now match the last card order, 4 2 3 1.
    EXPECT_EQ(PageOrder(doc), "P4 P2 P3 P1");
}

// The question on closing depends on the final order, while the moves carried out are the recorded
// ones. A move and its reverse therefore ask nothing, yet both run on the document.
TEST(DocBrowser, AMoveAndItsWayBackAskNothingAndStillReachTheDocument)
{
    AppHost host;
    const int id = OpenFourPages(host, 3);
    ASSERT_GT(id, 0);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    RunBrowser(id, [&](CDocBrowserDlg& dlg) {
        Drag(dlg, 0, dlg.CardRect(1).center());
        EXPECT_EQ(CardOrder(dlg), "2 1 3");
        // Page 1 is now card 1, and the left margin puts it back before page 2.
        Drag(dlg, 1, QPoint(8, dlg.CardRect(0).center().y()));
        EXPECT_EQ(CardOrder(dlg), "1 2 3");
        EXPECT_FALSE(dlg.Pages()->IsOrderChanged());
        Click(dlg, CDocBrowserDlg::kClose);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(dlg.Moves().size(), 2u);
    });
    EXPECT_TRUE(prompts.Shown().empty());
    EXPECT_EQ(PageOrder(host.Document(id)), "P1 P2 P3");
    // Each move copies a page and deletes the old one, so a count of three shows that no copy was
    // left behind.
    EXPECT_EQ(host.Document(id)->GetBodyPages()->GetSize(), 3);
}

TEST(DocBrowser, EscapeLeavesTheDocumentAlone)
{
    AppHost host;
    const int id = OpenFourPages(host, 2);
    ASSERT_GT(id, 0);
    RunBrowser(id, [&](CDocBrowserDlg& dlg) {
        Drag(dlg, 0, dlg.CardRect(1).center());
        EXPECT_EQ(CardOrder(dlg), "2 1");
        // Escape ends the dialog as rejected although the order has changed, and the view then
        // carries out none of the recorded moves.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &escape);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    });
    EXPECT_EQ(PageOrder(host.Document(id)), "P1 P2");
}

TEST(DocBrowser, APageWhoseTableGoesOnElsewhereIsNotMoved)
{
    ScopedEnglishStrings strings;
    AppHost host;
    const int id = OpenFourPages(host);
    ASSERT_GT(id, 0);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    RunBrowser(id, [&](CDocBrowserDlg& dlg) {
        // A table that goes on from page 2 onto page 3 (marked once the thumbnails are drawn, as
        // drawing them lays the pages out again).
        TCPageArray* pages = host.Document(id)->GetBodyPages();
        // Indexes are 0-based: GetAt(1) is page 2, whose last line gets the mark, and GetAt(2) is
        // page 3, whose first line gets the matching one.
        TCLine* end = pages->GetAt(1)->GetFirstFrame()->GetLastLine();
        TCLine* start = pages->GetAt(2)->GetFirstFrame()->GetFirstLine();
        // Or-ing in a single bit keeps the line's other flags; the cast is there because the
        // operator yields an int.
        end->SetFlagByte(1, uint8_t(end->GetFlagByte(1) | 0x04));
        start->SetFlagByte(1, uint8_t(start->GetFlagByte(1) | 0x02));
        // Page 3, where the table comes from page 2, after page 1.
        Drag(dlg, 2, dlg.CardRect(0).center());
        // The drop is refused as a whole: one message, the cards as they were, and no move
        // recorded.
        EXPECT_EQ(CardOrder(dlg), "1 2 3 4");
        ASSERT_EQ(prompts.Shown().size(), 1u);
        EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(40017));
        EXPECT_TRUE(dlg.Moves().empty());
        // Page 1 has no table and moves.
        Drag(dlg, 0, dlg.CardRect(3).center());
        // The marks block just the pages the table joins; page 1 may still pass over them to the
        // end. The dialog is then rejected by RunBrowser, so the document keeps its order.
        EXPECT_EQ(CardOrder(dlg), "2 3 4 1");
    });
}

TEST(DocBrowser, AMoveThatCannotBeMadeWholeStopsTheRestAndKeepsTheEarlierOnes)
{
    ScopedEnglishStrings strings;
    AppHost host;
    const int id = OpenFourPages(host);
    ASSERT_GT(id, 0);
    CZelDoc* doc = host.Document(id);
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scope(&prompts);
    // Page 1 after page 2 goes; then a table from page 2 (P1 now) onto page 3 stops the move of
    // page 2, and the move after it is not tried.
    const std::vector<CPageMoveRecord> moves{{{}, 0, 1, 1, false}, {{}, 1, 1, 3, false}, {{}, 0, 1, 3, false}};
    // The first move runs in a call of its own so that the table marks can be set on the pages it
    // leaves behind.
    ASSERT_EQ(CarryOutPageMoves(doc, {moves[0]}), 1);
    EXPECT_EQ(PageOrder(doc), "P2 P1 P3 P4");
    // The lines are looked up after the first move, because that move put a copy in place of the
    // old page.
    TCPageArray* pages = doc->GetBodyPages();
    TCLine* end = pages->GetAt(1)->GetFirstFrame()->GetLastLine();
    TCLine* start = pages->GetAt(2)->GetFirstFrame()->GetFirstLine();
    end->SetFlagByte(1, uint8_t(end->GetFlagByte(1) | 0x04));
    start->SetFlagByte(1, uint8_t(start->GetFlagByte(1) | 0x02));
    // The return value counts the moves made in this call, so the earlier one is not in it. Had
    // the third move run after the failed second, the order would read P1 P3 P4 P2.
    EXPECT_EQ(CarryOutPageMoves(doc, {moves[1], moves[2]}), 0);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].text, fw::LoadResourceString(40011));
    EXPECT_EQ(PageOrder(doc), "P2 P1 P3 P4") << "the page is not left twice";
    EXPECT_EQ(doc->GetBodyPages()->GetSize(), 4);
}

// 23 cards at five to a row make five rows, the last holding cards 20 to 22. How many rows fit
// depends on the window's size, so the test checks the last position by its properties and not by
// a fixed number.
TEST(DocBrowser, ScrollingGoesByRowsAndStopsAtTheLastFullScreen)
{
    AppHost host;
    const int id = OpenFourPages(host, 23);
    ASSERT_GT(id, 0);
    RunBrowser(id, [&](CDocBrowserDlg& dlg) {
        const int row = dlg.CardsPerRow();
        ASSERT_EQ(row, 5);
        // At the top there is no row above, so the position stays 0.
        Click(dlg, CDocBrowserDlg::kPrevRow);
        EXPECT_EQ(dlg.FirstShown(), 0);
        Click(dlg, CDocBrowserDlg::kNextRow);
        EXPECT_EQ(dlg.FirstShown(), row);
        EXPECT_TRUE(dlg.CardRect(0).isNull()) << "the first row is scrolled away";
        Click(dlg, CDocBrowserDlg::kLastRow);
        const int last = dlg.FirstShown();
        EXPECT_GT(last, 0);
        // The last position is a whole number of rows, which keeps every card in its column.
        EXPECT_EQ(last % row, 0);
        EXPECT_FALSE(dlg.CardRect(22).isNull()) << "the last card is on the last screen";
        Click(dlg, CDocBrowserDlg::kNextRow);
        EXPECT_EQ(dlg.FirstShown(), last) << "no further than the last full screen";
        // An angle of 120 is one notch of the wheel, turned away from the user, and scrolls one
        // row up.
        QWheelEvent up(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
        QApplication::sendEvent(dlg.Grid(), &up);
        EXPECT_EQ(dlg.FirstShown(), last - row);
        Click(dlg, CDocBrowserDlg::kFirstRow);
        EXPECT_EQ(dlg.FirstShown(), 0);
    });
}

} // namespace
