#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "platform/base/Error.h"
#include "platform/base/Value.h"
#include "platform/net/URLSessionTask.h"

namespace platform {

// A task that gathers the body in memory and hands it to its completion: the body (empty
// when there is an error), the final response (none when no server answered) and the error
// (none when a server answered, whatever its status).
class URLSessionDataTask final : public URLSessionTask {
 public:
  using Completion = std::function<void(Data body, std::shared_ptr<const HTTPURLResponse> response,
                                        std::optional<Error> error)>;

  // Set before resume(): a body longer than `length` bytes ends the task there with
  // URLErrorDataLengthExceedsMaximum, so that an outside server cannot fill the memory.
  void setMaximumBodyLength(std::size_t length) { maximumBodyLength_ = length; }

  [[nodiscard]] TransferDirective didReceiveData(TransferEngineKey, const std::uint8_t* bytes,
                                                 std::size_t length) override;

 private:
  friend class URLSession;
  URLSessionDataTask(std::shared_ptr<URLSession> session, URLRequest request, Completion completion);

  void deliverCompletion(std::shared_ptr<const HTTPURLResponse> response,
                         std::optional<Error> error) override;

  // Both touched only by the thread that ends the task, before and as it ends.
  Data body_;
  std::optional<std::size_t> maximumBodyLength_;
  Completion completion_;
};

}  // namespace platform
