// TCPrintSheet: the print dialog, a property sheet of two pages. TCDlgPrintPage chooses the
// printer (the scheduler's destinations, with their state), the page range, copies, collation,
// which pages and the size; TCDlgPrintExPage the order, layouts, header texts, the first page
// number, bound documents and print to file. The sheet's caller reads the pages' members after
// OK (CZelView::RunPrintSheet). The preview control and the printer properties are not built.
// User-interface thread only.
#pragma once

#include <vector>

#include <QString>
#include <QWidget>

#include "framework/ui/propertysheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

// What the sheet is opened with and what it answers on OK.
struct TCPrintSheetRecord {
    // In.
    QString currentPrinter;
    int pageCount = 1;
    int currentPage = 1;
    bool hasSelection = false;
    bool collate = true;
    std::vector<QString> boundDocuments;
    // Out.
    QString printer;
    int from = 1, to = 1, copies = 1, oddEven = 0, sizeMode = 0, scale = 100, firstNumber = 1, position = 0,
        perSheet = 2;
    bool selection = false, reverse = false, banding = false, bound = false, toFile = false,
         handouts = false, firstNumberOn = false, fileName = false, fullPath = false, pageNumbers = false,
         perSheetOn = false, tiles = false, updateFields = true;
};

class TCDlgPrintPage : public QWidget {
public:
    TCDlgPrintPage();
    // Fills the printer list and selects the current printer (or the default, or the first).
    void OnInitDialog(const QString& currentPrinter, int pageCount, int currentPage, bool hasSelection);
    void OnPrinterChanged();
    // Leaving the page: false (with message 22174) while the scale is outside 10 to 400.
    bool OnKillActive();

    std::vector<QString> m_printers;
    int m_pageCount = 1;
    int m_currentPage = 1;
    QComboBox* m_printer = nullptr;    // 100
    QLabel* m_state = nullptr;         // 203
    QLabel* m_driver = nullptr;        // 205
    QLabel* m_port = nullptr;          // 207
    QLabel* m_comment = nullptr;       // 211
    QRadioButton* m_range[6] = {};     // 10051..10056
    QSpinBox* m_from = nullptr;        // 10011
    QSpinBox* m_to = nullptr;          // 10012
    QSpinBox* m_copies = nullptr;      // 10013
    QCheckBox* m_collate = nullptr;    // 1274
    QComboBox* m_which = nullptr;      // 1407
    QComboBox* m_sizeMode = nullptr;   // 1698
    QSpinBox* m_scale = nullptr;       // 1408 (10..400 enforced on leaving, not by the box)
};

class TCDlgPrintExPage : public QWidget {
public:
    TCDlgPrintExPage();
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
};

// Registers the sheet as the dialog of its template (start-up).
void RegisterPrintSheet();
