// Test fixture: a small document built by hand (pages, frames, lines of text), with a text dump
// of lines so a failing walk reads as a diff.
#pragma once

#include <memory>

#include <QString>

#include "docfile/zeldoc.h"
#include "docfile/zeldoc_testing.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"

struct TestDoc {
    PlainZelDoc doc;

    // Starts from a document without pages.
    TestDoc() { doc.GetBodyPages()->DeleteAllPages(); }

    TCPage* AddPage()
    {
        TCPageArray* pages = doc.GetBodyPages();
        auto page = std::make_unique<TCPage>(pages);
        TCPage* raw = page.get();
        pages->InsertPage(pages->GetSize(), std::move(page));
        return raw;
    }

    // A frame of the type on the page's body list (or the given list), with an empty line list
    // when it bears text.
    TCFrame* AddFrame(TCPage* page, int type, TCFrameList* list = nullptr)
    {
        auto* frame = new TCFrame;
        frame->m_type = uint8_t(type);
        frame->m_id = doc.NewFrameId();
        (list ? list : &page->GetBodyFrames())->AddFrame(frame, TCFrame::kNoZOrder);
        frame->SetPage(page, 0);
        frame->EnsureLineList();
        return frame;
    }

    // A line holding the text; "\n" at its end marks the paragraph's last line. first marks the
    // paragraph's first line.
    static TCLine* AddLine(TCFrame* frame, const QString& text, bool first = false, bool last = false)
    {
        auto* line = new TCLine;
        line->EnsureNodes()->InsertText(text, 0, 0);
        line->SetLineFlag(6, (first ? 1 : 0) | (last ? 2 : 0));
        frame->GetLineList()->AddTail(line);
        return line;
    }

    // Adds a whole paragraph as lines: each piece one line.
    static TCLine* AddParagraph(TCFrame* frame, std::initializer_list<const char*> pieces)
    {
        TCLine* first = nullptr;
        size_t i = 0;
        for (const char* p : pieces) {
            TCLine* l = AddLine(frame, QString::fromUtf8(p), i == 0, i + 1 == pieces.size());
            if (!first)
                first = l;
            ++i;
        }
        return first;
    }

    static QString Text(const TCLine* line)
    {
        QString s;
        if (line && line->GetNodes())
            for (int i = 0; i < line->GetCharCount(); ++i)
                s.append(QChar(char16_t(line->GetCharNode(uint16_t(i))->value)));
        return s;
    }
};
