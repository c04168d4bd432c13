#include "dialogs/printsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "framework/print/spooler.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "print/printjob.h"

namespace {

template <class W>
W* Control(QWidget* parent, int id, QGridLayout* grid, int row, int col)
{
    auto* w = new W(parent);
    w->setObjectName(QString::number(id));
    grid->addWidget(w, row, col);
    return w;
}

QCheckBox* Check(QWidget* parent, int id, unsigned textId, QGridLayout* grid, int row)
{
    auto* c = Control<QCheckBox>(parent, id, grid, row, 0);
    c->setText(fw::LoadResourceString(textId));
    return c;
}

} // namespace

TCDlgPrintPage::TCDlgPrintPage()
{
    setObjectName(QStringLiteral("577"));
    auto* g = new QGridLayout(this);
    m_printer = Control<QComboBox>(this, 100, g, 0, 0);
    m_state = Control<QLabel>(this, 203, g, 1, 0);
    m_driver = Control<QLabel>(this, 205, g, 2, 0);
    m_port = Control<QLabel>(this, 207, g, 3, 0);
    m_comment = Control<QLabel>(this, 211, g, 4, 0);
    for (int i = 0; i < 6; ++i)
        m_range[i] = Control<QRadioButton>(this, 10051 + i, g, 5 + i, 0);
    m_from = Control<QSpinBox>(this, 10011, g, 7, 1);
    m_to = Control<QSpinBox>(this, 10012, g, 7, 2);
    m_copies = Control<QSpinBox>(this, 10013, g, 11, 0);
    m_copies->setRange(1, 32767);
    m_collate = Control<QCheckBox>(this, 1274, g, 12, 0);
    m_which = Control<QComboBox>(this, 1407, g, 13, 0);
    m_sizeMode = Control<QComboBox>(this, 1698, g, 14, 0);
    m_scale = Control<QSpinBox>(this, 1408, g, 14, 1);
    m_scale->setRange(1, 1000);
    m_scale->setValue(100);
    connect(m_printer, &QComboBox::currentIndexChanged, this, [this] { OnPrinterChanged(); });
    connect(m_sizeMode, &QComboBox::currentIndexChanged, this,
            [this](int mode) { m_scale->setEnabled(mode == 2); });
    // Typing a page number chooses the from/to range.
    connect(m_from, &QSpinBox::valueChanged, this, [this] { m_range[2]->setChecked(true); });
    connect(m_to, &QSpinBox::valueChanged, this, [this] { m_range[2]->setChecked(true); });
    const auto setRange = [this](int from, int to) {
        const QSignalBlocker a(m_from), b(m_to);
        m_from->setValue(from);
        m_to->setValue(to);
    };
    connect(m_range[0], &QRadioButton::clicked, this, [this, setRange] { setRange(1, m_pageCount); });
    connect(m_range[1], &QRadioButton::clicked, this, [this, setRange] { setRange(m_currentPage, m_currentPage); });
    connect(m_range[3], &QRadioButton::clicked, this, [this, setRange] { setRange(1, m_currentPage); });
    connect(m_range[4], &QRadioButton::clicked, this, [this, setRange] { setRange(m_currentPage, m_pageCount); });
}

void TCDlgPrintPage::OnInitDialog(const QString& currentPrinter, int pageCount, int currentPage, bool hasSelection)
{
    m_pageCount = std::max(1, pageCount);
    m_currentPage = std::clamp(currentPage, 1, m_pageCount);
    for (unsigned id : {22064u, 22065u, 22066u})
        m_which->addItem(fw::LoadResourceString(id));
    for (unsigned id : {22203u, 22204u, 22205u})
        m_sizeMode->addItem(fw::LoadResourceString(id));
    m_scale->setEnabled(false);
    m_from->setRange(1, m_pageCount);
    m_to->setRange(1, m_pageCount);
    m_from->setValue(1);
    m_to->setValue(m_pageCount);
    m_range[0]->setChecked(true);
    m_range[5]->setEnabled(hasSelection);
    const std::vector<fw::print::Destination> dests = fw::print::ListDestinations();
    int select = -1, fallback = -1;
    {
        const QSignalBlocker block(m_printer);
        for (const fw::print::Destination& d : dests) {
            m_printers.push_back(d.name);
            m_printer->addItem(d.name);
            if (d.name == currentPrinter && select < 0)
                select = int(m_printers.size()) - 1;
            if (d.isDefault && fallback < 0)
                fallback = int(m_printers.size()) - 1;
        }
    }
    PrintState().devModeCache.assign(m_printers.size(), std::nullopt);
    if (select < 0)
        select = fallback >= 0 ? fallback : (m_printers.empty() ? -1 : 0);
    m_printer->setCurrentIndex(select);
    OnPrinterChanged();
}

void TCDlgPrintPage::OnPrinterChanged()
{
    const int i = m_printer->currentIndex();
    if (i < 0 || size_t(i) >= m_printers.size())
        return;
    fw::print::Destination d;
    fw::print::FindDestination(m_printers[size_t(i)], &d);
    m_state->setText(PrinterStateText(d.name));
    m_driver->setText(d.makeModel);
    m_port->setText(d.deviceUri);
    m_comment->setText(d.info);
    PrintState().currentPrinter = d.name;
}

bool TCDlgPrintPage::OnKillActive()
{
    if (m_scale->value() < 10 || m_scale->value() > 400) {
        ::AppMessageBox(fw::LoadResourceString(22174), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

TCDlgPrintExPage::TCDlgPrintExPage()
{
    setObjectName(QStringLiteral("578"));
    auto* g = new QGridLayout(this);
    m_reverse = Check(this, 10071, 0, g, 0);
    m_banding = Check(this, 10072, 0, g, 1);
    m_bound = Check(this, 10073, 0, g, 2);
    m_toFile = Check(this, 10074, 0, g, 3);
    m_handouts = Check(this, 10076, 0, g, 4);
    m_firstNumberOn = Check(this, 10077, 0, g, 5);
    m_fileName = Check(this, 10078, 0, g, 6);
    m_fullPath = Check(this, 10079, 0, g, 7);
    m_pageNumbers = Check(this, 10080, 0, g, 8);
    m_position = Control<QComboBox>(this, 100, g, 9, 0);
    m_perSheetOn = Check(this, 1410, 0, g, 10);
    m_updateFields = Check(this, 1409, 0, g, 11);
    m_firstNumber = Control<QSpinBox>(this, 10011, g, 5, 1);
    m_firstNumber->setRange(-32768, 32767);
    m_firstNumber->setValue(1);
    m_perSheet = Control<QSpinBox>(this, 10012, g, 10, 1);
    m_perSheet->setRange(2, 25);
    m_tiles = Check(this, 10075, 0, g, 12);
    m_boundList = Control<QComboBox>(this, 1416, g, 2, 1);
    // Several pages per sheet and tiles exclude each other.
    connect(m_perSheetOn, &QCheckBox::toggled, this, [this](bool on) {
        m_perSheet->setEnabled(on);
        if (on)
            m_tiles->setChecked(false);
    });
    connect(m_tiles, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_perSheetOn->setChecked(false);
    });
    connect(m_firstNumberOn, &QCheckBox::toggled, m_firstNumber, &QWidget::setEnabled);
    connect(m_fileName, &QCheckBox::toggled, this, [this](bool on) {
        m_fullPath->setEnabled(on);
        UpdatePositionRule();
    });
    connect(m_fullPath, &QCheckBox::toggled, this, [this] { UpdatePositionRule(); });
    connect(m_pageNumbers, &QCheckBox::toggled, this, [this] { UpdatePositionRule(); });
    connect(m_bound, &QCheckBox::toggled, this, [this](bool on) {
        m_toFile->setEnabled(!on);
        TCPrintOptions::Current().setPrintBoundDocuments(on);
    });
}

void TCDlgPrintExPage::UpdatePositionRule()
{
    m_position->setEnabled(!m_pageNumbers->isChecked() || m_fileName->isChecked() || m_fullPath->isChecked());
}

void TCDlgPrintExPage::OnInitDialog(const std::vector<QString>& boundDocuments)
{
    for (unsigned id = 22067; id <= 22072; ++id)
        m_position->addItem(fw::LoadResourceString(id));
    m_position->setCurrentIndex(0);
    const bool any = !boundDocuments.empty();
    m_bound->setEnabled(any);
    m_boundList->setEnabled(any);
    for (const QString& p : boundDocuments)
        m_boundList->addItem(p.mid(std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/'))) + 1));
    m_firstNumber->setEnabled(false);
    m_perSheet->setEnabled(false);
    m_updateFields->setChecked(true);
    m_updateFields->setEnabled(false);
    m_fullPath->setEnabled(false);
    UpdatePositionRule();
}

TCPrintSheet::TCPrintSheet(QWidget* parent) : CFPropertySheet(kCaption, parent)
{
    m_page = new TCDlgPrintPage;
    m_exPage = new TCDlgPrintExPage;
    AddPage(m_page, QString());
    AddPage(m_exPage, QString());
}

void TCPrintSheet::accept()
{
    if (!m_page->OnKillActive()) {
        SetActivePage(0);
        return;
    }
    CFPropertySheet::accept();
}

void TCPrintSheet::Read(TCPrintSheetRecord& r) const
{
    const TCDlgPrintPage& p = *m_page;
    const TCDlgPrintExPage& e = *m_exPage;
    const int i = p.m_printer->currentIndex();
    r.printer = i >= 0 && size_t(i) < p.m_printers.size() ? p.m_printers[size_t(i)] : QString();
    r.from = p.m_from->value();
    r.to = p.m_to->value();
    r.selection = p.m_range[5]->isChecked();
    r.copies = p.m_copies->value();
    r.collate = p.m_collate->isChecked();
    r.oddEven = std::max(0, p.m_which->currentIndex());
    r.sizeMode = std::max(0, p.m_sizeMode->currentIndex());
    r.scale = p.m_scale->value();
    r.reverse = e.m_reverse->isChecked();
    r.banding = e.m_banding->isChecked();
    r.bound = e.m_bound->isChecked();
    r.toFile = e.m_toFile->isChecked();
    r.handouts = e.m_handouts->isChecked();
    r.firstNumberOn = e.m_firstNumberOn->isChecked();
    r.firstNumber = e.m_firstNumber->value();
    r.fileName = e.m_fileName->isChecked();
    r.fullPath = e.m_fullPath->isChecked();
    r.pageNumbers = e.m_pageNumbers->isChecked();
    r.position = e.m_position->currentIndex();
    r.perSheetOn = e.m_perSheetOn->isChecked();
    r.perSheet = e.m_perSheet->value();
    r.tiles = e.m_tiles->isChecked();
    r.updateFields = e.m_updateFields->isChecked();
}

void TCPrintSheet::Init(const TCPrintSheetRecord& r)
{
    m_page->OnInitDialog(r.currentPrinter, r.pageCount, r.currentPage, r.hasSelection);
    m_page->m_collate->setChecked(r.collate);
    m_exPage->OnInitDialog(r.boundDocuments);
}

void RegisterPrintSheet()
{
    fw::ui::RegisterDialog<TCPrintSheetRecord>(TCPrintSheet::kTemplate, [](TCPrintSheetRecord& r) {
        TCPrintSheet sheet;
        sheet.Init(r);
        if (sheet.DoModal() != fw::IDOK)
            return fw::IDCANCEL;
        sheet.Read(r);
        return fw::IDOK;
    });
}
