#pragma once
// The table of host commands: exact names, argument keys and types in decoding order, and the
// call of each body with the decoded arguments.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

enum class ArgType { Text, OptionalText, Boolean, SmallInteger, UnsignedInteger };

struct ArgSpec {
  const char* key;
  ArgType type;
};

struct CommandSpec {
  const char* name;
  std::vector<ArgSpec> args;
};

// All 34 commands in table order.
const std::vector<CommandSpec>& commandTable();
const CommandSpec* findCommand(std::string_view name);

using ArgValue = std::variant<std::string, std::optional<std::string>, bool, std::uint32_t>;

class DecodedArgs {
 public:
  const std::string& text(const char* key) const;
  const std::optional<std::string>& optionalText(const char* key) const;
  bool boolean(const char* key) const;
  std::uint32_t number(const char* key) const;
  std::map<std::string, ArgValue> values;
};

// Decodes the call's argument object (already read) by the command's table entry. On failure
// answers the invalid-args error text.
std::variant<DecodedArgs, std::string> decodeArgs(const CommandSpec& spec, const nlohmann::json& args);

// One whole call: name lookup, reading of the argument JSON text, decoding, the body.
CommandResult dispatchCommand(CommandContext& context, std::string_view command, std::string_view argsJson);

// The not-found answer for a name outside the table.
std::string commandNotFoundText(std::string_view command);

}  // namespace glsm::core
