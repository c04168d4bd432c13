// Tests: a canonical text dump of a clip (kind, lines with their nodes, frames, fields, bookmarks,
// pictures), so that two clips compare as text and a difference reads as a diff.
#pragma once

#include <string>

#include <QString>

#include "caret/clipdata.h"
#include "fields/bookmark.h"
#include "fields/field.h"
#include "fields/fieldarray.h"
#include "model/frame.h"
#include "model/framelist.h"
#include "model/line.h"
#include "model/linelist.h"
#include "pictures/imgstack.h"

namespace cliptest {

// Serves each of the clip's three line lists. A null list leaves only its heading, which reads the
// same as an empty list, so the dump can't tell those two apart.
inline void DumpLines(const char* name, const TCLineList* lines, QString& out)
{
    out += QStringLiteral("%1:\n").arg(QLatin1String(name));
    if (!lines)
        return;
    for (const TCLine* l = lines->GetFirst(); l; l = lines->GetNext(l)) {
        out += QStringLiteral("  line para %1 style %2 note %3:").arg(l->GetParaAttIndex()).arg(l->GetStyleNumber()).arg(l->GetNoteNumber());
        for (int i = 0; i < l->GetCharCount(); ++i) {
            const TCCharNode* n = l->GetCharNode(uint16_t(i));
            // One node reads kind.flags:value@attr, so kind 0, flags 0, value 65 and attribute 3
            // give " 0.0:65@3". The value is written whole, so bits above the character code also
            // count as a difference.
            out += QStringLiteral(" %1.%2:%3@%4").arg(n->kind).arg(n->flags).arg(n->value).arg(n->attr);
        }
        out += QLatin1Char('\n');
    }
}

inline std::string Dump(const TCClipData& clip)
{
    QString out = QStringLiteral("kind %1 options %2 %3\n").arg(clip.m_clipKind).arg(clip.m_sourceOption6).arg(clip.m_sourceOption0);
    DumpLines("text", clip.m_text.get(), out);
    DumpLines("footnotes", clip.m_footnoteLines.get(), out);
    DumpLines("endnotes", clip.m_endnoteLines.get(), out);
    // Both lists get the same heading, so only the order tells them apart: anchored frames first,
    // then objects.
    for (const TCFrameList* list : {clip.m_anchoredFrames.get(), clip.m_objects.get()}) {
        out += QStringLiteral("frames:");
        if (list)
            for (TCFrame* f = list->GetFirst(); f; f = list->GetNext(f))
                out += QStringLiteral(" %1/%2").arg(f->m_id).arg(f->m_type);
        out += QLatin1Char('\n');
    }
    out += QStringLiteral("fields:");
    // Starts at entry 1 and passes over null entries; whatever entry 0 holds never shows in the
    // dump.
    if (clip.m_fields)
        for (int i = 1; i < clip.m_fields->GetSize(); ++i)
            if (const TCField* f = clip.m_fields->GetAt(i))
                out += QStringLiteral(" %1=%2").arg(f->GetId()).arg(f->GetName());
    out += QStringLiteral("\nbookmarks:");
    if (clip.m_bookmarks)
        for (int i = 0; i < clip.m_bookmarks->GetSize(); ++i)
            out += QStringLiteral(" %1=%2").arg(clip.m_bookmarks->GetAt(i)->m_id).arg(clip.m_bookmarks->GetAt(i)->m_name);
    // -1 marks a clip without an image store, 0 an empty one. Only the count is compared, not the
    // pictures.
    out += QStringLiteral("\npictures: %1\n").arg(clip.m_imageStore ? clip.m_imageStore->GetSize() : -1);
    return out.toStdString();
}

} // namespace cliptest
