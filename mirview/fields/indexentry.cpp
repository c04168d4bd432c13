/*
 * Stores and loads an index entry as one element, an 8-byte fixed part with three text lengths and
 * a node flag, then a tail with the texts. Optional node text follows as an element of its own, so
 * the flag decides whether a reader goes on to it.
 */
#include "fields/indexentry.h"

#include "editing/charnode.h"
#include "fields/fieldio.h"
#include "framework/archive.h"
#include "framework/records.h"
#include "outside/docstore/docstore.h"

TCIndex::TCIndex() = default;
TCIndex::~TCIndex() = default;

void TCIndex::SetNodes(std::unique_ptr<TCCharNodeArray> nodes)
{
    m_nodes = std::move(nodes);
}

void TCIndex::Serialize(fw::Archive& ar)
{
    ElementPtr e(GetNewElement());
    e->tag = kTag;
    SerializeInto(ar, e.get());
}

void TCIndex::SerializeInto(fw::Archive& ar, tagELEMENTHEADER* e)
{
    if (ar.IsStoring()) {
        fw::RecordBuffer fixed(kFixedSize);
        // The lengths are stored in 16 bits, so each text is cut to 65535 units first; count and
        // tail then agree.
        QString first = m_first.left(0xFFFF), second = m_second.left(0xFFFF), third = m_third.left(0xFFFF);
        fixed.U16(0, uint16_t(first.size()));
        fixed.U16(2, uint16_t(second.size()));
        fixed.U16(4, uint16_t(third.size()));
        fixed.U16(6, m_nodes ? 1 : 0);
        TailWriter tail;
        tail.Text(first);
        tail.Text(second);
        tail.Text(third);
        WriteFieldElement(ar, e, e->tag, fixed.bytes(), tail.Result());
        if (m_nodes)
            m_nodes->Serialize(ar);
        return;
    }

    ReadFieldElementInto(ar, e, e->tag, kFixedSize, kReadFailedMessage);
    fw::RecordView rec(e->fixed, e->fixedSize);
    uint16_t n1 = rec.U16(0), n2 = rec.U16(2), n3 = rec.U16(4);
    // The three lengths must account for the whole tail: 5, 0 and 3 units need exactly 16 bytes.
    if (Utf16Bytes({n1, n2, n3}) != e->tailSize)
        FailFieldRead(kReadFailedMessage);
    TailReader tail(e->tail, e->tailSize);
    QString first = tail.Text(n1), second = tail.Text(n2), third = tail.Text(n3);
    if (n1)
        m_first = first;
    if (n2)
        m_second = second;
    if (n3)
        m_third = third;
    // With a flag of 0, nodes the object already holds stay in place.
    if (rec.U16(6)) {
        if (!m_nodes)
            m_nodes = std::make_unique<TCCharNodeArray>(10);
        m_nodes->Serialize(ar);
    }
}

int TCIndex::GetStoredSize() const
{
    int size = int(m_first.size() + m_second.size() + m_third.size()) + 32;
    if (m_nodes)
        size += m_nodes->GetByteSize() + 24;
    return size;
}
