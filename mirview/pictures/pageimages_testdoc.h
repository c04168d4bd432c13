// Test support for the page-image tests and benchmark: a document of A4 pages with text and
// pictures, built through the real composer.
#pragma once

#include <memory>

#include "app/services.h"
#include "framework/gdi/testing.h"
#include "framework/records.h"
#include "layout/reflow.h"
#include "layout/reflow_testdoc.h"
#include "model/fonttable.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "pictures/imgobj.h"
#include "pictures/imgstack.h"
#include "view/pagedraw.h"

namespace pagetest {

constexpr int kA4Width = 11906, kA4Height = 16838;

// A 24-bit DIB of one colour, w × h.
inline HGLOBALMEM SolidDib(int w, int h, uint32_t colour)
{
    const int stride = (w * 3 + 3) & ~3;
    HGLOBALMEM dib = GlobalMemAlloc(kGmemZeroInit, size_t(40 + stride * h));
    fw::PutU32(dib->data, 40);
    fw::PutU32(dib->data + 4, uint32_t(w));
    fw::PutU32(dib->data + 8, uint32_t(h));
    fw::PutU16(dib->data + 12, 1);
    fw::PutU16(dib->data + 14, 24);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = dib->data + 40 + y * stride + 3 * x;
            p[0] = uint8_t(colour >> 16);
            p[1] = uint8_t(colour >> 8);
            p[2] = uint8_t(colour);
        }
    return dib;
}

// A document of A4 pages (the second landscape when asked), each with one composed paragraph of
// Korean and Latin text in a text box, a blue one-inch picture one inch from page 1's top-left
// corner and, when asked, a picture on every so many pages.
class PageDoc {
public:
    void Make(int pages, bool landscapeSecond, int pictureEvery = 0)
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        // The last document goes first: it gives back the services it found, and the new one
        // must find those, not the ones the last one put in (made twice, they would stay).
        m_d.reset();
        m_d = std::make_unique<flowtest::FlowDoc>(pages);
        InstallFlowServices();
        m_d->UseA4Pages();
        if (landscapeSecond && pages >= 2) {
            TCPage* p = m_d->Page(2);
            p->m_paper.SetPaperSize(kA4Height, kA4Width);
        }
        const uint16_t gulim = m_d->AddFace(QStringLiteral("굴림"));
        TCTextAtt att;
        att.SetHangulFace(gulim);
        att.SetLatinFace(gulim);
        att.SetHangulSize(240);
        att.SetLatinSize(240);
        const uint16_t text = m_d->doc.GetTextAttArray()->FindOrAdd(att);
        // Text boxes of their own: body columns flow into each other and would merge the pages.
        for (int n = 1; n <= pages; ++n) {
            auto* body = new TCFrame;
            body->m_type = TCFrame::kTextBox;
            body->m_id = m_d->doc.NewFrameId();
            body->SetFrameRect({1440, 4320, 10000, 6000}, true);
            m_d->Page(n)->GetBodyFrames().AddFrame(body, TCFrame::kNoZOrder);
            body->SetPage(m_d->Page(n), 0);
            body->EnsureLineList();
            TCLine* line = flowtest::FlowDoc::AddLine(body, QString(), true, true);
            TCCharNodeArray* nodes = line->GetNodes();
            nodes->RemoveAll();
            nodes->InsertText(QStringLiteral("쪽 %1 Page %1 한글").arg(n) + QChar(10), text, 0);
            ReflowFrame(&m_d->doc, body);
        }
        AddPicture(1, {1440, 1440, 2880, 2880}, 0xFF0000);
        for (int n = pictureEvery; pictureEvery > 0 && n <= pages; n += pictureEvery)
            AddPicture(n, {5000, 8000, 9000, 11000}, 0x3080C0);
    }
    // A picture of one colour on page n.
    void AddPicture(int n, const TRect& rect, uint32_t colour)
    {
        TCImgStack& store = *m_d->doc.GetImgStack();
        auto* picture = new TCImgObj(QString(), &store, store.AddImageData(QString(), SolidDib(8, 8, colour), true), true);
        picture->m_id = m_d->doc.NewFrameId();
        picture->SetFrameRect(rect, true);
        m_d->Page(n)->GetBodyFrames().AddFrame(picture, TCFrame::kNoZOrder);
        picture->SetPage(m_d->Page(n), 0);
    }
    // Black marks in two opposite corners of page n, as page borders give.
    void AddCornerMarks(int n)
    {
        const TCPaperSize& paper = m_d->Page(n)->m_paper;
        AddPicture(n, {0, 0, 144, 144}, 0);
        AddPicture(n, {paper.m_width - 144, paper.m_height - 144, paper.m_width, paper.m_height}, 0);
    }
    CZelDoc& Doc() { return m_d->doc; }

protected:
    ScopedDrawState m_state;
    std::unique_ptr<flowtest::FlowDoc> m_d;
};

} // namespace pagetest
