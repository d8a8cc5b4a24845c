/*
 * Splits a request head into its parts without decoding them and looks up header fields in the
 * result. Parsing does not stop at a bad line: it clears wellFormed and goes on, so callers have
 * to check that flag.
 */
#include "tools/devoa/requesthead.h"

namespace devoa {

RequestHead parseRequestHead(const QByteArray& block) {
    RequestHead head;
    const QList<QByteArray> lines = block.split('\n');
    // trimmed() drops the "\r" left by the split, and value() gives an empty part where one is
    // missing. Two spaces in a row yield an extra part, which fails the size check below.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    head.method = requestLine.value(0);
    head.target = requestLine.value(1);
    head.version = requestLine.value(2);
    head.wellFormed = requestLine.size() == 3 && head.version.startsWith("HTTP/1.");
    const int question = head.target.indexOf('?');
    head.path = question < 0 ? head.target : head.target.left(question);
    head.query = question < 0 ? QByteArray() : head.target.mid(question + 1);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        const int colon = line.indexOf(':');
        // Catches both no colon (-1) and an empty name (0). Only the first colon separates, so
        // "Host: localhost:8080" keeps "localhost:8080" as its value.
        if (colon <= 0) {
            head.wellFormed = false;
            continue;
        }
        head.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    return head;
}

QByteArray headerValue(const HeaderList& headers, const QByteArray& name) {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            return header.second;
        }
    }
    return QByteArray();
}

}  // namespace devoa
