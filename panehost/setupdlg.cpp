/*
 * Lets the user order, enable and configure the pane modules, and writes the list when OK is
 * pressed. OnInitDialog fills m_records from a refreshed list and gives each record a row at the
 * same index; the handlers rely on that pairing, so both sides must be changed together. Check
 * marks live in the list widget until OnOK copies them into the records. m_modified opens the way
 * to OK, and m_filling mutes the change handler while the code itself edits the rows.
 */
#include "panehost/setupdlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "framework/prompt.h"
#include "framework/ui/dialogrunner.h"
#include "panehost.h"
#include "panehost/hostmodule.h"

namespace {

// Texts of the dialog in the satellite: the caption, then the controls by id.
constexpr unsigned kCaptionString = 10300;
// The last three digits of the control id select the string: an id of 1003 would give 10303. A
// multiple of 1000 would land on the caption.
constexpr unsigned ControlString(int id) { return 10300u + unsigned(id % 1000); }

// The order sets the layout: the first four stand beside the list in rows 0 to 3, the last two go
// to rows 5 and 6, because the description fills row 4 across both columns. m_buttons uses the
// same indexes.
constexpr int kButtonIds[6] = {CDockSetupDlg::kSettings, CDockSetupDlg::kSecond, CDockSetupDlg::kUp,
                               CDockSetupDlg::kDown,     CDockSetupDlg::kOk,     CDockSetupDlg::kCancel};

} // namespace

CDockSetupDlg::CDockSetupDlg(CZelTemp2* owner) : m_template(owner)
{
    setWindowTitle(panehost::String(kCaptionString));
    auto* grid = new QGridLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(kList));
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_description = new QLabel(this);
    m_description->setObjectName(QString::number(kDescription));
    m_description->setWordWrap(true);
    grid->addWidget(m_list, 0, 0, 4, 1);
    grid->addWidget(m_description, 4, 0, 1, 2);
    for (int i = 0; i < 6; ++i) {
        m_buttons[i] = new QPushButton(panehost::String(ControlString(kButtonIds[i])), this);
        m_buttons[i]->setObjectName(QString::number(kButtonIds[i]));
        // Without this a focused button would take over the Enter key from OK, the default.
        m_buttons[i]->setAutoDefault(false);
        grid->addWidget(m_buttons[i], i < 4 ? i : i + 1, 1);
    }
    Button(kOk)->setDefault(true);
    connect(m_list, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        if (!m_filling) {
            m_modified = 1;
            UpdateControls();
        }
    });
    connect(Button(kUp), &QPushButton::clicked, this, [this] { OnMove(-1); });
    connect(Button(kDown), &QPushButton::clicked, this, [this] { OnMove(1); });
    connect(Button(kSettings), &QPushButton::clicked, this, [this] { OnSettings(false); });
    connect(Button(kSecond), &QPushButton::clicked, this, [this] { OnSettings(true); });
    connect(Button(kOk), &QPushButton::clicked, this, [this] { OnOK(); });
    connect(Button(kCancel), &QPushButton::clicked, this, [this] { OnCancel(); });
}

// Gives null for an id outside kButtonIds; the callers here use the result unchecked, so a new
// button must be entered in that table first.
QPushButton* CDockSetupDlg::Button(int id) const
{
    for (int i = 0; i < 6; ++i)
        if (kButtonIds[i] == id)
            return m_buttons[i];
    return nullptr;
}

QString CDockSetupDlg::Description() const { return m_description->text(); }

void CDockSetupDlg::OnInitDialog()
{
    m_records = panehost::RefreshDLVList();
    m_filling = true;
    m_list->clear();
    for (const panehost::tagDLVINFO& r : m_records) {
        auto* item = new QListWidgetItem(r.title, m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(r.enabled ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Reset after the rows are filled and the first is selected, so the dialog opens with OK
    // disabled.
    m_modified = 0;
    UpdateControls();
}

int CDockSetupDlg::DoModal()
{
    // The rows are filled here, before the dialog runs; the registered runner below just executes
    // it and maps the result.
    OnInitDialog();
    return fw::ui::RunDialog(panehost::kSetupTemplate, *this);
}

void CDockSetupDlg::RegisterScreenDialog()
{
    fw::ui::RegisterDialog<CDockSetupDlg>(panehost::kSetupTemplate,
                                          [](CDockSetupDlg& d) { return d.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL; });
}

void CDockSetupDlg::UpdateControls()
{
    const int row = m_list->currentRow();
    // The row is -1 with nothing selected, and the records may already be empty while rows remain,
    // so both ends are checked before indexing.
    const bool selected = row >= 0 && row < int(m_records.size());
    m_description->setText(selected ? m_records[size_t(row)].description : QString());
    Button(kUp)->setEnabled(selected && row > 0);
    Button(kDown)->setEnabled(selected && row + 1 < int(m_records.size()));
    Button(kSettings)->setEnabled(selected && (m_records[size_t(row)].flags & panehost::kHasSettings));
    Button(kSecond)->setEnabled(selected && (m_records[size_t(row)].flags & panehost::kHasSecond));
    Button(kOk)->setEnabled(m_modified != 0);
}

void CDockSetupDlg::OnSelectionChanged() { UpdateControls(); }

void CDockSetupDlg::OnMove(int step)
{
    const int row = m_list->currentRow();
    const int other = row + step;
    if (row < 0 || other < 0 || other >= m_list->count())
        return;
    m_filling = true;
    // Moving row 2 up takes item 2 out and inserts it at 1, check mark included; records 2 and 1
    // are then swapped to match. Taking the item can change the selection and update the controls
    // with the records still unswapped, so they are updated again at the end.
    QListWidgetItem* item = m_list->takeItem(row);
    m_list->insertItem(other, item);
    m_filling = false;
    std::swap(m_records[size_t(row)], m_records[size_t(other)]);
    m_list->setCurrentRow(other);
    m_modified = 1;
    UpdateControls();
}

void CDockSetupDlg::OnSettings(bool second)
{
    const int row = m_list->currentRow();
    if (row < 0 || row >= int(m_records.size()))
        return;
    const QString name = m_records[size_t(row)].fileName;
    // The library object stays in scope until the method returns, so the module is still held when
    // release is called.
    panehost::ModuleLibrary library = panehost::ProbeDLVModule(name);
    tagDLVAPP* app = panehost::GetApplication(library);
    if (!app)
        return;
    int changed = 0;
    // A module's exception is reported; a crash in it ends the program like any other.
    try {
        if (second && app->second)
            app->second(this);
        else if (!second && app->settings)
            changed = app->settings(this);
    } catch (...) {
        panehost::ShowMessage(panehost::String(second ? panehost::kIdsSecondFunctionFailed : panehost::kIdsSettingsFailed),
                              fw::ProgramCaption(), fw::MB_OK | fw::MB_ICONSTOP);
    }
    if (app->release)
        app->release(app);
    // Changed settings are passed to the template at once and also enable OK. After an exception
    // changed is still 0, so neither happens.
    if (changed && !second) {
        if (m_template)
            m_template->UpdateDLVSetup(name);
        m_modified = 1;
    }
    UpdateControls();
}

void CDockSetupDlg::OnOK()
{
    // With nothing changed the dialog stays open and nothing is written.
    if (!m_modified)
        return;
    // Rows and records share their order, so the index alone pairs a check mark with its module.
    for (int i = 0; i < m_list->count() && i < int(m_records.size()); ++i)
        m_records[size_t(i)].enabled = m_list->item(i)->checkState() == Qt::Checked ? 1 : 0;
    panehost::WriteDLVCache(m_records);
    m_records.clear();
    done(QDialog::Accepted);
}

void CDockSetupDlg::OnCancel()
{
    // Drops the edited order and leaves the cache alone; settings already passed to the template
    // are not taken back.
    m_records.clear();
    done(QDialog::Rejected);
}
