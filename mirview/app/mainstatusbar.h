// CMainStatusBar: the main frame's status bar. It switches between pane layouts (no document,
// document, caret in a table cell, progress), formats the page, zoom and table-statistics panes,
// spreads the free width over its separator panes, shows a progress bar for long jobs and hover
// tips for its panes. The panes are widgets of our own laid out at exactly the widths the layouts
// give. Owned by the main frame; user-interface thread only.
#pragma once

class QMenu;

#include <climits>
#include <vector>

#include <QFont>
#include <QStatusBar>

#include "view/viewhosts.h"

class QLabel;
class QProgressBar;
class CZelDoc;

// What the table manager's selection statistics give (cell count, number count, average,
// largest, smallest, sum).
struct TCSelectionStats {
    int cells = 0;
    int numbers = 0;
    double average = 0, largest = 0, smallest = 0, sum = 0;
};

class CMainStatusBar : public QStatusBar, public TCStatusObject {
public:
    static constexpr int kPagePane = 8502;
    static constexpr int kZoomPane = 8504;
    static constexpr int kTablePane = 8513;
    static constexpr int kCaretPane = 8507;
    static constexpr int kSeparator = 0;
    static constexpr int kDocumentLayout = 1;
    static constexpr int kTableLayout = 3;

    explicit CMainStatusBar(QWidget* parent = nullptr);
    ~CMainStatusBar() override;

    // 0 no document, 1 document, 3 caret in a table cell, any other value a progress text id.
    bool SetLayout(int type);
    int GetLayout() const { return m_nLayout; }
    void ResetLayout();
    bool BeginProgress(int textId);
    void SetProgressPos(int pos);
    bool EndProgress();
    bool InProgress() const { return m_progress != nullptr; }
    int ProgressPos() const;

    // The panes of the current layout: ids, widths, enabled states and texts, left to right.
    std::vector<int> PaneIds() const;
    int PaneWidth(int index) const;
    bool PaneEnabled(int index) const;
    QString PaneText(int id) const;
    int PaneIndex(int id) const;

    // The value form of the statistics pane: "%f", "%e" with more than ten characters before the
    // point, else without trailing zeros (and without a point left last).
    static QString FormatStatValue(double value);
    // The statistics text for a mask of hidden parts (bits 1 to 6 of the options' byte 655).
    static QString FormatTableStats(const TCSelectionStats& stats, uint8_t hiddenMask);
    // The bar's font after a settings change: the menu font, with the face of the interface
    // language the user chose when it differs from the session's (English, Japanese, Korean and
    // Simplified Chinese faces).
    static QFont SettingsFont(unsigned short definedLanguage, unsigned short sessionLanguage);
    // The statistics menu: items 33108 to 33113 checked for the option bits 1 to 6 that are clear.
    static void CheckStatisticsItems(QMenu* menu, uint8_t hiddenMask);

    // TCStatusObject
    void SetPageInfo(int displayed, int current, int count, bool master) override;
    void SetIcons(bool, bool, bool, bool) override {}
    void SetCaretInfo(int, int, const QString&, const QString&) override {}
    void SetMousePosition(int x, int y) override;
    void ClearPositionPane() override;
    void SetSize(int width, int height) override;
    void SetAngle(int degrees) override;
    void ClearTrackingPanes() override;
    // The gesture panes' texts; empty while a pane is not shown.
    QString PositionText() const;
    QString SizeText() const;
    QString AngleText() const;
    void SetTableManager(TCTableManager* manager) override;
    void RunUpdateHandlers() override;
    void SetPrompt(const QString& text) override;

    // The free width spread over the separators (also on every resize).
    void SpreadFreeWidth();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct Pane {
        int id = 0;
        int width = 0;
        bool enabled = true;
        QLabel* label = nullptr;
    };
    void ClearPanes();
    void ResetState();
    void SetPaneText(int id, const QString& text);
    int PaneAt(QPoint pos) const;

    // The gesture panes sit right of the layout's panes and show only while a gesture fills them.
    struct TrackPane {
        QLabel* label = nullptr;
        int a = INT32_MIN, b = INT32_MIN;
    };
    void ShowTrackPane(TrackPane& pane, int a, int b, const QString& text);
    static void HideTrackPane(TrackPane& pane);
    TrackPane m_position, m_size, m_angle;
    // The position pane follows the pointer for a creation mode (taken away when the mode ends).
    bool m_creationPosition = false;

    QWidget* m_box = nullptr;
    std::vector<Pane> m_panes;
    QProgressBar* m_progress = nullptr;
    int m_nLayout = 0;
    int m_iPagePane = -1, m_iZoomPane = -1, m_iTablePane = -1;
    int m_nDisplayedPage = 1, m_nPage = 0, m_nPageCount = 1;
    bool m_bMarked = false;
    bool m_pageShown = false;
    CZelDoc* m_pStatsDoc = nullptr;
    const void* m_statsBlocks[2] = {nullptr, nullptr};
};
