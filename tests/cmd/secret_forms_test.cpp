// Each way out of the program, walked with secrets that hold every byte some
// encoder rewrites: whatever the encoders do to the text around a secret, the
// gate shows the secret as "***" and the rest as the encoders made it.
#include "cmd/secret_forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/output.h"
#include "cmd/service.h"

namespace {

const std::vector<std::string> secrets = {
    "sk-\"quoted\"-1",      "sk-back\\slash-1",
    "sk-tab\tkey-1",        "sk-b64+/==-1",
    "sk-<tag>&amp;-1",      "sk-per%2Bcent-1",
    "sk-with blank-1",      "sk-\u00e9t\u00e9-\u4e2d\u6587-1",
    "sk-line\nfeed-1",      "\nsk-first-feed",
    "sk-ctl\x01\x1b\x7f-1", "sk-sep\u2028\u202e-1",
    "sk-not\xff-utf8-1",    "sk-\"all\\\t+/=<>&% \u00e9\n\x01\u2028-1",
};

// Every chain of one encoder per stage, each named by its encoders.
struct Chain {
  std::string Name;
  std::vector<const cmd::OutputEncoder*> Encoders;
  std::string apply(std::string text) const {
    for (const cmd::OutputEncoder* encoder : Encoders) text = encoder->Encode(text);
    return text;
  }
};

std::vector<Chain> everyChain() {
  std::vector<Chain> chains = {{}};
  for (const cmd::OutputStage& stage : cmd::OutputStages()) {
    std::vector<Chain> longer;
    for (const Chain& chain : chains) {
      for (const cmd::OutputEncoder& encoder : stage.Encoders) {
        Chain next = chain;
        next.Name += (next.Name.empty() ? "" : ", then ") + std::string(encoder.Name);
        next.Encoders.push_back(&encoder);
        longer.push_back(std::move(next));
      }
    }
    chains = std::move(longer);
  }
  return chains;
}

TEST(SecretForms, TheSecretIsHiddenWhateverChainOfEncodersItPassed) {
  const std::string before = "before: ";
  const std::string after = " :after\n";
  for (const Chain& chain : everyChain()) {
    for (const std::string& secret : secrets) {
      SCOPED_TRACE(chain.Name + " over " + testing::PrintToString(secret));
      cli::MemoryStream out;
      cli::MemoryStream err;
      {
        const cli::Output output(out, err);
        cmd::HideAPIKey(output, secret);
        output.Result(chain.apply(before + secret + after));
      }
      EXPECT_EQ(out.Text(), chain.apply(before) + "***" + chain.apply(after));
    }
  }
}

// The walk proves something only where the encoders tell the secrets apart:
// every encoder but "as it is" rewrites at least one of them, and the one
// holding everything is rewritten by each.
TEST(SecretForms, EachEncoderRewritesTheSecretsOfTheWalk) {
  for (const cmd::OutputStage& stage : cmd::OutputStages()) {
    ASSERT_FALSE(stage.Encoders.empty());
    EXPECT_EQ(stage.Encoders.front().Encode(secrets.back()), secrets.back()) << stage.Name;
    for (const cmd::OutputEncoder& encoder : stage.Encoders.subspan(1)) {
      EXPECT_NE(encoder.Encode(secrets.back()), secrets.back()) << stage.Name << ": " << encoder.Name;
    }
  }
}

TEST(SecretForms, EachFormOnceTheSecretFirst) {
  const std::vector<std::string> forms = cmd::SecretForms(secrets.back());
  ASSERT_FALSE(forms.empty());
  EXPECT_EQ(forms.front(), secrets.back());
  for (std::size_t i = 0; i < forms.size(); ++i) {
    for (std::size_t j = i + 1; j < forms.size(); ++j) EXPECT_NE(forms[i], forms[j]);
  }
  EXPECT_EQ(cmd::SecretForms("sk-plain-1234"), std::vector<std::string>{"sk-plain-1234"});
}

}  // namespace
