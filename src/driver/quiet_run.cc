// A run prepared without a console.
#include "driver/quiet_run.h"

#include "driver/run.h"

namespace driver {

void PrepareQuietRun(pipesurge::Model& m, console::FileSource& files,
                     const std::array<std::string, kParameterCount>& answers) {
  PrepareRun(
      m, files, [&answers](pipesurge::Model& model) { StoreParameters(model, answers); }, nullptr);
}

}  // namespace driver
