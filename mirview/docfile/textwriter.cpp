/*
 * Turns a walk over a document into a text file, word and line counts, or both. A caller binds the
 * writer to a document, opens an output if it wants one, and starts a walk; the walk's callbacks
 * then add encoded text to a memory buffer and advance the counters. When the walk ends the buffer
 * goes to the output, which replaces the target file only if the walk was complete. The function
 * at the end does all this for one document, opening and closing it when it is not open yet.
 */
#include "docfile/textwriter.h"

#include <QFileInfo>
#include <QSaveFile>

#include "app/zelapp.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "fields/fieldarray.h"
#include "framework/codepage.h"
#include "framework/prompt.h"
#include "framework/strings.h"
#include "layout/opendocs.h"
#include "model/frame.h"
#include "model/line.h"
#include "model/page.h"

namespace {

constexpr int kCannotCreateMessage = 166;
constexpr int kMaxSeparatorFields = 6;

// "&" and a letter, up to six times, become the letter's number; the rest stays as written.
QString ExpandSeparator(const QString& format, uint32_t (*value)(const void* context, QChar letter), const void* context)
{
    QString out;
    int expanded = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == QLatin1Char('&') && i + 1 < format.size() && format[i + 1].isLetter() &&
            expanded < kMaxSeparatorFields) {
            out += QString::number(value(context, format[i + 1].toUpper()));
            ++expanded;
            // Steps over the letter as well, or it would be copied behind its number.
            ++i;
            continue;
        }
        out += format[i];
    }
    return out;
}

} // namespace

TCTextWriter::TCTextWriter() = default;

TCTextWriter::~TCTextWriter()
{
    // An output never committed is dropped: the target keeps what it held.
    if (m_output)
        m_output->cancelWriting();
}

bool TCTextWriter::Bind(CZelDoc* doc)
{
    ResetCounters();
    m_fieldIds.clear();
    // The number of fields in the document limits how many field ids a walk may collect; without a
    // field array none are kept.
    m_fieldIdRoom = doc && doc->GetFieldArray() ? size_t(doc->GetFieldArray()->GetSize()) : 0;
    return Init(doc, 1, 0) == 1;
}

// Leaves the target untouched for now: QSaveFile writes to a temporary file until the commit. An
// output still open from before is dropped first, even if the new one then fails.
bool TCTextWriter::OpenOutput(const QString& path, bool report)
{
    m_output.reset();
    auto file = std::make_unique<QSaveFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::WriteOnly)) {
        if (report) {
            QString text = fw::LoadResourceString(kCannotCreateMessage);
            const QString cause = file->errorString();
            // The two placeholders look the same, so they are filled one at a time, the path first
            // and then the cause. A text with room for the path alone gets the cause on a line of
            // its own.
            if (text.contains(QLatin1String("%s")))
                text = text.replace(text.indexOf(QLatin1String("%s")), 2, path);
            if (text.contains(QLatin1String("%s")))
                text = text.replace(text.indexOf(QLatin1String("%s")), 2, cause);
            else
                text += QLatin1Char('\n') + cause;
            AppMessageBox(text, fw::MB_OK | fw::MB_ICONSTOP);
        }
        return false;
    }
    m_output = std::move(file);
    return true;
}

// Walk does not call this itself, so a caller that walks twice on one binding should mind what the
// counters already hold.
void TCTextWriter::ResetCounters()
{
    m_paragraphs = m_lines = m_words = m_wordChars = m_wordBreaks = 0;
    m_atWordStart = true;
    m_fieldIds.clear();
}

// Counting does not touch an opened output, so it may run before Write on the same binding.
int TCTextWriter::Count() { return Walk(false, true); }
int TCTextWriter::Write() { return Walk(true, false); }
int TCTextWriter::WriteAndCount() { return Walk(true, true); }

// The returned status tells how the walk went, while m_committed tells whether the target was
// replaced. An output serves one writing walk; another needs OpenOutput again.
int TCTextWriter::Walk(bool write, bool count)
{
    m_writing = write;
    m_counting = count;
    m_committed = false;
    m_buffer.clear();
    const int status = Run();
    m_writing = m_counting = false;
    if (write && m_output) {
        // The text is written in one piece after the walk. If this write fails, the commit below
        // fails too and the old target stays.
        m_output->write(m_buffer);
        m_buffer.clear();
        // A walk that broke off leaves the target as it was.
        m_committed = status == kComplete && m_output->commit();
        if (status != kComplete)
            m_output->cancelWriting();
        m_output.reset();
    }
    return status;
}

void TCTextWriter::WriteCode(uint16_t code)
{
    if (m_utf16) {
        // Low byte first, whatever the machine's own order: 0xAC00 is stored as 00 AC.
        m_buffer.append(char(code & 0xFF));
        m_buffer.append(char(code >> 8));
        return;
    }
    const QChar c(code);
    m_buffer.append(m_utf8 ? QStringView(&c, 1).toUtf8() : fw::UnicodeToAnsi(QStringView(&c, 1)));
}

void TCTextWriter::WriteText(const QString& text)
{
    if (m_utf16) {
        // Passing on each 16-bit unit in order keeps surrogate pairs intact.
        for (QChar c : text)
            WriteCode(c.unicode());
        return;
    }
    m_buffer.append(m_utf8 ? text.toUtf8() : fw::UnicodeToAnsi(text));
}

QString TCTextWriter::FormatPageSeparator() const
{
    return ExpandSeparator(
        m_pageSeparator,
        [](const void* self, QChar letter) -> uint32_t {
            return letter == QLatin1Char('P') ? uint32_t(static_cast<const TCTextWriter*>(self)->m_pageNumber) : 0;
        },
        this);
}

QString TCTextWriter::FormatFrameSeparator(TCFrame* frame) const
{
    // With frame 7 on page 2, "&F/&P" gives "7/2". A missing frame, a frame without a page and
    // unknown letters all give 0.
    return ExpandSeparator(
        m_frameSeparator,
        [](const void* f, QChar letter) -> uint32_t {
            const auto* frame = static_cast<const TCFrame*>(f);
            if (!frame)
                return 0;
            if (letter == QLatin1Char('F'))
                return uint32_t(frame->m_id);
            if (letter == QLatin1Char('P'))
                return frame->GetPage() ? uint32_t(frame->GetPage()->m_pageNumber) : 0;
            return 0;
        },
        frame);
}

void TCTextWriter::OnWalkBegin()
{
    // The prefix is raw bytes and skips the text encoding, so a byte order mark goes out exactly
    // as given.
    if (m_writing && !m_prefix.isEmpty())
        m_buffer.append(m_prefix);
}

void TCTextWriter::OnPageBegin()
{
    if (m_writing && !m_pageSeparator.isEmpty())
        WriteText(FormatPageSeparator());
}

void TCTextWriter::OnTextBegin(TCFrame* frame)
{
    if (m_writing && !m_frameSeparator.isEmpty())
        WriteText(FormatFrameSeparator(frame));
}

void TCTextWriter::OnLineBegin(TCLine* line)
{
    if (!m_counting || !line)
        return;
    ++m_lines;
    if (line->IsParagraphFirst())
        ++m_paragraphs;
}

int TCTextWriter::OnCharNode(TCLine*, int, TCCharNode* node, TCPositionKey*)
{
    if (!node)
        return 0;
    // Field ids are gathered in every kind of walk, and before the text test, so a field node need
    // not be text to be noted.
    if (node->kind == 4 && (node->flags & 0x01) && m_fieldIds.size() < m_fieldIdRoom)
        m_fieldIds.push_back(node->value);
    if (!node->IsText())
        return 0;
    if (m_counting) {
        // A word is counted at its first character, not at its end, so the last one needs no break
        // after it. For "ab", two breaks and "cd" this gives 2 words, 4 word characters and 2
        // breaks.
        if (TCCharNode::IsWordBreak(node, true)) {
            ++m_wordBreaks;
            m_atWordStart = true;
        } else {
            if (m_atWordStart) {
                m_atWordStart = false;
                ++m_words;
            }
            ++m_wordChars;
        }
    }
    if (m_writing && m_output) {
        const uint16_t code = node->TextCode();
        // A line feed is written as carriage return and line feed. Both go through WriteCode, so
        // UTF-16 output gets two full units.
        if (code == 10) {
            WriteCode(13);
            WriteCode(10);
        } else {
            WriteCode(code);
        }
    }
    return 0;
}

int ExtractDocumentText(const QString& documentPath, const QString& outputPath, const QString& pageSeparator,
                        const QString& frameSeparator, const QByteArray& prefix, bool anchoredFrames,
                        bool followAnchors, bool utf16)
{
    if (outputPath.isEmpty())
        return 0;
    // An empty path means the active document. A named one is first looked for among the open
    // documents and loaded only when it is not there.
    CZelDoc* doc = documentPath.isEmpty() ? GetActiveZelDoc() : FindOpenDocumentByPath(documentPath, false);
    CZelDoc* opened = nullptr;
    if (!doc && !documentPath.isEmpty())
        doc = opened = TheApp().OpenThroughTemplate(documentPath);
    if (!doc)
        return 0;
    int result = 0;
    {
        // The block ends the writer before the document it is bound to may be closed below.
        TCTextWriter writer;
        if (writer.Bind(doc)) {
            writer.OpenOutput(outputPath, false);
            writer.SetPageSeparator(pageSeparator);
            writer.SetFrameSeparator(frameSeparator);
            // Both options are set or cleared outright, so the writer's initial flags do not
            // decide them.
            writer.m_flags = followAnchors ? writer.m_flags | TCDocWalker::kFollowAnchors
                                           : writer.m_flags & ~uint32_t(TCDocWalker::kFollowAnchors);
            writer.m_flags = anchoredFrames ? writer.m_flags | TCDocWalker::kAnchoredLists
                                            : writer.m_flags & ~uint32_t(TCDocWalker::kAnchoredLists);
            writer.m_utf16 = utf16;
            // UTF-16 output starts with its byte order mark, FF FE, and the caller's prefix is
            // then not used.
            writer.SetPrefix(utf16 ? QByteArray("\xFF\xFE", 2) : prefix);
            result = writer.WriteAndCount();
        }
    }
    // Only a document opened here is closed again; one that was already open stays as it is.
    if (opened && TheApp().GetDocTemplate()) {
        opened->SetModifiedMark(false);
        TheApp().GetDocTemplate()->CloseDocument(opened);
    }
    return result;
}
