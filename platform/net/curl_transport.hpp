// Carries the sync's requests over libcurl: one blocking request at a time, for a worker thread
// or the command line, never the frame thread. The user name and app password go in the
// Authorization header (basic), never in the address. Only https is spoken, and plain http to
// this machine (the address check allows nothing else); redirects are not followed, so the
// credentials go only where the person pointed them.
#pragma once

#include <atomic>
#include <string>

#include "sync/protocol.hpp"

namespace vantor::net {

struct Login {
    std::string user;
    std::string password;
};

class CurlTransport {
  public:
    struct Limits {
        long connectSeconds = 15;
        long totalSeconds = 120;
    };

    // `stop`, when given and set, ends a request in flight (as a failed connection).
    CurlTransport(Login login, Limits limits, const std::atomic<bool>* stop = nullptr);
    explicit CurlTransport(Login login) : CurlTransport(std::move(login), Limits{}) {}
    ~CurlTransport();
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    // Waits the request's delayMs, then sends it and gives the answer.
    sync::Response send(const sync::Request& request);

  private:
    Login login_;
    Limits limits_;
    const std::atomic<bool>* stop_;
    void* curl_ = nullptr;  // one handle, kept for its connection
};

}  // namespace vantor::net
