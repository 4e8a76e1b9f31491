#pragma once
// What the robot learns from an uploaded contest log before it stores it.
#include "server/Robot.h"

#include <QByteArray>

namespace Robot {
Inspection inspect(const QByteArray &content);
} // namespace Robot
