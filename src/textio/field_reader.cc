// Reading the numeric and string fields of a text file, and telling where the file ran out.
#include "textio/field_reader.h"

#include <utility>

#include "console/error.h"
#include "textio/number_syntax.h"

namespace textio {
namespace {

constexpr char kEndOfFileMark = 0x1A;

bool EndsNumberField(char c) { return c == ',' || c == ' ' || c == '\r' || c == '\n'; }
bool EndsStringField(char c) { return c == ',' || c == '\r' || c == '\n'; }

}  // namespace

FieldReader::FieldReader(std::string file_name, std::string contents)
    : file_name_(std::move(file_name)), contents_(std::move(contents)) {
  const size_t mark = contents_.find(kEndOfFileMark);
  if (mark != std::string::npos) contents_.resize(mark);
}

Ext FieldReader::ReadNumberField() {
  BeginField();
  while (field_text_.size() < kMaxFieldLength && !AtEnd() &&
         !EndsNumberField(contents_[position_])) {
    field_text_ += contents_[position_++];
  }
  // A field cut at the length limit keeps what follows unless that is a terminator.
  if (!AtEnd() && EndsNumberField(contents_[position_])) {
    if (contents_[position_++] != ',') SkipSeparator();
  }
  return ParseNumber(field_text_);
}

std::string FieldReader::ReadStringField() {
  BeginField();
  if (contents_[position_] == '"') {
    ++position_;
    while (true) {
      if (!AtEnd() && contents_[position_] == '"') {
        ++position_;
        SkipSeparator();
        break;
      }
      if (field_text_.size() == kMaxFieldLength) break;
      if (AtEnd()) Fail("файл кончился внутри текстового поля");
      field_text_ += contents_[position_++];
    }
  } else {
    while (true) {
      if (!AtEnd() && EndsStringField(contents_[position_])) {
        if (contents_[position_] == ',') {
          ++position_;
        } else {
          SkipLineEnd();
        }
        break;
      }
      if (field_text_.size() == kMaxFieldLength) break;
      if (AtEnd()) Fail("файл кончился внутри текстового поля");
      field_text_ += contents_[position_++];
    }
  }
  return field_text_;
}

void FieldReader::BeginField() {
  ++field_number_;
  field_text_.clear();
  while (!AtEnd() && contents_[position_] == ' ') ++position_;
  if (AtEnd()) Fail("файл кончился, поле не прочитано");
}

void FieldReader::SkipSeparator() {
  while (!AtEnd() && (contents_[position_] == ' ' || contents_[position_] == '\t')) ++position_;
  if (AtEnd()) return;
  if (contents_[position_] == ',') {
    ++position_;
  } else {
    SkipLineEnd();
  }
}

void FieldReader::SkipLineEnd() {
  if (!AtEnd() && contents_[position_] == '\r') {
    ++position_;
  } else if (AtEnd() || contents_[position_] != '\n') {
    return;
  }
  while (!AtEnd() && contents_[position_] == '\n') ++position_;
}

void FieldReader::Fail(const char* problem) const {
  throw console::Error(file_name_ + ": поле " + std::to_string(field_number_) + ": " + problem);
}

}  // namespace textio
