// Test helpers of the self-updater: a signing key of the test's own, a release described file by file (its
// manifest text follows from it), and a loopback update service that publishes releases as the real one
// does. Levels of use:
//
//   SigningKey key;                                        // a fresh Ed25519 pair
//   Release release(12);                                   // version 12 for linux-x86_64, protocol 3
//   release.binary("#!/bin/sh\n").file("assets/a.bin", "aaa").pack({{"assets/b", "b"}, {"assets/c", "c"}});
//   std::string json = release.json();                     // the manifest text, keys in declared order
//
//   UpdateService service(ca);                             // https://127.0.0.1:{port}/native
//   service.publish(release, key);                         // latest.json, its .sig and every file and pack
//   service.fault("/native/files/" + sha, HttpReply::with("x"));   // one address answers otherwise
//
// Traps of the format: the signature covers the manifest's bytes exactly (publish() signs what it serves);
// a pack's digest is that of its files back to back, and its files may repeat a content listed earlier.
#pragma once

#include "ov_update/manifest.hpp"
#include "ov_update/signature.hpp"

#include "ov_host/serve/test_ca.hpp"
#include "ov_host/serve/test_server.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace ov_update::testing {

// An Ed25519 key pair made for one test.
class SigningKey {
 public:
  SigningKey();
  const PublicKey& public_key() const { return public_; }
  // The detached signature of `message`, 64 bytes.
  std::string sign(std::string_view message) const;

 private:
  PublicKey public_{};
  std::array<std::uint8_t, 64> secret_{};
};

// The digest of a text, as a manifest holds it.
Sha256 sha_of(std::string_view content);

// One release, file by file.
class Release {
 public:
  struct Entry {
    std::string path;
    std::string content;
  };

  explicit Release(std::uint64_t version, std::string platform = std::string(kPlatform), std::uint32_t protocol = 3)
      : version_(version), platform_(std::move(platform)), protocol_(protocol) {}

  Release& binary(std::string content) {
    binary_ = std::move(content);
    return *this;
  }
  Release& file(std::string path, std::string content) {
    files_.push_back({std::move(path), std::move(content)});
    return *this;
  }
  Release& pack(std::vector<Entry> entries) {
    packs_.push_back(std::move(entries));
    return *this;
  }

  std::uint64_t version() const { return version_; }
  // The manifest text.
  std::string json() const;
  // Every content the service stores, by digest: the binary, the files, the packs and their members.
  std::map<std::string, std::string> blobs() const;
  // Every file a complete version folder holds, by relative path ("ombrevel" for the binary).
  std::vector<Entry> installed_files() const;
  // The bytes of pack `index`.
  std::string pack_bytes(std::size_t index) const;

 private:
  std::uint64_t version_;
  std::string platform_;
  std::uint32_t protocol_;
  std::string binary_ = "ombrevel binary";
  std::vector<Entry> files_;
  std::vector<std::vector<Entry>> packs_;
};

// The update service on a loopback HTTPS server: `{base}/linux-x86_64/latest.json`, its ".sig", and
// `{base}/files/{sha256}` for every stored content. Unknown addresses answer 404.
class UpdateService {
 public:
  explicit UpdateService(const ov_host::serve::TestCa& ca);

  // "https://127.0.0.1:{port}/native".
  std::string base() const;
  // Serves `release` as the newest, signed with `key`; its contents are added to those already stored.
  void publish(const Release& release, const SigningKey& key);
  // Serves `manifest` with `signature` as they are.
  void publish_raw(std::string manifest, std::string signature);
  // Stores one content under its digest.
  void store(std::string content);
  // Answers requests of `path` (such as "/native/files/{sha}") with `reply` from now on.
  void fault(const std::string& path, ov_host::serve::HttpReply reply);
  // The request targets served so far, in order.
  std::vector<std::string> requests() const;
  std::size_t count(std::string_view path) const;

 private:
  struct State {
    std::mutex mutex;
    std::map<std::string, std::string> bodies;                        // guarded by mutex
    std::map<std::string, ov_host::serve::HttpReply> faults;    // guarded by mutex
  };
  std::shared_ptr<State> state_;
  std::unique_ptr<ov_host::serve::TestServer> server_;
};

}  // namespace ov_update::testing
