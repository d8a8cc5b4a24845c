#pragma once

// What one heartbeat cycle does.
namespace heartbeatrule {

enum class Step {
    End,            // logged out (or relogged): the loop ends
    Ping,           // fewer pings outstanding than the limit: send the next one
    AnswersHeldUp,  // the limit reached, but messages still arrive: the answers wait behind them
    Relogin,        // the limit reached and nothing else arrived: the connection is lost
};

const int lostLimit = 4;

// loggedIn: the flag as tested before the cycle; outstanding: pings without an answer (an error answer
// is none); otherTraffic: messages or presences arrived on the same connection since the last cycle.
Step next(bool loggedIn, int outstanding, bool otherTraffic);

}  // namespace heartbeatrule
