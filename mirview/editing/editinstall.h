// Joins the caret, the selection set and the operation object to the slots that the model,
// positions, the typesetter, invalidation and frame upkeep declare for them. Called once at
// start-up with the other document services, after the layout's flow services are installed.
#pragma once

void InstallEditingServices();
