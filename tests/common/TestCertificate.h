#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace sarnivo::test {

// A self-signed certificate for 127.0.0.1 (EC P-256, valid 2000 to 2126) that
// no system trusts: a client that verifies certificates must refuse it.
inline QSslCertificate LoopbackCertificate()
{
    return QSslCertificate(QByteArrayLiteral(R"(
-----BEGIN CERTIFICATE-----
MIIBXDCCAQKgAwIBAgIBATAKBggqhkjOPQQDAjAUMRIwEAYDVQQDDAkxMjcuMC4w
LjEwIBcNMDAwMTAxMDAwMDAwWhgPMjEyNjAxMDEwMDAwMDBaMBQxEjAQBgNVBAMM
CTEyNy4wLjAuMTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABP2d03eZrsF+eVqr
7JFWzA6iO2WspVie4H+a2FaMCLib9HF+Og8bEVCiEGI9haLvD28T9vu4twCe+EQu
72GapxWjQzBBMA8GA1UdEQQIMAaHBH8AAAEwDwYDVR0TAQH/BAUwAwEB/zAdBgNV
HQ4EFgQUZcK4bpH3Q7Y4bnCuTagwKfl6XvkwCgYIKoZIzj0EAwIDSAAwRQIhAJEx
vERzBFBtQKv5NFxYcAVpyoCrKW9LA2Uc7C8I7OHpAiAORzZohagh8/saQdIBTa/f
vUNScDwSWo3SmLUVucZ0bg==
-----END CERTIFICATE-----
)"));
}

// The TLS configuration a TestHttpServer needs to speak HTTPS on 127.0.0.1.
inline QSslConfiguration LoopbackTlsConfiguration()
{
    static const QByteArray key = QByteArrayLiteral(R"(
-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQgtPqiTF3fvcJWJdpK
9uDQtd1j4K1K9XyAI5rTSjKyQ/ihRANCAAT9ndN3ma7Bfnlaq+yRVswOojtlrKVY
nuB/mthWjAi4m/RxfjoPGxFQohBiPYWi7w9vE/b7uLcAnvhELu9hmqcV
-----END PRIVATE KEY-----
)");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(LoopbackCertificate());
    tls.setPrivateKey(QSslKey(key, QSsl::Ec));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
}

} // namespace sarnivo::test
