#pragma once

// The bridge's argument grammar. Pure: reads nothing but the argument list.

#include "bridge/BridgeCommand.h"
#include "selection/BridgeError.h"

#include <QString>
#include <QStringList>

namespace quenmar::bridge::CommandLineOptions {

// `arguments` without the program name. Fails with BridgeError::invalidArguments and the complete message.
BridgeResult<BridgeCommand> parse(const QStringList& arguments);

// The help text: 21 lines joined by line feeds, no line feed after the last.
QString usageText();

}  // namespace quenmar::bridge::CommandLineOptions
