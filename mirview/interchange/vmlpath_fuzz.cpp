// Runs the VML path, points and length readers over arbitrary text, inside and outside a group,
// and the reader's VML elements over the same text parsed as a page.
#include <cstddef>
#include <cstdint>

#include "interchange/htmlimport.h"
#include "interchange/htmlreaderservices.h"
#include "interchange/htmltreebuilder.h"
#include "interchange/htmlutf8.h"
#include "interchange/vmlreader.h"
#include "interchange/vmlpath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = html::Utf8ToWide(reinterpret_cast<const char*>(data), qsizetype(size));
    CVmlPathParser parser;
    parser.Parse(text);
    parser.ScaleToRect(size > 0 ? data[0] * 1000 : 0, 7, -5, 9, size > 1 ? data[1] - 128 : 0, 0);
    std::vector<TPoint> points;
    ParseVmlPoints(text, points);
    VmlGroupSpace group;
    group.coordWidth = size > 2 ? data[2] - 128 : 0;
    group.coordHeight = 0;
    group.right = 1 << 30;
    for (bool h : {false, true}) {
        (void)ParseVmlLength(text, h, nullptr, h, true, false);
        (void)ParseVmlLength(text, true, &group, h, h, true);
    }
    (void)ParseArrowName(text);
    HtmlReaderServices().makeVmlElement = MakeVmlElement;
    CHtmlImport import;
    if (CHtmlDocumentElement* root = import.ParseText(nullptr, text))
        root->SetParentLinks();
    return 0;
}
