#include "core/text/EncodingTables.h"

namespace kalvento::encoding_tables {

#include "core/text/EncodingTables.inc"

}  // namespace kalvento::encoding_tables
