// Release signatures: minisign's Ed25519 format, checked with libsodium.
//
// The public key is the minisign public-key file, as its text or as base64 of that text, or
// its bare key line ("RW…"). The signature is the .minisig file, as its text or as base64 of
// that text. Both the default (BLAKE2b-512 pre-hashed, "ED") and the legacy ("Ed") forms are
// accepted; the trusted comment's global signature is always checked.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace tovimar {

// Checks the file's bytes against the signature with the key. Every parse or check failure is
// an error: nothing is accepted on doubt.
platform::Status verifyMinisignFile(std::string_view publicKey, std::string_view signature,
                                    const std::string& path);

}  // namespace tovimar
