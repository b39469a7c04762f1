// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's controls as the request builders see them, in the tests' notation
// (tests/support/notation.h). Lists not mentioned have no selection.
#include "device/commands.h"
#include "tests/support/notation.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>

class FakeInputs : public tk86::CommandInputs {
public:
    explicit FakeInputs(const QString& controls) {
        for (const tests::ControlValue& v : tests::ParseControls(controls)) {
            if (v.isText)
                texts_[v.name.toStdString()] = v.text.toStdString();
            else
                selections_[v.name.toStdString()] = v.index;
        }
    }
    std::string Text(std::string_view control) const override {
        const auto it = texts_.find(std::string(control));
        return it == texts_.end() ? std::string() : it->second;
    }
    int Selection(std::string_view control) const override {
        const auto it = selections_.find(std::string(control));
        return it == selections_.end() ? -1 : it->second;
    }

private:
    std::map<std::string, std::string> texts_;
    std::map<std::string, int> selections_;
};
