/*
 * Lists a document's scripts beside the script files of a folder and lets the user run, edit,
 * move, copy or bind the selected one. OnFileSelected and OnDocumentSelected clear each other's
 * list, guarded by m_documentSelecting and signal blockers so that the clearing does not undo the
 * new state. Key changes go straight to the profile, and m_keyName names the entry to which the
 * repeat count belongs. Running and editing go through the hooks MacroFileRunner and
 * MacroEditorLauncher, and the outcome returns through the CMacroListDlg record.
 */
#include "automation/macrolist/macrolistdlg.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "automation/macrolist/macrokeys.h"
#include "automation/macrolist/macrorunhook.h"
#include "automation/macrolist/shellfolders.h"
#include "automation/tcif.h"
#include "docfile/zeldoc.h"
#include "fields/field.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/scriptlist.h"
#include "view/zelview.h"

namespace {

constexpr unsigned kIdsNoKey = 21416, kIdsPick = 21644, kIdsExists = 21511, kIdsExistsCaption = 21512;
// Button texts and field labels.
constexpr unsigned kIdsRun = 21690, kIdsEdit = 21691, kIdsClose = 21692, kIdsDocScripts = 21693, kIdsLookIn = 21694,
                   kIdsFiles = 21695, kIdsKey = 21696, kIdsRepeat = 21697;

QLabel* LabelFor(unsigned id, QWidget* field, QWidget* parent)
{
    auto* label = new QLabel(fw::LoadResourceString(id), parent);
    label->setBuddy(field);
    return label;
}
const QString kExtension = QStringLiteral("SBL");

bool IsScriptFile(const QString& path) { return QFileInfo(path).suffix().compare(kExtension, Qt::CaseInsensitive) == 0; }

// A document's script name becomes a file name in the chosen folder: one that could lead
// elsewhere is not written.
bool IsPlainFileName(const QString& name)
{
    // Dots are refused only as the whole name, so "a..b" passes while "../up" fails on its slash.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

int Ask(const QString& text)
{
    return fw::Prompt(text, fw::LoadResourceString(kIdsExistsCaption), fw::MB_YESNO | fw::MB_ICONEXCLAMATION);
}

TCScriptItem* FindScript(TCScriptList* list, const QString& name)
{
    if (!list)
        return nullptr;
    // GetNextItem moves pos to the next entry, a negative pos ends the list, and a null item is
    // skipped. The first exact match wins.
    for (int pos = list->GetFirstPosition(); pos >= 0;)
        if (TCScriptItem* item = list->GetNextItem(pos); item && item->m_name == name)
            return item;
    return nullptr;
}

} // namespace

// Builds the controls, fills them and connects the signals last, so that filling the lists and
// combos does not run the handlers.
CMacroListWindow::CMacroListWindow(CMacroListDlg& record, QWidget* parent) : QDialog(parent), m_record(record)
{
    setObjectName(QString::number(CMacroListDlg::kTemplateId));
    setWindowTitle(fw::LoadResourceString(kIdsExistsCaption));
    // The result is treated as possibly null: later code tests m_doc, or a script list obtained
    // through it, before use.
    m_doc = record.m_view ? record.m_view->GetDocument() : TC_IF::DocumentFromDocId(-1);

    m_title = new QLabel(this);
    m_title->setObjectName(QString::number(kTitleId));
    m_docList = new QListWidget(this);
    m_docList->setObjectName(QString::number(kDocListId));
    m_moveOut = new QPushButton(QStringLiteral(">>"), this);
    m_moveOut->setObjectName(QString::number(kMoveOutId));
    m_copyIn = new QPushButton(QStringLiteral("<<"), this);
    m_copyIn->setObjectName(QString::number(kCopyInId));
    m_folders = new CShellFolderCombo(this);
    m_folders->setObjectName(QString::number(kFolderComboId));
    m_files = new CShellFileList(this);
    m_files->setObjectName(QString::number(kFileListId));
    m_keys = new QComboBox(this);
    m_keys->setObjectName(QString::number(kKeyComboId));
    m_count = new QSpinBox(this);
    m_count->setObjectName(QString::number(kCountId));
    m_run = new QPushButton(fw::LoadResourceString(kIdsRun), this);
    m_run->setObjectName(QString::number(kRunId));
    m_edit = new QPushButton(fw::LoadResourceString(kIdsEdit), this);
    m_edit->setObjectName(QString::number(kEditId));
    auto* close = new QPushButton(fw::LoadResourceString(kIdsClose), this);

    auto* grid = new QGridLayout(this);
    auto* docHead = new QVBoxLayout;
    docHead->addWidget(m_title);
    docHead->addWidget(LabelFor(kIdsDocScripts, m_docList, this));
    grid->addLayout(docHead, 0, 0);
    auto* folderHead = new QHBoxLayout;
    folderHead->addWidget(LabelFor(kIdsLookIn, m_folders, this));
    folderHead->addWidget(m_folders, 1);
    auto* fileHead = new QVBoxLayout;
    fileHead->addLayout(folderHead);
    fileHead->addWidget(LabelFor(kIdsFiles, m_files, this));
    grid->addLayout(fileHead, 0, 2);
    grid->addWidget(m_docList, 1, 0);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_moveOut);
    middle->addWidget(m_copyIn);
    middle->addStretch();
    grid->addLayout(middle, 1, 1);
    grid->addWidget(m_files, 1, 2);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(LabelFor(kIdsKey, m_keys, this));
    bottom->addWidget(m_keys);
    bottom->addWidget(LabelFor(kIdsRepeat, m_count, this));
    bottom->addWidget(m_count);
    bottom->addStretch();
    bottom->addWidget(m_run);
    bottom->addWidget(m_edit);
    bottom->addWidget(close);
    grid->addLayout(bottom, 2, 0, 1, 3);

    if (m_record.m_picker)
        m_run->setText(fw::LoadResourceString(kIdsPick));
    if (m_doc) {
        m_title->setText(m_doc->GetTitle());
        // Scripts whose type text contains E or S are left out; the others are identified by name
        // alone from here on.
        if (TCScriptList* list = m_doc->GetScriptList())
            for (int pos = list->GetFirstPosition(); pos >= 0;)
                if (TCScriptItem* item = list->GetNextItem(pos);
                    item && !item->m_typeText.contains(QLatin1Char('E')) && !item->m_typeText.contains(QLatin1Char('S')))
                    m_docList->addItem(item->m_name);
    }
    // Entry 0 means no key, so table index i is combo entry i + 1; ShowKeyOf and OnKeyChosen rely
    // on this shift.
    m_keys->addItem(fw::LoadResourceString(kIdsNoKey));
    for (const TCMacroKey& k : kMacroKeyTable)
        m_keys->addItem(QLatin1String(k.name));
    m_keys->setCurrentIndex(0);
    // The range clamps what is shown: a stored 0 appears as 1 and a stored 600 as 500.
    m_count->setRange(1, kMaxMacroRepeat);
    m_count->setValue(1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_moveOut, m_copyIn, m_run, m_edit, m_keys, m_count})
        w->setEnabled(false);

    m_folders->onFolderChanged = [this](const QString& folder) {
        m_files->Fill(folder, kExtension);
        FolderShown();
    };
    GoToFolder(StartScriptFolder());

    // This is bound to the list's present selection model; setModel would install a new one and
    // the handler would no longer be called.
    connect(m_files->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { OnFileSelected(); });
    connect(m_files, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) { OnItemActivated(i); });
    connect(m_docList, &QListWidget::itemSelectionChanged, this, [this] { OnDocumentSelected(); });
    // activated reports choices by the user, not calls of setCurrentIndex, so showing a key does
    // not bind one. valueChanged below also fires for changes made in code, hence the signal
    // blockers around those.
    connect(m_keys, &QComboBox::activated, this, [this](int i) { OnKeyChosen(i); });
    connect(m_count, &QSpinBox::valueChanged, this, [this](int v) { OnCountChanged(v); });
    connect(m_run, &QPushButton::clicked, this, [this] { OnRun(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(m_moveOut, &QPushButton::clicked, this, [this] { OnMoveOut(); });
    connect(m_copyIn, &QPushButton::clicked, this, [this] { OnCopyIn(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void CMacroListWindow::GoToFolder(const QString& folder)
{
    m_folders->SetCurrentFolder(folder);
    m_files->Fill(m_folders->CurrentFolder(), kExtension);
    FolderShown();
}

void CMacroListWindow::FolderShown()
{
    // Copying in needs a file chosen in the new folder. A selected document script keeps its
    // buttons, since it does not depend on the folder.
    m_copyIn->setEnabled(false);
    if (SelectedDocumentScript().isEmpty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_moveOut, m_run, m_edit, m_keys, m_count})
            w->setEnabled(false);
        ResetKeyState();
    }
}

QString CMacroListWindow::SelectedDocumentScript() const
{
    const QList<QListWidgetItem*> items = m_docList->selectedItems();
    return items.isEmpty() ? QString() : items.front()->text();
}

QString CMacroListWindow::SelectedScriptPath() const
{
    const QString name = SelectedDocumentScript();
    if (!name.isEmpty())
        return DocumentScriptKeyPath(m_doc ? m_doc->GetTitle() : QString(), name);
    return m_files->SelectedFile();
}

void CMacroListWindow::SetCountControls(bool enabled) { m_count->setEnabled(enabled); }

void CMacroListWindow::ResetKeyState()
{
    // With the name cleared and the signals blocked, setting the spin box back to 1 cannot be
    // stored as a new count for the key.
    m_keyName.clear();
    m_keyNumber = -1;
    const QSignalBlocker blockKeys(m_keys);
    const QSignalBlocker blockCount(m_count);
    m_keys->setCurrentIndex(0);
    m_count->setValue(1);
    SetCountControls(false);
}

void CMacroListWindow::ShowKeyOf(const QString& path, bool force)
{
    int count = 0;
    const int key = FindMacroKeyOf(path, &count);
    if (key < 0) {
        if (force)
            ResetKeyState();
        return;
    }
    m_keyName = QLatin1String(kMacroKeyTable[key].name);
    m_keyNumber = kMacroKeyTable[key].number;
    // Showing the stored count writes nothing back.
    const QSignalBlocker blockKeys(m_keys);
    const QSignalBlocker blockCount(m_count);
    m_keys->setCurrentIndex(key + 1);
    // Only the low 16 bits are used, so 65539 appears as 3; the spin box then limits the result to
    // its range.
    m_count->setValue(count & 0xFFFF);
    SetCountControls(true);
}

void CMacroListWindow::OnFileSelected()
{
    const QModelIndexList rows = m_files->selectionModel()->selectedIndexes();
    const QModelIndex item = rows.isEmpty() ? QModelIndex() : rows.front();
    if (item.isValid() && !m_files->IsFolder(item)) {
        ShowKeyOf(m_files->PathOf(item), !m_documentSelecting);
        for (QWidget* w : std::initializer_list<QWidget*>{m_copyIn, m_keys, m_run, m_edit})
            w->setEnabled(true);
    } else {
        // OnDocumentSelected clears the file selection and so lands here; the flag keeps the key,
        // Run and Edit states it has just set.
        if (!m_documentSelecting) {
            ResetKeyState();
            for (QWidget* w : std::initializer_list<QWidget*>{m_keys, m_run, m_edit})
                w->setEnabled(false);
        }
        m_copyIn->setEnabled(false);
    }
    if (item.isValid()) {
        // A selected row, folder or file, releases the document script. The signal is blocked
        // because OnDocumentSelected would see an empty selection and disable the Run, Edit and
        // key controls enabled above.
        const QSignalBlocker block(m_docList);
        m_docList->clearSelection();
        m_moveOut->setEnabled(false);
    }
}

void CMacroListWindow::OnDocumentSelected()
{
    const QString name = SelectedDocumentScript();
    if (name.isEmpty()) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_moveOut, m_run, m_edit, m_keys})
            w->setEnabled(false);
        return;
    }
    ShowKeyOf(DocumentScriptKeyPath(m_doc ? m_doc->GetTitle() : QString(), name), true);
    m_moveOut->setEnabled(true);
    m_run->setEnabled(true);
    m_edit->setEnabled(true);
    // Keys hold files only.
    m_keys->setEnabled(false);
    // clearSelection calls OnFileSelected at once, so the flag has to be up for exactly this call.
    m_documentSelecting = true;
    m_files->clearSelection();
    m_documentSelecting = false;
    m_copyIn->setEnabled(false);
}

void CMacroListWindow::OnKeyChosen(int index)
{
    const QString path = SelectedScriptPath();
    if (path.isEmpty())
        return;
    // The old key is freed before the new one is written. Moving from key 3 to key 5 empties
    // Macro#3 and then fills Macro#5, replacing whatever that key held; choosing the same key
    // again clears and rewrites it.
    const int held = FindMacroKeyOf(path);
    if (held >= 0)
        SaveMacroKeyAssignment(QLatin1String(kMacroKeyTable[held].name), QString(), -1);
    if (index > 0 && index <= 10) {
        m_keyName = QLatin1String(kMacroKeyTable[index - 1].name);
        m_keyNumber = kMacroKeyTable[index - 1].number;
        SetCountControls(true);
        SaveMacroKeyAssignment(m_keyName, path, m_count->value());
    } else {
        m_keyName.clear();
        m_keyNumber = -1;
        SetCountControls(false);
    }
}

void CMacroListWindow::OnCountChanged(int value)
{
    if (m_keyName.isEmpty())
        return;
    QString path;
    int count = 0;
    // Saving writes path and count together, so the path is read back first to be kept.
    if (LoadMacroKeyAssignment(m_keyName, &path, 260, &count))
        SaveMacroKeyAssignment(m_keyName, path, value);
}

QString CMacroListWindow::WriteDocumentScript(const QString& name, const QString& folder)
{
    TCScriptList* list = m_doc ? m_doc->GetScriptList() : nullptr;
    if (!FindScript(list, name))
        return QString();
    // The file name is fixed, so the caller must supply a folder of its own. An empty result means
    // an unknown name or a failed write.
    const QString path = QDir(folder).filePath(QStringLiteral("ZAV.SBL"));
    return list->SaveScriptToFile(name, path) ? path : QString();
}

void CMacroListWindow::OnRun()
{
    if (m_record.m_picker) {
        // A pick is told apart only by m_pickedName, because the dialog closes with the same
        // result as the Close button.
        m_record.m_pickedName = SelectedDocumentScript();
        reject();
        return;
    }
    const QString name = SelectedDocumentScript();
    if (name.isEmpty()) {
        const QString file = m_files->SelectedFile();
        if (file.isEmpty() || !IsScriptFile(file))
            return;
        m_record.m_selectedPath = file;
        resize(0, 0);
        // A run from the dialog is a single one; the repeat count applies to the macro keys.
        if (MacroFileRunner())
            MacroFileRunner()(file, 1);
        else
            ReportNoMacroRunner();
        accept();
        return;
    }
    // A script the document carries runs from a folder only this user can enter, and goes
    // with it after the run.
    if (!FindScript(m_doc ? m_doc->GetScriptList() : nullptr, name))
        return;
    // Consent comes before anything is written, so a refusal leaves no copy on disk and the dialog
    // open.
    if (!DocumentScriptsMayRun(m_doc))
        return;
    // The folder and the script in it are deleted when this function returns, so the runner must
    // be done with the file by the time its call returns. m_selectedPath then names a file that no
    // longer exists.
    QTemporaryDir folder;
    const QString path = folder.isValid() ? WriteDocumentScript(name, folder.path()) : QString();
    if (path.isEmpty())
        return;
    m_record.m_selectedPath = path;
    if (MacroFileRunner())
        MacroFileRunner()(path, 1);
    else
        ReportNoMacroRunner();
    accept();
}

void CMacroListWindow::OnEdit()
{
    const QString name = SelectedDocumentScript();
    QString path;
    if (name.isEmpty()) {
        path = m_files->SelectedFile();
        if (path.isEmpty() || !IsScriptFile(path))
            return;
    } else {
        TCScriptList* list = m_doc ? m_doc->GetScriptList() : nullptr;
        if (!FindScript(list, name))
            return;
        // The editor keeps the copy after the dialog: a fresh name in the user's own script
        // folder, made exclusively. Edits do not return to the document.
        QTemporaryFile temp(QDir(StartScriptFolder()).filePath(QStringLiteral("ZAVXXXXXX.tmp")));
        // The file must outlive this object for the editor, so a failed save below has to remove
        // it by hand.
        temp.setAutoRemove(false);
        if (!temp.open())
            return;
        path = temp.fileName();
        // Opening created the file and settled its name; it is closed so that SaveScriptToFile can
        // write to it by path.
        temp.close();
        if (!list->SaveScriptToFile(name, path)) {
            QFile::remove(path);
            return;
        }
    }
    m_record.m_selectedPath = path;
    if (MacroEditorLauncher())
        MacroEditorLauncher()(path);
    accept();
}

void CMacroListWindow::OnMoveOut()
{
    const QString name = SelectedDocumentScript();
    TCScriptList* list = m_doc ? m_doc->GetScriptList() : nullptr;
    m_moveOut->setEnabled(false);
    if (!list || !IsPlainFileName(name))
        return;
    const QString target = QDir(m_files->CurrentFolder()).filePath(name + QLatin1Char('.') + kExtension);
    if (QFileInfo::exists(target) && Ask(target + fw::LoadResourceString(kIdsExists)) != fw::IDYES)
        return;
    // The file is written before the script is removed, so a failed write leaves the script in the
    // document.
    if (!list->SaveScriptToFile(name, target))
        return;
    list->RemoveScript(name);
    m_doc->SetModifiedFlag(true);
    // Deleting the selected row would otherwise call OnDocumentSelected in the middle of the loop.
    const QSignalBlocker block(m_docList);
    for (QListWidgetItem* item : m_docList->findItems(name, Qt::MatchExactly))
        delete item;
    m_files->Fill(m_files->CurrentFolder(), kExtension);
}

void CMacroListWindow::OnCopyIn()
{
    TCScriptList* list = m_doc ? m_doc->GetScriptList() : nullptr;
    const QString file = m_files->SelectedFile();
    if (!list || file.isEmpty() || !IsScriptFile(file))
        return;
    // Only the last suffix goes: "a.b.sbl" becomes the script "a.b".
    const QString name = QFileInfo(file).completeBaseName();
    // Replacing means removing the old script and its row first, so the name is not listed twice.
    // m_doc needs no test here, as the list was obtained through it.
    if (FindScript(list, name)) {
        if (Ask(DocumentScriptKeyPath(m_doc->GetTitle(), name) + fw::LoadResourceString(kIdsExists)) != fw::IDYES)
            return;
        list->RemoveScript(name);
        const QSignalBlocker block(m_docList);
        for (QListWidgetItem* item : m_docList->findItems(name, Qt::MatchExactly))
            delete item;
    }
    if (list->AddScript(name, QString(), file, QString(), TCScriptList::kContent) >= 0) {
        m_doc->SetModifiedFlag(true);
        m_docList->addItem(name);
    }
}

void CMacroListWindow::OnItemActivated(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    if (m_files->IsFolder(index)) {
        GoToFolder(m_files->PathOf(index));
        return;
    }
    OnRun();
}

void RegisterMacroListDialog()
{
    fw::ui::RegisterDialog<CMacroListDlg>(CMacroListDlg::kTemplateId, [](CMacroListDlg& record) {
        // Without a screen the request ends as cancelled and no window is built.
        if (!ScreenAvailable())
            return int(fw::IDCANCEL);
        // The window lives for this one run and keeps a reference to the record, so its results
        // remain after the window is gone.
        CMacroListWindow window(record, record.m_view);
        return window.exec() == QDialog::Accepted ? int(fw::IDOK) : int(fw::IDCANCEL);
    });
}
