// The character selection dialog: the Hanja of one Hangul syllable in a grid of 15 × 14 cells,
// ranked by use, with a large preview, the chosen one's meaning and reading, and the legends of
// the two kinds (KS X 1001 Hanja in black, extended ones in blue). Keys and the mouse move the
// selection; OK raises the chosen Hanja's priority. User-interface thread.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "sinoconv/hanjacode.h"

class QLabel;

namespace sino {

class HanjaCharDialog : public QDialog {
public:
    enum : int {
        kTemplate = 29900, kGrid = 29901, kPreview = 29902, kInfo = 29903, kLegend1 = 29904, kLegend2 = 29905,
        kLegend3 = 29906, kLegend4 = 29907, kColumns = 15, kRows = 14, kCapacity = kColumns * kRows
    };
    explicit HanjaCharDialog(QWidget* parent);

    // Collects and ranks the syllable's candidates (at most 210); false when it has none.
    bool PrepareCandidates(const QString& syllable);
    // The chosen candidate's external code (HanjaCode::ToExternal); false without a choice.
    bool GetChosen(uint16_t* code, bool extendedFlag) const;
    int GetChosenKind(uint16_t* code, bool extendedFlag) const;

    int CandidateCount() const { return int(m_candidates.size()); }
    const HanjaCode& Candidate(int index) const { return m_candidates[size_t(index)]; }
    int Selected() const { return m_selected; }
    // Selects a cell as a click or key would; false for a cell without a candidate.
    bool Select(int index);

    void accept() override;
    void reject() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class HanjaGrid;
    friend class HanjaPreview;
    int CellAt(const QPoint& p) const;
    void UpdateInfo();
    void SetupLegends();

    std::vector<HanjaCode> m_candidates;
    std::vector<int> m_frequencies;
    int m_selected = -1;
    bool m_chosen = false;
    bool m_clicked = false;
    QString m_syllable;
    QWidget* m_grid;
    QWidget* m_preview;
    QLabel* m_info;
};

} // namespace sino
