// CZelDoc: the document. The document object grows here; for now it holds what the model needs:
// the page arrays, the anchored-frame lists, the default graphic attributes, frame ids, the
// flags words and the load-context marks of an open in progress.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QString>

#include "framework/document.h"

namespace fw {
class Archive;
}
class TCPageArray;
class TCFrameList;
class TCFrame;
class TCGrapAtt;

class CZelDoc : public fw::Document {
public:
    // First flags word: the document typesetting flags.
    static constexpr uint32_t kMasterPageMode = 0x2;
    static constexpr uint32_t kReadOnly = 0x800;
    static constexpr uint32_t kWebLayout = 0x80000000;
    // Second flags word: the document layout mode flags.
    static constexpr uint32_t kConvertedOld = 0x1;
    static constexpr uint32_t kConvertedOldLayout = 0x40;

    // Program-wide marks of the open in progress; the record readers consult them.
    struct LoadContext {
        bool nineHundredSignature = false; // page records are 436 bytes
        bool lowFormatLevel = false;
        bool convertedDocument = false;
        bool newerVersionStop = false;
    };
    static LoadContext& GetLoadContext();

    CZelDoc();
    ~CZelDoc() override;
    CZelDoc(const CZelDoc&) = delete;
    CZelDoc& operator=(const CZelDoc&) = delete;

    TCPageArray* GetMasterPages() const { return m_masterPages.get(); }
    TCPageArray* GetBodyPages() const { return m_bodyPages.get(); }
    TCPageArray* GetWebPages() const { return m_webPages.get(); }
    // The array being edited: web pages in web layout, master pages in master-page mode.
    TCPageArray* GetPageArray() const;
    TCFrameList* GetMasterAnchoredFrames() const { return m_masterAnchored.get(); }
    TCFrameList* GetBodyAnchoredFrames() const { return m_bodyAnchored.get(); }
    // The anchored list being edited (master list in master-page mode).
    TCFrameList* GetAnchoredFrameList() const;
    TCGrapAtt* GetGrapAtt() const { return m_grapAtt.get(); }
    bool IsMasterPageMode() const { return (m_flags & kMasterPageMode) != 0; }

    // Looks a frame up by id in the anchored lists and on every page (groups included).
    TCFrame* FindFrameById(int32_t id) const;
    // Hands out the next frame id.
    int32_t NewFrameId() { return ++m_nextFrameId; }

    // One stream of the document's compound file, keyed as the document says. Returns nonzero on
    // success; a missing stream reads as failure. The compound-file document overrides these.
    virtual int WriteObjectStream(const QString& name, const std::function<void(fw::Archive&)>& write);
    virtual int ReadObjectStream(const QString& name, const std::function<void(fw::Archive&)>& read);

    // After pages were renumbered: the views place the pages again (hint 1 was sent already).
    virtual int OnPagesRenumbered(TCPageArray* array, int start) { return 0; }

    uint32_t m_flags = 0;
    uint32_t m_flags2 = 0;
    int32_t m_nextFrameId = 0;
    uint16_t m_nodeFormatLevel = 10;
    bool m_clipLoading = false;

private:
    std::unique_ptr<TCGrapAtt> m_grapAtt;
    std::unique_ptr<TCPageArray> m_masterPages;
    std::unique_ptr<TCPageArray> m_bodyPages;
    std::unique_ptr<TCPageArray> m_webPages;
    std::unique_ptr<TCFrameList> m_bodyAnchored;
    std::unique_ptr<TCFrameList> m_masterAnchored;
};
