/*
 * Turns a comma-separated catalogue value into a label definition, stores and loads that
 * definition as one element, and empties a document's pages for label use. A value is looked up by
 * section and key with ReadLabelCatalogValue and passed to ParseDefinition, which fills the
 * members that Serialize writes. SaveToFile runs the same Serialize over a file archive, so a
 * saved label has the same bytes as one stored in a document. RemoveLabelPageBodies works on the
 * document's pages alone and touches no label.
 */
#include "model/labelsheet.h"

#include <charconv>
#include <climits>

#include <QFile>
#include <QStandardPaths>
#include <QStringList>

#include "caret/caret.h"
#include "docfile/zeldoc.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/modelprompt.h"
#include "model/page.h"
#include "model/pagearray.h"

namespace {

// Whole numbers as the C library's wide atoi reads them: blanks, a sign, digits, anything after
// ignored; kept in a byte as the definition stores them.
uint8_t ToByte(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    long long v = 0;
    // Clamping at INT_MAX on each digit keeps long input from overflowing.
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i)
        v = std::min<long long>(v * 10 + (text[i].unicode() - '0'), INT_MAX);
    // Only the low eight bits remain: 300 becomes 44 and -1 becomes 255.
    return uint8_t(int(negative ? -v : v));
}

// Decimal numbers as a "%f" scan reads them; text without a number leaves the value as it was.
void ToFloat(const QString& text, float& value)
{
    QByteArray s = text.trimmed().toLatin1();
    const char* begin = s.constData();
    // std::from_chars accepts a minus sign but no plus, so a leading plus is skipped here. Empty
    // text is fine, because a QByteArray ends in a zero byte.
    if (*begin == '+')
        ++begin;
    float v = 0;
    const auto [end, ec] = std::from_chars(begin, s.constData() + s.size(), v);
    if (ec == std::errc() && end != begin)
        value = v;
}

} // namespace

void CLabel::ParseDefinition(const QString& line)
{
    m_kind = 1;
    // Seventeen fields end at their comma; the last is the rest of the line.
    QStringList f = line.split(QLatin1Char(','));
    // With 20 pieces, pieces 18 to 20 are joined again as field 18, and ToFloat then reads just
    // the number at its start.
    if (f.size() > kFieldCount) {
        const QStringList rest = f.mid(kFieldCount - 1);
        f = f.mid(0, kFieldCount - 1);
        f.append(rest.join(QLatin1Char(',')));
    }
    // Padding makes every index below valid. An empty field sets a byte to 0 but leaves a real at
    // its earlier value, so parsing into a used label can keep old measures.
    while (f.size() < kFieldCount)
        f.append(QString());
    m_number = ToByte(f[0]);
    m_name = f[1];
    m_byteA = ToByte(f[2]);
    m_byteB = ToByte(f[3]);
    ToFloat(f[4], m_values[0]);
    ToFloat(f[5], m_values[1]);
    m_byteC = ToByte(f[6]);
    m_byteD = ToByte(f[7]);
    // Fields 9 to 14 fill m_values[2] to m_values[7]; fields 11 and 12 are the sheet width and
    // height that the getters return.
    for (int i = 0; i < 6; ++i)
        ToFloat(f[8 + i], m_values[size_t(2 + i)]);
    m_byteE = ToByte(f[14]);
    m_byteF = ToByte(f[15]);
    ToFloat(f[16], m_values[8]);
    ToFloat(f[17], m_values[9]);
}

void CLabel::CopyFrom(const CLabel& other)
{
    *this = other;
}

void CLabel::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The length is stored in 16 bits, so the name is cut to 65535 units to keep length and
        // tail in step.
        const QString name = m_name.left(0xFFFF);
        fw::RecordBuffer r(kFixedSize);
        r.F32(0, m_values[0]);
        r.F32(4, m_values[1]);
        for (size_t i = 0; i < 6; ++i)
            r.F32(8 + 4 * i, m_values[2 + i]);
        r.F32(32, m_values[8]);
        r.F32(36, m_values[9]);
        // The offsets here must match those in the reading half below. The name itself goes in the
        // tail, two bytes per unit: a name of 20 units stores 20 here and 40 tail bytes.
        r.U16(40, uint16_t(name.size()));
        r.U8(42, uint8_t(m_kind));
        r.U8(43, m_number);
        r.U8(44, m_byteA);
        r.U8(45, m_byteB);
        r.U8(46, m_byteC);
        r.U8(47, m_byteD);
        r.U8(48, m_byteE);
        fw::RecordBuffer tail;
        tail.Utf16(0, name);
        WriteModelElement(ar, kTag, r, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const fw::RecordView r = e.View();
    const size_t units = r.U16(40);
    // The stored length is checked against the tail before any member is assigned, so a damaged
    // record leaves the label unchanged.
    if (e.tail.size() < units * 2)
        FailModelRead(kIdsReadFailed);
    m_values[0] = r.F32(0);
    m_values[1] = r.F32(4);
    for (size_t i = 0; i < 6; ++i)
        m_values[2 + i] = r.F32(8 + 4 * i);
    m_values[8] = r.F32(32);
    m_values[9] = r.F32(36);
    m_kind = r.U8(42);
    m_number = r.U8(43);
    m_byteA = r.U8(44);
    m_byteB = r.U8(45);
    m_byteC = r.U8(46);
    m_byteD = r.U8(47);
    m_byteE = r.U8(48);
    m_name = fw::RecordView(e.tail).Utf16(0, units);
}

bool CLabel::SaveToFile(const QString& path) const
{
    fw::DiskFile file;
    try {
        file.Open(path, fw::DiskFile::ModeWrite | fw::DiskFile::ModeCreate);
    } catch (const fw::FileException&) {
        ShowModelMessage(kIdsCreateFailed);
        return false;
    }
    try {
        fw::Archive ar(&file, fw::Archive::Store, 4096);
        // Serialize is not const because it also loads; with a storing archive it only reads the
        // members, so the cast changes nothing.
        const_cast<CLabel*>(this)->Serialize(ar);
        // The archive is closed before the file so that its buffered bytes still have an open file
        // to go to. A failure in this block returns false without showing message 9036.
        ar.Close();
        file.Close();
    } catch (const fw::Exception&) {
        return false;
    }
    return true;
}

QString ReadLabelCatalogValue(const QString& path, const QString& section, const QString& key)
{
    // A private-profile file read as it is: a value is the whole text after "=", commas included,
    // which rules out an INI reader that splits lists.
    QFile file(path);
    constexpr qint64 kMaxCatalogSize = 8 << 20;
    // A file above 8 MiB is treated like a missing one and gives an empty value, so it is never
    // read into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCatalogSize)
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    bool inSection = false;
    for (QString line : lines) {
        // Trimming also removes the carriage return that splitting at the newline leaves on files
        // with CR LF line ends.
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[Avery]" the bracket closes at index 6, so mid(1, 5) gives "Avery". Every
            // header line sets inSection afresh, which ends the previous section.
            inSection = close > 0 && line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || line.startsWith(QLatin1Char(';')))
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The first matching key wins, and its value is cut to 700 characters.
        if (eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().left(CLabel::kMaxDefinitionLength - 1);
    }
    return {};
}

QString LabelCatalogPath()
{
    return QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("mirview/VENLABEL.INI"));
}

bool RemoveLabelPageBodies(CZelDoc* doc)
{
    TCPageArray* pages = doc ? doc->GetBodyPages() : nullptr;
    if (!pages)
        return false;
    // All pages are checked before the first change, so a false result means that nothing was
    // removed.
    for (int i = 0; i < pages->GetSize(); ++i)
        if (!pages->GetAt(i))
            return false;
    // The caret stood in the body text that goes.
    if (doc->m_caret) {
        // The caret lets go of its lines before the frames are deleted, while the text it stood in
        // still exists.
        doc->m_caret->HideCaret();
        doc->m_caret->ReleaseLines();
    }
    for (int i = 0; i < pages->GetSize(); ++i) {
        TCPage* page = pages->GetAt(i);
        page->m_layout.ClearRegionsFrom(0);
        TCFrameList& body = page->GetBodyFrames();
        // Asking for the first frame each time avoids stepping on from a deleted one. The loop
        // ends because DeleteFrame takes the frame out of the list.
        while (TCFrame* f = body.GetFirst())
            body.DeleteFrame(f);
    }
    return true;
}
