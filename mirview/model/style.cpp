/*
 * Keeps a table of named styles and works out what a style yields once its parents are taken into
 * account. Masks say which attributes a style sets itself, and the resolving methods follow parent
 * ids through the table to fill the bits still open. Build copies the user's defaults or makes one
 * base style, then adds the missing built-in styles from resource names and a fixed list of sizes.
 * Serialize writes a count and then the styles that m_saveMode selects; the style sheet methods
 * put the same stream into a file behind a signature.
 */
#include "model/style.h"

#include <algorithm>
#include <cstring>
#include <set>

#include <QSaveFile>

#include "dialogs/bullet.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "model/elementio.h"
#include "model/fonttable.h"
#include "model/modelhooks.h"

namespace {

constexpr int kBuiltInCount = 30;
constexpr int kTabStyleNameA = 21619;
constexpr int kTabStyleNameB = 21620;

// Row k belongs to the k-th name of BuiltInStyleNames, so the rows and the resource strings must
// stay in the same order.
struct BuiltInRow {
    uint16_t size;   // points
    uint16_t indent; // points
    uint8_t flag;
    uint8_t alignment;
    uint16_t styleBits;
    // Style id that goes into m_next; 0 means none.
    uint16_t next;
};

// Headings and body sizes of the thirty styles every table carries.
constexpr BuiltInRow kBuiltInRows[kBuiltInCount] = {
    {16, 0, 1, 0, 0, 0},       {14, 0, 1, 0, 0, 0},       {12, 30, 1, 0, 0, 0},      {10, 30, 0, 0, 0, 0},
    {10, 60, 0, 0, 0, 0},      {10, 60, 0, 0, 0, 0},      {10, 90, 0, 0, 0, 0},      {10, 90, 0, 0, 0, 0},
    {10, 120, 0, 0, 0, 0},     {10, 0, 0, 0, 0, 0},       {10, 30, 0, 0, 0, 0},      {10, 60, 0, 0, 0, 0},
    {10, 90, 0, 0, 0, 0},      {10, 120, 0, 0, 0, 0},     {10, 150, 0, 0, 0, 0},     {10, 180, 0, 0, 0, 0},
    {10, 210, 0, 0, 0, 0},     {10, 240, 0, 0, 0, 0},     {10, 0, 0, 0, 0, 0},       {10, 0, 0, 0, 0, 0},
    {10, 0, 0, 0, 0, 0},       {10, 0, 0, 0, 0, 0},       {10, 0, 0, 0, 0, 0},       {10, 0, 0, 0, 0, 0},
    {36, 0, 0, 2, 0x8000, 1},  {26, 0, 0, 0, 0x8000, 1},  {22, 5, 0, 0, 0x4000, 1},  {16, 10, 0, 0, 0x8000, 1},
    {14, 0, 0, 0, 0x4000, 1},  {12, 0, 0, 0, 0x8000, 1},
};

// The two styles that come with a pair of tab stops.
void AddStyleTabs(TCStyleAtt& style)
{
    // value() returns a copy, which the const reference keeps alive to the end of the function. An
    // index outside the list gives an empty string instead of failing.
    const QString& a = BuiltInStyleNames().value(kTabStyleNameA - kStyleNameFirstBuiltIn);
    const QString& b = BuiltInStyleNames().value(kTabStyleNameB - kStyleNameFirstBuiltIn);
    // The empty name is turned away first: while the names are not loaded, a and b are empty too
    // and would match it.
    if (style.m_name.isEmpty() || (style.m_name != a && style.m_name != b))
        return;
    style.m_para.att.AddTabStop(30, 0, 2);
    style.m_para.att.AddTabStop(60, 0, 1);
}

// Writes the low byte first, without a length or terminator: U+AC00 becomes 00 AC. The caller
// stores the number of units elsewhere.
void AppendUtf16(std::vector<uint8_t>& out, const QString& s)
{
    for (QChar c : s) {
        out.push_back(uint8_t(c.unicode()));
        out.push_back(uint8_t(c.unicode() >> 8));
    }
}

// Keeps the closing separator: "/a/b.x" gives "/a/". Without a separator both searches return -1,
// so left(0) gives an empty string.
QString FolderPart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.left(slash + 1);
}

} // namespace

// ---- TCStyleAtt ----------------------------------------------------------------------------

TCStyleAtt::TCStyleAtt()
{
    SetDefault();
}

TCStyleAtt::~TCStyleAtt() = default;

void TCStyleAtt::SetDefault()
{
    m_flags = 3;
    m_id = 1;
    m_name = fw::LoadResourceString(kStyleNameDefault);
    m_option = 0;
    m_hangulFace.clear();
    m_latinFace.clear();
    m_textAtt.SetDefault();
    // An empty mask means the style sets no text attribute itself, so all of them are taken from
    // its parents when resolved.
    m_textMask = 0;
    m_para = TCParaAttChange{};
    m_parent = 0;
    m_next = 0;
    m_extra16 = 0;
    m_extra8 = 0;
    m_bullet.reset();
}

// Takes over the id and flags as well, so a caller that updates a style already in a table must
// put the old id back, as AddOrUpdateStyle does.
void TCStyleAtt::CopyFrom(const TCStyleAtt& o)
{
    if (&o == this)
        return;
    m_flags = o.m_flags;
    m_id = o.m_id;
    m_name = o.m_name;
    m_option = o.m_option;
    m_hangulFace = o.m_hangulFace;
    m_latinFace = o.m_latinFace;
    m_textAtt = o.m_textAtt;
    m_textMask = o.m_textMask;
    m_para = o.m_para;
    // m_id already holds the source's id here, so a source that names itself as parent is copied
    // as having none.
    m_parent = o.m_parent == m_id ? 0 : o.m_parent;
    m_next = o.m_next;
    m_extra16 = o.m_extra16;
    m_extra8 = o.m_extra8;
    SetBullet(o.m_bullet.get());
}

// The style keeps its own copy, and the caller still owns the bullet it passed. Null removes the
// present bullet.
void TCStyleAtt::SetBullet(const TCBullet* bullet)
{
    if (!bullet) {
        m_bullet.reset();
        return;
    }
    if (bullet == m_bullet.get())
        return;
    // The copy is finished before it replaces the old bullet, so an exception in CopyFrom leaves
    // the style as it was.
    auto copy = std::make_unique<TCBullet>();
    copy->CopyFrom(*bullet);
    m_bullet = std::move(copy);
}

// Gives null both for parent id 0 and for an id the table does not hold, so a dangling parent
// simply ends a walk.
TCStyleAtt* TCStyleAtt::GetParent(const TCStyleAttArray& table) const
{
    return m_parent ? table.FindById(m_parent) : nullptr;
}

// Returns 1 when id is this style or one of its ancestors. On the way it marks the next style and
// the ancestors it passes as used. The walk stops at the match, so ancestors above it stay
// unmarked, and an id of 0 or the style's own id marks nothing.
int TCStyleAtt::MarkChainUsed(TCStyleAttArray& table, uint16_t id)
{
    if (id == 0)
        return 0;
    if (id == m_id)
        return 1;
    if (TCStyleAtt* next = table.FindById(m_next))
        next->m_flags |= kFlagUsed;
    // Remembers the styles already visited, so parents that form a circle end the walk instead of
    // looping forever.
    std::set<const TCStyleAtt*> seen{this};
    for (TCStyleAtt* a = GetParent(table); a && seen.insert(a).second; a = a->GetParent(table)) {
        a->m_flags |= kFlagUsed;
        if (a->m_id == id)
            return 1;
    }
    return 0;
}

void TCStyleAtt::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The lengths are stored in 16 bits. Without the cut a name of 65536 units would be stored
        // with length 0 while its text still went into the tail.
        const QString name = m_name.left(0xFFFF);
        const QString hangul = m_hangulFace.left(0xFFFF);
        const QString latin = m_latinFace.left(0xFFFF);
        fw::RecordBuffer r(kFixedSize);
        r.U16(0, m_id);
        r.U16(2, uint16_t(name.size()));
        r.U16(4, uint16_t(hangul.size()));
        r.U16(6, uint16_t(latin.size()));
        m_textAtt.Write(r, 8);
        m_para.att.Write(r, 48);
        r.U32(144, m_textMask);
        r.U32(148, m_para.mask);
        r.U16(152, m_parent == m_id ? 0 : m_parent);
        r.U16(154, m_next);
        r.U16(156, m_extra16);
        // Tells the reader whether a bullet record follows this one, so it must agree with the
        // test after WriteModelElement.
        r.U8(158, m_bullet ? 1 : 0);
        r.U8(159, m_option);
        r.U8(160, m_extra8);
        std::vector<uint8_t> tail;
        AppendUtf16(tail, name);
        AppendUtf16(tail, hangul);
        AppendUtf16(tail, latin);
        WriteModelElement(ar, kTag, r, tail);
        if (m_bullet)
            m_bullet->Serialize(ar);
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    fw::RecordView v = e.View();
    const size_t nName = v.U16(2), nHangul = v.U16(4), nLatin = v.U16(6);
    // The lengths count UTF-16 units and must account for the whole tail: 2, 0 and 3 units need
    // exactly 10 bytes. This check keeps the three text reads below inside the tail.
    if (e.tail.size() != 2 * (nName + nHangul + nLatin))
        FailModelRead(kReadFailedMessage);
    fw::RecordView t(e.tail);
    m_id = v.U16(0);
    m_textAtt = TCTextAtt::Read(v, 8);
    m_para.att = TCParaAtt::Read(v, 48);
    // Files of a low format level carry no table-line option; give it the one the open decided.
    const CZelDoc::LoadContext& load = CZelDoc::GetLoadContext();
    if (load.lowFormatLevel)
        m_para.att.SetTableLineOption(load.convertedDocument ? 1 : 0);
    m_textMask = v.U32(144);
    m_para.mask = v.U32(148);
    m_parent = v.U16(152);
    m_next = v.U16(154);
    m_extra16 = v.U16(156);
    const bool hasBullet = v.U8(158) == 1;
    m_option = v.U8(159);
    m_extra8 = v.U8(160);
    // A length of 0 leaves the text as it is, so a freshly made style keeps the default name from
    // SetDefault.
    if (nName)
        m_name = t.Utf16(0, nName);
    if (nHangul)
        m_hangulFace = t.Utf16(2 * nName, nHangul);
    // Offsets are in bytes: with 2 and 1 units in front, the third text starts at 2 * 3 = 6.
    if (nLatin)
        m_latinFace = t.Utf16(2 * (nName + nHangul), nLatin);
    if (hasBullet) {
        auto bullet = std::make_unique<TCBullet>();
        bullet->Serialize(ar);
        m_bullet = std::move(bullet);
    } else {
        m_bullet.reset();
    }
}

// ---- built-in names ------------------------------------------------------------------------

const QStringList& BuiltInStyleNames()
{
    // Read again whenever the strings come from another source (another interface language).
    static QStringList names;
    // The lookup the names were read with. When it differs from the current one, the list is
    // emptied and filled again below.
    static fw::SatelliteLookup source = nullptr;
    if (const fw::SatelliteLookup now = fw::ResourceLookup(); now != source) {
        names.clear();
        source = now;
    }
    // When the first string is not available the list stays empty, and the next call tries again.
    if (names.isEmpty() && fw::HasResourceString(kStyleNameFirstBuiltIn)) {
        for (int k = 0; k < kBuiltInCount; ++k)
            names.append(fw::LoadResourceString(unsigned(kStyleNameFirstBuiltIn + k)));
    }
    // The reference stays valid, but a later call can replace the contents once the lookup has
    // changed.
    return names;
}

// An empty name never counts as built in, even if a string that failed to load put an empty entry
// in the list.
int IsBuiltInStyleName(const QString& name)
{
    return !name.isEmpty() && BuiltInStyleNames().contains(name) ? 1 : 0;
}

// ---- TCStyleAttArray -----------------------------------------------------------------------

const char TCStyleAttArray::kSheetSignature[] = "ORVANTA ZelMar Style Sheet 9.00";

// One set of callbacks shared by all tables, created on first use. A callback may be unset, so it
// is tested before it is called.
TCStyleServices& StyleServices()
{
    static TCStyleServices services;
    return services;
}

TCStyleAttArray::TCStyleAttArray() = default;
TCStyleAttArray::~TCStyleAttArray() = default;

void TCStyleAttArray::Build(const TCStyleAttArray* userDefaults)
{
    // The table is emptied before userDefaults is read, so userDefaults must be another table than
    // this one.
    RemoveAll();
    if (userDefaults && userDefaults->GetSize() > 0) {
        const QStringList& builtIn = BuiltInStyleNames();
        for (const auto& s : userDefaults->m_styles) {
            auto copy = std::make_unique<TCStyleAtt>();
            copy->CopyFrom(*s);
            // The first three built-in names are marked as used together with the first style,
            // which makes UpdateStyleCombos list them.
            const bool headline = !copy->m_name.isEmpty() && builtIn.size() >= 3 &&
                                  (copy->m_name == builtIn[0] || copy->m_name == builtIn[1] || copy->m_name == builtIn[2]);
            if (m_styles.empty() || headline)
                copy->m_flags |= TCStyleAtt::kFlagUsed;
            m_styles.push_back(std::move(copy));
        }
    } else {
        auto style = std::make_unique<TCStyleAtt>();
        // The base style sets all attributes, so a chain of parents that ends here leaves no bit
        // open.
        style->m_textMask = 0xFFFFFFFF;
        style->m_para.mask = 0xFFFFFFFF;
        style->m_flags = 3;
        m_styles.push_back(std::move(style));
    }
    // Runs last because it skips names already present: the user's settings for a built-in style
    // win over the fixed rows.
    AddMissingBuiltInStyles();
}

TCStyleAtt* TCStyleAttArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_styles[size_t(index)].get() : nullptr;
}

// The index must lie between 0 and the size; it is not checked. The ids are left alone, so the
// caller has to pick a place that keeps them ascending.
void TCStyleAttArray::Insert(int index, std::unique_ptr<TCStyleAtt> style)
{
    m_styles.insert(m_styles.begin() + index, std::move(style));
}

// Adds a copy under the lowest free id and returns that id, or 0 when the name is taken or the
// table is full. The id in the passed style is ignored.
uint16_t TCStyleAttArray::AddStyle(const TCStyleAtt& style)
{
    // Ids are 16 bits and 0 means none: a full table takes no more.
    if (FindByName(style.m_name) || m_styles.size() >= 0xFFFF)
        return 0;
    auto copy = std::make_unique<TCStyleAtt>();
    copy->CopyFrom(style);
    // Looks for the first gap, which relies on ascending ids. With ids 1, 2 and 4 the third style
    // has 4 > 3, so the copy goes to index 2 with id 3; without a gap it goes to the end.
    int index = GetSize();
    for (int i = 0; i < GetSize(); ++i) {
        if (m_styles[size_t(i)]->m_id > i + 1) {
            index = i;
            break;
        }
    }
    const uint16_t id = uint16_t(index + 1);
    copy->m_id = id;
    // The copied parent id may equal the id just given, which would make the style its own parent.
    if (copy->m_parent == id)
        copy->m_parent = 0;
    Insert(index, std::move(copy));
    return id;
}

// Matches by name. An existing style keeps its id, because other styles refer to it by that number
// in m_parent and m_next.
uint16_t TCStyleAttArray::AddOrUpdateStyle(const TCStyleAtt& style)
{
    TCStyleAtt* existing = FindByName(style.m_name);
    if (!existing)
        return AddStyle(style);
    const uint16_t id = existing->m_id;
    existing->CopyFrom(style);
    existing->m_id = id;
    // CopyFrom compared the parent with the source's id, so the check is repeated for the id that
    // was put back.
    if (existing->m_parent == id)
        existing->m_parent = 0;
    existing->m_flags = style.m_flags;
    return id;
}

// Leaves references to the id in other styles. The freed number is a gap that AddStyle can give to
// a new style, so parents should be cleared with ClearParentRefs before that happens.
int TCStyleAttArray::DeleteStyle(uint16_t id)
{
    auto it = std::find_if(m_styles.begin(), m_styles.end(), [&](const auto& s) { return s->m_id == id; });
    if (it == m_styles.end())
        return 0;
    m_styles.erase(it);
    return 1;
}

void TCStyleAttArray::ClearParentRefs(uint16_t id)
{
    for (auto& s : m_styles)
        if (s->m_parent == id)
            s->m_parent = 0;
}

void TCStyleAttArray::RemoveAll()
{
    m_styles.clear();
}

// The table owns the result. Inserting or sorting does not move the style itself, but the pointer
// ends with DeleteStyle or RemoveAll.
TCStyleAtt* TCStyleAttArray::FindById(uint16_t id) const
{
    for (const auto& s : m_styles)
        if (s->m_id == id)
            return s.get();
    return nullptr;
}

TCStyleAtt* TCStyleAttArray::FindByName(const QString& name) const
{
    for (const auto& s : m_styles)
        if (s->m_name == name)
            return s.get();
    return nullptr;
}

// An unknown id gives 0, the same as the first style, so the result alone does not show that the
// id exists.
int TCStyleAttArray::IndexOfId(uint16_t id) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_styles[size_t(i)]->m_id == id)
            return i;
    return 0;
}

QString TCStyleAttArray::MakeNewStyleName() const
{
    const QString pattern = fw::LoadResourceString(kStyleNameNewPattern);
    // Among count + 1 numbers one is always free.
    for (int n = 1; n <= GetSize() + 1; ++n) {
        // Puts the number where the pattern has "%d" or "%1", or else at its end: "Style%d" and
        // "Style" both give "Style3" for 3.
        QString name = pattern;
        if (name.contains(QLatin1String("%d")))
            name.replace(QLatin1String("%d"), QString::number(n));
        else if (name.contains(QLatin1String("%1")))
            name = name.arg(n);
        else
            name += QString::number(n);
        if (!FindByName(name))
            return name;
    }
    return {};
}

// Starts from the style's own settings and goes up through the parents, so the nearest style that
// sets an attribute decides it. On return the mask holds all bits set anywhere in the chain.
void TCStyleAttArray::ResolveCharAttribute(const TCStyleAtt& style, TCTextAtt& out, uint32_t& mask) const
{
    out = style.m_textAtt;
    mask = style.m_textMask;
    // A stored circle of parents ends at the first style met twice.
    std::set<const TCStyleAtt*> seen{&style};
    for (const TCStyleAtt* a = style.GetParent(*this); a && seen.insert(a).second; a = a->GetParent(*this)) {
        // Only bits still open are taken. With mask 0011 and a parent mask of 0110, the parent
        // supplies 0100 and the mask becomes 0111.
        MergeTextAttribute(out, a->m_textAtt, a->m_textMask & ~mask, 0, 0);
        mask |= a->m_textMask;
    }
}

void TCStyleAttArray::ResolveParaAttribute(const TCStyleAtt& style, TCParaAttChange& out) const
{
    out = style.m_para;
    std::set<const TCStyleAtt*> seen{&style};
    for (const TCStyleAtt* a = style.GetParent(*this); a && seen.insert(a).second; a = a->GetParent(*this)) {
        if (a->m_parent == a->m_id) // an ancestor naming itself ends the walk unapplied
            break;
        // As with text attributes, out.mask must be widened after the merge; doing it before would
        // leave no open bits to take.
        MergeParaAttribute(out, a->m_para, a->m_para.mask & ~out.mask);
        out.mask |= a->m_para.mask;
    }
}

// Without byId, only styles with new names are added and existing ones stay as they are. With
// byId, a style of the same id is overwritten, name included, and the others are matched by name.
void TCStyleAttArray::MergeTable(TCFontArray* fonts, const TCStyleAttArray& other, bool byId)
{
    for (const auto& s : other.m_styles) {
        if (!byId) {
            AddStyle(*s);
            continue;
        }
        if (TCStyleAtt* same = FindById(s->m_id)) {
            same->CopyFrom(*s);
            continue;
        }
        const uint16_t id = AddOrUpdateStyle(*s);
        // The style takes the id it had, unless another style holds that id already.
        if (id && id != s->m_id && !FindById(s->m_id)) {
            // Changing the id can break the ascending order that AddStyle needs to find gaps, so
            // the table is sorted again.
            FindById(id)->m_id = s->m_id;
            std::stable_sort(m_styles.begin(), m_styles.end(), [](const auto& a, const auto& b) { return a->m_id < b->m_id; });
        }
    }
    // Copied styles still carry face numbers from the other table's fonts, so they are looked up
    // again by name.
    RebindFonts(fonts);
}

// Face numbers have meaning only within one font table, while the face names carry over. A style
// with an empty face name keeps its number.
void TCStyleAttArray::RebindFonts(TCFontArray* fonts)
{
    if (!fonts)
        return;
    for (auto& s : m_styles) {
        if (!s->m_hangulFace.isEmpty())
            s->m_textAtt.SetHangulFace(uint16_t(fonts->FindOrAddFontByName(s->m_hangulFace)));
        if (!s->m_latinFace.isEmpty())
            s->m_textAtt.SetLatinFace(uint16_t(fonts->FindOrAddFontByName(s->m_latinFace)));
    }
}

// Passes on the sorted names of styles marked as used or read from the user's data; the others
// stay out of the boxes.
void TCStyleAttArray::UpdateStyleCombos() const
{
    QStringList names;
    for (const auto& s : m_styles)
        if (s->m_flags & (TCStyleAtt::kFlagUsed | TCStyleAtt::kFlagUserRead))
            names.append(s->m_name);
    names.sort();
    if (StyleServices().refillStyleCombos)
        StyleServices().refillStyleCombos(names);
}

void TCStyleAttArray::AddMissingBuiltInStyles()
{
    const QStringList& names = BuiltInStyleNames();
    // The second limit covers names that are not loaded: the list is then empty and nothing is
    // added.
    for (int k = 0; k < kBuiltInCount && k < names.size(); ++k) {
        // Without the satellite strings a row has no name to be found or added by.
        if (names[k].isEmpty() || FindByName(names[k]))
            continue;
        const BuiltInRow& row = kBuiltInRows[k];
        TCStyleAtt style;
        style.m_name = names[k];
        // Sizes and indents are stored in twentieths of a point: 16 points become 320, and an
        // indent of 30 becomes 600.
        style.m_textAtt.SetHangulSize(uint16_t(row.size * 20));
        style.m_textAtt.SetLatinSize(uint16_t(row.size * 20));
        style.m_para.att.SetFirstIndent(int16_t(row.indent * 20));
        style.m_textMask = 0xFFFFFF;
        style.m_para.mask = 0xFFFFFF;
        style.m_flags = row.flag ? 3 : 1;
        style.m_para.att.SetAlignment(row.alignment);
        style.m_textAtt.SetStyle(row.styleBits);
        style.m_next = row.next;
        // Needs the name set above to recognise the two styles, and must come before AddStyle,
        // which stores a copy.
        AddStyleTabs(style);
        AddStyle(style);
    }
}

void TCStyleAttArray::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The count goes in front of the styles, so it is worked out with the same flag test as
        // the writing loop. If the two differed, the reader would stop early or run past the last
        // style.
        uint32_t count = 0;
        for (const auto& s : m_styles)
            if (s->m_flags & m_saveMode)
                ++count;
        fw::RecordBuffer r(kFixedSize);
        r.U32(0, count);
        WriteModelElement(ar, kTag, r);
        for (const auto& s : m_styles)
            if (s->m_flags & m_saveMode)
                s->Serialize(ar);
        return;
    }

    // The present styles are gone before the first record is read, so a failed read does not bring
    // them back. LoadStyleSheet reads into a separate table for that reason.
    RemoveAll();
    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e) || !e.tail.empty())
        FailModelRead(kReadFailedMessage);
    const uint32_t count = e.View().U32(0);
    // Styles come one element at a time, so a count larger than the stream holds ends at the
    // stream's end instead of reserving room for it.
    for (uint32_t i = 0; i < count; ++i) {
        auto style = std::make_unique<TCStyleAtt>();
        style->Serialize(ar);
        // A built-in style gets the bit of the current mode, so storing again in that mode
        // includes it. Other styles are marked as read from the user's data.
        style->m_flags |= IsBuiltInStyleName(style->m_name) ? m_saveMode : TCStyleAtt::kFlagUserRead;
        m_styles.push_back(std::move(style));
    }
}

// Uses the given folder, else the user data path, else the current directory. An empty file name
// stands for the default name from the resources.
QString TCStyleAttArray::StyleSheetPath(const QString& fileName, const QString& folder)
{
    QString dir = folder;
    if (dir.isEmpty() && StyleServices().userDataPath)
        dir = StyleServices().userDataPath();
    if (dir.isEmpty())
        dir = QStringLiteral("./");
    // Cuts after the last separator, so a folder must end with one: "/a/b" would become "/a/".
    dir = FolderPart(dir);
    return dir + (fileName.isEmpty() ? fw::LoadResourceString(kStyleSheetDefaultFile) : fileName);
}

bool TCStyleAttArray::LoadStyleSheet(const QString& fileName, const QString& folder)
{
    fw::DiskFile file;
    try {
        file.Open(StyleSheetPath(fileName, folder), fw::DiskFile::ModeRead);
    } catch (const fw::FileException&) {
        // Only a sheet asked for by name is also looked for in the program folder; the default
        // sheet is not.
        if (fileName.isEmpty() || !StyleServices().programFolder)
            return false;
        QString program = StyleServices().programFolder();
        if (!program.isEmpty() && !program.endsWith(QLatin1Char('/')))
            program += QLatin1Char('/');
        try {
            file.Open(program + fileName, fw::DiskFile::ModeRead);
        } catch (const fw::FileException&) {
            return false;
        }
    }

    bool ok = false;
    {
        fw::Archive ar(&file, fw::Archive::Load, 4096);
        uint8_t header[kSheetHeaderSize] = {};
        // Stays 0 when the read throws, so an unreadable or too short file is treated like a wrong
        // signature.
        size_t got = 0;
        try {
            got = ar.Read(header, sizeof header);
        } catch (const fw::Exception&) {
        }
        // The signature and its terminator, compared exactly (letter case included).
        if (got < kSheetHeaderSize || std::memcmp(header, kSheetSignature, sizeof kSheetSignature) != 0) {
            ModelShowMessage(kSheetHeaderMismatchMessage, 0, fw::MB_YESNO | fw::MB_ICONQUESTION);
        } else {
            m_saveMode = kLoadSheet;
            // Read apart, so a damaged sheet leaves the table's own styles in place.
            TCStyleAttArray sheet;
            sheet.m_saveMode = kLoadSheet;
            try {
                sheet.Serialize(ar);
                // Reached only after the whole sheet was read. The old styles move into the local
                // table and are freed with it, so pointers to them end here.
                m_styles.swap(sheet.m_styles);
                ok = true;
            } catch (const fw::Exception&) {
            } catch (const fw::RecordError&) {
            }
        }
        ar.Abort();
    }
    file.Close();
    for (auto& s : m_styles)
        s->m_flags &= uint8_t(~TCStyleAtt::kFlagUsed);
    return ok;
}

bool TCStyleAttArray::SaveStyleSheet(const QString& fileName, const QString& folder)
{
    // Built whole in memory, then written beside the old sheet and renamed over it: a failed save
    // leaves the previous sheet as it was.
    bool ok = false;
    try {
        fw::MemFile bytes;
        fw::Archive ar(&bytes, fw::Archive::Store, 4096);
        uint8_t header[kSheetHeaderSize] = {};
        // Copies the text without its terminator. The zero-filled header supplies that byte, which
        // LoadStyleSheet compares too.
        std::memcpy(header, kSheetSignature, sizeof kSheetSignature - 1);
        ar.Write(header, sizeof header);
        m_saveMode = kSaveSheet;
        Serialize(ar);
        // Closing writes out what the archive still buffers, so it must come before the length and
        // data are taken from bytes.
        ar.Close();
        QSaveFile out(StyleSheetPath(fileName, folder));
        const qint64 size = qint64(bytes.GetLength());
        // commit() runs only after a complete write. If a step fails, the QSaveFile is destroyed
        // uncommitted and drops its temporary file.
        ok = out.open(QIODevice::WriteOnly) &&
             out.write(reinterpret_cast<const char*>(bytes.Data()), size) == size && out.commit();
    } catch (const fw::Exception&) {
        ok = false;
    }
    if (!ok)
        ModelShowMessage(kSheetWriteFailedMessage, 0, fw::MB_OK | fw::MB_ICONEXCLAMATION);
    return ok;
}
