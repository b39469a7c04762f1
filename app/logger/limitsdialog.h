// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The limits dialog (限值...): a low and a high limit for each channel, in °C with at most one
// decimal; an empty field sets none. OK is refused, with the reason, while a field is no number or
// a low limit is not below its high one.
#include "app/logger/limits.h"

#include <QDialog>
#include <array>

class QLineEdit;

namespace tk86::logger {

class LimitsDialog : public QDialog {
    Q_OBJECT
public:
    LimitsDialog(const Limits& limits, QWidget* parent);
    Limits Result() const { return result_; }

    void accept() override;

private:
    std::array<QLineEdit*, LimitChannels> low_{}, high_{};
    Limits result_;
};

} // namespace tk86::logger
