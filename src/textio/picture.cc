// Placeholder until the implementation lands.
#include "textio/picture.h"
