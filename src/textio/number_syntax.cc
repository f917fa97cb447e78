// Placeholder until the implementation lands.
#include "textio/number_syntax.h"
