// The companion data file beside a native document ("report.mgr" beside "report.mrt"): the
// current data of every frame that carries record information, matched to the frames by name.
// TCMergeData lives for one load or one save: frames register while they are read or written,
// then the file is read and its items put into the frames, or the frames' data collected and
// written. Data after the items (the trailing block) is kept through every rewrite.
//
// Files are read within their bytes: counts, lengths and texts without a terminator are bounded
// by what is there. Writes go to a temporary file renamed over the old one, so a failed write
// leaves the old file as it was. User-interface thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QString>

class CZelDoc;
class TCFrame;
class TCFrameRecInfo;

class TCMergeData {
public:
    // The two layouts of the file.
    enum class Layout { Current, Older };
    static constexpr int kCurrentHeaderSize = 50;
    static constexpr int kOlderHeaderSize = 29;
    static constexpr int kCurrentStart = 32; // signature, trailing offset, item count
    static constexpr int kOlderStart = 26;
    // Messages.
    static constexpr unsigned kIdsSignatureUnreadable = 514;
    static constexpr unsigned kIdsUnknownFormat = 515;
    static constexpr unsigned kIdsItemShort = 516;
    static constexpr unsigned kIdsCannotWrite = 517;
    static constexpr unsigned kIdsFrameWithoutRecord = 519;
    static constexpr unsigned kIdsNoMatchingItem = 521;
    static constexpr unsigned kIdsNotCollected = 522;
    static constexpr unsigned kIdsSaveFailed = 22760;
    // The longest trailing block kept through a rewrite (bytes); a longer one fails the write, so
    // that it is not lost.
    static constexpr qint64 kMaxTrailingBlock = qint64(256) << 20;

    TCMergeData();
    ~TCMergeData();
    TCMergeData(const TCMergeData&) = delete;
    TCMergeData& operator=(const TCMergeData&) = delete;

    // The companion path of a document: its extension replaced by "mgr".
    static QString CompanionPath(const QString& documentPath);
    // Stands for the application's approve-Unicode option (off by default): on, saves always
    // write the current layout.
    static bool& ApproveUnicode();
    // The option as the user's profile keeps it between runs (section kApproveUnicodeSection,
    // entry kApproveUnicodeEntry, a number): start-up loads it, the automation method sets it.
    // Setting answers false when the profile could not be written (the option still changes).
    static constexpr char kApproveUnicodeSection[] = "Merge Data";
    static constexpr char kApproveUnicodeEntry[] = "Approve Unicode";
    static void LoadApproveUnicode();
    static bool SetApproveUnicode(bool on);

    void AddFrame(TCFrame* frame);
    // Items read from a file are owned by the list; collected ones belong to their frames.
    void AddItem(TCFrameRecInfo* item);
    // Reads the companion file of a ".mrt" document into items; false, without touching the
    // frames, when there is none or it cannot be read (messages 514 to 516).
    bool ReadFile(const QString& documentPath);
    // Puts the items' data into the registered frames, by position where the names agree, else
    // by name (exact, case-sensitive).
    bool MatchFrames();
    void DeleteItems();
    bool CollectItems();
    // Writes the companion file of a ".mrt" or ".m70" document. The older layout is written
    // unless the approve-Unicode option is on or a name or text does not survive code page 949;
    // Written() tells which. True also when there is nothing to write.
    bool SaveFile(const QString& documentPath);
    // Writes the current layout.
    bool WriteFile(const QString& companionPath);
    TCFrameRecInfo* FindItemByName(const QString& name) const;
    void FreeArrays();

    int itemCount() const { return int(m_items.size()); }
    int frameCount() const { return int(m_frames.size()); }
    uint32_t trailingOffset() const { return m_trailingOffset; }
    const std::vector<TCFrame*>& frames() const { return m_frames; }
    const std::vector<TCFrameRecInfo*>& items() const { return m_items; }
    Layout readLayout() const { return m_readLayout; }

private:
    bool ReadBytes(const QByteArray& bytes);
    bool Write(const QString& companionPath, Layout layout);
    // The trailing block of an existing file in either layout (empty when none or unreadable);
    // false when it is too long to keep.
    bool KeepTrailingBlock(const QString& companionPath, QByteArray& block) const;

    uint32_t m_trailingOffset = 0;
    std::vector<TCFrameRecInfo*> m_items;
    std::vector<std::unique_ptr<TCFrameRecInfo>> m_owned;
    std::vector<TCFrame*> m_frames;
    Layout m_readLayout = Layout::Current;
};

// Fills the merge-data and companion-file slots of the document services (start-up).
void InstallMergeDataServices();
// What a frame's record information and its text exchange: the frame's current text into the
// record, and the record's text into the frame (laid out again). Frames without lines keep
// theirs.
void StoreFrameTextInRecInfo(TCFrame* frame, TCFrameRecInfo* rec);
void ApplyRecInfoToFrame(CZelDoc* doc, TCFrame* frame, const TCFrameRecInfo* rec);
