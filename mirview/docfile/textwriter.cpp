#include "docfile/textwriter.h"

#include "model/line.h"

bool TCTextWriter::Bind(CZelDoc* doc)
{
    ResetCounters();
    return Init(doc, 1, 0) == 1;
}

int TCTextWriter::Count()
{
    m_counting = true;
    const int status = Run();
    m_counting = false;
    return status;
}

void TCTextWriter::ResetCounters()
{
    m_paragraphs = m_lines = m_words = m_wordChars = m_wordBreaks = 0;
    m_atWordStart = true;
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
    if (!m_counting || !node || !node->IsText())
        return 0;
    if (TCCharNode::IsWordBreak(node, true)) {
        ++m_wordBreaks;
        m_atWordStart = true;
        return 0;
    }
    if (m_atWordStart) {
        m_atWordStart = false;
        ++m_words;
    }
    ++m_wordChars;
    return 0;
}
