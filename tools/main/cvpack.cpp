// The cvpack executable: runs the command line and prints what it gives.
#include "tools/PackTool.h"

#include <cstdio>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    PackToolOutput output;
    const int code = RunPackTool(args, output);
    std::fputs(output.mOut.c_str(), stdout);
    std::fputs(output.mErr.c_str(), stderr);
    return code;
}
