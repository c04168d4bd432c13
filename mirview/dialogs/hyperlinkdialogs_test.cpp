// The hyperlink windows offscreen: the link dialog's kinds, the bookmark split and list, the
// refusals; the quick link dialog; and where the tip goes near the screen's edges.
#include "dialogs/hyperlinkdialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include "app/appservices.h"
#include "app/hyperhistory.h"
#include "app/satellite.h"
#include "app/services.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "dialogs/formfielddialogs.h"
#include "drawing/drawhelpers.h"
#include "fields/bookmark.h"
#include "fields/fieldstest_p.h"
#include "framework/ui/dialogrunner.h"
#include "model/typeset.h"

namespace {

// Every test gets a new, empty document with three bookmarks. Controls are reached by number
// through Get, and the messages a refusal raises are read from log by id.
class HyperlinkDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InstallDocumentServices();
        doc = templ.OpenDocumentFile(QString());
        // A failed assertion in SetUp makes the framework skip the test body, so the tests may use
        // doc without checking it.
        ASSERT_NE(doc, nullptr);
        TCBkMkArray& marks = doc->GetTypesetInfo()->GetBookmarks();
        // The leading underscore of "_hidden" matters: the list tests expect "intro" and "summary"
        // only.
        for (const char* name : {"intro", "_hidden", "summary"})
            ASSERT_NE(marks.AddBookmark(QString::fromLatin1(name)), nullptr);
    }
    // The object name is the control number as text. Type and number must both match, otherwise
    // the result is null.
    template <class T>
    static T* Get(QWidget& d, int id)
    {
        return d.findChild<T*>(QString::number(id));
    }

    TCDocTemplate templ;
    // A plain pointer handed out by templ; the fixture does not delete it.
    CZelDoc* doc = nullptr;
    fieldstest::MessageLog log;
};

TEST_F(HyperlinkDialogTest, KindsKeepWhatWasTypedAndMailTakesTheHistorysPlace)
{
    HyperlinkDialog d(doc);
    // With neither shown text nor a picture the OK click at the end would be refused.
    d.shownText = QStringLiteral("see");
    d.show();
    auto* address = Get<QLineEdit>(d, 10013);
    auto* mail = Get<QLineEdit>(d, 10014);
    auto* history = Get<QListWidget>(d, 1011);
    EXPECT_EQ(address->text(), u"msg 9648"); // the current document
    address->setText(QStringLiteral("other.mrt"));
    // A real mouse click, so that the radio button's own signals drive the switch.
    QTest::mouseClick(Get<QRadioButton>(d, 1008), Qt::LeftButton);
    // No web address was given yet, so the shared line is empty while "other.mrt" is kept for the
    // document kind.
    EXPECT_EQ(address->text(), QString());
    EXPECT_FALSE(Get<QComboBox>(d, 1010)->isEnabled());
    address->setText(QStringLiteral("https://example.org/"));
    QTest::mouseClick(Get<QRadioButton>(d, 1012), Qt::LeftButton);
    EXPECT_FALSE(history->isVisible());
    EXPECT_TRUE(mail->isVisible());
    EXPECT_FALSE(address->isEnabled());
    EXPECT_EQ(address->text(), QString());
    mail->setText(QStringLiteral("kim@example.org"));
    QTest::mouseClick(Get<QRadioButton>(d, 1007), Qt::LeftButton);
    // The document's text must return here, not the web address that was last typed into the same
    // line.
    EXPECT_EQ(address->text(), u"other.mrt");
    EXPECT_TRUE(history->isVisible());
    QTest::mouseClick(Get<QRadioButton>(d, 1012), Qt::LeftButton);
    EXPECT_EQ(mail->text(), u"kim@example.org");
    QTest::mouseClick(Get<QPushButton>(d, 1), Qt::LeftButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.kind, HyperlinkDialog::kMail);
    EXPECT_EQ(d.address, u"kim@example.org");
    // The field numbers the mail kind 4 (its 3 is a note).
    EXPECT_EQ(HyperlinkDialog::LinkKindOf(d.kind), 4u);
    // On the way back 4 becomes 3 and 2 stays 2; any other number, the note's 3 included, gives
    // the document kind.
    EXPECT_EQ(HyperlinkDialog::DialogKindOf(4), HyperlinkDialog::kMail);
}

TEST_F(HyperlinkDialogTest, BookmarksOfTheProgramAreNotListedAndAnotherDocumentIsOpenedForTheList)
{
    HyperlinkDialog d(doc);
    // A bookmark set before showing must come up as the chosen entry of the list.
    d.bookmark = QStringLiteral("summary");
    d.show();
    EXPECT_EQ(d.ListedBookmarks(), (QStringList{QStringLiteral("intro"), QStringLiteral("summary")}));
    EXPECT_EQ(Get<QComboBox>(d, 1010)->currentText(), u"summary");

    // Another document, not open: opened unseen through the open road for the list, then closed.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.mrt"));
    // The saved file then holds two names with an underscore and two without, so the same two
    // names are expected from the file as from the open document.
    doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("_toc1"));
    ASSERT_TRUE(doc->DoSave(other, true));
    // Without an active document the names can only come from the file in the address.
    HyperlinkDialog d2(nullptr);
    d2.address = other;
    TCDocTemplate hidden;
    int opened = 0, closed = 0;
    // Both functions have to be set before show, because showing the dialog already builds the
    // list.
    d2.openForListing = [&](const QString& path) {
        ++opened;
        return hidden.OpenDocumentFile(path, false);
    };
    d2.closeAfterListing = [&](CZelDoc* listed) {
        ++closed;
        hidden.CloseDocument(listed);
    };
    d2.show();
    EXPECT_EQ(d2.ListedBookmarks(), (QStringList{QStringLiteral("intro"), QStringLiteral("summary")}));
    // Exactly one open and one close: showing must not list the file twice, nor leave it open.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
    // Another extension lists nothing and opens nothing.
    HyperlinkDialog d3(nullptr);
    d3.address = dir.filePath(QStringLiteral("page.html"));
    // This shares the counter with the dialog before it, so a count still at 1 proves that the
    // function was not called.
    d3.openForListing = [&](const QString&) {
        ++opened;
        return static_cast<CZelDoc*>(nullptr);
    };
    d3.show();
    EXPECT_TRUE(d3.ListedBookmarks().isEmpty());
    EXPECT_EQ(opened, 1);
}

// The history of followed links offers each kind's addresses, and the recent web addresses list
// the newest first; a relative document path is looked up beside the active document.
TEST_F(HyperlinkDialogTest, TheLinkHistoryFeedsTheListsAndRelativePathsResolveBesideTheDocument)
{
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.mrt"));
    ASSERT_TRUE(doc->DoSave(other, true));
    // Both files lie in one folder, which is what lets the bare name "other.mrt" be found beside
    // the active document further down.
    ASSERT_TRUE(doc->DoSave(dir.filePath(QStringLiteral("here.mrt")), true));
    HyperlinkHistory history;
    // The third argument is the link kind in the field's numbering, 1 for a document and 2 for a
    // web address. It decides which list an entry turns up in.
    history.Append(other, QStringLiteral("Other"), 1, QString());
    history.Append(QStringLiteral("https://a.example/"), QString(), 2, QString());
    history.Append(QStringLiteral("https://b.example/"), QString(), 2, QString());
    HyperlinkHistory* before = AppHyperlinkHistory();
    SetAppHyperlinkHistory(&history);
    // The application holds a bare pointer to the local history. Being declared after it, this
    // object is destroyed first and puts the former pointer back, also when an assertion leaves
    // the test early.
    struct Restore {
        HyperlinkHistory* h;
        ~Restore() { SetAppHyperlinkHistory(h); }
    } restore{before};

    HyperlinkDialog d(doc);
    d.show();
    auto* list = Get<QListWidget>(d, 1011);
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), other);
    QTest::mouseClick(Get<QRadioButton>(d, 1008), Qt::LeftButton);
    // The same list widget is refilled for the web kind: the document entry is gone and the two
    // web addresses are there.
    ASSERT_EQ(list->count(), 2);
    // Here the order is oldest first, with b.example, appended last, in row 1; the recent
    // addresses window below turns the order round.
    EXPECT_EQ(list->item(1)->text(), u"https://b.example/");
    list->setCurrentRow(1);
    // Selecting a row from code does not raise itemClicked, so the signal is sent by hand.
    emit list->itemClicked(list->item(1));
    EXPECT_EQ(Get<QLineEdit>(d, 10013)->text(), u"https://b.example/");

    LinkHistoryDialog recent(history.FillList(2));
    auto* web = Get<QListWidget>(recent, 1019);
    ASSERT_EQ(web->count(), 2);
    EXPECT_EQ(web->item(0)->text(), u"https://b.example/");
    // Row 1 of the reversed list is the older address: a.example, b.example goes in and b.example,
    // a.example is shown.
    web->setCurrentRow(1);
    recent.accept();
    EXPECT_EQ(recent.address, u"https://a.example/");

    // "other.mrt" alone means the file beside the active document.
    HyperlinkDialog relative(doc);
    relative.address = QStringLiteral("other.mrt");
    int opened = 0;
    // The expectation on the path sits inside the function and would pass unnoticed if it were
    // never called; the count after show rules that out.
    relative.openForListing = [&](const QString& path) {
        ++opened;
        EXPECT_EQ(path, other);
        return static_cast<CZelDoc*>(nullptr);
    };
    relative.show();
    EXPECT_EQ(opened, 1) << "the resolved path is opened for the list";
}

TEST_F(HyperlinkDialogTest, ABookmarkInSquareBracketsIsSplitOffTheHeldAddress)
{
    // In the first case the blank before the bracket goes too. The second has no opening bracket
    // and the third has its brackets the wrong way round, so both stay whole and give no bookmark.
    const struct {
        const char* held;
        const char* address;
        const char* bookmark;
    } cases[] = {
        {"letters/plan.mrt [budget]", "letters/plan.mrt", "budget"},
        {"plan.mrt budget]", "plan.mrt budget]", ""},
        {"plan.mrt ]x[", "plan.mrt ]x[", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        HyperlinkDialog d(doc);
        d.address = QString::fromLatin1(c.held);
        d.shownText = QStringLiteral("plan");
        // The addresses name no real file, so the open is answered with null. "budget" must still
        // come back after OK although no list of names could be had.
        d.openForListing = [](const QString&) { return static_cast<CZelDoc*>(nullptr); };
        d.show();
        d.accept();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.address, QString::fromLatin1(c.address));
        EXPECT_EQ(d.bookmark, QString::fromLatin1(c.bookmark));
    }
}

// A refusal shows a message and leaves the window open with what was entered; it neither closes
// nor sets a result.
TEST_F(HyperlinkDialogTest, NothingToShowIsRefused)
{
    HyperlinkDialog d(doc);
    d.show();
    d.accept();
    // Comparing the whole log also proves that there was just one message.
    EXPECT_EQ(log.Ids(), std::vector<int>{int(HyperlinkDialog::kIdsNothingShown)});
    EXPECT_TRUE(d.isVisible());
    Get<QLineEdit>(d, 10012)->setText(QStringLiteral("/tmp/p.png")); // a picture alone will do
    d.accept();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), QDialog::Accepted);

    QuickLinkDialog q;
    // The proposed text must be in place before the window is looked at; the test calls this
    // itself because it shows the window and does not run exec.
    q.Prepare();
    q.show();
    auto* shown = Get<QLineEdit>(q, 10012);
    EXPECT_EQ(shown->text(), u"msg 9743");
    // The proposal is selected as a whole, so the first key typed replaces it.
    EXPECT_EQ(shown->selectedText(), u"msg 9743");
    shown->clear();
    q.accept();
    // The log still holds the link dialog's refusal, so only the last entry belongs to this
    // window.
    EXPECT_EQ(log.Ids().back(), int(QuickLinkDialog::kIdsNoText));
    EXPECT_TRUE(q.isVisible());
}

// Only Place is called, so no window is shown and no mouse is grabbed. With a width of 260 the
// point 1020 would give a left edge of 890 and a right edge of 1150; the tip is moved back to 754
// so that it ends at 1014. The point 20 would give -110 and is moved to 10.
TEST(LinkTipWindow, ItStaysTenPixelsInsideTheScreensEdges)
{
    const QRect screen(0, 0, 1024, 768);
    const struct {
        const char* what;
        QPoint point;
        int left, top; // -1: centred on the point / 5 below it
    } cases[] = {
        {"free", {500, 300}, -1, -1},
        {"near the right edge", {1020, 300}, 1024 - 10 - 260, -1},
        {"near the bottom", {500, 760}, -1, 768 - 10 - 70},
        {"left of the screen", {20, 300}, 10, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkTipWindow tip;
        tip.point = c.point;
        tip.address = QStringLiteral("mailto:kim@example.org");
        tip.Place(screen);
        const QRect g = tip.geometry();
        // The width is taken from the tip itself, so the centring is checked for whatever width
        // Place chose.
        EXPECT_EQ(g.left(), c.left >= 0 ? c.left : c.point.x() - g.width() / 2);
        EXPECT_EQ(g.top(), c.top >= 0 ? c.top : c.point.y() + 5);
        // QRect::right is the last pixel inside, hence the added 1. Near the right edge this is
        // 754 + 260 = 1014 against 1024 - 10.
        EXPECT_LE(g.right() + 1, screen.right() + 1 - 10 + (c.left < 0 ? 10 : 0));
    }
}

} // namespace

namespace {

// A look at the windows on a real X server (MIR_SHOT_DIR set, under Xvfb): the link dialog and
// the tip are shown and the screen is written to a picture.
TEST_F(HyperlinkDialogTest, ScreenshotForALook)
{
    const QByteArray out = qgetenv("MIR_SHOT_DIR");
    // An ordinary test run has no use for the picture, so the test is skipped unless a folder is
    // named.
    if (out.isEmpty())
        GTEST_SKIP() << "set MIR_SHOT_DIR to write the screenshot";
    // The other tests see placeholder strings such as "msg 9648"; with the lookup removed and the
    // satellite loaded the windows carry their real texts.
    fw::SetResourceLookup(nullptr);
    ASSERT_TRUE(LoadSatelliteResources(0x0412));
    // Bitmaps come from the satellite as the program's start-up sets it.
    struct LoaderBack {
        // Setting a loader returns the former one, which the destructor puts back however the test
        // ends.
        TCBitmapLoader saved = SetResourceBitmapLoader(SatelliteBitmap);
        ~LoaderBack() { SetResourceBitmapLoader(saved); }
    } loader;
    HyperlinkDialog d(doc);
    d.shownText = QStringLiteral("연간 보고서");
    d.address = QStringLiteral("reports/annual.mrt [summary]");
    d.move(40, 40);
    d.show();
    LinkTipWindow tip;
    tip.title = QStringLiteral("메일 보내기");
    tip.address = QStringLiteral("mailto:kim@example.org — a long address that wraps onto a second line of the tip");
    // A point 20 pixels from the right edge makes Place push the tip to the left, so the picture
    // shows that case as well.
    tip.point = QPoint(QGuiApplication::primaryScreen()->geometry().right() - 20, 420);
    tip.Place(QGuiApplication::primaryScreen()->availableGeometry());
    // Run would wait until someone closes the tip, so it is only shown.
    tip.show();
    // The event loop needs time to map and paint both windows before the screen is grabbed.
    QTest::qWait(500);
    QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(out) + QStringLiteral("/hyperlink.png"));
    tip.close();
}

} // namespace

// The web-address dialog: the picture choice waits for the open-as-document choice, and both
// come back with the address.
TEST(AddressDialog, ThePictureChoiceFollowsTheOpenAsDocumentChoice)
{
    // RunDialog finds the window by its template number, so the registration has to come first.
    RegisterAddressDialog();
    if (!qgetenv("MIR_SHOT_DIR").isEmpty()) {
        fw::SetResourceLookup(nullptr);
        ASSERT_TRUE(LoadSatelliteResources(0x0412));
    }
    SetScreenAvailableForTesting(true);
    // The flag is global; the destructor turns it off again for later tests even if an assertion
    // returns early.
    struct NoScreen {
        ~NoScreen() { SetScreenAvailableForTesting(false); }
    } noScreen;
    for (const bool uncheckPictures : {false, true}) {
        SCOPED_TRACE(uncheckPictures ? "pictures declined" : "pictures kept");
        TCAddressDlg r;
        bool driven = false;
        // RunDialog blocks in the dialog's own event loop, so the clicks are queued beforehand and
        // run once that loop turns.
        QTimer::singleShot(0, [&] {
            QWidget* d = QApplication::activeModalWidget();
            // A failed assertion in here leaves only the lambda; the check of driven after the run
            // shows whether the window was reached at all.
            ASSERT_NE(d, nullptr);
            driven = true;
            auto* asDocument = d->findChild<QCheckBox*>(QStringLiteral("1018"));
            auto* pictures = d->findChild<QCheckBox*>(QStringLiteral("1022"));
            ASSERT_TRUE(asDocument && pictures);
            EXPECT_FALSE(asDocument->isChecked());
            EXPECT_TRUE(pictures->isChecked());
            // Ticked but greyed: pictures are loaded by default, but the choice means something
            // only once the address is opened as a document.
            EXPECT_FALSE(pictures->isEnabled());
            asDocument->click();
            EXPECT_TRUE(pictures->isEnabled());
            if (uncheckPictures)
                pictures->click();
            d->findChild<QComboBox*>(QStringLiteral("1000"))->setEditText(QStringLiteral("www.example.org"));
            // A look on a real X server (MIR_SHOT_DIR set, under Xvfb).
            if (const QByteArray out = qgetenv("MIR_SHOT_DIR"); !out.isEmpty() && !uncheckPictures) {
                QTest::qWait(300);
                QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(out) + QStringLiteral("/address.png"));
            }
            // The OK click ends the modal loop and lets RunDialog return.
            QTest::mouseClick(d->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
        });
        EXPECT_EQ(fw::ui::RunDialog(TCAddressDlg::kTemplateId, r), int(fw::IDOK));
        EXPECT_TRUE(driven);
        // The address comes back as typed, with no scheme put in front.
        EXPECT_EQ(r.address, u"www.example.org");
        EXPECT_TRUE(r.openAsDocument);
        EXPECT_EQ(r.loadPictures, !uncheckPictures);
    }
}
