/*
 * Turns one sync request into one libcurl transfer and sorts the end of it into a transport
 * result. `send` waits, checks the values that become headers, sets up the handle anew, runs the
 * transfer and then maps curl's code to the response. During the transfer curl calls back into the
 * small functions here, which fill a `Received`, read from an `Upload` and look at the stop flag.
 * The handle is kept between requests so that its connection can be used again, and it serves one
 * request at a time.
 */
#include "platform/net/curl_transport.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <variant>

#include "sync/address.hpp"

namespace vantor::net {

namespace {

// curl_global_init is not thread-safe before libcurl 7.84 (Debian 12 has 7.88, but the rule
// costs nothing): the first transport does it, once.
void initOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Filled by onBody and onHeader during one transfer, and moved into the response only when curl
// reports success.
struct Received {
    std::string body;
    std::string etag;
    std::string lastModified;
    std::string lockToken;
    std::string server;
    bool tooLarge = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const size_t bytes = size * count;
    // Checked before appending, so the body never grows past the limit; one of exactly
    // kMaxBodyBytes still passes. The zero returned makes curl end with an error, and `tooLarge`
    // tells `send` which error it was.
    if (received->body.size() + bytes > sync::Run::kMaxBodyBytes) {
        received->tooLarge = true;
        return 0;  // ends the transfer
    }
    received->body.append(data, bytes);
    return bytes;
}

// The value of header `name` ("etag:", lower case) in `line`, blanks and line end dropped.
bool headerValue(std::string_view line, std::string_view name, std::string& out) {
    // The length test comes first, so the comparison never reads past the end of `line`, which has
    // no null character to stop it. On a mismatch `out` keeps its value, which lets onHeader try
    // one name after another.
    if (line.size() <= name.size() || strncasecmp(line.data(), name.data(), name.size()) != 0)
        return false;
    line.remove_prefix(name.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n' || line.back() == ' ' ||
                             line.back() == '\t'))
        line.remove_suffix(1);
    // The line `ETag: "abc"` gives `"abc"` with its quotes, the form an If-Match header needs
    // later.
    out = std::string(line);
    return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* received = static_cast<Received*>(user);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    // A new response (after a 100 Continue, say) starts its headers again.
    if (line.rfind("HTTP/", 0) == 0) *received = Received{};
    headerValue(line, "etag:", received->etag);
    headerValue(line, "last-modified:", received->lastModified);
    headerValue(line, "server:", received->server);
    if (headerValue(line, "lock-token:", received->lockToken)) {
        // The angle brackets are dropped once here and put back by `send` for the Lock-Token and
        // If headers: `<opaquelocktoken:1>` is held as `opaquelocktoken:1`.
        std::string& token = received->lockToken;
        if (token.size() >= 2 && token.front() == '<' && token.back() == '>')
            token = token.substr(1, token.size() - 2);
    }
    // Curl takes any other count as an error, so lines of no interest must report their full size
    // too.
    return bytes;
}

struct Upload {
    // Points at the request's own body, which must outlive the transfer.
    const std::string* body;
    size_t at = 0;
};

size_t onUpload(char* buffer, size_t size, size_t count, void* user) {
    auto* upload = static_cast<Upload*>(user);
    const size_t room = size * count;
    const size_t left = upload->body->size() - upload->at;
    // A body of 40000 bytes with room for 16384 goes out as 16384, 16384 and 7232 bytes. The next
    // call returns 0, which tells curl that the upload is over.
    const size_t n = left < room ? left : room;
    std::memcpy(buffer, upload->body->data() + upload->at, n);
    upload->at += n;
    return n;
}

// A header line with no CR or LF in its value, or nothing.
bool isHeaderSafe(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

bool isLoopbackUrl(const std::string& url) {
    // An address the check refuses counts as not loopback, so the proxy settings are then left
    // alone.
    const auto address = sync::checkFolderAddress(url);
    const auto* checked = std::get_if<sync::FolderAddress>(&address);
    return checked != nullptr && checked->loopback;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* stop = static_cast<const std::atomic<bool>*>(user);
    // A non-zero return makes curl abort the transfer, which `send` reports as Failed.
    return stop != nullptr && stop->load() ? 1 : 0;
}

}  // namespace

CurlTransport::CurlTransport(Login login, Limits limits, const std::atomic<bool>* stop)
    : login_(std::move(login)), limits_(limits), stop_(stop) {
    initOnce();
    // May give null; the constructor reports nothing, and each `send` then answers Failed.
    curl_ = curl_easy_init();
}

CurlTransport::~CurlTransport() {
    if (curl_ != nullptr) curl_easy_cleanup(static_cast<CURL*>(curl_));
}

sync::Response CurlTransport::send(const sync::Request& request) {
    using Transport = sync::Response::Transport;
    sync::Response response;
    // The wait is cut short by a stop, in steps a quit does not notice.
    for (int waited = 0; waited < request.delayMs && !(stop_ != nullptr && stop_->load());
         waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    CURL* curl = static_cast<CURL*>(curl_);
    // These values are pasted into header lines below, where a CR or LF would end the line early
    // and start another header. Nothing has been sent at this point.
    if (curl == nullptr || !isHeaderSafe(request.ifMatch) ||
        !isHeaderSafe(request.ifUnmodifiedSince) || !isHeaderSafe(request.lockToken)) {
        response.transport = Transport::Failed;
        response.detail = "the request could not be made";
        return response;
    }
    // Clears the options but keeps open connections. Without it a LOCK's method and body would
    // carry over into the next request, so every option has to be set again below.
    curl_easy_reset(curl);
    Received received;
    Upload upload{&request.body};
    curl_slist* headers = nullptr;
    char error[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    // This machine is reached straight: a proxy named in the environment (http_proxy,
    // ALL_PROXY) would see the credentials of a plain-http loopback folder.
    if (isLoopbackUrl(request.url)) curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https,http");
    // A redirect therefore comes back as an ordinary answer with its 3xx status.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps curl from using signals for its timeouts, which do not go well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A .netrc file in the home folder cannot replace the login given here.
    curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
    curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
    curl_easy_setopt(curl, CURLOPT_USERNAME, login_.user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, login_.password.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits_.connectSeconds);
    // Covers the whole request, connecting included, so a slow transfer ends here even while data
    // still flows.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits_.totalSeconds);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &received);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "VantorChestWorkout");
    // Curl calls the progress function only with this turned off; without it the stop flag would
    // go unseen during a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    // The cast only fits curl's plain pointer; onProgress just reads the flag.
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(stop_));
    // Stored as it is: no transfer encoding the server might apply to the file.
    headers = curl_slist_append(headers, "Cache-Control: no-cache");
    using Method = sync::Request::Method;
    if (request.method == Method::Lock) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "LOCK");
        // Curl does not copy this body, so `request` must stay alive until the transfer ends.
        // Setting it makes the request a POST, whose verb the custom request replaces with LOCK.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(request.body.size()));
        // Replaces the form content type that curl gives a POST by itself.
        headers = curl_slist_append(headers, "Content-Type: application/xml; charset=utf-8");
        headers = curl_slist_append(headers, "Timeout: Second-60");
        headers = curl_slist_append(headers, "Depth: 0");
    } else if (request.method == Method::Unlock) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "UNLOCK");
        headers = curl_slist_append(headers, ("Lock-Token: <" + request.lockToken + ">").c_str());
    }
    if (request.method == Method::Put) {
        // Makes the request a PUT. A method that gets no branch here goes out as curl's default
        // after a reset, a GET.
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
        // The whole body goes at once: a 412 after an "Expect: 100-continue" wait changes nothing.
        headers = curl_slist_append(headers, "Expect:");
        // The write then succeeds only if no file exists yet. If-Match and If-Unmodified-Since
        // below make it depend on the file being unchanged, and the server answers 412 otherwise.
        if (request.ifNoneMatch) headers = curl_slist_append(headers, "If-None-Match: *");
        if (!request.ifMatch.empty())
            headers = curl_slist_append(headers, ("If-Match: " + request.ifMatch).c_str());
        if (!request.ifUnmodifiedSince.empty())
            headers = curl_slist_append(
                headers, ("If-Unmodified-Since: " + request.ifUnmodifiedSince).c_str());
        if (!request.lockToken.empty())
            headers = curl_slist_append(headers, ("If: (<" + request.lockToken + ">)").c_str());
    }
    // Curl keeps the pointer and not a copy, so the list is freed only after the transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode code = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    // The handle keeps nothing of the credentials past this request.
    curl_easy_setopt(curl, CURLOPT_USERNAME, "");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "");
    switch (code) {
        // Any HTTP answer lands here, a 404 or 412 included; the caller judges the status.
        case CURLE_OK: {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            response.transport = Transport::Answered;
            response.status = static_cast<int>(status);
            response.etag = std::move(received.etag);
            response.lastModified = std::move(received.lastModified);
            response.lockToken = std::move(received.lockToken);
            response.server = std::move(received.server);
            response.body = std::move(received.body);
            return response;
        }
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            response.transport = Transport::Unreachable;
            break;
        // Either limit ends here, the one for connecting or the one for the whole request.
        case CURLE_OPERATION_TIMEDOUT:
            response.transport = Transport::TimedOut;
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_ISSUER_ERROR:
            response.transport = Transport::Untrusted;
            break;
        // A stop and an answer that is too large both arrive here; `tooLarge` below tells the
        // second apart.
        default:
            response.transport = Transport::Failed;
            break;
    }
    if (received.tooLarge) {
        response.tooLarge = true;
        response.detail = "the answer was too large";
    } else {
        // The buffer starts out empty, so an empty one means curl wrote no text of its own and the
        // general text for the code is used.
        response.detail = error[0] != '\0' ? error : curl_easy_strerror(code);
    }
    return response;
}

}  // namespace vantor::net
