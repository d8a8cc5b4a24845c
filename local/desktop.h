#pragma once

#include <QUrl>

// The desktop's default handlers for files, folders and web addresses, behind a seam tests can observe.
class Desktop {
public:
    virtual ~Desktop() = default;

    virtual bool openUrl(const QUrl& url);
    // Whether some program is set to open this local file. The desktop would take it and show nothing
    // when none is; true when the platform gives no way to ask.
    virtual bool hasHandlerFor(const QString& path);

    // The handlers in use; the real ones unless a test installed its own.
    static Desktop& current();
    // Installs a replacement (not owned); nullptr restores the real handlers.
    static void install(Desktop* replacement);
};
