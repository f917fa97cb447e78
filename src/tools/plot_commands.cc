// Pieces of the gnuplot scripts.
#include "tools/plot_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "tools/plot_script.h"

namespace tools {

std::string Format(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.10g", value);
  return buffer;
}

std::string Block(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
  std::string block = "$" + name + " << EOD\n";
  for (const auto& row : rows) {
    for (size_t i = 0; i < row.size(); ++i) block += (i ? " " : "") + row[i];
    block += "\n";
  }
  return block + "EOD\n\n";
}

std::vector<std::vector<std::string>> Texts(const std::vector<NumberRow>& rows) {
  std::vector<std::vector<std::string>> texts;
  for (const NumberRow& row : rows) {
    std::vector<std::string> line;
    for (const Number& number : row) line.push_back(number.text);
    texts.push_back(std::move(line));
  }
  return texts;
}

std::string Range(const char* axis, const std::vector<double>& values, double margin) {
  double low = *std::min_element(values.begin(), values.end());
  double high = *std::max_element(values.begin(), values.end());
  const double pad = high > low ? (high - low) * margin : std::max(std::fabs(low) * 0.1, 1.0);
  return std::string("set ") + axis + "range [" + Format(low - pad) + ":" + Format(high + pad) +
         "]\n";
}

std::string Terminal(PictureFormat format, int width, int height) {
  const std::string size = std::to_string(width) + "," + std::to_string(height);
  // A PDF page of the same proportions, 25 cm wide for the usual size.
  char page[64];
  std::snprintf(page, sizeof page, "%.1fcm,%.1fcm", 25.0 * width / kPictureWidth,
                15.0 * height / kPictureHeight);
  std::string terminal;
  switch (format) {
    case PictureFormat::kPng:
      terminal = "pngcairo size " + size + " font 'Sans,11' noenhanced";
      break;
    case PictureFormat::kSvg:
      terminal = "svg size " + size + " dynamic font 'Sans,11' noenhanced";
      break;
    case PictureFormat::kPdf:
      terminal = std::string("pdfcairo size ") + page + " font 'Sans,11' noenhanced";
      break;
  }
  return "set terminal " + terminal + "\n";
}

std::string Output(const std::string& picture) {
  return "set output " + GnuplotString(picture) + ".part\n";
}

}  // namespace tools
