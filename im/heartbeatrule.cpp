/*
 * Turns one cycle's state into a step: while logged in, 3 outstanding pings give Ping, 4 give
 * AnswersHeldUp or Relogin.
 */
#include "im/heartbeatrule.h"

namespace heartbeatrule {

Step next(bool loggedIn, int outstanding, bool otherTraffic) {
    if (!loggedIn) {
        return Step::End;
    }
    if (outstanding < lostLimit) {
        return Step::Ping;
    }
    return otherTraffic ? Step::AnswersHeldUp : Step::Relogin;
}

}  // namespace heartbeatrule
