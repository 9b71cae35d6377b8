// oxlen-fake: runs the local stand-in for the generation service until SIGINT
// or SIGTERM, answering with the built-in simulation (see fake/simulation.h).

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fake/service.h"

namespace {

constexpr std::string_view usage =
    "usage: oxlen-fake [--port N] [--tls] [--tls-names NAMES] [--cert-file PATH] [--progress-step N]\n"
    "                  [--ready-file PATH] [--log]\n"
    "  --port N            port on 127.0.0.1 (default 0: an ephemeral port)\n"
    "  --tls               serve HTTPS with a self-signed certificate for 127.0.0.1 and localhost\n"
    "  --tls-names NAMES   with --tls: the certificate's names instead, as \"DNS:host,IP:address\"\n"
    "  --cert-file PATH    with --tls: write that certificate there (PEM), for SSL_CERT_FILE\n"
    "  --progress-step N   percent a video task advances per status lookup, 1 to 100 (default 25)\n"
    "  --ready-file PATH   write the base URL there once listening\n"
    "  --log               one line per request on standard error\n"
    "The base URL is printed on standard output once listening.\n";

struct ProgramOptions {
  fake::Options Service;
  std::optional<std::string> ReadyFile;
  std::optional<std::string> CertFile;
  bool TLSNamesGiven = false;
  bool Log = false;
};

// Converts an option's value and throws invalid_argument, which main answers with the usage text,
// unless the whole text is a number within low and high, both included.
int parseInteger(std::string_view option, const std::string& text, int low, int high) {
  std::size_t used = 0;
  int value = 0;
  try {
    value = std::stoi(text, &used);
  } catch (const std::exception&) {
    // Covers both failures of stoi, no number at all and a number too large for int, so the single
    // check below rejects them.
    used = 0;
  }
  // stoi stops quietly at the first character that is not a digit. For "80a" used is 2 but the
  // size is 3, so the value is refused.
  if (used == 0 || used != text.size() || value < low || value > high) {
    throw std::invalid_argument(std::string(option) + " wants a whole number from " + std::to_string(low) + " to " +
                                std::to_string(high) + ", not \"" + text + "\"");
  }
  return value;
}

ProgramOptions parseArguments(int argc, char** argv) {
  ProgramOptions parsed;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(std::string(option) + " needs a value");
      return argv[++i];
    };
    if (option == "--port") {
      parsed.Service.Port = parseInteger(option, value(), 0, 65535);
    } else if (option == "--tls") {
      parsed.Service.TLS = true;
    } else if (option == "--tls-names") {
      parsed.Service.TLSNames = value();
      parsed.TLSNamesGiven = true;
    } else if (option == "--cert-file") {
      parsed.CertFile = value();
    } else if (option == "--progress-step") {
      parsed.Service.ProgressStep = parseInteger(option, value(), 1, 100);
    } else if (option == "--ready-file") {
      parsed.ReadyFile = value();
    } else if (option == "--log") {
      parsed.Log = true;
    } else {
      throw std::invalid_argument("unknown option " + std::string(option));
    }
  }
  if (parsed.CertFile && !parsed.Service.TLS) throw std::invalid_argument("--cert-file needs --tls");
  if (parsed.TLSNamesGiven && !parsed.Service.TLS) throw std::invalid_argument("--tls-names needs --tls");
  return parsed;
}

void writeLogLine(const fake::Request& request, const fake::Reply& reply) {
  const char* outcome = reply.Hang ? " (hang)" : reply.Drop ? " (drop)" : "";
  // One fprintf call a line keeps lines from concurrent connections whole.
  std::fprintf(stderr, "%s %s -> %d%s, request body %zu bytes, connection %d\n", request.Method.c_str(),
               request.Target.c_str(), reply.Status, outcome, request.BodyLength, request.Connection);
}

// Written under a temporary name and renamed, so a script that waits for the
// file never reads it half-written.
void writeFileAtomically(const std::string& path, const std::string& content) {
  // The temporary file sits next to the target, so the rename stays within one directory and
  // replaces an existing file in a single step.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << content;
    // Closing before the check flushes the buffered data, so a write that fails at that point is
    // noticed too.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename to " + path);
}

}  // namespace

int main(int argc, char** argv) {
  ProgramOptions options;
  try {
    options = parseArguments(argc, argv);
  } catch (const std::invalid_argument& wrong) {
    std::cerr << "oxlen-fake: " << wrong.what() << "\n" << usage;
    return 2;
  }
  if (options.Log) options.Service.OnReply = writeLogLine;
  // Nothing reads the bodies here, and benchmarks send very large ones.
  options.Service.KeepBodies = false;

  // Blocked before any thread starts, so that every thread inherits the mask and
  // the signals wait for sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    fake::Service service(options.Service);
    if (options.CertFile) writeFileAtomically(*options.CertFile, service.CertificatePEM());
    std::cout << service.BaseURL() << std::endl;
    if (options.ReadyFile) writeFileAtomically(*options.ReadyFile, service.BaseURL() + "\n");

    int received = 0;
    sigwait(&stopSignals, &received);
  } catch (const std::exception& failure) {
    std::cerr << "oxlen-fake: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
