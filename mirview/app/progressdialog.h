// The progress window of long view jobs (page rendering, page-image and TIFF export): a bar over
// a range the job sets, a line with the percentage or the time left, and Cancel, which the job
// learns of from the position setter. Without a display it has no window and is never cancelled.
// User-interface thread only.
#pragma once

#include <QString>

#include "framework/prompt.h"

class QObject;

class ProgressDialog {
public:
    explicit ProgressDialog(QObject* parent = nullptr);
    ProgressDialog(const ProgressDialog&) = delete;
    ProgressDialog& operator=(const ProgressDialog&) = delete;

    // Position 0, bar 0 to n.
    void SetRange(int n);
    // False, changing nothing, once cancelled or before a range was set; jobs stop then.
    bool SetPos(int n);
    // The text line: string 139 with n as a percentage of the range (rounded); -1 empties it.
    void ShowPercent(int n);
    // The text line: string 141 with the seconds up to a minute, string 140 with minutes and
    // seconds above; -1 empties it.
    void ShowTimeLeft(int seconds);

    void SetTitle(const QString& title) { m_window.SetTitle(title); }
    const QString& Title() const { return m_window.Title(); }
    const QString& Line() const { return m_window.Text(); }
    int Range() const { return m_range; }
    int Pos() const { return m_pos; }
    bool Cancelled() const { return m_cancelled; }
    // The Cancel button's command.
    void Cancel() { m_cancelled = true; }

private:
    PercentProgressDialog m_window;
    bool m_cancelled = false;
    int m_range = -1;
    int m_pos = 0;
};

// Makes string id the window's caption (empty when the string does not exist).
void SetWindowTextResource(ProgressDialog& dialog, unsigned id);

// Seconds left for stepsLeft more steps when stepsTimed steps took elapsedMs milliseconds.
int EstimatedSecondsLeft(qint64 elapsedMs, int stepsTimed, int stepsLeft);
