#include "platform/error_box.h"

namespace platform {

void showErrorBox(std::string_view, std::string_view) noexcept {}

} // namespace platform
