#include "ansi_code_page.h"

namespace ksb::test {

// Linux has no ANSI code page, so this always returns 0.
unsigned ansiCodePage() {
    return 0;
}

} // namespace ksb::test
