#pragma once

#include <QString>

// Text from outside for one log line: at most maxChars of it, then its whole length, so that a peer's
// megabyte does not become a megabyte of log.
namespace logexcerpt {

constexpr int kDefaultChars = 4096;

inline QString of(const QString& text, int maxChars = kDefaultChars) {
    if (text.size() <= maxChars) {
        return text;
    }
    int cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return text.left(cut) + QStringLiteral("…(%1 字符)").arg(text.size());
}

}  // namespace logexcerpt
