// Reads the fields of a text file in order: numeric fields end at a comma, blank or line end;
// string fields at a comma or line end, or are quoted. The file ends at its last byte or at the
// first 0x1A. Reading past the end throws console::Error naming the file and the field number.
#pragma once

#include <string>
#include <string_view>

#include "model/extended.h"

namespace textio {

using pipesurge::Ext;

class FieldReader {
 public:
  static constexpr size_t kMaxFieldLength = 255;

  // file_name is only used in messages.
  FieldReader(std::string file_name, std::string contents);

  // The value of the next numeric field (0 for text that is no number or an empty field).
  Ext ReadNumberField();
  // The text of the next string field, as bytes.
  std::string ReadStringField();

  const std::string& file_name() const { return file_name_; }
  // The position of the field read last, counted from 1.
  int field_number() const { return field_number_; }
  // The text of the field read last, as it stood in the file (for messages).
  std::string_view field_text() const { return field_text_; }

 private:
  bool AtEnd() const { return position_ >= contents_.size(); }
  // Counts the field, skips the spaces before it and fails when the file has ended there.
  void BeginField();
  // After a field that ended at a blank, line end or closing quote: blanks and tabs, then one
  // comma or one line end.
  void SkipSeparator();
  // At a CR or LF: the CR, then every LF directly after it.
  void SkipLineEnd();
  [[noreturn]] void Fail(const char* problem) const;

  std::string file_name_;
  std::string contents_;  // cut at the first 0x1A
  size_t position_ = 0;
  int field_number_ = 0;
  std::string field_text_;
};

}  // namespace textio
