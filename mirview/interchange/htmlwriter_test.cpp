// The HTML writer: its tag and byte layers, the file step, and documents written through the
// save path and read back through our own reader, checked by outside HTML tools.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include "app/filedialog.h"
#include "automation/apphost_testing.h"
#include "framework/ui/dialogrunner.h"
#include "caret/caret.h"
#include "caret/clipdata.h"
#include "caret/cliphtml.h"
#include "docfile/zeldoc.h"
#include "editing/charnode.h"
#include "editing/notes_testdoc.h"
#include "fields/bookmark.h"
#include "fields/formfields.h"
#include "caret/position.h"
#include "editing/selectiondrop.h"
#include "editing/zelop.h"
#include "fields/fieldarray.h"
#include "fields/hyperfields.h"
#include "interchange/htmloutput.h"
#include "interchange/htmlwriter.h"
#include "interchange/rtfwriter.h"
#include "model/frame.h"
#include "model/grapatt.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/paraatt.h"
#include "model/textatt.h"
#include "pictures/imgobj.h"
#include "imgfx.h"
#include "pictures/imgstack.h"
#include "table/table.h"
#include "interchange/rtf_testing.h"
#include "framework/records.h"
#include "layout/measure.h"
#include "tableedit/tablechain.h"

using automationtest::AppHost;

namespace {

// Keeps the tag writers' paragraph state as it was.
struct ScopedInParagraph {
    // The flag is read into before ahead of the body, which then clears it, so the scope starts
    // outside a paragraph whatever an earlier test left behind. Swapping the two steps would save
    // the cleared value.
    ScopedInParagraph() : before(HtmlInParagraph()) { SetHtmlInParagraph(false); }
    ~ScopedInParagraph() { SetHtmlInParagraph(before); }
    // The flag as it stood when the scope began. It belongs to the tag functions and not to a
    // buffer, so without putting it back one test's open paragraph would change where the next
    // one's line breaks fall.
    bool before;
};

// Pins the line breaks of the tag functions by comparing the whole output. The expected string
// shows that the p, v:shape, td and table start tags begin a line, and that the end tags of p,
// v:shape and td follow directly while those of div, form and table begin one.
TEST(HtmlOutput, TagsStartLinesExceptInsideAParagraph)
{
    ScopedInParagraph keep;
    HtmlOutputBuffer out(16);
    // The attribute text is passed without a leading space here and with one for v:shape below.
    // Both come out with exactly one space after the tag name, so callers may pass either form.
    WriteStartTag(out, u"p", u"align=\"right\"");
    out.Write(u"text");
    WriteStartTag(out, u"v:shape", u" id=1");
    WriteEndTag(out, u"v:shape");
    WriteEndTag(out, u"p");
    WriteStartTag(out, u"td");
    WriteEndTag(out, u"td");
    // No div was ever opened in this buffer. The end tag is written all the same, so nothing
    // checks that tags pair up and balanced markup is the caller's job.
    WriteEndTag(out, u"div");
    WriteEndMarkTag(out, u"form", u"x");
    EXPECT_EQ(out.Text().toStdString(),
              "\r\n<p align=\"right\">text\r\n<v:shape id=1></v:shape></p>\r\n<td></td>\r\n</div>\r\n</form x>");
    // The p end tag cleared the flag and none of the tags after it set it again. A flag left on
    // would carry over into the next buffer, since buffers do not hold it.
    EXPECT_FALSE(HtmlInParagraph());
    // A table ends the paragraph state and always starts a line.
    HtmlOutputBuffer table(16);
    // The p is deliberately left open. The table's start tag has to end the paragraph state by
    // itself, which shows in the table's end tag standing on a line of its own.
    WriteStartTag(table, u"p");
    WriteStartTag(table, u"table");
    WriteEndTag(table, u"table");
    EXPECT_EQ(table.Text().toStdString(), "\r\n<p>\r\n<table>\r\n</table>");
}

// Runs the encoder over strings of one to four UTF-8 bytes per character and over broken
// surrogates. A half without its partner becomes U+FFFD (EF BF BD) on its own, and the characters
// around it are kept.
TEST(HtmlOutput, Utf8KeepsPairsWholeAndMendsLoneSurrogates)
{
    // The text is UTF-16 as the editor's strings hold it, the bytes are what must follow the byte
    // order mark. The lone halves in the table are built from numbers because a string literal may
    // not name a surrogate code point.
    struct Case {
        std::u16string text;
        QByteArray bytes;
    };
    // U+1F600 is the pair D83D DE00 and gives the four bytes F0 9F 98 80. With an x between the
    // same two halves neither has a partner, so the last case gives two replacement characters
    // with the x between them. One expected string is split before its "a" because the hex escape
    // would otherwise take that letter as another digit.
    const Case cases[] = {
        {u"A", "A"},
        {u"\u00e9", "\xC3\xA9"},
        {u"\ud55c", "\xED\x95\x9C"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {std::u16string(1, char16_t(0xD800)), "\xEF\xBF\xBD"},
        {std::u16string(1, char16_t(0xDC00)) + u"a", "\xEF\xBF\xBD" "a"},
        {std::u16string{char16_t(0xD83D), u'x', char16_t(0xDE00)}, "\xEF\xBF\xBDx\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // The view is made with an explicit length, so nothing depends on a terminating zero. The
        // encoder puts the byte order mark EF BB BF in front of its result, which is why the
        // expectation adds it to the bytes of the table.
        const QByteArray got = EncodeHtmlUtf8(QStringView(c.text.data(), qsizetype(c.text.size())));
        EXPECT_EQ(got, QByteArray("\xEF\xBB\xBF") + c.bytes) << got.toHex().toStdString();
    }
    // The quote, both angle brackets and the ampersand are replaced. The ampersands that the
    // replacements bring in must not be escaped again, so the result holds a single &amp;, the one
    // for the typed character.
    EXPECT_EQ(EscapeHtmlAttribute(u"\"><script>&"), QStringLiteral("&quot;&gt;&lt;script&gt;&amp;"));
}

// Covers the three outcomes of the file step: a write that breaks off, a target folder that does
// not exist, and a success over an existing file. After the first, both the old bytes and the
// folder's listing must be unchanged.
TEST(HtmlOutput, AFailedWriteLeavesTheOldFileAsItWas)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.htm"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old bytes");
    old.close();
    {
        // Within this block the write of 1000 bytes must fail. The scope ends before the later
        // calls, because the last write of the test has to succeed.
        ScopedHtmlWriteFailure full(4);
        EXPECT_FALSE(WriteFileReplacing(path, QByteArray(1000, 'x')));
    }
    QFile again(path);
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("old bytes"));
    // No temporary file stays beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("page.htm")});
    // The folder "missing" is not there and the write does not make it. Callers that want a new
    // folder must create it first, as the tests below do with mkpath.
    EXPECT_FALSE(WriteFileReplacing(dir.filePath(QStringLiteral("missing/page.htm")), "x"));
    EXPECT_TRUE(WriteFileReplacing(path, "new"));
    // The file is closed and opened again so that the name is looked up afresh. The old handle may
    // still stand on the file that was replaced, and QFile refuses to open while it is open
    // already.
    again.close();
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("new"));
}

// ---- documents ----

// Runs its scope with another user's file rights on this thread (a no-op when that user is the
// current one), so that permission checks hold for a test running as root.
struct ScopedFileUser {
    // setfsuid hands back the previous id, so one call both switches the user and yields the value
    // to restore. Leaving id 0 also takes away root's right to pass file permissions by, which is
    // what the read-only folder test relies on.
    explicit ScopedFileUser(uid_t uid) : before(uid_t(setfsuid(uid))) {}
    ~ScopedFileUser() { setfsuid(before); }
    uid_t before;
};

// Turns a chain of lines into one string that two documents can be compared by. A node of kind 3
// becomes #, code 10 becomes | and code 11 becomes ~, other text stands for itself, and remaining
// nodes that are not text are left out. Layout plays no part, so the same text broken into
// different lines gives the same string.
QString Dump(TCLine* line)
{
    QString s;
    for (TCLine* l = line; l; l = l->GetOwner()->GetNextLine(l)) {
        // A line may have no nodes, and the test in the loop condition then skips it without
        // asking for its count. The other walks in this file use the same condition.
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (n->kind == 3) {
                s += QLatin1Char('#');
                continue;
            }
            if (!n->IsText())
                continue;
            // Code 10 stands at the end of a paragraph, so two bars in a row mean an empty
            // paragraph. The comparisons further down trim the end of the text on that basis.
            const uint16_t c = n->TextCode();
            s.append(c == 10 ? QChar('|') : c == 11 ? QChar('~') : QChar(c));
        }
    }
    return s;
}

// Looks through the body lines for an object node, takes its value as a frame id, and returns the
// first frame whose content is a table. The pointer stays the document's. Null means that no body
// line holds a table, and callers assert on it before using it.
CTable* FirstTable(CZelDoc* doc)
{
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->kind == 3)
                if (TCFrame* f = doc->FindFrameById(int32_t(n->value)))
                    if (auto* t = dynamic_cast<CTable*>(f->PeekContent()))
                        return t;
    return nullptr;
}

// Rows as cell counts with spans: "2,1;1" for a first row of a two-column cell and a cell.
QString Grid(CTable* table)
{
    // Cells are joined by commas and rows by semicolons, each cell given as its text without the
    // paragraph bars. The fixture's table becomes "wide,tall;c,d". Spans show up merely as fewer
    // cells in a row. A null table gives an empty string, so a lost table makes the comparison
    // fail without a crash.
    QString s;
    for (TCTableRow* row = table ? table->GetFirstRow() : nullptr; row; row = row->GetNextRow()) {
        if (!s.isEmpty())
            s += QLatin1Char(';');
        for (int i = 0; i < row->GetCellCount(); ++i) {
            // A cell may have no frame, and it then adds an empty text. The comma is still
            // written, so the positions of the cells after it stay right.
            TCFrame* f = row->GetCellAt(i)->GetFrame();
            s += (i ? QStringLiteral(",") : QString()) + (f ? Dump(f->GetFirstLine()).remove(QLatin1Char('|')) : QString());
        }
        // The walk stops at the table's own last row and does not rely on GetNextRow being null
        // there.
        if (row == table->GetLastRow())
            break;
    }
    return s;
}

// Collects the pictures in the order in which their nodes stand in the body text, which lets two
// documents be compared index by index. Pictures inside table cells are not reached, because only
// body lines are walked. The pointers belong to the document.
std::vector<TCImgObj*> Pictures(CZelDoc* doc)
{
    std::vector<TCImgObj*> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l))
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            if (const TCCharNode* n = l->GetCharNode(uint16_t(i)); n->IsObject())
                if (auto* p = dynamic_cast<TCImgObj*>(doc->FindFrameById(int32_t(n->value))))
                    out.push_back(p);
    return out;
}

// The nodes of the body's paragraphs, each from its first line.
std::vector<std::pair<TCLine*, std::vector<const TCCharNode*>>> Paragraphs(CZelDoc* doc)
{
    // One entry per paragraph: its first line and the nodes of all its lines in order. The
    // pointers refer into the document's lines, so the result has to be used before those lines
    // are edited.
    std::vector<std::pair<TCLine*, std::vector<const TCCharNode*>>> out;
    for (TCLine* l = doc->GetFirstBodyLine(); l; l = l->GetOwner()->GetNext(l)) {
        // The test for an empty list opens an entry even when the first body line is not marked as
        // a paragraph's first. Without it the call to back() below could meet an empty vector.
        if (out.empty() || l->IsParagraphFirst())
            out.push_back({l, {}});
        for (int i = 0; l->GetNodes() && i < l->GetCharCount(); ++i)
            out.back().second.push_back(l->GetCharNode(uint16_t(i)));
    }
    return out;
}

// The first line of the paragraph holding the text, and the node where the text starts.
TCLine* LineWith(CZelDoc* doc, const QString& text, const TCCharNode** at = nullptr)
{
    // Searches paragraph by paragraph, so a text broken over two lines is still found, but one
    // that crosses a paragraph end is not. The first hit wins: "check" finds the paragraph "check"
    // before a later "unchecked".
    for (const auto& [first, nodes] : Paragraphs(doc)) {
        QString all;
        // A node that is not text adds the character with code 1. This keeps one character per
        // node, so the index found in the string is also the index in nodes. If such nodes were
        // skipped, the node handed back would be wrong in any paragraph with a field or picture
        // before the text.
        for (const TCCharNode* n : nodes)
            all.append(QChar(n->IsText() ? n->TextCode() : 1));
        if (const qsizetype i = all.indexOf(text); i >= 0) {
            if (at)
                *at = nodes[size_t(i)];
            return first;
        }
    }
    return nullptr;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives an empty array. Callers therefore see a failed comparison
    // on the content and need no check of their own.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An outside tool's exit code and output; -1 when it cannot run.
int RunTool(const QString& program, const QStringList& args, QByteArray* output = nullptr, const QByteArray& input = {})
{
    QProcess p;
    // Error output is merged into the normal output, so the trace of a failing script ends up in
    // the test's failure message.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return -1;
    if (!input.isEmpty())
        p.write(input);
    // Closing the channel gives the tool an end of input. A program that reads its standard input
    // would otherwise wait for more until the time limit.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    if (output)
        *output = p.readAll();
    // A crash is reported as -1, the same value as a program that could not be started, so callers
    // cannot take either for an ordinary exit code.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Writes a 20 x 10 picture of one colour with a black pixel in its top left corner. Different
// width and height and the marked corner let a test notice a picture that was turned, shifted or
// cut. The parent folders are made first, and the format is PNG whatever the name ends in.
void WritePicture(const QString& path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::black);
    ASSERT_TRUE(image.save(path, "PNG"));
}

// The base of the tests that go through the running program: pages are written as files, opened
// through the application, saved, and opened again. The documents belong to the application, so
// the tests hold plain pointers to them and do not delete them.
class HtmlExport : public ::testing::Test {
protected:
    CZelDoc* Open(const QByteArray& html, const QString& name)
    {
        // The name is resolved inside the test host's folder. Relative picture addresses in the
        // page, such as a/pic.png, therefore lead to files that were written there with the same
        // host.
        const QString path = m_host.File(name);
        QFile f(path);
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(html);
        // The file is closed before it is opened as a document, so that buffered bytes are on disk
        // when the reader gets to them.
        f.close();
        return TheApp().OpenDocumentOfType(path, -1, false, 0, 0);
    }
    CZelDoc* OpenFile(const QString& path) { return TheApp().OpenDocumentOfType(path, -1, false, 0, 0); }

    // The fixture: Korean and Latin paragraphs with alignment, indents, spacing, borders and
    // background; styled runs; a link; a merged and coloured table; two pictures of one name.
    CZelDoc* Fixture()
    {
        // The pictures have to exist before the page that names them is opened. They share a file
        // name but differ in folder and colour: put beside one page they would collide, and a
        // mix-up shows in their pixels.
        WritePicture(m_host.File(QStringLiteral("a/pic.png")), Qt::red);
        WritePicture(m_host.File(QStringLiteral("b/pic.png")), Qt::blue);
        // The Korean word is given as UTF-8 bytes so that the encoding of this source does not
        // matter. The table has three columns: "wide" covers the first two, "tall" covers the
        // third in both rows, so the second row holds just c and d. Several tests count on exactly
        // this arrangement.
        return Open("<html><body>"
                    "<p align=center style=\"margin-top:20px;margin-bottom:10px;text-indent:12pt;margin-left:24pt\">"
                    "\xed\x95\x9c\xea\xb8\x80 <b>bold</b> <i>slant</i> <u>under</u> "
                    "<font color=\"#ff0000\" size=5>red</font></p>"
                    "<p align=right style=\"border:1px solid #0000ff;background:#ffff00\">boxed &lt;b&gt; &amp;</p>"
                    "<p>see <a href=\"https://example.org/x\">the site</a> end</p>"
                    "<table border=1><tr><td colspan=2 bgcolor=\"#ff8000\">wide</td><td rowspan=2>tall</td></tr>"
                    "<tr><td>c</td><td>d</td></tr></table>"
                    "<p>pictures <img src=\"a/pic.png\"> and <img src=\"b/pic.png\"></p>"
                    "</body></html>",
                    QStringLiteral("fixture.html"));
    }

    // Runs the application for one test and supplies its folder. It has to outlive each use of the
    // document pointers, which it does as a member of the test object.
    AppHost m_host;
};

// Saves the fixture with awkward content added and has programs other than our reader judge the
// result: iconv the bytes, tidy the markup, and an HTML5 parser the tree a browser would build.
TEST_F(HtmlExport, ADocumentSavedAsHtmlPassesOutsideCheckersAndKeepsItsPicturesBeside)
{
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    // A text that HTML must escape in a link address, and a character outside the BMP.
    for (int i = 0; doc->GetFieldArray() && i < doc->GetFieldArray()->GetSize(); ++i)
        if (auto* h = dynamic_cast<TCField_Hyper*>(doc->GetFieldArray()->GetAt(i)))
            h->m_address = QStringLiteral("x\"><script>alert(1)</script>");
    // The document starts with the Korean paragraph. The attribute index of its first character is
    // reused for both insertions, so no new character attributes come into play.
    TCLine* first = doc->GetFirstBodyLine();
    first->GetNodes()->InsertText(QString::fromUcs4(U"\U00020000"), first->GetCharNode(0)->attr, 0);
    // A lone surrogate left in the text (a broken paste) before it.
    first->GetNodes()->InsertText(QStringLiteral("[") + QChar(0xD800) + QStringLiteral("]"), first->GetCharNode(0)->attr, 0);

    const QString path = m_host.File(QStringLiteral("out/report.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QByteArray file = ReadAll(path);
    // The byte order mark has to be the first thing in the file with the html tag directly after
    // it. No doctype is written between them.
    ASSERT_TRUE(file.startsWith("\xEF\xBB\xBF<html xmlns:v="));
    EXPECT_TRUE(file.contains("xmlns:q=\"urn:schemas-mireth-org:mirview\""));
    EXPECT_TRUE(file.contains("<meta name=Generator content=\"Mireth\">"));
    EXPECT_TRUE(file.contains("[\xEF\xBF\xBD]\xF0\xA0\x80\x80"))
        << "the lone surrogate as U+FFFD, the non-BMP character as one 4-byte sequence";
    EXPECT_TRUE(file.contains("boxed &lt;b&gt; &amp;")) << file.toStdString();
    EXPECT_TRUE(file.contains("href=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\""));
    // The address set above and the text of the page both hold markup characters. The start of a
    // script tag anywhere in the file would mean that one of them got out unescaped.
    EXPECT_FALSE(file.contains("<script"));

    // Both pictures beside the file, the second of the same name with "(1)".
    const QDir pictures(m_host.File(QStringLiteral("out/report.files")));
    // The listing is sorted by name, and the check that follows accepts "(1)" in either entry, so
    // the test does not depend on which picture was written first.
    const QStringList names = pictures.entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(names.size(), 2) << names.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(names[0].contains(QLatin1String("(1)")) || names[1].contains(QLatin1String("(1)")));
    // Each file in the folder must be referred to by its exact name. This ties the renamed second
    // picture to the markup, and a file that nothing refers to would fail as well.
    for (const QString& n : names)
        EXPECT_TRUE(file.contains(("src=\"./report.files/" + n + "\"").toUtf8())) << n.toStdString();

    QByteArray out;
    // iconv ends with an error at the first malformed sequence, so exit code 0 means that the
    // whole file is well-formed UTF-8.
    EXPECT_EQ(RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                            QStringLiteral("UTF-32"), path}, &out), 0);
    // tidy returns 0 for no remarks, 1 for warnings and 2 for errors, so anything below 2 passes.
    // The -1 of a missing tool is below 2 as well and is therefore caught first.
    const int tidy = RunTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"), path}, &out);
    if (tidy == -1)
        ADD_FAILURE() << "tidy is missing (scripts/deps installs it)";
    else
        EXPECT_LT(tidy, 2) << out.toStdString();
    // html5lib parses as browsers do: the elements are there, and the link address stayed one
    // attribute value.
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "tags = [e.tag for e in doc.iter()]\n"
        "print(' '.join(str(tags.count(t)) for t in ['p', 'table', 'td', 'img', 'a', 'b', 'i', 'u', 'font', 'script']))\n"
        "print([a.get('href') for a in doc.iter('a') if a.get('href')][0])\n"
        "print(' '.join(td.get('colspan', '1') + '/' + td.get('rowspan', '1') for td in doc.iter('td')))\n";
    // The script prints three lines: how often each tag occurs, the first address found, and the
    // spans of the cells in order. Anchors without an address, which merely name a place, are left
    // out of the second line.
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
        << out.toStdString();
    const QList<QByteArray> lines = out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << out.toStdString();
    // The counts follow the order of the tag list in the script, so index 0 is p, 5 is b and 9 is
    // script. A change to that list has to be made here too.
    const QList<QByteArray> counts = lines[0].trimmed().split(' ');
    EXPECT_GE(counts[0].toInt(), 4);       // p
    EXPECT_EQ(counts[1].toInt(), 1);       // table
    // The four cells of the table and three more for the three columns make seven. The row of
    // widths comes last: the fill test below finds the table's own cells in the first four places.
    EXPECT_EQ(counts[2].toInt(), 7);       // td, with the row of column widths
    EXPECT_EQ(counts[3].toInt(), 2);       // img
    EXPECT_GE(counts[4].toInt(), 1);       // a
    EXPECT_EQ(counts[5].toInt(), 1);       // b
    EXPECT_EQ(counts[9].toInt(), 0);       // script
    // The parser has undone the escapes and gives back the address as it was set. Had the quote
    // been written as it is, the value would end after the x.
    EXPECT_EQ(lines[1].trimmed(), QByteArray("x\"><script>alert(1)</script>"));
    EXPECT_EQ(lines[2].trimmed(), QByteArray("2/1 1/2 1/1 1/1 1/1 1/1 1/1")) << "the grid with its spans";
}

// Saves the fixture, opens the file as a second document and compares the two: text, paragraph and
// character attributes, table, link and picture pixels. Values that CSS carries in pixels get a
// tolerance, those that travel exactly get none.
TEST_F(HtmlExport, WhatIsWrittenReadsBackThroughOurReader)
{
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    // Line spacing added to the line height (kind 0), which CSS cannot carry, on the second
    // paragraph.
    TCLine* boxed = LineWith(doc, QStringLiteral("boxed"));
    ASSERT_TRUE(boxed);
    // This is a copy. The array entry may be shared by many paragraphs, so the changed copy is
    // added as an entry of its own and the line is pointed at that. Changing the entry in place
    // would change the other paragraphs too.
    TCParaAtt att = doc->GetParaAttArray()->GetAt(boxed->GetParaAttIndex());
    att.SetLineSpacingMode(0);
    att.SetLineSpacingValue(300);
    boxed->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(att));

    const QString path = m_host.File(QStringLiteral("trip.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    CZelDoc* back = OpenFile(path);
    ASSERT_TRUE(back);
    // If the program handed back the document that was already open, all the comparisons below
    // would compare it with itself and pass.
    ASSERT_NE(back, doc);
    EXPECT_EQ(Dump(back->GetFirstBodyLine()).toStdString(), Dump(doc->GetFirstBodyLine()).toStdString());

    // Each word picks one paragraph of the fixture: the indented and centred one, the one with
    // border and background, and the plain one with the link.
    for (const QString& text : {QStringLiteral("bold"), QStringLiteral("boxed"), QStringLiteral("see")}) {
        SCOPED_TRACE(text.toStdString());
        TCLine* a = LineWith(doc, text);
        TCLine* b = LineWith(back, text);
        ASSERT_TRUE(a && b);
        const TCParaAtt& pa = doc->GetParaAttArray()->GetAt(a->GetParaAttIndex());
        const TCParaAtt& pb = back->GetParaAttArray()->GetAt(b->GetParaAttIndex());
        EXPECT_EQ(pb.GetAlignment(), pa.GetAlignment());
        // Measures are in twips, and one pixel at 96 dots per inch is 15 of them. The 12pt indent
        // is 240 twips. The allowance of 20 covers rounding to a pixel, while a lost or doubled
        // value would be far outside it.
        EXPECT_NEAR(pb.GetFirstIndent(), pa.GetFirstIndent(), 20);
        EXPECT_NEAR(pb.GetLeftIndent(), pa.GetLeftIndent(), 20);
        EXPECT_NEAR(pb.GetSpaceAfter(), pa.GetSpaceAfter(), 15);
        EXPECT_NEAR(pb.GetSpaceBefore(), pa.GetSpaceBefore(), 15);
        // Mode and value must match exactly. For "boxed" they are the 0 and 300 set above, which
        // have to come back through the program's own attributes.
        EXPECT_EQ(pb.GetLineSpacingMode(), pa.GetLineSpacingMode());
        EXPECT_EQ(pb.GetLineSpacingValue(), pa.GetLineSpacingValue());
        // Border sides, line style, width, colour, and the background shade.
        const std::array<uint8_t, 24> ba = pa.GetBorderBlock(), bb = pb.GetBorderBlock();
        // The low four bits of the first byte are the sides. Style, width and colour mean
        // something only when a side is drawn, so they are compared only then.
        EXPECT_EQ(bb[0] & 0x0F, ba[0] & 0x0F);
        if (ba[0] & 0x0F) {
            EXPECT_EQ(bb[1], ba[1]);
            EXPECT_NEAR(int(fw::GetU32(bb.data() + 4)), int(fw::GetU32(ba.data() + 4)), 15);
            // The upper byte of the stored value is masked off, since only the three colour bytes
            // have to survive. The shade colour below is treated in the same way.
            EXPECT_EQ(fw::GetU32(bb.data() + 8) & 0xFFFFFF, fw::GetU32(ba.data() + 8) & 0xFFFFFF);
        }
        EXPECT_EQ(bb[2], ba[2]);
        if (ba[2] == 1) {
            EXPECT_EQ(fw::GetU32(bb.data() + 12) & 0xFFFFFF, fw::GetU32(ba.data() + 12) & 0xFFFFFF);
        }
    }
    // Character attributes of the runs.
    auto attOf = [](CZelDoc* d, const QString& text) -> const TCTextAtt* {
        // LineWith fills in the node where the text starts, and its attribute index leads to the
        // character attributes. The result points into the document's array, so it is used here
        // before either document changes.
        const TCCharNode* node = nullptr;
        return LineWith(d, text, &node) && node ? &d->GetTextAttArray()->GetAtOrDefault(node->attr) : nullptr;
    };
    for (const QString& text : {QStringLiteral("bold"), QStringLiteral("slant"), QStringLiteral("under"),
                                QStringLiteral("red")}) {
        SCOPED_TRACE(text.toStdString());
        const TCTextAtt* a = attOf(doc, text);
        const TCTextAtt* b = attOf(back, text);
        ASSERT_TRUE(a && b);
        // Only these three styles are compared. Other style bits may differ without failing the
        // test.
        const uint16_t mask = TCTextAtt::kStyleBold | TCTextAtt::kStyleItalic | TCTextAtt::kStyleUnderline;
        EXPECT_EQ(b->GetStyle() & mask, a->GetStyle() & mask);
        EXPECT_EQ(b->GetTextColor() & 0xFFFFFF, a->GetTextColor() & 0xFFFFFF);
        EXPECT_EQ(b->GetHangulSize(), a->GetHangulSize());
    }
    // The grid and the link.
    EXPECT_EQ(Grid(FirstTable(back)).toStdString(), Grid(FirstTable(doc)).toStdString());
    bool link = false;
    for (int i = 0; back->GetFieldArray() && i < back->GetFieldArray()->GetSize(); ++i)
        if (auto* h = dynamic_cast<TCField_Hyper*>(back->GetFieldArray()->GetAt(i)))
            link = h->m_address == QLatin1String("https://example.org/x");
    EXPECT_TRUE(link);
    // The pictures' pixels.
    const std::vector<TCImgObj*> before = Pictures(doc), after = Pictures(back);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        QString p1, p2;
        // The path is assigned inside the call, so p1 and p2 are ready for loading below. Both
        // pictures are exported by the same method, which leaves the trip through HTML as the only
        // difference between them.
        ASSERT_EQ(before[i]->ExportImage(p1 = m_host.File(QStringLiteral("p%1a").arg(i))), 1);
        ASSERT_EQ(after[i]->ExportImage(p2 = m_host.File(QStringLiteral("p%1b").arg(i))), 1);
        const QImage i1(p1), i2(p2);
        ASSERT_EQ(i1.size(), i2.size());
        // One point is the black corner, the other lies in the middle of the 20 x 10 picture.
        // Together they catch a swapped pair of pictures, a mirrored one and a blank one. The
        // allowance of 24 per channel leaves room for a lossy format.
        for (QPoint pt : {QPoint(0, 0), QPoint(10, 5)}) {
            const QColor c1 = i1.pixelColor(pt), c2 = i2.pixelColor(pt);
            EXPECT_NEAR(c1.red(), c2.red(), 24);
            EXPECT_NEAR(c1.green(), c2.green(), 24);
            EXPECT_NEAR(c1.blue(), c2.blue(), 24);
        }
    }
}

// A patterned table and a cell with a gradient get pictures of their fills beside the page
// (what browsers tile behind them) and their first colour for readers without pictures; a plain
// fill stays a colour, the back colour for the pattern that shows only that.
TEST_F(HtmlExport, PatternedAndGradientFillsOfTablesArePicturesOfTheFill)
{
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table && table->GetFrame());
    TCFrame* tableFrame = table->GetFrame();
    // An imported table may come without drawing attributes, so they are made where missing before
    // the brush is changed. The cells below get the same treatment.
    if (!tableFrame->GetGrapAtt())
        tableFrame->SetGrapAtt(std::make_unique<TCGrapAtt>());
    TCDBrush& pattern = tableFrame->GetGrapAtt()->m_brush;
    pattern.m_fillKind = 1;
    pattern.m_pattern = 5;
    // Brush colours keep red in the lowest byte, so 0x0000FF is red and comes out in HTML as
    // #ff0000. The blue 0xFF0000 of the tall cell becomes #0000ff in the same way.
    pattern.m_foreColor = 0x0000FF; // red
    pattern.m_backColor = 0x00FFFF; // yellow
    // Pattern 1 is a plain fill of the back colour.
    TCFrame* tallCell = table->GetFirstRow()->GetCellAt(1)->GetFrame();
    ASSERT_TRUE(tallCell);
    if (!tallCell->GetGrapAtt())
        tallCell->SetGrapAtt(std::make_unique<TCGrapAtt>());
    TCDBrush& back = tallCell->GetGrapAtt()->m_brush;
    back.m_fillKind = 1;
    back.m_pattern = 1;
    back.m_foreColor = 0x000000;
    back.m_backColor = 0xFF0000; // blue
    TCTableRow* second = table->GetFirstRow()->GetNextRow();
    ASSERT_TRUE(second && second->GetCellCount() >= 2);
    TCFrame* gradientCell = second->GetCellAt(0)->GetFrame();
    TCFrame* plainCell = second->GetCellAt(1)->GetFrame();
    ASSERT_TRUE(gradientCell && plainCell);
    for (TCFrame* f : {gradientCell, plainCell})
        if (!f->GetGrapAtt())
            f->SetGrapAtt(std::make_unique<TCGrapAtt>());
    TCDBrush& gradient = gradientCell->GetGrapAtt()->m_brush;
    gradient.m_fillKind = 2;
    // With the list of colours emptied and the flags cleared, the gradient has just its two end
    // colours, black and white. The ramp check below depends on that large difference.
    gradient.m_colors.clear();
    gradient.m_flags = 0;
    gradient.m_foreColor = 0x000000;
    gradient.m_backColor = 0xFFFFFF;
    TCDBrush& plain = plainCell->GetGrapAtt()->m_brush;
    plain.m_fillKind = 1;
    // Pattern 2 shows the foreground as a plain fill, where pattern 1 shows the background. The
    // expected #00ff00 comes from the foreground set here.
    plain.m_pattern = 2;
    plain.m_foreColor = 0x00FF00;

    const QString path = m_host.File(QStringLiteral("fills/report.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    QByteArray out;
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "t = list(doc.iter('table'))[0]\n"
        "print(t.get('background'), t.get('bgcolor'))\n"
        "for td in doc.iter('td'):\n"
        "    print(td.get('background'), td.get('bgcolor'))\n";
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
        << out.toStdString();
    // Row 0 belongs to the table, and the rows after it to the cells in the order of the document.
    // Rows 1 to 4 are wide, tall, c and d, and the cells of the width row come after them.
    const QList<QByteArray> rows = out.trimmed().split('\n');
    ASSERT_GE(rows.size(), 6) << out.toStdString();
    // The row must split into exactly two parts, the picture and the colour. A missing attribute
    // prints as None and still counts as a part, so the value checks that follow are needed too.
    const QList<QByteArray> tableAttrs = rows[0].trimmed().split(' ');
    ASSERT_EQ(tableAttrs.size(), 2);
    EXPECT_TRUE(tableAttrs[0].startsWith("./report.files/")) << out.toStdString();
    EXPECT_EQ(tableAttrs[1], QByteArray("#ff0000")) << "the pattern's foreground for readers without pictures";
    // Cells: wide (orange), tall, then the gradient one and the plain green one.
    EXPECT_EQ(rows[1].trimmed(), QByteArray("None #ff8000"));
    EXPECT_EQ(rows[2].trimmed(), QByteArray("None #0000ff"));
    const QList<QByteArray> gradientAttrs = rows[3].trimmed().split(' ');
    ASSERT_EQ(gradientAttrs.size(), 2);
    EXPECT_TRUE(gradientAttrs[0].startsWith("./report.files/")) << out.toStdString();
    EXPECT_EQ(rows[4].trimmed(), QByteArray("None #00ff00"));

    // The pictures as another reader sees them: the pattern's 8 x 8 tile in its two colours, the
    // gradient from black to white across the cell.
    const QString folder = m_host.File(QStringLiteral("fills"));
    // The reference starts with "./" and is resolved against the folder of the page, as a browser
    // would do. This shows that the reference leads to the file and not just that some file was
    // written.
    const QImage tile(folder + QLatin1Char('/') + QString::fromUtf8(tableAttrs[0]));
    ASSERT_EQ(tile.size(), QSize(8, 8));
    QSet<QRgb> colours;
    // All 64 pixels go into a set with their alpha removed. The set must equal the two colours, so
    // a third shade from smoothing or a tile of one colour would fail.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            colours.insert(tile.pixel(x, y) & 0xFFFFFF);
    EXPECT_EQ(colours, (QSet<QRgb>{0xFF0000, 0xFFFF00}));
    const QImage ramp(folder + QLatin1Char('/') + QString::fromUtf8(gradientAttrs[0]));
    ASSERT_FALSE(ramp.isNull());
    // The frame is measured in twips and 15 of them make a pixel. One pixel either way is allowed
    // for rounding.
    EXPECT_NEAR(ramp.width(), gradientCell->m_rect.Width() / 15, 1);
    // Grey values are taken at the ends of the middle row and of the middle column. The test does
    // not fix the direction of the gradient: the larger of the two differences has to pass 128 out
    // of 255.
    const int first = qGray(ramp.pixel(0, ramp.height() / 2)), last = qGray(ramp.pixel(ramp.width() - 1, ramp.height() / 2));
    const int top = qGray(ramp.pixel(ramp.width() / 2, 0)), bottom = qGray(ramp.pixel(ramp.width() / 2, ramp.height() - 1));
    EXPECT_GT(std::max(std::abs(first - last), std::abs(top - bottom)), 128) << "a ramp across the cell";
    const int bmp = RunTool(QStringLiteral("identify"), {folder + QLatin1Char('/') + QString::fromUtf8(tableAttrs[0])}, &out);
    // This check of the file type is extra: when the tool is not installed, -1 comes back and the
    // check is skipped without a failure.
    if (bmp != -1) {
        EXPECT_EQ(bmp, 0);
        EXPECT_TRUE(out.contains("BMP")) << out.toStdString();
    }
}

// The document's plain-HTML flag leaves out every b: attribute of paragraphs and pictures, and
// nothing else.
TEST_F(HtmlExport, TheDocumentsPlainHtmlFlagLeavesOutTheOwnAttributes)
{
    // Saves the same document twice to the same path, first with the own attributes and then with
    // the flag set, and compares what a parser finds. The first result is read before the second
    // save overwrites the file.
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    // Numbering values and kind-0 line spacing, which travel only in b: attributes.
    TCLine* boxed = LineWith(doc, QStringLiteral("boxed"));
    ASSERT_TRUE(boxed);
    TCParaAtt att = doc->GetParaAttArray()->GetAt(boxed->GetParaAttIndex());
    att.SetLineSpacingMode(0);
    att.SetLineSpacingValue(300);
    boxed->SetParaAttIndex(doc->GetParaAttArray()->FindOrAdd(att));
    // These three values are set on the line itself and not in the shared paragraph attributes.
    // They return in the file as b:oo=3, b:bi=2 and b:bd=1.
    boxed->SetNumberingValue(3);
    boxed->SetBulletNumber(2);
    boxed->SetOutlineLevel(1);
    const QString path = m_host.File(QStringLiteral("plain.htm"));
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "print(sorted(set(e.tag + ' ' + k for e in doc.iter() for k in e.attrib if k.startswith('b:'))))\n"
        "print(len(list(doc.iter('img'))), len([p for p in doc.iter('p') if p.get('style')]))\n";
    QByteArray own, plain;
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    EXPECT_TRUE(ReadAll(path).contains(" b:oo=3 b:bi=2 b:bd=1")) << "the line's numbering values and level";
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &own), 0)
        << own.toStdString();
    // The flag is set for one save and cleared again right after it, before anything is asserted,
    // so it stays on for no longer than that save.
    doc->m_flags |= kDocNoPrivateHtmlAttributes;
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    doc->m_flags &= ~kDocNoPrivateHtmlAttributes;
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &plain), 0)
        << plain.toStdString();
    const QList<QByteArray> a = own.trimmed().split('\n'), b = plain.trimmed().split('\n');
    ASSERT_EQ(a.size(), 2);
    ASSERT_EQ(b.size(), 2);
    // The first save must show own attributes on pictures as well as on paragraphs. Without this,
    // the empty list expected from the second save would prove nothing.
    EXPECT_TRUE(a[0].contains("'img b:anchor'") && a[0].contains("'p b:lsu'") && a[0].contains("'p b:ls'")) << a[0].toStdString();
    EXPECT_EQ(b[0], QByteArray("[]"));
    // The second line holds the number of pictures and of paragraphs with a style attribute. Equal
    // numbers show that the flag removed neither elements nor their CSS.
    EXPECT_EQ(b[1], a[1]) << "the pictures and the paragraphs' CSS stay";
}

// Takes the smallest possible export first and then two ways a save can fail: a write that breaks
// off and a folder without write permission. In both cases the page already there has to keep its
// bytes.
TEST_F(HtmlExport, AnEmptyDocumentGivesAMinimalFileAndAFailedSaveKeepsTheOld)
{
    CZelDoc* doc = Open("<html><body></body></html>", QStringLiteral("empty.html"));
    ASSERT_TRUE(doc);
    const QString path = m_host.File(QStringLiteral("empty.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF<html"));
    EXPECT_TRUE(file.contains("<head>"));
    EXPECT_TRUE(file.contains("<body>"));
    // The file ends directly after the closing tag, with no line break behind it. An empty
    // document still gets its head and body.
    EXPECT_TRUE(file.endsWith("</body>\r\n</html>"));

    CZelDoc* full = Fixture();
    ASSERT_TRUE(full);
    {
        ScopedHtmlWriteFailure diskFull(100);
        EXPECT_EQ(full->SaveInFormat(path, 11, false), 0);
    }
    // The empty document's page is still there byte for byte, although a different and larger
    // document was being saved over it.
    EXPECT_EQ(ReadAll(path), file);

    // A folder the user may only read: neither the page nor its pictures folder can be made
    // there, and the page already in it stays as it was.
    QTemporaryDir dir;
    const QString kept = QDir(dir.path()).filePath(QStringLiteral("report.htm"));
    {
        QFile old(kept);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old page");
    }
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                          QFile::ExeOther;
    // Owner, group and others may read and enter the folder but not write to it. Replacing a file
    // needs write permission on its folder, so the save must fail even though report.htm itself
    // could be written to.
    ASSERT_TRUE(QFile::setPermissions(dir.path(), readOnly));
    {
        // Root passes folder permissions by: the save runs with an ordinary user's file rights.
        ScopedFileUser user(geteuid() == 0 ? 65534 : geteuid());
        EXPECT_EQ(full->SaveInFormat(kept, 11, false), 0);
    }
    // The write permission is given back after the save, so that the temporary folder can be
    // removed when the test ends.
    QFile::setPermissions(dir.path(), readOnly | QFile::WriteOwner);
    EXPECT_EQ(ReadAll(kept), QByteArray("old page"));
    // Folders and hidden files are listed as well, so a report.files folder or a temporary file
    // left by the failed save would show up.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("report.htm")});
}

// Form fields go out as controls with their state and values, and our reader, which makes no
// form fields of its own, takes each control back as the text it shows.
TEST_F(HtmlExport, FormFieldsReadBackAsTheFieldsTheyWere)
{
    // Puts one field into each of five paragraphs, saves, and checks that opening the file gives
    // five form fields of the same kinds. Each paragraph holds a word of its own that the field is
    // placed by.
    CZelDoc* doc = Open("<html><body><p>check</p><p>text</p><p>list</p><p>button</p><p>unchecked</p></body></html>",
                        QStringLiteral("fields.html"));
    ASSERT_TRUE(doc);
    // The field is named and then placed before the first character of the paragraph holding the
    // given text. InsertField must not give 0, which would mean that no field was made.
    auto insert = [&](std::unique_ptr<TCField> f, const QString& name, const QString& text) {
        f->SetName(name);
        TCLine* line = LineWith(doc, text);
        ASSERT_TRUE(line);
        ASSERT_NE(doc->GetFieldArray()->InsertField(f, TCPosition(line, 0), true, -1, 0), 0);
    };
    insert(std::make_unique<TCField_Check>(doc), QStringLiteral("yes"), QStringLiteral("check"));
    auto text = std::make_unique<TCField_String>(doc);
    // Our reader keeps character references in quoted attribute values as written, so the value
    // holds nothing HTML escapes (html5lib checks the escaped form elsewhere).
    text->m_prompt = QStringLiteral("your name");
    insert(std::move(text), QStringLiteral("who"), QStringLiteral("text"));
    auto list = std::make_unique<TCField_List>(doc);
    list->m_items = {QStringLiteral("one"), QStringLiteral("<two>")};
    // The index counts from 0, so the second item is the chosen one. Its text has angle brackets,
    // which have to be escaped as the content of an option and come back unchanged.
    list->m_selected = 1;
    insert(std::move(list), QStringLiteral("pick"), QStringLiteral("list"));
    auto button = std::make_unique<TCField_Button>(doc);
    button->m_caption = QStringLiteral("Go");
    insert(std::move(button), QStringLiteral("btn"), QStringLiteral("button"));
    auto off = std::make_unique<TCField_Check>(doc);
    // A new check box starts out ticked: the first one is inserted without setting a state and
    // reads back as 1. This one is cleared by hand so that both states are covered.
    off->m_state = 0;
    insert(std::move(off), QStringLiteral("no"), QStringLiteral("unchecked"));

    const QString path = m_host.File(QStringLiteral("fields.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    CZelDoc* back = OpenFile(path);
    ASSERT_TRUE(back);
    // The same kinds of field in the same order, with their states, values and options.
    std::vector<TCField*> read;
    // The array may hold other kinds of field and empty entries, so just the form fields are
    // gathered. Their order has to match the order of the paragraphs, because they are picked by
    // index below.
    for (int i = 0; i < back->GetFieldArray()->GetSize(); ++i)
        if (TCField* f = back->GetFieldArray()->GetAt(i); f && f->IsFormField())
            read.push_back(f);
    ASSERT_EQ(read.size(), 5u) << Dump(back->GetFirstBodyLine()).toStdString();
    auto* yes = dynamic_cast<TCField_Check*>(read[0]);
    auto* who = dynamic_cast<TCField_String*>(read[1]);
    auto* pick = dynamic_cast<TCField_List*>(read[2]);
    auto* btn = dynamic_cast<TCField_Button*>(read[3]);
    auto* no = dynamic_cast<TCField_Check*>(read[4]);
    ASSERT_TRUE(yes && who && pick && btn && no);
    EXPECT_EQ(yes->GetStatusOfCheck(), 1);
    EXPECT_EQ(no->GetStatusOfCheck(), 0);
    EXPECT_EQ(who->GetResultText().toStdString(), "your name");
    EXPECT_EQ(pick->m_items, (std::vector<QString>{QStringLiteral("one"), QStringLiteral("<two>")}));
    EXPECT_EQ(pick->GetIndexOfList(), 1);
    EXPECT_EQ(btn->m_caption.toStdString(), "Go");
}

// Goes the way a user does, from the save dialog to the file, and so also covers the step from the
// chosen file type to save format 11.
TEST_F(HtmlExport, TheSaveDialogsWebPageTypeSavesHtml)
{
    CZelDoc* doc = Open("<html><body><p>saved <i>as</i> a page</p></body></html>", QStringLiteral("s.html"));
    ASSERT_TRUE(doc);
    const QString target = m_host.File(QStringLiteral("saved.htm"));
    {
        // While this object lives, the dialog is answered by the function given here and nobody
        // has to click. The record is filled as the dialog would fill it, and IDOK confirms it.
        fw::ui::ScopedDialogScript script;
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
            r.files = {target};
            r.filterIndex = 3; // Web Page
            return fw::IDOK;
        });
        // The call has an empty path and true, which brings up the dialog. The thumbnail test
        // below passes a path and false to save without one.
        ASSERT_TRUE(doc->DoSave(QString(), true));
    }
    // The format of the save becomes the document's format, so a later plain save would write HTML
    // again.
    EXPECT_EQ(doc->m_sourceFormat, 11);
    const QByteArray file = ReadAll(target);
    EXPECT_TRUE(file.startsWith("\xEF\xBB\xBF<html"));
    EXPECT_TRUE(file.contains("<i>as</i>")) << file.toStdString();
}

// The first page's picture made at save time is drawn under the mark of the export that follows
// (the HTML save's for a web page, the drawing exports' for RTF); both are off after the save.
TEST_F(HtmlExport, TheThumbnailIsDrawnUnderTheMarkOfTheExportThatFollows)
{
    CZelDoc* doc = Open("<html><body><p>thumb <i>nail</i></p></body></html>", QStringLiteral("th.html"));
    ASSERT_TRUE(doc);
    ASSERT_TRUE(CZelDoc::GetServices().firstPageMetafile) << "the start-up draws first pages";
    // The start-up's own function is kept so that the wrapper can still draw the picture after
    // noting the marks. The save then goes through with a real thumbnail.
    const auto drawFirstPage = CZelDoc::GetServices().firstPageMetafile;
    std::vector<std::pair<bool, bool>> seen; // (HTML save mark, drawing export mark)
    CZelDoc::GetServices().firstPageMetafile = [&](CZelDoc& d) {
        seen.emplace_back(IsHtmlSaveRunning(), IsDrawingExportRunning());
        return drawFirstPage(d);
    };
    // Puts the start-up's function back on each way out, including an ASSERT that returns early.
    // It is declared after seen and so is destroyed before it, which means the wrapper never
    // outlives the vector it writes to.
    struct Restore {
        std::function<std::vector<uint8_t>(CZelDoc&)> f;
        ~Restore() { CZelDoc::GetServices().firstPageMetafile = f; }
    } restore{drawFirstPage};

    const QString page = m_host.File(QStringLiteral("thumb.htm"));
    {
        fw::ui::ScopedDialogScript script;
        script.Answer<TCFileDialogRecord>(CFileDialogEx::kTemplateId, [&](TCFileDialogRecord& r) {
            r.files = {page};
            r.filterIndex = 3; // Web Page
            return fw::IDOK;
        });
        ASSERT_TRUE(doc->DoSave(QString(), true));
    }
    ASSERT_EQ(doc->m_sourceFormat, 11);
    EXPECT_TRUE(ReadAll(page).contains("<i>nail</i>"));
    ASSERT_EQ(seen.size(), 1u) << "a document in a view gets a new first-page picture";
    // During a save as HTML the first mark is on and the second is off. The RTF save below shows
    // exactly the opposite.
    EXPECT_EQ(seen[0], std::make_pair(true, false));
    EXPECT_FALSE(IsHtmlSaveRunning());

    // Format 9 is RTF, as the start of the written file confirms. Since DoSave is called without
    // the dialog, the format has to be set here first.
    doc->m_sourceFormat = 9;
    const QString rtf = m_host.File(QStringLiteral("thumb.rtf"));
    ASSERT_TRUE(doc->DoSave(rtf, false));
    EXPECT_TRUE(ReadAll(rtf).startsWith("{\\rtf"));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], std::make_pair(false, true));
    EXPECT_FALSE(IsDrawingExportRunning());
}

TEST_F(HtmlExport, AutomationAndTheClipboardWriteThroughTheSameWriter)
{
    CZelDoc* doc = Open("<html><body><p>clip <b>me</b></p></body></html>", QStringLiteral("c.html"));
    ASSERT_TRUE(doc);
    const QString path = m_host.File(QStringLiteral("auto.htm"));
    // The document is named by its serial number, as automation callers do. A return of 1 means
    // the page was written, and an empty path gives 0.
    ASSERT_EQ(AppHost::CallInt("SaveAsHtml", {doc->GetSerial(), path}), 1);
    EXPECT_TRUE(ReadAll(path).contains("<b>me</b>"));
    EXPECT_EQ(AppHost::CallInt("SaveAsHtml", {doc->GetSerial(), QString()}), 0);

    TCCaret* caret = doc->m_caret;
    ASSERT_TRUE(caret);
    TCLine* line = doc->GetFirstBodyLine();
    // Positions 0 to 7 cover "clip me", the whole visible text of the paragraph, so the selection
    // includes a plain and a bold run.
    caret->SetSelection(line, 0, line, 7);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(*caret));
    // The clipboard gets its HTML through this hook. If the start-up had not filled it, the
    // rendering below would not come from this writer.
    ASSERT_TRUE(ClipServices().exportHtml);
    const QByteArray html = HtmlOfBlock(RenderHtmlFormat(clip, doc->GetZelOp()));
    EXPECT_TRUE(html.contains("clip")) << html.toStdString();
    EXPECT_TRUE(html.contains("<b>me</b>")) << html.toStdString();
}

// The base of the tests that call the exporter directly on a small document with eight paragraphs,
// numbered from 0. No save path is involved, so these tests see the writer's output without the
// layout switch of a real save.
class HtmlExportText : public notetest::NoteDocTest {
protected:
    HtmlExportText() : NoteDocTest(8) {}

    QByteArray Export()
    {
        // The name is the same for each export, so a second export overwrites the first. It also
        // fixes the name of the pictures folder, t.files, which some tests expect.
        const QString path = m_out.filePath(QStringLiteral("t.htm"));
        CHtmlExport exporter;
        EXPECT_TRUE(exporter.ExportToFile(path, Op()));
        return ReadAll(path);
    }
    // Places a named field at the start of the given paragraph and passes on what InsertField
    // returns. Callers check that it is not 0.
    uint16_t Field(std::unique_ptr<TCField> f, const QString& name, int paragraph)
    {
        f->SetName(name);
        return doc->GetFieldArray()->InsertField(f, TCPosition(Paragraph(paragraph), 0), true, -1, 0);
    }
    QTemporaryDir m_out;
};

// Fills one document with each kind of element that the writer turns into markup of its own,
// exports it once, and checks the exact text first and then the parsed tree.
TEST_F(HtmlExportText, NotesBookmarksLinksAndFormFieldsBecomeTheirElements)
{
    // Making the note leaves the caret inside it, so the text typed next becomes the note's text.
    // The same holds for the endnote.
    Footnote(0, 2);
    Type(QStringLiteral("foot text"));
    Endnote(1, 2);
    Type(QStringLiteral("end text"));
    TCBookmark* mark = doc->GetTypesetInfo()->GetBookmarks().AddBookmark(QStringLiteral("m<1>"));
    // The bookmark is placed in the text as a node holding its id. Its name has angle brackets, so
    // it tests the escaping of a name attribute.
    Paragraph(2)->GetNodes()->InsertAt(0, MakeCharNode(mark->m_id, Paragraph(2)->GetCharNode(0)->attr, 1, 1));
    // Links of the five kinds in paragraph 3, each at its start.
    struct Link {
        uint32_t kind;
        QString address, target;
    };
    const Link links[] = {{5, {}, {}},
                          {4, QStringLiteral("MailTo:kim@example.org"), {}},
                          {3, QStringLiteral("note"), {}},
                          {2, QStringLiteral("WWW.example.org"), {}},
                          {1, QStringLiteral("other.mrt"), QStringLiteral("sec")}};
    for (const Link& l : links)
        ASSERT_NE(InsertHyperTextField(TCPosition(Paragraph(3), 0), l.kind, QStringLiteral("L%1").arg(l.kind), l.address,
                                       QString(), l.target),
                  0);
    auto check = std::make_unique<TCField_Check>(doc.get());
    ASSERT_NE(Field(std::move(check), QStringLiteral("agree"), 4), 0);
    auto text = std::make_unique<TCField_String>(doc.get());
    // The quote has to be escaped inside the value. The size is still 3, the number of characters
    // before escaping: a, the quote and b.
    text->m_prompt = QStringLiteral("a\"b");
    ASSERT_NE(Field(std::move(text), QStringLiteral("who"), 5), 0);
    auto list = std::make_unique<TCField_List>(doc.get());
    list->m_items = {QStringLiteral("one"), QStringLiteral("<two>")};
    list->m_selected = 1;
    ASSERT_NE(Field(std::move(list), QStringLiteral("pick"), 6), 0);
    auto button = std::make_unique<TCField_Button>(doc.get());
    button->m_caption = QStringLiteral("Go");
    ASSERT_NE(Field(std::move(button), QStringLiteral("btn"), 7), 0);
    // Runs of spaces and markup typed as text.
    PlaceCaret(7, 0);
    // Two spaces in a row would collapse to one in a browser. The writer keeps the first and makes
    // the second a no-break space, giving "x &nbsp;y".
    Type(QStringLiteral("x  y <b>"));

    doc->m_backgroundColor = 0x00FF00;
    const QByteArray html = Export();
    const auto has = [&](const char* piece) { return html.contains(piece); };

    EXPECT_TRUE(has("<a href=\"#footnote_item_001\" style=\"text-decoration:none\"><sup>1</sup></a>"));
    EXPECT_TRUE(has("<a name=\"footnote_item_001\"></a>")) << html.toStdString();
    EXPECT_TRUE(has("<a href=\"#endnote_item_001\""));
    EXPECT_TRUE(has("<a name=\"endnote_item_001\"></a>"));
    EXPECT_TRUE(has("foot text"));
    EXPECT_TRUE(has("end text"));
    EXPECT_EQ(html.count("<hr>"), 2) << "a rule before each note section";
    EXPECT_TRUE(has("<a name=\"m&lt;1&gt;\"></a>"));
    // The anchor for the top of the page is the first thing in the body. The link of kind 5 needs
    // it as its target.
    EXPECT_TRUE(has("<body bgcolor=\"#00ff00\">\r\n<a name=\"_top\"></a>")) << html.toStdString();
    EXPECT_TRUE(has("href=\"#_top\" target=\"_self\""));
    EXPECT_TRUE(has("href=\"MailTo:kim@example.org\" target=\"_blank\""));
    EXPECT_TRUE(has("href=\"note\">"));
    EXPECT_TRUE(has("href=\"http://WWW.example.org\" target=\"_blank\""));
    EXPECT_TRUE(has("other.mrt#sec\" target=\"_self\""));
    EXPECT_TRUE(has("<input type=checkbox name=\"agree\" checked>"));
    EXPECT_TRUE(has("<input type=text name=\"who\" value=\"a&quot;b\" size=3>")) << html.toStdString();
    EXPECT_TRUE(has("<select name=\"pick\" size=1>"));
    EXPECT_TRUE(has("<option>one</option>"));
    EXPECT_TRUE(has("<option selected>&lt;two&gt;</option>"));
    EXPECT_TRUE(has("<input type=button name=\"btn\" value=\"Go\" size=3>"));
    EXPECT_TRUE(has("x &nbsp;y &lt;b&gt;"));
    // Outside checkers accept the controls, notes and links too.
    QByteArray out;
    const int tidy = RunTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"),
                                                      m_out.filePath(QStringLiteral("t.htm"))}, &out);
    // The lower bound makes a missing tidy a failure here as well, because RunTool gives -1 in
    // that case.
    EXPECT_TRUE(tidy >= 0 && tidy < 2) << out.toStdString();
    EXPECT_EQ(RunTool(QStringLiteral("iconv"), {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
                                            QStringLiteral("UTF-32"), m_out.filePath(QStringLiteral("t.htm"))}, &out), 0);
    // As a browser parses it: the controls with their kinds, the list's options, the anchors of
    // the notes and the bookmark, the rules.
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "print(' '.join(sorted(i.get('type') + ':' + i.get('name') for i in doc.iter('input'))))\n"
        "print(' '.join(s.get('name') + ':' + str(len(list(s.iter('option')))) for s in doc.iter('select')))\n"
        "print(' '.join(sorted(a.get('name') for a in doc.iter('a') if a.get('name'))))\n"
        "print(len(list(doc.iter('hr'))), len(list(doc.iter('script'))))\n";
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"),
                      {QStringLiteral("-c"), QString::fromUtf8(script), m_out.filePath(QStringLiteral("t.htm"))}, &out),
              0)
        << out.toStdString();
    // The script sorts the fields and the names, so the order in the document does not matter. The
    // bookmark appears as m<1> because the parser has undone the escaping, and the last pair is
    // two rules and no script.
    EXPECT_EQ(out.trimmed().split('\n'),
              (QList<QByteArray>{"button:btn checkbox:agree text:who", "pick:2",
                                 "_top endnote_item_001 footnote_item_001 m<1>", "2 0"}))
        << out.toStdString();
}

// Takes a real document through the writer and back and compares the entire text. It covers
// combinations that the small pages of the other tests do not have.
TEST_F(HtmlExport, TheSampleDocumentIsWrittenAndReadBack)
{
    CZelDoc* doc = TheApp().OpenDocumentOfType(m_host.Sample(QStringLiteral("welcome.mrt"), QStringLiteral("w.mrt")), -1,
                                               false, 0, 0);
    ASSERT_TRUE(doc);
    const QString path = m_host.File(QStringLiteral("welcome.htm"));
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    QByteArray out;
    const int tidy = RunTool(QStringLiteral("tidy"), {QStringLiteral("-q"), QStringLiteral("-e"), path}, &out);
    EXPECT_TRUE(tidy >= 0 && tidy < 2) << out.toStdString();
    CZelDoc* back = OpenFile(path);
    ASSERT_TRUE(back);
    // The body's text in order over all its pages (drawn objects aside; the reader ends what it
    // reads with an empty paragraph of its own).
    QString before = Dump(doc->GetFirstBodyLine()), after = Dump(back->GetFirstBodyLine());
    // Both texts are brought to a common form: object marks go, no-break spaces become spaces, and
    // bars at the end shrink to one. "ab|||" and "ab|" then compare as equal.
    for (QString* t : {&before, &after}) {
        t->remove(QLatin1Char('#')).replace(QChar(0xA0), QLatin1Char(' '));
        while (t->endsWith(QLatin1String("||")))
            t->chop(1);
    }
    // Two empty strings would be equal as well. The lower limit makes sure that there was a long
    // text to compare.
    EXPECT_GT(before.size(), 3000);
    EXPECT_EQ(after.toStdString(), before.toStdString());
}

// A document in page layout is saved as HTML from web layout and goes back to page layout, out
// of master-page mode meanwhile; while the export runs its view knows it, and so does the
// program (the save's mark); a failed save clears them too.
TEST_F(HtmlExport, SavingAsHtmlRunsInWebLayoutAndMarksTheExport)
{
    CZelDoc* doc = OpenFile(m_host.Sample(QStringLiteral("welcome.mrt"), QStringLiteral("web.mrt")));
    ASSERT_TRUE(doc);
    ASSERT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    // The page for web layout is set up before the positions are recorded, so making it does not
    // count as a change caused by the save.
    doc->EnsureWebPage();
    // The view the program opened the document in.
    TCZelOp* op = GetFirstViewEngine(doc);
    ASSERT_TRUE(op && op->GetView());
    // A text box holding text in the first line: the VML writer's, called while the file is
    // written.
    TCFrame* box = CreateFrameObject(*op, doc->GetBodyPages()->GetAt(0), {2000, 3000, 5000, 4500}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_TRUE(box);
    box->GetFirstLine()->GetNodes()->InsertText(QStringLiteral("boxed"), doc->GetFirstBodyLine()->GetCharNode(0)->attr, 0);
    op->InsertFrameAnchor(doc->GetFirstBodyLine(), 0, box, false, 0, TCFrame::kNoZOrder);
    // The lines are laid out again after the box was anchored. The text and positions recorded
    // next then describe a settled document, and any difference after the save comes from the
    // save.
    ReflowLines(doc, doc->GetFirstBodyLine(), nullptr, 0);
    op->LayoutUpToPage(0);
    const QString before = Dump(doc->GetFirstBodyLine());
    // Where every frame of the pages stands.
    const auto placement = [&] {
        // Writes page, frame id and the four edges of each frame into one string. Body frames and
        // anchored frames are both covered, and a page without a list of anchored frames is passed
        // over.
        QStringList out;
        for (int p = 0; p < doc->GetBodyPages()->GetSize(); ++p) {
            TCPage* page = doc->GetBodyPages()->GetAt(p);
            for (TCFrameList* list : {&page->GetBodyFrames(), page->GetAnchoredFrameList()})
                for (TCFrame* f = list ? list->GetFirst() : nullptr; f; f = list->GetNext(f))
                    out << QStringLiteral("%1:%2@%3,%4,%5,%6")
                               .arg(p)
                               .arg(f->m_id)
                               .arg(f->m_rect.left)
                               .arg(f->m_rect.top)
                               .arg(f->m_rect.right)
                               .arg(f->m_rect.bottom);
        }
        return out.join(QLatin1Char(' '));
    };
    const QString placed = placement();
    struct Seen {
        bool web, master, view, mark;
    };
    std::vector<Seen> seen;
    const auto keep = HtmlVmlServices().writeFrame;
    // Stands in for the VML writer. It writes nothing and records the state of the document at the
    // moment it is called, which is the one point where the test can look inside a running export.
    HtmlVmlServices().writeFrame = [&](HtmlOutputBuffer&, TCZelOp& o, TCFrame&, CHtmlExportState&) {
        seen.push_back({(doc->m_flags & CZelDoc::kWebLayout) != 0, doc->IsMasterPageMode(), IsHtmlExportRunning(o.GetView()),
                        IsHtmlSaveRunning()});
    };
    doc->m_flags |= CZelDoc::kMasterPageMode;
    const QString path = m_host.File(QStringLiteral("web.htm"));
    const int saved = doc->SaveInFormat(path, 11, false);
    // Read before the flag is cleared by hand on the next line. It tells whether the save itself
    // put master-page mode back.
    const bool masterAfter = doc->IsMasterPageMode();
    doc->m_flags &= ~CZelDoc::kMasterPageMode;
    int failed = -1;
    std::vector<Seen> seenFailing;
    {
        ScopedHtmlWriteFailure full(10);
        seen.swap(seenFailing);
        failed = doc->SaveInFormat(m_host.File(QStringLiteral("web2.htm")), 11, false);
        seen.swap(seenFailing);
    }
    // The original writer is put back before the first ASSERT. An early return would otherwise
    // leave a function behind that refers to local variables which are gone.
    HtmlVmlServices().writeFrame = keep;
    ASSERT_EQ(saved, 1);
    EXPECT_TRUE(masterAfter);
    EXPECT_EQ(failed, 0);
    ASSERT_FALSE(seen.empty()) << "the sample's drawings go to the VML writer";
    for (const Seen& s : seen) {
        EXPECT_TRUE(s.web);
        EXPECT_FALSE(s.master);
        EXPECT_TRUE(s.view);
        EXPECT_TRUE(s.mark);
    }
    // The writer was called during the failed save too. The failure therefore came after the marks
    // were set, and the checks below show that this way out clears them.
    EXPECT_FALSE(seenFailing.empty());
    EXPECT_FALSE(doc->m_flags & CZelDoc::kWebLayout);
    EXPECT_FALSE(IsHtmlExportRunning(op->GetView()));
    EXPECT_FALSE(IsHtmlSaveRunning());
    EXPECT_EQ(Dump(doc->GetFirstBodyLine()).toStdString(), before.toStdString());
    // The save switched layouts and back. Equal strings mean that each frame kept its page and its
    // exact rectangle.
    EXPECT_EQ(placement().toStdString(), placed.toStdString()) << "the pages' frames where they were";
    // What was written is the document's text.
    CZelDoc* back = OpenFile(path);
    ASSERT_TRUE(back);
    QString written = Dump(back->GetFirstBodyLine()), source = before;
    for (QString* t : {&written, &source}) {
        t->remove(QLatin1Char('#')).replace(QChar(0xA0), QLatin1Char(' '));
        while (t->endsWith(QLatin1String("||")))
            t->chop(1);
    }
    EXPECT_EQ(written.toStdString(), source.toStdString());
}

// Clears the source paths of two pictures, so the writer has no file name to take over and falls
// back on numbers. The numbering starts at 1 with four digits.
TEST_F(HtmlExport, PicturesWithoutANameAreNumberedInThePicturesFolder)
{
    WritePicture(m_host.File(QStringLiteral("p.png")), Qt::green);
    WritePicture(m_host.File(QStringLiteral("q.png")), Qt::yellow);
    CZelDoc* withPictures = Open("<html><body><p><img src=\"p.png\"> <img src=\"q.png\"></p></body></html>",
                                 QStringLiteral("n2.html"));
    ASSERT_TRUE(withPictures);
    const std::vector<TCImgObj*> pictures = Pictures(withPictures);
    ASSERT_EQ(pictures.size(), 2u);
    // The names are cleared after loading, so the pixels are still there and can be written.
    for (TCImgObj* p : pictures)
        p->m_path.clear();
    const QString path = m_host.File(QStringLiteral("web/report.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(withPictures->SaveInFormat(path, 11, false), 1);
    const QByteArray file = ReadAll(path);
    EXPECT_TRUE(file.contains("src=\"./report.files/img0001.jpg\"")) << file.toStdString();
    EXPECT_TRUE(file.contains("src=\"./report.files/img0002.jpg\""));
    EXPECT_EQ(QDir(m_host.File(QStringLiteral("web/report.files"))).entryList(QDir::Files),
              (QStringList{QStringLiteral("img0001.jpg"), QStringLiteral("img0002.jpg")}));
    // The picture is written at its own 20 x 10 size, not at the size it takes up on the page.
    EXPECT_EQ(QImage(m_host.File(QStringLiteral("web/report.files/img0001.jpg"))).size(), QSize(20, 10));
}

// A cell's vertical text alignment is its valign; a floating table its paragraph holds at the
// left or right edge floats to that side in the flow, other floating tables keep their layer.
TEST_F(HtmlExport, CellsKeepTheirVerticalAlignmentAndSideTablesFloat)
{
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table && table->GetFrame());
    TCFrame* tableFrame = table->GetFrame();
    TCTableRow* first = table->GetFirstRow();
    TCTableRow* second = first->GetNextRow();
    ASSERT_TRUE(second && first->GetCellCount() >= 2 && second->GetCellCount() >= 2);
    // wide: top, tall: bottom, c: middle, d: the code 3 HTML has no word for.
    const uint32_t codes[4] = {0, 2, 1, 3};
    TCFrame* cells[4] = {first->GetCellAt(0)->GetFrame(), first->GetCellAt(1)->GetFrame(),
                         second->GetCellAt(0)->GetFrame(), second->GetCellAt(1)->GetFrame()};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(cells[i]);
        // The alignment code sits in bits 2 and 3 of the flags. They are cleared with 0x0C and the
        // code is put in two places up: code 2 for the bottom becomes 0x08. The other flags stay
        // as they were.
        cells[i]->m_flags = (cells[i]->m_flags & ~0x0Cu) | (codes[i] << 2);
    }
    // The tree has no links to parents, so the script builds a map from child to parent and climbs
    // from the table. It reports a layer as soon as some enclosing div is positioned absolutely,
    // and otherwise the normal flow.
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "parents = {c: p for p in doc.iter() for c in p}\n"
        "t = list(doc.iter('table'))[0]\n"
        "up, layer = t, False\n"
        "while up in parents:\n"
        "    up = parents[up]\n"
        "    layer = layer or (up.tag == 'div' and 'absolute' in (up.get('style') or ''))\n"
        "print(t.get('align'), 'layer' if layer else 'flow')\n"
        "print(' '.join(str(td.get('valign')) for td in list(t.iter('td'))[:4]))\n";
    // Each case sets how the table is placed and names the printed result. The side counts only
    // for a floating table with basis 2. In the text, or on another basis, the same bits must have
    // no effect on align.
    struct Case {
        const char* name;
        bool floating;
        uint8_t basis;
        uint8_t side; // the alignment bits: 1 left, 2 right
        const char* table;
    } cases[] = {
        {"in the text", false, 2, 2, "None flow"},
        {"floating at the paragraph's right", true, 2, 2, "right flow"},
        {"floating at the paragraph's left", true, 2, 1, "left flow"},
        {"floating by its offset from the paragraph", true, 2, 0, "None layer"},
        {"floating on the page: the bits say nothing there", true, 0, 2, "None layer"},
    };
    const uint32_t placement = tableFrame->m_flags & TCFrame::kFlagPlacementMask;
    ASSERT_NE(placement, 0u) << "the import puts the table in the text";
    const uint8_t basis = tableFrame->m_basis, reserved = tableFrame->m_reserved;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A table floats when its placement bits are all zero. In the other case the bits the
        // import gave it are used again.
        tableFrame->m_flags = (tableFrame->m_flags & ~TCFrame::kFlagPlacementMask) | (c.floating ? 0u : placement);
        tableFrame->m_basis = c.basis;
        // The side takes up bits 5 and 6. They are cleared with 0x60 and set anew, so side 2 gives
        // 0x40, and the remaining bits keep their saved value.
        tableFrame->m_reserved = uint8_t((reserved & ~0x60) | (c.side << 5));
        // Each case is saved under its own number and so gets its own page.
        const QString path = m_host.File(QStringLiteral("aligned/t%1.htm").arg(++n));
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
        QByteArray out;
        ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
            << out.toStdString();
        const QList<QByteArray> rows = out.trimmed().split('\n');
        ASSERT_EQ(rows.size(), 2) << out.toStdString();
        EXPECT_EQ(rows[0].trimmed(), QByteArray(c.table));
        // Codes 0 and 2 give top and bottom. Codes 1 and 3 leave the attribute out, which prints
        // as None. The result is the same in all cases, since placing the table does not touch its
        // cells.
        EXPECT_EQ(rows[1].trimmed(), QByteArray("top bottom None None")) << "middle and 3 write nothing";
    }
    tableFrame->m_flags = (tableFrame->m_flags & ~TCFrame::kFlagPlacementMask) | placement;
    tableFrame->m_basis = basis;
    tableFrame->m_reserved = reserved;
}

// A cell filled with a picture has it as its background, drawn at the cell's size, and no colour.
TEST_F(HtmlExport, APictureFillingACellIsItsBackground)
{
    CZelDoc* doc = Fixture();
    ASSERT_TRUE(doc);
    CTable* table = FirstTable(doc);
    ASSERT_TRUE(table && table->GetFirstRow() && table->GetFirstRow()->GetNextRow());
    TCTableCell* cell = table->GetFirstRow()->GetNextRow()->GetCellAt(0);
    ASSERT_TRUE(cell && cell->GetFrame());
    // A green picture in the place of the "c" cell's frame, which keeps its text.
    QImage green(4, 4, QImage::Format_RGB32);
    green.fill(QColor(0, 255, 0));
    TCImgStack* store = doc->GetImgStack();
    ASSERT_TRUE(store);
    auto picture = std::make_unique<TCImgObj>(QString(), store, store->AddImageData(QString(), CImgFX::DIBFromBitmap(green), true), true);
    TCFrame* old = cell->GetFrame();
    const int32_t key = picture->m_imageKey;
    // The qualified call copies just the frame part of the cell's old frame, such as its rectangle
    // and flags, and does not go through an override. The picture's key is saved before and put
    // back after, so the copy cannot cost the new frame its image.
    old->TCFrame::CopyTo(picture.get());
    picture->m_imageKey = key;
    picture->SetImageFillFlag(true);
    // The text is moved out of the old frame while the cell still owns that frame. This has to
    // happen before SetFrame at the end replaces it.
    picture->SetContent(old->TakeContent());
    if (!picture->GetGrapAtt())
        picture->SetGrapAtt(std::make_unique<TCGrapAtt>());
    picture->GetGrapAtt()->m_brush.m_fillKind = 1; // a plain red the picture covers
    picture->GetGrapAtt()->m_brush.m_pattern = 2;
    picture->GetGrapAtt()->m_brush.m_foreColor = 0x0000FF;
    // The pointer is kept because ownership goes to the cell in the next line. The size of the
    // frame is needed again after the save.
    TCImgObj* filled = picture.get();
    cell->SetFrame(std::move(picture));

    const QString path = m_host.File(QStringLiteral("cellpic/report.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    QByteArray out;
    const QByteArray script =
        "import sys, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "for td in doc.iter('td'):\n"
        "    if ''.join(td.itertext()).strip() == 'c':\n"
        "        print(td.get('background'), td.get('bgcolor'))\n";
    // The script finds the cell by its text "c". The lookup therefore also proves that the text
    // survived next to the picture in the background.
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
        << out.toStdString();
    const QList<QByteArray> attrs = out.trimmed().split(' ');
    ASSERT_EQ(attrs.size(), 2) << out.toStdString();
    EXPECT_TRUE(attrs[0].startsWith("./report.files/img") && attrs[0].endsWith(".bmp")) << out.toStdString();
    EXPECT_EQ(attrs[1], QByteArray("None")) << "the picture, not the colour under it";
    const QImage background(m_host.File(QStringLiteral("cellpic/")) + QString::fromUtf8(attrs[0]));
    ASSERT_FALSE(background.isNull());
    // The picture was 4 x 4 pixels, so a size close to that of the frame at 15 twips per pixel
    // shows that it was drawn for the cell and not just copied.
    EXPECT_NEAR(background.width(), filled->m_rect.Width() / 15, 1);
    EXPECT_NEAR(background.height(), filled->m_rect.Height() / 15, 1);
    EXPECT_EQ(background.pixel(background.width() / 2, background.height() / 2) & 0xFFFFFF, 0x00FF00u);
}

// The export records where the page now lives as the document's base, once the file is there;
// a failed write and the clipboard's temporary file leave the base alone.
TEST_F(HtmlExport, ASavedPageBecomesTheDocumentsBase)
{
    CZelDoc* doc = Open("<html><body><p>based <b>here</b></p></body></html>", QStringLiteral("base.html"));
    ASSERT_TRUE(doc);
    QString base;
    int kind = 0;
    doc->GetBaseLocation(base, kind);
    // The base is that of the opened page. It must not be empty, or the two checks for "unchanged"
    // below would hold for a base that was never set.
    const QString opened = base;
    ASSERT_FALSE(opened.isEmpty());

    const QString elsewhere = m_host.File(QStringLiteral("elsewhere/out.htm"));
    QDir().mkpath(QFileInfo(elsewhere).path());
    {
        // The target lies in another folder than the opened page. A base taken over before the
        // write succeeded would therefore be visible.
        ScopedHtmlWriteFailure diskFull(10);
        EXPECT_EQ(doc->SaveInFormat(elsewhere, 11, false), 0);
    }
    doc->GetBaseLocation(base, kind);
    EXPECT_EQ(base, opened) << "a failed save moves nothing";

    TCCaret* caret = doc->m_caret;
    ASSERT_TRUE(caret);
    TCLine* line = doc->GetFirstBodyLine();
    caret->SetSelection(line, 0, line, 5);
    TCClipData clip;
    ASSERT_TRUE(clip.CopyTextSelection(*caret));
    EXPECT_TRUE(HtmlOfBlock(RenderHtmlFormat(clip, doc->GetZelOp())).contains("based"));
    doc->GetBaseLocation(base, kind);
    EXPECT_EQ(base, opened) << "a copy is no save";

    ASSERT_EQ(doc->SaveInFormat(elsewhere, 11, false), 1);
    doc->GetBaseLocation(base, kind);
    // The base is the absolute folder of the page with a slash at the end, so a relative address
    // can simply be added to it.
    EXPECT_EQ(base, QFileInfo(elsewhere).absolutePath() + QLatin1Char('/'));
    EXPECT_EQ(kind, CZelDoc::kBaseFile);
    const QString automated = m_host.File(QStringLiteral("third/auto.htm"));
    QDir().mkpath(QFileInfo(automated).path());
    // The automation call goes to a third folder, so the base has to move once more. A value left
    // over from the save before would fail.
    ASSERT_EQ(AppHost::CallInt("SaveAsHtml", {doc->GetSerial(), automated}), 1);
    doc->GetBaseLocation(base, kind);
    EXPECT_EQ(base, QFileInfo(automated).absolutePath() + QLatin1Char('/'));
}

// A cropped picture goes beside the page whole, drawn as the frame shows it: its pixels, at its
// size, in the file the markup names.
TEST_F(HtmlExport, ACroppedPictureGoesBesideThePageAsItsFrameDraws)
{
    WritePicture(m_host.File(QStringLiteral("c/pic.png")), Qt::red);
    CZelDoc* doc = Open("<html><body><p>cut <img src=\"c/pic.png\"> here</p></body></html>", QStringLiteral("crop.html"));
    ASSERT_TRUE(doc);
    const std::vector<TCImgObj*> pictures = Pictures(doc);
    ASSERT_EQ(pictures.size(), 1u);
    TCImgObj* picture = pictures.front();
    // The crop is set on the frame only, and the stored picture remains whole. The same four
    // values are compared after the save, since the export must not leave the document changed.
    picture->m_crop = {20000, 0, 60000, 100000};
    const QString path = m_host.File(QStringLiteral("cropped/page.htm"));
    QDir().mkpath(QFileInfo(path).path());
    ASSERT_EQ(doc->SaveInFormat(path, 11, false), 1);
    EXPECT_EQ(picture->m_crop, (TRect{20000, 0, 60000, 100000})) << "the crop comes back after the picture is drawn";
    QByteArray out;
    // The VML sits in conditional comments, which html5lib gives as comments.
    const QByteArray script =
        "import sys, re, html5lib\n"
        "doc = html5lib.parse(open(sys.argv[1], 'rb'), namespaceHTMLElements=False)\n"
        "for e in doc.iter():\n"
        "    if not isinstance(e.tag, str):\n"
        "        for m in re.finditer(r'<v:imagedata src=\"([^\"]*)\"', e.text or ''):\n"
        "            print('v:imagedata', m.group(1))\n"
        "    elif e.get('src', '').startswith('./page.files/'):\n"
        "        print(e.tag, e.get('src'))\n";
    // A comment in the tree has no string as its tag, which is how the script tells it from an
    // element. It searches the comments for image references and the elements for a src into the
    // pictures folder.
    ASSERT_EQ(RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path}, &out), 0)
        << out.toStdString();
    const QList<QByteArray> rows = out.trimmed().split('\n');
    QByteArray source;
    // The prefix "v:imagedata " is 12 characters long, so the rest of the row is the reference. If
    // there are several such rows, the last one is used.
    for (const QByteArray& row : rows)
        if (row.startsWith("v:imagedata "))
            source = row.mid(12).trimmed();
    ASSERT_FALSE(source.isEmpty()) << out.toStdString();
    const QImage image(m_host.File(QStringLiteral("cropped/")) + QString::fromUtf8(source));
    ASSERT_FALSE(image.isNull()) << source.toStdString();
    // The whole 20 x 10 picture, no margin, red (within what JPEG keeps) away from its corner.
    EXPECT_EQ(image.size(), QSize(picture->m_rect.Width() / 15, picture->m_rect.Height() / 15));
    for (const QPoint at : {QPoint(image.width() / 2, image.height() / 2), QPoint(image.width() - 1, image.height() - 1)}) {
        const QColor c = image.pixelColor(at);
        EXPECT_GT(c.red(), 200) << at.x() << "," << at.y();
        EXPECT_LT(c.green(), 70);
        EXPECT_LT(c.blue(), 70);
    }
    // The corner pixel is blended with its red neighbours by the lossy format, so it need not be
    // fully black. Being at least 60 darker in red than the middle is enough to show that the
    // picture was neither shifted nor cut at that corner.
    EXPECT_LT(image.pixelColor(0, 0).red(), image.pixelColor(image.width() / 2, image.height() / 2).red() - 60)
        << "the black corner pixel";
}

class HtmlSplitTableTest : public formattest::FormatDocTest {};

// A table cut by the layout exists as several linked tables. The export has to follow the chain
// and write one table with one row, or readers would see a break where the page ended.
TEST_F(HtmlSplitTableTest, ATableCutOverPagesIsWrittenOnceWhole)
{
    const rtftest::ScopedTableSplit split;
    QStringList text;
    // The 150 paragraphs go into one cell, enough for it not to fit on a page. The check that the
    // table has a second piece makes sure the cut really happened.
    for (int i = 0; i < 150; ++i)
        text << QStringLiteral("t%1").arg(i);
    CTable* t = rtftest::InsertCutTable(doc.get(), text);
    ASSERT_TRUE(t);
    ASSERT_TRUE(GetNextTablePiece(doc.get(), t)) << "the composer cut the table";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.htm"));
    CHtmlExport exporter;
    ASSERT_TRUE(exporter.ExportToFile(path, doc->GetZelOp()));
    const QString html = QString::fromUtf8(ReadAll(path));
    EXPECT_EQ(html.count(QStringLiteral("<table")), 1);
    EXPECT_EQ(html.count(QStringLiteral("<tr")), 1) << "the pieces' rows are the one row";
    EXPECT_EQ(html.count(QStringLiteral("<td")), 2);
    // Each paragraph of the cut cell once and in order, in its cell.
    qsizetype at = html.indexOf(QStringLiteral("<td"));
    for (const QString& p : text) {
        // The text is searched together with the brackets around it. Without them "t1" would also
        // be found in "t10" and "t100", and the count would never be 1.
        const QString piece = QLatin1Char('>') + p + QLatin1Char('<');
        EXPECT_EQ(html.count(piece), 1) << p.toStdString();
        // The search starts from the place of the paragraph before, so each step also proves the
        // order. A paragraph that came too early gives -1 and fails.
        const qsizetype next = html.indexOf(piece, at);
        ASSERT_GT(next, at) << p.toStdString();
        at = next;
    }
    // The second cell comes after the last paragraph of the cut one, so the later pieces did not
    // end up behind it.
    EXPECT_GT(html.indexOf(QStringLiteral(">right<")), at);
}

// A tab is as wide as the layout made it: a tab from the line's start to the first stop is
// written with more no-break spaces than one from near that stop.
TEST_F(HtmlExportText, TabsKeepTheirLaidOutWidth)
{
    // Two paragraphs get a tab, one at the very start and one after five letters. Both lead to a
    // stop of the same layout, so the first tab has more room to fill.
    PlaceCaret(4, 0);
    Type(QStringLiteral("\tA"));
    PlaceCaret(5, 0);
    Type(QStringLiteral("abcde\tB"));
    const QByteArray html = Export();
    // Counts the no-break spaces directly before the mark by stepping back six characters at a
    // time, the length of "&nbsp;". If the mark is not found the loop does not run and the result
    // is 0, which fails the check for at least one.
    const auto spacesBefore = [&](const char* mark) {
        const qsizetype at = html.indexOf(mark);
        int n = 0;
        for (qsizetype i = at - 6; i >= 0 && html.mid(i, 6) == "&nbsp;"; i -= 6)
            ++n;
        return n;
    };
    const int wide = spacesBefore("A</font>"), narrow = spacesBefore("B</font>");
    EXPECT_GE(narrow, 1) << html.toStdString();
    // A margin of more than three spaces is asked for. A writer that gave each tab a fixed number
    // of spaces would produce equal counts.
    EXPECT_GT(wide, narrow + 3) << html.toStdString();
}

TEST_F(HtmlExportText, TextBoxesAreTheVmlWritersAndFloatingOnesSitInLayers)
{
    std::vector<TCFrame*> boxes;
    auto box = [&](int paragraph, const QString& text, bool floating) {
        TCFrame* f = CreateFrameObject(*Op(), Page(1), {2000, 3000, 5000, 4500}, 0, 0, TCFrame::kNoZOrder, 0xFF);
        ASSERT_TRUE(f);
        f->GetFirstLine()->GetNodes()->InsertText(text, Paragraph(0)->GetCharNode(0)->attr, 0);
        Op()->InsertFrameAnchor(Paragraph(paragraph), 0, f, false, 0, TCFrame::kNoZOrder);
        // Clearing the placement bits after the box has been anchored turns it into a floating
        // one, which the writer puts into a layer.
        if (floating)
            f->m_flags &= ~TCFrame::kFlagPlacementMask;
        boxes.push_back(f);
    };
    box(1, QStringLiteral("inline box"), false);
    box(2, QStringLiteral("floating box"), true);
    box(3, QString(), true);
    // Without the VML writer nothing of them is written, and an empty box never is (the
    // start-up of another test in this process may have installed it).
    const auto keep = HtmlVmlServices().writeFrame;
    HtmlVmlServices().writeFrame = nullptr;
    const QByteArray plain = Export();
    // Neither the text of the boxes nor an empty layer may be left behind, so a missing writer
    // leaves no trace of them in the page.
    EXPECT_FALSE(plain.contains("box")) << plain.toStdString();
    EXPECT_FALSE(plain.contains("<div")) << plain.toStdString();

    std::vector<TCFrame*> drawn;
    // The VML writer may draw a frame into a picture beside the page.
    QStringList refs;
    HtmlVmlServices().writeFrame = [&](HtmlOutputBuffer& out, TCZelOp& op, TCFrame& frame, CHtmlExportState& state) {
        EXPECT_EQ(&op, Op());
        drawn.push_back(&frame);
        // Takes the way a real VML writer would to get a picture beside the page. The reference
        // returned is kept, so that the names and the size of the file can be checked.
        refs << ExportFrameAsPicture(state, frame);
        out.Write(u"<v:shape>drawn</v:shape>");
    };
    const QByteArray html = Export();
    const std::vector<TCFrame*> drawnOnce = drawn;
    const QStringList refsOnce = refs;
    // A second export numbers its layers from 1 again.
    const QByteArray again = Export();
    HtmlVmlServices().writeFrame = keep;
    EXPECT_TRUE(again.contains("<div id=\"Layer1\"") && !again.contains("Layer2")) << again.toStdString();
    // The empty box does not appear: the writer is called for the two boxes that have text, in the
    // order of their paragraphs.
    EXPECT_EQ(drawnOnce, (std::vector<TCFrame*>{boxes[0], boxes[1]}));
    // The floating one in a layer numbered from 1, before the paragraph of its anchor; the
    // layer gives the place on the page in pixels.
    const qsizetype layer =
        html.indexOf("<div id=\"Layer1\" style=\"position:absolute;margin-left:133px; margin-top:200px; width:200px; "
                     "height:100px; z-index:0\">");
    // The numbers of the layer are the frame's twips divided by 15: 2000 gives 133, 3000 gives
    // 200, the width of 3000 gives 200 and the height of 1500 gives 100.
    ASSERT_GE(layer, 0) << html.toStdString();
    EXPECT_LT(html.indexOf("<v:shape>drawn</v:shape>", layer), html.indexOf("</div>", layer));
    // The layer has to be closed before the text of its paragraph begins. Otherwise the paragraph
    // would become part of the positioned box.
    EXPECT_LT(html.indexOf("</div>", layer), html.indexOf("line 2", layer));
    EXPECT_FALSE(html.contains("Layer2"));
    EXPECT_EQ(html.count("<v:shape>drawn</v:shape>"), 2);
    EXPECT_EQ(refsOnce, (QStringList{QStringLiteral("./t.files/img0001.jpg"), QStringLiteral("./t.files/img0002.jpg")}));
    const QImage picture(m_out.filePath(QStringLiteral("t.files/img0001.jpg")));
    EXPECT_EQ(picture.size(), QSize(200, 100)) << "3000 by 1500 twips at 96 dots per inch";
}

// A page break in a paragraph whose floating frame hangs below it: a line break for every 288
// twips of the frame below the paragraph but the first, the page break, then a blank paragraph
// that holds the rest of the room.
TEST_F(HtmlExportText, APageBreakKeepsTheRoomOfAFrameHangingBelowItsParagraph)
{
    PlaceCaret(2, 6);
    ASSERT_TRUE(doc->m_caret->InsertPageBreak());
    Settle();
    TCLine* line = Paragraph(2);
    ASSERT_TRUE(line && line->EndsWithFlaggedParagraphEnd());
    TCFrame* f = CreateFrameObject(*Op(), Page(1), {2000, 3000, 5000, 4500}, 0, 0, TCFrame::kNoZOrder, 0xFF);
    ASSERT_TRUE(f);
    Op()->InsertFrameAnchor(line, 0, f, false, 0, TCFrame::kNoZOrder);
    f->m_flags &= ~TCFrame::kFlagPlacementMask;
    // Basis 2 places the frame relative to its paragraph. With an offset of 0 its top lies at the
    // paragraph, so its height alone decides how far it hangs out below.
    f->m_basis = 2;
    f->m_offsetY = 0;
    ReflowLines(doc.get(), line, nullptr, 0);
    Settle();
    // The height of the paragraph's single line with its extra spacing. The part of the frame
    // beyond this is the room that the export has to keep free.
    const int block = line->GetAscent() + line->GetDescent() + GetLineSpacingExtra(doc.get(), line, false);
    struct Case {
        const char* name;
        int below; // twips of the frame below the paragraph's lines
        const char* tokens;
    };
    // Counts full steps of 288 twips. 338 holds one step, and leaving out the first gives no line
    // break but the extra blank paragraph. 1490 holds five steps and gives four line breaks. 200
    // and -50 hold none, and just the blank paragraph left by the break remains.
    const Case cases[] = {
        {"the frame ends within the paragraph", -50, "page blank"},
        {"less than one step below", 200, "page blank"},
        {"one step below", 288 + 50, "page blank blank"},
        {"five steps below", 5 * 288 + 50, "br br br br page blank blank"},
    };
    // Recognises three things: a bare line break, a line break whose attributes ask for a new
    // page, and a paragraph with nothing but a no-break space, with or without a font tag around
    // it. All other markup between the two texts is skipped.
    static const QRegularExpression token(QStringLiteral("<br>|<br [^>]*page-break-before[^>]*>|<p[^>]*>(<font[^>]*>)?&nbsp;(</font>)?</p>"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bottom edge is set directly, and no new layout runs before the export. The frame
        // therefore has exactly the height that the case asks for.
        f->m_rect.bottom = f->m_rect.top + block + c.below;
        const QString html = QString::fromUtf8(Export());
        const qsizetype from = html.indexOf(QStringLiteral("line 2"));
        const qsizetype to = html.indexOf(QStringLiteral("line 3"));
        ASSERT_TRUE(from >= 0 && to > from) << html.toStdString();
        // The empty paragraph the break left before "line 3" is the last blank.
        QStringList found;
        for (auto it = token.globalMatch(QStringView(html).mid(from, to - from)); it.hasNext();) {
            const QString t = it.next().captured();
            // The bare line break is compared first, because it also starts with the characters
            // that mark the page break.
            found << (t == QLatin1String("<br>") ? QStringLiteral("br") : t.startsWith(QLatin1String("<br")) ? QStringLiteral("page") : QStringLiteral("blank"));
        }
        EXPECT_EQ(found.join(QLatin1Char(' ')).toStdString(), c.tokens) << html.mid(from, to - from).toStdString();
    }
}

// Works on plain files and an operation object without a document. It covers the clean-up after a
// temporary export and then the list of pictures that an export keeps.
TEST(HtmlExportState, TemporaryFilesGoOnlyWhenAnExportMadeThem)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("t.files"));
    QDir().mkpath(folder);
    auto touch = [](const QString& p) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
    };
    ASSERT_TRUE(touch(folder + QStringLiteral("/made.jpg")));
    ASSERT_TRUE(touch(folder + QStringLiteral("/theirs.jpg")));
    TCZelOp op;
    // Only the file that the export made is listed. The other one lies in the same folder but is
    // unknown to the operation, so it has to survive.
    op.m_html.pictures = {folder + QStringLiteral("/made.jpg")};
    op.m_html.pictureFolder = folder;
    DeleteTempFileList(&op);
    // The file the export made goes; the folder stays while it holds one it did not.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/made.jpg")));
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/theirs.jpg")));
    EXPECT_TRUE(op.m_html.pictures.isEmpty());
    // The first call emptied the list, so this one finds nothing to delete, and the file that is
    // not the export's stays again.
    DeleteTempFileList(&op);
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/theirs.jpg")));

    // The picture list: a missing file is not added, keys match without case.
    CHtmlPictureList list;
    EXPECT_EQ(list.Add(QStringLiteral("k"), folder + QStringLiteral("/none.jpg"), 1), -1);
    EXPECT_EQ(list.Add(QStringLiteral("Key"), folder + QStringLiteral("/theirs.jpg"), 0), 0);
    // "KEY" would match the entry stored as "Key", yet the result is -1. A path that is not an
    // existing file is refused even when its key is known.
    EXPECT_EQ(list.Add(QStringLiteral("KEY"), dir.path(), 1), -1) << "a folder is no picture";
    // The same key with a valid file gives index 0 again and adds nothing, so a picture used twice
    // is listed once.
    EXPECT_EQ(list.Add(QStringLiteral("KEY"), folder + QStringLiteral("/theirs.jpg"), 1), 0);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.GetAt(0)->fileName, QStringLiteral("theirs.jpg"));
    EXPECT_EQ(list.GetAt(0)->baseName, QStringLiteral("theirs"));
    // An index past the end gives null, so a caller may test the result without asking for the
    // count first.
    EXPECT_EQ(list.GetAt(1), nullptr);
}

} // namespace
