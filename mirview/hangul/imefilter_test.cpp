// The input-method message filter's table, against a view that logs what it is asked to do.
#include "hangul/imefilter.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using namespace imemsg;

// Actions other than SetModified append a word and a blank to log, so one string comparison checks
// which actions ran, in what order and how often. The queries just return fields that a table row
// may change.
class LogView final : public TCImeFilterView {
public:
    // The defaults describe a focused Korean view that composes by itself and has no block, so a
    // row sets up just what differs.
    bool focus = true;
    bool composesItself = true;
    uint16_t language = kKorean;
    bool block = false;
    bool imeHanjaList = false;
    int version = 10;
    // Starts true so that the clearing in TakeInputLanguage shows, and the test can check that the
    // filter undoes it.
    bool modified = true;
    bool composeTakes = true;
    std::string log;

    bool HasFocus() const override { return focus; }
    bool ComposesItself() const override { return composesItself; }
    uint16_t InputLanguage() const override { return language; }
    void TakeInputLanguage() override
    {
        modified = false; // taking the language must not leave its trace
        log += "lang ";
    }
    bool IsModified() const override { return modified; }
    void SetModified(bool m) override { modified = m; }
    void Post(uint32_t message, uintptr_t wParam, intptr_t) override
    {
        // lParam is left out of the log. Message and wParam are written in decimal, so a language
        // change passed on with wParam 0 reads post1025:0.
        log += "post" + std::to_string(message) + ":" + std::to_string(wParam) + " ";
    }
    void StartComposition() override { log += "start "; }
    void EndComposition() override { log += "end "; }
    bool Compose(uintptr_t, intptr_t) override
    {
        // Logged before the answer, so a composition that the view turns down still leaves its
        // word while the filter returns 0.
        log += "compose ";
        return composeTakes;
    }
    bool HasBlockSelection() const override { return block; }
    bool UsesImeHanjaList() const override { return imeHanjaList; }
    void PrepareHanjaConversion() override { log += "hanja "; }
    void CandidateListHook() override { log += "candidates "; }
    int SystemVersion() const override { return version; }
};

struct Case {
    const char* name;
    // A plain function pointer is enough because the lambdas in the table capture nothing and
    // convert to it.
    void (*setUp)(LogView&);
    uint32_t message;
    uintptr_t wParam;
    int handled;
    const char* log;
};

void Nothing(LogView&) {}

TEST(ImeFilter, RoutesEachMessageAsTheTableSays)
{
    // A row may expect both a log entry and 0: the conversion mode notice is posted to the view
    // and still counts as unhandled.
    const Case cases[] = {
        {"language change with the focus", Nothing, WM_INPUTLANGCHANGE, 0, 1, "lang post1025:0 "},
        {"language change without it", [](LogView& v) { v.focus = false; }, WM_INPUTLANGCHANGE, 0, 1, ""},
        {"start while composing itself", Nothing, WM_IME_STARTCOMPOSITION, 0, 1, "start "},
        {"start with the mode bit clear", [](LogView& v) { v.composesItself = false; }, WM_IME_STARTCOMPOSITION, 0, 0, ""},
        {"end with the mode bit clear", [](LogView& v) { v.composesItself = false; }, WM_IME_ENDCOMPOSITION, 0, 0, ""},
        {"end while composing itself", Nothing, WM_IME_ENDCOMPOSITION, 0, 1, "end "},
        {"composition taken", Nothing, WM_IME_COMPOSITION, 0, 1, "compose "},
        {"composition not taken", [](LogView& v) { v.composeTakes = false; }, WM_IME_COMPOSITION, 0, 0, "compose "},
        {"Korean candidates: own Hanja conversion", Nothing, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1, "hanja post256:25 "},
        {"candidates over a block", [](LogView& v) { v.block = true; }, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0, "candidates "},
        {"candidates with the input method's list", [](LogView& v) { v.imeHanjaList = true; }, WM_IME_NOTIFY,
            IMN_OPENCANDIDATE, 0, "candidates "},
        {"Chinese candidates", [](LogView& v) { v.language = kSimplifiedChinese; }, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 0, ""},
        {"conversion mode", Nothing, WM_IME_NOTIFY, IMN_SETCONVERSIONMODE, 0, "post1027:6 "},
        {"sentence mode", Nothing, WM_IME_NOTIFY, IMN_SETSENTENCEMODE, 0, "post1027:7 "},
        {"open status", Nothing, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0, "post1028:8 "},
        {"Hanja key passes", Nothing, WM_IME_KEYDOWN, VK_HANJA, 0, ""},
        {"other keys are swallowed", Nothing, WM_IME_KEYDOWN, 'A', 1, ""},
        {"old Japanese context", [](LogView& v) { v.language = kJapanese; v.version = 4; }, WM_IME_SETCONTEXT, 1, 0, "post1026:1 "},
        {"Japanese context", [](LogView& v) { v.language = kJapanese; }, WM_IME_SETCONTEXT, 1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each row keeps the log and the changed flags of one case out of the next.
        LogView view;
        c.setUp(view);
        // Bits 31, 30 and 0 to 3 are set. After WM_IME_SETCONTEXT just bit 30 may be left, in
        // either Japanese row; the other messages must leave the value as it was.
        intptr_t lParam = intptr_t(0xC000000F);
        EXPECT_EQ(FilterImeMessage(view, c.message, c.wParam, lParam), c.handled);
        EXPECT_EQ(view.log, c.log);
        EXPECT_EQ(lParam, c.message == WM_IME_SETCONTEXT ? intptr_t(0x40000000) : intptr_t(0xC000000F));
        // With the focus, TakeInputLanguage clears the flag and the filter has to put it back;
        // without the focus nothing may touch it.
        if (c.message == WM_INPUTLANGCHANGE) {
            EXPECT_TRUE(view.modified);
        }
    }
}

} // namespace
