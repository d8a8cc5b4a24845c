/*
 * Passes the arguments and BRIMLO_PUBLISH to runClient() and returns its result.
 */
#include "app/startup.h"

int main(int argc, char** argv) {
    return runClient(argc, argv, BRIMLO_PUBLISH);
}
