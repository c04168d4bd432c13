// Test fixture: the view interface over a QImage. The view DC draws on the image; the window
// caret is XORed into the image where it is shown (a solid caret inverts, a coloured one XORs its
// colour), so that a test sees exactly the pixels a screen would. Zoom and fit commands set the
// operation object's zoom; everything else is recorded.
#pragma once

#include <memory>
#include <vector>

#include <QImage>

#include "editing/viewinterface.h"
#include "editing/zelop.h"
#include "framework/gdi/dc.h"

// A caret drawn by XOR is erased by drawing it again with the same position, size and colour, so
// the members that change these take a shown caret off the image first. The pixels under it must
// not change while it is shown, or hiding it leaves a trace.
class TCImageView : public TCViewInterface {
public:
    TCImageView(TCZelOp& op, int width, int height, uint32_t paper = 0xFFFFFF)
        : m_op(op), m_image(width, height, QImage::Format_RGB32)
    {
        m_image.fill(fw::ToQColor(paper));
        op.SetView(this);
    }
    // Detaches only while the operation object still points here, so a view set later stays in
    // place; without this the operation object would keep a pointer to a destroyed view.
    ~TCImageView() override
    {
        if (m_op.GetView() == this)
            m_op.SetView(nullptr);
    }

    QSize GetClientSize() const override { return m_image.size(); }
    fw::DC* GetViewDC() override
    {
        // Held by pointer, so a DC handed out earlier keeps its address when the vector grows.
        m_dcs.push_back(std::make_unique<fw::PainterDC>(&m_image));
        return m_dcs.back().get();
    }
    void ReleaseViewDC(fw::DC* dc) override
    {
        std::erase_if(m_dcs, [dc](const std::unique_ptr<fw::PainterDC>& p) { return p.get() == dc; });
    }
    void RunViewCommand(int id) override
    {
        commands.push_back(id);
        static const int zooms[] = {30, 50, 70, 100, 120, 150, 200, 400};
        // Ids 4700 to 4707 index the table: 4703 sets 100.
        if (id >= 4700 && id <= 4707)
            m_op.m_zoom = int16_t(zooms[id - 4700]);
    }
    void SetZoom(int zoom) override { m_op.m_zoom = int16_t(zoom); }
    void ArrangePages(int perRow) override { arranged = perRow; }
    void UpdateScrollBars(int bars) override { scrollBarUpdates.push_back(bars); }
    void ScrollBy(int dx, int dy) override { scrolled += QPoint(dx, dy); }
    // A call without a rectangle is stored as four times -1, so that it still leaves an entry.
    void Invalidate(const TRect* r, bool) override { invalidations.push_back(r ? *r : TRect{-1, -1, -1, -1}); }
    void PostCommand(int id) override { posted.push_back(id); }

    void CreateCaret(int w, int h, bool solid, uint32_t colour) override
    {
        // Takes a shown old caret off while its size and colour are still known; the new one
        // starts hidden at the old position.
        DestroyCaret();
        m_caretSize = QSize(w, h);
        m_caretSolid = solid;
        m_caretColour = colour;
        ++caretsMade;
    }
    void SetCaretPos(QPoint p) override
    {
        const bool shown = m_caretShown;
        if (shown)
            XorCaret();
        m_caretPos = p;
        if (shown)
            XorCaret();
    }
    void ShowCaret() override
    {
        // The check keeps a second call from XORing the caret away; calls are not counted, so one
        // HideCaret undoes several.
        if (!m_caretShown) {
            XorCaret();
            m_caretShown = true;
        }
    }
    void HideCaret() override
    {
        if (m_caretShown) {
            XorCaret();
            m_caretShown = false;
        }
    }
    void DestroyCaret() override
    {
        HideCaret();
        m_caretSize = {};
    }

    QImage& Image() { return m_image; }
    QRect CaretRect() const { return QRect(m_caretPos, m_caretSize); }
    bool CaretShown() const { return m_caretShown; }
    bool CaretSolid() const { return m_caretSolid; }
    uint32_t CaretColour() const { return m_caretColour; }

    std::vector<int> commands;
    std::vector<int> posted;
    std::vector<int> scrollBarUpdates;
    std::vector<TRect> invalidations;
    QPoint scrolled;
    int arranged = 0;
    int caretsMade = 0;

private:
    void XorCaret()
    {
        const uint32_t x = m_caretSolid ? 0xFFFFFF : m_caretColour;
        const QRgb mask = qRgb(fw::GetRValue(x), fw::GetGValue(x), fw::GetBValue(x));
        const QRect r = CaretRect().intersected(m_image.rect());
        // The XOR clears the alpha byte, as mask and pixel both carry 0xFF there, so the OR puts
        // it back.
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int px = r.left(); px <= r.right(); ++px)
                m_image.setPixel(px, y, (m_image.pixel(px, y) ^ mask) | 0xFF000000u);
    }

    TCZelOp& m_op;
    QImage m_image;
    // Declared after m_image, so the DCs are destroyed before the image they refer to.
    std::vector<std::unique_ptr<fw::PainterDC>> m_dcs;
    QSize m_caretSize;
    QPoint m_caretPos;
    bool m_caretSolid = false;
    bool m_caretShown = false;
    uint32_t m_caretColour = 0;
};
