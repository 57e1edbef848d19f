// The audio readers' way out of a damaged file: the reason goes to the caller's error text, if it asked.
#pragma once

// Sets *error (when error is not null) to the reason; answers false.
inline bool FailWithReason(const char** error, const char* reason) {
    if (error)
        *error = reason;
    return false;
}
