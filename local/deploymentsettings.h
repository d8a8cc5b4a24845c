#pragma once

#include <QString>

// Values the organisation provides per deployment, kept outside the user settings file:
// "brimlo.ini" beside the program (groups "im" and "transfer"), each value overridable from the
// environment. Set BRIMLO_DEPLOYMENT_FILE to read another file instead.
namespace deploymentsettings {
QString xmppDomain();      // key "xmppDomain", env BRIMLO_XMPP_DOMAIN
QString conferenceHost();  // key "conferenceHost", env BRIMLO_CONFERENCE_HOST; default "conference." + domain
QString imCaCertificateFile();  // key "caCertificateFile", env BRIMLO_IM_CA_FILE
QString
registrationPassword();  // key "registrationPassword", env BRIMLO_IM_REGISTRATION_PASSWORD; never logged
// Limits of received files, group "transfer"; a value that is no positive number takes the default.
qint64 pictureDownloadLimit();  // key "pictureBytes", env BRIMLO_PICTURE_BYTES; default 20 MiB
qint64 picturePixelLimit();     // key "picturePixels", env BRIMLO_PICTURE_PIXELS; default 40 million
// For files whose message announces no size; key "fileBytes", env BRIMLO_FILE_BYTES; default 4 GiB
qint64 fileDownloadLimit();
QString settingsFilePath();
}  // namespace deploymentsettings
