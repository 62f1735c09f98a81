#include "core/Logger.h"
#include "input/MainWnd.h"
#include "model/ui/Nothing.h"
