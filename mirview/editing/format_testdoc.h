// Test fixture for the formatting operations: a document of short paragraphs in a fixed-advance
// face, laid out by the real composer, saved and reopened, with the caret helpers, a text dump
// of each paragraph (generated text shown as it is) and the saved streams for undo comparisons.
#pragma once

#include <memory>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "caret/caret.h"
#include "caret/selectionset.h"
#include "docfile/zeldoc.h"
#include "editing/zelop.h"
#include "framework/gdi/testing.h"
#include "layout/reflow.h"
#include "model/bulletquery.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "undo/undo_testdoc.h"
#include "undo/undomanager.h"

namespace formattest {

using undotest::Differences;
using undotest::Streams;

// Gives null for a null line or one without an owner, so loops over the lines can end on its
// result.
inline TCLine* NextLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

class FormatDocTest : public ::testing::Test {
protected:
    // The paragraphs are built and saved in one document, then loaded into another, so each test
    // starts from a state that has been through the file format. The first document goes out of
    // scope before the second is created.
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        ASSERT_TRUE(m_dir.isValid());
        const QString built = m_dir.filePath(QStringLiteral("built.mrt"));
        {
            CZelDoc d;
            ASSERT_TRUE(d.OnNewDocument());
            Build(d);
            ASSERT_TRUE(d.SaveToCompoundFile(built));
        }
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(built));
        // Taken after loading and before any test step, this is the baseline that undoing
        // everything is compared with, as the model test does.
        s0 = Save();
        ASSERT_FALSE(s0.empty());
        Op()->m_mouseMode = 1;
    }
    void TearDown() override { doc.reset(); }

    // m_texts paragraphs in the fixed-advance face.
    void Build(CZelDoc& d)
    {
        TCFrame* body = d.GetBodyPages()->GetAt(0)->GetFirstFrame();
        TCLine* line = body->GetFirstLine();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("Courier New"));
        entry.SetLogFont(lf);
        const uint16_t face = uint16_t(d.GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att = *d.GetDefaultTextAtt();
        att.SetHangulFace(face);
        att.SetLatinFace(face);
        const uint16_t a = d.GetTextAttArray()->FindOrAdd(att);
        // The new document's own first line is reused for the first paragraph, so its nodes are
        // cleared first. m_texts must hold at least one string.
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(m_texts[0] + QChar(10), a, 0);
        for (int i = 1; i < m_texts.size(); ++i) {
            // The copy takes over the first line's settings, then gets a node array of its own
            // holding just its paragraph's text.
            auto* next = new TCLine(*line);
            next->SetNodes(std::make_unique<TCCharNodeArray>(10));
            next->GetNodes()->InsertText(m_texts[i] + QChar(10), a, 0);
            body->GetLineList()->AddTail(next);
        }
        // Layout runs once, after all paragraphs are in the list.
        ReflowFrame(&d, body);
    }

    // The counter gives every save a new file name (s1.mrt, s2.mrt), so an earlier save is not
    // overwritten.
    Streams Save() { return undotest::SaveStreams(*doc, m_dir.filePath(QStringLiteral("s%1.mrt").arg(++m_saves))); }

    TCFrame* Body() const { return doc->GetBodyPages()->GetAt(0)->GetFirstFrame(); }
    TCZelOp* Op() const { return doc->GetZelOp(); }
    TCCaret* Caret() const { return doc->GetZelOp()->GetCaret(); }
    TCUndoManager& Undo() const { return *doc->m_undoManager; }
    TCLine* Paragraph(int n) const
    {
        TCLine* l = Body()->GetFirstLine();
        // The counter moves only on lines that start a paragraph. If paragraph 0 wraps onto a
        // second line, that line is passed over and Paragraph(1) still finds the next paragraph;
        // an n past the end gives null.
        for (int seen = 0; l; l = NextLine(l))
            if (l->IsParagraphFirst() && seen++ == n)
                return l;
        return nullptr;
    }
    int ParagraphCount() const
    {
        int n = 0;
        for (TCLine* l = Body()->GetFirstLine(); l; l = NextLine(l))
            n += l->IsParagraphFirst() ? 1 : 0;
        return n;
    }
    // The paragraph's text; generated nodes in brackets, tab as \t.
    QString Text(int n) const
    {
        QString out;
        for (TCLine* l = Paragraph(n); l; l = NextLine(l)) {
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* c = l->GetCharNode(uint16_t(i));
                // The paragraph end that Build adds is left out of the dump.
                if (c->kind == 0 && c->value == 10)
                    continue;
                const QString ch = c->value == 9 ? QStringLiteral("\\t") : QString(QChar(char16_t(c->value)));
                out += IsNumberingNode(c) ? QStringLiteral("[") + ch + QStringLiteral("]") : ch;
            }
            if (l->IsParagraphLast())
                break;
        }
        // Each generated node was bracketed on its own, so joining neighbours turns [1][.][\t]
        // into [1.\t].
        return out.replace(QStringLiteral("]["), QString());
    }
    const TCParaAtt& ParaAtt(int n) const { return doc->GetParaAttArray()->GetAt(Paragraph(n)->GetParaAttIndex()); }
    const TCTextAtt& CharAtt(int n, int index) const
    {
        // The index counts nodes on the paragraph's first line, generated number included: after a
        // number of three nodes, the first typed character is at 3. The paragraph must exist.
        return doc->GetTextAttArray()->GetAtOrDefault(Paragraph(n)->GetCharNode(uint16_t(index))->attr);
    }
    void PlaceCaret(int paragraph, int index) { Caret()->SetPosition(Paragraph(paragraph), index, TCCaret::kText); }
    void Select(int fromParagraph, int fromIndex, int toParagraph, int toIndex)
    {
        Caret()->SetSelection(Paragraph(fromParagraph), fromIndex, Paragraph(toParagraph), toIndex);
    }

    // Undo of the last steps gives the saved text back (the attribute tables keep what the
    // change added, as they always do), redo the changed bytes, and the cycle repeats exactly.
    void ExpectUndoCycle(const Streams& start, int steps = 1)
    {
        const Streams after = Save();
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(Undo().Undo(Op()), 1) << i;
        const Streams undone = Save();
        Streams a = undone, b = start;
        a.erase(QStringLiteral("Attribute"));
        b.erase(QStringLiteral("Attribute"));
        EXPECT_TRUE(a == b) << Differences(a, b).toStdString();
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(Undo().Redo(Op()), 1) << i;
        // Redo is compared whole, attribute tables included, because the change had already added
        // its entries when the first save was taken.
        EXPECT_TRUE(Save() == after) << Differences(Save(), after).toStdString();
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(Undo().Undo(Op()), 1) << i;
        // The second undo is compared with the first one rather than with the start, so the tables
        // can be included here too. The document is left in the undone state.
        EXPECT_TRUE(Save() == undone) << Differences(Save(), undone).toStdString();
    }

    // Build reads these during SetUp, so a derived fixture that wants other paragraphs sets them
    // in its constructor.
    QStringList m_texts = {QStringLiteral("alpha"), QStringLiteral("bravo"), QStringLiteral("charlie")};
    QTemporaryDir m_dir;
    std::unique_ptr<CZelDoc> doc;
    Streams s0;
    int m_saves = 0;
};

} // namespace formattest
