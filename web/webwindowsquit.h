#pragma once

// Web windows are top-level and live until closed; the web engine's profiles must not go before them.
// Makes sure (once per process) that the windows still open are deleted when the application quits.
void deleteWebWindowsOnQuit();

// Takes every OA web window, pop-up and browser window off the screen and deletes it, without asking
// (the session they were opened for has ended).
void closeWebWindows();
