#pragma once

#include "CommandLine.h"

namespace sarnivo::cli {

// The tool's commands, each in a file of its own.
extern const Command kSourcesCommand;
extern const Command kEnginesCommand;
extern const Command kRulesCommand;
extern const Command kAddressCommand;
extern const Command kParseCommand;
extern const Command kSearchCommand;
extern const Command kCheckCommand;
extern const Command kCheckLinkCommand;

} // namespace sarnivo::cli
