#pragma once
// The system clipboard's plain text.

#include "core/host_services.hpp"

namespace glsm::ui {

class QtClipboardService : public core::ClipboardService {
 public:
  core::ClipboardRead readText() override;
  std::optional<std::string> writeText(const std::string& text) override;
};

}  // namespace glsm::ui
