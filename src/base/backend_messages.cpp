#include "base/backend_messages.h"

#include <stdlib.h>

void quietVideoBackend() { setenv("OPENCV_FFMPEG_LOGLEVEL", "0", 0); }
