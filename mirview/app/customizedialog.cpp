/*
 * Builds and runs the tool bar sheet in two layers: a plain record that reads the menu categories
 * and the frame's bars, and a Qt dialog that edits that record. DoModal hands the record to the
 * dialog runner, which reaches the function registered at start-up; that function builds the
 * widgets, writes ticked boxes back into the bar entries and answers OK or Cancel. The bars'
 * visibility changes in Apply, which DoModal calls after an OK and skips after a Cancel.
 */
#include "app/customizedialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/appservices.h"
#include "app/mainframe.h"
#include "app/toolbarpage.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "widgetry/cooltoolbar.h"
#include "widgetry/menuresource.h"

namespace {

constexpr unsigned kCategoryMenu = 743;
constexpr unsigned kCommandsTab = 8363;
constexpr unsigned kToolbarsTab = 8364;
constexpr unsigned kResetButton = 8365;
constexpr unsigned kOkButton = 16629;
constexpr unsigned kCancelButton = 22099;
// Captions of the lists: categories, their commands, the bars.
constexpr unsigned kCategoriesCaption = 22290, kCommandsCaption = 22291, kBarsCaption = 22292;

} // namespace

CToolbarCustomizeDialog::CToolbarCustomizeDialog(CMainFrame& frame, int page) : m_frame(frame), m_page(page)
{
    // Only pop-ups at the top level become categories; a command or separator standing directly in
    // the menu is passed over.
    for (const TCMenuItem& item : LoadMenuResource(kCategoryMenu))
        if (item.kind == TCMenuItem::Kind::Popup)
            m_categories.push_back({PlainText(item.text), MenuCommands(item.children)});
    const std::vector<CMainFrame::ToolbarDescriptor>& set = CMainFrame::ToolbarSet(frame.GetToolbarSetIndex());
    // Slots without a bar are skipped, so an index into m_bars need not be a frame index. Apply
    // therefore goes by resource id.
    for (int i = 0; i < frame.ToolbarCount(); ++i)
        if (CCoolTBarWGX* bar = frame.ToolbarAt(i)) {
            BarEntry entry;
            entry.imageId = bar->GetResourceId();
            entry.name = bar->windowTitle();
            // Not isVisible: the bars of a frame that is not on screen yet are not visible, though
            // nobody hid them, and would be recorded as switched off.
            entry.visible = !bar->isHidden();
            // Bar i is matched with descriptor i of the set; a bar past the end of the set counts
            // as hidden by default.
            entry.shownByDefault = size_t(i) < set.size() && (set[size_t(i)].style & CMainFrame::kBarShown);
            m_bars.push_back(entry);
        }
}

void CToolbarCustomizeDialog::Apply()
{
    // A bar already in the wanted state gets no call, so one the user left alone is not marked as
    // their choice.
    for (const BarEntry& entry : m_bars)
        if (m_frame.IsToolbarVisible(entry.imageId) != entry.visible)
            m_frame.ShowToolbarById(entry.imageId, entry.visible ? 1 : 0, true);
}

void CToolbarCustomizeDialog::ResetBars()
{
    for (BarEntry& entry : m_bars)
        entry.visible = entry.shownByDefault;
}

int CToolbarCustomizeDialog::DoModal()
{
    // Code that calls RunDialog itself gets the edited record back, but has to call Apply to move
    // the bars.
    const int result = fw::ui::RunDialog(kTemplateId, *this);
    if (result == fw::IDOK)
        Apply();
    return result;
}

namespace {

int ShowCustomizeDialog(CToolbarCustomizeDialog& d)
{
    // Without a screen no widget is created, and the Cancel keeps DoModal from applying anything.
    if (!ScreenAvailable())
        return fw::IDCANCEL;
    QDialog dialog(&d.m_frame);
    dialog.setObjectName(QString::number(CToolbarCustomizeDialog::kTemplateId));
    dialog.setWindowTitle(fw::ProgramCaption());
    auto* layout = new QVBoxLayout(&dialog);
    auto* tabs = new QTabWidget(&dialog);
    layout->addWidget(tabs);

    // Commands by category.
    auto* commandsPage = new QWidget(tabs);
    auto* commandsLayout = new QGridLayout(commandsPage);
    auto* categories = new QListWidget(commandsPage);
    auto* commands = new QListWidget(commandsPage);
    auto* categoriesCaption = new QLabel(fw::LoadResourceString(kCategoriesCaption), commandsPage);
    auto* commandsCaption = new QLabel(fw::LoadResourceString(kCommandsCaption), commandsPage);
    categoriesCaption->setBuddy(categories);
    commandsCaption->setBuddy(commands);
    for (const auto& category : d.m_categories)
        categories->addItem(category.name);
    // Connected before setCurrentRow(0) below, whose signal fills the command list for the first
    // category. The row is -1 when no category is current, and the list then stays empty.
    QObject::connect(categories, &QListWidget::currentRowChanged, commands, [&d, commands](int row) {
        commands->clear();
        if (row < 0 || size_t(row) >= d.m_categories.size())
            return;
        for (int id : d.m_categories[size_t(row)].commands) {
            const QString text = PlainText(CommandTip(id));
            // A command without a tip is listed by its number: 57601 would read "57601".
            auto* item = new QListWidgetItem(text.isEmpty() ? QString::number(id) : text, commands);
            item->setData(Qt::UserRole, id);
        }
    });
    commandsLayout->addWidget(categoriesCaption, 0, 0);
    commandsLayout->addWidget(commandsCaption, 0, 1);
    commandsLayout->addWidget(categories, 1, 0);
    commandsLayout->addWidget(commands, 1, 1);
    categories->setCurrentRow(0);
    // The pages must be added in the order of the page constants, because m_page is used as a tab
    // index.
    tabs->addTab(commandsPage, QString());

    // The bars, shown or hidden, and the reset.
    auto* barsPage = new QWidget(tabs);
    auto* barsLayout = new QVBoxLayout(barsPage);
    auto* bars = new QListWidget(barsPage);
    auto* barsCaption = new QLabel(fw::LoadResourceString(kBarsCaption), barsPage);
    barsCaption->setBuddy(bars);
    barsLayout->addWidget(barsCaption);
    const auto fill = [&d, bars] {
        bars->clear();
        for (const auto& entry : d.m_bars) {
            auto* item = new QListWidgetItem(entry.name, bars);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(entry.visible ? Qt::Checked : Qt::Unchecked);
        }
    };
    fill();
    // The list has one row per entry in the order of m_bars, so a row number is also the entry's
    // index.
    QObject::connect(bars, &QListWidget::itemChanged, bars, [&d, bars](QListWidgetItem* item) {
        const int row = bars->row(item);
        if (row >= 0 && size_t(row) < d.m_bars.size())
            d.m_bars[size_t(row)].visible = item->checkState() == Qt::Checked;
    });
    auto* reset = new QPushButton(fw::LoadResourceString(kResetButton), barsPage);
    QObject::connect(reset, &QPushButton::clicked, bars, [&d, fill] {
        d.ResetBars();
        fill();
    });
    barsLayout->addWidget(bars);
    barsLayout->addWidget(reset);
    tabs->addTab(barsPage, QString());

    // The appearance page, as a page of the sheet.
    auto* appearance = new CBCGZelToolBarSetupPage(&d.m_frame, tabs);
    appearance->setWindowFlags(Qt::Widget);
    tabs->addTab(appearance, appearance->windowTitle());
    tabs->setTabText(0, fw::LoadResourceString(kCommandsTab));
    tabs->setTabText(1, fw::LoadResourceString(kToolbarsTab));
    // A page out of range still opens the sheet: with three tabs, -1 gives 0 and 7 gives 2.
    tabs->setCurrentIndex(std::clamp(d.m_page, 0, tabs->count() - 1));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(fw::LoadResourceString(kOkButton));
    buttons->button(QDialogButtonBox::Cancel)->setText(fw::LoadResourceString(kCancelButton));
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const int result = dialog.exec() == QDialog::Accepted ? fw::IDOK : fw::IDCANCEL;
    // Runs after OK and Cancel alike, while the page still exists as a child of the dialog.
    appearance->ApplyMenuEffects();
    return result;
}

} // namespace

void RegisterToolbarCustomizeDialog()
{
    fw::ui::RegisterDialog<CToolbarCustomizeDialog>(CToolbarCustomizeDialog::kTemplateId, ShowCustomizeDialog);
}
