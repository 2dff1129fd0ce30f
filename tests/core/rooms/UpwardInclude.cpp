// A file where the core's lowest room stands that includes a header of its highest: the rooms'
// build must refuse to compile it (tests/core/RoomsTest.sh). The room below it is there to see.
#include "core/actions/ConversionRun.h"
#include "core/text/FoldWidth.h"

namespace kalvento {

int ProbedWidth() {
    return FoldWidth;
}

}  // namespace kalvento
