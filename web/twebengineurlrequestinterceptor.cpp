/*
 * Feeds WebPage's stored link from sub-frame requests, in display form; WebView matches it later
 * to choose between pop-up and tab.
 */
#include "web/twebengineurlrequestinterceptor.h"

#include "web/webpage.h"

TWebEngineUrlRequestInterceptor::TWebEngineUrlRequestInterceptor(QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent) {}

void TWebEngineUrlRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeSubFrame) {
        WebPage::setLastClickedLink(info.requestUrl().toDisplayString());
    }
}
