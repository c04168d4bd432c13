// How many messages the program has put before the user: every prompt, and every notice shown
// some other way (a dialog with a message, a message handed to a test's hook). A caller that
// reports a failure in its own words asks first whether the steps below it already did, so the
// user reads one message per failure, not two. User-interface thread only.
#pragma once

namespace fw {

// The number of messages shown since the program started.
int ShownMessageCount();
// Counts a message shown without a prompt.
void NoteMessageShown();

} // namespace fw
