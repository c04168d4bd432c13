// Record, write, replay: what the user did while the program's log recorded comes back on a new
// document when command 4630 runs the written script.
#include <gtest/gtest.h>

#include "automation/macrolog.h"
#include "automation/macros/macros_testing.h"
#include "automation/macros/basicscript.h"
#include "automation/macros/macroscript.h"
#include "editing/zelop.h"
#include "tableedit/tableinsert.h"
#include "view/zelview.h"

namespace {

using macrotest::Dump;
using macrotest::Type;

class MacroReplay : public macrotest::MacroFixture {
protected:
    // The log is reached through Instance(), so it outlives the test. A failed ASSERT leaves the
    // body early, and without this the log would go on recording, with its old actions, into the
    // next test.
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
    // The quote has to be doubled in the script to come back as one character.
    Type(view, QStringLiteral("c\"d\r"));
    op->SetParagraphAlignment(2);
    // The escape takes exactly four hex digits, so this is the syllable U+AC00 followed by a
    // separate letter e.
    Type(view, QStringLiteral("\uAC00e"));
    ASSERT_NE(InsertTableOfSize(op, 2, 2), nullptr);
    log.StopRecording();
    const QString recorded = Dump(doc);
    ASSERT_GT(log.ActionCount(), 5);

    CMacroScriptWriter writer(folder.filePath(QStringLiteral("_Macro.SBL")));
    ASSERT_TRUE(writer.WriteScript(log));
    // Command 4630 takes the script from this path. The base fixture puts the earlier path back in
    // TearDown.
    LastScriptPath() = writer.TargetPath();
    // The replay records nothing, even while the log records.
    const int second = host.NewDocument();
    CZelView* replay = TC_IF::ViewFromDocId(second);
    ASSERT_NE(replay, nullptr);
    ASSERT_TRUE(log.StartRecording());
    replay->OnCommand(4630);
    log.StopRecording();
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front().text.toStdString();
    QFile written(writer.TargetPath());
    const QString script = written.open(QIODevice::ReadOnly) ? TCBasicScript::DecodeFile(written.readAll()) : QString();
    EXPECT_EQ(Dump(host.Document(second)), recorded) << script.toStdString();
    EXPECT_TRUE(recorded.contains(QStringLiteral("object"))) << recorded.toStdString();
    std::string recordedIds;
    for (int i = 0, action = 0; log.GetAction(i, &action, nullptr); ++i)
        recordedIds += std::to_string(action) + " ";
    // More than five actions were recorded earlier, so zero holds only if the second
    // StartRecording dropped them and the replay added none.
    EXPECT_EQ(log.ActionCount(), 0) << recordedIds;
}

} // namespace
