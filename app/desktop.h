#pragma once

#include <QUrl>

// The desktop's default handlers for files, folders and web addresses, behind a seam tests can observe.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual bool openUrl(const QUrl& url);

    // The handlers in use; the real ones unless a test installed its own.
    static Desktop& current();
    // Installs a replacement (not owned); nullptr restores the real handlers.
    static void install(Desktop* replacement);
};
