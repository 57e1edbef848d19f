// Installation of the network library into the seams below it: the HTTP layer's start-up, abort and
// shutdown.
#include "net/InstallNetSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "net/HttpLayer.h"

void InstallNetSeams() {
    gNetSeams.HttpInitialize = &HttpInitialize;
    gNetSeams.HttpAbortTransfers = &HttpAbortTransfers;
    gNetSeams.HttpShutdown = &HttpShutdown;
}
