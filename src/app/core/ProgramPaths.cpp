#include "app/core/ProgramPaths.h"
