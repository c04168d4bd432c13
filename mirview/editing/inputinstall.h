// Start-up wiring of input dispatch: the operation object's point, page and visibility services
// and the hit record's tolerance go into the tables that earlier subsystems call.
#pragma once

void InstallInputServices();
