// LUAFunction: an engine callback that calls a script function through a reference.
#pragma once

class LUAFunction {
public:
    // Every LUAFunction drops its script reference (the script state is going).
    static void UnrefAll();
};
