/*
 * Resizes and moves a dialog's controls along with it and carries its rectangle from one run to
 * the next. The first show event settles a starting size and runs OnInitDialog, whose stored
 * placement may resize the dialog at once. Each resize event then shifts the anchored controls by
 * the difference from m_lastSize, so anchors have to be added before that first resize. Closing
 * through done stores the placement under the key it was read from.
 */
#include "app/resizabledialog.h"

#include <QResizeEvent>
#include <QShowEvent>
#include <QSizeGrip>

#include "app/appstate.h"

namespace {

constexpr uint32_t kShowNormal = 1;
constexpr uint32_t kShowMaximized = 3;

} // namespace

CResizableDialog::CResizableDialog(int templateId, QWidget* parent) : QDialog(parent), m_nTemplateId(templateId)
{
    setObjectName(QString::number(templateId));
}

void CResizableDialog::AddAnchor(int controlId, uint32_t flags)
{
    if ((flags & 0xFFFF) == 0)
        return;
    // Flags 1 with id 102 pack to 0x00010066; an id keeps only its low 16 bits.
    m_anchors.push_back((flags << 16) | (uint32_t(controlId) & 0xFFFF));
}

void CResizableDialog::GetPlacementKey(QString& key) const
{
    key = QString::asprintf("%x", unsigned(m_nTemplateId));
}

QWidget* CResizableDialog::Control(int controlId) const
{
    return findChild<QWidget*>(QString::number(controlId));
}

int CResizableDialog::OnInitDialog()
{
    m_minTrackSize = size();
    setMinimumSize(m_minTrackSize);
    setSizeGripEnabled(m_bSizeGrip != 0);
    if (m_bSavePlacement) {
        QString key;
        GetPlacementKey(key);
        TCWindowPlacement p;
        // An empty or inverted stored rectangle is ignored, and the dialog keeps the size it was
        // made with.
        if (ReadWindowPlacement(p, key) && p.right > p.left && p.bottom > p.top) {
            setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
            if (p.showCmd == kShowMaximized)
                setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
    return 0;
}

void CResizableDialog::showEvent(QShowEvent* event)
{
    if (!m_initialised) {
        m_initialised = true;
        // A resize event may already have set the baseline; without one, the restored size would
        // move no control.
        if (m_lastSize.isEmpty())
            m_lastSize = size();
        OnInitDialog();
    }
    QDialog::showEvent(event);
}

void CResizableDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    // Leaving before m_lastSize changes means the restored window is measured against its last
    // real size.
    if (windowState() & Qt::WindowMinimized)
        return;
    const QSize now = event->size();
    if (!m_lastSize.isEmpty()) {
        const int dx = now.width() - m_lastSize.width();
        const int dy = now.height() - m_lastSize.height();
        for (uint32_t anchor : m_anchors) {
            const uint32_t flags = anchor >> 16;
            QWidget* control = Control(int(anchor & 0xFFFF));
            if (!flags || !control)
                continue;
            QRect r = control->geometry();
            // setRight moves only the right edge, so the width changes by dx; translate keeps the
            // width.
            if (flags & kStretchRight)
                r.setRight(r.right() + dx);
            else if (flags & kMoveRight)
                r.translate(dx, 0);
            if (flags & kStretchDown)
                r.setBottom(r.bottom() + dy);
            else if (flags & kMoveDown)
                r.translate(0, dy);
            control->setGeometry(r);
        }
    }
    m_lastSize = now;
    if (m_bSizeGrip)
        if (auto* grip = findChild<QSizeGrip*>())
            m_gripRect = grip->geometry();
}

void CResizableDialog::done(int result)
{
    SavePlacement();
    QDialog::done(result);
}

void CResizableDialog::SavePlacement()
{
    if (!m_bSavePlacement || !m_initialised)
        return;
    // A minimised or maximised window keeps its normal rectangle; minimised comes back normal.
    const bool maximised = windowState() & Qt::WindowMaximized;
    const QRect r = (windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && normalGeometry().isValid()
                        ? normalGeometry()
                        : geometry();
    TCWindowPlacement p;
    p.showCmd = maximised ? kShowMaximized : kShowNormal;
    p.left = r.left();
    p.top = r.top();
    // QRect::right() is left + width - 1, so the exclusive edge is computed here; OnInitDialog
    // gets the width back as right - left.
    p.right = r.left() + r.width();
    p.bottom = r.top() + r.height();
    QString key;
    GetPlacementKey(key);
    WriteWindowPlacement(p, key);
}
