// Test fixture for editing at the caret: a new document whose body text is laid out by the real
// composer with a fixed-advance face, the caret as a text caret in it, and a plain-text view of the
// chain (one character per node, "\n" for paragraph ends) to compare against a reference.
#pragma once

#include <memory>

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/caretedit_p.h"
#include "docfile/zeldoc.h"
#include "editing/charedit.h"
#include "editing/editstate.h"
#include "framework/gdi/testing.h"
#include "framework/prompt.h"
#include "layout/reflow.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "undo/undomanager.h"

class CaretEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->OnNewDocument());
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("Courier New"));
        entry.SetLogFont(lf);
        m_face = uint16_t(doc->GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att = *doc->GetDefaultTextAtt();
        att.SetHangulFace(m_face);
        att.SetLatinFace(m_face);
        att.data()[39] = 4;
        m_att = doc->GetTextAttArray()->FindOrAdd(att);
        Caret().SetInputAttr(att);
    }
    void TearDown() override { doc.reset(); }

    // Replaces the body text by the paragraphs (separated by "\n") and puts the caret at offset 0.
    void SetText(const QString& text)
    {
        TCFrame* body = Body();
        TCLineList* list = body->GetLineList();
        TCLine* first = list->GetFirst();
        while (TCLine* l = list->GetNext(first))
            list->RemoveAndDelete(l);
        first->GetNodes()->RemoveAll();
        const QStringList paragraphs = text.split(QLatin1Char('\n'));
        TCLine* line = first;
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            if (i > 0) {
                auto* next = new TCLine(*first);
                next->SetNodes(std::make_unique<TCCharNodeArray>(10));
                list->AddTail(next);
                line = next;
            }
            line->GetNodes()->InsertText(paragraphs[i] + QChar(10), m_att, 0);
            line->SetLineFlag(6, 3);
            line->SetFlagByte(2, uint8_t(line->GetFlagByte(2) | 1));
        }
        ReflowFrame(doc.get(), body);
        Caret().SetPosition(Body()->GetFirstLine(), 0, TCCaret::kText);
        doc->m_undoManager->Clear();
    }

    TCCaret& Caret() const { return *doc->m_caret; }
    TCFrame* Body() const { return doc->GetBodyPages()->GetAt(0)->GetFirstFrame(); }
    static TCLine* Next(const TCLine* l) { return caretedit::NextLine(l); }

    // The chain's text: paragraph ends as "\n", other nodes by their code.
    QString Text() const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            for (int i = 0; i < l->GetCharCount(); ++i)
                out += QChar(char16_t(l->GetCharNode(uint16_t(i))->value));
        return out;
    }
    // The caret's (or anchor's) text offset.
    int Offset(bool anchor = false) const
    {
        const TCLine* target = anchor ? Caret().m_anchorLine : Caret().m_line;
        int n = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (l == target)
                return n + (anchor ? Caret().m_anchorIndex : Caret().m_index);
            n += l->GetCharCount();
        }
        return -1;
    }
    // Puts the caret at a text offset (the first line holding it).
    void PlaceAt(int offset)
    {
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            if (offset < l->GetCharCount() || !Next(l)) {
                Caret().SetPosition(l, offset, TCCaret::kText);
                return;
            }
            offset -= l->GetCharCount();
        }
    }
    // Lines with their flags, the caret line marked: a readable failure.
    std::string Dump() const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l)) {
            QString t;
            for (int i = 0; i < l->GetCharCount(); ++i)
                t += QChar(char16_t(l->GetCharNode(uint16_t(i))->value)) == QChar(10) ? QStringLiteral("¶")
                                                                                       : QString(QChar(char16_t(l->GetCharNode(uint16_t(i))->value)));
            out += QStringLiteral("%1%2 [%3] y%4 %5\n")
                       .arg(l == Caret().m_line ? QStringLiteral("*") : QStringLiteral(" "))
                       .arg(l == Caret().m_line ? Caret().m_index : -1)
                       .arg(l->GetFlagByte(0), 2, 16)
                       .arg(l->GetY())
                       .arg(t);
        }
        return out.toStdString();
    }
    int Lines() const
    {
        int n = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = Next(l))
            ++n;
        return n;
    }
    TCUndoManager& Undo() const { return *doc->m_undoManager; }

    std::unique_ptr<CZelDoc> doc;
    uint16_t m_face = 0;
    uint16_t m_att = 0;
    TCScopedKeyboardScript m_english{4};
};
