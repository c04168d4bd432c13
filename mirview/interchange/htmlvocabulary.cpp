/*
 * Holds the fixed lists of tag, attribute, entity, CSS and charset names and looks names up in
 * them. A tag name becomes a row number through FindTagNumber, and FindTagAttribute,
 * TagAttributeIndex and CHtmlTagInfo then read that row of kTags. Sorted tables go through
 * BinarySearch and CompareName, so their order must agree with the comparison used, which folds
 * letter case except for entities. Unsorted lists are walked from the start instead. The tables
 * are constant, so lookups share no changing state.
 */
#include "interchange/htmlvocabulary.h"

#include <algorithm>
#include <cstring>

namespace html {

namespace {

// Attribute lists, in the order the handlers receive the values.
constexpr const char* kANames[] = {"href", "name", "rel", "rev", "target"};
// The flag says that the names ascend in the order of CompareNoCase, which lets FindTagAttribute
// use the binary search. It is set by hand and nothing checks it: a name added out of order under
// true can become impossible to find. Adding one also moves the positions of the names after it,
// and those positions are what the lookups return.
constexpr AttributeList kA{kANames, true};
constexpr const char* kIndexNames[] = {"index"};
// One list can serve several tags: "added", "arg", "cmd", "lit" and "q" all point here, so a
// change reaches each of them.
constexpr AttributeList kIndex{kIndexNames, true};
constexpr const char* kAlignNames[] = {"align"};
// Shared by "address", "caption" and the headings "h1" to "h7".
constexpr AttributeList kAlign{kAlignNames, true};
constexpr const char* kAppletNames[] = {"align", "alt", "code", "codebase", "height", "hspace", "name", "param name", "vspace", "width"};
constexpr AttributeList kApplet{kAppletNames, true};
constexpr const char* kAreaNames[] = {"coords", "href", "nohref", "shape", "target"};
constexpr AttributeList kArea{kAreaNames, true};
constexpr const char* kBaseNames[] = {"href", "target"};
constexpr AttributeList kBase{kBaseNames, true};
constexpr const char* kFontNames[] = {"color", "face", "size"};
// Shared by "font" and "basefont", so color, face and size have positions 0, 1 and 2 for both.
constexpr AttributeList kFont{kFontNames, true};
constexpr const char* kBgsoundNames[] = {"loop", "src"};
constexpr AttributeList kBgsound{kBgsoundNames, true};
constexpr const char* kBodyNames[] = {"alink", "background", "bgcolor", "bgproperties", "leftmargin", "link", "text", "topmargin", "vlink"};
constexpr AttributeList kBody{kBodyNames, true};
constexpr const char* kBrNames[] = {"clear"};
constexpr AttributeList kBr{kBrNames, true};
constexpr const char* kButtonNames[] = {"disabled", "img", "type"};
constexpr AttributeList kButton{kButtonNames, true};
constexpr const char* kColNames[] = {"align", "span", "valign", "width"};
constexpr AttributeList kCol{kColNames, true};
constexpr const char* kColgroupNames[] = {"align", "valign"};
constexpr AttributeList kColgroup{kColgroupNames, true};
constexpr const char* kDivNames[] = {"align", "v:shape"};
constexpr AttributeList kDiv{kDivNames, true};
constexpr const char* kEmbedNames[] = {"autostart", "height", "name", "optional param", "palette", "src", "width"};
constexpr AttributeList kEmbed{kEmbedNames, true};
constexpr const char* kFormNames[] = {"action", "enctype", "method", "target"};
constexpr AttributeList kForm{kFormNames, true};
constexpr const char* kFrameNames[] = {"border", "bordercolor", "frameborder", "marginheight", "marginwidth", "name", "noresize", "scrolling", "src"};
constexpr AttributeList kFrame{kFrameNames, true};
constexpr const char* kFramesetNames[] = {"border", "bordercolor", "cols", "framespacing", "rows"};
constexpr AttributeList kFrameset{kFramesetNames, true};
constexpr const char* kHrNames[] = {"align", "color", "noshade", "size", "width"};
constexpr AttributeList kHr{kHrNames, true};
constexpr const char* kTableNames[] = {"align", "background", "bgcolor", "border", "bordercolor", "bordercolordark", "bordercolorlight", "cellpadding", "cellspacing", "cols", "frame", "height", "width"};
// Serves "table" and "html.table". Both rows in kTags carry the count 13, so a new name here needs
// both counts raised.
constexpr AttributeList kTable{kTableNames, true};
constexpr const char* kIframeNames[] = {"frameborder", "marginheight", "marginwidth", "name", "noresize", "scrolling", "src"};
constexpr AttributeList kIframe{kIframeNames, true};
constexpr const char* kImgNames[] = {"align", "alt", "b:anchor", "b:fillcolor", "b:orgtype", "b:orgx", "b:orgy", "b:ra", "b:shapeid", "border", "controls", "dynsrc", "height", "hspace", "ismap", "loop", "lowsrc", "src", "usemap", "vspace", "width"};
// The names with a colon come before "border" because a colon sorts below the letters; moving them
// to the end would break the binary search.
constexpr AttributeList kImg{kImgNames, true};
constexpr const char* kInputNames[] = {"checked", "cols", "rows", "size", "type", "value"};
constexpr AttributeList kInput{kInputNames, true};
constexpr const char* kIsindexNames[] = {"action", "prompt"};
constexpr AttributeList kIsindex{kIsindexNames, true};
constexpr const char* kItemNames[] = {"type", "value"};
constexpr AttributeList kItem{kItemNames, true};
constexpr const char* kLNames[] = {"align", "index"};
constexpr AttributeList kL{kLNames, true};
constexpr const char* kLinkNames[] = {"href", "idref", "methods", "rel", "rev"};
constexpr AttributeList kLink{kLinkNames, true};
constexpr const char* kMapNames[] = {"name"};
constexpr AttributeList kMap{kMapNames, true};
constexpr const char* kMarqueeNames[] = {"align", "behavior", "bgcolor", "direction", "height", "hspace", "loop", "scrollamount", "scrolldelay", "vspace", "width"};
constexpr AttributeList kMarquee{kMarqueeNames, true};
constexpr const char* kMenuNames[] = {"compact"};
constexpr AttributeList kMenu{kMenuNames, true};
constexpr const char* kMetaNames[] = {"content", "http-equiv", "name", "url"};
constexpr AttributeList kMeta{kMetaNames, true};
constexpr const char* kMulticolNames[] = {"cols", "gutter", "width"};
constexpr AttributeList kMulticol{kMulticolNames, true};
constexpr const char* kNextidNames[] = {"n"};
constexpr AttributeList kNextid{kNextidNames, true};
constexpr const char* kObjectNames[] = {"align", "border", "classid", "codebase", "codetype", "data", "declare", "height", "hspace", "name", "shapes", "standby", "type", "usemap", "vpace", "width"};
constexpr AttributeList kObject{kObjectNames, true};
constexpr const char* kOlNames[] = {"start", "type"};
constexpr AttributeList kOl{kOlNames, true};
constexpr const char* kOptionNames[] = {"selected", "value"};
constexpr AttributeList kOption{kOptionNames, true};
constexpr const char* kPNames[] = {"align", "b:bc", "b:bd", "b:bi", "b:ls", "b:lsu", "b:oo", "b:sa", "b:sb"};
constexpr AttributeList kP{kPNames, true};
constexpr const char* kParamNames[] = {"name", "type", "value", "valuetype"};
constexpr AttributeList kParam{kParamNames, true};
constexpr const char* kPreNames[] = {"width"};
constexpr AttributeList kPre{kPreNames, true};
constexpr const char* kScriptNames[] = {"language"};
constexpr AttributeList kScript{kScriptNames, true};
constexpr const char* kSelectNames[] = {"multiple", "name", "size"};
constexpr AttributeList kSelect{kSelectNames, true};
constexpr const char* kSpacerNames[] = {"align", "size", "type", "width"};
constexpr AttributeList kSpacer{kSpacerNames, true};
constexpr const char* kTabNames[] = {"align", "at"};
constexpr AttributeList kTab{kTabNames, true};
constexpr const char* kTdNames[] = {"align", "background", "bgcolor", "bordercolor", "bordercolordark", "bordercolorlight", "colspan", "height", "nowrap", "rowspan", "valign", "width"};
// Header cells and data cells share this list, so an attribute position means the same for "th"
// and "td".
constexpr AttributeList kTd{kTdNames, true};
constexpr const char* kTextareaNames[] = {"cols", "disabled", "error", "name", "rows", "wrap"};
constexpr AttributeList kTextarea{kTextareaNames, true};
constexpr const char* kTrNames[] = {"align", "bgcolor", "bordercolor", "bordercolordark", "bordercolorlight", "height", "valign"};
constexpr AttributeList kTr{kTrNames, true};
constexpr const char* kUlNames[] = {"compact", "index", "plain", "wrap"};
constexpr AttributeList kUl{kUlNames, true};
constexpr const char* kVShapeNames[] = {"adj", "q:anchor", "q:arrowsize", "q:ra", "coordsize", "dashstyle", "endarrow", "endarrowlength", "endarrowwidth", "fillcolor", "filled", "from", "linestyle", "o:spt", "path", "src", "startarrow", "startarrowlength", "startarrowwidth", "strokecolor", "stroked", "strokeweight", "to", "type"};
// Not in sorted order, as the "q:" names stand between "adj" and "coordsize", so the flag is false
// and the lookup is linear. Most of the "v:" rows in kTags use this list, each with the count 24.
constexpr AttributeList kVShape{kVShapeNames, false};
constexpr const char* kVFillNames[] = {"angle", "q:gradid", "color2", "focus", "o:title", "src", "type"};
constexpr AttributeList kVFill{kVFillNames, false};
constexpr const char* kVGroupNames[] = {"q:anchor", "q:ra", "coordorigin", "coordsize"};
// The false flag matters even for four names. A binary search for "coordsize" would compare with
// "q:ra", go left to "q:anchor", go left again and end without a match, although the name is at
// position 3.
constexpr AttributeList kVGroup{kVGroupNames, false};
constexpr const char* kVImagedataNames[] = {"cropbottom", "cropleft", "cropright", "croptop", "src"};
constexpr AttributeList kVImagedata{kVImagedataNames, true};
constexpr const char* kVPolylineNames[] = {"fillcolor", "points", "strokecolor", "strokeweight"};
constexpr AttributeList kVPolyline{kVPolylineNames, true};
constexpr const char* kVShadowNames[] = {"color", "offset"};
constexpr AttributeList kVShadow{kVShadowNames, true};
constexpr const char* kVShapetypeNames[] = {"adj", "coordsize", "o:spt", "path"};
constexpr AttributeList kVShapetype{kVShapetypeNames, true};
constexpr const char* kWWrapNames[] = {"type"};
constexpr AttributeList kWWrap{kWWrapNames, true};
// An empty list instead of a null pointer, so the lookups can read row.attributes for each tag
// without a test. With a count of 0 both kinds of search end at once with -1.
constexpr AttributeList kNone{{}, true};

// The position of a row is the tag's number, as FindTagNumber returns it, so inserting or moving a
// row renumbers the tags after it. Rows must ascend by name in code-unit order, where
// "v:textplain" comes before "var" because a colon is below the letters. The third value must not
// exceed the length of the attribute list, since FindTagAttribute takes that many names from it; a
// smaller one hides the last names. A row left out would leave a null name at the end for the
// search to read.
constexpr TagRow kTags[kTagCount] = {
    {"a", &kA, 5, kInline},
    {"added", &kIndex, 1, kOrdinary},
    {"address", &kAlign, 1, kOrdinary},
    {"applet", &kApplet, 10, kRaw},
    {"area", &kArea, 5, kEmpty},
    {"arg", &kIndex, 1, kOrdinary},
    {"b", &kNone, 0, kInline},
    {"base", &kBase, 2, kEmpty},
    {"basefont", &kFont, 3, kEmpty},
    {"bgsound", &kBgsound, 2, kEmpty},
    {"big", &kNone, 0, kOrdinary},
    {"blink", &kNone, 0, kEmpty},
    {"blockquote", &kNone, 0, kInline},
    {"body", &kBody, 9, kOrdinary},
    {"br", &kBr, 1, kEmpty},
    {"button", &kButton, 3, kOrdinary},
    {"caption", &kAlign, 1, kOrdinary},
    {"center", &kNone, 0, kOrdinary},
    {"cite", &kNone, 0, kInline},
    {"cmd", &kIndex, 1, kOrdinary},
    {"code", &kNone, 0, kOrdinary},
    {"col", &kCol, 4, kEmpty},
    {"colgroup", &kColgroup, 2, kEmpty},
    {"comment", &kNone, 0, kOrdinary},
    {"dd", &kNone, 0, kOrdinary},
    {"dfn", &kNone, 0, kInline},
    {"dir", &kNone, 0, kEmpty},
    {"div", &kDiv, 2, kOrdinary},
    {"dl", &kNone, 0, kOrdinary},
    {"dt", &kNone, 0, kOrdinary},
    {"em", &kNone, 0, kInline},
    {"embed", &kEmbed, 7, kRaw},
    {"figure", &kNone, 0, kOrdinary},
    {"font", &kFont, 3, kOrdinary},
    {"form", &kForm, 4, kRaw},
    {"frame", &kFrame, 9, kEmpty},
    {"frameset", &kFrameset, 5, kOrdinary},
    {"h1", &kAlign, 1, kOrdinary},
    {"h2", &kAlign, 1, kOrdinary},
    {"h3", &kAlign, 1, kOrdinary},
    {"h4", &kAlign, 1, kOrdinary},
    {"h5", &kAlign, 1, kOrdinary},
    {"h6", &kAlign, 1, kOrdinary},
    {"h7", &kAlign, 1, kOrdinary},
    {"head", &kNone, 0, kOrdinary},
    {"hr", &kHr, 5, kEmpty},
    {"html", &kNone, 0, kOrdinary},
    {"html.table", &kTable, 13, kOrdinary},
    {"i", &kNone, 0, kInline},
    {"iframe", &kIframe, 7, kRaw},
    {"image", &kImg, 21, kEmpty},
    {"img", &kImg, 21, kEmpty},
    {"input", &kInput, 6, kEmpty},
    {"isindex", &kIsindex, 2, kEmpty},
    {"item", &kItem, 2, kOrdinary},
    {"kbd", &kNone, 0, kEmpty},
    {"l", &kL, 2, kOrdinary},
    {"li", &kItem, 2, kOrdinary},
    {"link", &kLink, 5, kEmpty},
    {"listing", &kNone, 0, kLiteral},
    {"lit", &kIndex, 1, kOrdinary},
    {"map", &kMap, 1, kRaw},
    {"marquee", &kMarquee, 11, kRaw},
    {"menu", &kMenu, 1, kRaw},
    {"meta", &kMeta, 4, kEmpty},
    {"multicol", &kMulticol, 3, kOrdinary},
    {"nextid", &kNextid, 1, kEmpty},
    {"nobr", &kNone, 0, kOrdinary},
    {"noframes", &kNone, 0, kOrdinary},
    {"object", &kObject, 16, kRaw},
    {"ol", &kOl, 2, kOrdinary},
    {"olist", &kOl, 2, kOrdinary},
    {"option", &kOption, 2, kOrdinary},
    {"p", &kP, 9, kOrdinary},
    {"param", &kParam, 4, kEmpty},
    {"plaintext", &kNone, 0, kLiteral},
    {"pre", &kPre, 1, kOrdinary},
    {"q", &kIndex, 1, kOrdinary},
    {"s", &kNone, 0, kPassEnd},
    {"samp", &kNone, 0, kRaw},
    {"script", &kScript, 1, kRaw},
    {"select", &kSelect, 3, kOrdinary},
    {"small", &kNone, 0, kOrdinary},
    {"spacer", &kSpacer, 4, kEmpty},
    {"span", &kNone, 0, kRaw},
    {"strike", &kNone, 0, kOrdinary},
    {"strong", &kNone, 0, kInline},
    {"style", &kNone, 0, kOrdinary},
    {"sub", &kNone, 0, kOrdinary},
    {"sup", &kNone, 0, kOrdinary},
    {"tab", &kTab, 2, kEmpty},
    {"table", &kTable, 13, kOrdinary},
    {"tbody", &kNone, 0, kRaw},
    {"td", &kTd, 12, kOrdinary},
    {"textarea", &kTextarea, 6, kOrdinary},
    {"tfoot", &kNone, 0, kRaw},
    {"th", &kTd, 12, kOrdinary},
    {"thead", &kNone, 0, kRaw},
    {"title", &kNone, 0, kOrdinary},
    {"tr", &kTr, 7, kOrdinary},
    {"tt", &kNone, 0, kRaw},
    {"u", &kNone, 0, kInline},
    {"ul", &kUl, 4, kOrdinary},
    {"ulist", &kUl, 4, kOrdinary},
    {"v:arc", &kVShape, 24, kOrdinary},
    {"v:background", &kVShape, 24, kOrdinary},
    {"v:curve", &kVShape, 24, kOrdinary},
    {"v:fill", &kVFill, 7, kOrdinary},
    {"v:fomulas", &kVShape, 24, kOrdinary},
    {"v:group", &kVGroup, 4, kOrdinary},
    {"v:handles", &kVShape, 24, kOrdinary},
    {"v:image", &kVShape, 24, kOrdinary},
    {"v:imagedata", &kVImagedata, 5, kOrdinary},
    {"v:line", &kVShape, 24, kOrdinary},
    {"v:oval", &kVShape, 24, kOrdinary},
    {"v:path", &kVShape, 24, kOrdinary},
    {"v:polyline", &kVPolyline, 4, kOrdinary},
    {"v:rect", &kVShape, 24, kOrdinary},
    {"v:roundrect", &kVShape, 24, kOrdinary},
    {"v:shadow", &kVShadow, 2, kOrdinary},
    {"v:shape", &kVShape, 24, kOrdinary},
    {"v:shapetype", &kVShapetype, 4, kOrdinary},
    {"v:stroke", &kVShape, 24, kOrdinary},
    {"v:textbox", &kVShape, 24, kOrdinary},
    {"v:textplain", &kVShape, 24, kOrdinary},
    {"var", &kNone, 0, kRaw},
    {"w:wrap", &kWWrap, 1, kEmpty},
    {"wbr", &kNone, 0, kPassEnd},
    {"xmp", &kNone, 0, kLiteral},
};

// In ascending order like the sorted attribute lists, so either FindNameSorted or FindNameLinear
// can search it.
constexpr const char* kCore[kCoreAttributeCount] = {"class", "dir", "id", "lang", "style", "title"};

// HTML 4.01's Latin-1 entities and the four markup ones, by name in code-unit order; the codes
// are octal texts as the table has always held them.
constexpr EntityRow kEntities[kEntityCount] = {
    {"AElig", "306"}, {"Aacute", "301"}, {"Acirc", "302"}, {"Agrave", "300"}, {"Aring", "305"}, {"Atilde", "303"},
    {"Auml", "304"}, {"Ccedil", "307"}, {"ETH", "320"}, {"Eacute", "311"}, {"Ecirc", "312"}, {"Egrave", "310"},
    {"Euml", "313"}, {"Iacute", "315"}, {"Icirc", "316"}, {"Igrave", "314"}, {"Iuml", "317"}, {"Ntilde", "321"},
    {"Oacute", "323"}, {"Ocirc", "324"}, {"Ograve", "322"}, {"Oslash", "330"}, {"Otilde", "325"}, {"Ouml", "326"},
    {"THORN", "336"}, {"Uacute", "332"}, {"Ucirc", "333"}, {"Ugrave", "331"}, {"Uuml", "334"}, {"Yacute", "335"},
    {"aacute", "341"}, {"acirc", "342"}, {"acute", "264"}, {"aelig", "346"}, {"agrave", "340"}, {"amp", "046"},
    {"aring", "345"}, {"atilde", "343"}, {"auml", "344"}, {"brvbar", "246"}, {"ccedil", "347"}, {"cedil", "270"},
    {"cent", "242"}, {"copy", "251"}, {"curren", "244"}, {"deg", "260"}, {"divide", "367"}, {"eacute", "351"},
    {"ecirc", "352"}, {"egrave", "350"}, {"eth", "360"}, {"euml", "353"}, {"frac12", "275"}, {"frac14", "274"},
    {"frac34", "276"}, {"gt", "076"}, {"iacute", "355"}, {"icirc", "356"}, {"iexcl", "241"}, {"igrave", "354"},
    {"iquest", "277"}, {"iuml", "357"}, {"laquo", "253"}, {"lt", "074"}, {"macr", "257"}, {"micro", "265"},
    {"middot", "267"}, {"nbsp", "240"}, {"not", "254"}, {"ntilde", "361"}, {"oacute", "363"}, {"ocirc", "364"},
    {"ograve", "362"}, {"ordf", "252"}, {"ordm", "272"}, {"oslash", "370"}, {"otilde", "365"}, {"ouml", "366"},
    {"para", "266"}, {"plusmn", "261"}, {"pound", "243"}, {"quot", "42"}, {"raquo", "273"}, {"reg", "256"},
    {"sect", "247"}, {"shy", "255"}, {"sup1", "271"}, {"sup2", "262"}, {"sup3", "263"}, {"szlig", "337"},
    {"thorn", "376"}, {"times", "327"}, {"uacute", "372"}, {"ucirc", "373"}, {"ugrave", "371"}, {"uml", "250"},
    {"uuml", "374"}, {"yacute", "375"}, {"yen", "245"}, {"yuml", "377"},
};

// Must stay in ascending order for FindCssProperty, which returns the position. A name goes before
// its own extensions, as "border" before "border-bottom", because CompareName puts a text that
// ends first before the longer one.
constexpr const char* kCssProperties[kCssPropertyCount] = {
    "background", "background-color", "border", "border-bottom", "border-bottom-color",
    "border-bottom-style", "border-bottom-width", "border-color", "border-left", "border-left-color",
    "border-left-style", "border-left-width", "border-right", "border-right-color", "border-right-style",
    "border-right-width", "border-style", "border-top", "border-top-color", "border-top-style",
    "border-top-width", "border-width", "color", "direction", "display", "font", "font-family",
    "font-size", "font-style", "font-weight", "height", "left", "letter-spacing", "line-height",
    "margin", "margin-bottom", "margin-left", "margin-right", "margin-top", "mso-border-alt",
    "mso-border-bottom-alt", "mso-border-left-alt", "mso-border-right-alt", "mso-border-top-alt",
    "mso-hansi-font-family", "padding", "padding-bottom", "padding-left", "padding-right",
    "padding-top", "position", "text-align", "text-decoration", "text-indent", "top", "underbasic",
    "vertical-align", "width", "word-spacing", "z-index",
};

#include "interchange/csscolors.inc"

// In no sorted order, so FindCharsetCodePage walks it and the first row that matches wins. Several
// names may share a code page, as "shift_jis" and "x-sjis" share 932. Some rows hold 0, which is a
// found value and differs from the -1 for an unknown name.
constexpr CharsetRow kCharsets[kCharsetCount] = {
    {"utf-8", 65001}, {"euc-kr", 51949}, {"ks_c_5601-1987", 949}, {"shift_jis", 932}, {"x-sjis", 932},
    {"euc-jp", 51932}, {"iso-2022-jp", 50222}, {"gb2312", 936}, {"big5", 950}, {"x-cp21027", 21027},
    {"IBM037", 37}, {"IBM500", 500}, {"IBM290", 20290}, {"IBM437", 437}, {"x-cp20261", 20261},
    {"us-ascii", 20127}, {"windows-1253", 1253}, {"iso-8859-15", 28605}, {"windows-1257", 1257},
    {"windows-1258", 1258}, {"IBM865", 865}, {"x-user-defined", 0}, {"ibm850", 850}, {"macintosh", 10000},
    {"iso-8859-1", 28591}, {"Windows-1252", 1252}, {"windows-1256", 1256}, {"ibm861", 861},
    {"x-mac-icelandic", 10079}, {"utf-7", 65000}, {"EUC-JP", 51932}, {"x-mac-japanes", 10001},
    {"EUC-CN", 51936}, {"x-cp20936", 936}, {"hz-gb-2312", 52936}, {"x-cp50227", 50227},
    {"x-mac-chinese", 10008}, {"x-Chinese-CNS", 950}, {"x-cp50229", 50229}, {"x-mac-chineset", 10002},
    {"iso-8859-2", 28592}, {"windows-1250", 1250}, {"koi8-r", 20866}, {"windows-1251", 1251},
    {"windows-874", 874}, {"windows-1254", 1254}, {"IBM860", 860}, {"IBM863", 863}, {"iso-2022-kr", 50225},
    {"x-mac-korean", 10003}, {"x-cp20949", 949}, {"Johap", 1361}, {"windows-1255", 1255}, {"unicode", 0},
    {"unicodeFFFE", 0},
};

// Compares UTF-16 text with an ASCII name, the letters A-Z folded when asked.
int CompareName(QStringView text, const char* name, bool fold)
{
    // The loop has no bound of its own: it ends at the first difference, at the end of the text or
    // at the closing zero of the name, whichever comes first.
    for (qsizetype i = 0;; ++i) {
        // Read as unsigned so that a byte above 0x7F would not turn negative and upset the order.
        const unsigned char n = static_cast<unsigned char>(name[i]);
        // When the text ends first it is equal only if the name ends here too; otherwise it is a
        // prefix and sorts before the name. An empty text is thus less than any name that is not
        // empty.
        if (i == text.size())
            return n ? -1 : 0;
        if (!n)
            return 1;
        char16_t a = text[i].unicode();
        unsigned b = n;
        // Only A to Z are folded, by adding 32, so the result does not depend on the locale and no
        // letter outside ASCII can match an ASCII one. Both sides are folded because some tables
        // hold capitals, such as "IBM037".
        if (fold && a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (fold && b >= 'A' && b <= 'Z')
            b += 32;
        // The sign gives the direction for BinarySearch; plain code-unit order is what the sorted
        // tables follow.
        if (a != b)
            return a < b ? -1 : 1;
    }
}

int CompareNoCase(QStringView text, const char* name) { return CompareName(text, name, true); }
// For the entity names, where case carries meaning: "Aacute" and "aacute" are different
// characters.
int CompareExact(QStringView text, const char* name) { return CompareName(text, name, false); }

// Finds the row whose key equals the name, or -1. The rows must ascend under the very comparison
// passed in, with no two keys equal under it, or the result is unreliable. For "HREF" in the list
// of "a" the range is 0 to 4: the middle, "rel", is greater, so the range shrinks to 0 to 1, and
// its middle, "href", matches at 0.
template <class Row, class Key, class Compare>
int BinarySearch(QStringView name, std::span<const Row> rows, Key key, Compare compare)
{
    int lo = 0;
    // For an empty table hi starts at -1, so the loop is skipped and the result is -1.
    int hi = int(rows.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = compare(name, key(rows[mid]));
        if (c == 0)
            return mid;
        if (c < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

// The key function for lists whose rows are the names themselves, so that they can use the same
// search as the tables of structures.
const char* Self(const char* s) { return s; }

} // namespace

// The spans in this group view the static tables without copying, so they stay valid for the whole
// run. An index into one is the same number the matching Find function returns.
std::span<const TagRow> HtmlTagTable() { return kTags; }
std::span<const char* const> HtmlCoreAttributes() { return kCore; }
std::span<const EntityRow> HtmlEntityTable() { return kEntities; }
std::span<const char* const> CssPropertyNames() { return kCssProperties; }
std::span<const ColorRow> CssColorTable() { return kCssColors; }
std::span<const CharsetRow> HtmlCharsetTable() { return kCharsets; }

// Needs a list in ascending order without regard to case; for any other list use FindNameLinear.
int FindNameSorted(QStringView name, std::span<const char* const> list)
{
    return BinarySearch(name, list, Self, CompareNoCase);
}

int FindNameLinear(QStringView name, std::span<const char* const> list)
{
    // Takes the first match, so with duplicates the lower position wins. The order of the list
    // does not matter.
    for (size_t i = 0; i < list.size(); ++i)
        if (CompareNoCase(name, list[i]) == 0)
            return int(i);
    return -1;
}

int FindTagNumber(QStringView name)
{
    // The span is spelled out because template deduction does not turn an array into a span by
    // itself.
    return BinarySearch(name, std::span<const TagRow>(kTags), [](const TagRow& r) { return r.name; }, CompareNoCase);
}

int FindTagAttribute(int tag, QStringView name)
{
    // Lets the -1 of a failed FindTagNumber be passed straight in; the answer is then -1 as well.
    if (tag < 0 || tag >= kTagCount)
        return -1;
    const TagRow& row = kTags[tag];
    // The search is limited to the count of the row, so the returned position is always below
    // attributeCount.
    const auto names = row.attributes->names.first(size_t(row.attributeCount));
    // Both searches ignore case and give a position in the same list, so callers need not know
    // which one ran: "COLSPAN" for "td" gives 6.
    return row.attributes->sorted ? FindNameSorted(name, names) : FindNameLinear(name, names);
}

int TagAttributeIndex(int tag, const char* name)
{
    if (tag < 0 || tag >= kTagCount)
        return -1;
    const TagRow& row = kTags[tag];
    // Compares exactly, unlike FindTagAttribute, so the name must be spelled as in the table:
    // "colspan" for "td" gives 6, but "COLSPAN" gives -1. The walk does not depend on the sorted
    // flag.
    for (int i = 0; i < row.attributeCount; ++i)
        if (!std::strcmp(row.attributes->names[size_t(i)], name))
            return i;
    return -1;
}

int FindEntity(QStringView name)
{
    // Case must match here. The table has capitals before small letters, an order that folding
    // would break.
    return BinarySearch(name, std::span<const EntityRow>(kEntities), [](const EntityRow& r) { return r.name; },
                        CompareExact);
}

char16_t EntityChar(int row)
{
    // Covers the -1 of FindEntity, so the two calls can be chained; 0 then means no character.
    if (row < 0 || row >= kEntityCount)
        return 0;
    unsigned code = 0;
    // Reads the digits in base 8: "046" goes 0, 4, 38, which is the ampersand. A leading zero
    // changes nothing, so "42" for "quot" gives 34. The highest code, "377", is 255 and fits a
    // single unit.
    for (const char* p = kEntities[row].octalCode; *p; ++p)
        code = code * 8 + unsigned(*p - '0');
    return char16_t(code);
}

// The result is a position in CssPropertyNames, or -1 for an unknown property.
int FindCssProperty(QStringView name) { return FindNameSorted(name, kCssProperties); }

bool FindCssColor(QStringView name, uint32_t& color)
{
    const int i = BinarySearch(name, std::span<const ColorRow>(kCssColors), [](const ColorRow& r) { return r.name; },
                               CompareNoCase);
    // On a miss the caller's color is left untouched, so a default set before the call survives.
    if (i < 0)
        return false;
    color = kCssColors[i].color;
    return true;
}

int FindCharsetCodePage(QStringView name)
{
    for (const CharsetRow& row : kCharsets)
        if (CompareNoCase(name, row.name) == 0)
            return row.codePage;
    // Test for a negative result, not for zero, as zero is the code page of some rows.
    return -1;
}

QString SubstringFrom(const QString& text, qsizetype start)
{
    // A start of zero or less gives the whole text and one at or past the end an empty text, so
    // the caller need not check the range. For "v:rect" a start of 2 gives "rect".
    return start <= 0 ? text : start >= text.size() ? QString() : text.mid(start);
}

// Keeps both numbers as given, but takes the details from the row of the tag used; the tag as
// written is only stored.
CHtmlTagInfo::CHtmlTagInfo(int used, int asWritten) : tagUsed(used), tagAsWritten(asWritten)
{
    // With no such row, the remaining members keep the values they had before this body, and the
    // two numbers are still stored.
    if (used < 0 || used >= kTagCount)
        return;
    const TagRow& row = kTags[used];
    name = QLatin1String(row.name);
    // A pointer into the static lists, not owned by this object; it must not be deleted and stays
    // valid as long as the program runs.
    attributes = row.attributes;
    attributeCount = row.attributeCount;
    contentClass = row.contentClass;
}

} // namespace html
