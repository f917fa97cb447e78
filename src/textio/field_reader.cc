// Placeholder until the implementation lands.
#include "textio/field_reader.h"
