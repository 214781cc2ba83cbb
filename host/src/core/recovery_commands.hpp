#pragma once
// The recovery store's host commands. Without a store (switched off) each answers that it is not
// available, and the page then keeps no recovery copies.

#include <cstdint>
#include <string>

#include "core/command_result.hpp"
#include "core/host_services.hpp"

namespace glsm::core {

// {"documents":[{"key","info","text","savedAt","fileNewer","sequence"}...],"unreadable":[{"fileName","reason"}...],
//  "writeFailure": text or null}
// fileNewer: the document's file changed on disk after this copy was written; sequence: the number
// of the last change taken (the next patch names it); writeFailure: writing the files fails now.
// Without a store because another running instance has the folder: {"documents":[],"unreadable":[],
// "keptElsewhere": folder}, so the page can tell the user that this window keeps no copies.
CommandResult readRecoveryDocuments(CommandContext& c);
CommandResult writeRecoveryText(CommandContext& c, const std::string& key, const std::string& info,
                                std::uint32_t offset, const std::string& text, bool final, std::uint32_t totalLength);
CommandResult patchRecoveryText(CommandContext& c, const std::string& key, const std::string& info,
                                std::uint32_t start, std::uint32_t removedLength, const std::string& inserted,
                                std::uint32_t totalLength, std::uint32_t sequence);
CommandResult removeRecoveryDocument(CommandContext& c, const std::string& key);
CommandResult setAsideRecoveryText(CommandContext& c, const std::string& key, std::uint32_t totalLength,
                                   std::uint32_t sequence);
// Answers once everything sent so far is on disk.
CommandResult flushRecoveryStore(CommandContext& c);

}  // namespace glsm::core
