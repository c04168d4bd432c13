// Command routing: first match wins within a map and along the chain; update handlers decide the
// state, and without one the item is enabled exactly when someone handles the command.
#include "framework/ui/command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fw::ui {
namespace {

TEST(CommandRouting, TheFirstEntryThatCoversAnIdWinsInOrderOfAdding)
{
    std::vector<std::string> log;
    CommandMap view;
    view.OnRange(4700, 4707, [&](int id) { log.push_back("preset " + std::to_string(id)); });
    view.On(4703, [&](int) { log.push_back("later entry for 4703"); });
    view.On(4708, [&](int id) { log.push_back("custom " + std::to_string(id)); });
    CommandMap frame;
    frame.On(4708, [&](int) { log.push_back("frame 4708"); });
    frame.On(32768, [&](int) { log.push_back("frame cancel"); });

    CommandRouter router;
    router.AddTarget(&view);
    router.AddTarget(&frame);
    EXPECT_TRUE(router.Execute(4703));
    EXPECT_TRUE(router.Execute(4700));
    EXPECT_TRUE(router.Execute(4707));
    EXPECT_TRUE(router.Execute(4708));   // the view comes first in the chain
    EXPECT_TRUE(router.Execute(32768));  // only the frame has it
    EXPECT_FALSE(router.Execute(4699));  // just outside the range
    EXPECT_FALSE(router.Execute(4709));
    EXPECT_EQ(log, (std::vector<std::string>{"preset 4703", "preset 4700", "preset 4707", "custom 4708", "frame cancel"}));

    router.RemoveTarget(&view);
    log.clear();
    EXPECT_TRUE(router.Execute(4708));
    EXPECT_FALSE(router.Execute(4703));
    EXPECT_EQ(log, (std::vector<std::string>{"frame 4708"}));
}

TEST(CommandRouting, UpdateHandlersDecideTheStateOfAnItem)
{
    CommandMap view;
    view.On(4715, [](int) {});
    view.OnUpdate(4715, [](CmdUI&) {});  // sets nothing: stays enabled
    view.OnUpdateRange(4716, 4720, [](CmdUI& ui) { ui.SetCheck(ui.GetID() == 4718); });
    view.OnUpdate(4713, [](CmdUI& ui) { ui.Enable(false); });
    view.OnUpdate(4713, [](CmdUI& ui) { ui.Enable(true); });  // never runs: the first wins
    view.OnUpdate(5217, [](CmdUI& ui) { ui.SetText("75%"); });
    view.On(4800, [](int) {});
    CommandMap app;
    app.OnUpdate(4800, [](CmdUI& ui) { ui.Enable(false); });  // the view's handler has no update

    CommandRouter router;
    router.AddTarget(&view);
    router.AddTarget(&app);

    struct Row {
        int id;
        bool enabled;
        int check;
        bool checkSet;
    } rows[] = {
        {4715, true, 0, false},   // an update handler that sets nothing
        {4716, true, 0, true},
        {4718, true, 1, true},
        {4713, false, 0, false},  // the first of two update handlers
        {4800, false, 0, false},  // an update handler later in the chain still decides
        {4999, false, 0, false},  // nobody handles it, no update handler
        {5217, true, 0, false},   // update handler without a command handler
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        CmdUI ui(r.id);
        ui.Enable(!r.enabled);  // a stale state from an earlier round is replaced
        router.Update(ui);
        EXPECT_EQ(ui.IsEnabled(), r.enabled);
        EXPECT_EQ(ui.GetCheck(), r.check);
        EXPECT_EQ(ui.CheckWasSet(), r.checkSet);
    }
    CmdUI combo(5217);
    router.Update(combo);
    EXPECT_TRUE(combo.TextWasSet());
    EXPECT_EQ(combo.GetText(), "75%");

    // Without update handlers an item follows whether a command handler exists.
    CommandRouter plain;
    CommandMap handlers;
    handlers.On(1, [](int) {});
    plain.AddTarget(&handlers);
    CmdUI one(1), two(2);
    plain.Update(one);
    plain.Update(two);
    EXPECT_TRUE(one.IsEnabled());
    EXPECT_FALSE(two.IsEnabled());
}

} // namespace
} // namespace fw::ui
