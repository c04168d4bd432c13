// Inserting a native file into the active document: its pages go in after the caret's page
// through the document clip, and the file is closed again.
#include <QApplication>

#include <gtest/gtest.h>

#include "automation/apphost_testing.h"
#include "caret/documentclip.h"
#include "docfile/doctemplate.h"
#include "docfile/zeldoc.h"
#include "model/pagearray.h"

using automationtest::AppHost;

TEST(InsertDocumentFile, PagesOfTheFileGoIntoTheActiveDocument)
{
    AppHost host;
    const QString sample = host.Sample(QStringLiteral("welcome.mrt"), QStringLiteral("inserted.mrt"));
    // The file's own page count.
    int pages = 0;
    {
        CZelDoc* source = TheApp().OpenThroughTemplate(sample);
        ASSERT_TRUE(source);
        pages = source->GetBodyPages()->GetSize();
        host.Template().CloseDocument(source);
    }
    ASSERT_GT(pages, 0);
    const int id = AppHost::CallInt("NewDoc", {});
    ASSERT_GT(id, 0);
    QApplication::processEvents();
    ASSERT_EQ(AppHost::CallInt("InsertString", {id, QStringLiteral("own text")}), 1);
    CZelDoc* active = host.Document(id);
    ASSERT_TRUE(active);
    const int before = active->GetBodyPages()->GetSize();
    const int open = host.Template().GetDocumentCount();
    EXPECT_EQ(TheApp().OpenDocumentOfType(sample, 0, true, 0, 0), active);
    EXPECT_EQ(active->GetBodyPages()->GetSize(), before + pages);
    // The file was opened unseen and is closed again.
    EXPECT_EQ(host.Template().GetDocumentCount(), open);
    ReleasePendingDocumentClip();
}
