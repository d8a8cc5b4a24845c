#pragma once

#include <QList>
#include <QUrl>

#include "local/desktop.h"

// Records every address handed to the desktop instead of opening it.
class RecordingDesktop : public Desktop {
public:
    QList<QUrl> opened;
    bool answer = true;
    bool handlerAnswer = true;

    bool openUrl(const QUrl& url) override {
        opened << url;
        return answer;
    }
    bool hasHandlerFor(const QString&) override { return handlerAnswer; }
};
