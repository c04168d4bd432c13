// The customise dialog of the tool bars (command 59355; 4640 opens it on the appearance page):
// the commands of the program by category (the pop-ups of menu 743), the frame's tool bars to
// show or hide with a reset to the set's own choice, and the appearance page. The record holds
// the choices and runs through the dialog runner, so tests script it and a program without a
// display gets Cancel. User-defined bars cannot be made here. User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

class CMainFrame;

struct CToolbarCustomizeDialog {
    static constexpr int kTemplateId = 59355;
    static constexpr int kCommandsPage = 0;
    static constexpr int kToolbarsPage = 1;
    static constexpr int kAppearancePage = 2;

    struct Category {
        QString name;
        std::vector<int> commands;
    };
    struct BarEntry {
        uint32_t imageId = 0;
        QString name;
        bool visible = false;
        // Shown when the set is made (the descriptor's style).
        bool shownByDefault = false;
    };

    // Reads the categories and the frame's bars; the dialog opens on page `page`.
    CToolbarCustomizeDialog(CMainFrame& frame, int page);
    // Runs the dialog; on OK the bars are shown and hidden as chosen. IDOK or IDCANCEL.
    int DoModal();
    // The bars' visibility as the entries say, each as the user's own choice.
    void Apply();
    // Reset: every bar back to whether its set shows it.
    void ResetBars();

    CMainFrame& m_frame;
    int m_page;
    std::vector<Category> m_categories;
    std::vector<BarEntry> m_bars;
};

// Registers the on-screen dialog with the dialog runner (start-up).
void RegisterToolbarCustomizeDialog();
