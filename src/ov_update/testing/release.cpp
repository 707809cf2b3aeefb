/*
 * Builds signed releases in memory and serves them over loopback HTTPS. A Release is turned into
 * manifest text and into a map from digest to content; the service stores both under the addresses
 * a client asks for. The request handler and the publishing methods share one State, and each
 * access to its maps holds the mutex. Digests in the manifest and in the addresses come from the
 * same helper, so they agree.
 */
#include "ov_update/testing/release.hpp"

#include <fmt/format.h>
#include <sodium.h>

namespace ov_update::testing {
namespace {

std::string hex_of(std::string_view content) { return sha256_hex(sha_of(content)); }

// The doubled braces are literal ones for fmt. The path is inserted without JSON escaping, so it
// must contain no quotes or backslashes.
std::string file_json(const Release::Entry& entry) {
  return fmt::format(R"({{"path":"{}","sha256":"{}","size":{}}})", entry.path, hex_of(entry.content),
                     entry.content.size());
}

}  // namespace

SigningKey::SigningKey() {
  // sodium_init returns 1 when the library is already initialised, so only a negative result
  // counts as failure and several keys can be made in one process.
  if (sodium_init() < 0) std::abort();
  crypto_sign_keypair(public_.data(), secret_.data());
}

std::string SigningKey::sign(std::string_view message) const {
  std::string signature(crypto_sign_BYTES, '\0');
  // The length output is null because a detached Ed25519 signature always fills the
  // crypto_sign_BYTES reserved above.
  crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size(), secret_.data());
  return signature;
}

Sha256 sha_of(std::string_view content) {
  return sha256_of(std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
}

// Joins the contents without separators: entries "b" and "c" give "bc". The index isn't checked
// and must be below the number of packs.
std::string Release::pack_bytes(std::size_t index) const {
  std::string bytes;
  for (const Entry& entry : packs_[index]) bytes += entry.content;
  return bytes;
}

std::string Release::json() const {
  std::string files;
  for (const Entry& entry : files_) {
    if (!files.empty()) files += ',';
    files += file_json(entry);
  }
  std::string packs;
  for (std::size_t i = 0; i < packs_.size(); ++i) {
    std::string members;
    for (const Entry& entry : packs_[i]) {
      if (!members.empty()) members += ',';
      members += file_json(entry);
    }
    // The pack's own digest covers the joined bytes, while each member carries the digest of its
    // content alone.
    packs += fmt::format(R"({}{{"sha256":"{}","files":[{}]}})", i == 0 ? "" : ",", hex_of(pack_bytes(i)), members);
  }
  return fmt::format(
      R"({{"platform":"{}","version":{},"protocol":{},"binary":{{"sha256":"{}","size":{}}},"files":[{}],"packs":[{}]}})",
      platform_, version_, protocol_, hex_of(binary_), binary_.size(), files, packs);
}

// emplace keeps the first entry for a digest, so contents that occur twice, or a pack with a
// single member, take one slot and lose nothing.
std::map<std::string, std::string> Release::blobs() const {
  std::map<std::string, std::string> blobs;
  blobs.emplace(hex_of(binary_), binary_);
  for (const Entry& entry : files_) blobs.emplace(hex_of(entry.content), entry.content);
  for (std::size_t i = 0; i < packs_.size(); ++i) {
    blobs.emplace(hex_of(pack_bytes(i)), pack_bytes(i));
    for (const Entry& entry : packs_[i]) blobs.emplace(hex_of(entry.content), entry.content);
  }
  return blobs;
}

std::vector<Release::Entry> Release::installed_files() const {
  std::vector<Entry> files{{"ombrevel", binary_}};
  files.insert(files.end(), files_.begin(), files_.end());
  for (const auto& pack : packs_) files.insert(files.end(), pack.begin(), pack.end());
  return files;
}

UpdateService::UpdateService(const ov_host::serve::TestCa& ca) : state_(std::make_shared<State>()) {
  server_ = std::make_unique<ov_host::serve::TestServer>(
      ca.localhost(), ov_host::serve::TestServer::Options::https(
                          [state = state_](const ov_host::serve::HttpExchange& request) {
                            // The lock is held until the reply has been copied out, so a
                            // concurrent publish can't change a body while it is read.
                            std::lock_guard lock(state->mutex);
                            // Faults are looked up before bodies, so a fault hides a published
                            // content at the same address without deleting it.
                            if (const auto fault = state->faults.find(request.target); fault != state->faults.end()) {
                              return fault->second;
                            }
                            if (const auto body = state->bodies.find(request.target); body != state->bodies.end()) {
                              return ov_host::serve::HttpReply::with(body->second);
                            }
                            return ov_host::serve::HttpReply::with("missing").with_status(404);
                          }));
}

std::string UpdateService::base() const { return server_->url("/native"); }

void UpdateService::publish(const Release& release, const SigningKey& key) {
  const std::string manifest = release.json();
  for (auto& [sha, content] : release.blobs()) {
    std::lock_guard lock(state_->mutex);
    state_->bodies["/native/files/" + sha] = content;
  }
  // The manifest goes up after its contents, so a client that sees the new version can already
  // fetch what it lists.
  publish_raw(manifest, key.sign(manifest));
}

void UpdateService::publish_raw(std::string manifest, std::string signature) {
  // One lock covers both writes, so no request is answered between the new manifest and its
  // signature.
  std::lock_guard lock(state_->mutex);
  const std::string latest = fmt::format("/native/{}/latest.json", kPlatform);
  state_->bodies[latest] = std::move(manifest);
  state_->bodies[latest + ".sig"] = std::move(signature);
}

void UpdateService::store(std::string content) {
  std::lock_guard lock(state_->mutex);
  // std::move is only a cast here: the digest for the key is computed before the assignment
  // empties the content.
  state_->bodies["/native/files/" + hex_of(content)] = std::move(content);
}

void UpdateService::fault(const std::string& path, ov_host::serve::HttpReply reply) {
  std::lock_guard lock(state_->mutex);
  state_->faults[path] = std::move(reply);
}

std::vector<std::string> UpdateService::requests() const {
  std::vector<std::string> targets;
  for (const auto& exchange : server_->exchanges()) targets.push_back(exchange.target);
  return targets;
}

std::size_t UpdateService::count(std::string_view path) const {
  std::size_t n = 0;
  for (const auto& exchange : server_->exchanges()) n += exchange.target == path ? 1 : 0;
  return n;
}

}  // namespace ov_update::testing
