// Test fixture: a caret that is only its mode, its two ends and a drop position, installed as the
// caret hooks for a test's scope.
#pragma once

#include "caret/position.h"
#include "layout/lineedit.h"

// Stands in for a caret behind an opaque handle. The handle is a cast, not a real TCCaret, so it
// may go only to code that reaches the caret through the hooks; reading a TCCaret member through
// it would read this struct's memory.
struct FakeCaret {
    int mode = 1;
    TCLine* line = nullptr;
    int index = 0;
    TCLine* anchorLine = nullptr;
    int anchorIndex = 0;
    TCLine* remembered = nullptr;
    TCPosition drop;
    bool dropPending = false;

    TCCaret* Handle() { return reinterpret_cast<TCCaret*>(this); }
    static FakeCaret* Of(TCCaret* c) { return reinterpret_cast<FakeCaret*>(c); }
};

// Installs hooks that read and move a FakeCaret; the drop position is the given caret's.
class ScopedFakeCaret {
public:
    // Both hook tables are saved before anything is changed. The FakeCaret must outlive this
    // object, because the drop hook keeps its address.
    explicit ScopedFakeCaret(FakeCaret& caret) : m_savedCaret(CaretHooks()), m_savedEdit(LineEditHooks())
    {
        s_current = &caret;
        TCCaretHooks& h = CaretHooks();
        // Caret hooks not set below stay empty for the scope, while the line edit table keeps its
        // other entries.
        h = TCCaretHooks {};
        h.getMode = [](TCCaret* c) { return FakeCaret::Of(c)->mode; };
        h.setMode = [](TCCaret* c, int m) { FakeCaret::Of(c)->mode = m; };
        h.getPosition = [](TCCaret* c, TCLine*& l, int& i) { l = FakeCaret::Of(c)->line; i = FakeCaret::Of(c)->index; };
        h.getAnchor = [](TCCaret* c, TCLine*& l, int& i) {
            l = FakeCaret::Of(c)->anchorLine;
            i = FakeCaret::Of(c)->anchorIndex;
        };
        h.setPosition = [](TCCaret* c, TCLine* l, int i, int) {
            FakeCaret::Of(c)->line = l;
            FakeCaret::Of(c)->index = i;
        };
        h.setAnchor = [](TCCaret* c, TCLine* l, int i) {
            FakeCaret::Of(c)->anchorLine = l;
            FakeCaret::Of(c)->anchorIndex = i;
        };
        h.getRememberedLine = [](TCCaret* c) { return FakeCaret::Of(c)->remembered; };
        h.setRememberedLine = [](TCCaret* c, TCLine* l) { FakeCaret::Of(c)->remembered = l; };
        // This hook receives no caret, so it finds the fake one through s_current.
        LineEditHooks().dropPosition = []() { return s_current->dropPending ? &s_current->drop : nullptr; };
    }
    ~ScopedFakeCaret()
    {
        CaretHooks() = m_savedCaret;
        LineEditHooks() = m_savedEdit;
        // There is one slot for the current caret and it is cleared here, so these scopes must not
        // be nested.
        s_current = nullptr;
    }
    ScopedFakeCaret(const ScopedFakeCaret&) = delete;
    ScopedFakeCaret& operator=(const ScopedFakeCaret&) = delete;

private:
    static inline FakeCaret* s_current = nullptr;
    TCCaretHooks m_savedCaret;
    TCLineEditHooks m_savedEdit;
};
