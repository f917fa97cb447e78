#include "study/run_figures.h"

#include <gtest/gtest.h>

