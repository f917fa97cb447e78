#include "batch/run_record.h"

#include <gtest/gtest.h>
