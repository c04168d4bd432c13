// Bookmarks: named stretches of text. In the text a bookmark is a pair of kind-1 character nodes
// carrying its 16-bit id; in the document it is a TCBookmark in the typesetting settings'
// TCBkMkArray, which hands out ids that are never reused. Storage records 0x11010D00 (the array:
// next free id and count) and 0x11010D01 (one bookmark: id and name).
//
// The marks in the text, finding them, going to a bookmark, its text and the undo records 8498
// and 8499 are in fields/bookmarktext.cpp. Still to come: StripBookmarkMarks and
// RemoveTocViewBookmarks. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "fields/textpos.h"

namespace fw {
class Archive;
}
class TCCharNodeArray;
class CZelDoc;
class TCRange;
class TCZelOp;

class TCBookmark {
public:
    static constexpr uint32_t kTag = 0x11010D01;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9037;

    void Serialize(fw::Archive& ar);
    // The text between the cached positions of the marks, at most 256 characters.
    QString GetText() const;

    uint16_t m_id = 0;
    QString m_name;
    TCCachedPosition m_start; // cache of the start mark's place, not stored
    TCCachedPosition m_end;
};

class TCBkMkArray {
public:
    static constexpr uint32_t kTag = 0x11010D00;
    static constexpr uint32_t kFixedSize = 4;
    static constexpr int kReadFailedMessage = 9038;

    TCBkMkArray();
    ~TCBkMkArray();
    TCBkMkArray(const TCBkMkArray&) = delete;
    TCBkMkArray& operator=(const TCBkMkArray&) = delete;

    // Loading deletes the bookmarks held first; a damaged record shows its message and raises
    // fw::UserException, keeping the bookmarks read so far.
    void Serialize(fw::Archive& ar);

    int GetSize() const { return int(m_bookmarks.size()); }
    TCBookmark* GetAt(int index) const;
    uint16_t GetNextId() const { return m_nextId; }
    void SetNextId(uint16_t id) { m_nextId = id; }

    // The bookmark with that id (the first one), and its index; null when absent.
    TCBookmark* FindById(uint16_t id, int* index = nullptr) const;
    // The first bookmark with exactly that name, and its index; null when absent.
    TCBookmark* FindByName(const QString& name, int* index = nullptr) const;
    // Appends a new bookmark with the next free id, which then grows by one. Ids are never used
    // twice: once the next id would be 0xFFFF the array takes no more (null).
    TCBookmark* AddBookmark(const QString& name);
    // The same, telling the user when the array is full.
    TCBookmark* AddBookmarkOrWarn(const QString& name);
    // Selects the named bookmark's text (a caret between adjacent marks); 0 when no bookmark has
    // the name or its marks are not in the text.
    int GoToBookmark(TCZelOp* op, const QString& name);
    // Appends a bookmark that was taken out earlier (undo puts it back this way).
    TCBookmark* Append(std::unique_ptr<TCBookmark> bookmark);
    // Puts a bookmark back at its index in the list (appended past the end).
    TCBookmark* InsertAt(int index, std::unique_ptr<TCBookmark> bookmark);
    // Takes the first bookmark with that id out of the array; the caller keeps it.
    std::unique_ptr<TCBookmark> RemoveById(uint16_t id);
    void RemoveAll();

private:
    std::vector<std::unique_ptr<TCBookmark>> m_bookmarks;
    uint16_t m_nextId = 0;
};

// After text was cut out: pairs the bookmark marks (kind 1) among the deleted nodes. A bookmark
// both of whose marks went is taken out of the array and appended to keep, or deleted when keep
// is null; afterwards the deleted nodes hold only the marks that found no partner, in order.
void UpdateBookmarksOfDeletedNodes(TCBkMkArray* array, TCCharNodeArray& deleted,
                                   std::vector<std::unique_ptr<TCBookmark>>* keep);

// Both marks of the bookmark: the main text, the footnotes, headers and footers, then every frame
// anchored in the document (groups member by member, tables cell by cell). The range runs from the
// start mark's place to the end mark's.
bool FindBookmarkRange(CZelDoc* doc, uint16_t id, TCRange& range);
// Puts the marks of a bookmark already in the array around the caret's selection (after the caret
// for a plain caret); 0 without a caret. Records 8498.
int InsertBookmarkMarks(uint16_t id, TCZelOp* op);
// Takes both marks out of the text (the caller removes the bookmark from the array); records 8499,
// which keeps the bookmark while its marks are out.
void RemoveBookmarkMarks(TCZelOp* op, uint16_t id);
