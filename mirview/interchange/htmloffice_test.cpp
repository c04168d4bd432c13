// The HTML writer's files as LibreOffice reads them: the text in order, and the table grid kept
// when it converts the page to HTML of its own. One LibreOffice call per format, with a profile
// of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QImage>

#include "automation/apphost_testing.h"
#include "caret/caret.h"
#include "caret/position.h"
#include "docfile/zeldoc.h"
#include "fields/bookmark.h"
#include "model/typeset.h"
#include "fields/fieldarray.h"
#include "fields/formfields.h"
#include "editing/charnode.h"
#include "editing/noteinsert.h"
#include "editing/zelop.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "table/table.h"

using automationtest::AppHost;

namespace {

// Returns the converted file's text, or an empty string when the run fails or leaves no file; a
// failed run is recorded without stopping the test. The profile lies in dir, apart from the user's
// own, and is shared by calls with the same dir, so they must run one after another.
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
    // The part of the format before the first colon is the file's ending: "txt:Text
    // (encoded):UTF8" for written.htm is read back from out/written.txt.
    QFile result(dir.filePath(QStringLiteral("out/%1.%2").arg(base, format.section(QLatin1Char(':'), 0, 0))));
    return result.open(QIODevice::ReadOnly) ? QString::fromUtf8(result.readAll()) : QString();
}

// An outside tool's exit code and output; -1 when it cannot run.
int RunTool(const QString& program, const QStringList& args, QByteArray* output)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    // A tool that reads its standard input then meets the end of it and does not wait.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    *output = p.readAll();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

class HtmlOfficeTest : public ::testing::Test {
protected:
    AppHost m_host;
};

// A page of the kinds the writer carries: paragraphs of both scripts, styled runs, a link, a
// bookmark, a rule, runs of no-break spaces, a picture, a kept object, a merged table with
// cells aligned at top and bottom, form fields and a character outside the BMP; the file passes
// tidy, iconv and html5lib, and LibreOffice reads its text in order and keeps its grid.
TEST_F(HtmlOfficeTest, LibreOfficeReadsTheTextInOrderAndKeepsTheGrid)
{
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Saved before the page is opened, because the page refers to the picture by the relative name
    // pic.png.
    ASSERT_TRUE(picture.save(m_host.File(QStringLiteral("pic.png")), "PNG"));
    const QString page = m_host.File(QStringLiteral("in.html"));
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The bytes after "alpha" are the UTF-8 form of U+D55C and U+AE00, which the search in the
    // plain text looks for again.
    f.write("<html><body><p>alpha \xed\x95\x9c\xea\xb8\x80</p><p align=center>beta <b>bold</b></p>"
            "<p style=\"margin-left:24pt;border:1px solid #0000ff;background:#ffff00\">runs <i>slant</i> <u>under</u> "
            "<strike>struck</strike> x<sup>2</sup> y<sub>3</sub> <a href=\"https://example.org/a?b=1\">site</a> "
            "marked wide&nbsp;&nbsp;&nbsp;gap</p><hr>"
            "<p>picture <img src=\"pic.png\"> object <object data=\"movie.swf\" width=40 height=30></object> after</p>"
            "<table border=1><tr><td colspan=2 bgcolor=\"#ff8000\">wide</td><td rowspan=2>tall</td></tr>"
            "<tr><td>c</td><td>d</td></tr></table><p>fields</p><p>omega</p></body></html>");
    f.close();
    CZelDoc* doc = TheApp().OpenDocumentOfType(page, -1, false, 0, 0);
    ASSERT_TRUE(doc);
    // Finds the first body line holding the text, or null. Nodes that are not text count as
    // character 1, so an object inside a word breaks the match, and words split over two lines are
    // not found.
    auto lineWith = [&](const QString& text) -> TCLine* {
        for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
            QString all;
            for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
                all.append(QChar(l->GetCharNode(uint16_t(i))->IsText() ? l->GetCharNode(uint16_t(i))->TextCode() : 1));
            if (all.contains(text))
                return l;
        }
        return nullptr;
    };
    // The first row's cells: text at the top of "wide", at the bottom of "tall".
    CTable* table = nullptr;
    // Nodes of kind 3 carry a frame id in value. The cast gives null for a frame whose content is
    // no table, and the search then goes on to the next node.
    for (TCLine* l = doc->GetFirstBodyLine(); l && !table; l = l->GetOwner()->GetNext(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount() && !table; ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* frame = doc->FindFrameById(int32_t(n->value)))
                    table = dynamic_cast<CTable*>(frame->PeekContent());
    ASSERT_TRUE(table && table->GetFirstRow() && table->GetFirstRow()->GetCellCount() == 2);
    for (int i = 0; i < 2; ++i) {
        TCFrame* cell = table->GetFirstRow()->GetCellAt(i)->GetFrame();
        ASSERT_TRUE(cell);
        // Clears both bits of 0x0C before setting one and leaves the other flags alone: cell 0
        // ends with 0 there, cell 1 with 0x08.
        cell->m_flags = (cell->m_flags & ~0x0Cu) | (i == 0 ? 0u : 0x08u);
    }
    // Two fields, and a bookmark and a character outside the BMP at the start of "omega".
    TCLine* fields = lineWith(QStringLiteral("fields"));
    ASSERT_TRUE(fields);
    std::unique_ptr<TCField> box = std::make_unique<TCField_Check>(doc);
    box->SetName(QStringLiteral("agree"));
    ASSERT_NE(doc->GetFieldArray()->InsertField(box, TCPosition(fields, 0), true, -1, 0), 0);
    auto prompt = std::make_unique<TCField_String>(doc);
    prompt->m_prompt = QStringLiteral("who");
    // The prompt is set while the pointer still has its derived type; InsertField then gets a
    // pointer to the base type, as it did for the check box.
    std::unique_ptr<TCField> text = std::move(prompt);
    text->SetName(QStringLiteral("name"));
    ASSERT_NE(doc->GetFieldArray()->InsertField(text, TCPosition(fields, 0), true, -1, 0), 0);
    TCLine* omega = lineWith(QStringLiteral("omega"));
    ASSERT_TRUE(omega);
    // U+20000 takes two UTF-16 units, a surrogate pair. The bookmark node is inserted afterwards,
    // at index 0 as well, and so ends up in front of it.
    omega->GetNodes()->InsertText(QString::fromUcs4(U"\U00020000"), omega->GetCharNode(0)->attr, 0);
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("mark"));
    omega->GetNodes()->InsertAt(0, MakeCharNode(mark->m_id, omega->GetCharNode(0)->attr, 1, 1));
    // A footnote after "fields" and an endnote after "omega", typed into the opened page.
    TCZelOp* op = GetFirstViewEngine(doc);
    ASSERT_TRUE(op);
    // An ASSERT inside the lambda leaves only the lambda; the failure is recorded and the test
    // goes on. The words are typed without moving the caret again, so they go where inserting the
    // note has left it.
    const auto note = [&](TCLine* line, int index, bool foot, const QString& words) {
        op->GetCaret()->SetPosition(line, index, TCCaret::kText);
        ASSERT_NE(foot ? InsertFootnote(*op) : InsertEndnote(*op), 0);
        ASSERT_EQ(op->InsertString(reinterpret_cast<const char16_t*>(words.utf16()), int(words.size()), 1, 1, 0, 4, 0, nullptr), 1);
    };
    // Both lines are looked up anew by their text, so the calls do not rely on line pointers from
    // before the edits. The index passed is that of the line's last node.
    note(lineWith(QStringLiteral("fields")), lineWith(QStringLiteral("fields"))->GetCharCount() - 1, true,
         QStringLiteral("footnote words"));
    note(lineWith(QStringLiteral("omega")), lineWith(QStringLiteral("omega"))->GetCharCount() - 1, false,
         QStringLiteral("endnote words"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("written.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);

    // Outside checkers.
    QByteArray out;
    // Decoding fails on malformed UTF-8, for instance if the two halves of U+20000 were written as
    // separate characters.
    EXPECT_EQ(RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                            QStringLiteral("UTF-32"), path}, &out), 0);
    // tidy exits with 1 for warnings and 2 for errors, so warnings pass; -1 means that it did not
    // start or crashed.
    const int tidy = RunTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"), path}, &out);
    EXPECT_TRUE(tidy >= 0 && tidy < 2) << out.toStdString();
    // Prints three lines: element counts, sorted anchor names, and link targets that begin with
    // "http". Without namespaceHTMLElements=False the elements would carry the XHTML namespace and
    // the plain names would match none.
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "print(' '.join(t + ':' + str(len(list(doc.iter(t)))) for t in\n"
        "      ['table', 'img', 'object', 'input', 'hr', 'b', 'i', 'u', 'strike', 'sup', 'sub', 'script']))\n"
        "print(' '.join(sorted(a.get('name') for a in doc.iter('a') if a.get('name'))))\n"
        "print(' '.join(a.get('href') for a in doc.iter('a') if a.get('href', '').startswith('http')))\n";
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
        << out.toStdString();
    // Trimming keeps the last newline from adding a fourth entry; if no link were found, its empty
    // line would go too and the size check would fail. Among the counts, hr is 1 in the page plus
    // 1 for each note, 3 in all, and sup is 1 plus 2 for each note, 5 in all.
    const QList<QByteArray> parsed = out.trimmed().split('\n');
    ASSERT_EQ(parsed.size(), 3) << out.toStdString();
    // The notes add a rule and a numbered mark and reference each.
    EXPECT_EQ(parsed[0].trimmed().toStdString(), "table:1 img:1 object:1 input:2 hr:3 b:1 i:1 u:1 strike:1 sup:5 sub:1 script:0");
    EXPECT_EQ(parsed[1].trimmed().toStdString(), "endnote_item_001 footnote_item_001 mark");
    EXPECT_EQ(parsed[2].trimmed(), QByteArray("https://example.org/a?b=1"));

    const QString plain = Convert(dir, path, QStringLiteral("txt:Text (encoded):UTF8"));
    qsizetype at = 0;
    for (const QString& piece :
         {QStringLiteral("alpha \ud55c\uae00"), QStringLiteral("beta bold"), QStringLiteral("runs slant under struck x2 y3 site"),
          QStringLiteral("marked"), QStringLiteral("picture"), QStringLiteral("after"), QStringLiteral("wide"),
          QStringLiteral("tall"), QStringLiteral("c"), QStringLiteral("d"), QStringLiteral("fields"),
          QStringLiteral("omega"), QStringLiteral("footnote words"), QStringLiteral("endnote words")}) {
        // Each search starts behind the last match, so "wide" is the table cell and not the word
        // after "marked". A miss has to stop the test, because -1 would send the next search back
        // towards the start.
        const qsizetype next = plain.indexOf(piece, at);
        ASSERT_GE(next, 0) << piece.toStdString() << " in order in:\n" << plain.toStdString();
        at = next + piece.size();
    }
    const QString html = Convert(dir, path, QStringLiteral("html"));
    EXPECT_EQ(html.count(QStringLiteral("<table"), Qt::CaseInsensitive), 1) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("colspan=\"2\""), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("rowspan=\"2\""), Qt::CaseInsensitive)) << html.toStdString();
    // The input page gives no valign, so both values stem from the flags set on the two cells
    // above.
    EXPECT_TRUE(html.contains(QStringLiteral("valign=\"top\""), Qt::CaseInsensitive)) << html.toStdString();
    EXPECT_TRUE(html.contains(QStringLiteral("valign=\"bottom\""), Qt::CaseInsensitive)) << html.toStdString();
}

} // namespace
