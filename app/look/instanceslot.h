// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's place among the instances a user runs at once: 0 for the first, 1 for one started
// while the first runs, and so on, so that each window opens a step away from the others. A slot is
// a locked file held for the life of the process; the system frees it when the process ends.
#include <QString>

namespace tk86 {

// This process's slot, taken at the first call, in the settings' folder.
int InstanceSlot();

// Takes the lowest free slot of `folder` and holds it until the process ends; 0 when the folder
// cannot hold locks.
int TakeInstanceSlot(const QString& folder);

} // namespace tk86
