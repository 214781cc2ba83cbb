#pragma once
// File and folder dialogs of the desktop, modal to the main window when it exists.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "core/host_services.hpp"

namespace glsm::ui {

class QtDialogService : public core::DialogService {
 public:
  explicit QtDialogService(std::function<QWidget*()> owner) : owner_(std::move(owner)) {}
  std::optional<std::string> show(const core::DialogRequest& request) override;

 private:
  std::function<QWidget*()> owner_;
};

}  // namespace glsm::ui
