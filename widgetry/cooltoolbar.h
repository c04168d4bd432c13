// CCoolTBarWGX: the tool bar of the program's frames, a QToolBar that keeps the show flags the
// frames decide with (shown automatically with a context, shown by the user, hidden for a while),
// loads its buttons' images in the small or the large size, and saves its flags after the bar's
// own state. The buttons are commands by number; a command runs through the sink the frame gives.
// User-interface thread only.
#pragma once

#include <functional>
#include <vector>

#include <QByteArray>
#include <QIcon>
#include <QSize>
#include <QToolBar>

class QAction;

// A picture of the desktop's icon theme (by its name without "-symbolic"), centred on a
// transparent square of the size; a null icon when the theme has no such picture.
QIcon ThemePicture(const char* name, QSize size);

class CCoolTBarWGX : public QToolBar {
public:
    // The image of a command at a size; a null icon leaves the button without an image.
    using ImageLoader = std::function<QIcon(int command, QSize image)>;
    static void SetImageLoader(ImageLoader loader);

    // Small and large sizes of buttons and their images.
    static constexpr QSize kSmallButton{22, 21}, kSmallImage{16, 15};
    static constexpr QSize kLargeButton{28, 27}, kLargeImage{22, 21};

    explicit CCoolTBarWGX(QWidget* parent = nullptr);
    ~CCoolTBarWGX() override;

    // The bar's buttons (command ids, 0 a separator) under its resource id, with the images of
    // the current size. False without buttons.
    bool LoadToolBar(unsigned resourceId, const std::vector<unsigned>& commands);
    unsigned GetResourceId() const { return m_resourceId; }
    // Sizes of buttons and images; the images are loaded again at the new size.
    void SetSizes(QSize button, QSize image);
    QSize ImageSize() const { return m_imageSize; }
    QSize ButtonSize() const { return m_buttonSize; }
    // Where a button's command goes.
    void SetCommandSink(std::function<void(int)> sink) { m_sink = std::move(sink); }
    QAction* ActionOf(int command) const;
    std::vector<int> Commands() const;

    // Reloads the bar from its resource at the size the "LargeIcons" choice gives; false when the
    // bar has no resource id. A large size for a bar without a large strip keeps the bar as it is.
    bool RestoreOriginalstate(bool largeIcons);
    // The large image strip of a small one; 0 when the bar has none.
    static unsigned LargeImageId(unsigned resourceId);
    // Commands whose buttons are embedded controls (combos, spins, pickers, undo lists).
    static bool IsControlID(int command);

    // The bar's state and, after it, the automatic-show and manual-show flags (32-bit each,
    // little-endian).
    QByteArray Serialize() const;
    bool Deserialize(const QByteArray& bytes);

    // The user closed the bar: bar 766 sends command 4850; the manual-show flags clear.
    void OnToolbarClose();

    bool IsAutoShow() const { return m_bAutoShow; }
    void EnableAutoShow(bool on) { m_bAutoShow = on; }
    bool IsManualShowed() const { return m_bManualShow; }
    bool IsManualShowed2() const { return m_bManualShow2; }
    bool IsManualShowed3() const { return m_bManualShow3; }
    void EnableManualShow(bool on) { m_bManualShow = on; }
    void EnableManualShow2(bool on) { m_bManualShow2 = on; }
    void EnableManualShow3(bool on) { m_bManualShow3 = on; }
    bool AllowShowOnList() const { return m_bShowOnList; }
    void ShowOnList(bool on) { m_bShowOnList = on; }
    bool IsShowVFont() const { return m_bShowVFont; }
    void ShowVerticalFont(bool on) { m_bShowVFont = on; }

private:
    void ReloadImages();

    unsigned m_resourceId = 0;
    std::vector<unsigned> m_commands;
    QSize m_buttonSize = kSmallButton;
    QSize m_imageSize = kSmallImage;
    std::function<void(int)> m_sink;
    bool m_bAutoShow = false;
    bool m_bManualShow = false;
    bool m_bManualShow2 = false;
    bool m_bManualShow3 = false;
    bool m_bShowOnList = true;
    bool m_bShowVFont = false;
};
