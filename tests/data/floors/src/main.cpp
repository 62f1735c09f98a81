#include "platform/x11/X11Desktop.h"
#include "exchange/Export.h"
