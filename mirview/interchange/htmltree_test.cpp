// HTML text through the real reader front into element trees, compared as canonical dumps; the
// tree's own operations; bad and deep input.
#include "interchange/htmlimport.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "framework/prompt.h"
#include "interchange/htmlblockelements.h"
#include "interchange/htmlinline.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmlreaderstate.h"
#include "interchange/htmltableelements.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmltreedump.h"

namespace {

// Sets the paste mode for a scope.
class PasteMode {
public:
    // The old mode is saved in the initializer, before the body overwrites it, so scopes nest: an
    // inner PasteMode gives back the value the outer one set.
    explicit PasteMode(int on) : m_saved(HtmlReaderState().pasteMode) { HtmlReaderState().pasteMode = on; }
    // The mode is shared reader state that outlives the test, so it is put back in the destructor,
    // which also runs when a failed ASSERT returns early.
    ~PasteMode() { HtmlReaderState().pasteMode = m_saved; }

private:
    int m_saved;
};

// Parses with the given paste mode and dumps the tree while the importer is still in scope. A null
// root becomes the text "null", so a refused parse shows as a plain mismatch and not as a crash.
QString Dump(const QString& html, int paste = 0)
{
    PasteMode mode(paste);
    CHtmlImport import;
    const CHtmlDocumentElement* root = import.ParseText(nullptr, html);
    return root ? HtmlTreeDump(*root) : QStringLiteral("null");
}

// One row of the table: the source, the paste mode to read it under and the exact dump expected. A
// row whose html is null has no literals to compare and is passed over by the loop.
struct DumpCase {
    const char* name;
    const char16_t* html;
    int paste;
    const char16_t* dump;
};

// The cases of the tokenizer's, the builder's and the tag handlers' rules, each with the tree it
// must give.
const DumpCase kDumpCases[] = {
    {"a paragraph ends an open paragraph", u"<p>one<p>two", 0,
     u"root\n  p\n    text \"one\"\n  p\n    text \"two\"\n"},
    {"a list item ends an open item; a nested list ends it too and stands among the items",
     u"<ul><li>a<ul><li>b<li>c</ul><li>d</ul>", 0,
     u"root\n  list\n    item code=0\n      text \"a\"\n    list\n      item code=0\n        text \"b\"\n"
     u"      item code=0\n        text \"c\"\n    item code=0\n      text \"d\"\n"},
    {"a row ends the open cell and row of its table", u"<table><tr><td>a<td>b<tr><td>c</table>", 0,
     u"root\n  table border=0\n    row\n      cell\n        text \"a\"\n      cell\n        text \"b\"\n"
     u"    row\n      cell\n        text \"c\"\n"},
    {"a row outside any table ends every open element", u"<div>x<tr>y", 0,
     u"root\n  layer tag=27\n    text \"x\"\n  row\n"},
    {"a paragraph's end inside a row does not reach the paragraph outside the table",
     u"<p>out<table><tr><td>in</p>still</td></tr></table>after", 0,
     u"root\n  p\n    text \"out\"\n    table border=0\n      row\n        cell\n          text \"instill\"\n"
     u"    text \"after\"\n"},
    {"br/ starts and ends a break like br /", u"a<br/>b<br />c", 0,
     u"root\n  text \"a\"\n  text \"\\v\"\n  text \"b\"\n  text \"\\v\"\n  text \"c\"\n"},
    {"a page break with clear=all goes to the root even from a cell",
     u"<table><tr><td>a<br clear=all style=\"page-break-before:always\">b</table>", 0,
     u"root\n  break page\n  table border=0\n    row\n      cell\n        text \"a\"\n        text \"b\"\n"},
    {"a self-closed value loses its slash", u"<img src=a.gif/>x", 0, u"root\n  img src=\"a.gif\"\n  text \"x\"\n"},
    {"conditional comments: dropped, read, and a kept marker",
     u"<!--[if gte mso 9]><xml>gone</xml><![endif]-->a<!--[if gte vml 1]><b>v</b><![endif]-->"
     u"<![if !supportLists]>1.<![endif]>", 0,
     u"root\n  text \"a\"\n  phrase b on\n  text \"v\"\n  phrase b off\n  text \"1.\"\n"},
    {"doctype, processing instruction and an empty comment are skipped",
     u"<!DOCTYPE html><?xml version=\"1.0\"?>a<!-->b-->c", 0, u"root\n  text \"ac\"\n"},
    {"a script keeps </p> and a script end tag inside a comment",
     u"<p>a<script>if (a<b) x=\"</p>\";<!-- </script> --></script>b</p>", 0,
     u"root\n  p\n    text \"a\"\n    raw script content=\"if (a<b) x=\\\"</p>\\\";<!-- </script> -->\"\n"
     u"    text \"b\"\n"},
    {"a pasted script and its content are dropped", u"a<script>x()</script>b", 1,
     u"root\n  text \"a\"\n  text \"b\"\n"},
    {"a pasted cell gets an implied table and row", u"<td>cell</td>", 1,
     u"root\n  table border=0\n    row\n      cell\n        text \"cell\"\n"},
    {"a cell read from a file gets an implied row only", u"<td>cell</td>", 0,
     u"root\n  row\n    cell\n      text \"cell\"\n"},
    {"a column of width 0 drops the cells without a width",
     u"<table><col width=0><col width=50><tr><td>hidden<td>shown</table>", 0,
     u"root\n  table border=0 cols=0,50\n    row\n      cell\n        text \"shown\"\n"},
    {"a styled column of width 0 is not hidden",
     u"<table><col width=0 style=\"mso-width-source:userset;mso-width-alt:0\" span=2><tr><td>a<td>b</table>", 0,
     u"root\n  table border=0 cols=1,1\n    row\n      cell\n        text \"a\"\n      cell\n        text \"b\"\n"},
    {"text before kbd and a blank after it stay", u"press <kbd>Ctrl</kbd> now", 0,
     u"root\n  text \"press \"\n  text \"Ctrl now\"\n"},
    {"blanks after an inline end and after a reference join words",
     u"<p><b>bold</b> text, a &amp; b, c&nbsp; d, <i>x</i>\ny</p>", 0,
     u"root\n  p\n    phrase b on\n    text \"bold\"\n    phrase b off\n    text \" text, a &\"\n"
     u"    text \" b, c\u00a0\" latin1\n    text \" d, \"\n    phrase i on\n    text \"x\"\n    phrase i off\n"
     u"    text \" y\"\n"},
    {"references in quoted and unquoted values are resolved once, a bare ampersand kept",
     u"<a href=\"p?a=1&amp;b=2&#38;c=&#x33;\"><font face='say &quot;hi&quot; &amp x & y'>x</font></a>"
     u"<a href=q&amp;r name=n&lt>y</a><a href=\"&#128512;&#0;&#xD800;\">z</a>", 0,
     u"root\n  link href=\"p?a=1&b=2&c=3\"\n    font face=\"say \\\"hi\\\" & x & y\"\n      text \"x\"\n"
     u"  link href=\"q&r\" name=\"n<\"\n    text \"y\"\n"
     u"  link href=\"\U0001F600&#0;\uFFFD\"\n    text \"z\"\n"},
    {"a reference without its semicolon leaves the next character to the markup", u"a&amp<b>c</b>", 0,
     u"root\n  text \"a&\"\n  phrase b on\n  text \"c\"\n  phrase b off\n"},
    {"two blanks are one, but both in a paste", u"a  b", 0, u"root\n  text \"a b\"\n"},
    {"two blanks pasted", u"a  b", 1, u"root\n  text \"a  b\"\n"},
    {"references: named, numeric, hexadecimal, unknown and case-sensitive",
     u"&amp;&lt; &#65 x &#x41; &foo; &Amp; &amp b", 0,
     u"root\n  text \"&\"\n  text \"<\"\n  text \" A\"\n  text \" x A\"\n  text \" &foo; &Amp; &\"\n  text \" b\"\n"},
    {"xmp keeps references and drops what is not its end tag", u"<xmp>a &amp; <b>c</xmp>d", 0,
     u"root\n  text \"a &amp; \"\n  text \"d\"\n"},
    {"pre keeps line feeds and blanks; a cell inside it starts plain",
     u"<pre>a  b\n  c<table><tr><td>x   y</td></tr></table></pre>", 0,
     u"root\n  text \"a  b\\n  c\"\n  table border=0\n    row\n      cell\n        text \"x y\"\n"},
    {"a text area ends verbatim mode", u"<textarea>a  b</textarea>c   d", 0,
     u"root\n  textarea\n    text \"a  b\"\n  text \"c d\"\n"},
    {"tbody and unknown tags make no events", u"<table><tbody><tr><td>x</td></tr></tbody></table><o:p>y</o:p>", 0,
     u"root\n  table border=0\n    row\n      cell\n        text \"x\"\n  text \"y\"\n"},
    {"a span is a div but at the root and in a table", u"<span>a</span><p><span>b</span></p>", 0,
     u"root\n  raw span mark\n  text \"a\"\n  raw span end-mark\n  p\n    layer tag=84\n      text \"b\"\n"},
    {"the first of a twice-given attribute wins, names without case",
     u"<a HREF=\"one\" href=\"two\">x</a><a name=mark>y", 0,
     u"root\n  link href=\"one\"\n    text \"x\"\n  link name=\"mark\"\n  text \"y\"\n"},
    {"a quoted value is not cut at 1024 characters", nullptr, 0, nullptr},
    {"heading ends with a level-7 mark", u"<h2 align=center>T</h2>x", 0,
     u"root\n  heading level=2\n    text \"T\"\n  heading level=7\n  text \"x\"\n"},
    {"font, sizes and an address", u"<font size=+2 color=red face=Gulim>a<big>b</big></font><address>c</address>",
     0,
     u"root\n  font size=5 color=0000ff face=\"Gulim\"\n    text \"a\"\n    font step=1\n      text \"b\"\n"
     u"  p\n    font address\n      text \"c\"\n"},
    {"a font end while a font is open inside a cell closes into the cell",
     u"<table><tr><td><font>a</td></tr></table>", 0,
     u"root\n  table border=0\n    row\n      cell\n        font\n          text \"a\"\n"},
    {"forms: select, options and inputs", u"<select size=3><option selected>a<option>b</select><input type=submit value=go>",
     0,
     u"root\n  select\n    option selected\n      text \"a\"\n    option\n      text \"b\"\n  input kind=5\n"},
    {"hidden elements and a hidden row are pruned", u"<div style=\"display:none\">gone</div><table><tr height=0><td>x</table>k",
     0, u"root\n  table border=0\n  text \"k\"\n"},
    {"text into a table or a row is refused", u"<table>lost<tr>lost too<td>kept</table>", 0,
     u"root\n  table border=0\n    row\n      cell\n        text \"kept\"\n"},
};

} // namespace

// Runs each row through a fresh importer and compares whole dumps, so an extra element, a changed
// order or a lost blank fails a row as surely as a wrong value does.
TEST(HtmlTreeDumps, EdgeCasesOfTheTokenizerBuilderAndHandlers)
{
    for (const DumpCase& c : kDumpCases) {
        // The row on the 1024-character limit has no literals, since its value is built at run
        // time; it is checked after the loop.
        if (!c.html)
            continue;
        // Names the row in a failure message, as all rows share the one comparison below.
        SCOPED_TRACE(c.name);
        // Both sides are turned into std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(Dump(QString::fromUtf16(c.html), c.paste).toStdString(), QString::fromUtf16(c.dump).toStdString());
    }
    // 5000 characters are well past the 1024 that the table row speaks of, so a value cut there
    // could not contain the whole string searched for below.
    const QString longValue(5000, QLatin1Char('v'));
    const QString dump = Dump(QStringLiteral("<a href=\"%1\">x</a>").arg(longValue));
    EXPECT_TRUE(dump.contains(QStringLiteral("href=\"%1\"").arg(longValue))) << "a quoted value is kept whole";
}

namespace {

// The recording lambda captures nothing, so it can only hand its findings to the tests through
// variables at namespace scope.
QString g_styleText;
int g_styleCalls = 0;

// Installs a style-sheet reader that records what it is handed, for a scope.
class RecordingStyleReader {
public:
    // The installed hook is saved first, then the record is cleared, so nothing an earlier test
    // left behind can be taken for a result of this one.
    RecordingStyleReader() : m_saved(HtmlReaderServices().readStyleSheet)
    {
        g_styleText.clear();
        g_styleCalls = 0;
        // Each call overwrites the text, so after a parse with several style elements only the
        // last one handed over can be seen.
        HtmlReaderServices().readStyleSheet = [](TCZelOp*, CHtmlDocumentElement&, const QString& text) {
            g_styleText = text;
            ++g_styleCalls;
        };
    }
    // Puts back the hook found at construction, whatever the test has installed in the meantime.
    ~RecordingStyleReader() { HtmlReaderServices().readStyleSheet = m_saved; }

private:
    decltype(TCHtmlReaderServices::readStyleSheet) m_saved;
};

} // namespace

// Checks both sides of a style element: its text goes to the hook with comment marks and line
// feeds intact, and the tree keeps no trace of it. Content of nothing but white space arrives as
// an empty string.
TEST(HtmlTreeDumps, StyleTextReachesTheStyleSheetReaderAsWritten)
{
    RecordingStyleReader reader;
    const struct {
        const char16_t* html;
        const char16_t* text;
        const char16_t* dump;
    } cases[] = {
        {u"<style>p {color:red}</style>x", u"p {color:red}", u"root\n  text \"x\"\n"},
        {u"<style>\n\t\r\n</style>x", u"", u"root\n  text \"x\"\n"},
        {u"<head><style type=\"text/css\"><!--\n  td { border: 1px } -->\n</style></head>y",
         u"<!--\n  td { border: 1px } -->\n", u"root\n  text \"y\"\n"},
        // A style sheet without its end tag swallows the rest, and its text never arrives.
        {u"<style>p {}</style></STYLE>z<style>q {}", u"", u"root\n  text \"z\"\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.html).toStdString());
        // The marker tells "called with empty text" from "not called at all", since both would
        // otherwise read as empty. In the last case the expected text is empty though the first
        // style element holds "p {}", so a later call with empty text must have replaced it.
        g_styleText = QStringLiteral("unset");
        EXPECT_EQ(Dump(QString::fromUtf16(c.html)).toStdString(), QString::fromUtf16(c.dump).toStdString());
        EXPECT_EQ(g_styleText.toStdString(), QString::fromUtf16(c.text).toStdString());
    }
    // Without a reader the element is dropped all the same.
    HtmlReaderServices().readStyleSheet = nullptr;
    // With the hook null, the parser has to do without the call and still leave the element out.
    // The null stays until the end of the test, when the destructor of reader restores the saved
    // hook.
    EXPECT_EQ(Dump(QStringLiteral("<style>p{}</style>k")), QStringLiteral("root\n  text \"k\"\n"));
}

// Follows attributes from the source into element fields, then the sizes that the parse itself
// resolves, and last the parent links and frame queries on the same tree.
TEST(HtmlTree, CommonAttributesSizesAndWalks)
{
    CHtmlImport import;
    CHtmlDocumentElement* root = import.ParseText(
        nullptr, QStringLiteral("<p dir=rtl>a</p><p dir=LtR>b</p><p dir=auto class=c id=i lang=ko title=t>c</p>"
                                "<table height=0 width=50%><tr><td>x</table>"));
    // An ASSERT, because the lines below index the children: three paragraphs and the table.
    ASSERT_EQ(root->GetChildCount(), 4);
    // The direction is kept as a number: rtl gives 5, ltr in any mix of case gives 1, and a word
    // that is neither, such as auto, leaves 0.
    EXPECT_EQ(root->GetChild(0)->direction, 5);
    EXPECT_EQ(root->GetChild(1)->direction, 1);
    const CHtmlElement* third = root->GetChild(2);
    EXPECT_EQ(third->direction, 0);
    // Joins four fields to check them at once: "c" from class, "i" from id, "ko" from lang and "t"
    // from title make "cikot". A swapped pair would change the order of the letters.
    EXPECT_EQ(third->className + third->id + third->lang + third->title, QStringLiteral("cikot"));
    const CHtmlElement* table = root->GetChild(3);
    EXPECT_EQ(table->width, 4819) << "50 per cent of 9638";
    // The source says height=0, which counts as no height given, so the table gets the default and
    // not zero.
    EXPECT_EQ(table->height, 240) << "a root child's unset height";
    const CHtmlElement* cell = table->GetChild(0)->GetChild(0);
    // The cell gives no size of its own and ends up with the table's: 4819 wide and 240 high.
    EXPECT_EQ(cell->width, 4819);
    EXPECT_EQ(cell->height, 240);

    // The parent pointers are filled in by this walk, so they are compared only after it.
    root->SetParentLinks();
    EXPECT_EQ(cell->parent, table->GetChild(0));
    EXPECT_EQ(table->parent, root);
    // The two queries differ: a table that is no context is enough for ContainsFrame, while
    // FindSingleFrame returns the frame recorded in a table and so has nothing to give before an
    // insertion.
    EXPECT_TRUE(root->ContainsFrame());
    EXPECT_EQ(root->FindSingleFrame(), nullptr) << "no table was inserted";
}

// Table a holds only b, and b holds only c, each in a single cell, while c has two cells. The test
// unwraps that chain, then plays the part of the insertion by setting the table's frame and
// context by hand.
TEST(HtmlTree, NestedTablesUnwrapAndASingleTableIsFound)
{
    CHtmlImport import;
    CHtmlDocumentElement* root = import.ParseText(
        nullptr, QStringLiteral("<table id=a><tr><td><table id=b><tr><td><table id=c><tr><td>x</td><td>y</table>"
                                "</table></table>"));
    ASSERT_EQ(root->GetChildCount(), 1);
    CHtmlElement* outer = root->GetChild(0);
    // Unwrapping goes down through as many single-cell tables as there are: from a past b to c in
    // one call.
    EXPECT_EQ(outer->UnwrapNestedTable()->id, QLatin1String("c"));
    CHtmlElement* c = outer->UnwrapNestedTable();
    // A table that cannot be unwrapped returns itself and not null, so a caller can use the result
    // without a test.
    EXPECT_EQ(c->UnwrapNestedTable(), c) << "two cells: no further";

    // The insertion marks the table it made; a table alone is the single frame, a table followed
    // by anything is not.
    auto* t = static_cast<CHtmlTableElement*>(outer);
    // A made-up address that the test only compares and that points to no object; nothing may read
    // through it.
    TCFrame* frame = reinterpret_cast<TCFrame*>(uintptr_t(0x1000));
    t->documentFrame = frame;
    EXPECT_EQ(root->FindSingleFrame(), frame);
    std::unique_ptr<CHtmlElement> p = std::make_unique<CHtmlTextElement>(QString());
    // The table is now followed by a text element. Even an empty one counts as content beside the
    // table, so the frame is no longer the single one.
    root->AddChild(p);
    EXPECT_EQ(root->FindSingleFrame(), nullptr);
    // Marks only the outer table as context. The flag does not spread by itself to b and c, which
    // is why ContainsFrame still finds a table below.
    t->context = 1;
    EXPECT_EQ(root->FindSingleFrame(), nullptr);
    EXPECT_TRUE(root->ContainsFrame()) << "the inner tables are no context";
    // MarkContext covers the whole tree, so b and c are marked as well and no table is left that
    // counts as a frame.
    root->MarkContext();
    EXPECT_FALSE(root->ContainsFrame());
    // Takes the made-up address out again before the importer and its tree go out of scope.
    t->documentFrame = nullptr;
}

// A walk that used a call per level could exhaust the stack at this depth, and a search through
// all open elements for each tag would take quadratic time. The parser is tried first, then the
// tree's own walks on a chain built by hand.
TEST(HtmlTree, AHundredThousandNestedElementsNeitherOverflowNorCrawl)
{
    // The tags follow different nesting rules: in the dump cases a new cell or list item ends the
    // open one, so these inputs can grow wide where the others grow deep.
    for (const char* open : {"<div>", "<font>", "<td>", "<li>"}) {
        SCOPED_TRACE(open);
        QString text;
        for (int i = 0; i < 100000; ++i)
            text += QLatin1String(open);
        text += QLatin1String("deep");
        // Stray end tags walk nothing once nothing matches.
        for (int i = 0; i < 20000; ++i)
            text += QLatin1String("</p></b></td>");
        CHtmlImport import;
        CHtmlDocumentElement* root = import.ParseText(nullptr, text);
        ASSERT_TRUE(root);
        int depth = 0;
        const CHtmlElement* e = root;
        // Follows the last child at each level with a loop, so the measuring itself needs no stack
        // per level.
        while (e->GetChildCount()) {
            e = e->GetChild(e->GetChildCount() - 1);
            ++depth;
        }
        // The bound is low on purpose, as one check serves all four tags and a cell or item may
        // end its predecessor instead of nesting in it. The exact depth is checked on the chain
        // built by hand below.
        EXPECT_GE(depth, 1);
        root->SetParentLinks();
        root->MarkContext();
        root->ResolveSizes(kHtmlPageWidth, kHtmlPageHeight);
        root->PruneHidden();
        (void)root->FindSingleFrame();
        // Frees everything under the root but not the root itself, which is still asked for its
        // child count afterwards.
        root->DeleteTree();
        EXPECT_EQ(root->GetChildCount(), 0);
    }
    // Nesting a tree by hand reaches the walks directly.
    CHtmlElement top;
    // e is the insertion point and moves down one level each turn; after the loop it is the
    // innermost element, the 100000th below top.
    CHtmlElement* e = &top;
    for (int i = 0; i < 100000; ++i) {
        std::unique_ptr<CHtmlElement> c = std::make_unique<CHtmlElement>(i % 2 ? HEK_FONT : HEK_LAYER);
        // The bare pointer is taken before AddChild. c itself ends with this turn of the loop, so
        // next stays valid only because the tree has taken over the element.
        CHtmlElement* next = c.get();
        e->AddChild(c);
        e = next;
    }
    // Hiding only the innermost element makes PruneHidden go all the way down before it finds
    // anything to remove.
    e->hidden = 1;
    top.SetParentLinks();
    EXPECT_TRUE(e->parent);
    top.MarkContext();
    // The flag must have reached the deepest element, not just the children of top.
    EXPECT_EQ(e->context, 1);
    top.ResolveSizes(1000, 1000);
    top.PruneHidden();
    int depth = 0;
    for (const CHtmlElement* walk = &top; walk->GetChildCount(); walk = walk->GetChild(0))
        ++depth;
    // 100000 levels were added and one was pruned. After the pruning e points to a removed element
    // and must not be used. The other 99999 levels are still attached when top is destroyed, so
    // its destructor has to cope with that depth too.
    EXPECT_EQ(depth, 99999) << "the hidden innermost element went";
}

namespace {

// A CF_HTML text with its offsets counted in bytes of UTF-8.
QByteArray ClipboardText(const QString& before, const QString& fragment, const QString& after, bool withFragmentKeys,
                         const QString& sourceUrl = QString())
{
    // Everything is turned into UTF-8 before it is measured, since a Korean syllable is one QChar
    // but three bytes. The context "<html><body><p>한국어 맥락 <table><tr><td>" has 37 characters and
    // 47 bytes.
    const QByteArray head = before.toUtf8();
    const QByteArray frag = fragment.toUtf8();
    const QByteArray tail = after.toUtf8();
    // This first header is only measured. The real one is built again below and must have the same
    // lines in the same order, or its offsets would be wrong.
    QByteArray header = "Version:0.9\r\nStartHTML:%1\r\nEndHTML:%2\r\n";
    if (withFragmentKeys)
        header += "StartFragment:%3\r\nEndFragment:%4\r\n";
    if (!sourceUrl.isEmpty())
        header += "SourceURL:" + sourceUrl.toUtf8() + "\r\n";
    // Numbers of ten digits: the header's length does not depend on them.
    const auto field = [](qsizetype v) { return QByteArray::number(v).rightJustified(10, '0'); };
    // Puts ten zeros in place of each mark so that the trial header has its final length: 55 bytes
    // with the two HTML keys only, 105 with the fragment keys, in both cases without a source
    // address.
    for (const char* key : {"%1", "%2", "%3", "%4"})
        header.replace(key, field(0));
    // The HTML begins right after the header, so the header's size is also the StartHTML offset.
    // With the two HTML keys only and "<p>all</p>" as the fragment, StartHTML is 55 and EndHTML is
    // 65.
    const qsizetype startHtml = header.size();
    QByteArray h = "Version:0.9\r\nStartHTML:" + field(startHtml) + "\r\nEndHTML:"
                   + field(startHtml + head.size() + frag.size() + tail.size()) + "\r\n";
    // The fragment begins after the context bytes. With a context of 47 bytes and a header of 105,
    // StartFragment is 152.
    if (withFragmentKeys)
        h += "StartFragment:" + field(startHtml + head.size()) + "\r\nEndFragment:"
             + field(startHtml + head.size() + frag.size()) + "\r\n";
    if (!sourceUrl.isEmpty())
        h += "SourceURL:" + sourceUrl.toUtf8() + "\r\n";
    return h + head + frag + tail;
}

} // namespace

// Elements opened by the text before StartFragment are marked ctx in the dump, and what the
// fragment itself adds is not. The Korean context makes byte and character offsets differ, so
// reading the offsets as character counts would put the border in the wrong place.
TEST(HtmlClipboard, TheHeadersOffsetsMarkTheContextAndTheFragment)
{
    PasteMode paste(1);
    const QByteArray data = ClipboardText(QStringLiteral("<html><body><p>한국어 맥락 <table><tr><td>"),
                                          QStringLiteral("셀 안의 <b>글</b>"),
                                          QStringLiteral("</td></tr></table></body></html>"), true);
    // Makes sure the helper wrote the fragment keys; without them the reader would take the whole
    // HTML range and the test would check something else.
    ASSERT_TRUE(data.contains("StartFragment:"));
    CHtmlImport import;
    const CHtmlDocumentElement* root = import.ReadClipboardText(nullptr, data);
    ASSERT_TRUE(root);
    EXPECT_EQ(HtmlTreeDump(*root).toStdString(),
              QStringLiteral("root ctx\n  p ctx\n    text \"한국어 맥락 \" ctx\n    table border=0 ctx\n      row ctx\n"
                             "        cell ctx\n          text \"셀 안의 \"\n          phrase b on\n          text \"글\"\n"
                             "          phrase b off\n")
                  .toStdString());
}

// The fragment pair is tried first and the HTML pair stands in for it; when both are unusable the
// result is a null root and no partial tree.
TEST(HtmlClipboard, BadPairsFallBackAndBadOffsetsGiveNothing)
{
    PasteMode paste(1);
    // No fragment keys: the whole HTML range is the fragment, with an empty context.
    {
        CHtmlImport import;
        const CHtmlDocumentElement* root = import.ReadClipboardText(
            nullptr, ClipboardText(QString(), QStringLiteral("<p>all</p>"), QString(), false));
        ASSERT_TRUE(root);
        EXPECT_EQ(HtmlTreeDump(*root), QStringLiteral("root ctx\n  p\n    text \"all\"\n"));
    }
    // StartFragment 0 with a valid HTML pair falls back to it.
    {
        QByteArray data = ClipboardText(QStringLiteral("<i>"), QStringLiteral("x"), QStringLiteral("</i>"), true);
        // 14 is the length of "StartFragment:", so at is the first digit of the value.
        const qsizetype at = data.indexOf("StartFragment:") + 14;
        // Ten digits replace ten digits, so the data keeps its length and the other offsets stay
        // right.
        data.replace(at, 10, "0000000000");
        CHtmlImport import;
        const CHtmlDocumentElement* root = import.ReadClipboardText(nullptr, data);
        ASSERT_TRUE(root);
        // The i element is part of the fragment now: its phrase marks carry no ctx, though it was
        // passed as context when the data was built.
        EXPECT_EQ(HtmlTreeDump(*root), QStringLiteral("root ctx\n  phrase i on\n  text \"x\"\n  phrase i off\n"));
    }
    // Offsets past the data, a start after the end, an empty value, a header without numbers.
    const QByteArray good = ClipboardText(QString(), QStringLiteral("<p>y</p>"), QString(), true);
    QByteArray past = good;
    // Both ends are spoiled, because a bad fragment pair alone would fall back to the HTML pair
    // and still give a tree. The numbers 12 and 8 are the lengths of the two keys with their
    // colons.
    past.replace(past.indexOf("EndFragment:") + 12, 10, "0000099999");
    past.replace(past.indexOf("EndHTML:") + 8, 10, "0000099999");
    QByteArray reversed = good;
    // Again both pairs are spoiled, here by starts that lie after their ends.
    reversed.replace(reversed.indexOf("StartFragment:") + 14, 10, "0000099998");
    reversed.replace(reversed.indexOf("StartHTML:") + 10, 10, "0000099998");
    for (const QByteArray& bad : {past, reversed, QByteArray("StartHTML:\r\n<p>z</p>"),
                                  QByteArray("StartHTML:abc\r\nEndHTML:def\r\n<p>z</p>")}) {
        CHtmlImport import;
        EXPECT_EQ(import.ReadClipboardText(nullptr, bad), nullptr) << bad.left(60).toStdString();
    }
    CHtmlImport none;
    // A null pointer counts as no data and gives a null root.
    EXPECT_EQ(none.ReadClipboardText(nullptr, static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(ReadHeaderValue(QStringLiteral("StartHTML\n:12"), 0), QString()) << "a line end before the colon";
    // Blanks around the value are cut off, so " 12 " reads as "12".
    EXPECT_EQ(ReadHeaderValue(QStringLiteral("StartHTML: 12 "), 0), QStringLiteral("12"));
}

// With no header keys in the bytes, all of the text is the fragment. Only the root is marked ctx,
// the meta tag leaves no element, and the blank after the bold word is kept.
TEST(HtmlClipboard, TextWithoutAHeaderIsOneFragment)
{
    PasteMode paste(1);
    CHtmlImport import;
    const CHtmlDocumentElement* root =
        import.ReadClipboardText(nullptr, QByteArray("<meta charset=\"utf-8\"><b>굵게</b> 보통"));
    ASSERT_TRUE(root);
    EXPECT_EQ(HtmlTreeDump(*root).toStdString(),
              QStringLiteral("root ctx\n  phrase b on\n  text \"굵게\"\n  phrase b off\n  text \" 보통\"\n").toStdString());
}

TEST(HtmlFile, AFileThatCannotBeOpenedTellsTheUserWhy)
{
    // The responder stands in for the user: the message is recorded for the checks below and the
    // test need not wait for an answer.
    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    QTemporaryDir dir;
    CHtmlImport import;
    // The temporary directory is new and empty, so the file is sure to be missing.
    EXPECT_EQ(import.ReadFile(nullptr, dir.filePath(QStringLiteral("missing.html"))), nullptr);
    ASSERT_EQ(responder.Shown().size(), 1u);
    const QString text = responder.Shown()[0].text;
    EXPECT_TRUE(text.startsWith(QStringLiteral("파일을 여는 도중 오류가 발생되었습니다.\n"))) << text.toStdString();
    // The fixed sentence with its line end has 23 characters, so a text longer than 26 must carry
    // something after it. The cause itself depends on the system and is not compared.
    EXPECT_GT(text.size(), 26) << "the system's cause follows";
}

// The same paragraph with one Korean syllable, U+D55C, is written in three encodings, each with
// its byte order mark, and must give the same tree from each. A wrong byte order or decoder would
// change the tags as well as the syllable.
TEST(HtmlFile, MarksChooseTheDecoder)
{
    QTemporaryDir dir;
    const struct {
        const char* name;
        // The two UTF-16 rows give their length of 10, since a QByteArray made from a plain
        // literal would end at the first zero byte.
        QByteArray bytes;
    } files[] = {
        {"le", QByteArray("\xff\xfe<\0p\0>\0\x5c\xd5", 10)},
        {"be", QByteArray("\xfe\xff\0<\0p\0>\xd5\x5c", 10)},
        {"utf8", QByteArray("\xef\xbb\xbf<p>\xed\x95\x9c")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        QFile file(dir.filePath(QLatin1String(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(f.bytes);
        // Closed before the import, so that the buffered bytes are in the file when it is opened
        // again for reading.
        file.close();
        CHtmlImport import;
        const CHtmlDocumentElement* root = import.ReadFile(nullptr, file.fileName());
        ASSERT_TRUE(root);
        EXPECT_EQ(HtmlTreeDump(*root), QStringLiteral("root\n  p\n    text \"한\"\n"));
    }
}

TEST(HtmlTree, PixelSizesResolveInTwipsAndColumnSpansAreBounded)
{
    CHtmlImport import;
    CHtmlDocumentElement* root = import.ParseText(
        nullptr, QStringLiteral("<table width=300><col width=5 span=99999><tr><td width=50%>x</table>"));
    ASSERT_EQ(root->GetChildCount(), 1);
    const auto* table = static_cast<const CHtmlTableElement*>(root->GetChild(0));
    // At 96 pixels to the inch a pixel is 15 twips, so 300 pixels make 4500.
    EXPECT_EQ(table->width, 4500) << "300 pixels";
    EXPECT_EQ(table->columnWidths.size(), 1000u) << "a span is read up to 1000 columns";
}

// Drives the builder directly, without a tokenizer, to get a sequence of events in which the
// current table is refused by its parent.
TEST(HtmlTree, ATableDroppedWhileCurrentIsForgotten)
{
    // Events as any feeder may send them: the inner table goes into a row, which refuses it,
    // while it is still the current table; the next cell must not read it.
    CHtmlTreeBuilder builder;
    // One empty set of values serves all the tags, as none of them needs an attribute here.
    CHtmlTagValues v;
    builder.StartTag(nullptr, html::kTagTable, html::kTagTable, v);
    builder.StartTag(nullptr, html::kTagTr, html::kTagTr, v);
    builder.StartTag(nullptr, html::kTagTable, html::kTagTable, v);
    // Ending the row first ends the inner table that is still open in it. The row refuses that
    // table, so it is dropped at the very moment when it is the current one.
    builder.EndTag(nullptr, html::kTagTr);
    // The pointer must be cleared along with the dropped table, or the cell started next would
    // read freed memory.
    EXPECT_EQ(builder.GetRoot()->currentTable, nullptr);
    // The row has ended, so the cell needs an implied one. That is why the dump shows an empty
    // first row and the cell in a second.
    builder.StartTag(nullptr, html::kTagTd, html::kTagTd, v);
    builder.AddChar(u'x');
    // Characters gather in the builder until they are flushed, so without this the x would not yet
    // be a text element.
    builder.FlushText(nullptr, false);
    // No end tags are sent for the cell, its row and the outer table; closing them here completes
    // the tree before it is dumped.
    builder.GetRoot()->CloseAll(nullptr);
    EXPECT_EQ(HtmlTreeDump(*builder.GetRoot()),
              QStringLiteral("root\n  table border=0\n    row\n    row\n      cell\n        text \"x\"\n"));
}
