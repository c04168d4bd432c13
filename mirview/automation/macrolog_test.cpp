/*
 * Checks the macro log alone and as the place where the editing code's recordings end up. The
 * first three tests work on a log of their own; the later ones use the program's single log
 * through CMacroLog::Instance(), which ScopedRecording empties around them. A log gives out its
 * actions only while it is not recording, so the tests stop it before they compare the output of
 * Dump, and resume it where recording has to go on.
 */
#include "automation/macrolog.h"

#include <QApplication>
#include <QKeyEvent>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "automation/automationhost_testing.h"
#include "automation/tcif.h"
#include "caret/caret.h"
#include "editing/editservices.h"
#include "editing/editstate.h"
#include "editing/formatservices.h"
#include "editing/inputservices.h"
#include "editing/macrorecord.h"
#include "editing/zelop.h"

namespace {

using ::testing::ElementsAre;

// The actions of a log as "id:field,field" (texts quoted), oldest first.
std::vector<std::string> Dump(const CMacroLog& log)
{
    // The walk ends at the first index GetAction refuses, so a log that is still recording dumps
    // as empty. The suffix h keeps 16-bit fields apart from 32-bit ones: the fields -1 (int32_t),
    // Batang (QString) and 1 (int16_t) of action 8279 give 8279:-1,"Batang",1h.
    std::vector<std::string> out;
    int id = 0;
    const TCMacroBlock* block = nullptr;
    for (int i = 0; log.GetAction(i, &id, &block); ++i) {
        std::string s = std::to_string(id);
        if (block) {
            s += ':';
            for (size_t f = 0; f < block->fields.size(); ++f) {
                if (f)
                    s += ',';
                const TCMacroField& v = block->fields[f];
                // Texts and 16-bit numbers are asked for first; whatever remains has to be an
                // int32_t, as std::get throws on another type.
                if (const auto* t = std::get_if<QString>(&v))
                    s += '"' + t->toStdString() + '"';
                else if (const auto* h = std::get_if<int16_t>(&v))
                    s += std::to_string(*h) + 'h';
                else
                    s += std::to_string(std::get<int32_t>(v));
            }
        }
        out.push_back(s);
    }
    return out;
}

TEST(MacroLog, StartingStoppingAndResuming)
{
    CMacroLog log;
    EXPECT_FALSE(log.AddAction(8220, nullptr)) << "not recording";
    ASSERT_TRUE(log.StartRecording());
    EXPECT_TRUE(log.AddAction(8220, nullptr));
    EXPECT_FALSE(log.StartRecording()) << "already recording: nothing changes";
    EXPECT_EQ(log.ActionCount(), 1);
    int id = 0;
    // The log holds one action here, so the refusal comes from the recording state and not from
    // the index.
    EXPECT_FALSE(log.GetAction(0, &id, nullptr)) << "not read while recording";
    // Pause and resume keep what was recorded; nothing is recorded while paused.
    EXPECT_TRUE(log.StopRecording());
    EXPECT_FALSE(log.StopRecording());
    EXPECT_FALSE(log.AddAction(8221, nullptr));
    EXPECT_TRUE(log.ResumeRecording());
    EXPECT_FALSE(log.ResumeRecording());
    EXPECT_TRUE(log.AddAction(8221, nullptr));
    // Suspended: nothing, though recording.
    {
        // The guard is given no log, yet it silences this local one: suspension holds across logs.
        TCScopedMacroSuspend suspended;
        EXPECT_FALSE(log.AddAction(8234, nullptr));
    }
    log.StopRecording();
    EXPECT_THAT(Dump(log), ElementsAre("8220", "8221"));
    // Actions 0 and 1 exist, so 2 is the first index past the end.
    EXPECT_FALSE(log.GetAction(2, &id, nullptr));
    // A new recording starts empty.
    ASSERT_TRUE(log.StartRecording());
    // Starting alone drops the two earlier actions; no Clear is needed in between.
    log.StopRecording();
    EXPECT_EQ(log.ActionCount(), 0);
    EXPECT_TRUE(log.RemoveLastAction()) << "an empty log";
}

TEST(MacroLog, TextsAndVariables)
{
    CMacroLog log;
    ASSERT_TRUE(log.StartRecording());
    // The two lengths sit on either side of the limit: 1023 characters are kept with the action,
    // 1024 are not.
    const QString kept(1023, QLatin1Char('k'));
    const QString dropped(1024, QLatin1Char('d'));
    log.AddAction(8462, nullptr, &kept, 3);
    log.AddAction(8462, nullptr, &dropped, 0);
    // Variables: ids from 0, the oldest of equal ones found, again from 0 after a clear.
    const QString frame = QStringLiteral("FrameID");
    // AddVariable does not look for an equal variable: the third call repeats the first and still
    // gets a new id, 2. FindVariable then has ids 0 and 2 to choose from and returns 0.
    EXPECT_EQ(log.AddVariable(1, frame, std::make_unique<int32_t>(77)), 0);
    EXPECT_EQ(log.AddVariable(1, QStringLiteral("TableID"), std::make_unique<int32_t>(77)), 1);
    EXPECT_EQ(log.AddVariable(1, frame, std::make_unique<int32_t>(77)), 2);
    EXPECT_EQ(log.AddVariable(1, frame, std::make_unique<int32_t>(5)), 3);
    EXPECT_EQ(log.FindVariable(1, frame, 77), 0);
    EXPECT_EQ(log.FindVariable(1, QStringLiteral("frameid"), 77), -1) << "names are exact";
    EXPECT_EQ(log.FindVariable(2, frame, 77), -1);
    // Assigning needs both identifiers to have variables.
    EXPECT_FALSE(log.RecordAssignVariable(1, frame, 77, 999));
    // The value 5 belongs to variable 3 and the value 77 to variable 0, which gives the fields 3,0
    // checked below. The refused call above named 999, a value no variable has.
    EXPECT_TRUE(log.RecordAssignVariable(1, frame, 5, 77));
    log.StopRecording();
    const QString* text = nullptr;
    int decoration = -1;
    ASSERT_TRUE(log.GetAction(0, nullptr, nullptr, &text, &decoration));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->size(), 1023);
    EXPECT_EQ(decoration, 3);
    // The pointer still holds the first action's text at this point, so the null check shows that
    // GetAction overwrites it when an action has no text.
    ASSERT_TRUE(log.GetAction(1, nullptr, nullptr, &text, nullptr));
    EXPECT_EQ(text, nullptr) << "a text of 1024 characters is not kept";
    EXPECT_EQ(Dump(log).back(), "8532:3,0") << "no document id: the two variable ids";
    int vid = -1;
    int16_t kind = 0;
    QString name;
    const int32_t* value = log.GetVariable(1, &vid, &kind, &name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 77);
    EXPECT_EQ(name, "TableID");
    // Four variables were added, so their ids end at 3.
    EXPECT_EQ(log.GetVariable(4, &vid, &kind, &name), nullptr);
    log.Clear();
    EXPECT_EQ(log.AddVariable(1, frame, std::make_unique<int32_t>(1)), 0);
}

// Each recorder fills its block in its layout, after the document id -1; fields of another
// layout are refused whole.
TEST(MacroLog, RecordersFollowTheirLayouts)
{
    CMacroLog log;
    ASSERT_TRUE(log.StartRecording());
    // The casts matter: the type of a value picks the kind of field, and the recorder compares the
    // kinds with its layout.
    EXPECT_TRUE(log.Record(8279, {QStringLiteral("Batang"), int16_t(1)}));
    EXPECT_FALSE(log.Record(8279, {int16_t(1), QStringLiteral("Batang")}));
    EXPECT_FALSE(log.Record(8331, {}));
    EXPECT_TRUE(log.Record(8341, {int32_t(10), int32_t(20)})) << "polygon points carry no document id";
    EXPECT_TRUE(log.Record(8204, {QStringLiteral("/tmp/a.mrt")}));
    EXPECT_TRUE(log.Record(8454, {})) << "a block of the document id alone";
    EXPECT_FALSE(log.Record(8454, {int16_t(1)}));
    log.StopRecording();
    // Three of the seven calls were refused and left nothing behind, not even an action without
    // fields.
    EXPECT_THAT(Dump(log), ElementsAre("8279:-1,\"Batang\",1h", "8341:10,20", "8204:\"/tmp/a.mrt\"", "8454:-1"));
    // The total is fixed here, so a recorder added to the table or taken from it has to change
    // this number too.
    EXPECT_EQ(MacroRecorders().size(), 118u) << "the 116 of the log, ParaProtectEngWord and UpdateAllField";
    EXPECT_EQ(std::string(MacroRecorderNamed("MouseCellSize")->layout), std::string(13, 'i'));
}

// The program's log for a test: recording on, and off and empty again afterwards.
class ScopedRecording {
public:
    ScopedRecording()
    {
        // A start on a log that is already recording fails and keeps the old actions, so the stop
        // has to come first for the test to begin empty.
        CMacroLog::Instance().StopRecording();
        CMacroLog::Instance().StartRecording();
    }
    ~ScopedRecording()
    {
        // The log outlives the test. Clear also drops the variables, so the next test counts their
        // ids from 0 again.
        CMacroLog::Instance().StopRecording();
        CMacroLog::Instance().Clear();
    }
};

// What the editing code records through its recording functions lands in the log, and nothing
// while a script runs or the log is suspended.
TEST(MacroRecorder, RecordingFunctionsRecordOnlyOutsideScripts)
{
    // Unlike the typing test, this one builds no host, so it installs the services itself before
    // it asks EditingServices() for anything.
    InstallDocumentServices();
    {
        ScopedRecording recording;
        EXPECT_TRUE(EditingServices().macroRecording());
        MacroRecordInsertString('a');
        MacroAddAction(8220);
        MacroRecordMoveCaretBasic(3, 4);
        MacroRecordFont(QStringLiteral("Arial"), 2);
        MacroRecordTextMark(9, 1, 2, 3, 4);
        // The first variable gets id 0, which comes back as the last field of the image and text
        // frame actions below.
        const int variable = MacroObjectVariable(QStringLiteral("FrameID"), 77);
        MacroRecordImage(1, QStringLiteral("/p.bmp"), 0, 0, 10, 20, 1, variable);
        const QString note = QStringLiteral("Shape");
        MacroRecordTextFrame(1, 2, 3, 4, 5, 6, variable, &note, 0x14);
        {
            // The log itself goes on recording; the flag alone turns the recording functions off.
            // MacroObjectVariable answers -1 and adds no variable.
            TCScopedEditFlag script(InputState().scriptRunning, true);
            EXPECT_FALSE(EditingServices().macroRecording());
            MacroRecordInsertString('z');
            MacroAddAction(8326);
            EXPECT_EQ(MacroObjectVariable(QStringLiteral("FrameID"), 78), -1);
        }
        {
            TCScopedMacroSuspend suspended;
            MacroAddAction(8326);
        }
        CMacroLog::Instance().StopRecording();
        // Seven actions remain, with neither the z nor 8326 among them. MacroObjectVariable adds a
        // variable but no action of its own.
        EXPECT_THAT(Dump(CMacroLog::Instance()),
                    ElementsAre("8218:-1,97h", "8220", "8350:-1,3,4h", "8279:-1,\"Arial\",2h", "8289:-1,9,1,2h,3,4h",
                                "8382:-1,1,\"/p.bmp\",0,0,10,20,1h,0", "8345:-1,1,2,3,4,5h,6h,0"));
        EXPECT_EQ(CMacroLog::Instance().VariableCount(), 1);
        EXPECT_EQ(CMacroLog::Instance().FindVariable(1, QStringLiteral("FrameID"), 77), 0);
        const QString* text = nullptr;
        int decoration = 0;
        // Index 6 is the text frame, the last action recorded; its note and decoration travel
        // beside the block, not in its fields.
        ASSERT_TRUE(CMacroLog::Instance().GetAction(6, nullptr, nullptr, &text, &decoration));
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, note);
        EXPECT_EQ(decoration, 0x14);
    }
    EXPECT_FALSE(EditingServices().macroRecording());
}

// Keys typed into a view while recording: one action per character; a character replaced while
// it is composed leaves one, and packed syllables none.
TEST(MacroRecorder, TypingIntoAViewRecordsEachCharacter)
{
    automationtest::Host host;
    const int id = host.NewDocument();
    CZelView* view = TC_IF::ViewFromDocId(id);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->GetZelOp(), nullptr);
    // Recording starts after the document and its view exist, so making them cannot leave actions
    // in the log.
    ScopedRecording recording;
    for (const QString& text : {QStringLiteral("a"), QString(QChar(0xAC00))}) {
        // A Hangul syllable has no Qt key code, so the event carries it in its text alone.
        const int key = text == QLatin1String("a") ? Qt::Key_A : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(view, &release);
    }
    EXPECT_EQ(automationtest::Host::BodyText(host.Document(id)), QStringLiteral("a\uAC00|"));
    EXPECT_THAT(Dump(CMacroLog::Instance()), ElementsAre()) << "not read while recording";
    TCCaret* caret = view->GetZelOp()->GetCaret();
    ASSERT_NE(caret, nullptr);
    // The syllable still being composed becomes another: one action stays for it.
    ASSERT_TRUE(caret->ReplaceCharBeforeCaret(0xAC01, 0, 1));
    EXPECT_EQ(automationtest::Host::BodyText(host.Document(id)), QStringLiteral("a\uAC01|"));
    CMacroLog::Instance().StopRecording();
    // Codes are kept in 16 signed bits: 0xAC01 is 44033, and 44033 - 65536 = -21503. The replaced
    // 0xAC00 would show as -21504.
    EXPECT_THAT(Dump(CMacroLog::Instance()), ElementsAre("8218:-1,97h", "8218:-1,-21503h"));

    // A packed syllable has no code a script could type: a composition that becomes one drops
    // the character it replaced, and one that stops being one adds its character and drops none.
    CMacroLog::Instance().ResumeRecording();
    // The log is resumed, not started, as a start would lose the two actions. The syllable 0xAC01
    // turns into a packed one, so its action goes and the letter a stays.
    ASSERT_TRUE(caret->ReplacePackedBeforeCaret(0x1234567, 0, 1));
    CMacroLog::Instance().StopRecording();
    EXPECT_THAT(Dump(CMacroLog::Instance()), ElementsAre("8218:-1,97h"));
    CMacroLog::Instance().ResumeRecording();
    // One packed syllable replaces another: neither has an action, so the a must survive. The
    // 0xAC02 that follows adds -21502.
    ASSERT_TRUE(caret->ReplacePackedBeforeCaret(0x1234568, 0, 1));
    ASSERT_TRUE(caret->ReplaceCharBeforeCaret(0xAC02, 0, 1));
    EXPECT_EQ(automationtest::Host::BodyText(host.Document(id)), QStringLiteral("a\uAC02|"));
    // The inserted syllable records nothing, and replacing it adds -21501. Had that replacement
    // dropped an action, -21502 would be missing below.
    ASSERT_TRUE(caret->InsertPackedSyllable(0x1234567, 7, 0, 1));
    ASSERT_TRUE(caret->ReplaceCharBeforeCaret(0xAC03, 0, 1));
    CMacroLog::Instance().StopRecording();
    EXPECT_THAT(Dump(CMacroLog::Instance()), ElementsAre("8218:-1,97h", "8218:-1,-21502h", "8218:-1,-21501h"));
}

} // namespace
