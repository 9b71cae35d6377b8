#include <gtest/gtest.h>

#include "fake/service.h"
#include "raw_client.h"

namespace fake {
namespace {

TEST(TlsTest, CertificateVerifiesForTheAddressAndLocalhost) {
  Service service(Options{.TLS = true});
  EXPECT_TRUE(service.BaseURL().starts_with("https://127.0.0.1:"));
  const std::string pem = service.CertificatePEM();
  ASSERT_TRUE(pem.starts_with("-----BEGIN CERTIFICATE-----")) << pem;

  for (const std::string host : {"127.0.0.1", "localhost"}) {
    RawClient client(service.Port(), pem, host);
    // Keep-alive and bodies work the same over TLS.
    client.Send(PostRequest("/v1/videos", "{}"));
    const std::optional<RawClient::Response> created = client.Receive();
    ASSERT_TRUE(created) << host;
    EXPECT_EQ(created->Status, 200);
    client.Send(GetRequest("/oxlenapi?video_id=task-1"));
    const std::optional<RawClient::Response> status = client.Receive();
    ASSERT_TRUE(status) << host;
    EXPECT_EQ(status->Status, 200);
  }
  EXPECT_EQ(service.Connections(), 2);
  EXPECT_EQ(service.Requests().size(), 4u);
}

TEST(TlsTest, HandshakeFailsForAnotherNameOrAnUntrustedCertificate) {
  Service service(Options{.TLS = true});
  Service stranger(Options{.TLS = true});
  EXPECT_THROW(RawClient(service.Port(), service.CertificatePEM(), "example.test"), std::runtime_error);
  EXPECT_THROW(RawClient(service.Port(), stranger.CertificatePEM(), "127.0.0.1"), std::runtime_error);
  EXPECT_TRUE(service.Requests().empty());
}

TEST(TlsTest, PlainServiceHasNoCertificate) {
  Service service;
  EXPECT_EQ(service.CertificatePEM(), "");
  EXPECT_TRUE(service.BaseURL().starts_with("http://127.0.0.1:"));
}

}  // namespace
}  // namespace fake
