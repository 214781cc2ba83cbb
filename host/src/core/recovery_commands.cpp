/*
 * Turns the page's recovery calls into calls on the recovery store and its results into command
 * answers. Handlers test c.recovery first, because it is null without a store. A description sent
 * by the page passes infoObject before the store sees it, and the store's optional error text
 * becomes a failure or null through answer. Reading joins the stored copies with the state of
 * their files on disk, and flushing waits for the store's writing thread for a bounded time.
 */
#include "core/recovery_commands.hpp"

#include <nlohmann/json.hpp>

#include "core/json_reader.hpp"
#include "core/json_writer.hpp"
#include "core/recovery_store.hpp"
#include "platform/file_io.hpp"

namespace glsm::core {

namespace {

constexpr std::size_t kInfoLimit = 64 * 1024;

CommandResult missing(const char* command) { return unavailableCommand(command); }

// The page's description of a document, as one compact JSON object.
std::optional<std::string> infoObject(const std::string& info) {
  // Measured in bytes and before parsing, so an oversized description costs no parse.
  if (info.size() > kInfoLimit) return std::nullopt;
  auto parsed = readStrictJson(info);
  auto* value = std::get_if<nlohmann::json>(&parsed);
  if (!value || !value->is_object()) return std::nullopt;
  return writeCompactJson(*value);
}

// Answers false when the description has no usable path or the file's time cannot be read. Equal
// times do not count as newer: saved at 5000, a file of 5000 gives false and one of 5001 true.
bool fileChangedSince(const nlohmann::json& info, long long savedAtMs) {
  auto it = info.find("path");
  if (it == info.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) return false;
  auto modified = platform::modifiedTimeMs(it->get<std::string>());
  auto* ms = std::get_if<long long>(&modified);
  return ms && *ms > savedAtMs;
}

CommandResult answer(const std::optional<std::string>& error) {
  return error ? CommandResult::failure(*error) : CommandResult::null();
}

}  // namespace

CommandResult readRecoveryDocuments(CommandContext& c) {
  // Has to come before the plain test for a missing store, which would otherwise answer for this
  // case too.
  if (!c.recovery && !c.recoveryKeptElsewhere.empty()) {
    return CommandResult::json(writeCompactJson({{"documents", nlohmann::json::array()},
                                                 {"unreadable", nlohmann::json::array()},
                                                 {"keptElsewhere", c.recoveryKeptElsewhere}}));
  }
  if (!c.recovery) return missing("read_recovery_documents");
  nlohmann::json documents = nlohmann::json::array();
  for (auto& record : c.recovery->documents()) {
    auto parsed = readStrictJson(record.info);
    // A description that does not parse becomes an empty object, so the text is still handed out.
    nlohmann::json info = std::holds_alternative<nlohmann::json>(parsed) ? std::get<nlohmann::json>(parsed)
                                                                          : nlohmann::json::object();
    // Read before info is moved into the answer below.
    const bool newer = fileChangedSince(info, record.savedAtMs);
    documents.push_back({{"key", record.key},
                         {"info", std::move(info)},
                         {"text", std::move(record.text)},
                         {"savedAt", record.savedAtMs},
                         {"fileNewer", newer},
                         {"sequence", c.recovery->sequenceOf(record.key)}});
  }
  nlohmann::json unreadable = nlohmann::json::array();
  for (const auto& file : c.recovery->unreadable()) {
    unreadable.push_back({{"fileName", file.fileName}, {"reason", file.reason}});
  }
  auto failure = c.recovery->currentWriteFailure();
  return CommandResult::json(writeCompactJson({{"documents", std::move(documents)},
                                               {"unreadable", std::move(unreadable)},
                                               {"writeFailure", failure ? nlohmann::json(*failure) : nlohmann::json()}}));
}

CommandResult writeRecoveryText(CommandContext& c, const std::string& key, const std::string& info,
                                std::uint32_t offset, const std::string& text, bool final, std::uint32_t totalLength) {
  if (!c.recovery) return missing("write_recovery_text");
  // Checked with each piece, though the store keeps the description only from the final one.
  auto object = infoObject(info);
  if (!object) return CommandResult::failure("the document's description is not a JSON object");
  return answer(c.recovery->writeText(key, *object, offset, text, final, totalLength));
}

CommandResult patchRecoveryText(CommandContext& c, const std::string& key, const std::string& info,
                                std::uint32_t start, std::uint32_t removedLength, const std::string& inserted,
                                std::uint32_t totalLength, std::uint32_t sequence) {
  if (!c.recovery) return missing("patch_recovery_text");
  auto object = infoObject(info);
  if (!object) return CommandResult::failure("the document's description is not a JSON object");
  return answer(c.recovery->patchText(key, *object, start, removedLength, inserted, totalLength, sequence));
}

CommandResult removeRecoveryDocument(CommandContext& c, const std::string& key) {
  if (!c.recovery) return missing("remove_recovery_document");
  // The store reports nothing back, so the answer is null even for a key it does not hold.
  c.recovery->remove(key);
  return CommandResult::null();
}

CommandResult setAsideRecoveryText(CommandContext& c, const std::string& key, std::uint32_t totalLength,
                                   std::uint32_t sequence) {
  if (!c.recovery) return missing("set_aside_recovery_text");
  return answer(c.recovery->setAside(key, totalLength, sequence));
}

CommandResult flushRecoveryStore(CommandContext& c) {
  if (!c.recovery) return missing("flush_recovery_store");
  // After five seconds the wait ends but the writing goes on. A timeout is answered before
  // takeWriteError is called, so a stored error stays for a later flush.
  const bool done = c.recovery->flush(std::chrono::seconds(5));
  if (c.hooks.recoveryFlushed) c.hooks.recoveryFlushed();
  if (!done) return CommandResult::failure("the recovery files are still being written");
  return answer(c.recovery->takeWriteError());
}

}  // namespace glsm::core
