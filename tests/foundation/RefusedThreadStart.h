// A thread start gate that refuses every start: what a machine out of threads answers.
#pragma once

namespace cvtest {

inline bool RefuseStart() {
    return false;
}

} // namespace cvtest
