#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Remembers the address of every inner frame a page loads as the last clicked link; changes no request.
class TWebEngineUrlRequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
public:
    explicit TWebEngineUrlRequestInterceptor(QObject* parent = nullptr);

    // May run on a thread of the web engine: the last clicked link is guarded by its own lock.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
