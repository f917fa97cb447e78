// A run prepared without a console.
#include "driver/quiet_run.h"

#include "driver/run.h"

namespace driver {

void PrepareQuietRun(pipesurge::Model& m, filesys::FileSource& files,
                     const std::array<std::string, kParameterCount>& answers,
                     const StoreParametersStep& adjust) {
  PrepareRun(
      m, files,
      [&](pipesurge::Model& model) {
        StoreParameters(model, answers);
        if (adjust) adjust(model);
      },
      nullptr);
}

void PrepareQuietParameters(pipesurge::Model& m,
                            const std::array<std::string, kParameterCount>& answers,
                            const StoreParametersStep& adjust) {
  PrepareParameters(m, [&](pipesurge::Model& model) {
    StoreParameters(model, answers);
    if (adjust) adjust(model);
  });
}

}  // namespace driver
