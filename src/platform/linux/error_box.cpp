/*
 * Both calls do nothing here; stderr carries the message instead.
 */
#include "platform/error_box.h"

namespace platform {

void showErrorBox(std::string_view, std::string_view) noexcept {}

void setErrorBoxOwner(void*) noexcept {}

} // namespace platform
