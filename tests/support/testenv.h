// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbers a long randomised test takes from the environment, so that a run can be replayed or made
// longer: the seed it prints, a count of steps.
#include <QtGlobal>

namespace tests {

inline quint32 SeedFrom(const char* variable, quint32 otherwise) {
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariable(variable).toUInt() : otherwise;
}

inline int CountFrom(const char* variable, int otherwise) {
    return qEnvironmentVariableIsSet(variable) ? qEnvironmentVariableIntValue(variable) : otherwise;
}

} // namespace tests
