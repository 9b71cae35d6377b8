#include "fake/service.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <list>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "fake/http_connection.h"
#include "fake/simulation.h"
#include "fake/tls_server.h"

namespace fake {

namespace {

// Reads errno, so it must directly follow the failed call.
[[noreturn]] void throwErrno(const std::string& what) { throw std::system_error(errno, std::generic_category(), what); }

std::string errorJSON(const std::string& message) { return nlohmann::json{{"error", message}}.dump(); }

// An owned file descriptor, closed on destruction.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The source is left with -1, so exactly one object closes the descriptor.
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }

 private:
  int fd_ = -1;
};

Descriptor listenOnLoopback(int port, bool ipv6) {
  Descriptor listener(::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (listener.get() < 0) throwErrno("socket");
  // A fixed port must be reusable right after an earlier run left it in TIME_WAIT.
  const int yes = 1;
  ::setsockopt(listener.get(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_storage address{};
  socklen_t size = 0;
  if (ipv6) {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<std::uint16_t>(port));
    v6.sin6_addr = in6addr_loopback;
    size = sizeof v6;
  } else {
    auto& v4 = reinterpret_cast<sockaddr_in&>(address);
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<std::uint16_t>(port));
    v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof v4;
  }
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), size) < 0) {
    throwErrno(std::string(ipv6 ? "bind [::1]:" : "bind 127.0.0.1:") + std::to_string(port));
  }
  if (::listen(listener.get(), SOMAXCONN) < 0) throwErrno("listen");
  return listener;
}

int boundPort(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) < 0) throwErrno("getsockname");
  if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
}

// TLS writes go through write(2): a peer that went away must raise no SIGPIPE
// in the host process. Threads inherit the mask, so blocking it on the accepting
// thread covers every connection thread.
void blockBrokenPipeSignal() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
}

// What a server that speaks only HTTP/2 does with a client that opens with
// HTTP/1.1: its SETTINGS at once, GOAWAY (PROTOCOL_ERROR) once the client's
// first bytes are in, then the end of its writing. It reads on until the
// client hangs up: closing with the request unread would reset the
// connection, and the client could lose the frames.
void answerAsHTTP2Only(Stream& stream) {
  static constexpr char settings[] = {0, 0, 0, 4, 0, 0, 0, 0, 0};
  static constexpr char goAway[] = {0, 0, 8, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  char received[4096];
  if (!stream.Write(std::string_view(settings, sizeof settings)) || stream.Read(received, sizeof received) == 0 ||
      !stream.Write(std::string_view(goAway, sizeof goAway))) {
    return;
  }
  stream.EndWriting();
  while (stream.Read(received, sizeof received) > 0) {
  }
}

struct Connection {
  int ID = 0;
  int Fd = -1;  // guarded by State::mutex; -1 once closed
  std::atomic<bool> Finished{false};
  std::thread Thread;
};

struct ScriptedReplies {
  std::vector<Reply> Replies;
  std::size_t Next = 0;
};

struct Route {
  std::string Method;
  std::string Prefix;
  fake::Handler Handler;
};

}  // namespace

struct Service::State {
  explicit State(Options chosen);
  ~State();

  void acceptLoop();
  void startConnection(int fd);
  void reapFinishedConnections();
  void serve(Connection& connection, int fd);
  void serveRequests(Stream& stream, int connectionId);
  Reply route(const Request& request);
  // Waits until the service stops or the timeout passes; true when it stops.
  bool waitForStop(std::optional<std::chrono::milliseconds> timeout);
  bool isStopping();
  void stop();

  const Options options;
  std::unique_ptr<TlsServer> tls;
  Descriptor listener;
  Descriptor wakeRead;  // readable once stopping: wakes the accepting thread
  Descriptor wakeWrite;
  int port = 0;
  std::string baseURL;
  std::unique_ptr<Simulation> simulation;
  std::atomic<int> accepted{0};

  mutable std::mutex mutex;
  std::condition_variable stopSignal;
  bool stopping = false;
  std::map<std::string, ScriptedReplies> scripts;  // by "METHOD path"
  std::vector<Route> routes;
  std::vector<std::shared_ptr<const Request>> log;
  // Added and reaped by the accepting thread only, walked by stop() after that thread ended.
  std::list<std::unique_ptr<Connection>> connections;

  std::thread acceptor;
};

Service::State::State(Options chosen) : options(std::move(chosen)) {
  if (options.TLS) tls = std::make_unique<TlsServer>(options.TLSNames, options.TLSUsage);
  listener = listenOnLoopback(options.Port, options.IPv6);
  port = boundPort(listener.get());
  baseURL = std::string(options.TLS ? "https" : "http") + (options.IPv6 ? "://[::1]:" : "://127.0.0.1:") +
            std::to_string(port);
  simulation = std::make_unique<Simulation>(baseURL, options.ProgressStep);

  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) < 0) throwErrno("pipe");
  wakeRead = Descriptor(pipeFds[0]);
  wakeWrite = Descriptor(pipeFds[1]);

  acceptor = std::thread([this] { acceptLoop(); });
}

Service::State::~State() { stop(); }

void Service::State::acceptLoop() {
  blockBrokenPipeSignal();
  for (;;) {
    pollfd watched[2] = {{listener.get(), POLLIN, 0}, {wakeRead.get(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The wake pipe is tested before the listener, so a stop wins over a waiting connection. The
    // byte in it is never read, so the pipe stays readable.
    if (watched[1].revents != 0 || (watched[0].revents & (POLLERR | POLLNVAL)) != 0) return;
    if ((watched[0].revents & POLLIN) == 0) continue;

    const int fd = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: back off instead of spinning on the pending connection.
      if (errno == EMFILE || errno == ENFILE) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Replies are small and the client waits for each: no Nagle delay.
    const int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Finished threads are joined when a new connection arrives, so a few may linger until then or
    // until stop().
    reapFinishedConnections();
    startConnection(fd);
  }
}

void Service::State::startConnection(int fd) {
  auto connection = std::make_unique<Connection>();
  connection->ID = ++accepted;
  {
    std::lock_guard lock(mutex);
    if (stopping) {
      ::close(fd);
      return;
    }
    connection->Fd = fd;
  }
  Connection& started = *connection;
  connections.push_back(std::move(connection));
  try {
    started.Thread = std::thread([this, &started, fd] { serve(started, fd); });
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex);
    ::close(fd);
    connections.pop_back();
  }
}

void Service::State::reapFinishedConnections() {
  for (auto it = connections.begin(); it != connections.end();) {
    if ((*it)->Finished) {
      (*it)->Thread.join();
      it = connections.erase(it);
    } else {
      ++it;
    }
  }
}

void Service::State::serve(Connection& connection, int fd) {
  {
    const std::unique_ptr<Stream> stream = tls ? tls->Accept(fd) : std::make_unique<SocketStream>(fd);
    if (stream && options.HTTP2Only) {
      answerAsHTTP2Only(*stream);
    } else if (stream) {
      serveRequests(*stream, connection.ID);
    }
  }
  // Closed under the lock so that stop() never shuts down a descriptor number
  // that has been reused meanwhile.
  {
    std::lock_guard lock(mutex);
    ::close(connection.Fd);
    connection.Fd = -1;
  }
  connection.Finished = true;
}

void Service::State::serveRequests(Stream& stream, int connectionId) {
  HttpConnection http(stream, options.KeepBodies, options.OnHead);
  for (;;) {
    std::optional<Request> received;
    try {
      received = http.Next();
    } catch (const MalformedRequest& malformed) {
      http.Send(Reply::JSON(malformed.Status, errorJSON(malformed.what())), true);
      return;
    }
    if (!received) return;
    received->Connection = connectionId;
    const auto request = std::make_shared<const Request>(std::move(*received));
    {
      std::lock_guard lock(mutex);
      log.push_back(request);
    }

    const Reply reply = route(*request);
    if (options.OnReply) options.OnReply(*request, reply);
    if (reply.Hang) {
      waitForStop(std::nullopt);
      return;
    }
    if (reply.DelayMs > 0 && waitForStop(std::chrono::milliseconds(reply.DelayMs))) return;
    if (reply.Drop) return;
    const bool close = reply.CloseAfter || reply.TruncateBody || reply.RawText || !http.KeepAlive() || isStopping();
    if (!http.Send(reply, close) || close) return;
  }
}

Reply Service::State::route(const Request& request) {
  Handler handler;
  {
    std::lock_guard lock(mutex);
    if (const auto found = scripts.find(request.Method + " " + request.Path); found != scripts.end()) {
      ScriptedReplies& script = found->second;
      const Reply& reply = script.Replies[script.Next];
      if (script.Next + 1 < script.Replies.size()) ++script.Next;
      return reply;
    }
    const Route* best = nullptr;
    for (const Route& candidate : routes) {
      if (candidate.Method == request.Method && request.Path.starts_with(candidate.Prefix) &&
          (best == nullptr || candidate.Prefix.size() > best->Prefix.size())) {
        best = &candidate;
      }
    }
    if (best != nullptr) handler = best->Handler;
  }
  if (!handler) return simulation->Answer(request);
  try {
    return handler(request);
  } catch (const std::exception& failure) {
    return Reply::JSON(500, errorJSON(std::string("fake handler failed: ") + failure.what()));
  }
}

bool Service::State::waitForStop(std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock lock(mutex);
  if (!timeout) {
    stopSignal.wait(lock, [this] { return stopping; });
    return true;
  }
  // The predicate guards against spurious wakeups, and its final value is the result: false when
  // the time ran out without a stop.
  return stopSignal.wait_for(lock, *timeout, [this] { return stopping; });
}

bool Service::State::isStopping() {
  std::lock_guard lock(mutex);
  return stopping;
}

void Service::State::stop() {
  {
    std::lock_guard lock(mutex);
    if (stopping) return;
    stopping = true;
  }
  stopSignal.notify_all();
  const char wake = 1;
  // A fresh pipe always has room for this one byte.
  [[maybe_unused]] const ssize_t written = ::write(wakeWrite.get(), &wake, 1);
  if (acceptor.joinable()) acceptor.join();
  {
    std::lock_guard lock(mutex);
    for (const auto& connection : connections) {
      if (connection->Fd >= 0) ::shutdown(connection->Fd, SHUT_RDWR);
    }
  }
  for (const auto& connection : connections) connection->Thread.join();
  connections.clear();
}

Service::Service(Options options) : state_(std::make_unique<State>(std::move(options))) {}

// Ends in State's destructor, which joins the threads, so the service must not be destroyed from
// inside a handler.
Service::~Service() = default;

std::string Service::BaseURL() const { return state_->baseURL; }

int Service::Port() const { return state_->port; }

std::string Service::CertificatePEM() const { return state_->tls ? state_->tls->CertificatePEM() : std::string{}; }

void Service::Script(std::string method, std::string path, std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("fake::Service::script needs at least one reply");
  std::lock_guard lock(state_->mutex);
  // Replaces an earlier script for the same method and path and starts it from its first reply.
  state_->scripts[method + " " + path] = ScriptedReplies{std::move(replies), 0};
}

void Service::Handle(std::string method, std::string pathPrefix, Handler handler) {
  std::lock_guard lock(state_->mutex);
  for (Route& route : state_->routes) {
    if (route.Method == method && route.Prefix == pathPrefix) {
      route.Handler = std::move(handler);
      return;
    }
  }
  state_->routes.push_back(Route{std::move(method), std::move(pathPrefix), std::move(handler)});
}

// Returns copies made under the lock, so the result does not change as more requests arrive. A
// request appears once its body has been read completely.
std::vector<Request> Service::Requests() const {
  std::lock_guard lock(state_->mutex);
  std::vector<Request> copies;
  copies.reserve(state_->log.size());
  for (const auto& request : state_->log) copies.push_back(*request);
  return copies;
}

int Service::Connections() const { return state_->accepted.load(); }

}  // namespace fake
