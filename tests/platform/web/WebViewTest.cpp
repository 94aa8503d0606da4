#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(WebView, AnswersTheUserAgentScriptAndNothingElse) {
  auto webView = platform::make<platform::WebView>();
  const auto userAgent = webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
  EXPECT_NE(userAgent.find("Vexmo"), std::string::npos) << userAgent;
  EXPECT_EQ(webView->stringByEvaluatingJavaScriptFromString("document.title"), "");
}

}  // namespace
