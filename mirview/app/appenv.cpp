/*
 * Keeps the user's settings in one object: a block of options addressed by file offset, table and
 * print blocks, default paragraph and text attributes, page layouts, paper, numbering, styles and
 * bullets. Construction fills it with defaults; loading replaces them from the settings file and
 * then forces option values into range, and the style sheet is read last because its name is one
 * of the options. Saving writes the same sequence of records through a temporary file. New
 * documents receive the settings through a callback installed once, which looks up the current
 * object by a shared pointer each time it runs.
 */
#include "app/appenv.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>

#include "app/startup.h"
#include "dialogs/bullet.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "framework/gdi/muldiv.h"
#include "model/fonttable.h"
#include "model/grapatt.h"
#include "model/modelprompt.h"
#include "model/pagearray.h"
#include "docfile/zeldoc.h"
#include "drawing/dbrush.h"
#include "model/page.h"
#include "model/pagenumbering.h"
#include "model/paraatt.h"
#include "model/style.h"
#include "model/textatt.h"
#include "print/printoptions.h"
#include "outside/fontsvc/fontsvc.h"

namespace {

// Borrowed, not owned: SetAppEnv stores the pointer and deletes nothing, so whoever created the
// object must clear the pointer before destroying it.
TCAppEnv* g_appEnv = nullptr;
// Byte limit for a simulated full disk while saving; a negative value switches the simulation off.
qint64 g_saveFaultAfter = -1;

constexpr char16_t kSignatureText[] = u"Zel Environment File\u0007\u001A";

// The five line-break character lists: file offset, width in code units, default text.
struct LineBreakList {
    // Offset in the settings file, not an index into m_options; OptionIndex converts it. The width
    // counts the terminating zero, and the lists lie end to end: 712 + 16 × 2 = 744, where the
    // second begins. Widening one would overwrite its neighbour.
    size_t offset;
    size_t units;
    const char16_t* text;
};
constexpr LineBreakList kLineBreakLists[] = {
    {712, 16, u".,!?、。"},
    {744, 60, u".,)]}>’”〕〉》」』】）＞］｝"},
    {864, 60, u"`([{<‘“〔〈《「『【（＜［｛"},
    {984, 60, u"!%),.:;?]}°'‰′″℃、。〉》」』】〕！％），．：；？］｝￠"},
    {1104, 60, u"$([\\{‘“〈《「『【〔＄（［｛￡￥"},
};

// The two path-like strings of the option block (style-sheet file name, new-document file).
constexpr size_t kStyleSheetName = 86;
// 258 units take 516 bytes, so this text ends at 1896, where the next option starts; likewise the
// style-sheet name runs from 86 up to 602.
constexpr size_t kNewDocumentPath = 1380;
constexpr size_t kPathUnits = 258;

// The order matters: GetUiLanguageIndex returns the position in this array.
constexpr uint16_t kUiLanguages[] = {1042, 1033, 1041, 2052};
constexpr uint16_t kUiLanguageNotChosen = 0x0800;

// Satellite strings naming the per-user files by type.
constexpr unsigned kFileNameIds[] = {21917, 21918, 21912, 21911};

bool WideScreen()
{
    // QScreen needs a GUI application, so a run without one counts as not wide. A screen of
    // exactly 800 units is not wide either.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().width() > 800;
}

QString FromU16(const char16_t* s) { return QString::fromUtf16(s); }

// A File over QSaveFile: written to a temporary beside the target and renamed over it on commit.
class SaveFile : public fw::File {
public:
    explicit SaveFile(QSaveFile& f) : m_file(f) {}
    size_t Read(void*, size_t) override { return 0; }
    void Write(const void* buf, size_t n) override
    {
        // Checked before the write, so the block that would cross the limit is not written at all.
        // With a limit of 1000 and 900 bytes written, a block of 100 passes and one of 200 throws.
        if (g_saveFaultAfter >= 0 && m_written + qint64(n) > g_saveFaultAfter)
            throw fw::FileException(fw::FileException::Cause::DiskFull, m_file.fileName());
        if (m_file.write(static_cast<const char*>(buf), qint64(n)) != qint64(n))
            throw fw::FileException(fw::FileException::Cause::HardIO, m_file.fileName());
        m_written += qint64(n);
    }
    // Writing is strictly sequential: a seek moves nothing and reports the end of what was
    // written, so a record that goes back to patch an earlier field cannot be saved through this
    // class.
    uint64_t Seek(int64_t, fw::SeekFrom) override { return uint64_t(m_written); }
    uint64_t GetPosition() const override { return uint64_t(m_written); }
    uint64_t GetLength() const override { return uint64_t(m_written); }
    void SetLength(uint64_t) override {}

private:
    QSaveFile& m_file;
    qint64 m_written = 0;
};

// Record readers of the sub-objects tell the user about damage; a damaged settings file is
// replaced by the defaults without a word.
class QuietModelMessages {
public:
    // The previous hook is kept and put back by the destructor, so the silence ends with the scope
    // even when a reader throws.
    QuietModelMessages() : m_old(SetModelMessageHook([](int, const std::vector<int>&) {})) {}
    ~QuietModelMessages() { SetModelMessageHook(std::move(m_old)); }

private:
    ModelMessageHook m_old;
};

} // namespace

TCAppEnv* GetAppEnv() { return g_appEnv; }

namespace {

// The layout a page takes by the facing-pages rule: the first default for odd pages when odd and
// even pages face each other, else the second.
constexpr int kOddPageLayout = 1;
constexpr int kEvenPageLayout = 2;
// Web pages are one very long sheet with narrow margins.
constexpr int32_t kWebPageHeightFactor = 1000;
constexpr int kWebPageMargin = 113;

// Gives the first body page, the master pages and the first web page the default paper and layout.
// It reads the facing-pages option from the document's own pagination, so that must already be
// copied from the settings.
void ApplyDefaultPages(CZelDoc& doc, const TCAppEnv& env)
{
    const bool facing = doc.GetPagination()->m_optionA == 1;
    // Page 1 is an odd page.
    const int firstPageLayout = facing ? kOddPageLayout : kEvenPageLayout;
    if (TCPage* body = doc.GetBodyPages()->GetAt(0)) {
        body->m_paper = *env.GetPaperSize();
        body->m_layout.LoadAppDefault(firstPageLayout);
    }
    TCPageArray& masters = *doc.GetMasterPages();
    // Facing pages need a master for each side, so a document with a single master gets a second
    // one at index 1. The loop below then gives index 0 the odd layout and index 1 the even one;
    // without facing pages just index 0 is set, with the even layout.
    if (facing && masters.GetSize() == 1)
        masters.InsertPage(1, std::make_unique<TCPage>(&masters));
    for (int i = 0; i < std::min(masters.GetSize(), facing ? 2 : 1); ++i)
        if (TCPage* master = masters.GetAt(i)) {
            master->m_paper = *env.GetPaperSize();
            master->m_layout.LoadAppDefault(i == 1 ? kEvenPageLayout : firstPageLayout);
        }
    if (TCPage* web = doc.GetWebPages()->GetAt(0)) {
        web->m_paper = *env.GetPaperSize();
        // 297 × 14400 / 254 is 297 mm in 1440ths of an inch, about 16838; times 1000 this gives
        // roughly 16.8 million, well inside 32 bits. The height is set before SetMarginsForPaper
        // because that call takes this paper, and the margins come after LoadAppDefault so that
        // the default layout does not replace them.
        web->m_paper.m_height = kWebPageHeightFactor * fw::MulDiv(297, 14400, 254);
        web->m_layout.LoadAppDefault(firstPageLayout);
        web->m_layout.SetMarginsForPaper(&web->m_paper, kWebPageMargin, kWebPageMargin, kWebPageMargin,
                                         kWebPageMargin);
    }
}

} // namespace

void InstallApplicationDefaults()
{
    // The settings object is looked up when a document asks for its defaults, not when the
    // callback is installed, so a later SetAppEnv takes effect. With none set the document stays
    // as it is.
    CZelDoc::GetServices().applyApplicationDefaults = [](CZelDoc& doc) {
        const TCAppEnv* env = GetAppEnv();
        if (!env)
            return;
        // Must come before ApplyDefaultPages, which takes the facing-pages choice from the
        // document.
        doc.GetPagination()->CopyFrom(*env->GetPagination());
        ApplyDefaultPages(doc, *env);
        doc.SetDefaultParaAtt(TCParaAtt(env->m_paraAtt.data()));
        TCTextAtt text(env->m_textAtt.data());
        // Default faces other than the font table's own defaults join the table.
        TCFontArray& fonts = *doc.GetFontArray();
        // Slot 0 is the Hangul face and slot 1 the Latin face. Faces are stored by name in the
        // settings because an index has meaning only within one document's font table.
        const std::pair<const QString*, int> faces[] = {{&env->m_face1, 0}, {&env->m_face2, 1}};
        for (auto [face, slot] : faces) {
            const TCFontEntry* builtIn = fonts.GetAt(slot);
            // An empty name, or one the table already has in that slot, leaves the face index from
            // the stored text attributes alone.
            if (face->isEmpty() || (builtIn && builtIn->GetFaceName() == *face))
                continue;
            const uint16_t index = uint16_t(fonts.FindOrAddFontByName(*face));
            if (slot == 0)
                text.SetHangulFace(index);
            else
                text.SetLatinFace(index);
        }
        // Set after the loop, since the loop changes the local copy and not the document.
        doc.SetDefaultTextAtt(text);
        doc.GetStyleAttArray()->Build(env->GetStyleAttArray());
        // Line-break rules, lone-line rule, hanging punctuation and Latin spaces.
        const std::pair<uint32_t, size_t> switches[] = {
            {CZelDoc::kLineBreakRules, 708},
            {CZelDoc::kLoneLineRule, 1236},
            {CZelDoc::kHangingPunctuation, 704},
            {CZelDoc::kLatinSpaces, 1256},
        };
        // Bits are cleared as well as set, so the settings decide even where the document started
        // with a flag on.
        for (auto [bit, offset] : switches) {
            if (env->GetOptionU32(offset))
                doc.m_flags |= bit;
            else
                doc.m_flags &= ~bit;
        }
    };
}
void SetAppEnv(TCAppEnv* env) { g_appEnv = env; }

// Types 0 to 3 give the path of a per-user file, any other type the folder with a trailing slash.
// Returns the length of the path, or 0 with buffer untouched when there is no config location, the
// folder cannot be made or the name string is missing. The folder is created as a side effect.
int GetUserDataPath(QString& buffer, int type)
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return 0;
    const QString folder = base + QStringLiteral("/mirview");
    if (!QDir().mkpath(folder))
        return 0;
    if (type < 0 || type > 3) {
        buffer = folder + QLatin1Char('/');
        return int(buffer.size());
    }
    const QString name = fw::LoadResourceString(kFileNameIds[type]);
    if (name.isEmpty())
        return 0;
    buffer = folder + QLatin1Char('/') + name;
    return int(buffer.size());
}

// ---- construction and defaults ---------------------------------------------------------

TCAppEnv::TCAppEnv()
{
    // CreateParts has to run first: it overwrites the whole text and paragraph records, which
    // would undo the sizes that SetDefaults puts into them.
    CreateParts();
    SetDefaults();
}

TCAppEnv::~TCAppEnv() = default;

void TCAppEnv::CreateParts()
{
    m_paper = std::make_unique<TCPaperSize>();
    m_paper->m_further[0] = 1;
    m_paper->m_further[1] = 0;
    m_paper->m_further[2] = 0;
    m_layout1 = TCPageLayout();
    m_layout2 = TCPageLayout();
    // The first layout is the mirror image of the second: with a left margin of 30 and a right one
    // of 20 in the second, the first gets left 20 and right 30.
    m_layout1.m_right = m_layout2.m_left;
    m_layout1.m_left = m_layout2.m_right;
    m_pagination = std::make_unique<TCPagination>();
    m_styles = std::make_unique<TCStyleAttArray>();
    m_grapAtt = std::make_unique<TCGrapAtt>();
    m_bullets = std::make_unique<TCBulletArray>();
    const int language = UiLanguage();
    // The order is part of the file format. Types 1 to 6 take positions 0 to 5 and types 11 to 24
    // positions 6 to 19, so 23 sits at 18 and 24 at 19, which the upgrade step in Serialize relies
    // on.
    for (int type : {1, 2, 3, 4, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}) {
        TCBullet b;
        b.BuildBuiltIn(type, language);
        m_bullets->FindOrAdd(b);
    }
    const TCParaAtt para;
    std::copy(para.data(), para.data() + kParaAttSize, m_paraAtt.begin());
    const TCTextAtt text;
    std::copy(text.data(), text.data() + kTextAttSize, m_textAtt.begin());
}

// Resets the signature, faces, text sizes, options, table and print blocks. Paper, layouts,
// pagination, styles and bullets are left as they are; a complete reset needs CreateParts before
// this.
void TCAppEnv::SetDefaults()
{
    m_signature.fill(0);
    for (size_t i = 0; kSignatureText[i]; ++i)
        m_signature[i] = kSignatureText[i];

    const uint16_t language = UiLanguage();
    QString face;
    // The font service may have no entry for the language, or one with an empty name; both cases
    // fall through to a fixed face per language. The result is cut to leave room for the
    // terminator in the file's face field.
    if (const uint8_t* entry = FsGetDefaultHangulFontEntry(language))
        face = fw::RecordView(entry, kFontEntrySize).Utf16z(28, kFaceUnits);
    if (face.isEmpty()) {
        face = language == 1041   ? QStringLiteral("MS Mincho")
               : language == 1042 ? FromU16(u"바탕체")
               : language == 2052 ? QStringLiteral("SimSun")
                                  : QStringLiteral("Times New Roman");
    }
    m_face1 = m_face2 = face.left(int(kFaceUnits) - 1);

    fw::PutU16(m_textAtt.data() + 6, 200); // Hangul size
    fw::PutU16(m_textAtt.data() + 8, 200); // Latin size
    m_paraAtt[1] = 0;

    SetDefaultOptions();
    SetDefaultTableOptions();
    SetDefaultPrintSettings();
}

void TCAppEnv::SetDefaultOptions()
{
    // Everything not set below is therefore 0, including the new-document path, which starts
    // empty. The numbers are file offsets, as in the accessors.
    m_options.fill(0);
    const bool wide = WideScreen();
    for (size_t off : {80, 85, 617, 621, 622, 626, 629, 631, 632, 633, 634, 635, 636, 640, 643, 644, 645, 647, 649,
                       650, 652, 653, 657, 658, 659, 660, 1328, 1900})
        SetOptionU8(off, 1);
    SetOptionU8(81, 0x01);
    SetOptionU16(82, 10);
    SetOptionString(kStyleSheetName, fw::LoadResourceString(21916), kPathUnits);
    SetOptionU16(602, 100);
    SetOptionU8(604, 2);
    SetOptionU8(607, 85);
    SetOptionU8(608, 115);
    SetOptionU8(623, 2);
    SetOptionU8(624, 2);
    SetOptionU8(648, wide ? 1 : 0);
    SetOptionU8(654, wide ? 0xFF : 0);
    SetOptionU8(655, wide ? 1 : 0);
    SetOptionU8(656, wide ? 1 : 0);
    SetOptionU32(688, 1);
    SetOptionU32(692, 10);
    SetOptionU32(1224, 1);
    SetOptionU32(1232, 1);
    const std::pair<size_t, uint32_t> colours[] = {
        {1264, 0x808000}, {1268, 0x808080}, {1272, 0xFFFFFF}, {1276, 0x0000FF}, {1280, 0x808080},
        {1284, 0xC0C0C0}, {1288, 0xC0C0C0}, {1292, 0x000000}, {1296, 0xFF0000}, {1300, 0x808080},
        {1304, 0x000000}, {1308, 0x008080}, {1312, 0x808080}, {1316, 0x808080},
    };
    for (auto [off, c] : colours)
        SetOptionU32(off, c);
    // ClampAfterLoad falls back to the same 12 when the stored value is above 12 or equals the one
    // at 1320.
    SetOptionU8(1321, 12);
    SetOptionU32(1324, 0xFFFFFFFFu);
    SetOptionU8(1329, 2);
    for (size_t off : {1336, 1340, 1344, 1348, 1352, 1356, 1364})
        SetOptionU32(off, 1);
    SetOptionU8(1896, 4);
    SetDefaultLineBreakRules();
    SetOptionU16(1898, kUiLanguageNotChosen);
}

// Writes its zeros explicitly and fills each list to its full width, so it gives the same result
// on options that were already changed as on a cleared block.
void TCAppEnv::SetDefaultLineBreakRules()
{
    for (const LineBreakList& l : kLineBreakLists)
        SetOptionString(l.offset, FromU16(l.text), l.units);
    SetOptionU8(696, 8);
    SetOptionU8(697, 24);
    SetOptionU32(700, 1);
    SetOptionU32(704, 1);
    SetOptionU32(708, 1);
    const std::pair<size_t, uint32_t> words[] = {{1236, 0}, {1240, 0}, {1244, 1}, {1252, 1}, {1256, 0}, {1260, 1}};
    for (auto [off, v] : words)
        SetOptionU32(off, v);
}

void TCAppEnv::SetDefaultTableOptions()
{
    // The six cell lines keep their zero images until the table model gives their default
    // records. Of the cell fill only the plain values are kept (see kTableFillOffset); its type word
    // and colour-list headers stay zero, never memory addresses.
    m_table.fill(0);
    const TCDBrush fill;
    // Offsets from f are relative to the fill record. Besides the leading type word, byte 11 is
    // not written and stays zero.
    uint8_t* f = &m_table[kTableFillOffset];
    fw::PutU32(f + 4, uint32_t(fill.m_fillKind));
    f[8] = fill.m_pattern;
    f[9] = fill.m_opacity;
    f[10] = fill.m_flags;
    fw::PutU32(f + 12, fill.m_foreColor);
    fw::PutU32(f + 16, fill.m_backColor);
    fw::PutU32(f + 20, uint32_t(fill.m_angle));
    fw::PutU32(f + 24, uint32_t(fill.m_centreX));
    fw::PutU32(f + 28, uint32_t(fill.m_centreY));
    fw::PutU16(f + 32, fill.m_steps);
    fw::PutU32(&m_table[0], 60);
    fw::PutU32(&m_table[8], 60);
    fw::PutU32(&m_table[16], 1);
    fw::PutU32(&m_table[24], 63);
    fw::PutU32(&m_table[252], 2);
    m_table[260] = 1;
    m_table[261] = 1;
}

void TCAppEnv::SetDefaultPrintSettings()
{
    TCPrintOptions(m_print.data()).SetDefaults();
}

// Copies the values into this object's own paper and pagination, so the two objects share nothing
// through them. m_print, m_styles, m_grapAtt and m_bullets are not copied and keep their present
// contents.
void TCAppEnv::CopyFrom(const TCAppEnv& other)
{
    m_signature = other.m_signature;
    m_face1 = other.m_face1;
    m_face2 = other.m_face2;
    m_options = other.m_options;
    m_table = other.m_table;
    SetDefaultPaperSize(other.m_paper.get());
    SetDefaultPagination(other.m_pagination.get());
    m_layout1 = other.m_layout1;
    m_layout2 = other.m_layout2;
    m_paraAtt = other.m_paraAtt;
    m_textAtt = other.m_textAtt;
}

void TCAppEnv::SetDefaultPaperSize(const TCPaperSize* paper)
{
    if (paper)
        *m_paper = *paper;
}

void TCAppEnv::SetDefaultPagination(const TCPagination* pagination)
{
    if (pagination)
        m_pagination->CopyFrom(*pagination);
}

// Takes ownership and destroys the old table, so pointers obtained earlier from GetStyleAttArray
// become invalid. Null keeps the current table.
void TCAppEnv::ReplaceStyleTable(std::unique_ptr<TCStyleAttArray> table)
{
    if (table)
        m_styles = std::move(table);
}

// The stored id must match exactly: 1041 gives 2, while the not-chosen value 0x0800 and unknown
// ids give -1.
int TCAppEnv::GetUiLanguageIndex() const
{
    const uint16_t lang = GetOptionU16(1898);
    for (int i = 0; i < 4; ++i)
        if (kUiLanguages[i] == lang)
            return i;
    return -1;
}

// Runs once per settings file: bit 0x08 of option byte 1901 records that it was done, even if no
// face matched. Without the bit, a user who later picks the old face again would have it replaced
// at the next call.
void TCAppEnv::ConvertDefaultFaces()
{
    uint8_t flags = GetOptionU8(1901);
    if (flags & 0x08)
        return;
    const QString old = FromU16(u"바탕");
    for (QString* face : {&m_face1, &m_face2})
        if (*face == old)
            *face = FromU16(u"바탕체");
    SetOptionU8(1901, flags | 0x08);
}

QString TCAppEnv::GetSignature() const
{
    QString s;
    for (uint16_t u : m_signature) {
        if (!u)
            break;
        s.append(QChar(u));
    }
    return s;
}

// ---- option access ---------------------------------------------------------------------

size_t TCAppEnv::OptionIndex(size_t fileOffset, size_t width) const
{
    // Both ends of the value are checked, so a four-byte access at the last byte of the block
    // fails too. The assertion is compiled out of release builds; a new offset has to be right by
    // itself.
    Q_ASSERT_X(fileOffset >= kOptionOffset && fileOffset + width <= kOptionOffset + kOptionSize, "TCAppEnv",
               "option offset outside the option block");
    return fileOffset - kOptionOffset;
}

uint8_t TCAppEnv::GetOptionU8(size_t off) const { return m_options[OptionIndex(off, 1)]; }
void TCAppEnv::SetOptionU8(size_t off, uint8_t v) { m_options[OptionIndex(off, 1)] = v; }
uint16_t TCAppEnv::GetOptionU16(size_t off) const { return fw::GetU16(&m_options[OptionIndex(off, 2)]); }
void TCAppEnv::SetOptionU16(size_t off, uint16_t v) { fw::PutU16(&m_options[OptionIndex(off, 2)], v); }
uint32_t TCAppEnv::GetOptionU32(size_t off) const { return fw::GetU32(&m_options[OptionIndex(off, 4)]); }
void TCAppEnv::SetOptionU32(size_t off, uint32_t v) { fw::PutU32(&m_options[OptionIndex(off, 4)], v); }

QString TCAppEnv::GetOptionString(size_t off, size_t maxUnits) const
{
    return fw::RecordView(m_options.data(), m_options.size()).Utf16z(OptionIndex(off, maxUnits * 2), maxUnits);
}

void TCAppEnv::SetOptionString(size_t off, const QString& s, size_t maxUnits)
{
    const size_t base = OptionIndex(off, maxUnits * 2);
    // Always leaves room for the terminator.
    const size_t n = std::min<size_t>(size_t(s.size()), maxUnits - 1);
    // The full width is written, so no tail of a longer earlier text stays in the file. A text of
    // 6 units in a field of 16 is followed by 10 zeros, and a field of 258 holds at most 257
    // units.
    for (size_t i = 0; i < maxUnits; ++i)
        fw::PutU16(&m_options[base + 2 * i], i < n ? s[qsizetype(i)].unicode() : 0);
}

// ---- the settings file -----------------------------------------------------------------

void TCAppEnv::SetSaveFaultForTesting(qint64 failAfterBytes) { g_saveFaultAfter = failAfterBytes; }

// The storing and loading halves must name the same blocks in the same order and sizes, because
// the fixed part carries no tags or lengths. Loading can throw halfway and leave the object partly
// filled; LoadFromBytes deals with that.
void TCAppEnv::Serialize(fw::Archive& ar)
{
    auto writeFace = [&](const QString& face) {
        fw::RecordBuffer b;
        b.Utf16z(0, face.left(int(kFaceUnits) - 1), kFaceUnits);
        ar.Write(b.data(), b.size());
    };
    auto readFace = [&](QString& face) {
        uint8_t b[kFaceUnits * 2];
        ar.ReadExact(b, sizeof b);
        // Reads one unit less than the field holds, so a field without a terminator still gives a
        // name that writeFace can store whole.
        face = fw::RecordView(b, sizeof b).Utf16z(0, kFaceUnits - 1);
    };

    if (ar.IsStoring()) {
        // The live numbering choice is kept in m_bullets; it is copied into the options before
        // they are written because ClampAfterLoad restores it from there.
        SetOptionU8(1322, uint8_t(m_bullets->currentNumbering));
        fw::RecordBuffer sig;
        for (size_t i = 0; i < kSignatureUnits; ++i)
            sig.U16(2 * i, m_signature[i]);
        ar.Write(sig.data(), sig.size());
        ar.Write(m_options.data(), m_options.size());
        ar.Write(m_table.data(), m_table.size());
        ar.Write(m_print.data(), m_print.size());
        ar.Write(m_paraAtt.data(), m_paraAtt.size());
        ar.Write(m_textAtt.data(), m_textAtt.size());
        for (const TCPageLayout* l : {&m_layout1, &m_layout2}) {
            fw::RecordBuffer b(TCPageLayout::kRecordSize);
            l->Write(b, 0);
            ar.Write(b.data(), b.size());
        }
        writeFace(m_face1);
        writeFace(m_face2);
        m_paper->Serialize(ar);
        m_pagination->Serialize(ar);
        m_grapAtt->Serialize(ar);
        m_bullets->Serialize(ar);
        return;
    }

    uint8_t sig[kSignatureUnits * 2];
    ar.ReadExact(sig, sizeof sig);
    for (size_t i = 0; i < kSignatureUnits; ++i)
        m_signature[i] = fw::GetU16(sig + 2 * i);
    ar.ReadExact(m_options.data(), m_options.size());
    ar.ReadExact(m_table.data(), m_table.size());
    ar.ReadExact(m_print.data(), m_print.size());
    ar.ReadExact(m_paraAtt.data(), m_paraAtt.size());
    ar.ReadExact(m_textAtt.data(), m_textAtt.size());
    for (TCPageLayout* l : {&m_layout1, &m_layout2}) {
        std::vector<uint8_t> b(TCPageLayout::kRecordSize);
        ar.ReadExact(b.data(), b.size());
        l->Read(fw::RecordView(b), 0);
    }
    readFace(m_face1);
    readFace(m_face2);
    m_paper->Serialize(ar);
    m_pagination->Serialize(ar);
    m_grapAtt->Serialize(ar);
    m_bullets->Serialize(ar);

    // A table from before the twentieth built-in style gets it in its place.
    if (m_bullets->GetSize() == 19) {
        // Remembered and restored so that adding the style leaves the selected number unchanged.
        const int current = m_bullets->current;
        TCBullet added;
        added.BuildBuiltIn(23, UiLanguage());
        // The result 19 means the style was appended as the twentieth entry; if an equal one was
        // already there, the table is left alone. The entry at 18 is then copied before being
        // overwritten, goes to 19 and takes type 24, since 23 now belongs to the new one. This
        // restores the order CreateParts builds.
        if (m_bullets->FindOrAdd(added) == 19) {
            TCBullet moved;
            moved.CopyFrom(*m_bullets->GetAt(18));
            m_bullets->ReplaceAt(18, &added);
            m_bullets->ReplaceAt(19, &moved);
            m_bullets->GetAt(19)->type = 24;
        }
        m_bullets->current = current;
    }
    // Has to follow the bullet table, because it sets that table's current numbering.
    ClampAfterLoad();
}

// Brings options read from a file back to values the rest of the program can use. A value out of
// range is replaced or clamped rather than causing the whole file to be rejected.
void TCAppEnv::ClampAfterLoad()
{
    // The last unit of each text field is forced to zero, for the first list the one at 712 + 2 ×
    // 15 = 742, so a reader that looks for the terminator finds it inside the field.
    for (const LineBreakList& l : kLineBreakLists)
        SetOptionU16(l.offset + 2 * (l.units - 1), 0);
    SetOptionU16(kStyleSheetName + 2 * (kPathUnits - 1), 0);
    SetOptionU16(kNewDocumentPath + 2 * (kPathUnits - 1), 0);

    // The three values depend on each other and are checked in this order: the second must differ
    // from the corrected first, and the third falls back to the first plus 6. An outline of 3
    // gives 9, and the largest, 12, gives 18, so the fallback always lies within the accepted 6 to
    // 18.
    uint8_t outline = GetOptionU8(1320);
    if (outline > 12)
        SetOptionU8(1320, outline = 0);
    const uint8_t previous = GetOptionU8(1321);
    if (previous == outline || previous > 12)
        SetOptionU8(1321, 12);
    const uint8_t bullet = GetOptionU8(1322);
    if (bullet < 6 || bullet > 18)
        SetOptionU8(1322, uint8_t(outline + 6));
    m_bullets->currentNumbering = GetOptionU8(1322);

    // Values that the option editors keep within bounds come back within them.
    SetOptionU16(82, std::clamp<uint16_t>(GetOptionU16(82), 1, 100));
    // Compared as a signed number, so a stored 0xFFFF counts as -1 and becomes 10, not 400.
    SetOptionU16(602, uint16_t(std::clamp<int16_t>(int16_t(GetOptionU16(602)), 10, 400)));
    if (GetOptionU8(604) > 3)
        SetOptionU8(604, 2);
    if (GetOptionU8(605) > 1)
        SetOptionU8(605, 0);
    if (GetOptionU8(625) > 2)
        SetOptionU8(625, 0);
    if (GetOptionU32(700) > 2)
        SetOptionU32(700, 1);
    if (GetOptionU8(1328) > 1)
        SetOptionU8(1328, 1);
    SetOptionU8(1329, std::clamp<uint8_t>(GetOptionU8(1329), 1, 15));
    SetOptionU8(1896, std::clamp<uint8_t>(GetOptionU8(1896), 1, 16));
    if (GetUiLanguageIndex() < 0)
        SetOptionU16(1898, kUiLanguageNotChosen);
    TCPrintOptions(m_print.data()).ClampLoaded();
}

void TCAppEnv::LoadFromBytes(const QByteArray& bytes)
{
    // Only our own file is read: the signature block must match exactly.
    bool ours = size_t(bytes.size()) >= kFixedFileSize;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    constexpr size_t textUnits = std::size(kSignatureText) - 1;
    // The length test comes first, so a short file is not read past its end, and the loop stops at
    // the first difference. The text has 22 units; the rest of the signature block must be zero.
    for (size_t i = 0; ours && i < kSignatureUnits; ++i)
        ours = fw::GetU16(data + 2 * i) == (i < textUnits ? uint16_t(kSignatureText[i]) : 0);
    if (ours) {
        // Covers the whole read, including the paper, pagination and bullet records; their
        // exceptions end below in the defaults.
        QuietModelMessages quiet;
        try {
            fw::MemFile file(std::vector<uint8_t>(bytes.begin(), bytes.end()));
            fw::Archive ar(&file, fw::Archive::Load, 512);
            Serialize(ar);
            return;
        } catch (const fw::Exception&) {
        } catch (const fw::RecordError&) {
        }
    }
    // A failed read may already have changed paper, layouts or bullets, which SetDefaults does not
    // touch, so the parts are built anew first. The style table is renewed with them.
    CreateParts();
    SetDefaults();
}

void TCAppEnv::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize) {
        SetDefaults();
        return;
    }
    // The read is limited as well, so a file that grows after the size check still cannot exceed
    // the maximum.
    LoadFromBytes(file.read(kMaxFileSize));
}

bool TCAppEnv::SaveToFile(const QString& path)
{
    // The new content goes to a temporary file beside the old one and replaces it only when
    // complete, so a failed save never costs the settings already saved.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    try {
        SaveFile out(file);
        fw::Archive ar(&out, fw::Archive::Store, 512);
        try {
            Serialize(ar);
            // Closed inside the try block so that an error while finishing the archive is handled
            // like one from Serialize.
            ar.Close();
        } catch (...) {
            // The archive is abandoned before the exception leaves its scope, so its destructor
            // does not try to finish a file that has already failed.
            ar.Abort();
            throw;
        }
    } catch (const fw::Exception&) {
        file.cancelWriting();
        return false;
    }
    // The rename happens here; when it fails the result is false and the old settings file
    // remains.
    return file.commit();
}

void TCAppEnv::LoadAppEnv()
{
    QString path;
    if (!GetUserDataPath(path, 1)) {
        SetDefaults();
        return;
    }
    // On a first run there is no settings file and the style table keeps its constructed state.
    if (!QFile::exists(path)) {
        SetDefaults();
        return;
    }
    LoadFromFile(path);
    // Follows the settings file because the sheet's name comes from the options just loaded.
    LoadStyleSheet();
}

void TCAppEnv::LoadStyleSheet(const QString& folder)
{
    const QString name = GetOptionString(kStyleSheetName, kPathUnits);
    bool ok = false;
    {
        QuietModelMessages quiet;
        try {
            ok = m_styles->LoadStyleSheet(name, folder);
        } catch (const fw::Exception&) {
            ok = false;
        } catch (const fw::RecordError&) {
            ok = false;
        }
    }
    if (ok)
        return;
    // A failed load may have filled the table partly, so a fresh one replaces it. It is then saved
    // under the same name for the next start to find; if that fails, the program goes on with the
    // table in memory.
    m_styles = std::make_unique<TCStyleAttArray>();
    QuietModelMessages quiet;
    try {
        m_styles->SaveStyleSheet(name, folder);
    } catch (const fw::Exception&) {
    }
}

// False when there is no user folder or file name, or when saving fails. The style sheet is a
// separate file and is not written here.
bool TCAppEnv::SaveAppEnv()
{
    QString path;
    return GetUserDataPath(path, 1) && SaveToFile(path);
}
