// The fixed vocabulary the HTML reader and writer share: the 129 tags with their attribute lists
// and content classes, the six attributes every tag accepts, the 100 character entities, the 60
// CSS properties, the 147 CSS colour names and the 55 character-set names. A tag and a CSS
// property are known throughout by their row number. The tables are constants; any thread.
#pragma once

#include <cstdint>
#include <span>

#include <QString>
#include <QStringView>

namespace html {

// Tag numbers that code tests by value.
enum TagNumber : int {
    kTagA = 0, kTagAdded = 1, kTagAddress = 2, kTagApplet = 3, kTagArea = 4, kTagArg = 5, kTagB = 6,
    kTagBase = 7, kTagBasefont = 8, kTagBgsound = 9, kTagBig = 10, kTagBlink = 11, kTagBlockquote = 12,
    kTagBody = 13, kTagBr = 14, kTagButton = 15, kTagCaption = 16, kTagCenter = 17, kTagCite = 18,
    kTagCmd = 19, kTagCode = 20, kTagCol = 21, kTagColgroup = 22, kTagComment = 23, kTagDd = 24,
    kTagDfn = 25, kTagDir = 26, kTagDiv = 27, kTagDl = 28, kTagDt = 29, kTagEm = 30, kTagEmbed = 31,
    kTagFigure = 32, kTagFont = 33, kTagForm = 34, kTagFrame = 35, kTagFrameset = 36, kTagH1 = 37,
    kTagH6 = 42, kTagH7 = 43, kTagHead = 44, kTagHr = 45, kTagHtml = 46, kTagHtmlTable = 47, kTagI = 48,
    kTagIframe = 49, kTagImage = 50, kTagImg = 51, kTagInput = 52, kTagIsindex = 53, kTagItem = 54,
    kTagKbd = 55, kTagL = 56, kTagLi = 57, kTagLink = 58, kTagListing = 59, kTagLit = 60, kTagMap = 61,
    kTagMarquee = 62, kTagMenu = 63, kTagMeta = 64, kTagMulticol = 65, kTagNextid = 66, kTagNobr = 67,
    kTagNoframes = 68, kTagObject = 69, kTagOl = 70, kTagOlist = 71, kTagOption = 72, kTagP = 73,
    kTagParam = 74, kTagPlaintext = 75, kTagPre = 76, kTagQ = 77, kTagS = 78, kTagSamp = 79,
    kTagScript = 80, kTagSelect = 81, kTagSmall = 82, kTagSpacer = 83, kTagSpan = 84, kTagStrike = 85,
    kTagStrong = 86, kTagStyle = 87, kTagSub = 88, kTagSup = 89, kTagTab = 90, kTagTable = 91,
    kTagTbody = 92, kTagTd = 93, kTagTextarea = 94, kTagTfoot = 95, kTagTh = 96, kTagThead = 97,
    kTagTitle = 98, kTagTr = 99, kTagTt = 100, kTagU = 101, kTagUl = 102, kTagUlist = 103,
    kTagVArc = 104, kTagVBackground = 105, kTagVCurve = 106, kTagVFill = 107, kTagVFomulas = 108,
    kTagVGroup = 109, kTagVHandles = 110, kTagVImage = 111, kTagVImagedata = 112, kTagVLine = 113,
    kTagVOval = 114, kTagVPath = 115, kTagVPolyline = 116, kTagVRect = 117, kTagVRoundrect = 118,
    kTagVShadow = 119, kTagVShape = 120, kTagVShapetype = 121, kTagVStroke = 122, kTagVTextbox = 123,
    kTagVTextplain = 124, kTagVar = 125, kTagWWrap = 126, kTagWbr = 127, kTagXmp = 128,
};
inline constexpr int kTagCount = 129;
inline constexpr int kMaxTagAttributes = 24;
inline constexpr int kCoreAttributeCount = 6;
inline constexpr int kEntityCount = 100;
inline constexpr int kCssPropertyCount = 60;
inline constexpr int kCssColorCount = 147;
inline constexpr int kCharsetCount = 55;
// The row of the entity nbsp.
inline constexpr int kEntityNbsp = 67;

// Core attributes, by position in HtmlCoreAttributes().
enum CoreAttribute : int { kCoreClass = 0, kCoreDir = 1, kCoreId = 2, kCoreLang = 3, kCoreStyle = 4, kCoreTitle = 5 };

// What the tokenizer does with a tag (see the tokenizer).
enum ContentClass : uint8_t { kEmpty = 0, kLiteral = 1, kOrdinary = 4, kPassEnd = 6, kRaw = 7, kInline = 8 };

// A list of attribute names (lower case, ASCII). Lists whose names are not in ascending
// case-insensitive order (those holding the VML namespace's private names) are searched linearly.
struct AttributeList {
    std::span<const char* const> names;
    bool sorted;
};

struct TagRow {
    const char* name;
    const AttributeList* attributes;
    int attributeCount;
    ContentClass contentClass;
};

struct EntityRow {
    const char* name;
    const char* octalCode;
};

struct ColorRow {
    const char* name;
    uint32_t color; // 0x00BBGGRR
};

struct CharsetRow {
    const char* name;
    int codePage;
};

std::span<const TagRow> HtmlTagTable();
std::span<const char* const> HtmlCoreAttributes();
std::span<const EntityRow> HtmlEntityTable();
std::span<const char* const> CssPropertyNames();
std::span<const ColorRow> CssColorTable();
std::span<const CharsetRow> HtmlCharsetTable();

// Index of a name in a list sorted without regard to case (binary search, case ignored); -1.
int FindNameSorted(QStringView name, std::span<const char* const> list);
// The same by a linear scan, for unsorted lists.
int FindNameLinear(QStringView name, std::span<const char* const> list);
// The tag number of a name (case ignored); -1 for no known tag.
int FindTagNumber(QStringView name);
// The position of an attribute in the first `count` names of a tag's list (binary search when
// the list is sorted, else linear); -1 when absent.
int FindTagAttribute(int tag, QStringView name);
// The position of an attribute in the tag's own list, by exact lower-case name; -1 (no lookup
// by case: for the handlers, which name the attributes they take).
int TagAttributeIndex(int tag, const char* name);
// The entity row of a name (case-sensitive); -1.
int FindEntity(QStringView name);
// The character an entity row stands for (its octal code read); 0 outside the table.
char16_t EntityChar(int row);
// The CSS property number of a name (case ignored); -1.
int FindCssProperty(QStringView name);
// The colour of a CSS colour name (case ignored); false when it is not one.
bool FindCssColor(QStringView name, uint32_t& color);
// The code page of a character-set name (linear, case ignored, first row wins); -1 when absent.
int FindCharsetCodePage(QStringView name);
// The text from index `start` to the end.
QString SubstringFrom(const QString& text, qsizetype start);

// The descriptor of one tag, made from a table row; the tokenizer owns the ones it makes.
class CHtmlTagInfo {
public:
    // An empty descriptor whose fields are filled one by one.
    CHtmlTagInfo() = default;
    // From the row of `used`; `asWritten` is the tag the source named.
    CHtmlTagInfo(int used, int asWritten);
    virtual ~CHtmlTagInfo() = default;

    QString name;
    const AttributeList* attributes = nullptr;
    int attributeCount = 0;
    ContentClass contentClass = kOrdinary;
    int tagUsed = -1;
    int tagAsWritten = -1;
};

} // namespace html

// The lookup context a tree builder is given: the tag and entity tables.
class CHtmlVocabulary {
public:
    int TagCount() const { return html::kTagCount; }
    std::span<const html::TagRow> Tags() const { return html::HtmlTagTable(); }
    int EntityCount() const { return html::kEntityCount; }
    std::span<const html::EntityRow> Entities() const { return html::HtmlEntityTable(); }
};
