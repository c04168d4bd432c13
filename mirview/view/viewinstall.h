// Start-up wiring of the document view: what layout and editing reach in the view.
#pragma once

void InstallViewServices();
