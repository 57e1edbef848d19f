// Fuzz input read as script calls: per call a byte choosing the function, a byte giving the argument
// count and a byte choosing each argument, from the target's own tables of function names and argument
// expressions.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The script text of the calls the bytes describe, one call a line; at most maxCalls calls of at most
// maxArguments arguments each.
template <size_t kFunctionCount, size_t kArgumentCount>
std::string ScriptCallsOf(const uint8_t* data, size_t size, const char* const (&functions)[kFunctionCount],
                          const char* const (&arguments)[kArgumentCount], size_t maxArguments,
                          size_t maxCalls) {
    std::string script;
    size_t at = 0;
    for (size_t calls = 0; at + 1 < size && calls < maxCalls; ++calls) {
        script += functions[data[at++] % kFunctionCount];
        script += "(";
        const size_t count = data[at++] % (maxArguments + 1);
        for (size_t i = 0; i < count && at < size; ++i) {
            script += i ? ", " : "";
            script += arguments[data[at++] % kArgumentCount];
        }
        script += ")\n";
    }
    return script;
}
