/*
 * Passes the arguments to StartProgram and exits with its status.
 */
#include "ui/Unit1.h"

int main(int argc, char** argv) {
    return kalvento::StartProgram(argc, argv);
}
