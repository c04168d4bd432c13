// Makes testdata/sample/welcome.mrt: two A4 pages of Korean and Latin text with character
// attributes (a large bold title, bold, italic, underlined and coloured runs) and page numbers at
// the foot of each page, laid out by the program's own composer and saved by its own writer.
//   mir_make_welcome <output.mrt>
// It runs headless with a profile of its own, so the user's settings never reach the sample.
#include <cstdio>

#include <QApplication>
#include <QTemporaryDir>

#include "app/services.h"
#include "docfile/zeldoc.h"
#include "layout/overflow.h"
#include "layout/reflow.h"
#include "model/fonttable.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/linelist.h"
#include "model/page.h"
#include "model/pagearray.h"
#include "model/pagenumbering.h"
#include "model/textatt.h"

namespace {

uint16_t Face(CZelDoc& doc, const QString& name)
{
    TCFontEntry entry;
    TCLogFont lf;
    lf.SetFaceName(name);
    lf.SetCharSet(fw::HANGUL_CHARSET);
    entry.SetLogFont(lf);
    return uint16_t(doc.GetFontArray()->FindOrAddFont(entry));
}

uint16_t Att(CZelDoc& doc, uint16_t hangul, uint16_t latin, int size, uint16_t style, uint32_t colour = 0)
{
    TCTextAtt att;
    att.SetHangulFace(hangul);
    att.SetLatinFace(latin);
    att.SetHangulSize(uint16_t(size));
    att.SetLatinSize(uint16_t(size));
    att.SetStyle(style);
    att.SetTextColor(colour);
    return doc.GetTextAttArray()->FindOrAdd(att);
}

struct Run {
    const char* text;
    int att;
};

TCLine* AddParagraph(TCFrame* body, std::initializer_list<Run> runs, const std::vector<uint16_t>& atts)
{
    auto* line = new TCLine;
    TCCharNodeArray* nodes = line->EnsureNodes();
    nodes->RemoveAll();
    for (const Run& r : runs)
        nodes->InsertText(QString::fromUtf8(r.text), atts.at(size_t(r.att)), nodes->GetSize());
    nodes->InsertText(QStringLiteral("\n"), atts.at(0), nodes->GetSize());
    line->SetLineFlag(6, 3);
    body->GetLineList()->AddTail(line);
    return line;
}


// A new document holding the title and `paragraphs` paragraphs, laid out; its page count.
int BuildText(CZelDoc& doc, int paragraphs)
{
    if (!doc.OnNewDocument())
        return 0;
    // The new document's body frame with its empty first paragraph (where the caret stands).
    TCPage* first = doc.GetBodyPages()->GetAt(0);
    TCFrame* body = first ? first->GetFirstFrame() : nullptr;
    TCLine* titleLine = body && body->GetLineList() ? body->GetLineList()->GetFirst() : nullptr;
    if (!titleLine || !titleLine->GetNodes())
        return 0;

    const uint16_t batang = Face(doc, QString::fromUtf8("바탕")), gulim = Face(doc, QString::fromUtf8("굴림"));
    const uint16_t serif = Face(doc, QStringLiteral("DejaVu Serif")), sans = Face(doc, QStringLiteral("DejaVu Sans"));
    const std::vector<uint16_t> atts = {
        Att(doc, batang, serif, 220, 0),                            // 0 body text, 11 pt
        Att(doc, gulim, sans, 480, TCTextAtt::kStyleBold),           // 1 title, 24 pt bold
        Att(doc, batang, serif, 220, TCTextAtt::kStyleBold),         // 2 bold
        Att(doc, batang, serif, 220, TCTextAtt::kStyleItalic),       // 3 italic
        Att(doc, batang, serif, 220, TCTextAtt::kStyleUnderline),    // 4 underlined
        Att(doc, gulim, sans, 220, 0, 0x00A02000),                   // 5 blue sans
        Att(doc, gulim, sans, 320, TCTextAtt::kStyleBold),           // 6 heading, 16 pt bold
    };
    titleLine->GetNodes()->InsertText(QString::fromUtf8("Welcome to Mireth \xEB\xAF\xB8\xEB\xA0\x88\xEC\x8A\xA4\xEC\x97\x90 \xEC\x98\xA4\xEC\x8B\xA0 \xEA\xB2\x83\xEC\x9D\x84 \xED\x99\x98\xEC\x98\x81\xED\x95\xA9\xEB\x8B\x88\xEB\x8B\xA4"), atts[1], 0);
    const char* korean = "\xEB\x82\x98\xEB\x9E\x8F\xEB\xA7\x90\xEC\x8B\xB8\xEB\xAF\xB8 "
                         "\xEB\x93\x95\xEA\xB7\x81\xEC\x97\x90 \xEB\x8B\xAC\xEC\x95\x84 "
                         "\xEB\xAC\xB8\xEC\x9E\x90\xEC\x99\x80\xEB\xA1\x9C \xEC\x84\x9C\xEB\xA5\xB4 "
                         "\xEC\x82\xAC\xEB\xA7\x9B\xEB\x94\x94 \xEC\x95\x84\xEB\x8B\x88\xED\x95\xA0\xEC\x8E\x84. ";
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 6 == 0)
            AddParagraph(body, {{"Section ", 6}, {QByteArray::number(i / 6 + 1).constData(), 6}}, atts);
        AddParagraph(body,
                     {{korean, 0},
                      {"This sample shows ", 0},
                      {"bold", 2},
                      {", ", 0},
                      {"italic", 3},
                      {" and ", 0},
                      {"underlined", 4},
                      {" text beside ", 0},
                      {"\xED\x95\x9C\xEA\xB8\x80 \xEA\xB8\x80\xEA\xBC\xB4", 5},
                      {" in one paragraph. ", 0},
                      {korean, 0}},
                     atts);
    }
    ReflowFrame(&doc, body);
    return doc.GetBodyPages()->GetSize();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mir_make_welcome <output.mrt>\n");
        return 2;
    }
    QTemporaryDir profile;
    qputenv("XDG_CONFIG_HOME", profile.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallDocumentServices();
    InstallFlowServices();

    // The most paragraphs that still fit on two pages, so the second page is well filled.
    int count = 0;
    for (int n = 1; n < 200; ++n) {
        CZelDoc trial;
        if (BuildText(trial, n) > 2)
            break;
        count = n;
    }
    CZelDoc doc;
    if (count == 0 || BuildText(doc, count) != 2) {
        std::fprintf(stderr, "mir_make_welcome: the text does not fill two pages\n");
        return 1;
    }

    // Page numbers centred at the foot of every page.
    TCPageNumberFormat numbers = *doc.GetPagination()->GetFormat(0);
    numbers.SetVerticalPos(2);
    numbers.SetAlignment(1);
    numbers.SetStart(1);
    numbers.SetStartNumber(1);
    // Bit 0 of the flags: the numbers are shown.
    numbers.SetFlags(numbers.GetFlags() | 0x0001);
    doc.GetPagination()->SetFormat(numbers, true);

    if (!doc.SaveToCompoundFile(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "mir_make_welcome: %s could not be written\n", argv[1]);
        return 1;
    }
    std::printf("mir_make_welcome: %s, %d pages\n", argv[1], doc.GetBodyPages()->GetSize());
    return 0;
}
