#include "model/scriptlist.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "framework/archive.h"
#include "framework/records.h"
#include "pathstore.h"
#include "model/elementio.h"

namespace {

// Names whose beginning makes them a built-in procedure or the shared organisation-chart wizard;
// they win over any listed entry of the same name.
struct ReservedScript {
    const char* prefix;
    const char* procedure; // null: the wizard script in the shared script folder
};
constexpr ReservedScript kReserved[] = {
    {"$Image", "MakeImageByPresentation"},
    {"$Table", "MakeTableByPresentation"},
    {"$Chart", "MakeChartByPresentation"},
    {"$3D", "Make3DByPresentation"},
    {"$Organization", nullptr},
    {"$Ole", "MakeOleObjectByPresentation"},
    {"$NextField", "MoveToNextField"},
};

uint16_t ByteLength(const QString& s) { return uint16_t(s.size() * 2); }

// Reads a text of byteLength bytes at *pos of the tail; odd lengths or a short tail fail.
bool TakeText(const fw::RecordView& tail, size_t& pos, size_t byteLength, QString& out)
{
    if ((byteLength & 1) || !tail.Has(pos, byteLength))
        return false;
    out = tail.Utf16(pos, byteLength / 2);
    pos += byteLength;
    return true;
}

} // namespace

// ---- item ----------------------------------------------------------------------------------

void TCScriptItem::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        fixed.U16(0, ByteLength(m_name));
        fixed.U16(2, ByteLength(m_freeText));
        fixed.U16(4, ByteLength(m_typeText));
        fixed.U32(8, uint32_t(m_content.size()));
        fw::RecordBuffer tail;
        size_t pos = 0;
        for (const QString* s : {&m_name, &m_freeText, &m_typeText}) {
            tail.Utf16(pos, *s);
            pos += size_t(s->size()) * 2;
        }
        tail.Bytes(pos, m_content.data(), m_content.size());
        WriteModelElement(ar, kTag, fixed, tail.bytes());
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const fw::RecordView f = e.View();
    const fw::RecordView tail(e.tail);
    size_t pos = 0;
    QString name, freeText, typeText;
    if (!TakeText(tail, pos, f.U16(0), name) || !TakeText(tail, pos, f.U16(2), freeText)
        || !TakeText(tail, pos, f.U16(4), typeText))
        FailModelRead(kIdsReadFailed);
    const uint32_t contentLength = f.U32(8);
    if (!tail.Has(pos, contentLength))
        FailModelRead(kIdsReadFailed);
    m_name = name;
    m_freeText = freeText;
    m_typeText = typeText;
    ReleaseContent();
    if (contentLength) {
        auto bytes = tail.Sub(pos, contentLength);
        m_content.assign(bytes.begin(), bytes.end());
    }
}

void TCScriptItem::LoadFromFile(const QString& path)
{
    ReleaseContent();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    m_content.assign(bytes.begin(), bytes.end());
}

bool TCScriptItem::SaveToFile(const QString& path) const
{
    size_t n = m_content.size();
    if (!n)
        return false;
    while (n && m_content[n - 1] == 0)
        --n;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool ok = file.write(reinterpret_cast<const char*>(m_content.data()), qint64(n)) == qint64(n);
    file.close();
    return ok && file.error() == QFileDevice::NoError;
}

// ---- list ----------------------------------------------------------------------------------

int TCScriptList::AddScript(const QString& name, const QString& freeText, const QString& source,
                            const QString& typeText, int kind)
{
    // A text longer than its 16-bit stored length would be cut on saving and break the record.
    const QString type = kind == kOutsideFile ? typeText + QLatin1Char('E')
                         : kind == kProcedure ? typeText + QLatin1Char('S')
                                              : typeText;
    const QString path = kind == kOutsideFile || kind == kProcedure ? source : QString();
    for (const QString* s : {&name, &freeText, &type, &path})
        if (s->size() > kMaxTextUnits)
            return -1;

    auto item = std::make_unique<TCScriptItem>();
    item->m_name = name;
    item->m_freeText = freeText;
    item->m_typeText = type;
    if (kind != kOutsideFile && kind != kProcedure)
        item->LoadFromFile(source);
    m_entries.push_back(Entry{name, path, std::move(item)});
    return GetCount();
}

const TCScriptList::Entry* TCScriptList::Find(const QString& name) const
{
    for (const Entry& e : m_entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

int TCScriptList::RemoveScript(const QString& name)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->name == name) {
            m_entries.erase(it);
            return GetCount();
        }
    }
    return -1;
}

TCScriptItem* TCScriptList::GetNextItem(int& pos) const
{
    if (pos < 0 || pos >= GetCount()) {
        pos = -1;
        return nullptr;
    }
    TCScriptItem* item = m_entries[size_t(pos)].item.get();
    pos = pos + 1 < GetCount() ? pos + 1 : -1;
    return item;
}

QString TCScriptList::GetPathAt(int index) const
{
    return index >= 0 && index < GetCount() ? m_entries[size_t(index)].path : QString();
}

bool TCScriptList::SaveScriptToFile(const QString& name, const QString& path) const
{
    const Entry* e = Find(name);
    return e && e->item->SaveToFile(path);
}

bool TCScriptList::ResolveScript(const QString& name, QString& path, int& kind) const
{
    for (const ReservedScript& r : kReserved) {
        if (!name.startsWith(QLatin1String(r.prefix), Qt::CaseSensitive))
            continue;
        if (r.procedure) {
            path = QString::fromLatin1(r.procedure);
            kind = kProcedure;
        } else {
            path = QDir(TRegGetSysScriptPath(1)).filePath(QStringLiteral("WizOrg2K.SBL")) + QStringLiteral("::?");
            kind = kOutsideFile;
        }
        return true;
    }
    const Entry* e = Find(name);
    if (!e)
        return false;
    if (e->item->m_typeText.contains(QLatin1Char('E'))) {
        path = e->path;
        kind = kOutsideFile;
    } else if (e->item->m_typeText.contains(QLatin1Char('S'))) {
        path = e->path;
        kind = kProcedure;
    } else {
        // A fresh file made exclusively in the system's temporary folder, never a name taken from
        // the document, so a stored script cannot steer where it is written.
        QTemporaryFile temp(QDir(QDir::tempPath()).filePath(QStringLiteral("TBAXXXXXX.SBL")));
        temp.setAutoRemove(false);
        if (!temp.open())
            return false;
        path = temp.fileName();
        temp.close();
        (void)e->item->SaveToFile(path);
        kind = kContent;
    }
    return true;
}

void TCScriptList::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        fixed.I32(0, int32_t(m_entries.size()));
        fw::RecordBuffer tail;
        size_t pos = 4 * m_entries.size();
        for (size_t i = 0; i < m_entries.size(); ++i) {
            const Entry& e = m_entries[i];
            tail.U16(4 * i, ByteLength(e.name));
            tail.U16(4 * i + 2, ByteLength(e.path));
            tail.Utf16(pos, e.name);
            pos += size_t(e.name.size()) * 2;
            tail.Utf16(pos, e.path);
            pos += size_t(e.path.size()) * 2;
        }
        WriteModelElement(ar, kTag, fixed, tail.bytes());
        for (const Entry& e : m_entries)
            e.item->Serialize(ar);
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kIdsReadFailed);
    const int32_t count = e.View().I32(0);
    if (count <= 0)
        return;
    // Every name and path length must lie inside the tail before any entry is made.
    const fw::RecordView tail(e.tail);
    if (!tail.Has(0, 4 * size_t(count)))
        FailModelRead(kIdsReadFailed);
    std::vector<std::pair<QString, QString>> names(static_cast<size_t>(count));
    size_t pos = 4 * size_t(count);
    for (size_t i = 0; i < size_t(count); ++i) {
        if (!TakeText(tail, pos, tail.U16(4 * i), names[i].first)
            || !TakeText(tail, pos, tail.U16(4 * i + 2), names[i].second))
            FailModelRead(kIdsReadFailed);
    }
    for (auto& [name, path] : names) {
        auto item = std::make_unique<TCScriptItem>();
        item->Serialize(ar);
        m_entries.push_back(Entry{name, path, std::move(item)});
    }
}
