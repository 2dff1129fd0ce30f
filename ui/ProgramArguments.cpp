/*
 * With argc 0 both sides stay empty; otherwise Qt sees argv[0] alone and FQtArgv[1] stays null.
 */
#include "ui/ProgramArguments.h"

namespace kalvento {

TProgramArguments::TProgramArguments(int argc, char** argv) {
    if (argc > 0) {
        FQtArgc = 1;
        FQtArgv[0] = argv[0];
        FWindowArguments.assign(argv + 1, argv + argc);
    }
}

}  // namespace kalvento
