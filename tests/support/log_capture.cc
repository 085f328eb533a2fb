/*
 * Stores log messages while an object of the class is alive. The constructor registers the static
 * hook with the object's own address, hook splits each text and appends it under the lock, and
 * bodies and has read the list without locking.
 */
#include "support/log_capture.h"

#include <cctype>

#include "platform/android_log.h"

namespace kelvo::test {

LogCapture::LogCapture() { platform::setLogHook(&LogCapture::hook, this); }
// Sets the hook to null rather than back to an earlier one, so captures should not be nested.
LogCapture::~LogCapture() { platform::setLogHook(nullptr, nullptr); }

bool LogCapture::hook(int prio, const char* tag, const std::string& text, void* self) {
  LogMessage m{prio, tag, text, "", text};
  // Split "[name:line]rest" into name and rest when the prefix is present.
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    // The last colon before the bracket is taken, so "[A::b:12]text" gives the name "A::b" and the
    // body "text".
    size_t colon = text.rfind(':', close);
    if (close != std::string::npos && colon != std::string::npos && colon > 0) {
      // At least one digit is required: "[name:]text" stays whole.
      bool digits = colon + 1 < close;
      for (size_t i = colon + 1; i < close; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(text[i]));
      if (digits) {
        m.function = text.substr(1, colon - 1);
        m.body = text.substr(close + 1);
      }
    }
  }
  auto* capture = static_cast<LogCapture*>(self);
  std::lock_guard<std::mutex> lock(capture->mutex_);
  capture->messages_.push_back(std::move(m));
  return true;
}

std::vector<std::string> LogCapture::bodies() const {
  std::vector<std::string> out;
  for (const auto& m : messages_) out.push_back(m.body);
  return out;
}

bool LogCapture::has(const std::string& body, const std::string& tag) const {
  for (const auto& m : messages_) {
    if (m.body == body && (tag.empty() || m.tag == tag)) return true;
  }
  return false;
}

}  // namespace kelvo::test
