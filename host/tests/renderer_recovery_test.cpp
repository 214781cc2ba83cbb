/*
 * Checks the message for a renderer that ended, in both interface languages, and the state
 * RendererWatch keeps across ends and reloads. A watch starts with a live page, an abnormal end
 * takes it away, and only a successful load brings it back.
 */
#include <gtest/gtest.h>

#include "core/renderer_recovery.hpp"

using glsm::core::RendererEnd;
using glsm::core::RendererWatch;

TEST(RendererRecovery, MessageNamesTheStatusInTheInterfaceLanguage) {
  EXPECT_EQ(glsm::core::rendererEndMessage(false, RendererEnd::Crashed, 139),
            "편집기 화면이 비정상 종료되어 다시 불러옵니다 (상태: 충돌, 종료 코드 139)");
  EXPECT_EQ(glsm::core::rendererEndMessage(true, RendererEnd::Killed, 9),
            "The editor view ended abnormally and is being reloaded (status: killed, exit code 9)");
  EXPECT_EQ(glsm::core::rendererEndMessage(true, RendererEnd::Abnormal, 1),
            "The editor view ended abnormally and is being reloaded (status: abnormal, exit code 1)");
}

TEST(RendererRecovery, TheCloseButtonGoesToThePageOnlyWhileOneIsLive) {
  // One watch runs through the whole test, so each check depends on the calls before it. A true
  // result from rendererEnded marks an end that counts as a fault.
  RendererWatch watch;
  EXPECT_TRUE(watch.pageCanAnswer());
  EXPECT_FALSE(watch.rendererEnded(RendererEnd::Normal));  // a page that ends normally is no fault
  EXPECT_TRUE(watch.pageCanAnswer());

  EXPECT_TRUE(watch.rendererEnded(RendererEnd::Crashed));
  EXPECT_FALSE(watch.pageCanAnswer());
  // A second fault is reported even though no page was live, so an end during a reload is not
  // swallowed.
  EXPECT_TRUE(watch.rendererEnded(RendererEnd::Killed));  // the reloaded page ended too
  watch.loadFinished(false);                              // a failed load brings nothing back
  EXPECT_FALSE(watch.pageCanAnswer());
  watch.loadFinished(true);
  EXPECT_TRUE(watch.pageCanAnswer());
  EXPECT_TRUE(watch.rendererEnded(RendererEnd::Abnormal));  // a later end is told again
}
