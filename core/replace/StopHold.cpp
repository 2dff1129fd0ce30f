#include "core/replace/StopHold.h"

namespace kalvento {

namespace {

// Never destroyed: a stop may end the program while its exit runs the destructors.
std::recursive_mutex& Steps() {
    static std::recursive_mutex* const steps = new std::recursive_mutex;
    return *steps;
}

}  // namespace

TStopHold::TStopHold() : FHeld(Steps()) {}

}  // namespace kalvento
