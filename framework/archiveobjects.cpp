/*
 * Writes and reads tagged object references on top of an Archive. Both sides add a class name to
 * m_classes when it first appears, so the numbers agree only if references are read in the order
 * they were written, through one ObjectArchive per pass. After the tag is settled, the body
 * callback moves the object's own bytes.
 */
#include "framework/archiveobjects.h"

#include <algorithm>
#include <cstring>

#include "framework/archive.h"
#include "framework/exceptions.h"

#include <QtGlobal>

namespace fw {

void ObjectArchive::WriteObject(const char* className, bool present, const std::function<void(Archive&)>& body)
{
    if (!present) {
        m_ar << kNullTag;
        return;
    }
    const std::string name(className);
    Q_ASSERT_X(!name.empty() && name.size() <= kMaxClassName, "WriteObject", "class names are short and not empty");
    auto it = std::find(m_classes.begin(), m_classes.end(), name);
    if (it != m_classes.end()) {
        // Numbers start at 1, so the first class is referred to as 0x8001 and a bare 0x8000 stays
        // invalid.
        m_ar << uint16_t(kClassRefBit | uint16_t(it - m_classes.begin() + 1));
    } else {
        // The limit keeps the highest reference at 0x8000 | 0x7FFE = 0xFFFE, clear of
        // kNewClassTag.
        if (m_classes.size() >= kMaxClasses)
            throw ArchiveException(ArchiveException::Cause::BadIndex);
        m_classes.push_back(name);
        m_ar << kNewClassTag << kVersionableSchema << uint16_t(name.size());
        m_ar.Write(name.data(), name.size());
    }
    if (body)
        body(m_ar);
}

bool ObjectArchive::ReadObject(const char* expectedClass, const std::function<void(Archive&)>& body)
{
    uint16_t tag = 0;
    m_ar >> tag;
    if (tag == kNullTag)
        return false;
    std::string name;
    // Must be tested before kClassRefBit, because 0xFFFF has that bit set too.
    if (tag == kNewClassTag) {
        uint32_t schema = 0;
        uint16_t length = 0;
        m_ar >> schema >> length;
        if (schema != kVersionableSchema)
            throw ArchiveException(ArchiveException::Cause::BadSchema);
        // Checked before any name byte is read, since buf below holds only kMaxClassName
        // characters.
        if (length == 0 || length > kMaxClassName)
            throw ArchiveException(ArchiveException::Cause::BadClass);
        char buf[kMaxClassName];
        m_ar.ReadExact(buf, length);
        name.assign(buf, length);
        if (m_classes.size() >= kMaxClasses)
            throw ArchiveException(ArchiveException::Cause::BadIndex);
        // Registered before the comparison with expectedClass, as the writer numbered it whatever
        // the reader wants.
        m_classes.push_back(name);
    } else if (tag & kClassRefBit) {
        const size_t index = tag & ~kClassRefBit;
        if (index == 0 || index > m_classes.size())
            throw ArchiveException(ArchiveException::Cause::BadIndex);
        name = m_classes[index - 1];
    } else {
        throw ArchiveException(ArchiveException::Cause::BadClass);
    }
    if (name != expectedClass)
        throw ArchiveException(ArchiveException::Cause::BadClass);
    if (body)
        body(m_ar);
    return true;
}

} // namespace fw
