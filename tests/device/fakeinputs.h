#pragma once
// The window's controls as a test sees them: "Slaveaddr=1;just1=0.5;bt#5" sets the text of Slaveaddr
// and just1 and selects position 5 of bt. Lists not mentioned have no selection.
#include "device/commands.h"

#include <QString>
#include <QStringList>
#include <map>
#include <string>

class FakeInputs : public tk86::CommandInputs {
public:
    explicit FakeInputs(const QString& controls) {
        for (const QString& item : controls.split(';', Qt::SkipEmptyParts)) {
            const qsizetype eq = item.indexOf('=');
            const qsizetype hash = item.indexOf('#');
            if (eq >= 0 && (hash < 0 || eq < hash))
                texts_[item.left(eq).toStdString()] = item.mid(eq + 1).toStdString();
            else if (hash >= 0)
                selections_[item.left(hash).toStdString()] = item.mid(hash + 1).toInt();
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
