// TCIndex: the entry record of an index entry field: the entry's formatted text as character
// nodes (optional), its three texts (main heading, sub-heading, cross-reference text) and the
// text position it refers to, which is not stored. Storage element 0x11010102, followed by the
// node array's own element when there is node text.
#pragma once

#include <cstdint>
#include <memory>

#include <QString>

#include "fields/textpos.h"

namespace fw {
class Archive;
}
class TCCharNodeArray;
struct tagELEMENTHEADER;

class TCIndex {
public:
    static constexpr uint32_t kTag = 0x11010102;
    static constexpr uint32_t kFixedSize = 8;
    static constexpr int kReadFailedMessage = 9619;

    TCIndex();
    ~TCIndex();
    TCIndex(const TCIndex&) = delete;
    TCIndex& operator=(const TCIndex&) = delete;

    // Reads or writes the record (and the node text when flagged) with a header of its own.
    void Serialize(fw::Archive& ar);
    // The same through a header the caller supplies; its tag and its release stay the caller's.
    // Reading sets a text only when its stored length is not 0, and reads node text into the
    // existing array when there is one.
    void SerializeInto(fw::Archive& ar, tagELEMENTHEADER* e);
    int GetStoredSize() const;

    TCCharNodeArray* GetNodes() const { return m_nodes.get(); }
    void SetNodes(std::unique_ptr<TCCharNodeArray> nodes);

    QString m_first;  // main heading
    QString m_second; // sub-heading
    QString m_third;  // cross-reference text
    TCCachedPosition m_position;

private:
    std::unique_ptr<TCCharNodeArray> m_nodes;
};
