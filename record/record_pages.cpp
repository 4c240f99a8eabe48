#include "record/record_pages.hpp"

namespace vantor {

void addRecordPages(Registry& /*registry*/) {}

}  // namespace vantor
