#pragma once

// What the shared library shows to the programs that use it: its code is
// built with hidden visibility, and only the declarations marked with this
// are exported.
#define FUSIONTRACKER_EXPORT __attribute__((visibility("default")))
