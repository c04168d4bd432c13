/*
 * Exercises the page array through a document that keeps its streams in memory: stream names,
 * recovery from missing or cut pages, the check of the stored count, renumbering and copies into
 * memory files. Grow and Numbers set up and read back the arrays, while the log shows which
 * messages a failed read produced and in what order. Tests of loading run SerializeCount before
 * Serialize, as the array requires.
 */
#include "model/pagearray.h"

#include <gtest/gtest.h>

#include "framework/exceptions.h"
#include "model/frame.h"
#include "model/modeltest_p.h"

using namespace modeltest;

namespace {

class PageArrays : public ::testing::Test {
protected:
    ScopedFactories factories;
    MessageLog log;
    MemDoc doc;

    // Appends default pages until the size is reached; an array that is already larger stays as it
    // is.
    void Grow(TCPageArray* array, int size)
    {
        while (array->GetSize() < size)
            array->InsertPage(array->GetSize(), std::make_unique<TCPage>());
    }
    // Needs an array without empty entries, since it reads the number from each page directly.
    std::vector<int> Numbers(TCPageArray* array)
    {
        std::vector<int> n;
        for (int i = 0; i < array->GetSize(); ++i)
            n.push_back(array->GetAt(i)->m_pageNumber);
        return n;
    }
};

} // namespace

TEST_F(PageArrays, NewArrayHoldsOnePageAndStreamsAreNamedByArray)
{
    TCPageArray loose;
    EXPECT_EQ(loose.GetSize(), 1);
    EXPECT_EQ(loose.GetAt(0)->GetOwner(), &loose);
    EXPECT_EQ(doc.GetWebPages()->GetStreamPrefix(), "Web");
    EXPECT_EQ(doc.GetMasterPages()->GetStreamPrefix(), "Master");
    EXPECT_EQ(doc.GetBodyPages()->GetStreamPrefix(), "");
    EXPECT_EQ(TCPageArray::PageStreamName("Master", 2), "MasterPAGE2");

    // The archive supplies direction and document only; the pages land in doc.streams and not in
    // this file.
    fw::MemFile unused;
    fw::Archive ar(&unused, fw::Archive::Store, 4096, &doc);
    Grow(doc.GetMasterPages(), 3);
    doc.GetWebPages()->Serialize(ar);
    doc.GetMasterPages()->Serialize(ar);
    doc.GetBodyPages()->Serialize(ar);
    std::vector<QString> names;
    for (auto& [name, bytes] : doc.streams)
        names.push_back(name);
    // The map lists its names in sorted order, so the web page comes last although it was written
    // first.
    EXPECT_EQ(names, (std::vector<QString>{"MasterPAGE0", "MasterPAGE1", "MasterPAGE2", "PAGE0", "WebPAGE0"}));
}

TEST_F(PageArrays, MissingOrDamagedPageStreamsBecomeEmptyPages)
{
    TCPageArray* body = doc.GetBodyPages();
    Grow(body, 3);
    // Marks the first and third page, so that a page really read can be told from a fresh one,
    // which has 0 here.
    body->GetAt(0)->m_stored[0] = 10;
    body->GetAt(2)->m_stored[0] = 30;
    fw::MemFile unused;
    fw::Archive store(&unused, fw::Archive::Store, 4096, &doc);
    body->Serialize(store);
    doc.streams.erase("PAGE1");
    doc.streams["PAGE2"].resize(40); // cut inside the page record

    std::vector<uint8_t> count = Store([&](fw::Archive& ar) { body->SerializeCount(ar); });
    // Loading the count drops the marked pages; whatever value appears later must have come from a
    // stream.
    Load(count, [&](fw::Archive& ar) { body->SerializeCount(ar); });
    ASSERT_EQ(body->GetSize(), 3);
    EXPECT_EQ(body->GetAt(0), nullptr);
    fw::MemFile none;
    fw::Archive load(&none, fw::Archive::Load, 4096, &doc);
    body->Serialize(load);

    // The absent PAGE1 gives one message, the cut PAGE2 gives two: the page reports its damaged
    // record before the array reports the replacement.
    ASSERT_EQ(log.shown.size(), 3u);
    EXPECT_EQ(log.shown[0], (std::pair<int, std::vector<int>>{9698, {1}}));
    EXPECT_EQ(log.shown[1].first, 9697); // the page's own message, then the array's
    EXPECT_EQ(log.shown[2], (std::pair<int, std::vector<int>>{9698, {2}}));
    EXPECT_EQ(body->GetAt(0)->m_stored[0], 10u);
    for (int i : {1, 2}) {
        ASSERT_NE(body->GetAt(i), nullptr);
        // The third page shows 0 and not 30: the partly read page was thrown away, not kept.
        EXPECT_EQ(body->GetAt(i)->m_stored[0], 0u);
        EXPECT_EQ(body->GetAt(i)->GetOwner(), body);
    }
}

TEST_F(PageArrays, CountElementIsChecked)
{
    TCPageArray* body = doc.GetBodyPages();
    // The two values just outside the accepted range of 0 to 65535.
    for (int32_t bad : {-1, 0x10000}) {
        SCOPED_TRACE(bad);
        fw::RecordBuffer r(4);
        r.I32(0, bad);
        std::vector<uint8_t> bytes = Store([&](fw::Archive& ar) { WriteModelElement(ar, TCPageArray::kCountTag, r); });
        // The log lasts for the whole test, so the first round's message has to go before the
        // second is checked.
        log.shown.clear();
        EXPECT_THROW(Load(bytes, [&](fw::Archive& ar) { body->SerializeCount(ar); }), fw::UserException);
        EXPECT_EQ(log.Ids(), std::vector<int>{9699});
    }
}

TEST_F(PageArrays, DeletingAndInsertingRenumbers)
{
    TCPageArray* body = doc.GetBodyPages();
    Grow(body, 5);
    EXPECT_EQ(Numbers(body), (std::vector<int>{1, 2, 3, 4, 5}));
    TCPage* fourth = body->GetAt(3);
    body->DeletePages(2, 2, true);
    EXPECT_EQ(Numbers(body), (std::vector<int>{1, 2, 3}));
    // Pages 2 and 3 went, so the former fourth page is now at index 1 with number 2; it is the
    // same object, not a copy.
    EXPECT_EQ(body->GetAt(1), fourth);

    body->InsertPageBefore(1, std::make_unique<TCPage>());
    EXPECT_EQ(Numbers(body), (std::vector<int>{1, 2, 3, 4}));
    // The page put in front pushes it one further, to index 2.
    EXPECT_EQ(body->GetAt(2), fourth);

    // A wrong number planted on purpose: a renumbering that really ran from the start would turn
    // the 9 back into 1. Starts 0 and 5 are just outside the four pages and come back unchanged.
    body->GetAt(0)->m_pageNumber = 9;
    EXPECT_EQ(body->RenumberFrom(0), 0);
    EXPECT_EQ(body->RenumberFrom(5), 5);
    EXPECT_EQ(body->GetAt(0)->m_pageNumber, 9);

    body->DetachMasterPages();
    EXPECT_EQ(body->GetAt(1)->m_masterPageNumber, 0);
    EXPECT_EQ(body->GetAt(1)->m_pageFlags & TCPage::kShowMaster, 0u);
}

TEST_F(PageArrays, PagesCopyToMemoryFiles)
{
    TCPageArray* body = doc.GetBodyPages();
    Grow(body, 2);
    std::list<std::unique_ptr<fw::MemFile>> files;
    int count = 0;
    EXPECT_EQ(body->CopyPagesToMemFiles(files, count), 1);
    EXPECT_EQ(count, 2);
    ASSERT_EQ(files.size(), 2u);
    // A memory file holds exactly the bytes that storing the page directly gives.
    EXPECT_EQ(files.back()->Bytes(), Store([&](fw::Archive& ar) { body->GetAt(1)->Serialize(ar); }, &doc));

    // A page that cannot be stored stops the copy with 0.
    body->GetAt(1)->m_footer.reset();
    // Both results are cleared by hand, because the copy appends to the list and counts onward.
    files.clear();
    count = 0;
    EXPECT_EQ(body->CopyPagesToMemFiles(files, count), 0);
    // The first page was finished before the second failed, so it stays counted.
    EXPECT_EQ(count, 1);
}
