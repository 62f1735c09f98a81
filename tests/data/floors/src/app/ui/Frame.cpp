#include "app/Shell.h"
#include "exchange/ui/Nothing.h"
#include "input/ui/ExMenuWindow.h"
