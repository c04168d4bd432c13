// Real pages: HTML that LibreOffice writes of a committed document and that pandoc writes of a
// committed Markdown file, read by the real reader front from the file; the tree's text and its
// paragraphs, list items, rows and cells against what python3-lxml finds in the same file.
#include "interchange/htmlimport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "interchange/htmlreaderstate.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmltreedump.h"
#include "mir_testdirs.h"

namespace {

// What lxml reads of the body: the text without script and style, with a blank around the
// elements that stand on lines of their own, blanks folded; then the counts.
const char kLxml[] = R"(
import sys, re, lxml.html
root = lxml.html.parse(sys.argv[1]).getroot()
body = root.find('body')
for bad in body.xpath('.//script|.//style'):
    bad.drop_tree()
blocks = {'p','li','dt','dd','td','th','tr','table','ul','ol','dl','div','br','center','hr',
          'h1','h2','h3','h4','h5','h6'}
out = []
def walk(e):
    block = isinstance(e.tag, str) and e.tag in blocks
    if block: out.append(' ')
    if isinstance(e.tag, str) and e.text: out.append(e.text)
    for c in e: walk(c)
    if block: out.append(' ')
    if e.tail: out.append(e.tail)
walk(body)
text = re.sub(r'\s+', ' ', ''.join(out)).strip()
count = lambda *tags: sum(len(body.xpath('.//' + t)) for t in tags)
sys.stdout.write('%d %d %d %d\n' % (count('p'), count('li', 'dt', 'dd'), count('tr'), count('td', 'th')))
sys.stdout.write(text)
)";

QString Folded(const QString& text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t\\r\\n\\f\\v]+"));
    return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

void Count(const CHtmlElement& e, int counts[4])
{
    std::vector<const CHtmlElement*> work{&e};
    while (!work.empty()) {
        const CHtmlElement* x = work.back();
        work.pop_back();
        counts[0] += x->kind == HEK_PARAGRAPH;
        counts[1] += x->kind == HEK_LIST_ITEM;
        counts[2] += x->kind == HEK_ROW;
        counts[3] += x->kind == HEK_CELL;
        for (auto& c : x->children)
            work.push_back(c.get());
    }
}

bool RunTool(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(180000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << ": " << p.readAllStandardError().toStdString();
        return false;
    }
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

void CompareWithLxml(const QString& page)
{
    SCOPED_TRACE(page.toStdString());
    QByteArray lxml;
    ASSERT_TRUE(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kLxml), page}, &lxml));
    const qsizetype lineEnd = lxml.indexOf('\n');
    const QList<QByteArray> expected = lxml.left(lineEnd).split(' ');
    const QString expectedText = QString::fromUtf8(lxml.mid(lineEnd + 1));
    ASSERT_EQ(expected.size(), 4);

    // The page's title goes to the reader's state; it is put back afterwards.
    const QString title = HtmlReaderState().title;
    CHtmlImport import;
    const CHtmlDocumentElement* root = import.ReadFile(nullptr, page);
    HtmlReaderState().title = title;
    ASSERT_TRUE(root);
    EXPECT_EQ(Folded(HtmlTreeText(*root, true)).toStdString(), expectedText.toStdString());
    int counts[4] = {};
    Count(*root, counts);
    const char* names[4] = {"paragraphs", "list items", "rows", "cells"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(counts[i], expected[i].toInt()) << names[i];
    EXPECT_GT(expected[0].toInt(), 2);
    EXPECT_GT(expected[3].toInt(), 5);
}

const QString kFixtures = QStringLiteral(MIR_SOURCE_DIR "/testdata/html/");

} // namespace

TEST(HtmlRealPages, LibreOfficesHtmlReadsAsLxmlReadsIt)
{
    QTemporaryDir dir;
    // A profile of its own, so runs beside other LibreOffice users never meet.
    ASSERT_TRUE(RunTool(QStringLiteral("soffice"),
                    {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                     QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
                     QStringLiteral("--convert-to"), QStringLiteral("html"), QStringLiteral("--outdir"), dir.path(),
                     kFixtures + QStringLiteral("page.fodt")}));
    const QString page = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(QFile::exists(page));
    CompareWithLxml(page);
}

TEST(HtmlRealPages, PandocsHtmlReadsAsLxmlReadsIt)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(RunTool(QStringLiteral("pandoc"), {QStringLiteral("-s"), kFixtures + QStringLiteral("page.md"),
                                               QStringLiteral("-o"), page}));
    CompareWithLxml(page);
}
