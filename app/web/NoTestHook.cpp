/*
 * Hook functions that do nothing, so their callers need no condition around them.
 */
#include "app/web/TestHook.h"

namespace rw {

void InstallTestHook(WebApp&) {}
void TestHookEngineFrame(bool) {}
void TestHookNotTheLoop(bool) {}

}  // namespace rw
