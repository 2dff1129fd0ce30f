/*
 * Makes a FIFO at the path and holds it open for both reading and writing. Waiting then asks the
 * kernel, through FIONREAD, how many bytes sit unread in it.
 */
#include "tests/support/PipeProbe.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <stdexcept>

namespace kalvento::testing {

TPipeProbe::TPipeProbe(const std::string& path) : FPath(path) {
    if (::mkfifo(path.c_str(), 0600) != 0) {
        throw std::runtime_error("cannot make the FIFO " + path);
    }
    // Holding both ends on one descriptor means that later opens by name find a reader and a
    // writer already there.
    FEnd = TFileDescriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC));
    if (!FEnd.IsOpen()) {
        throw std::runtime_error("cannot open the FIFO " + path);
    }
}

int TPipeProbe::Waiting() const {
    int count = 0;
    if (::ioctl(FEnd.Get(), FIONREAD, &count) != 0) {
        throw std::runtime_error("cannot ask the FIFO " + FPath + " how full it is");
    }
    return count;
}

}  // namespace kalvento::testing
