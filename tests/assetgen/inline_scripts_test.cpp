/*
 * Runs a table of small HTML texts through the inline script finder and compares the complete list
 * of script texts it returns for each.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inline_scripts.h"

TEST(InlineScripts, FindsExactlyTheInlineScriptTexts) {
  struct Case {
    const char* name;
    std::string html;
    std::vector<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"none", "<p>hi</p>", {}},
      {"plain", "<script>a()</script>", {"a()"}},
      {"keeps white space", "<script>\n  a();\n</script>", {"\n  a();\n"}},
      {"src skipped", "<script src=\"x.js\"></script><script>b</script>", {"b"}},
      {"src unquoted, other case", "<SCRIPT SRC=x.js></SCRIPT>", {}},
      {"attribute containing src text", "<script data-src=\"x\">c</script>", {"c"}},
      {"value containing src=", "<script data-x=\"src=y\">d</script>", {"d"}},
      {"gt inside a quoted value", "<script data-x='>'>e</script>", {"e"}},
      {"module inline", "<script type=\"module\">f</script>", {"f"}},
      {"not a script element", "<scripts>g</scripts><script-x>h</script-x>", {}},
      {"unterminated", "<script>i", {}},
      {"closing tag in other case", "<script>j</SCRIPT >", {"j"}},
  };
  for (const Case& c : cases) {
    // Comparing whole vectors checks number, order and exact text together. An external script
    // must add no entry at all, not an empty one, so "src skipped" expects one element, "b".
    EXPECT_EQ(tovimar::assets::inlineScripts(c.html), c.expected) << c.name;
  }
}
