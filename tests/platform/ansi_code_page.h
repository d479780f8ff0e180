#pragma once
// The ANSI code page Windows reads 8-bit texts in (GetACP): under Wine it follows the Unix
// locale, 1252 for the tests' locales, 65001 (UTF-8) on a system set so. 0 on Linux, which has
// none.

namespace ksb::test {

unsigned ansiCodePage();

} // namespace ksb::test
