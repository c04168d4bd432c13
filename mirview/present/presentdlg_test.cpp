// The presentation settings dialog run through the dialog runner offscreen and scripted by control
// id, and the view's presentation commands through its command route.
#include <functional>
#include <map>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/displayinfo.h"
#include "app/filedialog.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "drawing/drawbasic.h"
#include "editing/zelop.h"
#include "fields/generated_testing.h"
#include "framework/profile.h"
#include "framework/strings.h"
#include "framework/profile_testing.h"
#include "framework/prompt.h"
#include "framework/ui/command.h"
#include "framework/ui/dialogrunner.h"
#include "model/frame.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "pathstore.h"
#include "pictures/imgstack.h"
#include "pictures/pageimages_testdoc.h"
#include "present/effectpreview.h"
#include "present/presentdlg.h"
#include "present/presentobj.h"
#include "present/presentpage.h"
#include "present/zelctrl.h"
#include "present/zelscreen.h"
#include "view/zelview.h"

namespace {

// Drives the presentation settings dialog and the view's commands over a small document and checks
// what they leave in the show object, the page records, the frames and the profile. A control is
// found by its number, which is its object name in decimal, and a null parent gives null. Tests
// reach the dialog through ShowPresentationDialog in two ways: Run() lets the registered dialog
// open and scripts it from a timer, while the others answer its record through a
// ScopedDialogScript and build the dialog on the stack inside that answer. Edits land in live
// data, so tests check the document while the dialog is still up.
template <class W>
W* Child(QWidget* w, int id)
{
    return w ? w->findChild<W*>(QString::number(id)) : nullptr;
}

// A few pages with show records, a view on them, two monitors and the real dialog registered.
class PresentDialogTest : public ::testing::Test, public pagetest::PageDoc {
protected:
    void SetUp() override
    {
        Make(4, false);
        // Each page gets values that identify it, so a test can tell whose settings it sees: page
        // 2 has transition 12 and gradient style 2, page 3 has 13 and 3.
        for (int n = 1; n <= 4; ++n) {
            auto record = std::make_unique<CPresentPage>();
            record->m_transition = 10 + n;
            record->m_gradientStyle = n;
            record->m_delay = 5;
            Doc().GetBodyPages()->GetAt(n - 1)->m_showSettings = std::move(record);
        }
        // The monitors and the show's monitor index are program-wide, so both are saved before a
        // test changes them and put back in TearDown.
        m_monitors = Displays().Monitors();
        const QRect a(0, 0, 800, 600), b(800, 0, 800, 600);
        Displays().SetMonitors({TCMonitor{nullptr, a, a, true, "one"}, TCMonitor{nullptr, b, b, false, "two"}});
        m_savedMonitor = CPresentObj::ShowMonitor();
        // The start-up's registrations, as the program has them; what was not there goes again.
        const auto registered = fw::ui::RegisteredDialogTemplates();
        // This comparison has to come before RegisterPresentationDialogs(); afterwards all the ids
        // could look as if they had been there from the start.
        for (int id : kTemplates)
            if (std::find(registered.begin(), registered.end(), id) == registered.end())
                m_unregistered.push_back(id);
        RegisterPresentationDialogs();
        m_view = std::make_unique<CZelView>(&Doc());
        m_view->OnInitialUpdate();
        // From here on IsModified() reports only what the test itself does.
        Doc().SetModifiedMark(false);
    }
    void TearDown() override
    {
        // The view goes first because it was built on the document, which belongs to the PageDoc
        // base and outlives this body.
        m_view.reset();
        for (int id : m_unregistered)
            fw::ui::RegisterDialogBody(id, {});
        CPresentObj::ShowMonitor() = m_savedMonitor;
        Displays().SetMonitors(m_monitors);
    }
    // Takes a page number from 1 to 4. The cast is unchecked and relies on SetUp having put a
    // CPresentPage on every page.
    CPresentPage* Record(int n) { return static_cast<CPresentPage*>(Doc().GetBodyPages()->GetAt(n - 1)->m_showSettings.get()); }
    CPresentObj& Show() { return *Doc().GetPresentObj(); }
    int CurrentPage() { return m_view->GetZelOp()->GetCurrentPageNumber(false); }

    // Runs the dialog on the tab; `script` acts on it once it shows and answers OK (true) or Cancel.
    int Run(int tab, const std::function<bool(QWidget*)>& script)
    {
        // Stays false if the dialog returns without the script having run. Without the check
        // below, the expectations inside the script would then be skipped unnoticed.
        bool ran = false;
        // Looks for a visible top-level widget named 627 and, until there is one, re-arms itself
        // every 10 ms. It captures itself and `ran` by reference, so both must stay alive until
        // its last timer has fired.
        std::function<void()> poll = [&] {
            QWidget* dialog = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == QStringLiteral("627") && w->isVisible())
                    dialog = w;
            if (!dialog) {
                QTimer::singleShot(10, poll);
                return;
            }
            ran = true;
            const bool ok = script(dialog);
            // Buttons 1 and 2 are OK and Cancel. The click ends the dialog, which lets the
            // ShowPresentationDialog call below return.
            Child<QPushButton>(dialog, ok ? 1 : 2)->click();
        };
        // Must be queued before the call below, which blocks while the dialog is up; the dialog's
        // own event loop is what delivers the timer.
        QTimer::singleShot(0, poll);
        const int result = ShowPresentationDialog(m_view.get(), tab);
        EXPECT_TRUE(ran);
        return result;
    }

    gentest::ScopedProgramStrings m_strings;
    fw::TempProfile m_profile;
    std::unique_ptr<CZelView> m_view;
    std::vector<TCMonitor> m_monitors;
    int m_savedMonitor = 0;
    static constexpr int kTemplates[] = {TCPresentSettingsRecord::kTemplateId, 665, 682};
    // The ids from kTemplates that had no registration before SetUp. Only these are blanked again,
    // so registrations made elsewhere survive the test.
    std::vector<int> m_unregistered;
};

} // namespace

TEST_F(PresentDialogTest, ShowOptionsEditLiveSettingsCancelKeepsThemOkStoresTheMonitor)
{
    CPresentObj::ShowMonitor() = 5;  // past the two monitors
    // Both inversions start cleared, so each click below has a known effect.
    Show().m_flags &= ~(CPresentObj::kInvertBlack | CPresentObj::kInvertAll);
    const int result = Run(0, [&](QWidget* d) {
        auto* monitors = Child<QComboBox>(d, 1687);
        EXPECT_EQ(monitors->count(), 2);
        EXPECT_EQ(monitors->currentIndex(), 0) << "an index past the list selects monitor 1";
        EXPECT_EQ(Child<QTabWidget>(d, 1384)->count(), 4);
        auto* black = Child<QCheckBox>(d, 1014);
        auto* all = Child<QCheckBox>(d, 1015);
        all->click();
        // The flag is already set while the dialog is open: the check box writes to the show at
        // once and does not wait for OK.
        EXPECT_TRUE(Show().m_flags & CPresentObj::kInvertAll);
        all->click();
        // Inverting black shuts out inverting everything and the colour pairs: the other box is
        // cleared and disabled together with the pair controls, until the second click frees them.
        black->click();
        EXPECT_FALSE(all->isChecked());
        EXPECT_FALSE(all->isEnabled());
        for (int id : {1373, 1374, 1445, 201, 203})
            EXPECT_FALSE(Child<QWidget>(d, id)->isEnabled()) << id;
        black->click();
        EXPECT_TRUE(Child<QWidget>(d, 1445)->isEnabled());
        // Pairs: added, changed, found again by their "from" colour, removed by picking it as "to".
        auto* from = Child<CZelCtrl>(d, 1373);
        auto* to = Child<CZelCtrl>(d, 1374);
        auto* pairs = Child<QListWidget>(d, 1445);
        from->Pick(0x0000FF);
        to->Pick(0x0000FF);
        EXPECT_EQ(pairs->count(), 0) << "the same colour twice is no pair";
        // The pending "from" is still red (0x0000FF), so this makes the first pair, red to blue.
        to->Pick(0xFF0000);
        // Picking a new "from" only opens a pair. The next "to" adds green to yellow, and the one
        // after it replaces yellow with black, so the two lists hold two entries and not three.
        from->Pick(0x00FF00);
        to->Pick(0x00FFFF);
        to->Pick(0x000000);
        EXPECT_EQ(Show().m_fromColours, (std::vector<uint32_t>{0x0000FF, 0x00FF00}));
        EXPECT_EQ(Show().m_toColours, (std::vector<uint32_t>{0xFF0000, 0x000000}));
        // A "from" colour that already has a pair brings back its partner and selects its row, so
        // the next "to" changes that pair.
        from->Pick(0x0000FF);
        EXPECT_EQ(to->GetValue(), 0xFF0000u);
        EXPECT_EQ(pairs->currentRow(), 0);
        // Choosing the "from" colour itself as "to" removes the pair, which leaves green to black
        // as the only one.
        to->Pick(0x0000FF);
        EXPECT_EQ(Show().m_fromColours, (std::vector<uint32_t>{0x00FF00}));
        EXPECT_EQ(pairs->count(), 1);
        // Unlike the pairs, the monitor choice is held back until OK. This one is dropped by the
        // Cancel that follows, so the stored index is still 5.
        monitors->setCurrentIndex(1);
        return false;
    });
    EXPECT_EQ(result, fw::IDCANCEL);
    EXPECT_EQ(Show().m_fromColours.size(), 1u) << "Cancel keeps the live edits";
    // Live edits alone do not mark the document as modified; the run ended with OK below does.
    EXPECT_FALSE(Doc().IsModified());
    EXPECT_EQ(CPresentObj::ShowMonitor(), 5);

    EXPECT_EQ(Run(0, [](QWidget*) { return true; }), fw::IDOK);
    EXPECT_EQ(CPresentObj::ShowMonitor(), 0) << "OK stores the index the dialog fell back to";
    EXPECT_TRUE(Doc().IsModified());
}

TEST_F(PresentDialogTest, PageFieldMovesTheViewAndTheViewReturnsAfterwards)
{
    ASSERT_EQ(CurrentPage(), 1);
    Run(2, [&](QWidget* d) {
        EXPECT_EQ(Child<QTabWidget>(d, 1384)->currentIndex(), 2);
        auto* transition = Child<QComboBox>(d, 4684);
        // The list index equals the stored transition number, here 10 + 1 for page 1.
        EXPECT_EQ(transition->currentIndex(), 11);
        Child<QSpinBox>(d, 1351)->setValue(3);
        EXPECT_EQ(CurrentPage(), 3);
        EXPECT_EQ(transition->currentIndex(), 13) << "the pages show page 3's settings";
        auto* field = Child<QSpinBox>(d, 1351)->findChild<QLineEdit*>();
        // The text goes in through the spin box's line edit, because QSpinBox::setValue would
        // clamp the number to the range and the out-of-range input would never be seen.
        field->setText(QStringLiteral("9"));
        field->setText(QStringLiteral("0"));
        EXPECT_EQ(CurrentPage(), 3) << "typed outside the page range, nothing changes";
        return true;
    });
    // The dialog was closed with OK after moving the view to page 3, so the return to page 1 does
    // not depend on Cancel.
    EXPECT_EQ(CurrentPage(), 1);
}

TEST_F(PresentDialogTest, SaveAsDefaultWritesTheCurrentPagesSettingsNotTheShowWideOnes)
{
    // The show-wide values differ from those of all the pages, so reading 12 and 2 back from the
    // profile proves that they came from page 2.
    Doc().GetPresentObj()->m_transition = 40;
    Doc().GetPresentObj()->m_gradientStyle = 20;
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    // Answers are used in the order they are queued: the first click on 1446 gets No and the
    // second gets Yes.
    answers.Queue(fw::IDNO);
    answers.Queue(fw::IDYES);
    Run(0, [&](QWidget* d) {
        Child<QSpinBox>(d, 1351)->setValue(2);
        Child<QPushButton>(d, 1446)->click();
        // The -1 is the fallback passed in, so getting it back means that the entry does not
        // exist.
        EXPECT_EQ(fw::GetProfileInt("Present Default", "page effect", -1), -1) << "No writes nothing";
        Child<QPushButton>(d, 1446)->click();
        // The dialog is cancelled, yet the defaults stay: they are written when the prompt is
        // answered, not on OK.
        return false;
    });
    EXPECT_EQ(fw::GetProfileInt("Present Default", "page effect", -1), 12);
    EXPECT_EQ(fw::GetProfileInt("Present Default", "color dir", -1), 2);
    EXPECT_EQ(fw::GetProfileInt("Present Default", "page delay", -1), 5);
    // A new page record takes them as its defaults.
    CPresentPageInfo fresh;
    EXPECT_EQ(fresh.m_transition, 12);
}

TEST_F(PresentDialogTest, ShowStartedFromTheDialogOutlivesItAndExportWritesTheChosenFile)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.vod"));
    fw::ui::ScopedDialogScript files;
    // Button 1435 asks for a file name. This answers in place of the file dialog, after checking
    // that it was opened for saving.
    files.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        EXPECT_FALSE(r.open);
        r.files = {target};
        return fw::IDOK;
    });
    // The dialog is built here, inside the script, so its buttons can be pressed directly.
    files.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        // Starts the show from inside the dialog. The show window belongs to the document's show
        // object, which is why it is still there once the dialog has gone out of scope.
        Child<QPushButton>(&dialog, 1003)->click();
        EXPECT_TRUE(r.view->GetDocument()->GetPresentObj()->GetShowWindow());
        Child<QPushButton>(&dialog, 1435)->click();
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 0);
    EXPECT_TRUE(QFile::exists(target));
    CZelScreen* screen = Show().GetShowWindow();
    ASSERT_TRUE(screen) << "the show keeps running after the dialog";
    // Ending and deleting are separate steps: after EndShow() the window object still exists and
    // can be asked whether it has ended, and DeleteShowWindow() then removes it.
    Show().EndShow();
    EXPECT_TRUE(screen->IsEnded());
    Show().DeleteShowWindow();
}

TEST_F(PresentDialogTest, TransitionPageClampsTheDelayAndSharesSoundsWithAReferenceEach)
{
    // Files in this folder are offered in the sound list, so bell.wav has to be there before the
    // dialog is built.
    const QString folder = TRegGetSoundPath(1);
    QDir().mkpath(folder);
    QFile wav(QDir(folder).filePath(QStringLiteral("bell.wav")));
    ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
    wav.write("RIFF....WAVE");
    wav.close();
    QTemporaryDir dir;
    const QString outside = QDir(dir.path()).filePath(QStringLiteral("Gone.wav"));
    // The file to browse for must exist but may be empty. It lies outside the sound folder, so it
    // can reach the list only by being browsed for.
    QFile(outside).open(QIODevice::WriteOnly);
    Show().m_flags &= ~CPresentObj::kAutoRun;
    // A sound kept in the document whose file has gone.
    const uint32_t kept = Show().m_sounds.Add(QStringLiteral("/gone/Old.wav"), {1, 2, 3});
    fw::ScriptedResponder answers;
    fw::ScopedPromptResponder scoped(&answers);
    answers.Queue(fw::IDYES);
    fw::ui::ScopedDialogScript files;
    // Every browse returns the same file, so pressing the button twice tests how a duplicate is
    // handled.
    files.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
        r.files = {outside};
        return fw::IDOK;
    });
    files.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        QWidget* page = dialog.Page(2);
        // The preview plays on the satellite's sample picture (a sky over a hill), not on white.
        CEffectPreview* preview = static_cast<CPresentTransitionPage*>(dialog.Page(2))->Preview();
        EXPECT_TRUE(preview);
        if (preview) {
            const QImage& sample = preview->Picture();
            EXPECT_EQ(QColor(sample.pixel(2, 2)), QColor(160, 200, 240));
            EXPECT_EQ(QColor(sample.pixel(2, sample.height() - 3)), QColor(64, 144, 64));
        }
        auto* delay = Child<QSpinBox>(page, 1372);
        EXPECT_FALSE(delay->isEnabled()) << "without automatic run";
        EXPECT_FALSE(Child<QCheckBox>(page, 1441)->isEnabled());
        // The box is on tab 0 and the delay on tab 2; the tabs follow each other's changes while
        // the dialog is open.
        Child<QCheckBox>(dialog.Page(0), 1379)->click();
        EXPECT_TRUE(delay->isEnabled());
        // The delay is kept between 1 and 100: 0 is stored as 1, 250 as 100, and 7 stays as it is.
        // The field is corrected along with the record.
        for (auto [typed, stored] : {std::pair{0, 1}, std::pair{250, 100}, std::pair{7, 7}}) {
            delay->setValue(typed);
            EXPECT_EQ(Record(1)->m_delay, stored) << typed;
            EXPECT_EQ(delay->value(), stored);
        }
        auto* sound = Child<QComboBox>(page, 1369);
        // Entries show the file name in lower case without its extension, so Old.wav is listed as
        // "old".
        EXPECT_EQ(sound->itemText(1), QStringLiteral("bell"));
        EXPECT_EQ(sound->itemText(2), QStringLiteral("old")) << "listed by its full path, shown by its name";
        // The record takes over the reference that Add() gave, without adding one of its own.
        // ShowSettings() then has to be called, because the page does not notice a record changed
        // behind its back.
        Record(1)->m_soundId = int32_t(kept);
        static_cast<CPresentTransitionPage*>(page)->ShowSettings();
        EXPECT_EQ(sound->currentIndex(), 2);
        Child<QPushButton>(page, 1367)->click();
        Child<QPushButton>(page, 1367)->click();
        // The three entries from before plus "gone". The second browse selects the existing entry
        // again.
        EXPECT_EQ(sound->count(), 4) << "a file browsed twice is listed once";
        EXPECT_EQ(sound->currentText(), QStringLiteral("gone"));
        EXPECT_GT(Record(1)->m_soundId, 0);
        // Changing the index from code does not make a QComboBox emit activated(), which stands
        // for a choice by the user, so the signal is sent by hand.
        sound->setCurrentIndex(1);
        emit sound->activated(1);
        const uint32_t bell = uint32_t(Record(1)->m_soundId);
        EXPECT_EQ(Show().m_sounds.GetRefCount(bell), 1u);
        // Only bell is left. The old sound went when "gone" replaced it, and "gone" went when bell
        // did, because a sound leaves the list with its last reference.
        EXPECT_EQ(Show().m_sounds.GetCount(), 1u) << "the replaced sounds lost their last references";
        // Gives page 1's settings to all four pages. The count has to rise with them, or replacing
        // the sound on one page would take it away from the others.
        Child<QPushButton>(page, 1451)->click();
        EXPECT_EQ(Show().m_sounds.GetRefCount(bell), 4u) << "one reference per page";
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 2);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(Record(n)->m_soundId, Record(1)->m_soundId);
    // Saved and opened again, every page keeps the sound.
    const QString saved = dir.filePath(QStringLiteral("sounds.mrt"));
    ASSERT_TRUE(Doc().SaveToCompoundFile(saved));
    CZelDoc reread;
    ASSERT_TRUE(reread.LoadFromCompoundFile(saved));
    const CPresentObj* show = reread.GetPresentObj();
    ASSERT_TRUE(show);
    for (int n = 1; n <= 4; ++n) {
        auto* record = dynamic_cast<CPresentPage*>(reread.GetBodyPages()->GetAt(n - 1)->m_showSettings.get());
        ASSERT_TRUE(record);
        // The name is looked up through the id in the reread record, so this covers the page
        // records and the sound list together.
        EXPECT_EQ(show->m_sounds.GetName(uint32_t(record->m_soundId)), QDir(folder).filePath(QStringLiteral("bell.wav")));
    }
    // Uses the id from the original document, so the ids must survive saving, and loading must
    // restore one reference per page.
    EXPECT_EQ(show->m_sounds.GetRefCount(uint32_t(Record(1)->m_soundId)), 4u);
}

TEST_F(PresentDialogTest, SettingsCommandsOpenTheirTabAndSwitchesFollowTheirRules)
{
    fw::ui::ScopedDialogScript script;
    int tab = -1;
    // No dialog is built here; the answer notes the requested tab and cancels.
    script.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        tab = r.initialTab;
        return fw::IDCANCEL;
    });
    TCFrame* picture = Doc().GetBodyPages()->GetAt(0)->GetBodyFrames().GetLast();
    const uint8_t mode = Doc().m_caret->m_mode;
    // 4612 picks its tab from the context. The caret is still in text mode when the picture is
    // selected, so a selection outranks the caret; with neither, tab 0 opens.
    Doc().m_caret->m_mode = TCCaret::kText;
    m_view->OnCommand(4612);
    EXPECT_EQ(tab, 2) << "a text caret";
    Doc().m_selection->AddTail(picture);
    m_view->OnCommand(4612);
    EXPECT_EQ(tab, 3) << "frames selected";
    Doc().m_selection->RemoveAll(false);
    Doc().m_caret->m_mode = TCCaret::kNone;
    m_view->OnCommand(4612);
    EXPECT_EQ(tab, 0);
    // Unlike 4612, these two open a fixed tab: the caret mode is kNone and nothing is selected,
    // yet they give 2 and 3.
    m_view->OnCommand(4680);
    EXPECT_EQ(tab, 2);
    m_view->OnCommand(4679);
    EXPECT_EQ(tab, 3);
    Doc().m_caret->m_mode = mode;

    // Builds a fresh CmdUI for each query, so no check or enabled state is carried over from an
    // earlier one.
    auto update = [&](int id) {
        fw::ui::CmdUI ui(id);
        m_view->OnUpdateCommand(ui);
        return ui;
    };
    // The two inversions exclude each other.
    Show().m_flags &= ~(CPresentObj::kInvertBlack | CPresentObj::kInvertAll);
    m_view->OnCommand(4686);
    EXPECT_EQ(update(4686).GetCheck(), 1);
    m_view->OnCommand(4685);
    EXPECT_EQ(update(4685).GetCheck(), 1);
    EXPECT_EQ(update(4686).GetCheck(), 0);
    m_view->OnCommand(4686);
    EXPECT_EQ(update(4685).GetCheck(), 0);
    m_view->OnCommand(4681);
    EXPECT_TRUE(Show().m_flags & CPresentObj::kAutoRun);
    EXPECT_EQ(update(4688).GetCheck(), 1);
    m_view->OnCommand(4688);
    EXPECT_EQ(update(4688).GetCheck(), 0);

    // 4687 over three frames, one with settings: all get them; again, none has them.
    AddPicture(1, {3000, 9000, 4000, 10000}, 0x00FF00);
    AddPicture(1, {5000, 9000, 6000, 10000}, 0x0000FF);
    std::vector<TCFrame*> three;
    for (TCFrame* f = Doc().GetBodyPages()->GetAt(0)->GetBodyFrames().GetFirst(); f;
         f = Doc().GetBodyPages()->GetAt(0)->GetBodyFrames().GetNext(f))
        if (f->m_type != TCFrame::kTextBox && f->m_type != TCFrame::kBodyText)
            three.push_back(f);
    // The fixture's picture and the two added here; text boxes and body text are left out.
    ASSERT_EQ(three.size(), 3u);
    auto own = std::make_unique<CPresentFrameInfo>();
    own->m_effect = 7;
    three[1]->SetPresentation(std::move(own));
    for (TCFrame* f : three)
        Doc().m_selection->AddTail(f);
    // 2 is the mixed state, as one frame of the three has settings. The effect is still reported
    // as 7, because frames without settings do not count towards it.
    EXPECT_EQ(update(4687).GetCheck(), 2);
    EXPECT_EQ(update(4689).GetCheck(), 7);
    // From the mixed state the command fills in the frames that have no settings and leaves the
    // existing ones alone. That is why the effects differ afterwards and 4689 reports -1.
    m_view->OnCommand(4687);
    for (TCFrame* f : three)
        ASSERT_TRUE(f->GetPresentation());
    EXPECT_EQ(static_cast<CPresentFrame*>(three[0]->GetPresentation())->m_frameId, three[0]->m_id);
    EXPECT_EQ(update(4687).GetCheck(), 1);
    EXPECT_EQ(update(4689).GetCheck(), -1) << "the effects differ";
    // Now all three have settings, so the same command takes them away from all. With none left
    // there is no effect to choose, and 4689 is disabled.
    m_view->OnCommand(4687);
    for (TCFrame* f : three)
        EXPECT_FALSE(f->GetPresentation());
    EXPECT_FALSE(update(4689).IsEnabled());
    Doc().m_selection->RemoveAll(false);

    // Read-only and master-page mode close the settings and the switches.
    EXPECT_TRUE(update(4612).IsEnabled());
    Doc().m_flags |= CZelDoc::kReadOnly;
    EXPECT_FALSE(update(4612).IsEnabled());
    EXPECT_FALSE(update(4681).IsEnabled());
    Doc().m_flags &= ~CZelDoc::kReadOnly;
    EXPECT_TRUE(update(4613).IsEnabled());
    Doc().m_flags |= CZelDoc::kWebLayout;
    EXPECT_FALSE(update(4612).IsEnabled()) << "web layout";
    EXPECT_FALSE(update(4613).IsEnabled());
    Doc().m_flags &= ~CZelDoc::kWebLayout;
    Doc().m_flags |= CZelDoc::kMasterPageMode;
    m_view->OnCommand(4681);
    // The flag was set by the first 4681 and 4688 left it alone, so finding it still set shows
    // that this command was ignored.
    EXPECT_TRUE(Show().m_flags & CPresentObj::kAutoRun) << "nothing happens in master-page mode";
    Doc().m_flags &= ~CZelDoc::kMasterPageMode;
}

TEST_F(PresentDialogTest, ItemPageOrdersTheAnimatedFramesAndPreviewsTheSelectedOne)
{
    TCFrameList& frames = Doc().GetBodyPages()->GetAt(0)->GetBodyFrames();
    TCFrame* first = frames.GetLast();  // the fixture's picture, COLORREF 0xFF0000 (blue)
    auto existing = std::make_unique<CPresentFrameInfo>();
    // An order of 5 on the only animated frame is a deliberate gap, which adding further items has
    // to close.
    existing->m_order = 5;
    existing->m_delay = 3;
    first->SetPresentation(std::move(existing));
    AddPicture(1, {3000, 9000, 4000, 10000}, 0x00FF00);
    AddPicture(1, {5000, 9000, 6000, 10000}, 0x0000FF);  // red
    Show().m_flags |= CPresentObj::kAutoRun;
    std::vector<TCFrame*> objs;  // text box, first picture, green, red
    for (TCFrame* f = frames.GetFirst(); f; f = frames.GetNext(f))
        if (f->m_type != TCFrame::kBodyText)
            objs.push_back(f);
    ASSERT_EQ(objs.size(), 4u);
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        QWidget* page = dialog.Page(3);
        auto* animated = Child<QListWidget>(page, 1349);
        auto* others = Child<QListWidget>(page, 1449);
        EXPECT_EQ(animated->count(), 1);
        EXPECT_EQ(others->count(), 3) << "the text box and two pictures";
        // EXPECT does not stop the test, and ASSERT cannot be used in a lambda that returns a
        // value. The early return keeps the item() calls below from reading missing rows.
        if (others->count() != 3)
            return int(fw::IDCANCEL);
        EXPECT_FALSE(Child<QWidget>(page, 4689)->isEnabled()) << "nothing selected";
        for (int i = 0; i < 3; ++i)
            others->item(i)->setSelected(true);
        Child<QPushButton>(page, 1448)->click();
        EXPECT_EQ(others->count(), 0);
        EXPECT_EQ(animated->count(), 4);
        if (animated->count() != 4)
            return int(fw::IDCANCEL);
        std::vector<int> orders;
        for (TCFrame* f : objs)
            orders.push_back(static_cast<CPresentFrame*>(f->GetPresentation())->m_order);
        // The existing picture drops from 5 to 0, then the text box, the green and the red picture
        // follow as 1, 2 and 3. The expected vector is in frame order, so the text box's 1 comes
        // first.
        EXPECT_EQ(orders, (std::vector<int>{1, 0, 2, 3})) << "added after the existing item, in list order";
        // Two items of different delays: an empty field; typing sets both.
        animated->clearSelection();
        animated->item(0)->setSelected(true);
        animated->item(1)->setSelected(true);
        auto* delay = Child<QSpinBox>(page, 1372);
        // The existing picture has delay 3 and the text box a new item's delay, so there is no
        // common value to show.
        EXPECT_TRUE(delay->text().trimmed().isEmpty());
        delay->setValue(9);
        EXPECT_EQ(static_cast<CPresentFrame*>(first->GetPresentation())->m_delay, 9);
        EXPECT_EQ(static_cast<CPresentFrame*>(objs[0]->GetPresentation())->m_delay, 9);
        // Removing leaves a gap; moving renumbers.
        animated->clearSelection();
        // Row 1 is the text box, which has order 1.
        animated->item(1)->setSelected(true);
        Child<QPushButton>(page, 1447)->click();
        EXPECT_FALSE(objs[0]->GetPresentation());
        // The remaining orders are 0, 2 and 3; the red picture is not moved up to close the gap.
        EXPECT_EQ(static_cast<CPresentFrame*>(objs[3]->GetPresentation())->m_order, 3);
        animated->clearSelection();
        // Row 2 is the red picture. Moving it up gives blue, red, green, numbered 0, 1 and 2, so
        // its order becomes 1.
        animated->setCurrentRow(2);
        Child<QPushButton>(page, 1352)->click();
        EXPECT_EQ(static_cast<CPresentFrame*>(objs[3]->GetPresentation())->m_order, 1);
        EXPECT_EQ(static_cast<CPresentFrame*>(first->GetPresentation())->m_order, 0);
        // The preview draws the selected frame fitted: the first picture's blue fills its middle.
        animated->clearSelection();
        animated->setCurrentRow(0);
        auto* preview = Child<QWidget>(page, 11410);
        preview->resize(120, 120);
        const QImage shot = preview->grab().toImage();
        // COLORREF keeps red in the low byte, so the frame's 0xFF0000 is QColor(0, 0, 255). The
        // corner pixel checked below lies outside the frame and keeps the button colour.
        EXPECT_EQ(QColor(shot.pixel(60, 60)), QColor(0, 0, 255));
        EXPECT_EQ(QColor(shot.pixel(60, 10)), QColor(0, 0, 255)) << "fitted to the window's height";
        EXPECT_EQ(QColor(shot.pixel(1, 1)), preview->palette().color(QPalette::Button));
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 3);
}

// Drawing objects are named after what their content is, and frames placed in the text carry
// the in-text mark.
TEST_F(PresentDialogTest, ItemListsNameShapesByTheirContentAndMarkFramesPlacedInText)
{
    struct Case {
        uint8_t type;
        int kind;  // -1 no content, 0 rectangle, 1 rounded rectangle, 2 polygon
        int32_t rounding, closed, curved;
        uint32_t flags;
        int name;
    };
    // The name follows the content and not the frame type: a rounded rectangle with radius 0 is
    // named as a plain one (9529), and a rectangle with radius 300 as a rounded one (9530).
    // Polygons get one of four names from closed and curved, and a polygon frame with no content
    // gets 9542. Either flag bit, 0x100 or 0x200, is enough for the mark.
    const Case cases[] = {
        {TCFrame::kRectangle, 0, 0, 0, 0, 0, 9529},
        {TCFrame::kRoundRect, 1, 0, 0, 0, 0, 9529},
        {TCFrame::kRoundRect, 1, 300, 0, 0, 0, 9530},
        {TCFrame::kRectangle, 0, 300, 0, 0, 0x100, 9530},
        {TCFrame::kPolygon, 2, 0, 0, 0, 0, 9541},
        {TCFrame::kPolygon, 2, 0, 1, 0, 0x200, 9538},
        {TCFrame::kPolygon, 2, 0, 0, 1, 0, 9540},
        {TCFrame::kPolygon, 2, 0, 1, 1, 0x300, 9539},
        {TCFrame::kPolygon, -1, 0, 0, 0, 0, 9542},
    };
    TCPage* page = Doc().GetBodyPages()->GetAt(0);
    // List items carry the frame id as user data, so cases are matched by id and not by their
    // position in the list.
    std::map<int32_t, const Case*> byId;
    for (const Case& c : cases) {
        auto* f = new TCFrame;
        f->m_type = c.type;
        f->m_id = Doc().NewFrameId();
        f->m_flags = c.flags;
        f->SetFrameRect({2000, 2000, 4000, 3000}, true);
        std::unique_ptr<TCDrawObj> shape;
        if (c.kind == 0)
            shape = std::make_unique<TCDrawRectangle>();
        else if (c.kind == 1)
            shape = std::make_unique<TCDrawRoundRect>();
        else if (c.kind == 2)
            shape = std::make_unique<TCDrawPoly>();
        // Kind -1 creates no shape, which leaves the frame without content for the last case.
        if (shape) {
            shape->SetCornerRadius(c.rounding);
            shape->SetFlagA(c.closed);
            shape->SetFlagB(c.curved);
            f->SetContent(std::move(shape));
        }
        page->GetBodyFrames().AddFrame(f, TCFrame::kNoZOrder);
        f->SetPage(page, 0);
        byId[f->m_id] = &c;
    }
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        auto* others = Child<QListWidget>(dialog.Page(3), 1449);
        int seen = 0;
        for (int i = 0; others && i < others->count(); ++i) {
            // The page also has frames of the fixture's own, which match no case and are passed
            // over.
            const auto it = byId.find(others->item(i)->data(Qt::UserRole).toInt());
            if (it == byId.end())
                continue;
            ++seen;
            const Case& c = *it->second;
            EXPECT_EQ(others->item(i)->text(), fw::LoadResourceString(unsigned(c.name))) << "type " << int(c.type) << " name " << c.name;
            EXPECT_EQ(!others->item(i)->icon().isNull(), c.flags != 0) << "type " << int(c.type) << " flags " << c.flags;
        }
        // Without this count, a frame missing from the list would go unnoticed, since the loop
        // checks only the items it finds.
        EXPECT_EQ(seen, int(std::size(cases)));
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 3);
}

TEST_F(PresentDialogTest, BackgroundPageMakesThePageGradientShowWideAndMapsOlderClipartNames)
{
    // The background starts as page 1's own gradient, so whatever the show holds afterwards was
    // copied by the click on 1436.
    Show().m_flags &= ~CPresentObj::kShowBackground;
    Record(1)->m_backgroundKind = 1;
    Record(1)->m_startColour = 0x123456;
    fw::ui::ScopedDialogScript script;
    script.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        QWidget* page = dialog.Page(1);
        EXPECT_FALSE(Child<QWidget>(page, 1437)->isEnabled()) << "a gradient page";
        Child<QCheckBox>(page, 1436)->click();
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 1);
    EXPECT_TRUE(Show().m_flags & CPresentObj::kShowBackground);
    EXPECT_TRUE(Show().m_flags & CPresentObj::kGradientBackground);
    EXPECT_EQ(Show().m_startColour, 0x123456u);
    // Page 1's style from SetUp, copied along with the start colour.
    EXPECT_EQ(Show().m_gradientStyle, 1);

    const QString folder = QStringLiteral("/home/u/present");
    struct Case {
        const char* path;
        const char* full;
        bool same;
    } cases[] = {
        {"/home/u/present/back01.wmf", "/home/u/present/BACK01.WMF", true},
        {"C:\\Prog\\SharedData\\SysClipart\\Present\\BACK1.WMF", "/home/u/present/BACK01.WMF", true},
        {"C:\\Prog\\SharedData\\SysClipart\\Present\\BACK1.WMF", "/home/u/present/BACK10.WMF", false},
        {"C:\\Other\\BACK1.WMF", "/home/u/present/BACK01.WMF", false},
    };
    // Upper and lower case do not matter. A path under SysClipart\Present matches the file in the
    // present folder with its number padded, so BACK1 means BACK01 but not BACK10. The same name
    // under another folder does not match.
    for (const Case& c : cases)
        EXPECT_EQ(SameBackgroundPicture(QString::fromLatin1(c.path), QString::fromLatin1(c.full), folder), c.same) << c.path;
}

TEST_F(PresentDialogTest, BackgroundPicturesComeFromTheFolderWithThumbnailsAndMoveTheStoresCounts)
{
    const QString folder = QDir::cleanPath(TRegGetPresentPath(1));
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    ASSERT_TRUE(red.save(QDir(folder).filePath(QStringLiteral("a.jpg")), "JPG"));
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    ASSERT_TRUE(green.save(QDir(folder).filePath(QStringLiteral("b.jpg")), "JPG"));
    QFile wmf(QDir(folder).filePath(QStringLiteral("BACK01.WMF")));
    ASSERT_TRUE(wmf.open(QIODevice::WriteOnly));
    // The content is no valid metafile, yet the file is still expected in the list, so listing
    // does not depend on being able to draw it.
    wmf.write("not a metafile");
    wmf.close();
    // Page 2 uses a picture outside the folder.
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.filePath(QStringLiteral("own.jpg"));
    ASSERT_TRUE(red.save(outside, "JPG"));
    TCImgStack& store = *Doc().GetImgStack();
    Record(2)->m_backgroundKind = 0;
    // The store hands back a key, with 0 meaning failure, and page 2 holds the reference taken
    // here.
    Record(2)->m_pictureKey = store.LoadImage(outside, true);
    ASSERT_NE(Record(2)->m_pictureKey, 0);
    Show().m_flags &= ~CPresentObj::kShowBackground;
    // Page 1 starts on a gradient, so the click on 1361 really switches it to a picture.
    Record(1)->m_backgroundKind = 1;

    fw::ui::ScopedDialogScript script;
    script.Answer<TCPresentSettingsRecord>(TCPresentSettingsRecord::kTemplateId, [&](TCPresentSettingsRecord& r) {
        CPresentSettingsDlg dialog(r);
        QWidget* page = dialog.Page(1);
        auto* list = Child<QListWidget>(page, 1437);
        // The picture page 2 uses, BACK01.WMF, a.jpg and b.jpg, in that order.
        EXPECT_EQ(list->count(), 4);
        EXPECT_EQ(list->item(0)->toolTip(), outside) << "the document's own picture first, by its full path";
        EXPECT_EQ(list->item(1)->toolTip(), QStringLiteral("BACK01.WMF")) << "then metafiles, then the pictures";
        // Thumbnails from the outside library: the red picture's thumbnail is red.
        const QImage thumb = list->item(2)->icon().pixmap(80, 60).toImage();
        // JPEG and scaling both shift colours a little, so the test asks for clearly red and not
        // for an exact value.
        EXPECT_EQ(QColor(thumb.pixel(thumb.width() / 2, thumb.height() / 2)).red() > 200
                      && QColor(thumb.pixel(thumb.width() / 2, thumb.height() / 2)).green() < 60,
                  true);
        Child<QRadioButton>(page, 1361)->click();
        const int32_t first = Record(1)->m_pictureKey;
        EXPECT_NE(first, 0) << "picture with nothing selected takes the last one chosen (the first)";
        // Row 3 is b.jpg. The signal is sent by hand in place of a mouse click.
        emit list->itemClicked(list->item(3));
        const int32_t b = Record(1)->m_pictureKey;
        EXPECT_NE(b, first);
        EXPECT_EQ(store.FindItem(b)->m_embeddedRefs, 1);
        // Pages 1 and 2 shared this picture for a moment. Page 1 gave back only its own reference
        // when it moved on to b.jpg, so the count is 1 and the picture stays in the store.
        EXPECT_EQ(store.FindItem(first)->m_embeddedRefs, 1) << "page 2 keeps its own reference";
        EXPECT_TRUE(Child<QWidget>(page, 1385)->isEnabled());
        emit list->itemClicked(list->item(1));
        EXPECT_FALSE(Child<QWidget>(page, 1385)->isEnabled()) << "a metafile has no layout choice";
        EXPECT_FALSE(Child<QWidget>(page, 1386)->isEnabled());
        // Only page 1 used b.jpg, so choosing the metafile brought its count to 0 and the store
        // dropped the entry.
        EXPECT_FALSE(store.FindItem(b)) << "the replaced picture lost its only reference";
        dialog.done(QDialog::Rejected);
        return int(fw::IDCANCEL);
    });
    ShowPresentationDialog(m_view.get(), 1);
}
