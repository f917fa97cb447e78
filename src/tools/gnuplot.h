// Drawing with gnuplot: the script is written into the picture folder and gnuplot is started on
// it directly, with an argument vector and no shell, so that no folder or file name can change
// the command.
#pragma once

#include <string>

#include "tools/plot_script.h"

namespace tools {

// Writes the script as script_name in the folder (whose FolderLock the process holds) and runs
// gnuplot there. The pictures appear
// under their names only once gnuplot has finished without error; before that they are written
// as NAME.part, which a failure removes. A missing gnuplot, or one that fails, throws
// console::Error saying what to do.
void DrawPictures(const std::string& folder, const Script& script, const char* script_name);

}  // namespace tools
