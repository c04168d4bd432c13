// Joins the caret's editing (deleting, typing, moving, breaks) to the editing services the
// operation object's dispatch and the positions call. Called once at start-up with the other
// document services.
#pragma once

void InstallCaretEditing();
