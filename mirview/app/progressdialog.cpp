/*
 * Turns a job's steps into a bar position, a text line and a stop signal. A job sets a range
 * first, then reports each position and stops when that call returns false. The window's Cancel
 * button is read only in that call, and a cancel lasts for the life of the object, since a new
 * range does not clear it.
 */
#include "app/progressdialog.h"

#include <algorithm>
#include <cstdint>

#include "framework/gdi/muldiv.h"
#include "framework/strings.h"

namespace {

constexpr unsigned kIdsPercent = 139;
constexpr unsigned kIdsMinutesLeft = 140;
constexpr unsigned kIdsSecondsLeft = 141;

} // namespace

ProgressDialog::ProgressDialog(QObject* parent) : m_window(parent)
{
    m_window.OfferCancel();
}

void ProgressDialog::SetRange(int n)
{
    m_pos = 0;
    m_range = n;
    m_window.SetPercent(0);
}

bool ProgressDialog::SetPos(int n)
{
    if (!m_cancelled && m_window.CancelPressed())
        m_cancelled = true;
    // A range of 0 passes this test and fills the bar; the starting range of -1 does not.
    if (m_cancelled || m_range < 0)
        return false;
    m_pos = n;
    // The bar counts in percent, so that no range is too wide for it.
    m_window.SetPercent(m_range > 0 ? int(qint64(n) * 100 / m_range) : 100);
    return true;
}

void ProgressDialog::ShowPercent(int n)
{
    if (n == -1 || m_range <= 0) {
        m_window.SetText(QString());
        return;
    }
    // Adding half the range rounds to nearest: 2 of 3 gives 403 / 6 = 67.
    const qint64 percent = (qint64(n) * 100 * 2 + m_range) / (qint64(m_range) * 2);
    m_window.SetText(fw::FormatWithArgument(fw::LoadResourceString(kIdsPercent), int(percent)));
}

void ProgressDialog::ShowTimeLeft(int seconds)
{
    if (seconds == -1) {
        m_window.SetText(QString());
        return;
    }
    if (seconds <= 60) {
        m_window.SetText(fw::FormatWithArgument(fw::LoadResourceString(kIdsSecondsLeft), seconds));
        return;
    }
    const int parts[] = {seconds / 60, seconds % 60};
    m_window.SetText(fw::FormatWithArguments(fw::LoadResourceString(kIdsMinutesLeft), parts));
}

void SetWindowTextResource(ProgressDialog& dialog, unsigned id)
{
    dialog.SetTitle(fw::LoadResourceString(id));
}

int EstimatedSecondsLeft(qint64 elapsedMs, int stepsTimed, int stepsLeft)
{
    if (stepsTimed <= 0 || stepsLeft <= 0 || elapsedMs < 0)
        return 0;
    // The cap keeps the cast to 32 bits in range.
    const qint64 perStep = std::min<qint64>(elapsedMs / stepsTimed, INT32_MAX);
    return fw::MulDiv(int32_t(perStep), stepsLeft, 1000);
}
