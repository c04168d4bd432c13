// TCTextWriter: the document walker that takes the text of a document out of it: it counts what
// the document statistics need (pages, lines, paragraphs, words and the characters of words) and
// writes the text into a file in UTF-16, UTF-8 or the system ANSI code page, optionally behind a
// byte prefix, with a separator at the start of every page and before every frame's text. The
// file replaces its target only when the walk completed (a failed write leaves it as it was). A
// short-lived stack object of the user-interface thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

#include "model/docwalker.h"

class QSaveFile;

class TCTextWriter : public TCDocWalker {
public:
    TCTextWriter();
    ~TCTextWriter() override;

    // Binds the walk to the document's current page array from its first page and resets the
    // counters; true when there is something to walk.
    bool Bind(CZelDoc* doc);
    // Creates the output file (written beside the target, put in its place when the walk is
    // done). On failure, when asked to report, message 166 names the path and the cause; the
    // writer then has no output and writes nothing.
    bool OpenOutput(const QString& path, bool report);
    bool HasOutput() const { return m_output != nullptr; }
    void SetPrefix(const QByteArray& bytes) { m_prefix = bytes; }
    // Separators: "&P" (any case) becomes the page number; in the frame separator "&F" the
    // frame's id and "&P" its page's number; another letter after "&" gives 0.
    void SetPageSeparator(const QString& format) { m_pageSeparator = format; }
    void SetFrameSeparator(const QString& format) { m_frameSeparator = format; }
    // The walk counting only, writing only, or both; the walk's final status. Writing commits the
    // output when the walk completed.
    int Count();
    int Write();
    int WriteAndCount();
    void ResetCounters();

    void OnWalkBegin() override;
    void OnPageBegin() override;
    void OnTextBegin(TCFrame* frame) override;
    void OnLineBegin(TCLine* line) override;
    int OnCharNode(TCLine* line, int index, TCCharNode* node, TCPositionKey* key) override;

    QString FormatPageSeparator() const;
    QString FormatFrameSeparator(TCFrame* frame) const;

    // The pages of the walked array, as the walk found them when it was bound.
    int32_t GetPageCount() const { return m_lastPage; }
    // Whether the last write reached its file completely.
    bool Committed() const { return m_committed; }

    uint32_t m_paragraphs = 0;
    uint32_t m_lines = 0;
    uint32_t m_words = 0;
    uint32_t m_wordChars = 0;
    uint32_t m_wordBreaks = 0;
    bool m_atWordStart = true;
    bool m_counting = false;
    bool m_writing = false;
    // Output encoding: UTF-16 little-endian, else UTF-8 or (both clear) the ANSI code page.
    bool m_utf16 = false;
    bool m_utf8 = false;
    // The field ids met in kind-4 field nodes, at most one per field of the document.
    std::vector<uint32_t> m_fieldIds;
    size_t m_fieldIdRoom = 0;

private:
    int Walk(bool write, bool count);
    void WriteText(const QString& text);
    void WriteCode(uint16_t code);

    std::unique_ptr<QSaveFile> m_output;
    QByteArray m_buffer;
    QByteArray m_prefix;
    QString m_pageSeparator;
    QString m_frameSeparator;
    bool m_committed = false;
};

// The text of a document into a file: the open document with that path (the active one for an
// empty path), else the file opened invisibly for the run. Page and frame separators as the
// writer's; anchored frames and the frames anchored in text walked by the two flags; UTF-16
// output begins with FF FE, else ANSI behind the given prefix. The walk's result, 0 when nothing
// could be walked.
int ExtractDocumentText(const QString& documentPath, const QString& outputPath, const QString& pageSeparator,
                        const QString& frameSeparator, const QByteArray& prefix, bool anchoredFrames,
                        bool followAnchors, bool utf16);
