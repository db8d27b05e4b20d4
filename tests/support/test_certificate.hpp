#pragma once
// A certificate made for one test run, for a loopback server that speaks TLS: self-signed, for
// the address 127.0.0.1, with its key; made fresh in memory each time, so no key is kept anywhere.
#include <filesystem>
#include <string>

namespace heelwell::testing {

struct TestCertificate {
  std::filesystem::path certificateFile;  // PEM; also the authority a client is to trust
  std::filesystem::path keyFile;          // PEM
};

// Writes a new certificate and key into `folder`; empty paths and `error` set on failure.
TestCertificate MakeLoopbackCertificate(const std::filesystem::path& folder, std::string* error);

}  // namespace heelwell::testing
