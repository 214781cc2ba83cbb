#pragma once
// The recovery store: the text of every unsaved document the page reports, kept on disk in a
// per-user folder so that neither a renderer's death nor the end of the program loses it.
//
// The page sends a document's whole text once (in parts, each a command of its own) and after that
// each change as it happens. Commands are answered at once: they check the offsets against the
// lengths the store holds and the change's sequence number against the last one taken, and hand
// the edit to a worker thread. The worker holds every text in memory (the host outlives the
// renderer, so a reloaded page gets everything back) and writes a document's file at most once per
// write interval (a new file renamed over the old one, so each file is always one whole version).
// So a keystroke never waits for the disk, and a large document costs a copy only when it is
// written. A file that cannot be written is tried again each interval; the listener hears when
// writing starts to fail and when it works again, not of every retry.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/recovery_file.hpp"

namespace glsm::core {

// A file of the folder that was not taken: its name and why.
struct UnreadableRecovery {
  std::string fileName;
  std::string reason;
};

class RecoveryStore {
 public:
  static constexpr std::chrono::milliseconds kDefaultWriteInterval{1000};
  // `folder` is created (owner only) at the first write. `nowMs` stamps the versions; a document's
  // file is written at most once per `writeInterval`.
  explicit RecoveryStore(std::string folder, std::function<long long()> nowMs = {},
                         std::chrono::milliseconds writeInterval = kDefaultWriteInterval);
  // Writes what is pending, then stops the worker.
  ~RecoveryStore();
  RecoveryStore(const RecoveryStore&) = delete;
  RecoveryStore& operator=(const RecoveryStore&) = delete;

  const std::string& folder() const { return folder_; }

  // Takes the folder for this process and reads it once (before the first command): whole records
  // are held, others are listed as unreadable and left where they are; half-written temporary files
  // of an earlier run are removed. False when another running instance has the folder: this one
  // must then keep no copies (it would bring back, and remove, the other's).
  bool open();
  const std::vector<UnreadableRecovery>& unreadable() const { return unreadable_; }

  // The versions held now, in the order of their keys.
  std::vector<RecoveryRecord> documents();

  // One part of a whole text: `offset` is the length sent so far (0 starts a new text). With
  // `final` the parts become the document's text, provided it is `totalLength` units long, and
  // its sequence number starts again at 0. Lengths and offsets count UTF-16 code units. Answers
  // an error text, or nothing.
  std::optional<std::string> writeText(const std::string& key, const std::string& info, std::size_t offset,
                                       std::string text, bool final, std::size_t totalLength);
  // Replaces `removed` units at `start` of the document's text with `inserted`. `sequence` is the
  // number of the last change the page knows the store took (none: not checked); a change that
  // does not follow it is refused as out of step, so a lost change is never built upon. An empty
  // change carries a new description alone (name, path, caret, tab order).
  std::optional<std::string> patchText(const std::string& key, const std::string& info, std::size_t start,
                                       std::size_t removed, std::string inserted, std::size_t totalLength,
                                       std::optional<std::uint32_t> sequence = std::nullopt);
  // The number of the last change taken for the document (0 after a whole text or a fresh read).
  std::uint32_t sequenceOf(const std::string& key) const;
  // Forgets the document and removes its file.
  void remove(const std::string& key);
  // The document was saved: its file is removed, its text is kept as the parts of a whole text of
  // `totalLength` units, so its next change makes it a copy again with an empty last part
  // (writeText at offset `totalLength`, final). Checked like a change: when the text is not
  // `totalLength` units long or `sequence` is not the number of the last change taken, the
  // document is forgotten as by remove and the answer says it is out of step.
  std::optional<std::string> setAside(const std::string& key, std::size_t totalLength, std::uint32_t sequence);
  // Waits until everything handed over so far is on disk; false when that took longer than `limit`.
  bool flush(std::chrono::milliseconds limit);
  // The latest failure to write a file, once ("recovery copy not written: ..."). The edits and
  // texts are taken all the same; flush answers carry it.
  std::optional<std::string> takeWriteError();
  // Told on the worker thread when writing files starts to fail (the error text) and when all of
  // them were written again (nothing). Set before the first command or with none pending.
  void setWriteStatusListener(std::function<void(const std::optional<std::string>&)> listener);
  // The failure the listener was last told of, if writing still fails.
  std::optional<std::string> currentWriteFailure();

 private:
  struct Op;
  using Clock = std::chrono::steady_clock;
  struct Held {
    std::u16string text;
    std::string info;
    long long savedAtMs = 0;
    bool toWrite = false;
    bool failed = false;
    Clock::time_point writeDue{};     // when toWrite: not before this
    Clock::time_point lastWrite{};    // the last attempt
  };

  void post(Op op);
  void run();
  void apply(Op& op, std::vector<std::function<void()>>& afterWrites);
  void markToWrite(Held& held);
  std::optional<Clock::time_point> nextWriteDue() const;
  void writeHeld(const std::string& key, Held& held);
  void reportWriteStatus(const std::optional<std::string>& failure);
  void removeFileOf(const std::string& key);

  std::string folder_;
  std::function<long long()> nowMs_;
  std::chrono::milliseconds writeInterval_;
  std::vector<UnreadableRecovery> unreadable_;
  std::set<std::string> keptKeys_;  // of the unreadable files: never written over nor removed

  // Main thread: the lengths the worker's texts will have once it has applied every op posted.
  std::map<std::string, std::size_t> lengths_;
  std::map<std::string, std::size_t> stagedLengths_;
  std::map<std::string, std::uint32_t> sequences_;

  // Worker thread only.
  std::map<std::string, Held> held_;
  std::map<std::string, std::u16string> staged_;
  bool folderReady_ = false;
  bool reportedFailing_ = false;
  std::string lastFailure_;
  int lockFd_ = -1;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Op> ops_;
  std::optional<std::string> writeError_;
  std::optional<std::string> currentFailure_;
  std::mutex listenerMutex_;
  std::function<void(const std::optional<std::string>&)> statusListener_;
  std::thread worker_;
};

}  // namespace glsm::core
