// How the model's record readers tell the user about a record they cannot read: a satellite
// string by id, formatted with integer arguments, in a message box with an OK button. Without a
// handler of its own it goes through the model's message hook (modelhooks.h); tests install one
// to see which messages were shown.
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

void ShowModelMessage(int stringId, std::initializer_list<int> args = {});

using ModelMessageHook = std::function<void(int stringId, const std::vector<int>& args)>;
// Replaces the handler and returns the previous one; an empty hook restores the default.
ModelMessageHook SetModelMessageHook(ModelMessageHook hook);
