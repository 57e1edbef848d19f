// Sets or removes an environment variable for one scope, then puts back what was there.
#pragma once
#include <cstdlib>
#include <string>

namespace cvtest {

class ScopedEnvironment {
public:
    // A null value removes the variable for the scope.
    ScopedEnvironment(const char* name, const char* value) : mName(name) {
        const char* const old = std::getenv(name);
        mbHadOld = old != nullptr;
        if (mbHadOld)
            mOld = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (mbHadOld)
            setenv(mName.c_str(), mOld.c_str(), 1);
        else
            unsetenv(mName.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string mName;
    std::string mOld;
    bool mbHadOld = false;
};

} // namespace cvtest
