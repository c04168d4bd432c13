// Test fixture of the macro scripts: a program host with one new document, a scripted prompt,
// a private folder for script files and the last-script path put back afterwards.
#pragma once

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/satellite_testing.h"
#include "automation/automationhost_testing.h"
#include "automation/macros/scriptrun.h"
#include "automation/tcif.h"
#include "editing/charnode.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "view/zelview.h"

namespace macrotest {

// Text and objects, each character's size and boldness and each line's alignment: what a replay
// must give back.
inline QString Dump(CZelDoc* doc)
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
            if (n->IsObject()) {
                s += QStringLiteral("object ");
                continue;
            }
            const TCTextAtt& a = doc->GetTextAttArray()->GetAtOrDefault(n->attr);
            s += QStringLiteral("%1/%2%3 ").arg(n->TextCode()).arg(a.GetLatinSize()).arg((a.GetStyle() & 0x8000) ? "b" : "");
        }
    }
    return s;
}

// Typed text as the keyboard gives it to the view ('\r' as Return).
inline void Type(CZelView* view, const QString& text)
{
    for (const QChar c : text) {
        const int key = c == QLatin1Char('\r') ? Qt::Key_Return : Qt::Key_unknown;
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &release);
    }
}

class MacroFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        id = host.NewDocument();
        ASSERT_GT(id, 0);
        doc = host.Document(id);
        view = TC_IF::ViewFromDocId(id);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(folder.isValid());
    }
    void TearDown() override { LastScriptPath() = m_lastScript; }

    QString Text() const { return automationtest::Host::BodyText(doc); }
    // A script file of the given lines, in the system code page with CR LF line ends.
    QString WriteScript(const QString& name, const QStringList& lines) const
    {
        QStringEncoder encode("windows-949");
        return WriteBytes(name, encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    }
    QString WriteBytes(const QString& name, const QByteArray& bytes) const
    {
        const QString path = folder.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return QString();
        return path;
    }
    // Sub Main around statements that drive the object Zel90.
    static QStringList Script(const QStringList& body)
    {
        QStringList lines{QStringLiteral("Sub Main"), QStringLiteral("    Dim Zel90  As Object"),
                          QStringLiteral("    Dim dmy    As Integer"),
                          QStringLiteral("    Set Zel90 = CreateObject(\"ZEL90.IF\")")};
        lines << body << QStringLiteral("End Sub");
        return lines;
    }
    bool Run(const QString& path, bool deleteAfterRun = false)
    {
        ScriptRunDialog dialog(view, view);
        return dialog.RunScriptFile(path, deleteAfterRun, false);
    }

    ScopedEnglishStrings strings;
    automationtest::Host host;
    fw::ScriptedResponder prompts;
    fw::ScopedPromptResponder scoped{&prompts};
    QTemporaryDir folder;
    int id = 0;
    CZelDoc* doc = nullptr;
    CZelView* view = nullptr;

private:
    QString m_lastScript = LastScriptPath();
};

} // namespace macrotest
