/*
 * Manages the page number formats of a document, each a fixed-size byte record with a start page,
 * a length and a first number. FindFormat picks the record for a page, GetPageNumber turns the
 * page into its number, and BuildPageNumberText and DrawPageNumber make that visible. A length of
 * 0 means open-ended. Lookup takes the first match, so it depends on the formats standing in page
 * order; SetFormat rebuilds the list to keep it ordered and without gaps.
 */
#include "model/pagenumbering.h"

#include <algorithm>

#include "framework/archive.h"
#include "framework/gdi/muldiv.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/modelprompt.h"
#include "model/numberstyle.h"

// ---- TCPageNumberFormat ----

uint16_t TCPageNumberFormat::U16(size_t off) const { return fw::GetU16(m_b.data() + off); }
// Offsets count bytes from the start of the record and must leave room for the whole value.
uint32_t TCPageNumberFormat::U32(size_t off) const { return fw::GetU32(m_b.data() + off); }
void TCPageNumberFormat::PutU16(size_t off, uint16_t v) { fw::PutU16(m_b.data() + off, v); }
void TCPageNumberFormat::PutU32(size_t off, uint32_t v) { fw::PutU32(m_b.data() + off, v); }

QString TCPageNumberFormat::Text(size_t off, size_t units) const
{
    return fw::RecordView(m_b.data(), kSize).Utf16z(off, units);
}

void TCPageNumberFormat::SetText(size_t off, size_t units, const QString& t)
{
    // A text that fills the field is cut to two units less than it holds: in a field of 32, 31
    // characters stay whole but 32 become 30. The loop then writes zeros up to the end, which
    // terminates the text and wipes what a longer one left behind.
    const QString s = size_t(t.size()) < units ? t : t.left(qsizetype(units) - 2);
    for (size_t i = 0; i < units; ++i)
        PutU16(off + 2 * i, i < size_t(s.size()) ? s[qsizetype(i)].unicode() : 0);
}

void TCPageNumberFormat::SetDefault()
{
    // Clearing first gives a defined 0 to the fields that none of the calls below set.
    m_b.fill(0);
    SetStart(1);
    SetLength(0);
    SetStartNumber(1);
    SetVerticalPos(2);
    SetAlignment(1);
    // Converts 2 mm to twips: 2 * 14400 / 254 is about 113.
    SetDistance(uint16_t(fw::MulDiv(2, 14400, 254)));
    SetSize(200);
    m_b[17] = 1;                                   // rule line style
    SetRuleWidth(uint8_t(fw::MulDiv(10, 144, 254)));
    m_b[19] = 2;                                   // rule option
    SetPrefix(QStringLiteral("- "));
    SetSuffix(QStringLiteral(" -"));
}

// ---- TCPagination ----

void TCPagination::Reset()
{
    m_optionA = m_optionB = 0;
    m_optionC = 0;
    m_entries.assign(1, TCPageNumberFormat());
}

// Puts format i back to its defaults; an index outside the list is ignored.
void TCPagination::SetFormatIndex(int i)
{
    if (i >= 0 && i < GetCount())
        m_entries[size_t(i)].SetDefault();
}

TCPageNumberFormat* TCPagination::GetFormat(int i)
{
    return i >= 0 && i < GetCount() ? &m_entries[size_t(i)] : nullptr;
}

const TCPageNumberFormat* TCPagination::GetFormat(int i) const
{
    return i >= 0 && i < GetCount() ? &m_entries[size_t(i)] : nullptr;
}

// An open format matches whatever the page, even one ahead of its start, and a start of 0 or less
// ends the search. Without a match the first format is returned, so a result does not prove that
// the page lies in its range; GetPageNumber tests that again.
const TCPageNumberFormat* TCPagination::FindFormat(int page) const
{
    for (const TCPageNumberFormat& f : m_entries) {
        if (f.GetStart() <= 0)
            break;
        if (f.GetLength() == 0 || (page >= f.GetStart() && page <= f.GetStart() + f.GetLength() - 1))
            return &f;
    }
    return m_entries.empty() ? nullptr : &m_entries.front();
}

// Returns 0 when the page has no number. A format from page 3 whose first number is 1 gives page 7
// the number 1 + 7 - 3 = 5. The page count is only checked for being positive.
int TCPagination::GetPageNumber(int page, int pageCount) const
{
    if (page < 1 || pageCount < 1)
        return 0;
    const TCPageNumberFormat* f = FindFormat(page);
    if (!f || f->GetStartNumber() < 1)
        return 0;
    const int start = f->GetStart();
    if (start >= 1 && page >= start && (f->GetLength() == 0 || start + f->GetLength() > page))
        return f->GetStartNumber() + page - start;
    return 0;
}

// Last page of the range, inclusive: start 4 and length 3 end at 6. An open format ends where the
// caller says.
int TCPagination::GetRangeEnd(const TCPageNumberFormat& f, int defaultEnd)
{
    if (f.GetStart() <= 0)
        return 0;
    if (f.GetLength() == 0)
        return defaultEnd;
    return f.GetStart() + f.GetLength() - 1;
}

// Returns the length of the text, 0 when there is no number to show. The alternate receives the
// bare number without prefix or suffix, and only for circled digits above 15; otherwise it keeps
// its old content, so the caller must clear it.
int TCPagination::BuildPageNumberText(const TCPageNumberFormat& f, QString& out, QString* alternate, int number,
                                      bool withPrefix, bool withSuffix, int total)
{
    out.clear();
    if (number < 1)
        return 0;
    if (withPrefix)
        out += f.GetPrefix();
    out += FormatNumberInStyle(number, f.GetNumberStyle(), total);
    if (number > 15 && f.GetNumberStyle() == kNumberStyleCircledDigits && alternate)
        *alternate = FormatNumberInStyle(number, kNumberStyleCircledDigits, total);
    if (withSuffix)
        out += f.GetSuffix();
    return int(out.size());
}

void TCPagination::DrawPageNumber(const TCPageNumberFormat& f, TCPageNumberTarget* target, const TRect& r,
                                  int number, double scale, bool parity)
{
    if (number < 1 || !target)
        return;
    QString text;
    if (BuildPageNumberText(f, text, nullptr, number, true, true, 1) == 0)
        return;
    // Adding a half and cutting off rounds correctly only for values that aren't negative, as
    // sizes and distances are here.
    auto round = [](double x) { return int(x + 0.5); };
    const int size = f.GetSize() ? f.GetSize() : 200;
    // The box is 40 units taller than the type: size 200 at scale 0.05 gives a height of 12 and a
    // font size of 10. The lower limits keep both from vanishing at small scales.
    const int h = std::max(4, round((size + 40) * scale));
    const int d = std::max(1, round(f.GetDistance() * scale));
    const int fs = std::max(4, round(size * scale));
    const bool rule = f.GetFlags() & TCPageNumberFormat::kRuleFlag;
    // With the rule on, the box is at least 20 mm wide, about 1134 twips before scaling, so a
    // short number still gets a visible line.
    const int w0 = rule ? round(fw::MulDiv(20, 14400, 254) * scale) : 0;
    const int width = std::max(w0, target->MeasureSampleText(text, fs, f.GetStyle(), f.GetFaceName()));

    TRect box;
    // Position 1 centres the box in the height of r; the others put it outside r, below for 2 and
    // 6 and above otherwise, with the distance d in between.
    switch (f.GetVerticalPos()) {
    case 1:
        box.top = r.top + ((r.bottom - r.top) / 2 - h / 2);
        break;
    case 2:
    case 6:
        box.top = r.bottom + d;
        break;
    default:
        box.top = r.top - d - h;
        break;
    }
    box.bottom = box.top + h;
    int align = f.GetAlignment();
    // 3 and 4 are mirrored settings resolved by parity: with parity set, 3 goes left and 4 goes
    // right, and without it the other way round.
    if (align == 3)
        align = parity ? 0 : 2;
    else if (align == 4)
        align = parity ? 2 : 0;
    if (align == 1)
        box.left = r.left + ((r.right - r.left) / 2 - width / 2);
    else if (align == 2)
        box.left = r.right - width;
    else
        box.left = r.left;
    box.right = box.left + width;

    // The line runs along the bottom of the box, at least one unit thick; colour 0xFFFFFFFF leaves
    // it out.
    if (rule && f.GetRuleWidth() > 0 && f.GetRuleColor() != 0xFFFFFFFF)
        target->DrawStraightLine(box.left, box.bottom, box.right, box.bottom,
                                 std::max(1, round(f.GetRuleWidth() * scale)), f.GetRuleColor());
    target->DrawSampleText(box, text, fs, f.GetStyle(), f.GetTextColor(), f.GetFaceName());
}

// Gives the index of the first format that starts at or after f, or the count if none does. The
// loop goes on after the hit because it also lifts starts below 1 to 1 in the whole list.
int TCPagination::FindInsertIndex(const TCPageNumberFormat& f)
{
    int index = GetCount();
    for (int i = 0; i < GetCount(); ++i) {
        TCPageNumberFormat& e = m_entries[size_t(i)];
        if (e.GetStart() < 1)
            e.SetStart(1);
        if (index == GetCount() && e.GetStart() >= f.GetStart())
            index = i;
    }
    return index;
}

void TCPagination::SetFormat(const TCPageNumberFormat& f, bool wholeDocument)
{
    if (wholeDocument) {
        m_entries.assign(1, f);
        return;
    }
    // Has to run before the list is copied, so that old already has the corrected starts.
    const size_t i = size_t(FindInsertIndex(f));
    const int s = f.GetStart(), l = f.GetLength();
    const std::vector<TCPageNumberFormat> old = m_entries;
    std::vector<TCPageNumberFormat> out;
    std::vector<TCPageNumberFormat> after;

    // Before: formats that start ahead of f; one that strictly holds f is cut at f's start and its
    // remainder after f goes on as the first format behind it.
    bool split = false;
    for (size_t k = 0; k < i && k < old.size(); ++k) {
        TCPageNumberFormat e = old[k];
        // Pages 1 to 10 numbered from 1, with f on 4 to 6, give a cut of 3. The head keeps 1 to 3,
        // and the remainder starts at page 7 with number 1 + 3 + 3 = 7 and length 10 - 6 = 4.
        if (!split && e.GetStart() < s && e.GetStart() + e.GetLength() > s + l) {
            const int cut = s - e.GetStart();
            TCPageNumberFormat head = e;
            head.SetLength(cut);
            out.push_back(head);
            e.SetStart(s + l);
            e.SetStartNumber(e.GetStartNumber() + cut + l);
            e.SetLength(e.GetLength() - (cut + l));
            after.push_back(e);
            split = true;
            continue;
        }
        out.push_back(e);
    }
    out.push_back(f);
    if (i < old.size())
        after.insert(after.end(), old.begin() + std::ptrdiff_t(i), old.end());
    else if (!split && !old.empty())
        after.push_back(old.back()); // the last format also goes on behind f

    // After: an open f ends the list; otherwise formats that end inside f go, and the first that
    // reaches past f starts right after it, its numbers shifted to match.
    if (l != 0) {
        size_t k = 0;
        while (k < after.size() && after[k].GetLength() != 0 && after[k].GetStart() + after[k].GetLength() < s + l)
            ++k;
        if (k < after.size()) {
            TCPageNumberFormat& e = after[k];
            // The number is shifted first because the calculation still needs the old start.
            e.SetStartNumber(e.GetStartNumber() + (s + l - e.GetStart()));
            e.SetStart(s + l);
            out.insert(out.end(), after.begin() + std::ptrdiff_t(k), after.end());
        }
    }

    // Contiguous ranges: a format overtaken by the next one goes; each but the last ends where the
    // next begins.
    size_t k = 0;
    // After an erase k stays where it is, since a new pair now meets there.
    while (k + 1 < out.size()) {
        if (out[k].GetStart() >= out[k + 1].GetStart())
            out.erase(out.begin() + std::ptrdiff_t(k));
        else
            ++k;
    }
    // Starts of 1, 4 and 7 give the first two formats a length of 3 each; the last keeps its own
    // length and so may stay open.
    for (size_t j = 0; j + 1 < out.size(); ++j)
        out[j].SetLength(out[j + 1].GetStart() - out[j].GetStart());
    m_entries = std::move(out);
}

void TCPagination::CopyFrom(const TCPagination& other)
{
    m_optionA = other.m_optionA;
    m_optionB = other.m_optionB;
    m_optionC = other.m_optionC;
    m_entries = other.m_entries;
}

int TCPagination::IsEqual(const TCPagination* other) const
{
    if (!other)
        return 0;
    return m_optionA == other->m_optionA && m_optionB == other->m_optionB && m_optionC == other->m_optionC &&
           m_entries == other->m_entries;
}

// The element has an 8-byte head, with the options at 0, 1 and 6, the count at 2 and the record
// size at 4; the records follow as its tail. An unreadable element fails the load, while a tail
// that doesn't fit is reported and replaced by the reset state.
void TCPagination::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer b(8);
        b.U8(0, m_optionA);
        b.U8(1, m_optionB);
        b.U16(2, uint16_t(m_entries.size()));
        b.U16(4, uint16_t(TCPageNumberFormat::kSize));
        b.U16(6, m_optionC);
        std::vector<uint8_t> tail;
        for (const TCPageNumberFormat& f : m_entries)
            tail.insert(tail.end(), f.data(), f.data() + TCPageNumberFormat::kSize);
        WriteModelElement(ar, kTag, b, tail);
        return;
    }
    ModelElement e;
    if (!ReadModelElement(ar, kTag, 8, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    m_optionA = v.U8(0);
    m_optionB = v.U8(1);
    m_optionC = v.U16(6);
    const size_t count = v.U16(2);
    const size_t size = v.U16(4);
    // The tail must hold exactly the announced formats; anything else is repaired like a bad size.
    if (count == 0 || size != TCPageNumberFormat::kSize || e.tail.size() != count * size) {
        ShowModelMessage(kRepairedMessage);
        // Also clears the options just read, so nothing of the rejected element remains.
        Reset();
        return;
    }
    m_entries.clear();
    // The length check above guarantees that record k, at k * size, lies wholly inside the tail.
    for (size_t k = 0; k < count; ++k)
        m_entries.emplace_back(e.tail.data() + k * size);
}
