// Test fixture for the flow tests: a document of small pages (each body column holds five lines of
// 200 twips), a composer with fixed line heights that flows on and pulls back through the real
// overflow operations, a view that records the hints it receives, and a text dump of where each
// line sits.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "docfile/zeldoc.h"
#include "layout/navigation.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace flowtest {

constexpr int32_t kLineHeight = 200;
constexpr int32_t kAscent = 160;
constexpr int32_t kColumnHeight = 5 * kLineHeight;

inline TCLine* NextAcross(const TCLine* l) { return l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

// Lays a line out under the previous line of its list; a line that does not fit flows on through
// OverflowFrameText, and the last line of a frame with room pulls the next frame's first line
// back. Stops (8) at the chain's end or where a paragraph end kept its place and the next line
// is laid out.
inline int FakeCompose(CZelDoc* doc, TCLine* line, int mayPull, int mayCross)
{
    int overflows = 0;
    for (;;) {
        if (!LineHasNodes(line))
            return 1;
        TCLineList* list = line->GetOwner();
        TCFrame* frame = list ? list->GetOwnerFrame() : nullptr;
        TCPage* page = frame ? frame->GetPage() : nullptr;
        if (!page)
            return 8;
        TCLine* prev = list->GetPrev(line);
        if (prev && prev->GetY() == -1) {
            ResetLinesFrom(doc, frame, line);
            return 8;
        }
        const int32_t top = prev ? prev->GetY() + prev->GetDescent() : 0;
        if (prev && top + kLineHeight > frame->m_rect.Height()) {
            if (!mayCross || !OverflowFrameText(doc, page, frame, line))
                return 8;
            if (++overflows >= 6)
                return 1;
            continue;
        }
        const int32_t oldY = line->GetY();
        line->SetY(top + kAscent);
        line->SetAscent(kAscent);
        line->SetDescent(kLineHeight - kAscent);
        line->SetFlagByte(2, uint8_t((line->GetFlagByte(2) & ~0x01) | 0x04));
        if (mayPull && !list->GetNext(line) && line->GetY() + kLineHeight - kAscent + kLineHeight <= frame->m_rect.Height())
            if (TCFrame* source = GetNextLinkedFrame(frame); source && source->GetFirstLine())
                PullLinesFromNextFrame(frame, source);
        TCLine* next = NextAcross(line);
        if (!next) {
            DeleteEmptyPagesAfter(doc, page->m_pageNumber + 1);
            return 8;
        }
        if (oldY == line->GetY() && line->IsParagraphLast() && next->GetY() != -1 && !next->IsRelayoutPending())
            return 8;
        return 4;
    }
}

// A view that keeps every hint.
struct HintLog : fw::Document::Listener {
    void OnUpdate(Listener*, intptr_t hint, const fw::UpdateHint& object) override
    {
        if (hint == 1 || hint == 0x10)
            hints.push_back(hint);
        else
            rects.push_back(*reinterpret_cast<const TRect*>(hint));
        objects.push_back(object.object);
    }
    int Count(intptr_t hint) const { return int(std::count(hints.begin(), hints.end(), hint)); }
    std::vector<intptr_t> hints;
    std::vector<TRect> rects;
    std::vector<void*> objects;
};

struct FlowDoc {
    CZelDoc doc;

    explicit FlowDoc(int pages = 1, int columns = 1) : m_saved(FlowServices()), m_savedState(LayoutState())
    {
        FlowServices() = TCFlowServices{};
        FlowServices().composeParagraph = FakeCompose;
        doc.GetBodyPages()->DeleteAllPages();
        for (int i = 0; i < pages; ++i)
            AddPage(columns);
    }
    ~FlowDoc()
    {
        FlowServices() = m_saved;
        LayoutState() = m_savedState;
    }
    FlowDoc(const FlowDoc&) = delete;
    FlowDoc& operator=(const FlowDoc&) = delete;

    TCPage* AddPage(int columns = 1)
    {
        TCPageArray* pages = doc.GetBodyPages();
        auto page = std::make_unique<TCPage>(pages);
        TCPageLayout& l = page->m_layout;
        l.m_regionSize[0] = kColumnHeight;
        l.m_columnCount[0] = uint8_t(columns);
        for (int c = 0; c < columns; ++c) {
            l.m_columnWidth[0][c] = 3000;
            l.m_columnGap[0][c] = 200;
            l.m_flowNumber[0][c] = uint8_t(c + 1);
        }
        page->CreateBodyFrames();
        for (TCFrame* f = page->GetBodyFrames().GetFirst(); f; f = page->GetBodyFrames().GetNext(f))
            f->m_id = doc.NewFrameId();
        TCPage* raw = page.get();
        pages->InsertPage(pages->GetSize(), std::move(page));
        return raw;
    }

    // Gives every page A4 paper with the default margins and its body frame, in place of the small
    // test pages.
    void UseA4Pages()
    {
        for (int n = 1; n <= doc.GetBodyPages()->GetSize(); ++n) {
            TCPage* p = Page(n);
            while (TCFrame* f = p->GetBodyFrames().GetFirst())
                p->GetBodyFrames().DeleteFrame(f);
            p->CopySettingsFrom(nullptr);
            p->m_layout.SetDefaults();
            EnsurePageFrames(&doc, p);
        }
    }
    // The font table index of a face, found or added with the Korean character set.
    uint16_t AddFace(const QString& name)
    {
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(name);
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        return uint16_t(doc.GetFontArray()->FindOrAddFont(entry));
    }

    TCPage* Page(int n) const { return doc.GetBodyPages()->GetAt(n - 1); }
    TCFrame* Body(int n, int column = 0) const
    {
        TCFrame* f = Page(n)->GetFirstFrame();
        for (int i = 0; i < column && f; ++i)
            f = Page(n)->GetBodyFrames().GetNext(f);
        return f;
    }

    // One line; a paragraph's last line ends with a paragraph mark.
    static TCLine* AddLine(TCFrame* frame, const QString& text, bool first = true, bool last = true,
                           TCLine* after = nullptr)
    {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(last ? text + QChar(10) : text, 0, 0);
        line->SetFlagByte(0, uint8_t((first ? kLineParaFirst : 0) | (last ? kLineParaLast : 0)));
        line->SetY(-1);
        SetLineRelayoutPending(line, true);
        TCLineList* list = frame->EnsureLineList();
        if (after)
            list->InsertAfter(after, line);
        else
            list->AddTail(line);
        return line;
    }
    // Lines named prefix1..prefixN, each a paragraph of its own.
    static void AddLines(TCFrame* frame, const QString& prefix, int count)
    {
        for (int i = 1; i <= count; ++i)
            AddLine(frame, prefix + QString::number(i));
    }
    // A paragraph of n lines named prefix1..prefixN.
    static TCLine* AddParagraph(TCFrame* frame, const QString& prefix, int n)
    {
        TCLine* first = nullptr;
        for (int i = 1; i <= n; ++i) {
            TCLine* l = AddLine(frame, prefix + QString::number(i), i == 1, i == n);
            if (!first)
                first = l;
        }
        return first;
    }

    static QString Text(const TCLine* line)
    {
        QString s;
        for (int i = 0; line->GetNodes() && i < line->GetCharCount(); ++i) {
            const uint16_t c = uint16_t(line->GetCharNode(uint16_t(i))->value);
            if (c != 10)
                s.append(QChar(c));
        }
        return s;
    }
    TCLine* Find(const QString& text) const
    {
        for (TCLine* l = doc.GetBodyPages()->GetAt(0)->GetFirstLine(); l; l = NextAcross(l))
            if (Text(l) == text)
                return l;
        return nullptr;
    }

    // "1:a1 a2|2:b1" — pages by number, columns split by '/'.
    std::string Dump() const
    {
        QStringList pages;
        for (int n = 1; n <= doc.GetBodyPages()->GetSize(); ++n) {
            QStringList columns;
            TCFrameList& body = Page(n)->GetBodyFrames();
            for (TCFrame* f = body.GetFirst(); f; f = body.GetNext(f)) {
                QStringList lines;
                TCLineList* list = f->GetLineList();
                for (TCLine* l = list ? list->GetFirst() : nullptr; l; l = list->GetNext(l))
                    lines << Text(l);
                columns << lines.join(' ');
            }
            pages << QString::number(n) + ':' + columns.join('/');
        }
        return pages.join('|').toStdString();
    }

private:
    TCFlowServices m_saved;
    TCLayoutState m_savedState;
};

} // namespace flowtest
