#include "opener/hand_off_target.h"

#include <gtest/gtest.h>

namespace kestrova::opener {
namespace {

TEST(HandOffTarget, MailLosesItsAttachmentFieldsAndKeepsEveryOtherAsItWas) {
  const struct {
    std::string url;
    std::string target;
  } cases[] = {
      {"mailto:a@example.org?attach=/etc/passwd", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=Hi%20there&attachment=%2Fetc%2Fpasswd&body=x+y",
       "mailto:a@example.org?subject=Hi%20there&body=x+y"},
      {"mailto:a@example.org?ATTACH=a&Attachment=b&cc=b@example.org", "mailto:a@example.org?cc=b@example.org"},
      {"mailto:a@example.org?%61ttach=/etc/passwd&to=c@example.org", "mailto:a@example.org?to=c@example.org"},
      {"mailto:a@example.org?attach", "mailto:a@example.org"},
      {"mailto:a@example.org?subject=attach=x&&body=attachment", "mailto:a@example.org?subject=attach=x&&body=attachment"},
      {"mailto:a@example.org?attached=1&attachments=2", "mailto:a@example.org?attached=1&attachments=2"},
      {"mailto:a@example.org?", "mailto:a@example.org?"},
      {"mailto:a@example.org?attach=x#frag", "mailto:a@example.org#frag"},
      // Only mail: other schemes' queries are the site's own.
      {"https://example.org/?attach=/etc/passwd", "https://example.org/?attach=/etc/passwd"},
      {"tel:+123?attach=x", "tel:+123?attach=x"},
  };
  for (const auto& c : cases) {
    const auto url = core::parse_url(c.url);
    ASSERT_TRUE(url) << c.url;
    EXPECT_EQ(hand_off_target(*url), c.target) << c.url;
  }
}

}  // namespace
}  // namespace kestrova::opener
