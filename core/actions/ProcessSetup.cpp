#include "core/actions/ProcessSetup.h"

#include <clocale>
#include <csignal>

#include "core/kernels/Kernels.h"
#include "core/replace/FileRights.h"
#include "core/text/LeadByteSet.h"

namespace kalvento {

void PrepareProcess() {
    std::setlocale(LC_ALL, "");
    std::signal(SIGPIPE, SIG_IGN);
    // A write beyond the size limit (ulimit -f) fails with EFBIG and ends that file's run as a
    // file error, every file as it was, instead of killing the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    ProcessUmask();  // read once, before any other thread could make a file
    FixSystemLeadByteSet();
    ChosenKernel();  // a KALVENTO_KERNEL that names no kernel ends the program here
}

}  // namespace kalvento
