// Test fixture for undo: a laid-out document of two pages (Korean and Latin text, a bookmark, a
// text box anchored in the text) opened from a file, with a compare of saved root streams before
// and after each undo and redo.
#pragma once

#include <map>
#include <memory>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "fields/bookmark.h"
#include "framework/gdi/testing.h"
#include "framework/storage/compoundfile.h"
#include "layout/reflow.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/textatt.h"
#include "model/typeset.h"
#include "undo/undomanager.h"

namespace undotest {

// Every stream under the root, by path, as the saved file holds it.
using Streams = std::map<QString, QByteArray>;

inline void ReadStorage(fw::Storage& storage, const QString& prefix, Streams& out)
{
    for (const fw::ElementInfo& e : storage.Elements()) {
        if (e.type == fw::ElementType::Storage) {
            auto child = storage.OpenStorage(e.name);
            ReadStorage(*child, prefix + e.name + QLatin1Char('/'), out);
        } else {
            auto stream = storage.OpenStream(e.name);
            QByteArray bytes(qsizetype(stream->GetLength()), 0);
            stream->Read(bytes.data(), size_t(bytes.size()));
            out[prefix + e.name] = bytes;
        }
    }
}

// The names of the streams that differ, for a readable failure.
inline QString Differences(const Streams& a, const Streams& b)
{
    QStringList names;
    for (const auto& [name, bytes] : a) {
        if (!b.count(name)) {
            names << name + QStringLiteral(" (only first)");
        } else if (b.at(name) != bytes) {
            const QByteArray& other = b.at(name);
            qsizetype at = 0;
            while (at < bytes.size() && at < other.size() && bytes[at] == other[at])
                ++at;
            names << QStringLiteral("%1 (%2 and %3 bytes, first difference at %4)")
                         .arg(name)
                         .arg(bytes.size())
                         .arg(other.size())
                         .arg(at);
        }
    }
    for (const auto& [name, bytes] : b)
        if (!a.count(name))
            names << name + QStringLiteral(" (only second)");
    return names.join(QStringLiteral(", "));
}

// The document saved to the path and its streams read back; the file goes again.
inline Streams SaveStreams(CZelDoc& doc, const QString& path)
{
    Streams out;
    EXPECT_TRUE(doc.SaveToCompoundFile(path));
    auto file = fw::CompoundFile::Open(path);
    if (!file)
        return out;
    auto root = file->Root();
    ReadStorage(*root, QString(), out);
    QFile::remove(path);
    return out;
}

inline TCLine* NextLine(const TCLine* l) { return l && l->GetOwner() ? l->GetOwner()->GetNextLine(l) : nullptr; }

class UndoDocTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fw::gditest::EnsureGuiApp();
        InstallDocumentServices();
        ASSERT_TRUE(m_dir.isValid());
        const QString built = m_dir.filePath(QStringLiteral("built.mrt"));
        {
            CZelDoc doc;
            ASSERT_TRUE(doc.OnNewDocument());
            Build(doc);
            ASSERT_TRUE(doc.SaveToCompoundFile(built));
        }
        doc = std::make_unique<CZelDoc>();
        ASSERT_TRUE(doc->LoadFromCompoundFile(built));
        ASSERT_GE(doc->GetBodyPages()->GetSize(), m_plain ? 1 : 2);
        s0 = Save();
        ASSERT_FALSE(s0.empty());
    }
    void TearDown() override { doc.reset(); }

    // Thirty paragraphs of Korean and Latin, a bookmark over paragraphs 2-4, a text box anchored
    // in paragraph 3; laid out by the real composer.
    void Build(CZelDoc& d)
    {
        TCFrame* body = d.GetBodyPages()->GetAt(0)->GetFirstFrame();
        TCLine* line = body->GetFirstLine();
        TCFontEntry entry;
        TCLogFont lf;
        lf.SetFaceName(QStringLiteral("굴림"));
        lf.SetCharSet(fw::HANGUL_CHARSET);
        entry.SetLogFont(lf);
        const uint16_t face = uint16_t(d.GetFontArray()->FindOrAddFont(entry));
        TCTextAtt att = *d.GetDefaultTextAtt();
        att.SetHangulFace(face);
        const uint16_t a = d.GetTextAttArray()->FindOrAdd(att);
        const QString text = QString::fromUtf8("나랏말싸미 듕귁에 달아 The quick brown fox jumps over 文字와로 서르 "
                                               "사맛디 아니할쎄 lazy dog 1234 이런 전차로 어린 百姓이 니르고져 홇 배");
        line->GetNodes()->RemoveAll();
        line->GetNodes()->InsertText(text + QChar(10), a, 0);
        for (int i = 1; i < m_paragraphs; ++i) {
            auto* next = new TCLine(*line);
            next->SetNodes(std::make_unique<TCCharNodeArray>(10));
            next->GetNodes()->InsertText(QStringLiteral("%1 ").arg(i) + text + QChar(10), a, 0);
            body->GetLineList()->AddTail(next);
        }
        if (m_plain) {
            ReflowFrame(&d, body);
            return;
        }
        std::vector<TCLine*> paragraphs;
        for (TCLine* l = body->GetFirstLine(); l; l = body->GetLineList()->GetNext(l))
            paragraphs.push_back(l);
        TCBookmark* mark = d.GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mark"));
        ASSERT_NE(mark, nullptr);
        paragraphs[2]->GetNodes()->InsertAt(3, MakeCharNode(mark->m_id, a, 1, 1));
        paragraphs[4]->GetNodes()->InsertAt(5, MakeCharNode(mark->m_id, a, 1, 2));

        auto* box = new TCFrame;
        box->m_type = TCFrame::kTextBox;
        box->m_id = d.NewFrameId();
        box->m_rect = {1000, 1000, 4000, 2000};
        d.GetBodyAnchoredFrames()->AddFrame(box, TCFrame::kNoZOrder);
        box->SetPage(d.GetBodyPages()->GetAt(0), 0);
        box->EnsureLineList();
        auto* boxLine = new TCLine;
        boxLine->EnsureNodes()->InsertText(QStringLiteral("box text\n"), a, 0);
        boxLine->SetLineFlag(6, 3);
        box->GetLineList()->AddTail(boxLine);
        ASSERT_EQ(box->SetAnchor(paragraphs[3], 6), 1);
        m_boxId = box->m_id;
        ReflowFrame(&d, body);
    }

    Streams Save() { return SaveStreams(*doc, m_dir.filePath(QStringLiteral("s%1.mrt").arg(++m_saves))); }

    TCFrame* Body() const { return doc->GetBodyPages()->GetAt(0)->GetFirstFrame(); }
    TCLine* Paragraph(int n) const
    {
        TCLine* l = Body()->GetFirstLine();
        for (int seen = 0; l; l = NextLine(l))
            if (l->IsParagraphFirst() && seen++ == n)
                return l;
        return nullptr;
    }
    // The body text, a line a row: page, y, flag bytes (without the two bits no store keeps),
    // paragraph attribute and text.
    QString Dump(int lines = 1 << 30) const
    {
        QString out;
        for (TCLine* l = Body()->GetFirstLine(); l && lines-- > 0; l = NextLine(l)) {
            QString text;
            for (int i = 0; i < l->GetCharCount(); ++i) {
                const TCCharNode* n = l->GetCharNode(uint16_t(i));
                text += n->kind == 0 ? (n->value == 10 ? QStringLiteral("¶") : QString(QChar(char16_t(n->value))))
                                     : QStringLiteral("<%1:%2>").arg(n->kind).arg(n->value);
            }
            out += QStringLiteral("%1 y%2 %3/%4/%5/%6 p%7 %8\n")
                       .arg(l->GetPage() ? l->GetPage()->m_pageNumber : -1)
                       .arg(l->GetY())
                       .arg(l->GetFlagByte(0), 2, 16, QLatin1Char('0'))
                       .arg(l->GetFlagByte(1), 2, 16, QLatin1Char('0'))
                       .arg(l->GetFlagByte(2) & ~0x04, 2, 16, QLatin1Char('0'))
                       .arg(l->GetFlagByte(3) & ~0x04, 2, 16, QLatin1Char('0'))
                       .arg(l->GetParaAttIndex())
                       .arg(text);
        }
        return out;
    }

    TCUndoManager& Undo() const { return *doc->m_undoManager; }
    TCZelOp* Op() const { return doc->GetZelOp(); }
    // The paragraphs from the line's to the end line's, laid out afresh from the first one's start
    // (a layout that depends on the text alone, so that states can be compared).
    void Relayout(TCLine* line, TCLine* end = nullptr)
    {
        TCLine* first = line->GetParagraphFirstLine() ? line->GetParagraphFirstLine() : line;
        bool reached = false;
        for (TCLine* l = first; l; l = NextLine(l)) {
            SetLineRelayoutPending(l, true);
            reached = reached || l == (end ? end : line);
            if (reached && l->IsParagraphLast())
                break;
        }
        ComposeFromLine(doc.get(), first, end ? end : line, 0, kRepaintToFrameEnd, nullptr, 0);
    }

    // Three cycles: undo gives the first bytes back, redo the bytes after the edit.
    void ExpectCycles(const Streams& after, int steps = 1)
    {
        for (int cycle = 0; cycle < 3; ++cycle) {
            SCOPED_TRACE(cycle);
            for (int i = 0; i < steps; ++i)
                ASSERT_EQ(Undo().Undo(Op()), 1);
            Streams undone = Save();
            EXPECT_TRUE(undone == s0) << Differences(undone, s0).toStdString();
            for (int i = 0; i < steps; ++i)
                ASSERT_EQ(Undo().Redo(Op()), 1);
            Streams redone = Save();
            EXPECT_TRUE(redone == after) << Differences(redone, after).toStdString();
        }
    }

    // Text only (no bookmark, no text box), in this many paragraphs.
    bool m_plain = false;
    int m_paragraphs = 30;
    QTemporaryDir m_dir;
    std::unique_ptr<CZelDoc> doc;
    Streams s0;
    int m_saves = 0;
    int32_t m_boxId = 0;
};

} // namespace undotest
