#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

namespace devoa {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// The request line and header fields of one HTTP/1.x request, split as they were sent.
struct RequestHead {
    QByteArray method;
    QByteArray target;       // path and query
    QByteArray version;      // "HTTP/1.1"
    QByteArray path;         // target up to "?"
    QByteArray query;        // after "?", without it
    HeaderList headers;      // in arrival order, names as sent; lines without a name are left out
    bool wellFormed = true;  // a request line of three parts with an HTTP/1.x version, every field named
};

// Splits the head of a request: its lines up to the blank line that ends it (blank lines are passed over).
RequestHead parseRequestHead(const QByteArray& block);

// The first value of the header, by case-insensitive name; empty when absent.
QByteArray headerValue(const HeaderList& headers, const QByteArray& name);

}  // namespace devoa
