#pragma once

namespace kalvento {

// What both programs do first, before any file is touched: take the locale from the environment,
// so that the lead bytes of its encoding are known, let a pipe that closes under a writer be an
// error of that write instead of the death of the process, and choose the kernel.
void PrepareProcess();

}  // namespace kalvento
