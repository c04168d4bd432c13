/*
 * Carries frame data between a document and its companion file, in two binary layouts that differ
 * in signature, header size and text encoding. The callbacks installed at the end drive it. On a
 * load, ReadFile parses the file into items this object owns, MatchFrames copies them into the
 * frames' records, and DeleteItems frees them. On a save, CollectItems gathers the frames' own
 * records, SaveFile picks a layout, and Write builds the bytes in memory before replacing the
 * file. Both routes share m_items, whose pointers are borrowed on a save and backed by m_owned on
 * a load, and end with FreeArrays.
 */
#include "docfile/mergedata.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "docfile/zeldoc.h"
#include "docfile/recinfoops.h"
#include "editing/charnode.h"
#include "framework/codepage.h"
#include "framework/profile.h"
#include "framework/prompt.h"
#include "framework/records.h"
#include "framework/strings.h"
#include "layout/reflow.h"
#include "model/frame.h"
#include "model/framerecinfo.h"
#include "model/line.h"
#include "model/linelist.h"

namespace {

// Both signatures are compared and written with their closing NUL: 25 characters and the NUL make
// 26 here; 17 characters, two control bytes and the NUL make 20 below.
constexpr char kCurrentSignature[26] = "UNICODE SINGLE MERGE FILE";
constexpr char kOlderSignature[20] = "SINGLE MERGE FILE\x07\x1A";
constexpr int kNameField = 21; // units (current) or bytes (older), with the NUL
// The reader takes the item count as signed, so no more can be written.
constexpr int kMaxItems = 0x7FFF;

bool HasSuffix(const QString& path, const char* suffix)
{
    return path.right(3).compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

bool IsOlderSignature(const QByteArray& head)
{
    return head.size() >= 20 && std::memcmp(head.constData(), kOlderSignature, 20) == 0;
}

bool IsCurrentSignature(const QByteArray& head)
{
    return head.size() >= 26 && std::memcmp(head.constData(), kCurrentSignature, 26) == 0;
}

// Units up to the first NUL (all of them without one) as a record text with its NUL.
void SetText(TCFrameRecInfo& rec, const QString& text)
{
    rec.m_text.clear();
    for (QChar c : text)
        rec.m_text.push_back(c.unicode());
    rec.m_text.push_back(0);
    rec.m_textLength = uint16_t(rec.m_text.size());
}

// Takes at most the given number of units, so a field without a NUL stays in bounds. GetU16
// fetches from byte positions because a name starts at the odd offset 3.
QString Utf16Until(const char* p, int units)
{
    QString s;
    for (int i = 0; i < units; ++i) {
        const uint16_t u = fw::GetU16(reinterpret_cast<const uint8_t*>(p) + 2 * i);
        if (!u)
            break;
        s.append(QChar(u));
    }
    return s;
}

QString AnsiUntil(const char* p, int bytes)
{
    const int n = int(qstrnlen(p, uint(bytes)));
    return fw::AnsiToUnicode(QByteArrayView(p, n));
}

// Converts to the code page and back; a character the page lacks does not return as itself. Hangul
// passes, Thai does not.
bool SurvivesAnsi(const QString& text)
{
    return fw::AnsiToUnicode(fw::UnicodeToAnsi(text)) == text;
}

// The record's binary bytes, as many as both its length and its buffer hold.
QByteArrayView BinaryOf(const TCFrameRecInfo& rec)
{
    const size_t n = std::min<size_t>(rec.m_pictureSize, rec.m_picture.size());
    return QByteArrayView(reinterpret_cast<const char*>(rec.m_picture.data()), qsizetype(n));
}

void PutU16(QByteArray& out, qsizetype at, uint16_t v)
{
    out[at] = char(v & 0xFF);
    out[at + 1] = char(v >> 8);
}

void PutU32(QByteArray& out, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = char((v >> (8 * i)) & 0xFF);
}

} // namespace

TCMergeData::TCMergeData() = default;

TCMergeData::~TCMergeData()
{
    DeleteItems();
}

// Cuts the last suffix with its dot: for report.mrt, 10 - 3 - 1 leaves the six characters of
// report. A name without a suffix is simply extended.
QString TCMergeData::CompanionPath(const QString& documentPath)
{
    const QFileInfo info(documentPath);
    const QString base = info.suffix().isEmpty() ? documentPath : documentPath.left(documentPath.size() - info.suffix().size() - 1);
    return base + QStringLiteral(".mgr");
}

bool& TCMergeData::ApproveUnicode()
{
    static bool on = false;
    return on;
}

void TCMergeData::LoadApproveUnicode()
{
    ApproveUnicode() = fw::GetProfileInt(QString::fromLatin1(kApproveUnicodeSection),
                                         QString::fromLatin1(kApproveUnicodeEntry), 0) != 0;
}

bool TCMergeData::SetApproveUnicode(bool on)
{
    ApproveUnicode() = on;
    return fw::WriteProfileInt(QString::fromLatin1(kApproveUnicodeSection),
                               QString::fromLatin1(kApproveUnicodeEntry), on ? 1 : 0);
}

// The order of these calls matters: it is the position MatchFrames tries first and the order in
// which CollectItems lists the records.
void TCMergeData::AddFrame(TCFrame* frame)
{
    if (frame)
        m_frames.push_back(frame);
}

void TCMergeData::AddItem(TCFrameRecInfo* item)
{
    if (item)
        m_items.push_back(item);
}

void TCMergeData::DeleteItems()
{
    m_owned.clear();
    m_items.clear();
}

// Forgets the pointers without deleting a record, which suits borrowed items; items read from a
// file need DeleteItems first. Clearing the frames lets the next load or save register its own.
void TCMergeData::FreeArrays()
{
    m_items.clear();
    m_frames.clear();
}

// The first match in list order wins. The item is not marked as used, so two frames of one name
// can both receive it.
TCFrameRecInfo* TCMergeData::FindItemByName(const QString& name) const
{
    for (TCFrameRecInfo* item : m_items)
        if (item && item->GetName() == name)
            return item;
    return nullptr;
}

// Parses into a local list and adds to m_items at the very end, so a file that breaks off halfway
// leaves no items behind. An absent file fails without a message.
bool TCMergeData::ReadFile(const QString& documentPath)
{
    if (documentPath.isEmpty() || !HasSuffix(documentPath, "mrt"))
        return false;
    QFile file(CompanionPath(documentPath));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Items are read one by one, each bounded by its 16-bit length, so the file is never taken
    // into memory whole.
    auto read = [&](qint64 n, QByteArray& into) {
        into = file.read(n);
        return into.size() == n;
    };
    QByteArray head;
    if (file.size() > 0) {
        head = file.read(20);
        if (file.error() != QFileDevice::NoError) {
            ShowResourceMessage(kIdsSignatureUnreadable, 0, fw::MB_OK);
            return false;
        }
    }
    Layout layout;
    if (IsOlderSignature(head)) {
        layout = Layout::Older;
    } else {
        // The 20 bytes read above belong to the longer signature too, so this check starts over
        // from 0. An empty file also comes here and ends at the unknown-format message.
        file.seek(0);
        head = file.read(26);
        if (!IsCurrentSignature(head)) {
            ShowResourceMessage(kIdsUnknownFormat, 0, fw::MB_OK);
            return false;
        }
        layout = Layout::Current;
    }
    QByteArray number;
    if (!read(4, number))
        return false;
    m_trailingOffset = fw::GetU32(reinterpret_cast<const uint8_t*>(number.constData()));
    if (!read(2, number))
        return false;
    // As a signed number, 0x8001 is -32767: the loop below does not run and the file counts as
    // holding no items.
    const int count = int16_t(fw::GetU16(reinterpret_cast<const uint8_t*>(number.constData())));
    const bool older = layout == Layout::Older;
    const int headerSize = older ? kOlderHeaderSize : kCurrentHeaderSize;
    // The name begins at offset 3 and takes 21 bytes or 42, so the binary flag sits at 24 or 45.
    // Five bytes from there, the flag, two values and a 16-bit length, complete the header of 29
    // or 50.
    const int binaryAt = older ? 24 : 45;
    std::vector<std::unique_ptr<TCFrameRecInfo>> read_items;
    for (int i = 0; i < count; ++i) {
        QByteArray header;
        if (!read(headerSize, header)) {
            ShowResourceMessage(kIdsItemShort, 0, fw::MB_OK);
            return false;
        }
        const char* h = header.constData();
        auto rec = std::make_unique<TCFrameRecInfo>();
        rec->SetName(older ? AnsiUntil(h + 3, kNameField) : Utf16Until(h + 3, kNameField));
        const bool binary = uint8_t(h[binaryAt]) == 1;
        rec->m_contentFlags = binary ? TCFrameRecInfo::kHasPicture : TCFrameRecInfo::kHasText;
        rec->m_dialogValue = uint8_t(h[binaryAt + 1]);
        rec->m_optionBits = uint8_t(h[binaryAt + 2]);
        rec->m_changed = uint8_t(h[2]);
        // Data of this length follows the header directly. With 0, neither text nor bytes are set
        // in the record.
        const uint16_t length = fw::GetU16(reinterpret_cast<const uint8_t*>(h + binaryAt + 3));
        if (length) {
            QByteArray data;
            if (!read(length, data)) {
                ShowResourceMessage(kIdsItemShort, 0, fw::MB_OK);
                return false;
            }
            if (binary) {
                rec->m_picture.assign(data.begin(), data.end());
                rec->m_pictureSize = length;
            } else {
                // Halving drops an odd last byte: 7 bytes of a current-layout text give 3 units.
                // SetText adds a NUL of its own.
                SetText(*rec, older ? AnsiUntil(data.constData(), int(data.size())) : Utf16Until(data.constData(), int(data.size() / 2)));
            }
        }
        read_items.push_back(std::move(rec));
    }
    m_readLayout = layout;
    for (auto& rec : read_items) {
        AddItem(rec.get());
        m_owned.push_back(std::move(rec));
    }
    return true;
}

// Goes through the frames in registered order and stops at the first without a record or item;
// frames handled before it keep their new data.
bool TCMergeData::MatchFrames()
{
    CZelDoc* doc = nullptr;
    for (size_t i = 0; i < m_frames.size(); ++i) {
        TCFrame* frame = m_frames[i];
        auto* rec = frame ? dynamic_cast<TCFrameRecInfo*>(frame->GetRecordInfo()) : nullptr;
        if (!rec) {
            ShowResourceMessage(kIdsFrameWithoutRecord, 0, fw::MB_OK);
            return false;
        }
        if (i == 0)
            doc = frame->GetDocument();
        const QString name = rec->GetName();
        // Trying the position first gives frames that share a name an item each: frames a, a and
        // items a, a pair up, while a search by name alone would hand both the first.
        TCFrameRecInfo* item = i < m_items.size() && m_items[i] && m_items[i]->GetName() == name ? m_items[i] : FindItemByName(name);
        if (!item) {
            ShowResourceMessage(kIdsNoMatchingItem, 0, fw::MB_OK);
            return false;
        }
        const bool hasText = (item->m_contentFlags & TCFrameRecInfo::kHasText) != 0;
        // An item of bytes alone carries no text: the frame keeps the one it has. Only frames
        // that hold text take the item's text, in the record's size, colour and alignment.
        if (CopyRecInfoContent(rec, item) && hasText && frame->IsTextBearing()) {
            PushRecInfoText(doc, frame);
            // The layout the push asks for is done here, so a save before any view shows the
            // frame writes its lines as laid out.
            if (doc)
                ReflowFrame(doc, frame);
        }
    }
    return true;
}

// Points m_items at the frames' own records. A frame without one is reported and passed over,
// where MatchFrames would stop, so the rest are still saved.
bool TCMergeData::CollectItems()
{
    m_items.clear();
    for (TCFrame* frame : m_frames) {
        auto* rec = frame ? dynamic_cast<TCFrameRecInfo*>(frame->GetRecordInfo()) : nullptr;
        if (!rec) {
            ShowResourceMessage(kIdsNotCollected, 0, fw::MB_OK);
            continue;
        }
        if (frame->IsTextBearing())
            UpdateRecInfoFromFrameText(frame->GetDocument(), frame);
        AddItem(rec);
    }
    return true;
}

bool TCMergeData::SaveFile(const QString& documentPath)
{
    if (documentPath.isEmpty())
        return false;
    // Having no items, like the other document types below, counts as success and leaves an
    // existing companion file as it is.
    if (m_items.empty())
        return true;
    if (!HasSuffix(documentPath, "mrt") && !HasSuffix(documentPath, "m70"))
        return true;
    Layout layout = ApproveUnicode() ? Layout::Current : Layout::Older;
    // The older layout holds code page 949 only: a name or text that would not come back as it
    // is makes this save write the current layout.
    for (const TCFrameRecInfo* item : m_items) {
        if (layout == Layout::Current)
            break;
        // The text is tested just where the low two flag bits equal kHasText: Write puts out the
        // bytes alone when kHasPicture is set, so a text beside them plays no part.
        if (!SurvivesAnsi(item->GetName()) || ((item->m_contentFlags & 3) == TCFrameRecInfo::kHasText && !SurvivesAnsi(item->GetText())))
            layout = Layout::Current;
    }
    return Write(CompanionPath(documentPath), layout);
}

bool TCMergeData::WriteFile(const QString& companionPath)
{
    return Write(companionPath, Layout::Current);
}

bool TCMergeData::KeepTrailingBlock(const QString& companionPath, QByteArray& block) const
{
    block.clear();
    QFile file(companionPath);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    const QByteArray head = file.read(26);
    qint64 at = 0;
    if (IsCurrentSignature(head))
        at = 26;
    else if (IsOlderSignature(head))
        at = 20;
    else
        return true;
    // 26 bytes have been read by now, but in the older layout the offset starts at 20.
    if (!file.seek(at))
        return true;
    const QByteArray number = file.read(4);
    if (number.size() != 4)
        return true;
    const qint64 offset = fw::GetU32(reinterpret_cast<const uint8_t*>(number.constData()));
    // The offset must fall inside the file; one equal to the size means nothing follows the items.
    if (offset <= 0 || offset >= file.size() || !file.seek(offset))
        return true;
    if (file.size() - offset > kMaxTrailingBlock)
        return false;
    block = file.readAll();
    if (file.error() != QFileDevice::NoError)
        block.clear();
    return true;
}

bool TCMergeData::Write(const QString& companionPath, Layout layout)
{
    if (m_items.size() > size_t(kMaxItems))
        return false;
    QByteArray block;
    // The block comes from the file about to be replaced, so it has to be read before the commit.
    if (!KeepTrailingBlock(companionPath, block))
        return false;
    const bool older = layout == Layout::Older;
    const int headerSize = older ? kOlderHeaderSize : kCurrentHeaderSize;
    const int binaryAt = older ? 24 : 45;
    QByteArray out;
    if (older)
        out.append(kOlderSignature, 20);
    else
        out.append(kCurrentSignature, 26);
    // Six zero bytes hold the place of the 32-bit offset and the 16-bit count; the offset is known
    // once the last item is in.
    const qsizetype offsetAt = out.size();
    out.append(6, '\0');
    PutU16(out, offsetAt + 4, uint16_t(m_items.size()));
    for (const TCFrameRecInfo* item : m_items) {
        const bool binary = (item->m_contentFlags & TCFrameRecInfo::kHasPicture) != 0;
        QByteArray data;
        if (binary) {
            data = BinaryOf(*item).toByteArray();
        } else if (older) {
            data = fw::UnicodeToAnsi(item->GetText());
            data.append('\0');
        } else {
            const QString text = item->GetText();
            // The resize fills with zeros and the copy leaves the last two bytes alone, which are
            // the NUL: abc takes 8 bytes. 32766 units, the longest that fit, take 65534.
            data.resize((text.size() + 1) * 2, '\0');
            std::memcpy(data.data(), text.utf16(), size_t(text.size()) * 2);
        }
        // A length that does not fit its 16 bits fails the write rather than cutting the data.
        if (data.size() > 0xFFFF)
            return false;
        QByteArray header(headerSize, '\0');
        // The item's total size, held at 0xFFFF when 50 + 65534 = 65584 would exceed it. ReadFile
        // goes by the data length further on, not by this field.
        PutU16(header, 0, uint16_t(std::min<qsizetype>(headerSize + data.size(), 0xFFFF)));
        header[2] = char(item->m_changed);
        const QString name = item->GetName();
        if (older) {
            // The name keeps whole characters within its 20 bytes.
            QByteArray bytes = fw::UnicodeToAnsi(name);
            // Drops one unit at a time and converts again, as cutting the bytes could split a
            // two-byte character. Eleven Hangul make 22 bytes; ten make 20 and fit, with a zero
            // byte behind them.
            for (qsizetype n = name.size(); bytes.size() > kNameField - 1 && n > 0; --n)
                bytes = fw::UnicodeToAnsi(name.left(n - 1));
            std::memcpy(header.data() + 3, bytes.constData(), size_t(bytes.size()));
        } else {
            for (qsizetype i = 0; i < std::min<qsizetype>(name.size(), kNameField - 1); ++i)
                PutU16(header, 3 + 2 * i, name[i].unicode());
        }
        header[binaryAt] = char(binary ? 1 : 0);
        header[binaryAt + 1] = char(item->m_dialogValue);
        header[binaryAt + 2] = char(item->m_optionBits);
        PutU16(header, binaryAt + 3, uint16_t(data.size()));
        out += header;
        out += data;
    }
    // Taken before the block is appended, so it marks the block's start: one current-layout item
    // with text abc gives 32 + 50 + 8 = 90.
    m_trailingOffset = uint32_t(out.size());
    PutU32(out, offsetAt, m_trailingOffset);
    out += block;
    QSaveFile file(companionPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(out) != out.size())
        return false;
    return file.commit();
}

// Gathers the plain characters line by line. A paragraph end, value 10, becomes CR LF; value 13 is
// skipped so that the break is not doubled. Nodes of other kinds and values too large for one unit
// are left out.
void StoreFrameTextInRecInfo(TCFrame* frame, TCFrameRecInfo* rec)
{
    if (!frame || !rec || !frame->GetFirstLine())
        return;
    QString text;
    TCLineList* lines = frame->GetLineList();
    for (TCLine* l = frame->GetFirstLine(); l; l = lines ? lines->GetNextLine(l) : nullptr) {
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            if (n->kind != 0 || n->value > 0xFFFF)
                continue;
            if (n->value == 10)
                text += QStringLiteral("\r\n");
            else if (n->value != 13)
                text += QChar(char16_t(n->value));
        }
    }
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    // The current layout holds at most 32766 units of text; a longer text keeps the record's.
    if (text.size() > 0x7FFE)
        return;
    SetText(*rec, text);
}

// Rebuilds the frame from the record's text, one line per paragraph, and leaves wrapping to the
// reflow. The first line is kept as the pattern for the others.
void ApplyRecInfoToFrame(CZelDoc* doc, TCFrame* frame, const TCFrameRecInfo* rec)
{
    TCLine* first = frame ? frame->GetFirstLine() : nullptr;
    TCLineList* lines = frame ? frame->GetLineList() : nullptr;
    if (!first || !lines || !rec)
        return;
    // Only a frame of plain text is rewritten: anchored objects, fields and other nodes would
    // lose their place.
    for (TCLine* l = first; l; l = lines->GetNextLine(l))
        for (int i = 0; i < l->GetCharCount(); ++i)
            if (l->GetCharNode(uint16_t(i))->kind != 0)
                return;
    const uint16_t attr = first->GetCharCount() ? first->GetCharNode(0)->attr : 0;
    QString text = rec->GetText();
    // CR LF must be replaced before the lone CR, or each pair would turn into two breaks. a CR LF
    // b CR c yields three paragraphs.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    const QStringList paragraphs = text.split(u'\n');
    while (TCLine* next = lines->GetNextLine(first))
        lines->RemoveAndDelete(next);
    first->EnsureNodes()->RemoveAll();
    // split returns at least one entry, so front is valid, and an empty text still leaves a line
    // with its closing 10.
    first->EnsureNodes()->InsertText(paragraphs.front() + QChar(10), attr, 0);
    TCLine* last = first;
    for (qsizetype p = 1; p < paragraphs.size(); ++p) {
        // The copy takes over the first line's settings; a node array of its own then replaces the
        // copied characters.
        auto* line = new TCLine(*first);
        line->SetNodes(std::make_unique<TCCharNodeArray>(10));
        line->GetNodes()->InsertText(paragraphs[p] + QChar(10), attr, 0);
        lines->InsertAfter(last, line);
        last = line;
    }
    if (doc)
        ReflowFrame(doc, frame);
}

void InstallMergeDataServices()
{
    CZelDoc::Services& s = CZelDoc::GetServices();
    s.newMergeData = [](CZelDoc&) { return new TCMergeData(); };
    s.deleteMergeData = [](TCMergeData* data) { delete data; };
    s.applyCompanionData = [](CZelDoc& doc, const QString& path) {
        TCMergeData* data = doc.m_mergeData;
        if (!data)
            return;
        // Without registered frames the file is not even opened. The result of MatchFrames is not
        // used: a partial match still leaves the document open.
        if (data->frameCount() > 0 && data->ReadFile(path)) {
            data->MatchFrames();
            data->DeleteItems();
        }
        data->FreeArrays();
    };
    s.writeCompanionData = [](CZelDoc& doc, const QString& path) {
        TCMergeData* data = doc.m_mergeData;
        if (!data)
            return;
        if (data->frameCount() > 0) {
            // The items are now the frames' own records, so FreeArrays, which deletes nothing, is
            // enough to end with.
            data->CollectItems();
            // The document is saved whatever happens here; a companion file that could not be
            // written is said, and the old one stays as it was.
            if (!data->SaveFile(path)) {
                QString text = fw::LoadResourceString(TCMergeData::kIdsSaveFailed);
                AppMessageBox(text.replace(QStringLiteral("%s"), TCMergeData::CompanionPath(path)), fw::MB_OK | fw::MB_ICONEXCLAMATION);
            }
        }
        data->FreeArrays();
    };
}
