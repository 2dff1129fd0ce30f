#include "core/actions/ProcessSetup.h"

#include <clocale>
#include <csignal>

#include "core/text/LeadByteSet.h"

namespace kalvento {

void PrepareProcess() {
    std::setlocale(LC_ALL, "");
    std::signal(SIGPIPE, SIG_IGN);
    FixSystemLeadByteSet();
}

}  // namespace kalvento
