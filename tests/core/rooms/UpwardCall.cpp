// A file where the core's lowest room stands that calls a function of its highest, declared by
// hand since no include of it could be: the rooms' build must refuse to link it
// (tests/core/RoomsTest.sh).
#include "core/text/FoldWidth.h"

namespace kalvento {

void PrepareProcess();

int ProbedWidth() {
    PrepareProcess();
    return FoldWidth;
}

}  // namespace kalvento
