#pragma once

#include <string>
#include <vector>

namespace kalvento {

// The command line split between Qt and the window. Qt gets the program's name alone, so that
// no argument can act as one of Qt's options (-reverse, -name, -platform...); the window gets
// every other argument, untouched. Qt's environment variables still apply.
class TProgramArguments {
public:
    TProgramArguments(int argc, char** argv);

    int& QtArgc() { return FQtArgc; }
    char** QtArgv() { return FQtArgv; }
    const std::vector<std::string>& WindowArguments() const { return FWindowArguments; }

private:
    int FQtArgc = 0;
    char* FQtArgv[2] = {nullptr, nullptr};
    std::vector<std::string> FWindowArguments;
};

}  // namespace kalvento
