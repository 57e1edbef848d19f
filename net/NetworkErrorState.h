// The network's error state as scripts see it: a flag and a text, both empty at start. The network
// services of this platform report their failures elsewhere, so only the reset writes them.
#pragma once
#include "foundation/String.h"

#include <cstdint>

class NetworkErrorState {
public:
    static NetworkErrorState& Get();

    bool ErrorOccurred() const { return miErrorFlag != 0; }
    const String& GetLastErrorText() const { return mErrorText; }
    // The flag becomes 0 and the text empty.
    void NetworkResetErrorState();

private:
    int32_t miErrorFlag = 0;
    String mErrorText;
};
