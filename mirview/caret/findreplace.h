// TCFindReplace: finds a text in the document's text flow (down, up or over the whole document,
// optionally matching case and whole words, optionally inside the text that was selected when the
// search began), stepping into text boxes, cells and other text frames anchored in the text and
// passing over the marks that are not characters; counts or records every occurrence. It keeps
// the search and replacement texts and their histories in the user's profile. The program's one
// engine serves the find dialog and the automation's Find; short-lived ones count matches.
// User-interface thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QElapsedTimer>

#include <QString>
#include <QStringList>

#include "caret/position.h"

class CZelDoc;
class TCCaret;
class TCFrame;
class TCLine;
class TCZelOp;
class QWidget;
struct TCCharNode;
class PercentProgressDialog;

class TCFindReplace {
public:
    static constexpr int kMaxText = 259;
    static constexpr int kHistorySize = 14;
    // Option bits.
    static constexpr uint32_t kWholeWords = 1u << 0;
    static constexpr uint32_t kMatchCase = 1u << 1;
    static constexpr uint32_t kDirectionShift = 5;
    static constexpr uint32_t kDirectionMask = 3u << 5;
    static constexpr uint32_t kAllRunning = 1u << 7;
    static constexpr uint32_t kMatchSelected = 1u << 8;
    static constexpr uint32_t kStop = 1u << 9;
    static constexpr uint32_t kWidened = 1u << 10;
    static constexpr uint32_t kMarkClassShift = 11;
    static constexpr uint32_t kMarkClassMask = 3u << 11;
    static constexpr uint32_t kRestartAtStart = 1u << 13;
    enum Direction { kDown = 0, kUp = 1, kAll = 2 };
    // Results of FindNext.
    static constexpr int kFound = 1, kNotFound = 0, kNoText = -1, kStayedInScope = -2, kRestarted = 2;
    // "Search outside the selection?"
    static constexpr int kLeaveScopeQuestion = 22171;

    explicit TCFindReplace(TCZelOp* op);
    ~TCFindReplace();
    TCFindReplace(const TCFindReplace&) = delete;
    TCFindReplace& operator=(const TCFindReplace&) = delete;

    // Longer texts are cut to 259 characters here, before they reach the search buffer.
    void SetSearchText(const QString& text);
    void SetReplaceText(const QString& text);
    QString GetSearchText() const { return m_search; }
    int GetSearchLength() const { return int(m_search.size()); }
    const QStringList& SearchHistory() const { return m_searchHistory; }
    const QStringList& ReplaceHistory() const { return m_replaceHistory; }

    TCPosition InitRangeFromCaret(TCCaret* caret);
    int FindNext();
    void SelectMatch(TCCaret* caret);
    int HighlightAll(bool countOnly);
    int CountMatches();

    void SetupSelectionScope();
    bool IsInScope(const TCPosition& position, int length) const;
    bool CompareNode(CZelDoc* doc, const TCCharNode* node, int searchIndex, bool first);
    // Before a line's text is read: a line not laid out, or waiting for relayout, has its frame's
    // pending paragraphs composed; the position (and the scope's line) then name the same place
    // in the composed lines.
    void PrepareLine(TCPosition& position);

    int GetDirection() const { return int((m_options & kDirectionMask) >> kDirectionShift); }
    void SetDirection(int direction)
    {
        m_options = (m_options & ~kDirectionMask) | ((uint32_t(direction) & 3u) << kDirectionShift);
    }

    // A search still running after this long (milliseconds) offers a window whose Cancel (or
    // Esc) sets the stop bit; tests shorten it.
    static int& StopOfferDelay();
    // The last search (a FindNext or a whole HighlightAll) ended because the stop bit was set.
    // The bit itself is cleared when that search ends, so the next one runs.
    bool WasStopped() const { return m_stopped; }

    TCZelOp* GetZelOp() const { return m_op; }
    void SetZelOp(TCZelOp* op) { m_op = op; }

    uint32_t m_options = 0;
    TCRange m_range;
    bool m_newSearch = false;
    bool m_quiet = false;
    bool m_scope = false;
    TCLine* m_scopeLine = nullptr;
    int32_t m_scopeStart = 0;
    int32_t m_scopeEnd = 0;
    QWidget* m_dialog = nullptr;
    // Set by the open dialog: lets it go when the engine goes first.
    std::function<void()> m_releaseDialog;

private:
    CZelDoc* Document() const;
    bool AttemptDown(TCPosition anchor);
    bool AttemptUp(TCPosition anchor);
    // The offset of a position from the scope line, brought back to the scope line's text; -1
    // when it cannot be reached.
    int32_t ScopeOffset(const TCPosition& position) const;
    int LeaveScope();
    // The outermost search owns the stopwatch and the stop window.
    void BeginSearch();
    void EndSearch();
    // Every few thousand positions: the stop window once the search has run long, and its Cancel.
    void PollStop(const TCPosition& position);

    TCZelOp* m_op = nullptr;
    // The frame the current search last composed (PrepareLine).
    TCFrame* m_preparedFrame = nullptr;
    QString m_search;
    QString m_replace;
    QStringList m_searchHistory;
    QStringList m_replaceHistory;
    int m_searchDepth = 0;
    uint32_t m_steps = 0;
    bool m_stopped = false;
    QElapsedTimer m_searchClock;
    std::unique_ptr<PercentProgressDialog> m_stopWindow;
};

// The program's engine (made on first use, kept for the run), bound to the operation object.
TCFindReplace& ProgramFindEngine(TCZelOp* op);
// The program's engine when one was made; null otherwise.
TCFindReplace* ExistingProgramFindEngine();
// Destroys the program's engine (its histories go to the profile); at exit.
void ReleaseProgramFindEngine();
// Fills the find slots at start-up.
void InstallFindServices();
