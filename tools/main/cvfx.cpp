// The cvfx executable: builds one effect binary from its text description, or those of a list.
#include "tools/EffectBuilder.h"

#include <cstdio>

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const int code = RunEffectTool(args, error);
    std::fputs(error.c_str(), stderr);
    return code;
}
