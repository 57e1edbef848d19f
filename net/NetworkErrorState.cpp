/*
 * Keeps one process-wide error flag and text, created on first use.
 */
#include "net/NetworkErrorState.h"

NetworkErrorState& NetworkErrorState::Get() {
    static NetworkErrorState state;
    return state;
}

void NetworkErrorState::NetworkResetErrorState() {
    miErrorFlag = 0;
    mErrorText = String();
}
