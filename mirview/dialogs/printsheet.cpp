/*
 * Builds the two-page print sheet and the printer properties dialog, and paints the sheet's
 * preview. Init fills the pages from the caller's record, the choices then live in the controls,
 * and Read copies them back after OK. PrintState() holds one device mode slot for each listed
 * printer; the measurements of the chosen printer go to the sheet through SetPrinterValues. Both
 * pages' previews are painted by one method of the sheet from one cached bitmap, so a change of
 * its content must free the cache or mark it stale before the repaint, while a change of size
 * alone just repaints.
 */
#include "dialogs/printsheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QGuiApplication>
#include <QDialogButtonBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "docfile/zeldoc.h"
#include "drawing/drawhelpers.h"
#include "framework/gdi/dc.h"
#include "framework/print/printerdc.h"
#include "framework/print/spooler.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "framework/ui/dialogrunner.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "print/previewpage.h"
#include "print/printjob.h"
#include "view/zelview.h"

namespace {

// Makes a control, names it by its numeric id and puts it into the grid. The name matters beyond
// the layout: lookups such as the one in RefreshPreview find controls by it. The parent owns the
// control.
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

// An edit with its spin buttons: turning the buttons (not typing) runs the page's spin rule.
class SpinEdit : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // Runs after the step, so it sees the new value. setValue does not pass through stepBy, so two
    // edits that correct each other from here do not call each other back.
    std::function<void()> turned;
    void stepBy(int steps) override
    {
        QSpinBox::stepBy(steps);
        if (turned)
            turned();
    }
};

constexpr int kPreviewControl = 11410;
constexpr int kCollatedBitmap = 586, kUncollatedBitmap = 587;
// Labels: 1274 collate, then the extra page's check boxes 10071..10080 at 40571..40580, 1410 and
// 1409 at 40581 and 40582.
constexpr unsigned kCollateLabel = 40570;
constexpr unsigned kExLabels = 40570;
// The size modes' texts: actual size, fit to paper, scale (22203 names another dialog's button).
constexpr unsigned kSizeModeStrings = 22207;

// The printer values of a printer context: dots per inch, offsets, printable size.
struct PrinterValues {
    int dpiX = 0, dpiY = 0, offsetX = 0, offsetY = 0, width = 0, height = 0;
};
// The initialisers follow the order of the fields in PrinterValues; a field moved there has to be
// moved here too. Offsets and sizes are in device dots, not twips.
PrinterValues ValuesOf(const fw::DC& dc)
{
    return {dc.GetDeviceCaps(fw::LOGPIXELSX),     dc.GetDeviceCaps(fw::LOGPIXELSY),
            dc.GetDeviceCaps(fw::PHYSICALOFFSETX), dc.GetDeviceCaps(fw::PHYSICALOFFSETY),
            dc.GetDeviceCaps(fw::HORZRES),         dc.GetDeviceCaps(fw::VERTRES)};
}

// Fits a w by h picture into the rectangle: its own size when it fits, else scaled by the
// percentage of the side that overflows most; centred.
QRect FitCentred(int w, int h, const QRect& into)
{
    // The two overflows are compared in pixels. 200 by 300 into 160 by 160 overflows by 40 and
    // 140, so the height decides: 160 * 100 / 300 gives 53 percent and a picture of 106 by 159,
    // placed 27 pixels from the left.
    if (w > into.width() || h > into.height()) {
        const int percent = (h - into.height()) >= (w - into.width()) ? fw::MulDiv(into.height(), 100, std::max(1, h))
                                                                      : fw::MulDiv(into.width(), 100, std::max(1, w));
        w = fw::MulDiv(w, percent, 100);
        h = fw::MulDiv(h, percent, 100);
    }
    return QRect(into.left() + (into.width() - w) / 2, into.top() + (into.height() - h) / 2, w, h);
}

// 14400 twips are ten inches, or 254 mm. An A4 width of 11906 twips gives 210.
int TwipsToMm(int twips) { return fw::MulDiv(twips, 254, 14400); }

} // namespace

// Draws the picture instead of loading one. An id other than the two known ones gives a null
// image.
QImage LoadCollationBitmap(int id)
{
    if (id != kCollatedBitmap && id != kUncollatedBitmap)
        return QImage();
    // Two copies of three pages: sets side by side, or each page's copies stacked together.
    constexpr int kPageW = 14, kPageH = 18, kShift = 3, kGap = 6;
    const bool collated = id == kCollatedBitmap;
    const int stacks = collated ? 2 : 3, perStack = collated ? 3 : 2;
    // A stack grows by 3 pixels each way for each page behind the first. Collated: two stacks of
    // 20 by 24, 46 pixels wide with the gap. Uncollated: three stacks of 17 by 21, 63 pixels wide
    // with two gaps.
    const int stackW = kPageW + (perStack - 1) * kShift, stackH = kPageH + (perStack - 1) * kShift;
    QImage image(stacks * stackW + (stacks - 1) * kGap, stackH, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    for (int s = 0; s < stacks; ++s) {
        // The back page first, so the front one (the lowest number of a set) covers it.
        for (int k = perStack - 1; k >= 0; --k) {
            // One pixel less each way, because drawRect puts its outline one pixel beyond the
            // rectangle's width and height; the full size would run off the image at the right and
            // bottom.
            const QRect page(s * (stackW + kGap) + k * kShift, k * kShift, kPageW - 1, kPageH - 1);
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(page);
            const int number = collated ? perStack - k : s + 1;
            p.drawText(page, Qt::AlignCenter, QString::number(number));
        }
    }
    return image;
}

TCCollationPicture::TCCollationPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("1001"));
    // Takes the larger width and the larger height of the two pictures, 63 by 24, so the layout
    // does not move when the box is toggled.
    setMinimumSize(LoadCollationBitmap(kCollatedBitmap).size().expandedTo(LoadCollationBitmap(kUncollatedBitmap).size()));
}

void TCCollationPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, LoadCollationBitmap(m_collate ? kCollatedBitmap : kUncollatedBitmap));
}

TCPreviewControl::TCPreviewControl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kPreviewControl));
    setMinimumSize(160, 160);
    // Qt no longer clears the background before painting, so draw has to cover the whole
    // rectangle; the sheet's drawing does this by filling it with the window colour first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TCPreviewControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    fw::PainterDC dc(&painter, this);
    // draw stays empty on a page made without a sheet, and then nothing is painted.
    if (draw)
        draw(dc, rect());
}

// Repaints the dialog's preview control at once rather than at the next event, and tells whether
// there was one: 0 for a null dialog or a dialog without the control. Qt ignores the repaint of a
// hidden widget, so asking for both pages costs one drawing at most.
int TCDlgPrintPage::RefreshPreview(QWidget* dialog)
{
    QWidget* control = dialog ? dialog->findChild<QWidget*>(QString::number(kPreviewControl)) : nullptr;
    if (!control)
        return 0;
    control->repaint();
    return 1;
}

// Creates and connects the controls; the lists and page ranges come later, in OnInitDialog. That
// filling sets off the connections made here, which is why OnInitDialog blocks some signals and
// sets the range choice last. The sheet may be null, and the page then has no preview.
TCDlgPrintPage::TCDlgPrintPage(TCPrintSheet* sheet) : m_sheet(sheet)
{
    setObjectName(QStringLiteral("577"));
    auto* g = new QGridLayout(this);
    m_printer = Control<QComboBox>(this, 100, g, 0, 0);
    m_state = Control<QLabel>(this, 203, g, 1, 0);
    m_driver = Control<QLabel>(this, 205, g, 2, 0);
    m_port = Control<QLabel>(this, 207, g, 3, 0);
    m_comment = Control<QLabel>(this, 211, g, 4, 0);
    m_properties = Control<QPushButton>(this, 10001, g, 4, 1);
    m_properties->setText(QStringLiteral("..."));
    connect(m_properties, &QPushButton::clicked, this, [this] { OnProperties(); });
    // By index: all pages, current page, from/to, up to the current page, from the current page
    // on, selection. Index 2 lands in grid row 7, the row of the two page edits.
    for (int i = 0; i < 6; ++i)
        m_range[i] = Control<QRadioButton>(this, 10051 + i, g, 5 + i, 0);
    auto* from = Control<SpinEdit>(this, 10011, g, 7, 1);
    auto* to = Control<SpinEdit>(this, 10012, g, 7, 2);
    m_from = from;
    m_to = to;
    // Turning from above to raises to with it; turning to below from lowers from.
    from->turned = [this] {
        if (m_to->value() < m_from->value())
            m_to->setValue(m_from->value());
    };
    to->turned = [this] {
        if (m_from->value() > m_to->value())
            m_from->setValue(m_to->value());
    };
    m_copies = Control<QSpinBox>(this, 10013, g, 11, 0);
    // The upper limit is that of a signed 16-bit number, since OnProperties stores the count in
    // the device mode as int16_t.
    m_copies->setRange(1, 32767);
    m_collate = Control<QCheckBox>(this, 1274, g, 12, 0);
    m_collate->setText(fw::LoadResourceString(kCollateLabel));
    m_collatePicture = Control<TCCollationPicture>(this, 1001, g, 12, 1);
    // toggled reports changes only, so the picture has to be given the starting state by hand.
    m_collatePicture->m_collate = m_collate->isChecked();
    connect(m_collate, &QCheckBox::toggled, this, [this](bool on) {
        if (m_collatePicture->m_collate == on)
            return;
        m_collatePicture->m_collate = on;
        update(m_collatePicture->geometry().adjusted(-100, -100, 100, 100));
        m_collatePicture->update();
    });
    m_which = Control<QComboBox>(this, 1407, g, 13, 0);
    m_sizeMode = Control<QComboBox>(this, 1698, g, 14, 0);
    m_scale = Control<QSpinBox>(this, 1408, g, 14, 1);
    // Wider than what OK accepts: OnKillActive refuses values outside 10 to 400, and the preview
    // clamps to the same limits.
    m_scale->setRange(1, 1000);
    m_scale->setValue(100);
    m_preview = new TCPreviewControl(this);
    g->addWidget(m_preview, 0, 3, 15, 1);
    if (m_sheet)
        m_preview->draw = [this](fw::DC& dc, const QRect& r) { m_sheet->DrawPrintSheetPreview(dc, r); };
    connect(m_printer, &QComboBox::currentIndexChanged, this, [this] { OnPrinterChanged(); });
    connect(m_sizeMode, &QComboBox::currentIndexChanged, this, [this](int mode) {
        // Mode 2 is the scale mode, the one that uses the percentage. The cache is kept, because
        // size mode and scale change how the bitmap is stretched and not what is on it.
        m_scale->setEnabled(mode == 2);
        RefreshPreview(this);
    });
    connect(m_scale, &QSpinBox::valueChanged, this, [this] { RefreshPreview(this); });
    // Typing a page number chooses the from/to range.
    connect(m_from, &QSpinBox::valueChanged, this, [this] {
        m_range[2]->setChecked(true);
        UpdatePreviewRange();
    });
    connect(m_to, &QSpinBox::valueChanged, this, [this] {
        m_range[2]->setChecked(true);
        UpdatePreviewRange();
    });
    // Used by the range radios. The signals are blocked while the edits are written, because their
    // valueChanged handlers would select radio 2 and undo the user's choice; the preview is then
    // brought up to date once, with both ends in place.
    const auto setRange = [this](int from, int to) {
        {
            const QSignalBlocker a(m_from), b(m_to);
            m_from->setValue(from);
            m_to->setValue(to);
        }
        UpdatePreviewRange();
    };
    // clicked is sent for a user's press and not for setChecked, so choosing a radio from code
    // leaves the page numbers alone. With 10 pages and page 4 current, the four radios write 1-10,
    // 4-4, 1-4 and 4-10. The selection radio writes nothing.
    connect(m_range[0], &QRadioButton::clicked, this, [this, setRange] { setRange(1, m_pageCount); });
    connect(m_range[1], &QRadioButton::clicked, this, [this, setRange] { setRange(m_currentPage, m_currentPage); });
    connect(m_range[3], &QRadioButton::clicked, this, [this, setRange] { setRange(1, m_currentPage); });
    connect(m_range[4], &QRadioButton::clicked, this, [this, setRange] { setRange(m_currentPage, m_pageCount); });
}

// Fills the lists, sets the page range and picks the printer. The items are appended, so it is
// meant to run once for a page.
void TCDlgPrintPage::OnInitDialog(const QString& currentPrinter, int pageCount, int currentPage, bool hasSelection)
{
    // At least one page, so that the limits of the clamp below are in order: for an empty document
    // both numbers become 1.
    m_pageCount = std::max(1, pageCount);
    m_currentPage = std::clamp(currentPage, 1, m_pageCount);
    for (unsigned id : {22064u, 22065u, 22066u})
        m_which->addItem(fw::LoadResourceString(id));
    // The order is part of the contract: the index is compared with 1 (fit) and 2 (scale) in the
    // drawing and goes into the record as sizeMode.
    for (unsigned id : {kSizeModeStrings, kSizeModeStrings + 1, kSizeModeStrings + 2})
        m_sizeMode->addItem(fw::LoadResourceString(id));
    m_scale->setEnabled(false);
    m_from->setRange(1, m_pageCount);
    m_to->setRange(1, m_pageCount);
    m_from->setValue(1);
    m_to->setValue(m_pageCount);
    // Has to come after the edits are set, since their valueChanged handlers select the from/to
    // radio.
    m_range[0]->setChecked(true);
    m_range[5]->setEnabled(hasSelection);
    const std::vector<fw::print::Destination> dests = fw::print::ListDestinations();
    int select = -1, fallback = -1;
    {
        // The first item added to an empty list becomes current; without the blocker that would
        // run OnPrinterChanged for a printer nobody chose.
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
    // The slots run parallel to m_printers, by index. Each opening starts with empty slots, as the
    // list may have changed and an old index could mean another printer.
    PrintState().devModeCache.assign(m_printers.size(), std::nullopt);
    // The record's printer comes first, then the system's default, then the first in the list.
    // With no printers the index is -1, and OnPrinterChanged returns at once.
    if (select < 0)
        select = fallback >= 0 ? fallback : (m_printers.empty() ? -1 : 0);
    {
        const QSignalBlocker block(m_printer);
        m_printer->setCurrentIndex(select);
    }
    // Called by hand, as the signal is blocked above and would not come anyway if the index were 0
    // already.
    OnPrinterChanged();
    // Set after the first OnPrinterChanged, so that opening the sheet fills the labels without
    // creating a context for the printer. Until another printer is chosen, the preview uses the
    // values RenderPrintSheetPreviewPage obtains.
    m_opened = true;
    UpdatePreviewRange();
}

// Drops the cached bitmap when the page range has really changed. The comparison with the sheet's
// last range spares a new rendering when a handler fires without a difference, for instance for a
// radio that writes the numbers already shown.
void TCDlgPrintPage::UpdatePreviewRange()
{
    if (!m_sheet)
        return;
    const int from = m_from->value(), to = m_to->value();
    if (from == m_sheet->m_previewFrom && to == m_sheet->m_previewTo)
        return;
    m_sheet->FreePrintPreviewCache();
    m_sheet->m_previewFrom = from;
    m_sheet->m_previewTo = to;
    m_sheet->RefreshPreviews();
}

// Shows the printer's details and makes it the current one; once the sheet is open, it also hands
// the printer's measurements to the preview.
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
    if (!m_opened || !m_sheet)
        return;
    // The chosen printer's values drive the preview from now on.
    const std::optional<fw::DevMode>& cached = size_t(i) < PrintState().devModeCache.size()
                                                   ? PrintState().devModeCache[size_t(i)]
                                                   : std::nullopt;
    // The context is created with the mode kept for this printer, or with the printer's own when
    // there is none. If no context can be made, the sheet keeps the values it had.
    if (std::unique_ptr<fw::PrinterDC> dc = fw::print::FindDestination(d.name)
                                                ? fw::PrinterDC::Create(d.name, cached ? &*cached : nullptr)
                                                : nullptr) {
        // The mode a printer starts with is kept, so that the properties dialog and Read find it
        // in the slot.
        if (size_t(i) < PrintState().devModeCache.size() && !cached)
            PrintState().devModeCache[size_t(i)] = dc->Mode();
        const PrinterValues v = ValuesOf(*dc);
        m_sheet->SetPrinterValues(v.dpiX, v.dpiY, v.offsetX, v.offsetY, v.width, v.height);
    }
    // Offsets and printable size go into the rendering itself, so the old bitmap cannot be used
    // again for another printer.
    m_sheet->FreePrintPreviewCache();
    m_sheet->RefreshPreviews();
}

// Opens the properties of the selected printer on a copy of its cached mode. After OK the copy
// goes back into the slot, the copies edit follows it, and the preview takes the new measurements.
void TCDlgPrintPage::OnProperties()
{
    const int i = m_printer->currentIndex();
    if (i < 0 || size_t(i) >= m_printers.size())
        return;
    const QString name = m_printers[size_t(i)];
    std::vector<std::optional<fw::DevMode>>& cache = PrintState().devModeCache;
    if (cache.size() < m_printers.size())
        cache.resize(m_printers.size());
    // A reference into the vector that stays in use across the dialog; the cache must not be
    // resized while the dialog runs.
    std::optional<fw::DevMode>& entry = cache[size_t(i)];
    bool fresh = false;
    // A device mode keeps at most 31 characters of the name, so a longer printer name has to be
    // cut before the comparison or it would never match.
    if (!entry || entry->deviceName != name.left(31)) {
        // The driver's current mode replaces an entry of another printer.
        entry.reset();
        const std::unique_ptr<fw::PrinterDC> dc = fw::PrinterDC::Create(name, nullptr);
        if (!dc)
            return;
        entry = dc->Mode();
        fresh = true;
    }
    TCPrinterPropertiesRecord r;
    r.printer = name;
    r.mode = *entry;
    // The page's count goes in, so that the mode passed to the dialog agrees with what the user
    // sees on the page.
    r.mode.copies = int16_t(m_copies->value());
    r.parent = this;
    if (fw::ui::RunDialog(TCPrinterPropertiesRecord::kTemplate, r) != fw::IDOK) {
        // A mode fetched just for this dialog is dropped on Cancel, which leaves the slot empty; a
        // mode that was there before stays.
        if (fresh)
            entry.reset();
        return;
    }
    entry = r.mode;
    if (r.mode.copies > 0 && r.mode.copies != m_copies->value())
        m_copies->setValue(r.mode.copies);
    // A new context is needed because paper size and orientation change the offsets and the
    // printable size. If it cannot be created, the mode is still kept and the preview stays as it
    // was.
    if (const std::unique_ptr<fw::PrinterDC> dc = fw::PrinterDC::Create(name, &r.mode); dc && m_sheet) {
        const PrinterValues v = ValuesOf(*dc);
        m_sheet->SetPrinterValues(v.dpiX, v.dpiY, v.offsetX, v.offsetY, v.width, v.height);
        m_sheet->FreePrintPreviewCache();
        m_sheet->RefreshPreviews();
    }
}

// Tells whether the page may be left on OK. The percentage is checked in the other size modes too:
// 9 and 401 are refused with a message, 10 and 400 pass.
bool TCDlgPrintPage::OnKillActive()
{
    if (m_scale->value() < 10 || m_scale->value() > 400) {
        ::AppMessageBox(fw::LoadResourceString(22174), fw::MB_OK | fw::MB_ICONEXCLAMATION);
        return false;
    }
    return true;
}

// Creates the second page's controls and the rules between them. The rules run on toggled, so
// states that differ from an unticked box's are set in OnInitDialog.
TCDlgPrintExPage::TCDlgPrintExPage(TCPrintSheet* sheet) : m_sheet(sheet)
{
    setObjectName(QStringLiteral("578"));
    auto* g = new QGridLayout(this);
    m_reverse = Check(this, 10071, kExLabels + 1, g, 0);
    m_banding = Check(this, 10072, kExLabels + 2, g, 1);
    m_bound = Check(this, 10073, kExLabels + 3, g, 2);
    m_toFile = Check(this, 10074, kExLabels + 4, g, 3);
    m_handouts = Check(this, 10076, kExLabels + 6, g, 4);
    m_firstNumberOn = Check(this, 10077, kExLabels + 7, g, 5);
    m_fileName = Check(this, 10078, kExLabels + 8, g, 6);
    m_fullPath = Check(this, 10079, kExLabels + 9, g, 7);
    m_pageNumbers = Check(this, 10080, kExLabels + 10, g, 8);
    m_position = Control<QComboBox>(this, 100, g, 9, 0);
    m_perSheetOn = Check(this, 1410, kExLabels + 11, g, 10);
    m_updateFields = Check(this, 1409, kExLabels + 12, g, 11);
    m_firstNumber = Control<QSpinBox>(this, 10011, g, 5, 1);
    m_firstNumber->setRange(-32768, 32767);
    m_firstNumber->setValue(1);
    m_perSheet = Control<QSpinBox>(this, 10012, g, 10, 1);
    // The count is passed on as int8_t for the preview, so the maximum has to stay within 127.
    m_perSheet->setRange(2, 25);
    m_tiles = Check(this, 10075, kExLabels + 5, g, 12);
    m_boundList = Control<QComboBox>(this, 1416, g, 2, 1);
    m_preview = new TCPreviewControl(this);
    g->addWidget(m_preview, 0, 3, 13, 1);
    if (m_sheet)
        m_preview->draw = [this](fw::DC& dc, const QRect& r) { m_sheet->DrawPrintSheetPreview(dc, r); };
    // Marks the bitmap as out of date and repaints at once. The flag is enough: the drawing frees
    // the cache itself when it finds the flag set.
    const auto stale = [this] {
        m_previewStale = 1;
        if (m_sheet)
            m_sheet->RefreshPreviews();
    };
    // Several pages per sheet and tiles exclude each other.
    connect(m_perSheetOn, &QCheckBox::toggled, this, [this, stale](bool on) {
        m_perSheet->setEnabled(on);
        stale();
        if (on)
            m_tiles->setChecked(false);
    });
    connect(m_perSheet, &QSpinBox::valueChanged, this, stale);
    // Clearing m_perSheetOn runs the handler above, which disables the count and refreshes the
    // preview. Switching one box off does not touch the other, so the handlers do not chase each
    // other and both boxes may be off.
    connect(m_tiles, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            m_perSheetOn->setChecked(false);
    });
    connect(m_firstNumberOn, &QCheckBox::toggled, m_firstNumber, &QWidget::setEnabled);
    // The full path can be changed only while the file name is on. Switching the name off disables
    // the box but leaves its tick, which UpdatePositionRule still counts.
    connect(m_fileName, &QCheckBox::toggled, this, [this](bool on) {
        m_fullPath->setEnabled(on);
        UpdatePositionRule();
    });
    connect(m_fullPath, &QCheckBox::toggled, this, [this] { UpdatePositionRule(); });
    connect(m_pageNumbers, &QCheckBox::toggled, this, [this] { UpdatePositionRule(); });
    connect(m_bound, &QCheckBox::toggled, this, [this](bool on) {
        // Printing bound documents and printing to a file exclude each other by disabling the box;
        // a tick already in it remains.
        m_toFile->setEnabled(!on);
        TCPrintOptions::Current().setPrintBoundDocuments(on);
    });
}

void TCDlgPrintExPage::UpdatePositionRule()
{
    // The list is disabled in one case: page numbers on with file name and full path both off.
    // With all three off it stays enabled.
    m_position->setEnabled(!m_pageNumbers->isChecked() || m_fileName->isChecked() || m_fullPath->isChecked());
}

void TCDlgPrintExPage::OnInitDialog(const std::vector<QString>& boundDocuments)
{
    for (unsigned id = 22067; id <= 22072; ++id)
        m_position->addItem(fw::LoadResourceString(id));
    m_position->setCurrentIndex(0);
    // Without bound documents neither the box nor its list can be used.
    const bool any = !boundDocuments.empty();
    m_bound->setEnabled(any);
    m_boundList->setEnabled(any);
    // Lists the bare names by cutting after the last separator of either kind. For "docs/a.txt"
    // the slash is at 4 and the text from 5 on is "a.txt"; without a separator the index is -1 and
    // the whole name stays.
    for (const QString& p : boundDocuments)
        m_boundList->addItem(p.mid(std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/'))) + 1));
    // The edits start disabled because their boxes start unticked, and no toggled signal comes for
    // a starting state.
    m_firstNumber->setEnabled(false);
    m_perSheet->setEnabled(false);
    m_updateFields->setChecked(true);
    // Ticked and locked, so the user cannot change it and Read reports it as on.
    m_updateFields->setEnabled(false);
    m_fullPath->setEnabled(false);
    UpdatePositionRule();
}

TCPrintSheet::TCPrintSheet(QWidget* parent) : CFPropertySheet(kCaption, parent)
{
    // Both pages keep a pointer to this sheet, and each drawing reads controls of both, so nothing
    // may be painted before the second page exists. The order of adding gives the main page index
    // 0, which accept relies on.
    m_page = new TCDlgPrintPage(this);
    m_exPage = new TCDlgPrintExPage(this);
    AddPage(m_page, QString());
    AddPage(m_exPage, QString());
}

// Checks the scale before closing. On refusal the first page comes to the front, as the user may
// have pressed OK on the other page, where the edit is not visible.
void TCPrintSheet::accept()
{
    if (!m_page->OnKillActive()) {
        SetActivePage(0);
        return;
    }
    CFPropertySheet::accept();
}

// Copies the state of the controls into the record. It is called after the sheet has closed but
// while the object still exists, as it reads the widgets themselves.
void TCPrintSheet::Read(TCPrintSheetRecord& r) const
{
    const TCDlgPrintPage& p = *m_page;
    const TCDlgPrintExPage& e = *m_exPage;
    const int i = p.m_printer->currentIndex();
    r.printer = i >= 0 && size_t(i) < p.m_printers.size() ? p.m_printers[size_t(i)] : QString();
    // The mode stays empty unless the slot holds one for the chosen printer, again compared by the
    // first 31 characters.
    r.mode.reset();
    if (i >= 0 && size_t(i) < PrintState().devModeCache.size() && PrintState().devModeCache[size_t(i)]
        && PrintState().devModeCache[size_t(i)]->deviceName == r.printer.left(31))
        r.mode = PrintState().devModeCache[size_t(i)];
    r.from = p.m_from->value();
    r.to = p.m_to->value();
    r.selection = p.m_range[5]->isChecked();
    r.copies = p.m_copies->value();
    r.collate = p.m_collate->isChecked();
    // A list without a selection has index -1, which becomes the first choice, 0.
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
    // Document and view are set before the pages are filled, because that filling already asks for
    // previews.
    m_doc = r.doc;
    m_view = r.view;
    m_page->OnInitDialog(r.currentPrinter, r.pageCount, r.currentPage, r.hasSelection);
    m_page->m_collate->setChecked(r.collate);
    m_exPage->OnInitDialog(r.boundDocuments);
}

// ---- the preview ----------------------------------------------------------------------------------

void TCPrintSheet::SetPrinterValues(int dpiX, int dpiY, int offsetX, int offsetY, int width, int height)
{
    // Resolution, offsets and sizes in device dots. Zeros mean that no printer has been asked yet,
    // and the next single-page rendering then asks the default one.
    m_dpiX = dpiX;
    m_dpiY = dpiY;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_printableWidth = width;
    m_printableHeight = height;
}

// Throws the bitmap away and sets the index to -1, which the drawing takes as nothing to show. It
// does not repaint; callers follow it with RefreshPreviews.
void TCPrintSheet::FreePrintPreviewCache()
{
    m_previewCache.clear();
    m_previewIndex = -1;
}

void TCPrintSheet::RefreshPreviews()
{
    TCDlgPrintPage::RefreshPreview(m_page);
    TCDlgPrintPage::RefreshPreview(m_exPage);
}

// Renders the first page of the chosen range and appends it to the cache. The cache must be empty
// when it is called, since the index is then set to 0. If rendering gives nothing, the cache stays
// empty and the next repaint tries again.
void TCPrintSheet::RenderPrintSheetPreviewPage()
{
    if (!m_doc)
        return;
    // One missing value is enough to ask the default printer for all six. Without a default
    // printer they stay as they are, and the drawing takes the paper from the page when there is
    // no resolution.
    if (!m_dpiX || !m_dpiY || !m_printableWidth || !m_printableHeight) {
        const QString printer = fw::print::DefaultDestinationName();
        if (std::unique_ptr<fw::PrinterDC> dc = printer.isEmpty() ? nullptr : fw::PrinterDC::Create(printer, nullptr)) {
            const PrinterValues v = ValuesOf(*dc);
            SetPrinterValues(v.dpiX, v.dpiY, v.offsetX, v.offsetY, v.width, v.height);
        }
    }
    TCPreviewSettings settings;
    settings.dpiX = m_dpiX;
    settings.dpiY = m_dpiY;
    settings.offsetX = m_offsetX;
    settings.offsetY = m_offsetY;
    settings.printableWidth = m_printableWidth;
    settings.printableHeight = m_printableHeight;
    settings.fileName = m_exPage->m_fileName->isChecked();
    settings.fullPath = m_exPage->m_fullPath->isChecked();
    settings.pageNumbers = m_exPage->m_pageNumbers->isChecked();
    settings.position = std::max(0, m_exPage->m_position->currentIndex());
    QImage bitmap = m_doc->RenderPreviewPage(m_page->m_from->value(), &settings);
    if (bitmap.isNull())
        return;
    m_previewCache.push_back(std::move(bitmap));
    m_previewIndex = 0;
}

// Paints the preview of either page: clears the area, renders when the cache is empty or stale,
// then stretches the bitmap according to the size mode. The scaling is worked out anew at each
// paint, so mode and scale need no new rendering.
void TCPrintSheet::DrawPrintSheetPreview(fw::DC& dc, const QRect& rect)
{
    const fw::COLORREF window = fw::FromQColor(QApplication::palette().color(QPalette::Base));
    FillRectPattern(dc, rect.left(), rect.top(), rect.right() + 2, rect.bottom() + 2, 1, window);
    // A repaint asked for while the preview renders (the abort procedure lets events through)
    // finds the window colour only.
    if (m_rendering)
        return;
    const bool grid = m_exPage->m_perSheetOn->isChecked();
    if (m_previewCache.empty() || m_exPage->m_previewStale) {
        FreePrintPreviewCache();
        m_rendering = true;
        TCPrintOptions opt = TCPrintOptions::Current();
        // Several pages per sheet need the view, the document and valid options. If one is
        // missing, nothing is rendered, the stale flag stays set and just the window colour shows.
        if (grid && m_view && m_doc && opt.IsValid()) {
            opt.setPreviewFirstPage(int16_t(m_page->m_from->value()));
            opt.setPreviewLastPage(int16_t(m_page->m_to->value()));
            opt.setGridLayout(true);
            opt.setPagesPerSheet(int8_t(m_exPage->m_perSheet->value()));
            // The document counts as printing while the pages are rendered. The old value is put
            // back straight afterwards, as a real print job may have set it.
            const int32_t wasPrinting = m_doc->m_printing;
            m_doc->m_printing = 1;
            fw::ImageDC memory(1, 1);
            QImage bitmap = m_view->RenderPagesToBitmaps(&memory, opt);
            m_doc->m_printing = wasPrinting;
            if (!bitmap.isNull()) {
                m_previewCache.push_back(std::move(bitmap));
                m_previewIndex = 0;
            }
            // Cleared even if no bitmap came; the empty cache is then reason enough to try again
            // at the next paint.
            m_exPage->m_previewStale = 0;
        } else if (!grid) {
            RenderPrintSheetPreviewPage();
            m_exPage->m_previewStale = 0;
        }
        m_rendering = false;
    }
    if (m_previewIndex < 0 || size_t(m_previewIndex) >= m_previewCache.size())
        return;
    const QImage& bitmap = m_previewCache[size_t(m_previewIndex)];
    // HALFTONE averages pixels when shrinking, which keeps small text legible. Each way out of the
    // method below has to put the old mode back.
    const int oldMode = dc.SetStretchBltMode(fw::HALFTONE);
    // The grid bitmap already shows a whole sheet, so it is fitted into the area directly, without
    // paper or size mode.
    if (grid) {
        const QRect to = FitCentred(bitmap.width(), bitmap.height(), rect);
        dc.StretchBlt(to.left(), to.top(), to.width(), to.height(), bitmap, 0, 0, bitmap.width(), bitmap.height(),
                      fw::SRCCOPY);
        dc.SetStretchBltMode(oldMode);
        return;
    }
    // The paper in millimetres, one pixel each at 100 %, turned like the page.
    const TCPage* page = m_doc && m_doc->GetBodyPages() && m_page->m_from->value() >= 1
                                 && m_page->m_from->value() <= m_doc->GetBodyPages()->GetSize()
                             ? m_doc->GetBodyPages()->GetAt(m_page->m_from->value() - 1)
                             : nullptr;
    // Without a page in the document the size comes from the bitmap, at 75 twips a pixel: 160
    // pixels count as 12000 twips, or 212 mm.
    const int pageW = page ? page->m_paper.m_width : fw::MulDiv(bitmap.width(), 1440 * 100, 96 * 20);
    const int pageH = page ? page->m_paper.m_height : fw::MulDiv(bitmap.height(), 1440 * 100, 96 * 20);
    int paperW = TwipsToMm(pageW), paperH = TwipsToMm(pageH);
    // Without printer values the paper is the page's own.
    if (m_dpiX > 0 && m_dpiY > 0) {
        // The paper is the printable width plus the offset on both sides. At 600 dpi, 4760 dots
        // with an offset of 100 make 4960 dots, which are 11904 twips or 210 mm.
        paperW = TwipsToMm((m_printableWidth + 2 * m_offsetX) * 1440 / m_dpiX);
        paperH = TwipsToMm((m_printableHeight + 2 * m_offsetY) * 1440 / m_dpiY);
    }
    // The paper is turned when it lies the other way from the page: a page of 297 by 210 on paper
    // of 210 by 297 gets paper of 297 by 210.
    if ((pageW > pageH) != (paperW > paperH))
        std::swap(paperW, paperH);
    const QRect paper = FitCentred(paperW, paperH, rect);
    // The percentage by which the paper was reduced, used below for the page so that both keep
    // their proportion. Paper of 210 by 297 in an area of 160 by 160 becomes 113 by 160, which
    // gives 54.
    const int paperPercent = paperW > 0 ? fw::MulDiv(paper.width(), 100, paperW) : 100;
    const int mode = std::max(0, m_page->m_sizeMode->currentIndex());
    if (mode == 1) {
        // Fitted keeping its shape, whether smaller or larger than the paper.
        const int percent = std::min(fw::MulDiv(paper.width(), 100, std::max(1, bitmap.width())),
                                     fw::MulDiv(paper.height(), 100, std::max(1, bitmap.height())));
        // The smaller of the two percentages serves both sides. A bitmap of 159 by 225 on paper of
        // 113 by 160 gets 71 percent and fills it.
        const int w = fw::MulDiv(bitmap.width(), percent, 100), h = fw::MulDiv(bitmap.height(), percent, 100);
        const QRect fit(paper.left() + (paper.width() - w) / 2, paper.top() + (paper.height() - h) / 2, w, h);
        dc.StretchBlt(fit.left(), fit.top(), fit.width(), fit.height(), bitmap, 0, 0, bitmap.width(), bitmap.height(),
                      fw::SRCCOPY);
        dc.SetStretchBltMode(oldMode);
        return;
    }
    // The page at its own size, reduced like the paper: A4 at 54 percent is 113 by 160 and covers
    // A4 paper exactly.
    int w = fw::MulDiv(TwipsToMm(pageW), paperPercent, 100), h = fw::MulDiv(TwipsToMm(pageH), paperPercent, 100);
    if (mode == 2) {
        // The paper is painted first, because a page scaled below 100 percent leaves part of it
        // uncovered. QRect::right() is the last column inside, hence the + 1 for an edge that is
        // not included.
        FillRectPattern(dc, paper.left(), paper.top(), paper.right() + 1, paper.bottom() + 1, 1, 16707296);
        // The edit lets values from 1 to 1000 through until OK, so the drawing limits them itself.
        // At 50 percent, 113 by 160 becomes 57 by 80.
        const int scale = std::clamp(m_page->m_scale->value(), 10, 400);
        w = fw::MulDiv(w, scale, 100);
        h = fw::MulDiv(h, scale, 100);
    }
    // A page larger than the paper is cut at the paper's right and bottom edges.
    const int shownW = std::min(w, paper.width()), shownH = std::min(h, paper.height());
    // The source is cut in the same proportion as the target, so the page is cropped and not
    // squeezed: at 200 percent, 226 pixels wide on paper of 113, the left half of the bitmap is
    // drawn. The tests keep zero out of the divisions.
    if (w > 0 && h > 0 && shownW > 0 && shownH > 0)
        dc.StretchBlt(paper.left(), paper.top(), shownW, shownH, bitmap, 0, 0,
                      fw::MulDiv(bitmap.width(), shownW, w), fw::MulDiv(bitmap.height(), shownH, h), fw::SRCCOPY);
    dc.SetStretchBltMode(oldMode);
}

namespace {

// The printer's properties on screen.
int RunPrinterProperties(TCPrinterPropertiesRecord& r)
{
    TCPrinterPropertiesDialog dialog(r.printer, r.mode, r.parent);
    // The record's mode is written after OK only, so a cancelled dialog leaves the caller's values
    // as they were.
    if (dialog.exec() != QDialog::Accepted)
        return fw::IDCANCEL;
    r.mode = dialog.Mode();
    return fw::IDOK;
}

} // namespace

namespace {

constexpr unsigned kIdsPropertiesCaption = 40583;
constexpr unsigned kIdsPaper = 40584;
constexpr unsigned kIdsOrientation = 40585;
constexpr unsigned kIdsPortrait = 40586;
constexpr unsigned kIdsLandscape = 40587;
constexpr unsigned kIdsColour = 40588;
constexpr unsigned kIdsInColour = 40589;
constexpr unsigned kIdsInGrey = 40590;
constexpr unsigned kIdsTwoSided = 40591;
constexpr unsigned kIdsOneSided = 40592;
constexpr unsigned kIdsLongEdge = 40593;
constexpr unsigned kIdsShortEdge = 40594;
constexpr unsigned kIdsSource = 40595;
constexpr unsigned kIdsAutomatic = 40596;

// A source name of the printer as people read it: "tray-1" gives "Tray 1".
QString SourceLabel(const QString& keyword)
{
    QString label = keyword;
    // Every hyphen becomes a space but just the first letter is raised: "by-pass-tray" gives "By
    // pass tray". The test below keeps an empty keyword from being indexed.
    label.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (!label.isEmpty())
        label[0] = label[0].toUpper();
    return label;
}

// Selects the item that carries the value. A value the list does not offer leaves the current
// item, which for a freshly filled list is the first: a paper size outside the six shows as A4,
// and Mode then returns A4.
void SelectData(QComboBox* box, int value)
{
    const int i = box->findData(value);
    if (i >= 0)
        box->setCurrentIndex(i);
}

} // namespace

// Builds the controls from the printer's capabilities and selects what the given mode says. Each
// list item carries its device mode code as data, so Mode reads codes and not texts.
TCPrinterPropertiesDialog::TCPrinterPropertiesDialog(const QString& printer, const fw::DevMode& mode, QWidget* parent)
    : QDialog(parent), m_mode(mode)
{
    setObjectName(QString::number(TCPrinterPropertiesRecord::kTemplate));
    setWindowTitle(fw::FillStrings(fw::LoadResourceString(kIdsPropertiesCaption), {printer}));
    fw::print::Capabilities caps;
    fw::print::DestinationCapabilities(printer, &caps);
    m_sources = caps.mediaSources;
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Takes row by reference and must be called before the control of the same row, whose row++
    // moves on to the next one.
    auto label = [&](unsigned textId) { grid->addWidget(new QLabel(fw::LoadResourceString(textId), this), row, 0); };

    label(kIdsPaper);
    m_paper = Control<QComboBox>(this, 10011, grid, row++, 1);
    for (int16_t code : {fw::DMPAPER_A4, fw::DMPAPER_A3, fw::DMPAPER_A5, fw::DMPAPER_B5, fw::DMPAPER_LETTER,
                         fw::DMPAPER_LEGAL})
        m_paper->addItem(fw::DevMode::PageSizeOf(code).name(), int(code));
    SelectData(m_paper, mode.paperSize);

    label(kIdsOrientation);
    m_portrait = Control<QRadioButton>(this, 10012, grid, row++, 1);
    m_portrait->setText(fw::LoadResourceString(kIdsPortrait));
    m_landscape = Control<QRadioButton>(this, 10013, grid, row++, 1);
    m_landscape->setText(fw::LoadResourceString(kIdsLandscape));
    (mode.orientation == fw::DMORIENT_LANDSCAPE ? m_landscape : m_portrait)->setChecked(true);

    // Colour and two-sided printing as far as the printer reports them (everything when it says
    // nothing); the paper sources are the printer's own.
    label(kIdsColour);
    m_colour = Control<QComboBox>(this, 10014, grid, row++, 1);
    const bool anyColourMode = caps.colorModes.isEmpty();
    if (anyColourMode || caps.colorModes.contains(QLatin1String("color")))
        m_colour->addItem(fw::LoadResourceString(kIdsInColour), int(fw::DMCOLOR_COLOR));
    if (anyColourMode || caps.colorModes.contains(QLatin1String("monochrome")))
        m_colour->addItem(fw::LoadResourceString(kIdsInGrey), int(fw::DMCOLOR_MONOCHROME));
    SelectData(m_colour, mode.color);

    label(kIdsTwoSided);
    m_sides = Control<QComboBox>(this, 10015, grid, row++, 1);
    // Pairs each duplex code with its text; a pair is offered when the printer reports the
    // matching keyword or reports no sides at all.
    const struct {
        int16_t duplex;
        unsigned text;
    } sides[] = {{fw::DMDUP_SIMPLEX, kIdsOneSided}, {fw::DMDUP_VERTICAL, kIdsLongEdge}, {fw::DMDUP_HORIZONTAL, kIdsShortEdge}};
    for (const auto& side : sides)
        if (caps.sides.isEmpty() || caps.sides.contains(fw::DevMode::SidesKeyword(side.duplex)))
            m_sides->addItem(fw::LoadResourceString(side.text), int(side.duplex));
    SelectData(m_sides, mode.duplex);

    label(kIdsSource);
    m_source = Control<QComboBox>(this, 10016, grid, row++, 1);
    // Automatic is offered whatever the printer reports, so a source of its own called "auto" is
    // skipped below to avoid a second entry.
    m_source->addItem(fw::LoadResourceString(kIdsAutomatic), int(fw::DMBIN_AUTO));
    for (const QString& source : caps.mediaSources)
        if (source != QLatin1String("auto"))
            m_source->addItem(SourceLabel(source), int(fw::DevMode::SourceOf(source, caps.mediaSources)));
    // defaultSource counts only when its bit in fields is set; otherwise the list starts on
    // automatic.
    SelectData(m_source, (mode.fields & fw::DM_DEFAULTSOURCE) ? int(mode.defaultSource) : int(fw::DMBIN_AUTO));

    // A list with one entry or none offers no choice and is disabled, but Mode still reads an
    // entry that is there.
    for (QComboBox* box : {m_colour, m_sides, m_source})
        box->setEnabled(box->count() > 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    grid->addWidget(buttons, row, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Starts from the mode the dialog was given, so members without a control here come back
// unchanged. Each member written also gets its bit in fields, which tells the reader of a device
// mode which members count.
fw::DevMode TCPrinterPropertiesDialog::Mode() const
{
    fw::DevMode m = m_mode;
    m.paperSize = int16_t(m_paper->currentData().toInt());
    m.orientation = m_landscape->isChecked() ? fw::DMORIENT_LANDSCAPE : fw::DMORIENT_PORTRAIT;
    m.fields |= fw::DM_ORIENTATION | fw::DM_PAPERSIZE;
    // The list is empty when the printer names colour modes but neither of the two known here.
    // Reading it would give 0, so the old value is kept instead.
    if (m_colour->count() > 0) {
        m.color = int16_t(m_colour->currentData().toInt());
        m.fields |= fw::DM_COLOR;
    }
    if (m_sides->count() > 0) {
        m.duplex = int16_t(m_sides->currentData().toInt());
        m.fields |= fw::DM_DUPLEX;
    }
    // Automatic on a printer that names no sources leaves the source to the printer.
    const int16_t bin = int16_t(m_source->currentData().toInt());
    // The source is written when a tray is chosen, when there was a choice to make, or when the
    // mode already named one. With automatic as the only entry and no bit set, the member is left
    // alone.
    if (bin != fw::DMBIN_AUTO || m_source->count() > 1 || (m.fields & fw::DM_DEFAULTSOURCE)) {
        m.defaultSource = bin;
        m.fields |= fw::DM_DEFAULTSOURCE;
    }
    return m;
}

// Connects both dialogs with the runner. It has to run before either is opened through RunDialog,
// as OnProperties does for the printer properties.
void RegisterPrintSheet()
{
    fw::ui::RegisterDialog<TCPrinterPropertiesRecord>(TCPrinterPropertiesRecord::kTemplate, RunPrinterProperties);
    fw::ui::RegisterDialog<TCPrintSheetRecord>(TCPrintSheet::kTemplate, [](TCPrintSheetRecord& r) {
        TCPrintSheet sheet;
        // The sheet lives for one run: Init fills it before it is shown, and Read is reached on OK
        // only, so a cancelled sheet leaves the record untouched.
        sheet.Init(r);
        if (sheet.DoModal() != fw::IDOK)
            return fw::IDCANCEL;
        sheet.Read(r);
        return fw::IDOK;
    });
}
