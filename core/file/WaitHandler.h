#pragma once

namespace kalvento {

// What a reader or writer does while its file keeps it waiting: a pipe without data, a pipe that
// is full, a terminal without input. Plain files and block devices never wait.
class TWaitHandler {
public:
    virtual ~TWaitHandler() = default;

    // Asked every few milliseconds of waiting and after every signal; false ends the wait.
    virtual bool KeepWaiting() = 0;
};

}  // namespace kalvento
