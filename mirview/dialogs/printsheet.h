// TCPrintSheet: the print dialog, a property sheet of two pages. TCDlgPrintPage chooses the
// printer (the scheduler's destinations, with their state), the page range, copies, collation,
// which pages and the size; TCDlgPrintExPage the order, layouts, header texts, the first page
// number, bound documents and print to file. The sheet's caller reads the pages' members after
// OK (CZelView::RunPrintSheet). Both pages show the sheet's preview in their owner-drawn control
// 11410: the page (or, with several pages per sheet, one sheet of the grid) as it will print,
// rendered once into a cache and painted scaled. User-interface thread only.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QDialog>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "framework/print/devmode.h"
#include "framework/ui/propertysheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class CZelDoc;
class CZelView;
class TCPrintSheet;
namespace fw {
class DC;
}

// What the sheet is opened with and what it answers on OK.
struct TCPrintSheetRecord {
    // In.
    QString currentPrinter;
    int pageCount = 1;
    int currentPage = 1;
    bool hasSelection = false;
    bool collate = true;
    std::vector<QString> boundDocuments;
    // The document printed and its view (the grid preview is rendered by the view); may be null.
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;
    // Out.
    QString printer;
    int from = 1, to = 1, copies = 1, oddEven = 0, sizeMode = 0, scale = 100, firstNumber = 1, position = 0,
        perSheet = 2;
    // The chosen printer's device mode when the sheet has one (the properties dialog's choices).
    std::optional<fw::DevMode> mode;
    bool selection = false, reverse = false, banding = false, bound = false, toFile = false,
         handouts = false, firstNumberOn = false, fileName = false, fullPath = false, pageNumbers = false,
         perSheetOn = false, tiles = false, updateFields = true;
};

// The printer's properties (paper, orientation, colour or grey, two-sided printing, paper source)
// for the print page's button 10001; the dialog of this template edits the mode, offering what
// the printer reports it can do.
struct TCPrinterPropertiesRecord {
    static constexpr int kTemplate = 10001;
    QString printer;
    fw::DevMode mode;
    QWidget* parent = nullptr;
};

// The dialog behind template 10001 (controls found by their ids): paper 10011, orientation
// 10012 (portrait) and 10013 (landscape), colour 10014, two-sided 10015, paper source 10016.
class TCPrinterPropertiesDialog : public QDialog {
public:
    TCPrinterPropertiesDialog(const QString& printer, const fw::DevMode& mode, QWidget* parent);
    // The mode with the choices made, each with the field that announces it.
    fw::DevMode Mode() const;

private:
    fw::DevMode m_mode;
    QStringList m_sources;
    QComboBox* m_paper = nullptr;
    QRadioButton* m_portrait = nullptr;
    QRadioButton* m_landscape = nullptr;
    QComboBox* m_colour = nullptr;
    QComboBox* m_sides = nullptr;
    QComboBox* m_source = nullptr;
};

// The owner-drawn preview control (11410): its paint hands a context and the client rectangle to
// the draw function.
class TCPreviewControl : public QWidget {
public:
    explicit TCPreviewControl(QWidget* parent);
    std::function<void(fw::DC& dc, const QRect& rect)> draw;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The collation pictures of the print page: 586 a collated run (1 2 3, 1 2 3), 587 an uncollated
// one (1 1, 2 2, 3 3). A null image for any other id.
QImage LoadCollationBitmap(int id);

// Control 1001: where the collation picture is painted, 586 or 587 by the collate check box.
class TCCollationPicture : public QWidget {
public:
    explicit TCCollationPicture(QWidget* parent);
    bool m_collate = true;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class TCDlgPrintPage : public QWidget {
public:
    explicit TCDlgPrintPage(TCPrintSheet* sheet = nullptr);
    // Repaints the preview control 11410 of a dialog at once; 0 when it has none.
    static int RefreshPreview(QWidget* dialog);
    // Fills the printer list and selects the current printer (or the default, or the first).
    void OnInitDialog(const QString& currentPrinter, int pageCount, int currentPage, bool hasSelection);
    void OnPrinterChanged();
    // 10001: the printer's properties; confirmed choices stay in the device-mode cache and the
    // preview takes the printer's new values.
    void OnProperties();
    // Leaving the page: false (with message 22174) while the scale is outside 10 to 400.
    bool OnKillActive();

    TCPrintSheet* m_sheet = nullptr;
    // Set once the page is opened: choosing a printer then reads its values for the preview.
    bool m_opened = false;
    std::vector<QString> m_printers;
    int m_pageCount = 1;
    int m_currentPage = 1;
    QComboBox* m_printer = nullptr;    // 100
    QLabel* m_state = nullptr;         // 203
    QLabel* m_driver = nullptr;        // 205
    QLabel* m_port = nullptr;          // 207
    QLabel* m_comment = nullptr;       // 211
    QPushButton* m_properties = nullptr; // 10001
    QRadioButton* m_range[6] = {};     // 10051..10056
    QSpinBox* m_from = nullptr;        // 10011
    QSpinBox* m_to = nullptr;          // 10012
    QSpinBox* m_copies = nullptr;      // 10013
    QCheckBox* m_collate = nullptr;    // 1274
    TCCollationPicture* m_collatePicture = nullptr; // 1001
    QComboBox* m_which = nullptr;      // 1407
    QComboBox* m_sizeMode = nullptr;   // 1698
    QSpinBox* m_scale = nullptr;       // 1408 (10..400 enforced on leaving, not by the box)
    TCPreviewControl* m_preview = nullptr; // 11410

private:
    // From and to changed: a new range empties the preview cache.
    void UpdatePreviewRange();
};

class TCDlgPrintExPage : public QWidget {
public:
    explicit TCDlgPrintExPage(TCPrintSheet* sheet = nullptr);
    void OnInitDialog(const std::vector<QString>& boundDocuments);

    QCheckBox* m_reverse = nullptr;    // 10071
    QCheckBox* m_banding = nullptr;    // 10072
    QCheckBox* m_bound = nullptr;      // 10073
    QCheckBox* m_toFile = nullptr;     // 10074
    QCheckBox* m_handouts = nullptr;   // 10076
    QCheckBox* m_firstNumberOn = nullptr; // 10077
    QCheckBox* m_fileName = nullptr;   // 10078
    QCheckBox* m_fullPath = nullptr;   // 10079
    QCheckBox* m_pageNumbers = nullptr; // 10080
    QComboBox* m_position = nullptr;   // 100
    QCheckBox* m_perSheetOn = nullptr; // 1410
    QCheckBox* m_updateFields = nullptr; // 1409
    QSpinBox* m_firstNumber = nullptr; // 10011
    QSpinBox* m_perSheet = nullptr;    // 10012
    QCheckBox* m_tiles = nullptr;      // 10075
    QComboBox* m_boundList = nullptr;  // 1416
    TCPreviewControl* m_preview = nullptr; // 11410
    TCPrintSheet* m_sheet = nullptr;
    // The layout or the count changed: the preview is rendered again at its next paint.
    int32_t m_previewStale = 0;

private:
    void UpdatePositionRule();
};

class TCPrintSheet : public fw::ui::CFPropertySheet {
public:
    static constexpr int kTemplate = 577;
    static constexpr unsigned kCaption = 22105;

    explicit TCPrintSheet(QWidget* parent = nullptr);
    TCDlgPrintPage* m_page = nullptr;
    TCDlgPrintExPage* m_exPage = nullptr;
    void Init(const TCPrintSheetRecord& record);
    void Read(TCPrintSheetRecord& record) const;
    // OK: the print page must accept leaving first.
    void accept() override;

    // Paints the preview into rect (filled with the window colour first), rendering the cache
    // when it is empty or stale.
    void DrawPrintSheetPreview(fw::DC& dc, const QRect& rect);
    // Renders the from page as the chosen printer will print it into the cache.
    void RenderPrintSheetPreviewPage();
    void FreePrintPreviewCache();
    // The printer values of the preview: 0 until a printer is known.
    void SetPrinterValues(int dpiX, int dpiY, int offsetX, int offsetY, int width, int height);
    // Repaints the preview controls of both pages.
    void RefreshPreviews();

    std::vector<QImage> m_previewCache;
    CZelDoc* m_doc = nullptr;
    CZelView* m_view = nullptr;
    int m_previewIndex = -1;
    int m_previewFrom = 0, m_previewTo = 0;
    int m_dpiX = 0, m_dpiY = 0, m_offsetX = 0, m_offsetY = 0, m_printableWidth = 0, m_printableHeight = 0;

private:
    bool m_rendering = false;
};

// Registers the sheet as the dialog of its template (start-up).
void RegisterPrintSheet();
