#include "app/web/TestHook.h"

namespace rw {

void InstallTestHook(WebApp&) {}
void TestHookEngineFrame(bool) {}

}  // namespace rw
