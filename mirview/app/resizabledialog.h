// The base of the program's resizable dialogs: controls (found by their numeric ids) follow the
// dialog's size by anchor flags, a size grip sits in the corner, the dialog never gets smaller
// than it was made, and its placement is kept in the profile under a key of its own.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <vector>

#include <QDialog>
#include <QRect>
#include <QSize>
#include <QString>

class CResizableDialog : public QDialog {
public:
    // Anchor flags; stretching takes precedence over moving on the same axis.
    static constexpr uint32_t kMoveRight = 1;
    static constexpr uint32_t kMoveDown = 2;
    static constexpr uint32_t kStretchRight = 4;
    static constexpr uint32_t kStretchDown = 8;

    CResizableDialog(int templateId, QWidget* parent = nullptr);

    // Appends an anchor for the control when the flags say anything.
    void AddAnchor(int controlId, uint32_t flags);
    // The profile section of the placement; the template id in hexadecimal by default.
    virtual void GetPlacementKey(QString& key) const;
    // The control of an id (its object name), or null.
    QWidget* Control(int controlId) const;

    int m_bSavePlacement = 1;
    int m_bSizeGrip = 1;
    QSize m_minTrackSize;
    QSize m_lastSize;
    // Flags in the high 16 bits, control id in the low 16 bits.
    std::vector<uint32_t> m_anchors;
    QRect m_gripRect;
    int m_nTemplateId = 0;

protected:
    // Runs once, when the dialog is first shown at its template size: the minimum size is taken
    // and the stored placement applied. Subclasses add their anchors first, then call this.
    virtual int OnInitDialog();
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void done(int result) override;

private:
    void SavePlacement();
    bool m_initialised = false;
};
