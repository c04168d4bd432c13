// Every dialog the program registers shows its texts in both interface languages. Each one is
// opened the way the program opens it (through the dialog runner, offscreen), once with the
// English satellite and once with the Korean one, and looked at while it is up: the window has a
// title, every button and tab a text, every field a label that names it (or column titles), every
// group box a title; and the interface texts differ between the languages wherever they hold
// Latin letters. A template registered without an entry here fails the walk.
#include "framework/ui/dialogrunner.h"

#include <dlfcn.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>

#include "app/appservices.h"
#include "app/customizedialog.h"
#include "app/filedialog.h"
#include "app/hyperhistory.h"
#include "app/mainframe.h"
#include "app/noticedialogs.h"
#include "app/printsetup.h"
#include "app/recovery.h"
#include "app/services.h"
#include "app/shellregistration.h"
#include "app/startup.h"
#include "app/tipdialog.h"
#include "dialogs/autosaverecovery.h"
#include "dialogs/captionsheet.h"
#include "dialogs/formfielddialogs.h"
#include "dialogs/framealigndialogs.h"
#include "dialogs/indexdialogs.h"
#include "dialogs/infonotices.h"
#include "dialogs/mergewizards.h"
#include "dialogs/frameinfodlg.h"
#include "dialogs/newerversiondlg.h"
#include "dialogs/transnoticedlg.h"
#include "dialogs/printsheet.h"
#include "framework/profile.h"
#include "framework/profile_testing.h"
#include "doctools/savepathnotice.h"
#include "fields/formdialogs.h"
#include "framework/strings.h"
#include "hotkeys/hotkeyengine.h"
#include "automation/macrolist/macrolistdlg.h"
#include "satloader.h"
#include "spell/spellengine.h"
#include "view/viewclip.h"
#include "view/viewnotes.h"
#include "view/viewprintinstall.h"
#include "fields/mergeinsert.h"
#include "fields/mergerun.h"
#include "model/labelsheet.h"
#include "mir_testdirs.h"
#include "pictures/pageimages_testdoc.h"
#include "present/presentdlg.h"
#include "present/presentstyles.h"
#include "view/zelview.h"

namespace {

// A path of class names and sibling indexes: the same control in both languages.
QString ControlKey(const QWidget* w, const QWidget* top)
{
    // The path is built from the control upwards, each step put in front, so it reads from the
    // outside in: the second label on a dialog's first plain child widget is "QWidget#0/QLabel#1".
    // The top widget itself is left out.
    QStringList parts;
    for (const QWidget* p = w; p && p != top; p = p->parentWidget()) {
        int index = 0;
        if (const QWidget* parent = p->parentWidget())
            for (const QObject* sibling : parent->children()) {
                // Counting stops at the control itself, so the index is the number of earlier
                // siblings of the same class. Keys therefore match between languages only while a
                // dialog creates its controls in the same order in both.
                if (sibling == p)
                    break;
                // Comparing meta objects means the exact class: a subclass of QLabel declared with
                // its own meta object does not shift the numbers of plain labels.
                if (sibling->metaObject() == p->metaObject())
                    ++index;
            }
        parts.prepend(QStringLiteral("%1#%2").arg(QString::fromLatin1(p->metaObject()->className())).arg(index));
    }
    return parts.join(QLatin1Char('/'));
}

// What a look at one shown dialog found.
struct Look {
    // Stays false when no dialog came up, which lets the test tell a dialog without problems from
    // one that never appeared.
    bool shown = false;
    QStringList problems;
    // Keyed by ControlKey, with "/tabN" or "/label" added for tab titles and field labels, and
    // "title" for the window.
    std::map<QString, QString> texts; // interface texts by control
};

// Tells whether a control belongs to what the user sees now. The controls on a tab page that is
// not current are not hidden themselves, only the page around them is, so the whole chain of
// parents up to the top has to be checked.
bool Shown(const QWidget* w, const QWidget* top)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p->isHidden())
            return false;
        if (p == top)
            return true;
    }
    return true;
}

// The labels of a dialog that name a field (their buddy).
std::map<const QWidget*, QString> BuddyLabels(QWidget* top)
{
    // Covers the whole dialog, hidden pages included. A label with empty text names nothing, and
    // if two labels share a buddy the later one found wins.
    std::map<const QWidget*, QString> named;
    for (QLabel* label : top->findChildren<QLabel*>())
        if (label->buddy() && !label->text().isEmpty())
            named[label->buddy()] = label->text();
    return named;
}

// The toolkit's own dialogs (the file dialog, the page set-up) lay out and name their fields
// themselves, in the toolkit's translations.
bool ToolkitOwn(const QWidget* w)
{
    // The walk starts at the control itself and goes on past the dialog's children to the window,
    // so a file dialog is recognised from its innermost field. Classes are matched by name, which
    // needs no header for the toolkit's internal page set-up widget.
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p->inherits("QFileDialog") || p->inherits("QPageSetupWidget"))
            return true;
    return false;
}

// Judges the controls that are showing at this moment and adds to what the look already holds.
// With several tab pages it runs once per page, so a control outside the tabs is visited again:
// its text lands under the same key, but a problem with it is listed once per visit.
void LookAtPage(QWidget* top, Look& look)
{
    const std::map<const QWidget*, QString> labels = BuddyLabels(top);
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // A header view is an item view too and would be reported as a list without a label; its
        // titles are judged with the table or tree that owns it.
        if (!Shown(w, top) || qobject_cast<QHeaderView*>(w))
            continue;
        const QString key = ControlKey(w, top);
        if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            // The tool buttons of a spin box, a tab bar or a combo are the toolkit's own.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || w->parentWidget()->inherits("QTabBar")
                || w->inherits("QLineEditIconButton"))
                continue;
            // An icon with a tool tip is enough for a button without text. Such a button records
            // nothing, so its tool tip is not compared between the languages.
            if (button->text().isEmpty() && (button->icon().isNull() || button->toolTip().isEmpty()))
                look.problems << key + QStringLiteral(": a button without text");
            else if (!button->text().isEmpty())
                look.texts[key] = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (group->title().isEmpty())
                look.problems << key + QStringLiteral(": a group box without a title");
            else
                look.texts[key] = group->title();
        } else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            // All titles are read here, whichever page is current, because the tab bar shows them
            // together.
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->tabText(i).isEmpty())
                    look.problems << key + QStringLiteral(": tab %1 without a title").arg(i);
                else
                    look.texts[key + QStringLiteral("/tab%1").arg(i)] = tabs->tabText(i);
            }
        } else if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w)
                   || qobject_cast<QKeySequenceEdit*>(w) || qobject_cast<QTextEdit*>(w)
                   || qobject_cast<QPlainTextEdit*>(w)
                   || (qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w->parentWidget())
                       && !qobject_cast<QAbstractSpinBox*>(w->parentWidget())
                       && !qobject_cast<QKeySequenceEdit*>(w->parentWidget()))) {
            // A field says what it is for through its label (or its accessible name).
            const auto it = labels.find(w);
            // The line edit inside a combo, spin box or key sequence edit does not get this far,
            // as the field around it is the one that needs the name. An accessible name satisfies
            // the check but is not recorded; what the user would type into the field is never
            // read.
            if (it == labels.end() && w->accessibleName().isEmpty() && !ToolkitOwn(w))
                look.problems << key + QStringLiteral(": a field without a label");
            else if (it != labels.end())
                look.texts[key + QStringLiteral("/label")] = it->second;
        } else if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // A list or table: its label, or titles over its columns.
            bool titled = labels.count(w) || !view->accessibleName().isEmpty();
            // Column titles stand in for a label only if the header is showing and the first
            // column has a title; the other columns are not looked at.
            if (auto* table = qobject_cast<QTableView*>(w); table && table->horizontalHeader()->isVisible())
                titled = titled || (table->model() && table->model()->columnCount() > 0
                                    && !table->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
            if (auto* tree = qobject_cast<QTreeView*>(w); tree && !tree->isHeaderHidden())
                titled = titled || (tree->model() && tree->model()->columnCount() > 0
                                    && !tree->model()->headerData(0, Qt::Horizontal).toString().isEmpty());
            // Labels and column titles of lists are checked for presence alone; this branch adds
            // nothing to the texts compared between languages.
            if (!titled && !ToolkitOwn(w))
                look.problems << key + QStringLiteral(": a list without a label");
        }
    }
}

// Looks over one dialog that is already up: the window title first, then its controls, once for
// each tab page or a single time if there are no tabs. The page turning is real, so the handlers a
// dialog has on its tabs run as well.
Look LookAt(QWidget* dialog)
{
    Look look;
    look.shown = true;
    if (dialog->windowTitle().isEmpty())
        look.problems << QStringLiteral("the window has no title");
    else
        look.texts[QStringLiteral("title")] = dialog->windowTitle();
    // Every page of every tab widget, as the user would turn to it.
    const QList<QTabWidget*> tabs = dialog->findChildren<QTabWidget*>();
    if (tabs.isEmpty()) {
        LookAtPage(dialog, look);
        return look;
    }
    for (QTabWidget* tab : tabs) {
        const int current = tab->currentIndex();
        for (int i = 0; i < tab->count(); ++i) {
            // Turning the page hides the one before it, and Shown then lets through the controls
            // of this page and those outside the tabs.
            tab->setCurrentIndex(i);
            LookAtPage(dialog, look);
        }
        // The next tab widget is walked with this one back on the page it opened on.
        tab->setCurrentIndex(current);
    }
    return look;
}

// Runs `open`, which shows a modal dialog; the dialog is looked at while it is up and then
// cancelled.
Look RunAndLook(const std::function<void()>& open)
{
    Look look;
    // Declared after the look it writes to, so it is destroyed first. The timer is needed because
    // open blocks until the dialog closes; its ticks arrive through the dialog's own event loop.
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // A tick may come before any dialog is up or painted on screen; it is then let pass and
        // the next one, 10 ms later, tries again.
        if (!modal || !modal->isVisible())
            return;
        // Stopped before the look, so that no further tick can start a second one. It also means
        // that an opener may show just one modal dialog: nothing would close another.
        timer.stop();
        look = LookAt(modal);
        // Rejecting ends the dialog's loop as Cancel does, which lets open return. A modal window
        // that is no QDialog has no reject and is closed instead.
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    // Has to start before open, which does not return while the dialog is up. If open comes back
    // without having run an event loop, the look is returned with shown still false.
    timer.start();
    open();
    timer.stop();
    return look;
}

// The satellite (and the toolkit's own texts) of a language for a scope.
class Language {
public:
    explicit Language(unsigned short id)
    {
        m_module = LoadSatelliteDLL(MIR_BINARY_DIR "/bin/", id, "mirview");
        // The module in use is remembered before it is replaced, so the destructor can put it
        // back. A failed load leaves m_module null and the switch is made all the same, which is
        // why users must check Loaded first.
        m_previous = fw::ResourceModule();
        fw::SetResourceModule(m_module);
        InstallToolkitTexts(id);
        // Comes after the switch of module, here as in the destructor, so that the tables are
        // loaded with the module then in force.
        CMainFrame::LoadUiStringTables();
    }
    ~Language()
    {
        // The toolkit goes back to English whatever it had before; unlike the resource module, its
        // earlier language is not remembered.
        InstallToolkitTexts(0x0409);
        fw::SetResourceModule(m_previous);
        // Closed only after the previous module is back in force, so no lookup can reach a library
        // that has been unloaded.
        if (m_module)
            dlclose(m_module);
        CMainFrame::LoadUiStringTables();
    }
    bool Loaded() const { return m_module != nullptr; }

private:
    // Opened by this object and closed by it, whereas m_previous is borrowed and only handed back.
    void* m_module = nullptr;
    void* m_previous = nullptr;
};

class DialogTexts : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the dialogs that ask for a screen, such as the tool bar sheet, answer
        // Cancel before building a window, and their looks would come back as not shown.
        SetScreenAvailableForTesting(true);
        InstallDocumentServices();
        InstallPrintServices();
    }
    // The setting outlives the fixture, so it is switched back for the tests that follow in the
    // same process.
    void TearDown() override { SetScreenAvailableForTesting(false); }

    // Each registered template, opened with a record as its callers fill it.
    std::map<int, std::function<Look()>> Openers()
    {
        // Maps a template id to a function that opens it; nothing is shown until that function is
        // called. Each one is called once per language, so records, frames and loaded strings
        // belong inside the function, where they are made afresh under the satellite then in
        // force. Those that capture this use the fixture's folder and must not outlive it.
        std::map<int, std::function<Look()>> open;
        open[CFileDialogEx::kTemplateId] = [this] {
            return RunAndLook([this] {
                TCFileDialogRecord r;
                r.folder = m_dir.path();
                r.filter = QStringLiteral("Documents (*.mrt)");
                r.offerCopy = true;
                fw::ui::RunDialog(CFileDialogEx::kTemplateId, r);
            });
        };
        open[TCPrintSetupRecord::kTemplateId] = [] {
            return RunAndLook([] {
                TCPrintSetupRecord r;
                r.printers = QStringList{QStringLiteral("office"), QStringLiteral("hall")};
                r.printer = QStringLiteral("hall");
                fw::ui::RunDialog(TCPrintSetupRecord::kTemplateId, r);
            });
        };
        open[CToolbarCustomizeDialog::kTemplateId] = [] {
            // Built inside the opener, so the frame reads its menus in the current language, and
            // outside the inner lambda, because the record keeps a reference to it while the sheet
            // is up.
            CMainFrame frame;
            return RunAndLook([&frame] {
                CToolbarCustomizeDialog d(frame, CToolbarCustomizeDialog::kCommandsPage);
                fw::ui::RunDialog(CToolbarCustomizeDialog::kTemplateId, d);
            });
        };
        open[TipDialog::kTemplateId] = [] {
            return RunAndLook([] {
                TipDialog tips;
                tips.DoModal();
            });
        };
        open[CFileContentDialog::kTemplateId] = [this] {
            return RunAndLook([this] {
                CFileContentDialog d;
                d.m_path = m_dir.filePath(QStringLiteral("other.mrt"));
                d.DoModal();
            });
        };
        open[CLockOwnerDialog::kTemplateId] = [] {
            return RunAndLook([] {
                CLockOwnerDialog d;
                d.m_message = QStringLiteral("held");
                d.DoModal();
            });
        };
        open[CSavePathNoticeDlg::kTemplateId] = [] {
            return RunAndLook([] {
                CSavePathNoticeDlg d(CSavePathNoticeDlg::kFlagsFileDialog, CSavePathNoticeDlg::kBitmapOther,
                                     CSavePathNoticeDlg::kMessageOther, QStringLiteral("/tmp/refused.mrt"));
                d.DoModal();
            });
        };
        open[PasteNoticeDialog::kTemplateId] = [] {
            return RunAndLook([] { PasteNoticeDialog(22145).DoModal(); });
        };
        open[OldVersionNoticeDialog::kTemplateId] = [] {
            return RunAndLook([] { OldVersionNoticeDialog(22145).DoModal(); });
        };
        open[LinkConnectNoticeDialog::kTemplateId] = [] {
            return RunAndLook([] { LinkConnectNoticeDialog().DoModal(); });
        };
        open[CNewerVersionDlg::kTemplateId] = [] {
            return RunAndLook([] { CNewerVersionDlg().DoModal(); });
        };
        open[CFrameInfoDlg::kTemplateId] = [] {
            return RunAndLook([] {
                CFrameInfoDlg d;
                d.m_name = QStringLiteral("approver");
                d.DoModal();
            });
        };
        open[CTransNoticeDlg::kTemplateId] = [] {
            return RunAndLook([] { CTransNoticeDlg().DoModal(); });
        };
        open[TCPrinterPropertiesRecord::kTemplate] = [] {
            return RunAndLook([] {
                TCPrinterPropertiesRecord r;
                r.printer = QStringLiteral("office");
                fw::ui::RunDialog(TCPrinterPropertiesRecord::kTemplate, r);
            });
        };
        open[TCPrintSheet::kTemplate] = [] {
            return RunAndLook([] {
                TCPrintSheetRecord r;
                r.pageCount = 3;
                fw::ui::RunDialog(TCPrintSheet::kTemplate, r);
            });
        };
        open[SpellDialogRecord::kTemplate] = [] {
            return RunAndLook([] {
                SpellDialogRecord r;
                r.text = QStringLiteral("A wrod here");
                // Start and length must pick out the word in the text: in "A wrod here" the four
                // characters from index 2 are "wrod".
                r.start = 2;
                r.length = 4;
                r.word = QStringLiteral("wrod");
                r.suggestions = QStringList{QStringLiteral("word")};
                fw::ui::RunDialog(SpellDialogRecord::kTemplate, r);
            });
        };
        open[CAutoSaveRecoveryDlg::kTemplateId] = [] {
            // Modeless: the window stays up after the runner returns.
            CAutoSaveRecoveryDlg r;
            r.m_open = [](const QString&) { return false; };
            fw::ui::RunDialog(CAutoSaveRecoveryDlg::kTemplateId, r);
            Look look;
            // RunAndLook waits for a modal window and would not find this one, so it is looked at
            // directly. The runner leaves it open, and deleting it here keeps it out of the looks
            // that follow. A null window returns a look with shown false.
            if (r.m_window) {
                look = LookAt(r.m_window);
                delete r.m_window;
            }
            return look;
        };
        open[HotKeyDialogRecord::kTemplate] = [] {
            return RunAndLook([] {
                HotKeyDialogRecord r;
                r.keys = fw::ui::AccelTable({{fw::ui::FVIRTKEY | fw::ui::FCONTROL, 'O', 57601}});
                r.defaults = r.keys;
                r.names[57601] = QStringLiteral("Open");
                fw::ui::RunDialog(HotKeyDialogRecord::kTemplate, r);
            });
        };
        open[CDefaultProgramDlg::kTemplateId] = [] {
            return RunAndLook([] {
                CDefaultProgramDlg d;
                // The program's caption may read the same in both languages; the comparison
                // excuses it by name.
                d.m_title = fw::ProgramCaption();
                d.DoModal();
            });
        };
        open[CRecoveryListDlg::kTemplateId] = [this] {
            return RunAndLook([this] {
                CRecoveryListDlg d;
                QFile copy(m_dir.filePath(QStringLiteral("copy.sav")));
                // Opening for writing empties the file, so the second language starts from the
                // same one byte. It is closed before AddFile, so the byte is on disk by then.
                copy.open(QIODevice::WriteOnly);
                copy.write("x");
                copy.close();
                d.AddFile(copy.fileName());
                d.DoModal();
            });
        };
        // Captured by value below, because the openers run after this function has returned. The
        // inner lambdas can use references, as RunAndLook is finished with them before it returns.
        const QStringList scripts{QStringLiteral("Greet"), QStringLiteral("Check")};
        open[TCButtonFieldDlg::kTemplateId] = [scripts] {
            return RunAndLook([&] {
                TCButtonFieldDlg r;
                r.caption = QStringLiteral("Send");
                r.scripts = scripts;
                fw::ui::RunDialog(TCButtonFieldDlg::kTemplateId, r);
            });
        };
        open[TCCheckFieldDlg::kTemplateId] = [scripts] {
            return RunAndLook([&] {
                TCCheckFieldDlg r;
                r.scripts = scripts;
                fw::ui::RunDialog(TCCheckFieldDlg::kTemplateId, r);
            });
        };
        open[TCStringFieldDlg::kTemplateId] = [scripts] {
            return RunAndLook([&] {
                TCStringFieldDlg r;
                r.prompt = QStringLiteral("Your name");
                r.scripts = scripts;
                fw::ui::RunDialog(TCStringFieldDlg::kTemplateId, r);
            });
        };
        open[TCListFieldDlg::kTemplateId] = [scripts] {
            return RunAndLook([&] {
                TCListFieldDlg r;
                r.items = QStringList{QStringLiteral("one"), QStringLiteral("two")};
                r.selected = 0;
                r.scripts = scripts;
                fw::ui::RunDialog(TCListFieldDlg::kTemplateId, r);
            });
        };
        open[TCIndexEntryDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCIndexEntryDlg r;
                r.main = QStringLiteral("apple");
                fw::ui::RunDialog(TCIndexEntryDlg::kTemplateId, r);
            });
        };
        open[TCIndexDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCIndexDlg r;
                fw::ui::RunDialog(TCIndexDlg::kTemplateId, r);
            });
        };
        open[TCTocDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCTocDlg r;
                fw::ui::RunDialog(TCTocDlg::kTemplateId, r);
            });
        };
        open[TCCaptionSheetDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCCaptionSheetDlg r;
                r.label = QStringLiteral("Figure");
                fw::ui::RunDialog(TCCaptionSheetDlg::kTemplateId, r);
            });
        };
        open[TCCaptionLabelDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCCaptionLabelDlg r;
                fw::ui::RunDialog(TCCaptionLabelDlg::kTemplateId, r);
            });
        };
        open[TCNoteSheetRecord::kTemplate] = [] {
            return RunAndLook([] {
                TCNoteSheetRecord r;
                fw::ui::RunDialog(TCNoteSheetRecord::kTemplate, r);
            });
        };
        open[TCHeaderFooterSheetRecord::kTemplate] = [] {
            return RunAndLook([] {
                TCHeaderFooterSheetRecord r;
                r.lastPage = 4;
                r.oddEven = 1;
                fw::ui::RunDialog(TCHeaderFooterSheetRecord::kTemplate, r);
            });
        };
        open[CMacroListDlg::kTemplateId] = [] {
            return RunAndLook([] {
                CMacroListDlg r;
                fw::ui::RunDialog(CMacroListDlg::kTemplateId, r);
            });
        };
        open[kPasteSpecialDialog] = [] {
            return RunAndLook([] {
                TCPasteSpecialRecord r;
                // The names are loaded when the opener runs, not when the map is built; loaded
                // earlier, they would be in one language for both passes.
                r.formats = {{1, fw::LoadResourceString(115)}, {13, fw::LoadResourceString(119)}};
                fw::ui::RunDialog(kPasteSpecialDialog, r);
            });
        };
        open[TCMergeFieldDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCMergeFieldDlg r;
                r.names = QStringList{QStringLiteral("Name"), QStringLiteral("Address")};
                fw::ui::RunDialog(TCMergeFieldDlg::kTemplateId, r);
            });
        };
        open[TCMailMergeWizardRecord::kTemplateId] = [] {
            return RunAndLook([] {
                // The record only points to this, so it has to stay alive until RunDialog returns.
                // The label wizard below does the same with three locals.
                MergeRunInfo info;
                TCMailMergeWizardRecord r;
                r.info = &info;
                fw::ui::RunDialog(TCMailMergeWizardRecord::kTemplateId, r);
            });
        };
        open[TCLabelMergeWizardRecord::kTemplateId] = [] {
            return RunAndLook([] {
                MergeRunInfo info;
                CLabel label;
                int start = 0;
                TCLabelMergeWizardRecord r{&info, &label, &start, false};
                fw::ui::RunDialog(TCLabelMergeWizardRecord::kTemplateId, r);
            });
        };
        open[TCLinkHistoryDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCLinkHistoryDlg r;
                r.history = QStringList{QStringLiteral("http://example.org/")};
                fw::ui::RunDialog(TCLinkHistoryDlg::kTemplateId, r);
            });
        };
        open[TCAddressDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCAddressDlg r;
                r.history = QStringList{QStringLiteral("http://example.org/")};
                fw::ui::RunDialog(TCAddressDlg::kTemplateId, r);
            });
        };
        // The presentation settings over a small document with show records, and the two
        // template dialogs (empty template folders).
        open[TCPresentSettingsRecord::kTemplateId] = [] {
            pagetest::PageDoc maker;
            maker.Make(2, false);
            // Declared after the document's maker and so destroyed before it: the view must not
            // outlast the document it shows.
            CZelView view(&maker.Doc());
            view.OnInitialUpdate();
            return RunAndLook([&view] { ShowPresentationDialog(&view, 0); });
        };
        open[TCPresentStyleRecord::kTemplateId] = [] {
            return RunAndLook([] {
                TCPresentStyleRecord r;
                fw::ui::RunDialog(TCPresentStyleRecord::kTemplateId, r);
            });
        };
        open[TCPresentWizardRecord::kTemplateId] = [] {
            return RunAndLook([] {
                TCPresentWizardRecord r;
                fw::ui::RunDialog(TCPresentWizardRecord::kTemplateId, r);
            });
        };
        open[TCFramePosDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCFramePosDlg r;
                r.DoModal();
            });
        };
        open[TCFrameSizeDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCFrameSizeDlg r;
                r.m_width = r.m_height = 1440;
                r.m_maxWidth = r.m_maxHeight = 14400;
                r.m_several = true;
                r.DoModal();
            });
        };
        open[TCGridDivideDlg::kTemplateId] = [] {
            return RunAndLook([] {
                TCGridDivideDlg r;
                r.DoModal();
            });
        };
        return open;
    }

    fw::TempProfile m_profile;
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DialogTexts, EveryRegisteredDialogNamesItsControlsInEnglishAndKorean)
{
    // One map serves both languages, since its functions hold no text of either.
    std::map<int, std::function<Look()>> openers = Openers();
    // Texts by template and then by control, filled in the first pass for the second to compare
    // with. English must therefore stay first in the list of languages.
    std::map<int, std::map<QString, QString>> english;
    for (const unsigned short language : {uint16_t(0x0409), uint16_t(0x0412)}) {
        // Lives for one turn of the loop, so the English satellite is put away before the Korean
        // one is loaded, even if a failed assertion leaves the test.
        Language satellite(language);
        ASSERT_TRUE(satellite.Loaded()) << std::hex << language;
        // The registered templates lead the walk, not the openers: a new dialog without an opener
        // fails, while an opener whose template is not registered is simply not run.
        for (const int id : fw::ui::RegisteredDialogTemplates()) {
            // The id is written before the switch to hexadecimal and reads in decimal: "template
            // 59355, language 412".
            SCOPED_TRACE(::testing::Message() << "template " << id << ", language " << std::hex << language);
            const auto opener = openers.find(id);
            ASSERT_NE(opener, openers.end()) << "a registered dialog this walk does not open";
            const Look look = opener->second();
            ASSERT_TRUE(look.shown) << "the dialog did not show";
            // These failures do not stop the test, so one run lists the problems of all the
            // dialogs it reaches; a missing opener or a dialog that did not show ends it.
            for (const QString& problem : look.problems)
                ADD_FAILURE() << problem.toStdString();
            if (language == 0x0409) {
                english[id] = look.texts;
                continue;
            }
            // Interface texts with Latin letters are the English ones left untranslated; names (the
            // program's, the menu themes') stay as they are.
            const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}"));
            // Read while the Korean satellite is in force, like the texts they are compared with.
            const QStringList names{fw::ProgramCaption(), CMainFrame::MenuThemeLabel(129), CMainFrame::MenuThemeLabel(130),
                                    CMainFrame::MenuThemeLabel(131)};
            for (const auto& [key, text] : look.texts) {
                const auto same = english[id].find(key);
                // Four conditions make a failure: the control exists in English, the text is the
                // same, it has two Latin letters in a row, and it is not a name. "Close" in both
                // languages fails, while "10" or a lone "X" passes. A control found only in the
                // Korean dialog has nothing to be compared with and is passed over.
                if (same != english[id].end() && same->second == text && latin.match(text).hasMatch()
                    && !names.contains(text))
                    ADD_FAILURE() << key.toStdString() << ": \"" << text.toStdString() << "\" in both languages";
            }
        }
    }
}
