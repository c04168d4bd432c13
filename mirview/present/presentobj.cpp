/*
 * Holds the settings of a presentation and the sounds its items play, and writes both to the
 * document or reads them back. The settings form one element, with the colour pairs in its tail,
 * and the sound table follows as an element of its own, so both directions must keep that order.
 * AddSoundFile stores a file once under its full path and gives later users the same key with one
 * more reference, which each user returns through Release. Key 0 means no sound or failure
 * throughout.
 */
#include "present/presentobj.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QFile>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/profile.h"
#include "framework/records.h"
#include "model/elementio.h"
#include "pathstore.h"
#include "pictures/imgstack.h"
#include "present/presentelement_p.h"

namespace {
constexpr char kDefaultsSection[] = "Present Default";

// Turns a yes or no setting into a flag: any value but 0 gives the bit, so the results can be
// joined with |.
uint32_t ProfileBit(const char* key, int defaultValue, uint32_t bit)
{
    return fw::GetProfileInt(kDefaultsSection, key, defaultValue) ? bit : 0;
}
} // namespace

// ---- CPresentSound ----

const CPresentSound::Sound* CPresentSound::Find(uint32_t key) const
{
    for (const Sound& s : m_sounds)
        if (s.key == key)
            return &s;
    return nullptr;
}

// Does not look for an equal name; AddSoundFile does that first. The caller must keep the returned
// key, since it is needed to release the sound.
uint32_t CPresentSound::Add(const QString& name, std::vector<uint8_t> data)
{
    Sound s;
    s.name = name;
    s.data = std::move(data);
    s.key = NewKey();
    m_sounds.push_back(std::move(s));
    return m_sounds.back().key;
}

// The name is compared without regard to case. 0 can stand for not found because NewKey never
// hands it out.
uint32_t CPresentSound::FindByName(const QString& name) const
{
    for (const Sound& s : m_sounds)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.key;
    return 0;
}

// An unknown key is ignored, here and in Release.
void CPresentSound::AddRef(uint32_t key)
{
    for (Sound& s : m_sounds)
        if (s.key == key) {
            ++s.refs;
            return;
        }
}

// The last reference takes the name and the data with it, and the key may then be given to another
// sound. A key must not be used after its release.
void CPresentSound::Release(uint32_t key)
{
    for (auto it = m_sounds.begin(); it != m_sounds.end(); ++it)
        if (it->key == key) {
            // A count of 0 can only come from a file; it goes like the last reference.
            if (it->refs <= 1)
                m_sounds.erase(it);
            else
                --it->refs;
            return;
        }
}

// Null for an unknown key, and so for 0. The pointer leads into the table and is good only until
// the next Add, Release or read, which can move or erase the entries.
const std::vector<uint8_t>* CPresentSound::GetData(uint32_t key) const
{
    const Sound* s = Find(key);
    return s ? &s->data : nullptr;
}

QString CPresentSound::GetName(uint32_t key) const
{
    const Sound* s = Find(key);
    return s ? s->name : QString();
}

void CPresentSound::GetNames(QStringList& names) const
{
    for (const Sound& s : m_sounds)
        names.append(s.name);
}

uint32_t CPresentSound::GetRefCount(uint32_t key) const
{
    const Sound* s = Find(key);
    return s ? s->refs : 0;
}

// Picks a free key near the low end, working on a sorted copy because the table is in order of
// adding. Keys 3 and 5 give 2, just below the lowest; 1, 2 and 4 give 3, the first gap; 1, 2 and 3
// give 4.
uint32_t CPresentSound::NewKey() const
{
    if (m_sounds.empty())
        return 1;
    std::vector<uint32_t> keys;
    for (const Sound& s : m_sounds)
        keys.push_back(s.key);
    std::sort(keys.begin(), keys.end());
    if (keys[0] > 1)
        return keys[0] - 1;
    for (size_t i = 1; i < keys.size(); ++i)
        if (keys[i] != i + 1)
            return uint32_t(i + 1);
    return uint32_t(keys.size() + 1);
}

void CPresentSound::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // The table begins with a 4-byte count. Each sound adds 14 bytes (key, references, name
        // terminator, data size), two per name unit, and its data: a name of 5 units with 100
        // bytes takes 124. The sum is kept in 64 bits so that a table too large for the 32-bit
        // size is noticed before anything is written.
        uint64_t total = 4;
        for (const Sound& s : m_sounds)
            total += 14 + 2 * uint64_t(s.name.size()) + s.data.size();
        if (total > std::numeric_limits<uint32_t>::max())
            throw fw::ArchiveException(fw::ArchiveException::Cause::Generic);
        fw::RecordBuffer r{size_t(total)};
        r.U32(0, uint32_t(m_sounds.size()));
        size_t off = 4;
        for (const Sound& s : m_sounds) {
            r.U32(off, s.key);
            r.U32(off + 4, s.refs);
            r.Utf16(off + 8, s.name);
            off += 8 + 2 * size_t(s.name.size()) + 2; // the terminating unit is already zero
            r.U32(off, uint32_t(s.data.size()));
            r.Bytes(off + 4, s.data.data(), s.data.size());
            off += 4 + s.data.size();
        }
        WriteModelElement(ar, kTag, r);
        return;
    }

    ModelElement e;
    // The table has no single size, so only the 4 bytes of the count can be demanded here.
    if (!ReadAnySizeElement(ar, kTag, std::numeric_limits<uint32_t>::max(), e) || e.fixed.size() < 4)
        FailModelRead(kReadFailedMessage);
    // Entries are gathered on the side and replace the table only after the last one was read, so
    // a damaged element leaves no half-filled table.
    std::vector<Sound> sounds;
    try {
        const fw::RecordView v = e.View();
        const uint32_t count = v.U32(0);
        size_t off = 4;
        // Every entry takes at least 14 bytes, so the walk ends with the element's bytes.
        for (uint32_t i = 0; i < count; ++i) {
            Sound s;
            s.key = v.U32(off);
            s.refs = v.U32(off + 4);
            off += 8;
            size_t units = 0;
            // The name's length is not stored; it runs to the first zero unit. A name without one
            // runs into the end of the element, which raises RecordError.
            while (v.U16(off + 2 * units) != 0)
                ++units;
            s.name = v.Utf16(off, units);
            off += 2 * units + 2;
            const uint32_t size = v.U32(off);
            off += 4;
            const std::span<const uint8_t> data = v.Sub(off, size);
            s.data.assign(data.begin(), data.end());
            off += size;
            sounds.push_back(std::move(s));
        }
    } catch (const fw::RecordError&) {
        FailModelRead(kReadFailedMessage);
    }
    m_sounds = std::move(sounds);
}

// ---- CPresentObj ----

CPresentObj::CPresentObj()
{
    m_pointerKind = fw::GetProfileInt(kDefaultsSection, "indicator", 0);
    m_penKind = fw::GetProfileInt(kDefaultsSection, "pencil", 0);
    // Three flags are on in every new object and the rest follow the user's defaults, of which
    // only the table colour is on when nothing is stored. Reading a document replaces them all.
    m_flags = kShowBackground | kGradientBackground | kPictureLayout | ProfileBit("invert black", 0, kInvertBlack) |
              ProfileBit("invert all", 0, kInvertAll) | ProfileBit("auto run", 0, kAutoRun) |
              ProfileBit("repeat run", 0, kRepeatRun) | ProfileBit("open run", 0, kOpenRun) |
              ProfileBit("table color from text color", 1, kTableColourFromText);
    m_startColour = uint32_t(fw::GetProfileInt(kDefaultsSection, "start color", 0xFFFFFF));
    m_endColour = uint32_t(fw::GetProfileInt(kDefaultsSection, "end color", 0xFFFFFF));
    m_gradientStyle = fw::GetProfileInt(kDefaultsSection, "color dir", 6);
    m_pageDelay = fw::GetProfileInt(kDefaultsSection, "page delay", 5);
    m_transition = fw::GetProfileInt(kDefaultsSection, "page effect", 1);
}

void CPresentObj::Serialize(fw::Archive& ar)
{
    if (ar.IsStoring()) {
        // Only complete pairs are written; surplus colours in the longer list are left out.
        const size_t pairs = std::min(m_fromColours.size(), m_toColours.size());
        fw::RecordBuffer r(kFixedSize);
        r.I32(0, m_startPage);
        r.I32(4, m_pointerKind);
        r.I32(8, m_penKind);
        r.U32(12, m_flags);
        r.U32(16, m_startColour);
        r.U32(20, m_endColour);
        r.I32(24, m_gradientStyle);
        // The key means something only for a show-wide picture background.
        const bool picture = (m_flags & kShowBackground) && !(m_flags & kGradientBackground);
        r.U32(28, picture ? m_backgroundKey : 0);
        r.I32(32, m_pageDelay);
        r.I32(36, m_transition);
        r.U32(40, uint32_t(pairs));
        // Each pair takes 8 bytes, the from colour first: pair 2 lies at 16 and 20.
        fw::RecordBuffer tail(8 * pairs);
        for (size_t i = 0; i < pairs; ++i) {
            tail.U32(8 * i, m_fromColours[i]);
            tail.U32(8 * i + 4, m_toColours[i]);
        }
        WriteModelElement(ar, kTag, r, tail.bytes());
        m_sounds.Serialize(ar);
        return;
    }

    ModelElement e;
    if (!ReadModelElement(ar, kTag, kFixedSize, e))
        FailModelRead(kReadFailedMessage);
    const fw::RecordView v = e.View();
    const uint32_t pairs = v.U32(40);
    // The product is formed in 64 bits. In 32 bits a count of 0x20000001 would wrap round to 8 and
    // match a tail with a single pair. The fields are assigned only after this check.
    if (uint64_t(pairs) * 8 != e.tail.size())
        FailModelRead(kReadFailedMessage);
    m_startPage = v.I32(0);
    m_pointerKind = v.I32(4);
    m_penKind = v.I32(8);
    m_flags = v.U32(12);
    m_startColour = v.U32(16);
    m_endColour = v.U32(20);
    m_gradientStyle = v.I32(24);
    m_backgroundKey = v.U32(28);
    m_pageDelay = v.I32(32);
    m_transition = v.I32(36);
    const fw::RecordView t(e.tail);
    m_fromColours.clear();
    m_toColours.clear();
    for (uint32_t i = 0; i < pairs; ++i) {
        m_fromColours.push_back(t.U32(8 * size_t(i)));
        m_toColours.push_back(t.U32(8 * size_t(i) + 4));
    }
    // The sounds come last, as they were written.
    m_sounds.Serialize(ar);
}

void CPresentObj::GetImageName(QString& name, uint32_t key) const
{
    name = m_imageStore ? m_imageStore->GetImageName(int32_t(key)) : QString();
}

// A bare name such as bell.wav is placed in the sound folder. A path with either kind of slash is
// returned unchanged, even a relative one.
QString CPresentObj::SoundFullPath(const QString& path)
{
    if (path.contains(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return path;
    return QDir(TRegGetSoundPath(1)).filePath(path);
}

// Returns a key that carries one reference for the caller, or 0 when the file cannot be read. A
// sound already in the table is not read again, so later changes to its file are not picked up.
uint32_t CPresentObj::AddSoundFile(const QString& path)
{
    const QString full = SoundFullPath(path);
    if (const uint32_t key = m_sounds.FindByName(full)) {
        m_sounds.AddRef(key);
        return key;
    }
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // A sound's size is stored in 32 bits.
    if (uint64_t(file.size()) > std::numeric_limits<uint32_t>::max() / 2)
        return 0;
    const QByteArray bytes = file.readAll();
    // A short read is refused rather than storing a truncated sound.
    if (bytes.size() != file.size())
        return 0;
    return m_sounds.Add(full, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

// Adds the stored sounds that the list does not yet name. Stored names are full paths, so each
// entry is expanded before comparing: with bell.wav listed and stored from the sound folder, it is
// not added again. New names go to the end, which leaves existing rows where they were.
void CPresentObj::MergeSoundNames(QStringList& names) const
{
    QStringList stored;
    m_sounds.GetNames(stored);
    for (const QString& n : names) {
        const QString full = SoundFullPath(n);
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (stored[i].compare(full, Qt::CaseInsensitive) == 0) {
                stored.removeAt(i);
                break;
            }
    }
    names.append(stored);
}
