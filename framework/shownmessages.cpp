/*
 * Holds one plain, unsynchronised counter of shown messages that only ever grows.
 */
#include "framework/shownmessages.h"

namespace fw {

namespace {
int g_shown = 0;
} // namespace

int ShownMessageCount() { return g_shown; }

void NoteMessageShown() { ++g_shown; }

} // namespace fw
