// The list of documents printed after this one as one book, with its page-numbering mode.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>

namespace fw {
class Archive;
}

// TCBookBindArray: full paths of the bound documents in printing order, and how their pages are
// numbered. Owned by the document's typesetting settings and saved at their end. The binding
// dialog and the print job's walk over the bound documents come with their own subsystems.
class TCBookBindArray {
public:
    static constexpr uint32_t kTag = 0x11010F00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kIdsReadFailed = 9041;

    // Page numbering of the bound documents.
    enum Mode : int {
        kOwnNumbers = 0,   // every document keeps its own page numbers
        kContinue = 1,     // continue from the page that would come next
        kContinueEven = 2, // continue from the next even number
        kContinueOdd = 3,  // continue from the next odd number
    };

    // Writes or reads the record by the archive's direction. A record that cannot be read shows
    // its message and throws fw::UserException.
    void Serialize(fw::Archive& ar);

    std::vector<QString> m_paths;
    int m_mode = kOwnNumbers;
};
