#include "fake/service.h"

#include <gtest/gtest.h>

#include "raw_client.h"

namespace fake {
namespace {

TEST(TlsTest, CertificateVerifiesForTheAddressAndLocalhost) {
  Service service(Options{.tls = true});
  EXPECT_TRUE(service.baseURL().starts_with("https://127.0.0.1:"));
  const std::string pem = service.certificatePEM();
  ASSERT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----")) << pem;

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    RawClient client(service.port(), pem, host);
    // Keep-alive and bodies work the same over TLS.
    client.send(postRequest("/v1/videos", "{}"));
    const std::optional<RawClient::Response> created = client.receive();
    ASSERT_TRUE(created) << host;
    EXPECT_EQ(created->status, 200);
    client.send(getRequest("/oxlenapi?video_id=task-1"));
    const std::optional<RawClient::Response> status = client.receive();
    ASSERT_TRUE(status) << host;
    EXPECT_EQ(status->status, 200);
  }
  EXPECT_EQ(service.connections(), 2);
  EXPECT_EQ(service.requests().size(), 4u);
}

TEST(TlsTest, HandshakeFailsForAnotherNameOrAnUntrustedCertificate) {
  Service service(Options{.tls = true});
  Service stranger(Options{.tls = true});
  EXPECT_THROW(RawClient(service.port(), service.certificatePEM(), "example.test"), std::runtime_error);
  EXPECT_THROW(RawClient(service.port(), stranger.certificatePEM(), "127.0.0.1"), std::runtime_error);
  EXPECT_TRUE(service.requests().empty());
}

TEST(TlsTest, PlainServiceHasNoCertificate) {
  Service service;
  EXPECT_EQ(service.certificatePEM(), "");
  EXPECT_TRUE(service.baseURL().starts_with("http://127.0.0.1:"));
}

}  // namespace
}  // namespace fake
