// The document's show-wide presentation settings and its store of sound files. The document owns
// one CPresentObj and stores it with its other records; pages and frames name sounds by the
// store's keys. Everything here runs on the user-interface thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QStringList>

namespace fw {
class Archive;
}
class CZelDoc;
class CZelScreen;
class CZelView;
class TCImgStack;

// Whole sound files kept inside the document, by key, with a count of the pages and frames that
// use each.
class CPresentSound {
public:
    static constexpr uint32_t kTag = 0x11012000;
    static constexpr int kReadFailedMessage = 9647;

    // Takes the bytes; a new entry with a fresh key and one reference. Returns the key.
    uint32_t Add(const QString& name, std::vector<uint8_t> data);
    // The key of the first sound with that name in any letter case, or 0.
    uint32_t FindByName(const QString& name) const;
    void AddRef(uint32_t key);
    // Drops one reference; the last one removes the sound and its bytes.
    void Release(uint32_t key);
    // The bytes of a key, or null.
    const std::vector<uint8_t>* GetData(uint32_t key) const;
    QString GetName(uint32_t key) const;
    // Appends every name in store order.
    void GetNames(QStringList& names) const;
    // The smallest free key from 1 up, or one below the smallest key when that is free.
    uint32_t NewKey() const;
    uint32_t GetRefCount(uint32_t key) const;
    size_t GetCount() const { return m_sounds.size(); }

    // Writes the store as one element, or replaces it with the one read; a damaged element shows
    // message 9647 and ends the read with fw::UserException.
    void Serialize(fw::Archive& ar);

private:
    struct Sound {
        QString name;
        std::vector<uint8_t> data;
        uint32_t refs = 1;
        uint32_t key = 0;
    };
    const Sound* Find(uint32_t key) const;
    std::vector<Sound> m_sounds;
};

// Show-wide settings: options, background, colour substitutions and the sound store.
class CPresentObj {
public:
    static constexpr uint32_t kTag = 0x20000000;
    static constexpr uint32_t kFixedSize = 76;
    static constexpr int kReadFailedMessage = 9646;

    // Bits of the flags word.
    static constexpr uint32_t kInvertBlack = 1u << 0;
    static constexpr uint32_t kInvertAll = 1u << 1;
    static constexpr uint32_t kAutoRun = 1u << 2;
    static constexpr uint32_t kRepeatRun = 1u << 3;
    static constexpr uint32_t kShowBackground = 1u << 4;
    static constexpr uint32_t kGradientBackground = 1u << 5;
    static constexpr uint32_t kPictureLayout = 1u << 6;
    static constexpr uint32_t kSamePageDelay = 1u << 7;
    static constexpr uint32_t kSameTransition = 1u << 8;
    static constexpr uint32_t kOpenRun = 1u << 9;
    static constexpr uint32_t kShowTextShadow = 1u << 10;
    static constexpr uint32_t kTableColourFromText = 1u << 11;

    // Defaults from the profile section "Present Default".
    CPresentObj();
    // Closes a show that still runs.
    ~CPresentObj();
    CPresentObj(const CPresentObj&) = delete;
    CPresentObj& operator=(const CPresentObj&) = delete;

    // The settings element (colour pairs in its tail), then the sound store's element. A damaged
    // settings element shows message 9646 and ends the read with fw::UserException.
    void Serialize(fw::Archive& ar);
    void ResetStartPage() { m_startPage = 1; }

    // ---- the running show (present/showstart.cpp) ----
    // Opens the show window over the chosen monitor and shows the view's current page (page 1
    // while master pages are edited); a show window of an earlier show is dropped first. 0.
    int StartShow(CZelView* view, bool rehearsal);
    // Rebuilds the pages of the running show from the document as it is now and shows the
    // current page again; false without a show window.
    bool UpdateShow(CZelView* view);
    // A show window exists and is on screen.
    bool IsShowWindowVisible() const;
    CZelScreen* GetShowWindow() const { return m_showWindow; }
    // The document whose show the window plays.
    CZelDoc* GetShowDocument() const { return m_showDocument; }
    // Ends the show the window plays (it closes and reports back).
    void EndShow();
    // Drops the show window (once it has closed or when the settings go away).
    void DeleteShowWindow();
    // The monitor the show covers (an index into the program's monitor list).
    static int& ShowMonitor();

    // Keeps a sound file in the store (or counts one more use of it) and returns its key; 0 when
    // the file cannot be read. A bare file name is looked for in the user's sound folder.
    uint32_t AddSoundFile(const QString& path);
    // Appends the stored sounds that the list does not name yet.
    void MergeSoundNames(QStringList& names) const;
    // The image store's name of a picture key; empty without a store or key.
    void GetImageName(QString& name, uint32_t key) const;
    // The name as the store keeps it: a bare file name is placed in the user's sound folder.
    static QString SoundFullPath(const QString& path);

    TCImgStack* m_imageStore = nullptr; // the document's, not owned; set before the show and dialogs use it
    CPresentSound m_sounds;
    int32_t m_startPage = 1;
    int32_t m_pointerKind = 0;
    int32_t m_penKind = 0;
    uint32_t m_flags = 0;
    std::vector<uint32_t> m_fromColours;
    std::vector<uint32_t> m_toColours;
    uint32_t m_startColour = 0xFFFFFF;
    uint32_t m_endColour = 0xFFFFFF;
    int32_t m_gradientStyle = 6;
    uint32_t m_backgroundKey = 0;
    int32_t m_pageDelay = 5;
    int32_t m_transition = 1;

private:
    void FillShowPages(CZelDoc* doc);
    CZelScreen* m_showWindow = nullptr; // owned
    CZelDoc* m_showDocument = nullptr;  // the one that owns these settings
};

// Fills the pages' hyperlink hot spots of a show from the document's hyperlink fields; the
// walk's result.
int WalkDocumentForShow(CZelDoc* doc);
