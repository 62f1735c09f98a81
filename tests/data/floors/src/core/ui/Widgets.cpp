#include "core/Logger.h"
#include "core/ui/LogViewForm.h"
