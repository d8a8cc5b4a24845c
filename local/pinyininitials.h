#pragma once

#include <QString>

// The first letter of each word of a name, lower case, for searching by initials: a Chinese character
// gives the initial of its pinyin ("张三" -> "zs"), a Latin word its first letter ("Alice Wong" -> "aw"),
// digits stay. Characters outside the common set give nothing.
QString pinyinInitials(const QString& name);
