// A current-format compound document in memory, as docmigrate reads and writes it: "Contents"
// (header, document record, form grid, attachment list, page counts), "Attribute", the master,
// body and web page streams, the two anchored-frame lists, the image store, the embedded objects'
// storages and the attached files. Never keyed: documents this library writes have no password.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QString>

#include "curattributes.h"
#include "currecords.h"

namespace fw {
class Archive;
class Storage;
} // namespace fw

namespace dcmg {

inline constexpr uint32_t kCurDocumentRecordSize = 572;
inline constexpr int kCurHeaderLength = 56;
inline constexpr uint32_t kCurDocFlagWebPage = 0x80000000u;

class TC2005Document;

// The pages of one kind: a count in "Contents" and one stream "%sPAGE%d" per page.
class TC2005PageArray {
public:
    TC2005PageArray(TC2005Document& doc, const char* prefix) : m_doc(doc), m_prefix(prefix) {}
    QString StreamName(int index) const;
    // The count element in "Contents".
    void SerializeCount(fw::Archive& contents);
    // The page streams (as many as the count read or the pages held).
    void SerializePages(bool loading);
    std::vector<std::unique_ptr<TC2005Page>> m_pages;

private:
    TC2005Document& m_doc;
    const char* m_prefix;
    uint32_t m_countRead = 0;
};

class TC2005Document {
public:
    // Every member empty; the web pages hold one default page.
    TC2005Document();
    ~TC2005Document();
    TC2005Document(const TC2005Document&) = delete;
    TC2005Document& operator=(const TC2005Document&) = delete;

    // The compound file read or written (stays the caller's).
    void SetRootStorage(fw::Storage* root) { m_root = root; }
    // Where "AttachFiles" is copied from when the document has attachments.
    void SetAttachmentSource(fw::Storage* source) { m_attachSource = source; }

    // Read and write the whole document; every failure raises the framework's exceptions.
    void Load();
    void Save();

    int LoadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize);
    int SaveObjectStream(const QString& name, const std::function<void(fw::Archive&)>& serialize);

    uint32_t Flags() const { return m_record.U32(0); }
    bool HasFormGrid() const { return m_record.U8(564) != 0; }
    bool IsWebPage() const { return (Flags() & kCurDocFlagWebPage) != 0; }

    Element m_record; // 572 bytes
    TC2005FormInfo m_formGrid;
    TC2005Attributes m_attributes;
    TC2005AttachArray m_attachments;
    TC2005PageArray m_masterPages{*this, "Master"};
    TC2005PageArray m_bodyPages{*this, ""};
    TC2005PageArray m_webPages{*this, "Web"};
    TC2005FrameList m_masterAnchoredFrames;
    TC2005FrameList m_anchoredFrames;
    TC2005ImgStack m_images;

private:
    fw::Storage* m_root = nullptr;
    fw::Storage* m_attachSource = nullptr;
};

// The current format's class id, stamped on every file this library writes.
extern const std::array<uint8_t, 16> kCurrentClassId;

} // namespace dcmg
