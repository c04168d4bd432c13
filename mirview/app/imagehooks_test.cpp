// Start-up gives the image store the image engine's decoders and routes the engine's messages to
// the program's prompt.
#include "app/services.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include "framework/prompt.h"
#include "imgfx.h"
#include "pictures/imgstack.h"

TEST(ImageEngineStartup, DecodersAndMessagesAreInstalled)
{
    InstallDocumentServices();
    ASSERT_NE(ImgEngineHooks().decodeBytes, nullptr);
    ASSERT_NE(ImgEngineHooks().decodeFile, nullptr);
    ASSERT_NE(ImgFXServices().messageBox, nullptr);

    // A JPEG the store kept as bytes decodes to its picture.
    QImage img(6, 4, QImage::Format_RGB32);
    img.fill(QColor(200, 40, 40));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buffer, "JPEG", 95));
    const std::vector<uint8_t> bytes(jpeg.begin(), jpeg.end());
    HGLOBALMEM image = ImgEngineHooks().decodeBytes(bytes, QStringLiteral("photo.jpg"));
    ASSERT_NE(image, nullptr);
    tagZELIMGINFO info;
    ASSERT_EQ(CImgFX::GetImageInfo(&info, image), 1);
    EXPECT_EQ(info.width, 6);
    EXPECT_EQ(info.height, 4);
    EXPECT_EQ(info.bitCount, 24);
    ProgramImgFX().DeleteImageHandle(image);

    fw::ScriptedResponder responder;
    fw::ScopedPromptResponder scope(&responder);
    ProgramImgFX().ShowImageErrorMessage(nullptr);
    EXPECT_EQ(responder.Shown().size(), 1u);
}
