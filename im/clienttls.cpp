#include "im/clienttls.h"

#include <gloox/client.h>
#include <gloox/tlsdefault.h>
#include <QFile>

#include "local/deploymentsettings.h"

namespace clienttls {

void install(gloox::Client* client) {
    // No credentials before a verified TLS session: a server that offers no TLS is refused.
    client->setTls(gloox::TLSRequired);
    auto* tls = new gloox::TLSDefault(client, client->server());
    tls->init(gloox::EmptyString, gloox::EmptyString, gloox::StringList());
    client->setEncryptionImpl(tls);

    gloox::StringList trusted;
    const QString caFile = deploymentsettings::imCaCertificateFile();
    if (!caFile.isEmpty()) {
        trusted.push_back(QFile::encodeName(caFile).toStdString());
    }
    client->encryptionImpl()->setCACerts(trusted);
}

}  // namespace clienttls
