// Captures the library's log messages for the duration of a scope.
#ifndef KELVO_TESTS_SUPPORT_LOG_CAPTURE_H
#define KELVO_TESTS_SUPPORT_LOG_CAPTURE_H

#include <mutex>
#include <string>
#include <vector>

namespace kelvo::test {

struct LogMessage {
  int prio;
  std::string tag;
  std::string text;      // the whole formatted text
  std::string function;  // the name inside a leading "[name:line]", if any
  std::string body;      // the text after that prefix (the whole text without one)
};

// Worker threads may log while a capture is installed: messages are added
// under a lock. Read them once those threads are done.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogMessage>& messages() const { return messages_; }
  // Bodies of all messages, in order.
  std::vector<std::string> bodies() const;
  // True when some message has exactly this body (and, if given, this tag).
  bool has(const std::string& body, const std::string& tag = "") const;
  void clear() { messages_.clear(); }

 private:
  static bool hook(int prio, const char* tag, const std::string& text, void* self);
  std::mutex mutex_;
  std::vector<LogMessage> messages_;
};

}  // namespace kelvo::test

#endif  // KELVO_TESTS_SUPPORT_LOG_CAPTURE_H
