// The HTML writer's files as LibreOffice reads them: the text in order, and the table grid kept
// when it converts the page to HTML of its own. One LibreOffice call per format, with a profile
// of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "docfile/zeldoc.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

using automationtest::AppHost;

namespace {

QString Convert(const QTemporaryDir& dir, const QString& file, const QString& format)
{
    QProcess p;
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("--headless"), QStringLiteral("--norestore"),
             QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), dir.filePath(QStringLiteral("out")), file});
    if (!p.waitForFinished(240000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "soffice: " << p.readAllStandardError().toStdString();
        return {};
    }
    const QString base = QFileInfo(file).completeBaseName();
    QFile result(dir.filePath(QStringLiteral("out/%1.%2").arg(base, format.section(QLatin1Char(':'), 0, 0))));
    return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
}

class HtmlOfficeTest : public ::testing::Test {
protected:
    AppHost m_host;
};

TEST_F(HtmlOfficeTest, LibreOfficeReadsTheTextInOrderAndKeepsTheGrid)
{
    const QString page = m_host.File(QStringLiteral("in.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<html><body><p>alpha \xed\x95\x9c\xea\xb8\x80</p><p align=center>beta <b>bold</b></p>"
            "<table border=1><tr><td colspan=2>wide</td><td rowspan=2>tall</td></tr>"
            "<tr><td>c</td><td>d</td></tr></table><p>omega</p></body></html>");
    f.close();
    CZelDoc* doc = TheApp().OpenDocumentOfType(page, -1, false, 0, 0);
    ASSERT_TRUE(doc);
    // The first row's cells: text at the top of "wide", at the bottom of "tall".
    CTable* table = nullptr;
    for (TCLine* l = doc->GetFirstBodyLine(); l && !table; l = l->GetOwner()->GetNext(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount() && !table; ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* frame = doc->FindFrameById(int32_t(n->value)))
                    table = dynamic_cast<CTable*>(frame->PeekContent());
    ASSERT_TRUE(table && table->GetFirstRow() && table->GetFirstRow()->GetCellCount() == 2);
    for (int i = 0; i < 2; ++i) {
        TCFrame* cell = table->GetFirstRow()->GetCellAt(i)->GetFrame();
        ASSERT_TRUE(cell);
        cell->m_flags = (cell->m_flags & ~0x0Cu) | (i == 0 ? 0u : 0x08u);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);

    const QString text = Convert(dir, path, QStringLiteral("txt:Text (encoded):UTF8"));
    qsizetype at = 0;
    for (const QString& piece : {QStringLiteral("alpha \ud55c\uae00"), QStringLiteral("beta bold"), QStringLiteral("wide"),
                                 QStringLiteral("tall"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("omega")}) {
        const qsizetype next = text.indexOf(piece, at);
        ASSERT_GE(next, 0) << piece.toStdString() << " in order in:\n" << text.toStdString();
        at = next + piece.size();
    }
    const QString html = Convert(dir, path, QStringLiteral("html"));
    EXPECT_EQ(html.count(QStringLiteral("<table"), Qt::CaseInsensitive), 1) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("colspan=\"2\""), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("rowspan=\"2\""), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("valign=\"top\""), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("valign=\"bottom\""), Qt::CaseInsensitive)) << html.toStdString();
}

} // namespace
