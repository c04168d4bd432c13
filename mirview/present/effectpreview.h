// The transition preview of the presentation settings: a small child window that holds a picture
// and plays a chosen page transition on it when asked or clicked. Between plays it shows its
// prompt; a second of the played picture shows before the prompt returns. User-interface thread
// only.
#pragma once

#include <memory>

#include <QImage>
#include <QWidget>

#include "present/presentpage.h"

class CShowCanvas;

class CEffectPreview : public QWidget {
public:
    static constexpr int kPromptTimer = 11410, kPromptMs = 1000;
    static constexpr unsigned kPrompt = 4273;

    explicit CEffectPreview(QWidget* parent);
    ~CEffectPreview() override;

    // Plays the metafile on white into the picture, scaled to the window's size.
    void SetPicture(const PresentMetafile& metafile);
    void SetTransition(int n);
    // Plays the transition unless one is still showing.
    void Play();
    bool IsRunning() const { return m_running; }
    bool PromptTimerRunning() const { return m_timer != 0; }
    // The second after a play is over: the prompt returns.
    void OnPromptTimer();
    const QImage& Picture() const { return m_bitmap; }
    // What the window shows now.
    const QImage& Surface() const { return m_surface; }
    CShowCanvas& Canvas() const { return *m_canvas; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void DrawPrompt();

    std::unique_ptr<CShowCanvas> m_canvas;
    bool m_running = false;
    QImage m_bitmap;
    QImage m_surface;
    int m_timer = 0;
};

// The settings dialog's three calls: make the window over rect with the picture, play a
// transition (false without a window), and delete it.
CEffectPreview* CreateEffectPreview(QWidget* parent, const QRect& rect, int controlId, const PresentMetafile& metafile);
bool PlayEffectPreview(CEffectPreview* preview, int transition);
void DestroyEffectPreview(CEffectPreview* preview);
