// Placeholder until the implementation lands.
#include "textio/free_form.h"
