// An XP (7.0/8.0) compound document in memory: the "Contents" stream with the document record,
// the "Attribute" stream, one stream per master and body page, the anchored frames, the image
// store and the embedded objects' storages, read and written record for record.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "xpattributes.h"
#include "xpelement.h"
#include "xprecords.h"

namespace fw {
class Archive;
class Storage;
class CompoundFile;
} // namespace fw

namespace dcmg {

inline constexpr uint32_t kTagImageStack = 0x11011800;
inline constexpr uint32_t kTagImageItem = 0x11011801;

// The "Image Stack" stream: the store's count and its items as stored.
class TCXpImgStack {
public:
    void Serialize(fw::Archive& ar);
    XpElement m_record;
    std::vector<XpElement> m_items;
};

// The pages of one kind, each in its own stream "%sPAGE%d".
class TCXpDocument;
class TCXpPageArray {
public:
    TCXpPageArray(TCXpDocument& doc, const char* prefix) : m_doc(doc), m_prefix(prefix) {}
    void Serialize(fw::Archive& contents);
    QString StreamName(int index) const;
    std::vector<std::unique_ptr<TCXpPage>> m_pages;

private:
    // The page that stands in for a damaged one: the previous page's records with this page's
    // number and one empty copy of its first main frame.
    std::unique_ptr<TCXpPage> SubstitutePage(int index) const;
    TCXpDocument& m_doc;
    const char* m_prefix;
};

class TCXpDocument {
public:
    TCXpDocument();
    ~TCXpDocument();
    TCXpDocument(const TCXpDocument&) = delete;
    TCXpDocument& operator=(const TCXpDocument&) = delete;

    // The compound file read or written (stays the caller's).
    void SetRootStorage(fw::Storage* root) { m_root = root; }
    fw::Storage* RootStorage() const { return m_root; }
    // Where "AttachFiles" is copied from when the document has attachments.
    void SetAttachmentSource(fw::Storage* source) { m_attachSource = source; }
    void SetProgressSink(std::function<void(int)> sink) { m_progress = std::move(sink); }

    // 1 when read; 0 when the password was refused (nothing else read). Damaged or missing data
    // raises the framework's exceptions.
    int Load();
    // Writes every stream into the root storage and commits it; raises on every failure.
    int Save();

    void ReadAttributeStream();
    void WriteAttributeStream();
    // Opens (creates) the stream and lets serialize read (write) it through the document stream
    // channel: keyed with the password key on reading a protected document, never on writing.
    int ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize);
    int WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize);

    uint32_t Flags() const { return m_record.U32(0); }
    // Set by the 4.50 road's second hop: the XP document was itself made from a 4.50 document.
    bool m_fromFlat45 = false;
    bool HasFormGrid() const { return m_record.U8(300) != 0; }
    // Which of the two last streams a failed load was reading ("Anchored Frame" 1, "Image Stack"
    // 2, else 0), so a caller can offer to go on with what was read.
    static int StreamMarker();

    XpElement m_record; // 304 bytes
    TCXpFormInfo m_formGrid;
    TCXpAttributes m_attributes;
    TCXpAttachArray m_attachments;
    TCXpPageArray m_masterPages{*this, "Master"};
    TCXpPageArray m_bodyPages{*this, ""};
    TCXpFrameList m_anchoredFrames;
    TCXpImgStack m_images;
    std::array<uint8_t, 8> m_key{};

private:
    void Progress(int percent) const
    {
        if (m_progress)
            m_progress(percent);
    }
    fw::Storage* m_root = nullptr;
    fw::Storage* m_attachSource = nullptr;
    std::function<void(int)> m_progress;
    bool m_loadingKeyed = false;
};

// Copies a storage with all its streams and storages into another.
void CopyStorage(fw::Storage& from, fw::Storage& to);

} // namespace dcmg
