#pragma once

// Web windows are top-level and live until closed; the web engine's profiles must not go before them.
// Makes sure (once per process) that the windows still open are deleted when the application quits.
void deleteWebWindowsOnQuit();
