// The main sequence of a run.
#pragma once

namespace driver {}
