#include "platform/x11/X11Desktop.h"
#include "macros/Macros.h"
