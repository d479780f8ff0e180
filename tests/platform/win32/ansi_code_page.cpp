/*
 * Reports the ANSI code page Windows uses for narrow texts.
 */
#include "ansi_code_page.h"

#include "platform/win32/windows_api.h"

namespace ksb::test {

unsigned ansiCodePage() {
    return ::GetACP();
}

} // namespace ksb::test
