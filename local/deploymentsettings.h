#pragma once

#include <QString>

// Values the organisation provides per deployment, kept outside the user settings file:
// "brimlo.ini" beside the program (group "im"), each value overridable from the environment.
// Set BRIMLO_DEPLOYMENT_FILE to read another file instead.
namespace deploymentsettings {
QString xmppDomain();      // key "xmppDomain", env BRIMLO_XMPP_DOMAIN
QString conferenceHost();  // key "conferenceHost", env BRIMLO_CONFERENCE_HOST; default "conference." + domain
QString imCaCertificateFile();  // key "caCertificateFile", env BRIMLO_IM_CA_FILE
QString
registrationPassword();  // key "registrationPassword", env BRIMLO_IM_REGISTRATION_PASSWORD; never logged
QString settingsFilePath();
}  // namespace deploymentsettings
