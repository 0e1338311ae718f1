#pragma once

#include "settingnames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace miv {

// The bytes of an INI file with some keys of one section, each given once, set
// to new texts, and every other line left as it was, byte for byte and in its
// order. A key that QSettings would read from some line gets that line's value
// replaced; a missing key is added to the first such section, or to a new one
// at the end. Each value is written in the form that QSettings reads back as the
// same text. Keys and the section are plain names (letters, digits, "_-.").
QByteArray withIniValues(QByteArrayView file, const QString& section, const SettingValues& values);

// The text that QSettings reads for the key of the section from these bytes;
// none where it finds no such key. A list ("25,5" unquoted) reads as its items
// joined by ","; a value in one of QSettings' own binary forms as no text.
std::optional<QString> iniText(QByteArrayView file, const QString& section, const QString& key);

// What QSettings reads back as `text`.
QByteArray iniValue(const QString& text);

} // namespace miv
