// The document password digest: the 8-byte key of a password (its bytes in the system ANSI code
// page) and its check byte, the XOR of the key's bytes. The key enciphers a document's keyed
// streams and the check byte is stored in the document, so every reader and writer of documents
// computes it here, with the one mixing table.
#pragma once

#include <array>
#include <cstdint>

// The 256-byte table the digest mixes with. Stored documents depend on it: never change it.
const std::array<uint8_t, 256>& PasswordMixingTable();

// 1 with the key and its check byte (check may be null); 0 with nothing written when the password
// is missing, begins with a zero byte or has fewer than 4 bytes, or key is null.
int ComputePasswordDigest(const uint8_t* password, int length, uint8_t* key, uint8_t* check);
