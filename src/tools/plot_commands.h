// Pieces of the gnuplot scripts that the pictures share.
#pragma once

#include <string>
#include <vector>

#include "tools/plot_data.h"
#include "tools/plot_script.h"

namespace tools {

// A number as a script writes it, to ten digits.
std::string Format(double value);

// A datablock: one line per row, the numbers as they stood in the files.
std::string Block(const std::string& name, const std::vector<std::vector<std::string>>& rows);
std::vector<std::vector<std::string>> Texts(const std::vector<NumberRow>& rows);

// The range of the values with a margin on both sides, so that no curve runs along the border
// and the key has room: gnuplot's own autoscale stops at the data or the next tic.
std::string Range(const char* axis, const std::vector<double>& values, double margin);

// The terminal of a picture of that many pixels (a PDF page of the same proportions).
std::string Terminal(PictureFormat format, int width, int height);

// The picture's output: written beside its final name, as the script's header says.
std::string Output(const std::string& picture);

}  // namespace tools
