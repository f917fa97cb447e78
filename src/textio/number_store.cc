// Placeholder until the implementation lands.
#include "textio/number_store.h"
