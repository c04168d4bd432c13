// Record, write, replay: what the user did while the program's log recorded comes back on a new
// document when command 4630 runs the written script.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include "automation/macrolog.h"
#include "automation/macros/macros_testing.h"
#include "automation/macros/basicscript.h"
#include "automation/macros/macroscript.h"
#include "editing/charnode.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "tableedit/tableinsert.h"
#include "view/zelview.h"

namespace {

// Text and objects, each character's size and each line's alignment.
QString Dump(CZelDoc* doc)
{
    QString s;
    TCPage* page = doc->GetBodyPages()->GetAt(0);
    TCFrame* frame = page ? page->GetFirstFrame() : nullptr;
    TCLine* last = frame ? frame->GetLastLine() : nullptr;
    for (TCLine* l = frame ? frame->GetFirstLine() : nullptr; l; l = l == last ? nullptr : l->GetNextRaw()) {
        s += QStringLiteral("[%1]").arg(doc->GetParaAttArray()->GetAt(l->GetParaAttIndex()).GetAlignment());
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            // An object is named by its kind: the two documents number their frames each their own way.
            if (n->IsObject())
                s += QStringLiteral("object ");
            else
                s += QStringLiteral("%1/%2 ").arg(n->TextCode()).arg(doc->GetTextAttArray()->GetAtOrDefault(n->attr).GetLatinSize());
        }
    }
    return s;
}

void Type(CZelView* view, const QString& text)
{
    for (const QChar c : text) {
        const int key = c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &release);
    }
}

class MacroReplay : public macrotest::MacroFixture {
protected:
    void TearDown() override
    {
        CMacroLog::Instance().StopRecording();
        CMacroLog::Instance().Clear();
        MacroFixture::TearDown();
    }
};

TEST_F(MacroReplay, TheWrittenScriptRepeatsTheRecordingOnANewDocument)
{
    CMacroLog& log = CMacroLog::Instance();
    log.StopRecording();
    log.Clear();
    ASSERT_TRUE(log.StartRecording());
    TCZelOp* op = view->GetZelOp();
    ASSERT_NE(op, nullptr);
    Type(view, QStringLiteral("ab"));
    op->SetFontSize(2000, 0, 0);
    Type(view, QStringLiteral("c\"d\r"));
    op->SetParagraphAlignment(2);
    Type(view, QStringLiteral("\uAC00e"));
    ASSERT_NE(InsertTableOfSize(op, 2, 2), nullptr);
    log.StopRecording();
    const QString recorded = Dump(doc);
    ASSERT_GT(log.ActionCount(), 5);

    CMacroScriptWriter writer(folder.filePath(QStringLiteral("_Macro.SBL")));
    ASSERT_TRUE(writer.WriteScript(log));
    LastScriptPath() = writer.TargetPath();
    // The replay records nothing, even while the log records.
    const int second = host.NewDocument();
    CZelView* replay = TC_IF::ViewFromDocId(second);
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(log.StartRecording());
    replay->OnCommand(4630);
    log.StopRecording();
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front().text.toStdString();
    QFile written(writer.TargetPath());
    const QString script = written.open(QIODevice::ReadOnly) ? TCBasicScript::DecodeFile(written.readAll()) : QString();
    EXPECT_EQ(Dump(host.Document(second)), recorded) << script.toStdString();
    EXPECT_TRUE(recorded.contains(QStringLiteral("object"))) << recorded.toStdString();
    std::string recordedIds;
    for (int i = 0, action = 0; log.GetAction(i, &action, nullptr); ++i)
        recordedIds += std::to_string(action) + " ";
    EXPECT_EQ(log.ActionCount(), 0) << recordedIds;
}

} // namespace
