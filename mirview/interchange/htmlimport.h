// CHtmlImport: how the program reads HTML. It takes an HTML file or the "HTML Format" clipboard
// text, decodes it, runs the tokenizer and the tree builder over it, finishes the tree (open
// elements closed, hidden ones pruned, sizes resolved) and hands the root to its caller, who
// inserts it and destroys the import. One parse at a time, on the user-interface thread.
#pragma once

#include <memory>

#include <QByteArray>
#include <QString>

class CHtmlDocumentElement;
class CHtmlTokenizer;
class CHtmlTreeBuilder;
class TCZelOp;

// The clipboard header's keys, in the order they are looked up.
struct HtmlClipboardHeader {
    QString version, startHtml, endHtml, startFragment, endFragment, startSelection, endSelection, sourceUrl;
};

class CHtmlImport {
public:
    CHtmlImport();
    virtual ~CHtmlImport();
    CHtmlImport(const CHtmlImport&) = delete;
    CHtmlImport& operator=(const CHtmlImport&) = delete;

    // The file's tree, or null when it cannot be read (the user is told why).
    CHtmlDocumentElement* ReadFile(TCZelOp* op, const QString& path);
    // The tree of the clipboard's UTF-8 text (zero-terminated, or the whole array). With a header,
    // the fragment its offsets name, the text before it read as context; text with none of the
    // three start keys (as this system's clipboard carries it) is read whole as the fragment.
    // Null for a header whose offsets name no range inside the data.
    CHtmlDocumentElement* ReadClipboardText(TCZelOp* op, const char* data);
    CHtmlDocumentElement* ReadClipboardText(TCZelOp* op, const QByteArray& data);
    CHtmlDocumentElement* ParseText(TCZelOp* op, const QString& text);
    CHtmlDocumentElement* ParseFragment(TCZelOp* op, const QString& context, const QString& fragment);

    // The root of the last parse (owned by the builder).
    CHtmlDocumentElement* root = nullptr;

    // The largest file ReadFile reads (bytes).
    static constexpr qint64 kMaxFileBytes = qint64(256) << 20;

private:
    void Begin(TCZelOp* op, const QString& scanned);
    void FeedText(TCZelOp* op, const QString& text);
    CHtmlDocumentElement* Finish(TCZelOp* op);

    std::unique_ptr<CHtmlTreeBuilder> m_builder;
    std::unique_ptr<CHtmlTokenizer> m_reader;
};

// The value after a header key's ":" up to the line's end, trimmed; empty when the line ends
// first or there is no ":".
QString ReadHeaderValue(const QString& text, qsizetype keyPos);
