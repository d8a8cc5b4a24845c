#pragma once

// How long an upload or download may go without any byte moving before it fails: a server that accepts
// a transfer and then goes silent would otherwise hold its socket and file forever.
constexpr int kTransferStallTimeoutMs = 60000;
