/*
 * Sets process-wide state: the locale, SIGPIPE handling and the lead-byte set.
 */
#include "core/ProcessSetup.h"

#include <clocale>
#include <csignal>

#include "core/LeadByteSet.h"

namespace kalvento {

void PrepareProcess() {
    std::setlocale(LC_ALL, "");
    // Writes to a closed pipe then fail with EPIPE rather than ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    FixSystemLeadByteSet();
}

}  // namespace kalvento
