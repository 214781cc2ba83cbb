/*
 * Keeps the recovery texts in memory and writes them to one file per document on a worker thread.
 * The public methods check a change against their own lengths and sequence numbers, then post an
 * Op; the worker applies the Ops in order to held_ and staged_ and writes what is due. The length,
 * sequence and kept-key maps have no lock, so calls must not overlap, while held_ and staged_
 * belong to the worker once it runs. mutex_ guards the queue and the error texts. open loads the
 * existing files and has to come before calls that post.
 */
#include "core/recovery_store.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>

#include "core/utf16_text.hpp"
#include "platform/file_io.hpp"
#include "platform/file_lock.hpp"
#include "platform/system_error.hpp"

namespace fs = std::filesystem;

namespace glsm::core {

struct RecoveryStore::Op {
  enum class Kind { Stage, Commit, Patch, Remove, SetAside, Snapshot, Flush, Stop } kind = Kind::Flush;
  std::string key;
  std::string info;
  std::string text;  // UTF-8
  std::size_t start = 0;
  std::size_t removed = 0;
  long long savedAtMs = 0;
  std::shared_ptr<std::promise<std::vector<RecoveryRecord>>> snapshot;
  // Shared, because a promise cannot be copied and the flush answer is stored in a std::function,
  // which needs a copyable target.
  std::shared_ptr<std::promise<void>> done;
};

namespace {

long long systemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// A file that replaceFileContents left behind when the program ended during a write.
bool isHalfWrittenFile(const std::string& name) {
  return name.size() > 4 && name.front() == '.' && name.compare(name.size() - 4, 4, ".tmp") == 0;
}

std::string outOfStep(const std::string& key) { return "recovery text of " + key + " is out of step"; }

}  // namespace

RecoveryStore::RecoveryStore(std::string folder, std::function<long long()> nowMs,
                             std::chrono::milliseconds writeInterval)
    : folder_(std::move(folder)), nowMs_(nowMs ? std::move(nowMs) : systemNowMs), writeInterval_(writeInterval) {}

// Stop queues behind everything posted earlier, and the worker tries to write all pending texts
// before it returns. The lock goes last, so the folder stays taken until then.
RecoveryStore::~RecoveryStore() {
  if (worker_.joinable()) {
    Op stop;
    stop.kind = Op::Kind::Stop;
    post(std::move(stop));
    worker_.join();
  }
  platform::unlockFile(lockFd_);
}

bool RecoveryStore::open() {
  // A second call loads nothing and answers whether the lock is held.
  if (worker_.joinable()) return lockFd_ >= 0;
  if (!platform::createDirectories(folder_)) {
    platform::restrictFolderToOwner(folder_);  // unsaved texts are for their owner only
    folderReady_ = true;
  }
  lockFd_ = platform::tryLockFile(folder_ + "/.lock");
  // A folder that is there but cannot be locked is refused before its files are touched: a .tmp
  // file in it may belong to a write in progress. When the folder could not be made, the store
  // goes on in memory and writeHeld tries to make it again.
  if (lockFd_ < 0 && folderReady_) return false;
  std::error_code ec;
  std::vector<fs::path> files;
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) files.push_back(it->path());
  std::sort(files.begin(), files.end());
  for (const auto& path : files) {
    const std::string name = path.filename().string();
    if (isHalfWrittenFile(name)) {
      platform::removeFile(path.string());
      continue;
    }
    const std::string key = recoveryKeyOfFileName(name);
    if (key.empty()) continue;
    // A kept key makes writeText and remove refuse, so a file that could not be read is neither
    // overwritten nor deleted.
    keptKeys_.insert(key);  // until it reads as a whole record
    if (platform::pathKind(path.string()) != platform::PathKind::File) {
      unreadable_.push_back({name, "not a regular file"});
      continue;
    }
    auto bytes = platform::readWholeFile(path.string());
    if (auto* error = std::get_if<platform::IoError>(&bytes)) {
      unreadable_.push_back({name, platform::systemErrorText(error->code)});
      continue;
    }
    auto decoded = decodeRecoveryRecord(std::get<std::string>(bytes));
    if (auto* reason = std::get_if<std::string>(&decoded)) {
      unreadable_.push_back({name, *reason});
      continue;
    }
    auto& record = std::get<RecoveryRecord>(decoded);
    if (record.key != key) {
      unreadable_.push_back({name, "the file names another document"});
      continue;
    }
    keptKeys_.erase(key);
    Held held;
    // Offsets and lengths in this class count UTF-16 units: é is 2 bytes in the file but 1 unit
    // here.
    held.text = utf16FromUtf8(record.text);
    held.info = std::move(record.info);
    held.savedAtMs = record.savedAtMs;
    lengths_[key] = held.text.size();
    held_.emplace(key, std::move(held));
  }
  worker_ = std::thread([this] { run(); });
  return true;
}

// Waits until the worker has applied everything posted before, so the answer includes edits that
// are not on disk yet.
std::vector<RecoveryRecord> RecoveryStore::documents() {
  Op op;
  op.kind = Op::Kind::Snapshot;
  op.snapshot = std::make_shared<std::promise<std::vector<RecoveryRecord>>>();
  auto answer = op.snapshot->get_future();
  post(std::move(op));
  return answer.get();
}

// Takes a text in pieces. For abcde, abc at offset 0 stages 3 units, then de at offset 3, marked
// final with a total of 5, matches and is committed; the committed text replaces the old one
// whole.
std::optional<std::string> RecoveryStore::writeText(const std::string& key, const std::string& info,
                                                    std::size_t offset, std::string text, bool final,
                                                    std::size_t totalLength) {
  if (!isRecoveryKey(key)) return "not a recovery key: " + key;
  if (keptKeys_.count(key)) return "the recovery file of " + key + " is kept unread";
  auto staged = stagedLengths_.find(key);
  const std::size_t have = staged == stagedLengths_.end() ? 0 : staged->second;
  // Offset 0 starts over; another piece must join the staged end exactly. Forgetting the length
  // makes further pieces fail until one starts at 0.
  if (offset != 0 && (staged == stagedLengths_.end() || offset != have)) {
    stagedLengths_.erase(key);
    return outOfStep(key);
  }
  const std::size_t length = (offset == 0 ? 0 : have) + utf16Length(text);
  Op stage;
  stage.kind = Op::Kind::Stage;
  stage.key = key;
  stage.start = offset;
  stage.text = std::move(text);
  if (final && length != totalLength) {
    stagedLengths_.erase(key);
    stage.start = 0;
    stage.text.clear();  // drops what was staged
    post(std::move(stage));
    return outOfStep(key);
  }
  post(std::move(stage));
  if (!final) {
    stagedLengths_[key] = length;
    return std::nullopt;
  }
  stagedLengths_.erase(key);
  lengths_[key] = length;
  sequences_[key] = 0;
  Op commit;
  commit.kind = Op::Kind::Commit;
  commit.key = key;
  commit.info = info;
  commit.savedAtMs = nowMs_();
  post(std::move(commit));
  return std::nullopt;
}

// Checks everything before changing the length, so a refused patch leaves the text as it was. With
// 10 units, removing 2 and inserting 3 must give a total of 11.
std::optional<std::string> RecoveryStore::patchText(const std::string& key, const std::string& info, std::size_t start,
                                                    std::size_t removed, std::string inserted,
                                                    std::size_t totalLength, std::optional<std::uint32_t> sequence) {
  auto it = lengths_.find(key);
  // start is tested first, as the unsigned subtraction would wrap otherwise. With 10 units, start
  // 8 and removed 3 fail because only 2 are left.
  if (it == lengths_.end() || start > it->second || removed > it->second - start) return outOfStep(key);
  // A document loaded by open has no entry yet and begins at 0.
  auto& last = sequences_[key];
  if (sequence && *sequence != last) return outOfStep(key);
  const std::size_t length = it->second - removed + utf16Length(inserted);
  if (length != totalLength) return outOfStep(key);
  it->second = length;
  last += 1;
  Op patch;
  patch.kind = Op::Kind::Patch;
  patch.key = key;
  patch.info = info;
  patch.start = start;
  patch.removed = removed;
  patch.text = std::move(inserted);
  patch.savedAtMs = nowMs_();
  post(std::move(patch));
  return std::nullopt;
}

std::uint32_t RecoveryStore::sequenceOf(const std::string& key) const {
  auto it = sequences_.find(key);
  return it == sequences_.end() ? 0 : it->second;
}

void RecoveryStore::remove(const std::string& key) {
  if (!isRecoveryKey(key) || keptKeys_.count(key)) return;
  lengths_.erase(key);
  stagedLengths_.erase(key);
  sequences_.erase(key);
  Op op;
  op.kind = Op::Kind::Remove;
  op.key = key;
  post(std::move(op));
}

// Takes the document off the disk and out of held_ but keeps its text staged. A later writeText
// can go on from offset totalLength, even with an empty final piece, and so bring the document
// back without sending its text again.
std::optional<std::string> RecoveryStore::setAside(const std::string& key, std::size_t totalLength,
                                                   std::uint32_t sequence) {
  auto it = lengths_.find(key);
  auto last = sequences_.find(key);
  if (it == lengths_.end() || it->second != totalLength || (last == sequences_.end() ? 0 : last->second) != sequence) {
    remove(key);
    return outOfStep(key);
  }
  lengths_.erase(it);
  sequences_.erase(key);
  stagedLengths_[key] = totalLength;
  Op op;
  op.kind = Op::Kind::SetAside;
  op.key = key;
  post(std::move(op));
  return std::nullopt;
}

// True means that the write was tried, not that it succeeded; takeWriteError tells that. After a
// timeout the request stays queued, and the shared promise keeps it valid.
bool RecoveryStore::flush(std::chrono::milliseconds limit) {
  Op op;
  op.kind = Op::Kind::Flush;
  op.done = std::make_shared<std::promise<void>>();
  auto done = op.done->get_future();
  post(std::move(op));
  return done.wait_for(limit) == std::future_status::ready;
}

std::optional<std::string> RecoveryStore::takeWriteError() {
  std::lock_guard<std::mutex> lock(mutex_);
  auto error = std::move(writeError_);
  writeError_.reset();
  return error;
}

// The listener runs on the worker with listenerMutex_ held, so it must not call this method or
// wait for documents or flush.
void RecoveryStore::setWriteStatusListener(std::function<void(const std::optional<std::string>&)> listener) {
  std::lock_guard<std::mutex> lock(listenerMutex_);  // waits for a call in progress
  statusListener_ = std::move(listener);
}

std::optional<std::string> RecoveryStore::currentWriteFailure() {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentFailure_;
}

void RecoveryStore::post(Op op) {
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ops_.push_back(std::move(op));
  }
  wake_.notify_one();
}

void RecoveryStore::run() {
  for (;;) {
    std::deque<Op> batch;
    const auto due = nextWriteDue();
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (due) wake_.wait_until(lock, *due, [this] { return !ops_.empty(); });
      else wake_.wait(lock, [this] { return !ops_.empty(); });
      // Taking the whole queue lets callers post while files are being written. After a timed-out
      // wait the batch is empty and the round only writes what is due.
      batch.swap(ops_);
    }
    bool stop = false;
    bool now = false;  // a flush or the end: everything pending is written at once
    std::vector<std::function<void()>> afterWrites;
    for (auto& op : batch) {
      if (op.kind == Op::Kind::Stop) stop = true;
      if (op.kind == Op::Kind::Flush) now = true;
      if (op.kind != Op::Kind::Stop) apply(op, afterWrites);
    }
    // Edits that came within one interval are written once, as the latest version.
    const auto at = Clock::now();
    for (auto& [key, held] : held_) {
      if (held.toWrite && (now || stop || held.writeDue <= at)) writeHeld(key, held);
    }
    // Only a change is reported: one failing document raises it, and it clears when none fails any
    // more, also because the failing one was removed.
    const bool failing = std::any_of(held_.begin(), held_.end(), [](const auto& entry) { return entry.second.failed; });
    if (failing != reportedFailing_) {
      reportedFailing_ = failing;
      reportWriteStatus(failing ? std::optional<std::string>(lastFailure_) : std::nullopt);
    }
    // Flush answers wait until here, so the caller finds a write error already stored.
    for (auto& answer : afterWrites) answer();
    if (stop) return;
  }
}

std::optional<RecoveryStore::Clock::time_point> RecoveryStore::nextWriteDue() const {
  std::optional<Clock::time_point> due;
  for (const auto& [key, held] : held_) {
    if (held.toWrite && (!due || held.writeDue < *due)) due = held.writeDue;
  }
  return due;
}

void RecoveryStore::markToWrite(Held& held) {
  // An edit during the wait does not move the due time, so steady typing cannot put the write off.
  // With an interval of 1000 ms and a write at 0, edits at 300 and 700 are both written at 1000.
  if (held.toWrite) return;
  held.toWrite = true;
  // the first version of a document is written at once, later ones once per interval
  held.writeDue = held.lastWrite == Clock::time_point{} ? Clock::now() : held.lastWrite + writeInterval_;
}

void RecoveryStore::reportWriteStatus(const std::optional<std::string>& failure) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    currentFailure_ = failure;
  }
  std::lock_guard<std::mutex> lock(listenerMutex_);
  if (statusListener_) statusListener_(failure);
}

void RecoveryStore::apply(Op& op, std::vector<std::function<void()>>& afterWrites) {
  switch (op.kind) {
    case Op::Kind::Stage: {
      auto& text = staged_[op.key];
      if (op.start == 0) text.clear();
      text += utf16FromUtf8(op.text);
      // An empty first piece leaves no entry, and a commit without one stores an empty text.
      if (op.start == 0 && op.text.empty()) staged_.erase(op.key);
      break;
    }
    case Op::Kind::Commit: {
      auto& held = held_[op.key];
      auto staged = staged_.find(op.key);
      if (staged != staged_.end()) {
        held.text = std::move(staged->second);
        staged_.erase(staged);
      } else {
        held.text.clear();
      }
      held.info = std::move(op.info);
      held.savedAtMs = op.savedAtMs;
      markToWrite(held);
      break;
    }
    case Op::Kind::Patch: {
      auto it = held_.find(op.key);
      if (it == held_.end()) break;  // removed meanwhile
      Held& held = it->second;
      // The min keeps replace from throwing on a start past the end; replace itself shortens a
      // removal that runs over.
      held.text.replace(std::min(op.start, held.text.size()), op.removed, utf16FromUtf8(op.text));
      held.info = std::move(op.info);
      held.savedAtMs = op.savedAtMs;
      markToWrite(held);
      break;
    }

    case Op::Kind::Remove:
      // Writing follows after the whole batch, so a text committed and then removed in one batch
      // does not reach the disk.
      held_.erase(op.key);
      staged_.erase(op.key);
      removeFileOf(op.key);
      break;
    case Op::Kind::SetAside: {
      auto it = held_.find(op.key);
      if (it != held_.end()) {
        staged_[op.key] = std::move(it->second.text);
        held_.erase(it);
      }
      removeFileOf(op.key);
      break;
    }
    case Op::Kind::Snapshot: {
      std::vector<RecoveryRecord> out;
      for (const auto& [key, held] : held_) out.push_back({key, held.info, held.savedAtMs, utf8FromUtf16(held.text)});
      op.snapshot->set_value(std::move(out));
      break;
    }
    case Op::Kind::Flush:
      afterWrites.push_back([done = op.done] { done->set_value(); });
      break;
    case Op::Kind::Stop:
      break;
  }
}

void RecoveryStore::writeHeld(const std::string& key, Held& held) {
  held.toWrite = false;
  held.lastWrite = Clock::now();
  // a failed write is tried again after an interval, with or without further edits
  auto failed = [&](std::string text) {
    held.failed = true;
    held.toWrite = true;
    held.writeDue = held.lastWrite + writeInterval_;
    // Once a failure is reported, its text stays; writeError_ takes the newest one.
    if (!reportedFailing_ || lastFailure_.empty()) lastFailure_ = text;
    std::lock_guard<std::mutex> lock(mutex_);
    writeError_ = std::move(text);
  };
  if (!folderReady_) {
    if (auto error = platform::createDirectories(folder_)) {
      failed("recovery copy not written: " + folder_ + ": " + platform::systemErrorText(error->code));
      return;
    }
    platform::restrictFolderToOwner(folder_);  // unsaved texts are for their owner only
    folderReady_ = true;
  }
  const std::string bytes = encodeRecoveryRecord({key, held.info, held.savedAtMs, utf8FromUtf16(held.text)});
  const std::string path = folder_ + "/" + recoveryFileName(key);
  if (auto error = platform::replaceFileContents(path, bytes)) {
    if (!held.failed) {
      std::fprintf(stderr, "glossmith: the recovery file %s was not written: %s\n", path.c_str(),
                   platform::systemErrorText(error->code).c_str());
    }
    failed("recovery copy not written: " + path + ": " + platform::systemErrorText(error->code));
    return;
  }
  held.failed = false;
}

void RecoveryStore::removeFileOf(const std::string& key) {
  const std::string path = folder_ + "/" + recoveryFileName(key);
  // A document may go before its first write, so a missing file is no error.
  if (auto error = platform::removeFile(path); error && !platform::isNotFoundError(*error)) {
    std::fprintf(stderr, "glossmith: the recovery file %s was not removed: %s\n", path.c_str(),
                 platform::systemErrorText(error->code).c_str());
  }
}

}  // namespace glsm::core
