// A field's deactivation script through the caret leaving the field: built-in procedures get the
// text after "/", a document's own script runs only after the user agreed and leaves no file, and
// a name that resolves nowhere shows 9051.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "caret/position.h"
#include "editing/format_testdoc.h"
#include "fields/fieldarray.h"
#include "fields/fieldstest_p.h"
#include "fields/formfields.h"
#include "model/scriptlist.h"

namespace {

class FieldScriptTest : public formattest::FormatDocTest {
protected:
    void SetUp() override
    {
        FormatDocTest::SetUp();
        m_saved = FieldScriptServices();
        FieldScriptServices().runProcedure = [this](CZelDoc*, const QString& procedure, const QString& argument,
                                                    TCField*, uint32_t, int32_t frameId) {
            calls << QStringLiteral("proc %1 %2 %3").arg(procedure, argument).arg(frameId);
            return true;
        };
        FieldScriptServices().runScriptFile = [this](CZelDoc*, const QString& path) {
            QFile f(path);
            calls << QStringLiteral("file ") + (f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : path);
            runPaths << path;
            return true;
        };
        FieldScriptServices().isTrusted = nullptr;
    }
    void TearDown() override
    {
        FieldScriptServices() = m_saved;
        FormatDocTest::TearDown();
    }
    // A text field with that deactivation script, entered and then left by the caret.
    void EnterAndLeave(const QString& script)
    {
        std::unique_ptr<TCField> f = std::make_unique<TCField_String>(doc.get());
        f->SetThirdText(script);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(1), 0), true, -1, 0), 0);
        Op()->m_mouseMode = 1;
        PlaceCaret(1, 1);
        Caret()->m_activeFieldId = 0;
        Op()->UpdateFieldActivation(0);
        PlaceCaret(0, 2);
        Op()->UpdateFieldActivation(0);
    }

    QStringList calls, runPaths;
    TCFieldScriptServices m_saved;
};

TEST_F(FieldScriptTest, BuiltInProcedureGetsTheTextAfterTheSlashAfterConsent)
{
    fw::ScriptedResponder responder;
    responder.Queue(fw::IDYES); // the question defaults to No
    fw::ScopedPromptResponder scope(&responder);
    EnterAndLeave(QStringLiteral("$Table/abc"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("proc MakeTableByPresentation abc 0")});
    ASSERT_EQ(responder.Shown().size(), 1u); // asked once …
    EnterAndLeave(QStringLiteral("$Image"));
    EXPECT_EQ(responder.Shown().size(), 1u); // … per document and session
    EXPECT_EQ(calls.size(), 2);
}

TEST_F(FieldScriptTest, DocumentScriptRunsOnlyAfterConsentAndLeavesNoFile)
{
    QTemporaryDir src;
    const QString source = src.filePath(QStringLiteral("s.txt"));
    {
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Sub Main\nEnd Sub\n");
    }
    doc->GetScriptList()->AddScript(QStringLiteral("mine"), QString(), source, QString(), TCScriptList::kContent);
    {
        fw::ScriptedResponder responder;
        responder.Queue(fw::IDNO);
        fw::ScopedPromptResponder scope(&responder);
        EnterAndLeave(QStringLiteral("mine"));
        EXPECT_TRUE(calls.isEmpty());
    }
    fw::ScriptedResponder responder;
    responder.Queue(fw::IDYES);
    fw::ScopedPromptResponder scope(&responder);
    EnterAndLeave(QStringLiteral("mine"));
    ASSERT_EQ(calls, QStringList{QStringLiteral("file Sub Main\nEnd Sub\n")});
    ASSERT_EQ(runPaths.size(), 1);
    // Run from a folder only the user may enter, and gone afterwards with its folder.
    EXPECT_FALSE(QFile::exists(runPaths[0]));
    EXPECT_FALSE(QDir(QFileInfo(runPaths[0]).path()).exists());
}

TEST_F(FieldScriptTest, UnknownNameShowsItsMessageAndRunsNothing)
{
    fieldstest::MessageLog log;
    EnterAndLeave(QStringLiteral("nowhere"));
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_EQ(log.Ids(), std::vector<int>{9051});
}

} // namespace
