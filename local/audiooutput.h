#pragma once

namespace audio {

// Whether the default audio output can be used. The audio layer is asked once per process: without a
// sound server, a sound effect would keep trying to reach one every 30 s and write each attempt to the log.
bool outputAvailable();

}  // namespace audio
