#include "moc/dead_end.h"

#include "console/message_catalog.h"

namespace moc {

const char* DeadEnd::Name() const { return console::Translatable("dead end"); }

}  // namespace moc
