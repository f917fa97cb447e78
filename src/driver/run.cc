// The main sequence of a run.
#include "driver/run.h"
